/*
 * Exercises how TRace reads and writes the day's text files: index lines, typed corrections and
 * fill rates. The fixture writes small files below Config->AppDir, Runners selects the race whose
 * key must match a line, and the results are then checked in the Members arrays, indexed by horse
 * number and kind. Results are return codes: 0 for success, -902 when no file or line is found,
 * -900 for input that is refused. Settings, the log and the data server address live outside the
 * race object, so a test sets them before the call they are meant to influence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceTestSupport.h"
#include "index/SisuRecords.h"
#include "index/UnitInetUtility.h"
#include "platform/Http.h"
#include "race/RaceDayFiles.h"

namespace {

// Kinds of the fixture's catalogue.
constexpr int32_t kVmr = 0, kQtp = 1, kQll = 2, kHoseiSlot = 5;

// An index line: kind mark, race key, the values of horses 1.., fill-rate
// information, then win-rate groups whose first four characters are given.
std::string IndexLine(const std::string& raceKey, const std::vector<std::string>& values,
                      const std::string& jusoku = std::string(21, ' '), const std::vector<std::string>& rates = {}) {
    // Columns follow from the widths: mark and key take 13 characters, 18 values of 4 take 72, so
    // fill rates start at offset 85 and rate groups of 14 at offset 106. Each value passed in must
    // be exactly 4 characters, or whatever follows it shifts.
    std::string s = "1" + raceKey;
    for (size_t h = 0; h < 18; ++h) s += h < values.size() ? values[h] : "    ";
    s += jusoku;
    for (size_t h = 0; h < 18; ++h) s += (h < rates.size() ? rates[h] : "    ") + std::string(10, ' ');
    s.resize(SisuRecord::Length, ' ');
    return s;
}

// Gives each test a race on top of a loaded catalogue, because the kind constants are positions in
// that catalogue. Helpers take the file paths differently: WriteAppFile wants one relative to
// AppDir, AppFileLines a full one.
class RaceSisuTest : public TRaceFixture {
protected:
    RaceSisuTest() {
        LoadCatalogue();
        Log->SetShowDialog(false);
        Race = NewRace();
    }
    // The server address is a global and would otherwise carry over into the next test.
    ~RaceSisuTest() override { gDataServerUrl.clear(); }
    void WriteAppFile(const std::string& relative, const std::vector<std::string>& lines) {
        ForceDirectories(ExtractFilePath(Config->AppDir + "/" + relative));
        WriteFileAtomic(Config->AppDir + "/" + relative, JoinLinesCrLf(lines));
    }
    std::vector<std::string> AppFileLines(const std::string& path) {
        std::string bytes;
        ReadFileBytes(path, bytes);
        return SplitLines(bytes);
    }
    // Race of 2024-06-02 with runners 1..n, all starting.
    void Runners(const std::string& course, int raceNo, int n) {
        // The date and course form the line key: course "05", race 2 gives 202406020502.
        Race->SetRace(course, static_cast<uint8_t>(raceNo), EncodeDate(2024, 6, 2), 0);
        Race->SetTosu(static_cast<uint8_t>(n), static_cast<uint8_t>(n));
    }
    std::unique_ptr<TRace> Race;
};

}  // namespace

TEST_F(RaceSisuTest, IndexLineOfTheRace) {
    // Race 1's line comes first with 60.0, so reading 52.3 for horse 1 proves the line was chosen
    // by key and not by position.
    WriteAppFile("Data/QTPJRA/2024/0602.DAT",
                 {IndexLine("202406020501", {"60.0"}),
                  IndexLine("202406020502", {"52.3", "    ", "48.0"}, "097043047051055059063", {"12.5"})});
    Runners("05", 2, 3);
    ASSERT_EQ(Race->ReadSisuFile(kQtp, 4), 0);
    EXPECT_EQ(Race->Members[1].SisuValue[kQtp], 52.3);
    EXPECT_EQ(Race->Members[2].SisuValue[kQtp], 0);  // blank
    EXPECT_EQ(Race->Members[3].SisuValue[kQtp], 48.0);
    // Rates computed from the values; without a correction option they stand as computed.
    EXPECT_GT(Race->Members[1].RawTanshoRitsu[kQtp], Race->Members[3].RawTanshoRitsu[kQtp]);
    EXPECT_EQ(Race->Members[1].TanshoRitsu[kQtp], Race->Members[1].RawTanshoRitsu[kQtp]);
    // The 21 characters are seven groups of three: 097 is kept as text with its leading zero, and
    // 043 to 063 become the numbers ShosoRitsu[1] to [6].
    EXPECT_EQ(Race->JusokuRitsuText, "097");
    EXPECT_EQ(Race->ShosoRitsu[1], 43);
    EXPECT_EQ(Race->ShosoRitsu[6], 63);
    EXPECT_EQ(Race->SisuLineKubun[kQtp], 1);
    EXPECT_TRUE(Race->SisuLoaded[kQtp]);
    // Both lines of the day file are held, not just the one belonging to this race.
    EXPECT_EQ(Race->SisuLines.size(), 2u);

    // With the setting on, the maker's products take the line's own rates.
    Config->TanshoRitsuSisuFile = true;
    // The rates are settled while the line is read, so the file has to be read again after the
    // settings change.
    Config->TanshoRitsuSisuFileHensoku = true;
    ASSERT_EQ(Race->ReadSisuFile(kQtp, 4), 0);
    EXPECT_EQ(Race->Members[1].RawTanshoRitsu[kQtp], Currency::FromDouble(12.5));
    EXPECT_EQ(Race->Members[1].HensokuTanshoRitsu[1][kQtp], Currency::FromDouble(12.5));
    // Another family computes its rates as if the setting were off.
    WriteAppFile("Data/QLLJRA/2024/0602.DAT", {IndexLine("202406020502", {"52.3"}, std::string(21, ' '), {"12.5"})});
    // This line carries the same 12.5, so a different rate comes from the family and not from an
    // absent field.
    ASSERT_EQ(Race->ReadSisuFile(kQll, 2), 0);
    EXPECT_NE(Race->Members[1].RawTanshoRitsu[kQll], Currency::FromDouble(12.5));
}

TEST_F(RaceSisuTest, IndexFileMissingOrTooManyRunners) {
    Runners("05", 3, 2);
    EXPECT_EQ(Race->ReadSisuFile(kQtp, 0), -902);  // no file
    WriteAppFile("Data/QTPJRA/2024/0602.DAT", {IndexLine("202406020502", {"52.3"})});
    // The file now exists but holds race 2, while race 3 is selected; both situations give the
    // same code.
    EXPECT_EQ(Race->ReadSisuFile(kQtp, 0), -902);  // no line
    EXPECT_FALSE(Race->SisuLoaded[kQtp]);
    // Race 2 does have a line, so the code must come from the 19 runners: a line has room for 18.
    Runners("05", 2, 19);
    EXPECT_EQ(Race->ReadSisuFile(kQtp, 0), -900);
    EXPECT_TRUE(LogContains("RaceClass - 指数ファイル読込"));
}

TEST_F(RaceSisuTest, CombinedIndexWithAndWithoutCorrections) {
    Runners("05", 2, 3);
    for (int i = 1; i <= 3; ++i) {
        // Equal values make the expected numbers easy to derive: 52.3 + 1.5 = 53.8 for each
        // starter, and with horse 3 scratched the two that remain share 100 as 50 each.
        Race->Members[i].SisuValue[kQtp] = 52.3;
        Race->Members[i].HoseiValue[kQtp] = 1.5;
    }
    Race->Members[3].ScratchFlag = 1;
    ASSERT_EQ(Race->SetGassanSisuTanshoRitsu(kQtp, 1, 1, 3), 0);
    EXPECT_EQ(Race->Members[1].GassanSisu[kQtp], 53.8);
    EXPECT_EQ(Race->Members[3].GassanSisu[kQtp], 0);  // scratched
    EXPECT_EQ(Race->Members[1].RawTanshoRitsu[kQtp], Currency::FromInt(50));
    EXPECT_EQ(Race->Members[2].SortTanshoRitsu[kQtp], Race->Members[1].SortTanshoRitsu[kQtp]);
    // Guards the comparison above, which two zeros would also satisfy.
    EXPECT_GT(Race->Members[2].SortTanshoRitsu[kQtp], Currency{});
    ASSERT_EQ(Race->SetGassanSisuTanshoRitsu(kQtp, 0, 0, 3), 0);
    EXPECT_EQ(Race->Members[1].GassanSisu[kQtp], 52.3);

    // Rates taken from the index line stay; the correction is not added.
    Config->TanshoRitsuSisuFile = true;
    // Two equal horses would be computed at 50, so a 7 that survives the call shows that the rate
    // was left alone.
    Race->Members[1].TanshoRitsu[kQtp] = Currency::FromInt(7);
    ASSERT_EQ(Race->SetGassanSisuTanshoRitsu(kQtp, 1, 0, 3), 0);
    EXPECT_EQ(Race->Members[1].GassanSisu[kQtp], 52.3);
    EXPECT_EQ(Race->Members[1].TanshoRitsu[kQtp], Currency::FromInt(7));

    // Alternative rates: the first also becomes the race's rate; the combined index stays.
    Race->Members[1].SisuValue[kQtp] = 60;
    Race->Members[2].SisuValue[kQtp] = 40;
    ASSERT_EQ(Race->SetGassanSisuHensokuTanshoRitsu(kQtp, 0), 0);
    EXPECT_EQ(Race->Members[1].TanshoRitsu[kQtp], Race->Members[1].HensokuTanshoRitsu[1][kQtp]);
    EXPECT_GT(Race->Members[1].HensokuTanshoRitsu[3][kQtp], Race->Members[2].HensokuTanshoRitsu[3][kQtp]);
    EXPECT_EQ(Race->Members[1].GassanSisu[kQtp], 52.3);
}

TEST_F(RaceSisuTest, CorrectionFieldTexts) {
    struct Case {
        double Value;
        const char* Field;
    };
    // Fields are five characters, right-aligned and without trailing zeros. Zero is written as
    // blanks, so a correction of 0 looks the same as none entered.
    const Case cases[] = {{0, "     "}, {2.5, "  2.5"}, {-3, "   -3"}, {12.25, "12.25"}, {-49.5, "-49.5"}, {999, "  999"}};
    Runners("06", 7, static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) Race->Members[static_cast<int>(i + 1)].HoseiValue[kQll] = cases[i].Value;
    std::string record;
    ASSERT_EQ(Race->MakeHoseiRecord(kQll, record, ""), 0);
    // 12 characters of key, 18 fields of 5 and 23 from the fill rate onwards make 125.
    ASSERT_EQ(record.size(), 125u);
    EXPECT_EQ(record.substr(0, 12), "202406020607");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(record.substr(HoseiRecord::ValueAt(i + 1), 5), cases[i].Field) << cases[i].Value;
    EXPECT_EQ(record.substr(HoseiRecord::Jusoku), std::string(23, ' '));

    // A value whose text would not fit is refused, not cut to another number.
    std::string message;
    EXPECT_TRUE(TRace::CheckHoseiValue(-12.5, message));
    // Each of these needs six characters, while the accepted -12.5 needs exactly five.
    for (double v : {-12.25, 999.75, 0.0001}) {
        EXPECT_FALSE(TRace::CheckHoseiValue(v, message)) << v;
        EXPECT_FALSE(message.empty());
    }
    Race->Members[2].HoseiValue[kQll] = -12.25;
    // Building the record throws; WriteHoseiFile catches the same failure and turns it into -900
    // and a log entry.
    EXPECT_ANY_THROW(Race->MakeHoseiRecord(kQll, record, ""));
    EXPECT_EQ(Race->WriteHoseiFile(kQll), -900);
    EXPECT_TRUE(LogContains("RaceClass - 補正入力ファイル読込"));
}

TEST_F(RaceSisuTest, CorrectionLinesStaySortedOnePerRace) {
    const std::string path = Sisu.GetHoseiFilePath(kQll, "2024", "0602");
    auto line = [](const std::string& key, const std::string& v1) {
        std::string s = "20240602" + key + v1;
        s.resize(HoseiRecord::Length, ' ');
        return s;
    };
    // Race 0505 belongs between the first two lines, which tests insertion in the middle instead
    // of appending.
    WriteAppFile("Data/Hosei/QLLJRA/2024/0602.DAT", {line("0503", "  1.0"), line("0508", "  2.0"), line("0601", "  3.0")});
    Runners("05", 5, 2);
    Race->Members[2].HoseiValue[kQll] = 2.5;
    ASSERT_EQ(Race->WriteHoseiFile(kQll), 0);
    std::vector<std::string> lines = AppFileLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(8, 4), "0505");
    // Ten characters span two horses: five blanks for horse 1, then "  2.5" for horse 2.
    EXPECT_EQ(lines[1].substr(12, 10), "       2.5");
    for (const std::string& l : lines) EXPECT_EQ(l.size(), HoseiRecord::Length);

    Runners("05", 8, 1);
    // Race 0508 is already stored with 2.0, so its line must be replaced in place and the count
    // stays at 4.
    Race->Members[1].HoseiValue[kQll] = -7;
    ASSERT_EQ(Race->WriteHoseiFile(kQll), 0);
    lines = AppFileLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].substr(8, 9), "0508   -7");
    EXPECT_EQ(lines[3].substr(8, 4), "0601");

    // Read back: the race's line of each kind that has one.
    Runners("05", 5, 2);
    // The result is -902 because other kinds have no file, yet the kind that has one is still
    // loaded. Callers must look at HoseiLoaded for each kind.
    EXPECT_EQ(Race->ReadHoseiFiles(), -902);
    EXPECT_TRUE(Race->HoseiLoaded[kQll]);
    EXPECT_FALSE(Race->HoseiLoaded[kQtp]);
    EXPECT_EQ(Race->Members[2].HoseiValue[kQll], 2.5);
    // Clearing the value first makes sure the 2.5 below comes from the file and not from the
    // earlier read.
    Race->Members[2].HoseiValue[kQll] = 0;
    EXPECT_EQ(Race->ReadHoseiFile(kQll), 0);
    EXPECT_EQ(Race->Members[2].HoseiValue[kQll], 2.5);
    Runners("05", 6, 2);
    EXPECT_EQ(Race->ReadHoseiFile(kQll), -902);
    EXPECT_EQ(Race->ReadHoseiFile(kQtp), -902);
}

TEST_F(RaceSisuTest, CorrectionSlotCarriesTheFillRate) {
    // Checks the constant against the catalogue, since the fill rate handling below applies to
    // this kind of slot.
    ASSERT_EQ(Sisu.GetSisuCode(kHoseiSlot).substr(0, 6), "HOSEIO");
    const std::string server = Config->AppDir + "/server/";
    ForceDirectories(server + "jyuusoku/newdata");
    // Race 4's line of ones precedes the wanted race 5, so a wrong match would show up in the
    // stored text.
    WriteFileAtomic(server + "jyuusoku/newdata/101.TXT",
                    JoinLinesCrLf({"202406020504111111111111111111111", "202406020505097043047051055059063"}));
    // A file URL lets the download run against a local folder.
    gDataServerUrl = FileUrl(server);
    Runners("05", 5, 1);
    Race->Members[1].HoseiValue[kHoseiSlot] = 1.5;
    ASSERT_EQ(Race->WriteHoseiFile(kHoseiSlot), 0);
    const std::string path = Sisu.GetHoseiFilePath(kHoseiSlot, "2024", "0602");
    ASSERT_EQ(AppFileLines(path).size(), 1u);
    EXPECT_EQ(AppFileLines(path)[0].substr(HoseiRecord::Jusoku), "097043047051055059063");

    // The server cannot be reached: the stored fill rate stays.
    gDataServerUrl = FileUrl(Config->AppDir + "/nowhere/");
    Race->Members[1].HoseiValue[kHoseiSlot] = 2;
    ASSERT_EQ(Race->WriteHoseiFile(kHoseiSlot), 0);
    // The correction changes from 1.5 to 2 although the download fails, so a lost connection does
    // not block saving.
    EXPECT_EQ(AppFileLines(path)[0].substr(12, 5), "    2");
    EXPECT_EQ(AppFileLines(path)[0].substr(HoseiRecord::Jusoku), "097043047051055059063");
    // A race without a stored line gets blanks.
    Runners("05", 6, 1);
    ASSERT_EQ(Race->WriteHoseiFile(kHoseiSlot), 0);
    // Race 0506 sorts after 0505 and is therefore the second line.
    EXPECT_EQ(AppFileLines(path)[1].substr(HoseiRecord::Jusoku), std::string(21, ' '));

    // Reading a slot's line also takes its fill rate.
    Runners("05", 5, 1);
    ASSERT_EQ(Race->ReadHoseiFile(kHoseiSlot), 0);
    EXPECT_EQ(Race->JusokuRitsuText, "097");
    EXPECT_EQ(Race->ShosoRitsu[2], 47);
}

TEST_F(RaceSisuTest, FillRateSearchOrderAndCache) {
    // Today is 2024-06-01.
    WriteAppFile("Data/Jusoku/2024/101.TXT",
                 {"202405310501050001002003004005006", "202406010501099099099099099099099"});
    WriteAppFile("Data/Jusoku/newdata/101.TXT",
                 {"202405310502060010020030040050060", "202406010501007001001001001001001"});
    auto read = [&](int month, int day, int raceNo) {
        Race->SetRace("05", static_cast<uint8_t>(raceNo), EncodeDate(2024, month, day), 0);
        return Race->ReadJusokuRitsu();
    };
    // Yesterday's race from the year's file.
    ASSERT_EQ(read(5, 31, 1), 0);
    // The stored group is 050; here leading zeros come back as blanks, so 007 becomes "  7".
    EXPECT_EQ(Race->JusokuRitsuText, " 50");
    EXPECT_EQ(Race->ShosoRitsu[6], 6);
    // Missing there: searched again in "newdata".
    ASSERT_EQ(read(5, 31, 2), 0);
    EXPECT_EQ(Race->JusokuRitsuText, " 60");
    // Today's race: "newdata" directly.
    ASSERT_EQ(read(6, 1, 1), 0);
    EXPECT_EQ(Race->JusokuRitsuText, "  7");
    EXPECT_EQ(read(6, 1, 9), -902);
    // A failed search empties the text, so the 7 of the previous race cannot be mistaken for this
    // one's.
    EXPECT_EQ(Race->JusokuRitsuText, "");

    // Races of the same region and folder read the file once.
    WriteAppFile("Data/Jusoku/newdata/101.TXT", {"202406010501008001001001001001001"});
    ASSERT_EQ(read(6, 1, 1), 0);
    EXPECT_EQ(Race->JusokuRitsuText, "  7");
    // Another region's file is read, and a course without one has none.
    Race->SetRace("44", 1, EncodeDate(2024, 6, 1), 0);
    EXPECT_EQ(Race->ReadJusokuRitsu(), -902);
    ASSERT_EQ(read(6, 1, 1), 0);
    EXPECT_EQ(Race->JusokuRitsuText, "  7");  // the cache is keyed by path; 44 had no file to load

    WriteAppFile("Data/Jusoku/newdata/101.TXT", {"202406010501?08001001001001001001"});
    // Without emptying the held lines the damaged file would not be read and the old 7 would
    // return.
    Race->JusokuLines.clear();
    EXPECT_EQ(read(6, 1, 1), -900);
    EXPECT_EQ(Race->JusokuRitsuText, "");
    EXPECT_TRUE(LogContains("レース = 1R"));

    // A run's day-file cache gives the same answers and rereads a rewritten file.
    TRaceDayFiles files;
    // The race keeps a plain pointer to this local object, so it must be reset before the object
    // goes out of scope; the race outlives it.
    Race->DayFiles = &files;
    WriteAppFile("Data/Jusoku/newdata/101.TXT",
                 {"202405310502060010020030040050060", "202406010501007001001001001001001"});
    ASSERT_EQ(read(5, 31, 1), 0);
    EXPECT_EQ(Race->JusokuRitsuText, " 50");
    ASSERT_EQ(read(5, 31, 2), 0);
    EXPECT_EQ(Race->JusokuRitsuText, " 60");
    EXPECT_EQ(read(6, 1, 9), -902);
    // Unlike the race's own held lines, this cache notices the rewrite, and the rate moves from 7
    // to 9.
    WriteAppFile("Data/Jusoku/newdata/101.TXT", {"202406010501009001001001001001001"});
    ASSERT_EQ(read(6, 1, 1), 0);
    EXPECT_EQ(Race->JusokuRitsuText, "  9");
    Race->SetRace("44", 1, EncodeDate(2024, 5, 31), 0);
    EXPECT_EQ(Race->ReadJusokuRitsu(), -902);  // a file in neither folder
    Race->DayFiles = nullptr;
}
