// The WIN5 model: the WIN5 file, the realtime odds of the legs, the
// combination table and the per-leg questions of the WIN5 screens.
#include <gtest/gtest.h>

#include <vector>

#include "RaceLegsTestSupport.h"
#include "import/LinkRequestHooks.h"
#include "race/ClassRaceWin5.h"

namespace {

const std::vector<std::pair<std::string, int>> kLegs = {{"05", 9}, {"08", 10}, {"09", 10}, {"05", 11}, {"08", 11}};

class RaceWin5Test : public TRaceFixture {
protected:
    RaceWin5Test() { FixedClock.Current = EncodeDateTime(2024, 6, 8, 10, 0, 0); }
    ~RaceWin5Test() override { JVSokuhoOddsRequest() = TSokuhoOddsRequest{}; }

    // Every leg with the same runners.
    void FillLegs(TRaceWin5& w, TDateTime date, const std::vector<THandRunner>& runners) {
        for (int i = 0; i < TRaceWin5::Legs; ++i) FillLeg(w.Leg(i), date, runners);
    }
    std::string LastBox() const { return Ui.Boxes.empty() ? std::string() : Ui.Boxes.back().Text; }
};

TEST_F(RaceWin5Test, LatestDaySkipsClosedLinesAndDaysAfterToday) {
    WriteDayFile(Config->Win5FilePath, {DayRecord('2', "20240526", kLegs), DayRecord('2', "20240602", kLegs),
                                        DayRecord('2', "20240609", kLegs), DayRecord('9', "20240601", kLegs)});
    TDateTime date;
    EXPECT_EQ(TRaceWin5::GetLatestWin5Date(date), 0);
    EXPECT_EQ(date, EncodeDate(2024, 6, 2));
    EXPECT_TRUE(Ui.Boxes.empty());

    // A missing file and an empty one have no data.
    DeleteFile(Config->Win5FilePath);
    EXPECT_EQ(TRaceWin5::GetLatestWin5Date(date), -902);
    EXPECT_EQ(LastBox(), "Win5のデータがありません");
    WriteDayFile(Config->Win5FilePath, {});
    EXPECT_EQ(TRaceWin5::GetLatestWin5Date(date), -902);
    EXPECT_EQ(Ui.Boxes.size(), 2u);
}

TEST_F(RaceWin5Test, RecordOfTheDayOrTheDateInTheWarning) {
    std::string record;
    EXPECT_EQ(TRaceWin5::ReadWin5Record(record, EncodeDate(2024, 6, 2)), -902);
    EXPECT_EQ(LastBox(), "Win5のファイルがありません");

    const std::string day = DayRecord('2', "20240602", kLegs);
    WriteDayFile(Config->Win5FilePath, {DayRecord('2', "20240526", kLegs), DayRecord('0', "20240602", kLegs), day,
                                        DayRecord('2', "20240609", kLegs)});
    EXPECT_EQ(TRaceWin5::ReadWin5Record(record, EncodeDate(2024, 6, 2)), 0);
    EXPECT_EQ(record, day);

    EXPECT_EQ(TRaceWin5::ReadWin5Record(record, EncodeDate(2024, 6, 5)), -902);
    EXPECT_EQ(LastBox(), "指定された日付のWin5のデータがありません(2024/06/05)");
}

// A day's record is a whole line of the file without its line end; a
// shorter line is no data, whatever day it names.
TEST_F(RaceWin5Test, DayRecordsAreWholeLines) {
    const std::string day = DayRecord('2', "20240602", kLegs);
    ASSERT_EQ(day.size(), 7213u);
    const std::string cut = day.substr(0, 7000);
    const std::string laterCut = DayRecord('2', "20240609", kLegs).substr(0, 300);
    struct Case {
        const char* name;
        std::string bytes;
        int32_t result;
    };
    const Case cases[] = {
        {"CR LF", day + "\r\n", 0},
        {"LF", day + "\n", 0},
        {"no line end", day, 0},
        {"the record's two closing blanks kept", day + "  \r\n", 0},
        {"a short line of the day first", cut + "\r\n" + day + "\r\n", 0},
        {"a short line of a later day first", laterCut + "\r\n" + day + "\r\n", 0},
        {"only a short line of the day", cut + "\r\n", -902},
        {"a line one character short", day.substr(0, 7212) + "\r\n", -902},
    };
    for (const Case& c : cases) {
        Ui.Boxes.clear();
        WriteDayFile(Config->Win5FilePath, {});
        WriteFileAtomic(Config->Win5FilePath, c.bytes);
        std::string record = "stale";
        EXPECT_EQ(TRaceWin5::ReadWin5Record(record, EncodeDate(2024, 6, 2)), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(record, day) << c.name;
            EXPECT_TRUE(Ui.Boxes.empty()) << c.name;
        } else {
            EXPECT_EQ(LastBox(), "指定された日付のWin5のデータがありません(2024/06/02)") << c.name;
        }
    }

    // The latest day is that of a whole line.
    WriteDayFile(Config->Win5FilePath, {DayRecord('2', "20240526", kLegs), cut});
    TDateTime date;
    EXPECT_EQ(TRaceWin5::GetLatestWin5Date(date), 0);
    EXPECT_EQ(date, EncodeDate(2024, 5, 26));
}

TEST_F(RaceWin5Test, RealtimeOddsOfEveryLegUntilTheFirstFailure) {
    WriteDayFile(Config->Win5FilePath, {DayRecord('2', "20240602", kLegs)});
    TRaceWin5 w;
    // No link window: nothing is fetched and that is a failure.
    EXPECT_EQ(w.ImportSokuhoOdds(EncodeDate(2024, 6, 2)), -900);
    EXPECT_EQ(LastBox(), "速報オッズを取得できませんでした\r\n\r\n内容 = その他エラー");

    std::vector<std::string> asked;
    TSokuhoOddsRequest& link = JVSokuhoOddsRequest();
    link.RequestSokuhoOdds = [&](const std::string& course, uint8_t raceNo, TDateTime date) {
        asked.push_back(course + "/" + std::to_string(raceNo) + "/" + FormatDateTime("yyyymmdd", date));
        return asked.size() == 3 ? -1 : 0;
    };
    link.GetErrorText = [](int code) { return std::to_string(code) + "（該当データなし）"; };
    EXPECT_EQ(w.ImportSokuhoOdds(EncodeDate(2024, 6, 2)), -1);
    EXPECT_EQ(asked, (std::vector<std::string>{"05/9/20240602", "08/10/20240602", "09/10/20240602"}));
    EXPECT_EQ(LastBox(), "速報オッズを取得できませんでした\r\n\r\n内容 = -1（該当データなし）");

    asked.clear();
    link.RequestSokuhoOdds = [&](const std::string& course, uint8_t raceNo, TDateTime) {
        asked.push_back(course + "/" + std::to_string(raceNo));
        return 0;
    };
    EXPECT_EQ(w.ImportSokuhoOdds(EncodeDate(2024, 6, 2)), 0);
    EXPECT_EQ(asked.size(), 5u);
    // The record's failure is returned before any request.
    EXPECT_EQ(w.ImportSokuhoOdds(EncodeDate(2024, 6, 3)), -902);
    EXPECT_EQ(asked.size(), 5u);
}

TEST_F(RaceWin5Test, EstimatedOddsAndTheCapOfTheDay) {
    struct TCase {
        TDateTime Date;
        double Shiji;
        int32_t Odds;
        double Haraimodoshi;
    };
    const TCase cases[] = {
        {EncodeDate(2024, 6, 2), 10.0, 700000, 70.0},         // p = 0.00001: 70 / 0.0001
        {EncodeDate(2024, 6, 2), 1.0, 60000000, 70.0},        // p = 1e-10 below 1e-8: the cap
        {EncodeDate(2014, 6, 7), 1.0, 60000000, 70.0},        // the day the cap rose
        {EncodeDate(2014, 6, 6), 1.0, 20000000, 73.8},        // the day before
        {EncodeDate(2024, 6, 2), 100.0, 10, 70.0},            // odds below 1.0 are 1.0
        {EncodeDate(2024, 6, 2), 0.0, 0, 70.0},               // no share, no odds
    };
    for (const TCase& c : cases) {
        TRaceWin5 w;
        FillLegs(w, c.Date, {{c.Shiji, 20, 20}});
        ASSERT_EQ(w.CalcKumibanTable(0), 0);
        EXPECT_EQ(w.GetSuiteiOdds(1, 1, 1, 1, 1), c.Odds) << c.Shiji;
        EXPECT_DOUBLE_EQ(w.HaraimodoshiRitsu, c.Haraimodoshi);
    }
}

TEST_F(RaceWin5Test, HitRatesAverageAndAdjustment) {
    TRaceWin5 w;
    const double ritsu[5] = {50, 40, 30, 20, 10};
    for (int i = 0; i < 5; ++i) {
        FillLeg(w.Leg(i), EncodeDate(2024, 6, 2), {{10, ritsu[i], ritsu[i] / 2}, {10, 0.1, 0}});
        w.Leg(i).HeikinTekichuRitsu[1] = 50;
    }
    ASSERT_EQ(w.CalcKumibanTable(0), 0);
    EXPECT_NEAR(w.GetTekichuRitsu(1, 1, 1, 1, 1, 0, 0, 0), 0.12, 1e-12);
    EXPECT_NEAR(w.GetSortTekichuRitsu(1, 1, 1, 1, 1), 0.12 / 32, 1e-12);
    EXPECT_NEAR(w.KakuritsuGokei, 32 * 1e-5, 1e-15);
    w.CalcHeikinTekichuRitsu();
    EXPECT_DOUBLE_EQ(w.HeikinTekichuRitsu, 100.0 / 32);

    // Option 1 with an average of 0.01 % and a coefficient of 0.5 subtracts 0.005.
    w.HeikinTekichuRitsu = 0.01;
    EXPECT_NEAR(w.GetTekichuRitsu(1, 1, 1, 1, 1, 1, 5000, 0), 0.115, 1e-12);
    EXPECT_EQ(w.GetTekichuRitsu(1, 1, 1, 1, 2, 1, 5000, 0), 0.0);  // 0.0012 - 0.005 is below 0
    EXPECT_NEAR(w.GetTekichuRitsu(1, 1, 1, 1, 1, 2, 0, 15000), 0.18, 1e-12);
}

TEST_F(RaceWin5Test, ScratchedRunnersLeaveTheirCellsEmpty) {
    TRaceWin5 w;
    FillLegs(w, EncodeDate(2024, 6, 2), {{30, 40, 40}, {30, 30, 30}, {40, 30, 30}});
    w.Leg(2).Members[2].ScratchFlag = 1;
    w.Leg(4).Members[3].ScratchFlag = 2;
    ASSERT_EQ(w.CalcKumibanTable(0), 0);
    int valid = 0;
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b)
            for (int c = 1; c <= 3; ++c)
                for (int d = 1; d <= 3; ++d)
                    for (int e = 1; e <= 3; ++e) {
                        const bool starts = c != 2 && e != 3;
                        EXPECT_EQ(w.IsValidKaime(a, b, c, d, e), starts);
                        if (starts) {
                            ++valid;
                            EXPECT_GT(w.GetSuiteiOdds(a, b, c, d, e), 0);
                            continue;
                        }
                        EXPECT_EQ(w.GetSuiteiOdds(a, b, c, d, e), 0);
                        EXPECT_EQ(w.GetTekichuRitsu(a, b, c, d, e, 0, 0, 0), 0.0);
                        EXPECT_EQ(w.GetSortTekichuRitsu(a, b, c, d, e), 0.0);
                    }
    EXPECT_EQ(valid, 3 * 3 * 2 * 3 * 2);
    // A number within 1..24 beyond the leg's runners is an empty cell; 25 and leg 5 are range errors.
    EXPECT_FALSE(w.IsValidKaime(1, 1, 1, 1, 24));
    EXPECT_THROW(w.IsValidKaime(1, 1, 1, 1, 25), ERangeError);
    EXPECT_THROW(w.GetTosu(5), ERangeError);
    EXPECT_THROW(w.GetWakuBan(0, 0), ERangeError);
}

TEST_F(RaceWin5Test, TableMatchesTheCellByCellComputation) {
    TRaceWin5 w;
    for (int i = 0; i < 5; ++i) {
        std::vector<THandRunner> runners;
        for (int h = 1; h <= 4; ++h) runners.push_back({h * 7.3 + i, 10.0 * h + i * 0.1, 25.0 - h + i, 0});
        FillLeg(w.Leg(i), EncodeDate(2024, 6, 2), runners);
    }
    w.Leg(1).Members[4].ScratchFlag = 3;
    ASSERT_EQ(w.CalcKumibanTable(0), 0);
    struct TValues {
        int32_t Odds;
        double Ritsu, Sort;
    };
    std::vector<TValues> table;
    const double gokei = w.KakuritsuGokei;
    auto each = [&](auto f) {
        for (int a = 1; a <= 4; ++a)
            for (int b = 1; b <= 3; ++b)
                for (int c = 1; c <= 4; ++c)
                    for (int d = 1; d <= 4; ++d)
                        for (int e = 1; e <= 4; ++e) f(a, b, c, d, e);
    };
    each([&](int a, int b, int c, int d, int e) {
        table.push_back({w.GetSuiteiOdds(a, b, c, d, e), w.GetTekichuRitsu(a, b, c, d, e, 0, 0, 0),
                         w.GetSortTekichuRitsu(a, b, c, d, e)});
    });
    w.ClearKumibanTable();
    w.KakuritsuGokei = 0;
    EXPECT_EQ(w.GetSuiteiOdds(1, 1, 1, 1, 1), 0);
    size_t k = 0;
    each([&](int a, int b, int c, int d, int e) {
        w.CalcSuiteiOdds(a, b, c, d, e);
        w.CalcTekichuRitsu(a, b, c, d, e, 0);
        w.CalcSortTekichuRitsu(a, b, c, d, e, 0);
        EXPECT_EQ(w.GetSuiteiOdds(a, b, c, d, e), table[k].Odds);
        EXPECT_EQ(w.GetTekichuRitsu(a, b, c, d, e, 0, 0, 0), table[k].Ritsu);
        EXPECT_EQ(w.GetSortTekichuRitsu(a, b, c, d, e), table[k].Sort);
        ++k;
    });
    EXPECT_EQ(w.KakuritsuGokei, gokei);

    // Released, the table reads as empty and is built again on demand.
    w.ReleaseKumibanTable();
    EXPECT_FALSE(w.IsValidKaime(1, 1, 1, 1, 1));
    ASSERT_EQ(w.CalcKumibanTable(0), 0);
    EXPECT_EQ(w.GetSuiteiOdds(2, 3, 4, 1, 2), table[(((1 * 3 + 2) * 4 + 3) * 4 + 0) * 4 + 1].Odds);
}

TEST_F(RaceWin5Test, QuestionsOfTheWin5Screens) {
    TRaceWin5 w;
    FillLegs(w, EncodeDate(2024, 6, 2), {{30, 40, 40}, {30, 30, 30, 1}, {40, 30, 30, 2}});
    TRace& leg = w.Leg(3);
    leg.HassoJikoku = "1540";
    leg.HeikinTekichuRitsu[1] = 100.0 / 3;
    leg.KumibanTable.Tansho[1].Odds = 35;  // 3.5 times at 40 %: 140
    leg.Members[1].GassanSisu[0] = 61.25;
    std::string text;
    w.GetHassoJikoku(3, text);
    EXPECT_EQ(text, "15:40");

    EXPECT_TRUE(w.IsTanshoKitaichiInRange(1, 0, "140", "", 3));
    EXPECT_FALSE(w.IsTanshoKitaichiInRange(1, 0, "", "140", 3));
    EXPECT_TRUE(w.IsTanshoKitaichiInRange(1, 0, "x", "140.1", 3));
    // 1.2 x 33.33... = 40.00 after rounding to two decimals.
    EXPECT_TRUE(w.IsOverHeikinRitsu(3, "1.2", 40.0));
    EXPECT_FALSE(w.IsOverHeikinRitsu(3, "1.2", 39.99));

    std::string sisu, ritsu, rensho, fukusho;
    w.GetCheckGridTexts(3, 2, 0, sisu, ritsu, rensho, fukusho);
    EXPECT_EQ(sisu + "|" + ritsu + rensho + fukusho, "取消|");
    w.GetCheckGridTexts(3, 3, 0, sisu, ritsu, rensho, fukusho);
    EXPECT_EQ(sisu + "|" + ritsu + rensho + fukusho, "除外|");
    w.GetCheckGridTexts(3, 1, 0, sisu, ritsu, rensho, fukusho);
    EXPECT_EQ(sisu, "61.2");
    EXPECT_EQ(ritsu, "40.0");
    leg.Members[1].TanshoRitsu[0] = Currency::FromDouble(12.36);  // rounded here, cut in the triple umatan's grid
    w.GetCheckGridTexts(3, 1, 0, sisu, ritsu, rensho, fukusho);
    EXPECT_EQ(ritsu, "12.4");

    EXPECT_FALSE(w.IsSisuAllZero());
    leg.Members[1].GassanSisu[0] = 0;
    EXPECT_TRUE(w.IsSisuAllZero());

    TRaceList combo;
    TRaceWin5::SetTanshoRitsuKeisanCombo(combo);
    EXPECT_EQ(combo.Items.size(), 6u);
    EXPECT_EQ(combo.Items.back(), "単勝率計算式(5)");
    TRaceWin5::SetTanshoRitsuKeisanComboSim(combo);
    EXPECT_EQ(combo.Items, std::vector<std::string>{"競馬場・トラック別"});
}

}  // namespace
