#pragma once
// The race card's logic: the race-key list and paging, the load of one race
// and the lazy filling of its pages, the chosen index product and its
// broadcast, the live timer's tick and the one busy state of the card. The
// window (FormDenma) is its thin view; tests drive it with a fake view.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "screens/UnitDenmaHandOver.h"
#include "screens/UnitTohyoYoko.h"

class TDenmaAlarm;
class TRace;
class TRaceHeaderView;
struct TSisuCombo;

// One race the card can page to, in the order the opener gives.
struct _DenmaRaceKey {
    TDateTime RaceDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    std::string HassoJikoku;  // hhmm
    uint8_t VideoAsked = 0;
    uint8_t VideoAvailable = 0;
};

enum class TDenmaButton { CallFormSeiseki, RacingViewer, GetSisu, DisplayOdds, OddsGet, SokuhoGet };

// The pages of pagDenma, by tab index.
enum TDenmaPage : int { PageMain = 0, PageHojo = 1, PageComment = 2, PageKitaichi = 3, PageChokyo = 4 };

// One label of pnlRaceInfo.
struct TDenmaRateLabel {
    bool Visible = false;
    std::string Text;
};

// What the logic asks of the window.
class TDenmaView {
public:
    virtual ~TDenmaView() = default;
    // The card and its bottom panel (the main window goes through the hooks).
    virtual void SetWindowsEnabled(bool enabled) = 0;
    virtual void SetButtonEnabled(TDenmaButton button, bool enabled) = 0;
    virtual void SetPriorNextVisible(bool prior, bool next) = 0;
    virtual void SetChokyoTabVisible(bool visible) = 0;
    virtual void SetStatusText(int panel, const std::string& text) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // pnlRaceHeader shown with its frame, or hidden; the frame may be absent.
    virtual void SetRaceHeaderVisible(bool visible) = 0;
    virtual TRaceHeaderView* RaceHeader() = 0;
    virtual void SetRaceHeaderRank(const std::string& rank) = 0;
    // lblJusokuRitsu, then 初出走, 休明け, 初ﾄﾗｯｸ, 初距離, 初ｺｰｽ, 初状態.
    virtual void SetRateLabels(const std::array<TDenmaRateLabel, 7>& labels) = 0;
    virtual void SetSisuCombo(const TSisuCombo& combo) = 0;
    virtual std::string SisuComboText() const = 0;
    virtual uint8_t TanshoRitsuKeisan() const = 0;  // item of cboTanshoRitsuKeisan
    virtual int CurrentPage() const = 0;
    virtual void SetDisplayOddsCaption(const std::string& caption) = 0;
    virtual void StopAutoTimer() = 0;
    // The race video and course picture steps of a load: at its start the
    // picture is hidden and the video check stopped; a JRA race's video
    // state after the tab states; the picture at the end.
    virtual void RaceLoadStarting() {}
    virtual void ShowRaceVideoState() {}
    virtual void CheckRaceVideo() {}
    virtual void ShowCourseImage() {}
    // The check marks and voting bar: cleared selections at a load's start,
    // the bracket pictures once the runners are read, the bar refreshed at
    // its end.
    virtual void ShowWakuChecks() {}
    virtual void RaceLoadFinished() {}
    // The adjustment indicator of the status bar (load step 2), the win-rate
    // formula combo or its label (load step 4, product change), and the
    // expected-value tab's allocation from the navigation defaults (step 6).
    virtual void CreateIndicatorOptionValue1() {}
    virtual void ShowTanshoRitsuKeisanLabel() {}
    virtual void ApplyNaviDefaultHaibun() {}
};

// The grid work of the load steps: the four grids' cells.
class TDenmaPages {
public:
    virtual ~TDenmaPages() = default;
    // Header row plus one cleared row per registered runner.
    virtual void ClearRows(int32_t rowCount) = 0;
    // Before a load: the movable columns back to their places, the
    // reference-index columns removed; on the main page they come back.
    virtual void ResetColumns() = 0;
    virtual void AddReferenceColumns() = 0;
    // The chosen product (catalogue position, code, the choice's text).
    virtual void SetSelectedSisu(int32_t kind, const std::string& code, const std::string& text) = 0;
    virtual void ShowBasicInfo() = 0;
    // The steps of an index recomputation: index and correction columns,
    // rank column, win-rate column, hit and place rates (computed there),
    // and the index data-kind label.
    virtual void ShowHoseiNyuryoku() = 0;
    virtual void ShowSisuRank() = 0;
    virtual void ShowTanshoRitsu() = 0;
    virtual void ShowRentaiRitsu() = 0;
    virtual void ShowSisuDataKubun() = 0;
    virtual void ShowOddsInfo() = 0;
    virtual void ShowSeisekiCells() = 0;  // past cells and body weights
    virtual void ShowHojoPage() = 0;
    virtual void ShowCommentPage() = 0;
    virtual void ShowKitaichiPage() = 0;
    // The optimiser back to the settings before the page is filled.
    virtual void ResetOptimize() {}
    virtual void ShowChokyoPage() = 0;
    // The past-cell filter's items for the race, item 0 selected.
    virtual void SetupCellFilterCombo() {}
};

// What the card asks of other windows; empty hooks do nothing (a request
// answers -1).
struct TDenmaHooks {
    // TfrmJVLink / TfrmNVLink.RequestSokuhoInfo for the race date.
    std::function<int(bool nar, TDateTime date)> RequestSokuhoInfo;
    // The index download dialog run hidden for the product (JV flag: the
    // JV-Link dialog, else the data-server one); answers why it fetched
    // nothing, empty when it fetched.
    std::function<std::string(const std::string& sisuCode, bool jv)> DownloadSisu;
    // The betting road (installed by the shell; without them the vote
    // buttons stay disabled): the navigation, the modal IPAT pad owned by
    // the card, the pack vote.
    std::function<void(const TDenmaNaviCall& call)> CallBakenNavi = {};
    std::function<void(const _TohyoYoko& yoko)> ShowIpatStandard = {};
    std::function<void(const TDenmaPackLine& line)> CallPackTohyo = {};
    // TfrmBakenNavi found or created, ExecNavi on the race's bet list, shown.
    std::function<int32_t(uint8_t naviKubun, uint8_t tekichuRitsuFlag, uint8_t oddsFlag, int32_t sisuPos)> ExecNavi =
        nullptr;
};

class TDenmaPresenter {
public:
    TDenmaPresenter(TDenmaView& view, TDenmaPages& pages, TDenmaHooks hooks = {});
    ~TDenmaPresenter();
    TDenmaPresenter(const TDenmaPresenter&) = delete;
    TDenmaPresenter& operator=(const TDenmaPresenter&) = delete;

    static constexpr const char* Caption = "出馬表";

    // ---- Race-key list --------------------------------------------------
    void SetRaceKeyCount(int32_t count);
    // ERangeError for a position outside the list.
    void SetRaceKey(int32_t position, const std::string& keibajoCode, const std::string& hassoJikoku,
                    uint8_t raceNo, TDateTime raceDate);
    const std::vector<_DenmaRaceKey>& RaceKeys() const { return keys_; }
    int32_t Position() const { return position_; }
    // The entry at the current position; nullptr outside the list.
    _DenmaRaceKey* CurrentRaceKey();
    // The latest post date-time of the list (0 for an empty list).
    TDateTime LatestPostTime() const;

    // ---- Loading and paging ---------------------------------------------
    void ShowRace(int32_t position);
    void ReloadRace();
    void DisplayRace(bool raceChange);
    void LoadRace(bool raceChange);
    void btnPriorClick();
    void btnNextClick();
    void UpdatePriorNext();
    void pagDenmaChange();
    void ShowMainPage();
    void ReadOddsAndValues();
    void ChangeSisuKubun(bool keepCoefficients);
    void ShowRaceTitle();
    void ShowJusokuRitsu();

    // ---- Index product and broadcasts -----------------------------------
    void SelectSisuCode();
    void cboSisuCodeChange();
    void ReflectSisuKubunChange();
    void ReflectConfigChange();
    void RefreshSeisekiCells();
    void RefreshBasicInfo();
    void ReadReferenceSisu();
    const std::string& SisuCode() const { return sisuCode_; }
    int32_t SisuIndex() const { return sisuIndex_; }

    // ---- Live data and buttons ------------------------------------------
    void timAutoTimer();
    void timAutoTimerJV();
    void timAutoTimerNV();
    void ReloadSokuho();
    void btnDisplayOddsClick();
    void btnGetSisuClick();
    void EnableFetchButtons();
    void SetFetchButtonsEnabled(bool enabled);
    int32_t GetShimekiriOffset() const;

    // ---- Busy state -----------------------------------------------------
    // Loads, fetches, the live timer, video and hand-overs hold it; a timer
    // tick skips and a close waits while it is held.
    bool Busy() const { return busy_ > 0; }
    class TBusyScope {
    public:
        explicit TBusyScope(TDenmaPresenter& p) : p_(p) { ++p_.busy_; }
        ~TBusyScope() { --p_.busy_; }
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TDenmaPresenter& p_;
    };
    // DisableWindows on construction, EnableWindows on every way out.
    class TWindowsDisabled {
    public:
        explicit TWindowsDisabled(TDenmaPresenter& p);
        ~TWindowsDisabled();
        TWindowsDisabled(const TWindowsDisabled&) = delete;
        TWindowsDisabled& operator=(const TWindowsDisabled&) = delete;

    private:
        TDenmaPresenter& p_;
    };

    // ---- Read by other windows ------------------------------------------
    TRace& Race() { return *race_; }
    bool IsNar() const;
    const TDenmaHooks& Hooks() const { return hooks_; }
    // The chosen product's text in cboSisuCode.
    std::string SisuComboText() const;
    TDenmaView& View() { return view_; }

    // Page-filled and work flags, cleared by every load.
    std::array<bool, 5> PageFilled{};
    bool KakoSeisekiRead = false;
    bool BasicInfoShown = false;
    bool OddsRead = false;
    bool DisplayingOdds() const;

    // Standard bottom-button width for a client width (75 at 1016, 0-255),
    // and the width of btnUmabanCheck.
    static int32_t StandardButtonWidth(int32_t clientWidth);
    static int32_t UmabanCheckWidth(int32_t clientWidth);
    // Enabled state of 成績 for a data kind.
    static bool SeisekiEnabled(const std::string& dataKubun);

    // ---- Deadline alarm and fetches --------------------------------------
    // The window's alarm (not owned); without one the timers stay off.
    void SetAlarm(TDenmaAlarm* alarm) { alarm_ = alarm; }
    void SetupTimers();
    void ReflectHassoJikokuChange(const std::string& keibajoCode, uint8_t raceNo, uint8_t hour, uint8_t minute,
                                  TDateTime raceDate);
    // A race load runs (the busy state is held by it).
    bool Loading() const { return loading_; }
    // The link window's live-information request; -1 when none serves it.
    int RequestSokuhoInfo(bool nar, TDateTime date);

private:
    void Log(const std::string& text) const;
    void Report(const std::string& operation, const std::exception& e) const;
    void ShowBasicColumns();

    TDenmaView& view_;
    TDenmaPages& pages_;
    TDenmaHooks hooks_;
    std::unique_ptr<TRace> race_;
    std::vector<_DenmaRaceKey> keys_;
    int32_t position_ = 0;
    std::string sisuCode_;
    int32_t sisuIndex_ = -1;
    int busy_ = 0;
    bool loading_ = false;
    TDenmaAlarm* alarm_ = nullptr;
};
