#pragma once
// The WIN5 back-test window "frmBakenSimulationWin5" (馬券シミュレーションWIN5):
// an MDI child holding the conditions of a WIN5 back-test, the result grid
// and the totals. A run checks and copies the controls once into the run
// conditions, locks the window and the main window, and hands them to the
// run (ClassBakenSimulationWin5.h), which reports back through this window
// as its view. The window cannot be closed while a run goes.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "strategy/ClassBakenSimulationWin5.h"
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
class TSimulationJokenWin5;
class TfraChushutsuJoken;

class TfrmBakenSimulationWin5 : public QWidget,
      public TBakenSimulationWin5View,
      public BakenSimulationLegsForm::TBakenSimulationLegsControls {
    Q_OBJECT
public:
    static constexpr const char* Caption = "馬券シミュレーションWIN5";

    explicit TfrmBakenSimulationWin5(QWidget* parent = nullptr);
    ~TfrmBakenSimulationWin5() override;

    // Answers the main window's settings broadcast; 0.
    Q_INVOKABLE int ReflectConfigChange();
    // True from the lock of a run to its unlock; the main window does not end then.
    Q_INVOKABLE bool IsRunning() const { return running_; }

    // The run, with the day's lists kept as long as the window.
    TBakenSimulationWin5 Simulation;
    // What the window calls between its lock and unlock: Simulation's run.
    using TRunner = std::function<int(const TBakenSimulationWin5RunJoken&, TBakenSimulationWin5View&)>;
    TRunner Runner;
    // The run conditions of the last run start (_JokenField).
    TBakenSimulationWin5RunJoken RunJoken;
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
    void cboSisuCodeChange();
    void KingakuRadioSelect();
    void edtHaibunKingakuExit() { CheckHaibunKingaku(); }
    void grdSimulationResize() { grdSimulationDrawCell(); }
    void grdSimulationDrawCell();

    // TBakenSimulationWin5View
    void ProgressSetMax(int max) override;
    void ProgressStep() override;
    bool ProgressCanceled() override;
    void ProgressClose() override;
    void ClearRows() override;
    void AddRow(const TBakenSimulationWin5Row& row) override;
    void ShowTotals(const TBakenSimulationWin5Totals& totals) override;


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
    std::unique_ptr<TSimulationJokenWin5> joken_;
    bool running_ = false;
    bool busyCursor_ = false;
    bool pumped_ = false;
    uint64_t lastPump_ = 0;
    bool placed_ = false;
    bool closed_ = false;
};
