#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/DateTime.h"
#include "voting/UnitKaimeLine.h"
#include "webvote/UnitIPAT.h"

namespace {

std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}

class BetPara : public TUiClockFixture {
protected:
    BetPara() { FixedClock.Current = EncodeDateTime(2023, 6, 1, 10, 0, 0); }
    TTempDir Dir;
    TIPAT Ipat{Dir.Path().string()};
    // The run log's texts without their time stamps.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const std::string& l : Ipat.RunLogLines) out.push_back(l.substr(20));
        return out;
    }
};

}  // namespace

TEST_F(BetPara, CodesOfOneLine) {
    struct {
        TKaimeLine Line;
        int Index, SiteFlag;
        int32_t Result;
        std::string Code;
    } cases[] = {
        {{6, 4, "05", 11, 1, 0, {Mask({3}), Mask({}), Mask({})}, 1}, 0, 1, 0, "10005B101200000000000000001"},
        {{6, 4, "05", 11, 8, 3, {Mask({5}), Mask({}), Mask({1, 3})}, 2, true}, 1, 1, 0, "10015B138080000000A00010002"},
        {{6, 4, "44", 11, 4, 0, {Mask({2}), Mask({7}), Mask({})}, 10}, 2, 0, 0, "10020B10440000080000000000a61"},
        // No site code for course 31: the code is 27 characters long.
        {{6, 4, "31", 11, 4, 0, {Mask({2}), Mask({7}), Mask({})}, 10}, 2, 0, -900, ""},
        // Four hexadecimal digits hold at most 65,535 units.
        {{6, 4, "05", 11, 1, 0, {Mask({3}), Mask({}), Mask({})}, 65535}, 0, 1, 0, "10005B10120000000000000ffff"},
        {{6, 4, "05", 11, 1, 0, {Mask({3}), Mask({}), Mask({})}, 65536}, 0, 1, -900, ""},
        // Race 12 is "C"; course 10 is "A".
        {{6, 4, "10", 12, 2, 2, {Mask({18}), Mask({}), Mask({})}, 3}, 7, 1, 0, "1007AC122000040000000000003"},
    };
    for (const auto& c : cases) {
        Ipat.SiteFlag = c.SiteFlag;
        std::string code = "stale";
        const std::string line = MakeIpatKaimeLine(c.Line);
        EXPECT_EQ(Ipat.SubEncodeBetPara(c.Index, line, code), c.Result) << line;
        EXPECT_EQ(code, c.Code) << line;
    }
    EXPECT_EQ(Ipat.LineIndexList, (std::vector<std::string>{"00", "01", "02", "02", "00", "00", "07"}));
    EXPECT_EQ(Texts()[0], "パラメタの変換後、不正な長さとなった:" + MakeIpatKaimeLine(cases[3].Line));
}

TEST_F(BetPara, WrongLinesAndPages) {
    std::string code;
    EXPECT_EQ(Ipat.SubEncodeBetPara(0, "", code), 0);
    EXPECT_EQ(code, "0");
    EXPECT_EQ(Ipat.SubEncodeBetPara(0, std::string(71, '0'), code), -900);
    EXPECT_EQ(Ipat.LineIndexList.size(), 0u);

    EXPECT_EQ(Ipat.EncodeBetPara({}), -1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"パラメタの長さが不正", "有効な投票が存在しない"}));

    // A letter where the race number stands fails with the exception's code.
    std::string bad = MakeIpatKaimeLine({6, 4, "05", 11, 1, 0, {Mask({3}), Mask({}), Mask({})}, 1});
    bad[7] = 'x';
    EXPECT_EQ(Ipat.SubEncodeBetPara(0, bad, code), -999);
    EXPECT_EQ(Texts().back().rfind("TIPAT.SubEncodeBetParaで例外発生:", 0), 0u);
    EXPECT_NE(Texts().back().find(" パラメタ:" + bad), std::string::npos);
}

TEST_F(BetPara, APageOfTwoHundredFiftyFiveFields) {
    const std::string line = MakeIpatKaimeLine({6, 4, "05", 11, 1, 0, {Mask({3}), Mask({}), Mask({})}, 1});
    // Lines after the first of a wrong length are not valid lines.
    ASSERT_EQ(Ipat.EncodeBetPara({line, "0123"}), 0);
    EXPECT_EQ(Ipat.PageCount, 1);
    EXPECT_EQ(Ipat.LineIndexList, std::vector<std::string>{"00"});
    std::string expected = "001=10005B101200000000000000001&";
    for (int f = 2; f <= 255; ++f) {
        char name[8];
        std::snprintf(name, sizeof name, "%.3d", f);
        expected += std::string(name) + "=0&";
    }
    EXPECT_EQ(Ipat.PostBody[1], expected);
    EXPECT_EQ(Texts().back(), "パラメタ変換成功 件数:1");

    // The other base address: 50 fields "01" to "50".
    Ipat.SiteFlag = 0;
    const std::string nar = MakeIpatKaimeLine({6, 4, "44", 11, 4, 0, {Mask({2}), Mask({7}), Mask({})}, 10});
    ASSERT_EQ(Ipat.EncodeBetPara({nar, nar}), 0);
    EXPECT_EQ(Ipat.PostBody[1].substr(0, 71), "01=10000B10440000080000000000a61&02=10010B10440000080000000000a61&03=0&");
    EXPECT_EQ(Ipat.PostBody[1].substr(Ipat.PostBody[1].size() - 6), "&50=0&");
    EXPECT_EQ(Ipat.LineIndexList, (std::vector<std::string>{"00", "01"}));

    // The first failure ends the encoding with its code.
    std::vector<std::string> lines(3, MakeIpatKaimeLine({6, 4, "31", 11, 1, 0, {Mask({3}), Mask({}), Mask({})}, 1}));
    EXPECT_EQ(Ipat.EncodeBetPara(lines), -900);
}

TEST_F(BetPara, Win5CodeAndRow) {
    const std::string line = MakeWin5KaimeLine({6, 4, {Mask({1}), Mask({2}), Mask({3}), Mask({4}), Mask({5, 6})}, 3});
    std::string code;
    ASSERT_EQ(Ipat.SubEncodeBetParaWin5(0, line, code), 0);
    EXPECT_EQ(code, "1G00B18000100002000040000C000000003");
    ASSERT_EQ(Ipat.EncodeBetParaWin5({line, line}), 0);
    EXPECT_EQ(Ipat.PageCount, 1);
    EXPECT_EQ(Ipat.PostBody[1].substr(0, 86),
              "j01=1G00B18000100002000040000C000000003&j02=1G01B18000100002000040000C000000003&j03=0&");
    EXPECT_TRUE(Ipat.LineIndexList.empty());
    EXPECT_TRUE(Ipat.RunLogLines.empty());

    Ipat.MakeWin5KaimeInfo({line, line});
    ASSERT_EQ(Ipat.Win5KaimeInfo.size(), 2u);
    EXPECT_EQ(Ipat.Win5KaimeInfo[0], (TIPAT::TKaimeInfo{"(1)", "01-02-03-04-05,06", "2組", "各300円"}));
    EXPECT_EQ(Ipat.Win5KaimeInfo[1].Number, "(2)");

    EXPECT_EQ(Ipat.SubEncodeBetParaWin5(0, line.substr(1), code), -900);
    EXPECT_EQ(Ipat.EncodeBetParaWin5({line.substr(1)}), -1);
    Ipat.MakeWin5KaimeInfo({});
    EXPECT_TRUE(Ipat.Win5KaimeInfo.empty());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"パラメタの長さが不正", "有効な投票が存在しない", "有効な投票が存在しない"}));

    // Reading back: each digit's four characters, the first 90 kept.
    EXPECT_EQ(TIPAT::MaskToHexWin5(std::string(90, '1')), std::string(22, 'F') + "C00");
}

TEST_F(BetPara, WeekdayOfTheNearestYear) {
    struct {
        TDateTime Today;
        std::string Mmdd, Digit;
    } cases[] = {
        {EncodeDate(2023, 6, 1), "0604", "1"},    // Sunday 2023-06-04
        {EncodeDate(2023, 12, 31), "0101", "2"},  // Monday 2024-01-01
        {EncodeDate(2024, 1, 2), "1231", "1"},    // Sunday 2023-12-31
        {EncodeDate(2024, 6, 1), "0601", "7"},
        {EncodeDate(2023, 6, 1), "0229", "5"},    // Thursday 2024-02-29, the only one near
        {EncodeDate(2023, 6, 1), "0230", ""},
        {EncodeDate(2023, 6, 1), "1301", ""},
        {EncodeDate(2023, 6, 1), "06x4", ""},
    };
    for (const auto& c : cases) {
        FixedClock.Current = c.Today;
        EXPECT_EQ(TIPAT::GetYobiCode(c.Mmdd), c.Digit) << c.Mmdd;
    }
}

TEST(BetParaTables, NarCourseCodes) {
    const std::pair<std::string, std::string> table[] = {
        {"30", "38"}, {"35", "49"}, {"36", "50"}, {"42", "56"}, {"43", "57"}, {"44", "61"}, {"54", "78"}, {"45", "62"},
        {"46", "67"}, {"47", "66"}, {"48", "26"}, {"50", "13"}, {"51", "14"}, {"55", "80"}, {"31", ""},  {"05", ""}};
    for (const auto& [line, site] : table) EXPECT_EQ(TIPAT::ConvertNarCourseCode(line), site) << line;
}
