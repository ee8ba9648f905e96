/*
 * Shows one check box per racecourse and turns the ticks into a stored choice. The boxes are built
 * once from FukusuJoBoxes(); choice_ then holds ticks, visibility and layout, and the window only
 * mirrors it. Each bulk action copies the boxes into choice_, changes it there and copies it back.
 * One of the two Load methods has to run before the dialog is shown, because they apply the layout
 * that places the buttons.
 */
#include "strategy/FormFukusuJoSentaku.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <string>

#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "platform/TextQt.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/UnitAutoJokenTarget.h"

namespace {
const char* const kCaption = "競馬場　複数選択";
constexpr int kWidth = 400;
constexpr int kButtonsHeight = 44;
}  // namespace

TfrmFukusuJoSentaku::TfrmFukusuJoSentaku(QWidget* owner, TSimulationJokenTripleUmatan* tripleUmatan)
    : QDialog(owner), tripleUmatan_(tripleUmatan) {
    setObjectName(QStringLiteral("frmFukusuJoSentaku"));
    setWindowTitle(Cp932ToQString(kCaption));
    auto group = [this](const char* name, const char* caption) {
        auto* g = new QGroupBox(Cp932ToQString(caption), this);
        g->setObjectName(QLatin1String(name));
        return g;
    };
    grbJRA = group("grbJRA", "中央");
    grbJRA->setGeometry(8, 6, kWidth - 16, 90);
    grbNankan = group("grbNankan", "南関東");
    // Starts at the same place as grbJRA; FromChoice() later moves this group and hides those the
    // layout leaves out.
    grbNankan->setGeometry(8, 6, kWidth - 16, 44);
    grbNotNankan = group("grbNotNankan", "南関東以外の地方");
    grbNotNankan->setGeometry(8, 54, kWidth - 16, 90);
    std::array<int, 3> placed{};
    for (int i = 0; i < FukusuJoCount; ++i) {
        const TFukusuJoBox& b = FukusuJoBoxes()[static_cast<size_t>(i)];
        QGroupBox* parent = b.Group == 0 ? grbJRA : b.Group == 1 ? grbNankan : grbNotNankan;
        // Each group counts its own boxes, so Group must stay within 0 to 2, the size of placed.
        const int k = placed[static_cast<size_t>(b.Group)]++;
        auto* c = new QCheckBox(Cp932ToQString(b.Caption), parent);
        c->setObjectName(QStringLiteral("chkFukusuJo") + QLatin1String(b.Code));
        c->setGeometry(10 + (k % 6) * 62, 20 + (k / 6) * 22, 62, 20);
        chkFukusuJo[static_cast<size_t>(i)] = c;
    }
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::Cancel); });
    FormCreate();
}

// Searches the table by code and returns the box at the same index, or null when no code matches.
QCheckBox* TfrmFukusuJoSentaku::Box(const char* code) const {
    for (int i = 0; i < FukusuJoCount; ++i)
        if (std::string(FukusuJoBoxes()[static_cast<size_t>(i)].Code) == code) return chkFukusuJo[static_cast<size_t>(i)];
    return nullptr;
}

// A provisional height; FromChoice() replaces it with the layout's.
void TfrmFukusuJoSentaku::FormCreate() { setFixedSize(kWidth, 224); }

void TfrmFukusuJoSentaku::ToChoice() {
    for (size_t i = 0; i < chkFukusuJo.size(); ++i) choice_.Checked[i] = chkFukusuJo[i]->isChecked();
}

void TfrmFukusuJoSentaku::FromChoice() {
    for (size_t i = 0; i < chkFukusuJo.size(); ++i) {
        chkFukusuJo[i]->setChecked(choice_.Checked[i]);
        chkFukusuJo[i]->setVisible(choice_.Visible[i]);
    }
    const TFukusuJoLayout& l = choice_.Layout;
    setFixedSize(kWidth, l.Height);
    grbJRA->setVisible(l.JraVisible);
    grbNankan->setVisible(l.NankanVisible);
    grbNankan->move(8, l.NankanTop);
    grbNotNankan->setVisible(l.NotNankanVisible);
    grbNotNankan->setGeometry(8, l.NotNankanTop, kWidth - 16, l.NotNankanHeight);
    // With a width of 400 the buttons span 206 to 295 and 303 to 392, leaving gaps of 8 between
    // them and at the right edge.
    btnOK->setGeometry(kWidth - 194, l.Height - kButtonsHeight + 8, 89, 27);
    btnCancel->setGeometry(kWidth - 97, l.Height - kButtonsHeight + 8, 89, 27);
}

void TfrmFukusuJoSentaku::LoadAutoHandleJo(int32_t area) {
    TAutoJokenTarget* t = AutoJokenTarget();
    // Without an installed target the list is empty and the requested area also stands in for the
    // stored one.
    choice_.LoadAutoHandleJo(area, t ? t->JoList() : std::string(), t ? t->JoArea() : area);
    FromChoice();
}

void TfrmFukusuJoSentaku::LoadTripleUmatanJo() {
    choice_.LoadTripleUmatanJo(tripleUmatan_ ? tripleUmatan_->Rec.JoNo : std::string());
    FromChoice();
}

void TfrmFukusuJoSentaku::StoreCheckedJo() {
    ToChoice();
    choice_.StoreCheckedJo(tripleUmatan_, AutoJokenTarget());
}

int TfrmFukusuJoSentaku::CheckInput() {
    ToChoice();
    return choice_.CheckInput();
}

void TfrmFukusuJoSentaku::UncheckAll() {
    ToChoice();
    choice_.UncheckAll();
    FromChoice();
}

void TfrmFukusuJoSentaku::CheckAllJRA() {
    ToChoice();
    choice_.CheckAllJRA();
    FromChoice();
}

void TfrmFukusuJoSentaku::CheckAllNankan() {
    ToChoice();
    choice_.CheckAllNankan();
    FromChoice();
}

void TfrmFukusuJoSentaku::CheckAllNotNankan() {
    ToChoice();
    choice_.CheckAllNotNankan();
    FromChoice();
}

TMsgResult TfrmFukusuJoSentaku::ShowModal() {
    // Without a parent there is nothing to centre on, so the position is left alone.
    if (parentWidget()) CenterWindow(this, parentWidget());
    return ModalResultOf(exec());
}

void TfrmFukusuJoSentaku::btnOKClick() {
    if (gErrorLog) gErrorLog->AddTagged(kCaption, "「OK」ボタン");
    // Disabled during the check and the store, and enabled again on both ways out. A nonzero check
    // leaves the dialog open with nothing stored.
    btnOK->setEnabled(false);
    {
        // The inner block ends the busy cursor before the dialog closes.
        TBusyCursor busy;
        if (CheckInput() != 0) {
            btnOK->setEnabled(true);
            return;
        }
        StoreCheckedJo();
    }
    btnOK->setEnabled(true);
    EndModal(*this, TMsgResult::OK);
}
