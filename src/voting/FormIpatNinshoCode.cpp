/*
 * Builds the account dialog in code, fills it from the stored accounts and saves it back when OK
 * is pressed. The constructor creates the widgets and then calls FormCreate, which passes the
 * result of LoadIpatNinshoCode to Fill. On OK, Input collects the fields into one
 * TIpatNinshoInput, CheckIpatNinshoCode judges it and SaveIpatNinshoCode stores it. The dialog
 * closes with OK only if that save returns 0. Text is CP932 in the logic and QString in the
 * widgets, so it is converted in both directions here.
 */
#include "voting/FormIpatNinshoCode.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "app/UnitVotingServices.h"
#include "platform/TextQt.h"
#include "voting/UnitIpatUtility.h"

namespace {

QLabel* NewLabel(QWidget* parent, const char* text, int x, int y, int width) {
    auto* l = new QLabel(Cp932ToQString(text), parent);
    l->setGeometry(x, y, width, 18);
    return l;
}

// A maxLength of 0 leaves Qt's own limit in place, as the name fields need. The limit counts
// QString characters, not CP932 bytes.
QLineEdit* NewEdit(QWidget* parent, const QString& name, int x, int y, int width, int maxLength, bool secret) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, width, 21);
    if (maxLength > 0) e->setMaxLength(maxLength);
    // The PIN is shown as "*"; a secret never appears on the screen.
    if (secret) e->setEchoMode(QLineEdit::Password);
    return e;
}

// Does nothing while no error log exists. The callers pass fixed texts, so no field content goes
// into the log from here.
void Log(const char* text) {
    if (gErrorLog) gErrorLog->AddTagged(IpatNinshoCodeCaption, text);
}

std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }

}  // namespace

// FormCreate has to stay the last call: Fill writes to every edit and radio button, and the UMACA
// pointers have no value until they are created here.
TfrmIpatNinshoCode::TfrmIpatNinshoCode(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmIpatNinshoCode"));
    setWindowTitle(Cp932ToQString(VotingCaption(IpatNinshoCodeCaption)));
    setModal(true);
    resize(600, 330);

    NewLabel(this, "使用するPAT認証コードを選択／入力して下さい", 12, 10, 400);
    // The headings and the edits below them share these x positions, so moving a column means
    // changing one number.
    const int cols[] = {12, 52, 200, 290, 380, 450};
    const char* heads[] = {"使用", "識別名（任意）", "INET-ID", "加入者番号", "暗証番号", "P-ARS番号"};
    for (int i = 0; i < 6; ++i) NewLabel(this, heads[i], cols[i], 36, 140);
    // The six choices exclude one another by their click handlers, so that
    // none may be chosen at all.
    for (int n = 1; n <= 5; ++n) {
        // Rows are 26 apart below the headings at 36: row 1 is at 62 and row 5 at 166, which ends
        // above the card's group box at 200.
        const int y = 36 + 26 * n;
        const QString no = QString::number(n);
        radUse[n] = new QRadioButton(this);
        radUse[n]->setObjectName(QStringLiteral("radUse") + no);
        radUse[n]->setAutoExclusive(false);
        radUse[n]->setGeometry(cols[0] + 8, y, 20, 21);
        edtName[n] = NewEdit(this, QStringLiteral("edtName") + no, cols[1], y, 140, 0, false);
        edtInetID[n] = NewEdit(this, QStringLiteral("edtInetID") + no, cols[2], y, 82, 8, false);
        edtKanyushaNo[n] = NewEdit(this, QStringLiteral("edtKanyushaNo") + no, cols[3], y, 82, 8, false);
        edtAnshoNo[n] = NewEdit(this, QStringLiteral("edtAnshoNo") + no, cols[4], y, 60, 4, true);
        // The P-ARS number is as secret as the PIN.
        edtParsNo[n] = NewEdit(this, QStringLiteral("edtParsNo") + no, cols[5], y, 60, 4, true);
    }

    auto* umaca = new QGroupBox(Cp932ToQString("UMACAスマート"), this);
    umaca->setGeometry(12, 200, 576, 80);
    // This button has another parent than the five IPAT buttons, and Qt's automatic exclusion
    // works only among siblings. Only radUseClick ties the card to the rows.
    radUse[6] = new QRadioButton(umaca);
    radUse[6]->setObjectName(QStringLiteral("radUse6"));
    radUse[6]->setAutoExclusive(false);
    radUse[6]->setGeometry(16, 44, 20, 21);
    NewLabel(umaca, "識別名（任意）", 40, 22, 140);
    NewLabel(umaca, "カード番号", 190, 22, 100);
    NewLabel(umaca, "生年月日", 320, 22, 100);
    NewLabel(umaca, "暗証番号", 420, 22, 100);
    edtUmacaName = NewEdit(umaca, QStringLiteral("edtUmacaName"), 40, 44, 140, 0, false);
    edtUmacaCardNo = NewEdit(umaca, QStringLiteral("edtUmacaCardNo"), 190, 44, 120, 12, false);
    edtUmacaBirthday = NewEdit(umaca, QStringLiteral("edtUmacaBirthday"), 320, 44, 90, 8, false);
    edtUmacaAnshoNo = NewEdit(umaca, QStringLiteral("edtUmacaAnshoNo"), 420, 44, 60, 4, true);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(380, 292, 100, 27);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(488, 292, 100, 27);

    // clicked is emitted for user actions but not for setChecked, so Fill and radUseClick can
    // switch buttons without calling the handler again.
    for (int n = 1; n <= 6; ++n) connect(radUse[n], &QRadioButton::clicked, this, [this, n] { radUseClick(n); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    FormCreate();
}

TfrmIpatNinshoCode::~TfrmIpatNinshoCode() = default;

TMsgResult TfrmIpatNinshoCode::ShowModal() { return ModalResultOf(exec()); }

void TfrmIpatNinshoCode::FormCreate() {
    Log("起動");
    Fill(LoadIpatNinshoCode());
}

// The counterpart of Input: a field added to one has to be added to the other, or it is lost on
// saving.
void TfrmIpatNinshoCode::Fill(const TIpatNinshoInput& in) {
    auto set = [](QLineEdit* e, const std::string& text) { e->setText(Cp932ToQString(text)); };
    for (int n = 1; n <= 5; ++n) {
        const TIpatCode& row = in.Rows[n];
        set(edtName[n], row.Name);
        set(edtInetID[n], row.InetID);
        set(edtKanyushaNo[n], row.KanyushaNo);
        set(edtAnshoNo[n], row.AnshoNo);
        set(edtParsNo[n], row.ParsNo);
    }
    const TIpatCode& card = in.Rows[6];
    set(edtUmacaName, card.Name);
    set(edtUmacaCardNo, card.UmacaCardNo);
    set(edtUmacaBirthday, card.UmacaBirthday);
    set(edtUmacaAnshoNo, card.UmacaAnshoNo);
    // With Checked 0 no button is on. Unchecking works here because automatic exclusion is off.
    for (int n = 1; n <= 6; ++n) radUse[n]->setChecked(n == in.Checked);
}

// Takes the texts as typed, without trimming. Rows[6] receives only the name and the card's own
// fields.
TIpatNinshoInput TfrmIpatNinshoCode::Input() const {
    TIpatNinshoInput in;
    for (int n = 1; n <= 5; ++n) {
        TIpatCode& row = in.Rows[n];
        row.Name = Text(edtName[n]);
        row.InetID = Text(edtInetID[n]);
        row.KanyushaNo = Text(edtKanyushaNo[n]);
        row.AnshoNo = Text(edtAnshoNo[n]);
        row.ParsNo = Text(edtParsNo[n]);
        if (radUse[n]->isChecked()) in.Checked = n;
    }
    TIpatCode& card = in.Rows[6];
    card.Name = Text(edtUmacaName);
    card.UmacaCardNo = Text(edtUmacaCardNo);
    card.UmacaBirthday = Text(edtUmacaBirthday);
    card.UmacaAnshoNo = Text(edtUmacaAnshoNo);
    // Read after the rows, so the card would win if several buttons were on. With none on, Checked
    // keeps its initial value, and btnOKClick takes 0 as no account.
    if (radUse[6]->isChecked()) in.Checked = 6;
    return in;
}

void TfrmIpatNinshoCode::radUseClick(int row) {
    // An IPAT row unchecks the card; the card unchecks every IPAT row. A
    // second click keeps the choice, as a radio button does.
    radUse.at(static_cast<size_t>(row))->setChecked(true);
    // Clicking row 3 while row 5 is on leaves only row 3 on. Since every click ends with one
    // button on, the choice of no account can only come from the loaded data.
    if (row == 6) {
        for (int n = 1; n <= 5; ++n) radUse[n]->setChecked(false);
    } else {
        radUse[6]->setChecked(false);
        for (int n = 1; n <= 5; ++n)
            if (n != row) radUse[n]->setChecked(false);
    }
}

// Finds the edit for a failed check. The row counts only for the IPAT fields, whose arrays end at
// index 5, so row 6 with one of them throws. The card fields ignore the row.
QLineEdit* TfrmIpatNinshoCode::FieldOf(int row, TNinshoField field) const {
    switch (field) {
        case TNinshoField::InetID: return edtInetID.at(static_cast<size_t>(row));
        case TNinshoField::KanyushaNo: return edtKanyushaNo.at(static_cast<size_t>(row));
        case TNinshoField::AnshoNo: return edtAnshoNo.at(static_cast<size_t>(row));
        case TNinshoField::ParsNo: return edtParsNo.at(static_cast<size_t>(row));
        case TNinshoField::UmacaCardNo: return edtUmacaCardNo;
        case TNinshoField::UmacaBirthday: return edtUmacaBirthday;
        case TNinshoField::UmacaAnshoNo: return edtUmacaAnshoNo;
        // No field belongs to the message, so the caller gets nullptr and leaves the focus alone.
        case TNinshoField::None: break;
    }
    return nullptr;
}

void TfrmIpatNinshoCode::btnOKClick() {
    Log("「OK」ボタン");
    const std::string caption = VotingCaption(IpatNinshoCodeCaption);
    // The same copy is checked and saved, so what is stored is exactly what passed the check.
    const TIpatNinshoInput in = Input();
    const TNinshoCheck check = CheckIpatNinshoCode(in);
    if (!check.Passed()) {
        UiServices().MessageBox(check.Message, caption, TMsgIcon::Error, TMsgButtons::OK);
        if (QLineEdit* e = FieldOf(check.Row, check.Field)) e->setFocus();
        return;
    }
    // Asked before saving: any answer but Yes returns to the open dialog with the input kept and
    // nothing stored.
    if (in.Checked == 0 &&
        UiServices().MessageBox("使用する口座が選択されていませんが終了しますか？", caption, TMsgIcon::Question,
                                TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    // A failed save keeps the dialog open, so the input can be corrected or sent again.
    if (SaveIpatNinshoCode(in) != 0) return;
    EndModal(*this, TMsgResult::OK);
}

// Runs for the button only. Escape and the window's close box end the dialog through
// QDialog::reject, without this log entry.
void TfrmIpatNinshoCode::btnCancelClick() {
    Log("「キャンセル」ボタン");
    EndModal(*this, TMsgResult::Cancel);
}

bool ShowIpatNinshoCode() {
    // A local object, destroyed on return and so removed from the main form's children before that
    // form can delete it.
    TfrmIpatNinshoCode dialog(FindMainForm());
    return dialog.ShowModal() == TMsgResult::OK;
}

// Replaces whatever the hook held before.
void InstallVotingDialogs() { IpatUtilityHooks().ShowIpatNinshoCode = ShowIpatNinshoCode; }

// Clears the hook without looking at who set it.
void RemoveVotingDialogs() { IpatUtilityHooks().ShowIpatNinshoCode = nullptr; }
