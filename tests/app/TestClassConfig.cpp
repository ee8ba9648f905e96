/*
 * Tests the program's settings: a TConfig takes its folder from an environment variable, Load
 * fills its fields from qvvalmor.ini in that folder, and Save writes them back. The fixture gives
 * each test a temporary folder and a fixed clock, so defaults derived from today's date have known
 * values, and message boxes are collected in Ui instead of being shown. Most tests write an ini
 * text, load it, check fields and boxes, then save and compare the file or load it into a second
 * TConfig. The last groups check the key table that Load and Save depend on, and files or numbers
 * that cannot be read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sys/stat.h>

#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

// First two lines of the error boxes. The tests compare only the start of a box with these; the
// file name and the details follow after another CR LF.
const char* const kReadError = "SYSTEM-ERROR\r\n設定ファイル読込エラー";
const char* const kWriteError = "SYSTEM-ERROR\r\n設定ファイル書込エラー";

// A program folder of its own (with a Japanese name) and the clock at 2024-06-01 10:00.
class ConfigTest : public TUiClockFixture {
protected:
    ConfigTest() : Home(Tmp.Path() / u8"設定") {
        std::filesystem::create_directories(Home);
        // The variable has to be set before a TConfig is constructed, because the constructor
        // already builds the paths from it. The slash added here is absent from the AppDir the
        // tests expect.
        setenv("QVVALMOR_HOME", (Home.string() + "/").c_str(), 1);
    }
    // The environment belongs to the whole process, so leaving the variable set would point later
    // tests at a deleted folder.
    ~ConfigTest() override { unsetenv("QVVALMOR_HOME"); }

    std::filesystem::path IniPath() const { return Home / "qvvalmor.ini"; }
    // The text goes to disk byte for byte, so a test supplies its own CR LF and, where needed, its
    // own CP932 or broken bytes.
    void WriteIni(const std::string& text) { WriteFileBytes(IniPath(), text); }
    std::string IniText() const { return ReadFileBytes(IniPath()); }
    std::vector<std::string> IniLines() const { return SplitLines(IniText()); }

    // Tmp must stay declared before Home: members are initialised in declaration order, and Home
    // is built from Tmp.Path().
    TTempDir Tmp;
    std::filesystem::path Home;
};

// Compares whole lines, so looking for WakuColor1=25 would not be satisfied by WakuColor1=255.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST_F(ConfigTest, PathsComeFromTheProgramFolder) {
    TConfig c;
    std::string home = PathToString(Home);
    EXPECT_EQ(c.AppDir, home);
    EXPECT_EQ(c.DbDir, home + "/db/");
    EXPECT_EQ(c.Win5FilePath, home + "/db/JRA/WF.DAT");
    EXPECT_EQ(c.TripleUmatanFilePath, home + "/db/NAR/TU.DAT");
    EXPECT_EQ(c.KobelSettingFile, home + "/kobelsetting.ini");
    EXPECT_EQ(c.TolletSettingFile, home + "/tolletsetting.ini");
    EXPECT_EQ(c.IniFileName(), home + "/qvvalmor.ini");
    EXPECT_EQ(c.LCustomYosoCommentMdb, "lcustomyosocomment.mdb");
    EXPECT_EQ(c.HatsubaiRuleDate, EncodeDate(2005, 1, 1));
    // Equal addresses mean both names refer to one object, so a change to either rule date changes
    // the other.
    EXPECT_EQ(&c.WakurenRuleDate, &c.HatsubaiRuleDate);
    EXPECT_FALSE(c.JVLinkEnabled || c.NVLinkEnabled || c.JVLinkUnavailable || c.RakutenInUse);

    // Without the variable the program folder is that of the running executable, which Linux gives
    // through the /proc/self/exe link.
    unsetenv("QVVALMOR_HOME");
    TConfig beside;
    EXPECT_EQ(beside.AppDir, PathToString(std::filesystem::read_symlink("/proc/self/exe").parent_path()));
}

TEST_F(ConfigTest, NoFileGivesTheDefaults) {
    TConfig c;
    c.Load();
    EXPECT_TRUE(Ui.Boxes.empty());
    // The import stamps default to one week before now, as year to second: 2024-06-01 10:00:00
    // less seven days is 20240525100000.
    for (const auto* stamp : {&c.TOKU, &c.RACE, &c.DIFN, &c.BLDN, &c.SLOP, &c.YSCH, &c.TCOV, &c.RCOV, &c.RACENV,
                              &c.DIFNNV, &c.YSCHNV})
        EXPECT_EQ(*stamp, "20240525100000");
    EXPECT_EQ(c.BackUpDir, c.AppDir + "/backup");
    EXPECT_EQ(c.UmaConnCheckMonth, "202405");
    EXPECT_EQ(c.LatestDate, "20240501100000");
    // The two account dates default to yesterday at midnight, without the time of day that the
    // stamps above keep.
    EXPECT_EQ(c.IpatLatestKanriDate, EncodeDate(2024, 5, 31));
    EXPECT_EQ(c.NARLatestKanriDate, EncodeDate(2024, 5, 31));
    EXPECT_EQ(c.DatabaseDriver, "Access");
    EXPECT_EQ(c.CommitKensuJV, 500);
    EXPECT_EQ(c.FormMainWidth, 1024);
    EXPECT_TRUE(c.FormMainMaximize);
    EXPECT_FALSE(c.ChildFormMaximize);
    EXPECT_EQ(c.WakuColor3, 0x0000FF);
    EXPECT_EQ(c.KyakushitsuBackColor2, 16751001);
    EXPECT_EQ(c.TekichuRitsuKetasu, 1);
    // Raw holds a Currency in ten-thousandths: 1000 is 0.1, and the 129000 on the next line is
    // 12.9.
    EXPECT_EQ(c.TokeiHensokuKeisu2.Raw, 1000);
    EXPECT_EQ(c.HanroMihoTimeBorder1.Raw, 129000);
    // Some coefficients and conditions are plain doubles and others are kept as text, so "0.0" and
    // "20.0" must match character for character.
    EXPECT_EQ(c.KitaichiTohyoHeikinTekichuRitsuKeisu, 1.0);
    EXPECT_EQ(c.KitaichiTohyoJokenTekichuRitsu, "0.0");
    EXPECT_EQ(c.SimulationJokenTenMAOddsNperDown, "20.0");
    EXPECT_EQ(c.TekichuRitsuGensanKeisuWIDE.Raw, 10000);
    EXPECT_EQ(c.NaviWin5KaimeTensu, 100000);
    EXPECT_EQ(c.SearchJokenJomeiIndex, -1);
    EXPECT_EQ(c.ColShushiKanriDetailKaime, 178);
    EXPECT_TRUE(c.AutoZandakaKanri);
    EXPECT_EQ(c.ImportDirBAO, "");

    // The month before is clamped to the month's last day.
    FixedClock.Current = EncodeDateTime(2024, 3, 31, 23, 59, 58);
    // A new object is needed because the defaults are worked out during Load. From 31 March one
    // month back is 29 February, 2024 being a leap year, while one week back counts days and gives
    // 24 March. Both keep the time 23:59:58.
    TConfig late;
    late.Load();
    EXPECT_EQ(late.LatestDate, "20240229235958");
    EXPECT_EQ(late.UmaConnCheckMonth, "202402");
    EXPECT_EQ(late.TOKU, "20240324235958");
}

TEST_F(ConfigTest, PerBetTypeKeysFallBackToTheGenericKey) {
    // Each row is the body of one [CustomSetting] section with the values expected from it. With
    // the generic key at 0.8 and the UMAREN key at 1.2, UMAREN becomes 12000 and WIDE, having no
    // key of its own, takes 8000.
    struct {
        const char* File;
        int64_t Umaren, Wide;  // TekichuRitsuGensanKeisu x 10000
        uint8_t OptionWide;
        const char* ImportDirBAO;
    } cases[] = {
        {"TekichuRitsuGensanKeisu=0.8\r\n", 8000, 8000, 0, ""},
        {"TekichuRitsuGensanKeisu=0.8\r\nTekichuRitsuGensanKeisuUMAREN=1.2\r\n", 12000, 8000, 0, ""},
        {"TekichuRitsuChoseiOption=2\r\n", 10000, 10000, 2, ""},
        {"TekichuRitsuChoseiOption=2\r\nTekichuRitsuChoseiOptionWIDE=0\r\n", 10000, 10000, 0, ""},
        {"GaibuSisuImportPathBAO=/bao\r\n", 10000, 10000, 0, "/bao"},
        {"GaibuSisuImportPathBAO=/bao\r\nImportDirBAO=/own\r\n", 10000, 10000, 0, "/own"},
    };
    for (const auto& k : cases) {
        WriteIni(std::string("[CustomSetting]\r\n") + k.File);
        TConfig c;
        c.Load();
        EXPECT_EQ(c.TekichuRitsuGensanKeisuUMAREN.Raw, k.Umaren) << k.File;
        EXPECT_EQ(c.TekichuRitsuGensanKeisuWIDE.Raw, k.Wide) << k.File;
        // No row sets a SANRENTAN key, so this type must follow the generic value just as WIDE
        // does.
        EXPECT_EQ(c.TekichuRitsuGensanKeisuSANRENTAN.Raw, k.Wide) << k.File;
        // In the row with WIDE=0 the zero is a value that was given, not a missing one, so it must
        // win over the generic 2.
        EXPECT_EQ(c.TekichuRitsuChoseiOptionWIDE, k.OptionWide) << k.File;
        // This coefficient belongs to another family of keys and has to stay at 1.0 whatever the
        // row sets.
        EXPECT_EQ(c.TekichuRitsuChoseiKeisuTANSHO.Raw, 10000) << k.File;
        EXPECT_EQ(c.ImportDirBAO, k.ImportDirBAO) << k.File;
    }
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(ConfigTest, ValuesAreReadAndWrittenInTheirForms) {
    // Mixes the accepted notations: a flag given as 2, a hexadecimal colour, more decimals than
    // are kept, text in a numeric key, and dates with and without a time.
    WriteIni(
        "[System]\r\nlogoutput=2\r\n"
        "[CustomSetting]\r\nTokeiHensokuKeisu2=0.12346\r\nWakuColor1=0xFF\r\nHanroMihoKyochoHoho=0\r\n"
        "HanroRittoKyochoHoho=0\r\nKitaichiTohyoHeikinTekichuRitsuKeisu=0.85\r\nFormMainWidth=abc\r\n"
        "SimulationJokenBoxHeikinTekichuRitsuKeisu2=1.5\r\n"
        "[NAR]\r\nNARLatestKanriDate=2024/05/20\r\n"
        "[Ipat]\r\nIpatLatestKanriDate=2024/05/20 12:30:00\r\n");
    TConfig c;
    c.Load();
    EXPECT_TRUE(c.LogOutput);
    // Currency keeps four decimals, so 0.12346 is rounded to 0.1235 and not cut to 0.1234.
    EXPECT_EQ(c.TokeiHensokuKeisu2.Raw, 1235);
    EXPECT_EQ(c.WakuColor1, 255);
    EXPECT_EQ(c.HanroMihoKyochoHoho, 0);
    EXPECT_EQ(c.KitaichiTohyoHeikinTekichuRitsuKeisu, 0.85);
    // Text with no number in it gives the default of 1024 without a report; the check for no boxes
    // at the end of the test covers this load too.
    EXPECT_EQ(c.FormMainWidth, 1024);
    EXPECT_EQ(c.NARLatestKanriDate, EncodeDate(2024, 5, 20));
    EXPECT_EQ(c.IpatLatestKanriDate, EncodeDateTime(2024, 5, 20, 12, 30, 0));

    c.Save();
    // Save writes normal forms: the flag 2 becomes 1, 0xFF becomes 255 and abc becomes 1024. A
    // date at midnight is written without a time, and keys that were absent, such as TOKU, are
    // added with their defaults.
    auto lines = IniLines();
    for (const char* line : {"logoutput=1", "TokeiHensokuKeisu2=0.1235", "WakuColor1=255", "HanroMihoKyochoHoho=0",
                             "HanroRittoKyochoHoho=0", "KitaichiTohyoHeikinTekichuRitsuKeisu=0.85",
                             "FormMainWidth=1024", "SimulationJokenBoxHeikinTekichuRitsuKeisu2=1.5",
                             "NARLatestKanriDate=2024/05/20", "IpatLatestKanriDate=2024/05/20 12:30:00",
                             "TOKU=20240525100000", "MinTanshoRitsu=0.1", "HanroMihoLapBorder=13"})
        EXPECT_TRUE(HasLine(lines, line)) << line;

    TConfig again;
    again.Load();
    EXPECT_EQ(again.HanroRittoKyochoHoho, 0);
    EXPECT_EQ(again.SimulationJokenBoxHeikinTekichuRitsuKeisu2, "1.5");
    EXPECT_EQ(again.TokeiHensokuKeisu2.Raw, 1235);
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(ConfigTest, ABadSmallValueCostsOnlyItsOwnKey) {
    // Good and bad values are mixed across sections: 70000 is too large for the Word
    // CommitKensuJV, while 300 and -1 are outside what their keys accept. The good neighbours must
    // still be read.
    WriteIni(
        "[CurrentInformation]\r\nFormMainTop=12\r\n"
        "[Database]\r\nCommitKensuJV=70000\r\n"
        "[CustomSetting]\r\nWakuColor2=123\r\nTekichuRitsuKetasu=300\r\nDenmaTimerAutoHun=-1\r\n"
        "TanshoRitsuKeisanJo05Tr1=5\r\nSelectSisuCode=VMR\r\n"
        "[NAR]\r\nNARLatestKonyuKingaku=5000\r\n");
    TConfig c;
    c.Load();
    ASSERT_EQ(Ui.Boxes.size(), 1u);  // one box for the whole load, naming the file and the values
    // rfind with position 0 can match only at the start, so this is a starts-with test.
    EXPECT_EQ(Ui.Boxes[0].Text.rfind(std::string(kReadError) + "\r\n" + c.IniFileName() + "\r\n", 0), 0u);
    EXPECT_NE(Ui.Boxes[0].Text.find("[Database] CommitKensuJV=70000"), std::string::npos);
    EXPECT_EQ(Ui.Boxes[0].Text.find("FormMainTop"), std::string::npos);
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OK);
    EXPECT_EQ(c.TekichuRitsuKetasu, 1);
    EXPECT_EQ(c.CommitKensuJV, 500);
    EXPECT_EQ(c.DenmaTimerAutoHun, 10);
    EXPECT_EQ(c.FormMainTop, 12);
    EXPECT_EQ(c.WakuColor2, 123);
    EXPECT_EQ(c.TanshoRitsuKeisanJo05Tr1, 5);
    EXPECT_EQ(c.SelectSisuCode, "VMR");
    EXPECT_EQ(c.NARLatestKonyuKingaku, 5000);

    // Saving after such a load replaces the rejected values in the file by the defaults in use:
    // CommitKensuJV=70000 becomes CommitKensuJV=500.
    c.Save();
    auto lines = IniLines();
    for (const char* line : {"FormMainTop=12", "WakuColor2=123", "TanshoRitsuKeisanJo05Tr1=5", "SelectSisuCode=VMR",
                             "NARLatestKonyuKingaku=5000", "TekichuRitsuKetasu=1", "CommitKensuJV=500"})
        EXPECT_TRUE(HasLine(lines, line)) << line;
}

TEST_F(ConfigTest, UnknownKeysAndHandSetColoursSurviveSaves) {
    // Holds a comment, a key and a section the program does not know, and a colour whose key is
    // read but not stored, next to WakuColor1, which is stored.
    WriteIni(
        "; kept\r\n"
        "[CustomSetting]\r\nMyOwnKey=abc\r\nKyakushitsuFontColor0=0x123456\r\nWakuColor1=0xFF\r\n\r\n"
        "[Extra]\r\nX=1\r\n");
    TConfig c;
    c.Load();
    EXPECT_EQ(c.KyakushitsuFontColor0, 0x123456);
    EXPECT_EQ(c.KyakushitsuBackColor0, 0xFFFFFF);
    c.KyakushitsuFontColor0 = 1;  // never written back
    c.Save();
    // The second save shows that rewriting a file Save has already written neither moves nor loses
    // these lines.
    c.Save();
    auto lines = IniLines();
    EXPECT_EQ(lines[0], "; kept");
    EXPECT_EQ(lines[1], "[CustomSetting]");
    EXPECT_EQ(lines[2], "MyOwnKey=abc");
    // The unstored key keeps its hand-written hexadecimal text although the field was changed to
    // 1, while the stored WakuColor1 below is rewritten as 255.
    EXPECT_EQ(lines[3], "KyakushitsuFontColor0=0x123456");
    EXPECT_EQ(lines[4], "WakuColor1=255");
    EXPECT_TRUE(HasLine(lines, "[Extra]"));
    EXPECT_TRUE(HasLine(lines, "X=1"));
    // An unstored key that the file lacks is not added with its default either.
    EXPECT_EQ(IniText().find("KyakushitsuBackColor0"), std::string::npos);

    TConfig again;
    again.Load();
    EXPECT_EQ(again.KyakushitsuFontColor0, 0x123456);
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(ConfigTest, ANewFileHoldsEveryStoredKeyInSectionOrder) {
    TConfig c;
    c.Load();
    c.Save();
    std::string text = IniText();
    EXPECT_EQ(text.rfind("[Database]\r\nDatabaseDriver=Access\r\n", 0), 0u);
    // Visits each line feed and requires a carriage return in front of it, so one bare line feed
    // anywhere fails the test.
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        ASSERT_EQ(text[i - 1], '\r');
    TIniFile ini(PathToString(IniPath()));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Database", "CurrentInformation", "System",
                                                             "CustomSetting", "UmaConn", "ColWidths", "Ipat",
                                                             "NAR"}));
    size_t keys = 0;
    for (const auto& s : ini.ReadSections()) keys += ini.ReadSection(s).size();
    // This is the number of table entries marked as stored, 857 less 2. Adding a stored key means
    // raising it here and in the table test below.
    EXPECT_EQ(keys, 855u);
    EXPECT_FALSE(ini.ValueExists("CustomSetting", "KyakushitsuFontColor0"));
    // Save raises the busy cursor while it works; a depth of 0 afterwards shows that it was
    // released again.
    EXPECT_EQ(Ui.BusyDepth, 0);

    // What Save wrote, Load reads back to the same values.
    TConfig again;
    again.Load();
    EXPECT_TRUE(Ui.Boxes.empty());  // every value written reads back within its range
    again.Save();
    // The file must be identical to the byte, which also catches values whose written form changes
    // on a second pass.
    EXPECT_EQ(IniText(), text);
}

TEST_F(ConfigTest, JapaneseValuesRoundTripAsCp932) {
    TConfig c;
    c.Load();
    c.BackUpDir = "/mnt/バックアップ/表";  // 表 ends in the byte of "\"
    c.SelectSisuCode = "指数";
    c.Save();
    std::string text = IniText();
    // The expected text is given as CP932 bytes because the strings in memory are UTF-8. The final
    // 5c belongs to the second character of the path and must be neither escaped nor taken for a
    // separator.
    EXPECT_NE(text.find("BackUpDir=/mnt/" + Bytes("836f8362834e834183628376") + "/" + Bytes("955c") + "\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("SelectSisuCode=" + Bytes("8e779094") + "\r\n"), std::string::npos);
    TConfig again;
    again.Load();
    EXPECT_EQ(again.BackUpDir, c.BackUpDir);
    EXPECT_EQ(again.SelectSisuCode, "指数");
}

TEST_F(ConfigTest, SaveOnAReadOnlyFileShowsTheWriteErrorEachTime) {
    WriteIni("[System]\r\nLogHozonKikan=3\r\n");
    TConfig c;
    c.Load();
    c.LogHozonKikan = 9;
    ::chmod(IniPath().c_str(), 0444);
    // Notes the busy depth at the moment a box opens, which cannot be seen once Save has returned.
    // A depth still at -1 means that no box came.
    struct TBusyUi : TScriptedUi {
        int DepthAtBox = -1;
        TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                              TMsgButtons buttons, int defaultButton) override {
            DepthAtBox = BusyDepth;
            return TScriptedUi::MessageBox(text, caption, icon, buttons, defaultButton);
        }
    } busyUi;
    SetUiServices(&busyUi);
    c.Save();
    EXPECT_EQ(busyUi.DepthAtBox, 1);  // the busy cursor is on while Save works
    EXPECT_EQ(busyUi.BusyDepth, 0);
    // The services pointer must go back to the fixture's object, as busyUi lives only until the
    // end of this test.
    SetUiServices(&Ui);
    c.Save();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // Puts the box of the first save in front of that of the second so that one loop checks both;
    // two boxes prove that the error is reported again on a repeated failure.
    Ui.Boxes.insert(Ui.Boxes.begin(), busyUi.Boxes.at(0));
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    for (const auto& box : Ui.Boxes)
        EXPECT_EQ(box.Text.rfind(std::string(kWriteError) + "\r\n" + c.IniFileName() + "\r\n", 0), 0u) << box.Text;
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Ui.BusyDepth, 0);
    // A failed save leaves the changed value in memory and the old text in the file, so a later
    // save can still write the 9.
    EXPECT_EQ(c.LogHozonKikan, 9);
    EXPECT_EQ(IniText(), "[System]\r\nLogHozonKikan=3\r\n");
    ::chmod(IniPath().c_str(), 0644);
}

TEST_F(ConfigTest, AFolderInPlaceOfTheFileReadsAsMissingAndCannotBeWritten) {
    std::filesystem::create_directories(IniPath());  // a folder where the file should be
    // A file inside keeps the folder from being empty, so it cannot simply be removed or replaced
    // by a rename.
    WriteFileBytes(IniPath() / "x", "y");
    TConfig c;
    c.Load();
    // A folder is no file: that reads as a missing file.
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(c.CommitKensuJV, 500);
    c.Save();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text.rfind(kWriteError, 0), 0u);
}

TEST_F(ConfigTest, ImportTimeStampsByDataKind) {
    TConfig c;
    c.Load();
    // The plain and the NV setters keep separate stamps for the same kind of data, so the two RACE
    // values must not overwrite each other.
    c.SetFromTime("RACE", "20240601000000");
    c.SetFromTimeNV("RACE", "20240602000000");
    c.SetFromTimeNV("TOKU", "20240603000000");  // no NV key for this kind
    // Kinds are compared with case: race is unknown, so the setter changes nothing and the getter
    // gives an empty string.
    c.SetFromTime("race", "20240604000000");
    EXPECT_EQ(c.RACE, "20240601000000");
    EXPECT_EQ(c.RACENV, "20240602000000");
    EXPECT_EQ(c.TOKU, "20240525100000");
    EXPECT_EQ(c.GetFromTime("RACE"), "20240601000000");
    EXPECT_EQ(c.GetFromTimeNV("RACE"), "20240602000000");
    EXPECT_EQ(c.GetFromTime("race"), "");
    EXPECT_EQ(c.GetFromTimeNV("TOKU"), "");
    EXPECT_EQ(c.GetFromTime("YSCH"), c.YSCH);
    EXPECT_EQ(c.GetFromTimeNV("DIFN"), c.DIFNNV);
    c.Save();
    EXPECT_TRUE(HasLine(IniLines(), "RACENV=20240602000000"));
}

TEST_F(ConfigTest, ColoursCoefficientsAndFormulaNumbers) {
    TConfig c;
    c.Load();
    EXPECT_EQ(c.GetMarkRankColor("A"), 0x0000FF);
    EXPECT_EQ(c.GetMarkRankColor("E"), 0x008000);
    // Only the exact letters A to E have a colour; lower case, an empty mark or a longer text
    // gives 0.
    for (const char* other : {"F", "a", "", "AA"}) EXPECT_EQ(c.GetMarkRankColor(other), 0) << other;
    EXPECT_EQ(c.GetWakuFontColor(1), 0);
    EXPECT_EQ(c.GetWakuFontColor(2), 0xFFFFFF);
    EXPECT_EQ(c.GetWakuFontColor(8), 0xFFFFFF);

    // Sets 0 to 4 differ here only in the third coefficient, 1 to 5. An unknown set such as 9
    // gives 4, the same as set 3.
    struct {
        uint8_t Set;
        int32_t K1, K3, K5;
    } sets[] = {{0, 20, 1, 3}, {1, 20, 2, 3}, {2, 20, 3, 3}, {3, 20, 4, 3}, {4, 20, 5, 3}, {9, 20, 4, 3}};
    for (const auto& s : sets) {
        EXPECT_EQ(c.GetTanshoRitsuKeisu1(s.Set), s.K1) << int(s.Set);
        EXPECT_EQ(c.GetTanshoRitsuKeisu3(s.Set), s.K3) << int(s.Set);
        EXPECT_EQ(c.GetTanshoRitsuKeisu5(s.Set), s.K5) << int(s.Set);
    }
    // Field suffixes count from one, so set 4 reads the field ending in _5, while set 3 reads the
    // field without a suffix.
    c.TanshoRitsuKeisu2_5 = 77;
    c.TanshoRitsuKeisu4 = 66;
    EXPECT_EQ(c.GetTanshoRitsuKeisu2(4), 77);
    EXPECT_EQ(c.GetTanshoRitsuKeisu4(3), 66);

    // Give every formula key a value of its own, so the key found shows.
    std::map<std::string, uint8_t> marker;
    // The 44 markers run from 100 to 143, which fits a byte and cannot be mistaken for the
    // fallback formula 3.
    uint8_t next = 100;
    for (const auto& k : ConfigKeyTable()) {
        std::string name = k.Name;
        // The prefix ends in Jo, which leaves out TanshoRitsuKeisanDefault.
        if (name.rfind("TanshoRitsuKeisanJo", 0) == 0) {
            marker[name] = next;
            // Field is a variant of member pointers; std::get throws if a formula key were
            // declared with a type other than a byte.
            c.*std::get<uint8_t TConfig::*>(k.Field) = next++;
        }
    }
    ASSERT_EQ(marker.size(), 44u);
    // The key depends on both arguments: track 11 leads to Tr2 for 44 but to Tr3 for 83. The code
    // must have two characters, so "5" does not find the keys of "05".
    struct {
        const char* Jo;
        uint8_t Track;
        const char* Key;  // nullptr: formula 3
    } cases[] = {
        {"06", 27, "TanshoRitsuKeisanJo06Tr3"}, {"01", 55, "TanshoRitsuKeisanJo01Tr2"},
        {"44", 11, "TanshoRitsuKeisanJo44Tr2"}, {"11", 11, nullptr},
        {"05", 10, "TanshoRitsuKeisanJo05Tr1"}, {"05", 29, "TanshoRitsuKeisanJo05Tr2"},
        {"10", 59, "TanshoRitsuKeisanJo10Tr3"}, {"02", 0, "TanshoRitsuKeisanJo02Tr2"},
        {"35", 22, "TanshoRitsuKeisanJo35Tr1"}, {"83", 11, "TanshoRitsuKeisanJo83Tr3"},
        {"83", 24, "TanshoRitsuKeisanJo83Tr3"}, {"55", 51, "TanshoRitsuKeisanJo55Tr2"},
        {"5", 11, nullptr},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.GetTanshoRitsuKeisan(k.Jo, k.Track), k.Key ? marker.at(k.Key) : 3) << k.Jo << "/" << int(k.Track);
}

TEST_F(ConfigTest, VersionAndSoftwareIdentifier) {
    TConfig c;
    c.Load();
    EXPECT_EQ(c.GetVersionText(), "Ver.3.3.4S");
    // An identifier joins a configurable part, the program name and the version with slashes. The
    // JV form ends in the full version text, the NV form drops its final S.
    EXPECT_EQ(c.GetJVSoftwareId(), "SA905172/SD240586/QVVALMOR/Ver.3.3.4S");
    EXPECT_EQ(c.GetNVSoftwareId(), "SA530941/SD758320/QVVALMOR/Ver.3.3.4");
    // Both parts can be replaced from the System section, each by its own key, while the name and
    // version stay fixed.
    WriteIni("[System]\r\nJVSoftwareIdPart=SA000001/SD000002\r\nNVSoftwareIdPart=SA000003/SD000004\r\n");
    TConfig other;
    other.Load();
    EXPECT_EQ(other.GetJVSoftwareId(), "SA000001/SD000002/QVVALMOR/Ver.3.3.4S");
    EXPECT_EQ(other.GetNVSoftwareId(), "SA000003/SD000004/QVVALMOR/Ver.3.3.4");
}

TEST(ConfigKeyTable, MatchesTheCatalogue) {
    const auto& keys = ConfigKeyTable();
    std::map<std::string, int> perSection;
    std::set<std::string> names;
    int stored = 0;
    for (const auto& k : keys) {
        ++perSection[ConfigSectionName(k.Section)];
        // Names must be unique across all sections, not just within one, because FindConfigKey is
        // given a name alone.
        EXPECT_TRUE(names.insert(k.Name).second) << "twice: " << k.Name;
        stored += k.Stored;
        if (!k.Stored) {
            EXPECT_TRUE(std::string(k.Name).rfind("Kyakushitsu", 0) == 0) << k.Name;
        }
        if (k.Default.Kind == TConfigDefault::TKind::FromKey) {
            // The key it copies exists, has the same type and is read before it.
            const TConfigKey* from = FindConfigKey(k.Default.Text);
            // Stops the test here, since the next lines read through the pointer.
            ASSERT_NE(from, nullptr) << k.Name;
            EXPECT_EQ(from->Type(), k.Type()) << k.Name;
            // Addresses can stand for table order because the lookup returns an entry of this same
            // table. A key placed ahead of its source would copy a value that has not been loaded
            // yet.
            EXPECT_LT(from, &k) << k.Name;
        }
    }
    // The catalogue's 839 keys, plus the two link software identifiers, the
    // two data-server addresses, the index service with its support contact,
    // the download size cap and the four web pages in System, the voting
    // simulator switch with the two UMACA site addresses, the regional race
    // video archive, the UmaConn installer host, and the mark that the
    // bet-history windows' size is their frame's.
    EXPECT_EQ(keys.size(), 857u);
    EXPECT_EQ(stored, 855);
    // Comparing whole maps also fails on a section that is missing or unexpected. The counts add
    // up to the 857 above, so a new key changes both.
    EXPECT_EQ(perSection, (std::map<std::string, int>{{"CurrentInformation", 47}, {"System", 24}, {"Database", 2},
                                                      {"UmaConn", 2}, {"CustomSetting", 744}, {"ColWidths", 23},
                                                      {"Ipat", 8}, {"NAR", 7}}));
    // Sections are read in their order.
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i - 1].Section, keys[i].Section);

    // Int is the expected default of numeric and Bool keys. Text is used when it is not null, so
    // "" still checks for an empty default.
    struct {
        const char* Name;
        const char* Section;
        TConfigType Type;
        int64_t Int;
        const char* Text;
    } samples[] = {
        {"TOKU", "CurrentInformation", TConfigType::Str, 0, nullptr},
        {"DenmaCommentCellHeight", "CurrentInformation", TConfigType::Int, 42, nullptr},
        {"LogHozonKikan", "System", TConfigType::Int, 7, nullptr},
        {"CommitKensuJV", "Database", TConfigType::Word, 500, nullptr},
        {"UmaConnCheckMonth", "UmaConn", TConfigType::Str, 0, nullptr},
        {"MarkRankColorC", "CustomSetting", TConfigType::Int, 0x4080FF, nullptr},
        {"TanshoRitsuHensoku1", "CustomSetting", TConfigType::Byte, 3, nullptr},
        {"TanshoRitsuKeisanJo83Tr3", "CustomSetting", TConfigType::Byte, 1, nullptr},
        {"TanshoRitsuKeisanDefault", "CustomSetting", TConfigType::Byte, 4, nullptr},
        {"DenmaFixedCol", "CustomSetting", TConfigType::Word, 0, nullptr},
        {"SeisekiCommentHeight", "CustomSetting", TConfigType::Word, 445, nullptr},
        {"WakuFontWhite5", "CustomSetting", TConfigType::Bool, 0, nullptr},
        {"WakuClickZorome", "CustomSetting", TConfigType::Bool, 1, nullptr},
        {"DenmaCellShussoSpan2", "CustomSetting", TConfigType::Int, 86, nullptr},
        {"SimulationJokenTenMAOddsVirHyoALL", "CustomSetting", TConfigType::Str, 0, "10000"},
        {"SimulationJokenTsuJoHeikinTekichuRitsuKeisu1", "CustomSetting", TConfigType::Str, 0, ""},
        {"NaviTripleUmatanTanshoRitsuKeisanIndex5", "CustomSetting", TConfigType::Int, -1, nullptr},
        {"ShushiKanriRaceHeight", "CustomSetting", TConfigType::Word, 168, nullptr},
        {"ColShushiKanriWin5DetailBetShushi", "ColWidths", TConfigType::Word, 96, nullptr},
        {"IpatLatestUpdateTime", "Ipat", TConfigType::Str, 0, ""},
        {"NARLatestKanriDate", "NAR", TConfigType::Date, 0, nullptr},
    };
    for (const auto& s : samples) {
        const TConfigKey* k = FindConfigKey(s.Name);
        ASSERT_NE(k, nullptr) << s.Name;
        EXPECT_STREQ(ConfigSectionName(k->Section), s.Section) << s.Name;
        EXPECT_EQ(k->Type(), s.Type) << s.Name;
        if (s.Text) {
            // Constant defaults alone are compared below; for computed ones, such as TOKU or
            // NARLatestKanriDate, only the section and type are checked.
            EXPECT_STREQ(k->Default.Text, s.Text) << s.Name;
        } else if (k->Default.Kind == TConfigDefault::TKind::Const) {
            EXPECT_EQ(k->Default.Int, s.Int) << s.Name;
        }
    }
    EXPECT_EQ(FindConfigKey("HanroMihoTimeBorder4")->Default.Real, 51.9);
    EXPECT_EQ(FindConfigKey("KitaichiTohyoHeikinTekichuRitsuKeisu")->Type(), TConfigType::Dbl);
    EXPECT_EQ(FindConfigKey("TOKU")->Default.Kind, TConfigDefault::TKind::WeekAgoStamp);
    // The file may spell this key logoutput, as an earlier test does to set LogOutput, but the
    // lookup by name does not find that spelling.
    EXPECT_EQ(FindConfigKey("logoutput"), nullptr);
}

TEST_F(ConfigTest, AnUnreadableFileIsKeptAsBadAndTheNextSaveWritesACleanOne) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    };
    // The reasons give the line counted from 1, where there is one. In the last case 82 opens a
    // two-byte CP932 character and 20 cannot be its second byte.
    const TCase cases[] = {
        {"empty", "", "ファイルが空です"},
        {"binary", "[System]\r\nLogHozonKikan=3\r\n" + Bytes("00ff13fe8000") + "\r\n", "3行目 : 制御文字があります"},
        {"not a line", "[System]\r\nLogHozonKikan=3\r\nthis is no setting\r\n", "3行目 : 設定の行ではありません"},
        {"broken character", "[System]\r\nBackUpDir=" + Bytes("8220") + "\r\n", "2行目 : CP932の文字ではありません"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        Ui.Boxes.clear();
        // The copy from the previous pass has to go, or the comparison below could succeed without
        // this Load having made one.
        std::filesystem::remove(Home / "qvvalmor.ini.bad");
        WriteIni(tc.Bytes);
        TConfig c;
        c.Load();
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        const std::string& text = Ui.Boxes[0].Text;
        EXPECT_EQ(text.rfind(std::string(kReadError) + "\r\n" + c.IniFileName() + "\r\n" + tc.Reason, 0), 0u) << text;
        EXPECT_EQ(ReadFileBytes(Home / "qvvalmor.ini.bad"), tc.Bytes);
        // The unreadable file is moved, not copied, so its bytes survive under the new name and
        // the next save starts from nothing.
        EXPECT_FALSE(std::filesystem::exists(IniPath()));
        EXPECT_EQ(c.LogHozonKikan, 7);  // every key takes its default
        EXPECT_EQ(c.RACE, "20240525100000");
        {
            // The log made after the settings takes the report.
            gConfig = &c;
            // The settings are loaded before a log exists, so the report waits in the
            // configuration and appears in the lines of the first log built while gConfig points
            // at it.
            TErrorLog log;
            // Must be cleared before c ends with this pass, or the global would point at a
            // destroyed object.
            gConfig = nullptr;
            const std::string text = JoinLinesCrLf(log.Lines);
            EXPECT_NE(text.find("内容 : 設定ファイル読込エラー " + c.IniFileName()), std::string::npos) << text;
            EXPECT_NE(text.find(tc.Reason), std::string::npos);
        }
        c.Save();
        EXPECT_EQ(IniText().rfind("[Database]\r\n", 0), 0u);
        TConfig again;
        again.Load();
        // Still the single box of the first load: the file written by Save reads without a
        // complaint.
        EXPECT_EQ(Ui.Boxes.size(), 1u);
    }
}

TEST_F(ConfigTest, ANumberOutsideItsKeysRangeTakesTheDefaultWithTheBox) {
    // One value too large for 32 bits, one with a letter after the digits and one beyond the range
    // of a double. The second string is how the box must name it.
    const std::pair<const char*, const char*> cases[] = {
        {"[System]\r\nLogHozonKikan=99999999999\r\n", "LogHozonKikan=99999999999"},
        {"[System]\r\nLogHozonKikan=7x\r\n", "LogHozonKikan=7x"},
        {"[CustomSetting]\r\nTokeiHensokuKeisu2=1e999\r\n", "TokeiHensokuKeisu2=1e999"},
    };
    for (const auto& [ini, named] : cases) {
        SCOPED_TRACE(ini);
        Ui.Boxes.clear();
        WriteIni(ini);
        TConfig c;
        c.Load();
        // Both keys are checked in each pass: one was rejected and the other is absent, and either
        // way the default applies.
        EXPECT_EQ(c.LogHozonKikan, 7);
        EXPECT_EQ(c.TokeiHensokuKeisu2, Currency::FromDouble(0.1));
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_NE(Ui.Boxes[0].Text.find(named), std::string::npos) << Ui.Boxes[0].Text;
    }
    WriteIni("[System]\r\nLogHozonKikan=-1\r\n");  // in range: keeps every file
    TConfig c;
    c.Load();
    EXPECT_EQ(c.LogHozonKikan, -1);
}
