#include "app/UnitChildPlacementQt.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVariant>
#include <QWidget>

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
}

void ApplyFormSizePlacement(QWidget* form, QSize size) {
    auto* sub = qobject_cast<QMdiSubWindow*>(form ? form->parentWidget() : nullptr);
    if (!sub) return;
    // The frame's own size is what the window falls short of after the first resize.
    sub->resize(size);
    sub->resize(size + (size - form->size()));
    sub->move(0, 0);
    if (gConfig && gConfig->ChildFormMaximize) sub->showMaximized();
}

void SaveFormSizePlacement(QWidget* form, int32_t& height, int32_t& width) {
    QWidget* frame = ChildFrame(form);
    if (!frame) return;
    const bool maximized = frame->isMaximized();
    if (!maximized && !frame->isMinimized()) {
        height = form->height();
        width = form->width();
    }
    if (gConfig) gConfig->ChildFormMaximize = maximized;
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
    frame->raise();
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (QMdiArea* area = sub ? sub->mdiArea() : nullptr) area->setActiveSubWindow(sub);
}

void SizeChildFrame(QWidget* form, QSize size) {
    auto* sub = qobject_cast<QMdiSubWindow*>(form ? form->parentWidget() : nullptr);
    if (!sub || sub->isMaximized()) return;
    // From the frame's margins, known before it is shown (the window's own
    // size follows only once it is).
    QMargins m = sub->contentsMargins();
    if (sub->layout()) m += sub->layout()->contentsMargins();
    sub->resize(size.grownBy(m));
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
