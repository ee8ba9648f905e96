/*
 * Checks which racecourse boxes get ticked from a list of two-digit codes, and which codes are
 * written back. A load call picks the mode, the ticks and the layout; StoreCheckedJo then writes
 * to a triple-umatan condition or to an automatic target, with nullptr passed for the other. Ticks
 * are read in box order, but stored lists are in code order.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/UnitAutoJokenTarget.h"
#include "strategy/UnitFukusuJoSentaku.h"

namespace {

// Minimal target that just keeps the stored list, so a test can read back what was written.
struct TListTarget : TAutoJokenTarget {
    std::string List;
    int32_t Area = 0;
    void ClearTaishoBa() override {}
    void StoreTaishoBa(uint8_t, const TTaishoBaSetting&) override {}
    std::string JoList() const override { return List; }
    void SetJoList(const std::string& l) override { List = l; }
    int32_t JoArea() const override { return Area; }
};

// The codes whose boxes are ticked, in box order.
std::string Ticked(const TFukusuJoSentaku& d) {
    // Checked and FukusuJoBoxes() share one index, so a tick at position i stands for the code at
    // position i.
    std::string out;
    for (int i = 0; i < FukusuJoCount; ++i)
        if (d.Checked[static_cast<size_t>(i)]) out += FukusuJoBoxes()[static_cast<size_t>(i)].Code;
    return out;
}

class FukusuJoSentaku : public TUiClockFixture {};

TEST_F(FukusuJoSentaku, TripleUmatanModeDefaultsAndRefusesAnEmptyChoice) {
    TSimulationJokenTripleUmatan tu;
    TFukusuJoSentaku d;
    d.LoadTripleUmatanJo("");
    EXPECT_EQ(Ticked(d), "4243444530");
    EXPECT_EQ(d.Layout.Height, 178);
    EXPECT_FALSE(d.Layout.JraVisible);
    EXPECT_EQ(d.Layout.NotNankanHeight, 42);
    EXPECT_EQ(d.CheckInput(), 0);
    // Emptied first so that the list below can only come from the store call.
    tu.Rec.JoNo = "";
    d.StoreCheckedJo(&tu, nullptr);
    EXPECT_EQ(tu.Rec.JoNo, "3042434445");

    d.LoadTripleUmatanJo("4401");  // only the triple-umatan courses count
    EXPECT_EQ(Ticked(d), "44");
    d.Checked.fill(false);
    EXPECT_EQ(d.CheckInput(), -900);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "どれか１つはチェックをしてください。");
}

TEST_F(FukusuJoSentaku, AutomaticModeTicksTheListOrTheWholeNewArea) {
    TFukusuJoSentaku d;
    d.LoadAutoHandleJo(1, "4344", 1);
    EXPECT_EQ(Ticked(d), "4344");
    EXPECT_FALSE(d.Layout.JraVisible);
    EXPECT_FALSE(d.Layout.NotNankanVisible);
    // The list belongs to area 1 but area 3 is loaded, so it is ignored and all 15 courses are
    // ticked.
    d.LoadAutoHandleJo(3, "4344", 1);
    EXPECT_EQ(Ticked(d), "424344453035364647485051545583");
    EXPECT_EQ(d.Layout.NotNankanTop, 54);
    // The areas match here, but an empty list also ticks the whole area.
    d.LoadAutoHandleJo(0, "", 0);
    EXPECT_EQ(Ticked(d), "01020304050607080910");
    EXPECT_EQ(d.Layout.Height, 224);
}

TEST_F(FukusuJoSentaku, StoresTheAreasCodesInTableOrderAndDropsOthers) {
    TListTarget target;
    TFukusuJoSentaku d;
    d.LoadAutoHandleJo(2, "0583", 2);  // 東京 ticks a hidden box
    for (const char* c : {"55", "30", "47", "36", "51", "35", "54", "46", "50", "48"}) d.CheckCode(c);
    d.StoreCheckedJo(nullptr, &target);
    EXPECT_EQ(target.List, "3035364647485051545583");

    d.LoadAutoHandleJo(3, "83454230", 3);
    d.StoreCheckedJo(nullptr, &target);
    EXPECT_EQ(target.List, "30424583");  // the two NAR groups interleave by code
}

}  // namespace
