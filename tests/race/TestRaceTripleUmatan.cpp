// The triple-umatan model: the triple-umatan file by date and course, the
// NV-Link odds request, and the table of first-second pairs of three races.
#include <gtest/gtest.h>

#include <vector>

#include "RaceLegsTestSupport.h"
#include "import/LinkRequestHooks.h"
#include "race/ClassRaceTripleUmatan.h"

namespace {

// The three races of a bet, as DayRecord takes them: course and race number.
std::vector<std::pair<std::string, int>> Races(const std::string& course) {
    return {{course, 9}, {course, 10}, {course, 11}};
}

// Fixture for the three-race model. The clock is fixed, and the odds request is shared by the
// whole process, so the destructor resets it; otherwise a later test could call a lambda whose
// captured locals are gone.
class RaceTripleUmatanTest : public TRaceFixture {
protected:
    RaceTripleUmatanTest() { FixedClock.Current = EncodeDateTime(2024, 6, 2, 10, 0, 0, 0); }
    ~RaceTripleUmatanTest() override { NVSokuhoOddsRequest() = TSokuhoOddsRequest{}; }

    // Every race with the same runners; the 馬単 finishing-order probability
    // of each ordered pair from the runners' win rates (first x second).
    static void FillRaces(TRaceTripleUmatan& t, TDateTime date, const std::vector<THandRunner>& runners) {
        for (int i = 0; i < TRaceTripleUmatan::Legs; ++i) {
            TRace& race = t.Leg(i);
            FillLeg(race, date, runners);
            for (size_t f = 0; f < runners.size(); ++f)
                for (size_t s = 0; s < runners.size(); ++s)
                    race.ChakujunTable.Umatan[static_cast<int>(f + 1)][static_cast<int>(s + 1)].TekichuRitsu =
                        Currency::FromDouble(runners[f].Ritsu * runners[s].Ritsu / 100.0);
        }
    }
    // Empty when no message box was shown, because back() needs an element.
    std::string LastBox() const { return Ui.Boxes.empty() ? std::string() : Ui.Boxes.back().Text; }
};

TEST_F(RaceTripleUmatanTest, RecordOfTheDayAndCourse) {
    std::string record;
    // No file has been written yet. A missing file and a missing day share the code -902, so the
    // message box is what tells them apart.
    EXPECT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord("44", record, EncodeDate(2024, 6, 2)), -902);
    EXPECT_EQ(LastBox(), "トリプル馬単のファイルがありません");

    const std::string day = DayRecord('1', "20240602", Races("44"));
    WriteDayFile(Config->TripleUmatanFilePath,
                 {DayRecord('1', "20240601", Races("45")), day, DayRecord('9', "20240603", Races("45"))});
    EXPECT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord("44", record, EncodeDate(2024, 6, 2)), 0);
    EXPECT_EQ(record, day);
    // Course 45 is in the file, but only on other days, so date and course must match on the same
    // line.
    EXPECT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord("45", record, EncodeDate(2024, 6, 2)), -902);
    EXPECT_EQ(LastBox(), "指定された日付・競馬場のトリプル馬単のデータがありません(2024/06/02)");
    // An area names the first character of the course code: "4" 南関東, "3" 門別.
    record.clear();
    EXPECT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord("4", record, EncodeDate(2024, 6, 2)), 0);
    EXPECT_EQ(record, day);
    EXPECT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord("3", record, EncodeDate(2024, 6, 2)), -902);
    EXPECT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord("", record, EncodeDate(2024, 6, 2)), -902);

    // The latest usable line, not bounded by today, with race 1's course.
    TDateTime date;
    std::string course;
    // The line of 2024-06-03 is later but has data kind 9 and does not count, which leaves
    // 2024-06-02.
    EXPECT_EQ(TRaceTripleUmatan::GetLatestTripleUmatanDate(date, course), 0);
    EXPECT_EQ(date, EncodeDate(2024, 6, 2));
    EXPECT_EQ(course, "44");
    WriteDayFile(Config->TripleUmatanFilePath, {DayRecord('9', "20240603", Races("45"))});
    EXPECT_EQ(TRaceTripleUmatan::GetLatestTripleUmatanDate(date, course), -902);
    EXPECT_EQ(LastBox(), "トリプル馬単のデータがありません");
}

TEST_F(RaceTripleUmatanTest, RealtimeOddsThroughTheNarLink) {
    WriteDayFile(Config->TripleUmatanFilePath, {DayRecord('1', "20240602", Races("44"))});
    std::vector<std::string> asked;
    // A reference to the shared request, so the handlers set here are the ones the model calls.
    TSokuhoOddsRequest& link = NVSokuhoOddsRequest();
    link.RequestSokuhoOdds = [&](const std::string& course, uint8_t raceNo, TDateTime) {
        asked.push_back(course + "/" + std::to_string(raceNo));
        // Only the last of the three races fails, so the first two requests are seen to go out and
        // the error code still reaches the caller.
        return raceNo == 11 ? -203 : 0;
    };
    link.GetErrorText = [](int code) { return std::to_string(code) + "（オープンエラー）"; };
    TRaceTripleUmatan t;
    EXPECT_EQ(t.ImportSokuhoOdds("44", EncodeDate(2024, 6, 2)), -203);
    EXPECT_EQ(asked, (std::vector<std::string>{"44/9", "44/10", "44/11"}));
    EXPECT_EQ(LastBox(), "速報オッズを取得できませんでした\r\n\r\n内容 = -203（オープンエラー）");
    // JV-Link serves no NAR race.
    EXPECT_FALSE(JVSokuhoOddsRequest().RequestSokuhoOdds);
}

TEST_F(RaceTripleUmatanTest, EstimatedOddsFromHarvilleShares) {
    // 40 % and 30 %: 20 % per race, p = 0.8 %, odds 10 x 70 / 0.8 = 875.
    TRaceTripleUmatan t;
    FillRaces(t, EncodeDate(2024, 6, 2), {{40, 40}, {30, 30}, {30, 30}});
    ASSERT_EQ(t.CalcKumibanTable(0), 0);
    // 40 x 30 / (100 - 40) = 20: the second runner's share is taken from the votes left without
    // the first.
    EXPECT_DOUBLE_EQ(TRaceTripleUmatan::UmatanShare(40, 30), 20.0);
    EXPECT_EQ(t.GetSuiteiOdds(1, 2, 1, 2, 1, 2), 875);
    // The hit rate uses the 12 % of FillRaces, not the 20 % share of the votes: 0.12 cubed is
    // 0.1728 %.
    EXPECT_NEAR(t.GetTekichuRitsu(1, 2, 1, 2, 1, 2, 0, 0, 0), 0.12 * 0.12 * 0.12 * 100, 1e-12);
    EXPECT_EQ(t.GetSortTekichuRitsu(1, 2, 1, 2, 1, 2), 0.0);
    // A first that takes every vote leaves no share.
    EXPECT_EQ(TRaceTripleUmatan::UmatanShare(100, 0), 0.0);
}

TEST_F(RaceTripleUmatanTest, PayoutRateStaysWhileTheCapSwitches) {
    struct TCase {
        TDateTime Date;
        int32_t Cap;
    };
    for (const TCase& c : {TCase{EncodeDate(2014, 6, 6), 20000000}, TCase{EncodeDate(2014, 6, 7), 60000000}}) {
        TRaceTripleUmatan t;
        // Two runners with 0.01 % of the votes make a pair share of about 0.000001 %, so the odds
        // run far past either cap and the cap itself is returned.
        FillRaces(t, c.Date, {{0.01, 10}, {0.01, 10}, {99.98, 80}});
        ASSERT_EQ(t.CalcKumibanTable(0), 0);
        EXPECT_DOUBLE_EQ(t.HaraimodoshiRitsu, 70.0);
        EXPECT_EQ(t.GetSuiteiOdds(1, 2, 1, 2, 1, 2), c.Cap);
    }
}

TEST_F(RaceTripleUmatanTest, PairsOfStartersOnly) {
    TRaceTripleUmatan t;
    FillRaces(t, EncodeDate(2024, 6, 2), {{50, 50}, {30, 30}, {20, 20}});
    // Scratched in the first race alone, so the other two keep 3 x 2 = 6 ordered pairs each and 2
    // x 6 x 6 = 72 bets remain.
    t.Leg(0).Members[2].ScratchFlag = 1;  // two starters: pairs 1-3 and 3-1
    ASSERT_EQ(t.CalcKumibanTable(0), 0);
    int valid = 0, race1 = 0;
    for (int f1 = 1; f1 <= 3; ++f1)
        for (int s1 = 1; s1 <= 3; ++s1) {
            bool any = false;
            for (int f2 = 1; f2 <= 3; ++f2)
                for (int s2 = 1; s2 <= 3; ++s2)
                    for (int f3 = 1; f3 <= 3; ++f3)
                        for (int s3 = 1; s3 <= 3; ++s3)
                            if (t.IsValidKaime(f1, s1, f2, s2, f3, s3)) {
                                ++valid;
                                any = true;
                                EXPECT_GT(t.GetSuiteiOdds(f1, s1, f2, s2, f3, s3), 0);
                            }
            race1 += any ? 1 : 0;
        }
    EXPECT_EQ(race1, 2);
    EXPECT_TRUE(t.IsValidKaime(1, 3, 1, 2, 2, 1));
    EXPECT_TRUE(t.IsValidKaime(3, 1, 1, 2, 2, 1));
    EXPECT_EQ(valid, 2 * 6 * 6);
    EXPECT_FALSE(t.IsValidKaime(1, 1, 1, 2, 2, 1));
    // Number 16 is within the table but has no runner, so the answer is just false. Number 17 is
    // outside the table and throws.
    EXPECT_FALSE(t.IsValidKaime(1, 16, 1, 2, 2, 1));
    EXPECT_THROW(t.IsValidKaime(1, 17, 1, 2, 2, 1), ERangeError);
    // Legs count from 0 to 2, so 3 is out of range.
    EXPECT_THROW(t.GetUmatanNinki(3, 1, 2), ERangeError);

    // Cell by cell the same values.
    const int32_t odds = t.GetSuiteiOdds(3, 1, 2, 3, 1, 3);
    const double ritsu = t.GetTekichuRitsu(3, 1, 2, 3, 1, 3, 0, 0, 0);
    t.ClearKumibanTable();
    EXPECT_EQ(t.GetSuiteiOdds(3, 1, 2, 3, 1, 3), 0);
    // Clearing empties the results but not the legs, so a single cell can be worked out again
    // without CalcKumibanTable.
    t.CalcSuiteiOdds(3, 1, 2, 3, 1, 3);
    t.CalcTekichuRitsu(3, 1, 2, 3, 1, 3);
    EXPECT_EQ(t.GetSuiteiOdds(3, 1, 2, 3, 1, 3), odds);
    EXPECT_EQ(t.GetTekichuRitsu(3, 1, 2, 3, 1, 3, 0, 0, 0), ritsu);
    // Calculating a pair of the same runner throws, whereas IsValidKaime answers false for it.
    EXPECT_THROW(t.CalcSuiteiOdds(1, 1, 2, 3, 1, 3), ERangeError);
}

TEST_F(RaceTripleUmatanTest, AverageRateAndScreenTexts) {
    TRaceTripleUmatan t;
    FillRaces(t, EncodeDate(2024, 6, 2), {{50, 50}, {30, 30}, {20, 20}});
    // Three runners make six ordered pairs, so the average is a sixth per race and 1/216 for all
    // three.
    for (int i = 0; i < 3; ++i) t.Leg(i).HeikinTekichuRitsu[6] = 100.0 / 6;
    t.CalcHeikinTekichuRitsu();
    EXPECT_NEAR(t.HeikinTekichuRitsu, 100.0 / 216, 1e-12);
    t.Leg(1).KumibanTable.Umatan[2][1].Ninki = 4;
    EXPECT_EQ(t.GetUmatanNinki(1, 2, 1), 4);
    // 1.5 times the average of 16.67 % is 25 %, so a rate exactly on the limit counts as over.
    EXPECT_TRUE(t.IsOverHeikinRitsu(2, "1.5", 25.0));

    std::string sisu, ritsu, rensho, fukusho;
    t.Leg(0).Members[1].GassanSisu[0] = 55.55;
    t.GetCheckGridTexts(0, 1, 0, sisu, ritsu, rensho, fukusho);
    EXPECT_EQ(sisu, "55.5");
    EXPECT_EQ(ritsu, "50.0");
    // The second text follows this field. Digits are cut off, not rounded: 12.36 shows as 12.3.
    t.Leg(0).Members[1].TanshoRitsu[0] = Currency::FromDouble(12.36);
    t.GetCheckGridTexts(0, 1, 0, sisu, ritsu, rensho, fukusho);
    EXPECT_EQ(ritsu, "12.3");
}

}  // namespace
