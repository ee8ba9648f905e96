#pragma once
// The two-button confirmation whose buttons the caller names and sizes. The
// left button answers Yes, the right one No; closing it otherwise, Cancel.
#include <QDialog>
#include <string>

#include "platform/UiServices.h"

class QLabel;
class QPushButton;

class TfrmKakuninDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKakuninDialog(QWidget* owner = nullptr);
    ~TfrmKakuninDialog() override;

    void SetMessage(const std::string& caption, const std::string& message);
    // The left button starts at the message's left edge; the right one
    // follows 6 pixels after it.
    void SetButtons(const std::string& leftCaption, const std::string& rightCaption, int leftWidth, int rightWidth);
    TMsgResult ShowModal();
    TMsgResult ModalResult() const;

    QLabel* lblMsg1;
    QLabel* lblInfo;
    QPushButton* btnLeft;
    QPushButton* btnRight;

protected:
    void showEvent(QShowEvent* event) override;
};

extern TfrmKakuninDialog* frmKakuninDialog;
