/*
 * Builds the bet-history window on top of TfrmShushiKanriCore, adding the detail conditions to the
 * date fields, grids and search run of the base. The Form table gives the base its texts, columns
 * and alignment, and SetSearch gives it the search object owned here. When the search button is
 * pressed the base calls Joken, which turns the controls into search conditions, and FieldEdit,
 * which finds the field to focus after a bad entry. The combo boxes mirror lists_, whose code
 * vectors are indexed by combo position, so a list and its box have to be refilled together.
 */
#include "voting/FormShushiKanri.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/DataModuleQV.h"
#include "app/KeyFilterQt.h"
#include "app/RightEditQt.h"
#include "platform/TextQt.h"
#include "voting/UnitTohyoLog.h"

namespace {

// Fixed heights of the condition panel, in pixels: the date row alone, and the date row with the
// detail conditions below it.
constexpr int PanelHeightDate = 45;
constexpr int PanelHeightDetail = 233;

QString Q(const std::string& s) { return Cp932ToQString(s); }

// The numbers are positions in the race headings of Form: place, race number and hit mark are
// centred, counts and amounts go right, the date stays left. Moving a heading means changing this
// too.
TCellAlign RaceAlign(int c) {
    if (c == 2 || c == 3 || c == 7) return TCellAlign::Center;
    if ((c >= 4 && c <= 6) || (c >= 8 && c <= 10)) return TCellAlign::Right;
    return TCellAlign::Left;
}
// Follows the detail headings of Form in the same way: columns 1 to 4 and the hit mark are
// centred, the bet text in column 5 is left-aligned and the rest go right.
TCellAlign DetailAlign(int c) {
    if ((c >= 1 && c <= 4) || c == 9) return TCellAlign::Center;
    if (c == 5) return TCellAlign::Left;
    return TCellAlign::Right;
}

// The values are matched by position, so their order must follow the members of TShushiKanriForm.
// The empty list hides no race column; the next one hides detail column 1 and the five from
// DetailSortColumn on. The single 5 is the bet text column, whose heading sorts the detail rows.
const TShushiKanriForm Form{
    "frmShushiKanri",
    "投票履歴",
    "レース毎：",
    {"", "日付", "場名", "R", "投票数", "合計点数", "合計購入金額", "的中", "合計払戻金額", "合計返還金額",
     "合計投票収支"},
    {"", "番号", "時刻", "場名", "R", "買い目", "点数", "単価", "購入金額", "的中", "払戻金額", "返還金額",
     "投票収支", "", "", "", "", ""},
    {"レース数", "購入金額", "返還金額", "正味購入金額", "払戻金額", "収支", "レース的中率", "回収率"},
    {},
    {1, DetailSortColumn, DetailSortColumn + 1, DetailSortColumn + 2, DetailSortColumn + 3, DetailSortColumn + 4},
    // Detail columns 2-12.
    {{2, &TConfig::ColShushiKanriDetailTime, true},
     {3, &TConfig::ColShushiKanriDetailJomei, true},
     {4, &TConfig::ColShushiKanriDetailRaceNo, true},
     {5, &TConfig::ColShushiKanriDetailKaime, true},
     {6, &TConfig::ColShushiKanriDetailTensu, true},
     {7, &TConfig::ColShushiKanriDetailTanka, true},
     {8, &TConfig::ColShushiKanriDetailKonyuKingaku, true},
     {9, &TConfig::ColShushiKanriDetailTekichu, true},
     {10, &TConfig::ColShushiKanriDetailHaraimodoshiKingaku, true},
     {11, &TConfig::ColShushiKanriDetailHenkanKingaku, true},
     {12, &TConfig::ColShushiKanriDetailBetShushi, true}},
    5,
    RaceAlign,
    DetailAlign};

}  // namespace

TfrmShushiKanri::TfrmShushiKanri(QWidget* parent) : TfrmShushiKanriCore(Form, parent) {
    // The base constructor throws when dmdQV is null, so it can be used here without a test.
    kanri_ = std::make_unique<TShushiKanri>(dmdQV->conRace);
    kanri_->ClearCache();
    // The search is built on kanri_, which is declared before it in the class, so the search is
    // destroyed first.
    search_ = std::make_unique<TShushiKanriSearch>(*kanri_, dmdQV->conRace, TohyoLogDir());
    // The base runs its searches through this object, while ownership stays here.
    SetSearch(*search_);

    auto* root = new QVBoxLayout(this);
    pnlJoken = new QWidget(this);
    auto* joken = new QVBoxLayout(pnlJoken);
    joken->setContentsMargins(4, 4, 4, 4);

    // Dates, search mode and buttons.
    auto* dates = new QHBoxLayout;
    auto label = [](const char* text, QWidget* p) { return new QLabel(Q(text), p); };
    AddDateFields(dates, pnlJoken, nullptr);
    rgrKensakuHoho = new QGroupBox(pnlJoken);
    rgrKensakuHoho->setObjectName("rgrKensakuHoho");
    auto* hoho = new QHBoxLayout(rgrKensakuHoho);
    hoho->setContentsMargins(4, 0, 4, 0);
    // The ids carry the meaning: 0 searches by date alone and 1 adds the detail conditions.
    // rgrKensakuHohoClick and Joken both test for 1.
    hohoButtons = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(Q(i == 0 ? "日付" : "詳細"), rgrKensakuHoho);
        hoho->addWidget(b);
        hohoButtons->addButton(b, i);
    }
    hohoButtons->button(0)->setChecked(true);
    dates->addWidget(rgrKensakuHoho);
    AddSearchButtons(dates, pnlJoken);
    joken->addLayout(dates);

    // Detail conditions.
    grpShosai = new QGroupBox(Q("詳細検索条件"), pnlJoken);
    auto* g = new QGridLayout(grpShosai);
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(grpShosai);
        c->setObjectName(name);
        return c;
    };
    cboTohyoArea = combo("cboTohyoArea");
    cboJomei = combo("cboJomei");
    cboGrade = combo("cboGrade");
    cboJuryo = combo("cboJuryo");
    cboShubetsu = combo("cboShubetsu");
    cboJoken = combo("cboJoken");
    cboKigo = combo("cboKigo");
    cboTrack = combo("cboTrack");
    cboBaba = combo("cboBaba");
    cboWeather = combo("cboWeather");
    chkTrackDetail = new QCheckBox(Q("詳細指定"), grpShosai);
    chkKyoriRange = new QCheckBox(Q("範囲指定"), grpShosai);
    chkTosuRange = new QCheckBox(Q("範囲指定"), grpShosai);
    edtKyori1 = NumberEdit(4, grpShosai);
    edtKyori2 = NumberEdit(4, grpShosai);
    edtTosu1 = NumberEdit(2, grpShosai);
    edtTosu2 = NumberEdit(2, grpShosai);
    // Distances take four digits and runner counts two, and the filter limits typing to whole
    // numbers. The casts give the list a single element type.
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtKyori1), static_cast<QLineEdit*>(edtKyori2),
                         static_cast<QLineEdit*>(edtTosu1), static_cast<QLineEdit*>(edtTosu2)})
        InstallKeyFilter(*e, TKeyFilter::PermitIntOnly);
    lblBaba = label("馬場状態：", grpShosai);
    // A label and its field take two neighbouring grid columns, so c is 0 for the left pair and 2
    // for the right one.
    auto row = [&](int r, int c, const char* text, QWidget* w) {
        g->addWidget(label(text, grpShosai), r, c);
        g->addWidget(w, r, c + 1);
    };
    row(0, 0, "投票場所：", cboTohyoArea);
    row(0, 2, "場名：", cboJomei);
    row(1, 0, "グレード：", cboGrade);
    row(1, 2, "重量種別：", cboJuryo);
    row(2, 0, "競走種別：", cboShubetsu);
    row(2, 2, "競走条件：", cboJoken);
    row(3, 0, "競走記号：", cboKigo);
    row(3, 2, "トラック：", cboTrack);
    g->addWidget(chkTrackDetail, 3, 4);
    // Lays out a value, its unit, the range box and a second value in one line spanning three
    // columns. The widgets of the second value are also stored in hidden, which lets the click
    // handlers show or hide them as a group.
    auto range = [&](int r, const char* text, QWidget* first, QCheckBox* box, QWidget* second, const char* unit,
                     std::vector<QWidget*>& hidden) {
        auto* h = new QHBoxLayout;
        h->addWidget(first);
        h->addWidget(label(unit, grpShosai));
        h->addWidget(box);
        QLabel* kara2 = label("～", grpShosai);
        QLabel* unit2 = label(unit, grpShosai);
        h->addWidget(kara2);
        h->addWidget(second);
        h->addWidget(unit2);
        h->addStretch();
        hidden = {kara2, second, unit2};
        g->addWidget(label(text, grpShosai), r, 0);
        g->addLayout(h, r, 1, 1, 3);
    };
    range(4, "距離：", edtKyori1, chkKyoriRange, edtKyori2, "ｍ", kyori2Widgets_);
    // This row is placed by hand because its label is kept as a member, to be greyed together with
    // its combo box.
    g->addWidget(lblBaba, 5, 0);
    g->addWidget(cboBaba, 5, 1);
    row(5, 2, "天候：", cboWeather);
    range(6, "頭数：", edtTosu1, chkTosuRange, edtTosu2, "頭", tosu2Widgets_);
    rgrKakeshiki = new QGroupBox(Q("賭式"), pnlJoken);
    rgrKakeshiki->setObjectName("rgrKakeshiki");
    auto* kk = new QGridLayout(rgrKakeshiki);
    kakeshikiButtons = new QButtonGroup(this);
    static const char* const Kakeshiki[] = {"すべて", "単勝", "複勝", "枠連", "馬連",
                                            "ワイド", "馬単", "３連複", "３連単"};
    // The button id is the index in the table and is what Joken passes on, with 0 for all bet
    // types. Buttons fill columns of five: number 6 lands in row 1, column 1.
    for (int i = 0; i < 9; ++i) {
        auto* b = new QRadioButton(Q(Kakeshiki[i]), rgrKakeshiki);
        kk->addWidget(b, i % 5, i / 5);
        kakeshikiButtons->addButton(b, i);
    }
    kakeshikiButtons->button(0)->setChecked(true);
    auto* shosai = new QHBoxLayout;
    shosai->addWidget(grpShosai);
    shosai->addWidget(rgrKakeshiki);
    shosai->addStretch();
    joken->addLayout(shosai);
    root->addWidget(pnlJoken);

    AddGrids(root);

    // FormCreate: widths, panel height, today's date, mode, size, lists.
    ApplyDesign(TShushiKanriSearch::LargestRows());
    // The three handlers are called directly to bring visibility and panel height in line with the
    // initial choices.
    chkKyoriRangeClick();
    chkTosuRangeClick();
    rgrKensakuHohoClick();
    SetComboItems(lists_, false);
    for (auto [box, list] : {std::pair{cboTohyoArea, &lists_.Area}, {cboJomei, &lists_.Jomei},
                             {cboGrade, &lists_.Grade}, {cboJuryo, &lists_.Juryo}, {cboShubetsu, &lists_.Shubetsu},
                             {cboJoken, &lists_.Joken}, {cboKigo, &lists_.Kigo}, {cboTrack, &lists_.Track},
                             {cboBaba, &lists_.Baba}, {cboWeather, &lists_.Weather}})
        FillCombo(box, *list);
    // The going can be chosen only once cboTrackChange finds a track selection that permits it.
    cboBaba->setEnabled(false);
    lblBaba->setEnabled(false);
    OpenLogs();

    // These signals come from user action and not from setting a value in code. FillCombo
    // therefore triggers no handler, and code that refills a box has to call the follow-up handler
    // itself.
    connect(hohoButtons, &QButtonGroup::idClicked, this, [this](int) { rgrKensakuHohoClick(); });
    connect(chkKyoriRange, &QCheckBox::clicked, this, &TfrmShushiKanri::chkKyoriRangeClick);
    connect(chkTosuRange, &QCheckBox::clicked, this, &TfrmShushiKanri::chkTosuRangeClick);
    connect(chkTrackDetail, &QCheckBox::clicked, this, &TfrmShushiKanri::chkTrackDetailClick);
    connect(cboTrack, &QComboBox::activated, this, [this](int) { cboTrackChange(); });
    connect(cboTohyoArea, &QComboBox::activated, this, [this](int) { cboTohyoAreaChange(); });
}

TfrmShushiKanri::~TfrmShushiKanri() = default;

// A negative ItemIndex selects the first entry. An empty list leaves the box with no selection.
void TfrmShushiKanri::FillCombo(QComboBox* box, const TRaceList& list) {
    box->clear();
    for (const std::string& item : list.Items) box->addItem(Q(item));
    box->setCurrentIndex(list.ItemIndex >= 0 ? list.ItemIndex : 0);
}

void TfrmShushiKanri::rgrKensakuHohoClick() {
    const bool detail = hohoButtons->checkedId() == 1;
    grpShosai->setVisible(detail);
    rgrKakeshiki->setVisible(detail);
    // The height is fixed, so hiding the two groups would not shrink the panel by itself.
    pnlJoken->setFixedHeight(detail ? PanelHeightDetail : PanelHeightDate);
}

void TfrmShushiKanri::chkKyoriRangeClick() {
    for (QWidget* w : kyori2Widgets_) w->setVisible(chkKyoriRange->isChecked());
}
void TfrmShushiKanri::chkTosuRangeClick() {
    for (QWidget* w : tosu2Widgets_) w->setVisible(chkTosuRange->isChecked());
}

// Switching between coarse and detailed tracks replaces both the entries and their codes. The new
// selection may change whether the going applies, hence the direct call to cboTrackChange.
void TfrmShushiKanri::chkTrackDetailClick() {
    SetTrackItems(lists_, chkTrackDetail->isChecked());
    FillCombo(cboTrack, lists_.Track);
    cboTrackChange();
}

void TfrmShushiKanri::cboTrackChange() {
    const int i = cboTrack->currentIndex();
    // An index without a code, such as -1 for no selection, is passed on as code 0.
    const int code = i >= 0 && static_cast<size_t>(i) < lists_.TrackCodes.size() ? lists_.TrackCodes[static_cast<size_t>(i)] : 0;
    const bool on = BabaEnabledFor(chkTrackDetail->isChecked(), i, code);
    // Going back to the first entry keeps a disabled box from showing an earlier choice.
    if (!on) cboBaba->setCurrentIndex(0);
    cboBaba->setEnabled(on);
    lblBaba->setEnabled(on);
}

void TfrmShushiKanri::cboTohyoAreaChange() {
    // SetJomeiItems receives nothing but lists_, so the chosen area must be stored there before
    // the place list is rebuilt.
    lists_.Area.ItemIndex = cboTohyoArea->currentIndex();
    SetJomeiItems(lists_);
    FillCombo(cboJomei, lists_.Jomei);
}

TShushiJoken TfrmShushiKanri::Joken() const {
    auto text = [](const QLineEdit* e) { return QStringToCp932(e->text()); };
    // The base supplies the dates; the detail conditions are filled in whichever search mode is
    // set, and Hoho tells the modes apart.
    TShushiJoken j = TfrmShushiKanriCore::Joken();
    j.Hoho = hohoButtons->checkedId() == 1 ? 1 : 0;
    j.Area = QStringToCp932(cboTohyoArea->currentText());
    // The code of a chosen item (index above 0) of a list.
    auto chosen = [](const QComboBox* box, const auto& codes) {
        using T = typename std::decay_t<decltype(codes)>::value_type;
        // Codes and entries share their positions, so entry 3 yields codes[3]. Entry 0, no
        // selection and an index past the codes all yield no condition.
        const int i = box->currentIndex();
        return i > 0 && static_cast<size_t>(i) < codes.size() ? std::optional<T>(codes[static_cast<size_t>(i)])
                                                              : std::optional<T>();
    };
    // The place code has no optional form here: an empty string means that none was chosen.
    j.JomeiCode = chosen(cboJomei, lists_.JomeiCodes).value_or("");
    j.GradeCode = chosen(cboGrade, lists_.GradeCodes);
    j.JuryoCode = chosen(cboJuryo, lists_.JuryoCodes);
    j.ShubetsuCode = chosen(cboShubetsu, lists_.ShubetsuCodes);
    j.JokenCode = chosen(cboJoken, lists_.JokenCodes);
    j.KigoCode = chosen(cboKigo, lists_.KigoCodes);
    j.TrackDetail = chkTrackDetail->isChecked();
    j.TrackIndex = cboTrack->currentIndex();
    // In coarse mode TrackCode stays unset and TrackIndex carries the choice.
    if (j.TrackDetail) j.TrackCode = chosen(cboTrack, lists_.TrackCodes);
    if (cboBaba->isEnabled()) j.BabaCode = chosen(cboBaba, lists_.BabaCodes);
    j.WeatherCode = chosen(cboWeather, lists_.WeatherCodes);
    j.Kyori1 = text(edtKyori1);
    j.Kyori2 = text(edtKyori2);
    j.KyoriRange = chkKyoriRange->isChecked();
    j.Tosu1 = text(edtTosu1);
    j.Tosu2 = text(edtTosu2);
    j.TosuRange = chkTosuRange->isChecked();
    // checkedId is -1 when no button is checked, which becomes 0 for all bet types.
    j.Kakeshiki = std::max(0, kakeshikiButtons->checkedId());
    return j;
}

// Adds the four number fields to those the base knows; the date fields are left to the base, which
// returns null for a field without an edit.
QLineEdit* TfrmShushiKanri::FieldEdit(TShushiField field) const {
    switch (field) {
        case TShushiField::Kyori1: return edtKyori1;
        case TShushiField::Kyori2: return edtKyori2;
        case TShushiField::Tosu1: return edtTosu1;
        case TShushiField::Tosu2: return edtTosu2;
        default: return TfrmShushiKanriCore::FieldEdit(field);
    }
}
