#pragma once
// The start-up splash. It keeps the main window disabled until it closes,
// which happens at the later of two moments: its 2-second timer after
// SetInfo, and the main window's end of start-up (StartupDone + TryClose).
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <string>

class QFrame;
class QLabel;
class QTimer;

// The program's 360 x 240 picture (24 bits per pixel), shared with the
// about box. Drawn on first use.
const QImage& SplashBitmap();

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    // mainWindow: the window enabled when the splash closes; nullptr finds
    // it by its form name "frmMain" at that moment.
    explicit TfrmSplash(QWidget* mainWindow = nullptr);
    ~TfrmSplash() override;

    // Shows the version text and starts the 2-second timer.
    void SetInfo(const std::string& versionText);
    void timSplashTimer();
    // Closes the splash once start-up and the timer are both done.
    void TryClose();
    // Closes, enables the main window and releases the splash once pending
    // events are handled.
    void CloseSplash();

    bool TimerDone = false;
    bool StartupDone = false;

    QFrame* pnlSplash;
    QLabel* imgSplash;
    QLabel* lblVersion;
    QTimer* timSplash;

private:
    void FormCreate();
    QPointer<QWidget> mainWindow_;
    bool closing_ = false;
};

// The splash while it exists; cleared when it is released.
extern TfrmSplash* frmSplash;
