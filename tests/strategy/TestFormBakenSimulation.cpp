// The back-test window on the offscreen platform, over the demo folder: its
// combos and displays, the start of a run with its refusals, the lock and
// unlock around the run on every path, and the totals under the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../screens/ScreensTestSupport.h"
#include "app/ClassErrorLog.h"
#include "app/FormProgress.h"
#include "app/RightEditQt.h"
#include "app/UnitChildWindowHooks.h"
#include "platform/DateTime.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "strategy/ClassSimulationJoken.h"
#include "strategy/FormBakenSimulation.h"
#include "strategy/FormBakenSimulationSetting.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

std::string T(const QString& s) { return QStringToCp932(s); }

// Reads a whole number that may have thousands separators: "1,234" gives 1234. An empty text, one
// without leading digits or one too large returns false.
bool TryStrToInt64Plain(std::string s, int64_t& v) {
    s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    if (s.empty()) return false;
    try {
        size_t used = 0;
        v = std::stoll(s, &used);
        // stoll stops at the first character it cannot use, so "12a" consumes 2 of 3 characters
        // and is refused, although v has been set to 12 by then.
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

class FormBakenSimulation : public TScreensFixture {
protected:
    FormBakenSimulation() {
        // A global that the run shows and hides, so it has to exist before a test starts one.
        frmProgress = new TfrmProgress;
        // The hook captures this, which is why the destructor must clear it before the fixture is
        // gone.
        ChildWindowHooks().EnableMainWindow = [this](bool enabled) { MainEnabled.push_back(enabled); };
        Area.resize(1400, 1000);
        Form = new TfrmBakenSimulation;
        Sub = Area.addSubWindow(Form);
        // With this attribute closing the sub-window also destroys it and the form inside, so Form
        // must not be used after a successful close.
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->show();
        Area.show();
    }
    ~FormBakenSimulation() override {
        // The window closes first, while the hooks and the progress window still exist. Sub may
        // already be null when the test has closed it.
        if (Sub) Sub->close();
        ChildWindowHooks() = {};
        delete frmProgress;
        // Set back to null so that no later code finds a pointer to the deleted window.
        frmProgress = nullptr;
    }
    // A run the window can start: 単勝 通常, 100 yen.
    void Runnable() {
        Form->cboKakeshiki->setCurrentIndex(0);
        Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    }
    void Type(QLineEdit* e, const char* text) {
        // Real key presses go through the field's key filter, which setText would bypass.
        e->clear();
        QTest::keyClicks(e, QString::fromLatin1(text));
    }
    std::string LastBox() const { return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text; }
    // Everything the lock takes away is back.
    void ExpectUnlocked() {
        EXPECT_FALSE(Form->IsRunning());
        for (QPushButton* b : {Form->btnSimulate, Form->btnSaveJoken, Form->btnLoadJoken, Form->btnClearJoken,
                               Form->btnClose})
            EXPECT_TRUE(b->isEnabled()) << T(b->text());
        // MainEnabled must hold an entry before back() is read. As this is a helper, a failed
        // ASSERT leaves the helper, not the calling test.
        ASSERT_FALSE(MainEnabled.empty());
        EXPECT_TRUE(MainEnabled.back());
        // Zero means that each start of the busy state has been matched by its end.
        EXPECT_EQ(Ui.BusyDepth, 0);
        EXPECT_FALSE(frmProgress->isVisible());
    }

    QMdiArea Area;
    TfrmBakenSimulation* Form = nullptr;
    // A guarded pointer that turns null once the sub-window is destroyed; tests use it to see
    // whether the window survived.
    QPointer<QMdiSubWindow> Sub;
    // The lock adds false and the unlock adds true. An empty list means that nothing was locked.
    std::vector<bool> MainEnabled;
};

TEST_F(FormBakenSimulation, OpensWithItsCombosGridAndFirstSize) {
    EXPECT_EQ(Form->objectName(), QStringLiteral("frmBakenSimulation"));
    EXPECT_EQ(T(Form->windowTitle()), "馬券シミュレーション");
    EXPECT_EQ(Sub->size(), QSize(1000, 680));
    EXPECT_EQ(Sub->pos(), QPoint(0, 0));
    // The shared conditions object exists while the window is open; after closing it is null
    // again, as the next test checks.
    EXPECT_EQ(gSimulationJoken != nullptr, true);
    EXPECT_EQ(Form->cboTohyoArea->count(), 4);
    EXPECT_EQ(T(Form->cboTohyoArea->currentText()), "中央");
    // The blank item and the ten JRA courses, with their codes.
    ASSERT_EQ(Form->cboJomei->count(), 11);
    // The codes run parallel to the combo's items, with index 0 for the blank item.
    EXPECT_EQ(Form->JomeiCodes[1], "01");
    EXPECT_EQ(T(Form->cboJoken->itemText(4)), "新馬");
    EXPECT_EQ(Form->cboKakeshiki->count(), 8);
    EXPECT_EQ(T(Form->cboKakeshiki->itemText(6)), "３連複");
    EXPECT_EQ(T(Form->cboTanshoRitsuKeisan->currentText()), "単勝率計算式(4)");
    EXPECT_GT(Form->cboSisuCode->count(), 0);
    // Another area refills the courses.
    Form->cboTohyoArea->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the handler is called directly.
    Form->cboTohyoAreaChange();
    EXPECT_EQ(Form->cboJomei->count(), 5);  // blank, 浦和, 船橋, 大井, 川崎

    const TGridCells& c = Form->grdSimulation->Cells();
    ASSERT_EQ(c.ColCount(), 11);
    // Before a run there is just the heading row.
    EXPECT_EQ(c.RowCount(), 1);
    EXPECT_EQ(c.Text(3, 0), "買い目");
    EXPECT_EQ(c.Text(8, 0), "レース的中率");
    EXPECT_EQ(c.ColWidth(9), 72);

    // Range boxes and key filters.
    TRightEdit* kyori2 = Form->RangeRows[0].Edit2;
    EXPECT_TRUE(kyori2->isHidden());
    Form->RangeRows[0].Range->setChecked(true);
    // setChecked alone reveals the upper field, so the box must react to a signal that a change
    // from code emits too, which clicked is not.
    EXPECT_FALSE(kyori2->isHidden());
    EXPECT_EQ(T(Form->RangeRows[0].Label1->text()), "ｍ ～");
    Form->RangeRows[1].Range->setChecked(true);
    EXPECT_EQ(T(Form->RangeRows[1].Label1->text()), "頭 ～");
    Type(Form->RangeRows[0].Edit1, "1a6.00x0");
    // The letters and the dot are dropped, which leaves the digits 1, 6, 0, 0, 0; the field stops
    // at four of them, hence 1600.
    EXPECT_EQ(Form->RangeRows[0].Edit1->text(), QStringLiteral("1600"));
    Form->radTenMAOddsNperDown->click();  // the sample boxes are usable with an option ticked
    Type(Form->edtTenMAOdds[0], "12.5x");
    // This field lets the decimal point through but not the letter.
    EXPECT_EQ(Form->edtTenMAOdds[0]->text(), QStringLiteral("12.5"));
    Type(Form->edtTekichuRitsuGensanKeisu, "-0.5a");
    // A leading minus is allowed here as well as the decimal point.
    EXPECT_EQ(Form->edtTekichuRitsuGensanKeisu->text(), QStringLiteral("-0.5"));

    // The allocation radios switch the amount's label.
    Form->radHaibunHaraimodoshi->click();
    EXPECT_EQ(T(Form->lblHaibunKingaku->text()), "配分合計金額：");
    // The choice goes into RunJoken as soon as the radio is clicked, not at the start of the run.
    EXPECT_EQ(Form->RunJoken.KingakuHaibun, 2);
    Form->radHaibunTekichuRitsu->click();
    EXPECT_EQ(T(Form->lblHaibunKingaku->text()), "単価：");
    EXPECT_EQ(Form->RunJoken.KingakuHaibun, 1);
}

TEST_F(FormBakenSimulation, ClosingStoresTheSizeThatTheNextOpeningTakes) {
    Sub->resize(1100, 720);
    // close() returns true when the window accepts it; during a run the same call is refused.
    EXPECT_TRUE(Sub->close());
    EXPECT_EQ(Config->FormBakenSimulationWidth, 1100);
    EXPECT_EQ(Config->FormBakenSimulationHeight, 720);
    EXPECT_FALSE(Config->ChildFormMaximize);
    EXPECT_EQ(gSimulationJoken, nullptr);
    // The log holds other lines as well, so it is searched for both entries without relying on
    // their position.
    bool opened = false, closed = false;
    for (const std::string& line : gErrorLog->Lines) {
        opened = opened || line.find("[馬券シミュレーション] 起動") != std::string::npos;
        closed = closed || line.find("[馬券シミュレーション] 終了") != std::string::npos;
    }
    EXPECT_TRUE(opened && closed);

    // The old form went with its sub-window, so both pointers are set anew and the attribute is
    // given again.
    Form = new TfrmBakenSimulation;
    Sub = Area.addSubWindow(Form);
    Sub->setAttribute(Qt::WA_DeleteOnClose);
    Sub->show();
    EXPECT_EQ(Sub->size(), QSize(1100, 720));
    EXPECT_NE(gSimulationJoken, nullptr);

    // The settings broadcast re-lays the win-rate formula group.
    Config->TanshoRitsuHensoku = true;
    EXPECT_EQ(Form->ReflectConfigChange(), 0);
    // While the irregular win rate is in use the formula combo gives way to a label; switching it
    // off below must bring the combo back.
    EXPECT_TRUE(Form->cboTanshoRitsuKeisan->isHidden());
    EXPECT_EQ(T(Form->lblTanshoRitsuKeisan->text()), "変則単勝率を使用");
    Config->TanshoRitsuHensoku = false;
    Config->TanshoRitsuChoseiOption = 2;
    Form->ReflectConfigChange();
    EXPECT_FALSE(Form->cboTanshoRitsuKeisan->isHidden());
    EXPECT_TRUE(Form->lblTanshoRitsuKeisan->isHidden());
    // The expected text is built from the Config value, so the check does not depend on a
    // particular correction factor.
    EXPECT_EQ(T(Form->lblIndicatorOptionValue1->text()), "的中率×" + Config->TanshoRitsuGosaHosei.ToString() + "を補正中");
    EXPECT_FALSE(Form->lblIndicatorOptionValue1->isHidden());
}

TEST_F(FormBakenSimulation, IndexEntriesGreyTheCorrectionBoxAndHideTheRatioRows) {
    // The entry is looked up by the start of its name, since its position depends on the index
    // list; -1 means not found.
    int hosei = -1;
    for (int i = 0; i < Form->cboSisuCode->count() && hosei < 0; ++i)
        if (T(Form->cboSisuCode->itemText(i)).rfind("補正入力", 0) == 0) hosei = i;
    ASSERT_GE(hosei, 0);
    Form->cboSisuCode->setCurrentIndex(hosei);
    Form->cboSisuCodeChange();
    EXPECT_FALSE(Form->chkHoseiNyuryoku->isEnabled());
    Form->cboSisuCode->setCurrentIndex(0);
    Form->cboSisuCodeChange();
    EXPECT_TRUE(Form->chkHoseiNyuryoku->isEnabled());

    Form->RangeRows[3].Range->setChecked(true);
    // The entry is added to the list by the test, so the case does not need it among the demo
    // indexes.
    Form->cboSisuCode->addItem(Cp932ToQString("新ＷＸ値"));
    Form->cboSisuCode->setCurrentIndex(Form->cboSisuCode->count() - 1);
    Form->cboSisuCodeChange();
    EXPECT_EQ(T(Form->lblJusokuRitsu->text()), "経験率");
    // Row 2 stays in view and just changes its caption, while rows 3 to 8 disappear with all six
    // of their widgets.
    EXPECT_TRUE(Form->RangeRows[2].Edit1->isVisible());
    for (size_t i = 3; i < 9; ++i) {
        const auto& r = Form->RangeRows[i];
        for (QWidget* w : std::initializer_list<QWidget*>{r.Caption, r.Edit1, r.Label1, r.Edit2, r.Label2, r.Range})
            EXPECT_TRUE(w->isHidden()) << i << " " << T(w->objectName());
    }
    Form->cboSisuCode->setCurrentIndex(0);
    Form->cboSisuCodeChange();
    EXPECT_EQ(T(Form->lblJusokuRitsu->text()), "充足率");
    // Showing the rows again must not reveal every upper field: row 3 had its range box ticked
    // before it was hidden, row 4 had not.
    EXPECT_FALSE(Form->RangeRows[3].Edit2->isHidden()) << "the upper field follows its box again";
    EXPECT_TRUE(Form->RangeRows[4].Edit2->isHidden());
}

TEST_F(FormBakenSimulation, TheChecksRefuseBeforeAnythingIsLocked) {
    int runs = 0;
    // The comma expression counts the call and returns 0, so a refusal that came too late would
    // show up in runs.
    Form->Runner = [&runs](const TBakenSimulationRunJoken&, TBakenSimulationView&) { return ++runs, 0; };
    struct TCase {
        int Kakeshiki, Hoshiki;
        std::string Box;
    };
    const std::vector<TCase> cases = {
        {6, 1, "この賭式で流しは指定できません"},       // ３連複 流し
        {2, 2, "この賭式でボックスは指定できません"},   // 枠連 BOX
        {0, 3, "この賭式でフォーメーションは指定できません"},
    };
    Runnable();
    for (const TCase& c : cases) {
        Form->cboKakeshiki->setCurrentIndex(c.Kakeshiki);
        // Each pair is a bet type and a method that do not go together; the numbers are the combo
        // index and the radio's button id.
        Form->Hoshiki->button(c.Hoshiki)->setChecked(true);
        Form->btnSimulate->click();
        EXPECT_EQ(LastBox(), c.Box);
    }
    // A failed field check empties its field and keeps the cursor there.
    Form->Hoshiki->button(0)->setChecked(true);
    // The bet type and method go back to a valid pair first, otherwise their message would come up
    // instead of that for the race number.
    Form->cboKakeshiki->setCurrentIndex(0);
    Form->edtRaceNo2->setText(QStringLiteral("13"));
    Form->btnSimulate->click();
    EXPECT_EQ(LastBox(), "レースの値が不正です");
    EXPECT_TRUE(Form->edtRaceNo2->text().isEmpty());
    // focusWidget() gives the child that last took the focus within Area, so the check works even
    // if the window is not the active one.
    EXPECT_EQ(Area.focusWidget(), Form->edtRaceNo2);
    // Hidden ratio rows are still checked.
    Form->cboSisuCode->addItem(Cp932ToQString("新ＷＸ値"));
    Form->cboSisuCode->setCurrentIndex(Form->cboSisuCode->count() - 1);
    Form->cboSisuCodeChange();
    // 150 breaks the limit of 100. The field is out of view with this index chosen, but it is
    // still part of the check.
    Form->RangeRows[3].Edit1->setText(QStringLiteral("150"));
    Form->btnSimulate->click();
    EXPECT_EQ(LastBox(), "初出走頭数率の値が不正です（100以下の整数を入力して下さい）");
    Form->cboSisuCode->setCurrentIndex(0);
    // The date comes last, still before the lock.
    Form->edtMM1->setText(QStringLiteral("5"));
    // A month without a year is refused, and the cursor goes to the missing year, not to the
    // month.
    Form->btnSimulate->click();
    EXPECT_EQ(LastBox(), "月を指定する場合は年の指定も必要です");
    EXPECT_EQ(Area.focusWidget(), Form->edtYY1);
    // The amount refuses an empty or zero field when the cursor leaves it too.
    for (const char* amount : {"", "0"}) {
        Form->edtHaibunKingaku->setText(QString::fromLatin1(amount));
        // Leaving the field runs the same check as the start button and reports the refusal by
        // returning false.
        EXPECT_FALSE(Form->FieldExit(TSimField::HaibunKingaku));
        EXPECT_EQ(LastBox(), "配分金額の値が不正です");
        EXPECT_TRUE(Form->edtHaibunKingaku->text().isEmpty());
    }
    EXPECT_EQ(runs, 0);
    // No entry in the hook's list: none of the refusals got as far as disabling the main window.
    EXPECT_TRUE(MainEnabled.empty());
}

TEST_F(FormBakenSimulation, TargetHorseSettingsWarnForBetTypesTheMethodCannotTake) {
    // The two messages mirror each other: the plain method goes with 単勝 and 複勝, the wheel method
    // with the other types named in its message.
    Form->cboKakeshiki->setCurrentIndex(3);  // 馬連 with 通常
    Form->btnSettingClick();
    EXPECT_EQ(LastBox(), "単勝・複勝のいずれかで使用可能です");
    Form->cboKakeshiki->setCurrentIndex(1);  // 複勝 with 流し
    Form->Hoshiki->button(1)->setChecked(true);
    Form->btnSettingClick();
    EXPECT_EQ(LastBox(), "馬連・ワイド・馬単・３連複・３連単のいずれかで使用可能です");
    // After both refusals the settings window must still be closed.
    EXPECT_FALSE(Form->frmBakenSimulationSetting->isVisible());
}

TEST_F(FormBakenSimulation, ARunLocksTheWindowsAndEveryEndUnlocksThem) {
    Runnable();
    Form->edtYY1->setText(QStringLiteral("2024"));
    Form->edtMM1->setText(QStringLiteral("6"));
    Form->ShukeiTanni->button(1)->setChecked(true);
    // The three ways a run can end are a normal return, a cancel code and an exception; the same
    // unlock checks follow each of them.
    enum class TEnd { Normal, Cancel, Error };
    for (TEnd end : {TEnd::Normal, TEnd::Cancel, TEnd::Error}) {
        SCOPED_TRACE(static_cast<int>(end));
        // Emptied in each pass so that the list can be compared with exactly one false during the
        // run.
        MainEnabled.clear();
        TBakenSimulationRunJoken seen;
        Form->Runner = [&](const TBakenSimulationRunJoken& joken, TBakenSimulationView& view) {
            // The conditions are copied for the checks after the click, because the reference
            // belongs to the call.
            seen = joken;
            // Locked while the run goes: nothing closes the window.
            EXPECT_TRUE(Form->IsRunning());
            EXPECT_EQ(MainEnabled, std::vector<bool>{false});
            EXPECT_FALSE(Form->btnClose->isEnabled());
            EXPECT_FALSE(Form->btnSimulate->isEnabled());
            EXPECT_TRUE(frmProgress->isVisible());
            EXPECT_EQ(T(frmProgress->lblMsg->text()), "しばらくお待ち下さい");
            // Both ways of closing must be refused, since the runner still works on this window.
            EXPECT_FALSE(Sub->close());
            EXPECT_FALSE(Form->close());
            // The Close entry of the system menu is recognised by its shortcut. Counting it makes
            // the test fail if no such entry is found and the loop checked nothing.
            int closeItems = 0;
            for (QAction* a : Sub->systemMenu()->actions())
                if (a->shortcut() == QKeySequence(QKeySequence::Close)) {
                    ++closeItems;
                    EXPECT_FALSE(a->isEnabled());
                }
            EXPECT_EQ(closeItems, 1);
            // What is typed now does not reach the run.
            Form->edtHaibunKingaku->setText(QStringLiteral("900"));
            // The run works on values taken at the start: 100 stays although the field now says
            // 900.
            EXPECT_EQ(joken.HaibunKingaku, 100);
            view.ProgressSetMax(2);
            TBakenSimulationRow row;
            // Eleven texts, one for each grid column.
            row.Cells = {"2024/06/02", "東京", "1", "01", "×", "100", "0", "0.0%", "0.0%", "-100", "-100"};
            view.AddRow(row);
            view.ProgressStep();
            if (end == TEnd::Cancel) {
                // The button is clicked inside the run, so the view has to report the cancel at
                // its next query.
                frmProgress->btnCancel->click();
                EXPECT_TRUE(view.ProgressCanceled());
                return -901;
            }
            // The exception has to be caught by the window, which must still unlock and write the
            // message to the log.
            if (end == TEnd::Error) throw std::runtime_error("boom");
            TBakenSimulationTotals t;
            t.TotalKonyuKingaku = "100";
            t.TotalKaishuRitsu = "0%";
            view.ShowTotals(t);
            view.ProgressClose();
            return 0;
        };
        Form->btnSimulate->click();
        ExpectUnlocked();
        // The refused closes must not have destroyed the sub-window either.
        EXPECT_NE(Sub, nullptr);
        // The run counts bet types from 1, so combo index 0 becomes 1.
        EXPECT_EQ(seen.Kakeshiki, 1);
        EXPECT_EQ(seen.ShukeiTanni, 1);
        // Year and month without a day start at the first of the month; the empty upper date
        // becomes the far limit 2099/12/31.
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd", seen.DateFrom), "2024/06/01");
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd", seen.DateTo), "2099/12/31");
        EXPECT_EQ(seen.JomeiCode, "");
        // Heading plus one row on each pass: the row added before a cancel or an error stays, and
        // the rows of the pass before are gone.
        EXPECT_EQ(Form->grdSimulation->Cells().RowCount(), 2);
        EXPECT_EQ(Form->grdSimulation->Cells().Text(1, 1), "東京");
        // Empty after a cancel or an error, which also shows that the totals of the earlier normal
        // pass were cleared at the start.
        EXPECT_EQ(T(Form->txtTotalKonyuKingaku->text()), end == TEnd::Normal ? "100" : "");
        if (end == TEnd::Error) {
            bool logged = false;
            for (const std::string& line : gErrorLog->Lines) logged = logged || line.find("boom") != std::string::npos;
            EXPECT_TRUE(logged);
        }
        // Puts back the amount that the runner overwrote with 900, because the next pass expects
        // to start with 100 again.
        Form->edtHaibunKingaku->setText(QStringLiteral("100"));
    }
    // Unlocked, the window closes again.
    EXPECT_TRUE(Sub->close());
}

// The run itself over the demo days: 単勝 通常, race by race.
TEST_F(FormBakenSimulation, AWinBetRunOverTheDemoDaysShowsRowsAndTotals) {
    Runnable();
    Form->ShukeiTanni->button(1)->setChecked(true);
    Form->btnSimulate->click();
    ExpectUnlocked();
    const TGridCells& c = Form->grdSimulation->Cells();
    // If the run was refused, the text of its message box is printed as the reason.
    ASSERT_GT(c.RowCount(), 1) << LastBox();
    EXPECT_EQ(c.Text(0, 1).substr(0, 8), "2024/06/");
    EXPECT_FALSE(c.Text(3, 1).empty());
    int64_t races = 0;
    // The count may be shown with thousands separators, which the helper removes.
    ASSERT_TRUE(TryStrToInt64Plain(T(Form->txtRaceCount->text()), races));
    // With this grouping each race has one row, so the count equals the rows without the heading.
    EXPECT_EQ(races, c.RowCount() - 1);
    EXPECT_FALSE(Form->txtTotalKonyuKingaku->text().isEmpty());
    EXPECT_FALSE(Form->txtTotalKaishuRitsu->text().isEmpty());
    EXPECT_FALSE(Form->txtMaxRuikei->text().isEmpty());
}

TEST_F(FormBakenSimulation, ResizingKeepsTheFiveTotalsUnderTheirColumns) {
    // Ends on a width smaller than the first, so the layout is checked for shrinking as well as
    // for growing.
    for (int width : {1000, 1300, 900}) {
        SCOPED_TRACE(width);
        Sub->resize(width, 700);
        // Lets pending layout and resize events run before positions are read.
        QApplication::processEvents();
        TRichGrid* g = Form->grdSimulation;
        // The bet column takes up whatever width the other columns leave, so the grid's width less
        // a fixed 640 goes to it.
        EXPECT_EQ(g->Cells().ColWidth(3), g->width() - 640);
        QLineEdit* const fields[5] = {Form->txtTotalKonyuKingaku, Form->txtTotalHaraimodoshiKingaku,
                                      Form->txtTotalTenTekichuRitsu, Form->txtTotalRaceTekichuRitsu,
                                      Form->txtTotalShushi};
        for (int i = 0; i < 5; ++i) {
            // The column's position is relative to the grid's viewport and the box has its own
            // parent, so both are mapped to the form before they are compared. Box i belongs to
            // column 5 + i.
            const QPoint column = g->viewport()->mapTo(Form, QPoint(g->columnViewportPosition(5 + i), 0));
            EXPECT_EQ(fields[i]->mapTo(Form, QPoint(0, 0)).x(), column.x()) << i;
            EXPECT_EQ(fields[i]->width(), g->Cells().ColWidth(5 + i)) << i;
            EXPECT_EQ(fields[i]->y(), fields[0]->y());
        }
    }
}

// On the MDI area a maximised main window leaves on a 1600 x 1000 screen the
// conditions show whole, the button bar is in view and the grid shows rows
// enough to read; on 1366 x 768 the conditions scroll, the buttons stay in
// view and the grid keeps its rows.
TEST_F(FormBakenSimulation, TheButtonsAndResultsStayInViewOnCommonScreens) {
    // Holds the size of the MDI area, whether the conditions must fit without scrolling, and the
    // least number of grid rows in view.
    struct TCase {
        QSize Area;
        bool JokenWhole;
        int Rows;
    } cases[] = {{{1600, 840}, true, 9}, {{1366, 620}, false, 6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Area.width());
        Area.resize(c.Area);
        // Maximised, the sub-window fills the area, so its size follows from the case.
        Sub->showMaximized();
        QApplication::processEvents();
        const QRect view = Area.viewport()->rect();
        for (QWidget* w : std::initializer_list<QWidget*>{Form->btnSimulate, Form->btnClose, Form->grdSimulation})
            EXPECT_TRUE(view.contains(QRect(w->mapTo(Area.viewport(), QPoint(0, 0)), w->size())))
                << w->objectName().toStdString();
        // A scroll bar maximum of 0 means there is nothing to scroll, so the conditions show
        // whole; the smaller area must have something to scroll.
        EXPECT_EQ(Form->scrJoken->verticalScrollBar()->maximum() == 0, c.JokenWhole);
        // The needed height is rows times the default row height, so 9 rows on the large area and
        // 6 on the small one.
        EXPECT_GE(Form->grdSimulation->viewport()->height(),
                  c.Rows * Form->grdSimulation->Cells().DefaultRowHeight());
    }
}

}  // namespace
