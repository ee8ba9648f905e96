#pragma once
// The backup dialog: the backup folder, the bar, start, cancel and close.
// The work is TBackUp's (UnitBackUp.h).
#include <QDialog>
#include <string>

#include "app/UnitBackUp.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TfrmBackUp : public QDialog {
    Q_OBJECT
public:
    // Reads the file sizes and the backup folder setting.
    explicit TfrmBackUp(QWidget* owner = nullptr);
    ~TfrmBackUp() override;

    void GetDbFileSizes();
    void ShowCopyProgress(int n);
    int CheckBackUpTarget(const std::string& folder) { return BackUp.CheckBackUpTarget(folder); }

    void edtBackUpDirExit();
    void btnRefClick();
    void btnStartClick();
    void btnCancelClick() { BackUp.Canceled = true; }
    void timProgressKanriTimer();

    TBackUp BackUp;

    QLabel* lblBackUpDir;
    QLineEdit* edtBackUpDir;
    QPushButton* btnRef;
    QLabel* lblProgress;
    QProgressBar* prbProgress;
    QPushButton* btnStart;
    QPushButton* btnCancel;
    QPushButton* btnClose;
    QTimer* timProgressKanri;

protected:
    void showEvent(QShowEvent* event) override;
};
