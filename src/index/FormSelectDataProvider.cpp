/*
 * Asks where a product's index data is to come from and stores the answer through TSisu.
 * SetIndexCode must run before ShowModal: it sets the captions, and the code it keeps decides
 * through MakersOwn which provider the second button stands for. The button handlers store "1",
 * "2" or "3", save the configuration and end the dialog. Stored, not the modal result, tells
 * whether a provider was really kept.
 */
#include "index/FormSelectDataProvider.h"

#include <QGroupBox>
#include <QPushButton>

#include "app/ClassConfig.h"
#include "app/FormModal.h"
#include "index/ClassSisu.h"
#include "platform/TextQt.h"

namespace {
QPushButton* NewButton(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* b = new QPushButton(Cp932ToQString(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, 31);
    return b;
}
}  // namespace

TfrmSelectDataProvider::TfrmSelectDataProvider(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSelectDataProvider"));
    setWindowTitle(Cp932ToQString("データ取得先選択"));
    setFixedSize(372, 140);
    grpSelectDataProvider = new QGroupBox(Cp932ToQString("データ取得先を選択してください"), this);
    grpSelectDataProvider->setObjectName(QStringLiteral("grpSelectDataProvider"));
    grpSelectDataProvider->setGeometry(8, 8, 356, 80);
    btnBrenn = NewButton(grpSelectDataProvider, "btnBrenn", "BrennhallWEB", 16, 32, 156);
    btnQV = NewButton(grpSelectDataProvider, "btnQV", "Haldenサイト", 184, 32, 156);
    btnCancel = NewButton(this, "btnCancel", "キャンセル", 268, 100, 96);
    connect(btnBrenn, &QPushButton::clicked, this, [this] { btnBrennClick(); });
    connect(btnQV, &QPushButton::clicked, this, [this] { btnQVClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Looks at the first three characters only, so a longer code that begins with "VMR" counts as VMR.
// A shorter or empty code matches none of the four and is handled as the other family.
bool TfrmSelectDataProvider::MakersOwn() const {
    const std::string product = IndexCode.substr(0, 3);
    return product == "VMR" || product == "VM2" || product == "VM3" || product == "QTP";
}

void TfrmSelectDataProvider::SetIndexCode(const std::string& code) {
    IndexCode = code;
    if (MakersOwn()) {
        setWindowTitle(Cp932ToQString("QV☆Valmor!データ取得先選択"));
        grpSelectDataProvider->setTitle(Cp932ToQString("QV☆Valmor!のデータ取得先を選択してください"));
        btnQV->setText(Cp932ToQString("Haldenサイト"));
    } else {
        setWindowTitle(Cp932ToQString("BrennQLL指数データ取得先選択"));
        grpSelectDataProvider->setTitle(Cp932ToQString("BrennQLL指数のデータ取得先を選択してください"));
        btnQV->setText(Cp932ToQString("Dunmoreサイト"));
    }
}

TMsgResult TfrmSelectDataProvider::ShowModal() { return ModalResultOf(exec()); }

// Works without the global TSisu too: a local one then takes the call. Stored holds the answer of
// the latest call.
void TfrmSelectDataProvider::Store(const std::string& provider) {
    TSisu local;
    Stored = (gSisu ? *gSisu : local).SetDataProvider(IndexCode, provider);
}

// One button serves two providers: "2" for the maker's four products, "3" for the rest. The dialog
// ends with OK even when nothing could be stored, so callers have to ask WasCancelled.
void TfrmSelectDataProvider::btnQVClick() {
    Store(MakersOwn() ? "2" : "3");
    if (Stored) gConfig->Save();
    EndModal(*this, TMsgResult::OK);
}

void TfrmSelectDataProvider::btnBrennClick() {
    // Without an index code nothing is stored or saved, and WasCancelled stays true although the
    // dialog ends with OK.
    if (!IndexCode.empty()) {
        Store("1");
        gConfig->NinshoBrenn = true;
        gConfig->Save();
    }
    EndModal(*this, TMsgResult::OK);
}

void TfrmSelectDataProvider::btnCancelClick() { EndModal(*this, TMsgResult::Cancel); }

void TfrmSelectDataProvider::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, FindMainForm());
}
