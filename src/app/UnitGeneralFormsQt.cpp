#include "app/UnitGeneralFormsQt.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTableWidget>

#include "app/UnitGeneralFiles.h"
#include "platform/TextQt.h"

bool IsFormOpen(const std::string& formName) {
    if (formName.empty()) return false;  // helper windows without a name are no forms
    const QString name = Cp932ToQString(formName);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName() == name) return true;
        // MDI children are not windows of their own: look inside the frames.
        const QList<QMdiSubWindow*> frames = window->findChildren<QMdiSubWindow*>();
        for (QMdiSubWindow* frame : frames)
            if (frame->objectName() == name || (frame->widget() && frame->widget()->objectName() == name))
                return true;
    }
    return false;
}

void GridInsertCols(QTableWidget& grid, int index, int count) {
    if (count <= 0 || index < 0) return;
    int at = std::min(index, grid.columnCount());
    for (int i = 0; i < count; ++i) grid.insertColumn(at);
}

void GridDeleteCols(QTableWidget& grid, int first, int last, int fixedCols) {
    TGridDeletePlan plan = PlanGridDeleteCols(grid.columnCount(), fixedCols, first, last);
    if (!plan.Apply) return;
    for (int i = 0; i < plan.RemoveCount; ++i) grid.removeColumn(plan.RemoveFirst);
    if (plan.ClearCol >= 0) {
        for (int row = 0; row < grid.rowCount(); ++row) delete grid.takeItem(row, plan.ClearCol);
        delete grid.takeHorizontalHeaderItem(plan.ClearCol);
    }
}
