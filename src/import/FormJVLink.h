#pragma once
// The JV-Link window "frmJVLink": the JRA stored-data import and, hidden, the
// one place that serves the JV-Link control to the other windows. What it
// shares with the NV-Link window is TfrmLinkImport (FormLinkImport.h); here
// are the JV-Link services the NAR side does not have.
#include "import/FormLinkImport.h"

class TfrmJVLink : public TfrmLinkImport {
    Q_OBJECT
public:
    // owner: nullptr takes the main window ("frmMain") when there is one.
    explicit TfrmJVLink(QWidget* owner = nullptr);
    ~TfrmJVLink() override;

    // One import slot (see TJVImport).
    int ImportJVData(const std::string& dataSpec, const std::string& fromTime, uint8_t option);

    int PlayRacingViewer(const std::string& jyoCd, uint8_t raceNum, TDateTime date, uint8_t high);
    bool CheckRacingViewer(const std::string& jyoCd, uint8_t raceNum, TDateTime date);
    int CheckJVOpen();
    int GetStatus();
    int GetSokuhoWin5(TDateTime date);
};

// The one instance; its destructor sets it back to nullptr.
extern TfrmJVLink* frmJVLink;
