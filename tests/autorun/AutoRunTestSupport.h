#pragma once
// An automatic run over a race day of the test's own: the race files of the
// real schema, a recording window, race processing, judgement, mailer,
// index check and power-off, and the automatic settings of the test folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../race/RaceTestSupport.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"

// The getters answer from public fields that a test sets beforehand, and the setters keep the last
// state they were given, so a test can compare the window before, during and after a run.
class TRecordingView : public TAutoHandleView {
public:
    bool HasDate = true;
    TDateTime Day;
    std::vector<TAutoHandleJokenRow> Rows;
    std::string Konyu, Plus, Minus;
    bool Test = false;
    bool LimitsThrow = false;  // reading the end limits fails
    // The values of an idle window: controls and window enabled, timer and indicator off.
    bool Timer = false, Controls = true, Window = true, Indicator = false;
    // -1 means that no count was shown, since 0 is a count the engine could show.
    int ShownCount = -1, JokenSaves = 0, WindowDisables = 0;

    bool Kaisaibi(TDateTime& date) override {
        // The date is filled in even when HasDate is false, so a caller has to go by the result
        // and not by the date.
        date = Day;
        return HasDate;
    }
    std::vector<TAutoHandleJokenRow> JokenRows() override { return Rows; }
    void ShowTaishoJokenCount(int count) override { ShownCount = count; }
    void ShuryoJokenTexts(std::string& konyu, std::string& plus, std::string& minus) override {
        // Thrown before any of the three texts is written, so the caller's strings keep what they
        // held.
        if (LimitsThrow) throw EConvertError("limits unreadable");
        konyu = Konyu;
        plus = Plus;
        minus = Minus;
    }
    bool TestMode() override { return Test; }
    void SetTimerEnabled(bool enabled) override { Timer = enabled; }
    void SetRunControlsEnabled(bool enabled) override { Controls = enabled; }
    void SetWindowEnabled(bool enabled) override {
        Window = enabled;
        // Counts only the disabling calls. Window holds just the last state, so a window that was
        // disabled and enabled again can be told only by this number.
        WindowDisables += enabled ? 0 : 1;
    }
    void SetIndicatorVisible(bool visible) override { Indicator = visible; }
    void SetupIndicator() override {}
    void SaveJokenFile() override { ++JokenSaves; }
};

// Every collaborator of the engine, recording what it is asked.
class TRecordingTasks : public TAutoRaceTask,
                        public TAutoHantei,
                        public TAutoReportMailer,
                        public TAutoSisuCheck,
                        public TPowerOffLayer {
public:
    struct TMail {
        uint8_t Kind;
        std::string Label, Body;
    };
    struct TCall {
        std::string Race;  // "05-11"
        TDateTime At;
    };
    std::vector<TCall> Processed, Judged;
    std::vector<TMail> Mails;
    int64_t Stake = 100;  // set as each processed race's stake
    // Optional hook, run inside TohyoTask after the call is noted but before the race is marked as
    // done. A test can use it to act in the middle of a race's processing.
    std::function<void(TAutoHandle&, size_t)> OnTask;
    bool OwnSisu = false;
    int SisuResult = 0;
    int PowerOffs = 0;
    bool RunningAtPowerOff = false;
    int PowerOffResult = 0;
    TAutoHandle* Run = nullptr;

    // The race number is not padded: race 1 on course 05 is "05-1", not "05-01".
    static std::string Name(const _RaceKanriWork& r) { return r.JoCode + "-" + std::to_string(r.RaceNo); }

    void TohyoTask(TAutoHandle& run, size_t index) override {
        Processed.push_back({Name(run.RaceList.at(index)), Now()});
        if (OnTask) OnTask(run, index);
        // The race is looked up again by index instead of through a reference held across the
        // hook, since the hook may change the list. at() throws if the index no longer fits.
        run.RaceList.at(index).ShoriZumi = true;
        run.RaceList.at(index).RaceKingaku = Stake;
    }
    int TekichuHantei(TAutoHandle& run, size_t index) override {
        Judged.push_back({Name(run.RaceList.at(index)), Now()});
        run.RaceList.at(index).HanteiZumi = true;
        return 0;
    }
    void SendReportMail(TAutoHandle&, uint8_t kind, const std::string& label, const std::string& body) override {
        Mails.push_back({kind, label, body});
    }
    int CheckSisuFiles(TAutoHandle&) override { return SisuResult; }
    bool CheckOwnSisuUsed(TAutoHandle&) override { return OwnSisu; }
    int PowerOff(std::string& message) override {
        ++PowerOffs;
        // Taken at the moment of the call, to show whether the run had already ended when the
        // power-off came. Without a Run it stays false.
        RunningAtPowerOff = Run && Run->Running();
        if (PowerOffResult != 0) message = "refused";
        return PowerOffResult;
    }
};

class TAutoRunFixture : public TRaceFixture {
protected:
    // The settings must exist before the engine, which is built from *Cfg, and gAutoHandleConfig
    // points at the same object so that both ways to the settings agree. Day has its value
    // already, as member initializers run before this body.
    TAutoRunFixture() {
        SetupDatabase();
        Cfg = std::make_unique<TAutoHandleConfig>();
        Cfg->ShoriTimeNN = 1;
        Cfg->ShoriTimeSS = 0;
        Cfg->ShoriTimeNNVMR = 0;
        Cfg->ShoriTimeSSVMR = 0;
        Cfg->TekichuHanteiStart = 10;
        Cfg->TekichuHanteiSpan = 3;
        gAutoHandleConfig = Cfg.get();
        Run = std::make_unique<TAutoHandle>(View, *Cfg);
        Run->SetRaceTask(&Tasks);
        Run->SetHantei(&Tasks);
        Run->SetReportMailer(&Tasks);
        Run->SetSisuCheck(&Tasks);
        Tasks.Run = Run.get();
        View.Day = Day;
    }
    // The engine goes first, while the settings, the view and the tasks it was given still exist.
    // The global pointer is cleared next, before the members are destroyed and Cfg is freed.
    ~TAutoRunFixture() override {
        Run.reset();
        gAutoHandleConfig = nullptr;
    }

    // One race of the day's card.
    void AddRace(const std::string& jo, int no, const std::string& hhmm, TDateTime day, int toroku = 0) {
        // The day is a parameter, so a test can also store races that do not belong to the day of
        // the run. The course, race number, time and number of entries vary; the rest of the row
        // is fixed.
        TStatement ins(Dm->conRace,
                       "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, レース番号, 発走時刻, "
                       "トラックコード, 距離, コース区分, 登録頭数) VALUES (:k, :d, :jo, :no, :t, 11, 1600, 'A ', "
                       ":n)");
        ins.SetParam("k", "2");
        ins.SetParam("d", day);
        ins.SetParam("jo", jo);
        ins.SetParam("no", no);
        ins.SetParam("t", hhmm);
        ins.SetParam("n", toroku);
        ins.ExecSQL();
    }
    // Moves a start time in the database only, for a race on Day. A race that is not there changes
    // nothing and raises no error.
    void SetHasso(const std::string& jo, int no, const std::string& hhmm) {
        TStatement up(Dm->conRace,
                      "UPDATE レース詳細 SET 発走時刻 = :t WHERE 開催年月日 = :d AND 競馬場コード = :jo AND "
                      "レース番号 = :no");
        up.SetParam("t", hhmm);
        up.SetParam("d", Day);
        up.SetParam("jo", jo);
        up.SetParam("no", no);
        up.ExecSQL();
    }
    // A ticked condition on the courses and race numbers.
    static TAutoHandleJokenRow Joken(const std::string& joList, const std::string& from, const std::string& to,
                                     int32_t area = 0, bool checked = true) {
        TAutoHandleJoken j;
        j.Rec.Enabled = checked;
        j.Rec.TohyoArea = area;
        j.Rec.JoList = joList;
        j.Rec.RaceNo1 = from;
        j.Rec.RaceNo2 = to;
        j.Rec.Kakeshiki = 1;
        j.Rec.SisuCode = "VMR";
        std::string line;
        // The view hands out conditions as text lines, so the record is turned into one here. The
        // tick is stored twice, in the record and beside the line, and both come from the same
        // argument.
        j.GetJokenLine(line);
        return {checked, line};
    }
    void At(int h, int m, int s = 0, int dayOffset = 0) {
        // The offset is added to the day number, so 1 gives 21 December; the sum must stay within
        // the month.
        FixedClock.Current = EncodeDateTime(2026, 12, 20 + dayOffset, h, m, s);
    }
    // Starts with the confirmation answered Yes.
    int Start() {
        // The answer has to be waiting before the click, because the question is asked inside
        // btnStartClick.
        Ui.Answers.push_back(TMsgResult::Yes);
        return Run->btnStartClick();
    }
    // clock += 10 s; tick, until the run stops or the clock passes the end.
    void TickUntil(TDateTime end, const std::function<void()>& each = {}) {
        // The end is tested before the clock moves, so the last tick can fall up to 10 s late:
        // from 10:00:00 with an end of 10:00:05 there is one tick, at 10:00:10. The callback runs
        // between the new time and the tick, so what it changes is seen by that same tick.
        while (Run->Running() && FixedClock.Current < end) {
            FixedClock.Advance(10000);
            if (each) each();
            Run->timAutoTimer();
        }
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }
    // The memo's lines without their "hh:nn:ss " stamps.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> out;
        // A stamp such as "10:00:00 " is 9 characters long. The length test comes first and also
        // keeps the three index accesses in range; a line without a stamp is passed on unchanged.
        for (const std::string& l : Run->ScreenLog.Lines())
            out.push_back(l.size() > 9 && l[2] == ':' && l[5] == ':' && l[8] == ' ' ? l.substr(9) : l);
        return out;
    }
    bool MemoHas(const std::string& text) const {
        for (const std::string& t : LogTexts())
            if (t == text) return true;
        return false;
    }

    // At spells out the same date on its own, so the two must be changed together.
    TDateTime Day = EncodeDate(2026, 12, 20);
    TRecordingView View;
    TRecordingTasks Tasks;
    std::unique_ptr<TAutoHandleConfig> Cfg;
    std::unique_ptr<TAutoHandle> Run;
};

inline std::string Hms(TDateTime t) { return FormatDateTime("hh:nn:ss", t); }
