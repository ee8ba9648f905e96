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

// Whether a failed vote may go again (it never reached the vote step) and
// whether a vote that reported nothing bought may have been taken.
TEST(IpatCodeDigits, VotesRefusedBeforeTheSendAndUnknownResults) {
    struct {
        int32_t Code;
        int32_t Bought;
        bool Before, Unknown;
    } cases[] = {
        {0, 0, false, false},
        {-1900, 0, true, false},      // credential check
        {-2001, 0, true, false},      // conversion
        {-11002, 0, true, false},     // top page time-out
        {-11005, 0, true, false},     // no service
        {-12011, 0, true, false},     // login refused
        {-14003, 0, true, false},     // menu
        {-3100003, 0, true, false},   // vote page, before the total went
        {-3117003, 0, true, false},   // WIN5 page that never came, before the send
        {-3900999, 0, true, false},   // the vote window before its request
        {-4, 0, true, false},         // a batch refused as it stands
        {-900, 0, true, false},       // another call runs
        {-105, 0, true, false},       // regional service: not logged in
        {-17002, 0, false, true},     // the answer of the vote never came
        {-17899, 0, false, true},
        {-3200899, 0, false, true},   // after the total was sent
        {-3317003, 0, false, true},   // the result page could not be read
        {-15899, 0, false, true},
        {-999, 0, false, true},       // an exception somewhere in the call
        {-15803, 0, false, false},    // limit: the service refused it
        {-805, 0, false, false},
        {-3217891, 0, false, false},  // closed or cancelled
        {-15004, 0, false, false},    // the lines refused as they stand
        {-15900, 0, false, true},     // a general error at the vote step
        {-17002, 500, false, false},  // something was bought: the answer came
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsVoteRefusedBeforeSend(c.Code), c.Before) << c.Code;
        EXPECT_EQ(IsVoteResultUnknown(c.Code, c.Bought), c.Unknown) << c.Code;
    }
}
