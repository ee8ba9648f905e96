#pragma once
// "過去データの取得開始年月入力": the start year and month of the stored
// data-mining records.
#include <QDialog>
#include <string>

#include "platform/UiServices.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmKakoDataInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKakoDataInput(QWidget* owner = nullptr);

    // Set by the caller.
    std::string FirstMonth, SisuCode;
    // Result: "yyyymm" + "01000000".
    std::string FromTime;

    TMsgResult ShowModal();
    // Checks the input (warnings keep the dialog open); OK sets FromTime.
    void btnOKClick();

    QLabel* lblMessage;
    QLineEdit* edtYear;
    QLabel* lblYear;
    QLineEdit* edtMonth;
    QLabel* lblMonth;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
};
