#pragma once
// The race card's two fetch buttons: "ｵｯｽﾞ取得" asks the organiser's link for
// the shown race's real-time odds and redraws the odds, "速報取得" asks it
// for the day's live information and reloads the race. Both hold the card's
// busy state, so a second fetch, a timer tick or a load cannot run between.
#include <functional>
#include <string>

class TDenmaPresenter;
class TDenmaView;
class TDenmaPages;

class TDenmaOddsGet {
public:
    TDenmaOddsGet(TDenmaPresenter& presenter, TDenmaView& view, TDenmaPages& pages)
        : p_(presenter), view_(view), pages_(pages) {}

    // By the shown race's organiser.
    void btnOddsGetClick();
    void btnOddsGetClickJV() { OddsGet(false); }
    void btnOddsGetClickNV() { OddsGet(true); }
    void btnSokuhoGetClick();
    void btnSokuhoGetClickJV() { SokuhoGet(false); }
    void btnSokuhoGetClickNV() { SokuhoGet(true); }

    // Whether a race video exists for the shown JRA race, asked before each
    // fetch; empty does nothing.
    std::function<void()> CheckRaceVideo;

private:
    void OddsGet(bool nar);
    void SokuhoGet(bool nar);
    // The link control of the organiser is there; else the warning box.
    bool LinkAvailable(bool nar, bool forOdds) const;
    // Refused with a box while another step holds the card.
    bool RefuseWhileBusy() const;
    // The expected-value tab redrawn when it shows, else left to be rebuilt.
    void RefillKitaichi();

    TDenmaPresenter& p_;
    TDenmaView& view_;
    TDenmaPages& pages_;
};
