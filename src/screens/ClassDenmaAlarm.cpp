/*
 * Announces races a set number of minutes before their betting closes. SetupTimers builds the list
 * from the race keys and starts the timers, each tick of timAlarmTimer shows and sounds the alarms
 * of the current minute, and ReflectHassoJikokuChange moves an entry whose post time has changed.
 * They share the list, the latest post time and finished_, which one tick sets when no alarm is
 * pending and the next uses to stop the timer.
 */
#include "screens/ClassDenmaAlarm.h"

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "screens/ClassDenmaPresenter.h"

namespace {

constexpr const char* kSetupError = "出馬表 - タイマー初期設定";

int AlarmHun() { return gConfig ? gConfig->DenmaShimekiriAlarmHun : 5; }

// The race date plus an "hhmm" post time; EConvertError when it is not one.
TDateTime PostTime(const _DenmaRaceKey& key) {
    const std::string& t = key.HassoJikoku;
    // Only the first four characters count: "1540" gives 15 and 40, added to the race date as a
    // fraction of a day.
    if (t.size() < 4 || !AllDigits(std::string_view(t).substr(0, 4)))
        throw EConvertError("'" + t + "' is not a post time");
    const int hh = (t[0] - '0') * 10 + (t[1] - '0');
    const int mm = (t[2] - '0') * 10 + (t[3] - '0');
    return TDateTime(key.RaceDate.Value + EncodeTime(hh, mm, 0).Value);
}

// The fixed width makes text order the same as time order, and without seconds all moments of one
// minute are equal, which the tick relies on.
std::string Minute(TDateTime t) { return FormatDateTime("yyyymmddhhnn", t); }

}  // namespace

// Minutes between the close of betting and the post time.
int32_t TDenmaAlarm::ShimekiriOffset(const std::string& keibajoCode) { return IsJraKeibajo(keibajoCode) ? 1 : 2; }

// With the alarm set to 5 minutes, a 15:40 race is announced at 15:34 on a JRA course (1 + 5
// minutes before) and at 15:33 elsewhere.
TDateTime TDenmaAlarm::AlarmTime(const _TimerWork& entry) {
    return IncMinute(entry.HassoJikoku, -(ShimekiriOffset(entry.KeibajoCode) + AlarmHun()));
}

void TDenmaAlarm::Stop() {
    view_.SetAlarmTimer(false, AlarmIntervalMs);
    view_.SetAutoTimer(false, 0);
}

void TDenmaAlarm::ShowLabel(const std::string& text) {
    label_ = text;
    view_.SetAlarmLabel(text, gConfig && gConfig->TekichuRitsuChoseiOption != 0);
}

void TDenmaAlarm::SetupTimers(const std::vector<_DenmaRaceKey>& keys) {
    try {
        Stop();
        view_.SetTimerStatus("");
        list_.clear();
        latest_ = TDateTime();
        // A text of the previous list would otherwise stay when no tick follows.
        ShowLabel("");
        // With both links off, the timers stay stopped and the list empty.
        if (!gConfig || (!gConfig->JVLinkEnabled && !gConfig->NVLinkEnabled)) return;
        finished_ = false;
        MakeAlarmList(keys);
        if (gConfig->DenmaShimekiriAlarm) view_.SetAlarmTimer(!list_.empty(), AlarmIntervalMs);
        // MakeAlarmList must have run by now, as it sets both flags: a JRA race of today or later
        // is enough, while one of another course must be today's.
        if (gConfig->DenmaTimerAuto && (jra_ || narToday_)) {
            view_.SetAutoTimer(true, gConfig->DenmaTimerAutoHun * 60000);
            view_.SetTimerStatus("ﾀｲﾏｰ稼働");
            UiServices().ProcessMessages();
        }
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, kSetupError, e.what(), "");
    }
}

void TDenmaAlarm::MakeAlarmList(const std::vector<_DenmaRaceKey>& keys) {
    list_.clear();
    built_ = true;
    const TDateTime now = Now();
    const TDateTime today = DateOf(now);
    latest_ = now;
    for (const _DenmaRaceKey& key : keys) {
        if (key.RaceDate < today) continue;
        TDateTime post;
        try {
            post = PostTime(key);
        } catch (const std::exception& e) {
            // Only this race goes without an alarm; the others keep theirs.
            if (gErrorLog)
                gErrorLog->Error(-999, kSetupError, e.what(),
                                 "開催日 = " + DateToStr(key.RaceDate) + "\r\n競馬場 = " + key.KeibajoCode +
                                     "\r\nレース番号 = " + std::to_string(key.RaceNo));
            continue;
        }
        // Taken before the alarm filter below, so a race whose alarm has already passed still
        // extends the time during which post time changes are accepted.
        if (post > latest_) latest_ = post;
        if (IsJraKeibajo(key.KeibajoCode)) jra_ = true;
        else if (key.RaceDate == today) narToday_ = true;
        _TimerWork entry{key.RaceDate, key.KeibajoCode, key.RaceNo, post, 1};
        if (now < AlarmTime(entry)) list_.push_back(std::move(entry));
    }
}

void TDenmaAlarm::timAlarmTimer() {
    // The tick that handled the last alarm left its text on show; this later one clears it and
    // stops the timer.
    if (finished_) {
        view_.SetAlarmTimer(false, AlarmIntervalMs);
        ShowLabel("");
        UiServices().ProcessMessages();
        return;
    }
    std::string text;
    bool pending = false;
    const std::string now = Minute(Now());
    for (_TimerWork& entry : list_) {
        if (!entry.Active) continue;
        const std::string at = Minute(AlarmTime(entry));
        if (now < at) {
            pending = true;
            continue;
        }
        // Marked as done before the minute is compared, so that neither a sounded nor a missed
        // alarm comes up again on the next tick.
        entry.Active = 0;
        // A minute missed while the window was blocked passes silently.
        if (now > at) continue;
        if (!text.empty()) text += " ";
        text += KeibajoName(entry.KeibajoCode) + std::to_string(entry.RaceNo) + "R 締切" +
                std::to_string(AlarmHun()) + "分前";
        const std::string wav = gConfig ? gConfig->DenmaShimekiriAlarmWavFileName : "";
        if (!wav.empty() && FileExists(wav)) UiServices().PlaySound(wav);
    }
    // When no alarm fell due in this tick, the empty text removes that of an earlier one.
    ShowLabel(text);
    if (!pending) finished_ = true;
}

void TDenmaAlarm::ReflectHassoJikokuChange(const std::string& keibajoCode, uint8_t raceNo, uint8_t hour,
                                           uint8_t minute, TDateTime raceDate) {
    const TDateTime now = Now();
    if (now > latest_ || list_.empty()) return;
    for (_TimerWork& entry : list_) {
        if (entry.RaceDate != raceDate || entry.KeibajoCode != keibajoCode || entry.RaceNo != raceNo) continue;
        // Minutes of the day as a fraction of it: 15:40 is 940 / 1440.
        entry.HassoJikoku = TDateTime(raceDate.Value + (hour * 60 + minute) / 1440.0);
        const bool wasActive = entry.Active != 0;
        // An alarm that has already gone off becomes active again when the new time puts it ahead
        // of now, and a pending one is dropped when its moment has passed.
        entry.Active = now < AlarmTime(entry) ? 1 : 0;
        if (entry.HassoJikoku > latest_) latest_ = entry.HassoJikoku;
        // A timer that stopped after the last alarm runs again for this one.
        if (entry.Active && !wasActive && gConfig && gConfig->DenmaShimekiriAlarm &&
            (finished_ || !view_.AlarmTimerActive())) {
            // Without this the next tick would stop the timer again at once.
            finished_ = false;
            view_.SetAlarmTimer(true, AlarmIntervalMs);
        }
        return;
    }
}
