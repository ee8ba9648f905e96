/*
 * Pins down the limits and rounding of the checked integer helpers, the two rounding functions and
 * Currency, a 64-bit count of ten-thousandths. Results that do not fit, and NaN, must throw
 * EIntOverflow rather than wrap, while text that is no amount makes TryParse return false. Halves
 * go away from zero in RoundHalfAway but to the even neighbour in RoundHalfEven and in Currency,
 * so the tie cases tell the two rules apart.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/Numeric.h"

TEST(Numeric, CheckedArithmeticThrowsOnOverflow) {
    EXPECT_EQ(CheckedAdd<int32_t>(2147483646, 1), 2147483647);
    EXPECT_THROW(CheckedAdd<int32_t>(2147483647, 1), EIntOverflow);
    // The minimum is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    EXPECT_THROW(CheckedSub<int32_t>(-2147483647 - 1, 1), EIntOverflow);
    // max / 2 + 1 is 2^62, and twice that is 2^63, one more than int64_t holds.
    EXPECT_THROW(CheckedMul<int64_t>(std::numeric_limits<int64_t>::max() / 2 + 1, 2), EIntOverflow);
    EXPECT_THROW((CheckedCast<int32_t, int64_t>(2147483648LL)), EIntOverflow);
    EXPECT_EQ((CheckedCast<int32_t, int64_t>(-2147483648LL)), -2147483647 - 1);
    EXPECT_THROW(TruncToInt32(3e9), EIntOverflow);
    EXPECT_THROW(TruncToInt32(std::numeric_limits<double>::quiet_NaN()), EIntOverflow);
    // Cuts towards zero; rounding down would give -3.
    EXPECT_EQ(TruncToInt32(-2.9), -2);
}

TEST(Numeric, RoundingRules) {
    // Half away from zero, computed in double as the system does it.
    EXPECT_EQ(RoundHalfAway(10.0 / 8.0, 1), 1.3);
    // The second argument is the number of decimals. -1.25 is exact in binary, so this is a true
    // tie and moves away from zero, not up to -1.2.
    EXPECT_EQ(RoundHalfAway(-1.25, 1), -1.3);
    EXPECT_EQ(RoundHalfAway(2.5, 0), 3.0);
    EXPECT_EQ(RoundHalfAway(0.2995, 3), 0.3);
    // Half to even.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(12.5), 12);
}

TEST(Currency, MoneyComesOutAsAPersonComputesIt) {
    Currency stake = Currency::FromDouble(1000 * 1.6);
    EXPECT_EQ(stake.Raw, 16000000);
    EXPECT_EQ(stake.Trunc(), 1600);
    EXPECT_EQ(Currency::FromDouble(0.00005).Raw, 0);   // half to even
    EXPECT_EQ(Currency::FromDouble(-1.6).Raw, -16000);
    // 300 less 5000 ten-thousandths, which is 0.5.
    EXPECT_EQ((Currency::FromInt(100) * 3 - Currency::FromRaw(5000)).ToString(), "299.5");
    // The argument fits int64_t, but scaling it by 10000 goes about ten times past the maximum.
    EXPECT_THROW(Currency::FromInt(std::numeric_limits<int64_t>::max() / 1000), EIntOverflow);
    EXPECT_THROW(Currency::FromDouble(1e300), EIntOverflow);
}

// The coefficient is already scaled, so Value * CoefficientRaw is the raw result before rounding:
// 33.5 * 5491 = 183948.5 goes to 183948. Multiplying in double first would turn 0.1 * 5 into
// exactly 0.5 and round it to 0 instead of 1.
TEST(Currency, ProductWithACoefficientRoundsTheExactValue) {
    const struct {
        double Value;
        int64_t CoefficientRaw;
        int64_t Raw;
    } cases[] = {
        {33.5, 5491, 183948},     // exactly 18.39485: the tie goes to even
        {-33.5, 5491, -183948},
        {33.5, 5493, 184016},     // 18.40155: the tie goes up to even
        {6.25, 5000, 31250},
        {0.1, 5, 1},              // the double 0.1 is a little above it: just past the tie
        {0.1, 10000, 1000},
        {5e-324, 10000, 0},
        {1e14, 10000, 1000000000000000000LL},
        {0x1p60, 1, 1LL << 60},
        {0x1p62, -2, std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Currency::FromProduct(c.Value, Currency::FromRaw(c.CoefficientRaw)).Raw, c.Raw) << c.Value;
    EXPECT_THROW(Currency::FromProduct(1e300, Currency::FromRaw(1)), EIntOverflow);
    EXPECT_THROW(Currency::FromProduct(1e15, Currency::FromRaw(10000)), EIntOverflow);
    // 2^63 is the first value past the maximum, while -2^63 in the last case above still fits.
    EXPECT_THROW(Currency::FromProduct(0x1p63, Currency::FromRaw(1)), EIntOverflow);
    EXPECT_THROW(Currency::FromProduct(std::numeric_limits<double>::quiet_NaN(), Currency::FromRaw(1)), EIntOverflow);
}

TEST(Currency, TextForms) {
    struct {
        const char* Text;
        bool Ok;
        int64_t Raw;
        const char* Shortest;
    } cases[] = {
        {"1500", true, 15000000, "1500"},
        {"1.5", true, 15000, "1.5"},
        {" -0.0001 ", true, -1, "-0.0001"},
        {"2.00005", true, 20000, "2"},    // fifth decimal: half to even
        {"2.00015", true, 20002, "2.0002"},
        {"2.000051", true, 20001, "2.0001"},
        {"0", true, 0, "0"},
        {"", false, 0, ""},
        {"1,000", false, 0, ""},
        {"-", false, 0, ""},
        {"99999999999999999999", false, 0, ""},
    };
    for (const auto& c : cases) {
        Currency v;
        ASSERT_EQ(Currency::TryParse(c.Text, v), c.Ok) << c.Text;
        // After a refusal the value in v is not looked at; only the return value counts.
        if (!c.Ok) continue;
        EXPECT_EQ(v.Raw, c.Raw) << c.Text;
        EXPECT_EQ(v.ToString(), c.Shortest) << c.Text;
    }
    // The minimum has no positive counterpart in int64_t, so the text cannot be made by simply
    // negating Raw.
    EXPECT_EQ(Currency::FromRaw(std::numeric_limits<int64_t>::min()).ToString(), "-922337203685477.5808");
}
