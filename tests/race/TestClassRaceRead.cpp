/*
 * Checks how TRace fills itself from the race database. Each test writes rows through the fixture,
 * points a TRace at them with SetRace, runs the readers and compares what the object then holds or
 * returns. ReadRaceInfo takes the race row, ReadDenma the runner rows and ReadKettoInfo the
 * pedigree names. ReadDenma measures the rows it finds against the registered count, so that count
 * has to be loaded or set first. Rows and lookups share one date, which leaves course and race
 * number to tell the races apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceTestSupport.h"
#include "platform/DatabaseTable.h"
#include "race/ClassMarkHorse.h"

namespace {

const TDateTime kDay = EncodeDate(2024, 6, 2);

struct TRunnerRow {
    int Umaban = 1;
    int Waku = 1;
    int Ijo = 0;
    std::string Breed;
    std::string Bataiju = "480";
    std::string Sign = "+";
    std::string Diff = "4";
    int64_t Ketto = 0;
    std::string DataKubun = "2";
    int Chakujun = 0;
    int Ninki = 0;
    int Kishu = 0;
};

// Sets the columns named by its arguments and leaves weight, breed and popularity at their
// defaults; R(3, 0, 0, "2", 0, 2) is a starter numbered 3 in bracket 2.
TRunnerRow R(int umaban, int64_t ketto = 0, int ijo = 0, const char* dataKubun = "2", int chakujun = 0,
             int waku = 1) {
    TRunnerRow r;
    r.Umaban = umaban;
    r.Ketto = ketto;
    r.Ijo = ijo;
    r.DataKubun = dataKubun;
    r.Chakujun = chakujun;
    r.Waku = waku;
    return r;
}

class RaceReadTest : public TRaceFixture {
protected:
    RaceReadTest() {
        // The helpers open tables on the connections in Dm, so the database has to be set up
        // before the first row is added.
        SetupDatabase();
        Log->SetShowDialog(false);
    }
    void AddRace(const std::string& course, int raceNo, int toroku, int kyori = 1600, int track = 11,
                 const std::string& shiba = "1", const std::string& dirt = "0") {
        TTable t(Dm->conRace, "レース詳細", "PrimaryKey");
        t.Open();
        t.Append();
        t.SetDateTime("開催年月日", kDay);
        t.SetString("競馬場コード", course);
        t.SetInteger("レース番号", raceNo);
        t.SetString("データ区分", "2");
        t.SetInteger("開催回", 3);
        t.SetInteger("開催日目", 2);
        t.SetInteger("登録頭数", toroku);
        t.SetInteger("出走頭数", toroku);
        t.SetString("発走時刻", "1005");
        t.SetInteger("距離", kyori);
        t.SetInteger("トラックコード", track);
        t.SetString("コース区分", "A ");
        t.SetInteger("天候コード", 2);
        t.SetCurrency("本賞金1", Currency::FromInt(5500));
        // Both goings are stored for every race, and the track code decides which one counts:
        // track 11 is expected to take the turf code, track 23 the dirt code.
        t.SetString("芝馬場状態コード", shiba);
        t.SetString("ダート馬場状態コード", dirt);
        t.SetString("競走名略称10文字", "テスト特別");
        t.Post();
    }
    void AddRunners(const std::string& course, int raceNo, const std::vector<TRunnerRow>& rows) {
        TTable t(Dm->conRacese, "馬毎レース情報", "PrimaryKey");
        t.Open();
        for (const TRunnerRow& r : rows) {
            t.Append();
            t.SetDateTime("開催年月日", kDay);
            t.SetString("競馬場コード", course);
            t.SetInteger("レース番号", raceNo);
            t.SetInteger("馬番", r.Umaban);
            t.SetInteger("枠番", r.Waku);
            t.SetInteger("異常区分コード", r.Ijo);
            t.SetString("品種コード", r.Breed);
            t.SetString("馬体重", r.Bataiju);
            t.SetString("増減符号", r.Sign);
            t.SetString("増減差", r.Diff);
            t.SetInt64("血統登録番号", r.Ketto);
            t.SetString("馬名", "ウマ" + std::to_string(r.Umaban) + "　");
            t.SetString("データ区分", r.DataKubun);
            t.SetInteger("確定着順", r.Chakujun);
            t.SetInteger("単勝人気順", r.Ninki);
            t.SetInteger("騎手コード", r.Kishu);
            t.SetInteger("毛色コード", 3);
            t.SetInteger("性別コード", 2);
            t.SetInteger("馬齢", 4);
            t.SetInteger("ブリンカー使用区分", r.Umaban == 1 ? 1 : 0);
            t.SetFloat("負担重量", 55.5);
            t.Post();
        }
    }
    // Stops after the race row, so a caller still has to run ReadDenma for the runners. The check
    // is an EXPECT because a fatal gtest assertion cannot be used in a function that returns a
    // value; after a failure the race is still handed over.
    std::unique_ptr<TRace> Loaded(const std::string& course, int raceNo) {
        auto race = NewRace();
        race->SetRace(course, static_cast<uint8_t>(raceNo), kDay, 0);
        EXPECT_EQ(race->ReadRaceInfo(), 0);
        return race;
    }
};

}  // namespace

// Scratch codes, breeds and weights of the runner rows.
TEST_F(RaceReadTest, RunnerRowsFillTheRunners) {
    // Seven registered runners match the seven cases below; with fewer rows ReadDenma would return
    // -900.
    AddRace("05", 1, 7);
    TRunnerRow base;
    struct Case {
        int Ijo;
        const char* Breed;
        const char* Bataiju;
        const char* Diff;
        int Scratch;
        int Weight;
        const char* Zogen;
    };
    // The breed decides the number base of both the weight and the difference: 1F4 is 256 + 240 +
    // 4 = 500, 00A is 10 and 0FA is 250.
    const Case cases[] = {
        {0, "", "480", "4", 0, 480, "+4"},      // decimal
        {1, "", "470", "0", 1, 470, "+0"},      // 取消
        {2, "J", "450", "12", 2, 450, "+12"},   // 除外; J is decimal
        {3, "A", "1F4", "00A", 3, 500, "+10"},  // 除外; A is hexadecimal
        {4, "I", "0FA", "01", 0, 250, "+1"},    // 中止 runs; I is hexadecimal
        {0, "", "計不", "   ", 0, 0, "初"},     // not a number; a first start
        {0, "", "", "", 0, 0, ""},              // blank
    };
    std::vector<TRunnerRow> rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        TRunnerRow r = base;
        r.Umaban = static_cast<int>(i + 1);
        r.Waku = static_cast<int>(i + 1);
        r.Ijo = cases[i].Ijo;
        r.Breed = cases[i].Breed;
        r.Bataiju = cases[i].Bataiju;
        r.Diff = cases[i].Diff;
        // Registration and jockey numbers follow the zero-based index, horse numbers the one-based
        // one: jockey 103 belongs to runner 4 and horse 2020100000 to runner 1.
        r.Ketto = 2020100000 + static_cast<int64_t>(i);
        r.Kishu = 100 + static_cast<int>(i);
        rows.push_back(r);
    }
    rows[5].Sign = "";
    rows[6].Sign = "";
    AddRunners("05", 1, rows);
    // The ranks are stored before ReadDenma runs, because that is when they reach the runners.
    TMarkKishu().UpdateRank(103, "D");
    TMarkHorse().UpdateRank(2020100000, "A");

    auto race = Loaded("05", 1);
    EXPECT_EQ(race->KeibajoName, "東京");
    EXPECT_EQ(race->CourseKubun, "A");
    EXPECT_EQ(race->TenkoText, "曇");
    EXPECT_EQ(race->BabaCode, 1);
    EXPECT_EQ(race->BabaText, "良");
    EXPECT_EQ(race->SurfaceKubun, 1);
    EXPECT_EQ(race->Honshokin[1], 5500);
    ASSERT_EQ(race->ReadDenma(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i + 1);
        const TMemberInfo& m = race->Members[static_cast<int>(i + 1)];
        EXPECT_EQ(m.ScratchFlag, cases[i].Scratch);
        // The raw code is kept beside the flag: code 4 gives IjoKubun 4 but ScratchFlag 0.
        EXPECT_EQ(m.IjoKubun, cases[i].Ijo);
        EXPECT_EQ(m.Bataiju, cases[i].Weight);
        EXPECT_EQ(m.BataijuZogen, cases[i].Zogen);
        EXPECT_EQ(m.Bamei, "ウマ" + std::to_string(i + 1));
    }
    const TMemberInfo& m1 = race->Members[1];
    EXPECT_EQ(m1.Blinker, "B");
    EXPECT_EQ(race->Members[2].Blinker, "");
    EXPECT_EQ(m1.Keiro, "鹿");
    EXPECT_EQ(m1.SeireiText, "牝4");
    EXPECT_EQ(m1.Futanjuryo, 55.5);
    EXPECT_EQ(m1.MarkHorseRank, "A");
    EXPECT_EQ(race->Members[4].MarkKishuRank, "D");
    // Runners 2, 3 and 4 are scratched by codes 1 to 3, leaving 7 - 3 = 4; runner 5 with code 4
    // still counts, in its bracket too.
    EXPECT_EQ(race->CountShussoTosu(), 4);
    EXPECT_EQ(race->YukoTosu, 4);
    EXPECT_EQ(race->WakuInfo[5].ActiveCount, 1);

    // The back-tests' lean reader takes the same scratches and weights, nothing else.
    auto sim = NewRace(1);
    sim->SetRace("05", 1, kDay, 0);
    // ReadRaceInfo is not run here, so the counts, 7 registered and 4 starting, have to be given
    // by hand.
    sim->SetTosu(7, 4);
    ASSERT_EQ(sim->ReadDenmaSim(), 0);
    EXPECT_EQ(sim->Members[4].ScratchFlag, 3);
    EXPECT_EQ(sim->Members[4].Bataiju, 500);
    EXPECT_EQ(sim->Members[3].KettoTorokuBango, 2020100002);
    EXPECT_EQ(sim->Members[1].Bamei, "");
    EXPECT_EQ(sim->YukoTosu, 4);
}

TEST_F(RaceReadTest, MissingRowsFailTheStep) {
    AddRace("05", 1, 3);
    AddRace("05", 2, 3);
    AddRunners("05", 1, {R(1), R(3, 0, 0, "2", 0, 2)});
    auto race = Loaded("05", 1);
    // A marker value that would be lost if the failing read below wrote the name.
    race->RaceName = "前のレース";
    // A race without its row leaves the previous information in place.
    race->SetRace("05", 9, kDay, 0);
    EXPECT_EQ(race->ReadRaceInfo(), -900);
    EXPECT_EQ(race->TorokuTosu, 3);
    EXPECT_EQ(race->RaceName, "前のレース");

    // Fewer runner rows than registered: those present are filled.
    race->SetRace("05", 1, kDay, 0);
    EXPECT_EQ(race->ReadDenma(), -900);
    // Runner 3 comes after the gap left by runner 2, so rows are placed by horse number and not by
    // their position.
    EXPECT_EQ(race->Members[3].Bataiju, 480);
    EXPECT_EQ(race->Members[2].Bamei, "");
    // No runner rows at all.
    race->SetRace("05", 2, kDay, 0);
    EXPECT_EQ(race->ReadDenma(), -902);
    EXPECT_EQ(race->ReadMarkHorseRank(), -902);
    std::string text = "x";
    race->GetMarkHorseShussoText(text);
    EXPECT_EQ(text, "");
}

TEST_F(RaceReadTest, MarkedHorsesAnnounceTheRace) {
    AddRace("05", 1, 4);
    AddRunners("05", 1, {R(1, 11), R(2, 12), R(3, 13), R(4, 14)});
    auto race = NewRace();
    race->SetRace("05", 1, kDay, 0);
    race->SetTosu(4, 4);
    std::string text = "x";
    race->GetMarkHorseShussoText(text);
    EXPECT_EQ(text, "");
    // Marked in the order C, A, C: the text lists each rank once and in rank order, and unmarked
    // horse 13 adds nothing.
    TMarkHorse mark;
    mark.UpdateRank(14, "C");
    mark.UpdateRank(12, "A");
    mark.UpdateRank(11, "C");
    race->GetMarkHorseShussoText(text);
    EXPECT_EQ(text, "マーク馬出走 A,C");
}

TEST_F(RaceReadTest, GoingOfBaneiAndOtherTracks) {
    AddRace("83", 1, 2, 200, 24, "0", "0");
    AddRace("83", 2, 2, 200, 24, "1", "9");
    AddRace("05", 3, 2, 1600, 23, "1", "3");
    auto race = Loaded("83", 1);
    EXPECT_EQ(race->BabaText, "　");
    race = Loaded("83", 2);
    EXPECT_EQ(race->BabaText, "2.5");
    EXPECT_EQ(race->BabaCode, 0);
    race = Loaded("05", 3);
    EXPECT_EQ(race->BabaCode, 3);
    EXPECT_EQ(race->BabaText, "重");
}

TEST_F(RaceReadTest, ResultsAndPopularity) {
    AddRace("05", 1, 3);
    AddRunners("05", 1, {R(1, 0, 0, "7", 2), R(2, 0, 1, "7"), R(3, 0, 0, "7", 1)});
    auto race = Loaded("05", 1);
    // Odds of this race are known: a starter without popularity takes it from them.
    race->HatsubaiFlag[1] = 1;
    // Runner 3 has the lower odds, 18 against 52, and so becomes popularity 1 and runner 1
    // popularity 2; scratched runner 2 stays at 0.
    race->KumibanTable.Tansho[1].Odds = 52;
    race->KumibanTable.Tansho[3].Odds = 18;
    ASSERT_EQ(race->ReadDenma(), 0);
    EXPECT_EQ(race->Members[1].KakuteiChakujun, 2);
    EXPECT_EQ(race->Members[3].TanshoNinki, 1);
    EXPECT_EQ(race->Members[1].TanshoNinki, 2);
    EXPECT_EQ(race->Members[2].TanshoNinki, 0);
}

TEST_F(RaceReadTest, PedigreeFromTheHorseMaster) {
    AddRace("05", 1, 2);
    AddRunners("05", 1, {R(1, 501), R(2, 502)});
    TTable t(Dm->conHorse, "競走馬マスタ", "PrimaryKey");
    t.Open();
    // Only horse 501 gets a master row. Runner 2's horse has none, which leaves its names empty
    // without making ReadKettoInfo fail.
    t.Append();
    t.SetInt64("血統登録番号", 501);
    // Names 1, 2 and 5 land in Chichi, Haha and HahaChichi. Full-width letters and kana are turned
    // to half width and the surrounding spaces dropped.
    t.SetString("3代血統情報 馬名1", "　ＩＭＰＡＣＴ　");
    t.SetString("3代血統情報 馬名2", "ハハ");
    t.SetString("3代血統情報 馬名5", "ＡＢＣ");
    t.Post();
    auto race = Loaded("05", 1);
    ASSERT_EQ(race->ReadDenma(), 0);
    EXPECT_EQ(race->ReadKettoInfo(), 0);
    EXPECT_EQ(race->Members[1].Chichi, "IMPACT");
    EXPECT_EQ(race->Members[1].Haha, "ﾊﾊ");
    EXPECT_EQ(race->Members[1].HahaChichi, "ABC");
    EXPECT_EQ(race->Members[2].Chichi, "");
}
