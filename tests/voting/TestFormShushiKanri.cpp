// The bet-history window on the demo program folder: the sample vote logs
// of the demo days settled against the demo payouts, and its placement kept
// from one opening to the next.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <set>

#include "../import/TablesTestSupport.h"
#include "../race/RaceTestSupport.h"
#include "app/RightEditQt.h"
#include "app/UnitGeneral.h"
#include "platform/TextQt.h"
#include "voting/FormShushiKanri.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

class BetHistoryWindow : public TRaceFixture {
protected:
    BetHistoryWindow() {
        Log->SetShowDialog(false);
        FixedClock.Current = EncodeDateTime(2024, 6, 5, 10, 0, 0);
        SetupDatabase();
        TTablesConnections c{&Dm->conHorse, &Dm->conRace, &Dm->conRacese, &Dm->conMaster, &Dm->conTrain};
        TJVTables jv(c);
        for (const auto& [name, records] : DemoFiles("JV")) ImportFile(jv, records);
        TNVTables nv(c);
        for (const auto& [name, records] : DemoFiles("NV")) ImportFile(nv, records);
        // The program folder as it is prepared: the sample vote logs in TohyoLog.
        ForceDirectories(TohyoLogDir());
        for (const auto& e : std::filesystem::directory_iterator(ToPath(SourceDir() + "data/demo/TohyoLog")))
            std::filesystem::copy_file(e.path(), ToPath(TohyoLogDir()) / e.path().filename());
        Area.resize(1200, 900);
        Area.show();
    }
    TfrmShushiKanri* Open() {
        auto* form = new TfrmShushiKanri;
        QMdiSubWindow* sub = Area.addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return form;
    }
    static std::string Cell(QTableWidget* g, int r, int c) {
        QTableWidgetItem* item = g->item(r, c);
        return item ? QStringToCp932(item->text()) : std::string("<none>");
    }
    int Payout(int race, const char* column) {
        TQuery q(Dm->conRace, "select * from \"払戻\" where \"競馬場コード\" = '05' and \"レース番号\" = :r "
                           "and \"開催年月日\" = :d");
        q.SetParam("r", race);
        q.SetParam("d", TDbValue(EncodeDate(2024, 6, 2)));
        q.Open();
        return q.GetInteger(column);
    }
    QMdiArea Area;
};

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
    ASSERT_EQ(form->grdRace->rowCount(), 2);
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
    ASSERT_EQ(form->grdDetail->rowCount(), 1);
    EXPECT_EQ(Cell(form->grdDetail, 0, 9), "×");
    EXPECT_EQ(Cell(form->grdDetail, 0, 11), "400");
    form->grdRaceClickCell(1);
    ASSERT_EQ(form->grdDetail->rowCount(), 2);
    std::multiset<std::string> marks{Cell(form->grdDetail, 0, 9), Cell(form->grdDetail, 1, 9)};
    EXPECT_EQ(marks, (std::multiset<std::string>{"○", "×"}));
    ASSERT_EQ(form->grdGokei->rowCount(), 1);
    EXPECT_EQ(Cell(form->grdGokei, 0, 0), "2");
    EXPECT_EQ(Cell(form->grdGokei, 0, 1), "900");
    EXPECT_EQ(Cell(form->grdGokei, 0, 2), "400");
    EXPECT_EQ(Cell(form->grdGokei, 0, 6), "100.0%");

    // The NAR day is found the same way.
    form->edtDD1->setText("3");
    form->btnKensaku->click();
    ASSERT_EQ(form->grdRace->rowCount(), 1);
    EXPECT_EQ(Cell(form->grdRace, 0, 7), "有");

    // Size, column widths and the upper panel come back after reopening.
    form->resize(1000, 700);
    form->grdDetail->setColumnWidth(5, 210);
    QMdiSubWindow* sub = Area.subWindowList().front();
    sub->close();
    EXPECT_TRUE(Area.subWindowList().isEmpty());
    EXPECT_EQ(Config->FormShushiKanriWidth, 1000);
    EXPECT_EQ(Config->ColShushiKanriDetailKaime, 210);
    EXPECT_FALSE(Config->ChildFormMaximize);
    EXPECT_TRUE(LogContains("[投票履歴] 終了"));
    form = Open();
    EXPECT_EQ(form->size(), QSize(1000, 700));
    EXPECT_EQ(form->grdDetail->columnWidth(5), 210);
    EXPECT_EQ(Area.subWindowList().front()->pos(), QPoint(0, 0));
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
    ASSERT_EQ(form->grdRace->rowCount(), 2);
    // A month without a year: refused, focus on the year.
    form->edtYY1->setText("");
    form->btnKensaku->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "月を指定する場合は年の指定も必要です");
    EXPECT_EQ(form->grdRace->rowCount(), 0);
    EXPECT_EQ(form->grdGokei->rowCount(), 0);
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
