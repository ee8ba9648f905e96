// The JRA import engine end to end: replay control, real reflector, fresh
// database files.
#include <gtest/gtest.h>

#include <algorithm>

#include "JVImportTestSupport.h"
#include "app/ClassConfig.h"
#include "app/UnitGeneralFiles.h"

namespace {

// Feeds scripted data files and failures to the import engine and checks what it leaves behind:
// screen lines, log entries, committed rows and the stamps kept in Config. A test lists files with
// AddFile, sets Faults or Settings, and calls MakeEngine; it then runs the whole import with
// RunNormal or a single slot with ImportJVData. To look at or disturb an import while it reads, a
// test hooks View.OnReadingCount, which runs inside the engine's own call. Faults must be set
// before MakeEngine; later changes go to the live control through Link->Faults(). The other
// fixtures use the same support to check how slots are filled from user input and how the smaller
// services answer.
class JVImport : public TJVImportFixture {};

TEST_F(JVImport, NormalImportCommitsInBatchesAndStoresTheLastFileStamp) {
    // 1200 records in batches of 500 give commits after 500 and 1000, and leave 200 to be
    // committed at the end of the file.
    Config->CommitKensuJV = 500;
    // Kept because RACE gets no files in this test, so its stamp must come out unchanged.
    const std::string raceStamp = Config->RACE;
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 1200));
    // Two records older than the rows just stored (-907) and one new one.
    AddFile("SLOP", "20240531130000", "HC2.jvd",
            HcRecord(1000000001, "20240501") + HcRecord(1000000002, "20240501") + HcRecord(2000000001));
    MakeEngine();
    // The timer has to be running at the start for the Pause and Resume events checked at the end.
    View.RaceCardTimerRunning = true;

    std::vector<std::pair<std::string, int64_t>> seen;
    // The count restarts with each file, so the three records of HC2.jvd match none of these
    // numbers. SlopeRows sees only committed rows, which makes the batch limits visible from here.
    View.OnReadingCount = [&](const std::string& n) {
        if (n == "501" || n == "1001" || n == "1200") seen.emplace_back(n, SlopeRows());
    };
    EXPECT_EQ(RunNormal(), 0);

    // Records 1..500 are committed before record 501 is applied, and so on;
    // record 1200 is still in its batch until the file ends.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("501"), int64_t(500)));
    EXPECT_EQ(seen[1], std::make_pair(std::string("1001"), int64_t(1000)));
    EXPECT_EQ(seen[2], std::make_pair(std::string("1200"), int64_t(1000)));
    // 1200 rows from the first file plus the one new horse of the second; the two older records
    // leave the stored rows as they are.
    EXPECT_EQ(SlopeRows(), 1201);

    EXPECT_TRUE(View.Has("JRA-VAN Data Lab.蓄積系データ インポート開始"));
    EXPECT_TRUE(View.Has("データ種別：SLOP"));
    EXPECT_TRUE(View.Has("> HC1.jvd 1200件"));
    EXPECT_TRUE(View.Has("> HC2.jvd 3件"));  // older records count as read
    EXPECT_TRUE(View.Has("全件DBに反映されました"));
    EXPECT_TRUE(View.Has("新規データはありません"));  // RACE, DIFN, BLDN have nothing
    EXPECT_TRUE(View.Has("JRA-VAN Data Lab.蓄積系データ インポート終了"));
    // The last entry is the emptying of the field, so the final total stands one before it: 1200 +
    // 3 = 1203 records read.
    EXPECT_EQ(View.TotalCounts.at(View.TotalCounts.size() - 2), "1203");
    EXPECT_EQ(View.TotalCount, "");  // emptied at the end
    EXPECT_FALSE(View.Running);

    EXPECT_EQ(Config->SLOP, "20240531130000");
    EXPECT_EQ(Config->RACE, raceStamp);
    // A second configuration object loads the saved settings, which proves that the stamp reached
    // the file and not only the object in memory.
    TConfig reread;
    reread.Load();
    EXPECT_EQ(reread.SLOP, "20240531130000");

    // Timer paused and resumed; configuration broadcast before the data one.
    std::vector<std::string> order;
    // ShowFromTimes is left out because its place among the events is not part of the rule checked
    // here.
    for (const auto& e : View.Events)
        if (e != "ShowFromTimes") order.push_back(e);
    EXPECT_EQ(order, (std::vector<std::string>{"Pause", "ConfigChange", "Resume", "DataImport"}));
    // Zero means that each start of the busy state was matched by an end.
    EXPECT_EQ(Ui.BusyDepth, 0);
}

// Commits of an import are not synced one by one; everything is on disk
// before the stamp moves, and the connections sync in full again afterwards.
TEST_F(JVImport, CommitsAreSyncedOnceBeforeTheStampMoves) {
    // With two records to a batch, the callback at record 4 of 5 comes after a first commit and
    // while later records are still pending.
    Config->CommitKensuJV = 2;
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 5));
    MakeEngine();
    TDatabase* const reflected[] = {&Dm->conHorse, &Dm->conRace, &Dm->conRacese, &Dm->conMaster, &Dm->conTrain};
    auto syncMode = [](TDatabase& db) {
        TStatement st(db, "PRAGMA synchronous");
        st.Step();
        const int64_t v = st.GetInt64(0);
        st.Reset();
        return v;
    };
    std::vector<int64_t> during;
    View.OnReadingCount = [&](const std::string& n) {
        if (n != "4") return;
        for (TDatabase* db : reflected)
            during.push_back(!db->DeferredSync() ? -1 : db->Connected() ? syncMode(*db) : 1);
    };
    EXPECT_EQ(RunNormal(), 0);
    EXPECT_EQ(during, std::vector<int64_t>(5, 1));  // NORMAL on every reflected connection
    // The mode must be off on closed connections too, or a later open could still skip the full
    // sync.
    for (TDatabase* db : reflected) {
        EXPECT_FALSE(db->DeferredSync());
        if (db->Connected()) {
            EXPECT_EQ(syncMode(*db), 2);  // FULL
        }
    }
    EXPECT_EQ(SlopeRows(), 5);
    EXPECT_EQ(Config->SLOP, "20240531120000");
}

// The maximum covers all files of the slot, and the position carries on from one file to the next
// instead of starting again at zero.
TEST_F(JVImport, ReadBarMaximumAndPositionShareOneScale) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 100));  // 6,000 bytes
    AddFile("SLOP", "20240531130000", "HC2.jvd", HcFile(1100000001, 50));   // 3,000 bytes
    MakeEngine();
    std::vector<std::pair<int, int>> bars;
    View.OnReadingCount = [&](const std::string& n) {
        // Sampling at the first record of each file shows the position reached by the files before
        // it.
        if (n == "1") bars.emplace_back(View.ReadMax, View.ReadPos);
    };
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), 0);
    ASSERT_EQ(bars.size(), 2u);
    // 6,000 + 3,000 bytes in units of 1000 give a maximum of 9, known before the second file is
    // read.
    EXPECT_EQ(bars[0], std::make_pair(9, 0));
    EXPECT_EQ(bars[1], std::make_pair(9, 6));  // after the first file: 6,000 / 1000
    EXPECT_EQ(View.ReadPos, 9);
    EXPECT_EQ(View.DownloadPos, View.DownloadMax);
    EXPECT_GE(FixedClock.Waits, 1);  // waited while the second file downloaded
}

TEST_F(JVImport, CachedFilesAreReadWithoutWaiting) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 3));
    AddFile("SLOP", "20240531130000", "HC2.jvd", HcFile(1100000001, 2));
    AddFile("SLOP", "20240531140000", "HC3.jvd", HcFile(1200000001, 1));
    // The control reports that nothing is left to download, so the engine has no reason to ask for
    // the download status.
    Faults.Cached = true;
    // A status request would raise and spoil the result of 0 expected below, so that result also
    // proves that none was made.
    Faults.ThrowOp = TLinkOp::Status;  // no download to watch
    MakeEngine();
    std::vector<std::pair<int, int>> bars;
    View.OnReadingCount = [&](const std::string& n) {
        if (n == "1") bars.emplace_back(View.DownloadMax, View.DownloadPos);
    };
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), 0);
    // One pair for each of the three files. With nothing to download the bar gets a maximum of 1
    // and a position of 1, so it shows as full and not as empty.
    EXPECT_EQ(bars, (std::vector<std::pair<int, int>>(3, {1, 1})));  // full from the start
    EXPECT_EQ(FixedClock.Waits, 0);
    EXPECT_EQ(SlopeRows(), 6);
    // The stamp is that of the latest of the three files.
    EXPECT_EQ(Config->SLOP, "20240531140000");
}

// A control that delivers files but names no last one.
class TNoStampReplay : public TLinkReplay {
public:
    using TLinkReplay::TLinkReplay;
    // Keeps the base class's result and counts and empties only the stamp, so the engine sees a
    // successful open with files to read but no last file named.
    int Open(const std::string& dataSpec, const std::string& fromTime, int option, int& readCount,
             int& downloadCount, std::string& lastFileTimestamp) override {
        // The base call must come first, because it fills in the stamp that is then cleared.
        int r = TLinkReplay::Open(dataSpec, fromTime, option, readCount, downloadCount, lastFileTimestamp);
        lastFileTimestamp.clear();
        return r;
    }
};

TEST_F(JVImport, NoNewDataOrNoLastFileLeavesTheStampAlone) {
    MakeEngine();
    const std::string stamp = Config->SLOP;
    // No file has been added yet, so asking from the stored stamp finds nothing, which counts as
    // success.
    EXPECT_EQ(Engine->ImportJVData("SLOP", stamp, 1), 0);
    EXPECT_TRUE(View.Has("新規データはありません"));
    EXPECT_FALSE(View.Has("全件DBに反映されました"));
    EXPECT_EQ(Config->SLOP, stamp);

    // An empty stamp would make the next import start from nothing.
    SetLinkControlFactory(
        [this](TLinkKind kind) { return std::unique_ptr<TLinkControl>(std::make_unique<TNoStampReplay>(kind, Settings)); });
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 2));
    // The engine made earlier still holds the ordinary control; a new one has to be made after the
    // factory was replaced.
    MakeEngine();
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), 0);
    EXPECT_TRUE(View.Has("全件DBに反映されました"));
    EXPECT_EQ(SlopeRows(), 2);
    // The records are stored and reported as complete, yet the old stamp stays, both in memory and
    // in the saved settings read back below.
    EXPECT_EQ(Config->SLOP, stamp);
    TConfig reread;
    reread.Load();
    EXPECT_EQ(reread.SLOP, stamp);
}

// RACE is the first slot to be opened. Its fatal code gives -905 for the whole import, so the
// later slots are not announced and the SLOP file is not reached.
TEST_F(JVImport, FatalOpenStopsTheWholeImport) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 10));
    Faults.OpenCode = -301;
    MakeEngine();
    EXPECT_EQ(RunNormal(), -905);
    EXPECT_TRUE(View.Has("> ダウンロード・エラー：-301 （認証エラー）"));
    EXPECT_TRUE(View.Has("処理を中止します"));
    EXPECT_TRUE(View.Has("データ種別：RACE"));
    EXPECT_FALSE(View.Has("データ種別：DIFN"));
    EXPECT_FALSE(View.Has("JRA-VAN Data Lab.蓄積系データ インポート終了"));
    // Neither broadcast goes out, since an import broken off here has changed neither the settings
    // nor the data.
    EXPECT_FALSE(View.HasEvent("ConfigChange"));
    EXPECT_FALSE(View.HasEvent("DataImport"));
    EXPECT_FALSE(FileExists(Config->IniFileName()));  // settings not saved
    EXPECT_FALSE(View.Running);
}

// One case for each way an open can end: -111 is not in the fatal list and fails the slot with
// -900, -504 is in it and gives -905, and -1 means no data and counts as success with 0.
TEST_F(JVImport, OpenFailuresEndTheSlotAsTheirKindSays) {
    struct TCase {
        int OpenCode;
        int Slot;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        {-111, -900, {"ダウンロードできませんでした", "ダウンロード・エラーコード = -900"}},
        {-504, -905, {"> ダウンロード・エラー：-504 （サーバメンテナンス中）", "処理を中止します"}},
        {-1, 0, {"新規データはありません"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.OpenCode);
        // The view is shared by the cases, so lines of the case before could satisfy the checks of
        // this one.
        View.Lines.clear();
        Faults.OpenCode = c.OpenCode;
        // The engine is made again in each round so that its control works with the code just set.
        MakeEngine();
        EXPECT_EQ(Engine->ImportJVData("RACE", "20240101000000", 1), c.Slot);
        for (const auto& l : c.Lines) EXPECT_TRUE(View.Has(l)) << l;
    }
}

// An exception from the open is caught and turned into -999, which stops the remaining slots just
// as a fatal code does.
TEST_F(JVImport, OpenRaisingStopsTheImport) {
    Faults.ThrowOp = TLinkOp::Open;
    MakeEngine();
    EXPECT_EQ(RunNormal(), -999);
    EXPECT_TRUE(View.Has("処理を中止します"));
    EXPECT_FALSE(View.Has("データ種別：DIFN"));
    EXPECT_TRUE(LogContains("[" + std::string(JVLinkCaption) + "] 蓄積系ダウンロード 例外発生"));
}

// A file whose records start with a readable but unhandled kind is passed over and is no error:
// the slot goes on to the next file, returns 0 and moves its stamp.
TEST_F(JVImport, UnhandledRecordKindSkipsTheFile) {
    std::string zz;
    for (int i = 0; i < 5; ++i) zz += TRecordBuilder("ZZ", 40).Head('1', "20240601").Str();
    AddFile("SLOP", "20240531110000", "ZZ1.jvd", zz);
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 20));
    MakeEngine();
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), 0);
    EXPECT_TRUE(View.Has("> ZZ1.jvd (ZZ) スキップ"));
    EXPECT_TRUE(View.Has("> HC1.jvd 20件"));
    EXPECT_EQ(SlopeRows(), 20);
    EXPECT_EQ(Config->SLOP, "20240531120000");
}

TEST_F(JVImport, AnUnknownKindInsideAFileIsDamageThatRollsTheFileBack) {
    // A bare LF inside a record splits it: the second half starts with no known kind.
    std::string split = HcRecord(1000000099);
    // The record is cut after 40 bytes, in a stretch of blanks, so what follows the line feed is
    // read as a record whose kind is two spaces.
    split.insert(40, "\n");
    std::string control = TRecordBuilder("ZZ", 40).Head('1', "20240601").Str();
    // Turns the kind into Z and a control character. On screen it must appear in the escaped form
    // given in the table.
    control[1] = '\x01';
    struct TCase {
        const char* Name;
        std::string Bad;
        const char* Where;
        const char* Id;
    };
    // Six good records come first. The control byte case fails on the seventh; the line feed case
    // fails on the eighth, because the first half still passes as a record.
    const TCase cases[] = {
        {"bare LF", split, "HC1.jvd 8件目", "  "},  // the record's first half is the seventh
        {"control byte", control, "HC1.jvd 7件目", "Z\\x01"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        // Without this the second round would list the files of the first round again.
        Index.clear();
        AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 6) + tc.Bad + HcFile(1100000001, 3));
        AddFile("SLOP", "20240531130000", "HC2.jvd", HcFile(1200000001, 4));
        MakeEngine();
        // Lines and log are emptied so that each round is judged by its own messages.
        View.Lines.clear();
        Log->Lines.clear();
        const std::string stamp = Config->SLOP;
        EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), -900);
        EXPECT_TRUE(View.Has("> " + std::string(tc.Where) + " 破損レコード (" + tc.Id + ")"));
        EXPECT_TRUE(LogContains("ファイル破損 : " + std::string(tc.Where)));
        EXPECT_TRUE(View.Has("DBに反映されなかったデータがあります"));
        EXPECT_FALSE(View.Has("全件DBに反映されました"));
        // Damage ends the slot, so the intact file after it is not read; the unchanged stamp lets
        // a later import fetch both again.
        EXPECT_FALSE(View.Has("> HC2.jvd 4件"));
        EXPECT_EQ(SlopeRows(), 0);  // the file's records are rolled back
        EXPECT_EQ(Config->SLOP, stamp);
        // The log must hold the escaped form only; a raw control byte in a line would fail here.
        for (const auto& line : Log->Lines) EXPECT_EQ(line.find('\x01'), std::string::npos) << line;
    }
}

TEST_F(JVImport, ReadErrorRollsBackTheFileAndEndsTheSlot) {
    Config->CommitKensuJV = 500;
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 1200));
    Faults.ReadCode = -502;
    // The 700th read fails. Of the 699 records before it, 500 are committed and the other 199 are
    // pending and get rolled back.
    Faults.ReadCodeAt = 700;  // after 699 records, one batch committed
    MakeEngine();
    const std::string stamp = Config->SLOP;
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), -900);
    // A roll-back reaches back to the last commit and not to the start of the file, so the first
    // batch stays.
    EXPECT_EQ(SlopeRows(), 500);
    EXPECT_TRUE(Logged("JVRead()でエラー発生  -502 （ダウンロード失敗）"));
    EXPECT_TRUE(View.Has("> HC1.jvd エラー-502"));
    EXPECT_TRUE(View.Has("DBに反映されなかったデータがあります"));
    // The screen shows the control's own code, while the caller gets the general -900.
    EXPECT_TRUE(View.Has("読込処理エラーコード = -502"));
    // As the stamp has not moved, the next import asks for the same file again and can fill in the
    // missing records.
    EXPECT_EQ(Config->SLOP, stamp);

    // Nothing was left open: the next import of the same data goes through.
    Link->Faults().ReadCode.reset();
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), 0);
    // The 500 rows kept from the first try are not doubled when the file is read again from its
    // start.
    EXPECT_EQ(SlopeRows(), 1200);
}

TEST_F(JVImport, AReadErrorNamesTheFileBeingRead) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 3));
    AddFile("SLOP", "20240531130000", "HC2.jvd", HcFile(1100000001, 3));
    Faults.ReadCode = -502;
    Faults.ReadCodeAt = 5;  // three records and the end of HC1, then the first read of HC2
    MakeEngine();
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), -900);
    // The message must already name HC2.jvd although none of its records has arrived, so the name
    // has to change at the end of the file before.
    EXPECT_TRUE(View.Has("> HC2.jvd エラー-502"));
}

// A record that cannot be stored ends the slot in the same way as a failed read: its file is
// rolled back and the files before it are kept.
TEST_F(JVImport, FailingRecordRollsBackItsFile) {
    // A registration number that is not a number fails the slope-training update.
    std::string bad = TRecordBuilder("HC").Head('1', "20240601").Set(12, "0").Set(13, "20240601").Set(21, "0600")
                          .Set(25, "ABCDEFGHIJ").Str();
    AddFile("SLOP", "20240531110000", "HC0.jvd", HcFile(900000001, 5));
    // The fourth record fails after three good ones; the two behind it are not reached.
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 3) + bad + HcFile(1100000001, 2));
    Log->ShowDialog = false;
    MakeEngine();
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), -900);
    EXPECT_TRUE(View.Has("> HC1.jvd 4件目でエラー"));
    // The failed record is shown as -999, while the slot itself returns -900.
    EXPECT_TRUE(View.Has("読込処理エラーコード = -999"));
    // Only the five rows of HC0.jvd remain, since the three good ones of HC1.jvd went with the
    // roll-back.
    EXPECT_EQ(SlopeRows(), 5);  // the earlier file stays committed
}

// A stop request belongs to the slot being read. DIFN ends with -901, but BLDN and SLOP still run
// and the import as a whole returns 0.
TEST_F(JVImport, StopDuringASlotEndsOnlyThatSlot) {
    AddFile("RACE", "20240531120000", "HC1.jvd", HcFile(1000000001, 5));
    AddFile("DIFN", "20240531120000", "HC2.jvd", HcFile(1100000001, 50));
    AddFile("BLDN", "20240531120000", "HC3.jvd", HcFile(1200000001, 3));
    AddFile("SLOP", "20240531120000", "HC4.jvd", HcFile(1300000001, 4));
    MakeEngine();
    const std::string difnStamp = Config->DIFN;
    View.OnReadingCount = [&](const std::string& n) {
        // The panel text is checked so that the request is made while DIFN is being read, at its
        // tenth record of 50.
        if (n == "10" && View.Panels[1] == "データ種別：DIFNを処理中") Engine->RequestStop();
    };
    EXPECT_EQ(RunNormal(), 0);
    // Gives the position of the first matching line, or the number of lines if there is none. The
    // chain of comparisons below ends with a check against that number, which proves that every
    // line in the chain exists.
    auto at = [&](const std::string& line) {
        return std::find(View.Lines.begin(), View.Lines.end(), line) - View.Lines.begin();
    };
    EXPECT_EQ(std::count(View.Lines.begin(), View.Lines.end(), "読込処理エラーコード = -901"), 1);
    EXPECT_TRUE(View.Has("> 読込処理 キャンセル"));
    // The slots after the stopped one run whole, then the import ends as usual.
    EXPECT_LT(at("読込処理エラーコード = -901"), at("データ種別：BLDN"));
    EXPECT_LT(at("データ種別：BLDN"), at("> HC3.jvd 3件"));
    EXPECT_LT(at("> HC3.jvd 3件"), at("データ種別：SLOP"));
    EXPECT_LT(at("データ種別：SLOP"), at("> HC4.jvd 4件"));
    EXPECT_LT(at("> HC4.jvd 4件"), at("JRA-VAN Data Lab.蓄積系データ インポート終了"));
    EXPECT_LT(at("JRA-VAN Data Lab.蓄積系データ インポート終了"), static_cast<std::ptrdiff_t>(View.Lines.size()));
    EXPECT_TRUE(View.HasEvent("DataImport"));
    EXPECT_EQ(SlopeRows(), 5 + 3 + 4);  // the cancelled file's batch is rolled back
    EXPECT_EQ(Config->RACE, "20240531120000");
    // The stopped slot keeps its old stamp, whereas the slots before and after it move theirs.
    EXPECT_EQ(Config->DIFN, difnStamp);
    EXPECT_EQ(Config->SLOP, "20240531120000");

    // Nothing of the cancelled file stayed pending: importing it again stores it whole.
    View.OnReadingCount = nullptr;
    // The callback was removed first; it would otherwise ask for a stop again at the tenth record
    // of this slot.
    EXPECT_EQ(Engine->ImportJVData("DIFN", "20240101000000", 1), 0);
    EXPECT_EQ(SlopeRows(), 5 + 50 + 3 + 4);
}

// The callback runs inside the import, so these calls come in on the same thread while the control
// is open. All three ways in must refuse with -900 and leave the running import undisturbed.
TEST_F(JVImport, ReentryIsRefusedWhileTheControlIsOpen) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 20));
    MakeEngine();
    // The start value of 1 is none of the expected results, so a callback that did not run would
    // show up as a failure.
    int second = 1, probe = 1, slot = 1;
    bool busySeen = false;
    View.OnReadingCount = [&](const std::string& n) {
        if (n != "5") return;
        busySeen = Engine->IsControlBusy() && Engine->IsImporting();
        second = RunNormal();
        probe = Engine->CheckJVOpen();
        slot = Engine->ImportJVData("RACE", "20240101000000", 1);
    };
    EXPECT_EQ(RunNormal(), 0);
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(second, -900);
    EXPECT_EQ(probe, -900);
    EXPECT_EQ(slot, -900);
    EXPECT_EQ(SlopeRows(), 20);
    // Both flags must drop again at the end, or every later request would be refused.
    EXPECT_FALSE(Engine->IsImporting());
    EXPECT_FALSE(Engine->IsControlBusy());
}

TEST_F(JVImport, DownloadCountBeyondTheOpenFailsTheSlot) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 2));
    // The control claims five finished downloads although the open announced fewer files. Such a
    // count cannot be trusted, so the slot fails before any record is stored.
    Faults.StatusCode = 5;
    MakeEngine();
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), -900);
    EXPECT_TRUE(View.Has("ダウンロード・エラーコード = -900"));
    EXPECT_EQ(SlopeRows(), 0);
}

TEST_F(JVImport, CheckpointsEveryHundredFilesWithoutClosingConnections) {
    for (int f = 0; f < 101; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "HC%03d.jvd", f);
        char stamp[32];
        // The minutes run over into the hour so that stamps keep rising and stay valid: file 59
        // gets 10:59, file 60 gets 11:00 and file 100 gets 11:40.
        std::snprintf(stamp, sizeof stamp, "20240531%02d%02d00", 10 + f / 60, f % 60);
        AddFile("SLOP", stamp, name, HcRecord(1000000001 + f));
    }
    MakeEngine();
    // Another reader holds the race file open throughout.
    TDatabase other(Config->DbDir + "race.mdb");
    // This connection must neither be closed by the checkpoints nor stop the import.
    other.Open();
    // The journal of the training file as each file's first record is applied:
    // the 101st file's tables open only after it was written back.
    const std::filesystem::path wal = ToPath(Config->DbDir + "train.mdb-wal");
    std::vector<uintmax_t> walSizes;
    View.OnReadingCount = [&](const std::string& n) {
        // A missing journal counts as size 0, because it too means that nothing is waiting to be
        // written back.
        if (n == "1") walSizes.push_back(std::filesystem::exists(wal) ? std::filesystem::file_size(wal) : 0);
    };
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), 0);
    ASSERT_EQ(walSizes.size(), 101u);
    // Index 99 is the 100th file, where the journal still holds the commits of the files before
    // it.
    EXPECT_GT(walSizes[99], 0u);
    // By the first record of the 101st file the journal has been written back and cut to nothing.
    EXPECT_EQ(walSizes[100], 0u);
    EXPECT_EQ(Engine->FileCount, 1);  // reset before the 101st file
    // The checkpoint works on the open connection; closing and opening it again is not needed.
    EXPECT_TRUE(Dm->conTrain.Connected());
    EXPECT_TRUE(other.Connected());
    EXPECT_EQ(SlopeRows(), 101);
}

// ---- Result codes ----

TEST(JVLinkCodes, ErrorTextsAndFatalCodes) {
    // The last two rows are codes without a text of their own, one negative and one positive; both
    // must fall back to the general wording.
    const std::pair<int, const char*> texts[] = {
        {0, "正常"},
        {-1, "該当データなし"},
        {-2, "セットアップダイアログでキャンセルが押された"},
        {-100, "パラメタが不正あるいはレジストリへの保存に失敗"},
        {-101, "sidが設定されていない"},
        {-102, "sidが64byteを超えている"},
        {-103, "sidが不正"},
        {-111, "dataspecパラメタが不正"},
        {-112, "fromdateパラメタが不正"},
        {-113, "todateパラメタが不正"},
        {-114, "keyパラメタが不正"},
        {-115, "optionパラメタが不正"},
        {-116, "dataspecとoptionの組み合わせが不正"},
        {-201, "JVInitが行われていない"},
        {-202, "前回のJVOpen/JVRTOpenに対してJVCloseが呼ばれていない"},
        {-203, "JVOpenが行われていない"},
        {-211, "レジストリ内容が不正"},
        {-301, "認証エラー"},
        {-302, "サービスキーの有効期限切れ"},
        {-303, "サービスキーが設定されていない"},
        {-304, "JRAレーシングビュアー連携機能認証エラー"},
        {-401, "JV-Link内部エラー"},
        {-402, "ダウンロードしたファイルが異常（サイズ=0）"},
        {-403, "ダウンロードしたファイルが異常（データ内容）"},
        {-411, "サーバエラー（HTTPステータス404NotFound）"},
        {-412, "サーバエラー（HTTPステータス403Forbidden）"},
        {-413, "サーバエラー（HTTPステータス200,403,404以外）"},
        {-421, "サーバエラー（サーバの応答が不正）"},
        {-431, "サーバエラー（サーバアプリケーション内部エラー）"},
        {-501, "セットアップ処理においてCD-ROMが無効"},
        {-502, "ダウンロード失敗"},
        {-503, "ファイルが見つからない"},
        {-504, "サーバメンテナンス中"},
        {-999, "Corvane固有のエラー"},
        {-3, "その他エラー"},
        {5, "その他エラー"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(JVLinkErrorText(code), std::to_string(code) + " （" + text + "）");

    // Listed from the highest code down. The parameter errors -111 to -116, the viewer error -304
    // and -999 are absent: they do not count as fatal.
    const std::vector<int> fatal = {-101, -102, -103, -201, -202, -203, -211, -301, -302, -303, -401,
                                    -402, -403, -411, -412, -413, -421, -431, -501, -502, -503, -504};
    std::vector<int> found;
    // Every number in the range is tried and not only the known codes, so a code that wrongly
    // became fatal would be found as well.
    for (int c = -1100; c <= 10; ++c)
        if (IsJVLinkFatalError(c)) found.push_back(c);
    // The loop collects from the lowest code up, so the result is turned round to match the list
    // above.
    std::sort(found.begin(), found.end(), std::greater<int>());
    EXPECT_EQ(found, fatal);
}

// ---- Slot builders ----

class JVImportParams : public TJVImportFixture {
protected:
    // Gives every item a valid date and time, checked or not, so that a test can spoil a single
    // field and know that this field caused the refusal.
    TKobetsuInput Kobetsu(std::initializer_list<TKobetsuKind> checked, bool optionSetup = false) {
        TKobetsuInput in;
        for (auto& item : in.Items) {
            item.Date = "20240501";
            item.Time = "123000";
        }
        // The enum value serves as the index into Items, so the two must keep the same order.
        for (TKobetsuKind k : checked) in.Items[static_cast<size_t>(k)].Checked = true;
        in.OptionSetup = optionSetup;
        return in;
    }
    // Writes each enabled slot as "index:spec,from,option" and leaves out the others, so one
    // comparison also shows that no slot was left on by mistake.
    std::vector<std::string> Slots() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < 8; ++i) {
            const _ImportPara& p = Engine->ImportParas[i];
            if (p.Enabled)
                out.push_back(std::to_string(i) + ":" + p.DataSpec + "," + p.FromTime + "," + std::to_string(p.Option));
        }
        return out;
    }
};

TEST_F(JVImportParams, NormalModeUsesTheStoredStamps) {
    MakeEngine();
    // The stamps are set after the engine was made, which shows that they are read when the slots
    // are filled.
    Config->RACE = "20240520101010";
    Config->DIFN = "20240521101010";
    Config->BLDN = "20240522101010";
    Config->SLOP = "20240523101010";
    Engine->ImportParas[7].Enabled = true;  // left over from another mode
    EXPECT_EQ(Engine->SetSabunPara(), 0);
    EXPECT_EQ(Slots(), (std::vector<std::string>{"1:RACE,20240520101010,1", "2:DIFN,20240521101010,1",
                                                 "3:BLDN,20240522101010,1", "4:SLOP,20240523101010,1"}));
}

TEST_F(JVImportParams, IndividualAndSetupModes) {
    using K = TKobetsuKind;
    MakeEngine();
    // With the setup option ticked the checked kinds ask for option 3; without it they ask for
    // option 1. The start time is the date and the time joined, 20240501 and 123000.
    EXPECT_EQ(Engine->SetKobetsuPara(Kobetsu({K::RACE, K::SLOP}, true)), 0);
    EXPECT_EQ(Slots(), (std::vector<std::string>{"1:RACE,20240501123000,3", "4:SLOP,20240501123000,3"}));
    // RACE and SLOP are missing from the new list, so each call must first switch off the slots of
    // the call before.
    EXPECT_EQ(Engine->SetKobetsuPara(Kobetsu({K::DIFF, K::BLOD})), 0);
    EXPECT_EQ(Slots(), (std::vector<std::string>{"2:DIFN,20240501123000,1", "3:BLDN,20240501123000,1"}));
    // RCOV uses option 2 whether or not the setup option is ticked.
    for (bool optionSetup : {true, false}) {
        EXPECT_EQ(Engine->SetKobetsuPara(Kobetsu({K::RCOV}, optionSetup)), 0);
        EXPECT_EQ(Slots(), (std::vector<std::string>{"7:RCOV,20240501123000,2"})) << optionSetup;
    }

    TSetupInput setup;
    setup.Year = "2010";
    setup.Month = "4";
    // Race and Slop stay on by default, and setup joins their names into one request in slot 0.
    // The month 4 is padded, so 2010 and 4 become 20100401000000.
    setup.Diff = setup.Blod = false;
    EXPECT_EQ(Engine->SetSetupPara(setup), 0);
    EXPECT_EQ(Slots(), (std::vector<std::string>{"0:RACESLOP,20100401000000,3"}));
    setup.Month = "13";  // the month's range is not checked
    EXPECT_EQ(Engine->SetSetupPara(setup), 0);
    EXPECT_EQ(Engine->ImportParas[0].FromTime, "20101301000000");
    // The accepted calls must not show a message, not even for month 13.
    EXPECT_TRUE(Ui.Boxes.empty());
}

// Each case spoils one thing and expects -900, exactly one warning, and the name of the control to
// which the caller should return the user.
TEST_F(JVImportParams, RefusedInputWarnsAndNamesTheControl) {
    using K = TKobetsuKind;
    MakeEngine();
    TKobetsuInput halfTyped = Kobetsu({K::RACE});
    // Only RACE is ticked, yet the short date of BLOD is refused: the dates of all items are
    // checked, not only those of the ticked ones.
    halfTyped.Items[static_cast<size_t>(K::BLOD)].Date = "202405";  // off, but still checked
    TSetupInput none;
    none.Year = "2010";
    none.Month = "4";
    none.Race = none.Diff = none.Blod = none.Slop = false;
    TSetupInput early;
    // One year below the lowest year accepted, 1986.
    early.Year = "1985";
    early.Month = "4";
    TSetupInput badYear;
    badYear.Year = "20a0";
    badYear.Month = "4";
    TSetupInput badMonth;
    badMonth.Year = "2010";
    badMonth.Month = "x";

    struct TCase {
        std::function<int(std::string*)> Run;
        const char* Text;
        const char* Focus;
    };
    const TCase cases[] = {
        {[&](std::string* f) { return Engine->SetKobetsuPara(Kobetsu({}), f); }, "取得対象データ種別が指定されていません",
         "chkKobetsuRACE"},
        {[&](std::string* f) { return Engine->SetKobetsuPara(halfTyped, f); }, "日付・時刻の指定が不正です",
         "edtKobetsuDateBLOD"},
        {[&](std::string* f) { return Engine->SetSetupPara(none, f); }, "取得対象データ種別が指定されていません",
         "chkSetupRACE"},
        {[&](std::string* f) { return Engine->SetSetupPara(early, f); }, "開始年は1986年以降である必要があります",
         "edtSetupFromYY"},
        {[&](std::string* f) { return Engine->SetSetupPara(badYear, f); }, "開始年の指定が不正です", "edtSetupFromYY"},
        {[&](std::string* f) { return Engine->SetSetupPara(badMonth, f); }, "開始月の指定が不正です", "edtSetupFromMM"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Emptied for each case so that the count of one below belongs to this call alone.
        Ui.Boxes.clear();
        std::string focus;
        EXPECT_EQ(c.Run(&focus), -900);
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, c.Text);
        EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
        EXPECT_EQ(focus, c.Focus);
    }
}

TEST_F(JVImportParams, RefusedInputStartsNothing) {
    MakeEngine();
    TSetupInput early;
    early.Year = "1985";
    early.Month = "1";
    std::string focus;
    // The check comes before anything is shown or paused, so a refusal leaves neither a line nor
    // an event. The focus name is passed on to the caller unchanged.
    EXPECT_EQ(Engine->ExecDownload(TShoriKubun::Setup, TKobetsuInput{}, early, &focus), -900);
    EXPECT_EQ(focus, "edtSetupFromYY");
    EXPECT_TRUE(View.Lines.empty());
    EXPECT_TRUE(View.Events.empty());
}

// ---- Services ----

class JVLinkServices : public TJVImportFixture {};

TEST_F(JVLinkServices, VersionTextAndParentWindow) {
    // The first digit is dropped and the other three are joined with dots, so 1234 becomes 2.3.4.
    const std::pair<const char*, const char*> cases[] = {{"0490", "4.9.0"}, {"1234", "2.3.4"}};
    for (const auto& [version, text] : cases) {
        Settings.Version = version;
        MakeEngine();
        EXPECT_EQ(Engine->GetVersionText(), text);
        EXPECT_EQ(View.Panels[0], std::string("JV-Link : ") + text);
    }
    Settings.Version = "0490";
    Engine = std::make_unique<TJVImport>(&View);
    // The engine is made by hand here because the test needs to pass a window handle of its own.
    Engine->Create(4711);
    EXPECT_EQ(Link->ParentWindow(), 4711);
    Settings.Version = "0199";
    Engine = std::make_unique<TJVImport>(&View);
    Engine->Create(4711);
    // With this older version the handle is not passed on, and the control keeps 0.
    EXPECT_EQ(Link->ParentWindow(), 0);
}

TEST_F(JVLinkServices, CreationStatus) {
    MakeEngine();
    EXPECT_EQ(Engine->GetStatus(), 0);

    Faults.ThrowOp = TLinkOp::Init;  // the control's unidentified error: no report
    MakeEngine();
    EXPECT_EQ(Engine->GetStatus(), -999);
    EXPECT_TRUE(Ui.Boxes.empty());

    // Clears the failure of the Init step first, so that only the failed creation is at work.
    Faults = {};
    Faults.FailCreation = true;
    MakeEngine();
    EXPECT_EQ(Engine->GetStatus(), -1);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_TRUE(LogContains("処理 : " + std::string(JVLinkCaption)));
    // Without a control the services answer with empty text and do not raise.
    EXPECT_EQ(Engine->GetVersionText(), "");
    EXPECT_EQ(Engine->GetSavePath(), "");
}

TEST_F(JVLinkServices, MaintenanceProbe) {
    MakeEngine();
    // The probe hands back the control's code as it is, so -1 here only tells that there was no
    // data.
    EXPECT_EQ(Engine->CheckJVOpen(), -1);  // nothing in the last week
    Link->Faults().OpenCode = -504;
    EXPECT_EQ(Engine->CheckJVOpen(), -504);
    Link->Faults().OpenCode.reset();
    Link->Faults().ThrowOp = TLinkOp::Open;
    // Opens are counted over the life of the control. The two probes above made two, so the third
    // is the next one.
    Link->Faults().ThrowAt = 3;
    // An exception during the probe counts as no maintenance and gives 0; the busy state must be
    // lifted all the same.
    EXPECT_EQ(Engine->CheckJVOpen(), 0);
    EXPECT_EQ(Ui.BusyDepth, 0);
    // The control is usable afterwards.
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 2));
    EXPECT_EQ(Engine->ImportJVData("SLOP", "20240101000000", 1), 0);
}

TEST_F(JVLinkServices, RaceVideos) {
    // The list offers a single race: 24 December 2023, course 06, race 11.
    WriteFileBytes(Replay.Path() / "video.txt", "202312240611\r\n");
    MakeEngine();
    const TDateTime day = EncodeDate(2023, 12, 24);
    EXPECT_EQ(Engine->PlayRacingViewer("06", 11, day, 1), 0);
    // The key is date, course and race followed by a two-digit kind: 01 for a last argument of 1,
    // and 02 for 0.
    EXPECT_EQ(Link->LastKey(), "20231224061101");
    EXPECT_EQ(Engine->PlayRacingViewer("06", 11, day, 0), 0);
    EXPECT_EQ(Link->LastKey(), "20231224061102");
    EXPECT_TRUE(Engine->CheckRacingViewer("06", 11, day));
    // The check asks about the race as a whole, so its key ends with the race number.
    EXPECT_EQ(Link->LastKey(), "202312240611");
    EXPECT_TRUE(Ui.Boxes.empty());

    // A course code of three digits makes the key one digit too long. The control refuses it, and
    // the message lists the values the key was made from.
    EXPECT_EQ(Engine->PlayRacingViewer("006", 11, day, 1), -114);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text,
              "JRAレーシングビュアー連携エラー\r\n\r\n-114 （keyパラメタが不正）\r\n開催日 = 2023/12/24\r\n"
              "競馬場コード = 006\r\nレース番号 = 11");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
    Ui.Boxes.clear();

    // Race 3 is not on the list. The code -1 gets a plain message that the race is not offered,
    // not the error report with its details.
    EXPECT_EQ(Engine->PlayRacingViewer("06", 3, day, 0), -1);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "JRAレーシングビュアーで提供されていないレースです");
    EXPECT_FALSE(Engine->CheckRacingViewer("06", 3, day));

    Ui.Boxes.clear();
    Link->Faults().ThrowOp = TLinkOp::MoviePlay;
    // Four plays were asked for above, including the two that failed, so the fifth is the next
    // one.
    Link->Faults().ThrowAt = 5;  // the next play
    EXPECT_EQ(Engine->PlayRacingViewer("06", 11, day, 1), -999);
    EXPECT_TRUE(LogContains("処理 : FormJVLink - レーシングビュアー再生"));
}

TEST_F(JVLinkServices, SilksAndCoursePictures) {
    MakeEngine();
    ForceDirectories(Config->AppDir + "/FukuImage");
    // An empty description asks for f.bmp, which a failure never deletes.
    WriteFileBytes(ToPath(Config->AppDir + "/FukuImage/f.bmp"), "BM");
    EXPECT_EQ(Engine->MakeFukuImage(""), -1);
    EXPECT_TRUE(FileExists(Config->AppDir + "/FukuImage/f.bmp"));
    // A stale picture of a failed request goes.
    const std::string stale = Config->AppDir + "/FukuImage/" + GetFukuImageFileName("赤");
    // An old picture left in place would pass for the answer to the request that is about to fail.
    WriteFileBytes(ToPath(stale), "BM");
    EXPECT_EQ(Engine->MakeFukuImage("赤"), -1);
    EXPECT_FALSE(FileExists(stale));
    // A delivered one is written.
    ForceDirectories(Replay.Dir() + "silks");
    WriteFileBytes(ToPath(Replay.Dir() + "silks/" + GetFukuImageFileName("赤")), "BMsilks");
    EXPECT_EQ(Engine->MakeFukuImage("赤"), 0);
    EXPECT_EQ(ReadFileBytes(ToPath(stale)), "BMsilks");

    // Filled beforehand to show that a failed request empties the path and does not leave an
    // earlier one standing.
    std::string path = "old", text = "old";
    EXPECT_EQ(Engine->GetCourseImage("05", 2400, EncodeDate(2024, 6, 2), 11, path, text), -1);
    EXPECT_EQ(path, "");
    ForceDirectories(Replay.Dir() + "course");
    ForceDirectories(Config->AppDir + "/CourseImage");
    // The name is made of course 05, distance 2400 and track 11.
    WriteFileBytes(ToPath(Replay.Dir() + "course/05240011.gif"), "GIF89a");
    EXPECT_EQ(Engine->GetCourseImage("05", 2400, EncodeDate(2024, 6, 2), 11, path, text), 0);
    EXPECT_EQ(path, Config->AppDir + "/CourseImage/05240011.gif");
    EXPECT_EQ(ReadFileBytes(ToPath(path)), "GIF89a");
}

}  // namespace
