/*
 * Runs the import engine against replayed files instead of an installed link. A test adds files to
 * the replay folder, calls MakeEngine and then RunNormal; the engine gets its control from the
 * factory set here, writes to the databases through the global data module and reports to the
 * recording view. Afterwards the test compares the view's lines and events, the log and the
 * committed rows. The factory and the dmdQV pointer are global state, set by the fixture's
 * constructor and cleared by its destructor.
 */
#pragma once
// The JV import tests' world: a program folder with fresh database files and
// the data module on them, a replay control serving files made in the test,
// and a view that records what the engine shows.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/DataModuleQV.h"
#include "import/ClassJVImport.h"
#include "platform/Cp932.h"
#include "platform/Database.h"
#include "platform/DatabaseFiles.h"
#include "platform/Files.h"
#include "platform/LinkReplay.h"
#include "platform/RecordBuilder.h"

namespace {

inline std::string TestSchemaDir() {
    // Without the variable the current folder is taken as the source tree. The path is converted
    // because the program handles its paths in CP932.
    const char* src = std::getenv("QV_SOURCE_DIR");
    return Utf8ToCp932(std::string(src ? src : ".")) + "/data/schema/";
}

// A slope-training record of one gallop on 2024-06-01 06:00 of horse ketto.
inline std::string HcRecord(int64_t ketto, const std::string& created = "20240601", char kind = '1') {
    // The fields adjoin without gaps: 8 bytes from 13, 4 from 21, 10 from 25 and 4 from 35.
    // Changing a width would run into the next field.
    return TRecordBuilder("HC")
        .Head(kind, created)
        .Set(12, "0")
        .Set(13, "20240601")
        .Set(21, "0600")
        .SetInt(25, 10, ketto)
        .SetInt(35, 4, 520)
        .Str();
}

inline std::string HcFile(int64_t firstKetto, int count) {
    std::string data;
    // Only the horse number differs between the records: HcFile(100, 3) gives horses 100, 101 and
    // 102. A count of 0 gives an empty file.
    for (int i = 0; i < count; ++i) data += HcRecord(firstKetto + i);
    return data;
}

class TRecordingView : public TJVImportView {
public:
    std::vector<std::string> Lines;
    std::vector<std::string> Events;  // pause, resume, broadcasts
    int DownloadMax = 0, DownloadPos = 0, ReadMax = 0, ReadPos = 0;
    std::string TotalCount, ReadingCount, Panels[3];
    // Keeps each total shown, in order, while TotalCount holds just the latest.
    std::vector<std::string> TotalCounts;
    bool Running = false;
    bool RaceCardTimerRunning = false;
    // Called from inside the engine's own update, after the text is stored, so a test can step in
    // while an import is running.
    std::function<void(const std::string&)> OnReadingCount;

    void LogLine(const std::string& text) override { Lines.push_back(text); }
    void SetDownloadBar(int maximum, int position) override {
        DownloadMax = maximum;
        DownloadPos = position;
    }
    void SetReadBar(int maximum, int position) override {
        ReadMax = maximum;
        ReadPos = position;
    }
    void SetTotalReadCount(const std::string& text) override {
        TotalCount = text;
        TotalCounts.push_back(text);
    }
    void SetReadingCount(const std::string& text) override {
        ReadingCount = text;
        if (OnReadingCount) OnReadingCount(text);
    }
    // The panel must be 0 to 2; it is used as the index unchecked.
    void SetStatusText(int panel, const std::string& text) override { Panels[panel] = text; }
    void Repaint() override {}
    void ShowLogPage() override {}
    void SetRunning(bool running) override { Running = running; }
    void ShowFromTimes() override { Events.push_back("ShowFromTimes"); }
    bool PauseRaceCardTimer() override {
        Events.push_back("Pause");
        // Returns the state before the pause, so that the caller can tell whether there is a timer
        // to resume. The event is recorded even when the timer was already stopped.
        bool was = RaceCardTimerRunning;
        RaceCardTimerRunning = false;
        return was;
    }
    void ResumeRaceCardTimer() override {
        Events.push_back("Resume");
        RaceCardTimerRunning = true;
    }
    void BroadcastConfigChange() override { Events.push_back("ConfigChange"); }
    void BroadcastDataImport() override { Events.push_back("DataImport"); }

    bool Has(const std::string& line) const {
        for (const auto& l : Lines)
            if (l == line) return true;
        return false;
    }
    bool HasEvent(const std::string& e) const {
        for (const auto& x : Events)
            if (x == e) return true;
        return false;
    }
};

class TJVImportFixture : public TAppFixture {
protected:
    TJVImportFixture() {
        CreateMissingDatabases(Config->DbDir, TestSchemaDir());
        // The pointer is put back before SetupDatabase runs; only the constructor of the data
        // module sees it null.
        TConfig* config = gConfig;
        gConfig = nullptr;  // the data module exists before the settings
        Dm = std::make_unique<TdmdQV>();
        gConfig = config;
        EXPECT_EQ(Dm->SetupDatabase(Config->DbDir), 0);
        dmdQV = Dm.get();
        Settings.Folder = Replay.Dir();
        Settings.SavePath = Replay.Dir() + "save";
        Settings.Version = "0490";
        // Runs whenever a control is requested, so FailCreation takes effect at the next request.
        SetLinkControlFactory([this](TLinkKind kind) {
            if (Faults.FailCreation) throw ELinkUnavailable("JV-Link is not installed");
            auto c = std::make_unique<TLinkReplay>(kind, Settings);
            // The faults are copied at creation. To change them on a live control, go through
            // Link->Faults() instead of the fixture's Faults.
            c->Faults() = Faults;
            // Link does not own the control: it points to the latest one and is valid only as long
            // as its owner keeps it.
            Link = c.get();
            return std::unique_ptr<TLinkControl>(std::move(c));
        });
    }
    ~TJVImportFixture() override {
        // The engine goes first, while the view and data module it works with still exist. The
        // factory is cleared because it captures this fixture, and dmdQV is nulled before its
        // object is deleted.
        Engine.reset();
        SetLinkControlFactory({});
        dmdQV = nullptr;
        Dm.reset();
    }

    // The engine, created as the window does.
    TJVImport& MakeEngine() {
        // Must be called before RunNormal, which uses Engine unchecked. A second call replaces the
        // engine and makes earlier references invalid.
        Engine = std::make_unique<TJVImport>(&View);
        Engine->Create(0);
        return *Engine;
    }

    // A stored-data file of the replay folder and its index line.
    void AddFile(const std::string& spec, const std::string& stamp, const std::string& name, const std::string& data) {
        WriteFileBytes(Replay.Path() / name, data);
        // The index is collected in memory and rewritten whole each time, so the files are listed
        // in the order of the calls.
        Index += spec + "," + stamp + ",1234," + name + "\r\n";
        WriteFileBytes(Replay.Path() / "index.txt", Index);
    }

    // Rows of a table as another reader of the file sees them (committed only).
    int64_t CommittedRows(const std::string& dbFile, const std::string& table) {
        // A connection of its own does not see what the engine has written but not yet committed,
        // so a test can tell a commit from a pending batch.
        TDatabase reader(Config->DbDir + dbFile);
        reader.Open();
        // The table name is quoted because names such as 坂路調教 are passed in.
        TStatement st(reader, "SELECT COUNT(*) FROM \"" + table + "\"");
        st.Step();
        int64_t n = st.GetInt64(0);
        st.Reset();
        return n;
    }
    int64_t SlopeRows() { return CommittedRows("train.mdb", "坂路調教"); }

    // Whether a line of the application log holds the text.
    bool LogContains(const std::string& part) const {
        for (const auto& l : Log->Lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    int RunNormal() { return Engine->ExecDownload(TShoriKubun::Sabun, TKobetsuInput{}, TSetupInput{}); }

    TTempDir Replay;
    std::string Index;
    TLinkReplaySettings Settings;
    TLinkReplayFaults Faults;
    TLinkReplay* Link = nullptr;
    TRecordingView View;
    std::unique_ptr<TdmdQV> Dm;
    std::unique_ptr<TJVImport> Engine;
};

}  // namespace
