// The bet-history window on the demo program folder: the sample vote logs
// of the demo days settled against the demo payouts, and its placement kept
// from one opening to the next. With it, the grids of both bet-history
// windows and the placement they share.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <set>

#include "../import/TablesTestSupport.h"
#include "../race/RaceTestSupport.h"
#include "GridLookSupport.h"
#include "app/RightEditQt.h"
#include "app/UnitGeneral.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "voting/FormShushiKanri.h"
#include "voting/FormShushiKanriWin5.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

// The program folder's databases and an MDI area for the windows.
class BetHistoryArea : public TRaceFixture {
protected:
    BetHistoryArea() {
        Log->SetShowDialog(false);
        FixedClock.Current = EncodeDateTime(2024, 6, 5, 10, 0, 0);
        SetupDatabase();
        Area.resize(1200, 900);
        Area.show();
    }
    template <typename TForm>
    TForm* OpenForm() {
        auto* form = new TForm;
        QMdiSubWindow* sub = Area.addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return form;
    }
    // The settings as the program loads them from its file.
    void ReloadSettings() {
        gConfig = nullptr;
        Config = std::make_unique<TConfig>();
        Config->Load();
        gConfig = Config.get();
    }
    QMdiArea Area;
};

class BetHistoryWindow : public BetHistoryArea {
protected:
    BetHistoryWindow() {
        TTablesConnections c{&Dm->conHorse, &Dm->conRace, &Dm->conRacese, &Dm->conMaster, &Dm->conTrain};
        TJVTables jv(c);
        for (const auto& [name, records] : DemoFiles("JV")) ImportFile(jv, records);
        TNVTables nv(c);
        for (const auto& [name, records] : DemoFiles("NV")) ImportFile(nv, records);
        // The program folder as it is prepared: the sample vote logs in TohyoLog.
        ForceDirectories(TohyoLogDir());
        for (const auto& e : std::filesystem::directory_iterator(ToPath(SourceDir() + "data/demo/TohyoLog")))
            std::filesystem::copy_file(e.path(), ToPath(TohyoLogDir()) / e.path().filename());
    }
    TfrmShushiKanri* Open() { return OpenForm<TfrmShushiKanri>(); }
    // A data cell (row 0 is the first row below the header).
    static std::string Cell(TRichGrid* g, int r, int c) { return g->Cells().Text(c, r + 1); }
    static int Rows(TRichGrid* g) { return g->Cells().RowCount() - 1; }
    int Payout(int race, const char* column) {
        TQuery q(Dm->conRace, "select * from \"払戻\" where \"競馬場コード\" = '05' and \"レース番号\" = :r "
                           "and \"開催年月日\" = :d");
        q.SetParam("r", race);
        q.SetParam("d", TDbValue(EncodeDate(2024, 6, 2)));
        q.Open();
        return q.GetInteger(column);
    }
};

void ClickCell(TRichGrid* g, int col, int row) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, col)).center());
}

TEST_F(BetHistoryWindow, SearchesTheDemoDayAndKeepsItsPlacement) {
    TfrmShushiKanri* form = Open();
    EXPECT_EQ(form->objectName(), "frmShushiKanri");
    EXPECT_EQ(QStringToCp932(form->windowTitle()), "投票履歴");
    EXPECT_EQ(QStringToCp932(form->edtYY1->text()), "2024");
    EXPECT_EQ(QStringToCp932(form->edtDD1->text()), "5");
    EXPECT_EQ(form->pnlJoken->height(), 45);
    EXPECT_EQ(QStringToCp932(form->cboGrade->itemText(form->cboGrade->count() - 1)), "Ｌ");
    EXPECT_FALSE(form->cboBaba->isEnabled());
    // Opening sorted the vote logs into the day files.
    EXPECT_TRUE(FileExists(TohyoRirekiDayFile(TohyoLogDir(), "skjra", "20240602")));
    EXPECT_TRUE(FileExists(TohyoRirekiDayFile(TohyoLogDir(), "sknar", "20240603")));

    form->edtDD1->setText("2");
    form->btnKensaku->click();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(form->btnKensaku->isEnabled());
    EXPECT_EQ(Ui.BusyDepth, 0);
    ASSERT_EQ(Rows(form->grdRace), 2);
    // Race 6: the ticket on the scratched runner is refunded.
    EXPECT_EQ(Cell(form->grdRace, 0, 3), "6");
    EXPECT_EQ(Cell(form->grdRace, 0, 6), "400");
    EXPECT_EQ(Cell(form->grdRace, 0, 9), "400");
    EXPECT_EQ(Cell(form->grdRace, 0, 7), "");
    // Race 11: a hit at three units and a miss at two.
    const int pay = Payout(11, "単勝払戻払戻金1") * 3;
    EXPECT_EQ(Cell(form->grdRace, 1, 2), "東京");
    EXPECT_EQ(Cell(form->grdRace, 1, 7), "有");
    EXPECT_EQ(Cell(form->grdRace, 1, 8), FormatThousands(pay));
    EXPECT_EQ(Cell(form->grdRace, 1, 10), FormatThousands(pay - 500));
    // The first race's tickets, then race 11's on a click.
    ASSERT_EQ(Rows(form->grdDetail), 1);
    EXPECT_EQ(Cell(form->grdDetail, 0, 9), "×");
    EXPECT_EQ(Cell(form->grdDetail, 0, 11), "400");
    ClickCell(form->grdRace, 1, 2);
    ASSERT_EQ(Rows(form->grdDetail), 2);
    std::multiset<std::string> marks{Cell(form->grdDetail, 0, 9), Cell(form->grdDetail, 1, 9)};
    EXPECT_EQ(marks, (std::multiset<std::string>{"○", "×"}));
    ASSERT_EQ(Rows(form->grdGokei), 1);
    EXPECT_EQ(Cell(form->grdGokei, 0, 0), "2");
    EXPECT_EQ(Cell(form->grdGokei, 0, 1), "900");
    EXPECT_EQ(Cell(form->grdGokei, 0, 2), "400");
    EXPECT_EQ(Cell(form->grdGokei, 0, 6), "100.0%");

    // The NAR day is found the same way.
    form->edtDD1->setText("3");
    form->btnKensaku->click();
    ASSERT_EQ(Rows(form->grdRace), 1);
    EXPECT_EQ(Cell(form->grdRace, 0, 7), "有");

    // Size, column widths and the upper panel come back after reopening.
    // The user sizes the frame; the frame's size is stored.
    QMdiSubWindow* sub = Area.subWindowList().front();
    sub->resize(1000, 700);
    const QSize formSize = form->size();
    form->grdDetail->Cells().SetColWidth(5, 210);
    sub->close();
    EXPECT_TRUE(Area.subWindowList().isEmpty());
    EXPECT_EQ(Config->FormShushiKanriWidth, 1000);
    EXPECT_EQ(Config->FormShushiKanriHeight, 700);
    EXPECT_EQ(Config->ColShushiKanriDetailKaime, 210);
    EXPECT_FALSE(Config->ChildFormMaximize);
    EXPECT_TRUE(LogContains("[投票履歴] 終了"));
    form = Open();
    EXPECT_EQ(Area.subWindowList().front()->size(), QSize(1000, 700));
    EXPECT_EQ(form->size(), formSize);
    EXPECT_EQ(form->grdDetail->Cells().ColWidth(5), 210);
    EXPECT_EQ(Area.subWindowList().front()->pos(), QPoint(0, 0));
}

TEST_F(BetHistoryWindow, DamagedVoteLogIsToldOnce) {
    AppendVoteLog(TohyoLogDir() + "/ipat240604120000.log", {"KOBELLOG001,20240604,0000,12:00"});
    TfrmShushiKanri* form = Open();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_TRUE(Ui.Boxes[0].Text.starts_with("投票ログに振り分けられない記録が 1 件ありました")) << Ui.Boxes[0].Text;
    EXPECT_TRUE(FileExists(TohyoLogDir() + "/ipat240604120000.log.damaged"));
    // The demo logs were sorted all the same; the next search tells nothing more.
    form->edtDD1->setText("2");
    form->btnKensaku->click();
    EXPECT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Rows(form->grdRace), 2);
}

TEST_F(BetHistoryWindow, DetailModeAndTheGoingList) {
    TfrmShushiKanri* form = Open();
    form->hohoButtons->button(1)->click();
    EXPECT_EQ(form->pnlJoken->height(), 233);
    form->cboTrack->setCurrentIndex(1);
    form->cboTrackChange();
    EXPECT_TRUE(form->cboBaba->isEnabled());
    form->cboTrack->setCurrentIndex(0);
    form->cboTrackChange();
    EXPECT_FALSE(form->cboBaba->isEnabled());
    form->cboTohyoArea->setCurrentIndex(1);
    form->cboTohyoAreaChange();
    EXPECT_EQ(QStringToCp932(form->cboJomei->itemText(5)), "東京");

    form->edtDD1->setText("");
    form->edtMM1->setText("6");
    form->cboJomei->setCurrentIndex(5);
    form->kakeshikiButtons->button(1)->click();
    form->btnKensaku->click();
    ASSERT_EQ(Rows(form->grdRace), 2);
    // A month without a year: refused, focus on the year.
    form->edtYY1->setText("");
    form->btnKensaku->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "月を指定する場合は年の指定も必要です");
    EXPECT_EQ(Rows(form->grdRace), 0);
    EXPECT_EQ(Rows(form->grdGokei), 0);
}

}  // namespace

namespace {

// Both windows after a search of the demo day: each grid on the kit with its
// header row, hidden columns, the alignment of its first data row and the
// colours of the fixed and the data cells.
TEST_F(BetHistoryWindow, BothWindowsShowTheirGridsOnTheKit) {
    TfrmShushiKanri* history = Open();
    history->edtDD1->setText("2");
    history->btnKensaku->click();
    auto* win5 = OpenForm<TfrmShushiKanriWin5>();
    win5->edtDD1->setText("2");
    win5->btnKensaku->click();
    ASSERT_TRUE(Ui.Boxes.empty());

    struct TCase {
        QWidget* Window;
        const char* Grid;
        std::vector<std::string> Headers;
        std::string DataAlign;
        std::vector<int> Hidden;
    };
    const std::vector<TCase> cases = {
        {history, "grdRace",
         {"", "日付", "場名", "R", "投票数", "合計点数", "合計購入金額", "的中", "合計払戻金額", "合計返還金額",
          "合計投票収支"},
         "LLCCRRRCRRR", {}},
        {history, "grdDetail",
         {"", "番号", "時刻", "場名", "R", "買い目", "点数", "単価", "購入金額", "的中", "払戻金額", "返還金額",
          "投票収支", "", "", "", "", ""},
         "RCCCCLRRRCRRRRRRRR", {1, 13, 14, 15, 16, 17}},
        {history, "grdGokei",
         {"レース数", "購入金額", "返還金額", "正味購入金額", "払戻金額", "収支", "レース的中率", "回収率"},
         "RRRRRRRR", {}},
        {win5, "grdRace",
         {"", "日付", "投票数", "合計点数", "合計購入金額", "残存点数", "的中", "合計払戻金額", "合計返還金額",
          "合計投票収支"},
         "LLRRRLCRRR", {5}},
        {win5, "grdDetail",
         {"", "番号", "時刻", "買い目", "点数", "単価", "購入金額", "残存点数", "的中", "払戻金額", "返還金額",
          "投票収支", "", "", "", "", ""},
         "RCCLRRRRCRRRRRRRR", {1, 7, 12, 13, 14, 15, 16}},
        {win5, "grdGokei",
         {"開催数", "購入金額", "返還金額", "正味購入金額", "払戻金額", "収支", "的中率", "回収率"}, "RRRRRRRR", {}},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Window->objectName().toStdString() + " " + k.Grid);
        auto* grid = k.Window->findChild<TRichGrid*>(k.Grid);
        ASSERT_NE(grid, nullptr);
        const TGridCells& c = grid->Cells();
        EXPECT_EQ(c.FixedRows(), 1);
        EXPECT_EQ(c.FixedCols(), 0);
        EXPECT_EQ(RowTexts(c, 0), k.Headers);
        EXPECT_EQ(AlignLetters(c, 0), std::string(k.Headers.size(), 'C'));
        ASSERT_GE(c.RowCount(), 2);
        EXPECT_EQ(AlignLetters(c, 1), k.DataAlign);
        EXPECT_EQ(HiddenColumns(c), k.Hidden);
        EXPECT_EQ(ColourFaults(*grid), "");
    }
}

// A size stored the way the windows stored it before (their own size, not
// the frame's) opens them as it did and is stored as the frame's size from
// then on; opening again converts nothing more. Either window converts the
// keys they share.
TEST_F(BetHistoryArea, ASizeStoredAsTheWindowsOwnIsConvertedOnce) {
    const std::function<QWidget*()> history = [this] { return OpenForm<TfrmShushiKanri>(); };
    const std::function<QWidget*()> win5 = [this] { return OpenForm<TfrmShushiKanriWin5>(); };
    struct TCase {
        const char* Name;
        std::function<QWidget*()> Open;
        int32_t Height, Width;
        bool Maximized;
        QSize FormSize;  // as the window opens, in its normal state
    };
    const TCase cases[] = {
        {"stored size", history, 500, 800, false, {800, 500}},
        {"stored size, closed maximised", win5, 500, 800, true, {800, 500}},
        {"no size: the design size", win5, 0, 0, false, {900, 640}},
        {"a size with a 0 was never applied", history, 500, 0, false, {900, 640}},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        // The settings file as the windows left it before.
        Config->FormShushiKanriHeight = k.Height;
        Config->FormShushiKanriWidth = k.Width;
        Config->ChildFormMaximize = k.Maximized;
        Config->Save();
        std::string ini;
        ASSERT_TRUE(ReadFileBytes(Config->IniFileName(), ini));
        const size_t at = ini.find("FormShushiKanriFrameSize=");
        ASSERT_NE(at, std::string::npos);
        ini.erase(at, ini.find('\n', at) + 1 - at);
        WriteFileAtomic(Config->IniFileName(), ini);
        ReloadSettings();
        ASSERT_FALSE(Config->FormShushiKanriFrameSize);

        QWidget* form = k.Open();
        QMdiSubWindow* sub = Area.subWindowList().front();
        EXPECT_EQ(sub->isMaximized(), k.Maximized);
        if (k.Maximized) sub->showNormal();
        EXPECT_EQ(sub->pos(), QPoint(0, 0));
        EXPECT_EQ(form->size(), k.FormSize);
        // Converted at once, so a window closed maximised leaves the frame's size too.
        const QSize frame = sub->size();
        EXPECT_GT(frame.height(), k.FormSize.height());
        EXPECT_TRUE(Config->FormShushiKanriFrameSize);
        EXPECT_EQ(Config->FormShushiKanriHeight, k.Height && k.Width ? frame.height() : 0);
        EXPECT_EQ(Config->FormShushiKanriWidth, k.Height && k.Width ? frame.width() : 0);
        if (k.Maximized) sub->showMaximized();
        sub->close();
        Config->Save();

        ReloadSettings();
        EXPECT_TRUE(Config->FormShushiKanriFrameSize);
        Config->ChildFormMaximize = false;
        form = k.Open();
        sub = Area.subWindowList().front();
        EXPECT_EQ(sub->size(), frame);
        EXPECT_EQ(form->size(), k.FormSize);
        sub->close();
        EXPECT_EQ(Config->FormShushiKanriHeight, frame.height());
        EXPECT_EQ(Config->FormShushiKanriWidth, frame.width());
        ASSERT_TRUE(Area.subWindowList().isEmpty());
    }
}

TEST_F(BetHistoryWindow, ASendLeftPendingIsReportedWhenTheHistoryOpens) {
    const std::string none(18, '0');
    const std::string line = MakeIpatKaimeLine({6, 2, "05", 11, 1, 0, {"001" + none.substr(3), none, none}, 2, false});
    { TPendingVoteNote stopped(TohyoLogDir(), "IPAT", "口座1", TKaimeLayout::Ipat, {line}); }
    Open();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text.rfind(PendingVoteReportHeading, 0), 0u);
    EXPECT_NE(Ui.Boxes[0].Text.find("06/02 東京 11R 単勝 3 各200円"), std::string::npos);
    // Seen: the next opening says nothing.
    Open();
    EXPECT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_TRUE(ReadPendingVotes(TohyoLogDir()).empty());
}

}  // namespace
