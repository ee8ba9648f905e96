#pragma once
// The automatic-operation window "frmAutoHandle" (自動運転): the race day, the
// condition list with its working file, the condition editor, the end
// conditions, the run log, and the buttons that start a run or a past-day
// simulation. The list's rules (UnitAutoHandleJokenList) and the editor's
// storing (UnitAutoHandleEditor) are logic of their own; the handlers here
// move values between them and the controls. The window is the run's view
// and receives the run-log lines of the realtime requests.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleListing.h"
#include "autorun/UnitAutoHandleEditor.h"
#include "autorun/UnitAutoHandleJokenList.h"
#include "autorun/ClassAutoHandleHantei.h"
#include "autorun/ClassAutoHandleRaceTask.h"
#include "autorun/UnitAutoHandleSimulation.h"
#include "import/LinkWindowHooks.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStatusBar;
class QTimer;
class TAutoHandleConfig;
class TAutoHandleJoken;
class TAutoHandleReportMailer;
class TAutoHandleSisu;
class TRichGrid;
class TRightEdit;
class TTohyoKaime;
class TfraChushutsuJoken;
class TfrmBakenSimulationSetting;
class TfrmFukusuJoSentaku;

class TfrmAutoHandle : public QWidget,
                       public TAutoHandleView,
                       public TScreenLogReceiver,
                       public TScreenLogSink,
                       public TAutoHandleSimulationView {
    Q_OBJECT
public:
    static constexpr const char* Caption = "自動運転";

    explicit TfrmAutoHandle(QWidget* parent = nullptr);
    ~TfrmAutoHandle() override;

    // The run of this window.
    TAutoHandle& Run() { return *run_; }
    TAutoHandleListing& Listing() { return raceTask_->Listing; }
    TAutoHandleReportMailer& Mailer() { return *mailer_; }
    TAutoHandleJokenList& JokenList() { return *list_; }

    // True while a run or a simulation is under way; the window and the
    // main window do not close then.
    Q_INVOKABLE bool IsRunning() const;
    // The settings broadcast and the steps after a deletion.
    Q_INVOKABLE void RefreshJokenList();

    // ---- the window's steps ----
    int SetKaisaibiCombo();
    void SetListColWidths();
    void CountTaishoJoken();
    void SetJokenRow(const std::string& line, int row);
    void LoadJokenFile();
    void SaveJokenFile() override;
    void ShowShuryoJoken();
    void ReflectTanshoRitsuKeisan();

    // ---- the editor's steps ----
    void SetupCombos();
    int StoreJoken();
    void LoadJokenToEditor(const std::string& line);
    void ClearJokenEditor();
    int CheckKakeshikiHoshiki(int flag);
    int CheckTaishoBaInput();
    void SetKyoriRange(bool on);
    void SetTosuRange(bool on);
    void SetJusokuRitsuRange(bool on);
    void SetHatsuSyussoRitsuRange(bool on);
    void SetYasumiakeRitsuRange(bool on);
    void SetHatsuTrackRitsuRange(bool on);
    void SetHatsuKyoriRitsuRange(bool on);
    void SetHatsuCourseRitsuRange(bool on);
    void SetHatsuBabaJotaiRitsuRange(bool on);
    void ReflectSisuRitsuLabels();
    // The editor's controls as one snapshot, and back.
    TAutoHandleEditorValues EditorValues() const;
    void SetEditorValues(const TAutoHandleEditorValues& v);

    // ---- handlers ----
    void btnStartClick();
    void btnCancelClick();
    void btnCloseClick();
    void btnAutoHandleOptionClick();
    void btnSimulationClick();
    void btnDeleteClick();
    void btnNewClick();
    void btnUpdateClick();
    void btnClearClick();
    void btnFukusuJoSentakuClick();
    void btnHideJokenAreaClick();
    void btnSettingClick();
    void btnSaveJokenClick();
    void btnLoadJokenClick();
    void btnLoadSimulationJokenClick();
    void btnDownClick();
    void btnUpClick();
    int GetDefaultPatIndex() const;
    void rgrHoshikiClick();
    void cboKaisaibiChange();
    void cboTohyoAreaChange();
    void cboSisuCodeChange();
    void KingakuRadioSelect();
    void chkKyoriRangeClick();
    void chkTosuRangeClick();
    void chkJusokuRitsuRangeClick();
    void chkHatsuSyussoRitsuRangeClick();
    void chkYasumiakeRitsuRangeClick();
    void chkHatsuTrackRitsuRangeClick();
    void chkHatsuKyoriRitsuRangeClick();
    void chkHatsuCourseRitsuRangeClick();
    void chkHatsuBabaJotaiRitsuRangeClick();
    void grdListSelectionChanged(int aLeft, int aTop, int aRight, int aBottom);
    void grdListClickSort();
    void grdListCheckBoxClick(int col, int row, bool state);
    bool grdListCanEditCell(int col, int row) const;
    TCellAlign grdListGetAlignment(int col, int row) const;
    void timAutoTimer();

    // ---- the run's view ----
    bool Kaisaibi(TDateTime& date) override;
    std::vector<TAutoHandleJokenRow> JokenRows() override;
    void ShowTaishoJokenCount(int count) override;
    void ShuryoJokenTexts(std::string& konyu, std::string& plus, std::string& minus) override;
    bool TestMode() override;
    void SetTimerEnabled(bool enabled) override;
    void SetRunControlsEnabled(bool enabled) override;
    void SetWindowEnabled(bool enabled) override;
    void SetIndicatorVisible(bool visible) override;
    void SetupIndicator() override;
    void ShowStatus(const std::string& text) override;
    // TScreenLogReceiver: a line of the run log.
    void AddScreenLog(const std::string& text, uint8_t blankLines, bool timed, bool indented) override;
    // TScreenLogSink: the memo follows the run log.
    void LineAdded(const std::string& line) override;
    void LastLineReplaced(const std::string& line) override;
    // TAutoHandleSimulationView
    int CountTaishoJokenNow() override;
    bool AskDate(const std::string& preset, const std::function<bool(TDateTime)>& accept, TDateTime& date) override;
    void SetSimulationControlsEnabled(bool enabled) override;
    bool OutputTekichu() override;
    TKonyuJokenState KonyuJokenState() override;

    // The file dialogs of the condition files (save or open) as configured;
    // true with the chosen file. Tests answer in place of the dialog.
    struct TJokenFileDialog {
        bool Save = false;
        std::string Filter, DefaultSuffix, InitialDir;
    };
    std::function<bool(const TJokenFileDialog&, std::string& fileName)> ExecFileDialog;
    TJokenFileDialog JokenFileDialog(bool save) const;
    TJokenFileDialog SimulationJokenFileDialog() const;
    // The simulation's date question; empty: the date dialog. A date it
    // gives that the simulation refuses ends the question.
    std::function<bool(const std::string& preset, TDateTime& date)> DateAsker;

    // Fields.
    std::string JokenFile;
    std::array<TDateTime, 3> KaisaiDays{};
    int KaisaiDayCount = 0;
    bool RaceDataExists = false;
    int SelectedRow = 1;
    bool ClosedFlag = false;
    std::vector<std::string> JoCodes;
    TAutoHandleEditorCodes Codes;

    // ---- controls ----
    QWidget* pnlDate;
    QComboBox* cboKaisaibi;
    QCheckBox* chkTestMode;
    QPushButton* btnHideJokenArea;
    // The editor inside the scroll area that lets it give way on a small screen.
    QScrollArea* scrJoken;
    QFrame* pnlJoken;
    // レース抽出条件
    QGroupBox* grpRaceJoken;
    QComboBox *cboTohyoArea, *cboJomei, *cboTrack, *cboShubetsu, *cboJoken, *cboJuryo;
    QPushButton* btnFukusuJoSentaku;
    std::array<QCheckBox*, 4> chkBabaJotai{};
    TRightEdit *edtRaceNo1, *edtRaceNo2;
    struct TRangeRow {
        QLabel* Caption = nullptr;
        TRightEdit* Edit1 = nullptr;
        QLabel* Label1 = nullptr;
        TRightEdit* Edit2 = nullptr;
        QLabel* Label2 = nullptr;
        QCheckBox* Range = nullptr;
    };
    // 0 distance, 1 runners, 2-8 the seven rates.
    std::array<TRangeRow, 9> RangeRows;
    // 買い目抽出条件
    QGroupBox* grpKaimeJoken;
    QComboBox* cboKakeshiki;
    TfraChushutsuJoken* fraAutoJoken;
    // 金額配分
    QGroupBox* grpKingakuHaibun;
    QRadioButton *radHaibunKinto, *radHaibunTekichuRitsu, *radHaibunHaraimodoshi;
    QLabel* lblHaibunKingaku;
    TRightEdit* edtHaibunKingaku;
    // 対象指数
    QGroupBox* grpSisuCode;
    QComboBox* cboSisuCode;
    QGroupBox* rgrOddsKubun;
    QButtonGroup* OddsKubun;
    QGroupBox* rgrTekichuRitsuChoseiOption;
    QButtonGroup* TekichuRitsuChoseiOption;
    TRightEdit *edtTekichuRitsuGensanKeisu, *edtTekichuRitsuChoseiKeisu;
    QCheckBox* chkHoseiNyuryoku;
    QGroupBox* grpTanshoRitsuKeisan;
    QComboBox* cboTanshoRitsuKeisan;
    QLabel* lblTanshoRitsuKeisan;
    // 金額条件
    QGroupBox* grpKingakuJoken;
    TRightEdit* edtJogenKingaku;
    QRadioButton *radJogenKingakuKubun0, *radJogenKingakuKubun1;
    // 投票 口座
    QGroupBox* grpPatNo;
    QComboBox* cboPatNo;
    QLabel* lblBankAccount;
    // 馬券構成区分
    QGroupBox* rgrHoshiki;
    QButtonGroup* Hoshiki;
    QPushButton* btnSetting;
    QPushButton *btnNew, *btnUpdate, *btnClear;
    // List
    QWidget* pnlMain;
    TRichGrid* grdList;
    static constexpr int ListRowsShown = 3;  // condition rows the list keeps in view
    QLineEdit* txtTaishoJokenCount;
    QCheckBox* chkOutputTekichu;
    QPushButton *btnUp, *btnDown, *btnDelete;
    // End conditions and log
    QGroupBox* pnlShuryoJoken;
    TRightEdit *edtKonyuKingakuJogen, *edtShushiPlus, *edtShushiMinus;
    QPlainTextEdit* memLog;
    QStatusBar* stbStatusBar;
    // The bar's panels 0-2; panel 2 shows the race under way.
    std::array<QLabel*, 3> StatusPanels{};
    static constexpr int StatusPanel1Width = 130;
    QLabel* lblIndicator;
    QLabel* lblIndicatorOptionValue1;
    // Bottom bar
    QPushButton *btnStart, *btnAutoHandleOption, *btnSimulation, *btnCancel, *btnClose, *btnSaveJoken,
        *btnLoadJoken, *btnLoadSimulationJoken;
    QTimer* timAuto;
    TfrmBakenSimulationSetting* frmBakenSimulationSetting = nullptr;
    TfrmFukusuJoSentaku* frmFukusuJoSentaku = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void BuildControls();
    void Focus(const TEditorFailure& failure);
    void SetRange(int row, bool on);
    // The list's current row (0 with none).
    int CurrentRow() const;
    void SelectRow(int row);
    bool RefuseWhileRunning();

    std::unique_ptr<TAutoHandleConfig> config_;
    std::unique_ptr<TAutoHandleJoken> joken_;
    std::unique_ptr<TAutoHandle> run_;
    std::unique_ptr<TAutoHandleReportMailer> mailer_;
    std::unique_ptr<TAutoHandleSisu> sisuCheck_;
    std::unique_ptr<TAutoHandleRaceTask> raceTask_;
    std::unique_ptr<TAutoHandleHantei> hantei_;
    std::unique_ptr<TAutoHandleJokenList> list_;
    bool simulating_ = false;
    bool placed_ = false;
    bool loadingEditor_ = false;
};
