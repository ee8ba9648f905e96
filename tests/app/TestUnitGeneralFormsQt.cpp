// Open-form look-up on real widgets.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <string>

#include "app/UnitGeneralFormsQt.h"

namespace {

TEST(IsFormOpen, FindsHiddenWindowsAndMdiChildren) {
    EXPECT_FALSE(IsFormOpen("frmDenma"));
    auto main = std::make_unique<QMainWindow>();
    main->setObjectName("frmMain");
    auto* area = new QMdiArea(main.get());
    main->setCentralWidget(area);
    auto* denma = new QWidget;
    denma->setObjectName("frmDenma");
    // addSubWindow wraps the widget in a QMdiSubWindow, which becomes its parent. hide acts on
    // that frame, so the form is found although it is not visible.
    area->addSubWindow(denma)->hide();

    auto jvlink = std::make_unique<QWidget>();  // a hidden service window
    jvlink->setObjectName("frmJVLink");

    EXPECT_TRUE(IsFormOpen("frmMain"));
    EXPECT_TRUE(IsFormOpen("frmDenma"));
    EXPECT_TRUE(IsFormOpen("frmJVLink"));
    // Names are compared with case. An empty name finds nothing, although the MDI area itself has
    // no object name.
    EXPECT_FALSE(IsFormOpen("frmdenma"));
    EXPECT_FALSE(IsFormOpen(""));

    delete denma->parentWidget();  // the child closed and freed with its frame
    // Destroying a widget is what ends its being open; hiding was not enough.
    jvlink.reset();
    EXPECT_FALSE(IsFormOpen("frmDenma"));
    EXPECT_FALSE(IsFormOpen("frmJVLink"));
    EXPECT_TRUE(IsFormOpen("frmMain"));
}

}  // namespace
