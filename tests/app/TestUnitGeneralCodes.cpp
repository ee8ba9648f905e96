// Code tables and text formatters of the racing data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/UnitGeneralCodes.h"
#include "platform/Exceptions.h"

namespace {

TEST(RacecourseCodes, NamesCodesAndTests) {
    struct Row {
        std::string Code, Name;
    };
    const std::vector<Row> names = {
        {"01", "札幌"},   {"1", "札幌"},      {"10", "小倉"},  {"30", "門別"},  {"33", "帯広"},
        {"49", "紀三井寺"}, {"57", "中津"},   {"58", "札幌"},  {"61", "中京"},  {"81", "北見"},
        {"84", "旭川"},   {"0", "？？"},      {"", "？？"},    {"99", "？？"},  {"11", "？？"},
        {"29", "？？"},   {"62", "？？"},     {"80", "？？"},  {"85", "？？"},  {"ab", "？？"},
    };
    for (const Row& r : names) EXPECT_EQ(KeibajoName(r.Code), r.Name) << r.Code;

    // The reverse table: every JRA and regional name gives its own code back,
    // except 帯広, which is known by its ばんえい code.
    for (int code = 1; code <= 57; ++code) {
        if (code > 10 && code < 30) continue;
        char text[3];
        std::snprintf(text, sizeof text, "%.2d", code);
        EXPECT_EQ(KeibajoCode(KeibajoName(text)), code == 33 ? "83" : text) << code;
    }
    for (const char* other : {"", "東京 ", "ばんえい", "JRA"}) EXPECT_EQ(KeibajoCode(other), "00") << other;

    EXPECT_EQ(KeibajoNameOrCode("05"), "東京");
    EXPECT_EQ(KeibajoNameOrCode("5"), "東京");
    EXPECT_EQ(KeibajoNameOrCode("44"), "大井");
    EXPECT_EQ(KeibajoNameOrCode("30"), "30");
    EXPECT_EQ(KeibajoNameOrCode("46"), "46");
    EXPECT_THROW(KeibajoNameOrCode("A1"), EConvertError);

    struct Kind {
        std::string Code;
        bool Jra, MinamiKanto, Banei;
        std::string Movie;
    };
    const std::vector<Kind> kinds = {
        {"01", true, false, false, ""},  {"10", true, false, false, ""},   {"1", true, false, false, ""},
        {"11", false, false, false, ""}, {"30", false, false, false, "3601"}, {"42", false, true, false, "1813"},
        {"45", false, true, false, "2135"}, {"46", false, false, false, "2219"}, {"83", false, false, true, "0304"},
        {"81", false, false, true, ""},  {"84", false, false, true, ""},   {"85", false, false, false, ""},
        {"", false, false, false, ""},
    };
    for (const Kind& k : kinds) {
        EXPECT_EQ(IsJraKeibajo(k.Code), k.Jra) << k.Code;
        EXPECT_EQ(IsMinamiKantoKeibajo(k.Code), k.MinamiKanto) << k.Code;
        EXPECT_EQ(IsBaneiKeibajo(k.Code), k.Banei) << k.Code;
        EXPECT_EQ(RaceMovieJoCode(k.Code), k.Movie) << k.Code;
    }
}

TEST(RacecourseCodes, RacingViewerTarget) {
    TDateTime before = EncodeDate(2001, 12, 31), from = EncodeDate(2002, 1, 1);
    EXPECT_TRUE(IsRacingViewerTarget("05", "", from));
    EXPECT_FALSE(IsRacingViewerTarget("05", "", before));
    EXPECT_FALSE(IsRacingViewerTarget("05", "E", before));
    EXPECT_TRUE(IsRacingViewerTarget("05", "A", before));
    EXPECT_TRUE(IsRacingViewerTarget("05", "D", before));
    EXPECT_FALSE(IsRacingViewerTarget("44", "", from));
    EXPECT_FALSE(IsRacingViewerTarget("44", " A", from));
    EXPECT_TRUE(IsRacingViewerTarget("44", "C", from));
}

TEST(TrackCodes, KindsNamesAndValues) {
    struct Row {
        int Code;
        std::string Name;
        int Kind, Surface, ByType;
    };
    const std::vector<Row> rows = {
        {0, "", 0, 0, 0},    {9, "", 0, 0, 0},    {10, "芝", 1, 1, 7}, {22, "芝", 1, 1, 7},
        {23, "ダ", 2, 2, 9}, {26, "ダ", 2, 2, 9}, {27, "サ", 0, 0, 0}, {28, "サ", 0, 0, 0},
        {29, "ダ", 2, 2, 9}, {30, "", 0, 0, 0},   {50, "", 0, 0, 0},   {51, "障", 3, 1, 7},
        {55, "障", 3, 1, 7}, {59, "障", 3, 1, 7}, {60, "", 0, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(TrackTypeName(r.Code), r.Name) << r.Code;
        EXPECT_EQ(TrackKind(r.Code), r.Kind) << r.Code;
        EXPECT_EQ(SurfaceKind(r.Code), r.Surface) << r.Code;
        EXPECT_EQ(ByTrackType(r.Code, 7, 9), r.ByType) << r.Code;
    }
}

TEST(CodeNames, SmallTables) {
    EXPECT_EQ(SexName(1), "牡");
    EXPECT_EQ(SexName(3), "ｾﾝ");
    EXPECT_EQ(SexName(4), "");
    EXPECT_EQ(WeatherName(4), "小雨");
    EXPECT_EQ(WeatherName(6), "小雪");
    EXPECT_EQ(WeatherName(0), "　");
    EXPECT_EQ(BabaName(2), "稍重");
    EXPECT_EQ(BabaName(4), "不良");
    EXPECT_EQ(BabaName(5), "　");
    EXPECT_EQ(AbnormalName(1), "出走取消");
    EXPECT_EQ(AbnormalName(2), "競走除外");
    EXPECT_EQ(AbnormalName(3), "競走除外");
    EXPECT_EQ(AbnormalName(7), "降着");
    EXPECT_EQ(AbnormalName(0), "");
    EXPECT_EQ(KyakushitsuName(1), "逃");
    EXPECT_EQ(KyakushitsuName(4), "追");
    EXPECT_EQ(KyakushitsuName(0), "　");
    EXPECT_EQ(TrecenName(0), "美浦");
    EXPECT_EQ(TrecenName(1), "栗東");
    EXPECT_EQ(TrecenName(2), "？？");
    EXPECT_EQ(BlinkerMark(1), "B");
    EXPECT_EQ(BlinkerMark(0), "");

    EXPECT_EQ(GradeName(" A "), "Ｇ１");
    EXPECT_EQ(GradeName("D"), "重賞");
    EXPECT_EQ(GradeName("F"), "Ｊ・Ｇ１");
    EXPECT_EQ(GradeName("L"), "Ｌ");
    EXPECT_EQ(GradeName("E"), "");
    EXPECT_EQ(GradeName(""), "");
    EXPECT_EQ(GradeName("a"), "");

    EXPECT_EQ(RaceClassShortName(5), "１勝");
    EXPECT_EQ(RaceClassShortName(999), "OPEN");
    EXPECT_EQ(RaceClassShortName(26), "    ");
    EXPECT_EQ(RaceClassName(702), "未出走");
    EXPECT_EQ(RaceClassName(999), "オープン");
    EXPECT_EQ(RaceClassName(26), "");
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(JokenCodeToIndex(JokenIndexToCode(i)), i);
    EXPECT_EQ(JokenIndexToCode(4), 26);
    EXPECT_EQ(JokenCodeToIndex(701), 0);
    EXPECT_EQ(JokenIndexToCode(0), 0);
    EXPECT_EQ(JokenIndexToCode(7), 0);

    EXPECT_EQ(SeireiText(2, 3), "牝3");
    EXPECT_EQ(SeireiText(1, 0), "牡");
    EXPECT_EQ(SeireiText(0, 10), "10");
    EXPECT_EQ(ChakujunText(3, 0), "03");
    EXPECT_EQ(ChakujunText(12, 7), "12");
    EXPECT_EQ(ChakujunText(0, 1), "消");
    EXPECT_EQ(ChakujunText(0, 3), "除");
    EXPECT_EQ(ChakujunText(5, 4), "止");
    EXPECT_EQ(ChakujunText(5, 5), "失");
}

TEST(CodeNames, Margins) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {" 12", "1/2"}, {" 34", "3/4"}, {"1  ", "1"}, {"114", "1 1/4"}, {"312", "3 1/2"}, {"4  ", "4"},
        {"9  ", "9"},   {"Z  ", "10"},  {"A  ", "ｱﾀﾏ"}, {"D  ", "同着"}, {"K  ", "ｸﾋﾞ"}, {"T  ", "大差"},
        {"1", ""},      {"12", ""},     {"t  ", ""},  {"   ", ""},
    };
    for (const auto& [code, name] : rows) EXPECT_EQ(ChakusaName(code), name) << "[" << code << "]";
}

TEST(BetTypes, NamesSeparatorsAndMethods) {
    const std::vector<std::string> names = {"", "単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単", ""};
    const std::vector<std::string> shortNames = {"", "単勝", "複勝", "枠連", "馬連", "ﾜｲﾄﾞ", "馬単", "３複", "３単", ""};
    const std::vector<std::string> separators = {"", "", "", "-", "-", "-", ">", "-", ">", ""};
    for (int t = 0; t <= 9; ++t) {
        EXPECT_EQ(BetTypeName(t), names[t]) << t;
        EXPECT_EQ(BetTypeShortName(t), shortNames[t]) << t;
        EXPECT_EQ(KaimeSeparator(t), separators[t]) << t;
    }
    EXPECT_EQ(BetTypeNamePadded(1), "単勝　");
    EXPECT_EQ(BetTypeNamePadded(5), "ワイド");
    EXPECT_EQ(BetTypeNamePadded(9), "");

    const std::vector<std::string> narNames = {"", "単勝", "複勝", "枠連", "枠単", "馬連", "馬単", "ワイド", "３連複", "３連単", ""};
    const std::vector<std::string> narSeparators = {"", "", "", "-", ">", "-", ">", "-", "-", ">", ""};
    for (int t = 0; t <= 10; ++t) {
        EXPECT_EQ(NarBetTypeName(t), narNames[t]) << t;
        EXPECT_EQ(NarKaimeSeparator(t), narSeparators[t]) << t;
    }
    EXPECT_EQ(NarBetTypeNamePadded(4), "枠単　");
    EXPECT_EQ(NarBetTypeNamePadded(7), "ワイド");
    EXPECT_EQ(NarBetTypeNamePadded(0), "");

    EXPECT_EQ(HoshikiName(3, 3), "流し");
    EXPECT_EQ(HoshikiName(5, 4), "");
    EXPECT_EQ(HoshikiName(6, 4), "2着流し");
    EXPECT_EQ(HoshikiName(7, 3), "軸1頭流し");
    EXPECT_EQ(HoshikiName(8, 1), "フォ");
    EXPECT_EQ(HoshikiName(8, 8), "2-3着流し");
    EXPECT_EQ(HoshikiName(8, 9), "");
    EXPECT_EQ(HoshikiName(8, 0), "");
    EXPECT_EQ(HoshikiName(1, 1), "");
    EXPECT_EQ(HoshikiName(2, 2), "");

    const std::vector<int> order = {1, 2, 3, 5, 4, 6, 7, 8};
    for (int t = 1; t <= 8; ++t) EXPECT_EQ(GetKakeshikiDspOrder(t), order[t - 1]);

    EXPECT_EQ(Win5TekichuMark(0), "×");
    EXPECT_EQ(Win5TekichuMark(4), "WIN4");
    EXPECT_EQ(Win5TekichuMark(5), "<font color=\"#FF0000\">WIN5</font>");
    EXPECT_EQ(Win5TekichuMark(6), "");
    EXPECT_EQ(TripleUmatanTekichuMark(2), "WIN2");
    EXPECT_EQ(TripleUmatanTekichuMark(3), "<font color=\"#FF0000\">WIN3</font>");
    EXPECT_EQ(TripleUmatanTekichuMark(-1), "");
}

class Kyakushitsu : public TUiClockFixture {};

TEST_F(Kyakushitsu, FirstCornerOverFieldSize) {
    struct Row {
        int Tosu, C1, C2, C3, C4, Expected;
    };
    const std::vector<Row> rows = {
        {16, 0, 0, 3, 5, 2},       // 3/16 = 0.1875
        {6, 1, 4, 4, 4, 1},        // 1/6 just under 0.167
        {100, 42, 0, 0, 0, 2},     {100, 43, 0, 0, 0, 3},  {10, 8, 0, 0, 0, 3},
        {10, 9, 1, 1, 1, 4},       {16, 0, 0, 0, 16, 4},   {16, 0, 0, 0, 0, 0},
        {0, 1, 1, 1, 1, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GetKyakushitsu(r.Tosu, r.C1, r.C2, r.C3, r.C4), r.Expected) << r.Tosu << " " << r.C1;
    EXPECT_TRUE(Ui.Boxes.empty());

    EXPECT_EQ(GetKyakushitsu(16, -1, 0, 0, 0), 0);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "脚質区分取得関数エラー");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OK);
}

TEST(TextFormatting, Combinations) {
    EXPECT_EQ(FormatKaime(1, 7, 0, 0), "07");
    EXPECT_EQ(FormatKaime(2, 12, 3, 4), "12");
    EXPECT_EQ(FormatKaime(3, 1, 2, 3), "01-02");
    EXPECT_EQ(FormatKaime(5, 1, 2, 3), "01-02");
    EXPECT_EQ(FormatKaime(6, 3, 12, 0), "03>12");
    EXPECT_EQ(FormatKaime(7, 1, 2, 3), "01-02-03");
    EXPECT_EQ(FormatKaime(8, 18, 2, 10), "18>02>10");
    EXPECT_EQ(FormatKaime(9, 1, 2, 3), "");
    EXPECT_EQ(FormatWin5Kaime(1, 12, 3, 4, 18), " 1 - 12 -  3 -  4 - 18");
    EXPECT_EQ(FormatTripleUmatanKaime(1, 2, 10, 3, 4, 5), " 1> 2 - 10> 3 -  4> 5");
}

TEST(TextFormatting, BodyWeightChange) {
    EXPECT_EQ(FormatBataijuZogen("+", "012"), "+12");
    EXPECT_EQ(FormatBataijuZogen("-", "004"), "-4");
    EXPECT_EQ(FormatBataijuZogen(" ", "000"), "0");
    EXPECT_EQ(FormatBataijuZogen(" ", "999"), "---");
    EXPECT_EQ(FormatBataijuZogen(" ", "   "), "初");
    EXPECT_EQ(FormatBataijuZogen("+", ""), "");
    EXPECT_THROW(FormatBataijuZogen("+", "0a1"), EConvertError);
    EXPECT_EQ(FormatBataijuZogenHex("+", "01A"), "+26");
    EXPECT_EQ(FormatBataijuZogenHex("-", "0ff"), "-255");
    EXPECT_EQ(FormatBataijuZogenHex(" ", "010"), "16");
    EXPECT_EQ(FormatBataijuZogenHex(" ", "999"), "---");
    EXPECT_EQ(FormatBataijuZogenHex(" ", "   "), "初");
    EXPECT_THROW(FormatBataijuZogenHex("+", "0G1"), EConvertError);
}

TEST(TextFormatting, TimesCountsAndFlags) {
    const std::vector<std::pair<int, std::string>> times = {
        {594, "59:4"}, {100, "10:0"}, {1234, "1:23:4"}, {0, ""}, {99, ""}, {12345, ""}, {-594, ""},
    };
    for (const auto& [t, text] : times) EXPECT_EQ(FormatSohaTime(t), text) << t;

    EXPECT_EQ(FormatChakukaisu("001002000010003005"), "  1 -  2 -  0 - 10 -  3 -  5");
    EXPECT_EQ(FormatChakukaisu("999999999999999999"), "999 -999 -999 -999 -999 -999");
    EXPECT_EQ(FormatChakukaisu("00100200001000300"), "");
    EXPECT_EQ(FormatChakukaisu("0010020000100030050"), "");
    EXPECT_THROW(FormatChakukaisu("00100200001000300x"), EConvertError);

    EXPECT_EQ(FlagsToList("0101"), "2,4");
    EXPECT_EQ(FlagsToList(std::string(18, '0')), "");
    EXPECT_EQ(FlagsToList(""), "");
    EXPECT_EQ(FlagsToList(std::string(20, '1')), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18");
    EXPECT_EQ(CountFlags("1101"), 3);
    EXPECT_EQ(CountFlags(std::string(20, '1')), 18);
    EXPECT_EQ(CountFlags(""), 0);
}

TEST(TextFormatting, CharactersStayWhole) {
    // ー is 81 5B: its second byte is "[", which must not be taken for a bracket.
    ASSERT_EQ(std::string("ー"), Bytes("815b"));
    EXPECT_EQ(RemoveBrackets("[ダービー](G1)"), "ダービーG1");
    EXPECT_EQ(RemoveBrackets("()[]"), "");
    EXPECT_EQ(RemoveBrackets(""), "");

    EXPECT_EQ(CircledNumber(1), Bytes("8740"));
    EXPECT_EQ(CircledNumber(18), Bytes("8751"));
    EXPECT_EQ(CircledNumber(0), Bytes("817c"));
    EXPECT_EQ(CircledNumber(19), Bytes("817c"));
    EXPECT_EQ(ZenkakuSpaces(3), Bytes("8140 8140 8140"));
    EXPECT_EQ(ZenkakuSpaces(0), "");
    EXPECT_EQ(ZenkakuSpaces(-2), "");
}

TEST(ReportHtml, ColoursAndWrapping) {
    EXPECT_EQ(ColorToHtml(255), "#FF0000");
    EXPECT_EQ(ColorToHtml(0x00FF00), "#00FF00");
    EXPECT_EQ(ColorToHtml(0xFF0000), "#0000FF");
    EXPECT_EQ(ColorToHtml(0x123456), "#563412");
    EXPECT_EQ(HtmlDiv("a"), "<div>a</div>");

    const std::string orange = "<b><span style=\"color: #ff9900;\">", red = "<b><span style=\"color: #ff0000;\">",
                      close = "</span></b>";
    struct Row {
        int Type;
        int64_t Payout;
        std::string Html;
    };
    const std::vector<Row> payouts = {
        {1, 4500, orange + "4,500円" + close},   {1, 4499, red + "4,499円" + close},
        {1, 1499, "1,499円"},                     {2, 499, "499円"},
        {2, 500, red + "500円" + close},          {2, 1500, orange + "1,500円" + close},
        {3, 5999, red + "5,999円" + close},       {4, 15000, orange + "15,000円" + close},
        {5, 1500, red + "1,500円" + close},       {6, 9999, "9,999円"},
        {7, 10000, red + "10,000円" + close},     {8, 299999, red + "299,999円" + close},
        {8, 1234567, orange + "1,234,567円" + close}, {9, 999999, "999,999円"},
        {0, 0, "0円"},
    };
    for (const Row& r : payouts) EXPECT_EQ(FormatHaitoHtml(r.Type, r.Payout), r.Html) << r.Type << " " << r.Payout;

    const std::vector<std::pair<double, std::string>> rates = {
        {99.99, "99.9％"},   {12.36, "12.3％"},   {0, "0.0％"},
        {100, red + "100.0％" + close}, {999.99, red + "999.9％" + close},
        {1000, orange + "1000.0％" + close},
    };
    for (const auto& [rate, html] : rates) EXPECT_EQ(FormatRitsuHtml(rate), html) << rate;
}

}  // namespace
