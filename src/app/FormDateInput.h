#pragma once
// The date dialog: year, month and day boxes, optionally a choice of the
// regional racing area.
#include <QDialog>
#include <string>

#include "platform/DateTime.h"
#include "platform/UiServices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmDateInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDateInput(QWidget* owner = nullptr);
    ~TfrmDateInput() override;

    void SetMessage(const std::string& text);
    // "yyyymmdd" fills the three boxes; a text of any other length empties them.
    void SetDate(const std::string& yyyymmdd);
    // Shows the area choice: 門別 for course code "30", else 南関東.
    void ShowJyoCombo(const std::string& jyoCode);
    // The date of the three boxes; only after the answer OK (EConvertError
    // on an invalid date).
    TDateTime GetDate() const;
    // "4" for 南関東, "3" for 門別, "" when no area is chosen.
    std::string GetJyoKubun() const;

    // OK: a valid date answers OK; an invalid one warns and answers Cancel,
    // or, with KeepOpenOnInvalidDate, warns and leaves the dialog open.
    void btnOKClick();
    bool KeepOpenOnInvalidDate = false;

    TMsgResult ShowModal();
    TMsgResult ModalResult() const;

    // A box's number: empty, not a number or negative counts as 0.
    static int BoxNumber(const std::string& text);

    QLabel* lblMessage;
    QLabel* lblHizuke;
    QLineEdit* edtYY;
    QLineEdit* edtMM;
    QLineEdit* edtDD;
    QLabel* lblJyo;
    QComboBox* cmbJyo;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitMessage();
};

extern TfrmDateInput* frmDateInput;
