#pragma once
// The predicted-odds import window of JRA races (frmYosoOdds); the NAR twin
// is TfrmYosoOddsNV (FormYosoOddsNV.h). Both are views over one TYosoOdds.
#include <QDialog>
#include <memory>

#include "index/ClassYosoOdds.h"
#include "platform/UiServices.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TfrmAlarmDialog;

class TfrmYosoOdds : public QDialog {
    Q_OBJECT
public:
    explicit TfrmYosoOdds(QWidget* owner = nullptr);
    ~TfrmYosoOdds() override;

    TYosoOdds& Logic() { return *logic_; }
    void btnStartClick();
    void btnCancelClick();
    void btnCloseClick();
    void Button1Click();
    TMsgResult ShowModal();

    QPushButton *btnStart, *btnClose, *btnCancel, *Button1;
    QLabel* Label1;
    QPlainTextEdit* memLog;
    QProgressBar* prbReadProgress;
    QLabel *Label3, *txtPostCount;
    QStatusBar* stbStatusBar;
    QLabel* stbPanels[3];
    TfrmAlarmDialog* AlarmDialog;

protected:
    TfrmYosoOdds(QWidget* owner, TOddsSource source);
    // A run pumps events below this call: the window must outlive it.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TYosoOdds> logic_;
};
