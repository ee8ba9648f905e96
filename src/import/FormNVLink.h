#pragma once
// The NV-Link window "frmNVLink": the NAR stored-data import and, hidden, the
// one place that serves the NV-Link control to the other windows. It is the
// JV-Link window's import under the NV-Link policy (ClassLinkPolicy.h): three
// slots, NAR time stamps, the NAR realtime day. The Rakuten calls of the
// voting side are added to this window, as they go through the same control.
//
// Creation failures of the control are not caught here: they reach the code
// that creates the window.
#include "import/FormLinkImport.h"

class TfrmAlarmDialog;

class TfrmNVLink : public TfrmLinkImport {
    Q_OBJECT
public:
    // owner: nullptr takes the main window ("frmMain") when there is one.
    explicit TfrmNVLink(QWidget* owner = nullptr);
    ~TfrmNVLink() override;

    // One import slot (see TJVImport; its steps are the engine's).
    int ImportNVData(const std::string& dataSpec, const std::string& fromTime, uint8_t option);

    // The day fetches only NV-Link has: the entries ("0B15") and the triple
    // umatan ("0B51" into the triple-umatan file).
    int GetSokuhoShussoba(TDateTime date);
    int GetSokuhoTripleUmatan(TDateTime date);

    // Rakuten voting through the regional link (UnitRakutenVote.h).
    int32_t RakutenLogin();
    int32_t RakutenLoginWith(const std::string& id, const std::string& password);
    int32_t RakutenLogout();
    int32_t RakutenBet(const std::string& lines, int32_t& bought, int32_t& count, int32_t& limit,
                       std::string& flags);
    int32_t RakutenBetAuto(const std::string& anshoNo, const std::string& lines, int32_t& bought, int32_t& count,
                           int32_t& limit, std::string& flags);
    int32_t RakutenGetZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count);
    int32_t RakutenNyukin();

    // The notice dialog, destroyed with this window.
    TfrmAlarmDialog* AlarmDialog() const { return alarm_; }

private:
    TfrmAlarmDialog* alarm_ = nullptr;
};

// The one instance; its destructor sets it back to nullptr.
extern TfrmNVLink* frmNVLink;
