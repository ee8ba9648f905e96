// Qt's own dialogs and buttons speak Japanese once the program block has
// installed Qt's translations: the file dialogs of the condition files
// among them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "platform/TextQt.h"
#include "shell/UnitTranslationQt.h"

TEST(QtTranslation, StandardDialogsAndButtonsSpeakJapanese) {
    const std::unique_ptr<QTranslator> ja = LoadQtTranslations();
    ASSERT_NE(ja, nullptr) << "./qv installs Qt's translations (qt6-translations-l10n)";
    ASSERT_TRUE(QCoreApplication::installTranslator(ja.get()));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(QStringToCp932(buttons.button(QDialogButtonBox::Cancel)->text()), "キャンセル");
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(lookIn, nullptr);
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(QStringToCp932(lookIn->text()), "アドレス:");
    EXPECT_EQ(QStringToCp932(fileName->text()), "ファイル名(&N):");
    QCoreApplication::removeTranslator(ja.get());
}
