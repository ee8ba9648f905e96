// The digits of a voting result code that the program tests.
#include <gtest/gtest.h>

#include "voting/UnitIpatUtility.h"

TEST(IpatCodeDigits, FinalSessionKeptAndPinRefused) {
    struct {
        int32_t Code;
        bool Final, SessionKept, PinRefused;
    } cases[] = {
        {0, false, false, false},
        {-15803, true, true, false},      // "0015803": reason 803; as a Rakuten code "15803"
        {-3115805, true, false, false},   // screen 31, step 15, reason 805
        {-15900, false, false, false},
        {-11005, false, false, false},
        {-17898, true, true, false},      // Rakuten "17898": session kept
        {-805, true, true, false},        // "00805"
        {-105, false, false, false},
        {-22807, true, true, true},       // balance "22807": PIN refused
        {-807, true, true, true},
        {-1012807, true, false, true},   // seven digits: reason 807 all the same
        {-22808, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsIpatCodeFinal(c.Code), c.Final) << c.Code;
        EXPECT_EQ(IsRakutenSessionKept(c.Code), c.SessionKept) << c.Code;
        EXPECT_EQ(IsAnshoNoRefused(c.Code), c.PinRefused) << c.Code;
    }
}
