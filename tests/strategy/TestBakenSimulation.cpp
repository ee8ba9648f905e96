// The back-test run over the demo day and a second day made of copies of its
// first races (rows and day files): rows per unit, judgement, totals, skips,
// stops and the boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../screens/ScreensTestSupport.h"
#include "app/ClassConfig.h"
#include "index/SisuRecords.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "strategy/ClassBakenSimulation.h"

namespace {

class TFakeView : public TBakenSimulationView {
public:
    void ProgressSetMax(int max) override { Max = max; }
    void ProgressStep() override { ++Steps; }
    bool ProgressCanceled() override { return CancelAt > 0 && Steps >= CancelAt; }
    void ProgressClose() override { ++Closed; }
    void ClearRows() override { Rows.clear(); }
    void AddRow(const TBakenSimulationRow& row) override {
        Rows.push_back(row);
        StepOfRow.push_back(Steps);
    }
    void ShowTotals(const TBakenSimulationTotals& totals) override {
        Totals = totals;
        ++TotalsShown;
    }
    int Max = -1, Steps = 0, CancelAt = 0, Closed = 0, TotalsShown = 0;
    std::vector<TBakenSimulationRow> Rows;
    std::vector<int> StepOfRow;
    TBakenSimulationTotals Totals;
};

const TDateTime kDay1 = EncodeDate(2024, 6, 2);
const TDateTime kDay2 = EncodeDate(2024, 6, 9);

class BakenSimulation : public TScreensFixture {
protected:
    BakenSimulation() {
        Config->TanshoRitsuSisuFile = true;
        Joken.DateFrom = Joken.DateTo = kDay1;
        Joken.JomeiCode = "05";
        Joken.JomeiText = "東京";
        Joken.RaceNo1 = 1;
        Joken.RaceNo2 = 3;
        Joken.Kakeshiki = 1;
        Joken.HaibunKingaku = 100;
        Joken.ShukeiTanni = 1;
        Joken.SisuComboText = "QV☆Valmor!";
    }

    int32_t Run() {
        View = TFakeView{};
        Ui.Boxes.clear();
        TBakenSimulation sim;
        const int32_t rc = sim.Run(Joken, View);
        Sql = sim.SqlText();
        return rc;
    }

    // Races 1..last of course 05 copied to the second day, rows and day files.
    void CopyToDay2(int last) {
        auto copy = [&](TDatabase& db, const char* table) {
            std::string cols, values;
            for (const TFieldDef& f : db.TableInfo(table).Fields) {
                const std::string q = "\"" + f.Name + "\"";
                cols += (cols.empty() ? "" : ", ") + q;
                values += (values.empty() ? "" : ", ") +
                          (f.Name == "開催年月日" ? "replace(" + q + ", '2024-06-02', '2024-06-09')" : q);
            }
            db.ExecSQL("INSERT INTO \"" + std::string(table) + "\" (" + cols + ") SELECT " + values + " FROM \"" +
                       table + "\" WHERE \"開催年月日\" LIKE '2024-06-02%' AND \"競馬場コード\" = '05' AND " +
                       "\"レース番号\" <= " + std::to_string(last));
        };
        copy(Dm->conRace, "レース詳細");
        copy(Dm->conRace, "払戻");
        copy(Dm->conRacese, "馬毎レース情報");
        for (const char* id : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
            const std::string from = Config->DbDir + "JRA/" + id + "/2024/0602.DAT";
            if (FileExists(from)) std::filesystem::copy_file(from, Config->DbDir + "JRA/" + id + "/2024/0609.DAT");
        }
        const int32_t kind = Kind("VMRJRA");
        std::filesystem::copy_file(Sisu.GetSisuFilePath(kind, "2024", "0602"), Sisu.GetSisuFilePath(kind, "2024", "0609"));
    }
    // Every 単勝 odds of a day's odds file replaced by the no-odds mark.
    void DropTanshoOdds(const std::string& mmdd) {
        const std::string path = Config->DbDir + "JRA/O1/2024/" + mmdd + ".DAT";
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(path, bytes));
        std::vector<std::string> lines = SplitLines(bytes);
        for (std::string& l : lines)
            for (size_t i = 0; i < 28 && 45 + 8 * i + 4 <= l.size(); ++i) l.replace(45 + 8 * i, 4, "----");
        WriteFileAtomic(path, JoinLinesCrLf(lines));
    }
    void Exec(TDatabase& db, const std::string& sql, TDateTime day, int raceNo) {
        TStatement st(db, sql + " WHERE \"開催年月日\" = :d AND \"競馬場コード\" = '05' AND \"レース番号\" = :r");
        st.SetParam("d", TDbValue(day));
        st.SetParam("r", TDbValue(raceNo));
        st.ExecSQL();
    }
    std::vector<std::string> Tickets(const TBakenSimulationRow& row) {
        std::vector<std::string> out;
        const std::string& t = row.Cells[3];
        for (size_t at = 0; at < t.size(); at = t.find(' ', at) == std::string::npos ? t.size() : t.find(' ', at) + 1)
            out.push_back(t.substr(at, t.find(' ', at) - at));
        return out;
    }
    std::string LastBox() const { return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text; }
    // Three digits at a 0-based offset of the first day's index line of a race at course 05.
    void SetSisuField(int raceNo, size_t at, int value) {
        const std::string path = Sisu.GetSisuFilePath(Kind("VMRJRA"), "2024", "0602");
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(path, bytes));
        std::vector<std::string> lines = SplitLines(bytes);
        char race[3], digits[4];
        std::snprintf(race, sizeof race, "%.2d", raceNo);
        std::snprintf(digits, sizeof digits, "%.3d", value);
        int changed = 0;
        for (std::string& l : lines)
            if (l.size() >= at + 3 && l.compare(SisuRecord::RaceKey + 8, 2, "05") == 0 &&
                l.compare(SisuRecord::RaceKey + 10, 2, race) == 0) {
                l.replace(at, 3, digits);
                ++changed;
            }
        ASSERT_EQ(changed, 1) << raceNo;
        WriteFileAtomic(path, JoinLinesCrLf(lines));
    }
    std::vector<std::string> RaceNos() const {
        std::vector<std::string> out;
        for (const TBakenSimulationRow& r : View.Rows) out.push_back(r.Cells[2]);
        return out;
    }

    TBakenSimulationRunJoken Joken;
    TFakeView View;
    std::string Sql;
};

}  // namespace

// Ten 単勝 tickets of 1,000 yen, two of them paid 150 and 585 per 100 yen.
TEST_F(BakenSimulation, RaceRowJudgementAndTotals) {
    Joken.RaceNo1 = Joken.RaceNo2 = 11;
    Joken.Taisho.TsuJoRuleNumOrder1 = "1";
    Joken.Taisho.TsuJoRuleNumOrder2 = "10";
    Joken.HaibunKingaku = 1000;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 1u);
    const std::vector<std::string> bought = Tickets(View.Rows[0]);
    ASSERT_EQ(bought.size(), 10u);
    EXPECT_EQ(View.Rows[0].KaimeCount, 10);
    EXPECT_EQ(View.Max, 1);
    EXPECT_EQ(View.Closed, 1);
    EXPECT_TRUE(Sql.find("2024") == std::string::npos && Sql.find(":開催年月日1") != std::string::npos) << Sql;

    Exec(Dm->conRace,
         "UPDATE \"払戻\" SET \"単勝払戻馬番1\" = '" + bought[2] + "', \"単勝払戻払戻金1\" = 150, \"単勝払戻馬番2\" = '" +
             bought[7] + "', \"単勝払戻払戻金2\" = 585, \"単勝払戻馬番3\" = '', \"単勝払戻払戻金3\" = 0",
         kDay1, 11);
    for (bool race100 : {false, true}) {
        SCOPED_TRACE(race100);
        Config->RaceTekichuRitsu100 = race100;
        ASSERT_EQ(Run(), 0);
        ASSERT_EQ(View.Rows.size(), 1u);
        const auto& c = View.Rows[0].Cells;
        EXPECT_EQ(c[0], "2024/06/02");
        EXPECT_EQ(c[1], "東京");
        EXPECT_EQ(c[2], "11");
        EXPECT_EQ(c[4], "的中");
        EXPECT_EQ(c[5], "10,000");
        EXPECT_EQ(c[6], "7,350");
        EXPECT_EQ(c[7], "20.0%");
        EXPECT_EQ(c[8], race100 ? "100.0%" : "200.0%");
        EXPECT_EQ(c[9], "-2,650");
        EXPECT_EQ(c[10], "-2,650");
        const TBakenSimulationTotals& t = View.Totals;
        EXPECT_EQ(t.TotalKonyuKingaku, "10,000");
        EXPECT_EQ(t.TotalHaraimodoshiKingaku, "7,350");
        EXPECT_EQ(t.TotalTenTekichuRitsu, "20.0%");
        EXPECT_EQ(t.TotalRaceTekichuRitsu, race100 ? "100.0%" : "200.0%");
        EXPECT_EQ(t.TotalShushi, "-2,650");
        EXPECT_EQ(t.TotalKaishuRitsu, "73.5%");
        EXPECT_EQ(t.RaceCount, "1");
        EXPECT_EQ(t.TekichuCount, race100 ? "1" : "2");
        EXPECT_EQ(t.MaxShushi, "-2,650");
        EXPECT_EQ(t.MinRuikei, "-2,650");
    }
    EXPECT_TRUE(Ui.Boxes.empty());

    // The end sound, when its file exists.
    Config->SimulationEndSound = true;
    Config->SimulationEndSoundFileName = Config->AppDir + "/end.wav";
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(Ui.Sounds.empty());
    WriteFileAtomic(Config->SimulationEndSoundFileName, "RIFF");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Ui.Sounds, std::vector<std::string>{Config->SimulationEndSoundFileName});
}

// Rates are cut after one decimal, never rounded: 2 hits of 3 tickets, 500
// paid back on 300.
TEST_F(BakenSimulation, PercentagesAreTruncatedToOneDecimal) {
    Joken.RaceNo1 = Joken.RaceNo2 = 11;
    Joken.Taisho.TsuJoRuleNumOrder1 = "1";
    Joken.Taisho.TsuJoRuleNumOrder2 = "3";
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 1u);
    const std::vector<std::string> bought = Tickets(View.Rows[0]);
    ASSERT_EQ(bought.size(), 3u);
    Exec(Dm->conRace,
         "UPDATE \"払戻\" SET \"単勝払戻馬番1\" = '" + bought[0] + "', \"単勝払戻払戻金1\" = 200, \"単勝払戻馬番2\" = '" +
             bought[2] + "', \"単勝払戻払戻金2\" = 300, \"単勝払戻馬番3\" = '', \"単勝払戻払戻金3\" = 0",
         kDay1, 11);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 1u);
    EXPECT_EQ(View.Rows[0].Cells[7], "66.6%");
    EXPECT_EQ(View.Totals.TotalTenTekichuRitsu, "66.6%");
    EXPECT_EQ(View.Totals.TotalKaishuRitsu, "166.6%");
}

// The race ratios of the index line: whole percent, lower bound kept, upper
// bound dropped. Races 1-3 have fill rates 80, 79, 0 and after-rest ratios
// 30, 29, 0.
TEST_F(BakenSimulation, RaceRatiosKeepTheLowerBoundAndDropTheUpper) {
    const int fill[] = {80, 79, 0}, yasumiake[] = {30, 29, 0};
    for (int r = 1; r <= 3; ++r) {
        SetSisuField(r, SisuRecord::JusokuRate, fill[r - 1]);
        SetSisuField(r, SisuRecord::FirstTimeRatios + 3, yasumiake[r - 1]);  // the second ratio
    }
    struct TCase {
        const char* Label;
        uint8_t Jusoku1, Jusoku2, Yasumiake1, Yasumiake2;
        std::vector<std::string> Races;
    } cases[] = {
        {"no bounds", 0, 101, 0, 101, {"1", "2", "3"}},
        {"fill rate 0 to 80", 0, 80, 0, 101, {"2", "3"}},
        {"fill rate 79 to 80", 79, 80, 0, 101, {"2"}},
        {"after-rest ratio 29 to 30", 0, 101, 29, 30, {"2"}},
    };
    for (const TCase& c : cases) {
        Joken.JusokuRitsu1 = c.Jusoku1;
        Joken.JusokuRitsu2 = c.Jusoku2;
        Joken.YasumiakeRitsu1 = c.Yasumiake1;
        Joken.YasumiakeRitsu2 = c.Yasumiake2;
        ASSERT_EQ(Run(), 0) << c.Label;
        EXPECT_EQ(RaceNos(), c.Races) << c.Label;
    }
}

// 均等払い戻し: the 単価 of each race spread over its three best runners; an
// amount below 100 yen per candidate buys nothing.
TEST_F(BakenSimulation, EqualPayoutPerRace) {
    Joken.Taisho.TsuJoRuleNumOrder1 = "1";
    Joken.Taisho.TsuJoRuleNumOrder2 = "3";
    Joken.KingakuHaibun = 2;
    Joken.HaibunKingaku = 200;
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(View.Rows.empty());
    EXPECT_EQ(View.Totals.RaceCount, "0");
    Joken.HaibunKingaku = 1000;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 3u);
    for (const TBakenSimulationRow& row : View.Rows) {
        EXPECT_EQ(row.KaimeCount, 3);
        EXPECT_GT(row.Konyu, 0);
        EXPECT_LE(row.Konyu, 1000);
        EXPECT_EQ(row.Konyu % 100, 0);
    }
}

// 日毎 over two days: a row when the second day's first race reaches the bet
// stage and one at the end; the second day buys nothing (no 単勝 odds).
TEST_F(BakenSimulation, DayRows) {
    CopyToDay2(3);
    DropTanshoOdds("0609");
    Joken.DateTo = kDay2;
    Joken.ShukeiTanni = 2;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Max, 6);
    ASSERT_EQ(View.Rows.size(), 2u);
    EXPECT_EQ(View.StepOfRow, (std::vector<int>{4, 6}));
    EXPECT_EQ(View.Rows[0].Cells[0], "2024/06/02");
    EXPECT_EQ(View.Rows[0].Cells[1], "東京");
    EXPECT_EQ(View.Rows[0].RaceCount, 3);
    EXPECT_EQ(View.Rows[1].Cells[0], "2024/06/09");
    EXPECT_EQ(View.Rows[1].RaceCount, 0);
    EXPECT_EQ(View.Rows[1].Cells[5], "0");
    EXPECT_EQ(View.Rows[1].Cells[7], "0.0%");
    EXPECT_EQ(View.Rows[1].Cells[8], "0.0%");
    EXPECT_EQ(View.Rows[1].Ruikei, View.Rows[0].Ruikei);
    EXPECT_EQ(View.Totals.RaceCount, "3");
    EXPECT_TRUE(Ui.Boxes.empty());

    // 月毎: one row for June.
    Joken.ShukeiTanni = 3;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 1u);
    EXPECT_EQ(View.Rows[0].Cells[0], "2024/06");
    // 計のみ: no row, no extremes.
    Joken.ShukeiTanni = 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(View.Rows.empty());
    EXPECT_EQ(View.Totals.MaxShushi, "");
    EXPECT_EQ(View.Totals.RaceCount, "3");
}

TEST_F(BakenSimulation, SkipsAndStops) {
    // Missing payouts: skipped without a word.
    Exec(Dm->conRace, "DELETE FROM \"払戻\"", kDay1, 2);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 2u);
    EXPECT_EQ(View.Rows[0].Cells[2], "1");
    EXPECT_EQ(View.Rows[1].Cells[2], "3");
    EXPECT_TRUE(Ui.Boxes.empty());

    // Cancel after the first race: its row stays, no totals.
    {
        TFakeView view;
        view.CancelAt = 2;
        TBakenSimulation sim;
        EXPECT_EQ(sim.Run(Joken, view), TBakenSimulation::Canceled);
        EXPECT_EQ(view.Rows.size(), 1u);
        EXPECT_EQ(view.TotalsShown, 0);
        EXPECT_EQ(view.Closed, 1);
    }

    // An error inside the loop is reported; the rows so far stay.
    Exec(Dm->conRace, "UPDATE \"レース詳細\" SET \"登録頭数\" = 300", kDay1, 3);
    EXPECT_EQ(Run(), TBakenSimulation::Failed);
    EXPECT_EQ(View.Rows.size(), 1u);
    EXPECT_EQ(View.TotalsShown, 0);
    EXPECT_EQ(View.Closed, 1);
    EXPECT_TRUE(LogContains("処理 : 馬券購入シミュレーション - 統計処理"));
    EXPECT_TRUE(LogContains("レース番号 = 3"));
    EXPECT_TRUE(LogContains("EIntOverflow"));
    Exec(Dm->conRace, "UPDATE \"レース詳細\" SET \"登録頭数\" = \"出走頭数\"", kDay1, 3);

    // Missing runners stop the run with the box; the rows so far stay.
    Exec(Dm->conRacese, "DELETE FROM \"馬毎レース情報\"", kDay1, 3);
    EXPECT_EQ(Run(), TBakenSimulation::Stopped);
    EXPECT_EQ(View.Rows.size(), 1u);
    EXPECT_EQ(View.TotalsShown, 0);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(LastBox(), "馬毎レース情報が正しくありません\r\n\r\n開催年月日：2024/06/02\r\n競馬場：東京\r\nレース番号：3");
    EXPECT_EQ(Ui.Boxes.back().Icon, TMsgIcon::Error);
}

// An index the catalogue has no product of for the race's course gives the
// race no index line: it is skipped before the bet stage, never read with
// another product's values.
TEST_F(BakenSimulation, AnIndexWithoutAProductSkipsTheRace) {
    struct Case {
        const char* combo;
        size_t rows;
    };
    const Case cases[] = {{"QV☆Valmor!", 3}, {"QV☆存在しない指数", 0}, {"補正入力（未登録）", 0}};
    for (const Case& c : cases) {
        Joken.SisuComboText = c.combo;
        ASSERT_EQ(Run(), 0) << c.combo;
        EXPECT_EQ(View.Rows.size(), c.rows) << c.combo;
        EXPECT_EQ(View.Steps, 3) << c.combo;
        EXPECT_EQ(LastBox(), c.rows ? "" : "シミュレーション可能なレースが1件もありません") << c.combo;
    }
}

TEST_F(BakenSimulation, GoingFilterAndEmptyRuns) {
    // No going ticked: every race is rejected before the bet stage.
    Joken.BabaJotai = {false, false, false, false};
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(View.Rows.empty());
    EXPECT_EQ(View.Totals.TotalKaishuRitsu, "0%");
    EXPECT_EQ(View.Totals.TotalKonyuKingaku, "0");
    EXPECT_EQ(View.Totals.TotalTenTekichuRitsu, "");
    EXPECT_EQ(View.Totals.MaxShushi, "");
    EXPECT_EQ(LastBox(), "シミュレーション可能なレースが1件もありません");
    // A race of distance 200 is never tested for its going.
    Exec(Dm->conRace, "UPDATE \"レース詳細\" SET \"距離\" = 200", kDay1, 2);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 1u);
    EXPECT_EQ(View.Rows[0].Cells[2], "2");
    // All four ticked: nothing is tested.
    Joken.BabaJotai = {true, true, true, true};
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(View.Rows.size(), 3u);

    // A stake of 0 buys nothing, and the races still reached the bet stage.
    Joken.HaibunKingaku = 40;
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(View.Rows.empty());
    EXPECT_EQ(View.Totals.RaceCount, "0");
    EXPECT_EQ(View.Totals.TotalKaishuRitsu, "0%");
    EXPECT_TRUE(Ui.Boxes.empty());

    // No race in the period.
    Joken.DateFrom = Joken.DateTo = EncodeDate(2030, 1, 1);
    EXPECT_EQ(Run(), TBakenSimulation::NoRace);
    EXPECT_EQ(LastBox(), "該当するレースがありません");
    EXPECT_EQ(View.TotalsShown, 0);
}

// Area and track filters, bound as values: the day's first three races of
// both JRA courses, none of the regional ones.
TEST_F(BakenSimulation, QueryFilters) {
    Joken.JomeiCode.clear();
    Joken.TohyoArea = 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(View.Max, 6);
    EXPECT_TRUE(Sql.find("'10'") == std::string::npos) << Sql;
    Joken.TohyoArea = 1;
    EXPECT_EQ(Run(), TBakenSimulation::NoRace);
    Joken.TohyoArea = -1;
    Joken.Track = 2;
    TStatement dirt(Dm->conRace, "SELECT COUNT(*) FROM \"レース詳細\" WHERE \"レース番号\" <= 3 AND "
                                 "\"トラックコード\" BETWEEN 23 AND 29 AND \"開催年月日\" = :d");
    dirt.SetParam("d", TDbValue(kDay1));
    ASSERT_TRUE(dirt.Step());
    const int races = dirt.GetInteger(0);
    ASSERT_GT(races, 0);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(View.Max, races);
}

// Every ３連単 order of a field of 16 or more: too long a text to show.
TEST_F(BakenSimulation, LongKaimeText) {
    TStatement big(Dm->conRace, "SELECT \"競馬場コード\", \"レース番号\" FROM \"レース詳細\" WHERE \"出走頭数\" >= 16");
    ASSERT_TRUE(big.Step());
    Joken.JomeiCode = big.GetString(0);
    Joken.RaceNo1 = Joken.RaceNo2 = static_cast<uint8_t>(big.GetInteger(1));
    Joken.Kakeshiki = 8;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 1u);
    EXPECT_GT(View.Rows[0].KaimeCount, 3334);
    EXPECT_EQ(View.Rows[0].Cells[3], "※買い目多数につき表示不可");
}
