// Open-form look-up and string-grid column operations on real widgets.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/UnitGeneralFormsQt.h"
#include "platform/TextQt.h"

namespace {

TEST(IsFormOpen, FindsHiddenWindowsAndMdiChildren) {
    EXPECT_FALSE(IsFormOpen("frmDenma"));
    auto main = std::make_unique<QMainWindow>();
    main->setObjectName("frmMain");
    auto* area = new QMdiArea(main.get());
    main->setCentralWidget(area);
    auto* denma = new QWidget;
    denma->setObjectName("frmDenma");
    area->addSubWindow(denma)->hide();

    auto jvlink = std::make_unique<QWidget>();  // a hidden service window
    jvlink->setObjectName("frmJVLink");

    EXPECT_TRUE(IsFormOpen("frmMain"));
    EXPECT_TRUE(IsFormOpen("frmDenma"));
    EXPECT_TRUE(IsFormOpen("frmJVLink"));
    EXPECT_FALSE(IsFormOpen("frmdenma"));
    EXPECT_FALSE(IsFormOpen(""));

    delete denma->parentWidget();  // the child closed and freed with its frame
    jvlink.reset();
    EXPECT_FALSE(IsFormOpen("frmDenma"));
    EXPECT_FALSE(IsFormOpen("frmJVLink"));
    EXPECT_TRUE(IsFormOpen("frmMain"));
}

// One row of cells "c0", "c1", ...; a column without an item reads "".
std::unique_ptr<QTableWidget> Grid(int cols) {
    auto grid = std::make_unique<QTableWidget>(2, cols);
    for (int c = 0; c < cols; ++c) grid->setItem(0, c, new QTableWidgetItem(QStringLiteral("c%1").arg(c)));
    return grid;
}

std::vector<std::string> Row0(const QTableWidget& grid) {
    std::vector<std::string> cells;
    for (int c = 0; c < grid.columnCount(); ++c)
        cells.push_back(grid.item(0, c) ? QStringToCp932(grid.item(0, c)->text()) : "");
    return cells;
}

using Cells = std::vector<std::string>;

TEST(GridColumns, DeleteCols) {
    struct Row {
        int First, Last;
        Cells Expected;
    };
    const std::vector<Row> rows = {
        {1, 4, {"c0", ""}},                 // every non-fixed column: one stays, emptied
        {1, 1, {"c0", "c2", "c3", "c4"}},
        {3, 1, {"c0", "c4"}},               // either order
        {2, 99, {"c0", "c1"}},              // cut at the last column
        {-3, 2, {"c0", "c3", "c4"}},        // raised to the first non-fixed column
        {0, 0, {"c0", "c1", "c2", "c3", "c4"}},  // fixed only
        {5, 9, {"c0", "c1", "c2", "c3", "c4"}},  // beyond the end
        {0, 4, {"c0", ""}},
    };
    for (const Row& r : rows) {
        auto grid = Grid(5);
        GridDeleteCols(*grid, r.First, r.Last, 1);
        EXPECT_EQ(Row0(*grid), r.Expected) << r.First << ".." << r.Last;
    }
    auto grid = Grid(4);
    GridDeleteCols(*grid, 0, 3, 2);
    EXPECT_EQ(Row0(*grid), (Cells{"c0", "c1", ""}));
}

TEST(GridColumns, InsertCols) {
    auto grid = Grid(4);
    GridInsertCols(*grid, 2, 3);
    EXPECT_EQ(Row0(*grid), (Cells{"c0", "c1", "", "", "", "c2", "c3"}));
    GridInsertCols(*grid, 20, 1);
    EXPECT_EQ(Row0(*grid), (Cells{"c0", "c1", "", "", "", "c2", "c3", ""}));
    GridInsertCols(*grid, 1, 0);
    GridInsertCols(*grid, -1, 2);
    EXPECT_EQ(grid->columnCount(), 8);
}

}  // namespace
