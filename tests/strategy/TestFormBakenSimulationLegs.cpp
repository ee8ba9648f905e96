// The WIN5 and triple-umatan back-test windows maximised on the MDI area a
// maximised main window leaves on common screens, however they come to be
// maximised: they fill the area, show their conditions whole where there is
// room, and come back to their first size at the area's origin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "../screens/ScreensTestSupport.h"
#include "app/ClassConfig.h"
#include "app/FormProgress.h"
#include "platform/RichGridQt.h"
#include "strategy/FormBakenSimulationLegs.h"
#include "strategy/FormBakenSimulationTripleUmatan.h"
#include "strategy/FormBakenSimulationWin5.h"

namespace {

// Holds the shared MDI area only; the test opens and closes the windows itself, once per case.
class FormBakenSimulationLegs : public TScreensFixture {
protected:
    FormBakenSimulationLegs() {
        frmProgress = new TfrmProgress;
        Area.show();
    }
    ~FormBakenSimulationLegs() override {
        Area.closeAllSubWindows();
        // Closing only schedules the deletion, and no event loop runs here to carry it out.
        // Sending the deferred deletes now removes the windows while frmProgress still exists.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete frmProgress;
        frmProgress = nullptr;
    }

    QMdiArea Area;
};

// How the window comes to be maximised.
enum class TMaximized {
    AfterAMaximizedWindow,  // the area maximises it: the active window was
    BySetting,              // ChildFormMaximize
    ByUser,                 // opened in the normal state, then maximised
};

TEST_F(FormBakenSimulationLegs, AMaximizedWindowFillsTheAreaAndShowsItsConditionsWhereThereIsRoom) {
    // Each family is a factory, because a form is deleted with its window and each case needs a
    // new one.
    struct TFamily {
        const char* Name;
        std::function<TfrmBakenSimulationLegs*()> Make;
    } families[] = {
        {"WIN5", [] { return new TfrmBakenSimulationWin5; }},
        {"triple umatan", [] { return new TfrmBakenSimulationTripleUmatan; }},
    };
    // JokenWhole tells whether the conditions fit without scrolling: they do on 1600 by 840, but
    // not on 1366 by 620.
    struct TCase {
        QSize Area;
        TMaximized Way;
        bool JokenWhole;
    } cases[] = {
        {{1600, 840}, TMaximized::AfterAMaximizedWindow, true},
        {{1600, 840}, TMaximized::BySetting, true},
        {{1600, 840}, TMaximized::ByUser, true},
        {{1366, 620}, TMaximized::AfterAMaximizedWindow, false},
    };
    for (const TFamily& f : families)
        for (const TCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << f.Name << ", " << c.Area.width() << ", way "
                                              << static_cast<int>(c.Way));
            Area.resize(c.Area);
            // Clears the stored size, so one left by an earlier case can't decide the normal size
            // checked at the end.
            Config->FormBakenSimulationHeight = Config->FormBakenSimulationWidth = 0;
            Config->ChildFormMaximize = c.Way == TMaximized::BySetting;
            QPointer<QMdiSubWindow> other;
            // QMdiArea maximises a newly shown window when the active one is maximised, so a plain
            // widget is put there first.
            if (c.Way == TMaximized::AfterAMaximizedWindow) {
                other = Area.addSubWindow(new QWidget);
                other->setAttribute(Qt::WA_DeleteOnClose);
                other->showMaximized();
            }
            TfrmBakenSimulationLegs* form = f.Make();
            QPointer<QMdiSubWindow> sub = Area.addSubWindow(form);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->show();
            if (c.Way == TMaximized::ByUser) sub->showMaximized();
            // Lets pending resize and layout events finish before positions are measured.
            QApplication::processEvents();

            ASSERT_TRUE(sub->isMaximized());
            const QRect view = Area.viewport()->rect();
            EXPECT_EQ(sub->geometry(), view);
            // The form may reach beyond the contents rectangle but must leave no gap inside it.
            EXPECT_TRUE(form->geometry().contains(sub->contentsRect()));
            auto* joken = form->findChild<QScrollArea*>(QStringLiteral("scrJoken"));
            ASSERT_NE(joken, nullptr);
            // A scroll bar maximum of 0 means there is nothing to scroll. Range and visibility are
            // checked separately, so a bar shown without need fails too.
            EXPECT_EQ(joken->verticalScrollBar()->maximum() == 0, c.JokenWhole);
            EXPECT_EQ(joken->verticalScrollBar()->isVisible(), !c.JokenWhole);
            // Positions are mapped to the viewport, since the widgets have different parents; each
            // must lie wholly inside.
            for (QWidget* w : std::initializer_list<QWidget*>{form->btnSimulate, form->btnClose, form->grdSimulation})
                EXPECT_TRUE(view.contains(QRect(w->mapTo(Area.viewport(), QPoint(0, 0)), w->size())))
                    << w->objectName().toStdString();
            // The conditions may not squeeze the result grid below its minimum number of
            // default-height rows, even on the small area.
            EXPECT_GE(form->grdSimulation->viewport()->height(),
                      BakenSimulationLegsForm::TJokenSplitter::ResultRows *
                          form->grdSimulation->Cells().DefaultRowHeight());

            sub->showNormal();
            // This holds for a window that was maximised from the start as well, although it never
            // had a normal size on screen.
            EXPECT_EQ(sub->geometry(), QRect(0, 0, 1000, 680));
            sub->close();
            if (other) other->close();
            // The windows must really be gone before the next case: a maximised one left behind
            // would maximise the next window by itself and hide a failure of the way being tested.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(sub.isNull());
        }
}

}  // namespace
