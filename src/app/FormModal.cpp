/*
 * Translates between dialog codes and answers, finds the main window and centres one window over
 * another.
 */
#include "app/FormModal.h"

#include <QApplication>
#include <QScreen>

TMsgResult ModalResultOf(int code) {
    // Qt's reject() ends a dialog with 0, hence zero and below mean Cancel; a positive code is
    // taken as the answer's own number.
    return code <= 0 ? TMsgResult::Cancel : static_cast<TMsgResult>(code);
}

void EndModal(QDialog& dialog, TMsgResult result) { dialog.done(static_cast<int>(result)); }

QWidget* FindMainForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain")) return w;
    return nullptr;
}

void CenterWindow(QWidget* window, QWidget* over) {
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (QScreen* s = window->screen())
        area = s->availableGeometry();
    if (area.isEmpty()) return;
    // The frame includes the title bar, and move() places the frame, so both work in the same
    // coordinates.
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}
