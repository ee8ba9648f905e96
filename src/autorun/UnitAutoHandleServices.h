#pragma once
// What the automatic run needs from outside its engine, each behind a small
// interface: the window (view), the system's power-off, and the operations
// of the race processing, hit judgement, report mails and index checks. The
// engine starts with the defaults below; the window and the program block
// install the real ones.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

class TAutoHandle;

// One row of the window's condition list (rows counted from 1 by position).
struct TAutoHandleJokenRow {
    bool Checked = false;
    std::string Line;  // the condition's comma line
};

// The automatic-operation window as the engine drives it.
class TAutoHandleView {
public:
    virtual ~TAutoHandleView() = default;
    // The entry chosen in the date box; false when none is chosen.
    virtual bool Kaisaibi(TDateTime& date) = 0;
    virtual std::vector<TAutoHandleJokenRow> JokenRows() = 0;
    virtual void ShowTaishoJokenCount(int count) = 0;
    // The three end-limit boxes as typed.
    virtual void ShuryoJokenTexts(std::string& konyu, std::string& plus, std::string& minus) = 0;
    virtual bool TestMode() = 0;
    // timAuto (10 s); the engine's tick is TAutoHandle::timAutoTimer.
    virtual void SetTimerEnabled(bool enabled) = 0;
    // The controls that could change a run's inputs: the date and condition
    // panels, the end-condition group and the buttons a run disables.
    virtual void SetRunControlsEnabled(bool enabled) = 0;
    // The whole window, while the race list is built or matched.
    virtual void SetWindowEnabled(bool enabled) = 0;
    virtual void SetIndicatorVisible(bool visible) = 0;
    // Places lblIndicator in the status bar, hidden.
    virtual void SetupIndicator() = 0;
    // Writes the condition list to AutoHandleJoken.dat, as closing the window does.
    virtual void SaveJokenFile() = 0;
    // Panel 2 of the status bar ("" clears it).
    virtual void ShowStatus(const std::string& /*text*/) {}
};

// A view that shows nothing: date none, no conditions.
class TNullAutoHandleView : public TAutoHandleView {
public:
    bool Kaisaibi(TDateTime&) override { return false; }
    std::vector<TAutoHandleJokenRow> JokenRows() override { return {}; }
    void ShowTaishoJokenCount(int) override {}
    void ShuryoJokenTexts(std::string&, std::string&, std::string&) override {}
    bool TestMode() override { return false; }
    void SetTimerEnabled(bool) override {}
    void SetRunControlsEnabled(bool) override {}
    void SetWindowEnabled(bool) override {}
    void SetIndicatorVisible(bool) override {}
    void SetupIndicator() override {}
    void SaveJokenFile() override {}
};

// The processing of one due race. The default ends the race unprocessed
// (nothing fetched, nothing bought), so a run without it still ends.
class TAutoRaceTask {
public:
    virtual ~TAutoRaceTask() = default;
    virtual void TohyoTask(TAutoHandle& run, size_t index);
};

// Hit judgement and the results mail of one race. The defaults judge
// nothing and mail nothing.
class TAutoHantei {
public:
    virtual ~TAutoHantei() = default;
    virtual int TekichuHantei(TAutoHandle& run, size_t index);
    virtual void SendSeisekiMail(TAutoHandle& run, size_t index);
};

// The report mails: kind 1 end of run, 2 vote, 3 hit judgement, 4 results.
// The default sends nothing.
class TAutoReportMailer {
public:
    virtual ~TAutoReportMailer() = default;
    virtual void SendReportMail(TAutoHandle& run, uint8_t kind, const std::string& label, const std::string& body);
    // The notice of a cancelled (reason 2) or failed (1, 3) vote: the text
    // into the run log, and the mail through the run's SendReportMail when
    // the mail settings ask for it.
    virtual void NotifyTohyoChushi(TAutoHandle& run, uint8_t kind, uint8_t reason, const std::string& reasonText,
                                   uint8_t trackCode, uint8_t kakeshiki, const std::string& courseCode,
                                   uint8_t raceNo);
};

// The index files of the ticked conditions before a start. The defaults
// find nothing missing and no own index in use.
class TAutoSisuCheck {
public:
    virtual ~TAutoSisuCheck() = default;
    // 0, or non-zero after the list of missing files was shown.
    virtual int CheckSisuFiles(TAutoHandle& run);
    virtual bool CheckOwnSisuUsed(TAutoHandle& run);
};

// The system's power-off. The default refuses: only the program block
// installs the real layer.
class TPowerOffLayer {
public:
    virtual ~TPowerOffLayer() = default;
    // 0 when the system accepted the request; otherwise non-zero with the
    // reason in message.
    virtual int PowerOff(std::string& message);
};

TPowerOffLayer& PowerOffLayer();
// Installs a layer (not owned); nullptr restores the refusing default.
void SetPowerOffLayer(TPowerOffLayer* layer);
