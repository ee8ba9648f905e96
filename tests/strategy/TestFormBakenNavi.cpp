// The navigation window offscreen on a race of the demo day.
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "BakenNaviTestSupport.h"
#include "app/RightEditQt.h"
#include "platform/RichGridQt.h"
#include "screens/FrameRaceHeader.h"
#include "platform/TextQt.h"
#include "strategy/FormBakenNavi.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

// Opens the navigation window as a subwindow of an MDI area and compares its grids, boxes and
// title with the race and the navigation core behind them. The tests mark the pairs, let
// MakeCheckKaime build five combinations, open the window and then call ExecNavi, which has to
// return 0 before the grids are worth reading. Row 0 of the grid holds the titles, so grid row 1
// shows Rows[0] of the core. Handlers are mostly called directly, and Config carries settings into
// the window and back out at closing.
class FormBakenNavi : public BakenNavi {
protected:
    TfrmBakenNavi* Open() {
        auto* form = new TfrmBakenNavi;
        Area.addSubWindow(form)->show();
        return form;
    }
    static std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }
    QMdiArea Area;
};

TEST_F(FormBakenNavi, ShowsTheRunCandidatesSetsAndTotals) {
    Config->DenmaWindowTitle = false;
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TfrmBakenNavi* form = Open();
    EXPECT_EQ(form->objectName(), "frmBakenNavi");
    form->AddKitaichiGridRow(4, 0, 5, 80);
    ASSERT_EQ(form->ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    const TGridCells& n = form->grdNavi->Cells();
    // The title row plus the five combinations 01-02, 01-03, 01-04, 02-03 and 02-04.
    ASSERT_EQ(n.RowCount(), 6);
    EXPECT_EQ(n.Text(NcKaime, 1), "01-02");
    EXPECT_TRUE(n.Cell(NcSelect, 1).Checked);
    EXPECT_EQ(n.ColWidth(NcUma1), 0);
    EXPECT_EQ(n.ColWidth(NcHyoukachi), 0);  // evaluation hidden by default
    EXPECT_EQ(n.Text(NcOdds, 0), "ﾘｱﾙｵｯｽﾞ");
    EXPECT_EQ(Text(form->txtTotalKaimeCount), "5");
    EXPECT_FALSE(form->grdKitaichi->isHidden());
    EXPECT_EQ(form->grdKitaichi->Cells().Text(1, 1), "フォーメーション");
    EXPECT_TRUE(form->btnSubTohyo[0]->isHidden());
    EXPECT_EQ(form->grdCheck->Cells().ColCount(), 1 + R().TorokuTosu);
    EXPECT_EQ(form->fraRaceHeader1->LabelText("txtRaceNo"), "11");

    // A stake typed into column 10.
    std::string value = "150";
    // 150 is refused and 200 is taken, as stakes here go in steps of 100.
    EXPECT_FALSE(form->grdNaviCellValidate(NcKingaku, 1, value));
    value = "200";
    EXPECT_TRUE(form->grdNaviCellValidate(NcKingaku, 1, value));
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "200");
    EXPECT_EQ(n.Text(NcHaraimodoshi, 1), form->Navi().Rows[0][NcHaraimodoshi]);

    // Erasing runner 3 from the check grid.
    form->grdCheckCheckBoxClick(3, true);
    // Grid row 2 is 01-03. The mark on runner 3 unticks it and 02-03, which takes the count from
    // five to three.
    EXPECT_FALSE(n.Cell(NcSelect, 2).Checked);
    EXPECT_EQ(form->grdKitaichi->Cells().Text(2, 1), "3");
    EXPECT_EQ(Text(form->txtTotalKaimeCount), "3");
}

TEST_F(FormBakenNavi, CloseKeepsConditionsAndNumberRange) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    Config->NaviNumber1 = "2";
    Config->NaviJokenOdds = "3.5";
    TfrmBakenNavi* form = Open();
    ASSERT_EQ(form->ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    EXPECT_EQ(Text(form->edtNumber1), "2");
    EXPECT_TRUE(form->fraNaviJoken->pnlKitaichiGokei->isHidden());
    // Typing over the values read from Config shows that closing writes the boxes back, not the
    // settings the window opened with.
    form->edtNumber1->setText("3");
    form->fraNaviJoken->edtOdds1->setText("4.0");
    form->btnCloseClick();
    EXPECT_EQ(Config->NaviNumber1, "3");
    EXPECT_EQ(Config->NaviJokenOdds, "4.0");
}

TEST_F(FormBakenNavi, WindowTitleFromTheRace) {
    Config->DenmaWindowTitle = true;
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TfrmBakenNavi* form = Open();
    ASSERT_EQ(form->ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    std::string title;
    R().GetRaceTitle(title);
    EXPECT_EQ(QStringToCp932(form->windowTitle()), title + " " + R().RaceName);
    EXPECT_TRUE(form->pnlRaceHeader->isHidden());
}

TEST_F(FormBakenNavi, HeaderSortReordersTheRowsTheNumberRangeCounts) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TfrmBakenNavi* form = Open();
    ASSERT_EQ(form->ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    form->grdNavi->OnClickCell(NcNo, 0);  // ascending
    form->grdNavi->OnClickCell(NcNo, 0);  // descending
    EXPECT_EQ(form->grdNavi->Cells().Text(NcKaime, 1), "02-04");
    // The sort has to reorder the core's rows as well as the display, because the number range
    // counts positions in Rows.
    EXPECT_EQ(form->Navi().Rows[0][NcKaime], "02-04");
    form->edtNumber1->setText("4");
    form->btnKaimeChushutsuClick();
    // In descending order the rows are 02-04, 02-03, 01-04, 01-03, 01-02, so a range from 4 keeps
    // the last two. In ascending order it would have kept 02-03 and 02-04.
    EXPECT_EQ(Selected(form->Navi()), (std::vector<std::string>{"01-03", "01-02"}));
}

TEST_F(FormBakenNavi, ConfigChangeShowsTheEvaluationColumn) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TfrmBakenNavi* form = Open();
    ASSERT_EQ(form->ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    EXPECT_EQ(form->grdNavi->Cells().ColWidth(NcHyoukachi), 0);
    Config->KitaichiTohyoHyoukachiVisible = true;
    // The call goes by name through the meta-object, so it returns false if the method is renamed
    // or no longer invokable.
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "ReflectConfigChange"));
    EXPECT_EQ(form->grdNavi->Cells().ColWidth(NcHyoukachi), 70);
    EXPECT_FALSE(form->fraNaviJoken->edtHyoukachi1->isHidden());
}

}  // namespace
