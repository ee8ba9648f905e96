/*
 * Checks the path from the text of an mdb-export run to the rows the importer reads: CSV text is
 * cut into records, records are filtered by date and turned into rows, and rows are handed out in
 * sorted order. The lower steps are tested on strings, then TMdbExportRowSource is run against a
 * shell script that plays the export program. One test uses the real program where it is
 * installed, and the last one feeds damaged exports through the parser.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Mutator.h"
#include "TestSupport.h"
#include "index/ClassBao.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace {

using TRecords = std::vector<std::vector<std::string>>;

// Hands the text over in pieces of at most chunk bytes, so that the reader has to carry its state
// across the cuts. chunk must be above zero or the loop would not advance. Finish delivers a last
// record that has no line end.
TRecords ReadCsv(const std::string& text, size_t chunk) {
    TCsvReader reader;
    TRecords out;
    for (size_t at = 0; at < text.size(); at += chunk)
        reader.Feed(text.data() + at, std::min(chunk, text.size() - at), out);
    reader.Finish(out);
    return out;
}

// The header of 出走馬T as mdb-export writes it (UTF-8), with a column of its own between.
std::string Header() {
    return Cp932ToUtf8("競走コード,馬番,年月日,メモ,得点,予想タイム指数,確定着順") + "\n";
}

using BaoExportUi = TUiClockFixture;

}  // namespace

TEST(BaoExport, CsvRecords) {
    // A doubled quote becomes one quote, a line break inside quotes stays in the field, and a
    // blank line is a record with one empty field. The last record ends with the text and still
    // counts, including its quoted empty field.
    const std::string text = "a,\"b,c\",\"d\"\"e\"\r\n\"multi\nline\",,x\n\nlast,\"\"";
    const TRecords expected = {{"a", "b,c", "d\"e"}, {"multi\nline", "", "x"}, {""}, {"last", ""}};
    // Any cut of the text into chunks reads the same.
    for (size_t chunk : {text.size(), size_t{1}, size_t{3}, size_t{7}}) EXPECT_EQ(ReadCsv(text, chunk), expected);
    // No text gives no record, unlike a blank line.
    EXPECT_TRUE(ReadCsv("", 5).empty());
}

TEST(BaoExport, Dates) {
    // One-digit months and days are padded, a time of day is cut off, and eight digits without
    // separators are accepted. An empty result means no date: a day that does not exist, a
    // two-digit year, a missing part or a digit too many.
    const std::pair<const char*, const char*> cases[] = {
        {"2024/05/30", "2024/05/30"}, {"2024/5/3", "2024/05/03"},   {"2024-05-30 00:00:00", "2024/05/30"},
        {"20240530", "2024/05/30"},   {"2023/02/29", ""},           {"24/05/30", ""},
        {"", ""},                     {"2024/05", ""},              {"202405301", ""},
        {"2024/05/301", ""},          {"abcd/ef/gh", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeBaoDate(in), out) << in;
}

TEST(BaoExport, RowsOfTheRangeWithTheirColumns) {
    // Both ends of the range count, so R2 and R1 stay. R3 is a day late, R4 has no valid date and
    // R5 ends before its date column; they are skipped without an error. The rows keep the order
    // of the file here.
    const TRecords records = ReadCsv(Header() + "R2,1,2024/05/30,\"x,y\",50.5,88.1,3\n" +
                                         "R1,2,2024/05/31,,,-3,1\n" + "R3,1,2024/06/01,,1,2,3\n" +
                                         "R4,1,bad,,1,2,3\n" + "R5\n",
                                     64);
    const auto rows = TMdbExportRowSource::ParseExport(records, "2024/05/30", "2024/05/31");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].RaceCode, "R2");
    EXPECT_EQ(rows[0].Tokuten, "50.5");
    EXPECT_EQ(rows[0].TimeSisu, "88.1");
    EXPECT_EQ(rows[0].Chakujun, "3");
    EXPECT_EQ(rows[1].Umaban, "2");
    EXPECT_EQ(rows[1].Tokuten, "");
    EXPECT_EQ(rows[1].Date, "2024/05/31");
    // A table without a needed column cannot be read.
    EXPECT_THROW(TMdbExportRowSource::ParseExport(ReadCsv("a,b\n1,2\n", 64), "", "9"), EInOutError);
}

TEST_F(BaoExportUi, ChildProcessExport) {
    TTempDir dir;
    const std::string folder = PathToString(dir.Path());
    WriteFileAtomic(folder + "/BaoZ.mdb", "");
    WriteFileAtomic(folder + "/out.csv", Header() + "R2,10,2024/05/30,,50,60,1\n" + "R2,9,2024/05/30,,51,61,2\n" +
                                             "R1,1,2024/05/30,,52,62,3\n" + "R0,1,2024/04/30,,53,63,4\n");
    // A stand-in for mdb-export: writes the file and the arguments it got.
    const std::string program = folder + "/export";
    // The exit code comes from the environment, so the same script can also play a failing export.
    WriteFileAtomic(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + folder + "/args\"\ncat \"" + folder +
                                 "/out.csv\"\nexit ${EXPORT_EXIT:-0}\n");
    // Without the execute bit the program could not be started.
    chmod(ToPath(program).c_str(), 0755);

    TMdbExportRowSource source;
    source.Program = program;
    EXPECT_THROW(source.Connect(folder + "/missing.mdb"), EInOutError);
    source.Connect(folder + "/BaoZ.mdb");
    // R0 lies in April and is not counted.
    EXPECT_EQ(source.CountRows("2024/05/01", "2024/05/31"), 3);
    std::string args;
    ReadFileBytes(folder + "/args", args);
    // The date formats make the program print days as yyyy/mm/dd. The folder and the table name
    // must be passed as UTF-8.
    EXPECT_EQ(args, "-D\n%Y/%m/%d\n-T\n%Y/%m/%d\n-b\nstrip\n" + Cp932ToUtf8(folder) + "/BaoZ.mdb\n" +
                        Cp932ToUtf8("出走馬T") + "\n");
    source.Open("予想タイム指数", "2024/05/01", "2024/05/31");
    std::vector<std::string> seen;
    TBaoRow row;
    while (source.Next(row)) seen.push_back(row.RaceCode + "/" + row.Umaban + "/" + row.Value);
    // Ordered by race code, then by horse number as a number.
    EXPECT_EQ(seen, (std::vector<std::string>{"R1/1/62", "R2/9/61", "R2/10/60"}));

    // The cancel button stops a read that is still running.
    source.Connect(folder + "/BaoZ.mdb");
    source.Cancelled = [] { return true; };
    EXPECT_THROW(source.CountRows("2024/05/01", "2024/05/31"), EAbort);
    // A hook left in place would turn the next failures into EAbort instead of EInOutError.
    source.Cancelled = nullptr;

    // A failing export is a table that cannot be read.
    setenv("EXPORT_EXIT", "1", 1);
    source.Connect(folder + "/BaoZ.mdb");
    EXPECT_THROW(source.CountRows("2024/05/01", "2024/05/31"), EInOutError);
    unsetenv("EXPORT_EXIT");
    source.Program = folder + "/no-such-program";
    EXPECT_THROW(source.CountRows("2024/05/01", "2024/05/31"), EInOutError);
}

TEST_F(BaoExportUi, RealExportRefusesAFileThatIsNoAccessDatabase) {
    if (!FileExists("/usr/bin/mdb-export")) GTEST_SKIP() << "mdbtools is not installed";
    TTempDir dir;
    const std::string path = PathToString(dir.Path()) + "/BaoZ.mdb";
    // Connect accepts the file because it exists; the bad content shows up once the export is run.
    WriteFileAtomic(path, std::string(4096, 'x'));
    TMdbExportRowSource source;
    source.Connect(path);
    EXPECT_THROW(source.CountRows("2024/05/01", "2024/05/31"), EInOutError);
}

TEST(BaoExport, MutatedExportsNeverCrash) {
    const std::string good = Header() + "R2,1,2024/05/30,\"a \"\"q\"\" b\",50.5,88.1,3\r\n" +
                             "R1,2,2024/05/31,\"two\nlines\",,-3,1\r\n";
    Mutator mutate(22);
    for (int i = 0; i < 3000; ++i) {
        const std::string bad = mutate(good);
        try {
            // The piece size must not fall to 0, which would keep ReadCsv from ending. The parsed
            // rows are ignored: any exception other than EInOutError fails the test.
            const TRecords records = ReadCsv(bad, static_cast<size_t>(mutate.Pick(1, 64)));
            TMdbExportRowSource::ParseExport(records, "2024/05/01", "2024/05/31");
        } catch (const EInOutError&) {
            // A broken header is a table that cannot be read.
        }
    }
}
