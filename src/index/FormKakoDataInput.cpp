/*
 * Asks for a start year and month in a modal dialog. The caller sets FirstMonth, calls ShowModal
 * and, on OK, reads FromTime. btnOKClick passes the two texts to CheckKakoStart, and the dialog
 * ends with OK only if that accepts them.
 */
#include "index/FormKakoDataInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/FormModal.h"
#include "app/KeyFilterQt.h"
#include "index/UnitKakoData.h"
#include "platform/TextQt.h"

namespace {
QLabel* NewLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* l = new QLabel(Cp932ToQString(text), parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, w, 22);
    return l;
}
// Limits typing by length and key filter but checks no range: a month of 13 can be typed and
// reaches CheckKakoStart.
QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength, int x, int y, int w) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setGeometry(x, y, w, 24);
    InstallKeyFilter(*e, TKeyFilter::PermitIntOnly);
    return e;
}
}  // namespace

TfrmKakoDataInput::TfrmKakoDataInput(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmKakoDataInput"));
    setWindowTitle(Cp932ToQString("過去データの取得開始年月入力"));
    setFixedSize(300, 130);
    lblMessage = NewLabel(this, "lblMessage", "取得開始年月を入力して下さい", 12, 8, 276);
    edtYear = NewEdit(this, "edtYear", 4, 12, 40, 56);
    lblYear = NewLabel(this, "lblYear", "年", 72, 41, 20);
    edtMonth = NewEdit(this, "edtMonth", 2, 96, 40, 36);
    lblMonth = NewLabel(this, "lblMonth", "月 から取得する", 136, 41, 150);
    btnOK = new QPushButton(Cp932ToQString("取得実行"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(92, 88, 96, 28);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(196, 88, 96, 28);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::Cancel); });
}

TMsgResult TfrmKakoDataInput::ShowModal() { return ModalResultOf(exec()); }

// Refused input leaves the dialog open with the text in place for correction. FirstMonth goes in
// as the caller set it, so it must be filled before the dialog is shown.
void TfrmKakoDataInput::btnOKClick() {
    if (CheckKakoStart(QStringToCp932(edtYear->text()), QStringToCp932(edtMonth->text()), FirstMonth, FromTime))
        EndModal(*this, TMsgResult::OK);
}

void TfrmKakoDataInput::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, parentWidget() ? parentWidget() : FindMainForm());
    // Done at each showing, so typing starts in the year box.
    edtYear->setFocus();
}
