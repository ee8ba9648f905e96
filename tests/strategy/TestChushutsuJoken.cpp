/*
 * Checks the extraction conditions at three points: the predicates that test a value against a
 * row's bounds, the range check over a whole set of conditions, and the check of a single field's
 * text. Each test walks a table of cases and names the failing one in its output. Predicate cases
 * pair a set of condition values with a small function object, and the loop builds a fresh
 * TChushutsuJoken from the values and hands it over. The range check reports through a message box
 * and a focus field, so it runs on the UI fixture, while the other two need no fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "strategy/ClassChushutsuJoken.h"

namespace {

using ChushutsuJoken = TUiClockFixture;

// Bounds are texts, as typed into the fields. With range false the upper text is ignored, even
// when it is filled in.
TJokenBounds Bounds(const char* lower, const char* upper, bool range) { return {lower, upper, range}; }

// Every range box ticked, every field empty.
TChushutsuJokenValues AllRangesEmpty() {
    // A ticked box with an empty upper field makes each predicate fall back to its own top value.
    // These differ: 999 for the hit rate, 999999 for the expected value and 99999 for the
    // evaluation, all exclusive, but 99999999 inclusive for odds given as a number and 999999
    // inclusive for odds given as text.
    TChushutsuJokenValues v;
    for (int i = 0; i < JokenRowCount; ++i) v.Row(static_cast<TJokenRow>(i)).Range = true;
    return v;
}

using TPredicate = std::function<bool(const TChushutsuJoken&)>;

// Binds the value under test now and takes the conditions later, so a table row can hold both the
// call and its argument. Everything is captured by value because the function object outlives the
// factory call.
TPredicate TekichuRitsu(double x) { return [=](const TChushutsuJoken& j) { return j.MatchTekichuRitsu(x); }; }
// The average comes first, then the rate to test. The bounds are the factors times this average.
TPredicate Heikin(double avg, double x) {
    return [=](const TChushutsuJoken& j) { return j.MatchHeikinTekichuRitsu(avg, x); };
}
TPredicate Kitaichi(double x) { return [=](const TChushutsuJoken& j) { return j.MatchKitaichi(x); }; }
TPredicate Hyoukachi(double x) { return [=](const TChushutsuJoken& j) { return j.MatchHyoukachi(x); }; }
TPredicate Odds(double x) { return [=](const TChushutsuJoken& j) { return j.MatchOdds(x); }; }
TPredicate Gokei(double x) { return [=](const TChushutsuJoken& j) { return j.MatchTekichuRitsuGokei(x); }; }
TPredicate THTR(double avg, double x) {
    return [=](const TChushutsuJoken& j) { return j.MatchTekichuRitsuGokeiTHTR(avg, x); };
}
TPredicate KitaichiGokei(double x) { return [=](const TChushutsuJoken& j) { return j.MatchKitaichiGokei(x); }; }
// The text forms take strings and have rules of their own for empty and unparsable input, so they
// get separate factories.
TPredicate KitaichiText(std::string t) {
    return [=](const TChushutsuJoken& j) { return j.MatchKitaichiText(t); };
}
TPredicate HyoukachiText(std::string t) {
    return [=](const TChushutsuJoken& j) { return j.MatchHyoukachiText(t); };
}
TPredicate OddsText(std::string t) { return [=](const TChushutsuJoken& j) { return j.MatchOddsText(t); }; }

}  // namespace

TEST(ChushutsuJokenPredicates, Table) {
    // No row filled and no box ticked. The lower defaults still apply: a rate of -0.1, an
    // evaluation of -9999.5 and odds of 0 are refused, while there is no upper limit.
    TChushutsuJokenValues empty;

    TChushutsuJokenValues odds10;
    // Equal bounds leave exactly one value for odds, because their upper bound is inclusive.
    // Values are compared in four decimals: 10.00001 counts as 10 and passes, 10.0001 does not.
    odds10.Odds = Bounds("10", "10", true);

    TChushutsuJokenValues rate125;
    rate125.TekichuRitsu = Bounds("12.5", "", false);
    TChushutsuJokenValues rate10to125;
    // The upper bound of a rate is exclusive, so 12.4 passes and 12.5 does not, although 12.5
    // passes as a lower bound above.
    rate10to125.TekichuRitsu = Bounds("10", "12.5", true);

    TChushutsuJokenValues hiddenHyoukachi;
    hiddenHyoukachi.Hyoukachi = Bounds("50", "60", true);
    // The bounds stay filled in while the row is hidden. Both forms must then pass anything, even
    // -1e9 or the text abc. The copy below differs in visibility alone, so it shows that the
    // switch makes the difference.
    hiddenHyoukachi.HyoukachiVisible = false;
    TChushutsuJokenValues shownHyoukachi = hiddenHyoukachi;
    shownHyoukachi.HyoukachiVisible = true;

    TChushutsuJokenValues factors;
    // With an average of 10 the factors 1.5 and 2 give the range 15 to 20: 15 passes, 14.9 and 20
    // fail. An average of 0 shrinks the range to 0 up to but not including 0, which nothing can
    // meet.
    factors.HeikinTekichuRitsu = Bounds("1.5", "2", true);
    factors.TekichuRitsuGokeiTHTR = Bounds("1.5", "2", true);
    TChushutsuJokenValues factorsLowerOnly;
    // The upper factor 2 is filled in but its box is not ticked, so a rate of 20 on an average of
    // 10 passes. On an average of 0 the lower bound is 0, and a rate of 0 meets it.
    factorsLowerOnly.HeikinTekichuRitsu = Bounds("1.5", "2", false);
    factorsLowerOnly.TekichuRitsuGokeiTHTR = Bounds("1.5", "2", false);

    TChushutsuJokenValues texts;
    // The bounds lie one step of the fourth decimal apart and the upper one is exclusive, so
    // 12.3456 is the single text value that passes.
    texts.Kitaichi = Bounds("12.3456", "12.3457", true);
    // An empty text counts as 0. That lies above this negative bound and passes, whereas the
    // positive lower bounds of the expected value and the odds refuse it.
    texts.Hyoukachi = Bounds("-12.3456", "", false);
    texts.Odds = Bounds("12.3456", "", false);

    TChushutsuJokenValues pointOne;  // binary noise must not tip the odds bounds
    // 0.1 + 0.2 is slightly more than 0.3 in binary. At four decimals both are 0.3000, so the sum
    // still meets the inclusive upper bound.
    pointOne.Odds = Bounds("0.3", "0.3", true);

    TChushutsuJokenValues illFormed;  // not numbers: the defaults apply
    // A minus sign is not accepted for a rate, so -5 is replaced by the default upper bound and
    // 998 passes.
    illFormed.TekichuRitsu = Bounds("1.2.3", "-5", true);
    illFormed.Kitaichi = Bounds(".", "12a", true);
    illFormed.Odds = Bounds("--1", "", false);
    // The evaluation does accept a minus sign, and blanks around a number are ignored: -5 is the
    // lower bound and 7 the exclusive upper one. Had the blanks made the text ill-formed, 7 would
    // pass under the default.
    illFormed.Hyoukachi = Bounds("-5", " 7 ", true);

    struct Case {
        const char* Name;
        // A reference, so the named sets above are not copied. The AllRangesEmpty() temporaries in
        // the table stay alive as long as the array because Case is an aggregate initialised with
        // braces. Giving Case a constructor would end that and leave the references dangling.
        const TChushutsuJokenValues& Values;
        TPredicate Predicate;
        bool Pass;
    } cases[] = {
        // All fields empty, no range box ticked.
        {"empty rate 0", empty, TekichuRitsu(0), true},
        {"empty rate 100", empty, TekichuRitsu(100), true},
        {"empty rate 5000", empty, TekichuRitsu(5000), true},
        {"empty rate -0.1", empty, TekichuRitsu(-0.1), false},
        {"empty factor", empty, Heikin(7.5, 0), true},
        {"empty expected 0", empty, Kitaichi(0), true},
        {"empty expected 1e7", empty, Kitaichi(1e7), true},
        {"empty evaluation -9999", empty, Hyoukachi(-9999), true},
        {"empty evaluation 1e6", empty, Hyoukachi(1e6), true},
        {"empty evaluation -9999.5", empty, Hyoukachi(-9999.5), false},
        {"empty odds 0", empty, Odds(0), false},
        {"empty odds 1", empty, Odds(1), true},
        {"empty odds 1e9", empty, Odds(1e9), true},
        {"empty sum", empty, Gokei(250), true},
        {"empty factor sum", empty, THTR(20, 0), true},
        {"empty expected sum", empty, KitaichiGokei(0), true},
        {"empty expected text", empty, KitaichiText("0"), true},
        {"empty evaluation text", empty, HyoukachiText("-9999"), true},
        {"empty odds text empty", empty, OddsText(""), false},
        {"empty odds text 0.0", empty, OddsText("0.0"), false},
        {"empty odds text 1.5", empty, OddsText("1.5"), true},
        // Ticked boxes with empty upper fields: each predicate's own default.
        {"range rate 998.9", AllRangesEmpty(), TekichuRitsu(998.9), true},
        {"range rate 999", AllRangesEmpty(), TekichuRitsu(999), false},
        {"range factor", AllRangesEmpty(), Heikin(1, 999998), true},
        {"range factor top", AllRangesEmpty(), Heikin(1, 999999), false},
        {"range expected", AllRangesEmpty(), Kitaichi(999999), false},
        {"range evaluation", AllRangesEmpty(), Hyoukachi(99998.9), true},
        {"range evaluation top", AllRangesEmpty(), Hyoukachi(99999), false},
        {"range odds top", AllRangesEmpty(), Odds(99999999), true},
        {"range odds above", AllRangesEmpty(), Odds(99999999.0001), false},
        {"range odds text top", AllRangesEmpty(), OddsText("999999"), true},
        {"range odds text above", AllRangesEmpty(), OddsText("999999.0001"), false},
        {"range sum", AllRangesEmpty(), Gokei(999), false},
        {"range factor sum", AllRangesEmpty(), THTR(1, 998), true},
        {"range factor sum top", AllRangesEmpty(), THTR(1, 999), false},
        {"range expected sum", AllRangesEmpty(), KitaichiGokei(999998), true},
        {"range expected text", AllRangesEmpty(), KitaichiText("999999"), false},
        {"range evaluation text", AllRangesEmpty(), HyoukachiText("99999"), false},
        // Odds 10 to 10: the upper bound is inclusive, in four decimals.
        {"odds 10", odds10, Odds(10), true},
        {"odds 10.00001", odds10, Odds(10.00001), true},
        {"odds 10.0001", odds10, Odds(10.0001), false},
        {"odds 9.9999", odds10, Odds(9.9999), false},
        {"odds text 10", odds10, OddsText("10.0"), true},
        {"odds text 10.0001", odds10, OddsText("10.0001"), false},
        {"odds 0.1 + 0.2", pointOne, Odds(0.1 + 0.2), true},
        // Hit rate 12.5: lower bound inclusive, upper exclusive.
        {"rate 12.5 from 12.5", rate125, TekichuRitsu(12.5), true},
        {"rate 12.4 from 12.5", rate125, TekichuRitsu(12.4), false},
        {"rate 12.5 in 10-12.5", rate10to125, TekichuRitsu(12.5), false},
        {"rate 12.4 in 10-12.5", rate10to125, TekichuRitsu(12.4), true},
        {"rate 10 in 10-12.5", rate10to125, TekichuRitsu(10), true},
        // A hidden evaluation row passes everything.
        {"hidden evaluation", hiddenHyoukachi, Hyoukachi(-1e9), true},
        {"hidden evaluation text", hiddenHyoukachi, HyoukachiText("abc"), true},
        {"shown evaluation 55", shownHyoukachi, Hyoukachi(55), true},
        {"shown evaluation 60", shownHyoukachi, Hyoukachi(60), false},
        {"shown evaluation text", shownHyoukachi, HyoukachiText("49.9999"), false},
        // Factor forms: bounds are factor x average.
        {"factor 15 of 10", factors, Heikin(10, 15), true},
        {"factor 20 of 10", factors, Heikin(10, 20), false},
        {"factor 14.9 of 10", factors, Heikin(10, 14.9), false},
        {"factor sum 19.9 of 10", factors, THTR(10, 19.9), true},
        {"factor average 0", factors, Heikin(0, 0), false},
        {"factor average 0 rate 5", factors, Heikin(0, 5), false},
        {"factor sum average 0", factors, THTR(0, 0), false},
        {"factor lower only average 0", factorsLowerOnly, Heikin(0, 0), true},
        {"factor lower only 20 of 10", factorsLowerOnly, Heikin(10, 20), true},
        {"factor sum lower only", factorsLowerOnly, THTR(0, 0), true},
        // Text forms in four decimals; empty or unparsable texts are 0.
        {"text expected 12.3456", texts, KitaichiText("12.3456"), true},
        {"text expected 12.3457", texts, KitaichiText("12.3457"), false},
        {"text expected 12.3455", texts, KitaichiText("12.3455"), false},
        {"text expected empty", texts, KitaichiText(""), false},
        {"text expected unparsable", texts, KitaichiText("12.3.4"), false},
        {"text evaluation -12.3456", texts, HyoukachiText("-12.3456"), true},
        {"text evaluation -12.3457", texts, HyoukachiText("-12.3457"), false},
        {"text evaluation empty", texts, HyoukachiText(""), true},
        {"text odds 12.3456", texts, OddsText("12.3456"), true},
        {"text odds 12.3455", texts, OddsText("12.3455"), false},
        {"text odds empty", texts, OddsText(""), false},
        {"text odds unparsable", texts, OddsText("*"), false},
        // Fields that are not numbers take the defaults.
        {"ill-formed rate lower", illFormed, TekichuRitsu(0), true},
        {"ill-formed rate upper", illFormed, TekichuRitsu(998), true},
        {"ill-formed expected", illFormed, Kitaichi(0), true},
        {"ill-formed odds", illFormed, Odds(0.5), true},
        {"evaluation minus", illFormed, Hyoukachi(-5), true},
        {"evaluation below minus", illFormed, Hyoukachi(-5.1), false},
        {"evaluation blanks", illFormed, Hyoukachi(7), false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no case can influence the next.
        TChushutsuJoken joken(c.Values);
        EXPECT_EQ(c.Predicate(joken), c.Pass) << c.Name;
    }
}

// A range is refused when nothing could pass it. For rows with an exclusive upper bound that
// includes equal bounds, such as 100 to 100; for odds 10 to 10 is fine and 11 to 10 is not. Empty
// fields take their defaults first: an evaluation from empty to -9999 starts at -9999 and is
// refused. Unticked rows are accepted whatever they hold.
TEST_F(ChushutsuJoken, CheckRangeStepsMessagesAndFocus) {
    // Starts from default values and lets the case change them, so the rows it does not mention
    // cannot cause the message.
    auto with = [](std::function<void(TChushutsuJokenValues&)> set) {
        TChushutsuJokenValues v;
        set(v);
        return v;
    };
    struct Case {
        const char* Name;
        TChushutsuJokenValues Values;
        const char* Message;  // nullptr: accepted
        // The first field of the refused row, or None when the set is accepted.
        TJokenField Focus;
    } cases[] = {
        {"empty", AllRangesEmpty(), nullptr, TJokenField::None},
        {"odds 10-10", with([](auto& v) { v.Odds = Bounds("10", "10", true); }), nullptr, TJokenField::None},
        {"odds 11-10", with([](auto& v) { v.Odds = Bounds("11", "10", true); }), "オッズの範囲指定が不正です",
         TJokenField::Odds1},
        {"odds above default", with([](auto& v) { v.Odds = Bounds("1000000", "", true); }),
         "オッズの範囲指定が不正です", TJokenField::Odds1},
        {"expected 100-100", with([](auto& v) { v.Kitaichi = Bounds("100", "100", true); }),
         "期待値の範囲指定が不正です", TJokenField::Kitaichi1},
        {"expected unticked", with([](auto& v) { v.Kitaichi = Bounds("100", "100", false); }), nullptr,
         TJokenField::None},
        {"rate 999 to default", with([](auto& v) { v.TekichuRitsu = Bounds("999", "", true); }), nullptr,
         TJokenField::None},
        {"rate 20-10", with([](auto& v) { v.TekichuRitsu = Bounds("20", "10", true); }),
         "的中率の範囲指定が不正です", TJokenField::TekichuRitsu1},
        {"rate 20-10 in factor form",
         with([](auto& v) {
             // The switch picks which of the two rate rows is checked. With the factor form on,
             // the reversed plain row is ignored; with it off, a reversed factor row is ignored in
             // the same way.
             v.TekichuRitsu = Bounds("20", "10", true);
             v.HeikinTekichuRitsuEnabled = true;
         }),
         nullptr, TJokenField::None},
        {"factor 2-1",
         with([](auto& v) {
             v.HeikinTekichuRitsu = Bounds("2", "1", true);
             v.HeikinTekichuRitsuEnabled = true;
         }),
         "平均的中率の範囲指定が不正です", TJokenField::HeikinTekichuRitsuKeisu1},
        {"factor 2-1 in plain form", with([](auto& v) { v.HeikinTekichuRitsu = Bounds("2", "1", true); }), nullptr,
         TJokenField::None},
        {"evaluation to -9999", with([](auto& v) { v.Hyoukachi = Bounds("", "-9999", true); }),
         "評価値の範囲指定が不正です", TJokenField::Hyoukachi1},
        {"evaluation -10 to -5", with([](auto& v) { v.Hyoukachi = Bounds("-10", "-5", true); }), nullptr,
         TJokenField::None},
        {"evaluation hidden is still checked",
         with([](auto& v) {
             // Visibility matters to the predicates but not here: a hidden row with equal bounds
             // is still refused.
             v.Hyoukachi = Bounds("5", "5", true);
             v.HyoukachiVisible = false;
         }),
         "評価値の範囲指定が不正です", TJokenField::Hyoukachi1},
        // Both sum rows are checked whatever their switch says.
        {"sum 50-50", with([](auto& v) { v.TekichuRitsuGokei = Bounds("50", "50", true); }),
         "的中率合計の範囲指定が不正です", TJokenField::TekichuRitsuGokei1},
        {"sum 50-50 in factor form",
         with([](auto& v) {
             // Unlike the two rate rows, the sum rows are both checked in either form, so the
             // switch does not save this one.
             v.TekichuRitsuGokei = Bounds("50", "50", true);
             v.TekichuRitsuGokeiTHTREnabled = true;
         }),
         "的中率合計の範囲指定が不正です", TJokenField::TekichuRitsuGokei1},
        {"factor sum 3-2 in plain form", with([](auto& v) { v.TekichuRitsuGokeiTHTR = Bounds("3", "2", true); }),
         "的中率合計（単平均的率指定）の範囲指定が不正です", TJokenField::TekichuRitsuGokeiTHTR1},
        {"expected sum 300-200", with([](auto& v) { v.KitaichiGokei = Bounds("300", "200", true); }),
         "期待値合計の範囲指定が不正です", TJokenField::KitaichiGokei1},
        // Two ill-formed ranges: the first step's message only.
        {"expected and odds",
         with([](auto& v) {
             // Both rows are reversed. The expected value is checked before the odds, so its
             // message and focus win although the odds are set first here.
             v.Odds = Bounds("5", "4", true);
             v.Kitaichi = Bounds("200", "100", true);
         }),
         "期待値の範囲指定が不正です", TJokenField::Kitaichi1},
    };
    for (const Case& c : cases) {
        Ui.Boxes.clear();
        // Preset to a field that no case expects. An accepted set must therefore write None
        // itself, and a CheckRange that left focus untouched would fail.
        TJokenField focus = TJokenField::Kitaichi2;
        int result = TChushutsuJoken(c.Values).CheckRange(focus);
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(focus, c.Focus);
        if (!c.Message) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(Ui.Boxes.empty());
            // The checks below need a box, and an accepted set has none.
            continue;
        }
        EXPECT_EQ(result, -900);
        // Exactly one box shows that the check stops at the first refused row. It is an ASSERT
        // because the lines below read Boxes[0].
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, c.Message);
        EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
        EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OK);
    }
}

// The check looks at one field on its own and returns a message or nullptr, without a box. For
// rates, sums and factor sums the second field may go one higher than the first: 100 and 101, 300
// and 301, 54 and 55. That leaves room for an exclusive upper bound that still includes the
// highest value.
TEST(ChushutsuJokenExitChecks, Table) {
    const char* rate = "的中率の値が不正です";
    // Odds below 1 are refused in both fields. Text that is not a number counts as 0, so 1.2.3 is
    // refused here but accepted as a rate. An empty field is skipped before any such conversion.
    const char* odds = "オッズの値が不正です";
    const char* sum = "的中率合計の値が不正です";
    struct Case {
        TJokenField Field;
        const char* Text;
        // nullptr means the text is accepted. The two factor sum fields have slightly different
        // wordings, so each is spelled out in its own row.
        const char* Message;
    } cases[] = {
        {TJokenField::TekichuRitsu1, "150", rate},
        {TJokenField::TekichuRitsu1, "100", nullptr},
        {TJokenField::TekichuRitsu1, "101", rate},
        {TJokenField::TekichuRitsu2, "101", nullptr},
        {TJokenField::TekichuRitsu2, "101.01", rate},
        {TJokenField::TekichuRitsu1, "1.2.3", nullptr},  // not a number: 0
        {TJokenField::Kitaichi1, "99999", nullptr},
        {TJokenField::Kitaichi2, "0", nullptr},
        {TJokenField::KitaichiGokei1, ".", nullptr},
        {TJokenField::Odds1, "0.5", odds},
        {TJokenField::Odds2, "0.5", odds},
        {TJokenField::Odds1, "1", nullptr},
        {TJokenField::Odds2, "", nullptr},  // empty fields are not checked
        {TJokenField::Odds1, "1.2.3", odds},
        {TJokenField::TekichuRitsuGokei1, "300", nullptr},
        {TJokenField::TekichuRitsuGokei1, "301", sum},
        {TJokenField::TekichuRitsuGokei2, "301", nullptr},
        {TJokenField::TekichuRitsuGokei2, "302", sum},
        {TJokenField::TekichuRitsuGokeiTHTR1, "54", nullptr},
        {TJokenField::TekichuRitsuGokeiTHTR1, "55", "的中率合計（単平均的率×ｎ指定）の値が不正です"},
        {TJokenField::TekichuRitsuGokeiTHTR2, "55", nullptr},
        {TJokenField::TekichuRitsuGokeiTHTR2, "56", "的中率合計（単勝平均的中率×ｎ指定）の値が不正です"},
        // No exit check on the evaluation and hit-rate factor fields.
        {TJokenField::Hyoukachi1, "-99999", nullptr},
        {TJokenField::HeikinTekichuRitsuKeisu1, "9999", nullptr},
    };
    for (const Case& c : cases) {
        const char* m = TChushutsuJoken::ExitCheckMessage(c.Field, c.Text);
        // Both sides become strings so that the texts are compared and not the pointers. The
        // nullptr test has to come first, since building a std::string from a null pointer is
        // undefined.
        EXPECT_EQ(std::string(m ? m : ""), std::string(c.Message ? c.Message : ""))
            << static_cast<int>(c.Field) << " " << c.Text;
    }
}
