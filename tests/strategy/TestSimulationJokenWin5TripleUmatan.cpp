/*
 * Pins how the WIN5 and triple-umatan condition records are stored, reset and exchanged with the
 * panel values. Several tests write a small file with Make, load it and compare the record with
 * what it should hold. Both classes use one section and are told apart by key prefix. An absent
 * key resets its field, while Clear in the triple-umatan class keeps two fields that such a load
 * resets. The last test turns records into panel values and back, the back-test record included.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "TestSupport.h"
#include "strategy/ClassSimulationJoken.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/ClassSimulationJokenWin5.h"

namespace {

using Win5Rec = TSimulationJokenWin5::_SimulationJokenRec;
using TripleRec = TSimulationJokenTripleUmatan::_SimulationJokenRec;

const std::string kHeader = "[SimulationJoken]\r\n";

// Writes the text byte for byte and returns the path to load, so the caller has to supply the
// section line and the line ends.
std::string Make(const TTempDir& tmp, const std::string& text, const std::string& name = "a.dat") {
    WriteFileBytes(tmp.Path() / name, text);
    return tmp.Dir() + name;
}

// The line ends on both sides make this match whole lines only; the first line of a file, having
// none before it, is not found.
bool HasLine(const TTempDir& tmp, const std::string& line, const std::string& name = "a.dat") {
    return ReadFileBytes(tmp.Path() / name).find("\r\n" + line + "\r\n") != std::string::npos;
}

// TanshoRitsuKeisanIndex is part of the record but has no key, which is why later tests treat it
// apart from the stored fields.
TEST(SimulationJokenWin5, KeyTableHolds36Keys) {
    const auto& keys = TSimulationJokenWin5::Keys();
    ASSERT_EQ(keys.size(), 36u);
    EXPECT_STREQ(keys.front().Name, "SimulationJokenWin5YY1");
    EXPECT_STREQ(keys.back().Name, "SimulationJokenWin5HoseiNyuryoku");
    for (const auto& k : keys) EXPECT_STRNE(k.Name, "SimulationJokenWin5TanshoRitsuKeisanIndex");
}

TEST(SimulationJokenWin5, HeaderOnlyFileLoadsTheClearedRecord) {
    TTempDir tmp;
    TSimulationJokenWin5 j;
    j.Rec.YY1 = "2020";
    j.Rec.KingakuHaibunIndex = 1;
    j.Rec.HoseiNyuryoku = false;
    j.Rec.TaishoBaTanRenFukuIndex = 2;
    j.Rec.TanshoRitsuKeisanIndex = 4;
    ASSERT_EQ(j.LoadFromFile(Make(tmp, kHeader)), 0);
    // The file has no keys, yet the stored fields set above must fall back to their cleared
    // values. For HoseiNyuryoku that value is true, so it is set by hand here.
    Win5Rec expected{};
    expected.HoseiNyuryoku = true;
    expected.TanshoRitsuKeisanIndex = 4;  // memory only: load never touches it
    EXPECT_EQ(j.Rec, expected);
    j.Rec.TanshoRitsuKeisanIndex = 5;
    j.Clear();
    EXPECT_EQ(j.Rec.TanshoRitsuKeisanIndex, 5);
    EXPECT_TRUE(j.Rec.HoseiNyuryoku);
}

TEST(SimulationJokenWin5, RangeSwitchesAndCoefficientsComeBack) {
    TTempDir tmp;
    TSimulationJokenWin5 j;
    j.Rec.TekichuRitsuGokeiRange = true;
    j.Rec.KitaichiGokeiRange = false;
    // Raw counts ten-thousandths: 15000 is written as 1.5 and must come back as 15000.
    j.Rec.TekichuRitsuGensanKeisu = Currency::FromRaw(15000);
    j.Rec.TanshoRitsuKeisanIndex = 3;
    ASSERT_EQ(j.SaveToFile(tmp.Dir() + "a.dat"), 0);
    EXPECT_TRUE(HasLine(tmp, "SimulationJokenWin5TekichuRitsuGensanKeisu=1.5"));
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.dat").find("TanshoRitsuKeisanIndex"), std::string::npos);
    TSimulationJokenWin5 back;
    // Both presets differ from the saved record: the 1 has to survive the load, since no key
    // carries it, and the true has to give way to the saved false.
    back.Rec.TanshoRitsuKeisanIndex = 1;
    back.Rec.KitaichiGokeiRange = true;
    ASSERT_EQ(back.LoadFromFile(tmp.Dir() + "a.dat"), 0);
    EXPECT_TRUE(back.Rec.TekichuRitsuGokeiRange);
    EXPECT_FALSE(back.Rec.KitaichiGokeiRange);
    EXPECT_EQ(back.Rec.TekichuRitsuGensanKeisu.Raw, 15000);
    EXPECT_EQ(back.Rec.TanshoRitsuKeisanIndex, 1);
    back.Rec.TanshoRitsuKeisanIndex = 3;
    EXPECT_EQ(back.Rec, j.Rec);
}

TEST(SimulationJokenWin5, BadSmallNumberFailsAndMissingFileGives902) {
    TTempDir tmp;
    TSimulationJokenWin5 j;
    j.Rec.YY1 = "2021";
    // The valid YY1 stands before the index 300 that fails, so a loader that filled Rec as it read
    // would leave 1 in YY1.
    EXPECT_EQ(j.LoadFromFile(Make(tmp, kHeader + "SimulationJokenWin5YY1=1\r\nSimulationJokenWin5ShukeiTanniIndex=300\r\n")), -999);
    EXPECT_EQ(j.Rec.YY1, "2021");
    EXPECT_EQ(j.LoadFromFile(tmp.Dir() + "none.dat"), -902);
    EXPECT_EQ(j.Rec.YY1, "2021");
}

// The destructor may null the global only when it points to the object being destroyed; otherwise
// a short-lived second object would cut off the live one.
TEST(SimulationJokenWin5, GlobalIsClearedOnlyByItsOwnObject) {
    auto* window = new TSimulationJokenWin5;
    gSimulationJokenWin5 = window;
    { TSimulationJokenWin5 other; }
    EXPECT_EQ(gSimulationJokenWin5, window);
    delete window;
    EXPECT_EQ(gSimulationJokenWin5, nullptr);
}

TEST(SimulationJokenTripleUmatan, KeyTableHolds38Keys) {
    const auto& keys = TSimulationJokenTripleUmatan::Keys();
    ASSERT_EQ(keys.size(), 38u);
    EXPECT_STREQ(keys[6].Name, "SimulationJokenTripleUmatanJoNo");
    EXPECT_STREQ(keys[7].Name, "SimulationJokenTripleUmatanCarryOverOnly");
    EXPECT_STREQ(keys.back().Name, "SimulationJokenTripleUmatanHoseiNyuryoku");
}

// An absent JoNo key gives the full default list, neither an empty one nor the 30 held before, so
// a load from a partial file keeps none of the values set here.
TEST(SimulationJokenTripleUmatan, MissingKeysTakeTheirDefaults) {
    TTempDir tmp;
    TSimulationJokenTripleUmatan j;
    j.Rec.JoNo = "30";
    j.Rec.CarryOverOnly = true;
    j.Rec.HoseiNyuryoku = false;
    j.Rec.Odds1 = "5";
    ASSERT_EQ(j.LoadFromFile(Make(tmp, kHeader + "SimulationJokenTripleUmatanYY1=2023\r\n")), 0);
    TripleRec expected{};
    expected.YY1 = "2023";
    expected.JoNo = "3042434445";
    expected.HoseiNyuryoku = true;
    EXPECT_EQ(j.Rec, expected);
}

TEST(SimulationJokenTripleUmatan, SmallNumberOutOfRangeFails) {
    TTempDir tmp;
    TSimulationJokenTripleUmatan j;
    j.Rec.Odds1 = "5";
    TripleRec before = j.Rec;
    EXPECT_EQ(j.LoadFromFile(Make(tmp, kHeader + "SimulationJokenTripleUmatanOdds1=9\r\n"
                                                 "SimulationJokenTripleUmatanShukeiTanniIndex=300\r\n")),
              -999);
    EXPECT_EQ(j.Rec, before);
}

TEST(SimulationJokenTripleUmatan, CoefficientsAndRangeSwitchesRoundTrip) {
    TTempDir tmp;
    TSimulationJokenTripleUmatan j;
    j.Rec.TekichuRitsuGensanKeisu = Currency::FromRaw(12500);
    j.Rec.KitaichiGokeiRange = true;
    ASSERT_EQ(j.SaveToFile(tmp.Dir() + "a.dat"), 0);
    EXPECT_TRUE(HasLine(tmp, "SimulationJokenTripleUmatanTekichuRitsuGensanKeisu=1.25"));
    TSimulationJokenTripleUmatan back;
    ASSERT_EQ(back.LoadFromFile(Make(tmp, kHeader + "SimulationJokenTripleUmatanTekichuRitsuGensanKeisu=1.25\r\n"
                                                    "SimulationJokenTripleUmatanKitaichiGokeiRange=1\r\n"
                                                    "SimulationJokenTripleUmatanTekichuRitsuGokeiRange=0\r\n",
                                     "b.dat")),
              0);
    EXPECT_EQ(back.Rec.TekichuRitsuGensanKeisu.Raw, 12500);
    EXPECT_TRUE(back.Rec.KitaichiGokeiRange);
    EXPECT_FALSE(back.Rec.TekichuRitsuGokeiRange);
    // The second file turns both switches round, so a mix-up of the two keys, or a switch that is
    // not overwritten, shows in one of the two loads.
    ASSERT_EQ(back.LoadFromFile(Make(tmp, kHeader + "SimulationJokenTripleUmatanKitaichiGokeiRange=0\r\n"
                                                    "SimulationJokenTripleUmatanTekichuRitsuGokeiRange=1\r\n",
                                     "c.dat")),
              0);
    EXPECT_FALSE(back.Rec.KitaichiGokeiRange);
    EXPECT_TRUE(back.Rec.TekichuRitsuGokeiRange);
}

// Clear differs from loading an empty section: the list and CarryOverOnly stay as chosen, and it
// takes SetDefaultJoNo to bring the full list back.
TEST(SimulationJokenTripleUmatan, ClearKeepsTheRacecourseListAndCarryOver) {
    TSimulationJokenTripleUmatan j;
    EXPECT_EQ(j.Rec.JoNo, "3042434445");
    j.Rec.JoNo = "4445";
    j.Rec.CarryOverOnly = true;
    j.Rec.SisuKubun = "ABC";
    j.Rec.ShukeiTanniIndex = 2;
    j.Rec.HoseiNyuryoku = false;
    j.Clear();
    TripleRec expected{};
    expected.JoNo = "4445";
    expected.CarryOverOnly = true;
    expected.HoseiNyuryoku = true;
    EXPECT_EQ(j.Rec, expected);
    j.SetDefaultJoNo();
    EXPECT_EQ(j.Rec.JoNo, "3042434445");
}

TEST(SimulationJokenTripleUmatan, FailedSaveLeavesTheOldFileAndCp932RoundTrips) {
    TTempDir tmp;
    const std::string old = kHeader + "SimulationJokenTripleUmatanJoNo=30\r\n";
    std::string file = Make(tmp, old);
    ::chmod((tmp.Path() / "a.dat").c_str(), 0444);
    TSimulationJokenTripleUmatan j;
    // The file is read-only at this point, and the refused save must not have shortened or emptied
    // it. The mode is set back before the next save.
    EXPECT_EQ(j.SaveToFile(file), -999);
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.dat"), old);
    ::chmod((tmp.Path() / "a.dat").c_str(), 0644);
    const std::string text = Bytes("955c 835c b1 82a0");  // 表ソｱあ
    j.Rec.SisuKubun = text;
    ASSERT_EQ(j.SaveToFile(file), 0);
    TSimulationJokenTripleUmatan back;
    ASSERT_EQ(back.LoadFromFile(file), 0);
    EXPECT_EQ(back.Rec.SisuKubun, text);
    EXPECT_EQ(back.Rec, j.Rec);

    TSimulationJokenWin5 w;
    w.Rec.TaishoBaHeikinTekichuRitsuKeisu = text;
    ASSERT_EQ(w.SaveToFile(file), 0);  // a different prefix in the same section
    TSimulationJokenWin5 wback;
    ASSERT_EQ(wback.LoadFromFile(file), 0);
    EXPECT_EQ(wback.Rec, w.Rec);
    // The WIN5 save has kept the keys of the other prefix, so the same file still yields the full
    // triple-umatan record. Had it written its own keys alone, this load would give defaults.
    ASSERT_EQ(back.LoadFromFile(file), 0);
    EXPECT_EQ(back.Rec, j.Rec);
}

TEST(SimulationJokenTripleUmatan, GlobalIsClearedOnlyByItsOwnObject) {
    auto* window = new TSimulationJokenTripleUmatan;
    gSimulationJokenTripleUmatan = window;
    { TSimulationJokenTripleUmatan other; }
    EXPECT_EQ(gSimulationJokenTripleUmatan, window);
    delete window;
    EXPECT_EQ(gSimulationJokenTripleUmatan, nullptr);
}

// Every frame row and switch the records hold, set to a distinct value, goes
// to the panel's values and back unchanged; rows a record lacks stay default.
TEST(SimulationJokenFrame, RowsRoundTripThroughThePanelValues) {
    TChushutsuJokenValues panel;
    // Row i holds i.5, i + 10 and a range switch that is on for even i, so each expected text
    // below names its row: 3.5 comes from row 3, 16 from row 6 and 17 from row 7.
    for (int i = 0; i < JokenRowCount; ++i)
        panel.Row(static_cast<TJokenRow>(i)) = {std::to_string(i) + ".5", std::to_string(i + 10), i % 2 == 0};
    panel.HeikinTekichuRitsuEnabled = true;
    panel.TekichuRitsuGokeiTHTREnabled = true;

    TSimulationJoken normal;
    normal.FromChushutsuJoken(panel);
    EXPECT_EQ(normal.Rec.Hyoukachi1, "3.5");
    EXPECT_EQ(normal.Rec.TekichuRitsuGokeiTHTR2, "16");
    EXPECT_EQ(normal.Rec.HeikinTekichuRitsuKeisu1, "1.5");
    EXPECT_TRUE(normal.Rec.TekichuRitsuGokeiTHTRRange);
    EXPECT_EQ(normal.ToChushutsuJoken(), panel);

    TChushutsuJokenValues shortPanel = panel;  // no evaluation, no 単平均的率 row, no factor range
    shortPanel.Hyoukachi = {};
    shortPanel.TekichuRitsuGokeiTHTR = {};
    shortPanel.TekichuRitsuGokeiTHTREnabled = false;
    shortPanel.HeikinTekichuRitsu.Range = false;
    TSimulationJokenWin5 win5;
    win5.FromChushutsuJoken(panel);
    EXPECT_EQ(win5.Rec.KitaichiGokei2, "17");
    EXPECT_EQ(win5.ToChushutsuJoken(), shortPanel);
    TSimulationJokenTripleUmatan triple;
    triple.FromChushutsuJoken(panel);
    EXPECT_EQ(triple.Rec.Odds1, "4.5");
    EXPECT_EQ(triple.ToChushutsuJoken(), shortPanel);

    // And each record, other fields set too, survives the trip the other way.
    normal.Rec.YY1 = win5.Rec.YY1 = triple.Rec.YY1 = "2024";
    win5.Rec.TanshoRitsuKeisanIndex = triple.Rec.TanshoRitsuKeisanIndex = 2;
    // Goes from record to panel and back onto the same record, so FromChushutsuJoken has to leave
    // fields outside the frame, such as YY1, alone. It is generic because the three records are of
    // separate types.
    auto check = [](auto& record) {
        auto before = record.Rec;
        record.FromChushutsuJoken(record.ToChushutsuJoken());
        EXPECT_EQ(record.Rec, before);
    };
    check(normal);
    check(win5);
    check(triple);
}

}  // namespace
