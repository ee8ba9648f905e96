/*
 * Checks the window that imports external indexes: how its layout follows the chosen source, what
 * it stores on closing, and a run from the start button to the written day file. InitForm carries
 * the settings into the widgets, so Config has to be filled before it is called; closing the form
 * carries the choices back. Rows come from a fake source handed to the form, so no real database
 * is opened.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "GaibuSisuTestSupport.h"
#include "app/ClassConfig.h"
#include "app/RightEditQt.h"
#include "index/FormImportSisu.h"
#include "platform/TextQt.h"

namespace {

using ImportSisuWindow = TGaibuSisuFixture;

std::string Text(const QComboBox* c) { return QStringToCp932(c->currentText()); }
std::string Text(const QLabel* l) { return QStringToCp932(l->text()); }

}  // namespace

TEST_F(ImportSisuWindow, LayoutFollowsTheSource) {
    Config->SelectImportFromSisuCode = "BAO";
    Config->SelectImportToSisuCode = "HOSEIO4";
    // Type 1 selects the radBaoTimeSisu button; 0, stored at the end of this test, belongs to
    // radBaoTokuten.
    Config->BaoSisuType = 1;
    Config->GSImportYYYY1 = "2024";
    Config->GSImportDD2 = "*";
    TfrmImportSisu form;
    form.InitForm();
    EXPECT_EQ(form.objectName(), QStringLiteral("frmImportSisu"));
    EXPECT_EQ(QStringToCp932(form.windowTitle()), "外部指数のインポート");
    ASSERT_EQ(form.cboImportToSisuCode->count(), 10);
    EXPECT_EQ(QStringToCp932(form.cboImportToSisuCode->itemText(9)), "補正入力10");
    EXPECT_EQ(Text(form.cboImportFromSisuCode), "馬王Ｚ");
    EXPECT_EQ(Text(form.cboImportToSisuCode), "補正入力4");
    EXPECT_TRUE(form.radBaoTimeSisu->isChecked());
    EXPECT_EQ(QStringToCp932(form.edtGSImportYYYY1->text()), "2024");
    EXPECT_EQ(form.edtGSImportYYYY1->maxLength(), 4);
    // isHidden() is used because the form is never shown: isVisible() would be false for every
    // child, whatever the layout code did.
    EXPECT_FALSE(form.edtGSImportYYYY1->isHidden());
    EXPECT_TRUE(form.lblImportSisuFrom->isHidden());
    // Measured with the BAO source selected, as the base for the 55-pixel shift checked below.
    const int height = form.height(), memTop = form.memLog->y(), countTop = form.txtPostCount->y();

    // The CSV source: no dates, no radio buttons, 55 pixels less.
    form.cboImportFromSisuCode->setCurrentIndex(0);
    EXPECT_TRUE(form.edtGSImportDD2->isHidden());
    EXPECT_TRUE(form.radBaoTokuten->isHidden());
    EXPECT_FALSE(form.lblImportSisuFrom->isHidden());
    EXPECT_EQ(Text(form.lblImportSisuFrom), "ALGO SPEEDERなどで出力した\n1レコード・1レース単位のCSVファイル");
    EXPECT_EQ(form.height(), height - 55);
    EXPECT_EQ(form.memLog->y(), memTop - 55);
    EXPECT_EQ(form.txtPostCount->y(), countTop - 55);
    // The close button must still reach below the counter and stay inside the shortened form, so
    // it has to move along with the rest.
    EXPECT_GT(form.btnClose->y() + form.btnClose->height(), form.txtPostCount->y() + form.txtPostCount->height());
    EXPECT_LE(form.btnClose->y() + form.btnClose->height(), form.height());

    // Closing stores the choices.
    form.cboImportToSisuCode->setCurrentIndex(1);
    form.radBaoTokuten->setChecked(true);
    form.edtGSImportMM2->setText(QStringLiteral("7"));
    // Unlike frmDownload, this form stores its choices even though it was never shown. The date
    // boxes are stored too while the CSV source hides them, which is why the "*" survives.
    form.close();
    EXPECT_EQ(Config->SelectImportFromSisuCode, "GS1");
    EXPECT_EQ(Config->SelectImportToSisuCode, "HOSEIO2");
    EXPECT_EQ(Config->BaoSisuType, 0);
    EXPECT_EQ(Config->GSImportMM2, "7");
    EXPECT_EQ(Config->GSImportDD2, "*");
}

TEST_F(ImportSisuWindow, StartRunsTheChosenImport) {
    Config->SelectImportFromSisuCode = "BAO";
    Config->SelectImportToSisuCode = "HOSEIO2";
    const std::string folder = Config->AppDir + "/baoz";
    WriteAppFile("baoz/BaoZ.mdb", {});
    Config->ImportDirBAO = folder;
    TfrmImportSisu form;
    form.MakeRowSource = [] {
        auto source = std::make_unique<TFakeBaoSource>();
        // The row ends up in 0530.DAT under race key 202405300501, with the value "50" written as
        // " 50.0" for the first horse.
        source->Rows = {{"0240530050100", "1", "2024/05/30", "50", "1"}};
        return source;
    };
    form.InitForm();

    // A wrong range: a warning, the focus in the box, no import.
    form.edtGSImportMM1->setText(QStringLiteral("5"));
    form.btnStartClick();
    EXPECT_EQ(form.LastResult, -900);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "月を指定する場合は年の指定も必要です");
    EXPECT_EQ(Broadcasts, 0);

    // Only the years are added; month 5 is still in the first box. The missing parts widen the
    // range: the start becomes 1 May and the end, without month or day, 31 December.
    form.edtGSImportYYYY1->setText(QStringLiteral("2024"));
    form.edtGSImportYYYY2->setText(QStringLiteral("2024"));
    form.btnStartClick();
    EXPECT_EQ(form.LastResult, 0);
    EXPECT_EQ(form.FirstDate, EncodeDate(2024, 5, 1));
    EXPECT_EQ(form.LastDate, EncodeDate(2024, 12, 31));
    EXPECT_EQ(FileLines("Data/Hosei/HOSEIO2/2024/0530.DAT"), std::vector<std::string>{Hosei("202405300501", {" 50.0"})});
    EXPECT_TRUE(form.memLog->toPlainText().contains(Cp932ToQString("***　馬王Ｚ（得点）取得終了　***")));
    EXPECT_TRUE(form.btnStart->isEnabled());
    EXPECT_TRUE(form.cboImportFromSisuCode->isEnabled());
    EXPECT_FALSE(form.Bao);
    // Back at zero, so each busy state the two starts opened was also closed, including the one
    // that ended in a warning.
    EXPECT_EQ(Ui.BusyDepth, 0);

    // The CSV source: the folder is asked for; leaving the picker ends quietly.
    form.cboImportFromSisuCode->setCurrentIndex(0);
    form.btnStartClick();
    EXPECT_EQ(form.LastResult, 0);
    EXPECT_TRUE(form.memLog->toPlainText().contains(Cp932ToQString("*** 外部指数取得キャンセル ***")));
    EXPECT_EQ(Text(form.txtPostCount), "0");

    form.btnCancelClick();
    EXPECT_TRUE(form.Download->Cancelled);
    EXPECT_TRUE(form.memLog->toPlainText().endsWith(Cp932ToQString("読込処理 キャンセル")));
}
