#pragma once
// Whether a box or a grid cell shows its text whole, and whether widgets
// keep clear of one another: the checks of the windows' number widths.
#include <QLineEdit>
#include <QStyle>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/RichGridQt.h"

// The text fits between the box's frame, its two-pixel margins and the cursor.
inline bool ShowsWhole(const QLineEdit* box) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    return box->fontMetrics().horizontalAdvance(box->text()) + 2 * frame + 2 * 2 + 1 <= box->width();
}

inline bool ShowsWhole(const TRichGrid* grid, int col, int row) {
    return grid->ContentWidth(col, row) <= grid->Cells().ColWidth(col);
}

// The first pair of widgets (shown, of the same parent) that overlap, as their
// object names; empty when none do.
inline std::string Overlapping(const std::vector<QWidget*>& widgets) {
    for (size_t i = 0; i < widgets.size(); ++i)
        for (size_t j = i + 1; j < widgets.size(); ++j)
            if (!widgets[i]->isHidden() && !widgets[j]->isHidden() &&
                widgets[i]->geometry().intersects(widgets[j]->geometry()))
                return widgets[i]->objectName().toStdString() + " / " + widgets[j]->objectName().toStdString();
    return {};
}
