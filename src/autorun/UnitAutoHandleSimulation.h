#pragma once
// The past-day simulation of the automatic-operation window: the ticked
// conditions replayed on a chosen day through the race processing of a run,
// without votes, mails, judgement or timer.
#include <functional>
#include <string>

#include "autorun/ClassAutoHandleListing.h"
#include "platform/DateTime.h"

class TAutoHandle;

class TAutoHandleSimulationView {
public:
    virtual ~TAutoHandleSimulationView() = default;
    // Counts the ticked conditions into the run and shows the count.
    virtual int CountTaishoJokenNow() = 0;
    // The date dialog filled with preset (yyyymmdd); false unless closed with
    // OK. A date accept refuses (it has said why) keeps the dialog open.
    virtual bool AskDate(const std::string& preset, const std::function<bool(TDateTime)>& accept,
                         TDateTime& date) = 0;
    // The controls a simulation locks (キャンセル stays usable).
    virtual void SetSimulationControlsEnabled(bool enabled) = 0;
    virtual bool OutputTekichu() = 0;  // 的中情報出力
    // The editor's state that the hit information's purchase conditions read.
    virtual TKonyuJokenState KonyuJokenState() = 0;
};

// Why a date cannot be simulated whatever the race data (race data start in
// 1986; nothing is planned beyond next year); empty when it can.
std::string SimulationDateRefusal(TDateTime day);

// The date the simulation's dialog offers (yyyymmdd): the last simulated
// date when it can be simulated, else the latest race day of the race
// database up to today (the first later one when there is none), else today.
std::string SimulationDatePreset(const std::string& simYmd);

// The hit-information file of the day and the index combo's text ("/", "\"
// and control bytes of the text replaced by "_").
std::string TekichuInfoFile(const std::string& appDir, TDateTime day, const std::string& sisuComboText);

// The button シミュレーション. listing is the one the race processing writes
// the hit information into.
void RunAutoHandleSimulation(TAutoHandle& run, TAutoHandleListing& listing, TAutoHandleSimulationView& view);
