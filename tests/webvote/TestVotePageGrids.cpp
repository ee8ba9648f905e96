// The grids of the two vote page windows on the grid kit: columns and their
// widths, alignment and colours, with a page's bets shown below the header.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../voting/GridLookSupport.h"
#include "TestSupport.h"
#include "platform/WebView.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormWin5Browse.h"
#include "webvote/UnitIPAT.h"

namespace {

class VotePageGrids : public TUiClockFixture {
protected:
    // Declared before Engine, which takes its path, and therefore removed only after Engine is
    // gone.
    TTempDir Dir;
    TIPAT Engine{Dir.Path().string(), std::make_unique<TInProcessWebTransport>()};
};

TEST_F(VotePageGrids, BothWindowsShowTheBetsOnTheKit) {
    struct TCase {
        const char* Name;
        // A function rather than a finished window, so each window is built inside the loop, one
        // at a time.
        std::function<std::unique_ptr<TfrmBrowse>()> Open;  // with one bet to show
        std::vector<std::string> Headers;
        std::vector<int> Widths;
        std::vector<std::string> Row;
        std::string DataAlign;
    };
    const TCase cases[] = {
        {"frmBrowse",
         [this] {
             auto w = std::make_unique<TfrmBrowse>(Engine);
             // The record holds the horses before the bet type, but the grid shows 式別 before 馬組,
             // so 3 and 単勝 change places in the expected row.
             w->Rows = {{"1", "東京11R", "3", "単勝", "100円"}};
             return w;
         },
         {"件数", "レース", "式別", "馬組", "金額"}, {48, 96, 104, 96, 88}, {"1", "東京11R", "単勝", "3", "100円"},
         "RLLLR"},
        {"frmWin5Browse",
         [this] {
             auto w = std::make_unique<TfrmWin5Browse>(Engine);
             w->Win5Rows = {{"1", "1-2-3-4-5", "1", "200円"}};
             return std::unique_ptr<TfrmBrowse>(std::move(w));
         },
         {"件数", "投票内容", "組数", "金額"}, {48, 160, 80, 80}, {"1", "1-2-3-4-5", "1", "200円"}, "RLRR"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        std::unique_ptr<TfrmBrowse> w = k.Open();
        EXPECT_EQ(w->objectName().toStdString(), k.Name);
        // This is a reference to the live cells, so the checks after ShowKaimeInfo see the added
        // row without fetching it again.
        const TGridCells& c = w->grdTohyo->Cells();
        EXPECT_EQ(c.FixedRows(), 1);
        EXPECT_EQ(c.FixedCols(), 0);
        EXPECT_EQ(c.DefaultRowHeight(), 21);
        EXPECT_EQ(RowTexts(c, 0), k.Headers);
        EXPECT_EQ(AlignLetters(c, 0), std::string(k.Headers.size(), 'C'));
        std::vector<int> widths;
        for (int col = 0; col < c.ColCount(); ++col) widths.push_back(c.ColWidth(col));
        EXPECT_EQ(widths, k.Widths);
        EXPECT_EQ(c.RowCount(), 1);
        // The window is not shown yet, so isVisible would be false in any case; isVisibleTo tells
        // whether the grid itself is hidden.
        EXPECT_FALSE(w->grdTohyo->isVisibleTo(w.get()));

        // The window must be shown first, because a child of a hidden window never counts as
        // visible.
        w->show();
        w->ShowKaimeInfo();
        EXPECT_TRUE(w->grdTohyo->isVisible());
        ASSERT_EQ(c.RowCount(), 2);
        EXPECT_EQ(RowTexts(c, 1), k.Row);
        EXPECT_EQ(AlignLetters(c, 1), k.DataAlign);
        EXPECT_EQ(ColourFaults(*w->grdTohyo), "");
        w->hide();
    }
}

}  // namespace
