// The WIN5 day of the demo: its legs load from what the import wrote (the
// databases, the odds day files and the WIN5 file) with the demo indexes,
// and the table covers every combination of their starters.
#include <gtest/gtest.h>

#include "../import/TablesTestSupport.h"
#include "RaceTestSupport.h"
#include "index/ClassDownload.h"
#include "index/UnitInetUtility.h"
#include "platform/Http.h"
#include "race/ClassRaceWin5.h"

namespace {

class RaceWin5DemoTest : public TRaceFixture {
protected:
    RaceWin5DemoTest() {
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        SetupDatabase();
        Log->SetShowDialog(false);
        std::string items;
        EXPECT_TRUE(ReadFileBytes(SourceDir() + "data/demo/item.dat", items));
        LoadCatalogue(items);
        TJVTables jv({&Dm->conHorse, &Dm->conRace, &Dm->conRacese, &Dm->conMaster, &Dm->conTrain});
        for (const auto& [name, records] : DemoFiles("JV")) {
            if (!IsStoredRaceDataFile(name)) continue;
            for (int r : ImportFile(jv, records)) EXPECT_EQ(r, 0) << name;
        }
        gDataServerUrl = FileUrl(SourceDir() + "data/demo/dataserver/");
        TDownload download;
        download.SisuCode = "VMRJRA";
        download.Provider = "2";
        EXPECT_EQ(download.DownloadSisuFile(false), 0);
        EXPECT_EQ(download.SplitSisuFile(), 0);
        Kind = Sisu.IndexOfSisuCode("VMRJRA");
    }
    ~RaceWin5DemoTest() override { gDataServerUrl.clear(); }
    int32_t Kind = -1;
};

TEST_F(RaceWin5DemoTest, LegsLoadAndTheTableCoversTheirStarters) {
    ASSERT_GE(Kind, 0);
    TDateTime date;
    ASSERT_EQ(TRaceWin5::GetLatestWin5Date(date), 0);
    EXPECT_EQ(date, EncodeDate(2024, 6, 2));
    std::string record;
    ASSERT_EQ(TRaceWin5::ReadWin5Record(record, date), 0);
    // The day is over: its record holds the results (data kind "7").
    EXPECT_EQ(record.substr(2, 1), "7");

    auto w = std::make_unique<TRaceWin5>();
    uint8_t loaded = 0;
    ASSERT_EQ(w->LoadWin5Races("VMRJRA", Kind, date, record, 0, loaded, {0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(Ui.Boxes.empty());

    // Every combination of starters is valid, priced, and the shares add up
    // to the product of the legs' support totals.
    double expected = 1.0;
    int64_t starters = 1;
    for (int i = 0; i < TRaceWin5::Legs; ++i) {
        const TRace& leg = w->Leg(i);
        EXPECT_EQ(leg.KeibajoCode, record.substr(21 + 8 * i, 2));
        double total = 0;
        int n = 0;
        for (int h = 1; h <= leg.TorokuTosu; ++h)
            if (leg.Members[h].ScratchFlag == 0) {
                total += leg.Members[h].YosoShijiRitsu / 100.0;
                ++n;
            }
        EXPECT_NEAR(total, 1.0, 0.01) << i;
        expected *= total;
        starters *= n;
    }
    EXPECT_NEAR(w->KakuritsuGokei, expected, 1e-9);
    EXPECT_DOUBLE_EQ(w->HaraimodoshiRitsu, 70.0);
    EXPECT_FALSE(w->IsSisuAllZero());
    int64_t valid = 0;
    double ritsu = 0;
    const int n[5] = {w->GetTosu(0), w->GetTosu(1), w->GetTosu(2), w->GetTosu(3), w->GetTosu(4)};
    for (int a = 1; a <= n[0]; ++a)
        for (int b = 1; b <= n[1]; ++b)
            for (int c = 1; c <= n[2]; ++c)
                for (int d = 1; d <= n[3]; ++d)
                    for (int e = 1; e <= n[4]; ++e)
                        if (w->IsValidKaime(a, b, c, d, e)) {
                            ++valid;
                            ritsu += w->GetTekichuRitsu(a, b, c, d, e, 0, 0, 0);
                            if (w->GetSuiteiOdds(a, b, c, d, e) < 10) ADD_FAILURE() << a << b << c << d << e;
                        }
    EXPECT_EQ(valid, starters);
    EXPECT_NEAR(ritsu, 100.0, 0.5);  // the win rates of each leg add up to 100 %

    // Loaded once, a second load only recomputes the win rates and the table.
    const int32_t odds = w->GetSuiteiOdds(1, 1, 1, 1, 1);
    ASSERT_EQ(w->LoadWin5Races("VMRJRA", Kind, date, record, 0, loaded, {0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(w->GetSuiteiOdds(1, 1, 1, 1, 1), odds);

    // The back-test load reads the same legs silently.
    auto sim = std::make_unique<TRaceWin5>();
    ASSERT_EQ(sim->LoadWin5RacesSim("VMRJRA", Kind, date, record, 0, 0), 0);
    EXPECT_EQ(sim->GetSuiteiOdds(1, 1, 1, 1, 1), odds);
    EXPECT_GT(sim->Leg(0).Members[1].RenshoRitsu, 0);
}

TEST_F(RaceWin5DemoTest, LegWithoutOddsStopsTheLoad) {
    ASSERT_GE(Kind, 0);
    std::string record;
    ASSERT_EQ(TRaceWin5::ReadWin5Record(record, EncodeDate(2024, 6, 2)), 0);
    // Without the day's 単勝 odds no leg has a support rate to estimate from.
    ASSERT_TRUE(DeleteFile(Config->DbDir + "JRA/O1/2024/0602.DAT"));
    auto w = std::make_unique<TRaceWin5>();
    uint8_t loaded = 0;
    EXPECT_EQ(w->LoadWin5Races("VMRJRA", Kind, EncodeDate(2024, 6, 2), record, 0, loaded, {0, 0, 0, 0, 0}), -902);
    EXPECT_EQ(loaded, 0);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "オッズ情報を取得できませんでした");
    EXPECT_EQ(w->LoadWin5RacesSim("VMRJRA", Kind, EncodeDate(2024, 6, 2), record, 0, 0), -902);
    EXPECT_EQ(Ui.Boxes.size(), 1u);
}

}  // namespace
