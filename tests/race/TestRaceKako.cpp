#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RaceTestSupport.h"
#include "platform/DatabaseTable.h"
#include "platform/Files.h"

namespace {

const TDateTime kDay = EncodeDate(2024, 6, 2);
constexpr int64_t kHorse = 2019100001;

// One earlier race of the horse: the race row and its results row.
struct TPast {
    TDateTime Date;
    std::string Course = "05";
    int RaceNo = 1;
    std::string Kubun = "7";
    int Agari3F = 345;
    std::string Weight = "480";
    bool WithRaceRow = true;
    int Kyori = 1600;
};

// A 19-character past-race entry of a horse-column runner line.
std::string Entry(const std::string& date, const std::string& text = "ABCDEF", const std::string& mark = "M",
                  const std::string& value = "  90") {
    return date + text + mark + value;
}

// A runner line: its five texts, then up to ten entries, padded to 212.
std::string RunnerLine(const std::vector<std::string>& entries) {
    std::string line = "  T1__T2__012XT5____";
    for (const std::string& e : entries) line += e;
    line.resize(212, ' ');
    return line;
}

class RaceKakoTest : public TRaceFixture {
protected:
    RaceKakoTest() {
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        SetupDatabase();
        Log->SetShowDialog(false);
        LoadCatalogue();
        Race = NewRace();
        Race->SetRace("05", 11, kDay, 0);
        Race->TorokuTosu = 1;
        Race->Members[1].KettoTorokuBango = kHorse;
    }
    void AddPast(const TPast& p) {
        if (p.WithRaceRow) {
            TTable t(Dm->conRace, "レース詳細", "PrimaryKey");
            t.Open();
            if (!t.Seek({p.Date, p.Course, p.RaceNo}, TSeekOption::FirstEq)) {
                t.Append();
                t.SetDateTime("開催年月日", p.Date);
                t.SetString("競馬場コード", p.Course);
                t.SetInteger("レース番号", p.RaceNo);
                t.SetInteger("距離", p.Kyori);
                t.SetInteger("トラックコード", 11);
                t.SetString("芝馬場状態コード", "2");
                t.SetString("ダート馬場状態コード", "3");
                t.SetInteger("登録頭数", 9);
                t.SetInteger("出走頭数", 8);
                t.SetString("競走名略称3文字", "テスト");
                t.Post();
            }
        }
        TTable t(Dm->conRacese, "馬毎レース情報", "PrimaryKey");
        t.Open();
        t.Append();
        t.SetDateTime("開催年月日", p.Date);
        t.SetString("競馬場コード", p.Course);
        t.SetInteger("レース番号", p.RaceNo);
        t.SetInteger("馬番", 3);
        t.SetInt64("血統登録番号", kHorse);
        t.SetString("データ区分", p.Kubun);
        t.SetInteger("確定着順", 2);
        t.SetInteger("単勝人気順", 4);
        t.SetInteger("後3ハロンタイム", p.Agari3F);
        t.SetInteger("タイム差", 3);
        t.SetString("馬体重", p.Weight);
        t.SetString("騎手名略称", "武豊太郎");
        for (int i = 1; i <= 4; ++i) t.SetInteger("コーナーでの順位" + std::to_string(i), 1);
        t.Post();
    }
    // The horse-column file of the first catalogue kind (VMRJRA) for the race day.
    void WriteBachu(const std::string& block) {
        const std::string dir = Config->AppDir + "/Data/Bachu/VMRJRA/2024";
        ForceDirectories(dir);
        WriteFileAtomic(dir + "/0602.DAT", block);
    }
    static std::string Ymd(TDateTime d) { return FormatDateTime("yyyymmdd", d); }
    std::unique_ptr<TRace> Race;
};

}  // namespace

// Eleven counted races fill cells 0..9 (the larger of the two settings) and
// the eleventh dates NextOlderDate; rows of another data kind or without a
// race row do not count.
TEST_F(RaceKakoTest, CellsNewestFirstUpToTheCellCount) {
    std::vector<TDateTime> counted;
    for (int i = 1; i <= 11; ++i) {
        TPast p;
        p.Date = IncDay(kDay, -14 * i);
        p.Agari3F = i == 2 ? 0 : 345;
        AddPast(p);
        counted.push_back(p.Date);
    }
    TPast skipped;
    skipped.Date = IncDay(kDay, -7);
    skipped.Kubun = "2";
    AddPast(skipped);
    skipped.Date = IncDay(kDay, -21);
    skipped.Kubun = "7";
    skipped.WithRaceRow = false;
    AddPast(skipped);
    TPast later;  // the race itself and later races are not earlier races
    later.Date = kDay;
    AddPast(later);

    ASSERT_EQ(Race->ReadKakoSeiseki(2), 0);  // QLLJRA: no horse-column data
    EXPECT_EQ(Race->SeisekiCellCount, 10);
    const TMemberInfo& m = Race->Members[1];
    ASSERT_EQ(m.Seiseki.size(), 11u);
    for (int p = 0; p < 10; ++p) EXPECT_EQ(m.Seiseki[p].KaisaiDate, counted[p]) << p;
    EXPECT_EQ(m.NextOlderDate, counted[10]);
    EXPECT_EQ(m.Seiseki[10].KaisaiDate, TDateTime{});
    EXPECT_EQ(m.Seiseki[10].KankakuPrev, -1);

    const TSeisekiCell& c = m.Seiseki[0];
    EXPECT_EQ(c.KankakuNext, 14);
    EXPECT_EQ(c.KankakuPrev, 14);
    EXPECT_EQ(m.Seiseki[9].KankakuPrev, -1);
    EXPECT_EQ(c.DateText, "05/19");
    EXPECT_EQ(c.Agari3FText, "345");
    EXPECT_EQ(m.Seiseki[1].Agari3FText, "---");
    EXPECT_EQ(c.TimeSaText, " 0.3");
    EXPECT_EQ(c.KishuName, "武豊太");
    EXPECT_EQ(c.TosuText, "09");
    EXPECT_EQ(c.ShussoTosu, 8);
    EXPECT_EQ(c.BabaCode, 2);
    EXPECT_EQ(c.RaceRyakusho, "テスト");
    EXPECT_EQ(c.Umaban, 3);
    EXPECT_EQ(c.Kyakushitsu, 1);
    EXPECT_EQ(m.TekiseiBataiju, 0);
    EXPECT_TRUE(m.BachuText1.empty());
    EXPECT_FALSE(FileExists(TRace::BachuErrorLogPath()));
}

// A Banei race: water content from the two going codes in hexadecimal.
TEST_F(RaceKakoTest, BaneiCellHoldsTheWaterContent) {
    TPast p;
    p.Date = IncDay(kDay, -7);
    p.Kyori = 200;
    AddPast(p);
    ASSERT_EQ(Race->ReadKakoSeiseki(2), 0);
    const TSeisekiCell& c = Race->Members[1].Seiseki[0];
    EXPECT_DOUBLE_EQ(c.Suibun, 3.5);  // "2" "3" -> $23 = 35
    EXPECT_EQ(c.BabaCode, 0);
}

// The two best horse-column values among the examined races give the
// suitable body weight: the best one's, or the average of both.
TEST_F(RaceKakoTest, SuitableBodyWeightFromTheBestValues) {
    const TDateTime d1 = IncDay(kDay, -14), d2 = IncDay(kDay, -28), d3 = IncDay(kDay, -42);
    TPast p;
    p.Date = d1, p.Weight = "480";
    AddPast(p);
    p.Date = d2, p.Weight = "470";
    AddPast(p);
    p.Date = d3, p.Weight = "490";
    AddPast(p);
    WriteBachu("20240602051100123\r\n" +
               RunnerLine({Entry(Ymd(d1), "ABCDEF", "M", "  95"), Entry(Ymd(d2), "GHIJKL", "N", "  97"),
                           Entry(Ymd(d3), "MNOPQR", "O", "  90")}) +
               "\r\n");
    for (const auto& [teigi, expected] : std::vector<std::pair<uint8_t, double>>{{0, 470}, {1, 475}}) {
        Config->DenmaTekiseiBataijuTeigi = teigi;
        ASSERT_EQ(Race->ReadKakoSeiseki(0), 0);
        EXPECT_EQ(Race->Members[1].TekiseiBataiju, expected) << int(teigi);
    }
    const TMemberInfo& m = Race->Members[1];
    EXPECT_EQ(m.BachuText1, "T1__");
    EXPECT_EQ(m.BachuText3, "0012");
    EXPECT_EQ(m.BachuText4, "X");
    EXPECT_EQ(m.BachuText5, "T5____");
    EXPECT_EQ(m.Seiseki[1].BachuText, "GHIJKL");
    EXPECT_EQ(m.Seiseki[1].BachuMark, "N");
    EXPECT_EQ(m.Seiseki[1].BachuValue, "  97");
    EXPECT_EQ(Race->BachuRaceValue, 123);
    EXPECT_FALSE(FileExists(TRace::BachuErrorLogPath()));
}

// An entry newer than the results row is missing from the results; a results
// row older than the entry is missing from the horse-column file. Reading the
// race twice writes each message once.
TEST_F(RaceKakoTest, MismatchesGoToTheDaysLogOnce) {
    const TDateTime d1 = IncDay(kDay, -14), d2 = IncDay(kDay, -28), d3 = IncDay(kDay, -42);
    for (TDateTime d : {d1, d2, d3}) {
        TPast p;
        p.Date = d;
        AddPast(p);
    }
    const TDateTime unknown = IncDay(kDay, -10);
    WriteBachu("20240602051100123\r\n" +
               RunnerLine({Entry(Ymd(unknown)), Entry(Ymd(d1), "FIRST "), Entry(Ymd(d3), "THIRD ")}) + "\r\n");
    ASSERT_EQ(Race->ReadKakoSeiseki(0), 0);
    ASSERT_EQ(Race->ReadKakoSeiseki(0), 0);
    const TMemberInfo& m = Race->Members[1];
    EXPECT_EQ(m.Seiseki[0].BachuText, "FIRST ");
    EXPECT_EQ(m.Seiseki[1].BachuText, "");
    EXPECT_EQ(m.Seiseki[2].BachuText, "THIRD ");
    EXPECT_EQ(ReadFileBytes(std::filesystem::path(ToPath(TRace::BachuErrorLogPath()))),
              "2024年06月02日東京11R馬番 1の2024年05月05日のQV☆Valmor!馬柱データがありません\r\n"
              "2024年06月02日東京11R馬番 1の2024年05月23日の馬毎レース情報成績データがありません\r\n");
}

// Failures: a 19th runner while horse-column data is used, and a block of
// more than 18 runner lines, which the horse-column read reports as failed.
TEST_F(RaceKakoTest, NineteenRunnersFailWithHorseColumnData) {
    std::string block = "20240602051100123\r\n";
    for (int i = 0; i < 19; ++i) block += RunnerLine({}) + "\r\n";
    WriteBachu(block);
    EXPECT_EQ(Race->ReadBachuFile(0), -900);
    EXPECT_EQ(Race->BachuLines[18].size(), 212u);
    EXPECT_TRUE(LogContains("RaceClass - 馬柱情報読込"));

    WriteBachu("20240602051100123\r\n" + RunnerLine({}) + "\r\n");
    Race->TorokuTosu = 19;
    EXPECT_EQ(Race->ReadKakoSeiseki(0), -900);
    EXPECT_TRUE(LogContains("RaceClass - 過去成績情報読込"));
    EXPECT_EQ(Race->ReadKakoSeiseki(2), 0);  // without horse-column data 19 runners are fine
}

TEST_F(RaceKakoTest, HorseColumnFileResults) {
    EXPECT_EQ(Race->ReadBachuFile(0), -2);
    WriteBachu("20240602051000123\r\n" + RunnerLine({}) + "\r\n");
    EXPECT_EQ(Race->ReadBachuFile(0), -902);
    WriteBachu("20240602051100ABC\r\n" + RunnerLine({}) + "\r\n20240602051200123\r\n" + RunnerLine({}) + "\r\n");
    EXPECT_EQ(Race->ReadBachuFile(0), 0);
    EXPECT_EQ(Race->BachuRaceValue, 100000);
    EXPECT_EQ(Race->BachuLines[1].substr(0, 20), "  T1__T2__012XT5____");
    EXPECT_EQ(Race->BachuLines[2], std::string(212, ' '));
}
