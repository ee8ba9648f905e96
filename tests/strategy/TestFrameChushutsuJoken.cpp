/*
 * Drives a TfraChushutsuJoken frame through key presses, clicks, focus moves and direct setters,
 * then compares its texts, visibility, enabled state and message boxes. Each test builds its own
 * frame, so no test depends on another's input. Warnings collect in the fixture's Ui.Boxes, which
 * has to be emptied before new ones are counted. Texts are compared as CP932 bytes, so the
 * expected literals must be CP932 as well. Tests that rely on focus first make the frame the
 * active window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

#include "TestSupport.h"
#include "app/RightEditQt.h"
#include "platform/TextQt.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

using FrameChushutsuJoken = TUiClockFixture;

std::string Text(const QLabel* l) { return QStringToCp932(l->text()); }
std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }

// Sends one KeyPress per character straight to the widget, so the key filters run even when the
// widget has no focus or is not shown.
void Type(QWidget* w, const std::string& keys) {
    for (char ch : keys) {
        QString s(QChar::fromLatin1(ch));
        // Qt's letter key codes are those of the capitals, so 'b' becomes Key_A + 1. Digits, '-'
        // and '.' have key codes equal to their ASCII values.
        int code = ch >= 'a' && ch <= 'z' ? Qt::Key_A + (ch - 'a') : ch;
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, s);
        QApplication::sendEvent(w, &press);
    }
}

// The frame as an active window, so that focus moves send focus events.
void ShowActive(QWidget& w) {
    w.show();
    w.activateWindow();
    // Activation arrives through the event loop, so up to 20 rounds are allowed before the
    // assertion decides. The helper returns void because ASSERT macros need that.
    for (int i = 0; i < 20 && QApplication::activeWindow() != &w; ++i) QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &w);
}

}  // namespace

TEST_F(FrameChushutsuJoken, LeavingAFieldChecksItsValue) {
    TfraChushutsuJoken frame;
    // The cases also use the upper fields, and Qt gives focus only to visible widgets, so both
    // ranges are switched on first.
    frame.SetTekichuRitsuRange(true);
    frame.SetOddsRange(true);
    ShowActive(frame);
    // The lower hit rate stops at 100: 100 is kept, 101 is refused. The upper one takes 101. Odds
    // of 0.5 are refused in both fields, while an empty field passes.
    struct Case {
        TRightEdit* Field;
        const char* Typed;
        const char* Message;  // nullptr: kept
    } cases[] = {
        {frame.edtTekichuRitsu1, "150", "的中率の値が不正です"},
        {frame.edtTekichuRitsu1, "101", "的中率の値が不正です"},
        {frame.edtTekichuRitsu2, "101", nullptr},
        {frame.edtTekichuRitsu1, "100", nullptr},
        {frame.edtOdds1, "0.5", "オッズの値が不正です"},
        {frame.edtOdds2, "0.5", "オッズの値が不正です"},
        {frame.edtOdds1, "", nullptr},
        {frame.edtOdds2, "1.5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field->objectName().toStdString() + " " + c.Typed);
        Ui.Boxes.clear();
        c.Field->clear();
        // After a refused case the cursor is still in that emptied field, so this move runs its
        // exit check on empty text. That must add no box, or the counts below would be wrong.
        c.Field->setFocus();
        ASSERT_TRUE(c.Field->hasFocus());
        Type(c.Field, c.Typed);
        // The full text is still there before leaving, which shows that the limits are applied on
        // exit and not while typing.
        EXPECT_EQ(Text(c.Field), c.Typed);
        frame.edtKitaichi1->setFocus();  // leave the field
        if (!c.Message) {
            EXPECT_TRUE(Ui.Boxes.empty());
            EXPECT_EQ(Text(c.Field), c.Typed);
            EXPECT_TRUE(frame.edtKitaichi1->hasFocus());
            continue;
        }
        // A refused value gives exactly one warning, is erased, and the cursor returns to the
        // field. The size is asserted first because the next lines index Boxes[0].
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, c.Message);
        EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
        EXPECT_EQ(Text(c.Field), "");
        EXPECT_TRUE(c.Field->hasFocus());
    }
    // The evaluation field has no exit check.
    Ui.Boxes.clear();
    frame.edtHyoukachi1->setFocus();
    Type(frame.edtHyoukachi1, "-9999");
    frame.edtKitaichi1->setFocus();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(Text(frame.edtHyoukachi1), "-9999");

    // A panel hidden under the cursor checks nothing.
    frame.edtTekichuRitsuGokei1->setFocus();
    Type(frame.edtTekichuRitsuGokei1, "999");
    // Hiding the panel makes Qt take the focus from the field inside it, so a focus loss happens
    // without the user leaving. The typed 999 must survive it.
    frame.pnlTekichuRitsuGokei->hide();
    EXPECT_FALSE(frame.edtTekichuRitsuGokei1->hasFocus());
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(Text(frame.edtTekichuRitsuGokei1), "999");
}

TEST_F(FrameChushutsuJoken, KeyFiltersSwallowWhatANumberCannotHold) {
    TfraChushutsuJoken frame;
    // A refused key is dropped and typing goes on: "1a2.b5" loses a and b and leaves 12.5. The
    // odds field drops the minus sign that the evaluation field keeps. In "q-1" the q never
    // arrives, so the minus is still the first character.
    struct Case {
        TRightEdit* Field;
        const char* Typed;
        const char* Kept;
    } cases[] = {
        {frame.edtTekichuRitsu1, "1a2.b5", "12.5"},
        {frame.edtOdds1, "-3x.5", "3.5"},
        {frame.edtHyoukachi1, "-3x.5", "-3.5"},
        {frame.edtHyoukachi2, "q-1", "-1"},
        {frame.edtTekichuRitsuGokeiTHTR1, "1..2", "1..2"},  // several points may be typed
        {frame.edtKitaichiGokei2, "z", ""},
    };
    for (const Case& c : cases) {
        Type(c.Field, c.Typed);
        EXPECT_EQ(Text(c.Field), c.Kept) << c.Field->objectName().toStdString();
    }
}

// Checks a newly built frame before any input, then that a window's own changes to the odds row
// survive a range switch.
TEST_F(FrameChushutsuJoken, ControlsAsDrawn) {
    TfraChushutsuJoken frame;
    struct Field {
        TRightEdit* Edit;
        int Length;
    } fields[] = {
        {frame.edtTekichuRitsu1, 6}, {frame.edtHeikinTekichuRitsuKeisu2, 6}, {frame.edtKitaichi2, 6},
        {frame.edtHyoukachi1, 5},    {frame.edtOdds2, 6},                    {frame.edtTekichuRitsuGokei1, 6},
        {frame.edtTekichuRitsuGokeiTHTR2, 4}, {frame.edtKitaichiGokei1, 6},
    };
    for (const Field& f : fields) EXPECT_EQ(f.Edit->maxLength(), f.Length) << f.Edit->objectName().toStdString();
    for (int i = 0; i < JokenRowCount; ++i) {
        QCheckBox* box = frame.RangeBox(static_cast<TJokenRow>(i));
        EXPECT_EQ(QStringToCp932(box->text()), "範囲指定");
        // Just the Tab bit is tested, so the box may still take focus by a click; the Tab key has
        // to skip it.
        EXPECT_FALSE(box->focusPolicy() & Qt::TabFocus) << box->objectName().toStdString();
    }
    EXPECT_EQ(frame.chkHeikinTekichuRitsuEnabled->text(), QString());
    EXPECT_EQ(Text(frame.lblOdds), "オッズ：");
    EXPECT_EQ(Text(frame.Label3), "的中率合計：");
    EXPECT_EQ(QStringToCp932(frame.gbxTekichuRitsuGokei->title()), "的中率合計");
    // The lookup goes by object name, so this ties the name to the member. The failure messages in
    // these tests print the same names.
    EXPECT_EQ(frame.findChild<TRightEdit*>(QStringLiteral("edtTekichuRitsuGokeiTHTR1")),
              frame.edtTekichuRitsuGokeiTHTR1);

    // Start-up visibility: the factor form's upper part and the evaluation
    // row's upper label are hidden; the other upper fields are shown.
    for (QWidget* w : std::initializer_list<QWidget*>{frame.edtHeikinTekichuRitsuKeisu2, frame.Label4,
                                                      frame.chkHeikinTekichuRitsuRange, frame.lblHyoukachi2})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for every
    // control here, because the frame is not shown.
    for (QWidget* w : std::initializer_list<QWidget*>{frame.edtTekichuRitsu2, frame.edtHyoukachi2, frame.edtOdds2,
                                                      frame.lblOdds2, frame.edtKitaichiGokei2})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    // Both input sets start enabled.
    EXPECT_TRUE(frame.edtTekichuRitsu1->isEnabled());
    EXPECT_TRUE(frame.edtHeikinTekichuRitsuKeisu1->isEnabled());

    // A window may relabel and lengthen the odds row.
    frame.lblOdds->setText(Cp932ToQString("予測オッズ："));
    frame.edtOdds1->setMaxLength(7);
    // Switching the range rewrites lblOdds1, but it must leave the caption in lblOdds and the new
    // length of 7 alone.
    frame.SetOddsRange(true);
    EXPECT_EQ(Text(frame.lblOdds), "予測オッズ：");
    EXPECT_EQ(frame.edtOdds1->maxLength(), 7);
}

TEST_F(FrameChushutsuJoken, RangeBoxesShowTheUpperFields) {
    TfraChushutsuJoken frame;
    // The upper odds field is visible from the start although the box is unticked. The first click
    // therefore shows in the label text, and the second one proves that the box hides the field.
    frame.chkOddsRange->click();
    EXPECT_FALSE(frame.edtOdds2->isHidden());
    EXPECT_FALSE(frame.lblOdds2->isHidden());
    EXPECT_EQ(Text(frame.lblOdds1), "倍～");
    frame.chkOddsRange->click();
    EXPECT_TRUE(frame.edtOdds2->isHidden());
    EXPECT_TRUE(frame.lblOdds2->isHidden());
    EXPECT_EQ(Text(frame.lblOdds1), "倍以上");

    frame.chkHeikinTekichuRitsuRange->setChecked(true);  // a window setting the box applies it too
    EXPECT_FALSE(frame.edtHeikinTekichuRitsuKeisu2->isHidden());
    EXPECT_FALSE(frame.Label4->isHidden());
    EXPECT_EQ(Text(frame.Label2), "以上");
    // Ticked first on purpose: setChecked() signals only a change, so unticking an unticked box
    // would run nothing and the upper field would stay visible as at start-up.
    frame.chkKitaichiGokeiRange->setChecked(true);
    frame.chkKitaichiGokeiRange->setChecked(false);
    EXPECT_TRUE(frame.edtKitaichiGokei2->isHidden());
    EXPECT_EQ(Text(frame.lblKitaichiGokei1), "%以上");
}

TEST_F(FrameChushutsuJoken, FactorSwitchesEnableOneInputSet) {
    TfraChushutsuJoken frame;
    // Plain and Factor hold the two input sets of one switch, with their labels and range boxes.
    // Exactly one set is enabled once the switch has been clicked.
    struct Row {
        QCheckBox* Switch;
        std::vector<QWidget*> Plain, Factor;
    } rows[] = {
        {frame.chkHeikinTekichuRitsuEnabled,
         {frame.lblTekichuRitsu, frame.edtTekichuRitsu1, frame.lblTekichuRitsu1, frame.edtTekichuRitsu2,
          frame.lblTekichuRitsu2, frame.chkTekichuRitsuRange},
         {frame.lblHeikinTekichuRitsu, frame.edtHeikinTekichuRitsuKeisu1, frame.Label2,
          frame.edtHeikinTekichuRitsuKeisu2, frame.Label4, frame.chkHeikinTekichuRitsuRange}},
        {frame.chkTekichuRitsuGokeiTHTREnabled,
         {frame.Label3, frame.edtTekichuRitsuGokei1, frame.lblTekichuRitsuGokei1, frame.edtTekichuRitsuGokei2,
          frame.lblTekichuRitsuGokei2, frame.chkTekichuRitsuGokeiRange},
         {frame.lblTekichuRitsuGokeiTHTR, frame.edtTekichuRitsuGokeiTHTR1, frame.lblTekichuRitsuGokeiTHTR1,
          frame.edtTekichuRitsuGokeiTHTR2, frame.lblTekichuRitsuGokeiTHTR2, frame.chkTekichuRitsuGokeiTHTRRange}},
    };
    for (const Row& r : rows) {
        // The first click ticks the switch and the second unticks it. Both directions matter,
        // because a new frame has both sets enabled.
        for (bool on : {true, false}) {
            r.Switch->click();
            ASSERT_EQ(r.Switch->isChecked(), on);
            for (QWidget* w : r.Factor) EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
            for (QWidget* w : r.Plain) EXPECT_EQ(w->isEnabled(), !on) << w->objectName().toStdString();
        }
    }
    // Nothing is hidden by a switch.
    EXPECT_FALSE(frame.edtTekichuRitsu2->isHidden());
    // Enabling and hiding are separate states: the factor row's upper field was hidden before the
    // clicks and depends on its range box, not on the switch.
    EXPECT_TRUE(frame.edtHeikinTekichuRitsuKeisu2->isHidden());
}

TEST_F(FrameChushutsuJoken, SnapshotInAndOutAndClear) {
    // Each row holds the lower text, the upper text and the range flag. The rows mix ranges on and
    // off so that a swapped row shows up in the comparison.
    TChushutsuJokenValues v;
    v.TekichuRitsu = {"10", "20", true};
    v.HeikinTekichuRitsu = {"1.5", "", false};
    v.Kitaichi = {"120", "", false};
    v.Hyoukachi = {"-5", "5", true};
    v.Odds = {"2", "50", true};
    v.TekichuRitsuGokei = {"30", "300", true};
    v.TekichuRitsuGokeiTHTR = {"1", "2", true};
    v.KitaichiGokei = {"90", "", false};
    v.HeikinTekichuRitsuEnabled = true;
    v.TekichuRitsuGokeiTHTREnabled = true;
    v.HyoukachiVisible = false;

    TfraChushutsuJoken frame;
    frame.SetValues(v);
    // The round trip includes texts in disabled fields, such as 10 and 20 in the plain hit rate
    // row, and in the hidden evaluation row.
    EXPECT_EQ(frame.Values(), v);
    // The states are applied: ranges, switches, the hidden evaluation row.
    EXPECT_FALSE(frame.edtTekichuRitsu2->isHidden());
    EXPECT_TRUE(frame.edtKitaichi2->isHidden());
    EXPECT_EQ(Text(frame.lblOdds1), "倍～");
    EXPECT_FALSE(frame.edtTekichuRitsu1->isEnabled());
    EXPECT_TRUE(frame.edtHeikinTekichuRitsuKeisu1->isEnabled());
    EXPECT_FALSE(frame.edtTekichuRitsuGokei1->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{frame.lblHyoukachi, frame.edtHyoukachi1, frame.lblHyoukachi1,
                                                      frame.edtHyoukachi2, frame.lblHyoukachi2,
                                                      frame.chkHyoukachiRange})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();

    // The snapshot judges; a hidden evaluation row passes everything.
    TChushutsuJoken joken = frame.Joken();
    EXPECT_TRUE(joken.MatchHyoukachi(-1e9));
    // The upper bound belongs to the range: 50 passes and 50.0001 does not.
    EXPECT_TRUE(joken.MatchOdds(50));
    EXPECT_FALSE(joken.MatchOdds(50.0001));
    // 15 is exactly 1.5 times 10, so the pair sits on the factor's lower bound, which passes.
    EXPECT_TRUE(joken.MatchHeikinTekichuRitsu(10, 15));

    // Showing the row shows all six controls.
    frame.SetHyoukachiVisible(true);
    EXPECT_FALSE(frame.lblHyoukachi2->isHidden());
    // -6 lies below the stored lower bound of -5, so the bounds outlived the hiding and count
    // again in a new snapshot.
    EXPECT_FALSE(frame.Joken().MatchHyoukachi(-6));

    frame.ClearJoken();
    TChushutsuJokenValues cleared;
    EXPECT_EQ(frame.Values(), cleared);
    // Clearing applies the unticked range to every row. This differs from a new frame, where
    // several upper fields are visible although their boxes are unticked.
    for (int i = 0; i < JokenRowCount; ++i) {
        TRightEdit* upper = frame.Field(JokenField(static_cast<TJokenRow>(i), true));
        EXPECT_TRUE(upper->isHidden()) << upper->objectName().toStdString();
    }
    EXPECT_EQ(Text(frame.lblOdds1), "倍以上");
    EXPECT_TRUE(frame.edtTekichuRitsu1->isEnabled());
    // The factor fields are disabled after clearing, whereas a new frame starts with both sets
    // enabled.
    EXPECT_FALSE(frame.edtHeikinTekichuRitsuKeisu1->isEnabled());
    EXPECT_TRUE(frame.edtTekichuRitsuGokei1->isEnabled());
    EXPECT_FALSE(frame.edtTekichuRitsuGokeiTHTR1->isEnabled());
}

TEST_F(FrameChushutsuJoken, CheckRangeWarnsAndPutsTheCursorInTheRow) {
    TfraChushutsuJoken frame;
    TChushutsuJokenValues v;
    // Equal bounds are an error for this row but not for the odds: 10 to 10 is still in place when
    // the last check returns 0.
    v.Kitaichi = {"100", "100", true};
    v.Odds = {"10", "10", true};
    frame.SetValues(v);

    // Hidden: the warning, no focus.
    EXPECT_EQ(frame.CheckRange(), -900);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "期待値の範囲指定が不正です");

    ShowActive(frame);
    // The cursor starts in another row, so finding it in edtKitaichi1 afterwards shows that
    // CheckRange moved it.
    frame.edtOdds1->setFocus();
    EXPECT_EQ(frame.CheckRange(), -900);
    EXPECT_TRUE(frame.edtKitaichi1->hasFocus());

    // Half a point above the lower bound is enough, so the bounds are compared with their
    // decimals.
    frame.edtKitaichi2->setText(QStringLiteral("100.5"));
    Ui.Boxes.clear();
    EXPECT_EQ(frame.CheckRange(), 0);
    EXPECT_TRUE(Ui.Boxes.empty());
}
