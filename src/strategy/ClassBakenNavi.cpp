/*
 * Runs the betting navigation for one race: it copies the race card's list of bets into text rows,
 * lets erase marks, extraction, odds and stakes change them, and hands the ticked rows to the
 * voting hooks. ExecNavi comes first, because it records the race identity by which WithRace later
 * brings the card back to that race. Rows and RowOdds run in parallel and must change together.
 * The tick in NcSelect is what totals, allocation and voting go by; CalcTotal derives
 * SelectedCount and Totals from it, and Haibun and Tohyo test these before they start.
 */
#include "strategy/ClassBakenNavi.h"

#include <cstdio>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitVotingServices.h"
#include "app/jString.h"
#include "import/LinkRequestHooks.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/GridCells.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassHaibun.h"
#include "race/ClassRace.h"

namespace {

// NaviFailed is a refusal or an unmet condition; NaviException is returned where an exception was
// caught, so a caller can tell the two apart.
constexpr int32_t NaviFailed = -900;
constexpr int32_t NaviException = -999;

void Warn(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}
void Inform(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
}
// Without an error log the text is dropped, so the methods here also run where none has been set
// up.
void Log(const std::string& text) {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(TBakenNavi::Caption, text);
}
// Writes to the log only. The user sees nothing from here, so a method that must tell the user
// calls Warn or Inform itself.
void Report(const std::string& operation, const std::exception& e, const std::string& detail = {}) {
    if (gErrorLog != nullptr) gErrorLog->Error(NaviException, std::string("vore - ") + operation, e.what(), detail);
}

// Fixed(1, 12.34) gives "12.3". snprintf holds the text to 63 characters, so a huge value is cut
// and does not run past the buffer.
std::string Fixed(int decimals, double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return buf;
}

// Text that does not read as a number counts as 0, so matching and summing go on without an
// exception.
double CellNumber(const std::string& text) {
    double v = 0;
    return TryReadJokenNumber(text, true, v) ? v : 0;
}

// The number of decimals for hit rates, in the rows and in the total alike; 1 when no
// configuration is loaded.
int Ketasu() { return gConfig != nullptr ? gConfig->TekichuRitsuKetasu : 1; }

// ワイド is listed before 馬連.
int DisplayOrder(uint8_t kakeshiki) { return kakeshiki == 4 ? 5 : kakeshiki == 5 ? 4 : kakeshiki; }

// A whole number of yen: digits only.
bool ReadYen(const std::string& text, int32_t& yen) {
    // Signs, blanks and separators are refused before the conversion, so a number that reads is
    // zero or more: "-100" and "1,000" both fail here.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    return TryStrToInt32(text, yen);
}

// Course codes above 10 are NAR courses.
bool IsNar(const std::string& keibajoCode) {
    // A code that does not convert gives false, so such a race takes the JRA way in
    // ReadOddsAndReflect, RefetchOdds and Tohyo. "10" is false, "11" is true.
    int32_t code = 0;
    return TryStrToInt32(keibajoCode, code) && code > 10;
}

// RefetchOdds stops at these two kinds and tells the user that the final odds are already on
// display.
bool IsKakutei(const std::string& kubun) { return kubun == "4" || kubun == "5"; }

}  // namespace

TNaviPaint NaviKitaichiPaint(double kitaichi) {
    const int b1 = gConfig != nullptr ? gConfig->KitaichiKyochoBorder1 : 200;
    const int b2 = gConfig != nullptr ? gConfig->KitaichiKyochoBorder2 : 100;
    return kitaichi >= b1 ? TNaviPaint::Color1 : kitaichi < b2 ? TNaviPaint::Window : TNaviPaint::Color2;
}

// The Window paint means no emphasis and gives the default colour, as does any paint while no
// configuration is loaded.
int32_t NaviPaintColor(TNaviPaint paint) {
    if (paint == TNaviPaint::Window || gConfig == nullptr) return clDefault;
    return paint == TNaviPaint::Color1 ? gConfig->KitaichiKyochoColor1 : gConfig->KitaichiKyochoColor2;
}

// Empty text is accepted as a stake of 0. After a refusal stake may still hold the number that was
// read: "150" with unit 100 returns false but leaves 150, so the result must be tested before the
// stake is used.
bool ReadNaviStake(const std::string& text, int32_t unit, int32_t& stake) {
    stake = 0;
    if (text.empty()) return true;
    return ReadYen(text, stake) && stake % unit == 0;
}

// HaibunKinto passes mode 0 and a factor of 0, so the hit rate plays no part in it. The other
// types pass the rate, on a scale that depends on the unit: 12.5 percent goes to RoundStake50 as
// 12.5 and to RoundStake100 as 0.125.
int32_t NaviStake(uint8_t type, int32_t tanka, int rounding, double tekichuRitsu, int32_t unit) {
    const int mode = type == HaibunKinto ? 0 : 1;
    const double factor = type == HaibunKinto ? 0 : unit == 10 ? tekichuRitsu : tekichuRitsu / 100;
    return unit == 10 ? RoundStake50(mode, tanka, rounding, factor) : RoundStake100(mode, tanka, rounding, factor);
}

// Builds the extraction conditions from the configuration, each as lower value, upper value and
// range switch. Without a configuration the default values come back. HyoukachiVisible is read
// from a setting that NaviJokenToConfig leaves alone.
TChushutsuJokenValues NaviJokenFromConfig() {
    TChushutsuJokenValues v;
    if (gConfig == nullptr) return v;
    const TConfig& c = *gConfig;
    v.TekichuRitsu = {c.NaviJokenTekichuRitsu, c.NaviJokenTekichuRitsu2, c.NaviJokenTekichuRitsuRange};
    v.Kitaichi = {c.NaviJokenKitaichi, c.NaviJokenKitaichi2, c.NaviJokenKitaichiRange};
    v.Hyoukachi = {c.NaviJokenHyoukachi, c.NaviJokenHyoukachi2, c.NaviJokenHyoukachiRange};
    v.Odds = {c.NaviJokenOdds, c.NaviJokenOdds2, c.NaviJokenOddsRange};
    v.HeikinTekichuRitsu.Lower = c.NaviJokenHeikinTekichuRitsuKeisu;
    v.HeikinTekichuRitsuEnabled = c.NaviJokenHeikinTekichuRitsuEnabled;
    v.HyoukachiVisible = c.KitaichiTohyoHyoukachiVisible;
    return v;
}

// The counterpart of NaviJokenFromConfig: a condition added to one needs its line in the other, or
// its value does not survive the round trip. This only assigns to gConfig; nothing is saved to
// disk here.
void NaviJokenToConfig(const TChushutsuJokenValues& v) {
    if (gConfig == nullptr) return;
    TConfig& c = *gConfig;
    c.NaviJokenTekichuRitsu = v.TekichuRitsu.Lower;
    c.NaviJokenTekichuRitsu2 = v.TekichuRitsu.Upper;
    c.NaviJokenTekichuRitsuRange = v.TekichuRitsu.Range;
    c.NaviJokenKitaichi = v.Kitaichi.Lower;
    c.NaviJokenKitaichi2 = v.Kitaichi.Upper;
    c.NaviJokenKitaichiRange = v.Kitaichi.Range;
    c.NaviJokenHyoukachi = v.Hyoukachi.Lower;
    c.NaviJokenHyoukachi2 = v.Hyoukachi.Upper;
    c.NaviJokenHyoukachiRange = v.Hyoukachi.Range;
    c.NaviJokenOdds = v.Odds.Lower;
    c.NaviJokenOdds2 = v.Odds.Upper;
    c.NaviJokenOddsRange = v.Odds.Range;
    c.NaviJokenHeikinTekichuRitsuKeisu = v.HeikinTekichuRitsu.Lower;
    c.NaviJokenHeikinTekichuRitsuEnabled = v.HeikinTekichuRitsuEnabled;
}

// Puts the rows into the given order, which lists NcNo values and must name each number once. With
// rows 1, 2, 3 the order {3, 1, 2} brings the third row to the top. The new vectors are built
// beside the old ones, so an unknown number throws before Rows or RowOdds has changed.
void TBakenNavi::ReorderRows(const std::vector<int32_t>& order) {
    if (order.size() != Rows.size()) throw ERangeError("row order");
    // The No. column keeps naming each row's fill position.
    std::vector<size_t> at(Rows.size() + 1, Rows.size());
    // Maps each number to the row's present position, since the rows may have been reordered
    // before: rows that now read 3, 1, 2 give at[3] = 0, at[1] = 1, at[2] = 2. Entries not filled
    // keep Rows.size(), which makes Rows.at throw below.
    for (size_t i = 0; i < Rows.size(); ++i) at.at(static_cast<size_t>(std::stoi(Rows[i][NcNo]))) = i;
    std::vector<TNaviRow> rows;
    std::vector<double> odds;
    for (int32_t no : order) {
        const size_t i = at.at(static_cast<size_t>(no));
        rows.push_back(Rows.at(i));
        odds.push_back(RowOdds.at(i));
    }
    // Both are replaced together, because SetStake and HaibunOnRace read a row's odds from RowOdds
    // by the row's index.
    Rows = std::move(rows);
    RowOdds = std::move(odds);
}

// Returns a reference, so the card is registered and removed by assignment. The pointer owns
// nothing and must be null again before the card is destroyed; ExecNavi, WithRace and Tohyo take
// null to mean that no card is open.
TNaviRaceCard*& NaviRaceCard() {
    static TNaviRaceCard* card = nullptr;
    return card;
}

TBakenNavi::TBakenNavi() { ClearKitaichiGridRows(); }

// Compares date, course and race number but not the list position, so WithRace notices when that
// position has come to hold another race.
bool TBakenNavi::IsNaviRace(const TRace& race) const {
    return race.KaisaiDate == RaceInfo.KaisaiDate && race.KeibajoCode == RaceInfo.KeibajoCode &&
           race.RaceNo == RaceInfo.RaceNo;
}

// Runs step on the race this navigation was opened for. If the card shows another one, it is moved
// to RaceInfo.ListPosition for the step and moved back afterwards, so a step must not keep the
// TRace reference. The result is the step's own, NaviFailed when the card or the race cannot be
// had, or NaviException when something throws.
template <typename F>
int32_t TBakenNavi::WithRace(const char* operation, F&& step) {
    TNaviRaceCard* card = NaviRaceCard();
    if (card == nullptr) {
        Warn("出馬表が開かれていません");
        return NaviFailed;
    }
    bool moved = false;
    int32_t back = 0;
    int32_t rc = NaviFailed;
    try {
        if (!IsNaviRace(card->CurrentRace())) {
            back = card->CurrentPosition();
            // Set before ShowRace is called, so that a move that throws half way is still followed
            // by the way back.
            moved = true;
            card->ShowRace(RaceInfo.ListPosition);
        }
        // Asked again after the move: if the list position no longer leads to the race, the step
        // must not work on a stranger's figures.
        if (IsNaviRace(card->CurrentRace()))
            rc = step(card->CurrentRace());
        else
            Warn("出馬表が開かれていません");
    } catch (const std::exception& e) {
        Report(operation, e);
        rc = NaviException;
    }
    // The card goes back to its own race whatever the step did.
    if (moved) {
        // The way back has its own try, so its exception does not escape either. A failure here
        // replaces the step's result, even a 0.
        try {
            card->ShowRace(back);
        } catch (const std::exception& e) {
            Report(operation, e);
            rc = NaviException;
        }
    }
    return rc;
}

// ---- Kaime sets ------------------------------------------------------------

void TBakenNavi::AddKitaichiGridRow(uint8_t kakeshiki, uint8_t hoshiki, int32_t tensu, double kitaichi) {
    TKitaichiSet& s = Sets[SetCount + 1];  // the checked index refuses a fifth set
    s = {kakeshiki, hoshiki, tensu, kitaichi};
    // Counted only once the set is in place, so a refused set leaves SetCount as it was.
    ++SetCount;
}

// Sets are numbered from 1 and index 0 stays unused, so that a ShownSet of 0 can mean that no set
// is shown.
void TBakenNavi::ClearKitaichiGridRows() {
    for (int i = 1; i <= 4; ++i) Sets[i] = {};
    SetCount = 0;
    ShownSet = 0;
}

// Looks the pair up, as a hoshiki number has no meaning of its own: 29 is 総流し under kakeshiki 3
// but 2着総流し under 6. A pair that is not in the table gives an empty text.
std::string TBakenNavi::GetHoshikiName(uint8_t kakeshiki, uint8_t hoshiki) {
    struct TEntry {
        uint8_t Kakeshiki, Hoshiki;
        const char* Text;
    };
    static const TEntry table[] = {
        {3, 0, "フォーメーション"}, {3, 29, "総流し"}, {4, 0, "フォーメーション"}, {4, 29, "総流し"},
        {5, 12, "フォーメーション"}, {5, 13, "フォーメーション"}, {5, 23, "フォーメーション"}, {5, 39, "総流し"},
        {6, 0, "フォーメーション"}, {6, 3, "裏表"}, {6, 19, "1着総流し"}, {6, 29, "2着総流し"},
        {6, 39, "裏表総流し"}, {7, 0, "フォーメーション"}, {7, 39, "1頭軸総流し"}, {7, 129, "2頭軸総流し"},
        {7, 139, "2頭軸総流し"}, {7, 239, "2頭軸総流し"}, {8, 0, "フォーメーション"}, {8, 9, "ボックス"},
        {8, 12, "1=2着総流し"}, {8, 19, "1着総流し"}, {8, 29, "2着総流し"}, {8, 38, "1頭軸マルチ"},
        {8, 39, "3着総流し"}, {8, 128, "2頭軸マルチ"}, {8, 138, "2頭軸マルチ"}, {8, 238, "2頭軸マルチ"},
        {8, 129, "1･2着総流し"}, {8, 139, "1･3着総流し"}, {8, 239, "2･3着総流し"},
    };
    for (const TEntry& e : table)
        if (e.Kakeshiki == kakeshiki && e.Hoshiki == hoshiki) return e.Text;
    return {};
}

// ---- Run -------------------------------------------------------------------

int32_t TBakenNavi::ExecNavi(uint8_t naviKubun, uint8_t tekichuRitsuFlag, uint8_t oddsFlag, int32_t sisuPos) {
    // Makes the race on the card the navigation's race. The sets must have been added before this
    // call, because SetCount decides below whether set 1 counts as the shown one.
    Log("ナビ実行メソッド");
    try {
        TNaviRaceCard* card = NaviRaceCard();
        if (card == nullptr) {
            Warn("出馬表が開かれていません");
            return NaviFailed;
        }
        TRace& race = card->CurrentRace();
        NaviKubun = naviKubun;
        TekichuRitsuFlag = tekichuRitsuFlag;
        OddsFlag = oddsFlag;
        std::string title;
        race.GetRaceTitle(title);
        RaceTitle = title + " " + race.RaceName;
        RaceInfo.KaisaiDate = race.KaisaiDate;
        RaceInfo.KeibajoCode = race.KeibajoCode;
        RaceInfo.RaceNo = race.RaceNo;
        RaceInfo.OddsDataKubun = race.OddsKubun;
        RaceInfo.ListPosition = card->CurrentPosition();
        // The order matters: ShowCheckGrid fills the columns and erase marks, CountWakuUma counts
        // from them, and ShowKaimeGrid makes the rows and the KaimeCount tested next.
        ShowCheckGrid(race, sisuPos);
        CountWakuUma();
        ShowKaimeGrid(race);
        if (KaimeCount > 0) {
            ShownSet = SetCount > 0 ? 1 : 0;
            CalcTotal(race);
        } else {
            // With no rows CalcTotal is not called, so the figures of an earlier run have to be
            // cleared here.
            Totals = {};
            SelectedCount = 0;
        }
        // Fresh rows carry no allocated stakes, so an odds change must not set off Reallocate.
        HaibunDone = false;
        return 0;
    } catch (const std::exception& e) {
        Report("ナビ実行()", e, "ナビ区分 = " + std::to_string(naviKubun));
        return NaviException;
    }
}

void TBakenNavi::ShowCheckGrid(TRace& race, int32_t sisuPos) {
    CheckColumns.clear();
    try {
        // Clears the whole range and not just TorokuTosu, or a smaller field would keep the marks
        // of higher numbers from the race before.
        for (int i = 1; i <= 24; ++i) KeshiFlag[i] = 0;
        for (int u = 1; u <= race.TorokuTosu; ++u) {
            const TMemberInfo& m = race.Members[u];
            TCheckColumn c;
            c.Umaban = static_cast<uint8_t>(u);
            c.Wakuban = m.Wakuban;
            c.Scratched = m.ScratchFlag != 0;
            c.DenmaKeshi = m.CheckMark[4] != 0;
            // Only a runner with IjoKubun 0 gets figures, taken from the sisuPos the caller chose.
            // For 1, 2 and 3 a word stands in the Sisu cell and the TanshoRitsu cell stays empty.
            if (m.IjoKubun == 0) {
                c.Sisu = FormatFloatTrunc(1, m.SisuValue[sisuPos]);
                c.TanshoRitsu = FormatFloatTrunc(1, m.TanshoRitsu[sisuPos].ToDouble());
            } else if (m.IjoKubun == 1) {
                c.Sisu = "取消 ";
            } else if (m.IjoKubun == 2 || m.IjoKubun == 3) {
                c.Sisu = "除外 ";
            }
            // A mark made on the race card starts as an erase mark here as well. SetKeshi refuses
            // to change that horse, because CanToggleKeshi looks at DenmaKeshi.
            KeshiFlag[u] = c.DenmaKeshi ? 1 : 0;
            CheckColumns.push_back(c);
        }
    } catch (const std::exception& e) {
        Report("チェックグリッド表示", e, race.RaceDetailText());
    }
}

void TBakenNavi::CountWakuUma() {
    // Counts, for frames 1 to 8, the horses that are neither scratched nor erased. Type 3 rows are
    // judged by these counts, so this must run after each change of KeshiFlag and before
    // ApplyKeshiCheck. A frame of two horses with one erased counts 1.
    for (int w = 1; w <= 8; ++w) WakuUma[w] = 0;
    for (const TCheckColumn& c : CheckColumns)
        if (!c.Scratched && !c.DenmaKeshi && KeshiFlag[c.Umaban] == 0 && c.Wakuban >= 1 && c.Wakuban <= 8)
            ++WakuUma[c.Wakuban];
}

void TBakenNavi::ShowKaimeGrid(TRace& race) {
    // Rebuilds the rows from the list that race.Kaime holds at this moment, so MakeCheckKaime has
    // to come first when another set is wanted. Typed stakes and extraction results go with the
    // old rows; what was bought is found again through Voted.
    Rows.clear();
    RowOdds.clear();
    KaimeCount = race.KaimeCount;
    try {
        const int ketasu = Ketasu();
        const bool rate = TekichuRitsuFlag == 1, odd = OddsFlag == 1;
        for (int32_t i = 0; i < race.KaimeCount; ++i) {
            const TRaceKaimeEntry& e = race.Kaime[i];
            TNaviRow r;
            std::string text;
            double odds = 0, tekichu = 0, hyouka = 0;
            race.GetKaimeOdds(e.Kakeshiki, e.Uma[1], e.Uma[2], e.Uma[3], text, odds, tekichu, hyouka);
            // In this mode the entry's own odds and hit rate replace those just read from the
            // race; only the text of the bet is kept. Entry odds are stored in tenths, so 125
            // becomes 12.5.
            if (NaviKubun == 4) {
                odds = e.Odds / 10.0;
                tekichu = e.TekichuRitsu;
            }
            const double kitai = ExpectedValue(odds, tekichu);
            // The value read above belongs to the odds and rate that were replaced, so it is
            // worked out again, after the expected value it depends on.
            if (NaviKubun == 4) hyouka = CalcHyoukachi(kitai, tekichu);
            r[NcNo] = std::to_string(i + 1);
            // Mode 4 ticks only the entries that bring a stake with them; the other modes start
            // with the rows ticked.
            r[NcSelect] = NaviKubun == 4 ? (e.Kingaku != 0 ? "1" : "0") : "1";
            r[NcKakeshiki] = BetTypeName(e.Kakeshiki);
            r[NcKaime] = text;
            if (rate) {
                r[NcTekichuRitsu] = FormatFloatTrunc(ketasu, tekichu);
                // The guard keeps a rate of 0 from dividing and leaves the cell empty. A rate of
                // 25 gives 100 / 25 = 4.0, the odds at which the bets just pay back their stakes.
                if (tekichu != 0) r[NcSoneki] = FormatFloatTrunc(1, 100 / tekichu);
            }
            if (odd) r[NcOdds] = Fixed(1, odds);
            // Both columns are products of rate and odds together, so they stay empty when either
            // is switched off.
            if (rate && odd) {
                r[NcHyoukachi] = FormatFloatTrunc(1, hyouka);
                r[NcKitaichi] = FormatFloatTrunc(1, kitai);
            }
            if (NaviKubun == 4) {
                r[NcKingaku] = std::to_string(e.Kingaku);
                r[NcHaraimodoshi] = std::to_string(PayoutFromOdds(odds, e.Kingaku));
            }
            r[NcUma1] = std::to_string(e.Uma[1]);
            r[NcUma2] = std::to_string(e.Uma[2]);
            r[NcUma3] = std::to_string(e.Uma[3]);
            r[NcKakeshikiNo] = std::to_string(e.Kakeshiki);
            r[NcOrder] = std::to_string(DisplayOrder(e.Kakeshiki));
            char full[64];
            // Seventeen significant digits bring the same double back when Extract and
            // HaibunOnRace read the cell, while the visible rate has only ketasu decimals.
            std::snprintf(full, sizeof full, "%.17g", rate ? tekichu : 0.0);
            r[NcTekichuRitsuValue] = full;
            // Unlike the visible cells these are filled with 0.000 when rate or odds are off, so
            // later steps find a number to read.
            r[NcHyoukachiValue] = Fixed(3, rate && odd ? hyouka : 0);
            r[NcKitaichiValue] = Fixed(3, rate && odd ? kitai : 0);
            // A new row counts as having passed the extraction until Extract says otherwise;
            // ApplyKeshiCheck would not tick it without this.
            r[NcChushutsu] = "1";
            // Stands after the hidden columns are filled, because the key Voted looks up is built
            // from them.
            if (Voted(r) == TNaviVoted::Bought) r[NcSelect] = "0";
            Rows.push_back(r);
            // Keeps the odds as a number beside the one-decimal text of NcOdds; SetStake and
            // HaibunOnRace compute payouts from here.
            RowOdds.push_back(odds);
        }
    } catch (const std::exception& e) {
        Report("買い目グリッド表示", e, race.RaceDetailText());
    }
}

// ---- Sets, erase marks, selections -------------------------------------------

int32_t TBakenNavi::SelectKitaichiSet(int32_t n) {
    // busy_ is up while a vote, an odds change or a balance query runs; a click handled meanwhile
    // must not rebuild the rows under it.
    if (busy_) return NaviFailed;
    // Choosing the shown set again returns 0 without touching the rows, so the stakes typed into
    // them stay.
    if (n < 1 || n > SetCount || n == ShownSet) return 0;
    return WithRace("期待値グリッド表示", [&](TRace& race) {
        try {
            HaibunDone = false;
            const TKitaichiSet s = Sets[n];
            // Replaces the race's list with the one of this set; ShowKaimeGrid then reads it.
            race.MakeCheckKaime(s.Kakeshiki, s.Hoshiki);
            ShownSet = n;
            ShowKaimeGrid(race);
            // ShowKaimeGrid ticks new rows without regard to the erase marks, so the marks are
            // applied here, before the total is taken.
            ApplyKeshiCheck();
            CalcTotal(race);
            return 0;
        } catch (const std::exception& e) {
            Report("期待値グリッド表示", e, race.RaceDetailText());
            return NaviException;
        }
    });
}

// A number without a column gives false too, so SetKeshi writes KeshiFlag only for horses
// registered in the race.
bool TBakenNavi::CanToggleKeshi(uint8_t umaban) const {
    for (const TCheckColumn& c : CheckColumns)
        if (c.Umaban == umaban) return !c.Scratched && !c.DenmaKeshi;
    return false;
}

int32_t TBakenNavi::SetKeshi(uint8_t umaban, bool on) {
    if (busy_ || !CanToggleKeshi(umaban)) return NaviFailed;
    return WithRace("消しチェック反映", [&](TRace& race) {
        // Changed inside the step, so that a refusal by WithRace leaves the mark as it was.
        KeshiFlag[umaban] = on ? 1 : 0;
        // Counts, sets, ticks and total are renewed in this order, as each may draw on the one
        // before; ticking first would judge type 3 rows by old frame counts.
        CountWakuUma();
        if (SetCount > 0) RecalcKitaichiSets(race);
        ApplyKeshiCheck();
        CalcTotal(race);
        return 0;
    });
}

// One unmarked horse is enough to mark the whole field; the marks come off only when no unmarked
// one is left. With 3 of 16 horses marked, the first call marks 16 and the second clears them.
// Scratched horses are left out of the question and of the change.
int32_t TBakenNavi::ToggleAllKeshi() {
    if (busy_) return NaviFailed;
    return WithRace("消しチェック反映", [&](TRace& race) {
        bool anyOff = false;
        for (const TCheckColumn& c : CheckColumns)
            if (!c.Scratched && KeshiFlag[c.Umaban] == 0) anyOff = true;
        for (const TCheckColumn& c : CheckColumns)
            if (!c.Scratched) KeshiFlag[c.Umaban] = anyOff ? 1 : 0;
        CountWakuUma();
        if (SetCount > 0) RecalcKitaichiSets(race);
        ApplyKeshiCheck();
        CalcTotal(race);
        return 0;
    });
}

// A number outside 1 to 24 counts as not erased, so a horse slot holding 0 does not block its row.
bool TBakenNavi::UmaErased(uint8_t uma) const { return uma >= 1 && uma <= 24 && KeshiFlag[uma] != 0; }

// Works out Tensu and Kitaichi of each set under the present erase marks. It uses race.Kaime as
// its workplace and leaves the last set's list there; Rows is not touched and goes on showing
// ShownSet, which is why the callers continue with Rows and not with the race's list.
void TBakenNavi::RecalcKitaichiSets(TRace& race) {
    try {
        for (int n = 1; n <= SetCount; ++n) {
            TKitaichiSet& s = Sets[n];
            race.MakeCheckKaime(s.Kakeshiki, s.Hoshiki);
            if (race.KaimeCount > 0) {
                // Entries of type 3 hold frame numbers in Uma[1] and Uma[2], so the erase marks
                // reach them through the frame counts and not through DeselectKaimeOfUma.
                if (s.Kakeshiki == 3) {
                    for (int32_t i = 0; i < race.KaimeCount; ++i) {
                        TRaceKaimeEntry& e = race.Kaime[i];
                        if (WakuUma[e.Uma[1]] == 0 || WakuUma[e.Uma[2]] == 0) e.Selected = 0;
                    }
                } else {
                    for (int u = 1; u <= 24; ++u)
                        if (KeshiFlag[u] != 0) race.DeselectKaimeOfUma(static_cast<uint8_t>(u));
                }
            }
            // Taken after the deselection, so that bets with erased horses are not counted.
            s.Tensu = race.CountSelectedKaime();
            race.CalcKaimeKitaichi();
            s.Kitaichi = race.KaimeCount > 0 ? race.KaimeKitaichi : 0;
        }
    } catch (const std::exception& e) {
        Report("期待値グリッド表示", e, race.RaceDetailText());
    }
}

// Sets each tick anew from the extraction result, the erase marks and the vote record. Ticks the
// user changed by hand are overwritten.
void TBakenNavi::ApplyKeshiCheck() {
    try {
        for (TNaviRow& r : Rows) {
            const bool passed = r[NcChushutsu] == "1";
            const int type = std::stoi(r[NcKakeshikiNo]);
            const auto u1 = static_cast<uint8_t>(std::stoi(r[NcUma1]));
            const auto u2 = static_cast<uint8_t>(std::stoi(r[NcUma2]));
            const auto u3 = static_cast<uint8_t>(std::stoi(r[NcUma3]));
            bool on = false;
            if (type == 3) {
                // A pair within one frame needs two horses left there, a pair of frames one in
                // each: 3-3 asks for WakuUma[3] >= 2, while 3-5 is content with one horse in frame
                // 3 and one in frame 5.
                on = passed && (u1 == u2 ? WakuUma[u1] >= 2 : WakuUma[u1] >= 1 && WakuUma[u2] >= 1);
            } else {
                on = passed && !UmaErased(u1) && !UmaErased(u2) && !UmaErased(u3);
            }
            // A bought row is not ticked again, so it does not slip into a second vote. One marked
            // Unknown may be ticked; Tohyo passes that mark on.
            r[NcSelect] = on && Voted(r) != TNaviVoted::Bought ? "1" : "0";
        }
    } catch (const std::exception& e) {
        Report("消しチェック反映", e);
    }
}

// ---- Extraction ----------------------------------------------------------------

int32_t TBakenNavi::CheckNumberJoken(std::string& number1, std::string& number2, bool numberRange,
                                     int& numberFocus) {
    // An empty field keeps its default, 1 below and 99999 above, so two empty fields let rows 1 to
    // 99999 pass.
    numberFocus = 0;
    int32_t n1 = 1, n2 = 99999;
    std::string* fields[2] = {&number1, &number2};
    int32_t* values[2] = {&n1, &n2};
    for (int k = 0; k < 2; ++k) {
        if (fields[k]->empty()) continue;
        int32_t v = 0;
        // Zero and negative numbers are refused like text. The field is emptied and numberFocus
        // becomes 1 or 2, the field to go to.
        if (!TryStrToInt32(*fields[k], v) || v <= 0) {
            Warn("№の値が不正です");
            fields[k]->clear();
            numberFocus = k + 1;
            return NaviFailed;
        }
        *values[k] = v;
    }
    // Without a range number1 alone is the lower bound: "5" and "10" give 5 to 99999. The second
    // field still had to read as a number in the loop above.
    if (!numberRange) n2 = 99999;
    if (n2 < n1) {
        Warn("№の範囲指定が不正です");
        numberFocus = 1;
        return NaviFailed;
    }
    // Stored only after both checks, so a refused entry leaves the former bounds in force.
    NumberLower = n1;
    NumberUpper = n2;
    return 0;
}

// Tests each row and notes the result in NcChushutsu; the tick itself comes from ApplyKeshiCheck,
// which adds the erase marks and the vote record. The conditions are checked before WithRace, so a
// bad entry does not move the race card. When no row stays ticked the result is NaviFailed,
// although the rows have already been updated.
int32_t TBakenNavi::Extract(const TChushutsuJoken& joken, std::string& number1, std::string& number2,
                            bool numberRange, TJokenField& focus, int& numberFocus) {
    Log("「買い目抽出」ボタン");
    focus = TJokenField::None;
    numberFocus = 0;
    if (busy_) return NaviFailed;
    try {
        if (joken.CheckRange(focus) != 0) return NaviFailed;
        if (CheckNumberJoken(number1, number2, numberRange, numberFocus) != 0) return NaviFailed;
    } catch (const std::exception& e) {
        Report("条件チェック", e);
        return NaviException;
    }
    return WithRace("買い目抽出", [&](TRace& race) {
        try {
            const bool heikin = joken.Values().HeikinTekichuRitsuEnabled;
            for (size_t i = 0; i < Rows.size(); ++i) {
                TNaviRow& r = Rows[i];
                const double rate = CellNumber(r[NcTekichuRitsuValue]);
                const int type = std::stoi(r[NcKakeshikiNo]);
                // With HeikinTekichuRitsuEnabled the rate is measured against the race's average
                // for this bet type, otherwise against the entered bounds.
                const bool rateOk = heikin ? joken.MatchHeikinTekichuRitsu(race.HeikinTekichuRitsu[type], rate)
                                           : joken.MatchTekichuRitsu(rate);
                // The row's present position and not its NcNo: after ReorderRows a range of 1 to
                // 10 means the ten rows now on top.
                const auto no = static_cast<int32_t>(i + 1);
                const bool pass = rateOk && joken.MatchKitaichiText(r[NcKitaichiValue]) &&
                                  joken.MatchOddsText(r[NcOdds]) && joken.MatchHyoukachiText(r[NcHyoukachiValue]) &&
                                  no >= NumberLower && no <= NumberUpper;
                // Rows that fail stay in the list. Each extraction tests the full list again, so
                // looser conditions bring rows back.
                r[NcChushutsu] = pass ? "1" : "0";
            }
        } catch (const std::exception& e) {
            Report("買い目抽出", e, race.RaceDetailText());
            return NaviException;
        }
        ApplyKeshiCheck();
        CalcTotal(race);
        if (SelectedCount == 0) {
            Inform("条件に一致する買い目はありません");
            return NaviFailed;
        }
        return 0;
    });
}

// ---- Stakes, totals ------------------------------------------------------------

std::string TBakenNavi::VotedKey(const TNaviRow& r) const {
    // Names the bet by race, type and horses and not by its row, so the record still fits after
    // another set, a new order or a new run. Race 11, type 8, horses 3, 7 and 12 end the key with
    // "/11/8/3-7-12".
    return FormatDateTime("yyyymmdd", RaceInfo.KaisaiDate) + RaceInfo.KeibajoCode + "/" +
           std::to_string(RaceInfo.RaceNo) + "/" + r[NcKakeshikiNo] + "/" + r[NcUma1] + "-" + r[NcUma2] + "-" +
           r[NcUma3];
}

TNaviVoted TBakenNavi::Voted(const TNaviRow& r) const {
    const auto it = voted_.find(VotedKey(r));
    return it == voted_.end() ? TNaviVoted::No : it->second;
}

TNaviVoted TBakenNavi::RowVoted(size_t row) const { return Voted(Rows.at(row)); }

// voted[i] is the outcome for rows[i]; where voted is shorter, the remaining rows keep their
// state. A Bought result unticks the row and is final: a later Unknown does not replace it. A
// result of No changes nothing.
void TBakenNavi::MarkVoted(const std::vector<size_t>& rows, const std::vector<TNaviVoted>& voted) {
    for (size_t i = 0; i < rows.size() && i < voted.size(); ++i) {
        TNaviRow& r = Rows.at(rows[i]);
        const std::string key = VotedKey(r);
        if (voted[i] == TNaviVoted::Bought) {
            voted_[key] = TNaviVoted::Bought;
            r[NcSelect] = "0";
        } else if (voted[i] == TNaviVoted::Unknown && Voted(r) != TNaviVoted::Bought) {
            voted_[key] = TNaviVoted::Unknown;
        }
    }
}

// Changes the tick alone and not NcChushutsu, so the next ApplyKeshiCheck decides about this row
// afresh. A row number out of range throws.
void TBakenNavi::SetSelected(int32_t row, bool on) {
    if (busy_) return;
    Rows.at(static_cast<size_t>(row))[NcSelect] = on ? "1" : "0";
    CalcTotal();
}

int32_t TBakenNavi::SetStake(int32_t row, const std::string& text) {
    if (busy_) return NaviFailed;
    TNaviRow& r = Rows.at(static_cast<size_t>(row));
    int32_t stake = 0;
    // An emptied cell is no stake; anything but a whole number of hundreds is refused.
    if (!ReadNaviStake(text, 100, stake)) {
        Warn("購入金額は100円単位でなければなりません");
        return NaviFailed;
    }
    // Written back from the number, so "0500" becomes "500". Empty text empties both cells, which
    // CalcTotal tells apart from a stake of 0.
    r[NcKingaku] = text.empty() ? "" : std::to_string(stake);
    r[NcHaraimodoshi] = text.empty() ? "" : std::to_string(PayoutFromOdds(RowOdds.at(static_cast<size_t>(row)), stake));
    // The stakes are no longer purely an allocation, so new odds must not let Reallocate write
    // over the typed one.
    HaibunDone = false;
    CalcTotal();
    return 0;
}

// For callers that do not hold the race yet. Code already inside a WithRace step calls the
// overload with the race.
int32_t TBakenNavi::CalcTotal() {
    return WithRace("合計計算", [&](TRace& race) {
        CalcTotal(race);
        return 0;
    });
}

// Adds up the ticked rows. The expected value is weighted by stake: 300 yen at 120 and 100 yen at
// 80 give (36000 + 8000) / 400 = 110.0%. Totals and SelectedCount are assigned after the loop, so
// an exception in a row leaves the former figures standing.
void TBakenNavi::CalcTotal(TRace& race) {
    try {
        int32_t count = 0;
        double rateSum = 0, weighted = 0;
        int64_t stakeSum = 0;
        for (const TNaviRow& r : Rows) {
            if (r[NcKaime].empty()) break;
            if (r[NcSelect] != "1") continue;
            ++count;
            std::string text;
            double odds = 0, rate = 0, hyouka = 0;
            race.GetKaimeOdds(static_cast<uint8_t>(std::stoi(r[NcKakeshikiNo])),
                              static_cast<uint8_t>(std::stoi(r[NcUma1])), static_cast<uint8_t>(std::stoi(r[NcUma2])),
                              static_cast<uint8_t>(std::stoi(r[NcUma3])), text, odds, rate, hyouka);
            rateSum += rate;
            int32_t stake = 0;
            // A ticked row without a stake still counts as a bet and adds its hit rate, but no
            // money.
            if (!r[NcKingaku].empty() && TryStrToInt32(r[NcKingaku], stake)) {
                stakeSum = CheckedAdd(stakeSum, static_cast<int64_t>(stake));
                weighted += static_cast<double>(stake) * CellNumber(r[NcKitaichiValue]);
            }
        }
        SelectedCount = count;
        Totals = {};
        Totals.KaimeCount = std::to_string(count);
        // Rounded before printing, because printf decides a tie by its own rule: 0.25 to one
        // decimal prints as 0.2, while rounding half away gives 0.3.
        Totals.TekichuRitsu = Fixed(Ketasu(), RoundHalfAway(rateSum, Ketasu())) + "%";
        Totals.KonyuKingaku = std::to_string(stakeSum);
        // Without money there is no weighted mean; the fresh Totals then keep an empty Kitaichi
        // and the division by zero is avoided.
        if (stakeSum != 0) {
            const double ev = weighted / static_cast<double>(stakeSum);
            Totals.Kitaichi = Fixed(1, ev) + "%";
            Totals.KitaichiPaint = NaviKitaichiPaint(ev);
        }
    } catch (const std::exception& e) {
        Report("合計計算", e, race.RaceDetailText());
    }
}

TNaviPaint TBakenNavi::CellPaint(int col, const std::string& text) {
    if ((col != NcHyoukachi && col != NcKitaichi) || text.empty() || gConfig == nullptr) return TNaviPaint::Window;
    // Expects the displayed text with one sign after the number and cuts that sign off: "120.5%"
    // is read as 120.5.
    const double v = CellNumber(text.substr(0, text.size() - 1));
    // Uses the same borders as the total, so a cell and the total of equal value get equal paint.
    if (col == NcKitaichi) return NaviKitaichiPaint(v);
    const int b1 = col == NcHyoukachi ? gConfig->KitaichiTohyoHyoukachiKyochoBorder1 : gConfig->KitaichiKyochoBorder1;
    const int b2 = col == NcHyoukachi ? gConfig->KitaichiTohyoHyoukachiKyochoBorder2 : gConfig->KitaichiKyochoBorder2;
    return v >= b1 ? TNaviPaint::Color1 : v < b2 ? TNaviPaint::Window : TNaviPaint::Color2;
}

// ---- Odds ------------------------------------------------------------------------

const char* TBakenNavi::OddsButtonCaption() {
    // The button names the odds a press would switch to, the column caption those on display, so
    // for the same setting the two texts name opposite kinds.
    return gConfig != nullptr && gConfig->DisplayOddsKubun == 1 ? "ﾘｱﾙｵｯｽﾞ表示" : "予測ｵｯｽﾞ表示";
}
const char* TBakenNavi::OddsColumnCaption() {
    return gConfig != nullptr && gConfig->DisplayOddsKubun == 1 ? "予測ｵｯｽﾞ" : "ﾘｱﾙｵｯｽﾞ";
}

// Brings new odds into the existing rows without rebuilding them, so ticks, extraction results and
// stakes stay. The hit rate cells are not rewritten; only what follows from the odds is.
void TBakenNavi::ReflectOdds(TRace& race) {
    try {
        for (size_t i = 0; i < Rows.size(); ++i) {
            TNaviRow& r = Rows[i];
            std::string text;
            double odds = 0, rate = 0, hyouka = 0;
            race.GetKaimeOdds(static_cast<uint8_t>(std::stoi(r[NcKakeshikiNo])),
                              static_cast<uint8_t>(std::stoi(r[NcUma1])), static_cast<uint8_t>(std::stoi(r[NcUma2])),
                              static_cast<uint8_t>(std::stoi(r[NcUma3])), text, odds, rate, hyouka);
            const double kitai = ExpectedValue(odds, rate);
            r[NcOdds] = Fixed(1, odds);
            r[NcHyoukachi] = Fixed(1, hyouka);
            r[NcHyoukachiValue] = Fixed(3, hyouka);
            r[NcKitaichi] = Fixed(1, kitai);
            r[NcKitaichiValue] = Fixed(3, kitai);
            // Must change together with NcOdds, or later payouts would be worked out from the
            // former odds.
            RowOdds[i] = odds;
            int32_t stake = 0;
            if (!r[NcKingaku].empty() && TryStrToInt32(r[NcKingaku], stake))
                r[NcHaraimodoshi] = std::to_string(PayoutFromOdds(odds, stake));
        }
    } catch (const std::exception& e) {
        Report("オッズの反映", e, race.RaceDetailText());
    }
    // Stands outside the try, so the total is taken again even if an exception ended the loop
    // early.
    CalcTotal(race);
}

int32_t TBakenNavi::ReadOddsAndReflect(TRace& race) {
    const auto predicted = static_cast<uint8_t>(gConfig != nullptr ? gConfig->DisplayOddsKubun : 0);
    const int32_t rc = IsNar(race.KeibajoCode) ? race.ReadOddsNAR(predicted) : race.ReadOddsJRA(predicted);
    // Nothing in the rows has changed at this point, so a failed read leaves the former odds on
    // display.
    if (rc != 0) return NaviFailed;
    // The race's own figures are brought up to the new odds first; ReflectOdds then reads them
    // through GetKaimeOdds.
    race.CalcKitaichi(99);
    race.CalcHyoukachi(99);
    ReflectOdds(race);
    // Stakes from an allocation belong to the old odds and are worked out again; typed stakes are
    // left, as SetStake clears HaibunDone. The callers hold busy_ here, which Haibun does not
    // test, while SetStake would be refused.
    if (HaibunDone && Reallocate) Reallocate();
    return 0;
}

int32_t TBakenNavi::SwitchOddsKind() {
    if (busy_ || gConfig == nullptr) return NaviFailed;
    // Switched before the read, because ReadOddsAndReflect takes the kind of odds from this
    // setting.
    gConfig->DisplayOddsKubun = gConfig->DisplayOddsKubun == 1 ? 0 : 1;
    busy_ = true;
    const int32_t rc = WithRace("オッズの反映", [&](TRace& race) { return ReadOddsAndReflect(race); });
    // WithRace turns a standard exception from the step into a result, so the flag comes down
    // after a failed read too.
    busy_ = false;
    return rc;
}

int32_t TBakenNavi::RefetchOdds() {
    Log("「オッズ再取得」ボタン");
    if (busy_) return NaviFailed;
    if (IsKakutei(RaceInfo.OddsDataKubun)) {
        Inform("すでに確定オッズを表示中です");
        return NaviFailed;
    }
    busy_ = true;
    int32_t rc = NaviFailed;
    {
        TBusyCursor cursor;
        rc = WithRace("オッズの反映", [&](TRace& race) {
            const bool nar = IsNar(RaceInfo.KeibajoCode);
            TSokuhoOddsRequest& request = nar ? NVSokuhoOddsRequest() : JVSokuhoOddsRequest();
            // An empty function means that the link for this kind of race is not there, and the
            // message names the one concerned.
            if (!request.RequestSokuhoOdds) {
                Warn(nar ? "UmaConnがインストールされていません" : "JV-Linkがインストールされていません");
                return NaviFailed;
            }
            // Only fetches the data. The rows get it from ReadOddsAndReflect below, so a failed
            // request leaves them as they were.
            if (request.RequestSokuhoOdds(RaceInfo.KeibajoCode, RaceInfo.RaceNo, RaceInfo.KaisaiDate) != 0) {
                Warn("オッズデータを取得できませんでした");
                return NaviFailed;
            }
            if (ReadOddsAndReflect(race) != 0) return NaviFailed;
            // The sets' Kitaichi figures were worked out with the odds before the fetch, so they
            // are taken again.
            if (SetCount > 0) RecalcKitaichiSets(race);
            return 0;
        });
    }
    busy_ = false;
    return rc;
}

// ---- Allocation ------------------------------------------------------------------

namespace {

// An amount field: empty is 0; a text that does not read is -1 (refused below).
int32_t AmountField(const std::string& text) {
    // The -1 lies below both lower limits in HaibunOnRace, 10 for tanka and 100 for total, so
    // "12a" gets the same message as an amount that is too small.
    if (text.empty()) return 0;
    int32_t v = 0;
    return ReadYen(text, v) ? v : -1;
}

}  // namespace

int32_t TBakenNavi::Haibun(uint8_t type, const std::string& tanka, const std::string& total, THaibunFocus& focus) {
    Log("自動配分");
    focus = THaibunFocus::None;
    // The count comes from the last CalcTotal. It is tested before WithRace, so the race card does
    // not move for nothing.
    if (SelectedCount == 0) {
        Warn("配分すべき買い目がありません");
        return NaviFailed;
    }
    return WithRace("自動配分", [&](TRace& race) {
        return HaibunOnRace(race, type, AmountField(tanka), AmountField(total), focus);
    });
}

int32_t TBakenNavi::HaibunOnRace(TRace& race, uint8_t type, int32_t tanka, int32_t total, THaibunFocus& focus) {
    // Equal payouts are derived from the odds, so this type cannot work without them; the other
    // types can.
    if (type == HaibunHaraimodoshi && race.HasOddsData() == 0) {
        Warn("オッズデータがない時に均等払い戻し配分は指定できません");
        return NaviFailed;
    }
    if (type != HaibunHaraimodoshi && tanka < 10) {
        Warn("投票単価は10円以上を入力して下さい");
        focus = THaibunFocus::Tanka;
        return NaviFailed;
    }
    if (type == HaibunHaraimodoshi) {
        // The first test that fails gives the message: 95 is too small and 105 is no multiple of
        // 10. With 3 ticked rows 290 is too little, since each needs 100 and 300 > 290. The
        // product is taken in 64 bits.
        const char* refusal = total < 100           ? "トータル金額は100円以上を入力して下さい"
                              : total % 10 != 0     ? "トータル金額は10円単位で入力して下さい"
                              : CheckedMul<int64_t>(SelectedCount, 100) > total ? "配分金額不足です"
                                                                                : nullptr;
        if (refusal != nullptr) {
            Warn(refusal);
            focus = THaibunFocus::Total;
            return NaviFailed;
        }
    }
    // Every stake and payout is computed before any cell changes, so a
    // failure leaves the previous allocation in place.
    const size_t n = Rows.size();
    // Rows without a tick keep this 0, so an allocation also overwrites stakes they held before.
    std::vector<int32_t> stakes(n, 0);
    if (type == HaibunHaraimodoshi) {
        THaibun haibun;
        // Sized for the full list and not just the ticked rows, so an index means the same row in
        // haibun and in Rows; the flag tells which ones take part.
        haibun.Prepare(static_cast<int32_t>(n));
        for (size_t i = 0; i < n; ++i)
            haibun.SetKaime(static_cast<int32_t>(i), Rows[i][NcSelect] == "1" ? 1 : 0, CellNumber(Rows[i][NcOdds]));
        if (haibun.KintoHaraimodoshiHaibun(total) != 0) {
            focus = THaibunFocus::Total;
            return NaviFailed;
        }
        for (size_t i = 0; i < n; ++i)
            if (Rows[i][NcSelect] == "1") stakes[i] = haibun.GetKingaku(static_cast<int32_t>(i));
    } else {
        const int rounding = gConfig != nullptr ? gConfig->NaviHaibunTekichuRitsuKubun : 2;
        for (size_t i = 0; i < n; ++i) {
            if (Rows[i][NcSelect] != "1") continue;
            stakes[i] = NaviStake(type, tanka, rounding, CellNumber(Rows[i][NcTekichuRitsuValue]));
        }
    }
    std::vector<int64_t> payouts(n, 0);
    // Payouts use the odds in RowOdds, not the one-decimal text the division above reads.
    for (size_t i = 0; i < n; ++i) payouts[i] = PayoutFromOdds(RowOdds.at(i), stakes[i]);
    for (size_t i = 0; i < n; ++i) {
        Rows[i][NcKingaku] = std::to_string(stakes[i]);
        Rows[i][NcHaraimodoshi] = std::to_string(payouts[i]);
    }
    CalcTotal(race);
    // Set last, so that only a finished allocation is repeated when new odds come in.
    HaibunDone = true;
    return 0;
}

// ---- Vote ------------------------------------------------------------------------

TNaviTohyoHooks& NaviTohyoHooks() {
    // One set of hooks for the whole program. They start empty, so Tohyo and NaviZandaka test them
    // before a call.
    static TNaviTohyoHooks hooks;
    return hooks;
}

bool TBakenNavi::IsNarRace() const { return IsNar(RaceInfo.KeibajoCode); }

// Checks the ticked rows, builds the request, sends it through the Vote hook and marks the outcome
// on the rows. On a refusal gridFocus tells the window to return to the grid, and stakeRow names
// the row that lacks a proper stake, or stays -1.
int32_t TBakenNavi::Tohyo(const std::function<void(bool)>& setBusy, bool& gridFocus, int32_t& stakeRow) {
    Log("「投票」ボタン");
    gridFocus = false;
    stakeRow = -1;
    if (busy_) return NaviFailed;
    const auto refuse = [&](const std::string& text) {
        Warn(text);
        gridFocus = true;
        return NaviFailed;
    };
    std::vector<size_t> betRows;  // the row of each bet
    // Declared outside the try, so the catch can still mark what the hook reported before it
    // threw.
    std::vector<TNaviVoted> voted;
    // What went out is marked whatever way the send ends.
    const auto marked = [&](int32_t rc) {
        MarkVoted(betRows, voted);
        // Bought rows have just lost their tick, so the total is renewed. Without a card this is
        // skipped, as WithRace would answer with a warning of its own.
        if (!voted.empty() && NaviRaceCard() != nullptr) CalcTotal();
        return rc;
    };
    try {
        const TBakenNaviRaceInfo& ri = RaceInfo;
        const std::string date = FormatDateTime("yyyy/mm/dd", ri.KaisaiDate);
        // Whole days are compared, so a race of today can still be voted.
        if (Date() > DateOf(ri.KaisaiDate)) return refuse("過去日付（" + date + "）のレースは投票できません");
        // Nothing ticked is told as every vote window tells it, before the
        // total that is 0 then as well.
        if (SelectedCount == 0) return refuse(NothingToVoteText);
        if (Totals.KonyuKingaku.empty() || Totals.KonyuKingaku == "0") return refuse("購入金額の合計が0円です");
        if (ri.KaisaiDate == TDateTime{} || ri.KeibajoCode.empty() || ri.RaceNo == 0) {
            // No cell in the grid can put this right, so gridFocus stays false here, unlike in
            // refuse.
            Warn("レース情報が不正です。この画面を閉じてやり直してください。\r\n開催年月日：" + date + "\r\n" +
                 "競馬場コード：" + ri.KeibajoCode + "\r\n" + "レース番号：" + std::to_string(ri.RaceNo));
            return NaviFailed;
        }
        TNaviVoteRequest request;
        request.RaceDate = ri.KaisaiDate;
        request.KeibajoCode = ri.KeibajoCode;
        request.RaceNo = ri.RaceNo;
        request.Nar = IsNarRace();
        request.Matome = gConfig == nullptr || gConfig->NagashiMatome;
        for (size_t i = 0; i < Rows.size(); ++i) {
            const TNaviRow& r = Rows[i];
            // Ends at the same blank row as CalcTotal, so both go through the same bets.
            if (r[NcKaime].empty()) break;
            if (r[NcSelect] != "1") continue;
            // A stake that makes no whole ticket stops the vote instead of
            // leaving the row out without a word.
            int32_t stake = 0;
            // Tested per row, as the total can be above 0 while one ticked row has nothing. A
            // stake of 0 from an allocation stops the vote here, and so does 150.
            if (!ReadYen(r[NcKingaku], stake) || stake <= 0 || stake % 100 != 0) {
                stakeRow = static_cast<int32_t>(i);
                return refuse("投票対象の買い目に購入金額が入力されていません\r\n\r\n"
                              "金額を入力するか、選択チェックを外して下さい");
            }
            request.Bets.push_back({static_cast<uint8_t>(std::stoi(r[NcKakeshikiNo])),
                                    static_cast<uint8_t>(std::stoi(r[NcUma1])),
                                    static_cast<uint8_t>(std::stoi(r[NcUma2])),
                                    static_cast<uint8_t>(std::stoi(r[NcUma3])), stake,
                                    Voted(r) == TNaviVoted::Unknown, Voted(r) == TNaviVoted::Bought,
                                    r[NcKakeshiki] + " " + r[NcKaime]});
            // Filled in step with request.Bets, so the hook's voted[i] belongs to betRows[i];
            // MarkVoted relies on this.
            betRows.push_back(i);
        }
        // Totals left from before a vote may still count rows it bought.
        if (request.Bets.empty()) return refuse(NothingToVoteText);
        const size_t limit = request.Nar ? NarLineSlots : JraLineSlots;
        if (request.Bets.size() > limit) return refuse(std::to_string(limit) + "点を超える投票はできません");
        const TNaviTohyoHooks& hooks = NaviTohyoHooks();
        // Only a JRA vote needs the account hook. The exception goes to the catch below, which
        // logs it and returns NaviException.
        if (!hooks.Vote || (!request.Nar && !hooks.EnsureAccount)) throw Exception("voting is not installed");
        // Returns before the busy flag goes up and before anything is sent, so there is nothing to
        // restore or mark.
        if (!request.Nar && !hooks.EnsureAccount()) return NaviFailed;

        UiServices().ProcessMessages();
        busy_ = true;
        // Controls, cursor and the busy flag come back whatever the send does.
        struct TRestore {
            const std::function<void(bool)>& SetBusy;
            bool& Busy;
            ~TRestore() {
                // The flag comes down before the callback, so a window that asks again while it
                // unlocks its controls is not refused.
                Busy = false;
                if (SetBusy) SetBusy(false);
            }
        } restore{setBusy, busy_};
        if (setBusy) setBusy(true);
        TBusyCursor cursor;
        // marked runs before restore is destroyed, so rows and total are up to date when the
        // controls come back.
        return marked(hooks.Vote(request, voted));
    } catch (const std::exception& e) {
        Report("「投票」ボタン", e, RaceInfo.KeibajoCode + " " + std::to_string(RaceInfo.RaceNo));
        return marked(NaviException);
    }
}

// ---- Account panel ------------------------------------------------------------

TNaviPatInfo TBakenNavi::PatInfo() const { return NaviPatInfo(IsNarRace()); }

// Shows the figures last stored in the configuration and asks no one; NaviZandaka is what renews
// them. The caption carries the time of that update if there is one.
TNaviPatInfo NaviPatInfo(bool nar) {
    TNaviPatInfo p;
    if (gConfig == nullptr) return p;
    const TConfig& c = *gConfig;
    p.Kaishi = FormatThousands(nar ? c.NARLatestKaishiKingaku : c.IpatLatestKaishiKingaku);
    p.Konyu = FormatThousands(nar ? c.NARLatestKonyuKingaku : c.IpatLatestKonyuKingaku);
    p.Haraimodoshi = FormatThousands(nar ? c.NARLatestHaraimodoshiKingaku : c.IpatLatestHaraimodoshiKingaku);
    p.Gendogaku = FormatThousands(nar ? c.NARLatestGendogaku : c.IpatLatestGendogaku);
    p.KanouKensu = FormatThousands(nar ? c.NARLatestKonyuKanouKensu : c.IpatLatestKonyuKanouKensu);
    const std::string& updated = nar ? c.NARLatestUpdateTime : c.IpatLatestUpdateTime;
    p.Caption = updated.empty() ? "投票口座情報" : "投票口座情報 (" + updated + ")";
    return p;
}

// Queries the balance and stores it for NaviPatInfo. An exception goes to report, so each caller
// can log it under its own name, and comes back as NaviException.
int32_t NaviZandaka(bool nar, const std::function<void(const std::exception&)>& report) {
    int32_t rc = NaviException;
    {
        // The inner block ends the busy cursor before the message box below opens.
        TBusyCursor cursor;
        try {
            const TNaviTohyoHooks& hooks = NaviTohyoHooks();
            if (!hooks.GetZandaka) throw Exception("voting is not installed");
            int32_t limit = 0, purchases = 0, payouts = 0, count = 0;
            rc = hooks.GetZandaka(nar, limit, purchases, payouts, count);
            // Stored only on success, so after a failed query the panel keeps the last known
            // figures.
            if (rc == 0 && gConfig != nullptr) {
                // The setters take purchases and payouts before the limit, while the hook delivers
                // the limit first; mind this when changing either call.
                if (nar)
                    gConfig->SetNarZandaka(purchases, payouts, limit, count);
                else
                    gConfig->SetIpatZandaka(purchases, payouts, limit, count);
            }
        } catch (const std::exception& e) {
            if (report) report(e);
            rc = NaviException;
        }
    }
    if (rc != 0) {
        // The hook is optional; without it any failure gets the general message.
        const bool pin = NaviTohyoHooks().IsAnshoNoRefused && NaviTohyoHooks().IsAnshoNoRefused(rc);
        UiServices().MessageBox(pin ? "暗証番号をご確認ください" : "投票口座残高を照会できませんでした", "QVVALMOR",
                                TMsgIcon::Error, TMsgButtons::OK);
    }
    return rc;
}

int32_t TBakenNavi::GetPatZandaka() {
    Log("「残高照会」ボタン");
    if (busy_) return NaviFailed;
    busy_ = true;
    // NaviZandaka catches standard exceptions from the query itself, so the flag is lowered after
    // a failure as well.
    const int32_t rc = NaviZandaka(IsNarRace(), [this](const std::exception& e) { Report("残高照会", e); });
    busy_ = false;
    return rc;
}
