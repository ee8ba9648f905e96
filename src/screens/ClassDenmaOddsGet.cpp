/*
 * Runs the race card's two manual fetches, each as one guarded sequence that branches by
 * organiser. The link and busy checks come first; then scope objects hold the wait cursor, the
 * windows, the busy state and the buttons while the request runs, and release them on every return
 * or exception. Only an answer of 0 leads on to reading and redrawing, so a refused or failed
 * request leaves the card's contents as they were. The expected-value page is either redrawn at
 * once or marked for its next visit through the presenter's PageFilled flags.
 */
#include "screens/ClassDenmaOddsGet.h"

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "import/LinkRequestHooks.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaPresenter.h"

namespace {

constexpr const char* kCaption = "QVVALMOR";

void Warn(const std::string& text) { UiServices().MessageBox(text, kCaption, TMsgIcon::Warning, TMsgButtons::OK); }

void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(TDenmaPresenter::Caption, text);
}

TSokuhoOddsRequest& Request(bool nar) { return nar ? NVSokuhoOddsRequest() : JVSokuhoOddsRequest(); }

// Falls back to the bare number when the link supplies no text function, so -1 then reads "-1".
std::string ErrorText(bool nar, int code) {
    const TSokuhoOddsRequest& request = Request(nar);
    return request.GetErrorText ? request.GetErrorText(code) : std::to_string(code);
}

// Both fetch buttons off for the fetch, on again on every way out.
class TFetchButtonsOff {
public:
    explicit TFetchButtonsOff(TDenmaPresenter& p) : p_(p) { p_.SetFetchButtonsEnabled(false); }
    ~TFetchButtonsOff() { p_.SetFetchButtonsEnabled(true); }
    // A copy would switch the buttons back on when it was destroyed, while the fetch was still
    // running.
    TFetchButtonsOff(const TFetchButtonsOff&) = delete;
    TFetchButtonsOff& operator=(const TFetchButtonsOff&) = delete;

private:
    TDenmaPresenter& p_;
};

}  // namespace

bool TDenmaOddsGet::LinkAvailable(bool nar, bool forOdds) const {
    bool available = gConfig && (nar ? gConfig->NVLinkEnabled : gConfig->JVLinkEnabled);
    // Only the odds path calls this function directly; the live-information path goes through the
    // presenter, which answers -1 when its hook is unset.
    if (forOdds) available = available && static_cast<bool>(Request(nar).RequestSokuhoOdds);
    if (!available) Warn(nar ? "UmaConnがインストールされていません" : "JV-Linkがインストールされていません");
    return available;
}

bool TDenmaOddsGet::RefuseWhileBusy() const {
    if (!p_.Busy()) return false;
    Warn("他のデータを取得中です");
    UiServices().ProcessMessages();
    return true;
}

void TDenmaOddsGet::RefillKitaichi() {
    if (view_.CurrentPage() == PageKitaichi) {
        pages_.ShowKitaichiPage();
        p_.PageFilled[PageKitaichi] = true;
    } else {
        // Makes pagDenmaChange build the page when it is next opened.
        p_.PageFilled[PageKitaichi] = false;
    }
}

void TDenmaOddsGet::btnOddsGetClick() {
    if (p_.IsNar()) btnOddsGetClickNV();
    else btnOddsGetClickJV();
}

void TDenmaOddsGet::btnSokuhoGetClick() {
    if (p_.IsNar()) btnSokuhoGetClickNV();
    else btnSokuhoGetClickJV();
}

void TDenmaOddsGet::OddsGet(bool nar) {
    // A load in progress takes the click as if it had not come.
    if (p_.Loading()) return;
    if (!LinkAvailable(nar, true)) return;
    if (RefuseWhileBusy()) return;
    Log("「オッズ取得」ボタン");
    if (!nar && CheckRaceVideo) CheckRaceVideo();
    TRace& race = p_.Race();
    // With either value the user is told that final odds already show, and nothing is requested.
    if (race.OddsKubun == "4" || race.OddsKubun == "5") {
        UiServices().MessageBox("すでに確定オッズを表示中です", kCaption, TMsgIcon::Information, TMsgButtons::OK);
        return;
    }
    try {
        TBusyCursor cursor;
        TDenmaPresenter::TWindowsDisabled disabled(p_);
        TDenmaPresenter::TBusyScope busy(p_);
        TFetchButtonsOff buttons(p_);
        const int r = Request(nar).RequestSokuhoOdds(race.KeibajoCode, race.RaceNo, race.KaisaiDate);
        if (r != 0) {
            Warn(std::string(nar ? "地方" : "中央") + "オッズデータを取得できませんでした\r\n\r\n内容 = " +
                 ErrorText(nar, r));
            return;
        }
        const uint8_t predicted = p_.DisplayingOdds() ? 1 : 0;
        // The request and the read are separate steps: this one fills the race object for the
        // display kind in use, and a failure returns before anything is redrawn.
        if ((nar ? race.ReadOddsNAR(predicted) : race.ReadOddsJRA(predicted)) != 0) return;
        pages_.ShowOddsInfo();
        p_.OddsRead = true;
        RefillKitaichi();
    } catch (const std::exception& e) {
        race.ReportError(nar ? "出馬表 - 地方オッズ取得" : "出馬表 - 中央オッズ取得", e);
    }
}

void TDenmaOddsGet::SokuhoGet(bool nar) {
    if (!LinkAvailable(nar, false)) return;
    if (RefuseWhileBusy()) return;
    Log("「速報データ取得」ボタン");
    TRace& race = p_.Race();
    try {
        TBusyCursor cursor;
        TDenmaPresenter::TWindowsDisabled disabled(p_);
        TDenmaPresenter::TBusyScope busy(p_);
        TFetchButtonsOff buttons(p_);
        if (!nar && CheckRaceVideo) CheckRaceVideo();
        const int r = p_.RequestSokuhoInfo(nar, race.KaisaiDate);
        if (r != 0) {
            Warn("速報データを取得できませんでした\r\n\r\n内容 = " + ErrorText(nar, r));
            return;
        }
        p_.ReloadSokuho();
        // Values with a runner scratched or back are stale wherever the tab is.
        if (race.SokuhoTorikeshi) RefillKitaichi();
    } catch (const std::exception& e) {
        race.ReportError("出馬表 - 速報データ取得", e);
    }
}
