#pragma once
// Qt's own texts in Japanese: the standard dialogs (the file dialogs of the
// condition files among them) and the buttons and menus Qt labels itself
// speak the language of the rest of the program.
#include <QTranslator>
#include <memory>

// Qt's Japanese translations (qtbase_ja of Qt's translations folder, from the
// Debian package qt6-translations-l10n), ready to install into the
// application; nullptr when they are not there, and Qt's texts stay English.
std::unique_ptr<QTranslator> LoadQtTranslations();
