#pragma once
// The placement every MDI child shares: it opens at the top-left of the MDI
// area with its stored size (when not 0), maximised when ChildFormMaximize
// is set; closing stores the size only in the normal state and the
// maximised state always. Wherever it was placed, a child that is shown
// lies inside the visible MDI area, at least as large as its controls need
// while the area has room (KeepChildInside). A child keeps its placement
// when it becomes active, also over a maximised one, so that the click that
// activates it reaches its control; closing the active child activates the
// one active before it.
#include <cstdint>
#include <string>

class QMdiArea;
class QSize;
class QString;
class QWidget;

// The area's side of that: called once for the area of the main window.
void PrepareChildArea(QMdiArea* area);

// The frame that places the form: its MDI sub-window when it has one.
QWidget* ChildFrame(QWidget* form);
void ApplyChildPlacement(QWidget* form, int32_t height, int32_t width);
void SaveChildPlacement(QWidget* form, int32_t& height, int32_t& width);

// Sizes the frame so that the window inside it gets `size` (a window without
// a layout gives its frame nothing to size by); not while it is maximised.
void FitFrameTo(QWidget* form, QSize size);
// A size stored as the window's own (height and width both set) becomes its
// frame's, the frame's margins added; with either of them 0 the window took
// its design size, so both become 0.
void ConvertFormSizeToFrame(QWidget* form, int32_t& height, int32_t& width);

// A window just opened or asked for again: restored when minimised, shown,
// kept inside its MDI area, raised and made the active child of the area;
// a frame that is disabled at that moment (the main window is, while the
// race card hands over) becomes active as soon as it is enabled again.
void ShowChildFrame(QWidget* form);
// The frame of a shown child grown to the size its controls need (its
// minimum size hint), then shrunk and moved so that it lies inside the
// visible MDI area; a frame that is maximised, minimised or outside a shown
// area is left as it is.
void KeepChildInside(QWidget* form);

// A child whose caption turns into the title of its race keeps its own name
// for the window menu, which then names it by both.
void SetOwnCaption(QWidget* form, const std::string& caption);
QString ChildMenuText(const QWidget* form);
