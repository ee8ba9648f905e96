/*
 * Runs the vote list window, where Pack holds the lines and does the work and the grid, total and
 * balance labels copy its state. OpenPackTohyo is the way in: it empties the open window or builds
 * a new one, adds one line through AddKaime and shows the result. Line n of Pack sits in grid row
 * n + 1, because row 0 is the heading, and the handlers convert between the two. Edits and check
 * marks go to Pack first and are then read back for display. The global frmPackTohyo links these
 * calls, set by the constructor and cleared on closing.
 */
#include "voting/FormPackTohyo.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitGeneral.h"
#include "app/UnitVotingServices.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

// Null whenever no window is open for reuse. OpenPackTohyo tests it to choose between emptying a
// window and making one.
TfrmPackTohyo* frmPackTohyo = nullptr;

namespace {

// Writes nothing when there is no error log, so callers need no test of their own.
void Log(const char* text) {
    if (gErrorLog) gErrorLog->AddTagged(PackTohyoCaption, text);
}

QString Q(const std::string& s) { return Cp932ToQString(s); }

// Both arrays list nine leading columns; any further element is zero or a null pointer. A caption
// may therefore be read only after testing the column against PackColRaceDate, as the constructor
// does.
const int kWidths[PackColCount] = {28, 46, 44, 46, 40, 324, 46, 64, 78};
const char* const kHeads[PackColCount] = {"No.", "選択", "日付", "場名", "R", "買い目", "点数", "単価", "合計金額"};

// The selection mark through the race number are centred and the bet text is left-aligned. What
// falls through, such as the line number and the money columns, is right-aligned.
TCellAlign AlignOf(int col) {
    if (col >= PackColSelect && col <= PackColRace) return TCellAlign::Center;
    if (col == PackColKaime) return TCellAlign::Left;
    return TCellAlign::Right;
}

// Makes a caption and, beside it, an empty value label, and returns the value label alone. The
// parent owns both, so the caption needs no pointer.
QLabel* NewFigure(QWidget* parent, const char* caption, int y) {
    auto* l = new QLabel(Cp932ToQString(caption), parent);
    l->setGeometry(10, y, 100, 18);
    auto* v = new QLabel(parent);
    v->setGeometry(110, y, 100, 18);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return v;
}

}  // namespace

TfrmPackTohyo::TfrmPackTohyo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmPackTohyo"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q(VotingCaption(PackTohyoCaption)));
    resize(1000, 420);

    grdList = new TRichGrid(this);
    grdList->setObjectName(QStringLiteral("grdList"));
    grdList->setGeometry(8, 8, 760, 400);
    TGridCells& cells = grdList->Cells();
    cells.SetColCount(PackColCount);
    // The grid starts with the heading row alone; AddKaime adds a row per accepted line.
    cells.SetRowCount(1);
    cells.SetFixedCols(0);
    cells.SetFixedRows(1);
    for (int c = 0; c < PackColCount; ++c) {
        // Width 0 hides the columns that carry the line's codes.
        cells.SetColWidth(c, c < PackColRaceDate ? kWidths[c] : 0);
        if (c < PackColRaceDate) cells.SetText(c, 0, kHeads[c]);
        cells.Cell(c, 0).Align = TCellAlign::Center;
    }
    cells.Changed(0, 0, PackColCount - 1, 0);
    // Only the unit price of an existing line can be edited. With two lines in Pack, rows 1 and 2
    // qualify, while row 0 and row 3 are refused.
    grdList->OnCanEditCell = [this](int col, int row) {
        return col == PackColTanka && row >= 1 && row <= static_cast<int>(Pack.Lines.size());
    };
    grdList->OnGetEditorType = [](int, int) { return TCellEditor::Float; };
    grdList->OnValidateCell = [this](int col, int row, std::string& value) {
        return grdListValidateCell(col, row, value);
    };
    grdList->OnCheckBoxClick = [this](int col, int row, bool checked) { grdListCheckBoxClick(col, row, checked); };

    grpZandaka = new QGroupBox(Q("投票口座情報"), this);
    grpZandaka->setObjectName(QStringLiteral("grpZandaka"));
    grpZandaka->setGeometry(780, 8, 212, 160);
    lblKaishi = NewFigure(grpZandaka, "開始残高：", 24);
    lblKonyu = NewFigure(grpZandaka, "本日投資額：", 46);
    lblHaraimodoshi = NewFigure(grpZandaka, "本日払戻額：", 68);
    lblGendogaku = NewFigure(grpZandaka, "購入限度額：", 90);
    btnZandaka = new QPushButton(Q("投票口座残高取得"), grpZandaka);
    btnZandaka->setObjectName(QStringLiteral("btnZandaka"));
    btnZandaka->setGeometry(10, 118, 192, 28);

    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setGeometry(780, 180, 170, 22);
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (new QLabel(Q("円"), this))->setGeometry(954, 180, 30, 22);
    btnTohyo = new QPushButton(Q("投　票"), this);
    btnTohyo->setObjectName(QStringLiteral("btnTohyo"));
    btnTohyo->setGeometry(780, 340, 212, 30);
    btnClose = new QPushButton(Q("閉じる"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(780, 378, 212, 30);
    connect(btnZandaka, &QPushButton::clicked, this, [this] { btnZandakaClick(); });
    connect(btnTohyo, &QPushButton::clicked, this, [this] { btnTohyoClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // From here on OpenPackTohyo finds this window, so the grid and labels have to exist by now.
    frmPackTohyo = this;
    Log("起動");
    ShowBalances();
    ShowTotal();
}

TfrmPackTohyo::~TfrmPackTohyo() {
    // A newer window may have registered itself after this one was closed, so the pointer is
    // cleared only if it is still ours.
    if (frmPackTohyo == this) frmPackTohyo = nullptr;
}

void TfrmPackTohyo::closeEvent(QCloseEvent* event) {
    Log("終了");
    // With WA_DeleteOnClose, Qt frees the window some time after the close. Clearing the pointer
    // here keeps OpenPackTohyo from adding a line to a window about to go.
    if (frmPackTohyo == this) frmPackTohyo = nullptr;
    QWidget::closeEvent(event);
}

void TfrmPackTohyo::ClearList() {
    grdList->Cells().SetRowCount(1);
    Pack.ClearList();
    ShowTotal();
}

// A result of 0 means Pack appended the line, which is then its last one. For a third line the
// index is 2, the grid grows to 4 rows and the line shows in row 3. On another result no row is
// added, yet balances and total are still refreshed and the result is handed back.
int32_t TfrmPackTohyo::AddKaime(bool selected, const std::string& raceDate, const std::string& course,
                                const std::array<std::string, 3>& masks, int raceNo, int kakeshiki, int hoshiki,
                                int32_t tensu, int32_t tanka, bool multi) {
    const int32_t r = Pack.AddKaime(selected, raceDate, course, masks, raceNo, kakeshiki, hoshiki, tensu, tanka, multi);
    if (r == 0) {
        const int line = static_cast<int>(Pack.Lines.size()) - 1;
        grdList->Cells().SetRowCount(line + 2);
        ShowRow(line);
    }
    ShowBalances();
    ShowTotal();
    return r;
}

// The grid must already have the row. A line index outside Pack throws from at().
void TfrmPackTohyo::ShowRow(int line) {
    TGridCells& cells = grdList->Cells();
    const TPackLine& l = Pack.Lines.at(static_cast<size_t>(line));
    const int row = line + 1;
    for (int c = 0; c < PackColCount; ++c) {
        TRichCell& cell = cells.Cell(c, row);
        if (c == PackColSelect) {
            cell.SetText("");
            cell.HasCheck = true;
            cell.Checked = l.Selected;
        } else {
            cell.SetText(Pack.Cell(line, c));
        }
        cell.Align = AlignOf(c);
        // Bought takes precedence over Unknown, and a line with neither returns to the default
        // colour.
        cell.Background = l.Bought ? BoughtColor : l.Unknown ? UnknownColor : clDefault;
    }
    cells.Changed(0, row, PackColCount - 1, row);
}

void TfrmPackTohyo::grdListCheckBoxClick(int col, int row, bool checked) {
    const int line = row - 1;
    if (col != PackColSelect || line < 0 || line >= static_cast<int>(Pack.Lines.size())) return;
    Pack.SetSelected(line, checked);
    ShowTotal();
}

// value works both ways: it brings in the typed text and, on success, leaves as Pack's own form of
// the price. The line's amount and the overall total depend on the price, so both are shown again.
bool TfrmPackTohyo::grdListValidateCell(int col, int row, std::string& value) {
    const int line = row - 1;
    if (col != PackColTanka || line < 0 || line >= static_cast<int>(Pack.Lines.size())) return false;
    // A refused price leaves the one in force.
    if (!Pack.SetTanka(line, value)) return false;
    value = Pack.Cell(line, PackColTanka);
    grdList->Cells().SetText(PackColGokei, row, Pack.Cell(line, PackColGokei));
    ShowTotal();
    return true;
}

void TfrmPackTohyo::ShowTotal() { lblTotal->setText(QString::number(Pack.Total())); }

void TfrmPackTohyo::ShowBalances() {
    const TPackBalances b = Pack.Balances();
    lblKaishi->setText(Q(b.Kaishi));
    lblKonyu->setText(Q(b.Konyu));
    lblHaraimodoshi->setText(Q(b.Haraimodoshi));
    lblGendogaku->setText(Q(b.Gendogaku));
    grpZandaka->setTitle(Q(b.Caption));
}

// The inner block ends the busy cursor before the button comes back. The result is not examined;
// the panel shows whatever balances Pack holds afterwards.
void TfrmPackTohyo::btnZandakaClick() {
    Log("「残高照会」ボタン");
    btnZandaka->setEnabled(false);
    {
        TBusyCursor busy;
        Pack.GetZandaka();
    }
    btnZandaka->setEnabled(true);
    ShowBalances();
}

void TfrmPackTohyo::btnTohyoClick() {
    Log("「投票」ボタン");
    // The destructor turns the buttons back on at every exit, including the early return and an
    // exception. While Vote runs, the window's own buttons can start neither a second vote nor a
    // close.
    struct TButtonsOff {
        TfrmPackTohyo& f;
        explicit TButtonsOff(TfrmPackTohyo& form) : f(form) { Set(false); }
        ~TButtonsOff() { Set(true); }
        void Set(bool on) {
            f.btnTohyo->setEnabled(on);
            f.btnClose->setEnabled(on);
            f.btnZandaka->setEnabled(on);
        }
    } off(*this);
    TBusyCursor busy;
    const int32_t r = Pack.Vote();
    // Pack names the cell that needs the user's attention, with a negative line for none. This
    // comes before the Stopped test so that the cell is selected on that path too.
    if (Pack.SelectLine >= 0)
        grdList->setCurrentIndex(grdList->model()->index(Pack.SelectLine + 1, Pack.SelectCol));
    if (r == TPackTohyo::Stopped) return;
    // The bought lines show as bought and the panel shows the booked purchase.
    for (int line = 0; line < static_cast<int>(Pack.Lines.size()); ++line) ShowRow(line);
    ShowTotal();
    ShowBalances();
}

void TfrmPackTohyo::btnCloseClick() {
    Log("「閉じる」ボタン");
    // Inside the MDI area the frame closes and frees the window with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

int32_t OpenPackTohyo(bool selected, const std::string& raceDate, const std::string& course,
                      const std::array<std::string, 3>& masks, int raceNo, int kakeshiki, int hoshiki,
                      int32_t tensu, int32_t tanka, bool multi) {
    // An open window loses its previous lines here, so the list ends up with at most the one line
    // added below.
    if (frmPackTohyo) {
        frmPackTohyo->ClearList();
    } else {
        auto* form = new TfrmPackTohyo();
        QWidget* main = FindMainForm();
        if (auto* area = main ? main->findChild<QMdiArea*>() : nullptr) {
            // The size is noted before the area takes the form in, since framing can resize it,
            // and FitFrameTo then works from the designed size.
            const QSize designed = form->size();
            QMdiSubWindow* sub = area->addSubWindow(form);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setObjectName(form->objectName());
            FitFrameTo(form, designed);
        }
    }
    // Both branches meet here: the constructor has registered a new window in the global, so it is
    // valid either way.
    TfrmPackTohyo* form = frmPackTohyo;
    const int32_t r = form->AddKaime(selected, raceDate, course, masks, raceNo, kakeshiki, hoshiki, tensu, tanka, multi);
    // The window is shown even if AddKaime refused the line; the caller learns of that from the
    // result.
    ShowChildFrame(form);
    return r;
}
