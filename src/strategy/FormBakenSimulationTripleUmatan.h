#pragma once
// The triple-umatan back-test window "frmBakenSimulationTripleUmatan"
// (馬券シミュレーショントリプル馬単): an MDI child holding the conditions of a
// triple-umatan back-test, its racecourses, the result grid
// and the totals. A run checks and copies the controls once into the run
// conditions, locks the window and the main window, and hands them to the
// run (ClassBakenSimulationTripleUmatan.h), which reports back through this window
// as its view. The window cannot be closed while a run goes.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "strategy/ClassBakenSimulationTripleUmatan.h"
#include "strategy/FormBakenSimulationLegs.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class TRichGrid;
class TRightEdit;
class TSimulationJokenTripleUmatan;
class TfraChushutsuJoken;

class TfrmBakenSimulationTripleUmatan : public QWidget,
      public TBakenSimulationTripleUmatanView,
      public BakenSimulationLegsForm::TBakenSimulationLegsControls {
    Q_OBJECT
public:
    static constexpr const char* Caption = "馬券シミュレーショントリプル馬単";

    explicit TfrmBakenSimulationTripleUmatan(QWidget* parent = nullptr);
    ~TfrmBakenSimulationTripleUmatan() override;

    // Answers the main window's settings broadcast; 0.
    Q_INVOKABLE int ReflectConfigChange();
    // True from the lock of a run to its unlock; the main window does not end then.
    Q_INVOKABLE bool IsRunning() const { return running_; }

    // The run, with the day's lists kept as long as the window.
    TBakenSimulationTripleUmatan Simulation;
    // What the window calls between its lock and unlock: Simulation's run.
    using TRunner = std::function<int(const TBakenSimulationTripleUmatanRunJoken&, TBakenSimulationTripleUmatanView&)>;
    TRunner Runner;
    // The run conditions of the last run start (_JokenField).
    TBakenSimulationTripleUmatanRunJoken RunJoken;
    // The condition-file dialogs (tests answer them): false when cancelled.
    std::function<bool(std::string& file)> PickSaveFile, PickOpenFile;

    void LoadLastJoken();
    void SaveLastJoken();
    bool CheckJoken();
    bool CheckDateJoken();
    bool CheckHaibunKingaku();
    bool CheckKitaichiRange();
    void ClearJoken();
    void SetTanshoRitsuKeisanControls();
    void ClearResult();
    void SetControlsEnabled(bool enabled);

    // Handlers.
    void btnSimulateClick();
    void btnSaveJokenClick();
    void btnLoadJokenClick();
    void btnClearJokenClick();
    void btnCloseClick();
    void btnFukusuJoSentakuClick();
    void cboSisuCodeChange();
    void KingakuRadioSelect();
    void edtHaibunKingakuExit() { CheckHaibunKingaku(); }
    void grdSimulationResize() { grdSimulationDrawCell(); }
    void grdSimulationDrawCell();

    // TBakenSimulationTripleUmatanView
    void ProgressSetMax(int max) override;
    void ProgressStep() override;
    bool ProgressCanceled() override;
    void ProgressClose() override;
    void ClearRows() override;
    void AddRow(const TBakenSimulationTripleUmatanRow& row) override;
    void ShowTotals(const TBakenSimulationTripleUmatanTotals& totals) override;

    QPushButton* btnFukusuJoSentaku;
    QCheckBox* chkCarryOverOnly;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToRecord();
    void FromRecord();
    void FillCombos();
    void SetCloseMenuEnabled(bool enabled);
    void Focus(QWidget* w, bool clear = false);
    std::string JokenFolder() const;
    void RunKeibajo();
    std::unique_ptr<TSimulationJokenTripleUmatan> joken_;
    bool running_ = false;
    bool busyCursor_ = false;
    bool pumped_ = false;
    uint64_t lastPump_ = 0;
    bool placed_ = false;
    bool closed_ = false;
};
