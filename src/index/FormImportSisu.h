#pragma once
// The external-index import window ("外部指数のインポート"): the source (CSV
// files of the TARGET format or the 馬王Ｚ database), the target correction
// slot, the date range of a 馬王Ｚ import, the log and the count. The imports
// themselves are ClassGaibuSisu's and ClassBao's.
#include <QDialog>
#include <memory>
#include <string>

#include "index/ClassBao.h"
#include "index/ClassDownload.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TRightEdit;

class TfrmImportSisu : public QDialog {
    Q_OBJECT
public:
    // Creates the run's engine and takes the engine's log lines and count.
    explicit TfrmImportSisu(QWidget* owner = nullptr);
    ~TfrmImportSisu() override;

    void InitForm();
    void btnStartClick();
    void btnCancelClick();
    void cboImportFromSisuCodeChange();
    int32_t CheckDateRange();
    // Stores the choices in the settings.
    void FormClose();

    // The engine of this window's runs, and the reader while a 馬王Ｚ import runs.
    std::unique_ptr<TDownload> Download;
    std::unique_ptr<TBao> Bao;
    // The 馬王Ｚ reader's row source for the next run; the program's own when empty.
    std::function<std::unique_ptr<TBaoRowSource>()> MakeRowSource;
    TDateTime FirstDate, LastDate;
    int32_t LastResult = 0;  // result of the last run

    QLabel *lblImportFromSisuCode, *lblImportToSisuCode;
    QComboBox *cboImportFromSisuCode, *cboImportToSisuCode;
    QLabel *lblGSImportHizuke1, *lblGSImportYYYY1, *lblGSImportMM1, *lblGSImportDD1;
    QLabel *lblGSImportHizuke2, *lblGSImportYYYY2, *lblGSImportMM2, *lblGSImportDD2;
    TRightEdit *edtGSImportYYYY1, *edtGSImportMM1, *edtGSImportDD1;
    TRightEdit *edtGSImportYYYY2, *edtGSImportMM2, *edtGSImportDD2;
    QRadioButton *radBaoTokuten, *radBaoTimeSisu;
    QLabel* lblImportSisuFrom;
    QPlainTextEdit* memLog;
    QLabel *lblYomikomizumi, *txtPostCount;
    QLabel* lblYomikomiShori;
    QProgressBar* prbReadProgress;
    QPushButton *btnStart, *btnCancel, *btnClose;

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetRunning(bool running);
    void ApplyLayout(int lift);

    bool running_ = false;
    bool closed_ = false;
    int height_ = 0;
    int memLogTop_ = 0, lblYomikomiShoriTop_ = 0, prbReadProgressTop_ = 0, lblYomikomizumiTop_ = 0,
        txtPostCountTop_ = 0;
};
