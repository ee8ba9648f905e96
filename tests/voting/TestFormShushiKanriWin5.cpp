// The WIN5 bet-history window on the demo program folder: the sample WIN5
// tickets of the demo day settled against the demo WIN5 payout, and its
// placement kept from one opening to the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <filesystem>

#include "../import/TablesTestSupport.h"
#include "../race/RaceTestSupport.h"
#include "app/RightEditQt.h"
#include "app/UnitGeneral.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "race/ClassHaito.h"
#include "race/ClassRaceWin5.h"
#include "voting/FormShushiKanriWin5.h"
#include "voting/UnitTohyoLog.h"

namespace {

class Win5HistoryWindow : public TRaceFixture {
protected:
    Win5HistoryWindow() {
        Log->SetShowDialog(false);
        FixedClock.Current = EncodeDateTime(2024, 6, 5, 10, 0, 0);
        SetupDatabase();
        TTablesConnections c{&Dm->conHorse, &Dm->conRace, &Dm->conRacese, &Dm->conMaster, &Dm->conTrain};
        TJVTables jv(c);
        for (const auto& [name, records] : DemoFiles("JV")) ImportFile(jv, records);
        // The program folder as it is prepared: the sample vote logs in TohyoLog.
        ForceDirectories(TohyoLogDir());
        for (const auto& e : std::filesystem::directory_iterator(ToPath(SourceDir() + "data/demo/TohyoLog")))
            std::filesystem::copy_file(e.path(), ToPath(TohyoLogDir()) / e.path().filename());
        Area.resize(1200, 900);
        Area.show();
    }
    TfrmShushiKanriWin5* Open() {
        auto* form = new TfrmShushiKanriWin5;
        QMdiSubWindow* sub = Area.addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return form;
    }
    // A data cell (row 0 is the first row below the header).
    static std::string Cell(TRichGrid* g, int r, int c) { return g->Cells().Text(c, r + 1); }
    static int Rows(TRichGrid* g) { return g->Cells().RowCount() - 1; }
    QMdiArea Area;
};

TEST_F(Win5HistoryWindow, SettlesTheDemoDayAndKeepsItsPlacement) {
    TfrmShushiKanriWin5* form = Open();
    EXPECT_EQ(form->objectName(), "frmShushiKanriWin5");
    EXPECT_EQ(QStringToCp932(form->windowTitle()), "投票履歴WIN5");
    EXPECT_EQ(QStringToCp932(form->edtYY1->text()), "2024");
    EXPECT_EQ(Rows(form->grdDetail), 0);
    EXPECT_EQ(form->grdDetail->Cells().ColWidth(3), 178);
    EXPECT_EQ(form->grdDetail->Cells().ColWidth(7), 0);
    // Opening sorted the vote logs into the day files.
    EXPECT_TRUE(FileExists(TohyoRirekiDayFile(TohyoLogDir(), "skwin5", "20240602")));

    std::string record;
    ASSERT_EQ(TRaceWin5::ReadWin5Record(record, EncodeDate(2024, 6, 2)), 0);
    const std::string winner = record.substr(THaito::ItemStart, 10);
    THaito haito(Dm->conRace);
    auto leg = [&](size_t i) { return static_cast<uint8_t>(std::stoi(winner.substr(2 * i, 2))); };
    const int pay = haito.GetWin5Haraimodoshi(leg(0), leg(1), leg(2), leg(3), leg(4), record) * 2;
    ASSERT_GT(pay, 0);

    form->edtDD1->setText("2");
    form->btnKensaku->click();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(form->btnKensaku->isEnabled());
    ASSERT_EQ(Rows(form->grdRace), 1);
    EXPECT_EQ(Cell(form->grdRace, 0, 1), "2024/06/02");
    EXPECT_EQ(Cell(form->grdRace, 0, 2), "2");
    EXPECT_EQ(Cell(form->grdRace, 0, 4), "300");
    EXPECT_EQ(Cell(form->grdRace, 0, 6), "有");
    EXPECT_EQ(Cell(form->grdRace, 0, 7), FormatThousands(pay));
    ASSERT_EQ(Rows(form->grdDetail), 2);
    EXPECT_EQ(Cell(form->grdDetail, 0, 2), "09:52");
    EXPECT_EQ(Cell(form->grdDetail, 0, 8), "○");
    EXPECT_EQ(Cell(form->grdDetail, 0, 9), FormatThousands(pay));
    EXPECT_EQ(Cell(form->grdDetail, 1, 8), "×");
    // Sorting by the combination puts the lower leg-1 horse first.
    // A click on the header of 買い目.
    QTest::mouseClick(form->grdDetail->viewport(), Qt::LeftButton, {},
                      form->grdDetail->visualRect(form->grdDetail->model()->index(0, 3)).center());
    const int first1 = std::stoi(Cell(form->grdDetail, 0, 3).substr(0, 2));
    const int second1 = std::stoi(Cell(form->grdDetail, 1, 3).substr(0, 2));
    EXPECT_LT(first1, second1);
    ASSERT_EQ(Rows(form->grdGokei), 1);
    EXPECT_EQ(Cell(form->grdGokei, 0, 0), "1");
    EXPECT_EQ(Cell(form->grdGokei, 0, 1), "300");
    EXPECT_EQ(Cell(form->grdGokei, 0, 6), "100.0%");

    // Size, column widths and the upper panel come back after reopening.
    // The user sizes the frame; the frame's size is stored.
    QMdiSubWindow* sub = Area.subWindowList().front();
    sub->resize(1000, 700);
    const QSize formSize = form->size();
    form->grdDetail->Cells().SetColWidth(3, 210);
    sub->close();
    EXPECT_TRUE(Area.subWindowList().isEmpty());
    EXPECT_EQ(Config->FormShushiKanriWidth, 1000);
    EXPECT_EQ(Config->FormShushiKanriHeight, 700);
    EXPECT_EQ(Config->ColShushiKanriWin5DetailKaime, 210);
    EXPECT_TRUE(LogContains("[投票履歴WIN5] 終了"));
    form = Open();
    EXPECT_EQ(Area.subWindowList().front()->size(), QSize(1000, 700));
    EXPECT_EQ(form->size(), formSize);
    EXPECT_EQ(form->grdDetail->Cells().ColWidth(3), 210);
    EXPECT_EQ(Area.subWindowList().front()->pos(), QPoint(0, 0));

    // A month without a year: refused, focus on the year, grids emptied.
    form->edtYY1->setText("");
    form->edtMM1->setText("6");
    form->btnKensaku->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "月を指定する場合は年の指定も必要です");
    EXPECT_EQ(Rows(form->grdRace), 0);
}

// Every number of the window shows whole for the largest ticket a day file
// can hold: all 18^5 combinations at 65,535 units (the four hexadecimal
// digits of a vote log), paid at the nine-digit most of a WIN5 record per
// 100 yen, or refunded; and the largest return rate, that payout on one
// 100-yen combination. Each ticket alone on its day, settled already.
TEST_F(Win5HistoryWindow, LargestTicketsShowWhole) {
    TfrmShushiKanriWin5* form = Open();
    form->edtDD1->setText("2");
    form->btnKensaku->click();  // the demo day's lines settled
    const std::string dayFile = TohyoRirekiDayFile(TohyoLogDir(), "skwin5", "20240602");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(dayFile, bytes));
    const std::vector<std::string> demo = SplitLines(bytes);
    ASSERT_FALSE(demo.empty());

    struct TTicket {
        const char* Units;
        const char* Tensu;
        const char* Konyu;
        const char* Haraimodoshi;
        const char* Henkan;
    };
    const TTicket tickets[] = {
        {"65535", "1889568", "12383283888000", "0", "0"},
        {"65535", "1889568", "12383283888000", "65534999934465", "12383283888000"},
        {"1", "1", "100", "999999999", "100"},
    };
    for (const TTicket& t : tickets) {
        SCOPED_TRACE(std::string(t.Konyu) + " " + t.Haraimodoshi);
        std::vector<std::string> f = SplitTohyoRecord(demo.front());
        ASSERT_GE(f.size(), 19u);
        f[7] = t.Units;
        f[10] = t.Tensu;
        f[11] = t.Konyu;
        f[12] = "1";
        f[14] = t.Haraimodoshi;
        f[16] = t.Henkan;
        WriteFileAtomic(dayFile, JoinLinesCrLf({JoinTohyoRecord(f)}));
        form->btnKensaku->click();
        ASSERT_EQ(Rows(form->grdDetail), 1);
        EXPECT_EQ(Cell(form->grdDetail, 0, 9), FormatThousands(static_cast<int64_t>(std::stoll(t.Haraimodoshi))));
        for (TRichGrid* grid : {form->grdRace, form->grdDetail, form->grdGokei}) {
            const TGridCells& c = grid->Cells();
            for (int col = 0; col < c.ColCount(); ++col) {
                if (c.ColWidth(col) == 0 || c.Text(col, 1).empty()) continue;
                const TRichGrid::TShownText shown = grid->ShownText(col, 1);
                EXPECT_FALSE(shown.Elided) << grid->objectName().toStdString() << " " << c.Text(col, 1);
                ASSERT_EQ(shown.Lines.size(), 1u);
                EXPECT_EQ(shown.Lines[0], c.Text(col, 1));
            }
        }
    }
    // The totals row lies in view, above the scroll bar too.
    QApplication::processEvents();
    TRichGrid* gokei = form->grdGokei;
    EXPECT_LE(gokei->rowViewportPosition(1) + gokei->rowHeight(1), gokei->viewport()->height());
}

}  // namespace
