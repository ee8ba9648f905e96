/*
 * Builds a fixed-layout dialog from seven near-identical control groups and carries their contents
 * to and from a TTaishoBaSetting as text. NewGroup creates a group's widgets, Read and Write
 * convert one group, and Values and SetValues do so for the whole dialog. OK runs
 * CheckAndStoreJoken, which passes Values() to StoreTaishoBa; an error goes through Fail, which
 * shows the warning and leaves the dialog open. Call SetKakeshikiHoshiki before showing the
 * dialog: it picks the visible tab and sets the two codes that OK passes on, which are otherwise
 * both 0.
 */
#include "strategy/FormBakenSimulationSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <exception>
#include <string>

#include "app/FormModal.h"
#include "app/KeyFilterQt.h"
#include "app/RightEditQt.h"
#include "platform/TextQt.h"
#include "strategy/UnitAutoJokenTarget.h"

namespace {

constexpr int kGroupWidth = 520;
// Room for four rows 26 apart, at y = 20, 46, 72 and 98; the last one ends at 98 + 21 = 119. A
// group without the fourth row gets 124 - 26 = 98, and its third row ends at 93.
constexpr int kGroupHeight = 124;

// Object names of one group's controls, in the order of TGroup.
struct TNames {
    // Filled by position from brace lists, so a new name must be added at the same place in each
    // list. A null EvFrom means the group has no 単勝期待値 row, and EvTo is then not looked at.
    const char *RankFrom, *RankTo, *Kubun, *RitsuFrom, *RitsuTo, *Heikin, *KeisuFrom, *KeisuTo, *EvFrom, *EvTo;
};

// The parent owns the label, so NewGroup can ignore the returned pointer.
QLabel* Label(QWidget* parent, const char* text, int x, int y, int w) {
    auto* l = new QLabel(Cp932ToQString(text), parent);
    l->setGeometry(x, y, w, 21);
    return l;
}

// A rank takes at most two characters, so 99 is the highest; the other fields take five, enough
// for 12.34 or 100.0. The key filter only limits what is typed: whether From and To make sense
// together is left to the checks run on the stored text.
TRightEdit* Edit(QWidget* parent, const char* name, int x, int y, bool rank) {
    auto* e = new TRightEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, 48, 21);
    e->setMaxLength(rank ? 2 : 5);
    InstallKeyFilter(*e, rank ? TKeyFilter::PermitIntOnly : TKeyFilter::PermitFloatOnly);
    return e;
}

// The returned TGroup holds plain pointers to widgets owned through parent, so copying it copies
// no control and destroying it frees none. KitaichiFrom and KitaichiTo stay null when n.EvFrom is
// null, which S and Write allow for.
TfrmBakenSimulationSetting::TGroup NewGroup(QWidget* parent, const char* objectName, const char* caption, int y,
                                            const TNames& n) {
    TfrmBakenSimulationSetting::TGroup g;
    g.Box = new QGroupBox(Cp932ToQString(caption), parent);
    // The groups that stand alone on their tab pass null here and their box stays unnamed.
    if (objectName) g.Box->setObjectName(QLatin1String(objectName));
    g.Box->setGeometry(8, y, kGroupWidth, n.EvFrom ? kGroupHeight : kGroupHeight - 26);
    QWidget* b = g.Box;
    Label(b, "指数 ：", 16, 20, 90);
    g.RankFrom = Edit(b, n.RankFrom, 150, 20, true);
    Label(b, "位～", 202, 20, 30);
    g.RankTo = Edit(b, n.RankTo, 236, 20, true);
    Label(b, "位", 288, 20, 20);
    g.RitsuKubun = new QComboBox(b);
    g.RitsuKubun->setObjectName(QLatin1String(n.Kubun));
    g.RitsuKubun->setGeometry(16, 46, 90, 21);
    // The position in this list is the value Read puts in RitsuKubun: 0 for 単勝率, 1 for 連勝率, 2 for
    // 複勝率. Reordering the items would change the meaning of conditions already saved, and a fourth
    // item would also need the limit of 2 in Write raised.
    for (const char* item : {"単勝率", "連勝率", "複勝率"}) g.RitsuKubun->addItem(Cp932ToQString(item));
    g.RitsuKubun->setCurrentIndex(0);
    Label(b, "：", 110, 46, 20);
    g.RitsuFrom = Edit(b, n.RitsuFrom, 150, 46, false);
    Label(b, "％以上", 202, 46, 50);
    g.RitsuTo = Edit(b, n.RitsuTo, 256, 46, false);
    Label(b, "％未満", 308, 46, 50);
    g.Heikin = new QCheckBox(Cp932ToQString("単勝平均的中率 × "), b);
    g.Heikin->setObjectName(QLatin1String(n.Heikin));
    g.Heikin->setGeometry(16, 72, 132, 21);
    g.KeisuFrom = Edit(b, n.KeisuFrom, 150, 72, false);
    Label(b, "以上", 202, 72, 50);
    g.KeisuTo = Edit(b, n.KeisuTo, 256, 72, false);
    Label(b, "未満", 308, 72, 50);
    if (n.EvFrom) {
        Label(b, "単勝期待値 ：", 16, 98, 120);
        g.KitaichiFrom = Edit(b, n.EvFrom, 150, 98, false);
        Label(b, "％以上", 202, 98, 50);
        g.KitaichiTo = Edit(b, n.EvTo, 256, 98, false);
        Label(b, "％未満", 308, 98, 50);
    }
    return g;
}

QString Q(const std::string& s) { return Cp932ToQString(s); }
// A null edit reads as an empty string, which lets Read treat a group without the 単勝期待値 row like
// the others.
std::string S(const TRightEdit* e) { return e ? QStringToCp932(e->text()) : std::string(); }

TTaishoBaGroup Read(const TfrmBakenSimulationSetting::TGroup& g) {
    TTaishoBaGroup v;
    v.RankFrom = S(g.RankFrom);
    v.RankTo = S(g.RankTo);
    // A combo box with no selection reports -1, which the cast alone would turn into 255; the max
    // makes it 0.
    v.RitsuKubun = static_cast<uint8_t>(std::max(0, g.RitsuKubun->currentIndex()));
    v.RitsuFrom = S(g.RitsuFrom);
    v.RitsuTo = S(g.RitsuTo);
    v.Heikin = g.Heikin->isChecked();
    v.KeisuFrom = S(g.KeisuFrom);
    v.KeisuTo = S(g.KeisuTo);
    v.KitaichiFrom = S(g.KitaichiFrom);
    v.KitaichiTo = S(g.KitaichiTo);
    return v;
}

// Sets the controls only. setChecked does not emit clicked, so the greying handlers don't run from
// here and SetValues has to call ApplyHeikin afterwards.
void Write(TfrmBakenSimulationSetting::TGroup& g, const TTaishoBaGroup& v) {
    g.RankFrom->setText(Q(v.RankFrom));
    g.RankTo->setText(Q(v.RankTo));
    // A kind outside the list (a hand-edited file) shows as 単勝率, as it is read.
    g.RitsuKubun->setCurrentIndex(v.RitsuKubun <= 2 ? v.RitsuKubun : 0);
    g.RitsuFrom->setText(Q(v.RitsuFrom));
    g.RitsuTo->setText(Q(v.RitsuTo));
    g.Heikin->setChecked(v.Heikin);
    g.KeisuFrom->setText(Q(v.KeisuFrom));
    g.KeisuTo->setText(Q(v.KeisuTo));
    // Both fields are created together, so testing one is enough. Values given for a group without
    // them are dropped, and a later Read returns them empty.
    if (g.KitaichiFrom) {
        g.KitaichiFrom->setText(Q(v.KitaichiFrom));
        g.KitaichiTo->setText(Q(v.KitaichiTo));
    }
}

// While Heikin is checked the RitsuFrom and RitsuTo fields are greyed but keep their text, so Read
// still returns it and unchecking brings it back for editing. The combo box and the Keisu fields
// stay enabled either way.
void ApplyHeikin(const TfrmBakenSimulationSetting::TGroup& g) {
    const bool on = g.Heikin->isChecked();
    g.RitsuFrom->setEnabled(!on);
    g.RitsuTo->setEnabled(!on);
}

}  // namespace

// Each widget ends up with a Qt parent and is deleted with the dialog. joken is kept as a bare
// pointer and not owned, so a non-null one must outlive any use of OK.
TfrmBakenSimulationSetting::TfrmBakenSimulationSetting(QWidget* owner, TSimulationJoken* joken)
    : QDialog(owner), joken_(joken) {
    setObjectName(QStringLiteral("frmBakenSimulationSetting"));
    setWindowTitle(Cp932ToQString("対象馬設定"));
    setFixedSize(560, 500);

    pagSetting = new QTabWidget(this);
    pagSetting->setObjectName(QStringLiteral("pagSetting"));
    pagSetting->setGeometry(8, 8, 544, 420);
    auto page = [this](const char* name, const char* caption) {
        // Created without a parent because addTab moves the page into the tab widget, which then
        // owns it. The order of the four page() calls fixes the tab indexes 0 to 3 that
        // SetKakeshikiHoshiki compares with the layout's Tab.
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(name));
        pagSetting->addTab(w, Cp932ToQString(caption));
        return w;
    };
    tabTsuJo = page("tabTsuJo", "通常");
    tabNagashi = page("tabNagashi", "流し （馬連・ワイド・馬単・３連単）");
    tabBox = page("tabBox", "ボックス");
    tabFormation = page("tabFormation", "フォーメーション");

    TsuJo = NewGroup(tabTsuJo, nullptr, "構成馬", 8,
                     {"edtTsuJoRuleNumOrder1", "edtTsuJoRuleNumOrder2", "cboTsuJoRitsuKubun", "edtTsuJoRitsu1",
                      "edtTsuJoRitsu2", "chkTsuJoHeikinTekichuRitsu", "edtTsuJoHeikinTekichuRitsuKeisu1",
                      "edtTsuJoHeikinTekichuRitsuKeisu2", nullptr, nullptr});
    Jiku = NewGroup(tabNagashi, "grpNagashiJiku", "軸馬", 8,
                    {"edtJikuRuleNumOrder1", "edtJikuRuleNumOrder2", "cboJikuRitsuKubun", "edtJikuRitsu1",
                     "edtJikuRitsu2", "chkNagashiJikuHeikinTekichuRitsu", "edtNagashiJikuHeikinTekichuRitsuKeisu1",
                     "edtNagashiJikuHeikinTekichuRitsuKeisu2", "edtJikuTanshoKitaichi1", "edtJikuTanshoKitaichi2"});
    // The second group starts at 8 + 124 + 8 = 140 and ends at 264; the マルチ box below it lands at
    // 8 + 2 * 132 = 272.
    Aite = NewGroup(tabNagashi, "grpNagashiAite", "相手馬", 8 + kGroupHeight + 8,
                    {"edtAiteRuleNum1", "edtAiteRuleNum2", "cboAiteRitsuKubun", "edtAiteRitsu1", "edtAiteRitsu2",
                     "chkNagashiAiteHeikinTekichuRitsu", "edtNagashiAiteHeikinTekichuRitsuKeisu1",
                     "edtNagashiAiteHeikinTekichuRitsuKeisu2", "edtAiteTanshoKitaichi1", "edtAiteTanshoKitaichi2"});
    chkNagashiMulti = new QCheckBox(Cp932ToQString("マルチ（馬単・３連単のみ有効）"), tabNagashi);
    chkNagashiMulti->setObjectName(QStringLiteral("chkNagashiMulti"));
    chkNagashiMulti->setGeometry(16, 8 + 2 * (kGroupHeight + 8), 300, 21);
    BoxGroup = NewGroup(tabBox, nullptr, "構成馬", 8,
                        {"edtBoxRuleNumOrder1", "edtBoxRuleNumOrder2", "cboBoxRitsuKubun", "edtBoxRitsu1",
                         "edtBoxRitsu2", "chkBoxHeikinTekichuRitsu", "edtBoxHeikinTekichuRitsuKeisu1",
                         "edtBoxHeikinTekichuRitsuKeisu2", "edtBoxTanshoKitaichi1", "edtBoxTanshoKitaichi2"});
    // In each row the first two entries are the box's object name and caption; the other ten
    // follow the order of TNames.
    const char* const frmNames[3][12] = {
        {"grpFrm1", "構成馬 (1)", "edtFrmRuleNumOrder1_1", "edtFrmRuleNumOrder1_2", "cboFrmRitsuKubun1",
         "edtFrmRitsu1_1", "edtFrmRitsu1_2", "chkFrmHeikinTekichuRitsu1", "edtFrmHeikinTekichuRitsuKeisu1_1",
         "edtFrmHeikinTekichuRitsuKeisu1_2", "edtFrmTanshoKitaichi1_1", "edtFrmTanshoKitaichi1_2"},
        {"grpFrm2", "構成馬 (2)", "edtFrmRuleNumOrder2_1", "edtFrmRuleNumOrder2_2", "cboFrmRitsuKubun2",
         "edtFrmRitsu2_1", "edtFrmRitsu2_2", "chkFrmHeikinTekichuRitsu2", "edtFrmHeikinTekichuRitsuKeisu2_1",
         "edtFrmHeikinTekichuRitsuKeisu2_2", "edtFrmTanshoKitaichi2_1", "edtFrmTanshoKitaichi2_2"},
        {"grpFrm3", "構成馬 (3)", "edtFrmRuleNumOrder3_1", "edtFrmRuleNumOrder3_2", "cboFrmRitsuKubun3",
         "edtFrmRitsu3_1", "edtFrmRitsu3_2", "chkFrmHeikinTekichuRitsu3", "edtFrmHeikinTekichuRitsuKeisu3_1",
         "edtFrmHeikinTekichuRitsuKeisu3_2", "edtFrmTanshoKitaichi3_1", "edtFrmTanshoKitaichi3_2"},
    };
    // Steps of 124 + 4 put the groups at 8, 136 and 264, so the third ends at 388. The gap is 4
    // here, not 8, as three groups and the tab bar share a height of 420.
    for (int i = 0; i < 3; ++i) {
        const char* const* n = frmNames[i];
        Frm[static_cast<size_t>(i)] = NewGroup(tabFormation, n[0], n[1], 8 + i * (kGroupHeight + 4),
                                               {n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11]});
    }
    pagSetting->setCurrentIndex(0);

    lblMessage = new QLabel(Cp932ToQString("的中率調整オプション対象外"), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setGeometry(8, 434, 300, 21);
    lblMessage->setStyleSheet(QStringLiteral("color: red"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(366, 462, 89, 27);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(463, 462, 89, 27);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Cancel stores nothing, but it doesn't reset the controls either: if the same dialog object
    // is shown again, the typed text is still there unless SetValues is called first.
    connect(btnCancel, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::Cancel); });

    // clicked, unlike toggled, fires for the user's clicks and not for setChecked, so filling the
    // form from SetValues never enters these handlers.
    connect(Jiku.Heikin, &QCheckBox::clicked, this, [this] { chkNagashiJikuHeikinTekichuRitsuClick(); });
    connect(Aite.Heikin, &QCheckBox::clicked, this, [this] { chkNagashiAiteHeikinTekichuRitsuClick(); });
    connect(chkNagashiMulti, &QCheckBox::clicked, this, [this] { chkNagashiAiteHeikinTekichuRitsuClick(); });
    connect(BoxGroup.Heikin, &QCheckBox::clicked, this, [this] { chkBoxHeikinTekichuRitsuClick(); });
    // The 通常 box greys nothing of its own tab.
    connect(TsuJo.Heikin, &QCheckBox::clicked, this, [this] { chkBoxHeikinTekichuRitsuClick(); });
    connect(Frm[0].Heikin, &QCheckBox::clicked, this, [this] { chkFrmHeikinTekichuRitsu1Click(); });
    connect(Frm[1].Heikin, &QCheckBox::clicked, this, [this] { chkFrmHeikinTekichuRitsu2Click(); });
    connect(Frm[2].Heikin, &QCheckBox::clicked, this, [this] { chkFrmHeikinTekichuRitsu3Click(); });
}

TfrmBakenSimulationSetting::TGroup& TfrmBakenSimulationSetting::Group(TTaishoBaGroupId id) {
    switch (id) {
        case TTaishoBaGroupId::TsuJo: return TsuJo;
        case TTaishoBaGroupId::Jiku: return Jiku;
        case TTaishoBaGroupId::Aite: return Aite;
        case TTaishoBaGroupId::Box: return BoxGroup;
        case TTaishoBaGroupId::Frm1: return Frm[0];
        case TTaishoBaGroupId::Frm2: return Frm[1];
        case TTaishoBaGroupId::Frm3: break;
    }
    // Frm3 leaves the switch and arrives here, as would a value outside the enum, so the function
    // returns a valid group in every case.
    return Frm[2];
}

// Can be called again when the owner's choice changes. The typed values are left alone, including
// those on tabs that become hidden.
void TfrmBakenSimulationSetting::SetKakeshikiHoshiki(uint8_t kakeshiki, uint8_t hoshiki) {
    Kakeshiki = kakeshiki;
    Hoshiki = hoshiki;
    const TTaishoBaLayout l = TaishoBaLayout(kakeshiki, hoshiki);
    // A negative Tab matches no index, so all four tabs are hidden and the current index is not
    // set.
    for (int t = 0; t < 4; ++t) pagSetting->setTabVisible(t, t == l.Tab);
    if (l.Tab >= 0) pagSetting->setCurrentIndex(l.Tab);
    // An empty caption leaves the title as it stands, which may be one set by an earlier call, not
    // the one from the constructor. Frm3Visible works the same way: without a value, the third
    // group keeps its present visibility.
    if (l.FrmCaptions) {
        for (size_t i = 0; i < 3; ++i)
            if (!(*l.FrmCaptions)[i].empty()) Frm[i].Box->setTitle(Q((*l.FrmCaptions)[i]));
    }
    if (l.Frm3Visible) Frm[2].Box->setVisible(*l.Frm3Visible);
    // Disabling the box doesn't uncheck it, so Values can still report NagashiMulti as true.
    chkNagashiMulti->setEnabled(l.MultiEnabled);
}

// Reads all seven groups whichever tab is visible, as raw text without checking it.
TTaishoBaSetting TfrmBakenSimulationSetting::Values() const {
    TTaishoBaSetting s;
    s.TsuJo = Read(TsuJo);
    s.Jiku = Read(Jiku);
    s.Aite = Read(Aite);
    s.Box = Read(BoxGroup);
    for (size_t i = 0; i < 3; ++i) s.Frm[i] = Read(Frm[i]);
    s.NagashiMulti = chkNagashiMulti->isChecked();
    return s;
}

void TfrmBakenSimulationSetting::SetValues(const TTaishoBaSetting& s) {
    Write(TsuJo, s.TsuJo);
    Write(Jiku, s.Jiku);
    Write(Aite, s.Aite);
    Write(BoxGroup, s.Box);
    for (size_t i = 0; i < 3; ++i) Write(Frm[i], s.Frm[i]);
    chkNagashiMulti->setChecked(s.NagashiMulti);
    // Has to follow the Write calls, since it reads the new check states. TsuJo is left out, so
    // its Ritsu fields stay enabled even when its Heikin box is checked.
    ApplyHeikin(Jiku);
    ApplyHeikin(Aite);
    ApplyHeikin(BoxGroup);
    for (const TGroup& g : Frm) ApplyHeikin(g);
}

// Returns TaishoBaFailed in every case, so the callers can return its result directly. Focus is
// set before the warning is shown, and only while the dialog is visible; the checks can also be
// called on a dialog that was never shown.
int TfrmBakenSimulationSetting::Fail(const TTaishoBaError& e) {
    if (isVisible()) {
        TGroup& g = Group(e.Group);
        QWidget* field = nullptr;
        switch (e.Focus) {
            case TTaishoBaField::RankFrom: field = g.RankFrom; break;
            case TTaishoBaField::RankTo: field = g.RankTo; break;
            case TTaishoBaField::RitsuFrom: field = g.RitsuFrom; break;
            case TTaishoBaField::KeisuFrom: field = g.KeisuFrom; break;
            case TTaishoBaField::KitaichiFrom: field = g.KitaichiFrom; break;
            case TTaishoBaField::None: break;
        }
        // Null for an error without a field, and also for KitaichiFrom in a group that lacks that
        // row.
        if (field) field->setFocus();
    }
    ShowTaishoBaWarning(e.Message);
    return TaishoBaFailed;
}

// Uses the codes passed in, not the Kakeshiki and Hoshiki members; btnOKClick is what ties the two
// together. The error record is read only when StoreTaishoBa reports something other than
// TaishoBaOk.
int TfrmBakenSimulationSetting::CheckAndStoreJoken(uint8_t kakeshiki, uint8_t hoshiki) {
    TTaishoBaError e{};
    if (StoreTaishoBa(Values(), kakeshiki, hoshiki, joken_, AutoJokenTarget(), &e) != TaishoBaOk) return Fail(e);
    return TaishoBaOk;
}

int TfrmBakenSimulationSetting::CheckNagashiInput() {
    // The leading :: is required: inside the class the plain name finds the member function, which
    // takes no argument, and the call would not compile.
    if (auto e = ::CheckNagashiInput(Values())) return Fail(*e);
    return TaishoBaOk;
}

int TfrmBakenSimulationSetting::CheckBoxInput() {
    if (auto e = ::CheckBoxInput(Values())) return Fail(*e);
    return TaishoBaOk;
}

int TfrmBakenSimulationSetting::CheckFormationInput() {
    // Also depends on the Kakeshiki member, so the result follows the last SetKakeshikiHoshiki
    // call.
    if (auto e = ::CheckFormationInput(Values(), Kakeshiki)) return Fail(*e);
    return TaishoBaOk;
}

// Goes through a TTaishoBaSetting so that ClearNBF can work on plain data; SetValues then writes
// all fields back and refreshes the greying to match.
void TfrmBakenSimulationSetting::ClearNBFForm() {
    TTaishoBaSetting s = Values();
    ClearNBF(s);
    SetValues(s);
}

TMsgResult TfrmBakenSimulationSetting::ShowModal() { return ModalResultOf(exec()); }

// The dialog closes only after a successful store; after a warning or an exception it stays open
// with the input intact. The exception is caught here because Qt does not support throwing out of
// a slot through its event loop.
void TfrmBakenSimulationSetting::btnOKClick() {
    try {
        if (CheckAndStoreJoken(Kakeshiki, Hoshiki) == TaishoBaOk) EndModal(*this, TMsgResult::OK);
    } catch (const std::exception&) {
        UiServices().MessageBox("例外発生", "エラー", TMsgIcon::Error, TMsgButtons::OK);
    }
}

// Each handler recomputes the greying from the current check state, so calling one twice or from
// code does no harm.
void TfrmBakenSimulationSetting::chkNagashiJikuHeikinTekichuRitsuClick() { ApplyHeikin(Jiku); }
void TfrmBakenSimulationSetting::chkNagashiAiteHeikinTekichuRitsuClick() { ApplyHeikin(Aite); }
void TfrmBakenSimulationSetting::chkBoxHeikinTekichuRitsuClick() { ApplyHeikin(BoxGroup); }
void TfrmBakenSimulationSetting::chkFrmHeikinTekichuRitsu1Click() { ApplyHeikin(Frm[0]); }
void TfrmBakenSimulationSetting::chkFrmHeikinTekichuRitsu2Click() { ApplyHeikin(Frm[1]); }
void TfrmBakenSimulationSetting::chkFrmHeikinTekichuRitsu3Click() { ApplyHeikin(Frm[2]); }
