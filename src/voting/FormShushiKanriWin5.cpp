#include "voting/FormShushiKanriWin5.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "voting/UnitShushiKanriQt.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

constexpr const char* FormCaption = "投票履歴WIN5";
constexpr int KaimeColumn = 3;

QString Q(const std::string& s) { return Cp932ToQString(s); }

TRightEdit* NumberEdit(int length, QWidget* parent) {
    auto* e = new TRightEdit(parent);
    e->setMaxLength(length);
    e->setFixedWidth(12 + 9 * length);
    return e;
}

TCellAlign RaceAlign(int c) {
    if ((c >= 2 && c <= 4) || (c >= 7 && c <= 9)) return TCellAlign::Right;
    if (c == 6) return TCellAlign::Center;
    return TCellAlign::Left;
}
TCellAlign DetailAlign(int c) {
    if (c == 1 || c == 2 || c == 8) return TCellAlign::Center;
    if (c == KaimeColumn) return TCellAlign::Left;
    return TCellAlign::Right;
}
TCellAlign GokeiAlign(int) { return TCellAlign::Right; }

// Detail columns 2-6 and 8-11 and their width keys (column 7 stays hidden,
// its key only receives its width).
struct TWidthKey {
    int Column;
    uint16_t TConfig::*Key;
    bool Applied;
};
const TWidthKey DetailWidthKeys[] = {
    {2, &TConfig::ColShushiKanriWin5DetailTime, true},
    {3, &TConfig::ColShushiKanriWin5DetailKaime, true},
    {4, &TConfig::ColShushiKanriWin5DetailTensu, true},
    {5, &TConfig::ColShushiKanriWin5DetailTanka, true},
    {6, &TConfig::ColShushiKanriWin5DetailKonyuKingaku, true},
    {7, &TConfig::ColShushiKanriWin5DetailZanzonTensu, false},
    {8, &TConfig::ColShushiKanriWin5DetailTekichu, true},
    {9, &TConfig::ColShushiKanriWin5DetailHaraimodoshiKingaku, true},
    {10, &TConfig::ColShushiKanriWin5DetailHenkanKingaku, true},
    {11, &TConfig::ColShushiKanriWin5DetailBetShushi, true}};

}  // namespace

TfrmShushiKanriWin5::TfrmShushiKanriWin5(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmShushiKanriWin5"));
    setWindowTitle(Q(FormCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    search_ = std::make_unique<TShushiKanriWin5>(dmdQV->conRace, TohyoLogDir());

    auto* root = new QVBoxLayout(this);
    auto* dates = new QHBoxLayout;
    auto label = [this](const char* text) { return new QLabel(Q(text), this); };
    edtYY1 = NumberEdit(4, this);
    edtMM1 = NumberEdit(2, this);
    edtDD1 = NumberEdit(2, this);
    edtYY2 = NumberEdit(4, this);
    edtMM2 = NumberEdit(2, this);
    edtDD2 = NumberEdit(2, this);
    dates->addWidget(label("開催日付："));
    dates->addWidget(edtYY1);
    dates->addWidget(label("年"));
    dates->addWidget(edtMM1);
    dates->addWidget(label("月"));
    dates->addWidget(edtDD1);
    dates->addWidget(label("日"));
    chkKaisaiYMDRange = new QCheckBox(Q("範囲指定"), this);
    chkKaisaiYMDRange->setObjectName("chkKaisaiYMDRange");
    dates->addWidget(chkKaisaiYMDRange);
    for (QWidget* w : std::initializer_list<QWidget*>{label("～"), edtYY2, label("年"), edtMM2, label("月"), edtDD2,
                                                      label("日")}) {
        dates->addWidget(w);
        endDateWidgets_.push_back(w);
    }
    dates->addStretch();
    btnKensaku = new QPushButton(Q("検索"), this);
    btnKensaku->setObjectName("btnKensaku");
    btnClose = new QPushButton(Q("閉じる"), this);
    btnClose->setObjectName("btnClose");
    dates->addWidget(btnKensaku);
    dates->addWidget(btnClose);
    root->addLayout(dates);

    grdRace = NewShushiKanriGrid("grdRace",
                                 {"", "日付", "投票数", "合計点数", "合計購入金額", "残存点数", "的中",
                                  "合計払戻金額", "合計返還金額", "合計投票収支"},
                                 this);
    grdDetail = NewShushiKanriGrid("grdDetail",
                                   {"", "番号", "時刻", "買い目", "点数", "単価", "購入金額", "残存点数", "的中",
                                    "払戻金額", "返還金額", "投票収支", "", "", "", "", ""},
                                   this);
    grdGokei = NewShushiKanriGrid("grdGokei",
                                  {"開催数", "購入金額", "返還金額", "正味購入金額", "払戻金額", "収支", "的中率",
                                   "回収率"},
                                  this);
    grdRace->Cells().SetColWidth(0, 12);
    grdRace->Cells().SetColWidth(5, 0);
    grdDetail->Cells().SetColWidth(0, 12);
    grdDetail->Cells().SetColWidth(1, 0);
    grdDetail->Cells().SetColWidth(7, 0);
    for (int c = Win5DetailSortColumn; c < Win5DetailSortColumn + 5; ++c) grdDetail->Cells().SetColWidth(c, 0);
    auto panel = [this](const char* caption, QWidget* grid) {
        auto* w = new QWidget(this);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(Q(caption), w));
        l->addWidget(grid);
        return w;
    };
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(panel("日毎：", grdRace));
    splitter->addWidget(panel("詳細：", grdDetail));
    root->addWidget(splitter, 1);
    root->addWidget(panel("総合計：", grdGokei));

    // FormCreate: widths, panel height, today's date, size; the vote logs sorted.
    if (gConfig) {
        for (const TWidthKey& k : DetailWidthKeys)
            if (k.Applied) grdDetail->Cells().SetColWidth(k.Column, gConfig->*k.Key);
        splitter->setSizes({gConfig->ShushiKanriRaceHeight, 300});
    }
    // No number is shown cut: every column takes the largest value it can hold.
    const TShushiLargestRows largest = TShushiKanriWin5::LargestRows();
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
    DivideLogAndNotify(TohyoLogDir());
    // Sends whose result the vote logs may lack are not in what this window shows.
    ReportPendingVotes(TohyoLogDir());

    connect(btnKensaku, &QPushButton::clicked, this, &TfrmShushiKanriWin5::btnKensakuClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmShushiKanriWin5::btnCloseClick);
    connect(chkKaisaiYMDRange, &QCheckBox::clicked, this, &TfrmShushiKanriWin5::chkKaisaiYMDRangeClick);
    grdRace->OnClickCell = [this](int, int row) {
        if (row >= 1) grdRaceClickCell(row - 1);
    };
    grdDetail->OnClickCell = [this](int col, int row) {
        if (row == 0) grdDetailClickSort(col);
    };
}

TfrmShushiKanriWin5::~TfrmShushiKanriWin5() = default;

void TfrmShushiKanriWin5::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    ApplyShushiKanriPlacement(this);
}

void TfrmShushiKanriWin5::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmShushiKanriWin5::FormClose() {
    if (closed_) return;
    closed_ = true;
    if (gConfig) {
        SaveShushiKanriPlacement(this);
        for (const TWidthKey& k : DetailWidthKeys)
            gConfig->*k.Key = static_cast<uint16_t>(grdDetail->Cells().ColWidth(k.Column));
        gConfig->ShushiKanriRaceHeight = static_cast<uint16_t>(splitter->sizes().value(0));
    }
    if (gErrorLog) gErrorLog->AddTagged(FormCaption, "終了");
}

void TfrmShushiKanriWin5::btnCloseClick() { ChildFrame(this)->close(); }

void TfrmShushiKanriWin5::chkKaisaiYMDRangeClick() {
    for (QWidget* w : endDateWidgets_) w->setVisible(chkKaisaiYMDRange->isChecked());
}

QLineEdit* TfrmShushiKanriWin5::FieldEdit(TShushiField field) const {
    switch (field) {
        case TShushiField::YY1: return edtYY1;
        case TShushiField::MM1: return edtMM1;
        case TShushiField::DD1: return edtDD1;
        case TShushiField::YY2: return edtYY2;
        case TShushiField::MM2: return edtMM2;
        case TShushiField::DD2: return edtDD2;
        default: return nullptr;
    }
}

void TfrmShushiKanriWin5::btnKensakuClick() {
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
    auto text = [](const QLineEdit* e) { return QStringToCp932(e->text()); };
    TShushiJoken j;
    j.YY1 = text(edtYY1);
    j.MM1 = text(edtMM1);
    j.DD1 = text(edtDD1);
    j.YY2 = text(edtYY2);
    j.MM2 = text(edtMM2);
    j.DD2 = text(edtDD2);
    j.DateRange = chkKaisaiYMDRange->isChecked();
    const int r = search_->Search(j);
    if (r == -900) {
        if (QLineEdit* e = FieldEdit(search_->Focus)) e->setFocus();
        return;
    }
    if (r == 0) ShowGrids();
}

void TfrmShushiKanriWin5::ShowGrids() {
    SetShushiKanriRows(grdRace, search_->RaceRows(), RaceAlign);
    if (search_->Races.empty()) return;
    ShowDetail(search_->Races.front().RaceDate);
    SetShushiKanriRows(grdGokei, {search_->GokeiRow()}, GokeiAlign);
}

void TfrmShushiKanriWin5::ShowDetail(const std::string& ymd) {
    detailRows_ = search_->DetailRows(ymd);
    FillDetail();
}

void TfrmShushiKanriWin5::FillDetail() { SetShushiKanriRows(grdDetail, detailRows_, DetailAlign); }

void TfrmShushiKanriWin5::grdRaceClickCell(int row) {
    if (row < 0 || static_cast<size_t>(row) >= search_->Races.size()) return;
    ShowDetail(search_->Races[static_cast<size_t>(row)].RaceDate);
}

void TfrmShushiKanriWin5::grdDetailClickSort(int column) {
    if (column != KaimeColumn) return;
    SortWin5DetailRows(detailRows_);
    FillDetail();
}
