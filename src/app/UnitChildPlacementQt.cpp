#include "app/UnitChildPlacementQt.h"

#include <QMdiSubWindow>
#include <QWidget>

#include "app/ClassConfig.h"

QWidget* ChildFrame(QWidget* form) {
    if (!form) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return sub;
    return form;
}

void ApplyChildPlacement(QWidget* form, int32_t height, int32_t width) {
    QWidget* frame = ChildFrame(form);
    if (!frame) return;
    frame->move(0, 0);
    if (height != 0 && width != 0) frame->resize(width, height);
    else if (height != 0) frame->resize(frame->width(), height);
    else if (width != 0) frame->resize(width, frame->height());
    if (gConfig && gConfig->ChildFormMaximize) frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

void FitFrameTo(QWidget* form, QSize size) {
    QWidget* frame = ChildFrame(form);
    if (!frame) return;
    // The frame's own size is what the window falls short of after the first resize.
    frame->resize(size);
    if (frame != form) frame->resize(size + (size - form->size()));
}

void ConvertFormSizeToFrame(QWidget* form, int32_t& height, int32_t& width) {
    if (height == 0 || width == 0) {
        height = width = 0;
        return;
    }
    QWidget* frame = ChildFrame(form);
    if (!frame) return;
    FitFrameTo(form, QSize(width, height));
    height = frame->height();
    width = frame->width();
}

void SaveChildPlacement(QWidget* form, int32_t& height, int32_t& width) {
    QWidget* frame = ChildFrame(form);
    if (!frame) return;
    const bool maximized = frame->isMaximized();
    if (!maximized && !frame->isMinimized()) {
        height = frame->height();
        width = frame->width();
    }
    if (gConfig) gConfig->ChildFormMaximize = maximized;
}
