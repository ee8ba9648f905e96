/*
 * Carries the common part of a bet-history window: date fields, three result grids, the search run
 * and the saved layout, with texts and columns taken from a TShushiKanriForm. A derived
 * constructor sets the search and calls the Add helpers, then ApplyDesign and OpenLogs, which rely
 * on the widgets already made. A search fills the race grid and the totals and opens the first
 * race; clicking a race loads its tickets into detailRows_, and clicking the bet text heading
 * sorts them. Closing writes widths, splitter height and placement back to gConfig.
 */
#include "voting/FormShushiKanriCore.h"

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

QString Q(const std::string& s) { return Cp932ToQString(s); }

// Ignores the column; the parameter is there to match the aligners that come with the form.
TCellAlign GokeiAlign(int) { return TCellAlign::Right; }

}  // namespace

TfrmShushiKanriCore::TfrmShushiKanriCore(const TShushiKanriForm& form, QWidget* parent)
    : QWidget(parent), form_(form) {
    setObjectName(QString::fromLatin1(form.FormName));
    setWindowTitle(Q(form.Caption));
    setAttribute(Qt::WA_DeleteOnClose);
    // Thrown from the base constructor, so the body of a derived constructor does not run without
    // the data module.
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
}

TfrmShushiKanriCore::~TfrmShushiKanriCore() = default;

TRightEdit* TfrmShushiKanriCore::NumberEdit(int length, QWidget* parent) {
    auto* e = new TRightEdit(parent);
    e->setMaxLength(length);
    // Room for the digits plus a margin: 48 pixels for a four-digit year, 30 for a two-digit month
    // or day.
    e->setFixedWidth(12 + 9 * length);
    return e;
}

void TfrmShushiKanriCore::AddDateFields(QHBoxLayout* row, QWidget* parent, const char* lead) {
    auto label = [parent](const char* text) { return new QLabel(Q(text), parent); };
    edtYY1 = NumberEdit(4, parent);
    edtMM1 = NumberEdit(2, parent);
    edtDD1 = NumberEdit(2, parent);
    edtYY2 = NumberEdit(4, parent);
    edtMM2 = NumberEdit(2, parent);
    edtDD2 = NumberEdit(2, parent);
    // A null lead leaves out the label in front of the first date.
    if (lead) row->addWidget(label(lead));
    row->addWidget(edtYY1);
    row->addWidget(label("年"));
    row->addWidget(edtMM1);
    row->addWidget(label("月"));
    row->addWidget(edtDD1);
    row->addWidget(label("日"));
    chkKaisaiYMDRange = new QCheckBox(Q("範囲指定"), parent);
    chkKaisaiYMDRange->setObjectName("chkKaisaiYMDRange");
    row->addWidget(chkKaisaiYMDRange);
    // The second date is collected together with its labels, so chkKaisaiYMDRangeClick can show or
    // hide it as one.
    for (QWidget* w : std::initializer_list<QWidget*>{label("～"), edtYY2, label("年"), edtMM2, label("月"), edtDD2,
                                                      label("日")}) {
        row->addWidget(w);
        endDateWidgets_.push_back(w);
    }
}

void TfrmShushiKanriCore::AddSearchButtons(QHBoxLayout* row, QWidget* parent) {
    row->addStretch();
    btnKensaku = new QPushButton(Q("検索"), parent);
    btnKensaku->setObjectName("btnKensaku");
    btnClose = new QPushButton(Q("閉じる"), parent);
    btnClose->setObjectName("btnClose");
    row->addWidget(btnKensaku);
    row->addWidget(btnClose);
}

void TfrmShushiKanriCore::AddGrids(QVBoxLayout* root) {
    grdRace = NewShushiKanriGrid("grdRace", form_.RaceHeaders, this);
    grdDetail = NewShushiKanriGrid("grdDetail", form_.DetailHeaders, this);
    grdGokei = NewShushiKanriGrid("grdGokei", form_.GokeiHeaders, this);
    // Column 0 has a blank heading and serves as a narrow margin. The columns listed by the form
    // get width 0, which hides them while their cells can still hold data.
    grdRace->Cells().SetColWidth(0, 12);
    for (int c : form_.HiddenRaceColumns) grdRace->Cells().SetColWidth(c, 0);
    grdDetail->Cells().SetColWidth(0, 12);
    for (int c : form_.HiddenDetailColumns) grdDetail->Cells().SetColWidth(c, 0);
    // Puts a caption above a grid. The layout moves the grid into the new panel, which becomes its
    // parent in place of this window.
    auto panel = [this](const char* caption, QWidget* grid) {
        auto* w = new QWidget(this);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(Q(caption), w));
        l->addWidget(grid);
        return w;
    };
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(panel(form_.RaceCaption, grdRace));
    splitter->addWidget(panel("詳細：", grdDetail));
    // With stretch 1 the splitter takes the spare height, and the totals below it do not grow.
    root->addWidget(splitter, 1);
    root->addWidget(panel("総合計：", grdGokei));
}

void TfrmShushiKanriCore::ApplyDesign(const TShushiLargestRows& largest) {
    if (gConfig) {
        // Keys without Applied are skipped here, although FormClose stores the widths of all of
        // them.
        for (const TShushiKanriWidthKey& k : form_.DetailWidthKeys)
            if (k.Applied) grdDetail->Cells().SetColWidth(k.Column, gConfig->*k.Key);
        // QSplitter treats these as proportions when they do not add up to its real height, so 300
        // is a relative share for the detail grid.
        splitter->setSizes({gConfig->ShushiKanriRaceHeight, 300});
    }
    // No number is shown cut: every column takes the largest value it can hold.
    FitShushiKanriColumns(grdRace, largest.Race);
    FitShushiKanriColumns(grdDetail, largest.Detail);
    FitShushiKanriColumns(grdGokei, largest.Gokei);
    FitShushiKanriGokeiHeight(grdGokei);
    resize(ShushiKanriDesignSize);
    // Today becomes the first date, without leading zeros: 5 July gives 7 and 5. The second date
    // stays blank and is hidden by the call below while the range box is unchecked.
    int y = 0, m = 0, d = 0;
    DecodeDate(Clock().Now(), y, m, d);
    edtYY1->setText(QString::number(y));
    edtMM1->setText(QString::number(m));
    edtDD1->setText(QString::number(d));
    chkKaisaiYMDRangeClick();
}

void TfrmShushiKanriCore::OpenLogs() {
    // The logs are divided before pending sends are reported, and the user's actions are connected
    // after both.
    DivideLogAndNotify(TohyoLogDir());
    // Sends whose result the vote logs may lack are not in what this window shows.
    ReportPendingVotes(TohyoLogDir());

    connect(btnKensaku, &QPushButton::clicked, this, &TfrmShushiKanriCore::btnKensakuClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmShushiKanriCore::btnCloseClick);
    connect(chkKaisaiYMDRange, &QCheckBox::clicked, this, &TfrmShushiKanriCore::chkKaisaiYMDRangeClick);
    grdRace->OnClickCell = [this](int, int row) {
        // Row 0 is the heading, so grid row 1 stands for race 0.
        if (row >= 1) grdRaceClickCell(row - 1);
    };
    grdDetail->OnClickCell = [this](int col, int row) {
        // In the detail grid only a click on the heading row has an effect.
        if (row == 0) grdDetailClickSort(col);
    };
}

void TfrmShushiKanriCore::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event again when a hidden window reappears. Without the flag, the stored
    // placement would undo a move the user has made since.
    if (placed_) return;
    placed_ = true;
    ApplyShushiKanriPlacement(this);
}

void TfrmShushiKanriCore::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmShushiKanriCore::FormClose() {
    // A second close event must not store the layout or write the log entry again.
    if (closed_) return;
    closed_ = true;
    if (gConfig) {
        SaveShushiKanriPlacement(this);
        for (const TShushiKanriWidthKey& k : form_.DetailWidthKeys)
            gConfig->*k.Key = static_cast<uint16_t>(grdDetail->Cells().ColWidth(k.Column));
        // value(0) gives 0 when the splitter reports no sizes.
        gConfig->ShushiKanriRaceHeight = static_cast<uint16_t>(splitter->sizes().value(0));
    }
    if (gErrorLog) gErrorLog->AddTagged(form_.Caption, "終了");
}

void TfrmShushiKanriCore::btnCloseClick() { ChildFrame(this)->close(); }

void TfrmShushiKanriCore::chkKaisaiYMDRangeClick() {
    for (QWidget* w : endDateWidgets_) w->setVisible(chkKaisaiYMDRange->isChecked());
}

// Passes the texts as typed, without checking them. The second date is copied even while hidden;
// DateRange tells the search whether it counts.
TShushiJoken TfrmShushiKanriCore::Joken() const {
    auto text = [](const QLineEdit* e) { return QStringToCp932(e->text()); };
    TShushiJoken j;
    j.YY1 = text(edtYY1);
    j.MM1 = text(edtMM1);
    j.DD1 = text(edtDD1);
    j.YY2 = text(edtYY2);
    j.MM2 = text(edtMM2);
    j.DD2 = text(edtDD2);
    j.DateRange = chkKaisaiYMDRange->isChecked();
    return j;
}

QLineEdit* TfrmShushiKanriCore::FieldEdit(TShushiField field) const {
    switch (field) {
        case TShushiField::YY1: return edtYY1;
        case TShushiField::MM1: return edtMM1;
        case TShushiField::DD1: return edtDD1;
        case TShushiField::YY2: return edtYY2;
        case TShushiField::MM2: return edtMM2;
        case TShushiField::DD2: return edtDD2;
        // Null tells btnKensakuClick that there is nothing to focus.
        default: return nullptr;
    }
}

void TfrmShushiKanriCore::btnKensakuClick() {
    if (gErrorLog) gErrorLog->AddTagged(form_.Caption, "「検索」ボタン");
    DivideLogAndNotify(TohyoLogDir());
    // Emptied before the search, so a refused or failed one does not leave earlier results beside
    // the new conditions.
    SetShushiKanriRows(grdRace, {}, form_.RaceAlign);
    SetShushiKanriRows(grdDetail, {}, form_.DetailAlign);
    SetShushiKanriRows(grdGokei, {}, GokeiAlign);
    detailRows_.clear();
    btnKensaku->setEnabled(false);
    // Turns the button back on at every exit, including the early return and an exception from the
    // search.
    struct TRestore {
        QPushButton* Button;
        ~TRestore() { Button->setEnabled(true); }
    } restore{btnKensaku};
    TBusyCursor busy;
    // Joken is virtual, so a derived window's own conditions are included.
    const int r = search_->Search(Joken());
    // This result means a condition was refused, and Focus names the field concerned. Any other
    // result except 0 leaves the grids empty.
    if (r == -900) {
        if (QLineEdit* e = FieldEdit(search_->Focus)) e->setFocus();
        return;
    }
    if (r == 0) ShowGrids();
}

void TfrmShushiKanriCore::ShowGrids() {
    SetShushiKanriRows(grdRace, search_->RaceRows(), form_.RaceAlign);
    // Without races, the detail and totals grids stay as btnKensakuClick left them, empty.
    if (search_->RaceCount() == 0) return;
    ShowDetail(0);
    SetShushiKanriRows(grdGokei, {search_->GokeiRow()}, GokeiAlign);
}

void TfrmShushiKanriCore::ShowDetail(size_t race) {
    // The rows are kept so that sorting can reorder them without fetching them again. Choosing a
    // race fetches them anew and so drops an earlier sort.
    detailRows_ = search_->DetailRowsAt(race);
    FillDetail();
}

void TfrmShushiKanriCore::FillDetail() { SetShushiKanriRows(grdDetail, detailRows_, form_.DetailAlign); }

void TfrmShushiKanriCore::grdRaceClickCell(int row) {
    // The grid may report a row with no race behind it, for example after a search that found
    // nothing.
    if (row < 0 || static_cast<size_t>(row) >= search_->RaceCount()) return;
    ShowDetail(static_cast<size_t>(row));
}

void TfrmShushiKanriCore::grdDetailClickSort(int column) {
    // Clicks on other headings leave the order as it is.
    if (column != form_.KaimeColumn) return;
    search_->SortDetail(detailRows_);
    FillDetail();
}
