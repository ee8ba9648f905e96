/*
 * Checks the writer that turns DM and TM records into 360-byte records of a day file under
 * Data/MINTIM or Data/MINOPP. The helpers build input records, lay out fill-rate texts and cut the
 * output back into records; tests then pass records through open, reflect and close and compare
 * byte ranges. The layout asserted is a 13-byte head, 4 bytes per horse from offset 13, 21 bytes
 * of fill rate from 85, 252 bytes for other writers from 106, and CR LF at 358. One TFilesJV
 * serves a whole test, so its fill-rate cache, mode and missing flag carry over between calls.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ImportTestSupport.h"
#include "import/ClassDataMining.h"
#include "import/ClassFilesJV.h"
#include "platform/Files.h"

namespace {

using TEntries = std::vector<std::pair<std::string, std::string>>;

// Entries lie 15 bytes apart, each a two-character horse number followed by a five-digit time: the
// second entry's number goes to 47 and its time to 49. The eight bytes after a time stay as
// MakeRecord left them.
std::string DM(const std::string& day, const std::string& race, const TEntries& entries, const std::string& kind = "2") {
    std::string r = MakeRecord("DM", 303);
    PutHead(r, kind, "20240531", day, "05", race);
    for (size_t i = 0; i < entries.size(); ++i) {
        Put(r, 32 + 15 * i, entries[i].first);
        Put(r, 34 + 15 * i, entries[i].second);
    }
    return r;
}

// The stride here is 6, two characters of number and four of value, so entries follow without a
// gap and the second starts at 38.
std::string TM(const std::string& day, const std::string& race, const TEntries& entries) {
    std::string r = MakeRecord("TM", 141);
    PutHead(r, "2", "20240531", day, "05", race);
    for (size_t i = 0; i < entries.size(); ++i) {
        Put(r, 32 + 6 * i, entries[i].first);
        Put(r, 34 + 6 * i, entries[i].second);
    }
    return r;
}

const TEntries kThree = {{"01", "13520"}, {"02", "13480"}, {"03", "13610"}};

class FilesJV : public TImportFixture {
protected:
    // The year becomes a folder and the rest the file name: 20240601 in MINTIM gives
    // Data/MINTIM/2024/0601.DAT. A ymd shorter than four characters would make substr throw.
    std::string DayFile(const std::string& folder, const std::string& ymd) const {
        return Config->AppDir + "/Data/" + folder + "/" + ymd.substr(0, 4) + "/" + ymd.substr(4) + ".DAT";
    }
    // A line is a 12-character key (day, 05, race) followed by up to 21 characters of fill rate.
    void FillRates(const std::string& folder, const std::vector<std::string>& lines) {
        std::string path = Config->AppDir + "/Data/Jusoku/" + folder + "/101.TXT";
        ForceDirectories(ExtractFilePath(path));
        WriteFileAtomic(path, JoinLinesCrLf(lines));
    }
    // Opens the record's file, writes it and closes the file, as the owner does for one record.
    int WriteOne(const std::string& record) {
        EXPECT_EQ(Files.OpenFiles(record), 0);
        // The code is held back until the file is closed, so a refused record does not leave the
        // file open for the next call.
        int rc = Files.ReflectRecord(record);
        EXPECT_EQ(Files.CloseFiles(), 0);
        return rc;
    }
    // A length that is no multiple of 360 fails the test, but the whole records before the partial
    // tail are still returned. Empty text gives an empty list.
    std::vector<std::string> Records(const std::string& path) const {
        std::string bytes = FileText(path);
        EXPECT_EQ(bytes.size() % 360, 0u);
        std::vector<std::string> out;
        for (size_t i = 0; i + 360 <= bytes.size(); i += 360) out.push_back(bytes.substr(i, 360));
        return out;
    }
    // The test framework builds a new fixture for each test, so nothing cached here reaches the
    // next one.
    TFilesJV Files;
};

// Today is 1 June 2024 in these cases. The letters tell which folder was read: N for newdata, Y
// for 2024, Z for 2023. The closing digit tells which day's line was taken.
TEST_F(FilesJV, RaceDayDecidesWhetherAndFromWhichFolderTheFillRateComes) {
    FillRates("newdata", {"202406010511NNNNNNNNNNNNNNNNNNNN1", "202406020511NNNNNNNNNNNNNNNNNNNN2",
                          "202405310511NNNNNNNNNNNNNNNNNNNN3", "202312310511NNNNNNNNNNNNNNNNNNNN4"});
    FillRates("2024", {"202405310511YYYYYYYYYYYYYYYYYYYY3"});
    FillRates("2023", {"202312310511ZZZZZZZZZZZZZZZZZZZZ4"});
    struct TCase {
        uint8_t LatestMode;
        const char* Day;
        const char* FillRate;  // nullptr: the record is not written
    };
    const TCase cases[] = {
        {0, "20240603", nullptr},                   // after tomorrow: ignored
        {0, "20240602", "NNNNNNNNNNNNNNNNNNNN2"},  // tomorrow: written, "newdata"
        {0, "20240601", "NNNNNNNNNNNNNNNNNNNN1"},
        {0, "20240531", "YYYYYYYYYYYYYYYYYYYY3"},  // past: the year's folder
        {1, "20240531", "NNNNNNNNNNNNNNNNNNNN3"},  // latest data only: "newdata"
        {0, "20231231", "ZZZZZZZZZZZZZZZZZZZZ4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Day);
        // Mode 1 reads 31 May from newdata although 2024 has a line for it too. That case writes
        // to the same day file as the one before, so it also shows that a repeated write replaces
        // the fill rate and still leaves one record.
        Files.LatestMode = c.LatestMode;
        EXPECT_EQ(WriteOne(DM(c.Day, "11", kThree)), 0);
        std::vector<std::string> records = Records(DayFile("MINTIM", c.Day));
        // A day beyond tomorrow is no error: the write returns 0, and only the absence of records
        // tells that it was ignored.
        if (!c.FillRate) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        const std::string& r = records[0];
        EXPECT_EQ(r.substr(0, 13), std::string("2") + c.Day + "0511");
        EXPECT_EQ(r.substr(13, 12), "42.051.040.0");
        // Three horses fill 12 of the 72 score bytes; the remaining 15 places stay blank.
        EXPECT_EQ(r.substr(25, 60), std::string(60, ' '));
        EXPECT_EQ(r.substr(85, 21), c.FillRate);
        EXPECT_EQ(r.substr(106, 252), std::string(252, ' '));
        EXPECT_EQ(r.substr(358), "\r\n");
    }
    EXPECT_EQ(Files.JusokuMissing, 0);
    EXPECT_TRUE(Log->Lines.empty());
}

TEST_F(FilesJV, MissingFillRateGivesZerosAndRaisesTheFlag) {
    // Race 01 has a full line, race 03 only five characters after its key, and race 02 none. The
    // middle line, ten characters long, is shorter than a key and must not upset the lookup.
    FillRates("newdata", {"202406010501NNNNNNNNNNNNNNNNNNNNN", "2024060105", "202406010503SHORT"});
    EXPECT_EQ(WriteOne(DM("20240601", "01", kThree)), 0);
    EXPECT_EQ(Files.JusokuMissing, 0);
    EXPECT_EQ(WriteOne(DM("20240601", "03", kThree)), 0);  // a short line gives what it has
    EXPECT_EQ(WriteOne(DM("20240601", "02", kThree)), 0);  // no line for the race
    EXPECT_EQ(Files.JusokuMissing, 1);
    // Records stand in the order of writing, so race 03 is at index 1 and race 02 at index 2.
    std::vector<std::string> records = Records(DayFile("MINTIM", "20240601"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].substr(85, 21), "NNNNNNNNNNNNNNNNNNNNN");
    EXPECT_EQ(records[1].substr(85, 21), "SHORT0000000000000000");
    EXPECT_EQ(records[2].substr(85, 21), std::string(21, '0'));

    // A missing file is looked for once per folder, until the cache is cleared.
    Files.JusokuMissing = 0;
    EXPECT_EQ(WriteOne(DM("20220105", "01", kThree)), 0);
    EXPECT_EQ(Files.JusokuMissing, 1);
    FillRates("2022", {"202201050501AAAAAAAAAAAAAAAAAAAAA"});
    EXPECT_EQ(WriteOne(DM("20220105", "01", kThree)), 0);
    EXPECT_EQ(Records(DayFile("MINTIM", "20220105"))[0].substr(85, 21), std::string(21, '0'));
    Files.ClearJusokuCache();
    EXPECT_EQ(WriteOne(DM("20220105", "01", kThree)), 0);
    EXPECT_EQ(Records(DayFile("MINTIM", "20220105"))[0].substr(85, 21), "AAAAAAAAAAAAAAAAAAAAA");
}

TEST_F(FilesJV, SameRaceIsOverwrittenInPlaceKeepingWhatItDoesNotWrite) {
    const std::string path = DayFile("MINTIM", "20240601");
    EXPECT_EQ(WriteOne(DM("20240601", "11", {{"01", "13610"}, {"02", "13520"}, {"03", "13480"}})), 0);
    EXPECT_EQ(WriteOne(DM("20240601", "12", kThree)), 0);
    ASSERT_EQ(FileText(path).substr(13, 12), "40.042.051.0");
    // What other writers put into bytes 107-358 of the first record.
    std::string bytes = FileText(path);
    bytes.replace(106, 252, std::string(252, 'x'));
    WriteFileBytes(ToPath(path), bytes);

    // This record is matched to the first one by day, 05 and race; its kind, 3 instead of 2, does
    // not make it a new record but replaces the stored kind.
    EXPECT_EQ(WriteOne(DM("20240601", "11", {{"01", "13480"}, {"02", "13520"}}, "3")), 0);
    std::vector<std::string> records = Records(path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].substr(0, 13), "3202406010511");
    // 48.0 and 40.0 are scored from the two new times alone, while 51.0 is what 13480 earned horse
    // 3 in the first write.
    EXPECT_EQ(records[0].substr(13, 12), "48.040.051.0");  // horse 3 keeps its older value
    EXPECT_EQ(records[0].substr(106, 252), std::string(252, 'x'));
    EXPECT_EQ(records[0].substr(358), "\r\n");
    // The neighbouring record must come through byte for byte.
    EXPECT_EQ(records[1], bytes.substr(360));
}

TEST_F(FilesJV, TornTailIsReplacedSoTheFileKeepsWholeRecords) {
    const std::string path = DayFile("MINTIM", "20240601");
    EXPECT_EQ(WriteOne(DM("20240601", "01", kThree)), 0);
    // The fragment is 27 bytes, making the file 387 long. The next record has to start at 360;
    // appended at 387 it would put itself and its successors off the 360-byte grid.
    WriteFileBytes(ToPath(path), FileText(path) + "3202406010502 half a record");
    EXPECT_EQ(WriteOne(DM("20240601", "02", kThree)), 0);
    std::vector<std::string> records = Records(path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].substr(0, 13), "2202406010502");
    EXPECT_EQ(records[1].substr(106, 252), std::string(252, ' '));
}

TEST_F(FilesJV, RecordsOfOtherKindsOrWithoutTheirFileWriteNothing) {
    std::string ra = MakeRecord("RA", 1272);
    PutHead(ra, "2", "20240531", "20240601", "05", "11");
    EXPECT_EQ(Files.OpenFiles(ra), -903);
    EXPECT_EQ(Files.ReflectRecord(ra), -903);
    // The refusal must come before any folder is created.
    EXPECT_FALSE(DirectoryExists(Config->AppDir + "/Data"));

    ASSERT_EQ(Files.OpenFiles(TM("20240601", "11", {{"01", "0500"}})), 0);
    EXPECT_EQ(Files.ReflectRecord(DM("20240601", "11", kThree)), 0);  // only MINOPP is open: dropped
    EXPECT_EQ(Files.ReflectRecord(TM("20240601", "11", {{"01", "0500"}, {"02", "0400"}})), 0);
    EXPECT_EQ(Files.CloseFiles(), 0);
    EXPECT_FALSE(FileExists(DayFile("MINTIM", "20240601")));
    std::vector<std::string> records = Records(DayFile("MINOPP", "20240601"));
    ASSERT_EQ(records.size(), 1u);
    // After the head come 49.0 for 0500 and 40.0 for 0400: for TM the higher input earns more, the
    // reverse of the DM times.
    EXPECT_EQ(records[0].substr(0, 21), "220240601051149.040.0");
    EXPECT_EQ(records[0].substr(358), "\r\n");
}

TEST_F(FilesJV, SortOrdersByDataKindThenRaceAndWritingGoesOnAfterwards) {
    const std::string path = DayFile("MINTIM", "20240601");
    ASSERT_EQ(Files.OpenFiles(DM("20240601", "03", kThree)), 0);
    for (const auto& [kind, race] : std::vector<std::pair<std::string, std::string>>{
             {"2", "03"}, {"1", "05"}, {"2", "01"}, {"1", "02"}})
        EXPECT_EQ(Files.ReflectRecord(DM("20240601", race, kThree, kind)), 0);
    EXPECT_EQ(Files.SortOpenFiles(), 0);
    // Still open: the next records go into the sorted file.
    EXPECT_EQ(Files.ReflectRecord(DM("20240601", "04", kThree, "1")), 0);
    EXPECT_EQ(Files.ReflectRecord(DM("20240601", "05", kThree, "3")), 0);
    EXPECT_EQ(Files.CloseFiles(), 0);
    EXPECT_EQ(Files.SortOpenFiles(), 0);  // nothing open
    std::vector<std::string> keys;
    for (const std::string& r : Records(path)) keys.push_back(r.substr(0, 1) + r.substr(11, 2));
    // Sorting gives 102, 105, 201, 203. Race 04 is then appended although its kind is 1, and race
    // 05 is found in its sorted place and changed to kind 3, so later writes do not keep the
    // order.
    EXPECT_EQ(keys, (std::vector<std::string>{"102", "305", "201", "203", "104"}));
}

TEST_F(FilesJV, FailuresAreLoggedAndLeaveTheFileAsItWas) {
    // A date that would lead the day file out of its folder, whole or in part.
    for (const char* day : {"../../x/", "20../01"}) {
        SCOPED_TRACE(day);
        Log->Lines.clear();
        std::string broken = DM(day, "11", kThree);
        EXPECT_EQ(Files.OpenFiles(broken), -900);
        EXPECT_TRUE(Logged("処理 : ClassFilesJV - OpenFiles"));
        EXPECT_TRUE(Logged("詳細 : レコード種別 = DM"));
        // ReflectRecord refuses the date on its own account, with its own log entry, even after
        // OpenFiles has failed.
        EXPECT_EQ(Files.ReflectRecord(broken), -900);
        EXPECT_TRUE(Logged("処理 : ClassFilesJV - ReflectRecord"));
        // This check depends on the loop running before the first good record, which creates Data.
        EXPECT_FALSE(DirectoryExists(Config->AppDir + "/Data"));
    }

    const std::string path = DayFile("MINTIM", "20240601");
    EXPECT_EQ(WriteOne(DM("20240601", "11", kThree)), 0);
    const std::string before = FileText(path);
    Log->Lines.clear();
    // A time that is not a number: reported by the scorer, passed through.
    EXPECT_EQ(WriteOne(DM("20240601", "11", {{"01", "1x520"}})), -900);
    EXPECT_TRUE(Logged("処理 : ClassFilesJV - SetWrkDM"));
    // A horse number that is not a number: refused by the scorer before anything is written.
    Log->Lines.clear();
    // The first horse is valid, so the unchanged file below shows that one bad number discards the
    // whole record.
    EXPECT_EQ(WriteOne(DM("20240601", "11", {{"01", "13520"}, {"0B", "13520"}})), -900);
    EXPECT_TRUE(Logged("処理 : ClassFilesJV - SetWrkDM"));
    EXPECT_FALSE(Logged("処理 : ClassFilesJV - SetWrkRecDM"));
    // A record cut short would overwrite the stored one without its line end.
    EXPECT_EQ(WriteOne(DM("20240601", "11", kThree).substr(0, 301)), -900);
    EXPECT_TRUE(Logged("処理 : ClassFilesJV - WriteRecord"));
    // One comparison covers all three refusals, as each must have left the bytes alone.
    EXPECT_EQ(FileText(path), before);
}

TEST_F(FilesJV, DestroyingTheWriterClosesItsOpenFileAndTheScorer) {
    // Listing /proc/self/fd opens a descriptor of its own; it is in both counts and cancels out.
    auto openFiles = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
    auto before = openFiles();
    {
        // CloseFiles is not called: leaving the block has to release the day file.
        TFilesJV files;
        EXPECT_EQ(gDataMining != nullptr, true);
        ASSERT_EQ(files.OpenFiles(DM("20240601", "11", kThree)), 0);
        EXPECT_EQ(openFiles(), before + 1);
    }
    EXPECT_EQ(openFiles(), before);
}

}  // namespace
