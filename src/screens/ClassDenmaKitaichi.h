#pragma once
// The race card's expected-value tab (期待値投票): the best bets of every bet
// type listed with hit rate, odds, expected and evaluation values, picked by
// clicks or by the extraction conditions, totalled, and handed with their
// stakes to the navigation. The window (FormDenmaKitaichi) is the thin view;
// the three grids are TGridCells this class writes.
//
// Bet types are the race model's: 1 単勝, 2 複勝, 3 枠連, 4 馬連, 5 ワイド,
// 6 馬単, 7 ３連複, 8 ３連単. The tab lists and runs them in its own order
// (ワイド before 馬連), see KitaichiOrder.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/GridCells.h"
#include "race/ClassSort.h"

class TDenmaPresenter;
class TRace;

// The extraction conditions as one snapshot, judged per row.
class TKitaichiJudge {
public:
    virtual ~TKitaichiJudge() = default;
    // The panel's average-hit-rate switch.
    virtual bool HeikinTekichuRitsuEnabled() const = 0;
    virtual bool MatchTekichuRitsu(double tekichuRitsu) const = 0;
    virtual bool MatchHeikinTekichuRitsu(double heikinTekichuRitsu, double tekichuRitsu) const = 0;
    virtual bool MatchKitaichiText(const std::string& kitaichi) const = 0;
    virtual bool MatchOddsText(const std::string& odds) const = 0;
    virtual bool MatchHyoukachiText(const std::string& hyoukachi) const = 0;
};

// What the tab keeps of the embedded panel in the settings (the texts as typed).
struct TKitaichiJokenSettings {
    std::string TekichuRitsu1, Kitaichi1, Hyoukachi1, Odds1;
    std::string TekichuRitsu2, Kitaichi2, Hyoukachi2, Odds2;
    bool TekichuRitsuRange = false, KitaichiRange = false, HyoukachiRange = false, OddsRange = false;
    bool HeikinTekichuRitsuEnabled = false;
    std::string HeikinTekichuRitsuKeisu;
    bool HyoukachiVisible = false;
};

// The embedded extraction panel; the shell installs the real one.
class TKitaichiJokenPanel {
public:
    virtual ~TKitaichiJokenPanel() = default;
    // 0, or -900 after the panel's own warning.
    virtual int CheckRange() = 0;
    virtual std::unique_ptr<TKitaichiJudge> Judge() const = 0;
    // The optimiser's link: the lower expected-value bound, the upper one
    // emptied and its range box off.
    virtual void LinkKitaichi(const std::string& lower) = 0;
    virtual void Restore(const TKitaichiJokenSettings& settings) = 0;
    virtual TKitaichiJokenSettings Store() const = 0;
};

enum TKitaichiHaibun : uint8_t { KitaichiHaibunKinto = 0, KitaichiHaibunTekichuRitsu = 1, KitaichiHaibunHaraimodoshi = 2 };

// What the tab's logic asks of its window.
class TDenmaKitaichiView {
public:
    virtual ~TDenmaKitaichiView() = default;
    virtual bool KakeshikiChecked(uint8_t kakeshiki) const = 0;
    virtual bool KakeshikiEnabled(uint8_t kakeshiki) const = 0;
    virtual void SetKakeshikiEnabled(uint8_t kakeshiki, bool enabled) = 0;
    virtual void FocusKakeshiki(uint8_t kakeshiki) = 0;
    virtual bool ChofukuKaimeJogai() const = 0;
    virtual bool OptimizeLink() const = 0;
    virtual void SetSelectCount(const std::string& text) = 0;
    // edtGensanAriTekichuRitsu, edtGensanNashiTekichuRitsu.
    virtual void SetTekichuRitsuTotals(const std::string& gensanAri, const std::string& gensanNashi) = 0;
    virtual void SetGridsVisible(bool visible) = 0;
    virtual void SetTanFukuPanel(bool visible, int width) = 0;
    virtual uint8_t HaibunType() const = 0;
    virtual std::string TankaText() const = 0;
    virtual std::string TotalKingakuText() const = 0;
    virtual void FocusTanka() = 0;
    virtual void FocusTotalKingaku() = 0;
    // Cells changed outside a refill (clicks, extraction).
    virtual void RepaintGrids() {}
    // After a refill: every shown column at least as wide as its widest
    // text, so that no number loses its leading digits.
    virtual void FitColumns() {}
    // nullptr when no panel is installed: every row then passes.
    virtual TKitaichiJokenPanel* JokenPanel() = 0;
};

// One selectable row: grid row = index + 2.
struct TKitaichiSelectEntry {
    uint8_t Selected = 0;
    std::array<uint8_t, 3> Uma{};  // horse or bracket numbers, 0 where unused
};

// What the tab reads of the settings once per refill.
struct TKitaichiSettings {
    std::array<bool, 9> Dsp{};       // by bet type
    std::array<int32_t, 9> RowCount{};  // by bet type (3..8)
    bool HeikinEnabled = false;
    bool HyoukachiVisible = false;
    int32_t HyoukachiBorder1 = 300, HyoukachiBorder2 = 1;
    int32_t HyoukachiColor1 = 0x0000FF, HyoukachiColor2 = 0x00FFFF;
    int32_t KitaichiColor1 = 0x0000FF, KitaichiColor2 = 0x00FFFF;
    int Ketasu = 1;
    int Rounding = 2;  // NaviHaibunTekichuRitsuKubun
    static TKitaichiSettings FromConfig();
};

class TDenmaKitaichi {
public:
    // Grid columns of the 単勝 and 複勝 grids.
    enum { TcJuni = 0, TcUmaban, TcTekichu, TcSoneki, TcOdds, TcHyouka, TcKitai, TcDaiyo1, TcDaiyo2, TcRitsu,
           TanFukuCols };
    static constexpr int RenshoCols = 51;
    static constexpr int TanFukuWidth = 341, TanFukuNarrowWidth = 305;
    static constexpr int32_t SelectColor = 0xF0D8B0;  // the grids' selection colour
    static constexpr int32_t HeikinFailColor = 0xCCCCCC;

    // The list and extraction orders of the tab.
    static constexpr std::array<uint8_t, 8> KitaichiOrder{1, 2, 3, 5, 4, 6, 7, 8};
    static constexpr std::array<uint8_t, 8> ChushutsuOrder{2, 1, 3, 5, 4, 6, 7, 8};
    // Capacities of the candidate lists (all combinations of 18 runners).
    static int32_t Capacity(uint8_t kakeshiki);

    TDenmaKitaichi(TDenmaPresenter& presenter, TDenmaKitaichiView& view, TGridCells& tansho, TGridCells& fukusho,
                   TGridCells& rensho);
    ~TDenmaKitaichi();
    TDenmaKitaichi(const TDenmaKitaichi&) = delete;
    TDenmaKitaichi& operator=(const TDenmaKitaichi&) = delete;

    // ---- Layout and filling ---------------------------------------------
    void SetupKitaichiGrids();
    void ShowKitaichiTohyo();
    void FillKitaichiGridTansho() { FillTanFuku(1); }
    void FillKitaichiGridFukusho() { FillTanFuku(2); }
    void FillKitaichiGridWakuren() { FillRensho(3); }
    void FillKitaichiGridWide() { FillRensho(5); }
    void FillKitaichiGridUmaren() { FillRensho(4); }
    void FillKitaichiGridUmatan() { FillRensho(6); }
    void FillKitaichiGridSanrenpuku() { FillRensho(7); }
    void FillKitaichiGridSanrentan() { FillRensho(8); }
    // No runner has a positive combined index for the chosen product.
    bool IsGassanSisuAllZero() const;

    // ---- Selection --------------------------------------------------------
    void grdKitaichiTanshoClickCell(int col, int row) { ClickTanFuku(1, col, row); }
    void grdKitaichiFukushoClickCell(int col, int row) { ClickTanFuku(2, col, row); }
    void grdKitaichiRenshoClickCell(int col, int row);
    // The three grids' alignment: data cells right-aligned, headers centred.
    static TCellAlign GetAlignment(int col, int row);
    // Background of a cell (the grids' GetCellColor); clDefault for none.
    int32_t GetCellColor(uint8_t kakeshiki, int col, int row) const;
    void ClearKitaichiSelection(bool numbersToo);
    std::string GetKitaichiHeaderText(uint8_t kakeshiki);
    void SetZenKakeshikiTekichuTotal();
    // The header of every block (after an extraction or an optimiser move).
    void SetHeaders(bool withSelection);

    // ---- Duplicate rule ---------------------------------------------------
    void ClearChofukuCube();
    void MarkChofukuCube(uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3);
    bool IsChofukuKaime(uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3) const;

    // ---- Extraction and vote ----------------------------------------------
    void btnKaimeChushutsuClick();
    void ChushutsuKaimeTansho(const TKitaichiJudge* judge) { Chushutsu(1, judge); }
    void ChushutsuKaimeFukusho(const TKitaichiJudge* judge) { Chushutsu(2, judge); }
    void ChushutsuKaimeWakuren(const TKitaichiJudge* judge) { Chushutsu(3, judge); }
    void ChushutsuKaimeWide(const TKitaichiJudge* judge) { Chushutsu(5, judge); }
    void ChushutsuKaimeUmaren(const TKitaichiJudge* judge) { Chushutsu(4, judge); }
    void ChushutsuKaimeUmatan(const TKitaichiJudge* judge) { Chushutsu(6, judge); }
    void ChushutsuKaimeSanrenpuku(const TKitaichiJudge* judge) { Chushutsu(7, judge); }
    void ChushutsuKaimeSanrentan(const TKitaichiJudge* judge) { Chushutsu(8, judge); }
    // 0 handed over; -900 refused (its message shown) or not handed over;
    // -999 after a reported failure.
    int32_t btnKitaichiTohyoClick();
    // The stakes of the race's bet list by the chosen allocation; 0, or
    // -900 when the equal-payout allocation fails.
    int32_t AllocateStakes(uint8_t haibun, int32_t tanka, int32_t total);

    // ---- State ------------------------------------------------------------
    const std::vector<TKitaichiSelectEntry>& Selection(uint8_t kakeshiki) const { return select_.at(kakeshiki); }
    int32_t SelectCount() const { return selectCount_; }
    // The expected-value borders of the colours (the optimiser scales them).
    int32_t KitaichiBorder1 = 200, KitaichiBorder2 = 100;
    // Header suffixes by bet type (the optimiser's adjustment text).
    std::function<std::string(uint8_t)> ChoseiText;
    const TKitaichiSettings& Settings() const { return settings_; }
    TDenmaKitaichiView& View() { return view_; }
    // The grid and first column of a bet type's block (単勝 and 複勝: column 1).
    TGridCells& GridOf(uint8_t kakeshiki);
    static int BlockStart(uint8_t kakeshiki);
    static int BlockWidth(uint8_t kakeshiki);
    // The cell of the block's header (the 単勝 and 複勝 grids merge row 0 from column 0).
    static int HeaderCol(uint8_t kakeshiki);
    static int HiddenRateCol(uint8_t kakeshiki);

private:
    void FillTanFuku(uint8_t kakeshiki);
    void FillRensho(uint8_t kakeshiki);
    void SetDaiyoCells(uint8_t kakeshiki, int row, int a, int b, int c, double tekichu, bool real);
    void WriteOddsCells(TGridCells& g, int col, int row, uint8_t kakeshiki, double tekichu, int32_t odds) const;
    void ClickTanFuku(uint8_t kakeshiki, int col, int row);
    void Toggle(uint8_t kakeshiki, int row);
    bool RowPassesHeikin(uint8_t kakeshiki, int row) const;
    double RowTekichuRitsu(uint8_t kakeshiki, int row) const;
    void ApplyRowColors(uint8_t kakeshiki, int row);
    void Chushutsu(uint8_t kakeshiki, const TKitaichiJudge* judge);
    // Rebuilds the race's bet list from the bet type's selected entries; the count added.
    int32_t BuildKaime(uint8_t kakeshiki);
    bool OddsRead(uint8_t kakeshiki) const;
    bool Displayed(uint8_t kakeshiki) const;
    int32_t RowLimit(uint8_t kakeshiki) const;
    std::string BlockTitle(uint8_t kakeshiki) const;
    void Log(const std::string& text) const;
    void Report(const std::string& operation, const std::exception& e) const;

    TDenmaPresenter& presenter_;
    TRace& race_;
    TDenmaKitaichiView& view_;
    TGridCells& tansho_;
    TGridCells& fukusho_;
    TGridCells& rensho_;
    TKitaichiSettings settings_;
    TSort sort_;
    std::array<std::vector<TKitaichiSelectEntry>, 9> select_;
    int32_t selectCount_ = 0;
    // Orders (1st, 2nd, 3rd) already won by an extracted bet, horses 1..18.
    std::array<std::array<std::array<bool, 19>, 19>, 19> cube_{};
};
