// The race card's computation on the recorded demo day, from the odds and
// live-data files the imports write: live data, win and hit rates, all odds
// with the per-runner values and predicted support rates, expected and
// evaluation values, then the predicted odds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RaceDemoSupport.h"
#include "RaceLogSupport.h"
#include "RaceTestSupport.h"
#include "platform/Files.h"

namespace {

class RaceDemoDayTest : public TRaceFixture {
protected:
    // The day's live records in their files, named as the realtime import
    // names them (WE per course, the others per course and race).
    void WriteLiveFiles() {
        std::map<std::string, std::vector<std::string>> files;
        for (const char* id : {"WE", "AV", "WH", "JC"})
            for (const std::string& r : DemoRecords(id)) {
                const std::string name = id + r.substr(19, 2) + (std::string(id) == "WE" ? "" : r.substr(25, 2));
                files[name + ".dat"].push_back(r.substr(0, r.find("\r\n")));
            }
        const std::string folder = Config->AppDir + "/Sokuho/20240602/";
        ASSERT_TRUE(ForceDirectories(folder));
        for (const auto& [name, lines] : files) WriteFileAtomic(folder + name, JoinLinesCrLf(lines));
    }
};

// What the race card reads of a race before its odds: the race row's start
// time and track, the runners with their brackets.
struct TDemoRace {
    std::string Course;
    int RaceNo = 0;
    std::string HassoJikoku;
    int TrackCode = 0;
    std::map<int, int> Wakuban;  // horse number -> bracket
};

std::vector<TDemoRace> DemoRaces() {
    std::map<std::string, TDemoRace> races;
    for (const std::string& ra : DemoRecords("RA")) {
        TDemoRace& r = races[ra.substr(19, 8)];
        r.Course = ra.substr(19, 2);
        r.RaceNo = std::stoi(ra.substr(25, 2));
        r.HassoJikoku = ra.substr(873, 4);
        r.TrackCode = std::stoi(ra.substr(705, 2));
    }
    for (const std::string& se : DemoRecords("SE"))
        races.at(se.substr(19, 8)).Wakuban[std::stoi(se.substr(28, 2))] = se[27] - '0';
    std::vector<TDemoRace> out;
    for (const auto& [key, r] : races) out.push_back(r);
    return out;
}

TEST_F(RaceDemoDayTest, RaceCardSequence) {
    ASSERT_NO_FATAL_FAILURE(ImportDemoOdds());
    ASSERT_NO_FATAL_FAILURE(WriteLiveFiles());
    const std::vector<TDemoRace> races = DemoRaces();
    ASSERT_EQ(races.size(), 24u);
    auto race = NewRace();
    int scratched = 0, jockeyChanges = 0;
    for (const TDemoRace& d : races) {
        SCOPED_TRACE(d.Course + " " + std::to_string(d.RaceNo));
        race->SetRace(d.Course, static_cast<uint8_t>(d.RaceNo), EncodeDate(2024, 6, 2), 0);
        race->DataKubun = "2";
        race->HassoJikoku = d.HassoJikoku;
        race->TrackCode = static_cast<uint8_t>(d.TrackCode);
        race->TorokuTosu = static_cast<uint8_t>(d.Wakuban.size());
        for (const auto& [uma, waku] : d.Wakuban) race->Members[uma].Wakuban = static_cast<uint8_t>(waku);
        race->CalcWakuAndHeikinTekichuRitsu();

        ASSERT_EQ(race->ReadSokuhoTenkoBaba(), 0);
        ASSERT_EQ(race->ReadSokuhoUmagoto(), 0);
        EXPECT_FALSE(race->TenkoText.empty());
        EXPECT_NE(race->Members[1].Bataiju, 0);

        std::vector<std::string> texts;
        for (int i = 1; i <= race->TorokuTosu; ++i) texts.push_back(std::to_string(40 + (i * 7) % 30));
        ASSERT_EQ(race->CalcTanshoRitsuJido(texts, 3), 0);
        race->ChoseiTanshoRitsu(0);
        race->CalcTekichuRitsuDenma(0);

        ASSERT_EQ(race->ReadOddsJRA(0), 0);
        race->CalcKitaichi(99);
        race->CalcHyoukachi(99);
        double support = 0;
        for (int i = 1; i <= race->TorokuTosu; ++i) {
            const TMemberInfo& m = race->Members[i];
            jockeyChanges += m.KishuHenko;
            if (m.ScratchFlag != 0) {
                ++scratched;
                EXPECT_EQ(m.YosoShijiRitsu, 0);
                EXPECT_EQ(m.UmagotoGoseiOdds[1], 0);
                continue;
            }
            support += m.YosoShijiRitsu;
            EXPECT_GT(m.DspOdds[1], 0);
            EXPECT_NE(race->KumibanTable.Tansho[i].Kitaichi.Raw, 0);
        }
        // Every pool's shares estimate the same chances, so the blend adds
        // up to about 100 (the odds are rounded to 0.1).
        EXPECT_NEAR(support, 100, 1);

        // Predicted 単勝 odds pay the payout rate back over the starters.
        ASSERT_EQ(race->ReadOddsJRA(1), 0);
        double implied = 0;
        for (int i = 1; i <= race->TorokuTosu; ++i)
            if (race->Members[i].ScratchFlag == 0)
                implied += race->HaraimodoshiRitsu[0] * 10 / race->KumibanTable.Tansho[i].Odds;
        EXPECT_NEAR(implied, 100, 3);
        EXPECT_EQ(race->Members[1].DspKakeshiki[2], 8);
    }
    EXPECT_EQ(scratched, 2);  // one in race 6 of each meeting
    EXPECT_GT(jockeyChanges, 0);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

}  // namespace
