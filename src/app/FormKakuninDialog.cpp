/*
 * Builds a fixed-size two-button question box, lets the caller replace its caption, message and
 * button texts, and runs it modally. A click ends the dialog through EndModal with Yes or No, and
 * ShowModal turns the exec code back into that answer. SetButtons places both buttons relative to
 * the message label, so it depends on where that label stands.
 */
#include "app/FormKakuninDialog.h"

#include <QLabel>
#include <QPushButton>

#include "app/FormModal.h"
#include "platform/TextQt.h"

TfrmKakuninDialog* frmKakuninDialog = nullptr;

TfrmKakuninDialog::TfrmKakuninDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmKakuninDialog"));
    setWindowTitle(Cp932ToQString("frmKakuninDialog"));
    setFixedSize(314, 128);

    lblMsg1 = new QLabel(this);
    lblMsg1->setObjectName(QStringLiteral("lblMsg1"));
    lblMsg1->move(8, 16);
    lblMsg1->adjustSize();
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->move(16, 34);

    btnLeft = new QPushButton(Cp932ToQString("はい"), this);
    btnLeft->setObjectName(QStringLiteral("btnLeft"));
    btnLeft->setGeometry(88, 92, 105, 25);
    btnRight = new QPushButton(Cp932ToQString("いいえ"), this);
    btnRight->setObjectName(QStringLiteral("btnRight"));
    btnRight->setGeometry(199, 92, 105, 25);
    connect(btnLeft, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::Yes); });
    connect(btnRight, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::No); });
}

TfrmKakuninDialog::~TfrmKakuninDialog() {
    // The global is cleared only when it points at this instance, so destroying another one leaves
    // it alone.
    if (frmKakuninDialog == this) frmKakuninDialog = nullptr;
}

void TfrmKakuninDialog::SetMessage(const std::string& caption, const std::string& message) {
    setWindowTitle(Cp932ToQString(caption));
    lblMsg1->setText(Cp932ToQString(message));
    // The label is in no layout, so it keeps its old size until told otherwise, and a longer
    // message would be cut off.
    lblMsg1->adjustSize();
}

void TfrmKakuninDialog::SetButtons(const std::string& leftCaption, const std::string& rightCaption, int leftWidth,
                                   int rightWidth) {
    btnLeft->setText(Cp932ToQString(leftCaption));
    btnRight->setText(Cp932ToQString(rightCaption));
    btnLeft->setGeometry(lblMsg1->x(), btnLeft->y(), leftWidth, btnLeft->height());
    // With the label at x = 8 and a leftWidth of 100, this button starts at 8 + 100 + 6 = 114.
    btnRight->setGeometry(btnLeft->x() + leftWidth + 6, btnRight->y(), rightWidth, btnRight->height());
}

TMsgResult TfrmKakuninDialog::ShowModal() { return ModalResultOf(exec()); }

TMsgResult TfrmKakuninDialog::ModalResult() const { return ModalResultOf(result()); }

// Centring waits for the show event, so it follows wherever the main window is by then.
void TfrmKakuninDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, FindMainForm());
}
