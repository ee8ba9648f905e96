#pragma once
// The race card's adjustment indicators and the optimiser of the
// expected-value tab: which hit-rate and win-rate adjustments are active
// (status-bar indicator, block-header suffixes, win-rate formula label), and
// the track bar that weakens the subtraction or lowers the highlight borders
// and re-runs the tab. The settings are never changed; the optimiser writes
// the race object's coefficients and the tab's borders only.
#include <cstdint>
#include <string>

#include "platform/Numeric.h"

class TDenmaKitaichi;
class TDenmaPresenter;
class TRace;

class TDenmaOptimizeView {
public:
    virtual ~TDenmaOptimizeView() = default;
    // lblIndicatorOptionValue1: shown only with a text.
    virtual void SetIndicator(const std::string& text, int32_t color) = 0;
    // lblKitaichiKyochoBorder1 and 2.
    virtual void SetBorderLabel(int which, const std::string& text, int32_t color) = 0;
    // trbOptimize moved without its change handler.
    virtual void SetOptimizePosition(int position) = 0;
    virtual void SetOptimizeTimer(bool running) = 0;
    virtual void SetKitaichiLeftVisible(bool visible) = 0;
    // cboTanshoRitsuKeisan shown, or hidden with lblTanshoRitsuKeisan reading the text.
    virtual void SetTanshoRitsuKeisanLabel(bool comboVisible, const std::string& label) = 0;
    virtual uint8_t TanshoRitsuKeisan() const = 0;
};

struct TIndicator {
    std::string Text;  // empty: hidden
    int32_t Color = 0;
};

class TDenmaOptimize {
public:
    static constexpr int Max = 40;
    static constexpr int Ticks = 5;  // timer ticks of 100 ms after the last move
    static constexpr int32_t clIndicatorBlue = 0xFF0000;
    static constexpr int32_t clIndicatorGreen = 0x008000;

    TDenmaOptimize(TDenmaPresenter& presenter, TDenmaKitaichi& kitaichi, TDenmaOptimizeView& view);

    // Per bet type 1-8: 0 none, 1 subtraction, 2 factor (from the settings).
    static uint8_t ChoseiOption(uint8_t kakeshiki);
    static Currency GensanKeisu(uint8_t kakeshiki);
    static Currency ChoseiKeisu(uint8_t kakeshiki);
    // The indicator text by the settings.
    static TIndicator IndicatorText();
    // " ", then "×" coefficient "減" (subtraction, the race's coefficient) or
    // "的率×" factor "補" (factor).
    static std::string GetTekichuRitsuChoseiText(const TRace& race, uint8_t kakeshiki);

    void CreateIndicatorOptionValue1();
    void ShowTanshoRitsuKeisanLabel();

    void trbOptimizeChange(int position);
    void timOptimizeTimer();
    void ApplyOptimize(int position);
    void ReflectOptimize();
    void ResetOptimize();

    int Position() const { return position_; }
    int TickCount() const { return ticks_; }

private:
    TDenmaPresenter& presenter_;
    TDenmaKitaichi& kitaichi_;
    TDenmaOptimizeView& view_;
    int position_ = Max / 2;
    int ticks_ = 0;
    bool running_ = false;
};
