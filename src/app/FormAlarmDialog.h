#pragma once
// The notice dialog: two message lines, an OK button whose caption the caller
// chooses, and キャンセル.
#include <QDialog>
#include <string>

#include "platform/UiServices.h"

class QLabel;
class QPushButton;

class TfrmAlarmDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAlarmDialog(QWidget* owner = nullptr);
    ~TfrmAlarmDialog() override;

    void SetMessage(const std::string& caption, const std::string& line1, const std::string& line2,
                    const std::string& okCaption);
    // Shows the dialog modally: OK or Cancel.
    TMsgResult ShowModal();
    TMsgResult ModalResult() const;

    QLabel* lblMsg1;
    QLabel* lblMsg2;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
};

// The instance of the window that uses it, while in use.
extern TfrmAlarmDialog* frmAlarmDialog;
