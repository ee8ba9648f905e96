// Compaction, backup and record deletion on the real schema in a temporary
// application folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>

#include <filesystem>
#include <memory>

#include "../platform/DatabaseTestSupport.h"
#include "AppFixture.h"
#include "app/DataModuleQV.h"
#include "app/FormBackUp.h"
#include "app/FormDelete.h"
#include "app/RightEditQt.h"
#include "platform/TextQt.h"
#include "app/UnitBackUp.h"
#include "app/UnitBusyGuard.h"
#include "app/UnitDBUtility.h"
#include "app/UnitDeleteRecord.h"
#include "app/UnitGeneralFiles.h"
#include "platform/Files.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own set of database files, created from the schema in the configured folder
// and opened through one data module. Tests reach the files through the connections of Dm, and the
// boxes, log and configuration through the base fixture. The destructor body drops the module
// before any of the base fixture's own teardown runs.
class Maintenance : public TAppFixture {
protected:
    Maintenance() {
        CreateMissingDatabases(Config->DbDir, SchemaDir());
        // The data module is constructed while gConfig is null, so its constructor can take
        // nothing from the configuration. The pointer has to be back before SetupDatabase, which
        // opens the files of the folder it is given.
        TConfig* config = gConfig;
        gConfig = nullptr;
        Dm = std::make_unique<TdmdQV>();
        gConfig = config;
        // A constructor cannot use the ASSERT macros, since they return from the function. A
        // failed setup is therefore recorded here and the test body still runs.
        EXPECT_EQ(Dm->SetupDatabase(Config->DbDir), 0);
    }
    ~Maintenance() override { Dm.reset(); }

    // The pointers lead into Dm and are good only as long as it lives. Tests walk this list to
    // prove that each connection is open again after the files were closed for a compaction.
    std::vector<TDatabase*> FileConnections() {
        return {&Dm->conHorse,  &Dm->conRace,         &Dm->conSokuhoRace, &Dm->conMaster, &Dm->conCode,
                &Dm->conRacese, &Dm->conSokuhoRacese, &Dm->conCustom,     &Dm->conTrain,  &Dm->conLCustomyosocomment};
    }
    // The table name is joined into the text because SQL cannot bind an identifier as a parameter.
    // The course code is fixed, so rows differ by day and race number only; the same three columns
    // serve the race and the payout table.
    static void AddRace(TDatabase& db, const char* table, TDateTime day, int raceNo) {
        TStatement st(db, std::string("INSERT INTO \"") + table +
                              "\" (\"開催年月日\", \"競馬場コード\", \"レース番号\") VALUES (:d, '05', :n)");
        st.SetParam("d", day);
        st.SetParam("n", raceNo);
        st.ExecSQL();
    }
    // The horse number is fixed at 1, so a day and race number can be used for one runner.
    static void AddRunner(TDatabase& db, TDateTime day, int raceNo) {
        TStatement st(db,
                      "INSERT INTO \"馬毎レース情報\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\") "
                      "VALUES (:d, '05', :n, 1)");
        st.SetParam("d", day);
        st.SetParam("n", raceNo);
        st.ExecSQL();
    }
    // Centre and time are fixed, so the day and the horse number tell the rows apart. Loops can
    // use their counter as the horse.
    static void AddSlope(TDatabase& db, TDateTime day, int horse) {
        TStatement st(db,
                      "INSERT INTO \"坂路調教\" (\"トレセン区分\", \"調教年月日\", \"調教時刻\", \"血統登録番号\") "
                      "VALUES (0, :d, '0600', :h)");
        st.SetParam("d", day);
        st.SetParam("h", horse);
        st.ExecSQL();
    }
    // The count is copied out before Reset ends the query that holds it.
    static int64_t Rows(TDatabase& db, const char* table) {
        TStatement st(db, std::string("SELECT COUNT(*) FROM \"") + table + "\"");
        st.Step();
        int64_t n = st.GetInt64(0);
        st.Reset();
        return n;
    }
    // Opens the file through a connection of its own, so the count shows what that file holds and
    // not what a connection of Dm sees. This is how a backup copy is examined.
    static int64_t RowsIn(const std::string& path, const char* table) {
        TDatabase db(path);
        db.Open();
        return Rows(db, table);
    }
    // Texts come in the order the boxes appeared. Callers that take back() rely on at least one
    // box having been shown.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }

    // Held by pointer so that the constructor body can decide the moment of creation, between
    // clearing and restoring gConfig.
    std::unique_ptr<TdmdQV> Dm;
};

// ---------------------------------------------------------------------------
// Compaction

TEST_F(Maintenance, LeftoverTemporaryNameIsRemovedByTheNextCompaction) {
    const std::string horse = Config->DbDir + "horse.mdb";
    WriteFileBytes(ToPath(horse + "0"), "leftover");
    // With the name ending in "0" occupied, the next number is offered: the leftover horse.mdb0
    // leads to horse.mdb1.
    EXPECT_EQ(CompactTempName(horse), horse + "1");

    // The file is about to be replaced, so the connection is closed around the compaction and
    // opened again to read the new file.
    Dm->conHorse.Close();
    EXPECT_EQ(CompactDatabaseFile(horse), 0);
    // The leftover went first, so the compaction took "0" again and removed it.
    EXPECT_FALSE(fs::exists(ToPath(horse + "0")));
    EXPECT_FALSE(fs::exists(ToPath(horse + "1")));
    Dm->conHorse.Open();
    // The schema brings no rows, so zero is the right count. The point is that the query succeeds,
    // which needs the table to have survived the compaction.
    EXPECT_EQ(Rows(Dm->conHorse, "競走馬マスタ"), 0);
}

TEST_F(Maintenance, LeftoversOfAStoppedCompactionGoAtTheNextCompactionBackUpOrStart) {
    const std::string dir = Config->DbDir;
    const std::string race = dir + "race.mdb";
    for (int i = 1; i <= 3; ++i) AddRace(Dm->conRace, "レース詳細", EncodeDate(2024, 5, 26), i);
    // Moves the committed rows out of the journal into race.mdb itself before the test starts
    // working with the file.
    Dm->conRace.Checkpoint();
    Config->Save();  // the backup copies it
    // What a compaction killed at its steps leaves: the compacted copy with
    // its journal, and the copy being put in place.
    const std::vector<std::string> leftovers = {"race.mdb0", "race.mdb0-journal", "race.mdb.copying",
                                                "race.mdb.copying-journal", "horse.mdb12", "train.mdb1-wal"};
    // Names the program never makes stay, whatever they hold.
    const std::vector<std::string> others = {"race.mdb.bak", "race.mdb01", "race.mdb1.txt", "myrace.mdb0",
                                             "race.mdbx", "race.mdb0-journal.old", "race.mdb.copying2", "notes.txt"};
    // Three separate occasions have to clear the same leftovers, so the whole set is laid out
    // afresh for each one.
    enum class TRun { Compaction, BackUp, Start };
    for (TRun run : {TRun::Compaction, TRun::BackUp, TRun::Start}) {
        SCOPED_TRACE(static_cast<int>(run));
        // Emptied in each pass, or a line logged by an earlier run would satisfy the search for
        // the .copying name further down.
        Log->Lines.clear();
        // Here race.mdb0 is a real compacted copy, as a stopped run would leave it, so the loop
        // below skips that name and fills the others with plain text.
        VacuumDatabaseFile(race, race + "0");
        for (const std::string& name : leftovers)
            if (name != "race.mdb0") WriteFileBytes(ToPath(dir + name), "left by a killed run");
        for (const std::string& name : others) WriteFileBytes(ToPath(dir + name), "the user's");
        // A folder whose name fits the numbered pattern. The clean-up may remove files only, so it
        // has to be there afterwards.
        fs::create_directories(ToPath(dir + "race.mdb2"));

        TTempDir target;
        switch (run) {
            // No compaction function is passed, so the built-in one works on the real files.
            case TRun::Compaction: EXPECT_EQ(ExecCompactDB(*Dm, dir, {}), 0); break;
            case TRun::BackUp: {
                TBackUp b;
                EXPECT_EQ(b.Run(dir, ExcludeTrailingPathDelimiter(target.Dir()), Config->IniFileName(), {}), 0);
                break;
            }
            // The start of the program is repeated by setting up the same module on the same
            // folder a second time.
            case TRun::Start: EXPECT_EQ(Dm->SetupDatabase(dir), 0); break;
        }
        // The two lists together mark the boundary. A database name followed by a number or by
        // .copying goes, also with a -journal or -wal ending: horse.mdb12 is removed. A leading
        // zero (race.mdb01), a further ending (race.mdb1.txt) or a longer database name
        // (myrace.mdb0) makes it a foreign file.
        for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(ToPath(dir + name))) << name;
        for (const std::string& name : others) EXPECT_EQ(ReadFileBytes(ToPath(dir + name)), "the user's") << name;
        EXPECT_TRUE(fs::is_directory(ToPath(dir + "race.mdb2")));
        // The old race.mdb0 must not push a run on to the next number and leave that file behind.
        EXPECT_FALSE(fs::exists(ToPath(race + "1")));
        EXPECT_EQ(Rows(Dm->conRace, "レース詳細"), 3);
        bool logged = false;
        // One line with the full path of the .copying file is enough; the wording around it is
        // left open.
        for (const std::string& line : Log->Lines) logged = logged || line.find(race + ".copying") != std::string::npos;
        EXPECT_TRUE(logged);
        fs::remove(ToPath(dir + "race.mdb2"));
    }
}

TEST_F(Maintenance, CompactionShrinksTheFileAndKeepsItsRows) {
    // Deleting rows only marks their pages as free, and the file keeps its size until it is
    // compacted. Of 300 rows the delete leaves horses 1 to 10, which gives the later size check
    // plenty to win back.
    for (int i = 1; i <= 300; ++i) AddSlope(Dm->conTrain, EncodeDate(2020, 1, 1), i);
    Dm->conTrain.ExecSQL("DELETE FROM \"坂路調教\" WHERE \"血統登録番号\" > 10");
    // The size is measured on the main file, so the inserted rows must first be moved there from
    // the journal. Otherwise the size before could be too small to compare with.
    Dm->conTrain.Checkpoint();
    const std::string train = Config->DbDir + "train.mdb";
    const auto before = fs::file_size(ToPath(train));

    TCompactProgress progress;
    int shown = 0, closed = 0;
    progress.Show = [&] { ++shown; };
    progress.Close = [&] { ++closed; };
    EXPECT_EQ(ExecCompactDB(*Dm, Config->DbDir, progress), 0);

    EXPECT_LT(fs::file_size(ToPath(train)), before);
    EXPECT_EQ(Rows(Dm->conTrain, "坂路調教"), 10);
    for (TDatabase* db : FileConnections()) EXPECT_TRUE(db->Connected()) << db->FileName();
    EXPECT_EQ(shown, 1);
    // Close may be called more than once in a run, while Show is expected exactly once. A progress
    // window behind these callbacks has to bear a repeated Close.
    EXPECT_GE(closed, 1);
    EXPECT_EQ(Ui.BusyDepth, 0);
    EXPECT_EQ(BoxTexts().back(), "データベースの最適化を完了しました");
    EXPECT_FALSE(DatabaseBusy());
}

TEST_F(Maintenance, FailureAtOneFileStopsThereAndReopensEverything) {
    const auto& names = DatabaseFileNames();
    // The failure is placed at the first file, in the middle and further back. For k = 0 nothing
    // has been compacted before it; k = 7 needs at least eight file names.
    for (int k : {0, 3, 7}) {
        SCOPED_TRACE(k);
        Ui.Boxes.clear();
        std::vector<std::string> compacted;
        std::vector<std::string> later;
        // Keeps the bytes of the files behind the failing one. File i is stored at index i - k -
        // 1, so for k = 3 names[4] is later[0]; the comparison after the run uses the same
        // formula.
        for (size_t i = static_cast<size_t>(k) + 1; i < names.size(); ++i)
            later.push_back(ReadFileBytes(ToPath(Config->DbDir + names[i])));
        // Takes the place of the compaction step. It checks at each call that the databases are
        // closed, fails for file k with a code that ExecCompactDB must hand on, and really
        // compacts the others.
        auto compact = [&](const std::string& path) {
            EXPECT_TRUE(DatabaseClosed());
            if (path == Config->DbDir + names[static_cast<size_t>(k)]) return -900;
            compacted.push_back(path);
            return CompactDatabaseFile(path);
        };
        EXPECT_EQ(ExecCompactDB(*Dm, Config->DbDir, TCompactProgress{}, compact), -900);

        // Fatal, because the loop below indexes this list up to k - 1.
        ASSERT_EQ(compacted.size(), static_cast<size_t>(k));
        for (int i = 0; i < k; ++i) EXPECT_EQ(compacted[static_cast<size_t>(i)], Config->DbDir + names[static_cast<size_t>(i)]);
        for (size_t i = static_cast<size_t>(k) + 1; i < names.size(); ++i)
            EXPECT_EQ(ReadFileBytes(ToPath(Config->DbDir + names[i])), later[i - static_cast<size_t>(k) - 1]) << names[i];
        for (TDatabase* db : FileConnections()) EXPECT_TRUE(db->Connected()) << db->FileName();
        // The last box names the file that failed with its full path, so the user can tell which
        // database to look at.
        EXPECT_EQ(BoxTexts().back(),
                  "データベースの最適化に失敗しました\r\n\r\nデータベース : " + Config->DbDir + names[static_cast<size_t>(k)]);
        EXPECT_EQ(Ui.BusyDepth, 0);
        EXPECT_FALSE(DatabaseClosed());
    }
}

TEST_F(Maintenance, CompactionIsRefusedWhileOtherWorkHoldsTheDatabases) {
    TBusyGuard import(BusyWork::Import);
    int calls = 0;
    // The comma expression counts the call and reports success, so the -900 can come only from the
    // refusal. A count of zero then proves that the refusal comes before the first file.
    EXPECT_EQ(ExecCompactDB(*Dm, Config->DbDir, TCompactProgress{}, [&](const std::string&) { return ++calls, 0; }), -900);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(BoxTexts().back(), "データインポートの実行中です。\r\n終了してから実行して下さい。");
    EXPECT_TRUE(Dm->conRace.Connected());
    // The refused attempt must leave the mark of the running work alone; the guard above still
    // owns it.
    EXPECT_EQ(BusyWorkName(), "データインポート");
}

TEST_F(Maintenance, DeclinedCompactionTouchesNothing) {
    // This answers the confirmation that comes before the work. The other compaction tests queue
    // nothing, and the scripted UI then lets the run go on.
    Ui.Answers.push_back(TMsgResult::No);
    int calls = 0;
    EXPECT_EQ(ExecCompactDB(*Dm, Config->DbDir, TCompactProgress{}, [&](const std::string&) { return ++calls, 0; }), -900);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Dm->conRace.Connected());
}

// ---------------------------------------------------------------------------
// Backup

TEST_F(Maintenance, BackUpTargetSpaceRule) {
    TBackUp b;
    // Set by hand instead of measured with GetDbFileSizes, so that the limit below is an exact
    // number.
    b.Total = 1000000;
    TTempDir target;
    const std::string folder = ExcludeTrailingPathDelimiter(target.Dir());
    // A complete earlier backup of 400,000 bytes is already there.
    WriteFileBytes(target.Path() / "race.mdb", std::string(400000, 'x'));
    // The total plus a reserve of 500,000,000 bytes, less what the earlier backup occupies, as
    // those files are overwritten. That makes 500,600,000: one byte less is refused, exactly that
    // much is accepted.
    const int64_t needed = 1000000 + 500000000 - 400000;
    struct TRow {
        int64_t Free;
        int Result;
        const char* Box;
    } rows[] = {
        {-1, -900, "ドライブには空き容量がありません"},
        {needed - 1, -900, "指定されたドライブの容量が足りない為、バックアップ出来ません"},
        {needed, 0, nullptr},
    };
    for (const TRow& r : rows) {
        Ui.Boxes.clear();
        b.FreeSpaceOf = [&](const std::string&) { return r.Free; };
        EXPECT_EQ(b.CheckBackUpTarget(folder), r.Result) << r.Free;
        // A null Box stands for a row that passes, where no box at all may appear.
        if (r.Box) {
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_NE(Ui.Boxes[0].Text.find(r.Box), std::string::npos);
        } else {
            EXPECT_TRUE(Ui.Boxes.empty());
        }
    }
}

TEST_F(Maintenance, MissingBackUpFolderIsCreatedOnlyWhenTheUserAgrees) {
    TBackUp b;
    // Far more than any space rule can ask for, so the outcome depends on the user's answer alone.
    b.FreeSpaceOf = [](const std::string&) { return int64_t{1} << 40; };
    TTempDir target;
    // Two levels are missing, so agreeing has to create the parent folder as well.
    const std::string folder = target.Dir() + "a/b";
    // The answers are used up in order: the first check gets No, returns -901 and creates nothing,
    // the second gets Yes and returns 0.
    Ui.Answers = {TMsgResult::No, TMsgResult::Yes};
    EXPECT_EQ(b.CheckBackUpTarget(folder), -901);
    EXPECT_FALSE(DirectoryExists(folder));
    EXPECT_EQ(b.CheckBackUpTarget(folder), 0);
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_EQ(Ui.Boxes[0].Text, "ディレクトリ " + folder + "\r\nは存在しません。\r\n新しく作成しますか？");
}

TEST_F(Maintenance, BackUpFolderTextLosesOneTrailingSeparator) {
    EXPECT_EQ(BackUpDirOfText("/home/u/backup/"), "/home/u/backup");
    EXPECT_EQ(BackUpDirOfText("/home/u/backup"), "/home/u/backup");
}

TEST_F(Maintenance, BackUpOfADatabaseBeingWrittenStaysValid) {
    for (int i = 1; i <= 5; ++i) AddRace(Dm->conRace, "レース詳細", EncodeDate(2024, 5, 26), i);
    // Committed rows still in the journal, and a writer in the middle of its transaction.
    Dm->conRace.BeginTrans();
    // This sixth row stays uncommitted during the whole backup, because the rollback comes only
    // after Run. The copy must therefore hold five rows.
    AddRace(Dm->conRace, "レース詳細", EncodeDate(2024, 6, 1), 1);

    Config->Save();
    TBackUp b;
    // Fills Total, from which the bar maximum follows in units of 1000 bytes; 2,500,999 bytes
    // would give 2500.
    b.GetDbFileSizes(Config->DbDir);
    EXPECT_GT(b.Total, 0);
    EXPECT_EQ(b.BarMax(), static_cast<int>(b.Total / 1000));
    TTempDir target;
    std::vector<int> shown;
    EXPECT_EQ(b.Run(Config->DbDir, ExcludeTrailingPathDelimiter(target.Dir()), Config->IniFileName(),
                    [&](int n) { shown.push_back(n); }),
              0);
    Dm->conRace.RollbackTrans();

    EXPECT_EQ(RowsIn(target.Dir() + "race.mdb", "レース詳細"), 5);
    // The callback receives 0 to 7 in rising order and then kAllCopied as the closing signal, each
    // once.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, TBackUp::kAllCopied}));
    EXPECT_EQ(BoxTexts().back(), "バックアップが完了しました");
    EXPECT_TRUE(IsSameFile(target.Dir() + "qvvalmor.ini", Config->IniFileName()));
}

TEST_F(Maintenance, FailedCopyIsReportedWithItsFileAndNeverAsDone) {
    const std::string master = Config->DbDir + "master.mdb";
    // The connection is closed before its file is removed. The source of one copy is then missing,
    // which makes the run fail partway.
    Dm->conMaster.Close();
    fs::remove(ToPath(master));
    TBackUp b;
    TTempDir target;
    // Keeps the error out of the boxes; the name of the failed file is looked for in the log lines
    // instead.
    Log->ShowDialog = false;
    EXPECT_EQ(b.Run(Config->DbDir, ExcludeTrailingPathDelimiter(target.Dir()), Config->IniFileName(), {}), -999);
    for (const std::string& text : BoxTexts()) EXPECT_NE(text, "バックアップが完了しました");
    bool named = false;
    for (const std::string& line : Log->Lines) named = named || line.find(master) != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(FileExists(target.Dir() + "horse.mdb"));  // files copied before stay
}

TEST_F(Maintenance, CancelStopsBeforeTheNextFile) {
    TBackUp b;
    // Set before the call and still effective, so Run does not clear the flag when it starts.
    // Whoever reuses a TBackUp after a cancel has to reset it.
    b.Canceled = true;
    TTempDir target;
    EXPECT_EQ(b.Run(Config->DbDir, ExcludeTrailingPathDelimiter(target.Dir()), Config->IniFileName(), {}), -901);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"処理を中止します"});
    EXPECT_FALSE(FileExists(target.Dir() + "horse.mdb"));
}

// ---------------------------------------------------------------------------
// Record deletion: checks

TEST_F(Maintenance, DeletionDateRange) {
    // The braces fill the two targets, then start year, month and day, then end year, month and
    // day. Blank or "*" leaves a part open. A start is filled up with the first month or day, an
    // end with the last: end 2010/2 becomes 28 February 2010. A fully open range runs from year 1
    // to the end of 2099.
    struct TRow {
        TDeleteInput In;
        TDateTime Start, End;
    } rows[] = {
        {{true, true, "", "", "", "", "", ""}, EncodeDate(1, 1, 1), EncodeDate(2099, 12, 31)},
        {{true, true, "2010", "", "", "2010", "2", ""}, EncodeDate(2010, 1, 1), EncodeDate(2010, 2, 28)},
        {{true, true, "2012", "2", "", "*", "*", "*"}, EncodeDate(2012, 2, 1), EncodeDate(2099, 12, 31)},
        {{true, true, "2012", "2", "29", "2012", "2", "29"}, EncodeDate(2012, 2, 29), EncodeDate(2012, 2, 29)},
    };
    for (const TRow& r : rows) {
        std::string focus;
        TDateTime start, end;
        EXPECT_EQ(CheckDeleteInput(r.In, focus, start, end), 0) << r.In.YY1 << "/" << r.In.MM2;
        EXPECT_EQ(start, r.Start);
        EXPECT_EQ(end, r.End);
    }
}

TEST_F(Maintenance, DeletionChecksInTheirOrder) {
    // Several rows carry two faults, and the earlier check has to win. The first has year "x" but
    // is told that no target is chosen. A month of 13 passes the check of the single field and
    // fails only when the whole date is formed, with the start date judged before the end date.
    struct TRow {
        TDeleteInput In;
        const char* Message;
        const char* Focus;
    } rows[] = {
        {{false, false, "x", "", "", "", "", ""}, "削除対象を選択して下さい", "chkRace"},
        {{true, false, "0", "x", "", "", "", ""}, "年を正しく指定して下さい", "edtYY1"},
        {{false, true, "", "13x", "", "", "", ""}, "月を正しく指定して下さい", "edtMM1"},
        {{true, true, "", "3", "x", "", "", ""}, "月を指定する場合は年の指定も必要です", "edtYY1"},
        {{true, true, "2010", "3", "0", "", "", ""}, "日を正しく指定して下さい", "edtDD1"},
        {{true, true, "", "", "5", "", "", ""}, "日を指定する場合は年の指定も必要です", "edtYY1"},
        {{true, true, "2010", "", "5", "", "", ""}, "日を指定する場合は月の指定も必要です", "edtMM1"},
        {{true, true, "2010", "", "", "0", "", ""}, "年を正しく指定して下さい", "edtYY2"},
        {{true, true, "2010", "", "", "2011", "a", ""}, "月を正しく指定して下さい", "edtMM2"},
        {{true, true, "2010", "", "", "", "4", ""}, "月を指定する場合は年の指定も必要です", "edtYY2"},
        {{true, true, "2010", "", "", "2011", "4", "0"}, "日を正しく指定して下さい", "edtDD2"},
        {{true, true, "2010", "", "", "", "", "4"}, "日を指定する場合は年の指定も必要です", "edtYY2"},
        {{true, true, "2010", "", "", "2011", "", "4"}, "日を指定する場合は月の指定も必要です", "edtMM2"},
        {{true, true, "2010", "2", "30", "2011", "13", ""}, "日付の値が不正です", "edtYY1"},
        {{true, true, "2010", "2", "", "2011", "13", ""}, "日付の値が不正です", "edtYY2"},
        {{true, true, "2011", "", "", "2010", "", ""}, "開始日付が終了日付より後になっています", "edtYY1"},
    };
    for (const TRow& r : rows) {
        Ui.Boxes.clear();
        std::string focus;
        // Left unset, since after a refusal nothing reads them.
        TDateTime start, end;
        EXPECT_EQ(CheckDeleteInput(r.In, focus, start, end), -900) << r.Message;
        ASSERT_EQ(Ui.Boxes.size(), 1u) << r.Message;
        EXPECT_EQ(Ui.Boxes[0].Text, r.Message);
        EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
        EXPECT_EQ(focus, r.Focus) << r.Message;
    }
    // The last question: only Yes goes on.
    Ui.Boxes.clear();
    Ui.Answers.push_back(TMsgResult::No);
    std::string focus;
    TDateTime start, end;
    // The default input passes all field checks and gets as far as the confirmation, so the
    // refusal here comes from the queued No.
    EXPECT_EQ(CheckDeleteInput(TDeleteInput{}, focus, start, end), -900);
    EXPECT_EQ(Ui.Boxes.at(0).Text, "削除すると元に戻す事はできません。\r\n本当に削除してもよろしいですか?");
}

// ---------------------------------------------------------------------------
// Record deletion: statements

// Cancels when the pump count reaches a mark, as a click on Cancel would.
class TCancellingUi : public TScriptedUi {
public:
    TRecordDeleter* Deleter = nullptr;
    // No pump count equals -1, so nothing is cancelled unless a test sets a mark.
    int CancelAtPump = -1;
    // The base runs first, so the mark is compared with the count as it stands after this pump.
    // The test for equality sets the flag at that one pump and not again later.
    void ProcessMessages() override {
        TScriptedUi::ProcessMessages();
        if (Deleter && Pumps == CancelAtPump) Deleter->Canceled = true;
    }
};

// Fills the four tables with one row each on 10 January, February and March 2010. The default
// range ends on 28 February, so a deletion takes two rows of a table and leaves one. Boxes and
// answers go through Cancelling here, not through Ui.
class MaintenanceDelete : public Maintenance {
protected:
    MaintenanceDelete() {
        for (int m = 1; m <= 3; ++m) {
            TDateTime day = EncodeDate(2010, m, 10);
            AddRace(Dm->conRace, "レース詳細", day, 1);
            AddRace(Dm->conRace, "払戻", day, 1);
            AddRunner(Dm->conRacese, day, 1);
            AddSlope(Dm->conTrain, day, m);
        }
        SetUiServices(&Cancelling);
    }
    // Cancelling is a member and is destroyed after this body, so the global service must point to
    // Ui again before that.
    ~MaintenanceDelete() override { SetUiServices(&Ui); }
    // Created on first use and then shared, so a changed date range stays for later calls. Only
    // this call connects Cancelling to the deleter; a cancel mark has no effect before it.
    TRecordDeleter& Deleter() {
        if (!deleter_) {
            deleter_ = std::make_unique<TRecordDeleter>(Dm->conRace, Dm->conRacese, Dm->conTrain);
            deleter_->StartDate = EncodeDate(2010, 1, 1);
            deleter_->EndDate = EncodeDate(2010, 2, 28);
            deleter_->SetBarMax = [this](int n) { BarMax = n; };
            deleter_->SetBarPos = [this](int n) { BarTrail.push_back(n); };
            Cancelling.Deleter = deleter_.get();
        }
        return *deleter_;
    }
    TCancellingUi Cancelling;
    int BarMax = -1;
    std::vector<int> BarTrail;
    std::unique_ptr<TRecordDeleter> deleter_;
};

TEST_F(MaintenanceDelete, BarMaximaAndRowsDeletedWithinTheRange) {
    // The rows run one after another on the same data. The bar counts statements and not deleted
    // rows: the last row finds nothing left in its range and still peaks at 4, the 3 of the races
    // plus the 1 of the slope training. The maxima add up likewise, 8 + 1 = 9.
    struct TRow {
        bool Race, Hanro;
        int Max, Peak;
        int64_t Races, Slopes;
    } rows[] = {{true, false, 8, 3, 1, 3}, {false, true, 1, 1, 1, 1}, {true, true, 9, 4, 1, 1}};
    for (const TRow& r : rows) {
        BarTrail.clear();
        EXPECT_TRUE(Deleter().ExecDelete(r.Race, r.Hanro));
        EXPECT_EQ(BarMax, r.Max);
        // Fatal, because the next check reads the entry before the last: the peak stands there,
        // followed by the reset to 0.
        ASSERT_GE(BarTrail.size(), 2u);
        EXPECT_EQ(BarTrail[BarTrail.size() - 2], r.Peak);
        EXPECT_EQ(BarTrail.back(), 0);
        EXPECT_EQ(Rows(Dm->conRace, "レース詳細"), r.Races);
        EXPECT_EQ(Rows(Dm->conRace, "払戻"), r.Races);
        EXPECT_EQ(Rows(Dm->conRacese, "馬毎レース情報"), r.Races);
        EXPECT_EQ(Rows(Dm->conTrain, "坂路調教"), r.Slopes);
        EXPECT_EQ(Cancelling.Boxes.back().Text, "レコード削除を完了しました");
    }
}

TEST_F(MaintenanceDelete, WholeRangeReachesEveryRow) {
    Deleter().StartDate = EncodeDate(1, 1, 1);
    Deleter().EndDate = EncodeDate(2099, 12, 31);
    // A row on the very last day of the range, which is deleted only if the end date itself is
    // included.
    AddSlope(Dm->conTrain, EncodeDate(2099, 12, 31), 9);
    EXPECT_TRUE(Deleter().ExecDelete(true, true));
    for (auto [db, table] : {std::pair{&Dm->conRace, "レース詳細"}, std::pair{&Dm->conRace, "払戻"},
                             std::pair{&Dm->conRacese, "馬毎レース情報"}, std::pair{&Dm->conTrain, "坂路調教"}})
        EXPECT_EQ(Rows(*db, table), 0) << table;
}

TEST_F(MaintenanceDelete, CancelAfterTheFirstDeletionKeepsWhatWasDeleted) {
    Cancelling.CancelAtPump = 2;  // the pump before the second statement
    EXPECT_FALSE(Deleter().ExecDelete(true, true));
    // The first statement has already taken two of three races and is not undone, while the tables
    // of the later statements keep all their rows.
    EXPECT_EQ(Rows(Dm->conRace, "レース詳細"), 1);
    EXPECT_EQ(Rows(Dm->conRacese, "馬毎レース情報"), 3);
    EXPECT_EQ(Rows(Dm->conRace, "払戻"), 3);
    EXPECT_EQ(Rows(Dm->conTrain, "坂路調教"), 3);
    ASSERT_EQ(Cancelling.Boxes.size(), 1u);
    EXPECT_EQ(Cancelling.Boxes[0].Text, "キャンセルされました");
    EXPECT_EQ(BarTrail.back(), 0);
}

// ---------------------------------------------------------------------------
// The two dialogs

void Type(QWidget* w, const QString& keys) {
    // The key code is 0, so the receiver can judge a character only by the text of the event.
    // sendEvent returns after the widget has handled it, which keeps the order of the keys.
    for (QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
    // Each call ends with this backspace, so the field loses its last accepted character: typing
    // "25" leaves "2".
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(w, &back);
}

TEST_F(MaintenanceDelete, DialogKeepsItsChoicesOnlyWhenClosedWithItsButton) {
    // The dialog finds the databases through this global. It is cleared at the end of the test,
    // before the fixture destroys the module it points to.
    dmdQV = Dm.get();
    Config->DeleteHanro = false;
    Config->DeleteYY1 = "2010";
    {
        TfrmDelete f;
        EXPECT_TRUE(f.chkRace->isChecked());
        EXPECT_FALSE(f.chkHanro->isChecked());
        EXPECT_EQ(QStringToCp932(f.edtYY1->text()), "2010");
        EXPECT_EQ(f.edtYY1->maxLength(), 4);
        EXPECT_EQ(f.edtMM2->maxLength(), 2);
        f.edtMM2->clear();
        Type(f.edtMM2, QStringLiteral("a2-x"));  // digits pass, the backspace takes the last one back
        EXPECT_EQ(f.edtMM2->text(), QString());
        Type(f.edtMM2, QStringLiteral("25"));
        EXPECT_EQ(f.edtMM2->text(), QStringLiteral("2"));
        f.edtYY2->setText(QStringLiteral("2010"));

        // With end year 2010 and end month 2 the range closes on 28 February, leaving one race.
        // The slope training is not ticked, so its three rows stay.
        Cancelling.Answers.push_back(TMsgResult::Yes);
        f.btnExecuteClick();
        EXPECT_EQ(f.prbBar->maximum(), 8);
        EXPECT_TRUE(f.btnExecute->isEnabled());
        EXPECT_TRUE(f.btnClose->isEnabled());
        EXPECT_EQ(Rows(Dm->conRace, "レース詳細"), 1);
        EXPECT_EQ(Rows(Dm->conTrain, "坂路調教"), 3);
        EXPECT_EQ(Cancelling.Boxes.back().Text, "レコード削除を完了しました");

        // Changed after the deletion, so only the close button can have stored it. The
        // configuration read afresh below proves that it reached the file.
        f.chkHanro->setChecked(true);
        f.btnCloseClick();
    }
    EXPECT_TRUE(Logged("[レコード削除] 「実行」ボタン"));
    EXPECT_TRUE(Logged("[レコード削除] 「閉じる」ボタン"));
    TConfig reread;
    reread.Load();
    EXPECT_TRUE(reread.DeleteHanro);
    EXPECT_EQ(reread.DeleteMM2, "2");
    EXPECT_EQ(reread.DeleteYY2, "2010");
    dmdQV = nullptr;
}

TEST_F(Maintenance, BackUpDialogStoresTheFolderAndCopiesEveryFile) {
    TTempDir target;
    {
        TfrmBackUp f;
        EXPECT_EQ(QStringToCp932(f.edtBackUpDir->text()), Config->BackUpDir);
        EXPECT_EQ(f.prbProgress->maximum(), f.BackUp.BarMax());
        // The text ends in a separator, which leaving the field has to remove before the folder
        // goes into the configuration.
        f.edtBackUpDir->setText(Cp932ToQString(target.Dir()));
        f.edtBackUpDirExit();
        EXPECT_EQ(Config->BackUpDir, ExcludeTrailingPathDelimiter(target.Dir()));
        // Replaces the query of the real drive, so the test does not depend on the space free on
        // the machine.
        f.BackUp.FreeSpaceOf = [](const std::string&) { return int64_t{1} << 40; };
        Ui.Answers.push_back(TMsgResult::Yes);
        f.btnStartClick();
        EXPECT_EQ(BoxTexts().back(), "バックアップが完了しました");
        EXPECT_EQ(f.prbProgress->value(), 0);
        EXPECT_TRUE(f.btnStart->isEnabled());
        EXPECT_TRUE(f.btnClose->isEnabled());
        EXPECT_FALSE(DatabaseBusy());
    }
    for (const std::string& name : DatabaseFileNames()) EXPECT_TRUE(FileExists(target.Dir() + name)) << name;
    TConfig reread;
    reread.Load();
    EXPECT_EQ(reread.BackUpDir, ExcludeTrailingPathDelimiter(target.Dir()));
}

}  // namespace
