#pragma once
// The one shared wait window of long operations: a message, an optional bar
// and an optional Cancel button. Modeless: the operation keeps running,
// pumps events and asks IsCanceled between its steps; it ends with close().
//
//   frmProgress->BeginProgress("しばらくお待ち下さい", true, true);
//   frmProgress->SetMax(count);
//   for (...) { work; frmProgress->StepBy(1); UiServices().ProcessMessages();
//               if (frmProgress->IsCanceled()) break; }
//   frmProgress->close();
#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// A window's screen rectangle as recorded when it was shown.
struct TScreenRect {
    int Top = 0, Bottom = 0, Left = 0, Right = 0;
};

// The cursor over the screen while Cancel is offered: the arrow inside the
// rectangle (edges included), the hourglass elsewhere and when the mouse
// position could not be read.
Qt::CursorShape ProgressCursorAt(const TScreenRect& rect, const std::optional<QPoint>& mouse);

class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    // owner: the window it stays above; nullptr takes the main window
    // ("frmMain") when there is one.
    explicit TfrmProgress(QWidget* owner = nullptr);
    ~TfrmProgress() override;

    // Clears the cancel flag and shows the window with the message; the bar
    // starts at 0.
    void BeginProgress(const std::string& message, bool showBar, bool showCancel);
    // Bar maximum n, position 0, bar shown.
    void SetMax(int n);
    // Bar position + n, held within the bar's range.
    void StepBy(int n);
    bool IsCanceled() const { return Canceled; }

    void btnCancelClick();
    void timProgressTimer();

    bool Canceled = false;
    TScreenRect ShownRect;

    QLabel* lblMsg;
    QProgressBar* prbProgressBar;
    QPushButton* btnCancel;
    QTimer* timProgress;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ReleaseCursor();
    bool cursorHeld_ = false;
};

// The one instance, from the main window's first showing to shut-down.
extern TfrmProgress* frmProgress;
