/*
 * Ranks a race's tickets by bet type in three grids, lets rows be picked by click or by extraction
 * rules, and turns the picks into the race's bet list with stakes. ShowKitaichiTohyo resets the
 * selection and runs the fillers, which write row i + 2 of a grid and entry i of select_ together,
 * so the two must stay in step. Clicks and Chushutsu set Selected, after which headers and totals
 * are worked out again from the picks. Those sums borrow the race's single bet list under a
 * TKaimeListKeeper; the vote alone leaves its own list there and then calls the ExecNavi hook.
 */
#include "screens/ClassDenmaKitaichi.h"

#include <algorithm>
#include <cstdio>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/GridCells.h"
#include "platform/UiServices.h"
#include "race/ClassHaibun.h"
#include "race/ClassRace.h"
#include "race/RaceCellWalk.h"
#include "screens/ClassDenmaPresenter.h"

namespace {

constexpr const char* kCaption = "出馬表";
// Width of a visible data column; hiding a column means setting its width to 0, so column numbers
// never shift.
constexpr int kDataWidth = 36;
constexpr int kJuniWidth = 32;
// Below the 24 selection entries that win and place get, so writing entry i while filling cannot
// run past select_.
constexpr int kMaxTanFukuRows = 18;

// Block offsets from a block's first column (the same in every grid).
enum { OfKumiban = 0, OfTekichu, OfSoneki, OfOdds, OfHyouka, OfKitai, OfDaiyo };

// Indexed directly by bet type: 1 win, 2 place, 3 bracket quinella, 4 quinella, 5 wide, 6 exacta,
// 7 trio, 8 trifecta. There is no range check, so k must be 0 to 8.
const char* LongName(uint8_t k) {
    static constexpr const char* kNames[9] = {"", "単　勝", "複　勝", "枠　連", "馬　連", "ワイド", "馬　単", "３連複", "３連単"};
    return kNames[k];
}

// Used for headers that carry the selection's figures, while BlockTitle uses the long names. The
// index must be 0 to 8 here too.
const char* ShortName(uint8_t k) {
    static constexpr const char* kNames[9] = {"", "単勝", "複勝", "枠連", "馬連", "ﾜｲﾄﾞ", "馬単", "３複", "３単"};
    return kNames[k];
}

// Titles of a block's substitute columns.
std::vector<const char*> DaiyoTitles(uint8_t k) {
    // The order must match the columns SetDaiyoCells writes: the first title belongs to OfDaiyo,
    // the second to the column after it. The number of titles plus the six common columns gives
    // BlockWidth, for example 6 + 2 = 8 for type 4 and 6 + 0 = 6 for type 8.
    switch (k) {
        case 1: return {"馬単", "３単"};
        case 2: return {"ﾜｲﾄﾞ", "３複"};
        case 3: return {"馬連", "馬単"};
        case 5: return {"３複", "３単"};
        case 4: return {"馬単", "３単"};
        case 6:
        case 7: return {"３単"};
        default: return {};
    }
}

// Operation text for the error log when filling type k fails.
const char* FillOperation(uint8_t k) {
    static constexpr const char* kOps[9] = {"",
                                            "出馬表 - 期待値投票グリッド表示（単勝）",
                                            "出馬表 - 期待値投票グリッド表示（複勝）",
                                            "出馬表 - 期待値投票グリッド表示（枠連）",
                                            "出馬表 - 期待値投票グリッド表示（馬連）",
                                            "出馬表 - 期待値投票グリッド表示（ワイド）",
                                            "出馬表 - 期待値投票グリッド表示（馬単）",
                                            "出馬表 - 期待値投票グリッド表示（３連複）",
                                            "出馬表 - 期待値投票グリッド表示（３連単）"};
    return kOps[k];
}

// A precision of 2 pads with zeros but never cuts: 5 gives "05" and 100 gives "100".
std::string Format2(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", value);
    return buf;
}

// Rounds as printf does, unlike the cells that go through FormatFloatTrunc.
std::string Fixed(int decimals, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// The combination as the tab writes it: numbers without leading zeros.
std::string KumibanText(uint8_t k, int a, int b, int c) {
    // Types 6 and 8 depend on finishing order and get ">", the rest "-". The second number joins
    // from type 3 and the third from type 7, so 3 and 11 give "3>11" as an exacta and plain "3" as
    // a win ticket.
    const char* sep = k == 6 || k == 8 ? ">" : "-";
    std::string s = std::to_string(a);
    if (k >= 3) s += sep + std::to_string(b);
    if (k >= 7) s += sep + std::to_string(c);
    return s;
}

void Warn(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}

// Text that does not parse counts as 0, which lets the callers' minimum checks reject empty and
// malformed input without a separate test.
int32_t IntOrZero(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(text), v) ? v : 0;
}

// The race's bet list as it was before the tab's own sums rebuilt it: an open
// navigation works on that list, and only the vote replaces it.
class TKaimeListKeeper {
public:
    // Saves the first KaimeCount entries and the five sums derived from them. The race is held by
    // reference and must outlive the keeper.
    explicit TKaimeListKeeper(TRace& race)
        : race_(race), count_(race.KaimeCount), kitaichi_(race.KaimeKitaichi), hyoukachi_(race.KaimeHyoukachi),
          tekichu_(race.KaimeTekichuRitsu), denma_(race.KaimeDenmaTekichuRitsu), gosei_(race.KaimeGoseiOdds) {
        saved_.reserve(static_cast<size_t>(count_));
        for (int32_t i = 0; i < count_; ++i) saved_.push_back(race.Kaime[i]);
    }
    // Runs during exception unwinding as well, so a sum that fails halfway still leaves the list
    // as it was found.
    ~TKaimeListKeeper() {
        for (int32_t i = 0; i < count_; ++i) race_.Kaime[i] = saved_[static_cast<size_t>(i)];
        race_.KaimeCount = count_;
        race_.KaimeKitaichi = kitaichi_;
        race_.KaimeHyoukachi = hyoukachi_;
        race_.KaimeTekichuRitsu = tekichu_;
        race_.KaimeDenmaTekichuRitsu = denma_;
        race_.KaimeGoseiOdds = gosei_;
    }
    // A copy would write the saved list back a second time, possibly over newer contents.
    TKaimeListKeeper(const TKaimeListKeeper&) = delete;
    TKaimeListKeeper& operator=(const TKaimeListKeeper&) = delete;

private:
    TRace& race_;
    int32_t count_;
    double kitaichi_, hyoukachi_, tekichu_, denma_, gosei_;
    std::vector<TRaceKaimeEntry> saved_;
};

}  // namespace

// ---- Settings ----------------------------------------------------------------

TKitaichiSettings TKitaichiSettings::FromConfig() {
    // Index 0 of both arrays is a filler, so a bet type can be used as the index directly.
    TKitaichiSettings s;
    s.Dsp = {false, true, true, false, true, true, true, true, true};
    s.RowCount = {0, 24, 24, 30, 100, 100, 200, 200, 1000};
    // Without a configuration the defaults above apply, which leave the bracket quinella hidden.
    if (!gConfig) return s;
    const TConfig& c = *gConfig;
    s.Dsp = {false,
             c.KitaichiTohyoDspTansho,
             c.KitaichiTohyoDspFukusho,
             c.KitaichiTohyoDspWakuren,
             c.KitaichiTohyoDspUmaren,
             c.KitaichiTohyoDspWide,
             c.KitaichiTohyoDspUmatan,
             c.KitaichiTohyoDspSanrenpuku,
             c.KitaichiTohyoDspSanrentan};
    // Holds a configured row count between 0 and the number of possible combinations: 1000 rows
    // asked for wide become 153.
    auto limit = [](int32_t n, uint8_t k) { return std::clamp<int32_t>(n, 0, TDenmaKitaichi::Capacity(k)); };
    // Win and place ignore the configuration and keep 24 entries, more than the 18 rows they can
    // fill.
    s.RowCount = {0,
                  24,
                  24,
                  limit(c.KitaichiTohyoRowCountWakuren, 3),
                  limit(c.KitaichiTohyoRowCountUmaren, 4),
                  limit(c.KitaichiTohyoRowCountWide, 5),
                  limit(c.KitaichiTohyoRowCountUmatan, 6),
                  limit(c.KitaichiTohyoRowCountSanrenpuku, 7),
                  limit(c.KitaichiTohyoRowCountSanrentan, 8)};
    s.HeikinEnabled = c.KitaichiTohyoHeikinTekichuRitsuEnabled;
    s.HyoukachiVisible = c.KitaichiTohyoHyoukachiVisible;
    s.HyoukachiBorder1 = c.KitaichiTohyoHyoukachiKyochoBorder1;
    s.HyoukachiBorder2 = c.KitaichiTohyoHyoukachiKyochoBorder2;
    s.HyoukachiColor1 = c.KitaichiTohyoHyoukachiKyochoColor1;
    s.HyoukachiColor2 = c.KitaichiTohyoHyoukachiKyochoColor2;
    s.KitaichiColor1 = c.KitaichiKyochoColor1;
    s.KitaichiColor2 = c.KitaichiKyochoColor2;
    s.Ketasu = c.TekichuRitsuKetasu;
    // AllocateStakes falls back on this value only when there is no configuration; otherwise it
    // reads the option afresh.
    s.Rounding = c.NaviHaibunTekichuRitsuKubun;
    return s;
}

// ---- Construction and layout --------------------------------------------------

int32_t TDenmaKitaichi::Capacity(uint8_t kakeshiki) {
    // Combinations in a field of 18: 18 * 17 / 2 = 153 pairs, 18 * 17 = 306 ordered pairs, 18 * 17
    // * 16 / 6 = 816 triples and 18 * 17 * 16 = 4896 ordered triples. Eight brackets give 28 mixed
    // pairs plus 8 pairs within one bracket, 36 in all. Types above 8 give 0.
    static constexpr int32_t kCapacity[9] = {0, 18, 18, 36, 153, 153, 306, 816, 4896};
    return kakeshiki <= 8 ? kCapacity[kakeshiki] : 0;
}

int TDenmaKitaichi::BlockStart(uint8_t kakeshiki) {
    // Win and place start at column 1 of their own grids. The shared grid runs 3, 5, 4, 6, 7, 8,
    // so wide stands before quinella. Each start is the previous one plus its BlockWidth: 1, 9,
    // 17, 25, 32, 39, and 39 + 6 = 45 is where the hidden rate columns begin. Changing one width
    // means moving all the later starts.
    static constexpr int kStart[9] = {0, 1, 1, 1, 17, 9, 25, 32, 39};
    return kStart[kakeshiki];
}

// The win and place titles are merged from column 0, so their text belongs in that cell and not at
// the block's start.
int TDenmaKitaichi::HeaderCol(uint8_t kakeshiki) { return kakeshiki <= 2 ? 0 : BlockStart(kakeshiki); }

int TDenmaKitaichi::BlockWidth(uint8_t kakeshiki) {
    // Six common columns plus the substitute columns of the type.
    static constexpr int kWidth[9] = {0, 8, 8, 8, 8, 8, 7, 7, 6};
    return kWidth[kakeshiki];
}

int TDenmaKitaichi::HiddenRateCol(uint8_t kakeshiki) {
    // Zero-width columns holding the row's hit rate to four decimals, which RowTekichuRitsu reads
    // back. In the shared grid they follow the order of the blocks, hence 46 for type 5 and 47 for
    // type 4.
    static constexpr int kCol[9] = {0, TcRitsu, TcRitsu, 45, 47, 46, 48, 49, 50};
    return kCol[kakeshiki];
}

TDenmaKitaichi::TDenmaKitaichi(TDenmaPresenter& presenter, TDenmaKitaichiView& view, TGridCells& tansho,
                               TGridCells& fukusho, TGridCells& rensho)
    : presenter_(presenter), race_(presenter.Race()), view_(view), tansho_(tansho), fukusho_(fukusho),
      rensho_(rensho), settings_(TKitaichiSettings::FromConfig()) {
    // These two borders are taken over once here; replacing settings_ later does not refresh them.
    if (gConfig) {
        KitaichiBorder1 = gConfig->KitaichiKyochoBorder1;
        KitaichiBorder2 = gConfig->KitaichiKyochoBorder2;
    }
    // Gives each type its entries before the first fill, so that a lookup by row finds empty
    // entries and not an empty vector.
    for (uint8_t k = 1; k <= 8; ++k) select_[k].resize(static_cast<size_t>(RowLimit(k)));
}

TDenmaKitaichi::~TDenmaKitaichi() = default;

// Types 3 to 8 share one grid and are told apart by BlockStart.
TGridCells& TDenmaKitaichi::GridOf(uint8_t kakeshiki) {
    return kakeshiki == 1 ? tansho_ : kakeshiki == 2 ? fukusho_ : rensho_;
}

// The checked access throws for a type above 8 instead of reading past the array.
int32_t TDenmaKitaichi::RowLimit(uint8_t kakeshiki) const { return settings_.RowCount.at(kakeshiki); }

bool TDenmaKitaichi::Displayed(uint8_t kakeshiki) const { return settings_.Dsp.at(kakeshiki); }

// The win flag must be 1 as well as the type's own flag. If either is not, the type's odds,
// valuation and expected value cells stay empty, and so do substitute columns built from that
// type.
bool TDenmaKitaichi::OddsRead(uint8_t kakeshiki) const {
    return race_.HatsubaiFlag[1] == 1 && race_.HatsubaiFlag[kakeshiki] == 1;
}

void TDenmaKitaichi::Log(const std::string& text) const {
    if (gErrorLog) gErrorLog->AddTagged(kCaption, text);
}

// The catch blocks end here: the error is logged with the race's description and not passed on, so
// a failure in one bet type does not stop the others from being filled.
void TDenmaKitaichi::Report(const std::string& operation, const std::exception& e) const {
    if (gErrorLog) gErrorLog->Error(-999, operation, e.what(), race_.RaceDetailText());
}

// ChoseiText is an optional callback; unset, the title is the long name alone.
std::string TDenmaKitaichi::BlockTitle(uint8_t kakeshiki) const {
    return std::string(LongName(kakeshiki)) + (ChoseiText ? ChoseiText(kakeshiki) : std::string());
}

// Lays out columns, captions and header rows without filling runners. Row 0 holds the block titles
// and row 1 the column captions, so data starts at row 2 throughout this class.
void TDenmaKitaichi::SetupKitaichiGrids() {
    settings_ = TKitaichiSettings::FromConfig();
    auto titles = [](TGridCells& g, uint8_t k) {
        const int s = BlockStart(k);
        static constexpr const char* kTitles[6] = {"組番", "的率", "損益", "オッズ", "評価", "期待"};
        for (int i = 0; i < 6; ++i) g.SetText(s + i, 1, kTitles[i]);
        // Overwrites the combination caption just set, since a win or place row names a single
        // horse.
        if (k <= 2) g.SetText(s, 1, "馬番");
        const std::vector<const char*> daiyo = DaiyoTitles(k);
        for (size_t i = 0; i < daiyo.size(); ++i) g.SetText(s + OfDaiyo + static_cast<int>(i), 1, daiyo[i]);
        g.MergeCells(s, 0, BlockWidth(k), 1);
        for (int c = s; c < s + BlockWidth(k); ++c) {
            g.SetColWidth(c, kDataWidth);
            g.Cell(c, 0).Align = g.Cell(c, 1).Align = TCellAlign::Center;
        }
        // Done after the block's widths, so the rate column ends up hidden whatever was set
        // before.
        g.SetColWidth(HiddenRateCol(k), 0);
    };
    for (uint8_t k : {uint8_t{1}, uint8_t{2}}) {
        TGridCells& g = GridOf(k);
        g.SetColCount(TanFukuCols);
        // Two header rows and 18 runners, 20 rows in all.
        g.SetRowCount(2 + kMaxTanFukuRows);
        g.SetFixedRows(2);
        g.SetFixedCols(1);
        g.SetColWidth(TcJuni, kJuniWidth);
        g.SetText(TcJuni, 1, "順位");
        g.Cell(TcJuni, 1).Align = TCellAlign::Center;
        titles(g, k);
        // Merges from column 0 so that the title also spans the rank column, in keeping with
        // HeaderCol.
        g.MergeCells(0, 0, TcDaiyo2 + 1, 1);
        g.Cell(0, 0).Align = GetAlignment(0, 0);
    }
    // The six blocks share their rows, so the grid is as long as the largest limit. With the
    // default limits that is 1000 rows plus 2 headers, and shorter blocks leave their lower cells
    // empty.
    int32_t rows = 0;
    for (uint8_t k = 3; k <= 8; ++k) rows = std::max(rows, RowLimit(k));
    rensho_.SetColCount(RenshoCols);
    rensho_.SetRowCount(rows + 2);
    rensho_.SetFixedRows(2);
    rensho_.SetFixedCols(1);
    rensho_.SetColWidth(0, kJuniWidth);
    rensho_.SetText(0, 1, "順位");
    rensho_.Cell(0, 1).Align = TCellAlign::Center;
    for (uint8_t k = 3; k <= 8; ++k) titles(rensho_, k);
}

TCellAlign TDenmaKitaichi::GetAlignment(int /*col*/, int row) {
    return row < 2 ? TCellAlign::Center : TCellAlign::Right;
}

// Tells the fillers whether there is anything to sort by. Negative values count like zero, because
// one positive value is needed to return false.
bool TDenmaKitaichi::IsGassanSisuAllZero() const {
    const int32_t kind = presenter_.SisuIndex();
    // With no index chosen the answer is the same as for an index without values, and rows keep
    // their natural order.
    if (kind < 0) return true;
    for (int h = 1; h <= race_.TorokuTosu; ++h)
        if (race_.Members[h].GassanSisu[kind] > 0) return false;
    return true;
}

// Rebuilds the page from the current settings and drops the selection. The steps depend on their
// order: settings first, then entries and row counts sized from them, then the fillers, and widths
// last.
void TDenmaKitaichi::ShowKitaichiTohyo() {
    // Declared outside the try block, so it is destroyed after the updates have ended and after
    // any error has been reported; the grids become visible again on either path.
    struct TShowAgain {
        TDenmaKitaichiView& View;
        ~TShowAgain() { View.SetGridsVisible(true); }
    } showAgain{view_};
    try {
        settings_ = TKitaichiSettings::FromConfig();
        // Besides clearing the picks, this resizes the entries to the limits just read. It must
        // come before the fillers, which store through a checked index.
        for (uint8_t k = 1; k <= 8; ++k) select_[k].assign(static_cast<size_t>(RowLimit(k)), TKitaichiSelectEntry{});
        selectCount_ = 0;
        view_.SetSelectCount("0");
        view_.SetTekichuRitsuTotals("0.0", "0.0");
        int32_t rows = 0;
        for (uint8_t k = 3; k <= 8; ++k) rows = std::max(rows, RowLimit(k));
        // The configured limits may have changed since the grid was set up.
        if (rensho_.RowCount() != rows + 2) rensho_.SetRowCount(rows + 2);
        for (TGridCells* g : {&tansho_, &fukusho_, &rensho_}) {
            g->BeginUpdate();
            for (int r = 2; r < g->RowCount(); ++r) g->ClearRow(r);
        }
        // Pairs with the BeginUpdate calls above. As a local of the try block it ends the updates
        // even if a later step throws.
        struct TEndUpdate {
            TDenmaKitaichi& T;
            ~TEndUpdate() {
                for (TGridCells* g : {&T.tansho_, &T.fukusho_, &T.rensho_}) g->EndUpdate();
            }
        } endUpdate{*this};
        // Puts the plain titles back, removing the figures of the selection just cleared.
        for (uint8_t k = 1; k <= 8; ++k) GridOf(k).SetText(HeaderCol(k), 0, BlockTitle(k));
        view_.SetGridsVisible(false);

        // Types that are switched off or not on sale keep their cleared rows; their blocks in the
        // shared grid are collapsed further down.
        for (uint8_t k : KitaichiOrder)
            if (Displayed(k) && race_.IsHatsubai(k)) {
                if (k <= 2) FillTanFuku(k);
                else FillRensho(k);
            }

        const int hyouka = settings_.HyoukachiVisible ? kDataWidth : 0;
        for (uint8_t k = 1; k <= 8; ++k) {
            TGridCells& g = GridOf(k);
            const int s = BlockStart(k);
            // Win and place keep their widths because SetTanFukuPanel shows or hides them as a
            // whole. A block of the shared grid is collapsed to width 0 instead of removed, so
            // BlockStart holds for its neighbours.
            const bool shown = k <= 2 || (Displayed(k) && race_.IsHatsubai(k));
            for (int c = s; c < s + BlockWidth(k); ++c) g.SetColWidth(c, shown ? kDataWidth : 0);
            // Runs after the loop has given the column the normal width, so the valuation setting
            // has the last word.
            if (shown) g.SetColWidth(s + OfHyouka, hyouka);
            g.SetColWidth(HiddenRateCol(k), 0);
        }
        view_.FitColumns();
        view_.SetTanFukuPanel(Displayed(1) || Displayed(2),
                              settings_.HyoukachiVisible ? TanFukuWidth : TanFukuNarrowWidth);
        // Extraction considers only enabled types, so a type without a filled table cannot be
        // extracted.
        for (uint8_t k = 1; k <= 8; ++k) view_.SetKakeshikiEnabled(k, Displayed(k) && race_.IsHatsubai(k));
    } catch (const std::exception& e) {
        Report("出馬表 - 期待値ページ表示", e);
    }
}

// ---- Fillers ------------------------------------------------------------------

void TDenmaKitaichi::WriteOddsCells(TGridCells& g, int s, int row, uint8_t kakeshiki, double tekichu,
                                    int32_t odds) const {
    // Leaves the three cells empty, which the colour rules treat as having no value.
    if (!OddsRead(kakeshiki)) return;
    // Odds are stored in tenths: 35 stands for 3.5.
    const double o = static_cast<double>(odds) / 10;
    const double ev = ExpectedValue(o, tekichu);
    g.SetText(s + OfOdds, row, Fixed(1, o));
    // Zero odds get a fixed "0.0" and skip CalcHyoukachi.
    g.SetText(s + OfHyouka, row, odds == 0 ? "0.0" : FormatFloatTrunc(1, CalcHyoukachi(ev, tekichu)));
    g.SetText(s + OfKitai, row, FormatFloatTrunc(1, ev));
}

// Fills one row per horse, ordered by the chosen index, with the horse's own figures and those of
// the bets that could replace it.
void TDenmaKitaichi::FillTanFuku(uint8_t kakeshiki) {
    try {
        if (kakeshiki != 1 && kakeshiki != 2) return;
        // The substitute sums below may rebuild the race's bet list; this puts it back when the
        // filler ends.
        TKaimeListKeeper keep(race_);
        TGridCells& g = GridOf(kakeshiki);
        const int32_t kind = presenter_.SisuIndex();
        std::vector<uint8_t> horses;
        // Collects horses in number order, leaving out those the race does not accept for this bet
        // and stopping at 18.
        for (int h = 1; h <= race_.TorokuTosu && static_cast<int>(horses.size()) < kMaxTanFukuRows; ++h)
            if (race_.IsValidKaime(kakeshiki, static_cast<uint8_t>(h), 0, 0)) horses.push_back(static_cast<uint8_t>(h));
        // Without a usable index the number order collected above stands.
        if (!IsGassanSisuAllZero() && kind >= 0) {
            sort_.Prepare(kMaxTanFukuRows);
            for (uint8_t h : horses) sort_.Add(race_.Members[h].GassanSisu[kind], h, 0, 0);
            int32_t n = 0;
            // The throw is caught at the end of this method, so the table stays empty and the
            // error is logged.
            if (sort_.SortDesc(n) != 0) throw std::runtime_error("sort failed");
            horses.clear();
            for (int32_t i = 0; i < n; ++i) horses.push_back(static_cast<uint8_t>(sort_.HorseOf(i, 0)));
        }
        // While the presenter reports DisplayingOdds, the substitute columns stay empty.
        const bool real = !presenter_.DisplayingOdds();
        for (size_t i = 0; i < horses.size(); ++i) {
            const int row = static_cast<int>(i) + 2;
            if (row >= g.RowCount()) break;
            const uint8_t h = horses[i];
            const TKumibanCell& cell = kakeshiki == 1 ? race_.KumibanTable.Tansho[h] : race_.KumibanTable.Fukusho[h];
            const double tekichu = cell.TekichuRitsu.ToDouble();
            g.SetText(TcJuni, row, Format2(static_cast<int>(i) + 1));
            g.SetText(TcUmaban, row, Format2(h));
            TRichCell& u = g.Cell(TcUmaban, row);
            u.Bold = true;
            if (gConfig) {
                u.Background = gConfig->GetWakuColor(race_.Members[h].Wakuban);
                u.FontColor = gConfig->GetWakuFontColor(race_.Members[h].Wakuban);
            }
            g.SetText(TcTekichu, row, FormatFloatTrunc(settings_.Ketasu, tekichu));
            // 100 divided by the hit rate is the payout multiple at which the bet breaks even: 40
            // percent gives 2.5. A rate of 0 leaves the cell empty and avoids the division.
            g.SetText(TcSoneki, row, tekichu == 0 ? "" : FormatFloatTrunc(1, 100 / tekichu));
            WriteOddsCells(g, 1, row, kakeshiki, tekichu, cell.Odds);
            if (real) {
                // 単勝: 馬単 and ３連単 with the runner first; 複勝: ワイド at twice the
                // rate and ３連複 with the runner.
                const uint8_t sub[2] = {static_cast<uint8_t>(kakeshiki == 1 ? 6 : 5),
                                        static_cast<uint8_t>(kakeshiki == 1 ? 8 : 7)};
                for (int j = 0; j < 2; ++j) {
                    // Each substitute needs the odds of its own bet type, whatever the state of
                    // the row's type.
                    if (!OddsRead(sub[j])) continue;
                    double gosei = 0, v = 0;
                    race_.CalcUmagotoKitaichi(sub[j], h, 1, 0, 0, gosei, v);
                    // A horse among the first three hits two wide tickets, one with each of the
                    // other two placed horses. A place rate of 30 is therefore weighed as 60 for
                    // wide; the other substitutes use the rate unchanged.
                    const double rate = kakeshiki == 2 && j == 0 ? tekichu * 2 : tekichu;
                    g.SetText(TcDaiyo1 + j, row, FormatFloatTrunc(1, ExpectedValue(gosei, rate)));
                }
            }
            // Must be written before ApplyRowColors, because the average-rate test reads this cell
            // and not the table.
            g.SetText(TcRitsu, row, Fixed(4, tekichu));
            for (int c = TcJuni; c < TcRitsu; ++c) g.Cell(c, row).Align = GetAlignment(c, row);
            // Entry i belongs to row i + 2. It has to be stored before the colours are applied,
            // since the horse number cell takes its bracket colour from Uma[0].
            select_[kakeshiki].at(i) = TKitaichiSelectEntry{0, {h, 0, 0}};
            ApplyRowColors(kakeshiki, row);
        }
    } catch (const std::exception& e) {
        Report(FillOperation(kakeshiki), e);
    }
}

// Generates the combinations of one type, sorts them by hit rate and writes as many as the row
// limit allows into that type's block.
void TDenmaKitaichi::FillRensho(uint8_t kakeshiki) {
    if (kakeshiki < 3 || kakeshiki > 8) return;
    try {
        // Covers the whole loop, because SetDaiyoCells rebuilds the bet list for each substitute
        // cell.
        TKaimeListKeeper keep(race_);
        TGridCells& g = rensho_;
        const int n = race_.TorokuTosu;
        // The index decides only whether to sort; the sort key itself is the hit rate.
        const bool sorted = !IsGassanSisuAllZero();
        // Room for the largest possible number of combinations, so each candidate can be added
        // before the row limit is applied.
        sort_.Prepare(Capacity(kakeshiki));
        TKumibanSet& kt = race_.KumibanTable;
        TKumibanSet& ct = race_.ChakujunTable;
        auto add = [&](int a, int b, int c) {
            if (!race_.IsValidKaime(kakeshiki, static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)))
                return;
            // The second table breaks ties: rates of 12.5 and 3 give 12.5003. Its share is at most
            // 0.01 for a rate of 100, so it can outweigh only differences smaller than that in the
            // main rate.
            const double score = KumibanCellOf(kt, kakeshiki, a, b, c).TekichuRitsu.ToDouble() +
                                 KumibanCellOf(ct, kakeshiki, a, b, c).TekichuRitsu.ToDouble() / 10000;
            sort_.Add(score, a, b, c);
        };
        switch (kakeshiki) {
            case 3:
                // b starts at a, because a bracket can pair with itself, as in 3-3. Brackets run
                // to 8 regardless of the number of runners.
                for (int a = 1; a <= 8; ++a)
                    for (int b = a; b <= 8; ++b) add(a, b, 0);
                break;
            case 4:
            case 5:
                // Starting b above a yields each unordered pair once, lower number first.
                for (int a = 1; a <= n; ++a)
                    for (int b = a + 1; b <= n; ++b) add(a, b, 0);
                break;
            case 6:
                // Order matters here, so 3>7 and 7>3 are separate candidates.
                for (int a = 1; a <= n; ++a)
                    for (int b = 1; b <= n; ++b)
                        if (a != b) add(a, b, 0);
                break;
            case 7:
                for (int a = 1; a <= n; ++a)
                    for (int b = a + 1; b <= n; ++b)
                        for (int c = b + 1; c <= n; ++c) add(a, b, c);
                break;
            default:
                // Visits every ordered triple of different horses, 4896 in a field of 18.
                for (int a = 1; a <= n; ++a)
                    for (int b = 1; b <= n; ++b)
                        for (int c = 1; c <= n; ++c)
                            if (a != b && a != c && b != c) add(a, b, c);
                break;
        }
        int32_t count = std::min(sort_.Count(), sort_.Length());
        if (sorted) sort_.QuickSortAll(count);
        // Applied after sorting, so the limit cuts the tail of the ranking and not arbitrary
        // combinations. The grid's two header rows are taken off its row count.
        count = std::min({count, sort_.Length(), RowLimit(kakeshiki), g.RowCount() - 2});

        const bool real = !presenter_.DisplayingOdds();
        const int s = BlockStart(kakeshiki);
        for (int32_t i = 0; i < count; ++i) {
            const int row = static_cast<int>(i) + 2;
            const int a = sort_.HorseOf(i, 0), b = sort_.HorseOf(i, 1), c = sort_.HorseOf(i, 2);
            const TKumibanCell& cell = KumibanCellOf(kt, kakeshiki, a, b, c);
            const double tekichu = cell.TekichuRitsu.ToDouble();
            // The rank column is shared by the six blocks. Each block writes the same numbers
            // again, so the ranks reach down as far as the longest block.
            g.SetText(0, row, Format2(static_cast<int>(i) + 1));
            g.Cell(0, row).Align = GetAlignment(0, row);
            g.SetText(s + OfKumiban, row, KumibanText(kakeshiki, a, b, c));
            g.Cell(s + OfKumiban, row).Bold = true;
            g.SetText(s + OfTekichu, row, FormatFloatTrunc(settings_.Ketasu, tekichu));
            g.SetText(s + OfSoneki, row, tekichu == 0 ? "" : FormatFloatTrunc(1, 100 / tekichu));
            WriteOddsCells(g, s, row, kakeshiki, tekichu, cell.Odds);
            SetDaiyoCells(kakeshiki, row, a, b, c, tekichu, real);
            // As in the win and place tables, the hidden rate and the entry below must be in place
            // before the row is coloured.
            g.SetText(HiddenRateCol(kakeshiki), row, Fixed(4, tekichu));
            for (int col = s; col < s + BlockWidth(kakeshiki); ++col) g.Cell(col, row).Align = GetAlignment(col, row);
            select_[kakeshiki].at(static_cast<size_t>(i)) =
                TKitaichiSelectEntry{0, {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)}};
            ApplyRowColors(kakeshiki, row);
        }
    } catch (const std::exception& e) {
        Report(FillOperation(kakeshiki), e);
    }
}

// Fills the columns that show what the same outcome would bring if bought as tickets of another
// type. It overwrites the race's bet list, so the caller must hold a TKaimeListKeeper.
void TDenmaKitaichi::SetDaiyoCells(uint8_t kakeshiki, int row, int a, int b, int c, double tekichu, bool real) {
    const int col = BlockStart(kakeshiki) + OfDaiyo;
    const int n = race_.TorokuTosu;
    // The expected value at the row's hit rate of the set bought instead.
    auto put = [&](int at, uint8_t type, auto&& build) {
        // Leaves the cell empty when the substitute type has no odds.
        if (!OddsRead(type)) return;
        // The argument is a count less one, as in BuildKaime, here 144 entries. The largest set
        // below is wide as trifectas: in a field of 18, 16 other horses times six orders make 96
        // tickets.
        race_.ClearKaime(6 * 24 - 1);
        auto add = [&](int x, int y, int z) {
            uint8_t p = static_cast<uint8_t>(x), q = static_cast<uint8_t>(y), r = static_cast<uint8_t>(z);
            // Quinella, wide and trio ignore finishing order, so their horses are put in order
            // first; exacta and trifecta keep the order given. The pair 3-7 with third horse 5 is
            // thus added as trio 3-5-7.
            if (type == 4 || type == 5) OrderPair(p, q, p, q);
            if (type == 7) OrderTriple(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(z), p, q, r);
            race_.AddKaime(type, p, q, r);
        };
        build(add);
        // The row's own rate is used, since the set stands for the same outcome. The result is
        // left in KaimeKitaichi and must be read before the list is rebuilt.
        race_.CalcDaiyoKitaichi(tekichu);
        rensho_.SetText(at, row, FormatFloatTrunc(1, race_.KaimeKitaichi));
    };
    auto others = [&](auto&& visit) {
        // Visits each runner other than a and b as the possible third horse.
        for (int x = 1; x <= n; ++x)
            if (x != a && x != b) visit(x);
    };
    switch (kakeshiki) {
        case 3: {
            const TWakuInfo& wa = race_.WakuInfo[a];
            const TWakuInfo& wb = race_.WakuInfo[b];
            auto pairs = [&](auto&& visit) {
                // Turns a bracket pair into horse pairs; Members counts from 1. Two different
                // brackets give each cross pair, 2 * 3 = 6 for brackets of two and three horses.
                // One bracket paired with itself gives each inner pair once: three horses make 3
                // pairs, a single horse none.
                for (int i = 1; i <= wa.MemberCount; ++i) {
                    if (a != b) {
                        for (int j = 1; j <= wb.MemberCount; ++j) visit(wa.Members[i], wb.Members[j]);
                    } else {
                        for (int j = i + 1; j <= wa.MemberCount; ++j) visit(wa.Members[i], wa.Members[j]);
                    }
                }
            };
            // The one substitute that is also filled when real is false.
            put(col, 4, [&](auto&& add) { pairs([&](int x, int y) { add(x, y, 0); }); });
            if (real)
                put(col + 1, 6, [&](auto&& add) {
                    pairs([&](int x, int y) {
                        add(x, y, 0);
                        add(y, x, 0);
                    });
                });
            break;
        }
        case 5:
            if (!real) break;
            // A wide hit means both horses are in the first three, so one trio with each other
            // horse covers it.
            put(col, 7, [&](auto&& add) { others([&](int x) { add(a, b, x); }); });
            put(col + 1, 8, [&](auto&& add) {
                others([&](int x) {
                    add(a, b, x), add(a, x, b), add(b, a, x), add(b, x, a), add(x, a, b), add(x, b, a);
                });
            });
            break;
        case 4:
            if (!real) break;
            put(col, 6, [&](auto&& add) { add(a, b, 0), add(b, a, 0); });
            // A quinella hit leaves third place open: both orders of the pair with each other
            // horse, 32 tickets in a field of 18.
            put(col + 1, 8, [&](auto&& add) { others([&](int x) { add(a, b, x), add(b, a, x); }); });
            break;
        case 6:
            if (!real) break;
            // The exacta fixes first and second, so one trifecta per possible third horse is
            // enough.
            put(col, 8, [&](auto&& add) { others([&](int x) { add(a, b, x); }); });
            break;
        case 7:
            if (!real) break;
            put(col, 8, [&](auto&& add) {
                // The six finishing orders of the three horses.
                add(a, b, c), add(a, c, b), add(b, a, c), add(b, c, a), add(c, a, b), add(c, b, a);
            });
            break;
        default:
            break;
    }
}

// ---- Colours and selection ------------------------------------------------------

namespace {

// Reads a cell as a number and returns false for blank or non-numeric text. Text after a leading
// number is ignored, so "12.3x" would read as 12.3.
bool CellNumber(const TGridCells& g, int col, int row, double& value) {
    const std::string text = JTrim(g.Text(col, row));
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str();
}

}  // namespace

// Returns 0 for a row without a rate, which makes an empty row look like one that cannot hit.
double TDenmaKitaichi::RowTekichuRitsu(uint8_t kakeshiki, int row) const {
    double v = 0;
    const TGridCells& g = kakeshiki == 1 ? tansho_ : kakeshiki == 2 ? fukusho_ : rensho_;
    return CellNumber(g, HiddenRateCol(kakeshiki), row, v) ? v : 0;
}

// Passes each row while the average-rate option is off. Clicks, colours and extraction apply the
// same condition, so they agree on which rows can be picked.
bool TDenmaKitaichi::RowPassesHeikin(uint8_t kakeshiki, int row) const {
    return !settings_.HeikinEnabled || race_.IsOverHeikinTekichuRitsu(kakeshiki, RowTekichuRitsu(kakeshiki, row));
}

// Decides one cell's background by fixed precedence: value colours for the valuation and expected
// value columns, then the selection, then the failed average, then the bracket colour. Cells
// outside the type's block get the default.
int32_t TDenmaKitaichi::GetCellColor(uint8_t kakeshiki, int col, int row) const {
    if (row < 2 || kakeshiki < 1 || kakeshiki > 8) return clDefault;
    const TGridCells& g = kakeshiki == 1 ? tansho_ : kakeshiki == 2 ? fukusho_ : rensho_;
    if (row >= g.RowCount() || col >= g.ColCount()) return clDefault;
    const int s = BlockStart(kakeshiki);
    const int of = col - s;
    if (of < 0 || of >= BlockWidth(kakeshiki)) return clDefault;
    const size_t entry = static_cast<size_t>(row - 2);
    double v = 0;
    // Returns before the selection is looked at, so a picked row keeps its value colours in these
    // columns.
    if (of == OfHyouka) {
        if (!CellNumber(g, col, row, v)) return clDefault;
        // Border 1 is tested first, so a value that reaches both borders takes colour 1.
        return v >= settings_.HyoukachiBorder1   ? settings_.HyoukachiColor1
               : v >= settings_.HyoukachiBorder2 ? settings_.HyoukachiColor2
                                                 : clDefault;
    }
    // Takes in the substitute columns after the expected value, which use the same borders.
    if (of >= OfKitai) {
        if (!CellNumber(g, col, row, v)) return clDefault;
        return v >= KitaichiBorder1 ? settings_.KitaichiColor1 : v >= KitaichiBorder2 ? settings_.KitaichiColor2 : clDefault;
    }
    // The selection marks the rate columns (and the combination in the block grid).
    const bool marked = kakeshiki <= 2 ? of >= OfTekichu : true;
    // For win and place the horse number cell is left out of the mark and keeps its bracket
    // colour.
    if (marked && entry < select_[kakeshiki].size() && select_[kakeshiki][entry].Selected == 1) return SelectColor;
    if (of == OfTekichu && !g.Text(col, row).empty() && !RowPassesHeikin(kakeshiki, row)) return HeikinFailColor;
    // Uma[0] is 0 in an entry that has not been filled; the test keeps such rows from looking up a
    // horse.
    if (kakeshiki <= 2 && of == OfKumiban && gConfig && entry < select_[kakeshiki].size() &&
        select_[kakeshiki][entry].Uma[0] != 0)
        return gConfig->GetWakuColor(race_.Members[select_[kakeshiki][entry].Uma[0]].Wakuban);
    return clDefault;
}

// Stores the computed colours in the cells and announces the changed range. Call it after any
// change to the row's selection, hidden rate or horses.
void TDenmaKitaichi::ApplyRowColors(uint8_t kakeshiki, int row) {
    TGridCells& g = GridOf(kakeshiki);
    if (row < 2 || row >= g.RowCount()) return;
    const int s = BlockStart(kakeshiki);
    for (int col = s; col < s + BlockWidth(kakeshiki); ++col) g.Cell(col, row).Background = GetCellColor(kakeshiki, col, row);
    g.Changed(s, row, s + BlockWidth(kakeshiki) - 1, row);
}

// With numbersToo false the horses stay with their rows, so extraction can pick them again without
// a refill. The view's count, headers and colours are not touched; the caller refreshes them.
void TDenmaKitaichi::ClearKitaichiSelection(bool numbersToo) {
    for (auto& entries : select_)
        for (TKitaichiSelectEntry& e : entries) {
            e.Selected = 0;
            if (numbersToo) e.Uma = {};
        }
    selectCount_ = 0;
}

void TDenmaKitaichi::ClickTanFuku(uint8_t kakeshiki, int col, int row) {
    TGridCells& g = GridOf(kakeshiki);
    // Header rows and the rank column do not react to clicks.
    if (row < 2 || col <= TcJuni || row >= g.RowCount()) return;
    if (g.Text(TcUmaban, row).empty() || !RowPassesHeikin(kakeshiki, row)) return;
    Toggle(kakeshiki, row);
}

void TDenmaKitaichi::grdKitaichiRenshoClickCell(int col, int row) {
    uint8_t k = 0;
    // Finds the block under the column. The rank column and the hidden columns from 45 on belong
    // to none and leave k at 0.
    for (uint8_t t = 3; t <= 8; ++t)
        if (col >= BlockStart(t) && col < BlockStart(t) + BlockWidth(t)) k = t;
    // The grid is as long as its longest block, so a shorter block must refuse rows beyond its own
    // limit; otherwise the entry lookup in Toggle would go out of range.
    if (k == 0 || row < 2 || row >= rensho_.RowCount() || row - 2 >= RowLimit(k)) return;
    if (rensho_.Text(BlockStart(k), row).empty() || !RowPassesHeikin(k, row)) return;
    Toggle(k, row);
}

// Flips one row and brings everything that depends on it up to date. The row must already have
// been checked by the click handlers.
void TDenmaKitaichi::Toggle(uint8_t kakeshiki, int row) {
    TKitaichiSelectEntry& e = select_[kakeshiki].at(static_cast<size_t>(row - 2));
    e.Selected = e.Selected == 1 ? 0 : 1;
    // The count is kept by difference, so code that changes Selected elsewhere must adjust it as
    // well.
    selectCount_ += e.Selected == 1 ? 1 : -1;
    view_.SetSelectCount(std::to_string(selectCount_));
    GridOf(kakeshiki).SetText(HeaderCol(kakeshiki), 0, GetKitaichiHeaderText(kakeshiki));
    SetZenKakeshikiTekichuTotal();
    ApplyRowColors(kakeshiki, row);
    view_.RepaintGrids();
}

// Replaces the race's bet list with the picks of one type and returns the sum of what AddKaime
// reports. The callers hold a TKaimeListKeeper, because the former list is lost here.
int32_t TDenmaKitaichi::BuildKaime(uint8_t kakeshiki) {
    int32_t selected = 0;
    for (const TKitaichiSelectEntry& e : select_[kakeshiki])
        if (e.Selected == 1) ++selected;
    // The lower bound of 1 keeps the argument from going below 0 when nothing is picked.
    race_.ClearKaime(std::clamp(selected, 1, KaimeCapacity) - 1);
    int32_t added = 0;
    for (const TKitaichiSelectEntry& e : select_[kakeshiki])
        if (e.Selected == 1) added += race_.AddKaime(kakeshiki, e.Uma[0], e.Uma[1], e.Uma[2]);
    return added;
}

// Builds a title such as "単勝  [ 35.2%・98.1% ]", with the combined hit rate first and the expected
// value second. With no picks the bracket is left out.
std::string TDenmaKitaichi::GetKitaichiHeaderText(uint8_t kakeshiki) {
    std::string bracket;
    {
        TKaimeListKeeper keep(race_);
        if (BuildKaime(kakeshiki) > 0) {
            race_.CalcKaimeKitaichi();
            bracket = "  [ " + FormatFloatTrunc(settings_.Ketasu, race_.KaimeTekichuRitsu) + "%・" +
                      FormatFloatTrunc(1, race_.KaimeKitaichi) + "% ]";
        }
    }
    return std::string(ShortName(kakeshiki)) + bracket + (ChoseiText ? ChoseiText(kakeshiki) : std::string());
}

void TDenmaKitaichi::SetHeaders(bool withSelection) {
    for (uint8_t k = 1; k <= 8; ++k)
        GridOf(k).SetText(HeaderCol(k), 0, withSelection ? GetKitaichiHeaderText(k) : BlockTitle(k));
}

// Adds up the combined rates of the eight types in two versions, KaimeTekichuRitsu and
// KaimeDenmaTekichuRitsu. The totals are plain sums over types and can exceed 100.
void TDenmaKitaichi::SetZenKakeshikiTekichuTotal() {
    try {
        TKaimeListKeeper keep(race_);
        double ari = 0, nashi = 0;
        for (uint8_t k = 1; k <= 8; ++k) {
            // A type without tickets is skipped, so that the results of the type before it are not
            // added twice.
            if (BuildKaime(k) == 0) continue;
            race_.CalcKaimeKitaichi();
            ari += race_.KaimeTekichuRitsu;
            nashi += race_.KaimeDenmaTekichuRitsu;
        }
        view_.SetTekichuRitsuTotals(FormatFloatTrunc(settings_.Ketasu, ari), FormatFloatTrunc(settings_.Ketasu, nashi));
    } catch (const std::exception& e) {
        Report("出馬表 - 全賭式総合的中率合計設定", e);
    }
}

// ---- Duplicate rule ---------------------------------------------------------------

namespace {

// Every finishing order (1st, 2nd, 3rd) of horses 1..n with a, b and c distinct.
template <typename F>
void ForEachOrder(int n, F&& visit) {
    // Walks n * (n - 1) * (n - 2) orders, 4896 for 18 horses and none for fewer than three.
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
            for (int c = 1; c <= n; ++c)
                if (a != b && a != c && b != c) visit(a, b, c);
}

}  // namespace

// Cell [a][b][c] stands for the finish a, b, c. The cube is shared by all types of one extraction,
// so it is cleared once before the first type and not between types.
void TDenmaKitaichi::ClearChofukuCube() {
    for (auto& plane : cube_)
        for (auto& line : plane) line.fill(false);
}

// Records which finishing orders an accepted ticket wins on, so that IsChofukuKaime can recognise
// later tickets that add nothing.
void TDenmaKitaichi::MarkChofukuCube(uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3) {
    // Horse numbers index the cube directly, so the field is capped at 18.
    const int n = std::min<int>(18, race_.TorokuTosu);
    if (h1 > 18 || h2 > 18 || h3 > 18) return;
    auto mark = [this](int a, int b, int c) { cube_[a][b][c] = true; };
    switch (kakeshiki) {
        case 1:
            // With 18 runners a win ticket covers 17 * 16 = 272 orders.
            ForEachOrder(n, [&](int a, int b, int c) { if (a == h1) mark(a, b, c); });
            break;
        case 2:
            ForEachOrder(n, [&](int a, int b, int c) { if (a == h1 || b == h1 || c == h1) mark(a, b, c); });
            break;
        case 4:
            ForEachOrder(n, [&](int a, int b, int c) {
                if ((a == h1 && b == h2) || (a == h2 && b == h1)) mark(a, b, c);
            });
            break;
        case 5:
            ForEachOrder(n, [&](int a, int b, int c) {
                const bool one = a == h1 || b == h1 || c == h1, two = a == h2 || b == h2 || c == h2;
                if (one && two) mark(a, b, c);
            });
            break;
        case 6:
            // First and second are fixed, so only the third place is walked, 16 orders in a field
            // of 18.
            if (h1 != h2) for (int c = 1; c <= n; ++c) if (c != h1 && c != h2) mark(h1, h2, c);
            break;
        case 7:
            for (auto [a, b, c] : {std::array<int, 3>{h1, h2, h3}, {h1, h3, h2}, {h2, h1, h3}, {h2, h3, h1},
                                   {h3, h1, h2}, {h3, h2, h1}})
                mark(a, b, c);
            break;
        case 8:
            mark(h1, h2, h3);
            break;
        default:  // 枠連 covers no order of horses
            break;
    }
}

// Tells whether tickets accepted earlier already cover this one. The rule differs by type: most
// need each of their winning orders marked, while quinella and trio are content with less.
bool TDenmaKitaichi::IsChofukuKaime(uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3) const {
    const int n = std::min<int>(18, race_.TorokuTosu);
    if (h1 > 18 || h2 > 18 || h3 > 18) return false;
    // Every order the predicate picks is marked (and there is one).
    auto all = [&](auto&& wins) {
        int seen = 0;
        bool covered = true;
        ForEachOrder(n, [&](int a, int b, int c) {
            if (!wins(a, b, c)) return;
            ++seen;
            if (!cube_[a][b][c]) covered = false;
        });
        // Without the count, a ticket with no winning order at all would pass as covered.
        return seen > 0 && covered;
    };
    switch (kakeshiki) {
        case 1:
            return all([&](int a, int, int) { return a == h1; });
        case 2:
            return all([&](int a, int b, int c) { return a == h1 || b == h1 || c == h1; });
        case 4:
            // One fully covered order of the pair is enough: once exacta 3>7 has been taken,
            // quinella 3-7 counts as a duplicate.
            return all([&](int a, int b, int) { return a == h1 && b == h2; }) ||
                   all([&](int a, int b, int) { return a == h2 && b == h1; });
        case 5:
            return all([&](int a, int b, int c) {
                return (a == h1 || b == h1 || c == h1) && (a == h2 || b == h2 || c == h2);
            });
        case 6:
            return all([&](int a, int b, int) { return a == h1 && b == h2; });
        case 7:
            // A single marked order is enough, so trio 3-5-7 is dropped after trifecta 5>3>7 alone
            // has been taken.
            for (auto [a, b, c] : {std::array<int, 3>{h1, h2, h3}, {h1, h3, h2}, {h2, h1, h3}, {h2, h3, h1},
                                   {h3, h1, h2}, {h3, h2, h1}})
                if (cube_[a][b][c]) return true;
            return false;
        case 8:
            return cube_[h1][h2][h3];
        default:
            return false;
    }
}

// ---- Extraction -------------------------------------------------------------------

void TDenmaKitaichi::Chushutsu(uint8_t kakeshiki, const TKitaichiJudge* judge) {
    TGridCells& g = GridOf(kakeshiki);
    const int s = BlockStart(kakeshiki);
    // Bracket quinellas mark no order of horses and cannot be duplicates, so they skip the rule.
    const bool chofuku = view_.ChofukuKaimeJogai() && kakeshiki != 3;
    std::vector<TKitaichiSelectEntry>& entries = select_[kakeshiki];
    // Goes from the top rank down, so when two rows compete under the duplicate rule the higher
    // one is kept.
    for (int row = 2; row < g.RowCount(); ++row) {
        const size_t i = static_cast<size_t>(row - 2);
        // Rows are filled without gaps, so the first empty combination ends the table.
        if (i >= entries.size() || g.Text(s + OfKumiban, row).empty()) break;
        const double tekichu = RowTekichuRitsu(kakeshiki, row);
        // Applies whether or not there is a condition panel. Without a judge it is the only test
        // on a row's figures.
        if (settings_.HeikinEnabled && !race_.IsOverHeikinTekichuRitsu(kakeshiki, tekichu)) continue;
        if (judge) {
            // The rate is judged either against the race's average for this type or by itself,
            // depending on the panel's choice.
            const bool rate = judge->HeikinTekichuRitsuEnabled()
                                  ? judge->MatchHeikinTekichuRitsu(race_.HeikinTekichuRitsu[kakeshiki], tekichu)
                                  : judge->MatchTekichuRitsu(tekichu);
            // These conditions work on the text shown in the grid, so they follow the displayed
            // decimals, and a type without odds passes empty text.
            if (!rate || !judge->MatchKitaichiText(g.Text(s + OfKitai, row)) ||
                !judge->MatchOddsText(g.Text(s + OfOdds, row)) || !judge->MatchHyoukachiText(g.Text(s + OfHyouka, row)))
                continue;
        }
        TKitaichiSelectEntry& e = entries[i];
        if (chofuku && IsChofukuKaime(kakeshiki, e.Uma[0], e.Uma[1], e.Uma[2])) continue;
        // Counts a row once even if it was already selected.
        if (e.Selected != 1) {
            e.Selected = 1;
            ++selectCount_;
        }
        // Marks accepted rows only; a row that was filtered out must not block others.
        if (chofuku) MarkChofukuCube(kakeshiki, e.Uma[0], e.Uma[1], e.Uma[2]);
    }
}

// Replaces the current selection with the rows that meet the conditions, for the types that are
// both enabled and ticked.
void TDenmaKitaichi::btnKaimeChushutsuClick() {
    Log("「買い目抽出」ボタン");
    int ticked = 0;
    for (uint8_t k = 1; k <= 8; ++k)
        if (view_.KakeshikiEnabled(k) && view_.KakeshikiChecked(k)) ++ticked;
    if (ticked == 0) {
        Warn("ひとつ以上の賭式を指定する必要があります");
        view_.FocusKakeshiki(1);
        return;
    }
    TKitaichiJokenPanel* panel = view_.JokenPanel();
    // Checked before anything is cleared, so an invalid range leaves the existing selection as it
    // was.
    if (panel && panel->CheckRange() != 0) return;
    try {
        // The horses must survive, because Chushutsu reads them from the entries.
        ClearKitaichiSelection(false);
        ClearChofukuCube();
        const std::unique_ptr<TKitaichiJudge> judge = panel ? panel->Judge() : nullptr;
        // The order matters when duplicates are excluded: a type handled earlier claims its
        // finishing orders first.
        for (uint8_t k : ChushutsuOrder)
            if (view_.KakeshikiEnabled(k) && view_.KakeshikiChecked(k)) Chushutsu(k, judge.get());
        SetHeaders(true);
        SetZenKakeshikiTekichuTotal();
        // Goes over the unticked types too, since their picks were cleared above and their cells
        // still carry the selection colour.
        for (uint8_t k = 1; k <= 8; ++k)
            for (int row = 2; row < GridOf(k).RowCount() && row - 2 < static_cast<int>(select_[k].size()); ++row)
                ApplyRowColors(k, row);
        view_.RepaintGrids();
        view_.SetSelectCount(std::to_string(selectCount_));
        if (selectCount_ == 0) Warn("条件に一致する買い目はありません");
    } catch (const std::exception& e) {
        Report("出馬表 - 期待値投票買い目抽出", e);
    }
}

// ---- Allocation and vote -------------------------------------------------------------

int32_t TDenmaKitaichi::AllocateStakes(uint8_t haibun, int32_t tanka, int32_t total) {
    // Sets Kingaku on each line of the race's list by one of three methods and returns 0, or -900
    // if the payout allocation fails. The list must have been built already.
    const int32_t n = race_.KaimeCount;
    // The rounding as the options hold it now, as the navigation reads it.
    const int r = gConfig ? gConfig->NaviHaibunTekichuRitsuKubun : settings_.Rounding;
    switch (haibun) {
        case KitaichiHaibunKinto:
            for (int32_t i = 0; i < n; ++i) {
                // A unit that rounds to nothing still buys the ticket, as a
                // hit-rate stake does: a 0-yen line would be dropped unseen.
                const int32_t stake = RoundStake100(0, tanka, r, 0);
                race_.Kaime[i].Kingaku = stake == 0 ? 100 : stake;
            }
            return 0;
        case KitaichiHaibunTekichuRitsu:
            for (int32_t i = 0; i < n; ++i)
                race_.Kaime[i].Kingaku = RoundStake100(1, tanka, r, race_.Kaime[i].TekichuRitsu);
            return 0;
        default:
            break;
    }
    // Equalising payouts needs more than 100 yen per ticket on hand: 5 tickets with 1000 yen
    // qualify, with 500 they do not. The product is taken in 64 bits so that it cannot overflow.
    if (static_cast<int64_t>(n) * 100 < total) {
        THaibun haibunner;
        haibunner.Prepare(n);
        for (int32_t i = 0; i < n; ++i) haibunner.SetKaime(i, 1, static_cast<double>(race_.Kaime[i].Odds));
        if (haibunner.KintoHaraimodoshiHaibun(total) != 0) return -900;
        for (int32_t i = 0; i < n; ++i) race_.Kaime[i].Kingaku = haibunner.GetKingaku(i);
        return 0;
    }
    // With too little money the first tickets of the list get 100 yen each and the rest 0: 350 yen
    // over 5 tickets pays for three. Exactly 500 yen pays for all five.
    const int32_t given = total / 100;
    for (int32_t i = 0; i < n; ++i) race_.Kaime[i].Kingaku = i < given ? 100 : 0;
    return 0;
}

// Checks the input, builds the bet list from the picks, assigns stakes and passes control to the
// ExecNavi hook. It returns -900 when the vote is refused, -999 after an exception, and otherwise
// the hook's result.
int32_t TDenmaKitaichi::btnKitaichiTohyoClick() {
    Log("期待値投票「投票」ボタン");
    if (selectCount_ == 0) {
        Warn("投票対象となる買い目が選択されていません");
        return -900;
    }
    const uint8_t haibun = view_.HaibunType();
    // Equal payouts are computed from the odds, so this method cannot work without them.
    if (race_.HasOddsData() == 0 && haibun == KitaichiHaibunHaraimodoshi) {
        Warn("オッズデータがない時に均等払い戻し配分は指定できません");
        return -900;
    }
    int32_t tanka = 0, total = 0;
    if (haibun == KitaichiHaibunHaraimodoshi) {
        total = IntOrZero(view_.TotalKingakuText());
        // The smallness test comes first, so empty input reports the minimum: 95 gives the first
        // message, 105 the second, and 110 passes.
        const char* message = total < 100 ? "トータル金額は100円以上を入力して下さい"
                              : total % 10 != 0 ? "トータル金額は10円単位で入力して下さい"
                                                : nullptr;
        if (message) {
            Warn(message);
            view_.FocusTotalKingaku();
            return -900;
        }
    } else {
        tanka = IntOrZero(view_.TankaText());
        // Also catches empty or non-numeric text, which was read as 0.
        if (tanka < 10) {
            Warn("投票単価は10円以上を入力して下さい");
            view_.FocusTanka();
            return -900;
        }
    }
    try {
        // No TKaimeListKeeper here: this list is the result and must still be in place when the
        // hook runs.
        race_.ClearKaime(std::clamp(selectCount_, 1, KaimeCapacity) - 1);
        // Fixes the order of the lines, which also decides who is served first when the total is
        // too small for every ticket.
        for (uint8_t k : KitaichiOrder)
            for (const TKitaichiSelectEntry& e : select_[k])
                if (e.Selected == 1) race_.AddKaime(k, e.Uma[0], e.Uma[1], e.Uma[2]);
    } catch (const std::exception& e) {
        Report("出馬表 - 期待値投票買い目構成", e);
        return -999;
    }
    try {
        if (AllocateStakes(haibun, tanka, total) != 0) return -900;
    } catch (const std::exception& e) {
        Report("出馬表 - 期待値投票資金配分", e);
        return -999;
    }
    const TDenmaHooks& hooks = presenter_.Hooks();
    // The hook is optional. Without it the vote ends here, with the list already replaced.
    if (!hooks.ExecNavi) return -900;
    const int32_t kind = presenter_.SisuIndex();
    uint8_t readFlag = 0;
    if (kind >= 0) {
        // A prefix test: a choice text starting with this word means the hand-entered values,
        // whose loaded flag is kept separately from the index's own.
        const bool hosei = presenter_.View().SisuComboText().rfind("補正入力", 0) == 0;
        readFlag = (hosei ? race_.HoseiLoaded[kind] : race_.SisuLoaded[kind]) ? 1 : 0;
    }
    // Both guards live until the hook has returned and are then undone in reverse order, also if
    // it throws.
    TDenmaPresenter::TBusyScope busy(presenter_);
    TDenmaPresenter::TWindowsDisabled disabled(presenter_);
    return hooks.ExecNavi(4, readFlag, race_.HasOddsData(), kind);
}
