/*
 * Lays out a fixed-size notice with two text lines and two buttons, and returns the user's choice
 * as a TMsgResult. A caller fills in the texts with SetMessage, then calls ShowModal; both buttons
 * close through EndModal, and ModalResult can read the outcome again afterwards.
 */
#include "app/FormAlarmDialog.h"

#include <QLabel>
#include <QPushButton>

#include "app/FormModal.h"
#include "platform/TextQt.h"

TfrmAlarmDialog* frmAlarmDialog = nullptr;

TfrmAlarmDialog::TfrmAlarmDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAlarmDialog"));
    // A placeholder title and the "OK" caption below stay until SetMessage replaces them.
    setWindowTitle(Cp932ToQString("frmAlarmDialog"));
    setFixedSize(346, 128);

    // 12 pixels high at 96 dpi; a little more so that the glyphs of the
    // desktop's font are not cut.
    lblMsg1 = new QLabel(this);
    lblMsg1->setObjectName(QStringLiteral("lblMsg1"));
    lblMsg1->setGeometry(16, 16, 320, 18);
    lblMsg2 = new QLabel(this);
    lblMsg2->setObjectName(QStringLiteral("lblMsg2"));
    lblMsg2->setGeometry(16, 36, 320, 18);

    btnOK = new QPushButton(Cp932ToQString("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(76, 92, 105, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(196, 92, 105, 25);
    connect(btnOK, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::OK); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::Cancel); });
}

TfrmAlarmDialog::~TfrmAlarmDialog() {
    // Cleared only when it points at this instance, so destroying another dialog leaves the shared
    // pointer alone, and it does not dangle once its own dialog is gone.
    if (frmAlarmDialog == this) frmAlarmDialog = nullptr;
}

void TfrmAlarmDialog::SetMessage(const std::string& caption, const std::string& line1, const std::string& line2,
                                 const std::string& okCaption) {
    setWindowTitle(Cp932ToQString(caption));
    lblMsg1->setText(Cp932ToQString(line1));
    lblMsg2->setText(Cp932ToQString(line2));
    btnOK->setText(Cp932ToQString(okCaption));
}

TMsgResult TfrmAlarmDialog::ShowModal() { return ModalResultOf(exec()); }

TMsgResult TfrmAlarmDialog::ModalResult() const { return ModalResultOf(result()); }

void TfrmAlarmDialog::showEvent(QShowEvent* event) {
    // Centring is repeated at each show, so a reused dialog follows the main window.
    QDialog::showEvent(event);
    CenterWindow(this, FindMainForm());
}
