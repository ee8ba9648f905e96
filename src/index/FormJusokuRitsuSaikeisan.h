#pragma once
// The fill-rate recomputation window ("充足率再計算"), a view over
// TJusokuRitsuSaikeisan; a run ends by closing the window.
#include <QDialog>

#include "index/ClassJusokuRitsuSaikeisan.h"
#include "platform/UiServices.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmJusokuRitsuSaikeisan : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJusokuRitsuSaikeisan(QWidget* owner = nullptr);
    ~TfrmJusokuRitsuSaikeisan() override;

    TJusokuRitsuSaikeisan& Logic() { return logic_; }
    void btnExecuteClick();
    void btnCancelClick();
    void btnCloseClick();
    TMsgResult ShowModal();

    QLabel *lblCaption, *lblMessage;
    QProgressBar* prbBar;
    QPushButton *btnExecute, *btnCancel, *btnClose;

protected:
    // A run pumps events below this call: the window must outlive it.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    TJusokuRitsuSaikeisan logic_;
};
