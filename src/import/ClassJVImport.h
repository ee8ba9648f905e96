#pragma once
// The JRA stored-data import and the link services of the JV-Link window,
// without the window: the window (FormJVLink) shows what this engine reports
// through TJVImportView and hands it the user's choices. The NAR import of the
// NV-Link window (FormNVLink) is this engine with the NV-Link policy
// (ClassLinkPolicy.h), which holds every text and rule in which they differ.
//
// One engine owns the one JV-Link control and one record reflector. Its loops
// pump events through UiServices(), so a handler can call in again while an
// import runs: a second import is refused with -900, and nothing else may use
// the control between an open and its close (the services answer with their
// failure value, see each one).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "import/ClassTablesBase.h"
#include "platform/DateTime.h"
#include "platform/LinkControl.h"

class TTablesBase;
struct TLinkImportPolicy;
const TLinkImportPolicy& JVLinkPolicy();

// One import slot: one open of one or several data specs run together.
struct _ImportPara {
    std::string DataSpec;
    bool Enabled = false;
    std::string FromTime;  // yyyymmddhhnnss
    uint8_t Option = 1;    // passed to the open unchanged
};

// Items of the mode choice.
enum class TShoriKubun : int { Sabun = 0, Kobetsu = 1, Setup = 2 };

// The kinds of the individual mode, in the order of their edits.
enum class TKobetsuKind : int { RACE = 0, DIFF, BLOD, SLOP, RCOV };
inline constexpr int KobetsuKindCount = 5;

// What the individual mode's controls hold. Date and time are the edits' text
// without separators (a filled date is eight digits, a filled time six).
struct TKobetsuInput {
    struct TItem {
        bool Checked = false;
        std::string Date, Time;
    };
    std::array<TItem, KobetsuKindCount> Items;  // by TKobetsuKind
    bool OptionSetup = false;                   // "セットアップ・モード"
};

// What the set-up mode's controls hold.
struct TSetupInput {
    std::string Year, Month;
    bool Race = true, Diff = true, Blod = true, Slop = true;
};

// The window as the engine sees it. Counts and bars follow the read loop;
// the host calls reach the main window.
class TJVImportView {
public:
    virtual ~TJVImportView() = default;
    virtual void LogLine(const std::string& text) = 0;  // one line of the import log
    virtual void SetDownloadBar(int maximum, int position) = 0;
    virtual void SetReadBar(int maximum, int position) = 0;
    virtual void SetTotalReadCount(const std::string& text) = 0;  // "読込済件数"
    virtual void SetReadingCount(const std::string& text) = 0;    // "処理中件数"
    virtual void SetStatusText(int panel, const std::string& text) = 0;  // panels 0 to 2
    virtual void Repaint() = 0;
    virtual void ShowLogPage() = 0;
    // Start button and close button off while an import runs.
    virtual void SetRunning(bool running) = 0;
    // The individual mode's edits show the stored time stamps again.
    virtual void ShowFromTimes() = 0;
    // The race card's automatic timer: true when it ran and is now stopped.
    virtual bool PauseRaceCardTimer() = 0;
    virtual void ResumeRaceCardTimer() = 0;
    virtual void BroadcastConfigChange() = 0;
    virtual void BroadcastDataImport() = 0;
};

// Result codes of the import.
namespace JVImportResult {
inline constexpr int Ok = 0;
inline constexpr int Failed = -900;
inline constexpr int Cancelled = -901;
inline constexpr int NoData = -902;
inline constexpr int Unhandled = -903;
inline constexpr int Fatal = -905;
inline constexpr int NotNewer = -907;
inline constexpr int Caught = -999;
}  // namespace JVImportResult

// Values of Status.
namespace JVImportStatus {
inline constexpr int Ready = 0;
inline constexpr int Failed = -1;        // creation or a realtime read failed
inline constexpr int Unidentified = -999;  // the control raised its unidentified error at creation
inline constexpr int StopRequested = 9;
}  // namespace JVImportStatus

// The window's caption, also the tag of its log entries.
extern const char* const JVLinkCaption;

// "<code> （<text>）" for a JV-Link result code.
std::string JVLinkErrorText(int code);
// The codes after which no further slot of an import runs.
bool IsJVLinkFatalError(int code);

class TJVImport {
public:
    // view: not owned, may be nullptr (nothing shown). connections: where the
    // reflector writes; the default takes the data module's.
    explicit TJVImport(TJVImportView* view, const TLinkImportPolicy& policy = JVLinkPolicy());
    TJVImport(TJVImportView* view, const TTablesConnections& connections,
              const TLinkImportPolicy& policy = JVLinkPolicy());
    ~TJVImport();
    TJVImport(const TJVImport&) = delete;
    TJVImport& operator=(const TJVImport&) = delete;

    // Window creation: the reflector, the control with its initialisation,
    // the parent-window property (when the version is not below "0200"),
    // status panel 0. Failures set Status (-1, or -999 for the control's
    // unidentified error, which is not reported); under a policy that does
    // not catch them they reach the caller.
    void Create(std::intptr_t parentWindow);

    const TLinkImportPolicy& Policy() const { return policy_; }
    // The set-up mode is offered by the control's version.
    bool SetupOffered();

    // Fields as the window keeps them.
    std::string SoftwareId;
    std::array<_ImportPara, 8> ImportParas;
    int Status = JVImportStatus::Ready;
    int ReadCount = 0;
    int DownloadCount = 0;
    std::string LastFileTimestamp;
    int FileCount = 0;

    TTablesBase* Tables() { return tables_.get(); }
    TLinkControl* JVLinkModule() { return control_.get(); }

    // An import is running (between the start and the end of ExecDownload).
    bool IsImporting() const { return importing_; }
    // The control is open for an import slot or another caller.
    bool IsControlBusy() const { return controlBusy_; }

    // The start button: fills the slots of the mode and runs them. 0 when the
    // import ran to its end; -900 refused (input, or an import already
    // running); -905 / -999 the import stopped. focus receives the control
    // to focus after refused input ("" otherwise).
    int ExecDownload(TShoriKubun mode, const TKobetsuInput& kobetsu, const TSetupInput& setup,
                     std::string* focus = nullptr);
    // The stop button: the running wait or read loop ends at its next pass.
    void RequestStop();

    // Slot builders: 0, or -900 (warning box shown, focus set).
    int SetSabunPara();
    int SetKobetsuPara(const TKobetsuInput& input, std::string* focus = nullptr);
    int SetSetupPara(const TSetupInput& input, std::string* focus = nullptr);

    // The realtime sweep after a normal import: race information and WIN5 of
    // today -5 to tomorrow (NAR: triple umatan of today -3 to tomorrow); 0,
    // or the first failing fetch's result.
    int ImportSokuhoData();

    // ---- Realtime requests (ClassJVImportSokuho.cpp) ----
    // Each opens and closes the control itself. A request while an import
    // runs or the control is open for another caller is refused with -900.
    // Odds of one race into the odds day files: 0; the realtime open's own
    // code (-1 no data); -901 / -900 from the read loop; -900 on failure.
    int RequestSokuhoOdds(const std::string& jyoCd, uint8_t raceNum, TDateTime date);
    // Everything of one race day: race information, weights, meeting
    // information, the live-data files, WIN5 (NAR: first the entries, and the
    // triple umatan only in the hidden mode). 0, or -900.
    int RequestSokuhoInfo(TDateTime date);
    // The day fetches ("0B15" NAR only, "0B12", "0B11", "0B14", "0B51"): 0
    // (also when there is no data), or -900; -900 too while the control is
    // open for another caller. NAR "0B11" answers a failed open's own code.
    int GetSokuhoShussoba(TDateTime date);
    int GetSokuhoRace(TDateTime date);
    int GetSokuhoBataiju(TDateTime date);
    int GetSokuhoKaisai(TDateTime date);
    int GetSokuhoWin5(TDateTime date);
    // JVInit then JVRTOpen: the control's result, -999 after an exception.
    int ExecJVRTOpen(const std::string& dataSpec, const std::string& key);
    // The realtime read loop: 0, -901 or -900.
    int ExecJVReadSokuho();

    // One slot: 0, -900, -905 or -999.
    int ImportJVData(const std::string& dataSpec, const std::string& fromTime, uint8_t option);
    int ExecJVOpen(const std::string& dataSpec, const std::string& fromTime, uint8_t option);
    int CheckDownload();
    int ExecJVReadChikuseki();
    int ExecJVClose();
    // Writes the import connections' journals into their files (in place of
    // closing and reopening them, which would cut off every other reader).
    void ReconnectDatabase();

    static bool IsFatalError(int code) { return IsJVLinkFatalError(code); }
    std::string GetErrorText(int code) const;

    // ---- Services for other windows ----
    // Characters 2 to 4 of the version joined by "."; "" without a control.
    std::string GetVersionText();
    // The version property (four characters such as "0490"); "" without a control.
    std::string GetVersion();
    // Race video; -900 while the control is busy, -999 after an exception.
    int PlayRacingViewer(const std::string& jyoCd, uint8_t raceNum, TDateTime date, uint8_t high);
    // false while the control is busy.
    bool CheckRacingViewer(const std::string& jyoCd, uint8_t raceNum, TDateTime date);
    // Silks picture into <program folder>/FukuImage; -900 while busy.
    int MakeFukuImage(const std::string& fuku);
    // The control's data and cache folder; "" without a control.
    std::string GetSavePath();
    // Course diagram copied into <program folder>/CourseImage; -900 while busy.
    int GetCourseImage(const std::string& jyoCd, uint16_t kyori, TDateTime date, uint16_t trackCd,
                       std::string& picturePath, std::string& explanation);
    // Open probe of the last week's race data: the open's result, 0 after an
    // exception, -900 while the control is busy.
    int CheckJVOpen();
    int GetStatus() const { return Status; }

    // The realtime day fetches (Win5 is the NAR triple umatan).
    enum class TSokuhoFetch { Shussoba, Race, Bataiju, Kaisai, Win5 };

private:
    // Marks the control as in use by one caller for the object's lifetime.
    class TBusy {
    public:
        explicit TBusy(TJVImport& owner) : owner_(owner) { owner_.controlBusy_ = true; }
        ~TBusy() { owner_.controlBusy_ = false; }
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;

    private:
        TJVImport& owner_;
    };
    int FetchSokuho(TSokuhoFetch fetch, TDateTime date);
    int GuardedFetch(TSokuhoFetch fetch, TDateTime date);
    int SokuhoInfo(TDateTime date);
    void Log(const std::string& text);
    void Tag(const std::string& text);
    TLinkControl& Control();
    int DoImport(TShoriKubun mode, const TKobetsuInput& kobetsu, const TSetupInput& setup, std::string* focus);
    int ReadLoop(std::string& batchId, bool& batchOpen);
    void AddReadSize(int64_t& accumulated);
    void CloseQuietly();

    std::string StoredFromTime(const std::string& spec) const;
    void StoreFromTime(const std::string& spec, const std::string& stamp) const;

    const TLinkImportPolicy& policy_;
    TJVImportView* view_;
    TTablesConnections connections_;
    std::unique_ptr<TTablesBase> tables_;
    std::unique_ptr<TLinkControl> control_;
    bool importing_ = false;
    bool controlBusy_ = false;
    int readBarMax_ = 0;
};
