#pragma once
// The placement every MDI child shares: it opens at the top-left of the MDI
// area with its stored size (when not 0), maximised when ChildFormMaximize
// is set; closing stores the size only in the normal state and the
// maximised state always.
#include <cstdint>

class QSize;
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
