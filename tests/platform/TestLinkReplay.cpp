/*
 * Tests the replay control that serves record files from a folder in place of a live link, along
 * with its settings, factory, fault injection and record builder. The LinkReplayTest fixture fills
 * a temporary folder with record files and two lists, index.txt for stored data and realtime.txt
 * for realtime requests. A control then goes through Init, Open or RTOpen, Status, Read and Close,
 * and the tests check the codes it answers at each step. The install tests change environment
 * variables and process-wide hooks, so they must put these back before the next test runs.
 */
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdlib>
#include <optional>
#include <random>

#include "TestSupport.h"
#include "platform/Files.h"
#include "platform/LinkReplay.h"
#include "platform/RecordBuilder.h"

namespace {

const std::string Sid = "SA905172/SD240586/QVVALMOR/Ver.1.0.0";

// The creation date and the two numbers 3 and 2 are fixed, so equal arguments give identical
// bytes. Tests tell records apart by id, date, course and race.
std::string Rec(const char* id, char kind, const char* date, const char* course, int race) {
    return TRecordBuilder(id).Head(kind, "20240603").RaceKey(date, course, 3, 2, race).Str();
}

// Sets an environment variable for the length of a test.
class TEnvVar {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
    // name is kept as a bare pointer, so it must outlive the object; the callers pass literals. An
    // empty optional removes the variable, which is not the same as setting it to "".
    TEnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // Locals are destroyed in reverse order, so two guards on the same variable in one scope
    // unwind to the first value.
    ~TEnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    // Without a value when the variable was not set before, in which case the destructor removes
    // it again.
    std::optional<std::string> old_;
};

// A replay folder with two race files (the second compressed), a master file,
// a training file, a supplement file and realtime odds.
class LinkReplayTest : public ::testing::Test {
protected:
    LinkReplayTest() {
        Ra = {Rec("RA", '7', "20240602", "05", 1), Rec("RA", '7', "20240602", "05", 2)};
        // The first two are equal on purpose; the third has another course and race, so that
        // requests by key have something to pick out.
        Se = {Rec("SE", '7', "20240602", "05", 1), Rec("SE", '7', "20240602", "05", 1),
              Rec("SE", '7', "20240602", "08", 11)};
        Write("RA1.jvd", Ra[0] + Ra[1]);
        // The suffix .z marks a compressed file. Readers see its records under the name without
        // it, SE1.jvd.
        WriteFileAtomic(Dir.Dir() + "SE1.jvd.z", CompressLinkReplayData(Se[0] + Se[1] + Se[2]));
        Write("UM1.jvd", TRecordBuilder("UM").Head('1', "20240601").Str());
        Write("HC1.jvd", TRecordBuilder("HC").Head('1', "20240530").Str());
        Write("RC1.jvd", TRecordBuilder("RA").Head('1', "20240603").Str());
        // Two races of one day and one of the day before, so a key has to filter inside a single
        // file.
        Write("O1.jvd", Rec("O1", '4', "20240602", "05", 11) + Rec("O1", '4', "20240602", "08", 11) +
                            Rec("O1", '4', "20240601", "05", 11));
        // SE1 is listed ahead of the older RA1, so a control that kept the order of the list would
        // fail the timestamp tests.
        Write("index.txt",
              "# stored data\r\n"
              "RACE,20240602120000,1234,SE1.jvd.z\r\n"
              "RACE,20240601120000,1234,RA1.jvd\r\n"
              "DIFN,20240601100000,134,UM1.jvd\r\n"
              "SLOP,20240530100000,134,HC1.jvd\r\n"
              "RCOV,20240603100000,2,RC1.jvd\r\n");
        Write("realtime.txt", "0B30,O1.jvd\r\n0B12,RA1.jvd\r\n0B12,SE1.jvd.z\r\n");
    }

    // Creates missing subfolders for names such as "course/…". Writing a name again replaces the
    // file, which later tests use to swap index.txt.
    void Write(const std::string& name, const std::string& bytes) {
        ForceDirectories(ExtractFilePath(Dir.Dir() + name));
        WriteFileAtomic(Dir.Dir() + name, bytes);
    }

    TLinkReplay Control(TLinkKind kind = TLinkKind::JV) {
        return TLinkReplay(kind, {Dir.Dir(), Dir.Dir() + "save", kind == TLinkKind::JV ? "0490" : "0330"});
    }

    // Every read until 0 or an error: records as "name:bytes", file ends as "-1".
    static std::vector<std::string> ReadAll(TLinkControl& c, std::vector<int>* finishedSizes = nullptr) {
        std::vector<std::string> out;
        std::string buf, name;
        int size = LinkReadSize;
        // The bound turns a reader that fails to reach 0 into a test failure instead of a hang.
        for (int guard = 0; guard < 100; ++guard) {
            int r = c.Read(buf, size, name);
            if (r > 0) {
                EXPECT_EQ(r, static_cast<int>(buf.size()));
                out.push_back(name + ":" + buf);
            } else if (r == -1) {
                out.push_back("-1");
                // Property 18 is sampled right at the end mark, before the next Read can move on
                // to another file.
                if (finishedSizes) finishedSizes->push_back(c.PropertyInt(18));
            } else {
                if (r != 0) out.push_back("error " + std::to_string(r));
                return out;
            }
        }
        ADD_FAILURE() << "read loop did not end";
        return out;
    }

    // Expects a download that has not started: each Status call finishes one more file, and once
    // all are there the count stays put.
    static void WaitDownload(TLinkControl& c, int count) {
        for (int i = 1; i <= count; ++i) EXPECT_EQ(c.Status(), i);
        EXPECT_EQ(c.Status(), count);
    }

    TTempDir Dir;
    std::vector<std::string> Ra, Se;
};

TEST_F(LinkReplayTest, OpenChoosesNewerFilesOfTheSpecsInTimestampOrder) {
    struct TCase {
        const char* DataSpec;
        const char* From;
        int Option;
        int Result;
        std::vector<std::string> Names;  // first record's file name per file
        const char* Last;
    };
    // Files are ordered by timestamp across specs, not by the order in which the specs are named.
    // RACESLOP therefore starts with HC1 of 30 May, ahead of RA1 of 1 June and SE1 of 2 June.
    const TCase cases[] = {
        {"RACE", "20240101000000", 1, 0, {"RA1.jvd", "SE1.jvd"}, "20240602120000"},
        {"RACE", "20240601120000", 1, 0, {"SE1.jvd"}, "20240602120000"},  // strictly newer only
        {"RACE", "20240602120000", 1, -1, {}, ""},
        {"DIFNRACE", "20240101000000", 1, 0, {"UM1.jvd", "RA1.jvd", "SE1.jvd"}, "20240602120000"},
        {"RACESLOP", "20240101000000", 3, 0, {"HC1.jvd", "RA1.jvd", "SE1.jvd"}, "20240602120000"},
        {"RCOV", "20240101000000", 1, -1, {}, ""},  // delivered under option 2 only
        {"RCOV", "20240101000000", 2, 0, {"RC1.jvd"}, "20240603100000"},
        {"DIFN", "20240101000000", 2, -1, {}, ""},
        {"BLDN", "19860101000000", 1, -1, {}, ""},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(std::string(t.DataSpec) + " " + t.From + " " + std::to_string(t.Option));
        TLinkReplay c = Control();
        c.Init(Sid);
        // Start values that no successful Open would give, so an output left unset is noticed.
        int readCount = -9, downloadCount = -9;
        std::string last = "x";
        ASSERT_EQ(c.Open(t.DataSpec, t.From, t.Option, readCount, downloadCount, last), t.Result);
        if (t.Result != 0) {
            // The arguments are mere placeholders here; -203 says that nothing is open.
            EXPECT_EQ(c.Read(last, readCount, last), -203);  // nothing stays open
            continue;
        }
        EXPECT_EQ(downloadCount, static_cast<int>(t.Names.size()));
        EXPECT_EQ(readCount, static_cast<int>(t.Names.size()));
        EXPECT_EQ(last, t.Last);
        WaitDownload(c, downloadCount);
        std::vector<std::string> names;
        bool first = true;
        for (const std::string& r : ReadAll(c)) {
            // An end mark makes the next record the first of a new file, so each file adds its
            // name once, however many records it has.
            if (r == "-1") first = true;
            else if (first) names.push_back(r.substr(0, r.find(':'))), first = false;
        }
        EXPECT_EQ(names, t.Names);
        EXPECT_EQ(c.Close(), 0);
    }
}

TEST_F(LinkReplayTest, ReadGivesRecordsWithCrLfAMarkPerFileAndZeroAtTheEnd) {
    TLinkReplay c = Control();
    c.Init(Sid);
    int readCount, downloadCount;
    std::string last;
    ASSERT_EQ(c.Open("RACE", "20240101000000", 1, readCount, downloadCount, last), 0);
    const int raSize = static_cast<int>(Ra[0].size() * 2), seSize = static_cast<int>(Se[0].size() * 3);
    // Property 17 is the total for all chosen files and counts SE1 at its unpacked size.
    EXPECT_EQ(c.PropertyInt(17), raSize + seSize);

    std::string buf, name;
    int size = LinkReadSize;
    EXPECT_EQ(c.Read(buf, size, name), -3) << "nothing downloaded yet";
    EXPECT_EQ(c.Status(), 1);
    EXPECT_EQ(c.Read(buf, size, name), static_cast<int>(Ra[0].size()));
    EXPECT_EQ(buf, Ra[0]);
    EXPECT_EQ(size, LinkReadSize);
    EXPECT_EQ(buf.substr(buf.size() - 2), "\r\n");
    EXPECT_EQ(c.Read(buf, size, name), static_cast<int>(Ra[1].size()));
    // The end mark of the first file comes before any word about the second, and the -3 for the
    // missing download follows with the next Read.
    EXPECT_EQ(c.Read(buf, size, name), -1);
    // Property 18 belongs to the current file. The sizes collected below hold only seSize for the
    // second one, not the sum of both.
    EXPECT_EQ(c.PropertyInt(18), raSize);
    EXPECT_EQ(c.Read(buf, size, name), -3) << "second file still downloading";
    EXPECT_EQ(c.Status(), 2);

    std::vector<int> sizes;
    // The -3 above did not lose the place: once the second file is down, reading starts with its
    // first record.
    std::vector<std::string> rest = ReadAll(c, &sizes);
    EXPECT_EQ(rest, (std::vector<std::string>{"SE1.jvd:" + Se[0], "SE1.jvd:" + Se[1], "SE1.jvd:" + Se[2], "-1"}));
    EXPECT_EQ(sizes, std::vector<int>{seSize});
    EXPECT_EQ(c.Read(buf, size, name), 0) << "the end stays the end";
    EXPECT_EQ(c.Close(), 0);
    EXPECT_EQ(c.Read(buf, size, name), -203);
}

TEST_F(LinkReplayTest, RecordFilesToleratePlainLineEndsAndBlankLines) {
    const std::string rec = TRecordBuilder("KS").Head('1', "20240601").Str();
    const std::string line = rec.substr(0, rec.size() - 2);
    Write("KS1.jvd", line + "\n\r\n" + line);  // LF only, an empty line, no final line end
    Write("index.txt", "DIFN,20240601100000,1,KS1.jvd\r\n");
    TLinkReplay c = Control();
    c.Init(Sid);
    int rc, dc;
    std::string last;
    ASSERT_EQ(c.Open("DIFN", "20240101000000", 1, rc, dc, last), 0);
    WaitDownload(c, 1);
    // The reader supplies the CR LF itself, so both records come back at full length although
    // neither line had one. The empty line yields no record.
    EXPECT_EQ(ReadAll(c), (std::vector<std::string>{"KS1.jvd:" + rec, "KS1.jvd:" + rec, "-1"}));
}

TEST_F(LinkReplayTest, SkipPassesOverTheRestOfTheFile) {
    TLinkReplay c = Control();
    c.Init(Sid);
    int rc, dc;
    std::string last, buf, name;
    ASSERT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), 0);
    WaitDownload(c, 2);
    int size = LinkReadSize;
    ASSERT_GT(c.Read(buf, size, name), 0);
    c.Skip();
    // The skipped file counts as read in full, two records' worth, although Read gave only one.
    EXPECT_EQ(c.PropertyInt(18), static_cast<int>(Ra[0].size() * 2));
    // A skipped file leaves no end mark; the next Read goes straight to the second file.
    EXPECT_EQ(ReadAll(c), (std::vector<std::string>{"SE1.jvd:" + Se[0], "SE1.jvd:" + Se[1], "SE1.jvd:" + Se[2], "-1"}));
    c.Skip();  // past the end: nothing happens
    EXPECT_EQ(c.Read(buf, size, name), 0);
}

TEST_F(LinkReplayTest, RealtimeOpenServesTheRecordsOfTheKey) {
    TLinkReplay c = Control();
    c.Init(Sid);
    ASSERT_EQ(c.RTOpen("0B30", "202406020811"), 0);
    // Realtime data needs no download, so the count is 0 and reading can start at once.
    EXPECT_EQ(c.Status(), 0);
    std::vector<std::string> got = ReadAll(c);
    // One matching record of the three in the file, plus the end mark.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "O1.jvd:" + Rec("O1", '4', "20240602", "08", 11));
    EXPECT_EQ(c.Close(), 0);

    ASSERT_EQ(c.RTOpen("0B12", "20240602"), 0);  // two files, SE1 compressed
    EXPECT_EQ(c.PropertyInt(17), static_cast<int>(Ra[0].size() * 2 + Se[0].size() * 3));
    // Two records and a mark from RA1, then three records and a mark from SE1.
    EXPECT_EQ(ReadAll(c).size(), 7u);
    c.Close();

    ASSERT_EQ(c.RTOpen("0B12", "2024060208"), 0);  // date and course
    // RA1 has nothing for course 08 and drops out completely, without even an end mark.
    EXPECT_EQ(ReadAll(c), (std::vector<std::string>{"SE1.jvd:" + Se[2], "-1"}));
    c.Close();

    // The spec is listed but no record has this date; below, the spec itself is not listed. Both
    // answer -1.
    EXPECT_EQ(c.RTOpen("0B30", "20240603"), -1);
    EXPECT_EQ(c.RTOpen("0B11", "20240602"), -1);
}

TEST_F(LinkReplayTest, ProtocolErrorsAnswerTheControlsCodes) {
    TLinkReplay c = Control();
    int rc, dc, size = LinkReadSize;
    std::string last, buf, name;
    // Before Init the opening calls answer -201. Read and Status report -203, as nothing is open,
    // while Close is harmless and gives 0.
    EXPECT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), -201);
    EXPECT_EQ(c.RTOpen("0B12", "20240602"), -201);
    EXPECT_EQ(c.Read(buf, size, name), -203);
    EXPECT_EQ(c.Status(), -203);
    EXPECT_EQ(c.Close(), 0);
    EXPECT_EQ(c.Init(""), -101);
    // One character too long, as the next assertion's shorter id is accepted.
    EXPECT_EQ(c.Init(std::string(65, 'S')), -102);
    ASSERT_EQ(c.Init(Sid), 0);

    struct TCase {
        const char* DataSpec;
        const char* From;
        int Option;
        int Result;
    };
    // A data spec must be upper case and a multiple of four characters, or the answer is -111. The
    // start time must be 14 digits (-112), and options 0 and 5 lie outside the accepted range
    // (-115).
    const TCase opens[] = {
        {"", "20240101000000", 1, -111},      {"RAC", "20240101000000", 1, -111},
        {"RACEDI", "20240101000000", 1, -111}, {"race", "20240101000000", 1, -111},
        {"RACE", "2024010100000", 1, -112},   {"RACE", "2024010100000x", 1, -112},
        {"RACE", "20240101000000", 0, -115},  {"RACE", "20240101000000", 5, -115},
    };
    for (const TCase& t : opens)
        EXPECT_EQ(c.Open(t.DataSpec, t.From, t.Option, rc, dc, last), t.Result) << t.DataSpec << " " << t.From;
    EXPECT_EQ(c.RTOpen("0B1", "20240602"), -111);
    // Keys of 7 and 13 digits are refused, as is one with the letter O in place of a zero. Dates,
    // date with course, and date with course and race pass elsewhere in these tests.
    EXPECT_EQ(c.RTOpen("0B12", "2024060"), -114);
    EXPECT_EQ(c.RTOpen("0B12", "2024060205113"), -114);
    EXPECT_EQ(c.RTOpen("0B12", "2024O602"), -114);

    ASSERT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), 0);
    // A second open of either sort is refused until Close, after which the same request succeeds.
    EXPECT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), -202);
    EXPECT_EQ(c.RTOpen("0B12", "20240602"), -202);
    EXPECT_EQ(c.Close(), 0);
    EXPECT_EQ(c.RTOpen("0B12", "20240602"), 0);
}

TEST_F(LinkReplayTest, InjectedFaults) {
    int rc, dc, size = LinkReadSize;
    std::string last, buf, name;
    {
        // Each block makes its own control, because injected faults stay set on the object.
        TLinkReplay c = Control();
        c.Faults().OpenCode = -504;
        c.Init(Sid);
        EXPECT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), -504);
        EXPECT_EQ(c.RTOpen("0B12", "20240602"), -504);
        EXPECT_EQ(c.Open("RACE", "2024", 1, rc, dc, last), -112) << "protocol checks come first";
    }
    {
        TLinkReplay c = Control();
        c.Faults().ReadCode = -502;
        c.Faults().ReadCodeAt = 2;
        c.Init(Sid);
        ASSERT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), 0);
        WaitDownload(c, 2);
        EXPECT_GT(c.Read(buf, size, name), 0);
        EXPECT_EQ(c.Read(buf, size, name), -502);
        c.Close();
        // This request matches two records, so the second Read would succeed if the fault's
        // counter did not start again with each open.
        ASSERT_EQ(c.RTOpen("0B30", "20240602"), 0);  // counted per open
        EXPECT_GT(c.Read(buf, size, name), 0);
        EXPECT_EQ(c.Read(buf, size, name), -502);
    }
    {
        TLinkReplay c = Control();
        c.Faults().StatusCode = -402;
        c.Init(Sid);
        ASSERT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), 0);
        EXPECT_EQ(c.Status(), -402);
    }
    {
        TLinkReplay c = Control();
        c.Faults().ThrowOp = TLinkOp::Init;
        // ThrowAt counts calls of the chosen operation from 1: the first Init works, the second
        // raises and the third works again.
        c.Faults().ThrowAt = 2;
        EXPECT_EQ(c.Init(Sid), 0);
        // Caught by hand because the message text is checked as well as the type.
        try {
            c.Init(Sid);
            ADD_FAILURE() << "no exception";
        } catch (const ELinkError& e) {
            EXPECT_EQ(std::string(e.what()), "エラーを特定できません");
        }
        EXPECT_EQ(c.Init(Sid), 0) << "only the chosen call raises";
        c.Faults().ThrowOp = TLinkOp::Version;
        c.Faults().ThrowAt = 1;
        // Reading property 16 goes through the Version operation, so a fault on that reaches it
        // too.
        EXPECT_THROW(c.PropertyText(16), ELinkError);
    }
    {
        TLinkReplay c = Control();
        c.Init(Sid);
        ASSERT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), 0);
        EXPECT_EQ(c.Status(), 1);
        c.Cancel();
        EXPECT_EQ(c.Status(), 1) << "a cancelled download does not go on";
    }
    {
        // Files already in the control's cache: nothing to download, reading starts at once.
        TLinkReplay c = Control();
        c.Faults().Cached = true;
        c.Init(Sid);
        ASSERT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), 0);
        // Cached files still count as files to read; just the download count is 0. No Status call
        // comes before reading here.
        EXPECT_EQ(rc, 2);
        EXPECT_EQ(dc, 0);
        EXPECT_EQ(last, "20240602120000");
        EXPECT_EQ(ReadAll(c), (std::vector<std::string>{"RA1.jvd:" + Ra[0], "RA1.jvd:" + Ra[1], "-1", "SE1.jvd:" + Se[0],
                                                        "SE1.jvd:" + Se[1], "SE1.jvd:" + Se[2], "-1"}));
    }
}

TEST_F(LinkReplayTest, DamagedFoldersGiveErrorCodes) {
    int rc, dc, size = LinkReadSize;
    std::string last, buf, name;
    TLinkReplay c = Control();
    c.Init(Sid);
    // In turn: a missing column, a timestamp of 13 digits, a name that leads out of the folder,
    // and a third column that is not a number. One control serves all four, so the list is read
    // anew at each Open and a failed Open leaves nothing open.
    for (const char* index : {"RACE,20240601120000,1234\r\n", "RACE,2024060112000,1,RA1.jvd\r\n",
                              "RACE,20240601120000,1,../RA1.jvd\r\n", "RACE,20240601120000,x,RA1.jvd\r\n"}) {
        Write("index.txt", index);
        EXPECT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), -401) << index;
    }
    Write("realtime.txt", "0B12,sub/RA1.jvd\r\n");
    EXPECT_EQ(c.RTOpen("0B12", "20240602"), -401);

    // Open looks at the list alone, so an absent or damaged file goes unnoticed until Read reaches
    // it.
    Write("index.txt", "RACE,20240601120000,1,GONE.jvd\r\nRACE,20240602120000,1,BAD.jvd.z\r\n");
    // The explicit length of 11 is needed because the text begins with zero bytes, where a plain C
    // string would end.
    Write("BAD.jvd.z", std::string("\0\0\0\x10garbage", 11));
    ASSERT_EQ(c.Open("RACE", "20240101000000", 1, rc, dc, last), 0);
    WaitDownload(c, 2);
    EXPECT_EQ(c.Read(buf, size, name), -503);
    // After an error the reader stays at that file; Skip moves it on, so the damaged one can
    // report its own code, -403.
    c.Skip();
    EXPECT_EQ(c.Read(buf, size, name), -403);
    c.Close();
    Write("realtime.txt", "0B12,GONE.jvd\r\n");
    // RTOpen has to search the files for the key, so here the absent file already shows at the
    // open.
    EXPECT_EQ(c.RTOpen("0B12", "20240602"), -503);
}

// Corrupted copies of a compressed record file never crash the reader and
// never pass for good data of another length.
TEST(LinkReplayFiles, CorruptedCompressedFilesAreRefused) {
    TTempDir dir;
    std::string data;
    // The horse number runs from 1 to 18 and round again, so the records are not all alike. Forty
    // of them at 555 bytes make 22200 bytes.
    for (int i = 0; i < 40; ++i) data += TRecordBuilder("SE").Head('7', "20240603").SetInt(29, 2, i % 18 + 1).Str();
    const std::string packed = CompressLinkReplayData(data);
    std::string out;
    WriteFileAtomic(dir.Dir() + "a.z", packed);
    // Proves that the undamaged file unpacks to the original, or the refusals below would mean
    // nothing.
    ASSERT_EQ(ReadLinkReplayFile(dir.Dir() + "a.z", out), 0);
    ASSERT_EQ(out, data);

    // The decoder's complaints about the damage are expected here.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // The fixed seed repeats the same damage on each run, so a failing n can be looked at again.
    std::mt19937 rng(4711);
    for (int n = 0; n < 300; ++n) {
        std::string bad = packed;
        switch (n % 3) {
            // The random byte can happen to equal the old one, which is one reason why success is
            // also accepted below.
            case 0: bad[rng() % bad.size()] = static_cast<char>(rng()); break;
            case 1: bad.resize(rng() % bad.size()); break;
            case 2: bad.insert(rng() % bad.size(), 1, static_cast<char>(rng())); break;
        }
        WriteFileAtomic(dir.Dir() + "b.z", bad);
        int r = ReadLinkReplayFile(dir.Dir() + "b.z", out);
        EXPECT_TRUE(r == 0 || r == -403) << n;
        // The first four bytes hold the unpacked size. While they are intact, anything accepted
        // must have the full 22200 bytes; if they were hit, the expected size is itself in doubt
        // and is not checked.
        if (r == 0 && bad.compare(0, 4, packed, 0, 4) == 0) {
            EXPECT_EQ(out.size(), data.size()) << n;
        }
    }
    qInstallMessageHandler(previous);
    // The header claims almost 4 GiB with a single byte of data behind it, which has to end in an
    // error code.
    WriteFileAtomic(dir.Dir() + "big.z", std::string("\xff\xff\xff\xff", 4) + "x");
    EXPECT_EQ(ReadLinkReplayFile(dir.Dir() + "big.z", out), -403);
}

TEST_F(LinkReplayTest, VideoSilksAndCourseDiagrams) {
    Write("video.txt", "202406020511\r\n202406020811\r\n");
    Write("silks/f" + std::string("90D4" "8143" "9492") + ".bmp", "BMsilks");  // "赤，白" in CP932
    Write("course/05160011.gif", "GIFpicture");
    Write("course/05160011.txt", "東京芝１６００ｍ\r\n");
    TLinkReplay c = Control();
    EXPECT_EQ(c.MovieCheck("202406020511"), 1);
    EXPECT_EQ(c.MovieCheck("202406020512"), 0);
    // A play key is the race key plus two digits, of which 01 and 02 are accepted and 03 is
    // malformed (-114). Race 12 is well formed but not in video.txt, so it gives -1.
    EXPECT_EQ(c.MoviePlay("20240602051101"), 0);
    EXPECT_EQ(c.MoviePlay("20240602051102"), 0);
    EXPECT_EQ(c.MoviePlay("20240602051201"), -1);
    EXPECT_EQ(c.MoviePlay("20240602051103"), -114);
    // The key is remembered even when the call refuses it.
    EXPECT_EQ(c.LastKey(), "20240602051103");
    TLinkReplay nv = Control(TLinkKind::NV);
    EXPECT_THROW(nv.MoviePlay("20240602051101"), ELinkError) << "race videos are JV-Link's";
    EXPECT_THROW(nv.MovieCheck("202406020511"), ELinkError);

    const std::string target = Dir.Dir() + "out/";
    ForceDirectories(target);
    // The full-width blank in front and the plain blank behind are stripped before the picture is
    // looked up.
    EXPECT_EQ(c.SilksFile("　赤，白 ", target + "s.bmp"), 0);
    EXPECT_EQ(ReadFileBytes(ToPath(target + "s.bmp")), "BMsilks");
    // An unknown pattern answers -1 and must not leave an empty target file behind.
    EXPECT_EQ(c.SilksFile("青", target + "t.bmp"), -1);
    EXPECT_FALSE(FileExists(target + "t.bmp"));
    EXPECT_EQ(c.SilksFile("赤，白", Dir.Dir() + "missing/s.bmp"), -401);

    // Filled in advance, so the checks below show that both outputs were replaced.
    std::string path = "old", text = "old";
    // The first eight digits are the date. The remaining 05160011 names the picture and the text
    // file, whose line end is dropped from the explanation.
    ASSERT_EQ(c.CourseFile("2024060205160011", path, text), 0);
    EXPECT_EQ(path, Dir.Dir() + "course/05160011.gif");
    EXPECT_EQ(text, "東京芝１６００ｍ");
    EXPECT_EQ(c.CourseFile("2024060205240023", path, text), -1);
    EXPECT_EQ(c.CourseFile("20240602051600", path, text), -114);
    EXPECT_EQ(c.CourseFileSave("2024060205160011", target + "c.gif"), 0);
    EXPECT_EQ(ReadFileBytes(ToPath(target + "c.gif")), "GIFpicture");
    EXPECT_EQ(c.CourseFileSave("2024060205240023", target + "d.gif"), -1);
    EXPECT_EQ(c.LastKey(), "2024060205240023");
}

TEST_F(LinkReplayTest, PropertiesByDispatchId) {
    TLinkReplay jv = Control(TLinkKind::JV), nv = Control(TLinkKind::NV);
    EXPECT_EQ(jv.PropertyText(16), "0490");
    EXPECT_EQ(nv.PropertyText(16), "0330");
    EXPECT_EQ(jv.PropertyText(2), Dir.Dir() + "save");
    EXPECT_EQ(jv.PropertyInt(17), 0);
    jv.SetPropertyInt(21, 0x1234);
    EXPECT_EQ(jv.ParentWindow(), 0x1234);
    // An id works only through the accessor of its type: 17 is a number and cannot be read as
    // text, and 16 cannot be set as a number.
    EXPECT_THROW(jv.PropertyText(17), ELinkError);
    EXPECT_THROW(jv.PropertyInt(3), ELinkError);
    EXPECT_THROW(jv.SetPropertyInt(16, 1), ELinkError);
    nv.SetPropertyInt(21, 0x5678);  // set before a betting login on NV
    EXPECT_EQ(nv.ParentWindow(), 0x5678);
}

TEST(LinkReplayInstall, FactoryReadsSettingsAndEnvironment) {
    TTempDir tmp;
    // Removed so that the XDG folders decide the paths, whatever the machine running the test has
    // set.
    TEnvVar own("QVVALMOR_CONFIG_HOME", std::nullopt);
    TEnvVar config("XDG_CONFIG_HOME", tmp.Path().string() + "/config");
    TEnvVar data("XDG_DATA_HOME", tmp.Path().string() + "/data");
    TEnvVar jvEnv("QVVALMOR_JV_REPLAY", std::nullopt);
    TEnvVar nvEnv("QVVALMOR_NV_REPLAY", std::nullopt);

    EXPECT_THROW(CreateLinkControl(TLinkKind::JV), ELinkUnavailable) << "not installed";
    const std::string file = LinkReplaySettingsFile(TLinkKind::JV);
    EXPECT_EQ(file, tmp.Dir() + "config/QVVALMOR/JVLinkReplay.ini");
    ForceDirectories(ExtractFilePath(file));
    // The wrong Folder comes first, in another section, and the right names use a different case,
    // so both section and case handling are tested. SavePath is absent and falls back to the XDG
    // data folder.
    WriteFileAtomic(file, "; the control's own\r\n[Other]\r\nFolder=/wrong\r\n[REPLAY]\r\nfolder = /replay/jv\r\nVERSION=0480\r\n");
    {
        auto c = CreateLinkControl(TLinkKind::JV);
        auto* replay = dynamic_cast<TLinkReplay*>(c.get());
        ASSERT_NE(replay, nullptr);
        EXPECT_EQ(replay->Settings().Folder, "/replay/jv");
        EXPECT_EQ(c->Version(), "0480");
        EXPECT_EQ(c->SavePath(), tmp.Dir() + "data/QVVALMOR/JVLinkReplay");
    }
    {
        // The variable wins over the settings file written above, which still names /replay/jv.
        TEnvVar env("QVVALMOR_JV_REPLAY", tmp.Path().string() + reinterpret_cast<const char*>(u8"/指定"));
        auto c = CreateLinkControl(TLinkKind::JV);
        EXPECT_EQ(static_cast<TLinkReplay*>(c.get())->Settings().Folder, tmp.Dir() + "指定");
        // Set but empty is not the same as unset: the control counts as absent even though its
        // settings file is still there.
        TEnvVar off("QVVALMOR_JV_REPLAY", "");
        EXPECT_THROW(CreateLinkControl(TLinkKind::JV), ELinkUnavailable) << "an empty variable removes it";
    }
    {
        // NV has no settings file here, so the variable alone is enough to install it and the
        // version is the default.
        TEnvVar env("QVVALMOR_NV_REPLAY", tmp.Path().string());
        auto c = CreateLinkControl(TLinkKind::NV);
        EXPECT_EQ(c->Kind(), TLinkKind::NV);
        EXPECT_EQ(c->Version(), "0330");

        TLinkReplayFaults faults;
        faults.FailCreation = true;
        // Faults are held per kind and apply to controls created afterwards, so they must be
        // cleared again at the end of the block.
        SetLinkReplayFaults(TLinkKind::NV, faults);
        EXPECT_THROW(CreateLinkControl(TLinkKind::NV), ELinkUnavailable);
        faults = {};
        faults.OpenCode = -504;
        SetLinkReplayFaults(TLinkKind::NV, faults);
        c = CreateLinkControl(TLinkKind::NV);
        c->Init(Sid);
        EXPECT_EQ(c->RTOpen("0B12", "20240602"), -504) << "faults reach created controls";
        SetLinkReplayFaults(TLinkKind::NV, {});
    }
    {
        int made = 0;
        // A factory that returns null is reported as unavailable, with no second attempt.
        SetLinkControlFactory([&](TLinkKind) -> std::unique_ptr<TLinkControl> {
            ++made;
            return nullptr;
        });
        EXPECT_THROW(CreateLinkControl(TLinkKind::JV), ELinkUnavailable);
        EXPECT_EQ(made, 1);
        // The factory holds a reference to made, so it has to go before that variable does.
        SetLinkControlFactory({});
    }
}

TEST(LinkReplayInstall, SettingsDialogEditsAndStoresTheSettings) {
    TTempDir tmp;
    const std::string file = tmp.Dir() + "cfg/JVLinkReplay.ini";
    // The third argument is the file that accepted settings are saved to. Its folder cfg does not
    // exist yet, and saving has to create it.
    TLinkReplay c(TLinkKind::JV, {tmp.Dir() + "a", tmp.Dir() + "save", "0490"}, file);
    EXPECT_EQ(c.ShowSettingsDialog(), -100) << "no dialog installed";

    SetLinkSettingsDialog([&](TLinkKind kind, TLinkReplaySettings& s) {
        EXPECT_EQ(kind, TLinkKind::JV);
        EXPECT_EQ(s.Folder, tmp.Dir() + "a");
        s.Folder = "/b/競馬";
        return true;
    });
    EXPECT_EQ(c.ShowSettingsDialog(), 0);
    EXPECT_EQ(c.Settings().Folder, "/b/競馬");
    std::string text;
    ASSERT_TRUE(ReadFileBytes(file, text));
    EXPECT_EQ(text, "[Replay]\r\nFolder=/b/競馬\r\nSavePath=" + tmp.Dir() + "save\r\nVersion=0490\r\n");

    // Changes the folder and then returns false. The settings must stay as they were, so the
    // dialog works on a copy that is taken over only on true.
    SetLinkSettingsDialog([](TLinkKind, TLinkReplaySettings& s) {
        s.Folder = "/c";
        return false;
    });
    EXPECT_EQ(c.ShowSettingsDialog(), 0);
    EXPECT_EQ(c.Settings().Folder, "/b/競馬") << "a cancelled dialog changes nothing";
    // The hook is process-wide, and later tests expect no dialog to be installed.
    SetLinkSettingsDialog({});
}

TEST(RecordBuilder, FixedLengthBlankFilledWithCrLf) {
    struct TCase {
        const char* Id;
        int Length;
    };
    const TCase lengths[] = {{"RA", 1272}, {"SE", 555},    {"HR", 719},  {"UM", 1609}, {"NU", 1492},
                             {"KS", 4173}, {"HC", 60},     {"O1", 962},  {"O2", 2042}, {"O3", 2654},
                             {"O4", 4031}, {"O5", 12293},  {"O6", 83285}, {"WF", 7215}, {"WH", 847},
                             {"WE", 42},   {"AV", 78},     {"JC", 161},  {"TC", 45},   {"CC", 50}};
    for (const TCase& t : lengths) EXPECT_EQ(RecordLength(t.Id), t.Length) << t.Id;
    // An unknown id has length 0, and the builder raises for it instead of making an empty record.
    EXPECT_EQ(RecordLength("ZZ"), 0);
    EXPECT_THROW(TRecordBuilder("ZZ"), ERangeError);

    TRecordBuilder b("HC");
    // Positions count from 1 and the gaps stay blank: 11 bytes of head, one at position 12, twelve
    // blanks, then ten digits from position 25.
    b.Head('1', "20240529").Set(12, "1").SetInt(25, 10, 2021101234).Set(56, "138");
    const std::string& r = b.Str();
    ASSERT_EQ(r.size(), 60u);
    EXPECT_EQ(r.substr(0, 34), "HC120240529" "1" "            2021101234");
    EXPECT_EQ(r.substr(55, 3), "138");
    EXPECT_EQ(r.substr(58), "\r\n");
    EXPECT_EQ(r.substr(34, 21), std::string(21, ' '));
    // The record has 60 bytes and its line end takes 59 and 60, so two characters at 58 would run
    // into it.
    EXPECT_THROW(b.Set(58, "12"), ERangeError) << "would overwrite the CR LF";
    EXPECT_THROW(b.Set(0, "1"), ERangeError);
    // A number too wide for its field raises instead of being cut; 100 does not fit two digits.
    EXPECT_THROW(b.SetInt(12, 2, 100), ERangeError);
    // The sign takes up one place of the width, leaving three digits: -012.
    b.SetInt(35, 4, -12);
    EXPECT_EQ(b.Str().substr(34, 4), "-012");
    EXPECT_EQ(TRecordBuilder("SE").RaceKey("20240602", "05", 3, 2, 11).Str().substr(11, 16), "2024060205030211");
}

}  // namespace

TEST(LinkReplayInstall, SettingsLiveInTheProgramsOwnUserFolder) {
    TTempDir tmp;
    TEnvVar own("QVVALMOR_CONFIG_HOME", tmp.Path().string() + "/profile");
    TEnvVar config("XDG_CONFIG_HOME", tmp.Path().string() + "/config");
    // The program's own variable wins over XDG_CONFIG_HOME, and the file lies directly in that
    // folder without the QVVALMOR level used under XDG.
    EXPECT_EQ(LinkReplaySettingsFile(TLinkKind::JV), tmp.Dir() + "profile/JVLinkReplay.ini");
    EXPECT_EQ(LinkReplaySettingsFile(TLinkKind::NV), tmp.Dir() + "profile/NVLinkReplay.ini");
}

TEST(LinkReplayInstall, SetUpWritesTheControlsSettingsIntoTheSameFolder) {
    const char* source = std::getenv("QV_SOURCE_DIR");
    // The script is started from the source tree, so there is no relative fallback and the test
    // fails without the variable.
    ASSERT_NE(source, nullptr);
    TTempDir tmp;
    const std::string dir = tmp.Path().string();
    // No database tool: the step that creates the files does nothing here.
    const std::string command = "env HOME='" + dir + "/home' XDG_CONFIG_HOME= QVVALMOR_CONFIG_HOME='" + dir +
                                "/profile' QV_DBSETUP=true '" + source + "/tools/setup-appdir' '" + source + "' '" +
                                dir + "/app' >/dev/null 2>&1";
    // HOME points into the temporary folder, so settings written to the default place would show
    // up under home/.config, which is checked below.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(FileExists(tmp.Dir() + "profile/JVLinkReplay.ini"));
    EXPECT_TRUE(FileExists(tmp.Dir() + "profile/NVLinkReplay.ini"));
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "home" / ".config"));
    // The command set the variable for its own process alone; this process needs it too before it
    // can load the same file.
    TEnvVar own("QVVALMOR_CONFIG_HOME", dir + "/profile");
    TLinkReplaySettings s;
    ASSERT_TRUE(LoadLinkReplaySettings(TLinkKind::JV, s));
    EXPECT_EQ(s.Folder, std::string(source) + "/data/demo/JV");
}
