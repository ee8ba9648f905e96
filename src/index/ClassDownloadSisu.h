#pragma once
// What the two index download dialogs (frmDownload, frmDownloadJV) do, without
// their windows: the index and data-kind lists, the two check boxes, the run
// of one start (one index, the nine regions of the all-regions pack, today's
// or past data, every index) and the settings kept at the close. The windows
// are thin views over this; the race card, the navigation windows and the
// automatic mode drive it without any window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "index/ClassDownload.h"
#include "index/ClassSisu.h"
#include "index/UnitKakoData.h"

// The engine steps a start calls. The real ones call the run's engine; tests
// put fakes in their place.
class TDownloadSteps {
public:
    virtual ~TDownloadSteps() = default;
    virtual int32_t ResolveDataProvider(TDownload& e, bool allProducts) { return e.ResolveDataProvider(allProducts); }
    virtual bool HasAccount(TDownload& e) { return e.HasAccount(); }
    virtual int32_t PromptAccount(TDownload& e) { return e.PromptAccount(); }
    virtual int32_t PromptMembership(TDownload& e, bool past) { return e.PromptMembership(past); }
    virtual int32_t DownloadSisuFile(TDownload& e, bool allProducts) { return e.DownloadSisuFile(allProducts); }
    virtual int32_t DownloadBachuFile(TDownload& e) { return e.DownloadBachuFile(); }
    virtual int32_t DownloadKakoSisuFile(TDownload& e, int spanKind, int year, int month) {
        return e.DownloadKakoSisuFile(spanKind, year, month);
    }
    virtual int32_t DownloadKakoBachuFile(TDownload& e, int spanKind, int year) {
        return e.DownloadKakoBachuFile(spanKind, year);
    }
    virtual int32_t SplitSisuFile(TDownload& e, const TSplitProgress& p) { return e.SplitSisuFile(p); }
    virtual int32_t SplitBachuFile(TDownload& e, const TSplitProgress& p) { return e.SplitBachuFile(p); }
    virtual int32_t DownloadJusokuFile(TDownload& e, const std::string& folder, const std::string& fileName) {
        return e.DownloadJusokuFile(folder, fileName);
    }
    // The external-index import of a kind into a correction slot.
    virtual int32_t ImportTargetGaibuSisu(TDownload& e, const std::string& gaibuCode, const std::string& hoseiCode);
};

// The item of the external indexes in the download list; never downloaded.
inline constexpr const char* GaibuSisuComboName = "外部指数";

class TDownloadSisu {
public:
    // jv: the dialog with the data-mining entry and the region filter
    // (frmDownloadJV), else frmDownload. steps: the engine steps (nullptr:
    // the real ones; the caller keeps a given object alive). Creates the
    // run's engine with its work folder (needs gConfig).
    explicit TDownloadSisu(bool jv, TDownloadSteps* steps = nullptr);
    ~TDownloadSisu();
    TDownloadSisu(const TDownloadSisu&) = delete;
    TDownloadSisu& operator=(const TDownloadSisu&) = delete;

    const bool JV;
    const std::string FormName;  // "frmDownloadJV" or "frmDownload"
    std::unique_ptr<TDownload> Engine;

    // What the window shows.
    TSisuCombo SisuCombo;  // cboSisuCode
    std::vector<std::string> KindItems;  // cboShoriKubun
    int KindIndex = 0;
    bool GetSisuAll = false;  // chkGetSisuAll
    bool GetBachu = false;    // chkGetBachu
    bool SisuEnabled = true;  // lblSisuCode, cboSisuCode
    bool KindEnabled = true;  // lblShoriKubun, cboShoriKubun
    bool BachuEnabled = true;
    bool StartEnabled = false;
    bool CloseEnabled = true;
    std::vector<std::string> Memo;  // memLog
    int ProgressMax = 100, ProgressPosition = 0;
    std::string PostCountText = "0";
    bool Running() const { return running_; }

    // The window follows these (each may be empty).
    std::function<void()> StateChanged;                      // lists, boxes, enabled states
    std::function<void(const std::string& line)> LineAdded;  // a memo line
    std::function<void()> ProgressChanged;                   // progress bar and count

    // The past-data dialogs, shown modally by the window; empty or false:
    // not confirmed.
    std::function<bool(const std::string& firstMonth, const std::string& sisuCode, TKakoChoice& choice)>
        SelectKakoPeriod;
    std::function<bool(const std::string& firstMonth, const std::string& sisuCode, std::string& fromTime)>
        InputKakoStart;
    // The data-mining fetches of frmDownloadJV: the day's records, and the
    // stored records from a time "yyyymmddhhnnss". The engine's LatestMode
    // carries the latest flag of SetupDownload. Empty: the fetch is not part
    // of the program; asking for it ends the index with -900.
    std::function<int32_t()> DataMiningToday;
    std::function<int32_t(const std::string& fromTime)> DataMiningFrom;

    // Kept past choice of one start (the all-regions loop asks once).
    uint8_t KakoKept = 0;
    TKakoChoice Kako;

    void SetupDownload(const std::string& sisuCode, uint8_t autoFlag, uint8_t latestFlag = 0);
    // frmDownloadJV only: the region the all-regions loop of a single start
    // fetches (empty: all); frmDownload always fetches all regions.
    void SetTargetSisuCode(const std::string& sisuCode);
    // One start. Returns 0 when it ran (its results go to the memo and to
    // GetDownloadResult), -900 when refused because a download runs, -999
    // when an exception ended it (logged).
    int32_t btnStartClick();
    int32_t GetDownloadResult() const;
    // Why the last start fetched no index, for a caller that runs the dialog
    // unseen: a short reason and the log lines of that start. Empty when an
    // index was fetched, when nothing was asked for, and after a refusal
    // that the engine has shown in a box of its own.
    std::string FailureText() const;
    void btnCancelClick();
    void cboShoriKubunChange(int index);
    void cboSisuCodeChange(int index);
    // The check boxes change, then chkGetSisuAllClick runs.
    void SetGetSisuAll(bool checked);
    void SetGetBachu(bool checked);
    void chkGetSisuAllClick();
    // Stores the shown index and the check boxes into the settings.
    void FormClose();

    std::string SisuText() const;  // text of cboSisuCode

    // The flows of a start (public for the windows' tests).
    int32_t DownloadSelectedSisu();
    int32_t DownloadAllSisu();
    int32_t DownloadOneSisu();
    int32_t DownloadTodaySisu();
    int32_t DownloadKakoSisu();

    // The engine steps of this dialog, and its progress bar and count.
    TDownloadSteps& Steps() { return *steps_; }
    TSplitProgress Progress();
    // The race windows reload their data.
    void Refresh();

private:
    TSisu& Sisu();
    void SetShoriKubun();
    void UpdateBachuCheck();
    void SetCurrentSisu(const std::string& text);
    void Aborted();
    bool BachuProduct() const;
    int32_t NoDataMining();
    void NotifyState();
    void NotifyProgress();
    void AddOwnLine(const std::string& line);
    // Keeps a step's non-zero result as the start's last failure.
    int32_t Noted(int32_t result);

    TDownloadSteps* steps_;
    std::unique_ptr<TDownloadSteps> ownSteps_;
    std::unique_ptr<TSisu> localSisu_;
    bool running_ = false;
    // The last start: its first memo line, the indexes it fetched and its
    // last failure.
    size_t startLine_ = 0;
    int fetched_ = 0;
    int32_t failure_ = 0;
};
