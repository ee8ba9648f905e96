// The automatic-operation window on the offscreen platform over the demo
// folder: creation with its working file, the list and the editor through
// their buttons, the closing rules, the end-condition boxes and the
// past-day simulation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "../screens/ScreensTestSupport.h"
#include "app/ClassConfig.h"
#include "app/FormDateInput.h"
#include "app/RightEditQt.h"
#include "app/UnitGeneralCodes.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/FormAutoHandle.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "strategy/FormBakenSimulationSetting.h"
#include "strategy/FormFukusuJoSentaku.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitAutoJokenTarget.h"
#include "voting/UnitIpatUtility.h"

namespace {

std::string T(const QString& s) { return QStringToCp932(s); }

class FormAutoHandle : public TScreensFixture {
protected:
    FormAutoHandle() {
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        Config->IpatCodes[1].Name = "メイン";
        Config->IpatCodes[1].InetID = "ABCD1234";
        Config->TanshoRitsuKeisanDefault = 4;
        Area.resize(1400, 1000);
        Area.show();
        File = Config->AppDir + "/AutoHandleJoken.dat";
    }
    ~FormAutoHandle() override {
        if (Sub) Sub->close();
    }
    void Open() {
        Form = new TfrmAutoHandle;
        Sub = Area.addSubWindow(Form);
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->show();
    }
    // A condition the editor accepts: 単勝 通常, expected value from 100, 100 yen.
    void Valid(const char* kyori) {
        Form->cboKakeshiki->setCurrentIndex(0);
        Form->Hoshiki->button(0)->setChecked(true);
        Form->fraAutoJoken->edtKitaichi1->setText(QStringLiteral("100"));
        Form->edtHaibunKingaku->setText(QStringLiteral("100"));
        Form->RangeRows[0].Edit1->setText(QString::fromLatin1(kyori));
    }
    void Add(const char* kyori) {
        Valid(kyori);
        Form->btnNewClick();
    }
    int Rows() { return Form->JokenList().JokenCount(); }
    std::vector<std::string> Fields(int row) { return SplitCommaText(Form->JokenList().Line(row)); }
    std::string Kyori() { return T(Form->RangeRows[0].Edit1->text()); }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }
    static std::string LineOf(const std::string& kyori, const std::string& f135) {
        TAutoHandleJoken j;
        j.Clear();
        j.Rec.Enabled = true;
        j.Rec.Kyori1 = kyori;
        j.Rec.Kakeshiki = 1;
        j.Rec.SisuCode = "VMR";
        j.Rec.PatNo = 1;
        j.Rec.Kitaichi1 = "100";
        j.Rec.HaibunKingaku = "100";
        std::string line;
        j.GetJokenLine(line);
        std::vector<std::string> f = SplitCommaText(line);
        if (f135 == "-")
            f.resize(135);
        else
            f[135] = f135;
        return JoinCommaText(f);
    }

    QMdiArea Area;
    TfrmAutoHandle* Form = nullptr;
    QPointer<QMdiSubWindow> Sub;
    std::string File;
};

TEST_F(FormAutoHandle, OpensWithItsControlsAndInstallsWhatLivesWithIt) {
    Open();
    EXPECT_EQ(Form->objectName(), QStringLiteral("frmAutoHandle"));
    EXPECT_EQ(T(Form->windowTitle()), "自動運転");
    EXPECT_EQ(Sub->pos(), QPoint(0, 0));
    // No size stored: maximized.
    EXPECT_TRUE(Sub->isMaximized());
    EXPECT_EQ(T(Form->cboKaisaibi->currentText()), "2024年 06 月 02日（日）");
    EXPECT_TRUE(Form->btnStart->isEnabled());
    EXPECT_EQ(Form->cboTohyoArea->count(), 4);
    EXPECT_EQ(Form->cboJomei->count(), 11);
    EXPECT_EQ(Form->cboKakeshiki->count(), 8);
    EXPECT_EQ(Form->cboPatNo->count(), 6);
    EXPECT_EQ(T(Form->cboPatNo->itemText(0)), "メイン");
    EXPECT_EQ(T(Form->cboTanshoRitsuKeisan->currentText()), "単勝率計算式(4)");
    EXPECT_EQ(Form->grdList->Cells().ColCount(), 39);
    EXPECT_EQ(Form->grdList->Cells().RowCount(), 1);
    EXPECT_TRUE(Form->timAuto->interval() == 10000 && !Form->timAuto->isActive());
    EXPECT_TRUE(Form->memLog->isReadOnly());
    EXPECT_TRUE(Form->chkOutputTekichu->isHidden());
    EXPECT_TRUE(Form->lblIndicator->isHidden());
    // The stored panel height (83 by default) leaves the limit boxes their height.
    QApplication::processEvents();
    for (QLineEdit* e : {Form->edtKonyuKingakuJogen, Form->edtShushiPlus, Form->edtShushiMinus})
        EXPECT_EQ(e->height(), e->sizeHint().height()) << e->objectName().toStdString();
    EXPECT_NE(gAutoHandleConfig, nullptr);
    EXPECT_NE(gAutoHandleJoken, nullptr);
    EXPECT_EQ(AutoJokenTarget(), static_cast<TAutoJokenTarget*>(gAutoHandleJoken));
    ASSERT_TRUE(bool(IpatUtilityHooks().RefreshAutoHandleAccount));
    // The account dialog's save re-lays the account combo.
    Config->IpatCodes[1].Name = "サブ";
    IpatUtilityHooks().RefreshAutoHandleAccount();
    EXPECT_EQ(T(Form->cboPatNo->itemText(0)), "サブ");

    // The end-condition boxes take digits only, up to the 32-bit limit.
    QTest::keyClicks(Form->edtKonyuKingakuJogen, QStringLiteral("10,000"));
    EXPECT_EQ(Form->edtKonyuKingakuJogen->text(), QStringLiteral("10000"));
    Form->edtShushiPlus->clear();
    QTest::keyClicks(Form->edtShushiPlus, QStringLiteral("2147483648"));
    EXPECT_EQ(Form->edtShushiPlus->text(), QStringLiteral("214748364"));

    // The range boxes and the hide button.
    Form->RangeRows[0].Range->click();
    EXPECT_FALSE(Form->RangeRows[0].Edit2->isHidden());
    EXPECT_EQ(T(Form->RangeRows[0].Label1->text()), "ｍ ～");
    Form->RangeRows[4].Range->click();
    EXPECT_EQ(T(Form->RangeRows[4].Label1->text()), "% ～");
    Form->RangeRows[4].Range->click();
    EXPECT_EQ(T(Form->RangeRows[4].Label1->text()), "%以上");
    Form->btnHideJokenAreaClick();
    EXPECT_TRUE(Form->pnlJoken->isHidden());
    EXPECT_EQ(T(Form->btnHideJokenArea->text()), "▼ 条件入力欄を表示");
    Form->btnHideJokenAreaClick();
    EXPECT_FALSE(Form->pnlJoken->isHidden());
    Form->radHaibunHaraimodoshi->click();
    EXPECT_EQ(T(Form->lblHaibunKingaku->text()), "配分合計金額：");

    ASSERT_TRUE(Sub->close());
    EXPECT_EQ(gAutoHandleConfig, nullptr);
    EXPECT_EQ(gAutoHandleJoken, nullptr);
    EXPECT_EQ(AutoJokenTarget(), nullptr);
    EXPECT_FALSE(bool(IpatUtilityHooks().RefreshAutoHandleAccount));
    // The limits typed went to the settings file.
    TAutoHandleConfig saved(Config->AppDir);
    saved.Load();
    EXPECT_EQ(saved.KonyuKingakuJogen, 10000);
    EXPECT_EQ(saved.ShushiPlus, 214748364);
}

TEST_F(FormAutoHandle, AnEmptyFormulaFieldRewritesTheWorkingFileOnce) {
    struct TCase {
        std::string F135;
        bool Rewritten;
    };
    for (const TCase& c : {TCase{"", true}, TCase{"-", false}, TCase{"2", false}}) {
        const std::string written = LineOf("1600", "3") + "\r\n" + LineOf("1200", c.F135) + "\r\n";
        WriteFileAtomic(File, written);
        Open();
        std::string now;
        ASSERT_TRUE(ReadFileBytes(File, now));
        EXPECT_EQ(now != written, c.Rewritten) << c.F135;
        ASSERT_EQ(Rows(), 2);
        // A line without the field keeps its length (formula 0 when read).
        if (c.F135 == "-")
            EXPECT_EQ(Fields(2).size(), 135u);
        else
            EXPECT_EQ(Fields(2).at(135), c.F135 == "" ? "4" : c.F135);
        EXPECT_EQ(Fields(1).at(135), "3");
        // The editor shows row 1.
        EXPECT_EQ(Kyori(), "1600");
        Sub->close();
    }
}

// A line that is no whole condition never becomes one: one box names the
// first such line, the working file as read is kept as .bad, and closing
// writes back the conditions that were read.
TEST_F(FormAutoHandle, LinesThatAreNoConditionAreReportedOnceAndTheFileKept) {
    std::string binary;
    for (int i = 0; i < 8192; ++i) binary += static_cast<char>((i * 37 + 11) & 0xFF);
    const std::string good = LineOf("1600", "3");
    struct TCase {
        const char* Name;
        std::string Bytes;
        size_t Rows;
        const char* First;
    };
    const TCase cases[] = {
        {"blank line", good + "\r\n" + std::string(8, ' ') + "\r\n" + good + "\r\n", 2, "（2行目）"},
        {"NUL line", std::string(1, '\0') + good + "\r\n" + good + "\r\n", 1, "（1行目）"},
        {"control bytes", good + "\r\n\x01\x02\x1b\r\n\t\r\n", 1, "（2行目ほか計2行）"},
        {"binary file", binary, 0, "（1行目ほか"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DeleteFile(File + ".bad");
        Ui.Boxes.clear();
        WriteFileAtomic(File, c.Bytes);
        Open();
        EXPECT_EQ(static_cast<size_t>(Rows()), c.Rows);
        EXPECT_EQ(Form->JokenRows().size(), c.Rows);
        ASSERT_EQ(Ui.Boxes.size(), 1u) << ::testing::PrintToString(BoxTexts());
        EXPECT_NE(Ui.Boxes[0].Text.find(c.First), std::string::npos) << Ui.Boxes[0].Text;
        EXPECT_NE(Ui.Boxes[0].Text.find("AutoHandleJoken.dat.badに保存しました"), std::string::npos);
        std::string kept;
        ASSERT_TRUE(ReadFileBytes(File + ".bad", kept));
        EXPECT_EQ(kept, c.Bytes);
        ASSERT_TRUE(Sub->close());
        std::string now;
        if (c.Rows == 0) {
            EXPECT_FALSE(FileExists(File));
        } else {
            ASSERT_TRUE(ReadFileBytes(File, now));
            EXPECT_EQ(SplitLines(now), std::vector<std::string>(c.Rows, good));
        }
    }
}

TEST_F(FormAutoHandle, AddUpdateTickAndDelete) {
    Open();
    // With an empty list 上書き更新 warns and 削除 does nothing.
    Form->btnUpdateClick();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"上書きすべき条件がありません"});
    Form->btnDeleteClick();
    EXPECT_EQ(Ui.Boxes.size(), 1u);
    Ui.Boxes.clear();

    Add("1000");
    Add("1200");
    Add("1800");
    ASSERT_EQ(Rows(), 3) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(Ui.Boxes.empty());
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(Fields(r).at(1), "1");
    EXPECT_EQ(T(Form->txtTaishoJokenCount->text()), "3");
    EXPECT_EQ(Form->SelectedRow, 3);

    // The check box: field 1 and the counter, not the editor.
    Form->grdListSelectionChanged(0, 2, 0, 2);
    EXPECT_EQ(Kyori(), "1200");
    Form->RangeRows[0].Edit1->setText(QStringLiteral("1300"));
    Form->grdList->Cells().SetChecked(1, 2, false);
    Form->grdListCheckBoxClick(1, 2, false);
    EXPECT_EQ(Fields(2).at(1), "0");
    EXPECT_EQ(T(Form->txtTaishoJokenCount->text()), "2");
    EXPECT_EQ(Kyori(), "1300");

    // 上書き更新 keeps the row's tick; 新規追加 adds ticked.
    Form->grdList->setCurrentIndex(Form->grdList->model()->index(2, 1));
    Form->RangeRows[0].Edit1->setText(QStringLiteral("1400"));
    Form->btnUpdateClick();
    EXPECT_EQ(Fields(2).at(6), "1400");
    EXPECT_EQ(Fields(2).at(1), "0");
    EXPECT_FALSE(Form->JokenList().Checked(2));

    // Deleting the last of three shows row 2; row 1 of three the former row 2.
    Form->grdList->setCurrentIndex(Form->grdList->model()->index(3, 1));
    Form->btnDeleteClick();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Ui.Boxes.back().Text, "選択されている条件を削除します。\r\nよろしいですか？");
    EXPECT_EQ(Kyori(), "1400");
    Add("2000");
    Form->grdList->setCurrentIndex(Form->grdList->model()->index(1, 1));
    Form->btnDeleteClick();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Kyori(), "1400");
    // A No keeps the row.
    Ui.Answers.push_back(TMsgResult::No);
    Form->btnDeleteClick();
    EXPECT_EQ(Rows(), 2);
    // The last condition gone: the editor cleared, the file deleted at closing.
    Form->btnDeleteClick();
    Form->btnDeleteClick();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Kyori(), "");
    EXPECT_EQ(Form->cboKakeshiki->currentIndex(), 0);
    WriteFileAtomic(File, "stale\r\n");
    Sub->close();
    EXPECT_FALSE(FileExists(File));
}

// The hit-rate adjustment factors come back after a restart as they were
// typed; a box left empty stays empty (the run reads it as 0 either way).
TEST_F(FormAutoHandle, AdjustmentFactorsComeBackAsTypedAfterARestart) {
    struct TCase {
        const char *Gensan, *Chosei;     // typed
        const char *Shown1, *Shown2;     // shown after the restart
        const char *Field126, *Field127; // in the working file
    };
    const TCase cases[] = {
        {"", "", "", "", "", ""},
        {"0", "", "0", "", "0", ""},
        {" 0.50", "1.2", "0.5", "1.2", "0.5", "1.2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Gensan) + "/" + c.Chosei);
        DeleteFile(File);
        Open();
        Valid("");
        Form->TekichuRitsuChoseiOption->button(1)->setChecked(true);
        Form->edtTekichuRitsuGensanKeisu->setText(QString::fromLatin1(c.Gensan));
        Form->edtTekichuRitsuChoseiKeisu->setText(QString::fromLatin1(c.Chosei));
        Form->btnNewClick();
        ASSERT_EQ(Rows(), 1) << ::testing::PrintToString(BoxTexts());
        ASSERT_TRUE(Sub->close());
        std::string saved;
        ASSERT_TRUE(ReadFileBytes(File, saved));
        const std::vector<std::string> fields = SplitCommaText(SplitLines(saved).at(0));
        EXPECT_EQ(fields.at(126), c.Field126);
        EXPECT_EQ(fields.at(127), c.Field127);

        Open();
        EXPECT_EQ(Form->TekichuRitsuChoseiOption->checkedId(), 1);
        EXPECT_EQ(T(Form->edtTekichuRitsuGensanKeisu->text()), c.Shown1);
        EXPECT_EQ(T(Form->edtTekichuRitsuChoseiKeisu->text()), c.Shown2);
        // Closing untouched writes the same line back.
        ASSERT_TRUE(Sub->close());
        std::string again;
        ASSERT_TRUE(ReadFileBytes(File, again));
        EXPECT_EQ(again, saved);
    }
}

TEST_F(FormAutoHandle, EditorRulesThroughTheButtons) {
    Open();
    // 流し with ３連複 is refused before anything is stored.
    Valid("");
    Form->cboKakeshiki->setCurrentIndex(6);
    Form->Hoshiki->button(1)->setChecked(true);
    Form->rgrHoshikiClick();
    TTaishoBaSetting rules;
    rules.Jiku.RankFrom = "1";
    rules.Jiku.RankTo = "1";
    rules.Aite.RankFrom = "2";
    rules.Aite.RankTo = "5";
    Form->frmBakenSimulationSetting->SetValues(rules);
    Form->btnNewClick();
    EXPECT_EQ(Rows(), 0);
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_EQ(Ui.Boxes.back().Text, "馬連・ワイド・馬単・３連単のいずれかで使用可能です。");
    Ui.Boxes.clear();

    // 南関東 hides the account combo and stores account 1.
    Valid("");
    Form->cboTohyoArea->setCurrentIndex(1);
    Form->cboTohyoAreaChange();
    EXPECT_TRUE(Form->cboPatNo->isHidden());
    EXPECT_FALSE(Form->lblBankAccount->isHidden());
    Form->cboPatNo->setCurrentIndex(4);
    Form->btnNewClick();
    ASSERT_EQ(Rows(), 1) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(Fields(1).at(2), "1");
    EXPECT_EQ(Fields(1).at(131), "1");

    // No course ticked in the multi-course dialog: every course, "*" under 場名.
    Form->cboTohyoArea->setCurrentIndex(0);
    Form->cboTohyoAreaChange();
    Valid("");
    Form->Hoshiki->button(0)->setChecked(true);
    Form->cboPatNo->setCurrentIndex(0);
    Form->frmFukusuJoSentaku->UncheckAll();
    Form->btnNewClick();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Fields(2).at(3), "");
    EXPECT_EQ(Form->grdList->Cells().Text(3, 2), "*");

    // 項目クリア: the ten JRA courses ticked, the course list "0".
    Form->btnClearClick();
    EXPECT_EQ(gAutoHandleJoken->Rec.JoList, "0");
    EXPECT_TRUE(Form->frmFukusuJoSentaku->Box("01")->isChecked());
    EXPECT_TRUE(Form->frmFukusuJoSentaku->Box("10")->isChecked());
    EXPECT_FALSE(Form->frmFukusuJoSentaku->Box("42")->isChecked());
    EXPECT_TRUE(Form->chkHoseiNyuryoku->isChecked());
    EXPECT_EQ(Form->cboTanshoRitsuKeisan->currentIndex(), 4);

    // An index named 新ＷＸ値: the six first-time rows go and 充足率 reads 経験率.
    int wx = -1;
    for (int i = 0; i < Form->cboSisuCode->count(); ++i)
        if (T(Form->cboSisuCode->itemText(i)).find("新ＷＸ値") != std::string::npos) wx = i;
    ASSERT_GE(wx, 0);
    Form->cboSisuCode->setCurrentIndex(wx);
    Form->cboSisuCodeChange();
    EXPECT_EQ(T(Form->RangeRows[2].Caption->text()), "経験率");
    for (size_t i = 3; i < 9; ++i) EXPECT_TRUE(Form->RangeRows[i].Edit1->isHidden()) << i;
    Form->cboSisuCode->setCurrentIndex(0);
    Form->cboSisuCodeChange();
    EXPECT_EQ(T(Form->RangeRows[2].Caption->text()), "充足率");
    EXPECT_FALSE(Form->RangeRows[5].Edit1->isHidden());
}

TEST_F(FormAutoHandle, ClosingMaximizedKeepsTheStoredSize) {
    Config->FormAutoHandleHeight = 700;
    Config->FormAutoHandleWidth = 1100;
    Open();
    EXPECT_FALSE(Sub->isMaximized());
    EXPECT_EQ(Sub->size(), QSize(1100, 700));
    Sub->showMaximized();
    ASSERT_TRUE(Sub->close());
    EXPECT_TRUE(Config->ChildFormMaximize);
    EXPECT_EQ(Config->FormAutoHandleHeight, 700);
    EXPECT_EQ(Config->FormAutoHandleWidth, 1100);
    Open();
    EXPECT_TRUE(Sub->isMaximized());
}

TEST_F(FormAutoHandle, TheSimulationWalksTheDemoDayAndRefusesClosingMeanwhile) {
    Open();
    // No ticked condition: refused.
    Form->btnSimulationClick();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"対象となる抽出条件が一つもありません"});
    Ui.Boxes.clear();

    Add("");
    ASSERT_EQ(Rows(), 1);
    bool refused = false, locked = false;
    std::string preset;
    Form->DateAsker = [&](const std::string& p, TDateTime& date) {
        preset = p;
        // The condition files stay shut too: a load would change the rows the walk reads.
        locked = !Form->btnSimulation->isEnabled() && !Form->pnlMain->isEnabled() && Form->btnCancel->isEnabled() &&
                 !Form->btnLoadJoken->isEnabled() && !Form->btnLoadSimulationJoken->isEnabled() &&
                 !Form->btnSaveJoken->isEnabled();
        refused = !Sub->close();
        date = EncodeDate(2024, 6, 2);
        return true;
    };
    Form->btnSimulationClick();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(locked);
    EXPECT_EQ(BoxTexts().front(), "自動運転中は終了できません。");
    EXPECT_EQ(BoxTexts().back(), "シミュレーションが終了しました");
    EXPECT_TRUE(Form->btnSimulation->isEnabled());
    EXPECT_FALSE(Form->IsRunning());
    const std::string memo = T(Form->memLog->toPlainText());
    EXPECT_NE(memo.find(" シミュレーション開始"), std::string::npos);
    EXPECT_NE(memo.find("投票金額合計 = 0円"), std::string::npos);
    EXPECT_EQ(gAutoHandleConfig->SimYMD, "20240602");
    EXPECT_TRUE(FileExists(Form->Run().AutoLogFile()));
    EXPECT_NE(Form->Run().AutoLogFile().find("/Auto/2024/06/02/AutoLog240602_"), std::string::npos);

    // Cancelled in the dialog: nothing walked, the window comes back.
    Ui.Boxes.clear();
    Form->DateAsker = [](const std::string&, TDateTime&) { return false; };
    Form->btnSimulationClick();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(Form->pnlMain->isEnabled());
    EXPECT_TRUE(Sub->close());
}

// The date dialog of the real window: filled with the latest race day; a
// wrong date, one before the race data and one without races are answered
// in the dialog itself, which stays open and leaves no trace; the race under
// way in panel 2 of the status bar, the running indicator over panel 1.
TEST_F(FormAutoHandle, TheSimulationDateDialogAndTheRaceUnderWay) {
    Open();
    Add("");
    ASSERT_EQ(Rows(), 1);
    Ui.Boxes.clear();
    QApplication::processEvents();
    const QRect panel1 = Form->StatusPanels[1]->geometry(), indicator = Form->lblIndicator->geometry();
    EXPECT_EQ(indicator.left(), 182);
    EXPECT_GE(indicator.left(), panel1.left());
    EXPECT_LE(indicator.right(), panel1.right());
    EXPECT_LT(Form->StatusPanels[0]->geometry().right(), indicator.left());
    EXPECT_GT(Form->StatusPanels[2]->geometry().left(), indicator.right());

    std::vector<std::string> status;
    QObject::connect(Form->memLog, &QPlainTextEdit::textChanged, Form,
                     [&] { status.push_back(T(Form->StatusPanels[2]->text())); });
    std::string shown;
    int stayed = 0;
    std::string memoWhileOpen;
    QTimer::singleShot(0, Form, [&] {
        auto* d = qobject_cast<TfrmDateInput*>(QApplication::activeModalWidget());
        if (!d) return;
        shown = T(d->edtYY->text() + d->edtMM->text() + d->edtDD->text());
        // A day that does not exist, a year no race data reach, a day without races.
        for (const char* ymd : {"20240631", "00130602", "20200101"}) {
            d->edtYY->setText(QString::fromLatin1(ymd, 4));
            d->edtMM->setText(QString::fromLatin1(ymd + 4, 2));
            d->edtDD->setText(QString::fromLatin1(ymd + 6, 2));
            d->btnOK->click();
            stayed += d->isVisible() ? 1 : 0;
        }
        memoWhileOpen = T(Form->memLog->toPlainText());
        d->edtYY->setText(QStringLiteral("2024"));
        d->edtMM->setText(QStringLiteral("06"));
        d->edtDD->setText(QStringLiteral("02"));
        d->btnOK->click();
    });
    const std::string memoBefore = T(Form->memLog->toPlainText());
    Form->btnSimulationClick();
    EXPECT_EQ(shown, "20240602");
    EXPECT_EQ(stayed, 3);
    EXPECT_EQ(memoWhileOpen, memoBefore);
    EXPECT_FALSE(DirectoryExists(Config->AppDir + "/Auto/0013"));
    EXPECT_FALSE(DirectoryExists(Config->AppDir + "/Auto/2020"));
    ASSERT_EQ(Ui.Boxes.size(), 4u) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(BoxTexts()[0], "入力された日付が不正です");
    EXPECT_EQ(BoxTexts()[1], "シミュレーションの日付は1986年1月1日から2025年12月31日までの間で入力して下さい");
    EXPECT_EQ(BoxTexts()[2], "指定された日付のレースデータが存在しません");
    EXPECT_EQ(BoxTexts().back(), "シミュレーションが終了しました");
    EXPECT_EQ(gAutoHandleConfig->SimYMD, "20240602");
    ASSERT_FALSE(Form->Run().RaceList.empty());
    const _RaceKanriWork& first = Form->Run().RaceList.front();
    const std::string underWay = KeibajoName(first.JoCode) + std::to_string(first.RaceNo) + "Rの投票処理実行中";
    EXPECT_NE(std::find(status.begin(), status.end(), underWay), status.end()) << underWay;
    EXPECT_EQ(Form->StatusPanels[2]->text(), QString());

    // A dialog closed without a date simulates nothing and logs nothing.
    const QString memo = Form->memLog->toPlainText();
    QTimer::singleShot(0, Form, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    Form->btnSimulationClick();
    EXPECT_EQ(Form->memLog->toPlainText(), memo);
    EXPECT_TRUE(Form->btnSimulation->isEnabled());
}

}  // namespace

namespace {

TEST_F(FormAutoHandle, ARunKeepsTheWindowOpenUntilItStops) {
    Open();
    Add("");
    ASSERT_EQ(Rows(), 1);
    Ui.Boxes.clear();
    Ui.Answers.push_back(TMsgResult::Yes);
    Form->btnStartClick();
    ASSERT_TRUE(Form->IsRunning()) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(Form->timAuto->isActive());
    EXPECT_FALSE(Form->pnlMain->isEnabled());
    EXPECT_FALSE(Form->btnClose->isEnabled());
    EXPECT_TRUE(Form->btnCancel->isEnabled());
    EXPECT_FALSE(Form->lblIndicator->isHidden());
    Ui.Boxes.clear();
    EXPECT_FALSE(Sub->close());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"自動運転中は終了できません。"});
    // The cancel takes effect at the next pass.
    Form->btnCancelClick();
    Form->timAutoTimer();
    EXPECT_FALSE(Form->IsRunning());
    EXPECT_TRUE(Form->pnlMain->isEnabled());
    EXPECT_TRUE(Form->lblIndicator->isHidden());
    EXPECT_NE(T(Form->memLog->toPlainText()).find("キャンセルされました"), std::string::npos);
    // A mark appended to the last line replaces that line in the memo.
    Form->Run().AddScreenLog("01-02", 0, false, true);
    Form->Run().AppendScreenLog("○");
    const QStringList lines = Form->memLog->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(T(lines.back()), std::string(9, ' ') + "01-02 ○");
    EXPECT_EQ(T(lines.at(lines.size() - 2)).find("01-02"), std::string::npos);
    EXPECT_TRUE(Sub->close());
}

// A purchase limit the settings file lost: the window says so, leaves the
// box empty and marked, and closing it untouched never writes 0 (= no limit).
TEST_F(FormAutoHandle, ALimitTheSettingsFileLostIsNeverSavedAsNoLimit) {
    const std::string ini = Config->AppDir + "/qvvalmorauto.ini";
    WriteFileBytes(ToPath(ini), std::string("[Kihon]\r\nKonyuKingakuJogen=0x10\r\nShushiPlus=5000\r\n"));
    Open();
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_NE(Ui.Boxes[0].Text.find(ini), std::string::npos);
    EXPECT_NE(Ui.Boxes[0].Text.find("KonyuKingakuJogen=0x10"), std::string::npos);
    EXPECT_TRUE(Form->edtKonyuKingakuJogen->text().isEmpty());
    EXPECT_EQ(T(Form->edtKonyuKingakuJogen->placeholderText()), "未設定");
    EXPECT_EQ(T(Form->edtShushiPlus->text()), "5000");
    EXPECT_TRUE(Form->edtShushiPlus->placeholderText().isEmpty());
    ASSERT_TRUE(Sub->close());
    const std::string saved = ReadFileBytes(ToPath(ini));
    EXPECT_NE(saved.find("KonyuKingakuJogen=\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ShushiPlus=5000\r\n"), std::string::npos) << saved;
}

}  // namespace

namespace {

// On the MDI area a maximised main window leaves on a 1366 x 768 screen (and
// on 1600 x 1000) the window opens without scrolling the area: the list, the
// log, the buttons and the status bar are in view, and the editor scrolls
// inside itself down to its last button.
TEST_F(FormAutoHandle, TheButtonsLogAndStatusBarStayInViewOnCommonScreens) {
    for (const QSize area : {QSize(1366, 620), QSize(1600, 840)}) {
        SCOPED_TRACE(area.width());
        Area.resize(area);
        Open();
        QApplication::processEvents();
        const QRect view = Area.viewport()->rect();
        EXPECT_TRUE(view.contains(Sub->geometry())) << Sub->width() << "x" << Sub->height();
        for (QWidget* w : std::initializer_list<QWidget*>{Form->btnStart, Form->btnSimulation, Form->btnCancel,
                                                          Form->btnClose, Form->memLog, Form->stbStatusBar,
                                                          Form->grdList, Form->btnDelete})
            EXPECT_TRUE(view.contains(QRect(w->mapTo(Area.viewport(), QPoint(0, 0)), w->size())))
                << w->objectName().toStdString();
        EXPECT_GE(Form->grdList->viewport()->height(),
                  Form->ListRowsShown * Form->grdList->Cells().DefaultRowHeight());
        Form->scrJoken->ensureWidgetVisible(Form->btnClear);
        const QRect shown = Form->scrJoken->viewport()->rect();
        EXPECT_TRUE(shown.contains(
            QRect(Form->btnClear->mapTo(Form->scrJoken->viewport(), QPoint(0, 0)), Form->btnClear->size())));
        ASSERT_TRUE(Sub->close());
    }
}

}  // namespace
