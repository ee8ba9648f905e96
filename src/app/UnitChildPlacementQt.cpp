#include "app/UnitChildPlacementQt.h"

#include <QEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "app/ClassConfig.h"
#include "platform/TextQt.h"

namespace {
const char* const kOwnCaption = "ownCaption";
const char* const kPendingActivation = "pendingActivation";

// The child the area is to activate once its frame is enabled: a disabled
// frame refuses activation, and left inactive it would spend the user's
// first click on becoming active. The last child asked for wins.
class TPendingActivation : public QObject {
public:
    explicit TPendingActivation(QMdiArea* area) : QObject(area) { setObjectName(kPendingActivation); }
    static TPendingActivation& Of(QMdiArea* area) {
        if (auto* p = dynamic_cast<TPendingActivation*>(
                area->findChild<QObject*>(kPendingActivation, Qt::FindDirectChildrenOnly)))
            return *p;
        return *new TPendingActivation(area);
    }
    void Set(QMdiSubWindow* sub) {
        if (sub_) sub_->removeEventFilter(this);
        sub_ = sub;
        if (sub_) sub_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::EnabledChange || watched != sub_ || !sub_->isEnabled()) return false;
        QMdiSubWindow* sub = sub_;
        Set(nullptr);
        // A child closed meanwhile waits hidden for its deletion.
        if (QMdiArea* area = sub->mdiArea(); area && sub->isVisible()) area->setActiveSubWindow(sub);
        return false;
    }

private:
    QPointer<QMdiSubWindow> sub_;
};
}  // namespace

void PrepareChildArea(QMdiArea* area) {
    if (!area) return;
    // The area would otherwise maximise a child as it becomes active while the
    // active one is maximised: the first click on a window opened over a
    // maximised race card would move the window away from under the pointer.
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // Closing a child goes back to the window it was opened from, not to the
    // first one created.
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
}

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
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) return;
    TPendingActivation& pending = TPendingActivation::Of(area);
    if (sub->isEnabled()) {
        pending.Set(nullptr);
        area->setActiveSubWindow(sub);
    } else {
        pending.Set(sub);
    }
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
