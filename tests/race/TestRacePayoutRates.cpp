/*
 * Checks the share of the stakes that TRace pays back per bet type, and how it turns the odds in
 * its table into those of ten minutes before. The payout tests go through RatesOf, which sets up a
 * fresh race and copies its nine rates, so that course and date select one whole row to compare.
 * Kochi's row also depends on the races stored for the day, so its tests fill the database with
 * AddRaces or leave it out on purpose. The odds tests change one race's table in place, so a step
 * starts from what the step before left there.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "RaceLogSupport.h"
#include "RaceTestSupport.h"
#include "platform/DatabaseTable.h"

namespace {

using TRates = std::array<double, 9>;

class PayoutRateTest : public TRaceFixture {
protected:
    // SetRace must come first, because SetHaraimodoshiRitsu picks the row from the course, date
    // and race number it stored.
    TRates RatesOf(const std::string& course, TDateTime date, uint8_t raceNo = 1) {
        auto race = NewRace();
        race->SetRace(course, raceNo, date, 0);
        race->SetHaraimodoshiRitsu();
        TRates r{};
        for (int i = 0; i < 9; ++i) r[static_cast<size_t>(i)] = race->HaraimodoshiRitsu[i];
        return r;
    }
    // Stores races 1 to the given count, so the count is also the number of the day's last race.
    // SetupDatabase must have run before.
    void AddRaces(TdmdQV& dm, TDateTime date, const std::string& course, int races) {
        TTable t(dm.conRace, "レース詳細", "PrimaryKey");
        t.Open();
        for (int n = 1; n <= races; ++n) {
            t.Append();
            t.SetDateTime("開催年月日", date);
            t.SetString("競馬場コード", course);
            t.SetInteger("レース番号", n);
            t.Post();
        }
    }
};

const TRates kAll738 = {73.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8};
const TRates kKochi = {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5};

}  // namespace

TEST_F(PayoutRateTest, RowsByCourseAndDate) {
    struct Case {
        const char* Course;
        TDateTime Date;
        TRates Rates;
    };
    // Neighbouring dates pin the day a row changes: course 05 on 2014-06-07, 44 on 2014-04-20 and
    // 50 on 2015-04-01. Kochi (54) stays before 2014-06-07, since from then on its last race needs
    // the database, which this test does not set up, and the log must end without errors.
    const Case cases[] = {
        {"05", EncodeDate(2014, 6, 6), {78.8, 78.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8}},
        {"05", EncodeDate(2014, 6, 7), {80, 80, 77.5, 73.8, 77.5, 77.5, 75, 75, 72.5}},
        {"xx", EncodeDate(2020, 1, 5), {80, 80, 77.5, 73.8, 77.5, 77.5, 75, 75, 72.5}},  // not a number: JRA
        {"44", EncodeDate(2014, 3, 31), kAll738},
        {"44", EncodeDate(2014, 4, 19), {75, 75, 75, 75, 75, 75, 75, 75, 75}},
        {"44", EncodeDate(2014, 4, 20), {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5}},
        {"43", EncodeDate(2014, 4, 5), {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5}},
        {"50", EncodeDate(2015, 3, 31), {80, 80, 77.5, 73.8, 77.5, 77.5, 75, 75, 72.5}},
        {"50", EncodeDate(2015, 4, 1), {80, 80, 75, 73.8, 77.5, 75, 75, 72.5, 72.5}},
        {"30", EncodeDate(2014, 4, 1), {80, 80, 75, 73.8, 75, 80, 75, 70, 70}},
        {"83", EncodeDate(2016, 1, 1), {80, 80, 73.8, 73.8, 75, 73.8, 75, 72.5, 72.5}},
        {"36", EncodeDate(2016, 1, 1), {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5}},
        {"46", EncodeDate(2016, 1, 1), {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5}},
        {"48", EncodeDate(2016, 1, 1), {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5}},
        {"55", EncodeDate(2016, 1, 1), {80, 80, 75, 73.8, 75, 75, 75, 75, 72.5}},
        {"54", EncodeDate(2014, 6, 6), kKochi},
        {"51", EncodeDate(2016, 1, 1), kAll738},
        {"56", EncodeDate(2016, 1, 1), kAll738},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Course) + " " + DateToStr(c.Date));
        EXPECT_EQ(RatesOf(c.Course, c.Date), c.Rates);
    }
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

TEST_F(PayoutRateTest, KochisLastRaceOfTheDayPaysMoreOnTrifecta) {
    TdmdQV& dm = SetupDatabase();
    AddRaces(dm, EncodeDate(2014, 6, 7), "54", 11);
    AddRaces(dm, EncodeDate(2014, 6, 6), "54", 11);
    // Race 12 of another course on the same day must not stop Kochi's race 11 from being the last.
    AddRaces(dm, EncodeDate(2014, 6, 7), "55", 12);

    TRates last = kKochi;
    last[8] = 77;
    EXPECT_EQ(RatesOf("54", EncodeDate(2014, 6, 7), 11), last);
    EXPECT_EQ(RatesOf("54", EncodeDate(2014, 6, 7), 10), kKochi);
    // Race 11 is the last one stored for this day too, but the higher rate does not apply yet on
    // 2014-06-06.
    EXPECT_EQ(RatesOf("54", EncodeDate(2014, 6, 6), 11), kKochi);
    EXPECT_EQ(RatesOf("54", EncodeDate(2014, 6, 8), 11), kKochi);  // no race of the day stored
    auto race = NewRace();
    EXPECT_FALSE(race->IsKochiLastRace("55", 12, EncodeDate(2014, 6, 7)));
    EXPECT_TRUE(race->IsKochiLastRace("54", 11, EncodeDate(2014, 6, 7)));
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

TEST_F(PayoutRateTest, KochiWithoutTheDatabaseIsLoggedAndPaysTheUsualRate) {
    EXPECT_EQ(RatesOf("54", EncodeDate(2014, 6, 7), 11), kKochi);
    ASSERT_EQ(ErrorEntries(*Log).size(), 1u);
    EXPECT_NE(ErrorEntries(*Log)[0].find("処理 : RaceClass - 高知最終レース判断"), std::string::npos);
    EXPECT_NE(ErrorEntries(*Log)[0].find("詳細 : 開催日 = 2014/06/07\r\nレース番号 = 11"), std::string::npos);
}

TEST_F(PayoutRateTest, OddsOfTenMinutesBefore) {
    auto race = NewRace();
    race->SetRace("05", 11, EncodeDate(2024, 6, 2), 0);
    SetRunners(*race, {1, 2, 3, 4});
    // With these two flags set, 単勝 and 三連単 are recalculated.
    race->HatsubaiFlag[1] = 1;
    race->HatsubaiFlag[8] = 1;
    TKumibanSet& t = race->KumibanTable;
    t.Tansho[1].Odds = 123;
    t.Tansho[2].Odds = 9000;
    t.Tansho[3].Odds = 0;
    t.Sanrentan[4][3][2].Odds = 100;
    t.Umaren[1][2].Odds = 100;  // 馬連 not on sale
    // A fall of 20 % divides by 0.8: 100 becomes 125, and 9000 would become 11250 but stops at
    // 9999. Odds of 0 stay 0.
    race->CalcTenMAOddsNperDown(Currency::FromInt(20));
    EXPECT_EQ(t.Tansho[1].Odds, 154);  // 153.75
    EXPECT_EQ(t.Tansho[2].Odds, 9999);
    EXPECT_EQ(t.Tansho[3].Odds, 0);
    EXPECT_EQ(t.Sanrentan[4][3][2].Odds, 125);
    EXPECT_EQ(t.Umaren[1][2].Odds, 100);
    race->CalcTenMAOddsNperDown(Currency::FromInt(100));  // no odds for a fall of 100 %
    EXPECT_EQ(t.Tansho[1].Odds, 154);

    t.Tansho[1].Odds = 100;
    t.Tansho[2].Odds = 100;
    t.Sanrentan[4][3][2].Odds = 50;
    // Odds of 10.0 on a pool of 8,000 mean 800 votes. Taking off 100 leaves 700.
    race->CalcTenMAOddsVirHyo(10000, 100);
    EXPECT_DOUBLE_EQ(race->HaraimodoshiRitsu[0], 80);
    EXPECT_EQ(t.Tansho[1].Odds, 114);  // 8,000 / 700 x 10
    EXPECT_EQ(t.Sanrentan[4][3][2].Odds, 54);  // pool 7,250: 1,450 votes less 100
    // Fewer than 1,000 votes are on runner 2, so none would remain and the whole pool is taken as
    // the odds.
    race->CalcTenMAOddsVirHyo(10000, 1000);
    EXPECT_EQ(t.Tansho[2].Odds, 9999);  // 80,000 capped
    t.Tansho[1].Odds = 100;
    race->CalcTenMAOddsVirHyo(10000, 544);
    EXPECT_EQ(t.Tansho[1].Odds, 313);  // 8,000 / 256 x 10 = 312.5 halves away from zero
}

// One value, as the back-test window's preview shows its samples: n = 20 and
// N = 10000 (pool 7,380), M = 20 on 10.0, 100.0 and 1000.
TEST_F(PayoutRateTest, OddsOfTenMinutesBeforeOfOneValue) {
    const Currency n = Currency::FromInt(20);
    EXPECT_EQ(TRace::TenMAOddsNperDown(Currency::FromInt(10), n), 125);
    EXPECT_EQ(TRace::TenMAOddsNperDown(Currency::FromInt(100), n), 1250);
    // The single-value function has no cap at 9999, unlike the table.
    EXPECT_EQ(TRace::TenMAOddsNperDown(Currency::FromInt(1000), n), 12500);
    EXPECT_EQ(TRace::TenMAOddsNperDown(Currency::FromRaw(123000), n), 154);  // 15.375 halves up
    EXPECT_EQ(TRace::TenMAOddsNperDown(Currency::FromInt(10), Currency::FromInt(100)), -1);
    const double pool = 10000 * 0.738;
    EXPECT_EQ(std::lround(TRace::TenMAOddsVirHyo(10, pool, 20)), 103);
    EXPECT_EQ(std::lround(TRace::TenMAOddsVirHyo(100, pool, 20)), 1372);
    EXPECT_EQ(std::lround(TRace::TenMAOddsVirHyo(1000, pool, 8)), 73800);  // 7.38 votes: the pool itself
    EXPECT_EQ(TRace::TenMAOddsVirHyo(10, pool, 18), 103);  // 7,380 / 720 x 10 = 102.5 halves away from zero
}
