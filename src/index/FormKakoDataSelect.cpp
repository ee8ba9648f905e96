/*
 * Lets the user pick one stored period from three lists, by month, by three months or by year,
 * each on its own tab. The caller sets FirstMonth and SisuCode, then calls Setup, which has List
 * compute the rows, and shows the dialog only if that succeeded. btnOKClick gives the tab and row
 * numbers back to List, which fills Choice. Tab numbers, the grid array and List therefore have to
 * keep the same order.
 */
#include "index/FormKakoDataSelect.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/FormModal.h"
#include "platform/Clock.h"
#include "platform/TextQt.h"

namespace {

// The layout makes the grid fill its tab page. Column 0 stretches over the width that column 1
// leaves.
QTableWidget* NewGrid(QWidget* tab, const char* name) {
    auto* layout = new QVBoxLayout(tab);
    auto* g = new QTableWidget(0, 2, tab);
    g->setObjectName(QLatin1String(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(g);
    return g;
}

// Replaces the grid's rows; the table takes ownership of the items. Column 1 gets empty,
// right-aligned cells, and the first row is made current so that OK has a row to work with at
// once.
void Fill(QTableWidget* grid, const std::vector<std::string>& rows) {
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(Cp932ToQString(rows[static_cast<size_t>(r)])));
        auto* second = new QTableWidgetItem();
        second->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(r, 1, second);
    }
    if (grid->rowCount() > 0) grid->setCurrentCell(0, 0);
}

}  // namespace

TfrmKakoDataSelect::TfrmKakoDataSelect(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmKakoDataSelect"));
    setWindowTitle(Cp932ToQString("過去データの選択"));
    setFixedSize(320, 300);
    Label1 = new QLabel(Cp932ToQString("取得する過去データを選択して下さい"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 8, 296, 20);
    pagSelect = new QTabWidget(this);
    pagSelect->setObjectName(QStringLiteral("pagSelect"));
    pagSelect->setGeometry(8, 32, 304, 220);
    // Created without a parent; addTab below hands the pages to pagSelect.
    tabMonth = new QWidget;
    tabMonth->setObjectName(QStringLiteral("tabMonth"));
    tabThreeMonths = new QWidget;
    tabThreeMonths->setObjectName(QStringLiteral("tabThreeMonths"));
    tabYear = new QWidget;
    tabYear->setObjectName(QStringLiteral("tabYear"));
    grdMonth = NewGrid(tabMonth, "grdMonth");
    grdThreeMonths = NewGrid(tabThreeMonths, "grdThreeMonths");
    grdYear = NewGrid(tabYear, "grdYear");
    pagSelect->addTab(tabMonth, Cp932ToQString("1ヶ月単位"));
    pagSelect->addTab(tabThreeMonths, Cp932ToQString("3ヶ月単位"));
    pagSelect->addTab(tabYear, Cp932ToQString("1年単位"));
    pagSelect->setCurrentIndex(0);
    btnOK = new QPushButton(Cp932ToQString("取得実行"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(112, 262, 96, 28);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(216, 262, 96, 28);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::Cancel); });
}

// Returns false before a grid is touched if List cannot be set up.
bool TfrmKakoDataSelect::Setup() {
    List.FirstMonth = FirstMonth;
    List.SisuCode = SisuCode;
    if (!List.Setup(Now())) return false;
    Fill(grdMonth, List.MonthRows);
    Fill(grdThreeMonths, List.ThreeMonthRows);
    Fill(grdYear, List.YearRows);
    // Hiding a tab keeps its index, so the year list stays number 2 even when it is the only one
    // visible. The loop below then opens the first visible tab.
    pagSelect->setTabVisible(0, List.MonthVisible);
    pagSelect->setTabVisible(1, List.ThreeMonthsVisible);
    pagSelect->setTabVisible(2, List.YearVisible);
    for (int i = 0; i < pagSelect->count(); ++i)
        if (pagSelect->isTabVisible(i)) {
            pagSelect->setCurrentIndex(i);
            break;
        }
    return true;
}

TMsgResult TfrmKakoDataSelect::ShowModal() { return ModalResultOf(exec()); }

void TfrmKakoDataSelect::btnOKClick() {
    const int tab = pagSelect->currentIndex();
    QTableWidget* grids[] = {grdMonth, grdThreeMonths, grdYear};
    if (tab < 0 || tab > 2) return;
    int row = -1;
    // The selection counts before the current cell, since the two can differ. With neither,
    // currentRow gives -1, which is passed on to List.Choose.
    const auto ranges = grids[tab]->selectedRanges();
    if (!ranges.isEmpty()) row = ranges.front().topRow();
    else row = grids[tab]->currentRow();
    // A refused choice leaves the dialog open.
    if (!List.Choose(tab, row, Choice)) return;
    EndModal(*this, TMsgResult::OK);
}

void TfrmKakoDataSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, parentWidget() ? parentWidget() : FindMainForm());
}
