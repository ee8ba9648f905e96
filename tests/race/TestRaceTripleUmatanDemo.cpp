// The triple-umatan day of the NAR demo: its three races load from what the
// NV-Link import wrote with the demo indexes of their area, and the table
// covers every first-second pair of their starters.
#include <gtest/gtest.h>

#include "../import/TablesTestSupport.h"
#include "RaceTestSupport.h"
#include "index/ClassDownload.h"
#include "index/UnitInetUtility.h"
#include "platform/Http.h"
#include "race/ClassRaceTripleUmatan.h"

namespace {

class RaceTripleUmatanDemoTest : public TRaceFixture {
protected:
    RaceTripleUmatanDemoTest() {
        FixedClock.Current = EncodeDateTime(2024, 6, 3, 9, 0, 0);
        SetupDatabase();
        Log->SetShowDialog(false);
        std::string items;
        EXPECT_TRUE(ReadFileBytes(SourceDir() + "data/demo/item.dat", items));
        LoadCatalogue(items);
        TNVTables nv({&Dm->conHorse, &Dm->conRace, &Dm->conRacese, &Dm->conMaster, &Dm->conTrain});
        for (const auto& [name, records] : DemoFiles("NV")) {
            if (!IsStoredRaceDataFile(name)) continue;
            for (int r : ImportFile(nv, records)) EXPECT_EQ(r, 0) << name;
        }
    }
    ~RaceTripleUmatanDemoTest() override { gDataServerUrl.clear(); }
};

TEST_F(RaceTripleUmatanDemoTest, RacesLoadAndTheTableCoversTheirPairs) {
    TDateTime date;
    std::string course;
    ASSERT_EQ(TRaceTripleUmatan::GetLatestTripleUmatanDate(date, course), 0);
    EXPECT_EQ(date, EncodeDate(2024, 6, 3));
    std::string record;
    ASSERT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord(course, record, date), 0);
    EXPECT_EQ(course, "44");
    // The day is over: its record holds the results (data kind "7").
    EXPECT_EQ(record.substr(2, 1), "7");

    // The 南関東 indexes of the day from the demo data server.
    gDataServerUrl = FileUrl(SourceDir() + "data/demo/dataserver/");
    TDownload download;
    download.SisuCode = "VMRNAN";
    download.Provider = "2";
    ASSERT_EQ(download.DownloadSisuFile(false), 0);
    ASSERT_EQ(download.SplitSisuFile(), 0);
    const int32_t kind = Sisu.IndexOfSisuCode("VMRNAN");
    ASSERT_GE(kind, 0);

    auto t = std::make_unique<TRaceTripleUmatan>();
    uint8_t loaded = 0;
    ASSERT_EQ(t->LoadTripleUmatanRaces("VMRNAN", kind, date, record, 0, loaded, {0, 0, 0}), 0);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_DOUBLE_EQ(t->HaraimodoshiRitsu, 70.0);

    // Through each race, the other two held at their first valid pair:
    // every ordered pair of starters is valid and priced, and the hit rates
    // of the slice add up to the race's 100 % times the held pairs' rates.
    // Over the whole table the shares add up to the races' Harville totals.
    int held[3][2] = {};
    double heldRitsu[3] = {}, total = 1.0;
    for (int i = 0; i < TRaceTripleUmatan::Legs; ++i) {
        const TRace& race = t->Leg(i);
        double shares = 0;
        for (int f = 1; f <= race.TorokuTosu; ++f)
            for (int s = 1; s <= race.TorokuTosu; ++s)
                if (f != s && race.Members[f].ScratchFlag == 0 && race.Members[s].ScratchFlag == 0) {
                    shares += TRaceTripleUmatan::UmatanShare(race.Members[f].YosoShijiRitsu,
                                                             race.Members[s].YosoShijiRitsu);
                    if (held[i][0] == 0) {
                        held[i][0] = f;
                        held[i][1] = s;
                        heldRitsu[i] = race.ChakujunTable.Umatan[f][s].TekichuRitsu.ToDouble();
                    }
                }
        total = i == 0 ? shares : total * (shares / 100.0);
    }
    EXPECT_NEAR(t->KakuritsuGokei, total, total * 1e-9);
    for (int i = 0; i < TRaceTripleUmatan::Legs; ++i) {
        SCOPED_TRACE(i);
        int starters = 0, valid = 0;
        double ritsu = 0;
        for (int h = 1; h <= t->GetTosu(i); ++h) starters += t->GetIjoKubun(i, h) == 0 ? 1 : 0;
        for (int f = 1; f <= TRaceTripleUmatan::MaxHorse; ++f)
            for (int s = 1; s <= TRaceTripleUmatan::MaxHorse; ++s) {
                int c[3][2] = {{held[0][0], held[0][1]}, {held[1][0], held[1][1]}, {held[2][0], held[2][1]}};
                c[i][0] = f;
                c[i][1] = s;
                if (!t->IsValidKaime(c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1])) continue;
                ++valid;
                ritsu += t->GetTekichuRitsu(c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1], 0, 0, 0);
                EXPECT_GE(t->GetSuiteiOdds(c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1]), 10);
            }
        EXPECT_EQ(valid, starters * (starters - 1));
        double others = 1.0;
        for (int j = 0; j < 3; ++j)
            if (j != i) others *= heldRitsu[j] / 100.0;
        EXPECT_NEAR(ritsu, 100.0 * others, 0.5 * others);
    }

    // The back-test load of the same races gives the same table.
    auto sim = std::make_unique<TRaceTripleUmatan>();
    ASSERT_EQ(sim->LoadTripleUmatanRacesSim("VMRNAN", kind, date, record, 0, 0), 0);
    EXPECT_EQ(sim->GetSuiteiOdds(1, 2, 1, 2, 1, 2), t->GetSuiteiOdds(1, 2, 1, 2, 1, 2));
}

}  // namespace
