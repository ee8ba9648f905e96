// The condition record: its line, derived bounds, race query and predicates.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "../platform/DatabaseTestSupport.h"
#include "AppFixture.h"
#include "Mutator.h"
#include "app/ClassConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "platform/Database.h"
#include "platform/Exceptions.h"
#include "strategy/UnitBakenSimulationSetting.h"

namespace {

// A full line: every field "1" (valid for every kind), then the given fields.
std::vector<std::string> Fields(std::initializer_list<std::pair<int, std::string>> set = {}, size_t n = 153) {
    // n has to be above 123, since the three fixed texts are set without a bound check; the
    // shortest line these tests build has 128 fields. An override comes after them and is dropped
    // when its number lies beyond n.
    std::vector<std::string> f(n, "1");
    f[0] = "res";
    f[3] = "0105";
    f[123] = "VMR";
    for (const auto& [i, v] : set)
        if (static_cast<size_t>(i) < n) f[static_cast<size_t>(i)] = v;
    return f;
}
std::string Line(const std::vector<std::string>& f) { return JoinCommaText(f); }

class AutoHandleJoken : public TAppFixture {
protected:
    // Slot 3 and formula 4 differ from each other and from the "1" that fills the lines, so a test
    // can tell a value taken from Config from one that was read. j is built before this body runs,
    // so it meets these settings only in later calls.
    AutoHandleJoken() {
        Config->IpatSelectedSlot = 3;
        Config->TanshoRitsuKeisanDefault = 4;
    }
    std::string RoundTrip(const std::string& line) {
        j.SetJokenLine(line);
        std::string out;
        j.GetJokenLine(out);
        return out;
    }
    TAutoHandleJoken j;
};

TEST_F(AutoHandleJoken, FullLineBuildsBackIdentically) {
    struct Case {
        const char* name;
        std::vector<std::string> in, out;
    };
    const std::vector<Case> cases = {
        {"all ones", Fields(), Fields()},
        {"texts, quotes, comma, blank", Fields({{13, "a,\"b\""}, {15, "x y"}, {6, ""}, {122, "1000"}}),
         Fields({{13, "a,\"b\""}, {15, "x y"}, {6, ""}, {122, "1000"}})},
        {"fixed point in shortest form", Fields({{126, "0.50"}, {127, "-0.2500"}}),
         Fields({{126, "0.5"}, {127, "-0.25"}})},
        {"fixed point not a number", Fields({{126, "abc"}}), Fields({{126, "0"}})},
        {"fixed point left empty", Fields({{126, ""}, {127, ""}}), Fields({{126, ""}, {127, ""}})},
        // All courses of the area stay open rather than becoming today's list.
        {"course list 0", Fields({{2, "1"}, {3, "0"}}), Fields({{2, "1"}, {3, "0"}})},
        {"course list empty", Fields({{2, "0"}, {3, ""}}), Fields({{2, "0"}, {3, ""}})},
        {"course list of every course", Fields({{2, "1"}, {3, "42434445"}}), Fields({{2, "1"}, {3, "42434445"}})},
        {"booleans other than 1 read false", Fields({{1, "x"}}), Fields({{1, "0"}})},
        {"32-bit not a number", Fields({{104, "abc"}}), Fields({{104, "0"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundTrip(Line(c.in)), Line(c.out));
    }
    // An empty factor counts as 0, as a factor that is no number does.
    j.SetJokenLine(Line(Fields({{126, ""}, {127, "abc"}})));
    // Both factors hold 0 here, yet the cases above write an empty one back as empty and a wrong
    // one as 0. Emptiness has to be kept apart from Raw, or an unused factor would turn into a 0
    // in the line.
    EXPECT_EQ(j.Rec.TekichuRitsuGensanKeisu.Raw, 0);
    EXPECT_EQ(j.Rec.TekichuRitsuChoseiKeisu.Raw, 0);
    // The quoted forms on the line itself.
    j.SetJokenLine(Line(Fields({{13, "a,\"b\""}})));
    EXPECT_EQ(j.Rec.ShubetsuName, "a,\"b\"");
    // A text with a comma is enclosed in quotes and its inner quotes are doubled, so a,"b" travels
    // as "a,""b""". Without that, its comma would move the fields behind it up by one number.
    EXPECT_NE(Line(Fields({{13, "a,\"b\""}})).find(",\"a,\"\"b\"\"\","), std::string::npos);
    EXPECT_EQ(j.Rec.NagashiJiku.RuleNumOrder2, "1");  // field 143

    // An open list reads as the area's courses; a list chosen since is written.
    j.SetJokenLine(Line(Fields({{2, "1"}, {3, ""}})));
    EXPECT_EQ(j.Rec.JoList, "42434445");
    j.SetJoList("4243");
    std::string out;
    j.GetJokenLine(out);
    EXPECT_EQ(SplitCommaText(out).at(3), "4243");
    // Area and list are changed directly in Rec here, with no call of SetJoList, and the new list
    // must still replace the "0" that was read. The open mark may not outlive a change it no
    // longer describes.
    j.SetJokenLine(Line(Fields({{2, "1"}, {3, "0"}})));
    j.Rec.TohyoArea = 0;
    j.Rec.JoList = "0105";
    j.GetJokenLine(out);
    EXPECT_EQ(SplitCommaText(out).at(3), "0105");
}

TEST_F(AutoHandleJoken, GroupsSitAtTheirFieldNumbers) {
    // The probes mark the borders of the groups. A whole group takes ten fields, so NagashiAite
    // and Box fill 54 to 73 and the three Frm groups 74 to 103. NagashiJiku has nine in a row, 45
    // to 53, with its second rank apart at 143. TsuJo has eight, 145 to 152, with no place for the
    // two expected-value bounds.
    std::vector<std::string> f = Fields({{45, "a"}, {143, "b"}, {46, "2"}, {53, "c"}, {54, "d"}, {73, "e"},
                                         {74, "g"}, {103, "h"}, {144, "0"}, {145, "i"}, {147, "2"}, {152, "k"}});
    j.SetJokenLine(Line(f));
    const _AutoHandleJokenRec& r = j.Rec;
    EXPECT_EQ(r.NagashiJiku.RuleNumOrder1, "a");
    EXPECT_EQ(r.NagashiJiku.RuleNumOrder2, "b");
    EXPECT_EQ(r.NagashiJiku.RitsuKubun, 2);
    EXPECT_EQ(r.NagashiJiku.HeikinTekichuRitsuKeisu2, "c");
    EXPECT_EQ(r.NagashiAite.RuleNumOrder1, "d");
    EXPECT_EQ(r.Box.HeikinTekichuRitsuKeisu2, "e");
    EXPECT_EQ(r.Frm1.RuleNumOrder1, "g");
    EXPECT_EQ(r.Frm3.HeikinTekichuRitsuKeisu2, "h");
    EXPECT_FALSE(r.NagashiMulti);
    EXPECT_EQ(r.TsuJo.RuleNumOrder1, "i");
    EXPECT_EQ(r.TsuJo.RitsuKubun, 2);
    EXPECT_EQ(r.TsuJo.TanshoKitaichi1, "");
    EXPECT_EQ(r.TsuJo.HeikinTekichuRitsuKeisu2, "k");
}

TEST_F(AutoHandleJoken, ShortLinesTakeTheirDefaultsAndWriteAllFields) {
    // Stale values go in first. 131 fields end at number 130, just before the account in field
    // 131, and the read must replace both values instead of leaving what an earlier condition had.
    j.Rec.PatNo = 9;
    j.Rec.HyoukachiRange = true;
    j.SetJokenLine(Line(Fields({}, 131)));
    EXPECT_EQ(j.Rec.PatNo, 3);  // the selected account
    EXPECT_FALSE(j.Rec.HyoukachiRange);
    EXPECT_EQ(j.Rec.Hyoukachi1, "");
    // An absent field 135 gives formula 0 and leaves the flag false, while the empty one further
    // down takes Config's 4 and raises it. The two must stay apart, because the list reports a
    // rewrite for the filled case and not for a short line.
    EXPECT_EQ(j.Rec.TanshoRitsuKeisan, 0);
    EXPECT_EQ(j.Rec.NagashiJiku.RuleNumOrder2, "");
    EXPECT_EQ(j.Rec.TsuJo, TTaishoBaRule{});
    EXPECT_FALSE(j.TanshoRitsuKeisanFilled);
    std::string out;
    j.GetJokenLine(out);
    EXPECT_EQ(SplitCommaText(out).size(), 153u);

    j.SetJokenLine(Line(Fields({{135, ""}})));
    EXPECT_EQ(j.Rec.TanshoRitsuKeisan, 4);
    EXPECT_TRUE(j.TanshoRitsuKeisanFilled);
    j.SetJokenLine(Line(Fields()));
    EXPECT_TRUE(j.TanshoRitsuKeisanFilled);  // never reset

    // Cut inside a group: the fields it has are read, the rest cleared.
    j.SetJokenLine(Line(Fields({{146, "x"}, {138, "2"}}, 150)));
    // With 150 fields the last number is 149, so TsuJo gets 145 to 149 and loses its average flag
    // at 150 and the two factors at 151 and 152.
    EXPECT_EQ(j.Rec.TsuJo.RuleNumOrder2, "x");
    EXPECT_FALSE(j.Rec.TsuJo.HeikinTekichuRitsu);
    EXPECT_EQ(j.Rec.TsuJo.HeikinTekichuRitsuKeisu2, "");
    j.SetJokenLine(Line(Fields({{138, "2"}}, 139)));
    EXPECT_EQ(j.Rec.TekichuRitsuGokeiTHTR1, "2");
    EXPECT_EQ(j.Rec.TekichuRitsuGokeiTHTR2, "");

    // 129 fields are the shortest line accepted, one more than the 128 refused in the next test.
    // The upper amount and its kind, fields 129 and 130, then come out empty and 0.
    j.SetJokenLine(Line(Fields({}, 129)));
    EXPECT_EQ(j.Rec.JogenKingaku, "");
    EXPECT_EQ(j.Rec.JogenKingakuKubun, 0);
}

TEST_F(AutoHandleJoken, LinesThatAreNoWholeConditionRaiseAndChangeNothing) {
    j.SetJokenLine(Line(Fields({{6, "1800"}})));
    const _AutoHandleJokenRec before = j.Rec;
    // A blank line would otherwise repeat the condition read before it.
    const std::string whole = Line(Fields());
    // The NUL characters are added as single characters, because a literal holding one would end
    // there when turned into a string. The cases are empty and blank text, control characters, a
    // NUL before and behind a whole line, and a line one field too short.
    for (const std::string& line : {std::string(), std::string("   "), std::string("\t\x01\x1f"),
                                    std::string(1, '\0') + whole, whole + '\0' + ",x",
                                    Line(Fields({}, 128))}) {
        SCOPED_TRACE(::testing::PrintToString(line.substr(0, 12)));
        EXPECT_THROW(j.SetJokenLine(line), ERangeError);
        EXPECT_EQ(j.Rec, before);
    }
    // A number that does not fit its field raises, unlike a text that is no number, which reads as
    // 0. 300 is above 255, 65536 is one above the highest 16-bit value, and -1 has no unsigned
    // form.
    for (auto [field, text] : std::vector<std::pair<int, const char*>>{{4, "300"}, {14, "65536"}, {12, "-1"}}) {
        SCOPED_TRACE(field);
        EXPECT_THROW(j.SetJokenLine(Line(Fields({{field, text}}))), ERangeError);
        EXPECT_EQ(j.Rec, before);
    }
    j.SetJokenLine(Line(Fields({{14, "65535"}})));
    EXPECT_EQ(j.Rec.JokenCode, 65535);
}

TEST_F(AutoHandleJoken, CommaTextOfTheLine) {
    std::vector<std::string> f = Fields();
    std::string line = Line(f);
    // An unquoted blank ends a field; a trailing comma adds one more.
    std::string withBlank = line;
    // Positions 0 to 2 hold the text res. With a blank inside it the line splits into 154 fields
    // and everything behind moves up one number; "0105" lands in field 4, where it is still
    // accepted.
    withBlank.replace(0, 3, "r s");
    j.SetJokenLine(withBlank);
    EXPECT_EQ(j.Rec.Reserved, "r");
    EXPECT_EQ(SplitCommaText(line + ",").size(), 154u);
    j.SetJokenLine(line + ",");
    std::string out;
    j.GetJokenLine(out);
    EXPECT_EQ(out, line);
}

TEST_F(AutoHandleJoken, ClearKeepsWhatTheEditorDoesNotFill) {
    j.SetJokenLine(Line(Fields({{44, "2"}, {130, "1"}, {45, "jiku"}})));
    j.Clear();
    const _AutoHandleJokenRec& r = j.Rec;
    EXPECT_EQ(r.Reserved, "res");
    EXPECT_EQ(r.JoList, "0105");
    EXPECT_EQ(r.Hoshiki, 2);
    EXPECT_EQ(r.JogenKingakuKubun, 1);
    EXPECT_EQ(r.NagashiJiku.RuleNumOrder1, "jiku");
    EXPECT_FALSE(r.Enabled);
    EXPECT_EQ(r.Kyori1, "");
    EXPECT_EQ(r.Kakeshiki, 0);
    EXPECT_EQ(r.TekichuRitsuGensanKeisu.Raw, 0);
    // Two fields do not fall back to zero or empty: HoseiNyuryoku becomes true, and the account
    // becomes the slot 3 selected in Config.
    EXPECT_TRUE(r.HoseiNyuryoku);
    EXPECT_EQ(r.PatNo, 3);
    EXPECT_EQ(r.Hyoukachi2, "");
    EXPECT_EQ(r.KitaichiGokei2, "");

    j.ClearTaishoBa();
    EXPECT_EQ(j.Rec.NagashiJiku, TTaishoBaRule{});
    EXPECT_EQ(j.Rec.Frm3, TTaishoBaRule{});
    EXPECT_EQ(j.Rec.Hoshiki, 2);
    j.ClearJoList();
    EXPECT_EQ(j.Rec.JoList, "0");
}

TEST_F(AutoHandleJoken, CourseLists) {
    std::string out;
    TAutoHandleJoken::GetDefaultJoList(3, "0", out);
    // Thirty digits make 15 courses, the count that IsAllJo expects for area 3 below. For areas 4
    // and 0 the result here is the second argument unchanged.
    EXPECT_EQ(out, "303536424344454647485051545583");
    TAutoHandleJoken::GetDefaultJoList(4, "0", out);
    EXPECT_EQ(out, "0");
    TAutoHandleJoken::GetDefaultJoList(0, "0105", out);
    EXPECT_EQ(out, "0105");
    for (auto [area, count, all] : std::vector<std::tuple<int, int, bool>>{
             {0, 10, true}, {0, 9, false}, {1, 4, true}, {2, 11, true}, {3, 15, true}, {3, 11, false}, {4, 0, false}})
        EXPECT_EQ(TAutoHandleJoken::IsAllJo(area, count), all) << area << "/" << count;
}

TEST_F(AutoHandleJoken, CalcRange) {
    _AutoHandleJokenRec& r = j.Rec;
    // A single distance means exactly that distance, 1600 to 1600, while a single rate is a lower
    // bound under the open top 101. A text that is no number leaves its pair fully open, here 0 to
    // 99.
    r.Kyori1 = "1600";
    r.JusokuRitsu1 = "80";
    r.Tosu1 = "abc";
    r.RaceNo1 = "abc";
    j.CalcRange();
    EXPECT_EQ(j.KyoriFrom, 1600);
    EXPECT_EQ(j.KyoriTo, 1600);
    EXPECT_EQ(j.JusokuRitsuFrom, 80);
    EXPECT_EQ(j.JusokuRitsuTo, 101);
    EXPECT_EQ(j.TosuFrom, 0);
    EXPECT_EQ(j.TosuTo, 99);
    EXPECT_EQ(j.RaceNoFrom, 0);
    EXPECT_EQ(j.RaceNoTo, 99);

    r.KyoriRange = true;
    r.Kyori2 = "";
    r.JusokuRitsuRange = true;
    r.JusokuRitsu2 = "90";
    j.CalcRange();
    EXPECT_EQ(j.KyoriTo, 9999);
    EXPECT_EQ(j.JusokuRitsuTo, 90);

    // 300 is a number but too large for this bound, so it raises where "abc" above passed as open.
    // The record keeps the field as text, so a caller has to expect ERangeError here even after
    // the line itself was read.
    r.Tosu1 = "300";
    EXPECT_THROW(j.CalcRange(), ERangeError);
}

TEST_F(AutoHandleJoken, Predicates) {
    _AutoHandleJokenRec& r = j.Rec;
    EXPECT_FALSE(j.MatchOdds(0));
    EXPECT_TRUE(j.MatchOdds(0.1));
    r.OddsRange = true;
    r.Odds1 = "1.5";
    r.Odds2 = "10.2";
    EXPECT_TRUE(j.MatchOdds(10.2));
    EXPECT_TRUE(j.MatchOdds(1.5));
    EXPECT_TRUE(j.MatchOdds(0.1 + 1.4));  // 1.4999999999999998
    EXPECT_FALSE(j.MatchOdds(10.3));

    r.TekichuRitsuRange = true;
    r.TekichuRitsu1 = "10";
    r.TekichuRitsu2 = "20";
    // Rates use a half-open range, where 10 to 20 takes 10 but not 20. The odds above include both
    // ends and forgive binary rounding, so 0.1 + 1.4, just below 1.5, still matches. Swapping the
    // two rules would change which horses qualify at a bound.
    EXPECT_TRUE(j.MatchTekichuRitsu(10));
    EXPECT_FALSE(j.MatchTekichuRitsu(20));
    EXPECT_FALSE(j.MatchTekichuRitsu(9.99));
    r.TekichuRitsu2 = "abc";  // counts as empty: 999
    EXPECT_TRUE(j.MatchTekichuRitsu(998));
    EXPECT_FALSE(j.MatchTekichuRitsu(999));

    r.TekichuRitsuGokeiTHTRRange = true;
    // With nothing entered the top is 55 for a second argument of 1, and 55 itself is outside. The
    // second argument scales the lower bound: 2 × 10 gives 20, so 19 fails and 20 passes.
    EXPECT_TRUE(j.MatchTekichuRitsuGokeiTHTR(54.9, 1));
    EXPECT_FALSE(j.MatchTekichuRitsuGokeiTHTR(55, 1));
    r.TekichuRitsuGokeiTHTR1 = "2";
    EXPECT_FALSE(j.MatchTekichuRitsuGokeiTHTR(19, 10));
    EXPECT_TRUE(j.MatchTekichuRitsuGokeiTHTR(20, 10));

    EXPECT_TRUE(j.MatchHyoukachi(-9999));
    EXPECT_FALSE(j.MatchHyoukachi(-10000));
    r.HyoukachiRange = true;
    EXPECT_FALSE(j.MatchHyoukachi(99999));

    r.HeikinTekichuRitsuKeisu1 = "1.2";
    EXPECT_FALSE(j.MatchHeikinTekichuRitsu(11.9, 10));
    EXPECT_TRUE(j.MatchHeikinTekichuRitsu(12, 10));
    r.KitaichiGokeiRange = true;
    r.KitaichiGokei2 = "5";
    EXPECT_FALSE(j.MatchKitaichiGokei(5));
    EXPECT_TRUE(j.MatchKitaichi(0));
    EXPECT_TRUE(j.MatchTekichuRitsuGokei(998.9));
}

TEST_F(AutoHandleJoken, ClassNames) {
    std::string out;
    for (auto [in, want] : std::vector<std::pair<std::string, std::string>>{
             {"５００万円以下", "１勝クラス"}, {"１０００万円以下", "２勝クラス"}, {"１６００万円以下", "３勝クラス"},
             {"オープン", "オープン"}}) {
        TAutoHandleJoken::GetClassName(in, out);
        EXPECT_EQ(out, want);
    }
}

// The target-horse dialog's store, with the condition as its target: the
// method and the groups it takes land in their fields and travel in the line.
TEST_F(AutoHandleJoken, TheTargetHorseDialogStoresThroughTheTarget) {
    auto group = [](const char* rank, uint8_t kubun, const char* kitaichi) {
        TTaishoBaGroup g;
        g.RankFrom = rank;
        g.RankTo = "5";
        g.RitsuKubun = kubun;
        g.RitsuFrom = "10";
        g.Heikin = true;
        g.KeisuFrom = "1.5";
        g.KitaichiFrom = kitaichi;
        return g;
    };
    // All groups are filled at once with differing contents, although a method takes only some of
    // them. A group copied in error then shows in the comparison of the whole record.
    TTaishoBaSetting s;
    s.TsuJo = group("1", 0, "");
    s.Jiku = group("1", 1, "80");
    s.Aite = group("2", 2, "90");
    s.Box = group("3", 0, "70");
    s.Frm = {group("1", 0, "60"), group("2", 1, ""), group("3", 2, "50")};
    s.NagashiMulti = true;
    // The values are positional, so their order has to follow the members of TTaishoBaRule. With
    // kitaichi false the expected-value bounds are dropped, as for TsuJo, which has no fields for
    // them in the line.
    auto rule = [](const TTaishoBaGroup& g, bool kitaichi) {
        return TTaishoBaRule{g.RankFrom, g.RankTo, g.RitsuKubun, g.RitsuFrom, g.RitsuTo,
                             kitaichi ? g.KitaichiFrom : "", kitaichi ? g.KitaichiTo : "", g.Heikin,
                             g.KeisuFrom, g.KeisuTo};
    };
    struct TCase {
        uint8_t Kakeshiki, Hoshiki;
        std::function<void(_AutoHandleJokenRec&)> Expect;
    };
    const TCase cases[] = {
        {1, 0, [&](_AutoHandleJokenRec& r) { r.TsuJo = rule(s.TsuJo, false); }},
        {8, 1,
         [&](_AutoHandleJokenRec& r) {
             r.NagashiJiku = rule(s.Jiku, true);
             r.NagashiAite = rule(s.Aite, true);
             r.NagashiMulti = true;
         }},
        {4, 2, [&](_AutoHandleJokenRec& r) { r.Box = rule(s.Box, true); }},
        // Leg 3 too, whatever the bet type.
        {4, 3,
         [&](_AutoHandleJokenRec& r) {
             r.Frm1 = rule(s.Frm[0], true);
             r.Frm2 = rule(s.Frm[1], true);
             r.Frm3 = rule(s.Frm[2], true);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Hoshiki));
        TAutoHandleJoken j;
        j.Rec.Box = rule(s.Box, true);  // what an earlier method left is cleared
        SetAutoJokenTarget(&j);
        ASSERT_EQ(StoreTaishoBa(s, c.Kakeshiki, c.Hoshiki, nullptr, AutoJokenTarget(), nullptr), TaishoBaOk);
        SetAutoJokenTarget(nullptr);
        // The whole record is compared with a new one plus the expected changes, so a store that
        // touches another field fails too. The Box rule put in above must be gone unless the
        // method is 2.
        _AutoHandleJokenRec expected = TAutoHandleJoken().Rec;
        expected.Hoshiki = c.Hoshiki;
        c.Expect(expected);
        EXPECT_EQ(j.Rec, expected);
        std::string line;
        j.GetJokenLine(line);
        TAutoHandleJoken back;
        back.SetJokenLine(line);
        // After the trip through the line, only the method and its groups are compared, since
        // reading can fill in other fields, as it does with an open course list.
        const auto taishoBa = [](const _AutoHandleJokenRec& r) {
            return std::make_tuple(r.Hoshiki, r.TsuJo, r.NagashiJiku, r.NagashiAite, r.NagashiMulti, r.Box, r.Frm1,
                                   r.Frm2, r.Frm3);
        };
        EXPECT_EQ(taishoBa(back.Rec), taishoBa(j.Rec));
    }
    TAutoHandleJoken j;
    j.Rec.TohyoArea = 1;
    j.SetJoList("4243");
    EXPECT_EQ(j.JoList(), "4243");
    EXPECT_EQ(j.JoArea(), 1);
}

class AutoHandleRaceSql : public AutoHandleJoken {
protected:
    AutoHandleRaceSql() {
        path = Home.Dir() + "race.mdb";
        CreateDatabase(path, SchemaSql("race.mdb"));
        db.SetFileName(path);
        db.Open();
        // course, race, track, distance, kind, condition, weight, post time
        struct R { const char* jo; int no, track, kyori, shubetsu, joken, juryo; const char* time; };
        const R rows[] = {
            {"01", 1, 10, 1600, 11, 5, 1, "1000"},  {"01", 2, 23, 1800, 12, 10, 2, "1030"},
            {"05", 1, 29, 1600, 11, 5, 1, "0950"},  {"05", 3, 51, 3000, 18, 999, 3, "1100"},
            {"06", 1, 22, 1200, 11, 703, 1, "1000"}, {"01", 4, 10, 1600, 11, 5, 1, "1200"},
        };
        for (const R& r : rows) {
            TStatement ins(db,
                           "INSERT INTO レース詳細 (開催年月日, 競馬場コード, レース番号, トラックコード, 距離, "
                           "競走種別コード, 競走条件コード最若年条件, 重量種別コード, 発走時刻) VALUES "
                           "(:d, :jo, :no, :tr, :ky, :sh, :jk, :jr, :t)");
            // Race 4 goes on the next day. Apart from its number and post time it equals race 1 of
            // the same course, so it would turn up in several results if the date filter were
            // lost.
            ins.SetParam("d", r.no == 4 ? EncodeDate(2026, 12, 20) : Day);
            ins.SetParam("jo", r.jo);
            ins.SetParam("no", r.no);
            ins.SetParam("tr", r.track);
            ins.SetParam("ky", r.kyori);
            ins.SetParam("sh", r.shubetsu);
            ins.SetParam("jk", r.joken);
            ins.SetParam("jr", r.juryo);
            ins.SetParam("t", r.time);
            ins.ExecSQL();
        }
    }
    // "course-race" of the rows the condition selects, in query order.
    std::string Races() {
        TStatement st(db);
        j.GetRaceSql(st, Day);
        std::string out;
        while (st.Step())
            out += (out.empty() ? "" : " ") + st.GetString(st.ColumnIndex("競馬場コード")) + "-" +
                   std::to_string(st.GetInteger(st.ColumnIndex("レース番号")));
        return out;
    }
    TDateTime Day = EncodeDate(2026, 12, 19);
    std::string path;
    TDatabase db;
};

TEST_F(AutoHandleRaceSql, FiltersAndOrder) {
    j.Rec.JoList = "";
    // An empty list sets no course filter. The order is by post time, 0950 to 1100, and the two
    // races at 1000 come by course, 01 before 06.
    EXPECT_EQ(Races(), "05-1 01-1 06-1 01-2 05-3");
    // The list names course 01 twice; the repeated code must not add a second parameter to the
    // query.
    j.Rec.JoList = "0101";
    TStatement st(db);
    j.GetRaceSql(st, Day);
    EXPECT_EQ(st.SQL().find(":Jo1"), std::string::npos);
    EXPECT_EQ(Races(), "01-1 01-2");
    j.Rec.JoList = "0501";
    EXPECT_EQ(Races(), "05-1 01-1 01-2 05-3");

    struct Case { uint8_t track; const char* races; };
    j.Rec.JoList = "";
    // Kind 1 takes the track codes 10 and 22, kind 2 takes 23 and 29, and kind 3 takes 51. The
    // value is streamed as int because a uint8_t would print as a character.
    for (Case c : {Case{1, "01-1 06-1"}, Case{2, "05-1 01-2"}, Case{3, "05-3"}}) {
        j.Rec.Track = c.track;
        EXPECT_EQ(Races(), c.races) << int(c.track);
    }
    j.Rec.Track = 0;
    j.Rec.Kyori1 = "1600";
    EXPECT_EQ(Races(), "05-1 01-1");
    j.Rec.Kyori1 = "";
    j.Rec.ShubetsuCode = 11;
    EXPECT_EQ(Races(), "05-1 01-1 06-1");
    j.Rec.JokenCode = 703;
    EXPECT_EQ(Races(), "06-1");
    j.Rec.JokenCode = 0;
    j.Rec.ShubetsuCode = 0;
    j.Rec.JuryoCode = 2;
    EXPECT_EQ(Races(), "01-2");
    j.Rec.JuryoCode = 0;
    j.Rec.RaceNo1 = "2";
    j.Rec.RaceNo2 = "3";
    EXPECT_EQ(Races(), "01-2 05-3");
    // Outside values never become text of the query.
    j.Rec.JoList = "0'";
    EXPECT_EQ(Races(), "");
}

}  // namespace

namespace {

// Condition lines come from files a person may have edited: a corrupted line
// is refused with a range error or read, and what is read builds a line that
// reads back to the same record.
TEST_F(AutoHandleJoken, CorruptedLinesAreRefusedOrReadStably) {
    std::vector<std::string> f = Fields({{6, "1600"}, {13, "a \"b\""}, {126, "0.25"}, {112, "1.5"}});
    const std::string good = Line(f);
    Mutator mutate(20261217);
    int read = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string line = mutate(good);
        try {
            j.SetJokenLine(line);
        } catch (const ERangeError&) {
            continue;
        }
        ++read;
        // The second read is compared by record, not by text, because writing may shorten a value,
        // as 0.50 becomes 0.5. A field that is not stable would change the condition with each
        // load and save.
        const _AutoHandleJokenRec first = j.Rec;
        std::string out;
        j.GetJokenLine(out);
        j.SetJokenLine(out);
        ASSERT_EQ(j.Rec, first) << line;
        try {
            // A bound kept as text can still be out of range here, so ERangeError is allowed;
            // another exception fails the test.
            j.CalcRange();
        } catch (const ERangeError&) {
        }
        (void)j.MatchOdds(1.5);
    }
    EXPECT_GT(read, 1000);
}

}  // namespace
