// The WIN5 back-test window on the offscreen platform, over the demo folder:
// its controls and grid, the checks before a run, the condition files and
// the settings it keeps, the lock around a run, and a run over the demo's
// WIN5 day.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "../screens/ScreensTestSupport.h"
#include "app/ClassErrorLog.h"
#include "app/FormProgress.h"
#include "app/RightEditQt.h"
#include "app/UnitChildWindowHooks.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "strategy/ClassSimulationJokenWin5.h"
#include "strategy/FormBakenSimulationWin5.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

// Brings control text into the CP932 form used by the literals and settings it is compared with; Q
// converts the other way.
std::string T(const QString& s) { return QStringToCp932(s); }
QString Q(const char* s) { return Cp932ToQString(s); }

// Opens the WIN5 window inside an MDI area, along with the two globals that a run uses, the
// progress window and the main-window hook. Tests reach the controls through Form and the
// surrounding subwindow through Sub.
class FormBakenSimulationWin5 : public TScreensFixture {
protected:
    FormBakenSimulationWin5() {
        frmProgress = new TfrmProgress;
        // The lambda writes into this fixture, so it may stay installed only as long as the
        // fixture lives; the destructor takes it out.
        ChildWindowHooks().EnableMainWindow = [this](bool enabled) { MainEnabled.push_back(enabled); };
        // Leaves room for the widest subwindow used below, 1300, and the tallest, 720.
        Area.resize(1400, 1000);
        Open();
        Area.show();
    }
    // The order matters: the form closes while its hook and progress window still exist, then both
    // are removed. Sub is null if a test has already closed the window and it has been deleted.
    ~FormBakenSimulationWin5() override {
        if (Sub) Sub->close();
        ChildWindowHooks() = {};
        delete frmProgress;
        frmProgress = nullptr;
    }
    // Also used to reopen the window after a close. It overwrites Form, whose old value would
    // point to a form deleted along with its subwindow.
    void Open() {
        Form = new TfrmBakenSimulationWin5;
        Sub = Area.addSubWindow(Form);
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->show();
    }
    // The empty check is needed because back() on an empty vector is undefined.
    std::string LastBox() const { return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text; }
    void SetDates(const char* y1, const char* m1, const char* d1, const char* y2, const char* m2, const char* d2) {
        Form->edtYY1->setText(Q(y1));
        Form->edtMM1->setText(Q(m1));
        Form->edtDD1->setText(Q(d1));
        Form->edtYY2->setText(Q(y2));
        Form->edtMM2->setText(Q(m2));
        Form->edtDD2->setText(Q(d2));
    }

    QMdiArea Area;
    TfrmBakenSimulationWin5* Form = nullptr;
    QPointer<QMdiSubWindow> Sub;
    std::vector<bool> MainEnabled;
};

TEST_F(FormBakenSimulationWin5, OpensWithItsControlsGridAndFirstSize) {
    EXPECT_EQ(Form->objectName(), QStringLiteral("frmBakenSimulationWin5"));
    EXPECT_EQ(T(Form->windowTitle()), "馬券シミュレーションWIN5");
    EXPECT_EQ(Sub->size(), QSize(1000, 680));
    EXPECT_EQ(Sub->pos(), QPoint(0, 0));
    // The shared condition object exists while the window is open; the pointer is null again after
    // closing.
    EXPECT_EQ(gSimulationJokenWin5 != nullptr, true);
    ASSERT_EQ(Form->cboTanshoRitsuKeisan->count(), 1);
    EXPECT_EQ(T(Form->cboTanshoRitsuKeisan->currentText()), "競馬場・トラック別");
    EXPECT_EQ(Form->cboTanRenFuku->count(), 3);
    EXPECT_EQ(T(Form->cboTanRenFuku->itemText(1)), "連勝率");
    EXPECT_GT(Form->cboSisuCode->count(), 0);
    EXPECT_TRUE(Form->chkHoseiNyuryoku->isChecked());
    EXPECT_EQ(T(Form->edtTekichuRitsuGensanKeisu->text()), "1");
    const TGridCells& c = Form->grdSimulation->Cells();
    // Two columns more than the triple-umatan grid, as five legs take columns 1 to 5 where three
    // races take 1 to 3. The later columns move by two, such as the mark from 10 to 12.
    ASSERT_EQ(c.ColCount(), 19);
    EXPECT_EQ(c.RowCount(), 1);
    const std::pair<int, const char*> headers[] = {{0, "日付"},          {1, "1R"},         {6, "キャリーオーバー"},
                                                   {8, "単コロオッズ"},  {12, "的中"},      {15, "的中率合計"},
                                                   {18, "累計"}};
    for (const auto& [col, text] : headers) EXPECT_EQ(c.Text(col, 0), text) << col;
    EXPECT_EQ(c.ColWidth(6), 100);
    EXPECT_EQ(c.ColWidth(12), 32);
    // Key filters: digits for the dates and the unit, decimals for the narrowing.
    Form->edtHaibunKingaku->clear();
    // The letter and the point are dropped, which turns 1a0.0 into 100. The decimal field below
    // drops the letter but keeps the point, turning 8x5.5 into 85.5.
    QTest::keyClicks(Form->edtHaibunKingaku, QStringLiteral("1a0.0"));
    EXPECT_EQ(Form->edtHaibunKingaku->text(), QStringLiteral("100"));
    QTest::keyClicks(Form->edtKitaichiFrom, QStringLiteral("8x5.5"));
    EXPECT_EQ(Form->edtKitaichiFrom->text(), QStringLiteral("85.5"));
    Form->radHaibunTekichuRitsu->click();
    EXPECT_EQ(Form->RunJoken.KingakuHaibun, 1);
    EXPECT_TRUE(Logged("[馬券シミュレーションWIN5] 区分切替"));
}

TEST_F(FormBakenSimulationWin5, TheChecksBeforeARun) {
    // An empty Box marks input that must be accepted, and the dates are compared in that case
    // alone. UnitEmptied is true for the two refused units, 15 and 0, whose field the check
    // blanks.
    struct TCase {
        const char* Label;
        std::array<const char*, 6> Dates;
        const char* Unit;
        bool Formula;
        std::string Box;
        std::string From, To;
        bool UnitEmptied;
    } cases[] = {
        {"year alone", {"2012", "", "", "", "", ""}, "100", true, "", "2012/01/01", "2099/12/31", false},
        {"reversed", {"2025", "", "", "2024", "3", ""}, "100", true, "日付の範囲指定が不正です", "", "", false},
        {"month without year", {"", "5", "", "", "", ""}, "100", true, "月を指定する場合は年の指定も必要です", "", "", false},
        {"day 31 of April", {"2024", "4", "31", "", "", ""}, "100", true, "日付の値が不正です", "", "", false},
        {"unit 15", {"2024", "", "", "", "", ""}, "15", true, "配分金額の値が不正です（10円単位で金額を入力して下さい）", "", "", true},
        {"unit 0", {"2024", "", "", "", "", ""}, "0", true, "配分金額の値が不正です（10円単位で金額を入力して下さい）", "", "", true},
        {"no formula", {"2024", "", "", "", "", ""}, "100", false, "単勝率計算式が選択されていません", "", "", false},
    };
    for (const TCase& c : cases) {
        Ui.Boxes.clear();
        SetDates(c.Dates[0], c.Dates[1], c.Dates[2], c.Dates[3], c.Dates[4], c.Dates[5]);
        Form->edtHaibunKingaku->setText(Q(c.Unit));
        // An index of -1 selects no entry, which is how the missing formula is produced.
        Form->cboTanshoRitsuKeisan->setCurrentIndex(c.Formula ? 0 : -1);
        // Return value and box have to agree: true without a box, or false with the message for
        // the fault planted in that row.
        EXPECT_EQ(Form->CheckJoken(), c.Box.empty()) << c.Label;
        EXPECT_EQ(LastBox(), c.Box) << c.Label;
        if (c.Box.empty()) {
            EXPECT_EQ(DateToStr(Form->RunJoken.DateFrom), c.From) << c.Label;
            EXPECT_EQ(DateToStr(Form->RunJoken.DateTo), c.To) << c.Label;
        }
        EXPECT_EQ(Form->edtHaibunKingaku->text().isEmpty(), c.UnitEmptied) << c.Label;
    }
    // The narrowing range: the upper bound above the lower.
    Ui.Boxes.clear();
    // The table ends with no formula selected, so valid values go back in before the range from
    // 200 to 100 is tried.
    Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    Form->cboTanshoRitsuKeisan->setCurrentIndex(0);
    Form->edtKitaichiFrom->setText(QStringLiteral("200"));
    Form->edtKitaichiTo->setText(QStringLiteral("100"));
    EXPECT_FALSE(Form->CheckJoken());
    EXPECT_EQ(LastBox(), "単勝期待値の値が不正です");
    // A refused check starts nothing.
    Form->Runner = [](const TBakenSimulationWin5RunJoken&, TBakenSimulationWin5View&) -> int {
        ADD_FAILURE() << "run started";
        return 0;
    };
    Form->btnSimulate->click();
    // The main window was not asked to lock, so the check has to come before the lock.
    EXPECT_TRUE(MainEnabled.empty());
}

TEST_F(FormBakenSimulationWin5, ConditionFilesClearingAndTheKeptSettings) {
    SetDates("2024", "6", "", "2024", "7", "");
    Form->edtHaibunKingaku->setText(QStringLiteral("300"));
    Form->fraSimuJoken->edtTekichuRitsuGokei1->setText(QStringLiteral("0.01"));
    Form->fraSimuJoken->chkHeikinTekichuRitsuRange->setChecked(true);
    Form->cboTanRenFuku->setCurrentIndex(2);
    Form->edtKitaichiTo->setText(QStringLiteral("150"));
    Form->ShukeiTanni->button(2)->setChecked(true);
    Form->chkHoseiNyuryoku->setChecked(false);
    const std::string file = Config->AppDir + "/a.dat";
    // Stands in for the file dialog. The path is captured by reference, which holds because file
    // lives until the test ends.
    Form->PickSaveFile = [&](std::string& f) {
        f = file;
        return true;
    };
    Form->PickOpenFile = Form->PickSaveFile;
    Form->btnSaveJoken->click();
    ASSERT_TRUE(FileExists(file));

    // No keeps everything; Yes clears, but not the average-hit-rate range box.
    Ui.Answers.push_back(TMsgResult::No);
    Form->btnClearJoken->click();
    EXPECT_EQ(LastBox(), "設定済みの全条件をクリアしますか？");
    EXPECT_EQ(T(Form->edtYY1->text()), "2024");
    Ui.Answers.push_back(TMsgResult::Yes);
    Form->btnClearJoken->click();
    EXPECT_TRUE(Form->edtYY1->text().isEmpty());
    EXPECT_TRUE(Form->edtHaibunKingaku->text().isEmpty());
    EXPECT_TRUE(Form->fraSimuJoken->edtTekichuRitsuGokei1->text().isEmpty());
    EXPECT_TRUE(Form->fraSimuJoken->chkHeikinTekichuRitsuRange->isChecked());
    EXPECT_EQ(Form->cboTanRenFuku->currentIndex(), 0);
    EXPECT_EQ(Form->ShukeiTanni->checkedId(), 0);
    EXPECT_TRUE(Form->chkHoseiNyuryoku->isChecked());
    // The default formula position (4) is not in the one-entry combo.
    EXPECT_EQ(Form->cboTanshoRitsuKeisan->currentIndex(), -1);

    // Saved as ticked and unticked now: it stays unticked after the load, so a condition file does
    // not decide this box.
    Form->fraSimuJoken->chkHeikinTekichuRitsuRange->setChecked(false);
    Form->btnLoadJoken->click();
    EXPECT_EQ(T(Form->edtMM2->text()), "7");
    EXPECT_EQ(T(Form->edtHaibunKingaku->text()), "300");
    EXPECT_EQ(T(Form->fraSimuJoken->edtTekichuRitsuGokei1->text()), "0.01");
    EXPECT_FALSE(Form->fraSimuJoken->chkHeikinTekichuRitsuRange->isChecked());
    EXPECT_EQ(Form->cboTanRenFuku->currentIndex(), 2);
    EXPECT_EQ(T(Form->edtKitaichiTo->text()), "150");
    EXPECT_EQ(Form->ShukeiTanni->checkedId(), 2);
    EXPECT_FALSE(Form->chkHoseiNyuryoku->isChecked());
    // Clearing left this at -1, so the load itself has to select the formula again.
    EXPECT_EQ(Form->cboTanshoRitsuKeisan->currentIndex(), 0);
    // A file that cannot be read, missing or cut short, changes nothing and says so.
    Form->edtHaibunKingaku->setText(QStringLiteral("500"));
    const std::string text = ReadFileBytes(ToPath(file));
    // The key with its equals sign is 14 characters, so the cut falls one character after it and
    // the rest of the file is lost.
    WriteFileBytes(ToPath(Config->AppDir + "/cut.dat"), text.substr(0, text.find("HaibunKingaku=") + 15));
    for (const char* name : {"/none.dat", "/cut.dat"}) {
        // name is captured by reference, which works because the picker is replaced in each pass
        // and used within it.
        Form->PickOpenFile = [&](std::string& f) {
            f = Config->AppDir + name;
            return true;
        };
        Form->btnLoadJoken->click();
        EXPECT_EQ(T(Form->edtHaibunKingaku->text()), "500");
        EXPECT_EQ(LastBox(), "条件ファイルを読み込めませんでした\r\n" + Config->AppDir + name);
    }

    // Closing keeps the conditions and the size for the next opening.
    Sub->resize(1100, 720);
    EXPECT_TRUE(Sub->close());
    EXPECT_EQ(Config->SimulationJokenWin5HaibunKingaku, "500");
    EXPECT_EQ(Config->SimulationJokenWin5ShukeiTanniIndex, 2);
    EXPECT_EQ(Config->SimulationJokenWin5TekichuRitsuGokei1, "0.01");
    // The triple-umatan window uses this same width setting, so the two windows share their
    // remembered width.
    EXPECT_EQ(Config->FormBakenSimulationWidth, 1100);
    EXPECT_EQ(gSimulationJokenWin5, nullptr);
    EXPECT_TRUE(Logged("[馬券シミュレーションWIN5] 終了"));
    // The new form takes its values from the settings just written, not from the file: it shows
    // 500, while the file holds 300.
    Open();
    EXPECT_EQ(Sub->size(), QSize(1100, 720));
    EXPECT_EQ(T(Form->edtYY1->text()), "2024");
    EXPECT_EQ(T(Form->edtHaibunKingaku->text()), "500");
    EXPECT_EQ(Form->cboTanRenFuku->currentIndex(), 2);
    EXPECT_FALSE(Form->chkHoseiNyuryoku->isChecked());
    EXPECT_EQ(Form->ShukeiTanni->checkedId(), 2);
}

TEST_F(FormBakenSimulationWin5, ARunLocksTheWindowsAndEveryEndUnlocksThem) {
    SetDates("2024", "6", "", "", "", "");
    Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    Form->ShukeiTanni->button(1)->setChecked(true);
    enum class TEnd { Normal, Cancel, Error };
    for (TEnd end : {TEnd::Normal, TEnd::Cancel, TEnd::Error}) {
        SCOPED_TRACE(static_cast<int>(end));
        // The runner compares the whole list with a single false, so calls from the previous pass
        // have to be gone.
        MainEnabled.clear();
        TBakenSimulationWin5RunJoken seen;
        Form->Runner = [&](const TBakenSimulationWin5RunJoken& joken, TBakenSimulationWin5View& view) {
            // Copies the conditions so that they can still be checked after the run has ended.
            seen = joken;
            EXPECT_TRUE(Form->IsRunning());
            EXPECT_EQ(MainEnabled, std::vector<bool>{false});
            for (QPushButton* b : {Form->btnSimulate, Form->btnSaveJoken, Form->btnLoadJoken, Form->btnClearJoken,
                                   Form->btnClose})
                EXPECT_FALSE(b->isEnabled());
            EXPECT_TRUE(frmProgress->isVisible());
            // The refusal has to leave the form alive, as the runner goes on adding a row to it.
            EXPECT_FALSE(Sub->close());
            // The system menu's close entry is recognised by its shortcut, not by its text, which
            // depends on the language.
            for (QAction* a : Sub->systemMenu()->actions())
                if (a->shortcut() == QKeySequence(QKeySequence::Close)) {
                    EXPECT_FALSE(a->isEnabled());
                }
            // What is typed now does not reach the run.
            Form->edtHaibunKingaku->setText(QStringLiteral("900"));
            // The conditions were fixed before the run began, so typing 900 into the field leaves
            // them at 100.
            EXPECT_EQ(joken.HaibunKingaku, 100);
            TBakenSimulationWin5Row row;
            row.Cells[0] = "2024/06/02";
            row.Cells[1] = "東京11R";
            // The cell takes markup, not plain text; the mark for 5 is read back after the run as
            // WIN5.
            row.Cells[12] = Win5TekichuMark(5);
            row.Cells[13] = "100";
            view.AddRow(row);
            view.ProgressStep();
            if (end == TEnd::Cancel) {
                // Pressing cancel does not interrupt the runner. The request is read through the
                // view, and the runner then returns -901 by itself.
                frmProgress->btnCancel->click();
                EXPECT_TRUE(view.ProgressCanceled());
                return -901;
            }
            // Thrown after the row was added and before any totals, so the grid keeps the row and
            // the totals stay blank.
            if (end == TEnd::Error) throw std::runtime_error("boom");
            TBakenSimulationWin5Totals t;
            t.TotalKonyuKingaku = "100";
            t.TotalKaishuRitsu = "0%";
            view.ShowTotals(t);
            return 0;
        };
        // The runner has finished by the time click returns, so the checks below see the state
        // after the run.
        Form->btnSimulate->click();
        EXPECT_FALSE(Form->IsRunning());
        EXPECT_TRUE(Form->btnClose->isEnabled());
        ASSERT_FALSE(MainEnabled.empty());
        // The last call decides: whatever came between, the main window must end up enabled.
        EXPECT_TRUE(MainEnabled.back());
        EXPECT_EQ(Ui.BusyDepth, 0);
        EXPECT_FALSE(frmProgress->isVisible());
        EXPECT_EQ(seen.ShukeiTanni, 1);
        EXPECT_EQ(DateToStr(seen.DateFrom), "2024/06/01");
        const TGridCells& c = Form->grdSimulation->Cells();
        // Each pass adds one row and still finds two with the heading, so the earlier row was
        // removed.
        ASSERT_EQ(c.RowCount(), 2);
        EXPECT_EQ(c.Text(1, 1), "東京11R");
        // The red mark is drawn from its markup, centred; the legs read from the left.
        EXPECT_EQ(c.Text(12, 1), "WIN5");
        EXPECT_EQ(c.Cell(12, 1).Align, TCellAlign::Center);
        EXPECT_EQ(c.Cell(1, 1).Align, TCellAlign::Left);
        EXPECT_EQ(c.Cell(13, 1).Align, TCellAlign::Right);
        // Passes two and three follow one that wrote 100, so a blank field means that the old
        // total was erased.
        EXPECT_EQ(T(Form->txtTotalKonyuKingaku->text()), end == TEnd::Normal ? "100" : "");
        Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    }
    EXPECT_TRUE(Logged("[馬券シミュレーションWIN5] 「シミュレーション」ボタン"));
    // The same close that was refused during each run succeeds once no run is going on.
    EXPECT_TRUE(Sub->close());
}

TEST_F(FormBakenSimulationWin5, TheTotalsFollowTheirColumns) {
    for (int width : {1000, 1300}) {
        SCOPED_TRACE(width);
        Sub->resize(width, 700);
        // Lets pending resize and layout events run; positions read before that could still be the
        // old ones.
        QApplication::processEvents();
        TRichGrid* g = Form->grdSimulation;
        const std::pair<int, QLineEdit*> under[] = {{13, Form->txtTotalKonyuKingaku},
                                                    {14, Form->txtTotalHaraimodoshiKingaku},
                                                    {16, Form->txtTotalTekichuRitsu},
                                                    {17, Form->txtTotalShushi}};
        for (const auto& [col, field] : under) {
            // Mapping through the viewport puts the column in form coordinates, the same as the
            // field, and takes any horizontal scrolling into account.
            const QPoint column = g->viewport()->mapTo(Form, QPoint(g->columnViewportPosition(col), 0));
            EXPECT_EQ(field->mapTo(Form, QPoint(0, 0)).x(), column.x()) << col;
            EXPECT_EQ(field->width(), g->Cells().ColWidth(col)) << col;
        }
        // The extremes start at column 6.
        const QPoint six = g->viewport()->mapTo(Form, QPoint(g->columnViewportPosition(6), 0));
        EXPECT_LT(six.x(), Form->txtMaxShushi->mapTo(Form, QPoint(0, 0)).x());
        // The two fields need at least 92 pixels between them; adding 1 on the right makes exactly
        // 92 acceptable.
        EXPECT_LT(Form->txtMaxShushi->mapTo(Form, QPoint(0, 0)).x() + Form->txtMaxShushi->width() + 92,
                  Form->txtMaxRuikei->mapTo(Form, QPoint(0, 0)).x() + 1);
    }
}

// The run itself over the demo's WIN5 day, day by day.
TEST_F(FormBakenSimulationWin5, ARunOverTheDemoWin5DayWritesItsRow) {
    Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    Form->ShukeiTanni->button(1)->setChecked(true);
    // The window's own run is used here, as this test leaves Runner alone.
    Form->btnSimulate->click();
    const TGridCells& c = Form->grdSimulation->Cells();
    ASSERT_EQ(c.RowCount(), 2) << LastBox();
    EXPECT_EQ(c.Text(0, 1), "2024/06/02");
    // Every leg with its payout row: winners with odds and popularity, then the runners.
    for (int leg = 1; leg <= 5; ++leg) {
        // Columns 1 to 5 each describe one leg in a single text, which is why the parts are
        // searched for and not compared whole.
        const std::string text = c.Text(leg, 1);
        EXPECT_NE(text.find("R 馬番"), std::string::npos) << leg;
        EXPECT_NE(text.find("人 "), std::string::npos) << leg;
        // The final character is a kanji of two CP932 bytes, hence the last two bytes of the text.
        EXPECT_EQ(text.substr(text.size() - 2), "頭") << leg;
    }
    EXPECT_FALSE(c.Text(12, 1).empty());
    // The five legs together make one result row, and that row counts as one.
    EXPECT_EQ(T(Form->txtRaceCount->text()), "1");
    EXPECT_FALSE(Form->txtTotalKaishuRitsu->text().isEmpty());
    EXPECT_FALSE(Form->txtMaxRuikei->text().isEmpty());
}

}  // namespace

