/*
 * Paints the edit box into an image to see where its digits land, then sends it a key press to see
 * where typing goes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "app/RightEditQt.h"
#include "platform/TextQt.h"

TEST(RightEdit, TextStandsFlushRightAndTypingInsertsAtTheCaret) {
    TRightEdit edit;
    edit.resize(120, 22);
    edit.setText(QStringLiteral("1234"));
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);

    // The digits are painted in the right half of the box.
    const QImage shot = edit.grab().toImage();
    // Starts one past the last column, so a box without dark pixels passes the first check below
    // but fails the second.
    int leftmostInk = shot.width();
    for (int y = 4; y < shot.height() - 4; ++y)
        for (int x = 3; x < shot.width() - 3; ++x)
            if (qGray(shot.pixel(x, y)) < 128) leftmostInk = std::min(leftmostInk, x);
    EXPECT_GT(leftmostInk, shot.width() / 2);
    EXPECT_LT(leftmostInk, shot.width());

    edit.setCursorPosition(2);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(&edit, &key);
    EXPECT_EQ(QStringToCp932(edit.text()), "12534");
    EXPECT_EQ(edit.cursorPosition(), 3);
}
