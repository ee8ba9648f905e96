/*
 * Shows which hit-rate and win-rate adjustments are active and runs the track bar that varies them
 * for the shown race. A move of the bar is applied at once to the borders, the labels and the race
 * object's coefficients, while the costly recalculation waits until the timer has counted enough
 * ticks without a further move. The settings are only read, so ResetOptimize can bring the bar and
 * the borders back from them. The recalculation goes through the presenter and the expected-value
 * tab, which work on the coefficients left in the shared race object.
 */
#include "screens/ClassDenmaOptimize.h"

#include <array>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "platform/Numeric.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaKitaichi.h"
#include "screens/ClassDenmaPresenter.h"

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The coefficients of the settings: 単勝 .. ３連単 in bet-type order.
std::array<Currency, 9> SettingsGensanKeisu() {
    // Slot 0 stays zero: bet types count from 1 and index the array directly.
    std::array<Currency, 9> k{};
    for (uint8_t t = 1; t <= 8; ++t) k[t] = TDenmaOptimize::GensanKeisu(t);
    return k;
}

// Whether a fixed win-rate source replaces the adjustable one.
bool FixedTanshoRitsu() { return gConfig && (gConfig->TanshoRitsuSisuFileHensoku || gConfig->TanshoRitsuHensoku); }

}  // namespace

TDenmaOptimize::TDenmaOptimize(TDenmaPresenter& presenter, TDenmaKitaichi& kitaichi, TDenmaOptimizeView& view)
    : presenter_(presenter), kitaichi_(kitaichi), view_(view) {}

// Slot 0 is a filler so that the bet type is the index: 1 reads TANSHO, 8 reads SANRENTAN. 0,
// anything above 8 and missing settings all answer 0, no adjustment.
uint8_t TDenmaOptimize::ChoseiOption(uint8_t kakeshiki) {
    if (!gConfig) return 0;
    const TConfig& c = *gConfig;
    const uint8_t options[9] = {0,
                                c.TekichuRitsuChoseiOptionTANSHO,
                                c.TekichuRitsuChoseiOptionFUKUSHO,
                                c.TekichuRitsuChoseiOptionWAKUREN,
                                c.TekichuRitsuChoseiOptionUMAREN,
                                c.TekichuRitsuChoseiOptionWIDE,
                                c.TekichuRitsuChoseiOptionUMATAN,
                                c.TekichuRitsuChoseiOptionSANRENPUKU,
                                c.TekichuRitsuChoseiOptionSANRENTAN};
    return kakeshiki <= 8 ? options[kakeshiki] : 0;
}

// Same indexing as ChoseiOption; a bet type outside 1-8 or missing settings give a zero
// coefficient.
Currency TDenmaOptimize::GensanKeisu(uint8_t kakeshiki) {
    if (!gConfig) return {};
    const TConfig& c = *gConfig;
    const Currency keisu[9] = {{},
                               c.TekichuRitsuGensanKeisuTANSHO,
                               c.TekichuRitsuGensanKeisuFUKUSHO,
                               c.TekichuRitsuGensanKeisuWAKUREN,
                               c.TekichuRitsuGensanKeisuUMAREN,
                               c.TekichuRitsuGensanKeisuWIDE,
                               c.TekichuRitsuGensanKeisuUMATAN,
                               c.TekichuRitsuGensanKeisuSANRENPUKU,
                               c.TekichuRitsuGensanKeisuSANRENTAN};
    return kakeshiki <= 8 ? keisu[kakeshiki] : Currency{};
}

Currency TDenmaOptimize::ChoseiKeisu(uint8_t kakeshiki) {
    if (!gConfig) return {};
    const TConfig& c = *gConfig;
    const Currency keisu[9] = {{},
                               c.TekichuRitsuChoseiKeisuTANSHO,
                               c.TekichuRitsuChoseiKeisuFUKUSHO,
                               c.TekichuRitsuChoseiKeisuWAKUREN,
                               c.TekichuRitsuChoseiKeisuUMAREN,
                               c.TekichuRitsuChoseiKeisuWIDE,
                               c.TekichuRitsuChoseiKeisuUMATAN,
                               c.TekichuRitsuChoseiKeisuSANRENPUKU,
                               c.TekichuRitsuChoseiKeisuSANRENTAN};
    return kakeshiki <= 8 ? keisu[kakeshiki] : Currency{};
}

// Later choices override earlier ones. Subtraction on one bet type wins over a factor on another,
// and an adjustable win-rate option replaces both with its green text. With nothing active the
// text stays empty, which hides the indicator.
TIndicator TDenmaOptimize::IndicatorText() {
    TIndicator ind;
    bool gensan = false, chosei = false;
    for (uint8_t k = 1; k <= 8; ++k) {
        gensan = gensan || ChoseiOption(k) == 1;
        chosei = chosei || ChoseiOption(k) == 2;
    }
    if (gensan) ind = {"平均的中率の減算中", clIndicatorBlue};
    else if (chosei) ind = {"的中率×ｎを補正中", clIndicatorBlue};
    if (gConfig && !FixedTanshoRitsu()) {
        if (gConfig->TanshoRitsuChoseiOption == 1)
            ind = {"平均的中率×" + gConfig->TanshoRitsuGensanKeisu.ToString() + "減算中", clIndicatorGreen};
        else if (gConfig->TanshoRitsuChoseiOption == 2)
            ind = {"的中率×" + gConfig->TanshoRitsuGosaHosei.ToString() + "を補正中", clIndicatorGreen};
    }
    return ind;
}

// The subtraction shows the race's own coefficient, which the optimiser may have scaled, while the
// factor comes straight from the settings.
std::string TDenmaOptimize::GetTekichuRitsuChoseiText(const TRace& race, uint8_t kakeshiki) {
    switch (ChoseiOption(kakeshiki)) {
        case 1:
            return " ×" + race.DenmaGensanKeisu[kakeshiki].ToString() + "減";
        case 2:
            return " 的率×" + ChoseiKeisu(kakeshiki).ToString() + "補";
        default:
            return " ";
    }
}

void TDenmaOptimize::CreateIndicatorOptionValue1() {
    const TIndicator ind = IndicatorText();
    view_.SetIndicator(ind.Text, ind.Color);
}

void TDenmaOptimize::ShowTanshoRitsuKeisanLabel() {
    if (!gConfig) return;
    const TConfig& c = *gConfig;
    const std::string& code = presenter_.SisuCode();
    // The statistics file counts only for these product prefixes; with another product the test
    // falls through to the remaining settings in order.
    if (c.TanshoRitsuSisuFile && (StartsWith(code, "VMR") || StartsWith(code, "VM2") || StartsWith(code, "VM3") ||
                                  StartsWith(code, "QTP") || StartsWith(code, "KWX"))) {
        view_.SetTanshoRitsuKeisanLabel(false, c.TanshoRitsuSisuFileHensoku ? "統計単勝率（変則）を使用" : "統計単勝率を使用");
    } else if (c.TanshoRitsuHensoku) {
        view_.SetTanshoRitsuKeisanLabel(false, "変則単勝率を使用");
    } else if (c.UseSisuAsTanshoritsu) {
        view_.SetTanshoRitsuKeisanLabel(false, "指数を単勝率として使用");
    } else {
        view_.SetTanshoRitsuKeisanLabel(true, "");
    }
}

// Each move sets the tick count back to 0, so dragging the bar updates the labels continually but
// recalculates once, after the bar has rested for Ticks ticks.
void TDenmaOptimize::trbOptimizeChange(int position) {
    ApplyOptimize(position);
    ticks_ = 0;
    running_ = true;
    view_.SetOptimizeTimer(true);
}

void TDenmaOptimize::timOptimizeTimer() {
    if (!running_) return;
    if (++ticks_ < Ticks) return;
    // Cleared before the recalculation, so a tick that still arrives during it is ignored.
    running_ = false;
    view_.SetOptimizeTimer(false);
    ReflectOptimize();
}

// The bar has two halves around 20. From 40 down to 20 the borders keep their settings while the
// subtraction coefficients shrink to zero; below 20 the coefficients stay zero and the borders
// shrink, down to 0% at position 0. At 30 the coefficients are halved; at 10 a border of 200
// becomes 100.
void TDenmaOptimize::ApplyOptimize(int position) {
    position_ = position;
    std::array<Currency, 9> keisu = SettingsGensanKeisu();
    Currency tansho = gConfig ? gConfig->TanshoRitsuGensanKeisu : Currency{};
    int64_t border1 = gConfig ? gConfig->KitaichiKyochoBorder1 : 200;
    int64_t border2 = gConfig ? gConfig->KitaichiKyochoBorder2 : 100;
    const int half = Max / 2;
    // f to four decimals, held as Currency: p / (m / 2) or (m - p) / (m / 2).
    if (position < half) {
        const int64_t f = static_cast<int64_t>(position) * Currency::Scale / half;
        for (Currency& k : keisu) k = {};
        tansho = {};
        // Rounds any remainder up to a whole percent: at position 7 f is 0.35, so a border of 150
        // gives 52.5 and becomes 53.
        auto up = [f](int64_t border) {
            const int64_t scaled = border * f;
            return scaled / Currency::Scale + (scaled % Currency::Scale > 0 ? 1 : 0);
        };
        border1 = up(border1);
        border2 = up(border2);
    } else {
        const int64_t f = static_cast<int64_t>(Max - position) * Currency::Scale / half;
        const int64_t keep = Currency::Scale - f;
        // A product of fixed-point values rounds half to even at the fourth decimal.
        auto scale = [keep](Currency k) {
            // Raw values are integers in units of the fourth decimal. With keep at one half, raw 3
            // gives 1.5 and rounds to 2, while raw 1 gives 0.5 and rounds to 0. The division
            // truncates towards zero, so a negative product is corrected by -1 instead of +1.
            const int64_t v = CheckedMul(k.Raw, keep);
            int64_t q = v / Currency::Scale;
            const int64_t twice = 2 * (v % Currency::Scale < 0 ? -(v % Currency::Scale) : v % Currency::Scale);
            if (twice > Currency::Scale || (twice == Currency::Scale && q % 2 != 0)) q += v < 0 ? -1 : 1;
            return Currency::FromRaw(q);
        };
        for (Currency& k : keisu) k = scale(k);
        tansho = scale(tansho);
    }
    kitaichi_.KitaichiBorder1 = static_cast<int32_t>(border1);
    kitaichi_.KitaichiBorder2 = static_cast<int32_t>(border2);
    const int32_t color1 = gConfig ? gConfig->KitaichiKyochoColor1 : 0x0000FF;
    const int32_t color2 = gConfig ? gConfig->KitaichiKyochoColor2 : 0x00FFFF;
    view_.SetBorderLabel(1, std::to_string(border1) + "%以上", color1);
    view_.SetBorderLabel(2, std::to_string(border2) + "%以上", color2);
    // A linked condition panel follows the second, lower-ranked border.
    if (TKitaichiJokenPanel* panel = kitaichi_.View().OptimizeLink() ? kitaichi_.View().JokenPanel() : nullptr)
        panel->LinkKitaichi(std::to_string(border2));
    TRace& race = presenter_.Race();
    // Stored before the headers are set, because GetTekichuRitsuChoseiText reads the subtraction
    // coefficient from the race.
    for (uint8_t k = 1; k <= 8; ++k) race.DenmaGensanKeisu[k] = keisu[k];
    race.TanshoRitsuGensanKeisu = tansho;
    kitaichi_.SetHeaders(kitaichi_.SelectCount() > 0);
    // Shows the scaled coefficient, where IndicatorText would give the one in the settings.
    if (gConfig && !FixedTanshoRitsu() && gConfig->TanshoRitsuChoseiOption == 1)
        view_.SetIndicator("平均的中率×" + race.TanshoRitsuGensanKeisu.ToString() + "減算中", clIndicatorGreen);
}

void TDenmaOptimize::ReflectOptimize() {
    view_.SetKitaichiLeftVisible(false);
    // Brings the left part back on every way out, including an exception in the recalculation.
    struct TShowAgain {
        TDenmaOptimizeView& View;
        ~TShowAgain() { View.SetKitaichiLeftVisible(true); }
    } showAgain{view_};
    try {
        TRace& race = presenter_.Race();
        const int32_t kind = presenter_.SisuIndex();
        if (kind >= 0) race.ReadSisuFile(kind, view_.TanshoRitsuKeisan());
        // True keeps the scaled coefficients; false would load those of the settings over them and
        // undo ApplyOptimize.
        presenter_.ChangeSisuKubun(true);
        if (kind >= 0) race.CalcTekichuRitsuDenma(kind);
        kitaichi_.ShowKitaichiTohyo();
        // Set after ChangeSisuKubun, which clears this flag for a known product although the tab
        // has just been redrawn.
        presenter_.PageFilled[PageKitaichi] = true;
        if (kitaichi_.View().OptimizeLink()) kitaichi_.btnKaimeChushutsuClick();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - オプティマイズ", e.what(), presenter_.Race().RaceDetailText());
    }
}

// Restores the borders and the bar only; the race's bet-type coefficients return to the settings
// through ChangeSisuKubun(false).
void TDenmaOptimize::ResetOptimize() {
    const int32_t border1 = gConfig ? gConfig->KitaichiKyochoBorder1 : 200;
    const int32_t border2 = gConfig ? gConfig->KitaichiKyochoBorder2 : 100;
    kitaichi_.KitaichiBorder1 = border1;
    kitaichi_.KitaichiBorder2 = border2;
    view_.SetBorderLabel(1, std::to_string(border1) + "%以上", gConfig ? gConfig->KitaichiKyochoColor1 : 0x0000FF);
    view_.SetBorderLabel(2, std::to_string(border2) + "%以上", gConfig ? gConfig->KitaichiKyochoColor2 : 0x00FFFF);
    bool subtracting = false;
    for (uint8_t k = 1; k <= 8; ++k) subtracting = subtracting || (ChoseiOption(k) == 1 && GensanKeisu(k).Raw > 0);
    if (gConfig && gConfig->TanshoRitsuChoseiOption == 1 && gConfig->TanshoRitsuGensanKeisu.Raw > 0) subtracting = true;
    // With a subtraction in force the settings correspond to the right end, 40. Without one there
    // is nothing to scale in the upper half, so the bar rests at 20, the lowest position with full
    // borders.
    position_ = subtracting ? Max : (Max + 1) / 2;
    view_.SetOptimizePosition(position_);
    // Drops a recalculation still pending from an earlier move.
    running_ = false;
    ticks_ = 0;
    view_.SetOptimizeTimer(false);
}
