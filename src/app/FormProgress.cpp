/*
 * Runs a modeless wait window while the caller's own loop does the work. BeginProgress resets the
 * state, places the window and records its frame; when Cancel is offered, a timer compares the
 * mouse with that frame and sets the application's override cursor. A click on Cancel only sets a
 * flag that the operation has to poll, so both the click and the timer need the operation to pump
 * events. At most one override cursor is held at a time, and closing, destruction or a new start
 * without Cancel gives it back.
 */
#include "app/FormProgress.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "app/FormModal.h"
#include "platform/TextQt.h"

TfrmProgress* frmProgress = nullptr;

namespace {

// The bar starts at y 64, so the message moves up to 28 when anything stands below it.
constexpr int kMessageTopWithControls = 28;
constexpr int kMessageTopAlone = 52;

}  // namespace

// Right and Bottom are left + width and top + height, one past the last pixel, and still count as
// inside: with Left 100 and width 284, x = 384 gives the arrow.
Qt::CursorShape ProgressCursorAt(const TScreenRect& rect, const std::optional<QPoint>& mouse) {
    if (!mouse) return Qt::WaitCursor;
    const bool inside = mouse->x() >= rect.Left && mouse->x() <= rect.Right && mouse->y() >= rect.Top &&
                        mouse->y() <= rect.Bottom;
    return inside ? Qt::ArrowCursor : Qt::WaitCursor;
}

TfrmProgress::TfrmProgress(QWidget* owner) : QWidget(owner ? owner : FindMainForm(), Qt::Tool) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(Cp932ToQString("処理中"));
    setFixedSize(284, 135);

    lblMsg = new QLabel(Cp932ToQString("しばらくお待ち下さい"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblMsg->setGeometry(17, kMessageTopAlone, 249, 20);

    prbProgressBar = new QProgressBar(this);
    prbProgressBar->setObjectName(QStringLiteral("prbProgressBar"));
    prbProgressBar->setGeometry(17, 64, 249, 17);
    prbProgressBar->setTextVisible(false);
    prbProgressBar->setRange(0, 100);
    prbProgressBar->setValue(0);

    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(104, 96, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);

    timProgress = new QTimer(this);
    timProgress->setObjectName(QStringLiteral("timProgress"));
    timProgress->setInterval(500);
    connect(timProgress, &QTimer::timeout, this, &TfrmProgress::timProgressTimer);
}

TfrmProgress::~TfrmProgress() {
    // Destruction need not pass through closeEvent, and the override is application-wide, so it
    // would outlast the window.
    ReleaseCursor();
    if (frmProgress == this) frmProgress = nullptr;
}

void TfrmProgress::BeginProgress(const std::string& message, bool showBar, bool showCancel) {
    Canceled = false;
    lblMsg->setText(Cp932ToQString(message));
    prbProgressBar->setValue(prbProgressBar->minimum());
    prbProgressBar->setVisible(showBar);
    btnCancel->setVisible(showCancel);
    lblMsg->move(lblMsg->x(), showBar || showCancel ? kMessageTopWithControls : kMessageTopAlone);

    // Placed before showing, and again once shown, when the frame is known.
    QWidget* over = parentWidget() ? parentWidget() : FindMainForm();
    CenterWindow(this, over);
    const bool wasVisible = isVisible();
    show();
    if (wasVisible) raise();
    CenterWindow(this, over);
    const QRect frame = frameGeometry();
    // The initialiser follows the field order Top, Bottom, Left, Right.
    ShownRect = {frame.top(), frame.top() + frame.height(), frame.left(), frame.left() + frame.width()};

    if (showCancel) {
        timProgress->start();
    } else {
        // The window is reused, so an earlier run with Cancel may have left the timer running and
        // the cursor held.
        timProgress->stop();
        ReleaseCursor();
    }
}

void TfrmProgress::SetMax(int n) {
    // An empty range would turn the bar into a busy indicator; an empty bar is meant.
    prbProgressBar->setRange(0, std::max(n, 1));
    prbProgressBar->setValue(0);
    prbProgressBar->setVisible(true);
}

void TfrmProgress::StepBy(int n) {
    // Summed in 64 bits so that a large n cannot overflow before the clamp: at 8 of 10, StepBy(5)
    // gives 13 and is held at 10.
    const long long next = static_cast<long long>(prbProgressBar->value()) + n;
    prbProgressBar->setValue(
        static_cast<int>(std::clamp<long long>(next, prbProgressBar->minimum(), prbProgressBar->maximum())));
}

void TfrmProgress::btnCancelClick() { Canceled = true; }

void TfrmProgress::timProgressTimer() {
    std::optional<QPoint> mouse;
    if (QGuiApplication::primaryScreen()) mouse = QCursor::pos();
    const Qt::CursorShape shape = ProgressCursorAt(ShownRect, mouse);
    // The shape is held as an override of its own, so that it also wins over
    // the busy cursor of the operation.
    if (cursorHeld_) {
        // Overrides form a stack. Only the first tick pushes; later ones replace the top entry, so
        // a single restore is enough.
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        cursorHeld_ = true;
    }
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
    // Stopped first, or a later tick would push the cursor again after its release.
    timProgress->stop();
    ReleaseCursor();
    QWidget::closeEvent(event);
}

void TfrmProgress::ReleaseCursor() {
    // Makes repeated calls harmless, such as close followed by the destructor; an extra restore
    // would pop another owner's cursor.
    if (!cursorHeld_) return;
    cursorHeld_ = false;
    QGuiApplication::restoreOverrideCursor();
}
