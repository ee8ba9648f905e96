/*
 * Drives two modal dialogs without running them modally: the tests type into and click child
 * controls, then read back widget state, recorded message boxes and the condition records. Each
 * dialog is built over a condition record, which may be null, and can also write through a shared
 * automatic-condition target that TFake plays. In the storing and clearing tests the layout is
 * chosen first, then the fields are filled, and then the check, OK or clear call runs. A test
 * installs the fake before the call that should reach it, and the fixture removes it afterwards.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/FormModal.h"
#include "app/RightEditQt.h"
#include "platform/TextQt.h"
#include "strategy/ClassSimulationJoken.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/FormBakenSimulationSetting.h"
#include "strategy/FormFukusuJoSentaku.h"
#include "strategy/UnitAutoJokenTarget.h"

namespace {

// In-memory automatic condition: it records what a dialog stores and hands back the list and area
// a test puts in. ClearTaishoBa removes nothing, so the size of Stored is the number of store
// calls.
struct TFake : TAutoJokenTarget {
    std::vector<std::pair<uint8_t, TTaishoBaSetting>> Stored;
    std::string List;
    int32_t Area = 0;
    void ClearTaishoBa() override {}
    void StoreTaishoBa(uint8_t h, const TTaishoBaSetting& s) override { Stored.emplace_back(h, s); }
    std::string JoList() const override { return List; }
    void SetJoList(const std::string& l) override { List = l; }
    int32_t JoArea() const override { return Area; }
};

class FormBakenSimulationSetting : public TUiClockFixture {
protected:
    // The target can be a fake on the test's stack. Resetting the pointer here keeps the next test
    // from reaching a destroyed object.
    ~FormBakenSimulationSetting() override { SetAutoJokenTarget(nullptr); }
    // A missing name is recorded with EXPECT_NE, which lets the test go on, and null is returned.
    // Callers dereference the result, so the name has to exist with that widget type.
    template <typename T>
    T* Find(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Sends key events instead of calling setText, so the field's key filter sees each character.
    // The field is emptied first, so the result comes from the typed text alone.
    void Type(QWidget& w, const char* name, const char* text) {
        auto* e = Find<TRightEdit>(w, name);
        e->clear();
        QTest::keyClicks(e, QString::fromLatin1(text));
    }
    std::string Title(QWidget& w, const char* name) { return QStringToCp932(Find<QGroupBox>(w, name)->title()); }
};

TEST_F(FormBakenSimulationSetting, ControlsLayoutAndKeyFilters) {
    TSimulationJoken sim;
    TfrmBakenSimulationSetting d(nullptr, &sim);
    EXPECT_EQ(QStringToCp932(d.windowTitle()), "対象馬設定");
    EXPECT_EQ(d.pagSetting->currentWidget(), d.tabTsuJo);
    EXPECT_EQ(Find<QComboBox>(d, "cboFrmRitsuKubun2")->count(), 3);
    Type(d, "edtAiteRuleNum1", "1a2.3");
    EXPECT_EQ(Find<TRightEdit>(d, "edtAiteRuleNum1")->text(), QStringLiteral("12"));
    // The x is dropped and the decimal point kept; the 7 would be a third decimal and is refused,
    // which leaves 12.56.
    Type(d, "edtJikuTanshoKitaichi2", "12.5x67");
    EXPECT_EQ(Find<TRightEdit>(d, "edtJikuTanshoKitaichi2")->text(), QStringLiteral("12.56"));

    d.SetKakeshikiHoshiki(8, 3);
    EXPECT_TRUE(d.pagSetting->isTabVisible(3));
    EXPECT_FALSE(d.pagSetting->isTabVisible(0));
    EXPECT_EQ(Title(d, "grpFrm1"), "1着馬");
    EXPECT_EQ(Title(d, "grpFrm2"), "2着馬");
    EXPECT_EQ(Title(d, "grpFrm3"), "3着馬");
    EXPECT_FALSE(Find<QGroupBox>(d, "grpFrm3")->isHidden());
    EXPECT_TRUE(d.chkNagashiMulti->isEnabled());
    // The second argument is still 3, but with 4 in place of 8 the third group is hidden, the
    // headings change and chkNagashiMulti is disabled.
    d.SetKakeshikiHoshiki(4, 3);
    EXPECT_TRUE(Find<QGroupBox>(d, "grpFrm3")->isHidden());
    EXPECT_EQ(Title(d, "grpFrm1"), "構成馬 (1)");
    EXPECT_FALSE(d.chkNagashiMulti->isEnabled());

    // Average boxes grey their own group's rates; マルチ re-applies the partner's.
    Find<QCheckBox>(d, "chkNagashiJikuHeikinTekichuRitsu")->click();
    EXPECT_FALSE(Find<TRightEdit>(d, "edtJikuRitsu1")->isEnabled());
    d.Aite.Heikin->setChecked(true);  // without its handler
    d.SetKakeshikiHoshiki(6, 1);
    d.chkNagashiMulti->click();
    EXPECT_FALSE(Find<TRightEdit>(d, "edtAiteRitsu2")->isEnabled());
    Find<QCheckBox>(d, "chkTsuJoHeikinTekichuRitsu")->click();
    EXPECT_TRUE(Find<TRightEdit>(d, "edtTsuJoRitsu1")->isEnabled());
}

TEST_F(FormBakenSimulationSetting, OkStoresIntoBothConditionsOrWarnsWithFocus) {
    TSimulationJoken sim;
    TFake fake;
    TfrmBakenSimulationSetting d(nullptr, &sim);
    d.SetKakeshikiHoshiki(8, 2);
    d.show();
    Type(d, "edtBoxRuleNumOrder1", "5");
    Type(d, "edtBoxRuleNumOrder2", "3");
    // From 5 to 3 is a reversed range, so OK has to warn, focus the lower bound and leave the
    // dialog open.
    d.btnOKClick();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "指数順位の範囲指定が不正です");
    EXPECT_EQ(d.focusWidget(), Find<TRightEdit>(d, "edtBoxRuleNumOrder1"));
    EXPECT_TRUE(d.isVisible());

    // No automatic condition installed: the back-test condition alone.
    Type(d, "edtBoxRuleNumOrder2", "9");
    d.btnOKClick();
    EXPECT_EQ(ModalResultOf(d.result()), TMsgResult::OK);
    EXPECT_EQ(sim.Rec.Hoshiki, 2);
    EXPECT_EQ(sim.Rec.BoxRuleNumOrder2, "9");

    // Installed after the first OK, so the single stored entry checked below can come from the
    // direct call alone.
    SetAutoJokenTarget(&fake);
    Find<QComboBox>(d, "cboBoxRitsuKubun")->setCurrentIndex(1);
    EXPECT_EQ(d.CheckAndStoreJoken(8, 2), 0);
    EXPECT_EQ(sim.Rec.BoxRitsuKubun, 1);
    ASSERT_EQ(fake.Stored.size(), 1u);
    EXPECT_EQ(fake.Stored[0].first, 2);
    EXPECT_EQ(fake.Stored[0].second.Box.RankTo, "9");
    EXPECT_EQ(fake.Stored[0].second.Box.RitsuKubun, 1);
}

TEST_F(FormBakenSimulationSetting, ClearAndAutomaticChecks) {
    TfrmBakenSimulationSetting d(nullptr, nullptr);
    d.SetKakeshikiHoshiki(8, 3);
    Type(d, "edtFrmRuleNumOrder1_1", "1");
    Type(d, "edtFrmRitsu2_1", "5");
    // Groups 1 and 2 have one typed value each and group 3 has just this tick. The tick counts as
    // input and gives 0; taking it away leaves group 3 blank and gives -900 with a warning.
    Find<QCheckBox>(d, "chkFrmHeikinTekichuRitsu3")->click();
    EXPECT_EQ(d.CheckFormationInput(), 0);
    Find<QCheckBox>(d, "chkFrmHeikinTekichuRitsu3")->click();
    EXPECT_EQ(d.CheckFormationInput(), -900);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "対象馬設定の「単勝期待値」以外のいずれかは入力必須です。");

    Find<QCheckBox>(d, "chkNagashiAiteHeikinTekichuRitsu")->click();
    Type(d, "edtNagashiAiteHeikinTekichuRitsuKeisu1", "1.5");
    d.chkNagashiMulti->setChecked(true);
    Find<QComboBox>(d, "cboJikuRitsuKubun")->setCurrentIndex(2);
    Find<QCheckBox>(d, "chkBoxHeikinTekichuRitsu")->click();
    // Resets the typed orders, the combo and the box group's tick, but keeps the partner's average
    // box, its coefficient and chkNagashiMulti. Unticking the box group also has to enable its
    // rate field again.
    d.ClearNBFForm();
    EXPECT_TRUE(Find<TRightEdit>(d, "edtFrmRuleNumOrder1_1")->text().isEmpty());
    EXPECT_EQ(Find<QComboBox>(d, "cboJikuRitsuKubun")->currentIndex(), 0);
    EXPECT_TRUE(Find<QCheckBox>(d, "chkNagashiAiteHeikinTekichuRitsu")->isChecked());
    EXPECT_EQ(Find<TRightEdit>(d, "edtNagashiAiteHeikinTekichuRitsuKeisu1")->text(), QStringLiteral("1.5"));
    EXPECT_TRUE(d.chkNagashiMulti->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(d, "chkBoxHeikinTekichuRitsu")->isChecked());
    EXPECT_TRUE(Find<TRightEdit>(d, "edtBoxRitsu1")->isEnabled());
}

class FormFukusuJoSentaku : public FormBakenSimulationSetting {};

// Joins the codes in table order, not in click order. One index serves both chkFukusuJo and
// FukusuJoBoxes, so the two must list the courses alike.
std::string TickedCodes(const TfrmFukusuJoSentaku& d) {
    std::string out;
    for (int i = 0; i < FukusuJoCount; ++i)
        if (d.chkFukusuJo[static_cast<size_t>(i)]->isChecked()) out += FukusuJoBoxes()[static_cast<size_t>(i)].Code;
    return out;
}

TEST_F(FormFukusuJoSentaku, TripleUmatanModeStoresTheTickedCoursesOrRefusesNone) {
    TSimulationJokenTripleUmatan tu;
    tu.Rec.JoNo = "";
    TfrmFukusuJoSentaku d(nullptr, &tu);
    EXPECT_EQ(QStringToCp932(d.windowTitle()), "競馬場　複数選択");
    EXPECT_EQ(d.height(), 224);
    d.LoadTripleUmatanJo();
    EXPECT_EQ(d.height(), 178);
    EXPECT_TRUE(d.grbJRA->isHidden());
    EXPECT_TRUE(d.Box("35")->isHidden());
    EXPECT_FALSE(d.Box("30")->isHidden());
    d.btnOKClick();
    EXPECT_EQ(ModalResultOf(d.result()), TMsgResult::OK);
    EXPECT_EQ(tu.Rec.JoNo, "3042434445");

    tu.Rec.JoNo = "44";
    d.LoadTripleUmatanJo();
    EXPECT_EQ(TickedCodes(d), "44");
    // The first OK left its result behind. Clearing it lets the later EXPECT_NE show that the
    // refused OK did not set it again.
    d.setResult(0);
    d.Box("44")->click();
    d.btnOKClick();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "どれか１つはチェックをしてください。");
    EXPECT_EQ(tu.Rec.JoNo, "44");
    EXPECT_NE(ModalResultOf(d.result()), TMsgResult::OK);
    EXPECT_TRUE(d.btnOK->isEnabled());
    EXPECT_EQ(Ui.BusyDepth, 0);
}

TEST_F(FormFukusuJoSentaku, AutomaticModeReadsAndWritesThroughTheHook) {
    TFake fake;
    fake.List = "4344";
    fake.Area = 1;
    SetAutoJokenTarget(&fake);
    TfrmFukusuJoSentaku d(nullptr, nullptr);
    d.LoadAutoHandleJo(1);
    EXPECT_EQ(TickedCodes(d), "4344");
    EXPECT_TRUE(d.grbNotNankan->isHidden());
    // The fake still holds 4344 with area 1, yet asking for 3 ticks fifteen two-digit codes,
    // listed in table order and so not sorted by number.
    d.LoadAutoHandleJo(3);
    EXPECT_EQ(TickedCodes(d), "424344453035364647485051545583");
    EXPECT_EQ(d.grbNotNankan->y(), 54);
    d.UncheckAll();
    // Clicked as 83 then 42 but stored as 4283, since the list follows box order.
    d.Box("83")->click();
    d.Box("42")->click();
    d.btnOKClick();
    EXPECT_EQ(fake.List, "4283");
}

}  // namespace
