#pragma once
// The betting navigation's state and steps without widgets: the race it works
// on, the check grid (runners, erase marks, runners left per bracket), the
// candidate rows with their 21 cells, the kaime sets, extraction, totals and
// the odds switch and re-fetch. The window (TfrmBakenNavi) shows this model.
//
// The race object belongs to the race card. The navigation never keeps a
// pointer to it: every step that reads or rebuilds it asks the race card
// (TNaviRaceCard, installed by the race card) and, when the card shows
// another race, brings it to the navigation's race by list position and back
// afterwards, also on failure. With no race card the step warns and does
// nothing.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "race/RangeArray.h"
#include "strategy/ClassChushutsuJoken.h"

class TRace;

// What the navigation needs of the race card.
class TNaviRaceCard {
public:
    virtual ~TNaviRaceCard() = default;
    virtual TRace& CurrentRace() = 0;
    // Position of the shown race in the card's race list.
    virtual int32_t CurrentPosition() const = 0;
    // Shows the race at a list position (TfrmDenma.ShowRace).
    virtual void ShowRace(int32_t position) = 0;
};

// The open race card; nullptr while it is closed. The race card sets it.
TNaviRaceCard*& NaviRaceCard();

struct TBakenNaviRaceInfo {
    TDateTime KaisaiDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    std::string OddsDataKubun;
    int32_t ListPosition = 0;
};

struct TKitaichiSet {
    uint8_t Kakeshiki = 0;
    uint8_t Hoshiki = 0;
    int32_t Tensu = 0;
    double Kitaichi = 0;  // percent
};

// Candidate grid columns.
enum TNaviCol : int {
    NcFixed = 0, NcNo, NcSelect, NcKakeshiki, NcKaime, NcTekichuRitsu, NcSoneki, NcOdds, NcHyoukachi,
    NcKitaichi, NcKingaku, NcHaraimodoshi, NcUma1, NcUma2, NcUma3, NcKakeshikiNo, NcOrder,
    NcTekichuRitsuValue, NcHyoukachiValue, NcKitaichiValue, NcChushutsu,
};
inline constexpr int NaviColCount = 21;
using TNaviRow = std::array<std::string, NaviColCount>;

// One runner column of the check grid.
struct TCheckColumn {
    uint8_t Umaban = 0;
    uint8_t Wakuban = 0;
    std::string Sisu;        // "今回指数" row
    std::string TanshoRitsu; // "単勝率" row
    bool Scratched = false;
    bool DenmaKeshi = false;  // erased on the race card
};

// Which paint a value cell takes.
enum class TNaviPaint { Window, Color1, Color2 };

struct TNaviTotals {
    std::string KaimeCount, TekichuRitsu, Kitaichi, KonyuKingaku;
    TNaviPaint KitaichiPaint = TNaviPaint::Window;
};

// Allocation methods of the stake panel.
enum THaibunType : uint8_t { HaibunKinto = 0, HaibunTekichuRitsu = 1, HaibunHaraimodoshi = 2 };

// Steps every navigation shares (one race, the day-level ones).
// The paint of an expected value in percent by the emphasis settings.
TNaviPaint NaviKitaichiPaint(double kitaichi);
// The colour setting (0x00BBGGRR) of a paint; clDefault for the window's own.
int32_t NaviPaintColor(TNaviPaint paint);
// A stake typed into a cell: the empty text is 0; false unless the text is a
// whole number of yen and a multiple of unit.
bool ReadNaviStake(const std::string& text, int32_t unit, int32_t& stake);
// A selected row's stake by 均等買い or 的中率買い (hit rate in percent),
// rounded by the rounding mode to 100 yen (unit 100) or 10 yen (unit 10).
// Unit 100 takes the price times the hit rate as a fraction; unit 10 (the
// triple umatan, whose hit rates are tiny) the price times the percentage
// figure itself.
int32_t NaviStake(uint8_t type, int32_t tanka, int rounding, double tekichuRitsu, int32_t unit = 100);
// The amount field that takes the focus after a refused allocation.
enum class THaibunFocus { None, Tanka, Total };

// One selected row as a ticket to vote.
struct TNaviBet {
    uint8_t Kakeshiki = 0;
    uint8_t Uma1 = 0, Uma2 = 0, Uma3 = 0;
    int32_t Kingaku = 0;  // yen, a positive multiple of 100
    bool Unknown = false;  // an earlier vote of it has an unknown outcome
    bool Bought = false;   // an earlier vote bought it; ticked again by the user
    std::string Kaime{};   // bet type and combination as the grid shows them
};
// What a vote did with one ticket: not bought, bought, or sent in a batch
// whose outcome is unknown (it may have been bought).
enum class TNaviVoted : uint8_t { No, Bought, Unknown };
struct TNaviVoteRequest {
    TDateTime RaceDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    bool Nar = false;
    bool Matome = false;
    std::vector<TNaviBet> Bets;  // in grid order
};

// One ticked WIN5 row: the five legs' horses and its stake.
struct TNaviWin5Bet {
    std::array<uint8_t, 5> Uma{};
    int32_t Kingaku = 0;  // yen, a multiple of 100 from 100 to 999,900
};
struct TNaviWin5VoteRequest {
    TDateTime RaceDate;
    std::vector<TNaviWin5Bet> Bets;  // in grid order
    bool Matome = false;     // lines differing only in leg 5 merge into one
    bool Automatic = false;  // the library sends every group without asking
    int32_t RetryCount = 0;
};

// What the navigation needs of the voting subsystem, installed by it at
// start-up (InstallNaviTohyo); an empty member refuses the step.
struct TNaviTohyoHooks {
    // JRA: the account dialog when the selected account lacks its id; false
    // when the vote must not go on.
    std::function<bool()> EnsureAccount;
    // Builds, merges and sends the lines. 0 or the ticket list's code; -900
    // when the user would not send tickets of unknown outcome, or tickets
    // bought before, again. voted gets one entry per bet of the request,
    // also when the send throws.
    std::function<int32_t(const TNaviVoteRequest&, std::vector<TNaviVoted>& voted)> Vote;
    // Balance of the selected account (NAR: Rakuten).
    std::function<int32_t(bool nar, int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count)>
        GetZandaka;
    // A failed inquiry's code names a refused PIN.
    std::function<bool(int32_t code)> IsAnshoNoRefused;
    // Balance of the IPAT account whatever account is selected.
    std::function<int32_t(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count)> GetIpatZandaka;
    // WIN5: the number of lines the request makes (after the merge when
    // request.Matome), and the send of those lines in one library call.
    std::function<int32_t(const TNaviWin5VoteRequest&)> Win5LineCount;
    std::function<int32_t(const TNaviWin5VoteRequest&)> Win5Vote;
};
TNaviTohyoHooks& NaviTohyoHooks();

// Balance inquiry of the selected account (NAR: Rakuten) with the busy
// cursor: 0 stored the figures in the settings; else the code, after the
// error box (a refused PIN named as such). report gets an exception.
int32_t NaviZandaka(bool nar, const std::function<void(const std::exception&)>& report);

// The five figures and the caption of the account panel.
struct TNaviPatInfo {
    std::string Kaishi, Konyu, Haraimodoshi, Gendogaku, KanouKensu;
    std::string Caption;
};
// The account panel of a race's vote window (the navigation, the box
// list): the settings' NAR or JRA figures, formatted, "投票口座情報" with
// their update time.
TNaviPatInfo NaviPatInfo(bool nar);

// The panel's conditions kept in the Navi settings, and back (the upper
// factor of the hit-rate row is not kept).
TChushutsuJokenValues NaviJokenFromConfig();
void NaviJokenToConfig(const TChushutsuJokenValues& values);

class TBakenNavi {
public:
    static constexpr const char* Caption = "voreゲーション";
    // Most selected rows one vote builds into lines.
    static constexpr size_t JraLineSlots = 9000;
    static constexpr size_t NarLineSlots = 3000;

    TBakenNavi();

    // ---- State ---------------------------------------------------------
    TBakenNaviRaceInfo RaceInfo;
    uint8_t NaviKubun = 0;
    uint8_t TekichuRitsuFlag = 0;
    uint8_t OddsFlag = 0;
    int32_t KaimeCount = 0;
    int32_t SelectedCount = 0;
    bool HaibunDone = false;
    TRangeArray<TKitaichiSet, 1, 4> Sets;
    int32_t SetCount = 0;
    int32_t ShownSet = 0;
    TRangeArray<uint8_t, 1, 24> KeshiFlag;
    TRangeArray<int32_t, 1, 8> WakuUma;
    int32_t NumberLower = 1, NumberUpper = 99999;
    std::vector<TCheckColumn> CheckColumns;
    std::vector<TNaviRow> Rows;
    std::vector<double> RowOdds;  // odds of each row, for payouts
    TNaviTotals Totals;
    std::string RaceTitle;  // race title, a blank and the race name
    // Runs the allocation again after an odds change (installed by the
    // allocation of the window); called only while HaibunDone.
    std::function<void()> Reallocate;

    // ---- Steps ---------------------------------------------------------
    // Runs the navigation for the race card's current race. 0, -999 (reported).
    int32_t ExecNavi(uint8_t naviKubun, uint8_t tekichuRitsuFlag, uint8_t oddsFlag, int32_t sisuPos);
    // Appends a kaime set; ERangeError past four (nothing written).
    void AddKitaichiGridRow(uint8_t kakeshiki, uint8_t hoshiki, int32_t tensu, double kitaichi);
    void ClearKitaichiGridRows();
    static std::string GetHoshikiName(uint8_t kakeshiki, uint8_t hoshiki);

    // A set button: show set n (1..SetCount). 0; -900 when the race card is not open.
    int32_t SelectKitaichiSet(int32_t n);
    // An erase box changed (umaban), or the row title clicked (umaban 0).
    // False when the box cannot change (scratched or erased on the race card).
    bool CanToggleKeshi(uint8_t umaban) const;
    int32_t SetKeshi(uint8_t umaban, bool on);
    int32_t ToggleAllKeshi();
    // Extraction with the panel's conditions and the No. fields. 0; -900 a
    // condition is ill formed (focus tells the panel field, numberFocus 1 or 2
    // the No. field), or nothing matched, or no race card.
    int32_t Extract(const TChushutsuJoken& joken, std::string& number1, std::string& number2, bool numberRange,
                    TJokenField& focus, int& numberFocus);
    // Stake typed into column 10 of a row. 0 accepted; -900 refused (box shown).
    int32_t SetStake(int32_t row, const std::string& text);
    // Selection box of a row changed.
    void SetSelected(int32_t row, bool on);
    // What the votes of this window did with a row's ticket. A bought row is
    // unticked and stays unticked when the rows are built or extracted
    // again, so only what the user ticks anew is bought by the next press,
    // and the vote asks before it buys such a row once more; a row of
    // unknown outcome stays ticked, and the next vote asks first.
    TNaviVoted RowVoted(size_t row) const;
    int32_t CalcTotal();
    // Odds kind switch and odds re-fetch. 0 or -900.
    int32_t SwitchOddsKind();
    int32_t RefetchOdds();
    bool Busy() const { return busy_; }
    // The rows in a new order (the user sorted the grid): order[i] is the
    // No. (column 1) of the row now at position i.
    void ReorderRows(const std::vector<int32_t>& order);

    // ---- Allocation and vote ---------------------------------------------------
    // Allocation over the selected rows by one of the three methods. 0; -900
    // refused (box shown, focus tells the field); -999 (reported).
    int32_t Haibun(uint8_t type, const std::string& tanka, const std::string& total, THaibunFocus& focus);
    // Vote of the selected rows. setBusy(true) disables the window's controls
    // before sending and setBusy(false) restores them on every path. 0 sent
    // (or the ticket list's code); -900 refused (gridFocus true: the grid
    // takes the focus; stakeRow >= 0: that row's stake cell is selected).
    int32_t Tohyo(const std::function<void(bool)>& setBusy, bool& gridFocus, int32_t& stakeRow);
    // Account panel figures of the navigation's race.
    TNaviPatInfo PatInfo() const;
    // Balance inquiry; 0 updated the settings, else the code (box shown).
    int32_t GetPatZandaka();
    bool IsNarRace() const;

    // Paint of a column 8 or 9 cell; text without its last character as the value.
    static TNaviPaint CellPaint(int col, const std::string& text);
    static const char* OddsButtonCaption();
    static const char* OddsColumnCaption();

    // Whether the race card shows the navigation's race.
    bool IsNaviRace(const TRace& race) const;

private:
    // Runs step on the navigation's race (see the top of this file); a
    // failure is reported under the operation text.
    template <typename F>
    int32_t WithRace(const char* operation, F&& step);
    void ShowCheckGrid(TRace& race, int32_t sisuPos);
    void CountWakuUma();
    void ShowKaimeGrid(TRace& race);
    void RecalcKitaichiSets(TRace& race);
    void ApplyKeshiCheck();
    int32_t CheckNumberJoken(std::string& number1, std::string& number2, bool numberRange, int& numberFocus);
    void CalcTotal(TRace& race);
    void ReflectOdds(TRace& race);
    int32_t ReadOddsAndReflect(TRace& race);
    bool UmaErased(uint8_t uma) const;
    int32_t HaibunOnRace(TRace& race, uint8_t type, int32_t tanka, int32_t total, THaibunFocus& focus);
    std::string VotedKey(const TNaviRow& r) const;
    TNaviVoted Voted(const TNaviRow& r) const;
    void MarkVoted(const std::vector<size_t>& rows, const std::vector<TNaviVoted>& voted);
    bool busy_ = false;
    std::map<std::string, TNaviVoted> voted_;  // by race and ticket
};
