#pragma once
// The helpers that look at windows: the set of open forms and the face they
// are drawn in.
#include <QFont>
#include <string>

// The program's face from base: one Japanese face for every window, so kana
// and kanji are not drawn in two fonts.
QFont ProgramFont(QFont base);

// True when a form of that objectName (case counts) exists: any top-level
// window or MDI child, shown or hidden.
bool IsFormOpen(const std::string& formName);

