/*
 * Runs the data-mining download against a replay control that serves records from a folder, and
 * checks the day files, memo lines, log and result codes. A test picks the demo data or builds a
 * folder, calls Start to create the control and the fetch over it, then sets the start time, the
 * clock or faults and makes a request. The fetch owns the control, and Replay is a borrowed
 * pointer that changes with each Start. Engine flags, clock, memo and day files outlive a single
 * case, so the loops set or clear what matters before each request.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "DownloadDialogTestSupport.h"
#include "index/ClassDownload.h"
#include "index/ClassDownloadMining.h"
#include "platform/DateTime.h"
#include "platform/LinkReplay.h"
#include "platform/RecordBuilder.h"

namespace {

// The source path is converted from UTF-8 to code page 932. Without the variable the path is taken
// relative to the working directory.
std::string DemoJV() {
    const char* src = std::getenv("QV_SOURCE_DIR");
    return (src ? Utf8ToCp932(src) + "/data/demo/" : std::string("data/demo/")) + "JV";
}

// A DM record of three runners for a race day, course and race.
std::string DM(const std::string& day, const std::string& course, int race) {
    // Each runner takes 15 bytes from position 32: two for the number and then the time. The third
    // runner's number is therefore at 62 and its time at 64.
    TRecordBuilder b("DM");
    b.Head('2', day).RaceKey(day, course, 1, 1, race).Set(28, "0900");
    const char* times[] = {"13520", "13480", "13610"};
    for (int i = 0; i < 3; ++i) b.SetInt(32 + 15 * i, 2, i + 1).Set(34 + 15 * i, times[i]);
    return b.Str();
}

class DownloadMining : public TDownloadDialogFixture {
protected:
    // The log's callback captures this and appends to Memo, so the log must be closed while the
    // fixture still exists.
    DownloadMining() {
        FixedClock.Current = EncodeDateTime(2024, 6, 3, 9, 0, 0);
        OpenDownloadLog("frmDownloadJV", {[this](const std::string& line) { Memo.push_back(line); }, {}});
    }
    // The fetch goes first, while Logic and the log are still there for it. Closing the log next
    // drops the callback before Memo is destroyed.
    ~DownloadMining() override {
        Mining.reset();
        CloseDownloadLog("frmDownloadJV");
    }
    // The mining fetch over a replay control of the folder.
    void Start(const std::string& folder, const std::string& version = "0490") {
        // The raw pointer has to be taken before the move, because control is empty afterwards.
        // Assigning Mining destroys the previous fetch together with its control, so an earlier
        // value of Replay must not be used again.
        auto control = std::make_unique<TLinkReplay>(TLinkKind::JV, TLinkReplaySettings{folder, Tmp.Dir() + "save", version});
        Replay = control.get();
        Mining = std::make_unique<TDownloadMining>(Logic, std::move(control));
    }
    // A replay folder of one stored "MING" file with the records.
    std::string Folder(const std::vector<std::string>& records) {
        // The folder and file names are fixed, so a second call replaces the records of the first.
        // Records are joined without a separator and must bring their own line ends.
        const std::string dir = Tmp.Dir() + "replay/";
        ForceDirectories(dir);
        std::string data;
        for (const std::string& r : records) data += r;
        WriteFileAtomic(dir + "MING1.jvd", data);
        WriteFileAtomic(dir + "index.txt", "MING,20240602090000,1234,MING1.jvd\r\n");
        return dir;
    }
    // Race keys (date, course, race) stored in a day file of a kind.
    std::set<std::string> Stored(const std::string& kind, const std::string& ymd) const {
        // The result of the read is ignored on purpose of the checks: a missing day file leaves
        // bytes empty and gives an empty set.
        std::string bytes;
        ReadFileBytes(Config->AppDir + "/Data/" + kind + "/" + ymd.substr(0, 4) + "/" + ymd.substr(4) + ".DAT", bytes);
        std::set<std::string> keys;
        // Only whole records are visited. The key is the 12 characters after the first byte, for
        // example 200305110501 for 11 May 2003, course 05, race 01. A set hides duplicates, so it
        // does not show whether a race was stored twice.
        for (size_t i = 0; i + TFilesJV::RecordSize <= bytes.size(); i += TFilesJV::RecordSize)
            keys.insert(bytes.substr(i + 1, 12));
        return keys;
    }
    bool InMemo(const std::string& line) const { return Has(Memo, line); }
    size_t MemoWith(const std::string& part) const {
        size_t n = 0;
        for (const std::string& l : Memo) n += l.find(part) != std::string::npos;
        return n;
    }

    TDownloadSisu Logic{true, &Steps};
    TTempDir Tmp;
    TLinkReplay* Replay = nullptr;
    std::unique_ptr<TDownloadMining> Mining;
    std::vector<std::string> Memo;
};

TEST_F(DownloadMining, StoredReadsPassOverTheHardSkipsAndDaysBeforeTheStart) {
    Start(Folder({DM("20030510", "05", 1), DM("20030511", "05", 1), DM("20051218", "07", 8), DM("20051218", "07", 9),
                  DM("20051218", "07", 10), DM("20051218", "07", 11), DM("20051218", "06", 10),
                  DM("20091231", "05", 1), DM("20100101", "05", 2)}));
    struct TCase {
        const char* FromTime;
        const char* Day;
        std::set<std::string> Keys;
    };
    // With the early start time, 10 May 2003 is dropped and 11 May is kept. On 18 December 2005
    // races 9 to 11 of course 07 are dropped, while its race 8 and race 10 of course 06 stay. The
    // later start time separates the last two days.
    const TCase cases[] = {
        {"20030101000000", "20030510", {}},
        {"20030101000000", "20030511", {"200305110501"}},
        {"20030101000000", "20051218", {"200512180708", "200512180610"}},
        {"20100101000000", "20091231", {}},
        {"20100101000000", "20100101", {"201001010502"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.FromTime) + " " + c.Day);
        // Day files from the previous case would otherwise satisfy or spoil the comparison.
        std::filesystem::remove_all(Config->AppDir + "/Data/MINTIM");
        Mining->FromTime = c.FromTime;
        EXPECT_EQ(Mining->ImportJVData("MING", 3), 0);
        EXPECT_EQ(Stored("MINTIM", c.Day), c.Keys);
    }
    EXPECT_TRUE(InMemo("> DM2010/01/01 1件"));
    EXPECT_TRUE(InMemo("全件ファイルに反映されました"));
}

// The day's data of the demo days: the day before answers with its races,
// every other day with nothing, which still counts as success.
TEST_F(DownloadMining, DayDataOfTheDemoDaysWritesTheDayFiles) {
    struct TCase {
        int Today;
        bool Latest;
        size_t Races;  // of the demo day 2024-06-02 in each day file
    };
    // A normal run on the 3rd asks for the day before and finds 24 races. The latest mode asks for
    // the current day, so it finds them on the 2nd and nothing on the 3rd.
    const TCase cases[] = {{3, false, 24}, {2, true, 24}, {3, true, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Today) + (c.Latest ? " latest" : ""));
        std::filesystem::remove_all(Config->AppDir + "/Data/MINTIM");
        std::filesystem::remove_all(Config->AppDir + "/Data/MINOPP");
        Memo.clear();
        Steps.Calls.clear();
        FixedClock.Current = EncodeDateTime(2024, 6, c.Today, 9, 0, 0);
        Logic.Engine->LatestMode = c.Latest;
        Start(DemoJV());
        // The counter runs on through the cases, so the difference is compared.
        const int before = Broadcasts;
        EXPECT_EQ(Mining->DayData(), 0);
        EXPECT_EQ(Broadcasts, before + 1);
        EXPECT_EQ(Steps.Calls, std::vector<std::string>{"jusoku:newdata/101.TXT"});
        // The writer's own flag is 1 after a day run in both modes, independent of the engine's
        // flag of the same name.
        EXPECT_EQ(Mining->Files.LatestMode, 1);
        EXPECT_EQ(Stored("MINTIM", "20240602").size(), c.Races);
        EXPECT_EQ(Stored("MINOPP", "20240602").size(), c.Races);
        // Each race is reported once per kind, so 24 races give 48 lines.
        EXPECT_EQ(MemoWith("R更新"), 2 * c.Races);
        EXPECT_EQ(InMemo("データマイニング最新データ取得開始"), !c.Latest);
        EXPECT_EQ(InMemo("> DM2024/06/02 東京11R更新　充足率が計算できませんでした。"), c.Races > 0);
    }
}

// The control's version below 4 gives a notice in a user run only; the
// stored data are fetched in both, after the fill-rate files of every year.
TEST_F(DownloadMining, OldControlVersionNoticeOnlyOutsideAutomaticMode) {
    struct TCase {
        const char* Version;
        bool Auto;
        size_t Boxes;
    };
    const TCase cases[] = {{"0310", false, 1}, {"0310", true, 0}, {"0490", false, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Version) + (c.Auto ? " auto" : ""));
        Ui.Boxes.clear();
        Memo.clear();
        Steps.Calls.clear();
        Logic.Engine->AutoMode = c.Auto;
        Start(DemoJV(), c.Version);
        // The number of waits also accumulates over the cases.
        const int waits = FixedClock.Waits;
        Mining->Files.LatestMode = 1;  // as a day's run of the dialog leaves it
        EXPECT_EQ(Mining->PastData("20230601000000"), 0);
        // The assertion protects the access to Boxes[0] below.
        ASSERT_EQ(Ui.Boxes.size(), c.Boxes);
        if (c.Boxes) {
            EXPECT_EQ(Ui.Boxes[0].Text,
                      "データマイニングを取得する場合は、\r\n最新バージョンのJV-Linkをインストールしてください。");
        }
        // The years run from the start time, 2023, to the year of the clock, 2024, and newdata
        // follows last.
        EXPECT_EQ(Steps.Calls, (std::vector<std::string>{"jusoku:2023/101.TXT", "jusoku:2024/101.TXT",
                                                         "jusoku:newdata/101.TXT"}));
        // Two files to download: one wait through the clock between the polls.
        EXPECT_EQ(FixedClock.Waits, waits + 1);
        EXPECT_TRUE(InMemo("> DM2024/06/02 24件"));
        EXPECT_TRUE(InMemo("> TM2024/06/02 24件"));
        EXPECT_TRUE(InMemo("データマイニング通常データ取得終了"));
        // A past-data run must clear the value 1 set above, or the writer would stay in the mode
        // of a day run.
        EXPECT_EQ(Mining->Files.LatestMode, 0);
    }
    EXPECT_EQ(Stored("MINTIM", "20240602").size(), 24u);
}

TEST_F(DownloadMining, ErrorTextsAndTheCodesThatStopARequest) {
    struct TCase {
        int Code;
        const char* Text;
        bool Abort;
    };
    const TCase cases[] = {
        {0, "0 （正常）", false},
        {-1, "-1 （該当データなし）", false},
        {-3, "-3 （その他エラー）", false},
        {-101, "-101 （sidが設定されていない）", true},
        {-116, "-116 （dataspecとoptionの組み合わせが不正）", false},
        {-211, "-211 （レジストリ内容が不正）", true},
        {-304, "-304 （JRAレーシングビュアー連携機能認証エラー）", false},
        {-504, "-504 （サーバメンテナンス中）", true},
        {-999, "-999 （Corvane固有のエラー）", false},
    };
    // Whether a code stops the request cannot be told from its size: -101 and -211 do, while -116
    // between them and -304 do not. A test on a range would be wrong.
    for (const TCase& c : cases) {
        EXPECT_EQ(TDownloadMining::GetErrorText(c.Code), c.Text);
        EXPECT_EQ(TDownloadMining::IsAbortCode(c.Code), c.Abort) << c.Code;
    }
}

// How a stored request ends for what the control answers.
TEST_F(DownloadMining, StoredRequestResultsByTheControlsAnswer) {
    struct TCase {
        const char* Name;
        std::function<void(TLinkReplayFaults&, TDownload&)> Set;
        int Result;
        std::vector<std::string> Lines;
    };
    // Failures while opening have separate results: -902, -901, -905 for stopping codes, -900 for
    // others and -999 for an exception. Failures while reading end with -900, even when the memo
    // names the control's own code -3.
    const std::vector<TCase> cases = {
        {"nothing newer", [](TLinkReplayFaults& f, TDownload&) { f.OpenCode = -1; }, -902, {"新規データはありません"}},
        {"set-up cancelled", [](TLinkReplayFaults& f, TDownload&) { f.OpenCode = -2; }, -901,
         {"キャンセルボタンが押されました"}},
        {"stopping code", [](TLinkReplayFaults& f, TDownload&) { f.OpenCode = -301; }, -905,
         {"> ダウンロード・エラー：-301 （認証エラー）", "処理を中止します"}},
        {"other code", [](TLinkReplayFaults& f, TDownload&) { f.OpenCode = -3; }, -900,
         {"ダウンロードできませんでした", "ダウンロード・エラーコード = -900"}},
        {"open raises", [](TLinkReplayFaults& f, TDownload&) { f.ThrowOp = TLinkOp::Open; }, -999, {"処理を中止します"}},
        {"cancel in the wait", [](TLinkReplayFaults&, TDownload& e) { e.Cancelled = true; }, -900,
         {"> ダウンロード キャンセル", "ダウンロード・エラーコード = -900"}},
        {"read raises", [](TLinkReplayFaults& f, TDownload&) { f.ThrowOp = TLinkOp::Read; f.ThrowAt = 2; }, -900,
         {"ファイルに反映されなかったデータがあります"}},
        {"read error -3", [](TLinkReplayFaults& f, TDownload&) { f.ReadCode = -3; f.ReadCodeAt = 2; }, -900,
         {"> MING1.jvd エラー0", "読込処理エラーコード = -3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Memo.clear();
        Logic.Engine->Cancelled = false;
        // Start comes before Set because the faults belong to the new control. The two records
        // make a fault at the second read strike after one was delivered.
        Start(Folder({DM("20240601", "05", 1), DM("20240601", "05", 2)}));
        c.Set(Replay->Faults(), *Logic.Engine);
        Mining->FromTime = "20240101000000";
        EXPECT_EQ(Mining->ImportJVData("MING", 3), c.Result);
        for (const std::string& line : c.Lines) EXPECT_TRUE(InMemo(line)) << line;
        // Every request leaves the control closed for the next one.
        Replay->Faults() = {};
        // The cancel case leaves this flag set in the shared engine, and the repeated request
        // would end at once with it.
        Logic.Engine->Cancelled = false;
        EXPECT_EQ(Mining->ImportJVData("MING", 3), 0);
    }
    // The log is checked after the loop because it keeps the lines of all cases.
    EXPECT_TRUE(Logged("JVRead()でエラー発生  -3 （その他エラー）"));
    EXPECT_TRUE(Logged("[指数データのダウンロード] 蓄積系ダウンロード 例外発生"));
}

TEST_F(DownloadMining, WriterFailureNamesTheRecordOfTheFile) {
    // Cutting the record to 120 bytes plus a line end makes it too short for the writer, while the
    // first record stays complete.
    std::string shortRecord = DM("20240601", "05", 2).substr(0, 120) + "\r\n";
    Start(Folder({DM("20240601", "05", 1), shortRecord}));
    Mining->FromTime = "20240101000000";
    EXPECT_EQ(Mining->ImportJVData("MING", 3), -900);
    EXPECT_TRUE(InMemo("> MING1.jvd 2件目でエラー"));
    EXPECT_TRUE(InMemo("読込処理エラーコード = -900"));
    // The race written before the failure is kept; the error does not undo the day file.
    EXPECT_EQ(Stored("MINTIM", "20240601"), std::set<std::string>{"202406010501"});
}

// A realtime request: a day without data is a success, a read cancelled by
// the dialog ends the request with -900.
TEST_F(DownloadMining, RealtimeRequests) {
    Start(DemoJV());
    // There are no demo data for 1 June, and the request still returns 0. A caller cannot tell
    // from the result whether something was stored.
    EXPECT_EQ(Mining->ImportJVRTData("0B13", "20240601"), 0);
    EXPECT_EQ(Mining->ImportJVRTData("0B17", "20240602"), 0);
    EXPECT_EQ(Stored("MINOPP", "20240602").size(), 24u);
    Logic.Engine->Cancelled = true;
    EXPECT_EQ(Mining->ImportJVRTData("0B13", "20240602"), -900);
    EXPECT_TRUE(InMemo("> 読込処理 キャンセル"));
    Logic.Engine->Cancelled = false;
    Start(DemoJV());
    // An exception while opening a realtime request gives -900, whereas the stored request returns
    // -999 for the same kind of failure.
    Replay->Faults().ThrowOp = TLinkOp::RTOpen;
    EXPECT_EQ(Mining->ImportJVRTData("0B13", "20240602"), -900);
    EXPECT_TRUE(Logged("[指数データのダウンロード] 速報系ダウンロード 例外発生"));
}

}  // namespace
