/*
 * Checks the index catalogue that TSisu loads from Data/item.dat, from parsing and lookups to
 * combos, day file paths, provider settings and damaged input. The fixture points QVVALMOR_HOME at
 * a temporary folder, loads a configuration from there and publishes it through gConfig, so a test
 * controls both the file and the settings. The usual order is to write the item file, load it and
 * then query Sisu. Twelve built-in entries follow the file's lines, so an expected index is either
 * a line's position or the number of lines plus an offset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "index/ClassSisu.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace {

// Two areas of one family, the QTP regions in an order that puts a skipped
// region before QTPNAN, a product of the third provider and an entry whose
// name has no corner brackets.
const char* const kItems =
    "Valmor「中央」,VMRJRA,1,200101,1,SV1,Val#13中央\r\n"
    "Valmor「南関東」,VMRNAN,2,200301,1,SV2,Val#13南関\r\n"
    "Pellum「中央」,QTPJRA,3,200801,1,SQ1,Pel\r\n"
    "Pellum「北海道」,QTPHOK,4,200904,1,SQ3,Pel\r\n"
    "Pellum「南関東」,QTPNAN,5,200905,1,SQ2,Pel\r\n"
    "QLL指数「中央」,QLLJRA,6,200701,1,SL1,QLL\r\n"
    "QLL指数「南関東」,QLLNAN,7,200701,1,SL2,QLL\r\n"
    "外部指数,GS1JRA,0,,0,,外部\r\n";

// Sisu and Config are declared after Home and are therefore destroyed before the temporary folder
// is removed. Keep that order when adding members that use files below Home.
class SisuTest : public TUiClockFixture {
protected:
    // The variable is set before the configuration is created and loaded, so that Config->AppDir
    // leads to the temporary folder. The last argument of setenv replaces a value inherited from
    // the environment.
    SisuTest() {
        setenv("QVVALMOR_HOME", Home.Path().c_str(), 1);
        Config = std::make_unique<TConfig>();
        Config->Load();
        gConfig = Config.get();
    }
    // Members are destroyed after this body has run. Clearing gConfig here means the global does
    // not point to a deleted TConfig while Config goes away or between two tests.
    ~SisuTest() override {
        gConfig = nullptr;
        unsetenv("QVVALMOR_HOME");
    }
    // Changes the file alone; entries already in Sisu stay until a load. Tests that expect a load
    // to fail write with this method and call LoadItemList themselves.
    void WriteItems(const std::string& text) { WriteFileBytes(Home.Path() / "Data" / "item.dat", text); }
    // With the default text the catalogue has 8 file entries at indexes 0 to 7 and the 12
    // built-ins at 8 to 19. An exception from LoadItemList passes through to the test.
    void Load(const std::string& text = kItems) {
        WriteItems(text);
        Sisu.LoadItemList();
    }
    TTempDir Home;
    std::unique_ptr<TConfig> Config;
    TSisu Sisu;
};

}  // namespace

TEST_F(SisuTest, FileLinesComeFirstThenTheTwelveBuiltIns) {
    // The fixture writes no item file, so this must be asked before the first Load.
    EXPECT_FALSE(Sisu.ItemFileExists());
    // A blank line between products is skipped, not counted.
    Load("A「中央」,AAAJRA,1,200101,1,S1,A\r\n\r\nB「中央」,BBBJRA,2,200202,2,S2,B#13x\r\n   \r\nC,CCCJRA,3,,3,,\r\n");
    EXPECT_TRUE(Sisu.ItemFileExists());
    // n is the number of products and also the index of the first built-in. The empty line and the
    // line of three blanks add nothing, so C stands at index 2, MINTIM at 3 and HOSEIO10 at 3 + 11
    // = 14.
    const int n = 3;
    ASSERT_EQ(Sisu.Count, n + 12);
    EXPECT_EQ(Sisu.GetSisuCode(0), "AAAJRA");
    EXPECT_EQ(Sisu.GetSisuCode(2), "CCCJRA");
    EXPECT_EQ(Sisu.GetSisuCode(n), "MINTIM");
    EXPECT_EQ(Sisu.GetSisuName(n), "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(ﾀｲﾑ型)");
    EXPECT_EQ(Sisu.FirstMonths[n], "200109");
    // The built-in captions carry carriage returns as line breaks, while the name from GetSisuName
    // is one unbroken line.
    EXPECT_EQ(Sisu.GetSisuCaption(n), "ﾃﾞｰﾀ\rﾏｲﾆﾝｸﾞ\r(ﾀｲﾑ型)");
    EXPECT_EQ(Sisu.GetSisuCode(n + 1), "MINOPP");
    EXPECT_EQ(Sisu.GetSisuCaption(n + 1), "ﾃﾞｰﾀ\rﾏｲﾆﾝｸﾞ\r(対戦型)");
    EXPECT_EQ(Sisu.GetSisuCode(n + 2), "HOSEIO");
    EXPECT_EQ(Sisu.GetSisuName(n + 2), "補正入力1");
    EXPECT_EQ(Sisu.GetSisuCode(n + 3), "HOSEIO2");
    EXPECT_EQ(Sisu.GetSisuCode(n + 11), "HOSEIO10");
    EXPECT_EQ(Sisu.GetSisuName(n + 11), "補正入力10");
    EXPECT_EQ(Sisu.FirstMonths[n + 11], "");
    EXPECT_EQ(Sisu.StoreTexts[n + 11], "");
    EXPECT_EQ(Sisu.GetSisuCaption(n + 11), "");
    // The two characters after the number sign are a decimal character code: B#13x in the file
    // comes back from GetSisuCaption as B, a carriage return and x.
    EXPECT_EQ(Sisu.GetSisuCaption(1), "B\rx");
    // The two calls test the outer edges of the valid range 0 to Count - 1. Here n + 12 is 15,
    // which equals Count and is the first index past the end.
    EXPECT_THROW(Sisu.GetSisuCode(-1), ERangeError);
    EXPECT_THROW(Sisu.GetSisuName(n + 12), ERangeError);

    // The file taken away: an empty catalogue.
    DeleteFile(Config->AppDir + "/Data/item.dat");
    // A missing file drops the built-ins as well, so Count becomes 0 and not 12, and MINTIM can no
    // longer be found.
    Sisu.LoadItemList();
    EXPECT_EQ(Sisu.Count, 0);
    EXPECT_EQ(Sisu.FindSisuCode("MINTIM"), -1);
}

TEST_F(SisuTest, LinesSplitByCommaTextRules) {
    // Of the seven fields a line needs, the table checks name, code, first month, store text and
    // caption at positions 0, 1, 3, 5 and 6. Positions 2 and 4 are not compared, which is why x
    // and y may stand there.
    struct {
        const char* Line;
        const char* Name;
        const char* Code;
        const char* Month;
        const char* Store;
        const char* Caption;
    } cases[] = {
        {"QV☆Valmor!「中央」,VMRJRA,1,200101,1,VMR101,Valmor!#13指数", "QV☆Valmor!「中央」", "VMRJRA", "200101",
         "VMR101", "Valmor!#13指数"},
        // Quotes keep commas and blanks; a doubled quote is one quote.
        {"\"A B「中央」\",VMRJRA,x,200101,y,\"s,t\",\"say \"\"hi\"\"\"", "A B「中央」", "VMRJRA", "200101", "s,t",
         "say \"hi\""},
        // Empty fields, a trailing comma adding the last one.
        {"N,C,,200101,,,", "N", "C", "200101", "", ""},
        {"N,C,\"\",,,\"\",", "N", "C", "", "", ""},
        // Blanks around fields are skipped; an unquoted blank ends a field.
        {"  N , C ,1,200101,1,S,Cap  ", "N", "C", "200101", "S", "Cap"},
        {"A B,C,1,200101,1,S,Cap", "A", "B", "1", "1", "S"},
        // An unterminated quote runs to the end of the line.
        {"N,C,1,200101,1,S,\"Cap, x", "N", "C", "200101", "S", "Cap, x"},
    };
    // The row starting with A B shows the effect of an unquoted blank. It splits into A, B, C, 1,
    // 200101, 1, S and Cap, so each later value moves one place: the month at position 3 is 1, the
    // store text at 5 is 1 and the caption at 6 is S. The eighth field is ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        Load(std::string(c.Line) + "\r\n");
        // One file line and the twelve built-ins. The assertion stops the test before index 0 is
        // read from an empty catalogue.
        ASSERT_EQ(Sisu.Count, 13);
        // These checks read the stored arrays directly. Captions keeps the #13 text as written in
        // the file; the carriage return appears when GetSisuCaption is asked.
        EXPECT_EQ(Sisu.Names[0], c.Name);
        EXPECT_EQ(Sisu.Codes[0], c.Code);
        EXPECT_EQ(Sisu.FirstMonths[0], c.Month);
        EXPECT_EQ(Sisu.StoreTexts[0], c.Store);
        EXPECT_EQ(Sisu.Captions[0], c.Caption);
    }
}

TEST_F(SisuTest, AShortLineRaisesAndLeavesTheCatalogueEmpty) {
    // Each line yields fewer than seven fields: six split by commas, six split by blanks, two
    // empty ones around a single comma, and one quoted field whose commas do not separate.
    for (const char* bad : {"A,B,C,D,E,F\r\n", "A B C D E F\r\n", ",\r\n", "\"A,B,C,D,E,F,G\"\r\n"}) {
        SCOPED_TRACE(bad);
        // A good catalogue is loaded first, so the zero Count further down proves that the failed
        // load also threw away the earlier entries.
        Load();
        ASSERT_EQ(Sisu.Count, 8 + 12);
        // The bad line comes last, after eight valid ones. The load must not keep those eight as a
        // partial catalogue.
        WriteItems(std::string(kItems) + bad);
        EXPECT_THROW(Sisu.LoadItemList(), ERangeError);
        EXPECT_EQ(Sisu.Count, 0);
        EXPECT_EQ(Sisu.FindSisuCode("VMRJRA"), -1);
        TSisuCombo combo;
        // The damaged file is still in place, so filling a combo raises too instead of offering a
        // shortened list.
        EXPECT_THROW(Sisu.FillSisuCombo(combo), ERangeError);
    }
}

TEST_F(SisuTest, CourseCodesGiveAreaRegionFileAndKubun) {
    struct {
        const char* JyoCd;
        const char* Area;
        const char* RegionFile;
        int Kubun;
        const char* Caption;
    } cases[] = {
        {"01", "JRA", "101.TXT", 0, "「中央」"},    {"1", "JRA", "101.TXT", 0, "「中央」"},
        {"10", "JRA", "101.TXT", 0, "「中央」"},    {"42", "NAN", "102.TXT", 1, "「南関東」"},
        {"44", "NAN", "102.TXT", 1, "「南関東」"},  {"45", "NAN", "102.TXT", 1, "「南関東」"},
        {"30", "HOK", "103.TXT", 2, "「北海道」"},  {"58", "HOK", "103.TXT", 2, "「北海道」"},
        {"35", "IWA", "104.TXT", 2, "「岩手」"},    {"36", "IWA", "104.TXT", 2, "「岩手」"},
        {"46", "KAN", "105.TXT", 2, "「金沢」"},    {"47", "TOK", "106.TXT", 2, "「東海」"},
        {"48", "TOK", "106.TXT", 2, "「東海」"},    {"50", "HYO", "107.TXT", 2, "「兵庫」"},
        {"51", "HYO", "107.TXT", 2, "「兵庫」"},    {"53", "FUK", "108.TXT", 2, ""},
        {"54", "KOC", "109.TXT", 2, "「高知」"},    {"55", "SAG", "110.TXT", 2, "「佐賀」"},
        {"81", "BAN", "111.TXT", 2, "「ばんえい」"}, {"84", "BAN", "111.TXT", 2, "「ばんえい」"},
        {"11", "", "", 2, ""},                      {"99", "", "", 2, ""},
        {"", "", "", 2, ""},                        {"xx", "", "", 2, ""},
    };
    // These functions are static and work from the course code alone, so no catalogue is loaded. A
    // single digit counts like its two-digit form: 1 and 01 both give JRA.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.JyoCd);
        EXPECT_EQ(TSisu::GetAreaCode(c.JyoCd), c.Area);
        EXPECT_EQ(TSisu::GetJusokuFileName(c.JyoCd), c.RegionFile);
        // Kubun 2 is also the answer for unknown codes such as 11, 99 or an empty text. It does
        // not prove that a course exists; the empty area code does that.
        EXPECT_EQ(TSisu::GetKeibajoKubun(c.JyoCd), c.Kubun);
        // An area may have a code and a region file but no caption, as FUK shows for course 53. An
        // unknown course passes an empty area here and gets an empty caption.
        EXPECT_EQ(TSisu::GetAreaCaption(c.Area), c.Caption);
    }
    // NAR is not the area of a course in the table above, yet it has a caption because the pack of
    // all regions uses it.
    EXPECT_EQ(TSisu::GetAreaCaption("NAR"), "「全地方」");
    EXPECT_EQ(TSisu::GetAreaCaption("XYZ"), "");

    // The last three letters of an index code select the region file. MINOPP has no area suffix
    // and shares 101.TXT with JRA, while NAR and the correction slots have no file of their own.
    EXPECT_EQ(TSisu::GetJusokuFileNameBySisuCode("VMRJRA"), "101.TXT");
    EXPECT_EQ(TSisu::GetJusokuFileNameBySisuCode("QTPBAN"), "111.TXT");
    EXPECT_EQ(TSisu::GetJusokuFileNameBySisuCode("QLLNAN"), "102.TXT");
    EXPECT_EQ(TSisu::GetJusokuFileNameBySisuCode("MINOPP"), "101.TXT");
    EXPECT_EQ(TSisu::GetJusokuFileNameBySisuCode("QTPNAR"), "");
    EXPECT_EQ(TSisu::GetJusokuFileNameBySisuCode("HOSEIO"), "");

    // Area combo 中央, 南関東, 南関東以外の地方, 地方 against kubun 0 中央, 1 地方, 2 南関東, 3 以外.
    for (int k : {0, 1, 2, 3}) EXPECT_EQ(TSisu::ComboIndexToAreaKubun(TSisu::AreaKubunToComboIndex(k)), k);
    // The round trip above would also pass if both functions returned their argument unchanged.
    // These fixed pairs rule that out: kubun 1 sits at combo index 3, and combo index 1 means
    // kubun 2.
    EXPECT_EQ(TSisu::AreaKubunToComboIndex(1), 3);
    EXPECT_EQ(TSisu::ComboIndexToAreaKubun(1), 2);
    EXPECT_EQ(TSisu::AreaKubunToComboIndex(4), -1);
}

TEST_F(SisuTest, DayFilePathsAndTheFillRateFolder) {
    Load();
    const std::string data = Config->AppDir + "/Data/";
    // Index 1 is the second line of kItems, VMRNAN. The path is the code, the year as a folder and
    // month with day as the file name; correction slots have Hosei in front of the code.
    EXPECT_EQ(Sisu.GetSisuFilePath(1, "2024", "0601"), data + "VMRNAN/2024/0601.DAT");
    EXPECT_EQ(Sisu.GetHoseiFilePath(Sisu.FindSisuCode("HOSEIO3"), "2023", "1231"),
              data + "Hosei/HOSEIO3/2023/1231.DAT");
    EXPECT_THROW(Sisu.GetSisuFilePath(Sisu.Count, "2024", "0601"), ERangeError);

    // The clock stands at 2024-06-01 10:00.
    struct {
        TDateTime Date;
        const char* Folder;
    } cases[] = {
        {EncodeDate(2024, 6, 1), "newdata"},
        {EncodeDateTime(2024, 6, 1, 23, 59, 0), "newdata"},
        {EncodeDate(2024, 6, 2), "newdata"},
        {EncodeDateTime(2024, 5, 31, 23, 59, 0), "2024"},
        {EncodeDate(2023, 12, 31), "2023"},
    };
    // The folder depends on the calendar day, not on the time. 23:59 on 1 June, the clock's own
    // day, still gives newdata, as does any later day, while 23:59 on 31 May gives the year folder
    // 2024.
    for (const auto& c : cases) {
        EXPECT_EQ(Sisu.GetJusokuFilePath("47", c.Date), data + "Jusoku/" + c.Folder + "/106.TXT") << c.Folder;
        // GetJusokuFolder takes a text that begins with yyyymmdd. The appended 0501 must not
        // change the result.
        EXPECT_EQ(TSisu::GetJusokuFolder(FormatDateTime("yyyymmdd", c.Date) + "0501"), c.Folder);
    }
}

TEST_F(SisuTest, CodeLookupsAnswerNotFoundForUnlistedCodes) {
    Load();
    EXPECT_EQ(Sisu.IndexOfSisuCode("VMRNAN"), 1);
    EXPECT_EQ(Sisu.IndexOfSisuCode("VMRHOK"), -1);
    EXPECT_EQ(Sisu.FindSisuCode("VMRHOK"), -1);
    EXPECT_EQ(Sisu.IndexOfSisuCode(""), -1);
    // The course is turned into its area and joined to the product letters: 05 gives VMRJRA at
    // index 0 and 44 gives VMRNAN at 1. Course 30 would need VMRHOK, which kItems does not list,
    // so the answer is -1.
    EXPECT_EQ(Sisu.IndexOfVmrSisu("05"), 0);
    EXPECT_EQ(Sisu.IndexOfVmrSisu("44"), 1);
    EXPECT_EQ(Sisu.IndexOfVmrSisu("30"), -1);
    EXPECT_EQ(Sisu.IndexOfQtpSisu("30"), 3);
    EXPECT_EQ(Sisu.IndexOfVm2Sisu("05"), -1);
    EXPECT_EQ(Sisu.IndexOfVm3Sisu("99"), -1);

    EXPECT_EQ(Sisu.GetSisuCodeByName("Pellum「南関東」"), "QTPNAN");
    // QTPNAR is no line of the catalogue, so a code found by name need not have an index. Likewise
    // the data-mining name without a kind answers MINTIM, the first of the two.
    EXPECT_EQ(Sisu.GetSisuCodeByName("QV☆Tarn!Pellum「全地方」"), "QTPNAR");
    EXPECT_EQ(Sisu.GetSisuCodeByName("ﾃﾞｰﾀﾏｲﾆﾝｸﾞ"), "MINTIM");
    EXPECT_EQ(Sisu.GetSisuCodeByName("ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(対戦型)"), "MINOPP");
    EXPECT_EQ(Sisu.GetSisuCodeByName("Valmor"), "");

    EXPECT_EQ(Sisu.IndexOfGaibuSisuCode("BAO"), 1);
    // Unlike the catalogue lookups, this one answers 0 for an unknown code, and so does
    // IndexOfHoseiSisu further down. A 0 can therefore mean the first entry or no match.
    EXPECT_EQ(Sisu.IndexOfGaibuSisuCode("XYZ"), 0);
    EXPECT_EQ(Sisu.GetGaibuSisuCode("馬王Ｚ"), "BAO");
    EXPECT_EQ(Sisu.GetGaibuSisuCode("TARGET外部指数形式"), "GS1");
    EXPECT_EQ(Sisu.GetGaibuSisuCode("その他"), "");
    EXPECT_EQ(Sisu.IndexOfHoseiSisu("HOSEIO"), 0);
    EXPECT_EQ(Sisu.IndexOfHoseiSisu("HOSEIO10"), 9);
    EXPECT_EQ(Sisu.IndexOfHoseiSisu("HOSEIO11"), 0);
}

TEST_F(SisuTest, FamiliesAndTheirCodes) {
    Load();
    // F「中央」 and F「南関東」 make one item F carrying the first entry's code.
    TSisuCombo combo;
    EXPECT_EQ(Sisu.FillSisuCombo(combo), 1);
    // The eight file entries shrink to four families, and the twelve built-ins stay separate,
    // which makes 16 items. An entry whose name has no corner brackets forms a family by itself.
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"Valmor", "Pellum", "QLL指数", "外部指数",
                                                     "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(ﾀｲﾑ型)", "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(対戦型)", "補正入力1",
                                                     "補正入力2", "補正入力3", "補正入力4", "補正入力5",
                                                     "補正入力6", "補正入力7", "補正入力8", "補正入力9",
                                                     "補正入力10"}));
    EXPECT_EQ(combo.ItemIndex, 0);
    EXPECT_EQ(Sisu.FamilyCodes[0], "VMRJRA");
    EXPECT_EQ(Sisu.FamilyCodes[1], "QTPJRA");

    // Three product letters are enough to find the family, and a full code leads to the same name.
    // MINTIM and MINOPP share their letters, so for them the whole code has to decide.
    EXPECT_EQ(Sisu.GetSisuFamilyName("VMR"), "Valmor");
    EXPECT_EQ(Sisu.GetSisuFamilyName("QTPNAN"), "Pellum");
    EXPECT_EQ(Sisu.GetSisuFamilyName("MINOPP"), "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(対戦型)");
    EXPECT_EQ(Sisu.GetSisuFamilyName("HOSEIO2"), "補正入力2");
    EXPECT_EQ(Sisu.GetSisuFamilyName("GS1"), "");  // a name without corner brackets
    EXPECT_EQ(Sisu.GetSisuFamilyName("KWX"), "");
    EXPECT_EQ(Sisu.GetSisuFamilyName(""), "");

    // A family text yields just the three product letters, because the region is still open. A
    // text that names a single entry yields its full code, and part of a name such as Val matches
    // nothing.
    EXPECT_EQ(Sisu.GetSisuCodeByComboText("Valmor"), "VMR");
    EXPECT_EQ(Sisu.GetSisuCodeByComboText("Valmor「南関東」"), "VMRNAN");
    EXPECT_EQ(Sisu.GetSisuCodeByComboText("外部指数"), "GS1JRA");
    EXPECT_EQ(Sisu.GetSisuCodeByComboText("補正入力3"), "HOSEIO3");
    EXPECT_EQ(Sisu.GetSisuCodeByComboText("Val"), "");

    // The result is a position in the list of FillSisuCombo. Four families come first, so MINOPP
    // is at 4 + 1 = 5 and HOSEIO10 at 6 + 9 = 15. An unknown code falls back to 0.
    EXPECT_EQ(Sisu.GetSisuComboIndex("QTP"), 1);
    EXPECT_EQ(Sisu.GetSisuComboIndex("QLLNAN"), 2);
    EXPECT_EQ(Sisu.GetSisuComboIndex("MINOPP"), 5);
    EXPECT_EQ(Sisu.GetSisuComboIndex("HOSEIO10"), 15);
    EXPECT_EQ(Sisu.GetSisuComboIndex("HOSEIO11"), 0);
    EXPECT_EQ(Sisu.GetSisuComboIndex("KWX"), 0);

    struct {
        const char* Text;
        const char* JyoCd;
        const char* Code;
    } cases[] = {
        {"Valmor", "44", "VMRNAN"},  {"Valmor", "05", "VMRJRA"}, {"Valmor", "1", "VMRJRA"},
        {"Valmor", "", "VMR"},       {"Valmor", "30", ""},       {"Pellum", "30", "QTPHOK"},
        {"llum", "", "QTP"},         {"補正入力1", "05", "HOSEIO"}, {"補正入力", "", ""},
        {"ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(ﾀｲﾑ型)", "05", "MINTIM"}, {"ﾃﾞｰﾀﾏｲﾆﾝｸﾞ", "05", ""}, {"", "05", ""},
    };
    // With a course the result is a full code that must exist in the catalogue: Valmor at course
    // 30 gives nothing since VMRHOK is not listed. Without a course the three letters are
    // returned, and there a part of the name such as llum is enough.
    for (const auto& c : cases) {
        EXPECT_EQ(Sisu.GetSisuCodeForKeibajo(c.Text, c.JyoCd), c.Code) << c.Text << " " << c.JyoCd;
    }
}

TEST_F(SisuTest, CombosForAreasCoursesAndTheSavedChoice) {
    Load();
    // The last ten items are the correction slots, which the filter lets through for each area.
    // They are cut off here, so the expected lists name the other products alone.
    auto fill = [&](int areaType, const std::string& course) {
        TSisuCombo combo;
        EXPECT_EQ(Sisu.FillSisuComboForArea(combo, areaType, course), 1);
        EXPECT_EQ(combo.ItemIndex, 0);
        return std::vector<std::string>(combo.Items.begin(), combo.Items.end() - 10);  // less the slots
    };
    const std::vector<std::string> jra{"Valmor", "Pellum", "QLL指数", "外部指数", "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(ﾀｲﾑ型)",
                                       "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(対戦型)"};
    EXPECT_EQ(fill(0, ""), jra);
    // A family is listed when at least one of its entries fits the area. Type 3 leaves just
    // Pellum, because QTPHOK is the one entry of kItems that is neither JRA nor NAN.
    EXPECT_EQ(fill(1, ""), (std::vector<std::string>{"Valmor", "Pellum", "QLL指数"}));
    EXPECT_EQ(fill(2, ""), (std::vector<std::string>{"Valmor", "Pellum", "QLL指数"}));
    EXPECT_EQ(fill(3, ""), (std::vector<std::string>{"Pellum"}));
    EXPECT_EQ(fill(4, "").size(), 6u);
    EXPECT_EQ(fill(3, "東京"), jra);  // a course name decides over the area type
    EXPECT_EQ(fill(0, "門別"), (std::vector<std::string>{"Pellum"}));
    // No entry ends in KAN, so nothing but the correction slots remains. The combo is not empty,
    // and index 0 is then the first slot.
    EXPECT_EQ(fill(0, "金沢"), (std::vector<std::string>{}));
    // An unlisted course name gives the same list as an unlisted area type.
    EXPECT_EQ(fill(0, "どこか"), fill(4, ""));

    // Saved choice: product letters decide, a correction slot or a data-mining
    // kind must match exactly; the last match wins; none selects the first.
    struct {
        const char* JyoCd;
        const char* Saved;
        int Selected;
    } cases[] = {
        {"05", "QTPNAN", 1}, {"44", "QLLJRA", 2}, {"44", "MINTIM", 0}, {"05", "MINOPP", 5},
        {"05", "HOSEIO3", 8}, {"05", "HOSEIO", 6}, {"05", "", 0}, {"05", "KWXJRA", 0},
    };
    for (const auto& c : cases) {
        // The selection is checked against the filtered list. HOSEIO3 lands at 6 + 2 = 8 for a JRA
        // course, while MINTIM at course 44 has been filtered out and selects 0.
        Config->SelectSisuCode = c.Saved;
        TSisuCombo combo;
        EXPECT_EQ(Sisu.FillSisuComboForKeibajo(combo, c.JyoCd, true), 1);
        EXPECT_EQ(combo.ItemIndex, c.Selected) << c.JyoCd << " " << c.Saved;
        // The same combo is filled again with the flag off. The saved choice must be ignored, and
        // the old items and selection must not carry over.
        Sisu.FillSisuComboForKeibajo(combo, c.JyoCd, false);
        EXPECT_EQ(combo.ItemIndex, 0);
    }
    // 南関東 course kubun filters as 南関東: no data mining.
    TSisuCombo nan;
    // The 1 is a course kubun as GetKeibajoKubun returns it, not an area kubun, where 南関東 is 2.
    // Mixing up the two numberings would select another filter.
    Sisu.FillSisuComboForKubun(nan, 1, "", false);
    EXPECT_EQ(nan.Items.size(), 3u + 10u);

    // An empty catalogue leaves the combo empty.
    DeleteFile(Config->AppDir + "/Data/item.dat");
    TSisuCombo empty{{"old"}, 0};
    // The test does not call LoadItemList after deleting the file, so the fill itself has to
    // notice the change. It returns 1 even though no items remain.
    EXPECT_EQ(Sisu.FillSisuComboForKeibajo(empty, "05", true), 1);
    EXPECT_TRUE(empty.Items.empty());
    EXPECT_EQ(empty.ItemIndex, -1);
}

TEST_F(SisuTest, DownloadComboListsTheAllRegionsPackAfterQtpJra) {
    Load();
    TSisuCombo combo;
    EXPECT_EQ(Sisu.FillDownloadSisuCombo(combo, true, false, "QTPNAN"), 1);
    // This list shows full names instead of families. Pellum「北海道」 is left out because the pack
    // stands for such regions, the two data-mining kinds become one item, and the correction slots
    // are missing.
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"Valmor「中央」", "Valmor「南関東」", "Pellum「中央」",
                                                     "QV☆Tarn!Pellum「全地方」", "Pellum「南関東」",
                                                     "QLL指数「中央」", "QLL指数「南関東」", "外部指数",
                                                     "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ"}));
    EXPECT_EQ(combo.ItemIndex, 4);
    EXPECT_EQ(Sisu.GetSisuCodeByName(combo.Items[3]), "QTPNAR");
    // The pack's first month and store text are those of the entry after QTPJRA.
    EXPECT_EQ(Sisu.GetSisuFirstMonth(combo.Items[3]), "200904");
    // That entry is QTPHOK, which the list does not show. Moving the lines of kItems would
    // therefore change the expected values for the pack.
    EXPECT_EQ(Sisu.GetSisuStoreText(combo.Items[3]), "SQ3");
    EXPECT_EQ(Sisu.GetSisuFirstMonth("Valmor「南関東」"), "200301");
    // A family name without a region takes the first entry that matches, here QLLJRA.
    EXPECT_EQ(Sisu.GetSisuStoreText("QLL指数"), "SL1");
    EXPECT_EQ(Sisu.GetSisuFirstMonth("無い指数"), "");

    struct {
        const char* Code;
        bool DataMining, Blank;
        int Selected;
    } cases[] = {
        {"QTPKAN", false, false, 3}, {"QTPNAR", false, true, 4}, {"QTPJRA", false, true, 3},
        {"MINOPP", true, false, 8},  {"MINTIM", false, false, 0}, {"HOSEIO5", true, true, 0},
        {"VMRNAN", false, true, 2},  {"KWXJRA", false, false, 0}, {"", true, false, 0},
    };
    // A leading blank item moves each position by one: QTPNAR selects the pack at 3 without it and
    // at 4 with it. QTPKAN selects the pack although kItems has no such line. MINTIM without the
    // data-mining item and HOSEIO5, which is not listed, fall back to 0.
    for (const auto& c : cases) {
        TSisuCombo d;
        Sisu.FillDownloadSisuCombo(d, c.DataMining, c.Blank, c.Code);
        // Eight is the seven visible file entries plus the pack. The two flags add 1 each when
        // true.
        ASSERT_EQ(d.Items.size(), 8u + c.DataMining + c.Blank) << c.Code;
        if (c.Blank) {
            EXPECT_EQ(d.Items[0], "");
        }
        EXPECT_EQ(d.ItemIndex, c.Selected) << c.Code;
    }

    // Without QTPJRA there is no pack and a text naming it finds no first month.
    Load("Pellum「南関東」,QTPNAN,5,200905,1,SQ2,Pel\r\n");
    EXPECT_EQ(Sisu.GetSisuFirstMonth("QV☆Tarn!Pellum「全地方」"), "");
    Sisu.FillDownloadSisuCombo(combo, false, false, "QTPKAN");
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"Pellum「南関東」"}));
    EXPECT_EQ(combo.ItemIndex, 0);

    DeleteFile(Config->AppDir + "/Data/item.dat");
    // Without a file the result is 0, and the requested blank item is still added. The data-mining
    // item is not, although its flag is set.
    EXPECT_EQ(Sisu.FillDownloadSisuCombo(combo, true, true, "VMRJRA"), 0);
    EXPECT_EQ(combo.Items, (std::vector<std::string>{""}));
    EXPECT_EQ(Sisu.FillDownloadSisuCombo(combo, true, false, "VMRJRA"), 0);
    EXPECT_TRUE(combo.Items.empty());
    EXPECT_EQ(combo.ItemIndex, -1);
}

TEST_F(SisuTest, UsabilityByAreaTypeCourseAndAreaText) {
    struct {
        int AreaType;
        const char* Course;
        const char* Code;
        bool Usable;
    } usable[] = {
        {0, "", "VMRJRA", true},   {0, "", "MINTIM", true},   {0, "", "VMRNAN", false},
        {1, "", "VMRNAN", true},   {1, "", "QTPBAN", true},   {1, "", "MINOPP", false},
        {1, "", "VMRJRA", false},  {2, "", "QLLNAN", true},   {2, "", "QTPHOK", false},
        {3, "", "QTPHOK", true},   {3, "", "VMRNAN", false},  {3, "", "MINTIM", false},
        {9, "", "MINTIM", true},   {0, "", "HOSEIO7", true},  {3, "", "HOSEIO", true},
        {0, "小倉", "MINOPP", true}, {3, "小倉", "VMRJRA", true}, {0, "川崎", "VMRNAN", true},
        {0, "川崎", "MINTIM", false}, {0, "帯広", "QTPBAN", true}, {0, "名古屋", "QTPTOK", true},
        {0, "福山", "QTPFUK", true}, {0, "佐賀", "QTPKOC", false}, {0, "門別", "HOSEIO2", true},
        {0, "ばんえい", "VMRJRA", true},
    };
    // No item file exists in this test, so usability is decided by the code and not by what the
    // catalogue lists. A known course name overrides the area type: VMRJRA is usable for type 3 at
    // 小倉, and MINTIM is refused for type 0 at 川崎.
    for (const auto& c : usable) {
        EXPECT_EQ(Sisu.IsSisuUsable(c.AreaType, c.Course, c.Code), c.Usable) << c.AreaType << c.Course << c.Code;
    }

    struct {
        const char* Area;
        const char* Course;
        const char* Code;
        bool For;
    } forArea[] = {
        {"地方", "大井", "QLL", true},   {"地方", "園田", "QLL", false}, {"地方", "", "QLL", true},
        {"南関東", "船橋", "QLLNAN", true}, {"南関東", "", "MIN", false}, {"地方", "園田", "VMR", true},
        {"南関東以外の地方", "", "QLL", false}, {"南関東以外の地方", "", "MINTIM", false},
        {"南関東以外の地方", "", "QTP", true}, {"中央", "", "MIN", true}, {"中央", "", "QLL", true},
        {"全国", "", "VMR", false}, {"全国", "", "HOSEIO", true},
    };
    // QLL counts as 地方 at 大井 or without a course, but not at 園田. An unknown area text such as 全国
    // refuses VMR and still accepts a correction slot.
    for (const auto& c : forArea) {
        EXPECT_EQ(Sisu.IsSisuForArea(c.Area, c.Course, c.Code), c.For) << c.Area << c.Course << c.Code;
    }
    // An empty course counts as 南関東, which agrees with QLL being accepted for 地方 when no course is
    // given.
    EXPECT_TRUE(TSisu::IsMinamiKantoCourse(""));
    EXPECT_TRUE(TSisu::IsMinamiKantoCourse("浦和"));
    EXPECT_FALSE(TSisu::IsMinamiKantoCourse("東京"));
}

TEST_F(SisuTest, ProvidersLiveInTheTwoSettings) {
    EXPECT_TRUE(Sisu.SetDataProvider("KWXJRA", "3"));
    EXPECT_EQ(Config->ValmorDataProvider, "3");
    // These products share one setting, so the value stored through KWXJRA is read back for the
    // others too. Changing the provider of one changes it for the whole group.
    for (const char* code : {"VMR", "VM2NAN", "VM3", "QTPNAR", "KWX"}) EXPECT_EQ(Sisu.GetDataProvider(code), "3");
    EXPECT_TRUE(Sisu.SetDataProvider("QLL", "1"));
    EXPECT_EQ(Config->GaibuSisuDataProvider, "1");
    EXPECT_EQ(Sisu.GetDataProvider("QLLNAN"), "1");
    EXPECT_EQ(Config->ValmorDataProvider, "3");
    // Codes outside the two groups are refused with false, and the checks at the end confirm that
    // neither setting was touched by the attempts.
    EXPECT_FALSE(Sisu.SetDataProvider("GS1JRA", "2"));
    EXPECT_FALSE(Sisu.SetDataProvider("", "2"));
    EXPECT_EQ(Sisu.GetDataProvider("GS1JRA"), "");
    EXPECT_EQ(Sisu.GetDataProvider("MINTIM"), "");
    EXPECT_EQ(Config->ValmorDataProvider, "3");
    EXPECT_EQ(Config->GaibuSisuDataProvider, "1");
}

TEST_F(SisuTest, PaddingACorrectionFileToFixedRecords) {
    const std::string path = Config->AppDir + "/Data/Hosei/HOSEIO/2024/0601.DAT";
    // One record is too long, one too short and one exactly 123 bytes, so cutting, padding and
    // leaving alone are tested in a single file.
    const std::string l110(110, 'a'), l125 = std::string(120, 'b') + "12345", l123(123, 'c');
    WriteFileBytes(ToPath(path), l125 + "\r\n" + l110 + "\r\n" + l123 + "\r\n");
    EXPECT_EQ(Sisu.PadHoseiFile(path), 0);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    // Each record ends up as 123 bytes plus the line end. The 125-byte one loses its last two
    // digits, so 12345 becomes 123, and the 110-byte one gains 13 blanks.
    EXPECT_EQ(bytes, std::string(120, 'b') + "123\r\n" + l110 + std::string(13, ' ') + "\r\n" + l123 + "\r\n");
    // A missing file is reported as -999 and must not be created as a side effect.
    EXPECT_EQ(Sisu.PadHoseiFile(Config->AppDir + "/Data/Hosei/HOSEIO/2024/0602.DAT"), -999);
    EXPECT_FALSE(FileExists(Config->AppDir + "/Data/Hosei/HOSEIO/2024/0602.DAT"));
}

TEST_F(SisuTest, TheShippedCatalogue) {
    const char* src = std::getenv("QV_SOURCE_DIR");
    // The assertion has to come before the path is built, because making a std::string from a null
    // pointer is undefined.
    ASSERT_NE(src, nullptr);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(std::string(src) + "/data/demo/item.dat", bytes));
    Load(bytes);
    const int n = Sisu.Count - 12;
    ASSERT_GT(n, 0);
    // Each line of the demo file must become an entry, so a blank line in it would fail here.
    EXPECT_EQ(static_cast<size_t>(n), SplitLines(bytes).size());
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(Sisu.Codes[i].size(), 6u) << i;
        EXPECT_EQ(Sisu.FindSisuCode(Sisu.Codes[i]), i) << Sisu.Codes[i];  // codes are unique
    }
    for (const char* code : {"VMRJRA", "VM2JRA", "VM3JRA", "KWXJRA", "QLLJRA", "QLLNAN", "QTPJRA", "QTPNAN"})
        EXPECT_GE(Sisu.FindSisuCode(code), 0) << code;
    for (const char* code : QtpRegionCodes) EXPECT_GE(Sisu.FindSisuCode(code), 0) << code;
    EXPECT_GE(Sisu.FindSisuCode(Sisu.GetSisuCodeByName("外部指数")), 0);
    EXPECT_EQ(Sisu.GetSisuCodeForKeibajo("新ＷＸ値", "05"), "KWXJRA");

    TSisuCombo combo;
    ASSERT_EQ(Sisu.FillDownloadSisuCombo(combo, true, false, "QTPHOK"), 1);
    // at() raises for an index outside the list, including a selection of -1, so a missing pack
    // shows up here.
    const std::string pack = combo.Items.at(combo.ItemIndex);
    EXPECT_EQ(pack, QtpAllRegionsName);
    EXPECT_EQ(combo.Items.at(combo.ItemIndex - 1), Sisu.Names[Sisu.FindSisuCode("QTPJRA")]);
    EXPECT_FALSE(Sisu.GetSisuFirstMonth(pack).empty());
}

TEST_F(SisuTest, CorruptedCataloguesLoadOrRaiseButNeverCrash) {
    const char* src = std::getenv("QV_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::string original;
    ASSERT_TRUE(ReadFileBytes(std::string(src) + "/data/demo/item.dat", original));
    // The fixed seed gives the same sequence of edits in each run, so a failing round can be
    // repeated.
    std::mt19937 rng(20240601);
    const char specials[] = {',', '"', ' ', '\r', '\n', '\0', '\x81', '\x82', '\xfc', '\t'};
    int loaded = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = original;
        const int edits = 1 + static_cast<int>(rng() % 8);
        // The loop stops once the text is empty, since a remainder by a size of zero is undefined.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            size_t at = rng() % bytes.size();
            // The cases replace a byte with a special one, replace it with a random one, delete up
            // to 40 bytes, or insert a special byte. An erase that runs past the end is cut off
            // there by std::string.
            switch (rng() % 4) {
            case 0: bytes[at] = specials[rng() % sizeof specials]; break;
            case 1: bytes[at] = static_cast<char>(rng() % 256); break;
            case 2: bytes.erase(at, 1 + rng() % 40); break;
            default: bytes.insert(at, 1, specials[rng() % sizeof specials]); break;
            }
        }
        WriteItems(bytes);
        // A damaged file may load or raise ERangeError. Another exception type is not caught and
        // fails the test.
        try {
            Sisu.LoadItemList();
            ++loaded;
            ASSERT_GE(Sisu.Count, 12);
            TSisuCombo combo;
            Sisu.FillDownloadSisuCombo(combo, true, true, "QTPKAN");
            // A selection of -1 is acceptable; an index at or past the end is not.
            ASSERT_LT(combo.ItemIndex, static_cast<int>(combo.Items.size()));
            Sisu.FillSisuComboForKeibajo(combo, "44", true);
            // The returned names are not compared. The calls are made to see that damaged codes
            // and names can be processed.
            for (int i = 0; i < Sisu.Count; ++i) Sisu.GetSisuFamilyName(Sisu.Codes[i]);
            Sisu.GetSisuFirstMonth("QV☆Tarn!Pellum「全地方」");
        } catch (const ERangeError&) {
            ++refused;
            EXPECT_EQ(Sisu.Count, 0);
        }
    }
    // Both outcomes must occur among the 300 rounds. Otherwise the edits would be too weak or too
    // strong, and one of the two branches would go untested.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}
