/*
 * Checks TDateTime, a double whose whole part is the day and whose fraction is the time of day,
 * through encoding, decoding, formatting, parsing and arithmetic. Many expected values are read
 * back as text through FormatDateTime, so a formatting failure can also show up in the rounding
 * and arithmetic tests. Impossible dates and results outside the supported years throw
 * EConvertError, while the Try parsers return false instead. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"

TEST(DateTime, DayCountsFromThe1899Epoch) {
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1).Value, 2.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29).Value, 45351.0);
    // 18:00 is three quarters of a day, hence the .75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 29, 18, 0, 0).Value, 45351.75);
    int y, m, d;
    DecodeDate(TDateTime(45351.75), y, m, d);
    // Packing the parts as 2024 * 10000 + 2 * 100 + 29 checks all three at once; the .75 must not
    // move the day.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
}

TEST(DateTime, DecodeRoundsToMillisecondsSoNoiseDoesNotLoseASecond) {
    // The value is 0.1 ms short of 18:00, so cutting off the fraction instead of rounding would
    // give 17:59.
    TDateTime t(EncodeDate(2024, 1, 1).Value + 64799.9999 / 86400.0);  // 17:59:59.9999
    EXPECT_EQ(HourOf(t), 18);
    EXPECT_EQ(MinuteOf(t), 0);
    // Less than a microsecond before midnight: rounding has to carry through day, month and year,
    // not just turn the hour to 24.
    TDateTime late(EncodeDate(2024, 12, 31).Value + 0.99999999999);
    EXPECT_EQ(FormatDateTime("yyyymmddhhnnss", late), "20250101000000");
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 2)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 1)), 7);  // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
}

struct TFormatCase {
    const char* Format;
    const char* Expected;
};

TEST(DateTime, Formats) {
    // Single-digit parts show which tokens pad with zeros, and 45 ms shows that zzz pads to 045.
    TDateTime dt = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
    const TFormatCase cases[] = {
        {"yyyymmdd", "20240305"},
        {"yyyy/mm/dd", "2024/03/05"},
        {"yyyymmddhhnnss", "20240305070809"},
        {"yymmddhhnnss", "240305070809"},
        {"mm/dd hh:nn", "03/05 07:08"},
        {"h:mm:ss", "7:08:09"},       // m after h is minutes
        {"hh:nn:ss.zzz", "07:08:09.045"},
        {"m月 d日（ddd)", "3月 5日（火)"},
        {"yyyy年mm月dd日", "2024年03月05日"},
        {"yyyy年 mm 月 dd日（ddd）", "2024年 03 月 05日（火）"},
        {"mm\"月 \"dd \"日（\"ddd\"）\"", "03月 05 日（火）"},
        {"yyyy'年'm'月'd'日'", "2024年3月5日"},
        {"dddd", "火曜日"},
        {"aaa", "火"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.Format, dt), c.Expected) << c.Format;
}

TEST(DateTime, TrailBytesThatLookLikeTokensAreCopied) {
    // "ソ" is 0x83 0x5C and "表" is 0x95 0x5C; "ン" ends in 0x93. None may be read as a token.
    TDateTime dt = EncodeDate(2024, 1, 2);
    EXPECT_EQ(FormatDateTime("表yyyy", dt), "表2024");
    // The literal is in two pieces because d is a hex digit and would otherwise be taken into the
    // \x83 escape.
    std::string withD = std::string("\x83") + "d";  // a lead byte whose trail is 'd'
    EXPECT_EQ(FormatDateTime(withD, dt), withD);
}

TEST(DateTime, Parsing) {
    TDateTime d;
    ASSERT_TRUE(TryStrToDate("2024/2/29", d));
    EXPECT_EQ(d, EncodeDate(2024, 2, 29));
    EXPECT_FALSE(TryStrToDate("2023/2/29", d));
    EXPECT_FALSE(TryStrToDate("2024/02/01x", d));
    EXPECT_FALSE(TryStrToDate("", d));
    ASSERT_TRUE(TryStrToDateTime("2024/06/01 18:30:05", d));
    EXPECT_EQ(FormatDateTime("yyyymmddhhnnss", d), "20240601183005");
    // A missing time means midnight.
    ASSERT_TRUE(TryStrToDateTime("2024/06/01", d));
    EXPECT_EQ(d, EncodeDate(2024, 6, 1));
    // A bad time fails the whole text; the valid date before it is not enough.
    EXPECT_FALSE(TryStrToDateTime("2024/06/01 25:00", d));
    EXPECT_THROW(StrToDate("abc"), EConvertError);
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 6, 1, 9, 5, 0)), "2024/06/01 9:05:00");
}

TEST(DateTime, Arithmetic) {
    TDateTime dt = EncodeDateTime(2024, 1, 31, 23, 59, 0);
    EXPECT_EQ(FormatDateTime("yyyymmddhhnn", IncMinute(dt, 1)), "202402010000");
    EXPECT_EQ(FormatDateTime("yyyymmdd", IncMonth(dt, 1)), "20240229");
    EXPECT_EQ(FormatDateTime("yyyymmdd", IncDay(dt, -31)), "20231231");
    EXPECT_EQ(MinutesBetween(dt, IncMinute(dt, 90)), 90);
    // The result is positive although the first date is the later one.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), 29);
}

// Before 1899-12-30 the whole part is the day and the fraction still runs
// forward from its midnight: -1.25 is 1899-12-29 06:00.
TEST(DateTime, TimesBeforeTheEpochRunForward) {
    const std::string f = "yyyy/mm/dd hh:nn:ss";
    TDateTime early = EncodeDateTime(1899, 12, 29, 6, 0, 0);
    EXPECT_EQ(early.Value, -1.25);
    // Plain addition does not work below zero: 18 hours added to -1.25 gives -0.5, which reads as
    // noon on 1899-12-30, not the midnight expected here. A step has to go through a linear count
    // of time and back.
    struct {
        TDateTime Moment;
        const char* Expected;
    } cases[] = {
        {early, "1899/12/29 06:00:00"},
        {IncHour(early, 1), "1899/12/29 07:00:00"},
        {IncMinute(early, -6 * 60 - 1), "1899/12/28 23:59:00"},
        {IncHour(early, 18), "1899/12/30 00:00:00"},
        {IncHour(early, 30), "1899/12/30 12:00:00"},
        {IncDay(early, 2), "1899/12/31 06:00:00"},
        {IncDay(EncodeDateTime(1899, 12, 30, 18, 0, 0), -1), "1899/12/29 18:00:00"},
        {IncDay(early, -1), "1899/12/28 06:00:00"},
        {TDateTime(-1.99999999999), "1899/12/30 00:00:00"},  // rounds up to the next midnight
        {EncodeDateTime(1800, 3, 1, 23, 59, 59), "1800/03/01 23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(f, c.Moment), c.Expected) << c.Moment.Value;

    TDateTime parsed;
    ASSERT_TRUE(TryStrToDateTime("1899/12/29 06:00", parsed));
    EXPECT_EQ(parsed, early);
    // Subtracting the raw values, 0.25 - (-1.25), would give 1.5 days instead of one.
    EXPECT_EQ(MinutesBetween(early, EncodeDateTime(1899, 12, 30, 6, 0, 0)), 24 * 60);
    EXPECT_EQ(HourOf(early), 6);
}

TEST(DateTime, IncMonthCrossesYearsAndKeepsTheTime) {
    TDateTime dec31 = EncodeDateTime(2023, 12, 31, 18, 30, 0);
    // Months are counted across the year boundary before the day is fitted: 13 back from December
    // 2023 is November 2022, where day 31 becomes 30.
    struct {
        TDateTime From;
        int Months;
        const char* Expected;
    } cases[] = {
        {dec31, 1, "2024/01/31 18:30"},
        {dec31, 2, "2024/02/29 18:30"},  // cut to the month's last day
        {dec31, -10, "2023/02/28 18:30"},
        {dec31, 12, "2024/12/31 18:30"},
        {dec31, -12, "2022/12/31 18:30"},
        {dec31, -13, "2022/11/30 18:30"},
        {EncodeDate(2024, 1, 15), -1, "2023/12/15 00:00"},
        {EncodeDate(2024, 1, 15), -25, "2021/12/15 00:00"},
        {EncodeDate(9999, 11, 30), 1, "9999/12/30 00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", IncMonth(c.From, c.Months)), c.Expected) << c.Months;
    // One month on is year 10000 and, on the next line, one month back is year 0; both lie outside
    // the range.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EConvertError);
    // Extreme counts must be refused too, without the month sum overflowing an int on the way.
    EXPECT_THROW(IncMonth(dec31, 2147483647), EConvertError);
    EXPECT_THROW(IncMonth(dec31, -2147483647 - 1), EConvertError);
}
