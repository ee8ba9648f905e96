/*
 * Tests the key filters of number fields on two levels: the bare yes-or-no answer for a key event,
 * and the same filter at work inside a real line edit. The first test builds key events by hand
 * and asks KeyPermitted about each of them under three filters. The second sends its events
 * through the application to the widget, so the installed filter has to stop them on the way.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/KeyFilterQt.h"

TEST(KeyFilter, TypedCharactersByFilter) {
    using F = TKeyFilter;
    // Control characters and keys without text pass under all three filters, so erasing, moving
    // the cursor and Ctrl+C keep working in a filtered field.
    struct Case {
        int Key;
        Qt::KeyboardModifiers Mods;
        QString Text;
        bool Int, Float, Minus;  // passes PermitIntOnly, PermitFloatOnly, PermitFloatOnlyAndMinus
    } cases[] = {
        {Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), true, true, true},
        {Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"), true, true, true},
        {Qt::Key_Period, Qt::NoModifier, QStringLiteral("."), false, true, true},
        {Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), false, false, true},
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false, false, false},
        {Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+"), false, false, false},
        {Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","), false, false, false},
        {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), false, false, false},
        {0, Qt::NoModifier, QString(QChar(0xFF11)), false, false, false},  // full-width 1
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), true, true, true},
        {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), true, true, true},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true, true, true},
        {Qt::Key_Delete, Qt::NoModifier, QString(), true, true, true},
        {Qt::Key_Left, Qt::NoModifier, QString(), true, true, true},
        {Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), true, true, true},
    };
    for (const Case& c : cases) {
        QKeyEvent key(QEvent::KeyPress, c.Key, c.Mods, c.Text);
        SCOPED_TRACE(c.Text.toStdString() + " " + std::to_string(c.Key));
        EXPECT_EQ(KeyPermitted(F::PermitIntOnly, key), c.Int);
        EXPECT_EQ(KeyPermitted(F::PermitFloatOnly, key), c.Float);
        EXPECT_EQ(KeyPermitted(F::PermitFloatOnlyAndMinus, key), c.Minus);
    }
}

TEST(KeyFilter, InstalledFilterKeepsLettersOutOfTheField) {
    QLineEdit edit;
    InstallKeyFilter(edit, TKeyFilter::PermitFloatOnly);
    for (QChar ch : QStringLiteral("1x.-5")) {
        // Qt's key codes for digits, point and minus equal their character codes. Letter keys use
        // the capital's code, so the small x needs its own mapping.
        QKeyEvent key(QEvent::KeyPress, ch == QLatin1Char('x') ? int(Qt::Key_X) : int(ch.unicode()), Qt::NoModifier,
                      QString(ch));
        QApplication::sendEvent(&edit, &key);
    }
    EXPECT_EQ(edit.text(), QStringLiteral("1.5"));
    // An input method delivers its text in a commit event without a key press, so a filter that
    // watched key presses alone would let abc in.
    QInputMethodEvent ime(QString(), {});
    ime.setCommitString(QStringLiteral("abc"));
    QApplication::sendEvent(&edit, &ime);
    EXPECT_EQ(edit.text(), QStringLiteral("1.5"));
}
