#pragma once
// The automatic run: the start over the window's inputs, the day's race
// list and its matching conditions, the 10-second schedule pass, the
// live-data retries, the end conditions, the stop and the power-off, and the
// run log. One object per automatic-operation window; the race processing,
// the voting, the hit judgement, the listings and the past-day simulation
// work on its run state.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "autorun/ClassAutoHandleScreenLog.h"
#include "autorun/UnitAutoHandleServices.h"
#include "platform/DateTime.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitTohyoPending.h"

class TAutoHandleConfig;

// One matching condition of a race.
struct _RaceJokenWork {
    int32_t JokenRow = 0;      // row in the condition list, from 1
    uint16_t KaimeNo = 0;      // the KaimeSeq value of its bet lines, 0 none yet
    int64_t JokenKingaku = 0;  // stake of its bets, yen
};

// One race of the run.
struct _RaceKanriWork {
    std::string DataKubun;
    std::string JoCode;  // empty: end of the used part of the list
    uint8_t RaceNo = 0;
    uint16_t HassoHour = 0, HassoMinute = 0;
    uint8_t TrackCode = 0;
    uint16_t Kyori = 0;
    std::string CourseKubun;
    std::array<int32_t, 19> KishuCode{};  // by horse number 1-18
    bool ShoriZumi = false;
    int64_t RaceKingaku = 0;
    std::array<int64_t, 7> IpatKonyu{}, IpatZandaka{}, IpatKonyuKanou{};           // accounts 1-6
    std::array<int64_t, 6> RakutenKonyu{}, RakutenZandaka{}, RakutenKonyuKanou{};  // slots 1-5
    bool HanteiZumi = false;
    bool SeisekiMail = false;
    uint16_t JokenCount = 0;
    std::vector<_RaceJokenWork> Joken;  // JokenCount entries, in row order
    TDateTime NotBefore;
    bool RetryWait = false;
    // Sent by an earlier run of the day and so taken as processed at the
    // start: the run starts (hhnnss) of the tags of its vote-log records,
    // which its judgement reads, and whether a send of it has no known outcome.
    bool Sent = false;
    bool SentUnknown = false;
    std::vector<int32_t> SentRuns;

    // JRA when the code read as a number is 10 or less (not a number: 0).
    bool IsJRA() const;
};

class TAutoHandle {
public:
    TAutoHandle(TAutoHandleView& view, TAutoHandleConfig& config);
    TAutoHandle(const TAutoHandle&) = delete;
    TAutoHandle& operator=(const TAutoHandle&) = delete;

    // Collaborators (not owned); nullptr restores the default.
    void SetRaceTask(TAutoRaceTask* task);
    void SetHantei(TAutoHantei* hantei);
    void SetReportMailer(TAutoReportMailer* mailer);
    void SetSisuCheck(TAutoSisuCheck* check);

    TAutoHandleView& View() { return view_; }
    TAutoHandleConfig& Config() { return config_; }
    TAutoHandleScreenLog ScreenLog;

    // Run state.
    uint8_t RunMode = 0;  // 1 automatic run, 2 past-day simulation
    bool StopFlag = false;
    bool CancelFlag = false;  // set by the cancel button, read by the next pass
    int32_t RunStartTime = 0;  // hhnnss as a number
    TDateTime KaisaiDate;
    std::string AutoFolder;
    std::vector<_RaceKanriWork> RaceList;
    size_t CurrentRace = 0;
    uint16_t TaishoJokenCount = 0;
    uint32_t TaishoRaceCount = 0, TaishoRaceJokenCount = 0;
    bool OwnSisuUsed = false;
    int64_t KonyuJogen = 0, ShushiPlusJogen = 0, ShushiMinusJogen = 0;
    int64_t KonyuTotal = 0, HaraimodoshiTotal = 0, TohyoTotal = 0, KeikakuTotal = 0;
    // Set by the voting when it held a batch back because it would pass
    // KonyuJogen; the end test then ends the run by the purchase limit.
    bool KonyuJogenHeld = false;
    uint16_t KaimeSeq = 0;
    TDateTime LastHanteiTime;
    bool SokuhoFetch = false;
    int32_t SisuPos = 0;
    std::vector<_TohyoKekkaWork> KekkaList;

    // timAuto runs between passes of a started run.
    bool TimerEnabled() const { return timerEnabled_; }
    bool Running() const { return running_; }

    // The start button: 0 started; -900 a check failed (its message shown),
    // -901 not confirmed, -902 no race, -999 an exception.
    int btnStartClick();
    void btnCancelClick() { CancelFlag = true; }
    // The timer's tick: one pass with the timer off; an exception escaping
    // the pass stops the run.
    void timAutoTimer();
    void CheckSchedule();

    int MakeRaceList();
    int MatchJokenRace();
    // The matched races that an automatic run of the day sent already are
    // processed: their stake counts in the day's purchases (returned), they
    // leave the candidate counts, and those with records wait for judgement.
    int64_t MarkSentRaces();
    // The program folder + "/Auto/yyyy/mm/dd" of the day.
    std::string AutoFolderOf(TDateTime day) const;
    // The installed processing of one race of the list.
    void TohyoTask(size_t index);

    // TDateTime(-999) when the time cannot be formed.
    TDateTime GetShoriTime(int hour, int minute, bool testMode);
    TDateTime GetShoriTimeOwnSisu(int hour, int minute, bool testMode);
    TDateTime GetHanteiStartTime(int hour, int minute, bool testMode);

    int RetrySokuhoInfoJRA(TDateTime date);
    int RetrySokuhoInfoNAR(TDateTime date);
    int RetrySokuhoOddsJRA(const std::string& jyoCd, uint8_t raceNo, TDateTime date);
    int RetrySokuhoOddsNAR(const std::string& jyoCd, uint8_t raceNo, TDateTime date);

    // 1 when the run must end (the reason logged and mailed), else 0.
    int CheckShuryoJoken();
    void StopAutoHandle();
    // Saves what closing the program saves, then asks the power-off layer;
    // its result (a refusal is logged).
    int PowerOff();
    int CheckTekichuHanteiSpan();
    bool CheckHassoJikokuHenko(size_t index);
    void SetupIndicator() { view_.SetupIndicator(); }

    // Run log.
    void AddScreenLog(const std::string& text, uint8_t blankLines, bool timed, bool indented);
    void AppendScreenLog(const std::string& text);
    void SaveScreenLog();
    // AutoFolder + "/AutoLog" + yymmdd of KaisaiDate + "_" + RunStartTime + ".log".
    std::string AutoLogFile() const;

    // The report mail of the installed mailer. Inside a schedule pass it
    // waits in a queue, so a slow mail server never holds up a race that is
    // due: the pass sends the queue when no race is due and only while the
    // next race's processing time is at least MailMinLeadMs away, each mail
    // bounded by that time (MailDeadline); the stop sends what is left.
    // Outside a pass the mail goes at once.
    void SendReportMail(uint8_t kind, const std::string& label, const std::string& body);
    // The notice of a cancelled or failed vote: the text into the run log,
    // the mail as SendReportMail sends it when the settings ask for it.
    void NotifyTohyoChushi(uint8_t kind, uint8_t reason, const std::string& reasonText, uint8_t trackCode,
                           uint8_t kakeshiki, const std::string& courseCode, uint8_t raceNo);
    static constexpr int64_t MailMinLeadMs = 30000;
    size_t QueuedMails() const { return mails_.size(); }
    // While a queued mail is sent: the processing time of the next pending
    // race, which the send must not pass; zero when nothing waits.
    TDateTime MailDeadline() const { return mailDeadline_; }
    // The test mode a mail is sent under: as it was when the mail was made.
    bool MailTestMode();

    // The race's post time (on today's date in test mode).
    TDateTime HassoTime(const _RaceKanriWork& race, bool testMode);
    // The post time has come: the race is not voted any more. Logs the race
    // as skipped (run log and application log) when it has.
    bool PostTimePassed(size_t index);

    static bool IsFailedTime(TDateTime t) { return t.Value == -999.0; }

private:
    // Base day + hh:mm + offsetSeconds; nn and ss are the setting's parts,
    // which fail the time when out of range like the post time's.
    TDateTime RaceTime(int hour, int minute, bool testMode, int64_t nn, int64_t ss, int64_t offsetSeconds,
                       const char* logText, const char* operation);
    // The same without a report; false when the time cannot be formed.
    bool TryRaceTime(int hour, int minute, bool testMode, int64_t nn, int64_t ss, int64_t offsetSeconds,
                     TDateTime& out);
    // The earliest time a pending race may be processed; false when none is pending.
    bool NextRaceTime(bool testMode, TDateTime& at);
    // Sends the queued mails in order; beforeNextRace: only while the next
    // race is MailMinLeadMs or more away, each bounded by its time.
    void SendQueuedMails(bool beforeNextRace);
    void SetTimer(bool enabled);
    // An exception escaped a pass or the end of the start: logged under the
    // operation, the run stopped, the end mailed with the run-log line.
    void AbortRun(const char* operation, const std::string& message);
    int RetrySokuho(const char* prefix, const std::function<int()>& fetch);

    TAutoHandleView& view_;
    TAutoHandleConfig& config_;
    TAutoRaceTask* raceTask_;
    TAutoHantei* hantei_;
    TAutoReportMailer* mailer_;
    TAutoSisuCheck* sisuCheck_;
    bool timerEnabled_ = false;
    bool running_ = false;
    // What automatic runs of the run's day sent, read at the start.
    std::vector<TAutoSentRace> sentRaces_;

    struct TQueuedMail {
        uint8_t Kind = 0;
        std::string Label, Body;
        bool TestMode = false;
    };
    std::deque<TQueuedMail> mails_;
    bool inPass_ = false;
    TDateTime mailDeadline_;
    std::optional<bool> sendingTestMode_;
};
