/*
 * Decides whether the video button of a race is usable, starts the viewer, and builds and opens
 * archive pages. ShowState answers from the race's flags or from quick tests where it can;
 * otherwise it starts the view's timer, and the timer handler reaches Check, which asks the viewer
 * link. TDenmaVideo supplies this routine with the race shown and with the flags in the
 * presenter's current race key. A click takes one of two ways by venue: the viewer for JRA venues,
 * a web page for the others.
 */
#include "screens/UnitRaceVideo.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaPresenter.h"

namespace {

// Without a configuration the viewer counts as switched off. The setting is read at each call, so
// a change takes effect at once.
bool UseRacingViewer() { return gConfig && gConfig->RacingViewerUse; }
bool AutoCheck() { return gConfig && gConfig->RacingViewerAuto; }
uint8_t High() { return gConfig && gConfig->RacingViewerHigh ? 1 : 0; }

std::string Format2d(unsigned value) {
    char buf[8];
    // The precision pads to two digits: 3 gives "03" and 12 gives "12". The callers pass bytes, at
    // most three digits, which fit the buffer.
    std::snprintf(buf, sizeof buf, "%.2u", value);
    return buf;
}

}  // namespace

// ---- The routine of both windows ----

void TRaceVideo::ShowState(TRaceVideoFlags flags, const TRaceVideoRace& race) {
    if (!UseRacingViewer()) {
        // The flags stay untouched here, so the race can still be checked once the viewer is
        // switched on.
        view_.SetVideoButtonEnabled(false);
        return;
    }
    // An answer already obtained is reused, with no further test or timer.
    if (flags.Asked) {
        view_.SetVideoButtonEnabled(flags.Available != 0);
        return;
    }
    // Records an answer and shows it in one step, so that flags and button cannot disagree.
    auto settle = [&](bool available) {
        flags.Asked = 1;
        flags.Available = available ? 1 : 0;
        view_.SetVideoButtonEnabled(available);
    };
    if (!LinkAvailable()) return settle(false);
    if (!IsRacingViewerTarget(race.KeibajoCode, race.GradeCode, race.RaceDate)) return settle(false);
    // A race from before today is taken to have a video, without asking the link. floor drops the
    // time of day, which would otherwise spoil the comparison.
    if (std::floor(race.RaceDate.Value) < Date().Value) return settle(true);
    if (AutoCheck()) {
        // For a race of today or later the question is put off to the timer. The flags stay open
        // until Check answers.
        view_.StartVideoTimer();
        return;
    }
    settle(true);
}

// Asks the link and records the answer. A standard exception counts as a final yes, so a failing
// check is not repeated for the same race.
void TRaceVideo::Check(TRaceVideoFlags flags, const TRaceVideoRace& race) {
    // With the viewer link switched off the button stays off, whoever asks.
    if (!UseRacingViewer()) {
        view_.SetVideoButtonEnabled(false);
        return;
    }
    try {
        // A link without a check function counts as "no video".
        const bool video = link_.CheckRacingViewer && link_.CheckRacingViewer(race.KeibajoCode, race.RaceNo, race.RaceDate);
        // A "no" for today's race leaves Asked at 0, because the video may still appear and must
        // be asked for again. A "yes", or a "no" for any other day, is final.
        flags.Asked = video || std::floor(race.RaceDate.Value) != Date().Value ? 1 : 0;
        flags.Available = video ? 1 : 0;
        view_.SetVideoButtonEnabled(video);
    } catch (const std::exception&) {
        // The button stays usable; the viewer reports what is wrong.
        flags.Asked = 1;
        flags.Available = 1;
        view_.SetVideoButtonEnabled(true);
    }
}

void TRaceVideo::TimerCheck(TRaceVideoFlags flags, const TRaceVideoRace& race) {
    // Stopped before the check, so that the timer is not running while the link is being asked.
    view_.StopVideoTimer();
    // Stops the timer once more on leaving, also when an exception passes through, so one start
    // leads to one check.
    struct TStopAgain {
        TRaceVideoView& View;
        ~TStopAgain() { View.StopVideoTimer(); }
    } stop{view_};
    Check(flags, race);
}

int TRaceVideo::Play(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate) {
    // -1 stands for a link that has no play function; otherwise the viewer's own result is
    // returned.
    if (!link_.PlayRacingViewer) return -1;
    return link_.PlayRacingViewer(keibajoCode, raceNo, raceDate, High());
}

bool TRaceVideo::MenuVisible(const std::string& keibajoCode, const std::string& gradeCode, TDateTime raceDate) const {
    // Needs no flags and does not ask the link for the video, so a visible menu entry does not
    // promise that one exists.
    return LinkAvailable() && UseRacingViewer() && IsRacingViewerTarget(keibajoCode, gradeCode, raceDate);
}

// ---- The regional archive ----

bool IsWebAddress(const std::string& url) {
    std::string lower;
    // The lower-case copy serves the scheme test, so "HTTPS" is accepted too. The cast is needed
    // because tolower is undefined for negative char values.
    for (char c : url) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* scheme : {"https://", "http://"}) {
        const std::string s = scheme;
        if (lower.rfind(s, 0) != 0) continue;
        const std::string rest = lower.substr(s.size());
        // The host ends at the first of these characters, or at the end of the text if there is
        // none. A scheme with nothing before that point is refused.
        const size_t end = rest.find_first_of("/?#");
        const std::string host = rest.substr(0, end);
        if (host.empty()) return false;
        // Printable ASCII only: no blanks, controls or other bytes in the address.
        for (char c : url)
            if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
        return true;
    }
    return false;
}

std::string RaceMovieArchiveUrl(const std::string& base, TDateTime raceDate, const std::string& keibajoCode,
                                uint8_t kaiji, uint8_t nichiji, uint8_t raceNo) {
    const std::string jo = RaceMovieJoCode(keibajoCode);
    // An empty result means that the venue has no archive code; the caller must test for it before
    // opening anything.
    if (jo.empty()) return {};
    std::string root = base;
    while (!root.empty() && root.back() == '/') root.pop_back();
    // The number is made of the date, the venue code and three two-digit parts: meeting 3, day 5,
    // race 11 end in "030511".
    return root + "/archivemovie/RACEID/" + FormatDateTime("yyyymmdd", raceDate) + jo + Format2d(kaiji) +
           Format2d(nichiji) + Format2d(raceNo);
}

// ---- The race card ----

TDenmaVideo::TDenmaVideo(TDenmaPresenter& presenter, TRaceVideoView& view, TRaceVideoLink link)
    : presenter_(presenter), view_(view), video_(view, std::move(link)) {}

TRaceVideoRace TDenmaVideo::ShownRace() const {
    // Read from the presenter at each call, so the result follows the race now on the card.
    TRace& race = presenter_.Race();
    return {race.KeibajoCode, race.RaceNo, race.GradeCode, race.KaisaiDate};
}

bool TDenmaVideo::CurrentFlags(uint8_t*& asked, uint8_t*& available) {
    _DenmaRaceKey* key = presenter_.CurrentRaceKey();
    if (!key) return false;
    // The pointers lead into the key itself, so they hold only as long as that key does and should
    // be fetched anew for each use.
    asked = &key->VideoAsked;
    available = &key->VideoAvailable;
    return true;
}

void TDenmaVideo::ShowRaceVideoState() {
    uint8_t *asked = nullptr, *available = nullptr;
    if (!CurrentFlags(asked, available)) return;
    video_.ShowState({*asked, *available}, ShownRace());
}

void TDenmaVideo::CheckRaceVideo() {
    if (presenter_.IsNar()) return;
    uint8_t *asked = nullptr, *available = nullptr;
    if (!CurrentFlags(asked, available)) return;
    video_.Check({*asked, *available}, ShownRace());
}

void TDenmaVideo::timCheckRVTimer() {
    // Comes before the early returns, since a regional card or a missing key would otherwise leave
    // the timer running.
    view_.StopVideoTimer();
    if (presenter_.IsNar()) return;
    uint8_t *asked = nullptr, *available = nullptr;
    if (!CurrentFlags(asked, available)) return;
    video_.TimerCheck({*asked, *available}, ShownRace());
}

void TDenmaVideo::btnRacingViewerClick() {
    if (gErrorLog) gErrorLog->AddTagged(TDenmaPresenter::Caption, "「映像表示」ボタン");
    if (IsJraKeibajo(presenter_.Race().KeibajoCode))
        PlayRaceVideo();
    else
        OpenRaceMovieArchive();
}

void TDenmaVideo::PlayRaceVideo() {
    if (!video_.LinkAvailable()) {
        UiServices().MessageBox("JV-Linkがインストールされていません", "QVVALMOR", TMsgIcon::Information,
                                TMsgButtons::OK);
        return;
    }
    if (presenter_.Busy()) {
        UiServices().MessageBox("他のデータを取得中です", "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        return;
    }
    view_.SetVideoButtonEnabled(false);
    // Gives the button back on every way out, exceptions included. It is declared before the busy
    // scope, so the busy state ends first and the button is enabled afterwards.
    struct TEnableAgain {
        TRaceVideoView& View;
        ~TEnableAgain() { View.SetVideoButtonEnabled(true); }
    } again{view_};
    TDenmaPresenter::TBusyScope busy(presenter_);
    const TRaceVideoRace race = ShownRace();
    video_.Play(race.KeibajoCode, race.RaceNo, race.RaceDate);
}

void TDenmaVideo::OpenRaceMovieArchive() {
    // Without a configuration the address is empty, fails the test below and leads to the warning.
    const std::string base = gConfig ? gConfig->RaceMovieArchiveUrl : std::string();
    // The address comes from the settings: only a web page is opened, never
    // a program or a file.
    if (!IsWebAddress(base)) {
        UiServices().MessageBox("レース映像のアドレスが正しくありません\r\n\r\nアドレス = " + base, "QVVALMOR",
                                TMsgIcon::Warning, TMsgButtons::OK);
        return;
    }
    TRace& race = presenter_.Race();
    const std::string url =
        RaceMovieArchiveUrl(base, race.KaisaiDate, race.KeibajoCode, race.Kaiji, race.Nichiji, race.RaceNo);
    if (url.empty()) {
        UiServices().MessageBox("この競馬場のレース映像はありません", "QVVALMOR", TMsgIcon::Information,
                                TMsgButtons::OK);
        return;
    }
    OpenWebPage(url);
}

void TDenmaVideo::actRacingViewerExecute() {
    // Plays the race held in key_, not the one ShownRace returns.
    video_.Play(key_.KeibajoCode, key_.RaceNo, key_.RaceDate);
}
