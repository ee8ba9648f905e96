/*
 * Drives the download dialogs and the two past-period windows as real Qt widgets, fed from the
 * demo folders under QV_SOURCE_DIR. A test sets up a window, presses its buttons and then checks
 * the widgets, the settings and the day files written below Config->AppDir. The server address and
 * the link control factory are global, so they are set before a download starts and cleared again
 * afterwards. A modal window is answered from a queued timer, because the click that opens it does
 * not return until it closes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>

#include "DownloadDialogTestSupport.h"
#include "index/FormDownloadJV.h"
#include "index/FormKakoDataInput.h"
#include "index/FormKakoDataSelect.h"
#include "index/IndexDemo.h"
#include "index/IndexDialogsQt.h"
#include "index/SisuRecords.h"
#include "index/UnitInetUtility.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/LinkReplay.h"
#include "platform/TextQt.h"

namespace {

class DownloadWindows : public TDownloadDialogFixture {
protected:
    DownloadWindows() {
        const char* src = std::getenv("QV_SOURCE_DIR");
        gDataServerUrl = FileUrl(Utf8ToCp932(src ? src : "") + "/data/demo/dataserver/");
        Config->CorvaneID = "user@example.jp";
        Config->CorvanePass = "pass";
        Config->ValmorDataProvider = "2";
    }
    // The address outlives the fixture, so it is cleared to keep the next test from reading the
    // demo server by accident.
    ~DownloadWindows() override { gDataServerUrl.clear(); }
    // An unreadable file gives an empty list, so a missing day file fails a count check and counts
    // as empty in the checks that expect no data.
    std::vector<std::string> FileLines(const std::string& relative) const {
        std::string bytes;
        if (!ReadFileBytes(Config->AppDir + "/" + relative, bytes)) return {};
        return SplitLines(bytes);
    }
    // The casts decide what is read: current entry, label text or log text. A widget of another
    // kind falls through to its window title, so a check box caption has to be read directly. The
    // result is CP932, like the literals it is compared with.
    static std::string Text(const QWidget* w) {
        if (auto* c = qobject_cast<const QComboBox*>(w)) return QStringToCp932(c->currentText());
        if (auto* l = qobject_cast<const QLabel*>(w)) return QStringToCp932(l->text());
        if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return QStringToCp932(m->toPlainText());
        return QStringToCp932(w->windowTitle());
    }
};

}  // namespace

// The demo day's indexes and horse columns come from the embedded data
// server through the dialog's own buttons.
TEST_F(DownloadWindows, TheDemoDaysIndexesDownloadThroughTheDialog) {
    {
        TfrmDownload dlg;
        EXPECT_EQ(dlg.objectName(), QStringLiteral("frmDownload"));
        dlg.SetupDownload("VMRJRA", 0);
        EXPECT_EQ(Text(&dlg), "指数データのダウンロード");
        EXPECT_EQ(Text(dlg.cboSisuCode), "QV☆Valmor!「中央」");
        EXPECT_EQ(Text(dlg.cboShoriKubun), "リアルタイムデータ （有料）");
        // This dialog does not offer the data-mining entry; frmDownloadJV has it as the last item
        // of the same box.
        EXPECT_EQ(dlg.cboSisuCode->findText(Cp932ToQString(DataMiningComboName)), -1);
        EXPECT_TRUE(dlg.btnStart->isEnabled());
        // click() toggles, so this turns the horse columns on only because the box starts clear.
        dlg.chkGetBachu->click();
        dlg.btnStart->click();
        EXPECT_EQ(FileLines("Data/VMRJRA/2024/0602.DAT").size(), 24u);
        // A horse-column file mixes header lines with other lines. Only the length tells them
        // apart here, and each match adds 1, so 24 means one header for each race of the day.
        size_t headers = 0;
        for (const std::string& l : FileLines("Data/Bachu/VMRJRA/2024/0602.DAT"))
            headers += l.size() == BachuFile::HeaderLength;
        EXPECT_EQ(headers, 24u);
        const std::string memo = Text(dlg.memLog);
        EXPECT_NE(memo.find("*** QV☆Valmor!「中央」 指数ダウンロード ***"), std::string::npos);
        EXPECT_NE(memo.find("*** 指数ファイル切り分け終了 ***"), std::string::npos);
        EXPECT_NE(Text(dlg.txtPostCount), "0");
        EXPECT_TRUE(dlg.btnClose->isEnabled());
        EXPECT_TRUE(Ui.Boxes.empty());
        dlg.btnClose->click();  // not shown: nothing is stored
        dlg.show();
        dlg.btnClose->click();
    }
    EXPECT_TRUE(Config->GetBachu);
    EXPECT_EQ(Config->SelectSisuCodeDL, "VMRJRA");
}

// A hidden run fetches the one product it was set up for: "all indexes"
// off, the horse columns off where the caller asks; the boxes then follow
// the settings again.
TEST_F(DownloadWindows, AHiddenRunFetchesTheOneProductAndRestoresTheBoxes) {
    // The flag reads the other way round from its name: true leaves the horse columns out, so the
    // file must be empty then, and false fetches them.
    for (const bool bachu : {false, true}) {
        SCOPED_TRACE(bachu);
        // The pass with false writes this folder. Without the removal its file would still be
        // there in the pass with true, which expects none.
        std::filesystem::remove_all(ToPath(Config->AppDir + "/Data/Bachu"));
        // Both settings start on, so that the hidden run has something to switch off and the
        // checks below can see it put back.
        Config->GetSisuAll = true;
        Config->GetBachu = true;
        TfrmDownload dlg;
        dlg.SetupDownload("VMRJRA", 0);
        ASSERT_TRUE(dlg.chkGetSisuAll->isChecked());
        RunHidden(dlg, bachu);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(FileLines("Data/VMRJRA/2024/0602.DAT").size(), 24u);
        EXPECT_EQ(FileLines("Data/Bachu/VMRJRA/2024/0602.DAT").empty(), bachu);
        EXPECT_TRUE(dlg.Logic().GetSisuAll);
        EXPECT_TRUE(dlg.Logic().GetBachu);
        EXPECT_TRUE(dlg.chkGetSisuAll->isChecked());
        EXPECT_TRUE(dlg.chkGetBachu->isChecked());
        EXPECT_TRUE(Ui.Boxes.empty());
    }
}

// A past start on frmDownloadJV asks for the period in the selection window
// and fetches the chosen year.
TEST_F(DownloadWindows, APastYearIsChosenInTheSelectionWindow) {
    FixedClock.Current = EncodeDate(2024, 8, 10);
    TfrmDownloadJV dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmDownloadJV"));
    EXPECT_EQ(QStringToCp932(dlg.chkGetBachu->text()), "馬柱ファイルを取得する(Corvane！指数のみ)");
    dlg.SetupDownload("VM2JRA", 0, 0);
    EXPECT_EQ(dlg.cboSisuCode->itemText(dlg.cboSisuCode->count() - 1), Cp932ToQString(DataMiningComboName));
    dlg.cboShoriKubun->setCurrentIndex(1);
    dlg.Logic().cboShoriKubunChange(1);
    bool seen = false;
    // Queued before the click on purpose: btnStart blocks inside the modal window, whose own event
    // loop fires this timer. If another window or none is active, seen stays false and the test
    // fails below.
    QTimer::singleShot(0, [&] {
        auto* select = qobject_cast<TfrmKakoDataSelect*>(QApplication::activeModalWidget());
        if (!select) return;
        seen = true;
        // For this code the month tab is hidden and the window opens on the year tab, index 2.
        EXPECT_FALSE(select->pagSelect->isTabVisible(0));
        EXPECT_TRUE(select->pagSelect->isTabVisible(2));
        EXPECT_EQ(select->pagSelect->currentIndex(), 2);
        EXPECT_EQ(QStringToCp932(select->grdYear->item(0, 0)->text()), "2024年分");
        select->btnOK->click();
    });
    dlg.btnStart->click();
    EXPECT_TRUE(seen);
    EXPECT_NE(Text(dlg.memLog).find("過去データ（2024年） ダウンロード完了"), std::string::npos);
    EXPECT_FALSE(FileLines("Data/VM2JRA/2024/0602.DAT").empty());
}

TEST_F(DownloadWindows, TheSelectionWindowTakesTheRowOfTheActiveTab) {
    FixedClock.Current = EncodeDate(2024, 8, 10);
    TfrmKakoDataSelect dlg;
    EXPECT_EQ(QStringToCp932(dlg.windowTitle()), "過去データの選択");
    dlg.FirstMonth = "202404";
    dlg.SisuCode = "QLLJRA";
    ASSERT_TRUE(dlg.Setup());
    EXPECT_EQ(dlg.pagSelect->currentIndex(), 0);
    // With the clock on 10 August and April as first month, the month tab lists the four finished
    // months, April to July, and one three-month period fits.
    EXPECT_EQ(dlg.grdMonth->rowCount(), 4);
    EXPECT_EQ(dlg.grdThreeMonths->rowCount(), 1);
    EXPECT_EQ(dlg.grdYear->rowCount(), 0);
    // Rows run from the newest month down: July, June, May, April. Row 2 is therefore May, which
    // Choice.Month gives as 5.
    dlg.grdMonth->selectRow(2);
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), static_cast<int>(TMsgResult::OK));
    EXPECT_EQ(dlg.Choice.SpanKind, 1);
    EXPECT_EQ(dlg.Choice.Month, 5);
    // An empty year tab keeps the window open.
    dlg.setResult(0);
    dlg.pagSelect->setCurrentIndex(2);
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), 0);
}

TEST_F(DownloadWindows, TheStartMonthWindowChecksItsInput) {
    TfrmKakoDataInput dlg;
    EXPECT_EQ(QStringToCp932(dlg.windowTitle()), "過去データの取得開始年月入力");
    EXPECT_EQ(dlg.edtYear->maxLength(), 4);
    EXPECT_EQ(dlg.edtMonth->maxLength(), 2);
    // The first month is itself allowed: 2001/8 is refused with a message and leaves FromTime
    // empty, while 2001/9 passes. The single digit is padded and the start of that month is
    // returned, 20010901000000.
    dlg.FirstMonth = "200109";
    dlg.edtYear->setText("2001");
    dlg.edtMonth->setText("8");
    dlg.btnOKClick();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "取得開始年月は2001年09月以降を指定してください。");
    EXPECT_TRUE(dlg.FromTime.empty());
    dlg.edtMonth->setText("9");
    dlg.btnOKClick();
    EXPECT_EQ(dlg.FromTime, "20010901000000");
    EXPECT_EQ(dlg.result(), static_cast<int>(TMsgResult::OK));
}

// The data-mining entry of frmDownloadJV reads the demo day through the
// dialog's own JV-Link control.
TEST_F(DownloadWindows, TheDataMiningEntryFetchesThroughTheJVLinkControl) {
    const char* src = std::getenv("QV_SOURCE_DIR");
    const std::string folder = Utf8ToCp932(src ? src : "") + "/data/demo/JV";
    // Has to be in place before the dialog asks for its control. The folder is captured by copy,
    // so the factory does not depend on this local variable.
    SetLinkControlFactory([folder](TLinkKind kind) -> std::unique_ptr<TLinkControl> {
        return std::make_unique<TLinkReplay>(kind, TLinkReplaySettings{folder, "", "0490"});
    });
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
    {
        TfrmDownloadJV dlg(nullptr, &Steps);
        dlg.SetupDownload("MINTIM", 0, 1);
        EXPECT_EQ(Text(dlg.cboSisuCode), DataMiningComboName);
        dlg.btnStart->click();
        EXPECT_EQ(dlg.GetDownloadResult(), 0);
        EXPECT_NE(Text(dlg.memLog).find("> TM2024/06/02 京都12R更新"), std::string::npos);
    }
    // Cleared once the dialog is gone, so that later tests do not get the replay control.
    SetLinkControlFactory({});
    // The single MINTIM entry fills two index codes, MINTIM and MINOPP, each with a line for all
    // 24 races.
    EXPECT_EQ(FileLines("Data/MINTIM/2024/0602.DAT").size(), 24u);
    EXPECT_EQ(FileLines("Data/MINOPP/2024/0602.DAT").size(), 24u);
}
