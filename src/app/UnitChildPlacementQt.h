#pragma once
// The placement every MDI child shares: it opens at the top-left of the MDI
// area with its stored size (when not 0), maximised when ChildFormMaximize
// is set; closing stores the size only in the normal state and the
// maximised state always.
#include <cstdint>
#include <string>

class QSize;
class QString;
class QWidget;

// The frame that places the form: its MDI sub-window when it has one.
QWidget* ChildFrame(QWidget* form);
void ApplyChildPlacement(QWidget* form, int32_t height, int32_t width);
void SaveChildPlacement(QWidget* form, int32_t& height, int32_t& width);

// The same for a window whose stored size is its own, not its frame's: the
// frame is sized so that the window gets `size`, and the window's size is
// stored.
void ApplyFormSizePlacement(QWidget* form, QSize size);
void SaveFormSizePlacement(QWidget* form, int32_t& height, int32_t& width);

// A window just opened or asked for again: restored when minimised, shown,
// raised and made the active child of its MDI area.
void ShowChildFrame(QWidget* form);
// The frame sized so that the form itself gets `size` (a form without a
// layout gives its frame nothing to size by); not while it is maximised.
void SizeChildFrame(QWidget* form, QSize size);

// A child whose caption turns into the title of its race keeps its own name
// for the window menu, which then names it by both.
void SetOwnCaption(QWidget* form, const std::string& caption);
QString ChildMenuText(const QWidget* form);
