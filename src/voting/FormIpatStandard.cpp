/*
 * Shows the pad on which bets are marked, given an amount, collected in a list and voted. The
 * bets, marks and amount live in Pad; the handlers pass each action to it and then redraw from it,
 * so the widgets hold no state of their own that counts. SetTohyoYoko has to run before the dialog
 * is shown: it fills the bet type box, which leads through cboKakeshikiChange and LayoutMarks to
 * ShowMarks. btnSetClick turns the marks and amount into list entries, and btnTohyoClick votes
 * them. While filling_ is set, changes to the combo boxes are not treated as user choices.
 */
#include "voting/FormIpatStandard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitVotingServices.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

namespace {

constexpr int32_t kNonRunnerColor = 10066329;
// Headings, widths, ListAlign and the texts from Pad.RowTexts share one column index from 0 to 6,
// so a new or moved column has to change in all four.
const char* const kListHeads[7] = {"No.", "場名", "R", "買い目", "点数", "単価", "合計金額"};
const int kListWidths[7] = {40, 90, 30, 330, 50, 70, 90};

QString Q(const std::string& s) { return Cp932ToQString(s); }

// Does nothing while no error log exists.
void LogButton(const char* button) {
    if (gErrorLog) gErrorLog->AddTagged(IpatStandardCaption, std::string("「") + button + "」ボタン");
}

QPushButton* Button(const char* text, QWidget* parent) { return new QPushButton(Q(text), parent); }

// Columns 0, 4, 5 and 6 hold numbers and go right, the combination in column 3 goes left, and
// columns 1 and 2 are centred.
TCellAlign ListAlign(int col) {
    if (col == 0 || col >= 4) return TCellAlign::Right;
    return col == 3 ? TCellAlign::Left : TCellAlign::Center;
}

}  // namespace

// Only the frame is built here. The mark grid and both combo boxes stay empty until SetTohyoYoko
// supplies a race, while the list gets its heading row and the totals are shown at once.
TfrmIpatStandard::TfrmIpatStandard(QWidget* owner) : QDialog(owner) {
    setObjectName("frmIpatStandard");
    setWindowTitle(Q(VotingCaption(IpatStandardCaption)));
    setModal(true);
    auto* top = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    lblRaceDate = new QLabel(this);
    lblCourse = new QLabel(this);
    lblRaceNo = new QLabel(this);
    lblKakeshikiMei = new QLabel(this);
    lblKakeshikiMei->setObjectName("lblKakeshikiMei");
    header->addWidget(lblRaceDate);
    header->addWidget(lblCourse);
    header->addWidget(lblRaceNo);
    header->addSpacing(20);
    header->addWidget(lblKakeshikiMei);
    header->addStretch();
    header->addWidget(new QLabel(Q("賭式："), this));
    cboKakeshiki = new QComboBox(this);
    cboKakeshiki->setObjectName("cboKakeshiki");
    header->addWidget(cboKakeshiki);
    header->addWidget(new QLabel(Q("方式："), this));
    cboHoshiki = new QComboBox(this);
    cboHoshiki->setObjectName("cboHoshiki");
    header->addWidget(cboHoshiki);
    top->addLayout(header);

    auto* marks = new QHBoxLayout;
    grdMark = new TRichGrid(this);
    grdMark->setObjectName("grdMark");
    grdMark->setMinimumHeight(110);
    marks->addWidget(grdMark, 1);
    auto* rowButtons = new QGridLayout;
    // Buttons for three mark rows are always created; ShowMarks hides those the current bet has no
    // use for. The row is captured by value because r is gone when a click arrives.
    for (int r = 0; r < 3; ++r) {
        btnAll[static_cast<size_t>(r)] = Button("全通り", this);
        btnClear[static_cast<size_t>(r)] = Button("クリア", this);
        rowButtons->addWidget(btnAll[static_cast<size_t>(r)], r, 0);
        rowButtons->addWidget(btnClear[static_cast<size_t>(r)], r, 1);
        connect(btnAll[static_cast<size_t>(r)], &QPushButton::clicked, this, [this, r] { btnAllClick(r); });
        connect(btnClear[static_cast<size_t>(r)], &QPushButton::clicked, this, [this, r] { btnClearClick(r); });
    }
    marks->addLayout(rowButtons);
    top->addLayout(marks);

    auto* countRow = new QHBoxLayout;
    chkMulti = new QCheckBox(Q("マルチ"), this);
    chkMulti->setObjectName("chkMulti");
    countRow->addWidget(chkMulti);
    countRow->addStretch();
    countRow->addWidget(new QLabel(Q("有効ベット数："), this));
    txtYukoBetCount = new QLineEdit(this);
    txtYukoBetCount->setObjectName("txtYukoBetCount");
    txtYukoBetCount->setReadOnly(true);
    txtYukoBetCount->setAlignment(Qt::AlignRight);
    txtYukoBetCount->setMaximumWidth(80);
    countRow->addWidget(txtYukoBetCount);
    top->addLayout(countRow);

    auto* keys = new QHBoxLayout;
    for (int d = 0; d <= 9; ++d) {
        btnKey[static_cast<size_t>(d)] = new QPushButton(QString::number(d), this);
        btnKey[static_cast<size_t>(d)]->setMaximumWidth(32);
        keys->addWidget(btnKey[static_cast<size_t>(d)]);
        connect(btnKey[static_cast<size_t>(d)], &QPushButton::clicked, this, [this, d] { EditMaisu(d); });
    }
    btnC = Button("C", this);
    btnC->setObjectName("btnC");
    btnSet = Button("セット", this);
    btnSet->setObjectName("btnSet");
    keys->addWidget(btnC);
    txtKingaku = new QLineEdit(this);
    txtKingaku->setObjectName("txtKingaku");
    // Read-only, so the amount can change only through the keypad and stays equal to Pad.Kingaku.
    // The unit is 100 yen: 12 here, with the label beside it, reads as 1,200 yen.
    txtKingaku->setReadOnly(true);
    txtKingaku->setAlignment(Qt::AlignRight);
    txtKingaku->setMaximumWidth(80);
    keys->addWidget(txtKingaku);
    keys->addWidget(new QLabel(Q("00円"), this));
    keys->addWidget(new QLabel(Q("（単位：百円）"), this));
    keys->addWidget(btnSet);
    keys->addStretch();
    top->addLayout(keys);

    auto* totals = new QHBoxLayout;
    lblGokeiKensu = new QLabel(this);
    lblGokeiBet = new QLabel(this);
    lblGokeiKingaku = new QLabel(this);
    totals->addWidget(new QLabel(Q("合計件数："), this));
    totals->addWidget(lblGokeiKensu);
    totals->addWidget(new QLabel(Q("件"), this));
    totals->addSpacing(20);
    totals->addWidget(new QLabel(Q("合計金額："), this));
    totals->addWidget(lblGokeiBet);
    totals->addWidget(new QLabel(Q("ベット"), this));
    totals->addWidget(lblGokeiKingaku);
    totals->addWidget(new QLabel(Q("円"), this));
    totals->addStretch();
    top->addLayout(totals);

    grdKaime = new TRichGrid(this);
    grdKaime->setObjectName("grdKaime");
    // Row 0 is the fixed heading, so entry i of Pad.Entries stands in grid row i + 1.
    TGridCells& list = grdKaime->Cells();
    list.SetColCount(7);
    list.SetRowCount(1);
    list.SetFixedCols(0);
    list.SetFixedRows(1);
    for (int c = 0; c < 7; ++c) {
        list.SetColWidth(c, kListWidths[c]);
        list.SetText(c, 0, kListHeads[c]);
        list.Cell(c, 0).Align = TCellAlign::Center;
    }
    list.Changed(0, 0, 6, 0);
    top->addWidget(grdKaime, 1);

    auto* bottom = new QHBoxLayout;
    btn1Delete = Button("1行削除", this);
    btnAllDelete = Button("全削除", this);
    btnTohyo = Button("投票", this);
    btnClose = Button("閉じる", this);
    bottom->addWidget(btn1Delete);
    bottom->addWidget(btnAllDelete);
    bottom->addStretch();
    bottom->addWidget(btnTohyo);
    bottom->addWidget(btnClose);
    top->addLayout(bottom);
    resize(860, 620);

    // Clearing a combo box reports index -1 and adding the first item reports 0. Both checks keep
    // such signals from reaching Pad as a choice.
    connect(cboKakeshiki, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_ && i >= 0) cboKakeshikiChange(i);
    });
    connect(cboHoshiki, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_ && i >= 0) cboHoshikiChange(i);
    });
    // clicked is not emitted by setChecked, so the reset in LayoutMarks does not call this
    // handler.
    connect(chkMulti, &QCheckBox::clicked, this, [this] { chkMultiClick(); });
    grdMark->OnCheckBoxClick = [this](int col, int row, bool checked) { grdMarkCheckBoxClick(col, row, checked); };
    connect(btnC, &QPushButton::clicked, this, [this] { btnCClick(); });
    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btn1Delete, &QPushButton::clicked, this, [this] { btn1DeleteClick(); });
    connect(btnAllDelete, &QPushButton::clicked, this, [this] { btnAllDeleteClick(); });
    connect(btnTohyo, &QPushButton::clicked, this, [this] { btnTohyoClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    ShowTotals();
}

TfrmIpatStandard::~TfrmIpatStandard() = default;

// Loads the race into Pad first and leaves the display as it is when Pad refuses it with a nonzero
// result.
void TfrmIpatStandard::SetTohyoYoko(const _TohyoYoko& yoko) {
    if (Pad.SetTohyoYoko(yoko) != 0) return;
    lblRaceDate->setText(Q(Pad.HeaderDate()));
    lblCourse->setText(Q(Pad.HeaderCourse()));
    lblRaceNo->setText(Q(Pad.HeaderRace()));
    // Without this flag the first addItem would already start cboKakeshikiChange, before the box
    // is complete.
    filling_ = true;
    cboKakeshiki->clear();
    for (const _ComboWork& c : Pad.Combo) cboKakeshiki->addItem(Q(c.Name));
    filling_ = false;
    if (!Pad.Combo.empty()) {
        cboKakeshiki->setCurrentIndex(0);
        // Called directly because the box already stands at 0 after the first addItem, so
        // setCurrentIndex(0) emits no signal.
        cboKakeshikiChange(0);
    }
}

void TfrmIpatStandard::cboKakeshikiChange(int index) {
    // Must come first: the list of methods below is taken from Pad.Grid.Kakeshiki, which has to
    // belong to the new bet type.
    Pad.SelectKakeshiki(index);
    lblKakeshikiMei->setText(Q(Pad.Combo.at(static_cast<size_t>(index)).Name));
    filling_ = true;
    cboHoshiki->clear();
    for (const std::string& h : IpatHoshikiList(Pad.Grid.Kakeshiki)) cboHoshiki->addItem(Q(h));
    // filling_ is still set, so SelectHoshiki is not called for this. SelectKakeshiki therefore
    // has to leave the grid on the first method, or box and grid would disagree.
    cboHoshiki->setCurrentIndex(0);
    // A bet type with a single method leaves nothing to choose.
    cboHoshiki->setEnabled(cboHoshiki->count() > 1);
    filling_ = false;
    LayoutMarks();
}

void TfrmIpatStandard::cboHoshikiChange(int index) {
    Pad.SelectHoshiki(index);
    LayoutMarks();
}

// Rebuilds the mark grid for the current bet type and method. Column 0 holds the row labels and
// row 0 the numbers, so cell (5, 2) is number 5 in g.Rows[1]. Needed whenever the rows or columns
// may differ; for changed marks alone ShowMarks is enough.
void TfrmIpatStandard::LayoutMarks() {
    const TMarkGrid& g = Pad.Grid;
    TGridCells& cells = grdMark->Cells();
    const int cols = g.Columns();
    cells.ClearCells();
    cells.SetColCount(cols + 1);
    cells.SetRowCount(static_cast<int>(g.Rows.size()) + 1);
    cells.SetFixedCols(1);
    cells.SetFixedRows(1);
    cells.SetColWidth(0, 56);
    for (int c = 1; c <= cols; ++c) {
        cells.SetColWidth(c, 24);
        TRichCell& head = cells.Cell(c, 0);
        head.SetText(std::to_string(c));
        head.Align = TCellAlign::Center;
        for (int r = 1; r <= static_cast<int>(g.Rows.size()); ++r) {
            TRichCell& cell = cells.Cell(c, r);
            // A number that does not run gets no check box and a coloured cell. ShowMarks relies
            // on HasCheck to pass over such cells.
            cell.HasCheck = g.Runs(c);
            cell.Background = g.Runs(c) ? clDefault : kNonRunnerColor;
        }
    }
    for (int r = 1; r <= static_cast<int>(g.Rows.size()); ++r)
        cells.Cell(0, r).SetText(g.Rows[static_cast<size_t>(r - 1)].Label);
    cells.Changed(0, 0, cols, static_cast<int>(g.Rows.size()));
    // Resets the box only; Pad.Grid.SetMulti is not called by this.
    chkMulti->setChecked(false);
    chkMulti->setVisible(MarkMultiShown(g.Kakeshiki, g.Hoshiki));
    ShowMarks();
}

// Copies all marks back from the model instead of just the clicked one, so marks the model changed
// along with it are shown as well. The bet count is refreshed in the same step.
void TfrmIpatStandard::ShowMarks() {
    const TMarkGrid& g = Pad.Grid;
    TGridCells& cells = grdMark->Cells();
    // The row index is shifted by the heading but the column index is not, since Marks is indexed
    // by the number itself: cell (5, 2) shows Marks[1][5].
    for (int r = 1; r < cells.RowCount(); ++r)
        for (int c = 1; c < cells.ColCount(); ++c)
            if (cells.Cell(c, r).HasCheck)
                cells.Cell(c, r).Checked = g.Marks[static_cast<size_t>(r - 1)][static_cast<size_t>(c)];
    cells.Changed(0, 0, cells.ColCount() - 1, cells.RowCount() - 1);
    for (size_t r = 0; r < 3; ++r) {
        // The size test has to come first, as a bet may have fewer than three rows and g.Rows[r]
        // would then be out of range. Rows marked Single get neither button.
        const bool shown = r < g.Rows.size() && !g.Rows[r].Single;
        btnAll[r]->setVisible(shown);
        btnClear[r]->setVisible(shown);
    }
    txtYukoBetCount->setText(QString::number(g.Count));
}

// The grid counts its heading as row 0, the model counts mark rows from 0, hence row - 1. The
// redraw then shows what the model made of the click, even if that differs from the box just
// ticked.
void TfrmIpatStandard::grdMarkCheckBoxClick(int col, int row, bool checked) {
    Pad.Grid.SetMark(row - 1, col, checked);
    ShowMarks();
}

void TfrmIpatStandard::chkMultiClick() {
    Pad.Grid.SetMulti(chkMulti->isChecked());
    ShowMarks();
}

// The row comes from the button index and already counts from 0, unlike the row of a grid click.
void TfrmIpatStandard::btnAllClick(int row) {
    Pad.Grid.CheckAll(row);
    ShowMarks();
}

void TfrmIpatStandard::btnClearClick(int row) {
    Pad.Grid.ClearRow(row);
    ShowMarks();
}

// The field shows what Pad made of the key, so any limit on the amount belongs in KeyDigit and not
// here.
void TfrmIpatStandard::EditMaisu(int digit) {
    Pad.KeyDigit(digit);
    txtKingaku->setText(Q(Pad.Kingaku));
}

void TfrmIpatStandard::btnCClick() {
    Pad.KeyClear();
    txtKingaku->setText(Q(Pad.Kingaku));
}

// Nothing is redrawn unless Pad.Set returns 0. When the amount is missing, the focus goes to the C
// key, next to the digits.
void TfrmIpatStandard::btnSetClick() {
    const int32_t r = Pad.Set();
    if (r == TIpatStandard::NoAmount) btnC->setFocus();
    if (r != 0) return;
    ShowList();
    ShowTotals();
}

// Rewrites the whole list from Pad.Entries, so it has to follow every change to them: setting,
// deleting and voting.
void TfrmIpatStandard::ShowList() {
    TGridCells& cells = grdKaime->Cells();
    const int n = static_cast<int>(Pad.Entries.size());
    cells.SetRowCount(n + 1);
    for (int i = 0; i < n; ++i) {
        const auto texts = Pad.RowTexts(i);
        for (int c = 0; c < 7; ++c) {
            TRichCell& cell = cells.Cell(c, i + 1);
            cell.SetText(texts[static_cast<size_t>(c)]);
            cell.Align = ListAlign(c);
            // Set for both cases, because a grid row can show another entry after a deletion and
            // must not keep the colour of the earlier one.
            cell.Background = Pad.Entries[static_cast<size_t>(i)].Unknown ? TohyoUnknownColor : clDefault;
        }
    }
    // With no entries only the heading is left, and the range from row 1 to row 0 would be empty.
    if (n > 0) cells.Changed(0, 1, 6, n);
}

// The first figure counts list entries, while the bets and the yen are sums from Pad; one entry
// can hold several bets.
void TfrmIpatStandard::ShowTotals() {
    lblGokeiKensu->setText(QString::number(Pad.Entries.size()));
    lblGokeiBet->setText(Q(FormatThousands(Pad.TotalBets())));
    lblGokeiKingaku->setText(Q(FormatThousands(Pad.TotalYen())));
}

void TfrmIpatStandard::btn1DeleteClick() {
    LogButton("1行削除");
    // No selection becomes -1, which the check below rejects together with heading row 0. With
    // three entries, rows 1 to 3 pass.
    const int row = grdKaime->currentIndex().isValid() ? grdKaime->currentIndex().row() : -1;
    if (row < 1 || row > static_cast<int>(Pad.Entries.size())) {
        UiServices().MessageBox("行が選択されていません", VotingCaption(IpatStandardCaption), TMsgIcon::Warning,
                                TMsgButtons::OK);
        return;
    }
    if (UiServices().MessageBox("この行の投票内容を取り消しますか？", VotingCaption(IpatStandardCaption),
                                TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    // Grid row 2 is entry 1, because of the heading. The index is valid only because the range was
    // checked above.
    Pad.DeleteEntry(row - 1);
    ShowList();
    ShowTotals();
}

void TfrmIpatStandard::btnAllDeleteClick() {
    LogButton("全削除");
    if (UiServices().MessageBox("投票内容をすべて削除します。よろしいですか？", VotingCaption(IpatStandardCaption),
                                TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    // Reached only after Yes; any other answer leaves the entries untouched.
    Pad.DeleteAll();
    ShowList();
    ShowTotals();
}

void TfrmIpatStandard::btnTohyoClick() {
    // These four stay disabled while Pad.Vote runs, so a click handled during the vote can neither
    // start a second one nor delete entries being sent.
    const std::array<QPushButton*, 4> buttons = {btnTohyo, btnClose, btn1Delete, btnAllDelete};
    for (QPushButton* b : buttons) b->setEnabled(false);
    Pad.Vote();
    for (QPushButton* b : buttons) b->setEnabled(true);
    // Redrawn whatever the outcome, since the vote may change the entries, and those marked
    // Unknown have to appear in their colour.
    ShowList();
    ShowTotals();
}

void TfrmIpatStandard::btnCloseClick() {
    LogButton("閉じる");
    // Ends exec in OpenIpatStandard, which ignores the result. Entries not yet voted are dropped
    // with the dialog, without a question.
    reject();
}

void OpenIpatStandard(const _TohyoYoko& yoko, QWidget* owner) {
    // Freed on every path, also when showing fails.
    auto pad = std::make_unique<TfrmIpatStandard>(owner);
    // Has to come before exec, which returns only once the dialog is closed. Each opening starts
    // with a new Pad, so no entries carry over from an earlier one.
    pad->SetTohyoYoko(yoko);
    pad->exec();
}
