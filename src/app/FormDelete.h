#pragma once
// The record deletion dialog: the date range, what to delete, the bar and
// the buttons. The checks and statements are UnitDeleteRecord's.
#include <QDialog>
#include <memory>
#include <string>

#include "app/UnitDeleteRecord.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TRightEdit;

class TfrmDelete : public QDialog {
    Q_OBJECT
public:
    // Takes the ticks and boxes from the settings; attaches the statements to
    // the data module's connections.
    explicit TfrmDelete(QWidget* owner = nullptr);
    ~TfrmDelete() override;

    TDeleteInput Input() const;
    int CheckInput();
    void ExecDelete();

    void btnExecuteClick();
    void btnCancelClick();
    void btnCloseClick();

    std::unique_ptr<TRecordDeleter> Deleter;

    QLabel* lblRange;
    TRightEdit *edtYY1, *edtMM1, *edtDD1, *edtYY2, *edtMM2, *edtDD2;
    QGroupBox* grpTarget;
    QCheckBox* chkRace;
    QCheckBox* chkHanro;
    QLabel* lblProgress;
    QProgressBar* prbBar;
    QPushButton* btnExecute;
    QPushButton* btnCancel;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;
    // PermitIntOnly: the six boxes take digits and backspace only.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
