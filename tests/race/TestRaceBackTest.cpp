// Settling against the demo day's imported payouts, and the back-test pass
// over every race of the day with and without the day-file cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceDemoDaySupport.h"
#include "RaceLogSupport.h"
#include "race/RaceBackTest.h"

namespace {

class RaceBackTestTest : public TRaceDemoDayFixture {};

int Num(const std::string& record, size_t pos1, size_t len) { return std::stoi(record.substr(pos1 - 1, len)); }

}  // namespace

// Every paid slot of the day's payout records (as the link control delivered
// them) is found by its combination, and each race's 単勝 winner by its result.
TEST_F(RaceBackTestTest, ImportedPayoutsSettle) {
    ASSERT_NO_FATAL_FAILURE(SetUpDemoDay());
    struct TSlots {
        uint8_t Kakeshiki;
        size_t Pos, Step, Len, Count;
    };
    const TSlots slots[] = {{1, 103, 13, 2, 3},  {2, 142, 13, 2, 5},  {3, 207, 13, 2, 3}, {4, 246, 16, 4, 3},
                            {5, 294, 16, 4, 7},  {6, 454, 16, 4, 6},  {7, 550, 18, 6, 3}, {8, 604, 19, 6, 6}};
    THaito haito;
    int paidSlots = 0;
    for (const std::string& hr : DemoRecords("HR")) {
        const std::string course = hr.substr(19, 2);
        const uint8_t raceNo = static_cast<uint8_t>(Num(hr, 26, 2));
        SCOPED_TRACE(course + " " + std::to_string(raceNo));
        ASSERT_EQ(haito.FindRace(course, raceNo, EncodeDate(2024, 6, 2)), 0);
        for (const TSlots& s : slots)
            for (size_t n = 0; n < s.Count; ++n) {
                const size_t at = s.Pos + s.Step * n;
                const std::string combination = hr.substr(at - 1, s.Len);
                const std::string amount = hr.substr(at - 1 + s.Len, 9);
                if (amount.find_first_not_of(" 0") == std::string::npos) break;
                const size_t w = s.Kakeshiki == 3 ? 1 : 2;
                int h[3] = {0, 0, 0};
                for (size_t i = 0; i * w < s.Len; ++i) h[i] = std::stoi(combination.substr(i * w, w));
                EXPECT_EQ(haito.GetHaraimodoshi(s.Kakeshiki, static_cast<uint8_t>(h[0]), static_cast<uint8_t>(h[1]),
                                                static_cast<uint8_t>(h[2])),
                          std::stoi(amount))
                    << int(s.Kakeshiki) << " " << combination;
                ++paidSlots;
            }
    }
    EXPECT_GT(paidSlots, 24 * 8);
    for (const std::string& se : DemoRecords("SE")) {
        if (Num(se, 335, 2) != 1) continue;
        ASSERT_EQ(haito.FindRace(se.substr(19, 2), static_cast<uint8_t>(Num(se, 26, 2)), EncodeDate(2024, 6, 2)), 0);
        EXPECT_GT(haito.GetHaraimodoshi(1, static_cast<uint8_t>(Num(se, 29, 2)), 0, 0), 0) << se.substr(19, 8);
    }
}

// The day's WIN5 record as the import stored it in the WIN5 file pays its
// first winning combination; a miss in leg 5 counts four legs.
TEST_F(RaceBackTestTest, StoredWin5RecordPays) {
    ASSERT_NO_FATAL_FAILURE(SetUpDemoDay());
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(Config->Win5FilePath, bytes));
    std::string record;
    for (const std::string& line : SplitLines(bytes))
        if (line.size() > 19 && line.substr(11, 8) == "20240602") record = line;
    ASSERT_EQ(record.size(), THaito::ItemStart + THaito::ItemCount * THaito::ItemLength);
    const std::string first = record.substr(THaito::ItemStart, 10);
    uint8_t legs[5];
    for (int i = 0; i < 5; ++i) legs[i] = static_cast<uint8_t>(std::stoi(first.substr(static_cast<size_t>(i) * 2, 2)));
    THaito haito;
    haito.ClearWin5Tekichu();
    const uint8_t miss = legs[4] == 1 ? 2 : 1;
    EXPECT_EQ(haito.GetWin5Haraimodoshi(legs[0], legs[1], legs[2], legs[3], miss, record), 0);
    EXPECT_EQ(haito.Win5Tekichu, 4);
    EXPECT_GT(haito.GetWin5Haraimodoshi(legs[0], legs[1], legs[2], legs[3], legs[4], record), 0);
    EXPECT_EQ(haito.Win5Tekichu, 5);
}

TEST_F(RaceBackTestTest, DayPassWithTheCacheGivesTheSameResults) {
    ASSERT_NO_FATAL_FAILURE(SetUpDemoDay());
    TBackTestCondition condition;
    condition.Kind = Kind;
    for (uint8_t k : {1, 3, 4, 6, 8}) condition.Kakeshiki[k] = true;
    condition.MinKitaichi = 90;
    TRaceBackTest plain(condition, false), cached(condition, true);
    const TDateTime day = EncodeDate(2024, 6, 2);
    for (const auto& [course, raceNo] : DemoRaces()) {
        SCOPED_TRACE(course + " " + std::to_string(raceNo));
        const TBackTestRaceResult a = plain.RunRace(course, raceNo, day);
        const TBackTestRaceResult b = cached.RunRace(course, raceNo, day);
        ASSERT_EQ(a.Result, 0);
        EXPECT_EQ(b.Result, a.Result);
        EXPECT_EQ(b.Kaime, a.Kaime);
        EXPECT_EQ(b.Konyu, a.Konyu);
        EXPECT_EQ(b.Haraimodoshi, a.Haraimodoshi);
        EXPECT_EQ(a.Konyu, int64_t{a.Kaime} * 100);
        ASSERT_EQ(plain.Kaime().KaimeCount, cached.Kaime().KaimeCount);
        for (int32_t i = 0; i < plain.Kaime().KaimeCount; ++i) {
            const TTempKaimeEntry& x = plain.Kaime().Entries.at(static_cast<size_t>(i));
            const TTempKaimeEntry& y = cached.Kaime().Entries.at(static_cast<size_t>(i));
            EXPECT_EQ(x.Num, y.Num);
            EXPECT_EQ(x.Odds, y.Odds);
            EXPECT_EQ(x.Score, y.Score);
        }
    }
    EXPECT_EQ(cached.Races, 24);
    EXPECT_GT(cached.Konyu, 0);
    EXPECT_GT(cached.Tekichu, 0);
    EXPECT_TRUE(ErrorEntries(*Log).empty());

    // A day file that changes is read again: without the index file the race
    // has no index line.
    const std::string path = Sisu.GetSisuFilePath(Kind, "2024", "0602");
    ASSERT_TRUE(DeleteFile(path));
    EXPECT_EQ(cached.RunRace("05", 1, day).Result, -902);
}
