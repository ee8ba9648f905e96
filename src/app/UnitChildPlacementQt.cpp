#include "app/UnitChildPlacementQt.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "app/ClassConfig.h"
#include "platform/TextQt.h"

namespace {
const char* const kOwnCaption = "ownCaption";
}  // namespace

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
    // A size stored on a larger screen must not push the window past the area.
    KeepChildInside(form);
}

// What the MDI frame adds around the window, known before it is shown (the
// window's own size follows only once it is).
QMargins FrameMargins(const QMdiSubWindow* sub) {
    QMargins m = sub->contentsMargins();
    if (sub->layout()) m += sub->layout()->contentsMargins();
    return m;
}

void FitFrameTo(QWidget* form, QSize size) {
    QWidget* frame = ChildFrame(form);
    if (!frame) return;
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (!sub) {
        frame->resize(size);
        return;
    }
    if (!sub->isMaximized()) sub->resize(size.grownBy(FrameMargins(sub)));
    // The area placed the frame by its size before this one.
    KeepChildInside(form);
}

void ConvertFormSizeToFrame(QWidget* form, int32_t& height, int32_t& width) {
    if (height == 0 || width == 0) {
        height = width = 0;
        return;
    }
    auto* sub = qobject_cast<QMdiSubWindow*>(ChildFrame(form));
    if (!sub) return;
    const QMargins m = FrameMargins(sub);
    height += m.top() + m.bottom();
    width += m.left() + m.right();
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

void ShowChildFrame(QWidget* form) {
    QWidget* frame = ChildFrame(form);
    if (!frame) return;
    if (frame->isMinimized()) frame->showNormal();
    frame->show();
    form->show();
    KeepChildInside(form);
    frame->raise();
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (QMdiArea* area = sub ? sub->mdiArea() : nullptr) area->setActiveSubWindow(sub);
}

void KeepChildInside(QWidget* form) {
    auto* sub = qobject_cast<QMdiSubWindow*>(ChildFrame(form));
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || !area->isVisible() || sub->isMaximized() || sub->isMinimized()) return;
    const QSize room = area->viewport()->size();
    if (room.isEmpty()) return;
    const QSize size = sub->size().expandedTo(sub->minimumSizeHint()).boundedTo(room);
    if (size != sub->size()) sub->resize(size);
    // The frame's size as it took it (a minimum size may have refused less).
    const QPoint at(std::clamp(sub->x(), 0, std::max(0, room.width() - sub->width())),
                    std::clamp(sub->y(), 0, std::max(0, room.height() - sub->height())));
    if (at != sub->pos()) sub->move(at);
}

void SetOwnCaption(QWidget* form, const std::string& caption) {
    if (form) form->setProperty(kOwnCaption, Cp932ToQString(caption));
}

QString ChildMenuText(const QWidget* form) {
    if (!form) return {};
    const QString own = form->property(kOwnCaption).toString();
    const QString title = form->windowTitle();
    if (own.isEmpty() || own == title) return title;
    return own + QStringLiteral(" - ") + title;
}
