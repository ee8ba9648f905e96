/*
 * Lets the user enter the ID and password for one of three services. SetEntryKind selects the
 * service and fills the fields, then ShowModal runs the dialog. The register button checks the
 * lengths, stores the account through StoreAccount and only then updates gConfig and closes with
 * OK. EntryKind links these steps: it decides the texts, the minimum password length and the
 * settings that are written.
 */
#include "index/FormEntryID.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "app/jString.h"
#include "platform/TextQt.h"

namespace {

const char* const kCaption = "認証ID登録";

// maxLength limits what can be typed, 80 characters for the ID and 12 for the password; the lower
// limits are checked in btnTorokuClick.
QLineEdit* NewEdit(QWidget* parent, const char* name, int y, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(112, y, 200, 21);
    e->setMaxLength(maxLength);
    // Account values are typed in half-width characters.
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    return e;
}

void Warn(const char* text) { UiServices().MessageBox(text, kCaption, TMsgIcon::Warning, TMsgButtons::OK); }

}  // namespace

TfrmEntryID::TfrmEntryID(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmEntryID"));
    setWindowTitle(Cp932ToQString(kCaption));
    setFixedSize(344, 150);

    grpID = new QGroupBox(Cp932ToQString("IDの登録"), this);
    grpID->setObjectName(QStringLiteral("grpID"));
    grpID->setGeometry(8, 8, 328, 92);
    lblID = new QLabel(Cp932ToQString("ID："), grpID);
    lblID->setObjectName(QStringLiteral("lblID"));
    lblID->setGeometry(8, 28, 100, 18);
    lblID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtID = NewEdit(grpID, "edtID", 26, 80);
    Label4 = new QLabel(Cp932ToQString("パスワード："), grpID);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(8, 58, 100, 18);
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtPass = NewEdit(grpID, "edtPass", 56, 12);
    edtPass->setEchoMode(QLineEdit::Password);

    btnToroku = new QPushButton(Cp932ToQString("登録"), this);
    btnToroku->setObjectName(QStringLiteral("btnToroku"));
    btnToroku->setGeometry(150, 112, 89, 27);
    // As the default button it also answers the Enter key in either field.
    btnToroku->setDefault(true);
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(247, 112, 89, 27);
    connect(btnToroku, &QPushButton::clicked, this, [this] { btnTorokuClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::Cancel); });
}

void TfrmEntryID::SetEntryKind(uint8_t kind) {
    // gConfig must exist before this call. The table keeps pointers to its strings, which are read
    // before the method returns.
    const TConfig& c = *gConfig;
    struct TKindText {
        const char* Group;
        const char* Label;
        const std::string* Id;
        const std::string* Pass;  // nullptr: the password is entered again
    };
    const TKindText texts[] = {
        {"BrennhallWEB IDの登録", "ID：", &c.BrennID, &c.BrennPass},
        {"Corvane-IDの登録", "メールアドレス：", &c.CorvaneID, nullptr},
        {"DunmoreIDの登録", "ID：", &c.DunmoreID, &c.DunmorePass},
    };
    EntryKind = kind;
    // Valid kinds are 1 to 3; 0 or 4, for example, sets badKind_. The return below keeps such a
    // kind from indexing the table, and ShowModal then answers Cancel without opening.
    badKind_ = kind < 1 || kind > 3;
    if (badKind_) {
        UiServices().MessageBox("登録ID処理区分の指定が不正", kCaption, TMsgIcon::Error, TMsgButtons::OK);
        return;
    }
    // Kinds count from 1 and the table from 0: kind 2 takes texts[1], whose Pass is nullptr, so
    // the password field starts empty.
    const TKindText& t = texts[kind - 1];
    grpID->setTitle(Cp932ToQString(t.Group));
    lblID->setText(Cp932ToQString(t.Label));
    edtID->setText(Cp932ToQString(*t.Id));
    edtPass->setText(t.Pass ? Cp932ToQString(*t.Pass) : QString());
}

TMsgResult TfrmEntryID::ShowModal() {
    if (badKind_) return TMsgResult::Cancel;
    return ModalResultOf(exec());
}

void TfrmEntryID::btnTorokuClick() {
    const std::string id = QStringToCp932(edtID->text());
    const std::string pass = QStringToCp932(edtPass->text());
    if (JLength(id) < 4) {
        Warn("IDの桁数が不正です");
        edtID->setFocus();
        return;
    }
    // Kind 2 needs at least 6, the others 4: a password of length 5 is refused for kind 2 and
    // accepted for kinds 1 and 3.
    if (JLength(pass) < (EntryKind == 2 ? 6 : 4)) {
        Warn("パスワードの桁数が不正です");
        edtPass->setFocus();
        return;
    }
    // Storing comes first. If it fails, gConfig keeps its old values and the dialog stays open
    // with the input for another try.
    if (StoreAccount() != 0) return;
    TConfig& c = *gConfig;
    switch (EntryKind) {
        case 1: c.BrennID = id, c.BrennPass = pass; break;
        case 2: c.CorvaneID = id, c.CorvanePass = pass; break;
        // Stands for kind 3, since ShowModal does not open the dialog for a kind outside 1 to 3.
        default: c.DunmoreID = id, c.DunmorePass = pass; break;
    }
    c.Save();
    EndModal(*this, TMsgResult::OK);
}

// Turns an exception from the store into a log entry and -900, so the click handler needs only a
// test for 0.
int32_t TfrmEntryID::StoreAccount() {
    TBusyCursor busy;
    try {
        gConfig->SaveServiceAccount(EntryKind, QStringToCp932(edtID->text()), QStringToCp932(edtPass->text()));
        return 0;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "認証ID登録 - 認証IDレジストリ登録", e.what(), "");
        return -900;
    }
}

void TfrmEntryID::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, FindMainForm());
}
