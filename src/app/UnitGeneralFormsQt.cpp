#include "app/UnitGeneralFormsQt.h"

#include <QApplication>
#include <QMdiSubWindow>

#include "platform/TextQt.h"

QFont ProgramFont(QFont base) {
    base.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
    base.setPointSize(9);
    return base;
}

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

