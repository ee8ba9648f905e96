// The triple-umatan back-test window on the offscreen platform, over the
// demo folder: its controls and grid, the checks before a run, the condition
// files and the settings it keeps, the lock around a run, and a run over the
// demo's triple-umatan day.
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
#include "FitTestSupport.h"
#include "app/ClassErrorLog.h"
#include "app/FormProgress.h"
#include "app/RightEditQt.h"
#include "app/UnitChildWindowHooks.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/FormBakenSimulationTripleUmatan.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

// Control text is turned into CP932 bytes so that it can be compared with the plain literals and
// stored strings; Q is the way back for text put into a control.
std::string T(const QString& s) { return QStringToCp932(s); }
QString Q(const char* s) { return Cp932ToQString(s); }

// Hosts the window as a subwindow of an MDI area, with the progress window and main-window hook
// that a run uses. Form is usable once the constructor has finished; after a successful close it
// must not be touched until Open has replaced it.
class FormBakenSimulationTripleUmatan : public TScreensFixture {
protected:
    FormBakenSimulationTripleUmatan() {
        frmProgress = new TfrmProgress;
        // Keeps the requests to enable or disable the main window in order; a run is expected to
        // start with false and finish with true.
        ChildWindowHooks().EnableMainWindow = [this](bool enabled) { MainEnabled.push_back(enabled); };
        Area.resize(1400, 1000);
        Open();
        Area.show();
    }
    // Closing comes first, while the hook and the progress window still exist for the form to use.
    // The hooks are then emptied because the lambda captured this fixture, and the global pointer
    // is nulled once its object is gone.
    ~FormBakenSimulationTripleUmatan() override {
        if (Sub) Sub->close();
        ChildWindowHooks() = {};
        delete frmProgress;
        frmProgress = nullptr;
    }
    void Open() {
        Form = new TfrmBakenSimulationTripleUmatan;
        Sub = Area.addSubWindow(Form);
        // Closing destroys the subwindow and the form inside it. Sub is a QPointer and turns null
        // by itself when that happens; Form does not.
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->show();
    }
    // Gives the newest box text, or an empty string when there is none, so an empty expectation
    // means that no message has appeared since the last clear.
    std::string LastBox() const { return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text; }
    // setText bypasses the key filters, so the tests can plant any date parts directly. An empty
    // string leaves that part blank.
    void SetDates(const char* y1, const char* m1, const char* d1, const char* y2, const char* m2, const char* d2) {
        Form->edtYY1->setText(Q(y1));
        Form->edtMM1->setText(Q(m1));
        Form->edtDD1->setText(Q(d1));
        Form->edtYY2->setText(Q(y2));
        Form->edtMM2->setText(Q(m2));
        Form->edtDD2->setText(Q(d2));
    }

    QMdiArea Area;
    TfrmBakenSimulationTripleUmatan* Form = nullptr;
    QPointer<QMdiSubWindow> Sub;
    std::vector<bool> MainEnabled;
};

TEST_F(FormBakenSimulationTripleUmatan, OpensWithItsControlsGridAndFirstSize) {
    EXPECT_EQ(Form->objectName(), QStringLiteral("frmBakenSimulationTripleUmatan"));
    EXPECT_EQ(T(Form->windowTitle()), "馬券シミュレーショントリプル馬単");
    EXPECT_EQ(Sub->size(), QSize(1000, 680));
    EXPECT_EQ(Sub->pos(), QPoint(0, 0));
    EXPECT_EQ(gSimulationJokenTripleUmatan != nullptr, true);
    ASSERT_EQ(Form->cboTanshoRitsuKeisan->count(), 1);
    EXPECT_EQ(T(Form->cboTanshoRitsuKeisan->currentText()), "競馬場・トラック別");
    EXPECT_EQ(Form->cboTanRenFuku->count(), 3);
    EXPECT_EQ(T(Form->cboTanRenFuku->itemText(1)), "連勝率");
    EXPECT_GT(Form->cboSisuCode->count(), 0);
    EXPECT_TRUE(Form->chkHoseiNyuryoku->isChecked());
    EXPECT_EQ(T(Form->edtTekichuRitsuGensanKeisu->text()), "1");
    const TGridCells& c = Form->grdSimulation->Cells();
    // Text takes the column first, then the row. Row 0 holds the headings, so a count of one row
    // means that there are no results yet.
    ASSERT_EQ(c.ColCount(), 17);
    EXPECT_EQ(c.RowCount(), 1);
    const std::pair<int, const char*> headers[] = {{0, "日付"},           {3, "3R"},      {4, "キャリーオーバー"},
                                                   {6, "ころがしオッズ"}, {10, "的中"},   {13, "的中率合計"},
                                                   {16, "累計"}};
    for (const auto& [col, text] : headers) EXPECT_EQ(c.Text(col, 0), text) << col;
    EXPECT_EQ(c.ColWidth(4), 100);
    EXPECT_EQ(c.ColWidth(10), 32);
    // Five two-digit course codes run together without separators: 30, 42, 43, 44 and 45.
    EXPECT_EQ(gSimulationJokenTripleUmatan->Rec.JoNo, "3042434445");
    EXPECT_FALSE(Form->chkCarryOverOnly->isChecked());
    // Key filters: digits for the dates and the unit, decimals for the narrowing.
    Form->edtHaibunKingaku->clear();
    QTest::keyClicks(Form->edtHaibunKingaku, QStringLiteral("1a0.0"));
    EXPECT_EQ(Form->edtHaibunKingaku->text(), QStringLiteral("100"));
    QTest::keyClicks(Form->edtKitaichiFrom, QStringLiteral("8x5.5"));
    EXPECT_EQ(Form->edtKitaichiFrom->text(), QStringLiteral("85.5"));
    // A real click runs the handler, which updates RunJoken at once, before any check, and writes
    // the log line.
    Form->radHaibunTekichuRitsu->click();
    EXPECT_EQ(Form->RunJoken.KingakuHaibun, 1);
    EXPECT_TRUE(Logged("[馬券シミュレーショントリプル馬単] 区分切替"));
}

TEST_F(FormBakenSimulationTripleUmatan, TheChecksBeforeARun) {
    // One set of input with its expected outcome. An empty Box means the input is accepted, and
    // From and To then give the expanded dates; for a refusal they are not read. UnitEmptied tells
    // whether the check also blanks the unit field.
    struct TCase {
        const char* Label;
        // Year, month and day of the start, then of the end. A lone start year 2014 expands to
        // 2014/01/01, and an end left blank becomes 2099/12/31.
        std::array<const char*, 6> Dates;
        // The unit has to be a positive multiple of 10: 105 leaves a remainder of 5, and 0, though
        // divisible, is refused with the same message.
        const char* Unit;
        bool Formula;
        std::string Box;
        std::string From, To;
        bool UnitEmptied;
    } cases[] = {
        {"year alone", {"2014", "", "", "", "", ""}, "100", true, "", "2014/01/01", "2099/12/31", false},
        {"reversed", {"2025", "", "", "2024", "3", ""}, "100", true, "日付の範囲指定が不正です", "", "", false},
        {"month without year", {"", "6", "", "", "", ""}, "100", true, "月を指定する場合は年の指定も必要です", "", "", false},
        {"day 31 of April", {"2024", "4", "31", "", "", ""}, "100", true, "日付の値が不正です", "", "", false},
        {"unit 105", {"2024", "", "", "", "", ""}, "105", true, "配分金額の値が不正です（10円単位で金額を入力して下さい）", "", "", true},
        {"unit 0", {"2024", "", "", "", "", ""}, "0", true, "配分金額の値が不正です（10円単位で金額を入力して下さい）", "", "", true},
        {"no formula", {"2024", "", "", "", "", ""}, "100", false, "単勝率計算式が選択されていません", "", "", false},
    };
    for (const TCase& c : cases) {
        // Without this, a case that shows no box would be judged by the box of the case before it.
        Ui.Boxes.clear();
        // The inputs are set again in each pass because a refused unit is blanked, and the
        // following case needs a valid one for its own fault to stand alone.
        SetDates(c.Dates[0], c.Dates[1], c.Dates[2], c.Dates[3], c.Dates[4], c.Dates[5]);
        Form->edtHaibunKingaku->setText(Q(c.Unit));
        Form->cboTanshoRitsuKeisan->setCurrentIndex(c.Formula ? 0 : -1);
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
    // The last table row left no formula selected. Unit and formula are made valid again so that
    // the range from 120 to 100 is the remaining fault.
    Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    Form->cboTanshoRitsuKeisan->setCurrentIndex(0);
    Form->edtKitaichiFrom->setText(QStringLiteral("120"));
    Form->edtKitaichiTo->setText(QStringLiteral("100"));
    EXPECT_FALSE(Form->CheckJoken());
    EXPECT_EQ(LastBox(), "単勝期待値の値が不正です");
    // The run's courses: JoNo's pairs, each once, in order.
    Form->edtKitaichiFrom->clear();
    Form->edtKitaichiTo->clear();
    // Read in pairs this is 44, 42, 30, 44 and a lone 5. The second 44 is dropped as a duplicate
    // and the 5 as half a code; the order of first appearance is kept, not numeric order.
    gSimulationJokenTripleUmatan->Rec.JoNo = "444230445";
    ASSERT_TRUE(Form->CheckJoken());
    EXPECT_EQ(Form->RunJoken.Keibajo, (std::vector<std::string>{"44", "42", "30"}));
    // Half a code gives no course, yet the check still passes with an empty list.
    gSimulationJokenTripleUmatan->Rec.JoNo = "4";
    ASSERT_TRUE(Form->CheckJoken());
    EXPECT_TRUE(Form->RunJoken.Keibajo.empty());
    Form->edtKitaichiFrom->setText(QStringLiteral("120"));
    Form->edtKitaichiTo->setText(QStringLiteral("100"));
    // A refused check starts nothing.
    Form->Runner = [](const TBakenSimulationTripleUmatanRunJoken&, TBakenSimulationTripleUmatanView&) -> int {
        ADD_FAILURE() << "run started";
        return 0;
    };
    Form->btnSimulate->click();
    EXPECT_TRUE(MainEnabled.empty());
}

TEST_F(FormBakenSimulationTripleUmatan, ConditionFilesClearingAndTheKeptSettings) {
    // The settings are moved away from their cleared values, so that clearing and loading both
    // make a visible change and one that is skipped stands out.
    SetDates("2024", "6", "", "2024", "7", "");
    Form->edtHaibunKingaku->setText(QStringLiteral("300"));
    Form->fraSimuJoken->edtTekichuRitsuGokei1->setText(QStringLiteral("0.01"));
    Form->fraSimuJoken->chkHeikinTekichuRitsuRange->setChecked(true);
    Form->cboTanRenFuku->setCurrentIndex(2);
    Form->edtKitaichiTo->setText(QStringLiteral("150"));
    Form->ShukeiTanni->button(2)->setChecked(true);
    Form->chkHoseiNyuryoku->setChecked(false);
    Form->chkCarryOverOnly->setChecked(true);
    gSimulationJokenTripleUmatan->Rec.JoNo = "44";
    const std::string file = Config->AppDir + "/a.dat";
    // Takes the place of the file dialog: it fills in the path and returns true for a confirmed
    // choice.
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
    EXPECT_FALSE(Form->chkCarryOverOnly->isChecked());
    // Clearing reaches the shared condition object as well as the controls: 44 becomes the full
    // five-code list again.
    EXPECT_EQ(gSimulationJokenTripleUmatan->Rec.JoNo, "3042434445");
    // The default formula position (4) is not in the one-entry combo.
    EXPECT_EQ(Form->cboTanshoRitsuKeisan->currentIndex(), -1);
    // The coefficients go back to the settings' default.
    EXPECT_EQ(T(Form->edtTekichuRitsuGensanKeisu->text()), "1");
    EXPECT_EQ(T(Form->edtTekichuRitsuChoseiKeisu->text()), "1");

    // The box was ticked when the file was saved. Unticking it before the load shows that loading
    // does not bring the tick back.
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
    EXPECT_TRUE(Form->chkCarryOverOnly->isChecked());
    EXPECT_EQ(gSimulationJokenTripleUmatan->Rec.JoNo, "44");
    // The formula is not in the file: the one the window held at saving.
    EXPECT_EQ(Form->cboTanshoRitsuKeisan->currentIndex(), 0);
    // A file that cannot be read, missing or cut short, changes nothing and says so.
    Form->edtHaibunKingaku->setText(QStringLiteral("500"));
    const std::string text = ReadFileBytes(ToPath(file));
    // The search text is 14 characters long, so adding 15 to its position keeps the key, the
    // equals sign and one character after it. The rest of the file is missing.
    WriteFileBytes(ToPath(Config->AppDir + "/cut.dat"), text.substr(0, text.find("HaibunKingaku=") + 15));
    for (const char* name : {"/none.dat", "/cut.dat"}) {
        Form->PickOpenFile = [&](std::string& f) {
            f = Config->AppDir + name;
            return true;
        };
        Form->btnLoadJoken->click();
        // 500 was typed after the good load. A load that copied values before it had read the
        // whole file could leave another number here.
        EXPECT_EQ(T(Form->edtHaibunKingaku->text()), "500");
        EXPECT_EQ(LastBox(), "条件ファイルを読み込めませんでした\r\n" + Config->AppDir + name);
    }

    // Closing keeps the conditions and the size for the next opening.
    Sub->resize(1100, 720);
    EXPECT_TRUE(Sub->close());
    // The value in the field at closing is kept, 500, not the 300 that came from the file.
    EXPECT_EQ(Config->SimulationJokenTripleUmatanHaibunKingaku, "500");
    EXPECT_EQ(Config->SimulationJokenTripleUmatanShukeiTanniIndex, 2);
    EXPECT_EQ(Config->SimulationJokenTripleUmatanTekichuRitsuGokei1, "0.01");
    // This setting is not specific to the triple-umatan window: the WIN5 window keeps its width
    // under the same name, so each one can change the other's next opening size.
    EXPECT_EQ(Config->FormBakenSimulationWidth, 1100);
    EXPECT_EQ(Config->SimulationJokenTripleUmatanJoNo, "44");
    EXPECT_TRUE(Config->SimulationJokenTripleUmatanCarryOverOnly);
    // The pointer is already null when close returns, so the condition object must not be used
    // again before Open.
    EXPECT_EQ(gSimulationJokenTripleUmatan, nullptr);
    EXPECT_TRUE(Logged("[馬券シミュレーショントリプル馬単] 終了"));
    Open();
    EXPECT_EQ(Sub->size(), QSize(1100, 720));
    EXPECT_EQ(T(Form->edtYY1->text()), "2024");
    EXPECT_EQ(T(Form->edtHaibunKingaku->text()), "500");
    EXPECT_EQ(Form->cboTanRenFuku->currentIndex(), 2);
    EXPECT_FALSE(Form->chkHoseiNyuryoku->isChecked());
    EXPECT_EQ(Form->ShukeiTanni->checkedId(), 2);
}

TEST_F(FormBakenSimulationTripleUmatan, ARunLocksTheWindowsAndEveryEndUnlocksThem) {
    SetDates("2024", "6", "", "", "", "");
    Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    Form->ShukeiTanni->button(1)->setChecked(true);
    // The ways a run can finish here: a return of 0, a return after a cancel, and an exception.
    // The passes share one fake run that splits near its end, so the same unlocking checks apply
    // to each.
    enum class TEnd { Normal, Cancel, Error };
    for (TEnd end : {TEnd::Normal, TEnd::Cancel, TEnd::Error}) {
        SCOPED_TRACE(static_cast<int>(end));
        // Drops the calls of the previous pass, so that the runner can demand a single call,
        // false, at the time it starts.
        MainEnabled.clear();
        TBakenSimulationTripleUmatanRunJoken seen;
        // Replaces the actual back-test. It is called from inside the click, so what it checks is
        // the state while a run is going on.
        Form->Runner = [&](const TBakenSimulationTripleUmatanRunJoken& joken, TBakenSimulationTripleUmatanView& view) {
            seen = joken;
            EXPECT_TRUE(Form->IsRunning());
            EXPECT_EQ(MainEnabled, std::vector<bool>{false});
            for (QPushButton* b : {Form->btnSimulate, Form->btnSaveJoken, Form->btnLoadJoken, Form->btnClearJoken,
                                   Form->btnClose})
                EXPECT_FALSE(b->isEnabled());
            EXPECT_TRUE(frmProgress->isVisible());
            // A close attempt during the run is refused. The form has to survive it, since the
            // runner still writes to the view and the test uses the form afterwards.
            EXPECT_FALSE(Sub->close());
            for (QAction* a : Sub->systemMenu()->actions())
                if (a->shortcut() == QKeySequence(QKeySequence::Close)) {
                    EXPECT_FALSE(a->isEnabled());
                }
            // What is typed now does not reach the run.
            Form->edtHaibunKingaku->setText(QStringLiteral("900"));
            // The run works on values taken before it started: the field now says 900, the
            // condition still 100.
            EXPECT_EQ(joken.HaibunKingaku, 100);
            TBakenSimulationTripleUmatanRow row;
            row.Cells[0] = "2024/06/02";
            row.Cells[1] = "大井9R";
            row.Cells[10] = TripleUmatanTekichuMark(3);
            row.Cells[11] = "100";
            // Added before the paths split, so a cancelled or failed run also leaves its row in
            // the grid.
            view.AddRow(row);
            view.ProgressStep();
            // The click on the cancel button does not end the run. It is seen through
            // ProgressCanceled, and the runner has to return by itself, here with -901.
            if (end == TEnd::Cancel) {
                frmProgress->btnCancel->click();
                EXPECT_TRUE(view.ProgressCanceled());
                return -901;
            }
            // The click below must return normally, so the exception has to be caught around the
            // runner. Otherwise it would reach the test before the unlocking checks.
            if (end == TEnd::Error) throw std::runtime_error("boom");
            TBakenSimulationTripleUmatanTotals t;
            t.TotalKonyuKingaku = "100";
            t.TotalKaishuRitsu = "0%";
            view.ShowTotals(t);
            return 0;
        };
        Form->btnSimulate->click();
        EXPECT_FALSE(Form->IsRunning());
        EXPECT_TRUE(Form->btnClose->isEnabled());
        ASSERT_FALSE(MainEnabled.empty());
        EXPECT_TRUE(MainEnabled.back());
        EXPECT_EQ(Ui.BusyDepth, 0);
        EXPECT_FALSE(frmProgress->isVisible());
        EXPECT_EQ(seen.ShukeiTanni, 1);
        EXPECT_EQ(DateToStr(seen.DateFrom), "2024/06/01");
        const TGridCells& c = Form->grdSimulation->Cells();
        // The heading and one result in each pass, which also shows that a new run removes the row
        // of the previous one.
        ASSERT_EQ(c.RowCount(), 2);
        EXPECT_EQ(c.Text(1, 1), "大井9R");
        // The red mark is drawn from its markup, centred; the races read from the left.
        EXPECT_EQ(c.Text(10, 1), "WIN3");
        EXPECT_EQ(c.Cell(10, 1).Align, TCellAlign::Center);
        EXPECT_EQ(c.Cell(1, 1).Align, TCellAlign::Left);
        EXPECT_EQ(c.Cell(4, 1).Align, TCellAlign::Right);
        // The normal pass comes first and fills this field with 100. The blank expected in the
        // next two passes shows that old totals do not stay behind when a run is cancelled or
        // fails.
        EXPECT_EQ(T(Form->txtTotalKonyuKingaku->text()), end == TEnd::Normal ? "100" : "");
        Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    }
    EXPECT_TRUE(Logged("[馬券シミュレーショントリプル馬単] 「シミュレーション」ボタン"));
    EXPECT_TRUE(Sub->close());
}

// Cleared conditions saved hold the coefficients' default, 1, not 0.
TEST_F(FormBakenSimulationTripleUmatan, ClearedConditionsSaveTheDefaultCoefficients) {
    // One coefficient is changed and the other blanked, to show that clearing overwrites both.
    Form->edtTekichuRitsuGensanKeisu->setText(QStringLiteral("0.5"));
    Form->edtTekichuRitsuChoseiKeisu->clear();
    Ui.Answers.push_back(TMsgResult::Yes);
    Form->btnClearJoken->click();
    const std::string file = Config->AppDir + "/cleared.dat";
    Form->PickSaveFile = [&](std::string& f) {
        f = file;
        return true;
    };
    Form->btnSaveJoken->click();
    TSimulationJokenTripleUmatan saved;
    ASSERT_EQ(saved.LoadFromFile(file), 0);
    // Raw counts ten-thousandths, so a coefficient of 1 is stored as 10000.
    EXPECT_EQ(saved.Rec.TekichuRitsuGensanKeisu.Raw, 10000);
    EXPECT_EQ(saved.Rec.TekichuRitsuChoseiKeisu.Raw, 10000);
}

TEST_F(FormBakenSimulationTripleUmatan, ACorrectionFamilyDisablesTheCorrectionBox) {
    int hosei = -1;
    // The loop stops at the first entry that begins with the prefix; rfind with position 0 can
    // match at the start of the text alone.
    for (int i = 0; i < Form->cboSisuCode->count() && hosei < 0; ++i)
        if (T(Form->cboSisuCode->itemText(i)).rfind("補正入力", 0) == 0) hosei = i;
    ASSERT_GE(hosei, 0);
    Form->cboSisuCode->setCurrentIndex(hosei);
    // Called directly, so the result does not depend on whether changing the index from code
    // triggers the handler.
    Form->cboSisuCodeChange();
    EXPECT_FALSE(Form->chkHoseiNyuryoku->isEnabled());
    Form->cboSisuCode->setCurrentIndex(0);
    Form->cboSisuCodeChange();
    EXPECT_TRUE(Form->chkHoseiNyuryoku->isEnabled());
}

TEST_F(FormBakenSimulationTripleUmatan, TheTotalsFollowTheirColumns) {
    // Two widths, because a match at one size could come from fixed positions; the second shows
    // that the fields move with the grid.
    for (int width : {1000, 1300}) {
        SCOPED_TRACE(width);
        Sub->resize(width, 700);
        QApplication::processEvents();
        TRichGrid* g = Form->grdSimulation;
        const std::pair<int, QLineEdit*> under[] = {{11, Form->txtTotalKonyuKingaku},
                                                    {12, Form->txtTotalHaraimodoshiKingaku},
                                                    {14, Form->txtTotalTekichuRitsu},
                                                    {15, Form->txtTotalShushi}};
        for (const auto& [col, field] : under) {
            // A column position is relative to the grid's viewport and a field's to its own
            // parent, so both are mapped to the form before they are compared.
            const QPoint column = g->viewport()->mapTo(Form, QPoint(g->columnViewportPosition(col), 0));
            EXPECT_EQ(field->mapTo(Form, QPoint(0, 0)).x(), column.x()) << col;
            EXPECT_EQ(field->width(), g->Cells().ColWidth(col)) << col;
        }
        // The extremes start after column 3.
        const QPoint six = g->viewport()->mapTo(Form, QPoint(g->columnViewportPosition(4), 0));
        EXPECT_LT(six.x(), Form->txtMaxShushi->mapTo(Form, QPoint(0, 0)).x());
        // For whole pixels, less than x plus 1 is the same as at most x. The right edge of the
        // first field plus 92 may therefore touch the left edge of the second but not pass it.
        EXPECT_LT(Form->txtMaxShushi->mapTo(Form, QPoint(0, 0)).x() + Form->txtMaxShushi->width() + 92,
                  Form->txtMaxRuikei->mapTo(Form, QPoint(0, 0)).x() + 1);
    }
}

// The largest figures a meeting row and the totals can hold show whole, the
// totals stay under their columns, and no label covers a box: a carry-over
// field of 15 digits, 16 starters a race (240^3 combinations), a 999,990-yen
// unit on each of them, 27 winning tickets at the 600,000,000-yen cap.
TEST_F(FormBakenSimulationTripleUmatan, TheLargestFiguresShowWholeAndNothingCoversABox) {
    Sub->resize(1000, 700);
    QApplication::processEvents();
    TBakenSimulationTripleUmatanRow row;
    // 240 cubed is 13,824,000 tickets, and at 999,990 yen each they cost 13,823,861,760,000. 27
    // winners at 600,000,000 yen pay 16,200,000,000. The columns left blank here are skipped by
    // the width check below.
    row.Cells = {"2099/12/31",         "",       "",       "",      "999,999,999,999,999",  "13,824,000",
                 "",                   "",       "",       "13,824,000", TripleUmatanTekichuMark(3),
                 "13,823,861,760,000", "16,200,000,000", "2700.0%", "2700.0%", "-13,823,861,760,000",
                 "-999,999,999,999,999"};
    Form->AddRow(row);
    TBakenSimulationTripleUmatanTotals t;
    t.TotalKonyuKingaku = t.TotalHaraimodoshiKingaku = "999,999,999,999,999";
    t.TotalShushi = t.MaxShushi = t.MinShushi = t.MaxRuikei = t.MinRuikei = "-999,999,999,999,999";
    t.TotalTekichuRitsu = "2700.0%";
    // 600,000,000 yen back for a single 10-yen ticket is 60,000,000 times the stake, or
    // 6,000,000,000 percent.
    t.TotalKaishuRitsu = "6000000000.0%";
    t.TekichuCount = "2147483647";
    t.RaceCount = "99999";
    Form->ShowTotals(t);
    QApplication::processEvents();

    TRichGrid* g = Form->grdSimulation;
    for (int col : {0, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16}) EXPECT_TRUE(ShowsWhole(g, col, 1)) << col;
    for (QLineEdit* box : Form->TotalFields()) EXPECT_TRUE(ShowsWhole(box)) << box->objectName().toStdString();
    const std::pair<int, QLineEdit*> under[] = {{11, Form->txtTotalKonyuKingaku},
                                                {12, Form->txtTotalHaraimodoshiKingaku},
                                                {14, Form->txtTotalTekichuRitsu},
                                                {15, Form->txtTotalShushi}};
    for (const auto& [col, field] : under) {
        const QPoint column = g->viewport()->mapTo(Form, QPoint(g->columnViewportPosition(col), 0));
        EXPECT_EQ(field->mapTo(Form, QPoint(0, 0)).x(), column.x()) << col;
        EXPECT_EQ(field->width(), g->Cells().ColWidth(col)) << col;
    }
    // Direct children only, because a nested widget lies inside its parent and would count as
    // covering it.
    const QList<QWidget*> parts = Form->pnlTotal->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(Overlapping(std::vector<QWidget*>(parts.begin(), parts.end())), "");
}

// The run itself over the demo's triple-umatan day, meeting by meeting.
TEST_F(FormBakenSimulationTripleUmatan, ARunOverTheDemoDayWritesItsRow) {
    Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    // Runners above their race's average only, and likely tickets only.
    Form->edtHeikinTekichuRitsuKeisu->setText(QStringLiteral("1"));
    Form->fraSimuJoken->edtTekichuRitsu1->setText(QStringLiteral("0.01"));
    Form->ShukeiTanni->button(1)->setChecked(true);
    // Runner is not replaced in this test, so the click goes through the window's own run.
    Form->btnSimulate->click();
    const TGridCells& c = Form->grdSimulation->Cells();
    // The row is read below, so a missing one ends the test here. LastBox is added to the message
    // to show the reason if the check refused to start.
    ASSERT_EQ(c.RowCount(), 2) << LastBox();
    EXPECT_EQ(c.Text(0, 1), "2024/06/03");
    // Every race with its payout row: 馬単 winners with odds and popularity, then the runners.
    for (int race = 1; race <= 3; ++race) {
        const std::string text = c.Text(race, 1);
        EXPECT_NE(text.find("R 組番"), std::string::npos) << race << " " << text;
        EXPECT_NE(text.find("人 "), std::string::npos) << race;
        // A kanji takes two bytes in CP932, so the last two bytes are the final character.
        EXPECT_EQ(text.substr(text.size() - 2), "頭") << race;
    }
    EXPECT_FALSE(c.Text(5, 1).empty());
    EXPECT_FALSE(c.Text(6, 1).empty());
    EXPECT_FALSE(c.Text(10, 1).empty());
    // The day's payout item read per 10-yen ticket: its real odds beside the estimate.
    EXPECT_FALSE(c.Text(7, 1).empty());
    EXPECT_NE(c.Text(8, 1), "-");
    EXPECT_EQ(T(Form->txtRaceCount->text()), "1");
    EXPECT_FALSE(Form->txtTotalKaishuRitsu->text().isEmpty());
    EXPECT_FALSE(Form->txtMaxRuikei->text().isEmpty());
}

}  // namespace

