/*
 * Loads Qt's own Japanese texts from Qt's translations folder; the caller must keep the returned
 * translator alive while it is installed.
 */
#include "shell/UnitTranslationQt.h"

#include <QLibraryInfo>
#include <QLocale>

std::unique_ptr<QTranslator> LoadQtTranslations() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}
