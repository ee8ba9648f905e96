// The NAR import: the one engine under the NV-Link policy, set against the JRA
// import where the two differ, and the NAR demo day end to end.
#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "JVImportTestSupport.h"
#include "app/UnitGeneral.h"
#include "import/ClassLinkPolicy.h"
#include "import/LinkWindowHooks.h"

namespace {

// A replay control whose stored opens name no last file.
class TNoStampReplay : public TLinkReplay {
public:
    using TLinkReplay::TLinkReplay;
    // The base call fills the stamp through the reference first, and the clearing comes after it.
    // Swapping the two would bring the replayed stamp back. The return code and both counts pass
    // through as the replay gave them.
    int Open(const std::string& dataSpec, const std::string& fromTime, int option, int& readCount,
             int& downloadCount, std::string& lastFileTimestamp) override {
        const int r = TLinkReplay::Open(dataSpec, fromTime, option, readCount, downloadCount, lastFileTimestamp);
        lastFileTimestamp.clear();
        return r;
    }
};

// The control factory set in the constructor reads Settings, Faults and NoStamp at the moment an
// engine creates its control. A test therefore sets these first and calls Make (or Create)
// afterwards. Link and Kind then describe the control created last.
class NVImport : public TJVImportFixture {
protected:
    NVImport() {
        Settings.Version = "0330";
        // The lambda captures this and looks at the fixture's fields when it is called, not when
        // it is registered, so one factory serves differing faults and versions within a test.
        SetLinkControlFactory([this](TLinkKind kind) {
            // Thrown before anything is built or assigned, so Link and Kind still hold what the
            // previous creation left there.
            if (Faults.FailCreation) throw ELinkUnavailable("UmaConn is not installed");
            std::unique_ptr<TLinkReplay> c = NoStamp ? std::make_unique<TNoStampReplay>(kind, Settings)
                                                     : std::make_unique<TLinkReplay>(kind, Settings);
            // This copies the fixture's faults into the new control. Changing the fixture's Faults
            // later does not alter a control that already exists, which is why the failure tests
            // call Make again after each change.
            c->Faults() = Faults;
            // Taken before c is moved away, since c.get() would be null afterwards. Link does not
            // own the control and may be used only while its owner keeps it alive.
            Link = c.get();
            Kind = kind;
            return std::unique_ptr<TLinkControl>(std::move(c));
        });
    }
    // The start mode and the window hooks live outside the fixture and would carry over into the
    // next test. Resetting them here also covers a test that leaves early through an ASSERT, and
    // drops a hook that refers to a local variable of the finished test.
    ~NVImport() override {
        SetMainStartMode("");
        LinkWindowHooks() = TLinkWindowHooks{};
    }

    // Replaces the previous engine, so references to that one end here. Create(0) runs the control
    // factory, and an exception from it passes through Make to the test.
    TJVImport& Make(const TLinkImportPolicy& policy) {
        Engine = std::make_unique<TJVImport>(&View, policy);
        Engine->Create(0);
        return *Engine;
    }
    // A realtime file of the replay folder and its line.
    void AddRealtime(const std::string& spec, const std::string& name, const std::string& data) {
        WriteFileBytes(Replay.Path() / name, data);
        // The list grows with each call and is written out again in full, so earlier entries
        // survive. Two calls with "0B12" give that spec two files, in the order of the calls.
        Realtime += spec + "," + name + "\r\n";
        WriteFileBytes(Replay.Path() / "realtime.txt", Realtime);
    }
    // The texts of the tagged entries that start with head, without it.
    std::vector<std::string> Tagged(const std::string& head, const std::string& end) const {
        // Cuts from behind head to the last occurrence of end: an entry containing "Open実行(RACE)"
        // gives "RACE". If end does not occur, rfind returns npos and the whole rest is kept.
        // Entries without head are passed over, and the log order is preserved.
        std::vector<std::string> out;
        for (const std::string& l : Log->Lines) {
            size_t at = l.find(head);
            if (at == std::string::npos) continue;
            std::string rest = l.substr(at + head.size());
            out.push_back(rest.substr(0, rest.rfind(end)));
        }
        return out;
    }
    std::vector<std::string> RealtimeOpens() const { return Tagged("速報系ダウンロード実行（", "）"); }
    std::vector<std::string> StoredOpens() const { return Tagged("Open実行(", ")"); }
    // The slots as "slot:spec:option" for the enabled ones.
    std::vector<std::string> EnabledSlots() const {
        // The number in front is the index in ImportParas, so a data spec sitting in another slot
        // fails the comparison even when spec and option are right.
        std::vector<std::string> out;
        for (size_t i = 0; i < Engine->ImportParas.size(); ++i) {
            const _ImportPara& p = Engine->ImportParas[i];
            if (p.Enabled) out.push_back(std::to_string(i) + ":" + p.DataSpec + ":" + std::to_string(p.Option));
        }
        return out;
    }

    // Read by the factory, so it must be set before Make.
    bool NoStamp = false;
    TLinkKind Kind = TLinkKind::JV;
    std::string Realtime;
};

const TDateTime NarDay = EncodeDate(2024, 6, 3);

// The race number is the one part that varies, so records built with different numbers have
// different race keys on the same day and course.
std::string NarRa(int race) {
    return TRecordBuilder("RA").Head('2', "20240601").RaceKey("20240603", "44", 5, 1, race).SetInt(698, 4, 1600)
        .Str();
}

TEST_F(NVImport, CreationAgainstTheJraImport) {
    struct TRow {
        const char* Name;
        const TLinkImportPolicy& Policy;
        const char* Version;
        TLinkKind Kind;
        const char* SoftwareId;
        const char* Panel;
        bool SetupOffered;
        // Every row hands 77 to Create. The JRA control is expected to receive it, while the NAR
        // controls are expected to stay at 0.
        std::intptr_t ParentWindow;
    };
    const TRow rows[] = {
        {"JRA", JVLinkPolicy(), "0202", TLinkKind::JV, "SA905172/SD240586/QVVALMOR/Ver.3.3.4S", "JV-Link : 2.0.2",
         true, 77},
        {"NAR 0202", NVLinkPolicy(), "0202", TLinkKind::NV, "SA530941/SD758320/QVVALMOR/Ver.3.3.4",
         "UmaConn : 2.0.2", false, 0},
        {"NAR 0203", NVLinkPolicy(), "0203", TLinkKind::NV, "SA530941/SD758320/QVVALMOR/Ver.3.3.4",
         "UmaConn : 2.0.3", true, 0},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        // The version has to be in Settings before Create builds the control. It shows up in the
        // panel text ("0203" as 2.0.3), and for the NAR rows it also decides whether set-up is
        // offered: not with 0202, but with 0203.
        Settings.Version = r.Version;
        Engine = std::make_unique<TJVImport>(&View, r.Policy);
        Engine->Create(77);
        EXPECT_EQ(Kind, r.Kind);
        EXPECT_EQ(Engine->SoftwareId, r.SoftwareId);
        EXPECT_EQ(View.Panels[0], r.Panel);
        EXPECT_EQ(Engine->SetupOffered(), r.SetupOffered);
        EXPECT_EQ(Link->ParentWindow(), r.ParentWindow);
        EXPECT_EQ(Engine->GetStatus(), 0);
    }

    // A control that cannot be created: the JRA window notes it, the NAR one passes it on.
    Faults.FailCreation = true;
    Make(JVLinkPolicy());
    EXPECT_EQ(Engine->GetStatus(), -1);
    // Make is not used here, so that building the engine stays outside the EXPECT_THROW and the
    // exception is pinned to Create.
    Engine = std::make_unique<TJVImport>(&View, NVLinkPolicy());
    EXPECT_THROW(Engine->Create(0), ELinkUnavailable);
}

TEST_F(NVImport, SlotsOfTheModesAgainstTheJraImport) {
    // The two imports keep separate from times for the same data spec. The differing days show
    // below which store a slot was filled from.
    Config->SetFromTime("RACE", "20240501000000");
    Config->SetFromTimeNV("RACE", "20240502000000");
    Config->SetFromTimeNV("YSCH", "20240503000000");
    TKobetsuInput kobetsu;
    for (auto& item : kobetsu.Items) item = {true, "20240520", "000000"};
    // With this option the JRA slots 1 to 4 change from option 1 to 3, while RCOV uses 2. The NAR
    // slots are expected to stay at option 1 although the same input is passed.
    kobetsu.OptionSetup = true;
    TSetupInput setup;
    setup.Year = "2005";
    setup.Month = "4";

    struct TRow {
        const char* Name;
        const TLinkImportPolicy& Policy;
        std::vector<std::string> Sabun, Kobetsu, Setup;
    };
    const TRow rows[] = {
        {"JRA", JVLinkPolicy(), {"1:RACE:1", "2:DIFN:1", "3:BLDN:1", "4:SLOP:1"},
         {"1:RACE:3", "2:DIFN:3", "3:BLDN:3", "4:SLOP:3", "7:RCOV:2"}, {"0:RACEDIFNBLDNSLOP:3"}},
        {"NAR", NVLinkPolicy(), {"0:RACE:1", "1:DIFN:1"}, {"0:RACE:1", "1:DIFN:1"}, {"0:RACEDIFN:3"}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        Make(r.Policy);
        ASSERT_EQ(Engine->SetSabunPara(), 0);
        EXPECT_EQ(EnabledSlots(), r.Sabun);
        // RACE sits in slot 0 of the NAR import and in slot 1 of the JRA one, where slot 0 carries
        // the combined set-up request.
        EXPECT_EQ(Engine->ImportParas[r.Policy.Nar ? 0 : 1].FromTime, r.Policy.Nar ? "20240502000000" : "20240501000000");
        ASSERT_EQ(Engine->SetKobetsuPara(kobetsu), 0);
        EXPECT_EQ(EnabledSlots(), r.Kobetsu);
        ASSERT_EQ(Engine->SetSetupPara(setup), 0);
        EXPECT_EQ(EnabledSlots(), r.Setup);
        // Year "2005" and month "4" become the first day of the month at midnight, with the month
        // padded to two digits: 20050401000000.
        EXPECT_EQ(Engine->ImportParas[0].FromTime, "200504" "01" "000000");
    }
    // The YSCH slot is prepared but never enabled.
    Make(NVLinkPolicy());
    Engine->SetSabunPara();
    EXPECT_EQ(Engine->ImportParas[2].DataSpec, "YSCH");
    EXPECT_EQ(Engine->ImportParas[2].FromTime, "20240503000000");
    EXPECT_FALSE(Engine->ImportParas[2].Enabled);

    // What each refuses.
    struct TRefusal {
        const char* Name;
        const TLinkImportPolicy& Policy;
        // Chooses the mode under test: true runs SetSetupPara with Year, false runs
        // SetKobetsuPara, where Year is not used.
        bool Setup;
        std::string Year;
        bool Race, Diff;
        const char* Box;  // nullptr: accepted
        const char* Focus;
    };
    const TRefusal refusals[] = {
        {"JRA 2004", JVLinkPolicy(), true, "2004", true, true, nullptr, ""},
        {"NAR 2004", NVLinkPolicy(), true, "2004", true, true, "開始年は2005年以降である必要があります",
         "edtSetupFromYY"},
        {"JRA 1985", JVLinkPolicy(), true, "1985", true, true, "開始年は1986年以降である必要があります",
         "edtSetupFromYY"},
        {"NAR set-up of pedigree only", NVLinkPolicy(), true, "2010", false, false,
         "取得対象データ種別が指定されていません", "chkSetupRACE"},
        {"JRA individual pedigree only", JVLinkPolicy(), false, "", false, false, nullptr, ""},
        {"NAR individual pedigree only", NVLinkPolicy(), false, "", false, false,
         "取得対象データ種別が指定されていません", "chkKobetsuRACE"},
    };
    for (const TRefusal& r : refusals) {
        SCOPED_TRACE(r.Name);
        Make(r.Policy);
        // Emptied per row, so that the single box expected below belongs to this row's refusal and
        // not to an earlier one.
        Ui.Boxes.clear();
        std::string focus;
        int result = 0;
        if (r.Setup) {
            TSetupInput in;
            in.Year = r.Year;
            in.Month = "1";
            in.Race = r.Race;
            in.Diff = r.Diff;
            result = Engine->SetSetupPara(in, &focus);
        } else {
            // The copy keeps the remaining kinds checked. With RACE and DIFF taken out, the JRA
            // import still has something to fetch and accepts the input, while the NAR import has
            // nothing left and refuses it.
            TKobetsuInput in = kobetsu;
            in.Items[static_cast<size_t>(TKobetsuKind::RACE)].Checked = r.Race;
            in.Items[static_cast<size_t>(TKobetsuKind::DIFF)].Checked = r.Diff;
            result = Engine->SetKobetsuPara(in, &focus);
        }
        // A refusal returns -900 and names the field to focus. An accepted input returns 0 and
        // leaves focus empty, which the rows express as "".
        EXPECT_EQ(result, r.Box ? -900 : 0);
        EXPECT_EQ(focus, r.Focus);
        if (r.Box) {
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, r.Box);
        }
    }
}

// Runs the same individual import under both policies with a control that gives no stamp. The JRA
// run must leave its stored RACE time as it was; the NAR run must store the time it asked from.
TEST_F(NVImport, AnEmptyLastFileStampStoresTheSlotsFromTime) {
    NoStamp = true;
    AddFile("RACE", "20240531120000", "RA.nvd", NarRa(1));
    TKobetsuInput in;
    in.Items[static_cast<size_t>(TKobetsuKind::RACE)] = {true, "20240520", "063000"};
    in.Items[static_cast<size_t>(TKobetsuKind::DIFF)] = {false, "20240520", "063000"};
    const std::string jraBefore = Config->GetFromTime("RACE");

    Make(JVLinkPolicy());
    in.Items[static_cast<size_t>(TKobetsuKind::BLOD)].Date = in.Items[static_cast<size_t>(TKobetsuKind::SLOP)].Date =
        in.Items[static_cast<size_t>(TKobetsuKind::RCOV)].Date = "20240520";
    // These kinds carry a date and time but stay unchecked, as DIFF does above, which leaves RACE
    // as the one checked among the five set here.
    for (auto k : {TKobetsuKind::BLOD, TKobetsuKind::SLOP, TKobetsuKind::RCOV}) {
        in.Items[static_cast<size_t>(k)].Checked = false;
        in.Items[static_cast<size_t>(k)].Time = "063000";
    }
    ASSERT_EQ(Engine->ExecDownload(TShoriKubun::Kobetsu, in, TSetupInput{}), 0);
    EXPECT_TRUE(View.Has("全件DBに反映されました"));
    EXPECT_EQ(Config->GetFromTime("RACE"), jraBefore);

    Make(NVLinkPolicy());
    ASSERT_EQ(Engine->ExecDownload(TShoriKubun::Kobetsu, in, TSetupInput{}), 0);
    // Date and time of the slot are joined: "20240520" and "063000" give 20240520063000.
    EXPECT_EQ(Config->GetFromTimeNV("RACE"), "20240520063000");
    // The next normal import asks from the same point.
    Engine->SetSabunPara();
    EXPECT_EQ(Engine->ImportParas[0].FromTime, "20240520063000");
}

TEST_F(NVImport, FailuresAgainstTheJraImport) {
    struct TRow {
        const char* Name;
        const TLinkImportPolicy& Policy;
        const char* OpenTag;
        const char* ReadEntry;
        const char* RealtimeTag;
        int Bataiju;
    };
    // The expected texts differ in small ways that matter for the search: the JRA exception tags
    // have a half-width space before 例外発生, the NAR ones a full-width space and a return code at
    // the end.
    const TRow rows[] = {
        {"JRA", JVLinkPolicy(), "蓄積系ダウンロード 例外発生", "JVRead()でエラー発生  -502 （ダウンロード失敗）",
         "速報系ダウンロード 例外発生", -900},
        {"NAR", NVLinkPolicy(), "蓄積系ダウンロード　例外発生：リターンコード：0",
         "ExecNVReadChikuseki#NVRead()でエラー発生：-502 （ダウンロード失敗）",
         "速報系ダウンロード　例外発生：リターンコード：0", -504},
    };
    AddFile("RACE", "20240531120000", "RA.nvd", NarRa(1));
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        // Log and view are shared by the rows, so without clearing them a text left by the JRA row
        // could satisfy a check of the NAR row.
        Log->Lines.clear();
        View.Lines.clear();
        Faults = {};
        Faults.ThrowOp = TLinkOp::Open;
        Faults.ThrowMessage = "broken";
        Make(r.Policy);
        // An exception thrown inside the open comes back as -999, whereas an error code returned
        // by the read further down comes back as -900.
        EXPECT_EQ(Engine->ImportJVData("RACE", "20240501000000", 1), -999);
        EXPECT_TRUE(LogContains(r.OpenTag));
        EXPECT_EQ(View.Has("> 蓄積系ダウンロード　例外発生：0"), r.Policy.Nar);
        EXPECT_TRUE(View.Has("処理を中止します"));

        Faults = {};
        Faults.ReadCode = -502;
        Make(r.Policy);
        EXPECT_EQ(Engine->ImportJVData("RACE", "20240501000000", 1), -900);
        EXPECT_TRUE(LogContains(r.ReadEntry));

        Faults = {};
        Faults.ThrowOp = TLinkOp::RTOpen;
        Faults.ThrowMessage = "broken";
        Make(r.Policy);
        EXPECT_EQ(Engine->ExecJVRTOpen("0B12", "20240603"), -999);
        EXPECT_TRUE(LogContains(r.RealtimeTag));

        // A failed horse-weight open: NV-Link's own code reaches the caller.
        Faults = {};
        Faults.OpenCode = -504;
        Make(r.Policy);
        EXPECT_EQ(Engine->GetSokuhoBataiju(NarDay), r.Bataiju);
        // The same failed open gives -900 here under both policies. Among these two requests, the
        // horse weights alone let the -504 through, and only for NAR.
        EXPECT_EQ(Engine->GetSokuhoRace(NarDay), -900);
    }
}

// The JRA texts come from a free function, the NAR texts from an engine built with the NAR policy.
// Code -3 has its own text for NAR but falls under the general one for JRA, the same text that -7
// gets in both.
TEST_F(NVImport, ErrorTextsAgainstTheJraTable) {
    struct TRow {
        int Code;
        const char* Jra;
        const char* Nar;
    };
    const TRow rows[] = {
        {-3, "-3 （その他エラー）", "-3 （NVReadエラー。ファイルダウンロード中。少し待ってから再開してください。）"},
        {-201, "-201 （JVInitが行われていない）", "-201 （NVInitが行われていない）"},
        {-202, "-202 （前回のJVOpen/JVRTOpenに対してJVCloseが呼ばれていない）",
         "-202 （前回のNVOpen/NVRTOpenに対してNVCloseが呼ばれていない）"},
        {-203, "-203 （JVOpenが行われていない）", "-203 （NVOpenが行われていない）"},
        {-304, "-304 （JRAレーシングビュアー連携機能認証エラー）", "-304 （NARレーシングビュアー連携機能認証エラー）"},
        {-401, "-401 （JV-Link内部エラー）", "-401 （UmaConn内部エラー）"},
        {-504, "-504 （サーバメンテナンス中）", "-504 （サーバメンテナンス中）"},
        {0, "0 （正常）", "0 （正常）"},
        {-7, "-7 （その他エラー）", "-7 （その他エラー）"},
    };
    Make(NVLinkPolicy());
    for (const TRow& r : rows) {
        EXPECT_EQ(JVLinkErrorText(r.Code), r.Jra);
        EXPECT_EQ(Engine->GetErrorText(r.Code), r.Nar);
    }
}

TEST_F(NVImport, RealtimeRecordOfAnUnhandledKindSkipsItsFile) {
    // Placed between races 1 and 2 in the first file, so the test can tell apart what is kept
    // before the record, behind it and in the next file.
    std::string unknown = MakeRecord("NU", 1600);
    Put(unknown, 12, "20240603");
    AddRealtime("0B12", "RA1.nvd", NarRa(1) + unknown + NarRa(2));
    AddRealtime("0B12", "RA2.nvd", NarRa(3));
    struct TRow {
        const char* Name;
        const TLinkImportPolicy& Policy;
        int Result;
        int64_t Races;
    };
    // The JRA row fails and commits nothing, not even race 1. The NAR row keeps race 1 and goes on
    // to race 3 in the second file, which makes 2. The rows share one database that the loop does
    // not empty, so JRA has to run first for its count of 0 to hold.
    const TRow rows[] = {{"JRA", JVLinkPolicy(), -900, 0}, {"NAR", NVLinkPolicy(), 0, 2}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        View.Lines.clear();
        Make(r.Policy);
        EXPECT_EQ(Engine->GetSokuhoRace(NarDay), r.Result);
        // Race 2 stood behind the unhandled record in the skipped file.
        EXPECT_EQ(CommittedRows("race.mdb", "レース詳細"), r.Races);
        if (r.Policy.Nar) {
            EXPECT_TRUE(View.Has("> RA2.nvd 1件"));
            EXPECT_TRUE(View.Has("> 読込処理終了"));
            EXPECT_EQ(View.TotalCount, "2");
        }
    }
}

TEST_F(NVImport, TheTwoImportsAndTheirRequestsWaitForEachOther) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 20));
    TRecordingView narView;
    TJVImport nar(&narView, NVLinkPolicy());
    // Created before the JRA engine, so that Link and Kind end up describing the JRA control.
    nar.Create(0);
    Make(JVLinkPolicy());
    // Starting at 0 makes the test fail if the callback below does not run, since the three
    // results are expected to be -900.
    int narImport = 0, narInfo = 0, narOdds = 0;
    View.OnReadingCount = [&](const std::string& n) {
        // Steps in at a count of 5 out of the 20 records, while the JRA import is still at work.
        // The NAR calls are thus nested inside RunNormal and must return at once instead of
        // waiting for it.
        if (n != "5") return;
        narImport = nar.ExecDownload(TShoriKubun::Sabun, TKobetsuInput{}, TSetupInput{});
        narInfo = nar.RequestSokuhoInfo(NarDay);
        narOdds = nar.RequestSokuhoOdds("44", 1, NarDay);
    };
    EXPECT_EQ(RunNormal(), 0);
    EXPECT_EQ(narImport, -900);
    EXPECT_EQ(Ui.Boxes.back().Text, "データインポートの実行中です。\r\n終了してから実行して下さい。");
    EXPECT_EQ(narInfo, -900);
    EXPECT_EQ(narOdds, -900);
    // The refusals happen before the NAR engine reports anything to its view, and the JRA import
    // still finishes with its 20 rows.
    EXPECT_TRUE(narView.Lines.empty());
    EXPECT_EQ(SlopeRows(), 20);
}

TEST_F(NVImport, NarDemoDayEndToEnd) {
    const char* src = std::getenv("QV_SOURCE_DIR");
    // Without QV_SOURCE_DIR the demo data is looked for below the current directory. The folder
    // must be set before Make, because the factory passes Settings to the control.
    Settings.Folder = Utf8ToCp932(std::string(src ? src : ".")) + "/data/demo/NV/";
    std::vector<std::string> screenLog;
    // Collects whatever reaches the hook during the test. The list has to be still empty at the
    // end, after both race day requests.
    LinkWindowHooks().AutoHandleScreenLog = [&](const std::string& t) { screenLog.push_back(t); };
    Make(NVLinkPolicy());
    ASSERT_EQ(RunNormal(), 0);

    // RACE and DIFN only; their NAR stamps, not the JRA ones.
    EXPECT_EQ(StoredOpens(), (std::vector<std::string>{"RACE", "DIFN"}));
    EXPECT_TRUE(LogContains("NVLink - NVOpen実行(RACE)"));
    EXPECT_EQ(Config->GetFromTimeNV("RACE"), "20240603220400");
    EXPECT_EQ(Config->GetFromTimeNV("DIFN"), "20240603230100");
    EXPECT_NE(Config->GetFromTime("RACE"), "20240603220400");
    EXPECT_TRUE(View.Has("地方競馬 蓄積系データ インポート開始"));
    EXPECT_TRUE(View.Has("地方競馬 蓄積系データ インポート終了"));
    EXPECT_EQ(CommittedRows("race.mdb", "レース詳細"), 12);
    EXPECT_EQ(CommittedRows("race.mdb", "払戻"), 12);
    EXPECT_GT(CommittedRows("horse.mdb", "競走馬マスタ"), 0);
    EXPECT_EQ(CommittedRows("horse.mdb", "競走馬マスタ"), CommittedRows("racese.mdb", "馬毎レース情報"));
    EXPECT_GT(CommittedRows("master.mdb", "騎手マスタ"), 0);
    // One line per race: the 12 lines match the 12 races counted in the race table.
    EXPECT_EQ(SplitLines(ReadFileBytes(ToPath(Config->DbDir + "NAR/O1/2024/0603.DAT"))).size(), 12u);
    EXPECT_EQ(SplitLines(ReadFileBytes(ToPath(Config->TripleUmatanFilePath))).size(), 1u);

    // The sweep: today -3 to tomorrow, race information then triple umatan.
    std::vector<std::string> sweep;
    // The list fits a today of 1 June 2024: 29 May is three days before it, 2 June the day after.
    // Five days with two specs each make ten opens, both specs of a day coming before the next
    // day.
    for (const char* day : {"20240529", "20240530", "20240531", "20240601", "20240602"})
        for (const char* spec : {"0B12", "0B51"}) sweep.push_back(std::string(spec) + "," + day);
    EXPECT_EQ(RealtimeOpens(), sweep);
    EXPECT_TRUE(View.Has("地方競馬DATA速報系データ インポート開始"));
    EXPECT_TRUE(View.Has("地方競馬DATA速報系データ インポート終了"));

    // The race day: entries first; triple umatan only in the hidden mode.
    Log->Lines.clear();
    EXPECT_EQ(Engine->RequestSokuhoInfo(NarDay), 0);
    EXPECT_EQ(RealtimeOpens(),
              (std::vector<std::string>{"0B15,20240603", "0B12,20240603", "0B11,20240603", "0B14,20240603"}));
    const std::string folder = Config->AppDir + "/Sokuho/20240603/";
    EXPECT_TRUE(FileExists(folder + "WE44.dat"));
    Log->Lines.clear();
    // This start mode adds 0B51 as the fifth and last open. The other four and their order stay
    // the same, and the destructor resets the mode.
    SetMainStartMode("583");
    EXPECT_EQ(Engine->RequestSokuhoInfo(NarDay), 0);
    EXPECT_EQ(RealtimeOpens(), (std::vector<std::string>{"0B15,20240603", "0B12,20240603", "0B11,20240603",
                                                         "0B14,20240603", "0B51,20240603"}));
    EXPECT_TRUE(screenLog.empty());

    // Odds of one race into the NAR day file.
    EXPECT_EQ(Engine->RequestSokuhoOdds("44", 11, NarDay), 0);
    // The key is day, course and race in a row: 20240603, 44 and 11.
    EXPECT_EQ(Link->LastKey(), "202406034411");
}

}  // namespace
