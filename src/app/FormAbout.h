#pragma once
// The about box: the program's picture and its version. Created per use,
// shown modally, freed afterwards; it leaves trace lines in the log.
#include <QDialog>

#include "platform/UiServices.h"

class QFrame;
class QLabel;
class QPushButton;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner = nullptr);

    TMsgResult ShowModal();
    void btnOKClick();

    QFrame* pnlPicture;
    QLabel* imgPicture;
    QLabel* lblVersion;
    QPushButton* btnOK;

    // Every way of closing ends here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Trace(const std::string& text);
};
