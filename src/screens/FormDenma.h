#pragma once
// The race card "frmDenma" (出馬表): one MDI child owned by the application,
// held in frmDenma. Its logic is TDenmaPresenter; this window shows the
// presenter's states and hands it the clicks. Broadcast targets are
// Q_INVOKABLE under the main window's names.
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "import/LinkWindowHooks.h"
#include "screens/ClassDenmaAlarm.h"
#include "screens/ClassDenmaCheck.h"
#include "screens/ClassDenmaGrids.h"
#include "screens/ClassDenmaMarks.h"
#include "screens/ClassDenmaOddsGet.h"
#include "screens/ClassDenmaPresenter.h"
#include "screens/UnitDenmaSideGrids.h"
#include "screens/UnitRaceVideo.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class TCoursePicture;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class TRichGrid;
class TfraRaceHeader;
class TDenmaKitaichiTab;

// The realtime requests through the hidden link windows and the index
// download dialogs run hidden; the betting road as the shell installed it
// in DenmaVotingHooks.
TDenmaHooks DefaultDenmaHooks();
// The navigation, IPAT pad and pack-vote calls of every new race card.
TDenmaHooks& DenmaVotingHooks();

class TfrmDenma : public QWidget,
                  public TDenmaView,
                  public TDenmaPages,
                  public TDenmaGridsView,
                  public TDenmaAlarmView,
                  public TRaceChangeReceiver,
                  public TRaceVideoView,
                  public TDenmaCheckView {
    Q_OBJECT
public:
    explicit TfrmDenma(QWidget* owner = nullptr, TDenmaHooks hooks = DefaultDenmaHooks());
    ~TfrmDenma() override;

    // Entry points of the opening windows.
    void SetRaceKeyCount(int32_t count) { presenter_->SetRaceKeyCount(count); }
    void SetRaceKey(int32_t position, const std::string& keibajoCode, const std::string& hassoJikoku,
                    uint8_t raceNo, TDateTime raceDate) {
        presenter_->SetRaceKey(position, keibajoCode, hassoJikoku, raceNo, raceDate);
    }
    void ShowRace(int32_t position);

    // Broadcast targets.
    Q_INVOKABLE void ReloadRace();
    Q_INVOKABLE void ReflectSisuKubunChange();
    Q_INVOKABLE void ReflectConfigChange();

    // Read by the navigation and the pack vote.
    TDenmaPresenter& Presenter() { return *presenter_; }
    TRace& Race() { return presenter_->Race(); }
    int32_t Position() const { return presenter_->Position(); }
    const std::string& SisuCode() const { return presenter_->SisuCode(); }
    int32_t SisuIndex() const { return presenter_->SisuIndex(); }

    void ArrangeControls();
    // The main grid's number columns widened and the grids' rows grown where
    // the installed fonts need more than the layout's sizes (after every
    // step that fills cells).
    void FitGrids();

    // Handlers.
    void btnPriorClick();
    void btnNextClick();
    void btnCloseClick();
    void btnCallFormSeisekiClick();
    void pagDenmaChange();
    void cboSisuCodeChange();
    void timAutoTimer();
    void btnDisplayOddsClick();
    void btnGetSisuClick();
    void cboDenmaCellFilterChange();

    // TDenmaView
    void SetWindowsEnabled(bool enabled) override;
    void SetButtonEnabled(TDenmaButton button, bool enabled) override;
    void SetPriorNextVisible(bool prior, bool next) override;
    void SetChokyoTabVisible(bool visible) override;
    void SetStatusText(int panel, const std::string& text) override;
    void SetCaption(const std::string& caption) override;
    void SetRaceHeaderVisible(bool visible) override;
    TRaceHeaderView* RaceHeader() override;
    void SetRaceHeaderRank(const std::string& rank) override;
    void SetRateLabels(const std::array<TDenmaRateLabel, 7>& labels) override;
    void SetSisuCombo(const TSisuCombo& combo) override;
    std::string SisuComboText() const override;
    uint8_t TanshoRitsuKeisan() const override;
    int CurrentPage() const override;
    void SetDisplayOddsCaption(const std::string& caption) override;
    void StopAutoTimer() override;

    // TDenmaPages
    void ClearRows(int32_t rowCount) override;
    void ResetColumns() override {
        grids_->ResetColumnPositions();
        grids_->RemoveReferenceColumns();
    }
    void AddReferenceColumns() override { grids_->AddReferenceColumns(); }
    void SetSelectedSisu(int32_t kind, const std::string& code, const std::string& text) override;
    void ShowBasicInfo() override { grids_->ShowBasicInfo(); }
    void ShowHoseiNyuryoku() override { grids_->ShowHoseiNyuryoku(); }
    void ShowSisuRank() override { grids_->ShowSisuRank(); }
    void ShowTanshoRitsu() override { grids_->ShowTanshoRitsu(); }
    void ShowRentaiRitsu() override { grids_->ShowRentaiRitsu(); }
    void ShowSisuDataKubun() override { grids_->ShowSisuDataKubun(); }
    void ShowOddsInfo() override { grids_->ShowOddsInfo(); }
    // The past-race cells, then the body weights.
    void ShowSeisekiCells() override;
    void ShowHojoPage() override { grids_->ShowHojoPage(); }
    void ShowChokyoPage() override {
        grids_->ShowChokyoPage();
        sideGrids_->ApplyChokyoAttributes();
    }
    void ShowCommentPage() override;
    // The expected-value page and its optimiser (FormDenmaKitaichi.cpp).
    void ShowKitaichiPage() override;
    void ResetOptimize() override;
    void CreateIndicatorOptionValue1() override;
    void ShowTanshoRitsuKeisanLabel() override;
    void ApplyNaviDefaultHaibun() override;
    TDenmaKitaichiTab& KitaichiTab() { return *kitaichiTab_; }
    void SetupCellFilterCombo() override;

    // TDenmaGridsView
    void SetStatusPanel(int panel, const std::string& text) override { SetStatusText(panel, text); }
    void SetDisplayOddsButton(bool enabled, const std::string& caption) override;
    void SetSisuDataKubunLabel(const std::string& text, int32_t color) override;
    void MarkKitaichiUnfilled() override { presenter_->PageFilled[PageKitaichi] = false; }
    void PumpMessages() override;

    TDenmaGrids& Grids() { return *grids_; }
    // The comment and training grids' attributes and sizing; the comment
    // page's filler applies the attributes after writing the cells.
    TDenmaSideGrids& SideGrids() { return *sideGrids_; }

    // ---- Race video and course picture ----
    void btnRacingViewerClick();
    // Also run by the race list before its JV-Link live fetch.
    void timCheckRVTimer();
    void actRacingViewerExecute();
    // The past race of a right-clicked past-performance cell, and whether
    // its popMarkRace shows mnuRV.
    void SetRacingViewerKey(const _RacingViewerKey& key) { video_->SetRacingViewerKey(key); }
    bool RacingViewerMenuVisible(const std::string& keibajoCode, const std::string& gradeCode,
                                 TDateTime raceDate) const {
        return video_->MenuVisible(keibajoCode, gradeCode, raceDate);
    }
    void ShowStoredCourseImage();
    // In place of the hidden JV-Link window (tests).
    void SetRaceVideoLink(TRaceVideoLink link);
    TDenmaVideo& Video() { return *video_; }
    TCoursePicture& CoursePicture() { return *coursePicture_; }

    // TDenmaView: the video and picture steps of a load.
    void RaceLoadStarting() override;
    void ShowRaceVideoState() override { video_->ShowRaceVideoState(); }
    void CheckRaceVideo() override { video_->CheckRaceVideo(); }
    void ShowCourseImage() override;
    // TRaceVideoView
    void SetVideoButtonEnabled(bool enabled) override;
    void StartVideoTimer() override;
    void StopVideoTimer() override;

    QLabel* imgCourse;
    QTimer* timCheckRV;
    QAction* actRacingViewer;
    // The item of popMarkRace (inserted where that menu is built) and the
    // video pop-up whose only item is the action.
    QAction* mnuRV;
    QMenu* popRacingViewer;

    // Controls.
    QFrame* pnlRaceHeader;
    TfraRaceHeader* fraRaceHeader1;
    QTabWidget* pagDenma;
    QWidget* tabMain;
    QWidget* tabSub;
    QWidget* tabComment;
    QWidget* tabKitaichi;
    QWidget* tabChokyo;
    TRichGrid* grdDenmaMain;
    TRichGrid* grdDenmaHojo;
    TRichGrid* grdDenmaComment;
    TRichGrid* grdDenmaChokyo;
    QWidget* pnlMainTop;
    QComboBox* cboSisuCode;
    QComboBox* cboTanshoRitsuKeisan;
    QFrame* pnlRaceInfo;
    std::array<QLabel*, 7> lblRates;  // lblJusokuRitsu .. lblHatsuBabaJotaiRitsu
    QLabel* lblSisuDataKubun;
    QPushButton* btnPrior;
    QPushButton* btnNext;
    QWidget* pnlBottom;
    QPushButton* btnRacingViewer;
    QPushButton* btnDisplayOdds;
    QPushButton* btnGetSisu;
    QPushButton* btnCallFormSeiseki;
    QPushButton* btnOddsGet;
    QPushButton* btnSokuhoGet;
    QPushButton* btnClose;
    QStatusBar* stbDenma;
    std::array<QLabel*, 4> stbPanels;  // 1..3 used
    QTimer* timAuto;
    QLabel* lblDenmaCellFilter;
    QComboBox* cboDenmaCellFilter;

    std::string StatusText(int panel) const;

    // ---- Deadline alarm and the fetch buttons ----
    // Called by the openers after they filled the race-key list.
    void SetupTimers() { presenter_->SetupTimers(); }
    void MakeAlarmList() { alarm_->MakeAlarmList(presenter_->RaceKeys()); }
    void timAlarmTimer() { alarm_->timAlarmTimer(); }
    void ReflectHassoJikokuChange(const std::string& keibajoCode, uint8_t raceNo, uint8_t hour, uint8_t minute,
                                  TDateTime raceDate) {
        presenter_->ReflectHassoJikokuChange(keibajoCode, raceNo, hour, minute, raceDate);
    }
    // TRaceChangeReceiver: the live data's post-time change.
    void ReflectHassoJikokuChange(const THassoJikokuChange& change) override {
        ReflectHassoJikokuChange(change.JyoCd, change.RaceNum, change.Hour, change.Minute, change.RaceDate);
    }
    TDenmaAlarm& Alarm() { return *alarm_; }
    TDenmaOddsGet& OddsGet() { return *oddsGet_; }
    void btnOddsGetClick();
    void btnOddsGetClickJV();
    void btnOddsGetClickNV();
    void btnSokuhoGetClick();
    void btnSokuhoGetClickJV();
    void btnSokuhoGetClickNV();

    // TDenmaAlarmView
    void SetAlarmTimer(bool enabled, int intervalMs) override;
    bool AlarmTimerActive() const override;
    void SetAutoTimer(bool enabled, int intervalMs) override;
    void SetAlarmLabel(const std::string& text, bool rightEnd) override;
    void SetTimerStatus(const std::string& text) override { SetStatusText(2, text); }

    QTimer* timAlarm;
    QLabel* lblShimekiriAlarm;
    // The mark registrations of the pop-up menus.
    TDenmaMarks& Marks() { return *marks_; }

    // ---- Check marks, voting bar and the hand-over (FormDenmaVoting.cpp) ----
    TDenmaCheck& Check() { return *check_; }
    void btnTohyo1Click();
    void btnTohyo2Click();
    void cboHoshikiChange();
    void cboKakeshikiChange();
    void chkMultiClick();
    void btnUmabanCheckClick();
    void grdDenmaMainRightClickCell(int col, int row);
    void grdDenmaHojoRightClickCell(int col, int row);
    void grdDenmaMainDblClickCell(int col, int row);
    // The results window on one past race of a runner.
    void ShowKakoSeiseki(int row, int index);
    void pmnFixedColShiteiClick();
    void pmnFixedColKaijoClick();
    // The bottom controls of the voting bar for the page and method.
    void ShowVotingBar();
    void ShowWakuChecks() override { check_->ShowWakuChecks(); }
    void RaceLoadFinished() override;
    // TDenmaCheckView
    void SetTohyo2Visible(bool visible) override;
    void SetPackControlsVisible(bool visible) override;
    void SetMultiBox(bool visible, bool checked) override;
    void SetUmabanCheckVisible(bool visible) override;
    void SetTohyoEnabled(bool tohyo1, bool tohyo2) override;
    void SetKakeshikiItems(const std::vector<std::string>& items, int itemIndex) override;
    void SetPackTensu(const std::string& text) override;
    void SetFilterRows(const std::array<bool, 3>& visible, const std::array<std::string, 3>& labels) override;
    TUmabanFilterRow FilterRow(int row) const override;
    void FocusKitaichiFrom(int row) override;
    void FitCheckColumns() override;
    void SelectCell(int col, int row) override;

    QPushButton* btnTohyo1;
    QPushButton* btnTohyo2;
    QComboBox* cboKakeshiki;
    QWidget* pnlTohyo2Kakeshiki;  // btnTohyo2 and cboKakeshiki in one place
    QComboBox* cboHoshiki;
    QCheckBox* chkMulti;
    QLineEdit* edtPackTensu;
    QLabel* lblPackTensu;
    QPushButton* btnUmabanCheck;
    std::array<QLabel*, 3> lblHeikinUma{};
    std::array<QComboBox*, 3> cboTanRenFuku{};
    std::array<QLineEdit*, 3> edtHeikinTekichuRitsuKeisu{};
    std::array<QLineEdit*, 3> edtKitaichiFrom{};  // edtKitaichi1_1 ..
    std::array<QLineEdit*, 3> edtKitaichiTo{};    // edtKitaichi1_2 ..
    std::array<QWidget*, 3> pnlFilterRows{};
    QMenu* popFixedCol;
    QMenu* popMarkHorse;
    QMenu* popMarkKishu;
    QMenu* popMarkRace;
    QMenu* popMarkChokyoshi;
    QMenu* popCurrentMarkRace;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void CreateKitaichiTab();
    QPushButton* Button(TDenmaButton button) const;
    void CreateVotingBar(QLayout* bottom, QLayout* top);
    void SaveVotingBar();

    std::unique_ptr<TDenmaPresenter> presenter_;
    std::unique_ptr<TDenmaGrids> grids_;
    std::unique_ptr<TDenmaVideo> video_;
    std::unique_ptr<TDenmaSideGrids> sideGrids_;
    TCoursePicture* coursePicture_ = nullptr;
    TDenmaKitaichiTab* kitaichiTab_ = nullptr;
    bool created_ = false;
    bool placed_ = false;
    bool closeWanted_ = false;
    bool closed_ = false;
    std::unique_ptr<TDenmaAlarm> alarm_;
    std::unique_ptr<TDenmaOddsGet> oddsGet_;
    std::unique_ptr<TDenmaMarks> marks_;
    std::unique_ptr<TDenmaCheck> check_;
};

extern QPointer<TfrmDenma> frmDenma;

// The race card the race search hands its results to: the open card, or a
// new one added as an MDI child. The program installs it as RaceCardProvider.
class TRaceCardHandOver;
TRaceCardHandOver* OpenRaceCard();
