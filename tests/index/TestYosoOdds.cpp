/*
 * Runs the import of predicted odds from the download to the day files, mostly through TYosoOdds
 * without a window and at the end through the forms. A start requests six numbered files from the
 * loopback server, and only when that stage is through are the received records stored into one
 * file per day and kind. The callbacks set by Make collect log lines, notices and reconnects in
 * the fixture, and the tests compare them to see how far a run got. Cancels are issued from inside
 * these callbacks, because btnStartClick returns only when the run is over. Refusal or cancel
 * during the downloads prevents the import and the broadcast.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "GaibuSisuTestSupport.h"
#include "app/DataModuleQV.h"
#include "app/UnitBusyGuard.h"
#include "app/UnitGeneralFiles.h"
#include "index/ClassYosoOdds.h"
#include "index/FormYosoOddsNV.h"
#include "platform/Cp932.h"
#include "platform/DatabaseFiles.h"
#include "platform/RecordBuilder.h"
#include "platform/TextQt.h"

namespace {

// Log lines are compared as whole Cp932 strings, so spacing and punctuation matter; texts read
// from the widgets are converted with QStringToCp932 first.
const char* const kWait = "*** 現在ダウンロード中です。暫くお待ち下さい ***";
const char* const kEnd = "*** ダウンロード終了 ***";
const char* const kNoData = "新しいデータはありません";
const char* const kAborted = "*** 処理を中止しました ***";

// An odds record of a kind with its creation date, race day, course and race.
std::string Odds(const char* id, const char* created, const char* day, const char* course, int race) {
    return TRecordBuilder(id).Head('1', created).RaceKey(day, course, 1, 1, race).Set(28, "06011000").Str();
}

// Records are joined as they are, with nothing put between them.
std::string Body(const std::vector<std::string>& records) {
    std::string s;
    for (const std::string& r : records) s += r;
    return s;
}

class YosoOdds : public TGaibuSisuFixture {
protected:
    YosoOdds() {
        // The clock stands on the evening before the first race day used below, the same date as
        // the records' creation date. The extension is set by hand because these tests do not call
        // GetDataServerUrl.
        FixedClock.Current = EncodeDateTime(2024, 5, 31, 20, 0, 0);
        gDataFileExt = ".TXT";
    }
    ~YosoOdds() override { gDataFileExt.clear(); }

    // The callbacks capture the fixture, so the returned object must not outlive it; the tests
    // hold it in a local variable. Reconnect is replaced by a counter, which lets the import run
    // without a data module. A test that needs another reaction overwrites the callback after this
    // call and then has to collect the lines itself.
    std::unique_ptr<TYosoOdds> Make(TOddsSource source = TOddsSource::JRA) {
        auto logic = std::make_unique<TYosoOdds>(source);
        logic->View.AddLine = [this](const std::string& line) { Lines.push_back(line); };
        logic->View.ShowNotice = [this](const std::string& caption, const std::string& message) {
            Notices.push_back(caption + "/" + message);
        };
        logic->Reconnect = [this] { ++Reconnects; };
        return logic;
    }
    // The number is the one in the file name: 1 to 6 for JRA, 101 to 106 for NAR. Numbers without
    // a route are files the server does not have.
    void Serve(int n, const std::vector<std::string>& records) {
        Server.Route("/ozz/ozz" + std::to_string(n) + ".TXT", {200, {}, Body(records)});
    }
    // For JRA, O1 and 20240601 this is JRA/O1/2024/0601.DAT below the database folder.
    std::string DayFile(const std::string& source, const std::string& kind, const std::string& ymd) const {
        return Config->DbDir + source + "/" + kind + "/" + ymd.substr(0, 4) + "/" + ymd.substr(4) + ".DAT";
    }
    // An unreadable or absent file also counts as 0 lines.
    size_t DayLines(const std::string& path) const {
        std::string bytes;
        return ReadFileBytes(path, bytes) ? SplitLines(bytes).size() : 0;
    }
    bool Shown(const std::string& line) const { return std::find(Lines.begin(), Lines.end(), line) != Lines.end(); }

    std::vector<std::string> Lines;
    std::vector<std::string> Notices;
    int Reconnects = 0;
};

}  // namespace

TEST_F(YosoOdds, NoFileOnTheServerStillEndsWithTheBroadcast) {
    auto logic = Make();
    logic->btnStartClick();
    EXPECT_EQ(Lines, (std::vector<std::string>{kWait, kEnd, "", kNoData}));
    EXPECT_EQ(Broadcasts, 1);
    EXPECT_TRUE(Ui.Boxes.empty());
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].Path, "/ozz/ozz1.TXT");
    EXPECT_EQ(requests[5].Path, "/ozz/ozz6.TXT");
    // The requests carry no account and the predicted-odds client's own headers.
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[0].Header("Accept"), "text/html, */*");
    EXPECT_TRUE(Logged("[QV☆Valmor!中央競馬予想オッズデータのインポート] インポート処理開始"));
    // The run must also give up its busy mark, or later work would be refused.
    EXPECT_FALSE(logic->Running());
    EXPECT_EQ(BusyWorkName(), "");
}

// Stored, then refused as not newer than what the day files hold.
TEST_F(YosoOdds, RecordsAreStoredOnceAndThenRefused) {
    // Two races of one day share a day file, hence 2 lines there and 1 in the O2 file, 3 records
    // in total. Race 11 comes before race 1, so the input need not be in race order.
    Serve(1, {Odds("O1", "20240531", "20240601", "05", 11), Odds("O1", "20240531", "20240601", "05", 1)});
    Serve(2, {Odds("O2", "20240531", "20240602", "08", 3)});
    auto logic = Make();
    logic->btnStartClick();
    EXPECT_EQ(Lines, (std::vector<std::string>{kWait, "　予想オッズデータ(1) ダウンロード完了",
                                               "　予想オッズデータ(2) ダウンロード完了", kEnd, "",
                                               "*** DBへの登録開始 ***", "  6月 1日（土) の予想オッズ読込（単・複・枠）",
                                               "  6月 2日（日) の予想オッズ読込（馬連）",
                                               "  予想オッズデータ更新： 3件", "*** DBへの登録終了 ***"}));
    EXPECT_EQ(DayLines(DayFile("JRA", "O1", "20240601")), 2u);
    EXPECT_EQ(DayLines(DayFile("JRA", "O2", "20240602")), 1u);
    // After each file and at the end.
    EXPECT_EQ(Reconnects, 3);
    EXPECT_TRUE(FolderFileNames(logic->TempFolder, "").empty());

    // The same files are served again with the same creation date, so the 3 records are counted as
    // already present and none as updated. The broadcast is sent even though nothing was stored.
    Lines.clear();
    logic->btnStartClick();
    EXPECT_TRUE(Shown("  既に公式オッズが存在： 3件"));
    for (const std::string& line : Lines) EXPECT_EQ(line.find("予想オッズデータ更新"), std::string::npos) << line;
    EXPECT_EQ(Broadcasts, 2);
}

TEST_F(YosoOdds, TheNarWindowFetchesItsOwnFilesIntoTheNarOddsFiles) {
    // The record kind is O1 as for JRA; the source given to Make decides that it goes below NAR.
    Serve(101, {Odds("O1", "20240531", "20240601", "42", 11)});
    auto logic = Make(TOddsSource::NAR);
    logic->btnStartClick();
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].Path, "/ozz/ozz101.TXT");
    EXPECT_EQ(requests[5].Path, "/ozz/ozz106.TXT");
    EXPECT_TRUE(Shown("　予想オッズデータ(101) ダウンロード完了"));
    EXPECT_EQ(DayLines(DayFile("NAR", "O1", "20240601")), 1u);
    EXPECT_EQ(logic->Caption(), "QV☆Valmor!南関東競馬予想オッズデータのインポート");
}

TEST_F(YosoOdds, ARefusedSixthRequestShowsTheNoticeAndImportsNothing) {
    Serve(1, {Odds("O1", "20240531", "20240601", "05", 11)});
    // The refusal comes last on purpose: file 1 is already downloaded by then, yet it must not be
    // imported, and its temporary copy must be gone afterwards.
    Server.Route("/ozz/ozz6.TXT", {401});
    auto logic = Make();
    logic->btnStartClick();
    EXPECT_EQ(Notices, (std::vector<std::string>{"認証エラー/IDが無効か、有効期限を過ぎています。"}));
    EXPECT_EQ(Lines, (std::vector<std::string>{kWait, "　予想オッズデータ(1) ダウンロード完了", "*** 認証エラー ***",
                                               kAborted, ""}));
    EXPECT_FALSE(FileExists(DayFile("JRA", "O1", "20240601")));
    EXPECT_EQ(Broadcasts, 0);
    EXPECT_TRUE(FolderFileNames(logic->TempFolder, "").empty());
}

// Offline every request fails alike: one box, six log entries, and the run goes on.
TEST_F(YosoOdds, AnUnreachableServerGivesOneBox) {
    gDataServerUrl = "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort()) + "/";
    auto logic = Make();
    logic->btnStartClick();
    EXPECT_EQ(Ui.Boxes.size(), 1u);
    // Adding the comparison counts the matching entries. Apart from the box and the log, the run
    // looks the same as one where the server has no files.
    size_t entries = 0;
    for (const std::string& line : Log->Lines)
        entries += line.find("処理 : FormQVData - データダウンロード（Corvane）") != std::string::npos;
    EXPECT_EQ(entries, 6u);
    EXPECT_EQ(Lines, (std::vector<std::string>{kWait, kEnd, "", kNoData}));
}

TEST_F(YosoOdds, CancelDuringTheDownloadsStopsAfterTheCurrentFile) {
    Serve(1, {Odds("O1", "20240531", "20240601", "05", 11)});
    auto logic = Make();
    // The callback needs a plain pointer because the unique_ptr stays with the test. It remains
    // valid, as the callback belongs to the object it points to.
    TYosoOdds* l = logic.get();
    logic->View.AddLine = [this, l](const std::string& line) {
        Lines.push_back(line);
        if (line == "　予想オッズデータ(1) ダウンロード完了") l->btnCancelClick();
    };
    logic->btnStartClick();
    EXPECT_EQ(Lines, (std::vector<std::string>{kWait, "　予想オッズデータ(1) ダウンロード完了",
                                               "*** ダウンロードがキャンセルされました ***", kAborted, ""}));
    // Only file 1 was requested: the cancel is noticed before the next request goes out.
    EXPECT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(Broadcasts, 0);
}

// A cancel during a file drops the day file the reflector still holds; the
// day files it had already saved stay.
TEST_F(YosoOdds, CancelDuringAFileKeepsTheDaysAlreadySaved) {
    // The change from 1 to 2 June makes the first day file be saved. The cancel comes at count 2,
    // when the second day is still held in memory, so the result is 1 line for 1 June and 0 for 2
    // June. Unlike a cancel during the downloads, this one still ends with a broadcast.
    Serve(1, {Odds("O1", "20240531", "20240601", "05", 1), Odds("O1", "20240531", "20240602", "05", 1),
              Odds("O1", "20240531", "20240602", "05", 2)});
    auto logic = Make();
    TYosoOdds* l = logic.get();
    logic->View.SetPostCount = [l](const std::string& count) {
        if (count == "2") l->btnCancelClick();
    };
    logic->btnStartClick();
    EXPECT_TRUE(Shown("*** キャンセルされました ***"));
    EXPECT_FALSE(Shown("*** DBへの登録終了 ***"));
    EXPECT_EQ(DayLines(DayFile("JRA", "O1", "20240601")), 1u);
    EXPECT_EQ(DayLines(DayFile("JRA", "O1", "20240602")), 0u);
    EXPECT_GE(Reconnects, 1);
    EXPECT_EQ(Broadcasts, 1);
}

TEST_F(YosoOdds, ARecordTheReflectorCannotStoreEndsTheImport) {
    std::string bad = Odds("O1", "20240531", "20240601", "05", 11);
    // Offset 19 follows from the fields before it: 2 characters of kind, 1 for the '1', 8 of
    // creation date and 8 of race day.
    bad.replace(19, 2, "xx");  // a course code that cannot name a file
    Serve(1, {Odds("O1", "20240531", "20240601", "05", 1), bad});
    Serve(2, {Odds("O2", "20240531", "20240601", "05", 1)});
    auto logic = Make();
    logic->btnStartClick();
    EXPECT_TRUE(Shown("> 予想オッズデータ（O1） 2件目でエラー"));
    EXPECT_TRUE(Shown("*** DBへの登録エラー ***"));
    // File 2 is good and was downloaded, but the error in file 1 stops the import before its turn.
    EXPECT_FALSE(FileExists(DayFile("JRA", "O2", "20240601")));
}

// The hidden button imports what the folder holds: names in any case of the
// extension; a file whose name does not begin with "o" counts but is skipped.
TEST_F(YosoOdds, TheFolderImportTakesOnlyFilesNamedO) {
    auto logic = Make();
    WriteFileAtomic(logic->TempFolder + "/o001.DAT", Odds("O1", "20240531", "20240601", "05", 11));
    WriteFileAtomic(logic->TempFolder + "/x.csv", Odds("O1", "20240531", "20240603", "05", 11));
    // The start value lies outside the range, so 100 at the end proves that progress was reported
    // although one file was skipped.
    int progress = -1;
    logic->View.SetProgress = [&progress](int p) { progress = p; };
    EXPECT_EQ(logic->Button1Click(), 0);
    EXPECT_EQ(logic->FileList, (std::vector<std::string>{"x.csv", "o001.DAT"}));
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(DayLines(DayFile("JRA", "O1", "20240601")), 1u);
    EXPECT_FALSE(FileExists(DayFile("JRA", "O1", "20240603")));
}

// Maintenance that holds the databases refuses the run before any request.
TEST_F(YosoOdds, ARunningImportOrMaintenanceRefusesTheRun) {
    // The guard marks the work as running until the end of the test, so the start meets it.
    TBusyGuard other(BusyWork::CompactDB);
    auto logic = Make();
    logic->btnStartClick();
    EXPECT_TRUE(Server.Requests().empty());
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("データベース最適化の実行中です。"), std::string::npos);
}

TEST_F(YosoOdds, TheWindowsRunThroughTheirButtons) {
    {
        TfrmYosoOdds form;
        EXPECT_EQ(form.objectName(), QStringLiteral("frmYosoOdds"));
        EXPECT_EQ(QStringToCp932(form.windowTitle()), "QV☆Valmor!中央競馬予想オッズデータのインポート");
        EXPECT_TRUE(form.Button1->isHidden());
        // The data module is not set up in this test, so the reconnect is replaced by one that
        // does nothing.
        form.Logic().Reconnect = [] {};
        form.btnStart->click();
        // The click returns after the whole run, so the complete log can be read at once. The
        // empty line between the end message and the last text shows as two line breaks.
        EXPECT_EQ(QStringToCp932(form.memLog->toPlainText()),
                  std::string(kWait) + "\n" + kEnd + "\n\n" + kNoData);
        EXPECT_TRUE(form.btnStart->isEnabled());
        EXPECT_TRUE(form.btnClose->isEnabled());
        form.btnClose->click();
        EXPECT_TRUE(Logged("[QV☆Valmor!中央競馬予想オッズデータのインポート] 終了"));
    }
    TfrmYosoOddsNV nv;
    EXPECT_EQ(nv.objectName(), QStringLiteral("frmYosoOddsNV"));
    EXPECT_EQ(QStringToCp932(nv.windowTitle()), "QV☆Valmor!南関東競馬予想オッズデータのインポート");
}

// The pumps between closing and reopening see the connections marked
// closed, so commands hold off; afterwards the four are open again and the
// others were never touched.
TEST_F(YosoOdds, TheDataModuleConnectionsAreClosedAndReopenedAfterEachFile) {
    const char* src = std::getenv("QV_SOURCE_DIR");
    CreateMissingDatabases(Config->DbDir, Utf8ToCp932(src ? src : ".") + "/data/schema/");
    TConfig* config = gConfig;
    gConfig = nullptr;  // the data module exists before the settings
    TdmdQV dm;
    gConfig = config;
    ASSERT_EQ(dm.SetupDatabase(Config->DbDir), 0);
    dmdQV = &dm;
    // Each pump of the message loop notes whether the databases are marked closed at that moment,
    // a state that is over again by the time the run returns.
    struct TWatchUi : TScriptedUi {
        std::vector<bool> Closed;
        void ProcessMessages() override { Closed.push_back(DatabaseClosed()); }
    } ui;
    SetUiServices(&ui);
    Serve(1, {Odds("O1", "20240531", "20240601", "05", 11)});
    auto logic = Make();
    // Without a replacement the object uses its own reconnect, which works on the connections of
    // dmdQV.
    logic->Reconnect = nullptr;
    logic->btnStartClick();
    // Both globals point to local objects and must be reset before these go out of scope.
    SetUiServices(&Ui);
    dmdQV = nullptr;
    // One imported file gives two reconnects, one after the file and one at the end. Pumps at
    // other times record false and are not counted.
    EXPECT_EQ(std::count(ui.Closed.begin(), ui.Closed.end(), true), 2);  // one pump of each of the two reconnects
    EXPECT_FALSE(DatabaseClosed());
    for (TDatabase* db : {&dm.conHorse, &dm.conRace, &dm.conCustom, &dm.conRacese, &dm.conMaster})
        EXPECT_TRUE(db->Connected()) << db->FileName();
    EXPECT_EQ(DayLines(DayFile("JRA", "O1", "20240601")), 1u);
}
