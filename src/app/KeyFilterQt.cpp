/*
 * Keeps characters a number field cannot hold from being typed into it. A filter object installed
 * on the edit box sees each event first: a key press goes through KeyPermitted, input-method text
 * straight to CharsPermitted, and a refused event is swallowed before the field acts on it.
 */
#include "app/KeyFilterQt.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool CharsPermitted(TKeyFilter filter, const QString& text) {
    if (filter == TKeyFilter::None) return true;
    // Codes from 0x80 up are refused before the cast, which could cut U+0130 down to 0x30, the
    // digit 0. Empty text passes.
    for (QChar c : text)
        if (c.unicode() >= 0x80 || !PermitKey(filter, static_cast<char>(c.unicode()))) return false;
    return true;
}

class TKeyFilterObject : public QObject {
public:
    TKeyFilterObject(QObject* parent, TKeyFilter filter) : QObject(parent), Filter_(filter) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && !KeyPermitted(Filter_, *static_cast<QKeyEvent*>(event)))
            return true;
        // Should input methods come back on (a field made read-only and editable again).
        if (event->type() == QEvent::InputMethod &&
            !CharsPermitted(Filter_, static_cast<QInputMethodEvent*>(event)->commitString()))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    TKeyFilter Filter_;
};

}  // namespace

bool KeyPermitted(TKeyFilter filter, const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty() || (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return true;
    // Some of these keys carry a control character as their text, which the character test would
    // judge like typed input.
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Backspace:
            return true;
        default:
            break;
    }
    return CharsPermitted(filter, text);
}

void InstallKeyFilter(QLineEdit& edit, TKeyFilter filter) {
    edit.setAttribute(Qt::WA_InputMethodEnabled, false);
    // A second call adds another filter, and a key must then pass both.
    edit.installEventFilter(new TKeyFilterObject(&edit, filter));
}
