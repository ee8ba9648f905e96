/*
 * Checks how a TSimulationJoken record is written to and read from an INI-style file with one
 * [SimulationJoken] section. Keys() gives the file order. Loading fills absent or unreadable
 * values from defaults and replaces the record only when the whole load succeeds. Clear() uses a
 * different set of start values. Most tests fill a record with unusual values, run one operation
 * in a temporary folder, then compare whole records or raw file bytes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/UnitGeneralCodes.h"
#include "strategy/ClassSimulationJoken.h"

namespace {

using Rec = TSimulationJoken::_SimulationJokenRec;

const std::string kHeader = "[SimulationJoken]\r\n";

// Writes the bytes unchanged, so callers supply the \r\n themselves, and returns the full path for
// the load and save calls.
std::string Make(const TTempDir& tmp, const std::string& text, const std::string& name = "a.sim") {
    WriteFileBytes(tmp.Path() / name, text);
    return tmp.Dir() + name;
}

// A record far from every default, so a load that forgets a key shows.
Rec Filled() {
    // YY1 and FrmHeikinTekichuRitsuKeisu3_2 are the first and last keys of the table, so both ends
    // are covered. The two switches set to false are ones that a load turns on by default.
    TSimulationJoken j;
    j.Rec.YY1 = "1999";
    j.Rec.TohyoAreaIndex = 3;
    j.Rec.JomeiIndex = 7;
    j.Rec.BabaJotai2 = false;
    j.Rec.Hoshiki = 2;
    j.Rec.HoseiNyuryoku = false;
    j.Rec.TekichuRitsuChoseiKeisu = Currency::FromRaw(12345);
    j.Rec.NagashiMulti = true;
    j.Rec.FrmHeikinTekichuRitsuKeisu3_2 = "9";
    return j.Rec;
}

TEST(SimulationJoken, KeyTableHolds160KeysInFileOrderWithTheIrregularNames) {
    const auto& keys = TSimulationJoken::Keys();
    ASSERT_EQ(keys.size(), 160u);
    EXPECT_STREQ(keys.front().Name, "SimulationJokenYY1");
    EXPECT_STREQ(keys.back().Name, "SimulationJokenFrmHeikinTekichuRitsuKeisu3_2");
    std::vector<std::string> names;
    for (const auto& k : keys) names.emplace_back(k.Name);
    for (const char* irregular : {"SimulationJokenNagashiJikuRuleNumOrder", "SimulationJokenNagashiJikuRuleNumOrder2",
                                  "SimulationJokenNagashiAiteRuleNum1", "SimulationJokenNagashiAiteRuleNum2",
                                  "SimulationJokenJokenIndex"})
        EXPECT_NE(std::find(names.begin(), names.end(), irregular), names.end()) << irregular;
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // Equal names become neighbours after sorting, so finding no equal pair proves that each key
    // name is unique.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    // A new file lists every key in table order after the section header.
    TTempDir tmp;
    TSimulationJoken j;
    ASSERT_EQ(j.SaveToFile(tmp.Dir() + "new.sim"), 0);
    std::string text = ReadFileBytes(tmp.Path() / "new.sim");
    std::vector<std::string> lines;
    // Collects only lines that end in \r\n, so an unterminated last line would make the count fall
    // short of 161, the header plus 160 keys.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 161u);
    EXPECT_EQ(lines[0] + "\r\n", kHeader);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(lines[i + 1].rfind(names[i] + "=", 0), 0u) << names[i];
    // A cleared record: texts empty, numbers and switches 0, HoseiNyuryoku 1.
    for (const char* line : {"SimulationJokenYY1=", "SimulationJokenJomeiIndex=0", "SimulationJokenBabaJotai1=0",
                             "SimulationJokenTekichuRitsuGensanKeisu=0", "SimulationJokenHoshiki=0",
                             "SimulationJokenHoseiNyuryoku=1", "SimulationJokenNagashiMulti=0"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST(SimulationJoken, HeaderOnlyFileLoadsTheTableDefaults) {
    TTempDir tmp;
    TSimulationJoken j;
    // Filled beforehand, because an absent key must set its default and not leave the old value:
    // TohyoAreaIndex goes from 3 to 0.
    j.Rec = Filled();
    ASSERT_EQ(j.LoadFromFile(Make(tmp, kHeader)), 0);
    // The defaults that are not zero or empty: the four going switches and HoseiNyuryoku are on,
    // and seven list positions are -1.
    Rec expected{};
    expected.BabaJotai1 = expected.BabaJotai2 = expected.BabaJotai3 = expected.BabaJotai4 = true;
    expected.HoseiNyuryoku = true;
    expected.JomeiIndex = expected.TrackIndex = expected.ShubetsuIndex = expected.JokenIndex = expected.JuryoIndex =
        expected.KakeshikiIndex = expected.TanshoRitsuKeisanIndex = -1;
    EXPECT_EQ(j.Rec, expected);
}

TEST(SimulationJoken, ClearDiffersFromTheLoadDefaults) {
    TSimulationJoken j;
    j.Rec = Filled();
    j.Clear();
    Rec expected{};
    // A header-only load gives JomeiIndex -1 where Clear() gives 0. Saving writes that 0 out, so a
    // cleared record does not turn into the load defaults when it is read back.
    expected.HoseiNyuryoku = true;  // everything else empty, 0 or off: going switches off, list positions 0
    EXPECT_EQ(j.Rec, expected);
}

TEST(SimulationJoken, ClearTaishoBaClearsOnlyTheTargetHorseRules) {
    TSimulationJoken j;
    j.Rec = Filled();
    j.Rec.TsuJoRitsuKubun = 2;
    j.Rec.NagashiJikuRuleNumOrder = "1";
    j.Rec.BoxHeikinTekichuRitsu = true;
    // Copied after the extra rules are set, so every field not reset below must come through
    // ClearTaishoBa() unchanged.
    Rec expected = j.Rec;
    expected.TsuJoRitsuKubun = 0;
    expected.NagashiJikuRuleNumOrder = "";
    expected.BoxHeikinTekichuRitsu = false;
    expected.NagashiMulti = false;
    expected.FrmHeikinTekichuRitsuKeisu3_2 = "";
    j.ClearTaishoBa();
    EXPECT_EQ(j.Rec, expected);  // dates, Hoshiki, HoseiNyuryoku, coefficients untouched
}

TEST(SimulationJoken, ValuesThatDoNotParseTakeTheirDefaults) {
    // Each case sets one of the two member pointers and leaves the other null; the loop reads the
    // field through whichever is set.
    struct Case {
        const char* line;
        int32_t Rec::*intField;
        bool Rec::*switchField;
        int64_t expected;
    };
    // A number too large for the field falls back to the default of -1 instead of wrapping, and
    // blanks around 12 are ignored. "on" gives 1 only because that switch defaults to on; any
    // number other than 0, such as 7, also counts as on.
    const Case cases[] = {
        {"SimulationJokenTohyoAreaIndex=abc", &Rec::TohyoAreaIndex, nullptr, 0},
        {"SimulationJokenJomeiIndex=x1", &Rec::JomeiIndex, nullptr, -1},
        {"SimulationJokenJomeiIndex=99999999999", &Rec::JomeiIndex, nullptr, -1},
        {"SimulationJokenJomeiIndex= 12 ", &Rec::JomeiIndex, nullptr, 12},
        {"SimulationJokenBabaJotai1=on", nullptr, &Rec::BabaJotai1, 1},
        {"SimulationJokenBabaJotai1=0", nullptr, &Rec::BabaJotai1, 0},
        {"SimulationJokenDaiyoEnabled=7", nullptr, &Rec::DaiyoEnabled, 1},
    };
    for (const Case& c : cases) {
        TTempDir tmp;
        TSimulationJoken j;
        ASSERT_EQ(j.LoadFromFile(Make(tmp, kHeader + c.line + "\r\n")), 0) << c.line;
        int64_t got = c.intField ? j.Rec.*c.intField : (j.Rec.*c.switchField ? 1 : 0);
        EXPECT_EQ(got, c.expected) << c.line;
    }
    TTempDir tmp;
    TSimulationJoken j;
    ASSERT_EQ(j.LoadFromFile(Make(tmp, kHeader + "SimulationJokenTekichuRitsuChoseiKeisu=1.2.3\r\n")), 0);
    EXPECT_EQ(j.Rec.TekichuRitsuChoseiKeisu.Raw, 0);
}

TEST(SimulationJoken, SmallNumberOutsideByteRangeFailsAndLeavesTheRecord) {
    // Unlike text that is no number, a number outside 0 to 255 fails the whole load. "0x100" is
    // read as hexadecimal 256 and so fails too.
    for (const char* value : {"300", "256", "-1", "99999999999", "0x100"}) {
        TTempDir tmp;
        TSimulationJoken j;
        j.Rec = Filled();
        // The valid YY1 line comes before the bad one, so an unchanged record proves that nothing
        // is copied into it until all values are accepted.
        std::string file = Make(tmp, kHeader + "SimulationJokenYY1=2024\r\nSimulationJokenHoshiki=" + value + "\r\n");
        EXPECT_EQ(j.LoadFromFile(file), -999) << value;
        EXPECT_EQ(j.Rec, Filled()) << value;
    }
    TTempDir tmp;
    TSimulationJoken j;
    // 255 is the highest value accepted, and the unreadable "z" becomes 0 without failing the
    // load.
    ASSERT_EQ(j.LoadFromFile(Make(tmp, kHeader + "SimulationJokenHoshiki=255\r\nSimulationJokenKingakuHaibunIndex=z\r\n")), 0);
    EXPECT_EQ(j.Rec.Hoshiki, 255);
    EXPECT_EQ(j.Rec.KingakuHaibunIndex, 0);
}

TEST(SimulationJoken, MissingFileGives902AndChangesNothing) {
    TTempDir tmp;
    TSimulationJoken j;
    j.Rec = Filled();
    // A missing file has its own result, -902, so callers can tell it from a path that exists but
    // cannot be read as a condition file.
    EXPECT_EQ(j.LoadFromFile(tmp.Dir() + "none.sim"), -902);
    EXPECT_EQ(j.Rec, Filled());
    EXPECT_EQ(j.LoadFromFile(tmp.Dir()), -999);  // a folder is no condition file
    EXPECT_EQ(j.Rec, Filled());
}

TEST(SimulationJoken, CoefficientsRoundToFourDecimalsAndSaveShortest) {
    TTempDir tmp;
    TSimulationJoken j;
    std::string file = Make(tmp, kHeader + "SimulationJokenTekichuRitsuGensanKeisu=0.12346\r\n"
                                           "SimulationJokenTekichuRitsuChoseiKeisu=2.50\r\n");
    ASSERT_EQ(j.LoadFromFile(file), 0);
    // Raw counts ten-thousandths: 0.12346 is 1234.6 of them, rounded to 1235, which is saved as
    // 0.1235.
    EXPECT_EQ(j.Rec.TekichuRitsuGensanKeisu.Raw, 1235);
    EXPECT_EQ(j.Rec.TekichuRitsuChoseiKeisu.Raw, 25000);
    ASSERT_EQ(j.SaveToFile(file), 0);
    std::string text = ReadFileBytes(tmp.Path() / "a.sim");
    // The line breaks on both sides force a match of the whole line, so a saved "2.50" would not
    // pass for "2.5".
    EXPECT_NE(text.find("\r\nSimulationJokenTekichuRitsuGensanKeisu=0.1235\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSimulationJokenTekichuRitsuChoseiKeisu=2.5\r\n"), std::string::npos);
}

TEST(SimulationJoken, SavingKeepsOtherSectionsAndKeysAndIsStable) {
    TTempDir tmp;
    std::string file = Make(tmp, "[Other]\r\nx=1\r\n[SimulationJoken]\r\nUnknownKey=keep\r\nSimulationJokenYY1=1990\r\n");
    TSimulationJoken j;
    j.Rec = Filled();
    ASSERT_EQ(j.SaveToFile(file), 0);
    std::string first = ReadFileBytes(tmp.Path() / "a.sim");
    // The existing key is changed in its own place, while the other section and the unknown key
    // before it stay as they were.
    EXPECT_EQ(first.rfind("[Other]\r\nx=1\r\n[SimulationJoken]\r\nUnknownKey=keep\r\nSimulationJokenYY1=1999\r\n", 0), 0u);
    ASSERT_EQ(j.SaveToFile(file), 0);
    // A second save must give the same bytes, so keys appended by the first are found again and
    // not added twice.
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.sim"), first);
    TSimulationJoken back;
    ASSERT_EQ(back.LoadFromFile(file), 0);
    EXPECT_EQ(back.Rec, Filled());
}

TEST(SimulationJoken, RaceConditionIsStoredAsItsCode) {
    TTempDir tmp;
    TSimulationJoken j;
    // Despite its name the field holds a code, not a list position: position 4 is stored as 26 and
    // has to be converted back after loading.
    j.Rec.JokenIndex = JokenIndexToCode(4);  // 新馬
    ASSERT_EQ(j.SaveToFile(tmp.Dir() + "a.sim"), 0);
    EXPECT_NE(ReadFileBytes(tmp.Path() / "a.sim").find("\r\nSimulationJokenJokenIndex=26\r\n"), std::string::npos);
    TSimulationJoken back;
    ASSERT_EQ(back.LoadFromFile(tmp.Dir() + "a.sim"), 0);
    EXPECT_EQ(JokenCodeToIndex(back.Rec.JokenIndex), 4);
}

TEST(SimulationJoken, FailedSaveLeavesTheOldFileAndCp932RoundTrips) {
    TTempDir tmp;
    const std::string old = kHeader + "SimulationJokenYY1=2000\r\n";
    std::string file = Make(tmp, old);
    ::chmod((tmp.Path() / "a.sim").c_str(), 0444);
    TSimulationJoken j;
    j.Rec = Filled();
    // The file was made read-only above. The failed save must leave the old bytes whole, neither
    // emptied nor half written.
    EXPECT_EQ(j.SaveToFile(file), -999);
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.sim"), old);
    // A missing folder is not created; the save fails with the same code.
    EXPECT_EQ(j.SaveToFile(tmp.Dir() + "missing/a.sim"), -999);
    ::chmod((tmp.Path() / "a.sim").c_str(), 0644);

    // 表 and ソ end in the byte "\", ｱ is a single byte.
    const std::string kana = Bytes("955c 835c b1 8365 8358 8367");
    j.Rec.SisuKubun = kana;
    j.Rec.TenMAOdds1 = kana;
    ASSERT_EQ(j.SaveToFile(file), 0);
    // The bytes appear in the file exactly as they are in the record, so a trailing 5c is neither
    // doubled nor taken as an escape.
    EXPECT_NE(ReadFileBytes(tmp.Path() / "a.sim").find("\r\nSimulationJokenSisuKubun=" + kana + "\r\n"), std::string::npos);
    TSimulationJoken back;
    ASSERT_EQ(back.LoadFromFile(file), 0);
    EXPECT_EQ(back.Rec.SisuKubun, kana);
    EXPECT_EQ(back.Rec, j.Rec);
}

TEST(SimulationJoken, GlobalIsClearedOnlyByItsOwnObject) {
    // Created with new so that the test decides when the destructor runs.
    auto* window = new TSimulationJoken;
    gSimulationJoken = window;
    { TSimulationJoken imported; }  // the automatic operation's own instance
    // Neither creating nor destroying a second object may touch the global. The destructor resets
    // it only when it points to the object being destroyed.
    EXPECT_EQ(gSimulationJoken, window);
    delete window;
    EXPECT_EQ(gSimulationJoken, nullptr);
}

}  // namespace
