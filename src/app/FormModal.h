#pragma once
// What the small modal dialogs share: their answers numbered as message-box
// answers, and where they open.
#include <QDialog>

#include "platform/UiServices.h"

// A dialog's exec() code as an answer; a dialog closed by its title bar or by
// Escape answers Cancel.
TMsgResult ModalResultOf(int code);
// Ends a dialog with an answer.
void EndModal(QDialog& dialog, TMsgResult result);
// The main window (object name "frmMain"), or nullptr while there is none.
QWidget* FindMainForm();
// Moves a window so that it is centred over another one, or over its screen
// when over is nullptr.
void CenterWindow(QWidget* window, QWidget* over);
