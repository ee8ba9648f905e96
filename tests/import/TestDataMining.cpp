#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "import/ClassDataMining.h"

namespace {

// DM: entries of 15 bytes from byte 32 (horse number, time m ss ff); TM:
// entries of 6 bytes (horse number, score of four digits).
std::string DMRecord(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string r = MakeRecord("DM", 303);
    PutHead(r, "2", "20240531", "20240601", "05", "11");
    for (size_t i = 0; i < entries.size(); ++i) {
        Put(r, 32 + 15 * i, entries[i].first);
        Put(r, 34 + 15 * i, entries[i].second);
    }
    return r;
}

std::string TMRecord(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string r = MakeRecord("TM", 141);
    PutHead(r, "2", "20240531", "20240601", "05", "11");
    for (size_t i = 0; i < entries.size(); ++i) {
        Put(r, 32 + 6 * i, entries[i].first);
        Put(r, 34 + 6 * i, entries[i].second);
    }
    return r;
}

// Bytes 14-85 of the work record: the 18 values by horse number.
std::string Values(const std::string& work) { return work.substr(13, 72); }

std::string Expect(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) out += v;
    out.resize(72, '*');
    return out;
}

class DataMining : public TImportFixture {
protected:
    TDataMining Dm;
    std::string Work = std::string(360, '*');  // untouched bytes stay '*'
};

TEST_F(DataMining, WorkedExampleOfEightRunners) {
    std::string record = DMRecord({{"01", "13520"}, {"02", "13480"}, {"03", "13610"}, {"04", "13455"},
                                   {"05", "13700"}, {"06", "13530"}, {"07", "13590"}, {"08", "13800"}});
    ASSERT_EQ(Dm.CalcDM(Work, record), 0);
    const int scores[] = {73, 81, 53, 87, 33, 70, 57, 10};
    const int ranks[] = {3, 2, 6, 1, 7, 4, 5, 8};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Dm.DMEntries[i].Score, scores[i]) << i;
        EXPECT_EQ(Dm.DMEntries[i].Rank, ranks[i]) << i;
    }
    EXPECT_EQ(Values(Work), Expect({"67.0", "76.0", "51.0", "85.0", "41.0", "62.0", "55.0", "40.0"}));
    EXPECT_EQ(Work.substr(0, 13) + Work.substr(85), std::string(13 + 275, '*'));
}

TEST_F(DataMining, EdgeCasesOfTheScale) {
    struct TCase {
        const char* Name;
        bool Dm;
        std::vector<std::pair<std::string, std::string>> Entries;
        std::vector<std::string> Values;
    };
    const std::vector<TCase> cases = {
        {"one runner", true, {{"01", "13520"}}, {"40.0"}},
        // sigma 1, every score 21 + 40; ranks by horse number, then forced to fall and the top third raised.
        {"all equal", false,
         {{"01", "0500"}, {"02", "0500"}, {"03", "0500"}, {"04", "0500"}, {"05", "0500"}, {"06", "0500"}},
         {"66.0", "65.0", "59.0", "58.0", "57.0", "56.0"}},
        // A tie is broken by the lower horse number, read as a number.
        {"tie in time", true, {{"02", "13500"}, {" 1", "13500"}, {"03", "13900"}}, {"45.0", "44.0", "40.0"}},
        // Fewer than five runners: no base, and the total above 40 is lowered to at most 10.
        {"three runners", false, {{"01", "0900"}, {"02", "0100"}, {"03", "0120"}}, {"49.0", "40.0", "41.0"}},
        {"four runners", false, {{"01", "0800"}, {"02", "0100"}, {"03", "0120"}, {"04", "0150"}},
         {"47.0", "40.0", "41.0", "42.0"}},
        // Rank 1 scores 93 and is capped at 90; rank 2 scores 92 and loses 3.
        {"top capped", false,
         {{"01", "0900"}, {"02", "0880"}, {"03", "0500"}, {"04", "0400"}, {"05", "0300"}, {"06", "0200"}},
         {"90.0", "89.0", "58.0", "50.0", "41.0", "40.0"}},
        // Rank 1 scores 149: capped at 90 before the total is brought into the band.
        {"far ahead", false,
         {{"01", "9000"}, {"02", "1000"}, {"03", "1500"}, {"04", "1200"}, {"05", "1100"}, {"06", "1300"},
          {"07", "1400"}, {"08", "1000"}},
         {"90.0", "42.0", "77.0", "45.0", "44.0", "46.0", "48.0", "41.0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string work(360, '*');
        ASSERT_EQ(c.Dm ? Dm.CalcDM(work, DMRecord(c.Entries)) : Dm.CalcTM(work, TMRecord(c.Entries)), 0);
        EXPECT_EQ(Values(work), Expect(c.Values));
    }
}

TEST_F(DataMining, BlankHorseNumberEndsTheList) {
    std::string record = DMRecord({{"01", "13520"}, {"02", "13480"}, {"  ", "13610"}, {"04", "13455"}});
    ASSERT_EQ(Dm.CalcDM(Work, record), 0);
    EXPECT_EQ(Dm.RunnerCount, 2);
    // Two runners, no base: horse 2 scores 48, horse 1 is raised to the floor; horse 4 gets nothing.
    EXPECT_EQ(Values(Work), Expect({"40.0", "48.0"}));
}

TEST_F(DataMining, RankAdjustmentAndBudget) {
    const std::tuple<int, int, int> rows[] = {{95, 1, 90}, {90, 1, 90}, {65, 2, 62}, {64, 2, 64}, {80, 5, 72},
                                              {70, 10, 50}, {99, 11, 75}, {100, 18, 49}};
    for (const auto& [score, rank, expected] : rows) EXPECT_EQ(TDataMining::AdjustByRank(score, rank), expected);
    const std::pair<int, int> budget[] = {{1, 0}, {4, 0}, {5, 120}, {8, 150}, {12, 190}, {13, 200}, {18, 200}};
    for (const auto& [n, t] : budget) EXPECT_EQ(TDataMining::GetTotalPoint(n), t) << n;
    EXPECT_EQ(TDataMining::DMTimeToValue(13520), 9520);
    EXPECT_EQ(TDataMining::DMTimeToValue(5999), 5999);
}

TEST_F(DataMining, UnreadableEntryIsLoggedWithTheRaceKeyAndLeavesTheWorkRecord) {
    // Times and scores are decimal digits only; a horse number is digits after blanks.
    struct TCase {
        bool Dm;
        std::vector<std::pair<std::string, std::string>> Entries;
    };
    const TCase cases[] = {
        {true, {{"01", "13520"}, {"02", "13a80"}}},
        {true, {{"01", "13520"}, {"02", "-1350"}}},
        {true, {{"01", "13520"}, {"02", "$1F00"}}},
        {true, {{"01", "13520"}, {"02", " 1350"}}},
        {false, {{"01", "12 4"}}},
        {false, {{"01", "-100"}}},
        {false, {{"01", "$1F0"}}},
        {false, {{"01", "+100"}}},
        {false, {{"0A", "0100"}, {"02", "0200"}}},
        {false, {{"01", "0100"}, {"-2", "0200"}}},
        {true, {{"01", "13520"}, {"$F", "13500"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Entries.back().first + " " + c.Entries.back().second);
        Log->Lines.clear();
        EXPECT_EQ(c.Dm ? Dm.CalcDM(Work, DMRecord(c.Entries)) : Dm.CalcTM(Work, TMRecord(c.Entries)), -900);
        EXPECT_TRUE(Logged(c.Dm ? "処理 : ClassFilesJV - SetWrkDM" : "処理 : ClassFilesJV - SetWrkTM"));
        EXPECT_TRUE(Logged("詳細 : 202406010511"));
        EXPECT_EQ(Work, std::string(360, '*'));
    }
}

}  // namespace
