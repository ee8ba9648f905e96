#pragma once
// "指数データのダウンロード": the index download dialog. TfrmDownload is used
// without the JV-Link control, TfrmDownloadJV (FormDownloadJV.h) with it; both
// are views over one TDownloadSisu, which also runs without them.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "index/ClassDownloadSisu.h"
#include "platform/UiServices.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TfrmDownload : public QDialog {
    Q_OBJECT
public:
    // steps: the engine steps (nullptr: the real ones).
    explicit TfrmDownload(QWidget* owner = nullptr, TDownloadSteps* steps = nullptr);
    ~TfrmDownload() override;

    void SetupDownload(const std::string& sisuCode, uint8_t autoFlag);
    void btnStartClick();
    int32_t GetDownloadResult() const;
    void btnCancelClick();
    void btnCloseClick();
    TMsgResult ShowModal();
    TDownloadSisu& Logic() { return *logic_; }

    QLabel* lblSisuCode;
    QComboBox* cboSisuCode;
    QLabel* lblShoriKubun;
    QComboBox* cboShoriKubun;
    QCheckBox* chkGetSisuAll;
    QCheckBox* chkGetBachu;
    QLabel* Label4;
    QPlainTextEdit* memLog;
    QLabel* Label1;
    QProgressBar* prbReadProgress;
    QLabel* Label3;
    QLabel* txtPostCount;
    QPushButton* btnStart;
    QPushButton* btnCancel;
    QPushButton* btnClose;

protected:
    TfrmDownload(QWidget* owner, bool jv, TDownloadSteps* steps);
    // Every way of closing ends here: the settings are stored, and a
    // running start keeps the dialog open.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void SyncState();
    void SyncProgress();
    std::unique_ptr<TDownloadSisu> logic_;
};
