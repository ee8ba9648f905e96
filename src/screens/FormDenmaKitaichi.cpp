/*
 * Builds the expected-value tab of the race card out of Qt widgets and acts as the view for two
 * logic objects, one for the lists and the vote, one for the optimiser. Clicks, slider moves and
 * timer ticks go from the widgets to those objects, which answer through the view overrides by
 * setting texts, colours, widths and visibility. Saved choices travel between the widgets and the
 * global gConfig. Construction alone loads no settings: RestoreSettings is a separate call. The
 * tab also places a label in the card's status bar and another in its top panel, and the card's
 * forwarding methods at the end need the tab to exist.
 */
#include "screens/FormDenmaKitaichi.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "app/ClassConfig.h"
#include "app/KeyFilterQt.h"
#include "app/jString.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "screens/FormDenma.h"

namespace {

// Captions written as narrow literals and texts coming from the logic take the same route, so both
// must hold CP932 bytes at run time. QStringToCp932 is the way back when edit text is handed out.
QString Q(const std::string& s) { return Cp932ToQString(s); }

// Hands the same pointer back, so a widget can be created, named and stored in one expression.
// Names must stay within Latin-1.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Text that does not parse gives 0, so the caller cannot tell it from a typed 0. The out parameter
// is ignored on failure.
int32_t IntOf(const QLineEdit* edit) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(QStringToCp932(edit->text())), v) ? v : 0;
}

// Enabling drops the whole style sheet to return to the normal look, so any other style put on the
// edit would be lost here.
void SetEditColor(QLineEdit* edit, bool enabled) {
    edit->setEnabled(enabled);
    edit->setStyleSheet(enabled ? QString() : QStringLiteral("background: palette(button)"));
}

}  // namespace

// The single instance is created on the first call and shared from then on. CreateJokenFrame has
// to be installed before the tab is constructed, because the constructor looks at it once.
TDenmaStrategyHooks& DenmaStrategyHooks() {
    static TDenmaStrategyHooks hooks;
    return hooks;
}

// The order matters: widgets first, then the logic objects that receive them, and signal
// connections last, since the handlers dereference the logic objects. The card is kept by
// reference and must already have its tab page, status bar, top panel, combo box and presenter.
TDenmaKitaichiTab::TDenmaKitaichiTab(TfrmDenma& card) : QWidget(card.tabKitaichi), card_(card) {
    setObjectName(QStringLiteral("pnlKitaichi"));
    auto* tabLayout = new QHBoxLayout(card.tabKitaichi);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    // The tab needs more room than a small screen leaves the card: there it
    // scrolls, so that the card's own rows and buttons stay in view.
    auto* scroll = new QScrollArea(card.tabKitaichi);
    scroll->setObjectName(QStringLiteral("scrKitaichi"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of this widget, and the tab page owns the scroll area.
    // Destroying the page therefore destroys the tab, and nobody should delete it separately.
    scroll->setWidget(this);
    tabLayout->addWidget(scroll);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    pnlKitaichiLeft = Named(new QWidget(this), "pnlKitaichiLeft");
    auto* left = new QHBoxLayout(pnlKitaichiLeft);
    left->setContentsMargins(0, 0, 0, 0);
    pnlTanFuku = Named(new QWidget(pnlKitaichiLeft), "pnlTanFuku");
    auto* tanFuku = new QVBoxLayout(pnlTanFuku);
    tanFuku->setContentsMargins(0, 0, 0, 0);
    grdKitaichiTansho = Named(new TRichGrid(pnlTanFuku), "grdKitaichiTansho");
    grdKitaichiFukusho = Named(new TRichGrid(pnlTanFuku), "grdKitaichiFukusho");
    tanFuku->addWidget(grdKitaichiTansho);
    // The stretch gives this grid the height that is left over, while RestoreSettings fixes the
    // height of the grid above it.
    tanFuku->addWidget(grdKitaichiFukusho, 1);
    // A starting width; SetTanFukuPanel sets it again once the column widths are known.
    pnlTanFuku->setFixedWidth(TDenmaKitaichi::TanFukuWidth);
    grdKitaichiRensho = Named(new TRichGrid(pnlKitaichiLeft), "grdKitaichiRensho");
    left->addWidget(pnlTanFuku);
    left->addWidget(grdKitaichiRensho, 1);
    root->addWidget(pnlKitaichiLeft, 1);

    auto* right = new QVBoxLayout;
    root->addLayout(right);
    grpKitaichiJoken = Named(new QGroupBox(Q("条件設定"), this), "grpKitaichiJoken");
    auto* joken = new QVBoxLayout(grpKitaichiJoken);
    joken->addWidget(new QLabel(Q("投票賭式："), grpKitaichiJoken));
    auto* boxes = new QGridLayout;
    // Slot 0 is a filler so that the bet type, 1 to 8, indexes the names, the captions and the
    // checkbox array directly.
    static constexpr const char* kBoxNames[9] = {"",
                                                 "chkKitaichiJokenTansho",
                                                 "chkKitaichiJokenFukusho",
                                                 "chkKitaichiJokenWakuren",
                                                 "chkKitaichiJokenUmaren",
                                                 "chkKitaichiJokenWide",
                                                 "chkKitaichiJokenUmatan",
                                                 "chkKitaichiJokenSanrenpuku",
                                                 "chkKitaichiJokenSanrentan"};
    static constexpr const char* kBoxCaptions[9] = {"", "単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};
    int at = 0;
    // KitaichiOrder decides where a box appears, while the array slot stays the bet type. It must
    // contain every type from 1 to 8, because RestoreSettings and StoreSettings dereference all
    // eight pointers. Boxes run four to a row: the fifth has at = 4 and lands in row 1, column 0.
    for (uint8_t k : TDenmaKitaichi::KitaichiOrder) {
        chkKitaichiJoken[k] = Named(new QCheckBox(Q(kBoxCaptions[k]), grpKitaichiJoken), kBoxNames[k]);
        boxes->addWidget(chkKitaichiJoken[k], at / 4, at % 4);
        ++at;
    }
    joken->addLayout(boxes);
    joken->addWidget(new QLabel(Q("抽出条件："), grpKitaichiJoken));
    // The hook is optional. Without it joken_ stays empty, JokenPanel() returns null, and the
    // settings methods skip the extraction conditions.
    if (DenmaStrategyHooks().CreateJokenFrame) {
        joken_ = DenmaStrategyHooks().CreateJokenFrame(grpKitaichiJoken);
        fraKitaichiTohyoJoken = joken_.Widget;
        // The widget and the panel are checked separately, so a frame may come without a widget
        // and still take part in the settings.
        if (fraKitaichiTohyoJoken) {
            fraKitaichiTohyoJoken->setObjectName(QStringLiteral("fraKitaichiTohyoJoken"));
            joken->addWidget(fraKitaichiTohyoJoken);
        }
    }
    chkChofukuKaimeJogai = Named(new QCheckBox(Q("重複買い目除外"), grpKitaichiJoken), "chkChofukuKaimeJogai");
    chkOptimizeLink = Named(new QCheckBox(Q("オプティマイズ連動"), grpKitaichiJoken), "chkOptimizeLink");
    btnKaimeChushutsu = Named(new QPushButton(Q("買い目抽出"), grpKitaichiJoken), "btnKaimeChushutsu");
    auto* jokenRow = new QHBoxLayout;
    jokenRow->addWidget(chkChofukuKaimeJogai);
    jokenRow->addWidget(chkOptimizeLink);
    jokenRow->addStretch();
    jokenRow->addWidget(btnKaimeChushutsu);
    joken->addLayout(jokenRow);
    right->addWidget(grpKitaichiJoken);

    grpKitaichiTohyoRenkei = Named(new QGroupBox(Q("投票"), this), "grpKitaichiTohyoRenkei");
    auto* tohyo = new QGridLayout(grpKitaichiTohyoRenkei);
    tohyo->addWidget(new QLabel(Q("配分方法："), grpKitaichiTohyoRenkei), 0, 0);
    // The three radio buttons share one parent, which makes Qt keep them mutually exclusive:
    // checking one in code unchecks the others.
    radKitaichiHaibunKinto = Named(new QRadioButton(Q("均等買い"), grpKitaichiTohyoRenkei), "radKitaichiHaibunKinto");
    radKitaichiHaibunTekichuRitsu =
        Named(new QRadioButton(Q("的中率買い"), grpKitaichiTohyoRenkei), "radKitaichiHaibunTekichuRitsu");
    radKitaichiHaibunHaraimodoshi =
        Named(new QRadioButton(Q("均等払い戻し"), grpKitaichiTohyoRenkei), "radKitaichiHaibunHaraimodoshi");
    auto* radios = new QHBoxLayout;
    radios->addWidget(radKitaichiHaibunKinto);
    radios->addWidget(radKitaichiHaibunTekichuRitsu);
    radios->addWidget(radKitaichiHaibunHaraimodoshi);
    tohyo->addLayout(radios, 0, 1, 1, 3);
    lblKitaichiTohyoTanka = Named(new QLabel(Q("投票単価："), grpKitaichiTohyoRenkei), "lblKitaichiTohyoTanka");
    edtKitaichiTohyoTanka = Named(new QLineEdit(grpKitaichiTohyoRenkei), "edtKitaichiTohyoTanka");
    lblKitaichiTohyoTotalKingaku =
        Named(new QLabel(Q("トータル金額："), grpKitaichiTohyoRenkei), "lblKitaichiTohyoTotalKingaku");
    edtKitaichiTohyoTotalKingaku = Named(new QLineEdit(grpKitaichiTohyoRenkei), "edtKitaichiTohyoTotalKingaku");
    for (QLineEdit* e : {edtKitaichiTohyoTanka, edtKitaichiTohyoTotalKingaku}) {
        e->setAlignment(Qt::AlignRight);
        InstallKeyFilter(*e, TKeyFilter::PermitIntOnly);
    }
    tohyo->addWidget(lblKitaichiTohyoTanka, 1, 0);
    tohyo->addWidget(edtKitaichiTohyoTanka, 1, 1);
    tohyo->addWidget(new QLabel(Q("円"), grpKitaichiTohyoRenkei), 1, 2);
    tohyo->addWidget(lblKitaichiTohyoTotalKingaku, 2, 0);
    tohyo->addWidget(edtKitaichiTohyoTotalKingaku, 2, 1);
    tohyo->addWidget(new QLabel(Q("円"), grpKitaichiTohyoRenkei), 2, 2);
    tohyo->addWidget(new QLabel(Q("選択数："), grpKitaichiTohyoRenkei), 3, 0);
    txtKitaichiTohyoSelectCount = Named(new QLineEdit(Q("0"), grpKitaichiTohyoRenkei), "txtKitaichiTohyoSelectCount");
    txtKitaichiTohyoSelectCount->setReadOnly(true);
    txtKitaichiTohyoSelectCount->setAlignment(Qt::AlignRight);
    tohyo->addWidget(txtKitaichiTohyoSelectCount, 3, 1);
    tohyo->addWidget(new QLabel(Q("期待値："), grpKitaichiTohyoRenkei), 4, 0);
    lblKitaichiKyochoBorder1 = Named(new QLabel(Q("200%以上"), grpKitaichiTohyoRenkei), "lblKitaichiKyochoBorder1");
    lblKitaichiKyochoBorder2 = Named(new QLabel(Q("100%以上"), grpKitaichiTohyoRenkei), "lblKitaichiKyochoBorder2");
    // The captions and the plain background last until SetBorderLabel replaces them.
    for (QLabel* l : {lblKitaichiKyochoBorder1, lblKitaichiKyochoBorder2}) l->setAutoFillBackground(true);
    tohyo->addWidget(lblKitaichiKyochoBorder1, 4, 1);
    tohyo->addWidget(lblKitaichiKyochoBorder2, 4, 2);
    tohyo->addWidget(new QLabel(Q("オプティマイズ："), grpKitaichiTohyoRenkei), 5, 0);
    trbOptimize = Named(new QSlider(Qt::Horizontal, grpKitaichiTohyoRenkei), "trbOptimize");
    trbOptimize->setRange(0, TDenmaOptimize::Max);
    trbOptimize->setTickInterval(TDenmaOptimize::Max / 2);
    trbOptimize->setTickPosition(QSlider::TicksBelow);
    // This changes the value while valueChanged is still unconnected. If the connection came
    // first, the handler would run with optimize_ still null.
    trbOptimize->setValue(TDenmaOptimize::Max / 2);
    tohyo->addWidget(trbOptimize, 5, 1, 1, 2);
    btnKitaichiTohyo = Named(new QPushButton(Q("投票"), grpKitaichiTohyoRenkei), "btnKitaichiTohyo");
    tohyo->addWidget(btnKitaichiTohyo, 6, 2);
    right->addWidget(grpKitaichiTohyoRenkei);

    grpZenKakeshikiTekichuTotal =
        Named(new QGroupBox(Q("全賭式的中率合計"), this), "grpZenKakeshikiTekichuTotal");
    auto* total = new QGridLayout(grpZenKakeshikiTekichuTotal);
    edtGensanAriTekichuRitsu = Named(new QLineEdit(Q("0.0"), grpZenKakeshikiTekichuTotal), "edtGensanAriTekichuRitsu");
    edtGensanNashiTekichuRitsu =
        Named(new QLineEdit(Q("0.0"), grpZenKakeshikiTekichuTotal), "edtGensanNashiTekichuRitsu");
    total->addWidget(new QLabel(Q("減算有り："), grpZenKakeshikiTekichuTotal), 0, 0);
    total->addWidget(edtGensanAriTekichuRitsu, 0, 1);
    total->addWidget(new QLabel(Q("%"), grpZenKakeshikiTekichuTotal), 0, 2);
    total->addWidget(new QLabel(Q("減算無し："), grpZenKakeshikiTekichuTotal), 1, 0);
    total->addWidget(edtGensanNashiTekichuRitsu, 1, 1);
    total->addWidget(new QLabel(Q("%"), grpZenKakeshikiTekichuTotal), 1, 2);
    for (QLineEdit* e : {edtGensanAriTekichuRitsu, edtGensanNashiTekichuRitsu}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
    }
    right->addWidget(grpZenKakeshikiTekichuTotal);
    right->addStretch();

    timOptimize = Named(new QTimer(this), "timOptimize");
    // The timer is not started here; SetOptimizeTimer does that. It is not single-shot, so it
    // keeps ticking every 100 ms until it is stopped.
    timOptimize->setInterval(100);

    // A plain child of the status bar, not added through addWidget, so the bar's layout leaves it
    // alone and PlaceIndicator has to position it by hand.
    lblIndicatorOptionValue1 = Named(new QLabel(card.stbDenma), "lblIndicatorOptionValue1");
    lblIndicatorOptionValue1->hide();
    // Kept apart from the card: the bar still sends events while the card is being destroyed.
    statusBar_ = card.stbDenma;
    // Resizes of the bar are the cue to fit the indicator label again, see eventFilter.
    card.stbDenma->installEventFilter(this);
    lblTanshoRitsuKeisan = Named(new QLabel(card.pnlMainTop), "lblTanshoRitsuKeisan");
    lblTanshoRitsuKeisan->hide();
    // The label goes directly behind the combo box, whose place it takes in
    // SetTanshoRitsuKeisanLabel. If the combo box is not in this layout, indexOf gives -1 and the
    // label goes to position 0. With another kind of layout, or none, the label stays a child of
    // the panel without a layout position.
    if (auto* top = qobject_cast<QBoxLayout*>(card.pnlMainTop->layout()))
        top->insertWidget(top->indexOf(card.cboTanshoRitsuKeisan) + 1, lblTanshoRitsuKeisan);

    // The grids must exist by now because their cell stores are passed in. kitaichi_ comes before
    // optimize_, which receives a reference to it.
    kitaichi_ = std::make_unique<TDenmaKitaichi>(card.Presenter(), *this, grdKitaichiTansho->Cells(),
                                                 grdKitaichiFukusho->Cells(), grdKitaichiRensho->Cells());
    optimize_ = std::make_unique<TDenmaOptimize>(card.Presenter(), *kitaichi_, *this);
    TRace& race = card.Presenter().Race();
    // The race is captured by reference, so it has to remain the same object for as long as
    // kitaichi_ can call this. It is set before SetupKitaichiGrids so that the callback is in
    // place while the grids are set up.
    kitaichi_->ChoseiText = [&race](uint8_t k) { return TDenmaOptimize::GetTekichuRitsuChoseiText(race, k); };
    kitaichi_->SetupKitaichiGrids();

    grdKitaichiTansho->OnClickCell = [this](int c, int r) { kitaichi_->grdKitaichiTanshoClickCell(c, r); };
    grdKitaichiFukusho->OnClickCell = [this](int c, int r) { kitaichi_->grdKitaichiFukushoClickCell(c, r); };
    grdKitaichiRensho->OnClickCell = [this](int c, int r) { kitaichi_->grdKitaichiRenshoClickCell(c, r); };
    // clicked is emitted for user clicks but not for setChecked. Code that selects a radio button
    // itself must therefore call SetHaibunEdits as well, as RestoreSettings and
    // ApplyNaviDefaultHaibun do.
    connect(radKitaichiHaibunKinto, &QRadioButton::clicked, this, [this] { radKitaichiHaibunKintoClick(); });
    connect(radKitaichiHaibunTekichuRitsu, &QRadioButton::clicked, this,
            [this] { radKitaichiHaibunTekichuRitsuClick(); });
    connect(radKitaichiHaibunHaraimodoshi, &QRadioButton::clicked, this,
            [this] { radKitaichiHaibunHaraimodoshiClick(); });
    connect(btnKaimeChushutsu, &QPushButton::clicked, this, [this] { btnKaimeChushutsuClick(); });
    connect(btnKitaichiTohyo, &QPushButton::clicked, this, [this] { btnKitaichiTohyoClick(); });
    // Unlike clicked, valueChanged also fires when code moves the slider, which is why
    // SetOptimizePosition blocks signals.
    connect(trbOptimize, &QSlider::valueChanged, this, [this](int p) { trbOptimizeChange(p); });
    connect(timOptimize, &QTimer::timeout, this, [this] { timOptimizeTimer(); });
}

// Members go in reverse order of declaration, so optimize_ is destroyed before the kitaichi_ it
// refers to. The child widgets follow later, in the QWidget base destructor. Keep the two members
// declared in that order.
TDenmaKitaichiTab::~TDenmaKitaichiTab() = default;

// ---- Settings ------------------------------------------------------------------

void TDenmaKitaichiTab::RestoreSettings() {
    // Without a configuration the widgets keep their state from construction, where no radio
    // button is checked and HaibunType() reports KitaichiHaibunKinto.
    if (!gConfig) return;
    const TConfig& c = *gConfig;
    const bool checks[9] = {false,
                            c.KitaichiTohyoJokenTansho,
                            c.KitaichiTohyoJokenFukusho,
                            c.KitaichiTohyoJokenWakuren,
                            c.KitaichiTohyoJokenUmaren,
                            c.KitaichiTohyoJokenWide,
                            c.KitaichiTohyoJokenUmatan,
                            c.KitaichiTohyoJokenSanrenpuku,
                            c.KitaichiTohyoJokenSanrentan};
    for (uint8_t k = 1; k <= 8; ++k) chkKitaichiJoken[k]->setChecked(checks[k]);
    if (joken_.Panel) {
        TKitaichiJokenSettings s;
        s.TekichuRitsu1 = c.KitaichiTohyoJokenTekichuRitsu;
        s.Kitaichi1 = c.KitaichiTohyoJokenKitaichi;
        s.Hyoukachi1 = c.KitaichiTohyoJokenHyoukachi;
        s.Odds1 = c.KitaichiTohyoJokenOdds;
        s.TekichuRitsu2 = c.KitaichiTohyoJokenTekichuRitsu2;
        s.Kitaichi2 = c.KitaichiTohyoJokenKitaichi2;
        s.Hyoukachi2 = c.KitaichiTohyoJokenHyoukachi2;
        s.Odds2 = c.KitaichiTohyoJokenOdds2;
        s.TekichuRitsuRange = c.KitaichiTohyoJokenTekichuRitsuRange;
        s.KitaichiRange = c.KitaichiTohyoJokenKitaichiRange;
        s.HyoukachiRange = c.KitaichiTohyoJokenHyoukachiRange;
        s.OddsRange = c.KitaichiTohyoJokenOddsRange;
        s.HeikinTekichuRitsuEnabled = c.KitaichiTohyoJokenHeikinTekichuRitsuEnabled;
        s.HeikinTekichuRitsuKeisu = c.KitaichiTohyoJokenHeikinTekichuRitsuKeisu;
        // This one goes to the panel only; StoreSettings does not copy it back.
        s.HyoukachiVisible = c.KitaichiTohyoHyoukachiVisible;
        joken_.Panel->Restore(s);
    }
    chkOptimizeLink->setChecked(c.KitaichiTohyoOptimizeLink);
    chkChofukuKaimeJogai->setChecked(c.KitaichiTohyoChofukuKaimeJogai);
    grdKitaichiTansho->setFixedHeight(c.KitaichiGridTanshoHeight);
    pnlTanFuku->setFixedWidth(TDenmaKitaichi::TanFukuWidth);
    // With the navigation defaults switched on, the method and both amounts come from them instead
    // of the tab's own saved values. StoreSettings later saves whatever is then shown as the tab's
    // own values.
    const bool navi = c.NaviDefaultHaibunTekiyo;
    edtKitaichiTohyoTanka->setText(QString::number(navi ? c.NaviDefaultHaibunTanka : c.KitaichiTohyoTanka));
    edtKitaichiTohyoTotalKingaku->setText(
        QString::number(navi ? c.NaviDefaultHaibunTotalKingaku : c.KitaichiTohyoTotalKingaku));
    // This must follow the setText calls, because SetHaibunEdits empties the amount box the method
    // does not use. With KitaichiHaibunHaraimodoshi, a unit price of 100 and a total of 1000, both
    // are filled in, then the price is cleared and 1000 remains. An unknown type falls back to
    // equal stakes.
    switch (navi ? c.NaviDefaultHaibunType : c.KitaichiTohyoHaibunType) {
        case KitaichiHaibunTekichuRitsu:
            radKitaichiHaibunTekichuRitsu->setChecked(true);
            SetHaibunEdits(true);
            break;
        case KitaichiHaibunHaraimodoshi:
            radKitaichiHaibunHaraimodoshi->setChecked(true);
            SetHaibunEdits(false);
            break;
        default:
            radKitaichiHaibunKinto->setChecked(true);
            SetHaibunEdits(true);
            break;
    }
}

void TDenmaKitaichiTab::ApplyNaviDefaultHaibun() {
    // With the defaults switched off, nothing is touched and the amounts the user typed survive
    // the call.
    if (!gConfig || !gConfig->NaviDefaultHaibunTekiyo) return;
    const TConfig& c = *gConfig;
    edtKitaichiTohyoTanka->setText(QString::number(c.NaviDefaultHaibunTanka));
    edtKitaichiTohyoTotalKingaku->setText(QString::number(c.NaviDefaultHaibunTotalKingaku));
    QRadioButton* radio = c.NaviDefaultHaibunType == KitaichiHaibunTekichuRitsu   ? radKitaichiHaibunTekichuRitsu
                          : c.NaviDefaultHaibunType == KitaichiHaibunHaraimodoshi ? radKitaichiHaibunHaraimodoshi
                                                                          : radKitaichiHaibunKinto;
    radio->setChecked(true);
    // Called after the texts are set, for the same reason as in RestoreSettings: the unused amount
    // has to end up empty.
    SetHaibunEdits(radio != radKitaichiHaibunHaraimodoshi);
}

// The method can be const because it changes the global configuration and not the tab. It reads
// the widgets as they stand, so calling it before RestoreSettings would replace the saved values
// with the construction state.
void TDenmaKitaichiTab::StoreSettings() const {
    if (!gConfig) return;
    TConfig& c = *gConfig;
    c.KitaichiTohyoJokenTansho = chkKitaichiJoken[1]->isChecked();
    c.KitaichiTohyoJokenFukusho = chkKitaichiJoken[2]->isChecked();
    c.KitaichiTohyoJokenWakuren = chkKitaichiJoken[3]->isChecked();
    c.KitaichiTohyoJokenUmaren = chkKitaichiJoken[4]->isChecked();
    c.KitaichiTohyoJokenWide = chkKitaichiJoken[5]->isChecked();
    c.KitaichiTohyoJokenUmatan = chkKitaichiJoken[6]->isChecked();
    c.KitaichiTohyoJokenSanrenpuku = chkKitaichiJoken[7]->isChecked();
    c.KitaichiTohyoJokenSanrentan = chkKitaichiJoken[8]->isChecked();
    // Without a panel the saved extraction conditions keep their values instead of being
    // overwritten with defaults.
    if (joken_.Panel) {
        const TKitaichiJokenSettings s = joken_.Panel->Store();
        c.KitaichiTohyoJokenTekichuRitsu = s.TekichuRitsu1;
        c.KitaichiTohyoJokenKitaichi = s.Kitaichi1;
        c.KitaichiTohyoJokenHyoukachi = s.Hyoukachi1;
        c.KitaichiTohyoJokenOdds = s.Odds1;
        c.KitaichiTohyoJokenTekichuRitsu2 = s.TekichuRitsu2;
        c.KitaichiTohyoJokenKitaichi2 = s.Kitaichi2;
        c.KitaichiTohyoJokenHyoukachi2 = s.Hyoukachi2;
        c.KitaichiTohyoJokenOdds2 = s.Odds2;
        c.KitaichiTohyoJokenTekichuRitsuRange = s.TekichuRitsuRange;
        c.KitaichiTohyoJokenKitaichiRange = s.KitaichiRange;
        c.KitaichiTohyoJokenHyoukachiRange = s.HyoukachiRange;
        c.KitaichiTohyoJokenOddsRange = s.OddsRange;
        c.KitaichiTohyoJokenHeikinTekichuRitsuEnabled = s.HeikinTekichuRitsuEnabled;
        c.KitaichiTohyoJokenHeikinTekichuRitsuKeisu = s.HeikinTekichuRitsuKeisu;
    }
    c.KitaichiTohyoOptimizeLink = chkOptimizeLink->isChecked();
    c.KitaichiTohyoChofukuKaimeJogai = chkChofukuKaimeJogai->isChecked();
    c.KitaichiTohyoHaibunType = HaibunType();
    // The amount box that is out of use is empty, so its setting is saved as 0.
    c.KitaichiTohyoTanka = IntOf(edtKitaichiTohyoTanka);
    c.KitaichiTohyoTotalKingaku = IntOf(edtKitaichiTohyoTotalKingaku);
    c.KitaichiGridTanshoHeight = grdKitaichiTansho->height();
}

// ---- Handlers --------------------------------------------------------------------

void TDenmaKitaichiTab::SetHaibunEdits(bool tanka) {
    // Exactly one amount box accepts input: the unit price when tanka is true, otherwise the
    // total. The other is greyed out together with its label and emptied, so a leftover amount
    // cannot reach the logic through TankaText or TotalKingakuText.
    SetEditColor(edtKitaichiTohyoTanka, tanka);
    lblKitaichiTohyoTanka->setEnabled(tanka);
    SetEditColor(edtKitaichiTohyoTotalKingaku, !tanka);
    lblKitaichiTohyoTotalKingaku->setEnabled(!tanka);
    (tanka ? edtKitaichiTohyoTotalKingaku : edtKitaichiTohyoTanka)->clear();
}

// Equal stakes and stakes by hit rate both start from a unit price; only the equal-payout method
// starts from a total.
void TDenmaKitaichiTab::radKitaichiHaibunKintoClick() { SetHaibunEdits(true); }
void TDenmaKitaichiTab::radKitaichiHaibunTekichuRitsuClick() { SetHaibunEdits(true); }
void TDenmaKitaichiTab::radKitaichiHaibunHaraimodoshiClick() { SetHaibunEdits(false); }

void TDenmaKitaichiTab::btnKaimeChushutsuClick() { kitaichi_->btnKaimeChushutsuClick(); }

void TDenmaKitaichiTab::btnKitaichiTohyoClick() {
    // A click during a load is dropped, not queued, so the user has to press again afterwards.
    if (card_.Presenter().Busy()) return;
    kitaichi_->btnKitaichiTohyoClick();
}

void TDenmaKitaichiTab::trbOptimizeChange(int position) { optimize_->trbOptimizeChange(position); }

void TDenmaKitaichiTab::timOptimizeTimer() {
    // A load or fetch holds the race object: the recomputation waits.
    if (card_.Presenter().Busy()) return;
    // Skipped ticks leave the timer running, so the next attempt comes with the next tick, 100 ms
    // later.
    optimize_->timOptimizeTimer();
}

// ---- TDenmaKitaichiView --------------------------------------------------------------

bool TDenmaKitaichiTab::KakeshikiChecked(uint8_t k) const { return k >= 1 && k <= 8 && chkKitaichiJoken[k]->isChecked(); }
// The range test has to come before the array access: slot 0 holds no checkbox and 9 lies past the
// end. For the queries an out-of-range type reads as false, and the two setters ignore it.
bool TDenmaKitaichiTab::KakeshikiEnabled(uint8_t k) const { return k >= 1 && k <= 8 && chkKitaichiJoken[k]->isEnabled(); }
void TDenmaKitaichiTab::SetKakeshikiEnabled(uint8_t k, bool enabled) {
    if (k >= 1 && k <= 8) chkKitaichiJoken[k]->setEnabled(enabled);
}
void TDenmaKitaichiTab::FocusKakeshiki(uint8_t k) {
    // No focus is requested while the tab is not on screen, for instance when another page of the
    // card is showing.
    if (k >= 1 && k <= 8 && isVisible()) chkKitaichiJoken[k]->setFocus();
}
bool TDenmaKitaichiTab::ChofukuKaimeJogai() const { return chkChofukuKaimeJogai->isChecked(); }
bool TDenmaKitaichiTab::OptimizeLink() const { return chkOptimizeLink->isChecked(); }
void TDenmaKitaichiTab::SetSelectCount(const std::string& text) { txtKitaichiTohyoSelectCount->setText(Q(text)); }
void TDenmaKitaichiTab::SetTekichuRitsuTotals(const std::string& gensanAri, const std::string& gensanNashi) {
    edtGensanAriTekichuRitsu->setText(Q(gensanAri));
    edtGensanNashiTekichuRitsu->setText(Q(gensanNashi));
}
void TDenmaKitaichiTab::SetGridsVisible(bool visible) {
    // Hides the grids themselves and leaves their panels in place; SetKitaichiLeftVisible is the
    // switch for the whole left side.
    for (TRichGrid* g : {grdKitaichiTansho, grdKitaichiFukusho, grdKitaichiRensho}) g->setVisible(visible);
}
void TDenmaKitaichiTab::SetTanFukuPanel(bool visible, int width) {
    // Widened columns widen the panel: the two grids show every column.
    int columns = 0;
    // Only the upper grid is measured. That is enough for both because FitColumns gives them equal
    // widths, so it should run before this method whenever contents have changed.
    const TGridCells& cells = grdKitaichiTansho->Cells();
    for (int c = 0; c < cells.ColCount(); ++c) columns += cells.ColWidth(c);
    // The scroll bar's width is counted whether or not the bar is showing, so its appearance does
    // not cover a column. With columns adding up to 340, a frame of 1 and a bar of 17, 359 is
    // needed; a requested width of 300 then becomes 359.
    const int needed = columns + 2 * grdKitaichiTansho->frameWidth() +
                       grdKitaichiTansho->verticalScrollBar()->sizeHint().width();
    pnlTanFuku->setFixedWidth(std::max(width, needed));
    pnlTanFuku->setVisible(visible);
}

// Columns grow to fit their widest cell and never shrink, since the present width is always one of
// the candidates. Repeated calls therefore keep the widest size reached until something else
// resets the widths.
void TDenmaKitaichiTab::FitColumns() {
    // 単勝 and 複勝 share the panel and their columns, so they share the widths.
    auto widest = [](const TRichGrid* g, int col) {
        const TGridCells& cells = g->Cells();
        int w = 0;
        // Cells spanning several columns are left out, because their text has more room than this
        // one column and would widen it needlessly.
        for (int r = 0; r < cells.RowCount(); ++r)
            if (cells.SpanOf(col, r).Cols == 1 && !cells.Text(col, r).empty()) w = std::max(w, g->ContentWidth(col, r));
        return w;
    };
    TGridCells& tansho = grdKitaichiTansho->Cells();
    TGridCells& fukusho = grdKitaichiFukusho->Cells();
    for (int c = 0; c < tansho.ColCount() && c < fukusho.ColCount(); ++c) {
        // A width of zero marks a hidden column; skipping it keeps the fit from bringing it back.
        // It is skipped only when it is hidden in both grids.
        if (tansho.ColWidth(c) <= 0 && fukusho.ColWidth(c) <= 0) continue;
        // With widths of 40 and 50 and contents of 62 and 48, both columns become 62.
        const int w = std::max({tansho.ColWidth(c), fukusho.ColWidth(c), widest(grdKitaichiTansho, c),
                                widest(grdKitaichiFukusho, c)});
        tansho.SetColWidth(c, w);
        fukusho.SetColWidth(c, w);
    }
    TGridCells& rensho = grdKitaichiRensho->Cells();
    // This grid stands alone, so its columns are fitted without regard to the other two, again
    // passing over hidden ones.
    for (int c = 0; c < rensho.ColCount(); ++c)
        if (rensho.ColWidth(c) > 0) rensho.SetColWidth(c, std::max(rensho.ColWidth(c), widest(grdKitaichiRensho, c)));
}
uint8_t TDenmaKitaichiTab::HaibunType() const {
    if (radKitaichiHaibunTekichuRitsu->isChecked()) return KitaichiHaibunTekichuRitsu;
    if (radKitaichiHaibunHaraimodoshi->isChecked()) return KitaichiHaibunHaraimodoshi;
    // Also the answer when no radio button is checked.
    return KitaichiHaibunKinto;
}
// The text goes out as typed, without trimming or parsing, so the receiver has to cope with an
// empty or invalid amount.
std::string TDenmaKitaichiTab::TankaText() const { return QStringToCp932(edtKitaichiTohyoTanka->text()); }
std::string TDenmaKitaichiTab::TotalKingakuText() const { return QStringToCp932(edtKitaichiTohyoTotalKingaku->text()); }
void TDenmaKitaichiTab::FocusTanka() {
    if (isVisible()) edtKitaichiTohyoTanka->setFocus();
}
void TDenmaKitaichiTab::FocusTotalKingaku() {
    if (isVisible()) edtKitaichiTohyoTotalKingaku->setFocus();
}

// ---- TDenmaOptimizeView ---------------------------------------------------------------

void TDenmaKitaichiTab::SetIndicator(const std::string& text, int32_t color) {
    // Empty text hides the label. Otherwise it is raised above its siblings, because it lies over
    // the bar's own contents and could end up beneath them.
    lblIndicatorOptionValue1->setText(Q(text));
    lblIndicatorOptionValue1->setStyleSheet(QStringLiteral("color: %1").arg(BgrToQColor(color).name()));
    PlaceIndicator();
    lblIndicatorOptionValue1->setVisible(!text.empty());
    lblIndicatorOptionValue1->raise();
}

void TDenmaKitaichiTab::PlaceIndicator() {
    // The height follows the bar: 22 gives 19, while a bar of 3 would give 0 and is held at 1. The
    // pointer becomes null once the bar is gone, and then nothing is moved.
    if (statusBar_) lblIndicatorOptionValue1->setGeometry(2, 2, 176, std::max(1, statusBar_->height() - 3));
}

bool TDenmaKitaichiTab::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only observed, not consumed: the base class result is returned, so the bar
    // still handles the event itself.
    if (watched == statusBar_ && event->type() == QEvent::Resize) PlaceIndicator();
    return QWidget::eventFilter(watched, event);
}

void TDenmaKitaichiTab::SetBorderLabel(int which, const std::string& text, int32_t color) {
    // Any number other than 1 selects the second label.
    QLabel* label = which == 1 ? lblKitaichiKyochoBorder1 : lblKitaichiKyochoBorder2;
    label->setText(Q(text));
    label->setStyleSheet(QStringLiteral("background: %1").arg(BgrToQColor(color).name()));
}

void TDenmaKitaichiTab::SetOptimizePosition(int position) {
    // Without the blocker, setValue would emit valueChanged and call back into the optimiser as if
    // the user had moved the slider. Positions outside 0 to TDenmaOptimize::Max are clamped by the
    // slider.
    const QSignalBlocker block(trbOptimize);
    trbOptimize->setValue(position);
}

void TDenmaKitaichiTab::SetOptimizeTimer(bool running) {
    // Starting a timer that is already running restarts its interval, so repeated calls push the
    // next tick back.
    if (running) timOptimize->start();
    else timOptimize->stop();
}

void TDenmaKitaichiTab::SetKitaichiLeftVisible(bool visible) { pnlKitaichiLeft->setVisible(visible); }

void TDenmaKitaichiTab::SetTanshoRitsuKeisanLabel(bool comboVisible, const std::string& label) {
    // The combo box and the label stand in for each other, so exactly one of them is switched on.
    card_.cboTanshoRitsuKeisan->setVisible(comboVisible);
    lblTanshoRitsuKeisan->setText(Q(label));
    lblTanshoRitsuKeisan->setVisible(!comboVisible);
}

// The choice belongs to the card's top panel, so the question is passed on to the card.
uint8_t TDenmaKitaichiTab::TanshoRitsuKeisan() const { return card_.TanshoRitsuKeisan(); }

// ---- The card's side ------------------------------------------------------------------

void TfrmDenma::CreateKitaichiTab() { kitaichiTab_ = new TDenmaKitaichiTab(*this); }

// This and the forwarders below use kitaichiTab_ without a null check, so CreateKitaichiTab has to
// run before any of them.
void TfrmDenma::ShowKitaichiPage() { kitaichiTab_->Kitaichi().ShowKitaichiTohyo(); }
void TfrmDenma::ResetOptimize() { kitaichiTab_->Optimize().ResetOptimize(); }
void TfrmDenma::CreateIndicatorOptionValue1() { kitaichiTab_->Optimize().CreateIndicatorOptionValue1(); }
void TfrmDenma::ShowTanshoRitsuKeisanLabel() { kitaichiTab_->Optimize().ShowTanshoRitsuKeisanLabel(); }
void TfrmDenma::ApplyNaviDefaultHaibun() { kitaichiTab_->ApplyNaviDefaultHaibun(); }
