#pragma once
// What the two link windows share: the modeless stored-data import (mode
// page, log, bars, counters, status panels) and, hidden, the one place that
// serves the link control to the other windows. The work is done by TJVImport
// (ClassJVImport.h) under the window's policy (ClassLinkPolicy.h); this window
// shows it and hands it the choices. TfrmJVLink (FormJVLink.h) and TfrmNVLink
// (FormNVLink.h) add their own services.
//
// Each is created once (at start-up when its control is available, else by
// the first command that needs it); closing only hides it. Do not delete it
// while IsImporting(): the import's loop would return into a freed window.
#include <QWidget>
#include <memory>
#include <string>

#include "import/ClassJVImport.h"
#include "import/ClassLinkPolicy.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;

class TfrmLinkImport : public QWidget, public TJVImportView {
    Q_OBJECT
public:
    ~TfrmLinkImport() override;

    TJVImport& Engine() { return *engine_; }
    bool IsImporting() const { return engine_->IsImporting(); }

    // Handlers.
    void btnExecDownloadClick();
    void btnStopClick();
    void btnCloseClick();
    void rgrShoriKubunClick();

    // Mode page.
    void SetShoriKubun();
    void ShowFromTimes() override;
    int SetSabunPara();
    int SetKobetsuPara();
    int SetSetupPara();
    int ImportSokuhoData();
    TShoriKubun ShoriKubun() const;
    TKobetsuInput KobetsuInput() const;
    TSetupInput SetupInput() const;

    // Services for other windows.
    std::string GetVersionText();
    std::string GetVersion();  // the version property, such as "0490"
    std::string GetErrorText(int code);
    int MakeFukuImage(const std::string& fuku);
    std::string GetSavePath();
    int GetCourseImage(const std::string& jyoCd, uint16_t kyori, TDateTime date, uint16_t trackCd,
                       std::string& picturePath, std::string& explanation);
    // Realtime requests (see TJVImport).
    int RequestSokuhoOdds(const std::string& jyoCd, uint8_t raceNum, TDateTime date);
    int RequestSokuhoInfo(TDateTime date);
    int GetSokuhoRace(TDateTime date);
    int GetSokuhoBataiju(TDateTime date);
    int GetSokuhoKaisai(TDateTime date);

    // Texts as shown, CP932 (for tests and other windows).
    std::string LogText() const;
    std::string StatusText(int panel) const;

    // Controls.
    QTabWidget* pagJVImport;
    QWidget* tabLog;
    QWidget* tabSettei;
    QPlainTextEdit* memLog;
    QProgressBar* barDL;
    QProgressBar* barRead;
    QLabel* txtTotalReadCount;
    QLabel* txtReadingCount;
    QStatusBar* staBar;
    QLabel* staPanels[3];
    QPushButton* btnExecDownload;
    QPushButton* btnClose;
    QPushButton* btnStop;
    QGroupBox* rgrShoriKubun;
    QButtonGroup* grpShoriKubunItems;
    QRadioButton* rdoShoriKubun[3];  // [2] nullptr when the control cannot set up
    QLabel* txtShoriKubun;
    QCheckBox* chkOptionSetup;
    QGroupBox* grpSabun;
    QGroupBox* grpKobetsuSettei;
    QCheckBox* chkKobetsu[KobetsuKindCount];   // by TKobetsuKind
    QLineEdit* edtKobetsuDate[KobetsuKindCount];
    QLineEdit* edtKobetsuTime[KobetsuKindCount];
    QGroupBox* grpSetup;
    QCheckBox* chkSetupRACE;
    QCheckBox* chkSetupDIFF;
    QCheckBox* chkSetupBLOD;
    QCheckBox* chkSetupSLOP;
    QLineEdit* edtSetupFromYY;
    QLineEdit* edtSetupFromMM;

    // TJVImportView
    void LogLine(const std::string& text) override;
    void SetDownloadBar(int maximum, int position) override;
    void SetReadBar(int maximum, int position) override;
    void SetTotalReadCount(const std::string& text) override;
    void SetReadingCount(const std::string& text) override;
    void SetStatusText(int panel, const std::string& text) override;
    void Repaint() override;
    void ShowLogPage() override;
    void SetRunning(bool running) override;
    bool PauseRaceCardTimer() override;
    void ResumeRaceCardTimer() override;
    void BroadcastConfigChange() override;
    void BroadcastDataImport() override;

protected:
    // owner: nullptr takes the main window ("frmMain") when there is one.
    // Creation steps that differ come after this, in the subclass.
    TfrmLinkImport(QWidget* owner, const TLinkImportPolicy& policy);
    void closeEvent(QCloseEvent* event) override;
    // The stored time stamps, the empty log, the mode page's defaults.
    void ShowInitialState();

    std::unique_ptr<TJVImport> engine_;

private:
    void BuildControls();
    void FocusControl(const std::string& name);

    const TLinkImportPolicy& policy_;
};
