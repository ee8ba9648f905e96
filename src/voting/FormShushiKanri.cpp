#include "voting/FormShushiKanri.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/KeyFilterQt.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "platform/Clock.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "voting/UnitShushiKanriQt.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

constexpr const char* FormCaption = "投票履歴";
constexpr int PanelHeightDate = 45;
constexpr int PanelHeightDetail = 233;

QString Q(const std::string& s) { return Cp932ToQString(s); }

TRightEdit* NumberEdit(int length, QWidget* parent) {
    auto* e = new TRightEdit(parent);
    e->setMaxLength(length);
    e->setFixedWidth(12 + 9 * length);
    return e;
}

constexpr int KaimeColumn = 5;

TCellAlign RaceAlign(int c) {
    if (c == 2 || c == 3 || c == 7) return TCellAlign::Center;
    if ((c >= 4 && c <= 6) || (c >= 8 && c <= 10)) return TCellAlign::Right;
    return TCellAlign::Left;
}
TCellAlign DetailAlign(int c) {
    if ((c >= 1 && c <= 4) || c == 9) return TCellAlign::Center;
    if (c == KaimeColumn) return TCellAlign::Left;
    return TCellAlign::Right;
}
TCellAlign GokeiAlign(int) { return TCellAlign::Right; }

// Detail columns 2-12 and their width keys.
uint16_t TConfig::*const DetailWidthKeys[] = {
    &TConfig::ColShushiKanriDetailTime,        &TConfig::ColShushiKanriDetailJomei,
    &TConfig::ColShushiKanriDetailRaceNo,      &TConfig::ColShushiKanriDetailKaime,
    &TConfig::ColShushiKanriDetailTensu,       &TConfig::ColShushiKanriDetailTanka,
    &TConfig::ColShushiKanriDetailKonyuKingaku, &TConfig::ColShushiKanriDetailTekichu,
    &TConfig::ColShushiKanriDetailHaraimodoshiKingaku, &TConfig::ColShushiKanriDetailHenkanKingaku,
    &TConfig::ColShushiKanriDetailBetShushi};

}  // namespace

TfrmShushiKanri::TfrmShushiKanri(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmShushiKanri"));
    setWindowTitle(Q(FormCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    kanri_ = std::make_unique<TShushiKanri>(dmdQV->conRace);
    kanri_->ClearCache();
    search_ = std::make_unique<TShushiKanriSearch>(*kanri_, dmdQV->conRace, TohyoLogDir());

    auto* root = new QVBoxLayout(this);
    pnlJoken = new QWidget(this);
    auto* joken = new QVBoxLayout(pnlJoken);
    joken->setContentsMargins(4, 4, 4, 4);

    // Dates, search mode and buttons.
    auto* dates = new QHBoxLayout;
    auto label = [](const char* text, QWidget* p) { return new QLabel(Q(text), p); };
    edtYY1 = NumberEdit(4, pnlJoken);
    edtMM1 = NumberEdit(2, pnlJoken);
    edtDD1 = NumberEdit(2, pnlJoken);
    edtYY2 = NumberEdit(4, pnlJoken);
    edtMM2 = NumberEdit(2, pnlJoken);
    edtDD2 = NumberEdit(2, pnlJoken);
    dates->addWidget(edtYY1);
    dates->addWidget(label("年", pnlJoken));
    dates->addWidget(edtMM1);
    dates->addWidget(label("月", pnlJoken));
    dates->addWidget(edtDD1);
    dates->addWidget(label("日", pnlJoken));
    chkKaisaiYMDRange = new QCheckBox(Q("範囲指定"), pnlJoken);
    chkKaisaiYMDRange->setObjectName("chkKaisaiYMDRange");
    dates->addWidget(chkKaisaiYMDRange);
    QLabel* kara = label("～", pnlJoken);
    QLabel* y2 = label("年", pnlJoken);
    QLabel* m2 = label("月", pnlJoken);
    QLabel* d2 = label("日", pnlJoken);
    for (QWidget* w : std::initializer_list<QWidget*>{kara, edtYY2, y2, edtMM2, m2, edtDD2, d2}) {
        dates->addWidget(w);
        endDateWidgets_.push_back(w);
    }
    rgrKensakuHoho = new QGroupBox(pnlJoken);
    rgrKensakuHoho->setObjectName("rgrKensakuHoho");
    auto* hoho = new QHBoxLayout(rgrKensakuHoho);
    hoho->setContentsMargins(4, 0, 4, 0);
    hohoButtons = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(Q(i == 0 ? "日付" : "詳細"), rgrKensakuHoho);
        hoho->addWidget(b);
        hohoButtons->addButton(b, i);
    }
    hohoButtons->button(0)->setChecked(true);
    dates->addWidget(rgrKensakuHoho);
    dates->addStretch();
    btnKensaku = new QPushButton(Q("検索"), pnlJoken);
    btnKensaku->setObjectName("btnKensaku");
    btnClose = new QPushButton(Q("閉じる"), pnlJoken);
    btnClose->setObjectName("btnClose");
    dates->addWidget(btnKensaku);
    dates->addWidget(btnClose);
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
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtKyori1), static_cast<QLineEdit*>(edtKyori2),
                         static_cast<QLineEdit*>(edtTosu1), static_cast<QLineEdit*>(edtTosu2)})
        InstallKeyFilter(*e, TKeyFilter::PermitIntOnly);
    lblBaba = label("馬場状態：", grpShosai);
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

    // Grids.
    grdRace = NewShushiKanriGrid("grdRace",
                                 {"", "日付", "場名", "R", "投票数", "合計点数", "合計購入金額", "的中",
                                  "合計払戻金額", "合計返還金額", "合計投票収支"},
                                 this);
    grdDetail = NewShushiKanriGrid("grdDetail",
                                   {"", "番号", "時刻", "場名", "R", "買い目", "点数", "単価", "購入金額", "的中",
                                    "払戻金額", "返還金額", "投票収支", "", "", "", "", ""},
                                   this);
    grdGokei = NewShushiKanriGrid("grdGokei",
                                  {"レース数", "購入金額", "返還金額", "正味購入金額", "払戻金額", "収支",
                                   "レース的中率", "回収率"},
                                  this);
    grdRace->Cells().SetColWidth(0, 12);
    grdDetail->Cells().SetColWidth(0, 12);
    grdDetail->Cells().SetColWidth(1, 0);
    for (int c = 13; c <= 17; ++c) grdDetail->Cells().SetColWidth(c, 0);
    auto panel = [this](const char* caption, QWidget* grid) {
        auto* w = new QWidget(this);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(Q(caption), w));
        l->addWidget(grid);
        return w;
    };
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(panel("レース毎：", grdRace));
    splitter->addWidget(panel("詳細：", grdDetail));
    root->addWidget(splitter, 1);
    root->addWidget(panel("総合計：", grdGokei));

    // FormCreate: widths, panel height, today's date, mode, size, lists.
    if (gConfig) {
        for (size_t i = 0; i < std::size(DetailWidthKeys); ++i)
            grdDetail->Cells().SetColWidth(static_cast<int>(i) + 2, gConfig->*DetailWidthKeys[i]);
        splitter->setSizes({gConfig->ShushiKanriRaceHeight, 300});
    }
    // No number is shown cut: every column takes the largest value it can hold.
    const TShushiLargestRows largest = TShushiKanriSearch::LargestRows();
    FitShushiKanriColumns(grdRace, largest.Race);
    FitShushiKanriColumns(grdDetail, largest.Detail);
    FitShushiKanriColumns(grdGokei, largest.Gokei);
    FitShushiKanriGokeiHeight(grdGokei);
    resize(ShushiKanriDesignSize);
    int y = 0, m = 0, d = 0;
    DecodeDate(Clock().Now(), y, m, d);
    edtYY1->setText(QString::number(y));
    edtMM1->setText(QString::number(m));
    edtDD1->setText(QString::number(d));
    chkKaisaiYMDRangeClick();
    chkKyoriRangeClick();
    chkTosuRangeClick();
    rgrKensakuHohoClick();
    SetComboItems(lists_, false);
    for (auto [box, list] : {std::pair{cboTohyoArea, &lists_.Area}, {cboJomei, &lists_.Jomei},
                             {cboGrade, &lists_.Grade}, {cboJuryo, &lists_.Juryo}, {cboShubetsu, &lists_.Shubetsu},
                             {cboJoken, &lists_.Joken}, {cboKigo, &lists_.Kigo}, {cboTrack, &lists_.Track},
                             {cboBaba, &lists_.Baba}, {cboWeather, &lists_.Weather}})
        FillCombo(box, *list);
    cboBaba->setEnabled(false);
    lblBaba->setEnabled(false);
    DivideLogAndNotify(TohyoLogDir());
    // Sends whose result the vote logs may lack are not in what this window shows.
    ReportPendingVotes(TohyoLogDir());

    connect(btnKensaku, &QPushButton::clicked, this, &TfrmShushiKanri::btnKensakuClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmShushiKanri::btnCloseClick);
    connect(hohoButtons, &QButtonGroup::idClicked, this, [this](int) { rgrKensakuHohoClick(); });
    connect(chkKaisaiYMDRange, &QCheckBox::clicked, this, &TfrmShushiKanri::chkKaisaiYMDRangeClick);
    connect(chkKyoriRange, &QCheckBox::clicked, this, &TfrmShushiKanri::chkKyoriRangeClick);
    connect(chkTosuRange, &QCheckBox::clicked, this, &TfrmShushiKanri::chkTosuRangeClick);
    connect(chkTrackDetail, &QCheckBox::clicked, this, &TfrmShushiKanri::chkTrackDetailClick);
    connect(cboTrack, &QComboBox::activated, this, [this](int) { cboTrackChange(); });
    connect(cboTohyoArea, &QComboBox::activated, this, [this](int) { cboTohyoAreaChange(); });
    grdRace->OnClickCell = [this](int, int row) {
        if (row >= 1) grdRaceClickCell(row - 1);
    };
    grdDetail->OnClickCell = [this](int col, int row) {
        if (row == 0) grdDetailClickSort(col);
    };
}

TfrmShushiKanri::~TfrmShushiKanri() = default;

void TfrmShushiKanri::FillCombo(QComboBox* box, const TRaceList& list) {
    box->clear();
    for (const std::string& item : list.Items) box->addItem(Q(item));
    box->setCurrentIndex(list.ItemIndex >= 0 ? list.ItemIndex : 0);
}

void TfrmShushiKanri::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    ApplyShushiKanriPlacement(this);
}

void TfrmShushiKanri::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmShushiKanri::FormClose() {
    if (closed_) return;
    closed_ = true;
    if (gConfig) {
        SaveShushiKanriPlacement(this);
        for (size_t i = 0; i < std::size(DetailWidthKeys); ++i)
            gConfig->*DetailWidthKeys[i] = static_cast<uint16_t>(grdDetail->Cells().ColWidth(static_cast<int>(i) + 2));
        gConfig->ShushiKanriRaceHeight = static_cast<uint16_t>(splitter->sizes().value(0));
    }
    if (gErrorLog) gErrorLog->AddTagged(FormCaption, "終了");
}

void TfrmShushiKanri::btnCloseClick() { ChildFrame(this)->close(); }

void TfrmShushiKanri::rgrKensakuHohoClick() {
    const bool detail = hohoButtons->checkedId() == 1;
    grpShosai->setVisible(detail);
    rgrKakeshiki->setVisible(detail);
    pnlJoken->setFixedHeight(detail ? PanelHeightDetail : PanelHeightDate);
}

void TfrmShushiKanri::chkKaisaiYMDRangeClick() {
    for (QWidget* w : endDateWidgets_) w->setVisible(chkKaisaiYMDRange->isChecked());
}
void TfrmShushiKanri::chkKyoriRangeClick() {
    for (QWidget* w : kyori2Widgets_) w->setVisible(chkKyoriRange->isChecked());
}
void TfrmShushiKanri::chkTosuRangeClick() {
    for (QWidget* w : tosu2Widgets_) w->setVisible(chkTosuRange->isChecked());
}

void TfrmShushiKanri::chkTrackDetailClick() {
    SetTrackItems(lists_, chkTrackDetail->isChecked());
    FillCombo(cboTrack, lists_.Track);
    cboTrackChange();
}

void TfrmShushiKanri::cboTrackChange() {
    const int i = cboTrack->currentIndex();
    const int code = i >= 0 && static_cast<size_t>(i) < lists_.TrackCodes.size() ? lists_.TrackCodes[static_cast<size_t>(i)] : 0;
    const bool on = BabaEnabledFor(chkTrackDetail->isChecked(), i, code);
    if (!on) cboBaba->setCurrentIndex(0);
    cboBaba->setEnabled(on);
    lblBaba->setEnabled(on);
}

void TfrmShushiKanri::cboTohyoAreaChange() {
    lists_.Area.ItemIndex = cboTohyoArea->currentIndex();
    SetJomeiItems(lists_);
    FillCombo(cboJomei, lists_.Jomei);
}

TShushiJoken TfrmShushiKanri::Joken() const {
    auto text = [](const QLineEdit* e) { return QStringToCp932(e->text()); };
    TShushiJoken j;
    j.YY1 = text(edtYY1);
    j.MM1 = text(edtMM1);
    j.DD1 = text(edtDD1);
    j.YY2 = text(edtYY2);
    j.MM2 = text(edtMM2);
    j.DD2 = text(edtDD2);
    j.DateRange = chkKaisaiYMDRange->isChecked();
    j.Hoho = hohoButtons->checkedId() == 1 ? 1 : 0;
    j.Area = QStringToCp932(cboTohyoArea->currentText());
    // The code of a chosen item (index above 0) of a list.
    auto chosen = [](const QComboBox* box, const auto& codes) {
        using T = typename std::decay_t<decltype(codes)>::value_type;
        const int i = box->currentIndex();
        return i > 0 && static_cast<size_t>(i) < codes.size() ? std::optional<T>(codes[static_cast<size_t>(i)])
                                                              : std::optional<T>();
    };
    j.JomeiCode = chosen(cboJomei, lists_.JomeiCodes).value_or("");
    j.GradeCode = chosen(cboGrade, lists_.GradeCodes);
    j.JuryoCode = chosen(cboJuryo, lists_.JuryoCodes);
    j.ShubetsuCode = chosen(cboShubetsu, lists_.ShubetsuCodes);
    j.JokenCode = chosen(cboJoken, lists_.JokenCodes);
    j.KigoCode = chosen(cboKigo, lists_.KigoCodes);
    j.TrackDetail = chkTrackDetail->isChecked();
    j.TrackIndex = cboTrack->currentIndex();
    if (j.TrackDetail) j.TrackCode = chosen(cboTrack, lists_.TrackCodes);
    if (cboBaba->isEnabled()) j.BabaCode = chosen(cboBaba, lists_.BabaCodes);
    j.WeatherCode = chosen(cboWeather, lists_.WeatherCodes);
    j.Kyori1 = text(edtKyori1);
    j.Kyori2 = text(edtKyori2);
    j.KyoriRange = chkKyoriRange->isChecked();
    j.Tosu1 = text(edtTosu1);
    j.Tosu2 = text(edtTosu2);
    j.TosuRange = chkTosuRange->isChecked();
    j.Kakeshiki = std::max(0, kakeshikiButtons->checkedId());
    return j;
}

QLineEdit* TfrmShushiKanri::FieldEdit(TShushiField field) const {
    switch (field) {
        case TShushiField::YY1: return edtYY1;
        case TShushiField::MM1: return edtMM1;
        case TShushiField::DD1: return edtDD1;
        case TShushiField::YY2: return edtYY2;
        case TShushiField::MM2: return edtMM2;
        case TShushiField::DD2: return edtDD2;
        case TShushiField::Kyori1: return edtKyori1;
        case TShushiField::Kyori2: return edtKyori2;
        case TShushiField::Tosu1: return edtTosu1;
        case TShushiField::Tosu2: return edtTosu2;
        case TShushiField::None: break;
    }
    return nullptr;
}

void TfrmShushiKanri::btnKensakuClick() {
    if (gErrorLog) gErrorLog->AddTagged(FormCaption, "「検索」ボタン");
    DivideLogAndNotify(TohyoLogDir());
    SetShushiKanriRows(grdRace, {}, RaceAlign);
    SetShushiKanriRows(grdDetail, {}, DetailAlign);
    SetShushiKanriRows(grdGokei, {}, GokeiAlign);
    detailRows_.clear();
    btnKensaku->setEnabled(false);
    struct TRestore {
        QPushButton* Button;
        ~TRestore() { Button->setEnabled(true); }
    } restore{btnKensaku};
    TBusyCursor busy;
    const int r = search_->Search(Joken());
    if (r == -900) {
        if (QLineEdit* e = FieldEdit(search_->Focus)) e->setFocus();
        return;
    }
    if (r == 0) ShowGrids();
}

void TfrmShushiKanri::ShowGrids() {
    SetShushiKanriRows(grdRace, search_->RaceRows(), RaceAlign);
    if (!search_->Races.empty()) {
        const _RaceBetInfo& first = search_->Races.front();
        ShowDetail(first.RaceDate, first.Course, first.RaceNo);
        SetShushiKanriRows(grdGokei, {search_->GokeiRow()}, GokeiAlign);
    }
}

void TfrmShushiKanri::ShowDetail(const std::string& ymd, const std::string& course, int raceNo) {
    detailRows_ = search_->DetailRows(ymd, course, raceNo);
    FillDetail();
}

void TfrmShushiKanri::FillDetail() { SetShushiKanriRows(grdDetail, detailRows_, DetailAlign); }

void TfrmShushiKanri::grdRaceClickCell(int row) {
    if (row < 0 || static_cast<size_t>(row) >= search_->Races.size()) return;
    const _RaceBetInfo& r = search_->Races[static_cast<size_t>(row)];
    ShowDetail(r.RaceDate, r.Course, r.RaceNo);
}

void TfrmShushiKanri::grdDetailClickSort(int column) {
    if (column != KaimeColumn) return;
    SortDetailRows(detailRows_);
    FillDetail();
}
