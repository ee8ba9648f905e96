#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceLogSupport.h"
#include "RaceTestSupport.h"

namespace {

class RaceCheckKaimeTest : public TRaceFixture {
protected:
    // Runners 1..brackets.size() in the given brackets, every bet type on sale.
    std::unique_ptr<TRace> Race(const std::vector<uint8_t>& brackets) {
        auto race = NewRace();
        race->SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
        SetRunners(*race, brackets);
        race->HatsubaiFlag.Fill(1);
        race->CalcWakuAndHeikinTekichuRitsu();
        return race;
    }
    // Runners 1..n in brackets 1..8 by turns.
    std::unique_ptr<TRace> Race(int runners) {
        std::vector<uint8_t> brackets;
        for (int i = 0; i < runners; ++i) brackets.push_back(static_cast<uint8_t>(i % 8 + 1));
        return Race(brackets);
    }
    static void Mark(TRace& race, int column, const std::vector<int>& runners) {
        for (int x : runners) race.Members[x].CheckMark[column] = 1;
    }
    // The list as "a-b-c" texts, unused slots left out.
    static std::vector<std::string> Entries(const TRace& race) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < race.KaimeCount; ++i) {
            std::string t;
            for (int k = 1; k <= 3; ++k)
                if (race.Kaime[i].Uma[k] != 0) t += (t.empty() ? "" : "-") + std::to_string(race.Kaime[i].Uma[k]);
            out.push_back(t);
        }
        return out;
    }
};

struct TMarkCase {
    const char* Name;
    int Runners;
    std::vector<int> M1, M2, M3, Kesu, Scratched;
    uint8_t Kakeshiki, Method;
    size_t Count;
    std::vector<std::string> First;  // the list's first entries, in order
};

}  // namespace

TEST_F(RaceCheckKaimeTest, ListsOfTheMethods) {
    const std::vector<std::string> six123 = {"1-2-3", "1-3-2", "2-1-3", "2-3-1", "3-1-2", "3-2-1"};
    const TMarkCase cases[] = {
        {"tansho", 8, {3, 7}, {}, {5}, {}, {}, 1, 0, 2, {"3", "7"}},
        {"fukusho from 3rd marks", 8, {3}, {}, {5}, {}, {}, 2, 0, 1, {"5"}},
        {"sanrentan 0", 8, {1}, {2}, {3, 4}, {}, {}, 8, 0, 2, {"1-2-3", "1-2-4"}},
        {"sanrentan 0 skips a scratched third", 8, {1}, {2}, {3, 4}, {}, {3}, 8, 0, 1, {"1-2-4"}},
        {"sanrentan 19",
         6,
         {5},
         {},
         {},
         {6},
         {},
         8,
         19,
         12,
         {"5-1-2", "5-1-3", "5-1-4", "5-2-1", "5-2-3", "5-2-4", "5-3-1", "5-3-2", "5-3-4", "5-4-1", "5-4-2", "5-4-3"}},
        {"sanrentan 128", 6, {2}, {4}, {}, {}, {}, 8, 128, 24,
         {"2-4-1", "2-1-4", "4-2-1", "4-1-2", "1-2-4", "1-4-2", "2-4-3"}},
        {"sanrentan 128 second below first", 6, {4}, {2}, {}, {}, {}, 8, 128, 0, {}},
        {"sanrentan 128 one runner", 1, {1}, {1}, {}, {}, {}, 8, 128, 0, {}},
        {"sanrentan 9 meets each group once", 5, {1, 2}, {1, 2}, {1, 2, 3}, {}, {}, 8, 9, 6, six123},
        {"sanrentan 38", 4, {}, {}, {3}, {}, {}, 8, 38, 18,
         {"3-1-2", "3-2-1", "1-3-2", "1-2-3", "2-3-1", "2-1-3", "3-1-4"}},
        {"sanrentan 159 ignores the second's 消", 4, {1}, {2}, {}, {2}, {}, 8, 159, 4,
         {"1-2-3", "1-3-2", "1-2-4", "1-4-2"}},
        {"sanrentan 29", 4, {}, {2}, {}, {4}, {}, 8, 29, 2, {"1-2-3", "3-2-1"}},
        {"sanrentan 39", 4, {}, {}, {1}, {}, {3}, 8, 39, 2, {"2-4-1", "4-2-1"}},
        {"sanrentan 139", 4, {1}, {}, {2}, {}, {}, 8, 139, 2, {"1-3-2", "1-4-2"}},
        {"sanrentan 239", 4, {}, {1}, {2}, {}, {}, 8, 239, 2, {"3-1-2", "4-1-2"}},
        {"sanrentan unknown method", 8, {1}, {2}, {3}, {}, {}, 8, 77, 0, {}},
        {"umaren 0", 8, {1, 2}, {1, 2}, {}, {}, {}, 4, 0, 1, {"1-2"}},
        {"umaren 29", 4, {}, {2, 3}, {}, {}, {}, 4, 29, 5, {"1-2", "2-3", "2-4", "1-3", "3-4"}},
        {"wide 39", 6, {}, {}, {2, 4}, {}, {}, 5, 39, 9, {"1-2", "2-3", "2-4", "2-5", "2-6", "1-4", "3-4"}},
        {"wide 13", 5, {1, 3}, {}, {3, 5}, {}, {}, 5, 13, 3, {"1-3", "1-5", "3-5"}},
        {"umatan 3", 5, {1, 3}, {1, 3}, {}, {}, {}, 6, 3, 2, {"1-3", "3-1"}},
        {"umatan 39", 3, {}, {1, 3}, {}, {}, {}, 6, 39, 6, {"1-2", "2-1", "1-3", "3-1", "3-2", "2-3"}},
        {"sanrenpuku 0 once", 8, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {}, {}, 7, 0, 1, {"1-2-3"}},
        {"sanrenpuku 0 skips a scratched runner", 8, {1}, {2}, {3, 4}, {}, {4}, 7, 0, 1, {"1-2-3"}},
        {"sanrenpuku 39", 4, {}, {}, {3}, {}, {}, 7, 39, 3, {"1-2-3", "1-3-4", "2-3-4"}},
        {"sanrenpuku 129", 4, {1, 2}, {2, 3}, {}, {}, {}, 7, 129, 4, {"1-2-3", "1-2-4", "1-3-4", "2-3-4"}},
    };
    for (const TMarkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto race = Race(c.Runners);
        Mark(*race, 1, c.M1);
        Mark(*race, 2, c.M2);
        Mark(*race, 3, c.M3);
        Mark(*race, 4, c.Kesu);
        for (int x : c.Scratched) race->Members[x].ScratchFlag = 1;
        EXPECT_EQ(race->MakeCheckKaime(c.Kakeshiki, c.Method), static_cast<int32_t>(c.Count));
        const std::vector<std::string> got = Entries(*race);
        ASSERT_EQ(got.size(), c.Count);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(c.First.size())), c.First);
        for (int32_t i = 0; i < race->KaimeCount; ++i) EXPECT_EQ(race->Kaime[i].Kakeshiki, c.Kakeshiki);
    }
}

TEST_F(RaceCheckKaimeTest, WakurenFromRunnerMarks) {
    struct Case {
        std::vector<int> M1, M2;
        uint8_t Method;
        std::vector<std::string> Expected;
    };
    // Brackets 1 2 3 3 3 4: runners 3, 4 and 5 share bracket 3.
    const Case cases[] = {
        {{3, 4}, {5}, 0, {"3-3"}},
        {{3}, {4}, 0, {}},
        {{1, 3}, {2, 5}, 0, {"1-2", "1-3", "2-3"}},
        {{}, {6}, 29, {"1-4", "2-4", "3-4"}},
        {{}, {3}, 29, {"1-3", "2-3", "3-3", "3-4"}},
    };
    for (const Case& c : cases) {
        auto race = Race({1, 2, 3, 3, 3, 4});
        Mark(*race, 1, c.M1);
        Mark(*race, 2, c.M2);
        race->MakeCheckKaime(3, c.Method);
        EXPECT_EQ(Entries(*race), c.Expected);
    }
}

TEST_F(RaceCheckKaimeTest, ExpectedValueOfTheListAndItsFailures) {
    auto race = Race(8);
    race->KumibanTable.Tansho[3].Odds = 50;
    race->KumibanTable.Tansho[3].TekichuRitsu = Currency::FromInt(30);
    int32_t count = -1;
    double kitaichi = -1;
    EXPECT_EQ(race->CalcCheckKitaichi(1, 0, count, kitaichi), RaceNoData);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kitaichi, 0);

    Mark(*race, 1, {3});
    EXPECT_EQ(race->CalcCheckKitaichi(1, 0, count, kitaichi), RaceOk);
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(kitaichi, 150);
    EXPECT_EQ(race->Kaime[0].Odds, 50);
    EXPECT_DOUBLE_EQ(race->Kaime[0].TekichuRitsu, 30);

    // Not on sale: the list stays as it was.
    race->HatsubaiFlag[8] = 0;
    EXPECT_EQ(race->MakeCheckKaime(8, 19), 0);
    EXPECT_EQ(race->KaimeCount, 1);
    EXPECT_EQ(race->Kaime[0].Uma[1], 3);
    EXPECT_TRUE(ErrorEntries(*Log).empty());

    // The ３連複 formation covers horse numbers up to 18.
    auto big = Race(19);
    Mark(*big, 1, {17});
    Mark(*big, 2, {18});
    Mark(*big, 3, {19});
    EXPECT_EQ(big->CalcCheckKitaichi(7, 0, count, kitaichi), RaceFailed);
    EXPECT_EQ(count, 0);
    const auto errors = ErrorEntries(*Log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("処理 : RaceClass - チェック期待値算出"), std::string::npos);
    EXPECT_NE(errors[0].find("開催日 = 2026/05/31\r\n競馬場 = 05\r\nレース番号 = 11\r\n賭式 = ３連複\r\n方式 = 0"),
              std::string::npos);
}

TEST_F(RaceCheckKaimeTest, WakurenFromBracketChecks) {
    struct Case {
        const char* Name;
        std::vector<std::pair<int, uint8_t>> Checks;  // bracket, state
        std::vector<int> Kesu;
        uint8_t Zorome;
        std::vector<std::string> Expected;
    };
    // Brackets 1 2 2 3 3 4 5: brackets 2 and 3 hold two runners each.
    const Case cases[] = {
        {"one bracket, state 1, zorome", {{2, 1}}, {}, 1, {}},
        {"one bracket, state 2, zorome", {{2, 2}}, {}, 1, {"2-2"}},
        {"one bracket, state 2, one runner 消", {{2, 2}}, {2}, 1, {}},
        {"one bracket with all others", {{3, 1}}, {}, 0, {"1-3", "2-3", "3-4", "3-5"}},
        {"one bracket with all others and itself", {{3, 2}}, {}, 0, {"1-3", "2-3", "3-3", "3-4", "3-5"}},
        {"two brackets", {{1, 1}, {3, 2}}, {}, 0, {"1-3", "3-3"}},
        {"a bracket without weight takes no part", {{1, 1}, {4, 1}}, {6}, 0, {"1-2", "1-3", "1-5"}},
        {"nothing checked", {}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto race = Race({1, 2, 2, 3, 3, 4, 5});
        for (auto [waku, state] : c.Checks) race->WakuCheck[waku] = state;
        Mark(*race, 4, c.Kesu);
        EXPECT_EQ(race->MakeWakuCheckKaime(c.Zorome), static_cast<int32_t>(c.Expected.size()));
        EXPECT_EQ(Entries(*race), c.Expected);
    }
    auto race = Race({1, 2, 2});
    race->HatsubaiFlag[3] = 0;
    race->WakuCheck[2] = 2;
    EXPECT_EQ(race->MakeWakuCheckKaime(1), 0);
}

TEST_F(RaceCheckKaimeTest, BracketStatesAndClearing) {
    // Brackets 1 2 2 3, runner 4 scratched: bracket 3 has no active runner.
    auto race = Race({1, 2, 2, 3});
    race->Members[4].ScratchFlag = 1;
    race->CalcWakuAndHeikinTekichuRitsu();
    auto steps = [&](uint8_t waku, uint8_t mode, int n) {
        std::vector<int> states;
        for (int i = 0; i < n; ++i) {
            race->ToggleWakuCheck(waku, mode);
            states.push_back(race->WakuCheck[waku]);
        }
        return states;
    };
    EXPECT_EQ(steps(1, 1, 3), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(steps(2, 1, 4), (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(steps(2, 0, 2), (std::vector<int>{0, 1}));
    race->WakuCheck[2] = 2;
    EXPECT_EQ(steps(2, 0, 1), (std::vector<int>{0}));
    race->WakuCheck[2] = 5;
    EXPECT_EQ(steps(2, 1, 1), (std::vector<int>{5}));
    race->WakuCheck[3] = 1;
    EXPECT_EQ(steps(3, 1, 1), (std::vector<int>{0}));

    Mark(*race, 1, {1});
    Mark(*race, 4, {3});
    race->ClearCheckMarks();
    for (int w = 1; w <= 8; ++w) EXPECT_EQ(race->WakuCheck[w], 0);
    for (int x = 1; x <= 4; ++x)
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(race->Members[x].CheckMark[k], 0);
}
