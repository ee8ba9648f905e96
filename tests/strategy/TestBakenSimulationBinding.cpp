// The back-test conditions' binding table and its conversions between
// controls, settings and condition records, and the ten-minutes-before
// preview against the race object's own odds.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "../race/RaceTestSupport.h"
#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "strategy/UnitBakenSimulationBinding.h"

namespace {

const std::vector<TJokenBinding>& Table() { return SimulationJokenBindings(); }

// The lookup walks the table by field name. An unknown name records a failure but does not stop
// the test: index 0 comes back, so the checks that follow read the first binding and their own
// failures are then misleading.
size_t IndexOf(const std::string& field) {
    for (size_t i = 0; i < Table().size(); ++i)
        if (Table()[i].Field == field) return i;
    ADD_FAILURE() << "no binding " << field;
    return 0;
}

std::unique_ptr<TConfig> DefaultConfig() {
    auto c = std::make_unique<TConfig>();
    c->LoadDefaults();
    return c;
}

}  // namespace

// Bindings and record keys must match one to one. insert().second is false for a repeat, which
// catches a field or control bound twice, and the comparison of the two sets further down catches
// a key without a binding as well as a binding without a key.
TEST(BakenSimulationBinding, EveryConditionKeyIsBoundOnceToASettingsKey) {
    std::set<std::string> bound, controls;
    for (const TJokenBinding& b : Table()) {
        EXPECT_TRUE(bound.insert("SimulationJoken" + b.Field).second) << b.Field;
        EXPECT_TRUE(controls.insert(b.Control).second) << b.Control;
        EXPECT_NE(FindConfigKey(b.ConfigKey), nullptr) << b.ConfigKey;
    }
    std::set<std::string> keys;
    for (const TSimulationJoken::TKey& k : TSimulationJoken::Keys()) keys.insert(k.Name);
    EXPECT_EQ(bound, keys);
    // The irregular settings keys.
    EXPECT_EQ(Table()[IndexOf("TohyoAreaIndex")].ConfigKey, "SimulationJokenJRAFlagIndex");
    EXPECT_EQ(Table()[IndexOf("SisuKubun")].ConfigKey, "SelectSisuIndexSimulation");
    EXPECT_EQ(Table()[IndexOf("HeikinTekichuRitsuKeisu1")].ConfigKey, "SimulationJokenHeikinTekichuRitsuKeisu");
    EXPECT_EQ(Table()[IndexOf("OddsKubunIndex")].ConfigKey, "SimulationJokenOddsKubun");
    EXPECT_EQ(Table()[IndexOf("TekichuRitsuChoseiOptionIndex")].ConfigKey, "SimulationJokenTekichuRitsuChoseiOption");

    // Every value survives the settings and the record unchanged.
    auto config = DefaultConfig();
    TJokenControlValues values = JokenValuesFromConfig(*config);
    for (size_t i = 0; i < values.size(); ++i) {
        TJokenControlValue& v = values[i];
        // Each kind gets a value that its conversion gives back as typed: 12.5 is already in the
        // odds display format, and 0.25 fits into four decimals and is in its shortest form. The
        // boxes are flipped, so that one which is not carried over shows up. A new kind that holds
        // text needs its own case, as the default branch only sets Item.
        switch (Table()[i].Kind) {
            case TJokenBindKind::Text: v.Text = std::to_string(i); break;
            case TJokenBindKind::Sample: v.Text = "12.5"; break;
            case TJokenBindKind::Keisu: v.Text = "0.25"; break;
            case TJokenBindKind::Check: v.On = !v.On; break;
            case TJokenBindKind::Joken: v.Item = 4; break;
            case TJokenBindKind::Sisu: v.Item = 0; break;  // no catalogue for the record here
            default: v.Item = 2; break;
        }
    }
    JokenValuesToConfig(values, *config);
    EXPECT_EQ(JokenValuesFromConfig(*config), values);
    TSimulationJokenRec rec;
    JokenValuesToRecord(values, rec, nullptr);
    EXPECT_EQ(JokenValuesFromRecord(rec, nullptr), values);
    EXPECT_EQ(rec.JokenIndex, 26);  // 新馬 is stored as its code
}

TEST(BakenSimulationBinding, StoredValuesAsTheControlsShowThem) {
    auto config = DefaultConfig();
    TSimulationJokenRec rec;
    // Each case changes a copy, so rec keeps its initial values and no case sees another's change.
    // The result is returned by value because the converted set it is taken from is a temporary.
    auto fromFile = [&](auto set, const char* field) {
        TSimulationJokenRec r = rec;
        set(r);
        return JokenValuesFromRecord(r, nullptr).at(IndexOf(field));
    };
    // Race condition codes: 26 is 新馬 (item 4); 701, the combo's own code, is no condition.
    EXPECT_EQ(fromFile([](auto& r) { r.JokenIndex = 26; }, "JokenIndex").Item, 4);
    EXPECT_EQ(fromFile([](auto& r) { r.JokenIndex = 701; }, "JokenIndex").Item, 0);
    // Win-rate formula -1: 単勝率計算式(4) from a file, the setting's item from the settings.
    EXPECT_EQ(fromFile([](auto& r) { r.TanshoRitsuKeisanIndex = -1; }, "TanshoRitsuKeisanIndex").Item, 4);
    config->SimulationJokenTanshoRitsuKeisanIndex = -1;
    config->TanshoRitsuKeisanDefault = 2;
    // The same -1 is answered in two ways: the file's record gives the fixed item 4, while the
    // settings give TanshoRitsuKeisanDefault. That default is set to 2 so that the two cannot be
    // confused.
    EXPECT_EQ(JokenValuesFromConfig(*config).at(IndexOf("TanshoRitsuKeisanIndex")).Item, 2);
    // Area one past the end: the last area from the settings, 中央 from a file.
    EXPECT_EQ(fromFile([](auto& r) { r.TohyoAreaIndex = 4; }, "TohyoAreaIndex").Item, 0);
    config->SimulationJokenJRAFlagIndex = 4;
    EXPECT_EQ(JokenValuesFromConfig(*config).at(IndexOf("TohyoAreaIndex")).Item, 3);
    // Sample odds in the odds display format.
    const std::pair<const char*, const char*> samples[] = {{"1234.5", "1234"}, {"12.345", "12.3"}, {"abc", "0.0"},
                                                           {"10", "10.0"}, {"", "0.0"}};
    for (const auto& [typed, shown] : samples)
        EXPECT_EQ(fromFile([&](auto& r) { r.TenMAOdds1 = typed; }, "TenMAOdds1").Text, shown) << typed;
    // Coefficients: read as four decimals, shown in their shortest form.
    TJokenControlValues values = JokenValuesFromRecord(rec, nullptr);
    // Raw counts ten-thousandths: 0.12346 is 1234.6 of them and rounds to 1235, which reads back
    // as 0.1235. Text that is no number becomes 0.
    values[IndexOf("TekichuRitsuGensanKeisu")].Text = "0.12346";
    values[IndexOf("TekichuRitsuChoseiKeisu")].Text = "x";
    TSimulationJokenRec out;
    JokenValuesToRecord(values, out, nullptr);
    EXPECT_EQ(out.TekichuRitsuGensanKeisu.Raw, 1235);
    EXPECT_EQ(out.TekichuRitsuChoseiKeisu.Raw, 0);
    EXPECT_EQ(JokenValuesFromRecord(out, nullptr)[IndexOf("TekichuRitsuGensanKeisu")].Text, "0.1235");
    EXPECT_EQ(JokenValuesFromRecord(out, nullptr)[IndexOf("TekichuRitsuChoseiKeisu")].Text, "0");
    // Allocation and ten-minutes-before option: anything but 1 and 2 ticks the first button.
    EXPECT_EQ(fromFile([](auto& r) { r.KingakuHaibunIndex = 7; }, "KingakuHaibunIndex").Item, 0);
    EXPECT_EQ(fromFile([](auto& r) { r.TenMAOddsKubunIndex = 2; }, "TenMAOddsKubunIndex").Item, 2);
    // A negative index item in the settings is first set to 0 there.
    config->SelectSisuIndexSimulation = -3;
    EXPECT_EQ(JokenValuesFromConfig(*config).at(IndexOf("SisuKubun")).Item, 0);
    // Reading the settings also writes to them: the 0 is stored by the JokenValuesFromConfig call
    // above, so this check has to come after it.
    EXPECT_EQ(config->SelectSisuIndexSimulation, 0);
}

TEST(BakenSimulationBinding, ClearAllValues) {
    auto config = DefaultConfig();
    // The clear takes the win-rate formula from the settings and not from a constant; the 3 set
    // here is what TanshoRitsuKeisanIndex must show below.
    config->TanshoRitsuKeisanDefault = 3;
    const TJokenControlValues v = JokenClearValues(*config);
    for (const char* going : {"BabaJotai1", "BabaJotai2", "BabaJotai3", "BabaJotai4", "HoseiNyuryoku"})
        EXPECT_TRUE(v[IndexOf(going)].On) << going;
    const std::pair<const char*, const char*> texts[] = {
        {"TenMAOddsNperDown", "20"}, {"TenMAOddsVirHyoALL", "10000"}, {"TenMAOddsVirHyoVMR", "20"},
        {"TenMAOdds1", "10.0"},      {"TenMAOdds2", "100.0"},         {"TenMAOdds3", "1000"},
        {"YY1", ""},                 {"TekichuRitsuGensanKeisu", "1"}, {"TekichuRitsuChoseiKeisu", "1"}};
    for (const auto& [field, text] : texts) EXPECT_EQ(v[IndexOf(field)].Text, text) << field;
    EXPECT_FALSE(v[IndexOf("NagashiMulti")].On);
    EXPECT_EQ(v[IndexOf("TanshoRitsuKeisanIndex")].Item, 3);
    EXPECT_EQ(v[IndexOf("TohyoAreaIndex")].Item, 0);
    // Item -1 leaves the list without a selection, unlike 0, which is its first entry. After a
    // clear the bet type has to be chosen again, since the input check refuses -1.
    EXPECT_EQ(v[IndexOf("KakeshikiIndex")].Item, -1);
    EXPECT_EQ(v[IndexOf("JokenIndex")].Item, -1);
    EXPECT_EQ(v[IndexOf("SisuKubun")].Item, 0);
    EXPECT_TRUE(Table()[IndexOf("JomeiIndex")].KeepOnClear);
}

TEST(BakenSimulationBinding, TenMinutesBeforeEnableStates) {
    struct Case {
        int Kubun;
        bool NperDown, VirHyo, Image;
    };
    // Way 1 enables the percentage and way 2 the vote counts, and the image goes with either. -1
    // is treated like 0: nothing is enabled.
    const Case cases[] = {{0, false, false, false}, {1, true, false, true}, {2, false, true, true}, {-1, false, false, false}};
    for (const Case& c : cases) {
        const TTenMAOddsEnabled e = TenMAOddsEnabled(c.Kubun);
        EXPECT_EQ(e.NperDown, c.NperDown) << c.Kubun;
        EXPECT_EQ(e.VirHyo, c.VirHyo) << c.Kubun;
        EXPECT_EQ(e.Image, c.Image) << c.Kubun;
    }
}

class TenMAOddsPreviewTest : public TUiClockFixture {
protected:
    TBakenSimulationInput In;
    // The letters mark estimates that have not been written: after a call that leaves Out alone
    // they are still there.
    std::array<std::string, 3> Out{"a", "b", "c"};
    TSimCheckFailure Failure;
    std::string LastBox() const { return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text; }
    void Set(int kubun, std::array<std::string, 3> samples) {
        In.TenMAOddsKubun = kubun;
        In.TenMAOddsNperDown = "20";
        In.TenMAOddsVirHyoALL = "10000";
        In.TenMAOddsVirHyoVMR = "20";
        In.TenMAOdds = samples;
    }
};

TEST_F(TenMAOddsPreviewTest, WorkedExamplesOfBothWays) {
    Set(1, {"10.0", "100.0", "1000"});
    ASSERT_TRUE(::TenMAOddsPreview(In, Out, Failure));
    // The given odds are those after a 20 percent drop, so they are divided by 0.8: 10.0 becomes
    // 12.5 and 1000 becomes 1250.
    EXPECT_EQ(Out, (std::array<std::string, 3>{"12.5", "125.0", "1250"}));
    Set(2, {"10.0", "100.0", "1000"});
    ASSERT_TRUE(::TenMAOddsPreview(In, Out, Failure));
    // At a payout of 73.8 percent, 10,000 votes leave 7,380 to share. Odds of 10.0 mean 738 votes;
    // without the 20 bought ones 718 remain, and 7,380 / 718 gives 10.3. For 100.0 it is 73.8 - 20
    // = 53.8 votes and 137.2. For 1000 the 20 exceed the 7.38 votes there are, and the estimate is
    // 7,380 itself.
    EXPECT_EQ(Out, (std::array<std::string, 3>{"10.3", "137.2", "7380"}));
    // 7.38 votes on 1000: from 8 bought votes on, the pool itself.
    for (const char* m : {"8", "9", "100", "999"}) {
        In.TenMAOddsVirHyoVMR = m;
        ASSERT_TRUE(::TenMAOddsPreview(In, Out, Failure));
        EXPECT_EQ(Out[2], "7380") << m;
    }
    In.TenMAOddsVirHyoVMR = "7";
    ASSERT_TRUE(::TenMAOddsPreview(In, Out, Failure));
    EXPECT_EQ(Out[2], "19421");  // 7,380 / 0.38
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(TenMAOddsPreviewTest, FailedChecksKeepTheEstimatesAndEmptySamplesEmptyTheirs) {
    struct Case {
        std::array<std::string, 3> Samples;
        const char* Message;  // "" passes
        std::array<std::string, 3> Out;
    };
    const Case cases[] = {
        {{"0.5", "100", "1000"}, "オッズの値が不正です", {"a", "b", "c"}},
        {{"", "", ""}, "いずれかのオッズを入力してください", {"a", "b", "c"}},
        {{"", "100", ""}, "", {"", "125.0", ""}},
        {{"10", "", "1000"}, "", {"12.5", "", "1250"}},
    };
    for (const Case& c : cases) {
        // Boxes pile up over the loop; without the clear LastBox would report an earlier row's
        // message for a row that passes.
        Ui.Boxes.clear();
        Out = {"a", "b", "c"};
        Set(1, c.Samples);
        EXPECT_EQ(::TenMAOddsPreview(In, Out, Failure), std::string(c.Message).empty()) << c.Message;
        EXPECT_EQ(LastBox(), c.Message);
        EXPECT_EQ(Out, c.Out) << c.Message;
    }
    // Not used: nothing computed.
    Set(0, {"10", "100", "1000"});
    Out = {"a", "b", "c"};
    EXPECT_TRUE(::TenMAOddsPreview(In, Out, Failure));
    EXPECT_EQ(Out, (std::array<std::string, 3>{"a", "b", "c"}));
}

// The preview shows what a run makes of a race's odds.
class TenMAOddsOfARace : public TRaceFixture {};

TEST_F(TenMAOddsOfARace, PreviewEqualsTheRaceObjectsOdds) {
    // Below the 単勝 cap of 999.9, which only the race's cells know.
    const int32_t odds10[] = {100, 1000, 123, 2000, 15, 10};
    struct Way {
        int Kubun;
        Currency N;
        int32_t Total, Bought;
    };
    const Way ways[] = {{1, Currency::FromInt(20), 0, 0}, {1, Currency::FromRaw(125000), 0, 0},
                        {2, Currency(), 10000, 20},     {2, Currency(), 10000, 18}};
    // The steepest case stays under the cap: 200.0 is 36.9 votes, less 20 leaves 16.9, and 7,380 /
    // 16.9 is about 436.7. Higher odds added to the list have to be worked out in the same way
    // first.
    for (const Way& w : ways) {
        // Each way needs a new race, because the calculation rewrites the win odds in place and a
        // second one would start from changed odds.
        auto race = NewRace();
        // 大井 before April 2014: every bet type pays 73.8 %, the preview's rate.
        race->SetRace("44", 1, EncodeDate(2014, 3, 31), 0);
        SetRunners(*race, {1, 2, 3, 4, 5, 6});
        race->HatsubaiFlag[1] = 1;
        for (size_t i = 0; i < std::size(odds10); ++i) race->KumibanTable.Tansho[i + 1].Odds = odds10[i];
        if (w.Kubun == 1) race->CalcTenMAOddsNperDown(w.N);
        else race->CalcTenMAOddsVirHyo(w.Total, w.Bought);
        for (size_t i = 0; i < std::size(odds10); ++i) {
            // The race keeps odds in tenths and Currency counts ten-thousandths, hence the factor
            // of 1000: 123 is 12.3 and becomes Raw 123000.
            const Currency sample = Currency::FromRaw(int64_t{odds10[i]} * 1000);
            EXPECT_EQ(TenMAOddsEstimate(w.Kubun, sample, w.N, w.Total, w.Bought),
                      FormatOddsText(1, race->KumibanTable.Tansho[i + 1].Odds / 10.0))
                << w.Kubun << " " << odds10[i] << " " << w.Bought;
        }
    }
    // 10.0 with 18 of 10,000 bought: 102.5 halves up in both.
    EXPECT_EQ(TenMAOddsEstimate(2, Currency::FromInt(10), Currency(), 10000, 18), "10.3");
}
