#pragma once
// The logic of the race list window (レース一覧): the races of the last race
// search as one grid row each, with the fill rate of the index data and a
// remarks column (the user's marked horses or the race comment), the
// opening of the race card and the results window with the grid's races,
// the live post-time and course changes, and the realtime odds fetch of
// every listed race. The window (FormRaceBrowse) is its view; tests drive it
// through a view of their own.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import/LinkWindowHooks.h"
#include "platform/DateTime.h"
#include "platform/GridCells.h"
#include "screens/UnitRaceSearch.h"

// One listed race.
struct TBrowseWork {
    std::string KeibajoCode;
    uint8_t TorokuTosu = 0;
    uint8_t ShussoTosu = 0;
    TDateTime KaisaiDate;
    std::string JomeiRyaku;      // 場略名(2文字)
    uint8_t RaceNo = 0;
    std::string HassoJikoku;     // hhmm
    std::string KyosomeiRyaku;   // 競走名略称10文字
    std::string Shubetsu;        // 略名(6文字) of the race type
    std::string Joken;           // class name of the youngest-age condition
    uint8_t TrackCode = 0;
    std::string TrackName;       // 略名(6文字) of the track
    std::string Kyori;           // "" for 0
    std::string JusokuRitsu;     // three characters
    std::string MarkHorse;       // "マーク馬出走 ..." or ""
    std::string RaceComment;
};

// What the presenter asks of the window.
class TRaceBrowseView {
public:
    virtual ~TRaceBrowseView() = default;
    virtual TGridCells& MainCells() = 0;  // grdBrowseMain
    // The grid's current row (0 the header).
    virtual int CurrentRow() const = 0;
    virtual void SetRaceCount(int count) = 0;
    // 出馬表 and 競走成績 (buttons and menu items).
    virtual void SetCallButtonsEnabled(bool enabled) = 0;
    virtual void SetGetOddsEnabled(bool enabled) = 0;
    virtual void SetWindowEnabled(bool enabled) = 0;
    virtual void SetGridVisible(bool visible) = 0;
    // The shared progress window.
    virtual void BeginProgress(const std::string& message, bool showBar, bool showCancel) = 0;
    virtual void SetProgressMax(int n) = 0;
    virtual void StepProgress() = 0;
    virtual bool ProgressCanceled() const = 0;
    virtual void EndProgress() = 0;
};

// What the list asks of the results window.
class TSeisekiHandOver {
public:
    virtual ~TSeisekiHandOver() = default;
    virtual void SetRaceKeyCount(int count) = 0;
    virtual void SetRaceKey(int position, const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate) = 0;
    virtual void Show() = 0;
    virtual void ShowRaceIndex(int position) = 0;
};

struct TRaceBrowseHooks {
    // The race card to hand the races to; empty takes RaceCardProvider.
    std::function<TRaceCardHandOver*()> RaceCard;
    // The open results window or a new one.
    std::function<TSeisekiHandOver*()> Seiseki;
    // Whether the link control of the part is installed; empty takes the
    // settings' JVLinkEnabled / NVLinkEnabled.
    std::function<bool(bool nar)> LinkAvailable;
    // Before the part's requests: the hidden link window exists (and for the
    // JRA part the open race card has checked its race video).
    std::function<void(bool nar)> PrepareLink;
};

// A race's key as the grid row holds it (hidden columns).
struct TBrowseRaceKey {
    std::string KeibajoCode;
    std::string HassoJikoku;
    uint8_t RaceNo = 0;
    TDateTime KaisaiDate;
};

class TRaceBrowsePresenter {
public:
    static constexpr const char* Caption = "レース一覧";
    static constexpr int ColCount = 17;
    static constexpr int BikoCol = 11;
    static constexpr int MarkerCol = 16;
    static constexpr int32_t MarkedColor = 15387318;  // light blue
    static constexpr int32_t RowColor = 0xFFFFFF;

    explicit TRaceBrowsePresenter(TRaceBrowseView& view, TRaceBrowseHooks hooks = {});

    // Header, widths and the header-only row count (window creation).
    void SetupGrid();

    // Takes the search's records as the new list and shows it: 0 or -900.
    int ShowList(const TRaceSearchPresenter& search);
    int ImportKensakuRec(const std::vector<TKensakuRec>& records, int count);
    // The page display (pagRaceBrowseChange).
    void PageChange();
    void ShowMainPage();
    // Fill rates and remarks of every race, with Cancel.
    void CalcJusokuRitsu();
    static std::string GetRaceComment(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate);
    // After imports and setting changes: fill rates, remarks and page again.
    void RefreshPage();

    // Grid behaviour.
    static TCellAlign grdBrowseMainGetAlignment(int col, int row);
    bool CanEditCell(int col, int row) const;
    // The remarks cell of a row was edited: the race comment is stored.
    void CellsChanged(int col, int row);
    void ClickCell(int col, int row);
    // Opens the race card for the current row, except on the header and 備考.
    void DblClickCell(int col, int row);
    // Whether the row offers the pop-up menu.
    static bool HasPopup(int row) { return row >= 1; }

    // The races of the grid in row order.
    std::vector<TBrowseRaceKey> GridRaceKeys() const;
    void CallFormDenma(int position);
    void CallFormSeiseki(int position);
    // Position of the grid's current row (row - 1); with no current row (the
    // grid was just rebuilt) the first race.
    int CurrentPosition() const { return std::max(view_.CurrentRow(), 1) - 1; }

    // Live changes.
    void ReflectHassoJikokuChange(const THassoJikokuChange& change);
    void ReflectCourseChange(const TCourseChange& change);

    // 全速報オッズ取得: the JRA part, then the NAR part.
    void GetOdds();
    void GetOddsPart(bool nar);

    const std::vector<TBrowseWork>& List() const { return list_; }
    bool JusokuDone() const { return jusokuDone_; }
    bool PageBuilt() const { return pageBuilt_; }

private:
    void Log(const std::string& text) const;
    void MarkRow(int row, bool marked);
    TBrowseWork* Find(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate);
    TBrowseRaceKey RowKey(int row) const;
    std::string Biko(const TBrowseWork& w) const;

    TRaceBrowseView& view_;
    TRaceBrowseHooks hooks_;
    std::vector<TBrowseWork> list_;
    bool jusokuDone_ = false;
    // A loop over the list runs and pumps: the list must not be rebuilt under it.
    int looping_ = 0;
    bool pageBuilt_ = false;
};
