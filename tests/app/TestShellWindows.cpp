// The splash, progress and about windows on the offscreen platform. Timer
// handlers are called directly, so nothing waits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "AppFixture.h"
#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormAbout.h"
#include "app/FormProgress.h"
#include "app/FormSplash.h"
#include "platform/TextQt.h"

namespace {

// Gives the caption as the CP932 bytes that the narrow literals in these tests are compared with.
std::string Text(const QLabel* l) { return QStringToCp932(l->text()); }
std::string Text(const QPushButton* b) { return QStringToCp932(b->text()); }

// No event loop runs between the steps of a test, so an object given to deleteLater stays alive
// until this delivers the pending deletes. That lets a test tell a hidden window from a deleted
// one.
void ReleaseDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Stands in for the main window during start-up. The object name matters because the windows under
// test look it up when no pointer is passed. The caller has to hold the result for as long as they
// may use it.
std::unique_ptr<QWidget> DisabledMainWindow() {
    auto main = std::make_unique<QWidget>();
    main->setObjectName(QStringLiteral("frmMain"));
    main->setGeometry(100, 80, 600, 400);
    main->setEnabled(false);
    main->show();
    return main;
}

}  // namespace

// ---- splash ----

TEST(Splash, LayoutAndPlace) {
    TfrmSplash splash;
    EXPECT_EQ(splash.objectName(), QStringLiteral("frmSplash"));
    EXPECT_EQ(splash.size(), QSize(360, 246));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    // QRect::right() is the last column inside the rectangle, so one is added to get the edge:
    // 352, which leaves 8 of the 360 pixels free.
    EXPECT_EQ(splash.lblVersion->geometry().right() + 1, 352);
    EXPECT_EQ(splash.lblVersion->y(), 225);
    EXPECT_TRUE(splash.lblVersion->alignment() & Qt::AlignRight);
    EXPECT_EQ(splash.timSplash->interval(), 2000);
    EXPECT_FALSE(splash.timSplash->isActive());
    EXPECT_FALSE(splash.TimerDone);
    EXPECT_FALSE(splash.StartupDone);

    // The floor matters when the screen is smaller than the splash. A height of 245 gives -0.5 and
    // so -1, where integer division would give 0. A height of 600 gives 177.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(splash.pos(), QPoint(screen.left() + int(std::floor((screen.width() - 360) / 2.0)),
                                   screen.top() + int(std::floor((screen.height() - 246) / 2.0))));

    const QImage& picture = SplashBitmap();
    EXPECT_EQ(picture.size(), QSize(360, 240));
    EXPECT_EQ(picture.format(), QImage::Format_RGB888);
    EXPECT_NE(picture.pixel(180, 20), picture.pixel(180, 230));  // a picture, not a blank
}

// Start-up ending before and after the two seconds: the main window is
// enabled exactly when both are done, and the splash then goes away.
TEST(Splash, ClosesAtTheLaterOfTimerAndStartup) {
    for (bool startupFirst : {true, false}) {
        SCOPED_TRACE(startupFirst ? "start-up under 2 s" : "start-up over 2 s");
        auto main = DisabledMainWindow();
        // Once handed the window, once finding it by its form name.
        frmSplash = new TfrmSplash(startupFirst ? main.get() : nullptr);
        // Becomes null when the object is destroyed, whatever happens to the global frmSplash, so
        // the deletion itself can be checked.
        QPointer<TfrmSplash> splash = frmSplash;
        frmSplash->show();
        frmSplash->SetInfo("Ver.3.3.4S");
        EXPECT_EQ(Text(frmSplash->lblVersion), "Ver.3.3.4S");
        EXPECT_TRUE(frmSplash->timSplash->isActive());

        // The two lambdas share the two conditions between them: each round meets one in the first
        // event and the other in the second, in opposite orders.
        auto firstEvent = [&] {
            if (startupFirst) {
                frmSplash->StartupDone = true;
                frmSplash->TryClose();
            } else {
                // Emitting the signal also proves that the timer is connected to its handler,
                // which the direct call in the other round cannot show.
                QMetaObject::invokeMethod(frmSplash->timSplash, "timeout");  // as the timer fires
            }
        };
        auto secondEvent = [&] {
            if (startupFirst) {
                frmSplash->timSplashTimer();
            } else {
                frmSplash->StartupDone = true;
                frmSplash->TryClose();
            }
        };
        firstEvent();
        // Flushing here would destroy a splash that had wrongly scheduled its own deletion after
        // only one of the two conditions.
        ReleaseDeferred();
        ASSERT_FALSE(splash.isNull());
        EXPECT_TRUE(splash->isVisible());
        EXPECT_FALSE(main->isEnabled());
        EXPECT_EQ(splash->TimerDone, !startupFirst);

        secondEvent();
        EXPECT_TRUE(main->isEnabled());
        EXPECT_FALSE(splash->isVisible());
        EXPECT_FALSE(splash->timSplash->isActive());
        // The splash is hidden by now but still allocated, because its deletion is deferred. This
        // call therefore has to come before ReleaseDeferred.
        splash->TryClose();  // a late second call changes nothing
        ReleaseDeferred();
        EXPECT_TRUE(splash.isNull());
        // The global is cleared along with the object, so no dangling pointer is left when the
        // next round assigns a new splash.
        EXPECT_EQ(frmSplash, nullptr);
    }
}

// ---- progress window ----

TEST(Progress, FreshWindow) {
    TfrmProgress progress;
    EXPECT_EQ(progress.objectName(), QStringLiteral("frmProgress"));
    EXPECT_EQ(QStringToCp932(progress.windowTitle()), "処理中");
    EXPECT_EQ(progress.size(), QSize(284, 135));
    // The window type is a group of overlapping bits, and Qt::Tool shares some with other types. A
    // plain AND would accept those too, so the type is masked out and compared whole.
    EXPECT_TRUE((progress.windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(Text(progress.lblMsg), "しばらくお待ち下さい");
    EXPECT_EQ(progress.lblMsg->width(), 249);
    EXPECT_TRUE(progress.lblMsg->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(progress.prbProgressBar->geometry().top(), 64);
    EXPECT_EQ(progress.prbProgressBar->width(), 249);
    EXPECT_EQ(Text(progress.btnCancel), "キャンセル");
    EXPECT_EQ(progress.btnCancel->y(), 96);
    EXPECT_EQ(progress.timProgress->interval(), 500);
    EXPECT_FALSE(progress.timProgress->isActive());
}

TEST(Progress, BeginPlacesMessageAndShowsWhatIsAsked) {
    // The message sits at 52 only when it stands alone. A bar, a button or both move it up to 28.
    struct Case {
        bool Bar, Cancel;
        int MessageTop;
    } cases[] = {{false, false, 52}, {true, false, 28}, {false, true, 28}, {true, true, 28}};
    // Has to be declared before progress, which becomes its child although it lives on the stack.
    // Locals are destroyed in reverse order, so the child detaches first; otherwise the parent
    // would try to delete it.
    auto main = DisabledMainWindow();
    TfrmProgress progress;
    EXPECT_EQ(progress.parentWidget(), main.get());  // stays above the main window
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Bar) + std::to_string(c.Cancel));
        progress.BeginProgress("データベース最適化実行中", c.Bar, c.Cancel);
        EXPECT_TRUE(progress.isVisible());
        EXPECT_FALSE(progress.isModal());
        EXPECT_EQ(Text(progress.lblMsg), "データベース最適化実行中");
        EXPECT_EQ(progress.lblMsg->y(), c.MessageTop);
        EXPECT_EQ(progress.prbProgressBar->isVisibleTo(&progress), c.Bar);
        EXPECT_EQ(progress.btnCancel->isVisibleTo(&progress), c.Cancel);
        // The timer only serves the cursor switching, which is wanted just when there is a button
        // to press.
        EXPECT_EQ(progress.timProgress->isActive(), c.Cancel);
        EXPECT_EQ(progress.frameGeometry().center(), main->frameGeometry().center());
        // ShownRect keeps its bottom and right as top plus height and left plus width, one more
        // than QRect::bottom() and right() return. A frame at top 100 with height 135 gives 235,
        // not 234.
        const QRect frame = progress.frameGeometry();
        EXPECT_EQ(progress.ShownRect.Top, frame.top());
        EXPECT_EQ(progress.ShownRect.Left, frame.left());
        EXPECT_EQ(progress.ShownRect.Bottom, frame.top() + frame.height());
        EXPECT_EQ(progress.ShownRect.Right, frame.left() + frame.width());
        // The same window serves the next case, so closing has to stop the timer and leave nothing
        // behind that a case without a button would show.
        progress.close();
        EXPECT_FALSE(progress.isVisible());
        EXPECT_FALSE(progress.timProgress->isActive());
    }
}

TEST(Progress, BarCountsStepsWithinItsRange) {
    TfrmProgress progress;
    // Begun without a bar on purpose: SetMax has to bring it up by itself.
    progress.BeginProgress("しばらくお待ち下さい", false, true);
    progress.SetMax(5);
    EXPECT_TRUE(progress.prbProgressBar->isVisibleTo(&progress));
    EXPECT_EQ(progress.prbProgressBar->maximum(), 5);
    EXPECT_EQ(progress.prbProgressBar->value(), 0);
    progress.StepBy(1);
    progress.StepBy(2);
    EXPECT_EQ(progress.prbProgressBar->value(), 3);
    // 3 + 4 would be 7, so the value is held at the maximum of 5.
    progress.StepBy(4);  // more steps than announced stop at the end
    EXPECT_EQ(progress.prbProgressBar->value(), 5);
    progress.SetMax(3);
    EXPECT_EQ(progress.prbProgressBar->value(), 0);
    // Leaves the bar at 2, so the zero after the next BeginProgress proves a reset and not just an
    // untouched bar.
    progress.StepBy(2);
    progress.BeginProgress("しばらくお待ち下さい", true, false);
    EXPECT_EQ(progress.prbProgressBar->value(), 0);
    progress.SetMax(0);  // nothing to do: an empty bar, not a busy indicator
    // Qt draws a bar whose minimum and maximum are both 0 as busy, so the range has to stay
    // non-empty even for no steps.
    EXPECT_GT(progress.prbProgressBar->maximum(), progress.prbProgressBar->minimum());
    EXPECT_EQ(progress.prbProgressBar->value(), 0);
    progress.close();
}

TEST(Progress, CancelHoldsUntilTheNextBegin) {
    TfrmProgress progress;
    progress.BeginProgress("しばらくお待ち下さい", true, true);
    EXPECT_FALSE(progress.IsCanceled());
    progress.btnCancel->click();
    EXPECT_TRUE(progress.IsCanceled());
    progress.close();
    // The flag outlives the window, so a caller that closes it first can still ask whether the
    // user cancelled. Only the next BeginProgress clears it.
    EXPECT_TRUE(progress.IsCanceled());
    progress.BeginProgress("しばらくお待ち下さい", true, true);
    EXPECT_FALSE(progress.IsCanceled());
    progress.close();
}

TEST(Progress, CursorRuleIncludesTheEdges) {
    const TScreenRect r{100, 235, 50, 334};  // top, bottom, left, right
    // Two opposite corners, (50,100) and (334,235), still give the arrow. One pixel beyond each
    // side, at x 49 and 335 or y 99 and 236, gives the wait cursor.
    struct Case {
        int X, Y;
        Qt::CursorShape Shape;
    } cases[] = {
        {200, 150, Qt::ArrowCursor}, {50, 100, Qt::ArrowCursor},  {334, 235, Qt::ArrowCursor},
        {49, 150, Qt::WaitCursor},   {335, 150, Qt::WaitCursor},  {200, 99, Qt::WaitCursor},
        {200, 236, Qt::WaitCursor},  {-5, -5, Qt::WaitCursor},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressCursorAt(r, QPoint(c.X, c.Y)), c.Shape) << c.X << "," << c.Y;
    EXPECT_EQ(ProgressCursorAt(r, std::nullopt), Qt::WaitCursor);  // position unreadable
}

TEST(Progress, TimerSwitchesTheCursorAndCloseGivesItBack) {
    // Override cursors form one stack for the whole application. One left over from elsewhere
    // would spoil the final check that closing removes them.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    TfrmProgress progress;
    progress.BeginProgress("しばらくお待ち下さい", true, true);
    const QRect frame = progress.frameGeometry();
    QCursor::setPos(frame.center());
    // Some platforms ignore setPos. The handler reads the real mouse position, so the rest would
    // prove nothing there.
    if (QCursor::pos() != frame.center()) GTEST_SKIP() << "the platform cannot place the mouse";
    progress.timProgressTimer();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    // 40 pixels up and left of the frame's corner is well outside the rectangle, edges included.
    QCursor::setPos(frame.left() - 40, frame.top() - 40);
    progress.timProgressTimer();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    progress.close();
    // Null means the stack is empty. Two timer calls came before, so the second must have replaced
    // the first cursor, or close must remove both.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---- about box ----

namespace {

class About : public TAppFixture {
protected:
    // Cuts whatever precedes the first bracketed name, so that the varying start of a log line
    // does not matter: "12:00 [a] b" becomes "[a] b". A line without " [" is kept whole.
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        for (const std::string& line : Log->Lines) {
            const size_t at = line.find(" [");
            out.push_back(at == std::string::npos ? line : line.substr(at + 1));
        }
        return out;
    }
};

}  // namespace

TEST_F(About, ShowsTheVersionAndTracesItsLife) {
    TfrmAbout about;
    EXPECT_EQ(about.objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(QStringToCp932(about.windowTitle()), "バージョン情報");
    EXPECT_EQ(about.size(), QSize(374, 440));
    EXPECT_EQ(Text(about.lblVersion), Config->GetVersionText());
    EXPECT_EQ(about.lblVersion->geometry(), QRect(280, 214, 73, about.lblVersion->height()));
    EXPECT_TRUE(about.lblVersion->alignment() & Qt::AlignRight);
    EXPECT_EQ(Text(about.btnOK), "OK");
    // Compares the gaps left and right of the button. An odd remainder cannot be halved, so they
    // may differ by one: a width of 75 leaves 299, split into 149 and 150.
    EXPECT_LE(std::abs(about.btnOK->x() - (374 - about.btnOK->geometry().right() - 1)), 1);  // centred
    // QImage comparison fails on differing formats, and a pixmap may hold its pixels in another
    // one, so the image is first converted back to that of SplashBitmap.
    EXPECT_EQ(about.imgPicture->pixmap().toImage().convertToFormat(QImage::Format_RGB888), SplashBitmap());
    EXPECT_EQ(Trace(), std::vector<std::string>{"[バージョン情報] 生成"});

    // ShowModal blocks until the box closes, so the click is queued beforehand and runs once the
    // modal loop handles events.
    QTimer::singleShot(0, [&] { about.btnOK->click(); });
    EXPECT_EQ(about.ShowModal(), TMsgResult::OK);
    // The extra parentheses keep the macro from splitting the list at its commas. The one-element
    // list above needs none.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"[バージョン情報] 生成", "[バージョン情報] 「OK」ボタン",
                                                 "[バージョン情報] 終了"}));
}

TEST_F(About, ClosedByTheTitleBarStillTracesTheEnd) {
    TfrmAbout about;
    // Closing without the button gives Cancel and leaves the button's line out of the trace, while
    // the end is still logged.
    QTimer::singleShot(0, [&] { about.close(); });
    EXPECT_EQ(about.ShowModal(), TMsgResult::Cancel);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"[バージョン情報] 生成", "[バージョン情報] 終了"}));
}
