/*
 * Builds the about box in code, a framed picture with the version text over it and an OK button,
 * and runs it modally. The constructor, the button and done each leave a trace line tagged with
 * the window title, so the title has to be set before the first Trace.
 */
#include "app/FormAbout.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "app/FormSplash.h"
#include "platform/TextQt.h"

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(Cp932ToQString("バージョン情報"));
    setFixedSize(374, 440);

    pnlPicture = new QFrame(this);
    pnlPicture->setObjectName(QStringLiteral("pnlPicture"));
    pnlPicture->setFrameStyle(QFrame::Box | QFrame::Plain);
    pnlPicture->setLineWidth(1);
    // The one-pixel line on each side leaves 360 by 240 inside, the size given to imgPicture at
    // (1, 1).
    pnlPicture->setGeometry(6, 6, 362, 242);
    // Without this a child frame would not paint the white set as its Window colour.
    pnlPicture->setAutoFillBackground(true);
    QPalette pal = pnlPicture->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    pnlPicture->setPalette(pal);

    imgPicture = new QLabel(pnlPicture);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setGeometry(1, 1, 360, 240);
    imgPicture->setPixmap(QPixmap::fromImage(SplashBitmap()));

    // Created after pnlPicture under the same parent, so it is stacked above the picture it
    // overlaps.
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblVersion->setGeometry(280, 214, 73, 15);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Centred at x 149, with 14 pixels left below the button.
    btnOK->setGeometry((374 - 75) / 2, 440 - 25 - 14, 75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAbout::btnOKClick);

    Trace("生成");
    lblVersion->setText(Cp932ToQString(gConfig ? gConfig->GetVersionText() : std::string()));
    btnOK->setText(Cp932ToQString("OK"));
}

TMsgResult TfrmAbout::ShowModal() { return ModalResultOf(exec()); }

void TfrmAbout::btnOKClick() {
    Trace("「OK」ボタン");
    EndModal(*this, TMsgResult::OK);
}

void TfrmAbout::done(int result) {
    // Logged before the base call, which hides the dialog and emits its finished signals.
    Trace("終了");
    QDialog::done(result);
}

void TfrmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, FindMainForm());
}

void TfrmAbout::Trace(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(QStringToCp932(windowTitle()), text);
}
