// The JV-Link window on the offscreen platform.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <set>

#include "JVImportTestSupport.h"
#include "import/FormJVLink.h"
#include "import/LinkWindowHooks.h"
#include "platform/TextQt.h"

namespace {

// Notes what the window shows each time the import pumps.
class TWatchingUi : public TScriptedUi {
public:
    // Null until the test sets it; before that, pumping only does what TScriptedUi does.
    TfrmJVLink* Form = nullptr;
    // Sets gather each distinct text seen. The window clears these fields when the import ends, so
    // values such as 30 can only be caught while it runs.
    std::set<std::string> Reading, Total, Panel1, Panel2;
    bool StartDisabledSeen = false;
    void ProcessMessages() override {
        TScriptedUi::ProcessMessages();
        if (!Form) return;
        Reading.insert(QStringToCp932(Form->txtReadingCount->text()));
        Total.insert(QStringToCp932(Form->txtTotalReadCount->text()));
        Panel1.insert(Form->StatusText(1));
        Panel2.insert(Form->StatusText(2));
        // Stays true once a single pump has found Start and Close disabled and Stop enabled
        // together.
        StartDisabledSeen = StartDisabledSeen || (!Form->btnExecDownload->isEnabled() && !Form->btnClose->isEnabled() &&
                                                  Form->btnStop->isEnabled());
    }
};

class FormJVLink : public TJVImportFixture {
protected:
    FormJVLink() {
        // The window calls the hooks only when a widget of this name exists, as
        // WithoutTheMainWindowNoHookIsCalled shows by renaming it.
        Main.setObjectName(QStringLiteral("frmMain"));
        TLinkWindowHooks& h = LinkWindowHooks();
        // Each hook only notes its name, so a test can compare both which hooks ran and in what
        // order.
        h.PauseRaceCardTimer = [this] {
            Hooks.push_back("Pause");
            return true;
        };
        h.ResumeRaceCardTimer = [this] { Hooks.push_back("Resume"); };
        h.BroadcastConfigChange = [this] { Hooks.push_back("ConfigChange"); };
        h.BroadcastDataImport = [this] { Hooks.push_back("DataImport"); };
    }
    ~FormJVLink() override {
        // The hooks capture this and must not outlive the fixture. The services go back to Ui
        // because a test may have installed a local object that is gone by now.
        LinkWindowHooks() = {};
        SetUiServices(&Ui);
    }
    // The windows are not shown in the tests using this, so isVisible would be false for every
    // child. isHidden tells whether the control itself was hidden.
    static bool Shown(QWidget* w, QWidget*) { return !w->isHidden(); }

    QWidget Main;  // stands for the main window
    std::vector<std::string> Hooks;
};

TEST_F(FormJVLink, ExecuteInNormalModeShowsProgressAndLog) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 30));
    TfrmJVLink form;
    frmJVLink = &form;
    EXPECT_EQ(form.objectName(), QStringLiteral("frmJVLink"));
    EXPECT_EQ(form.StatusText(0), "JV-Link : 4.9.0");
    EXPECT_EQ(form.ShoriKubun(), TShoriKubun::Sabun);

    TWatchingUi ui;
    ui.Form = &form;
    // Installed after the form is built and before the click, so that the pumps of the import
    // reach the watcher.
    SetUiServices(&ui);
    form.btnExecDownload->click();

    EXPECT_TRUE(ui.StartDisabledSeen);
    EXPECT_TRUE(ui.Reading.count("30"));
    EXPECT_TRUE(ui.Total.count("30"));
    EXPECT_TRUE(ui.Panel1.count("データ種別：SLOPを処理中"));
    EXPECT_TRUE(ui.Panel2.count("HC1.jvd"));

    const std::string log = form.LogText();
    for (const char* line : {"JRA-VAN Data Lab.蓄積系データ インポート開始", "データ種別：RACE", "新規データはありません",
                             "> HC1.jvd 30件", "全件DBに反映されました", "JRA-VAN Data Lab.蓄積系データ インポート終了"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The counter, the log and the table must agree on the 30 records of the one file.
    EXPECT_EQ(SlopeRows(), 30);

    // Everything back to rest.
    EXPECT_EQ(form.txtReadingCount->text(), QString());
    EXPECT_EQ(form.txtTotalReadCount->text(), QString());
    EXPECT_EQ(form.StatusText(1), "");
    EXPECT_TRUE(form.btnExecDownload->isEnabled());
    EXPECT_TRUE(form.btnClose->isEnabled());
    // The timer is paused before anything else and resumed before the data import is announced.
    EXPECT_EQ(Hooks, (std::vector<std::string>{"Pause", "ConfigChange", "Resume", "DataImport"}));
    EXPECT_EQ(ui.BusyDepth, 0);

    // The stored stamp reaches the individual mode's edits.
    const TKobetsuInput in = form.KobetsuInput();
    // The file's stamp 20240531120000 is split into date and time, and the edits' separators are
    // dropped.
    EXPECT_EQ(in.Items[static_cast<size_t>(TKobetsuKind::SLOP)].Date, "20240531");
    EXPECT_EQ(in.Items[static_cast<size_t>(TKobetsuKind::SLOP)].Time, "120000");
}

TEST_F(FormJVLink, ModePageAndDefaults) {
    // Has to be set before the form is built, which loads the stamps into its edits.
    Config->RACE = "20240520101112";
    TfrmJVLink form;
    EXPECT_TRUE(Shown(form.grpSabun, &form));
    EXPECT_FALSE(Shown(form.grpKobetsuSettei, &form));
    EXPECT_FALSE(Shown(form.grpSetup, &form));
    EXPECT_FALSE(Shown(form.chkOptionSetup, &form));
    EXPECT_EQ(form.txtShoriKubun->text(), Cp932ToQString("通常 （差分データ）"));

    form.rdoShoriKubun[1]->click();
    EXPECT_TRUE(Shown(form.grpKobetsuSettei, &form));
    EXPECT_TRUE(Shown(form.chkOptionSetup, &form));
    form.chkOptionSetup->setChecked(true);
    const TKobetsuInput in = form.KobetsuInput();
    EXPECT_EQ(in.Items[0].Date, "20240520");
    EXPECT_EQ(in.Items[0].Time, "101112");
    EXPECT_TRUE(in.OptionSetup);
    // The first four kinds start checked and the fifth does not.
    const bool checked[KobetsuKindCount] = {true, true, true, true, false};
    for (int i = 0; i < KobetsuKindCount; ++i) EXPECT_EQ(in.Items[static_cast<size_t>(i)].Checked, checked[i]) << i;

    form.rdoShoriKubun[2]->click();
    EXPECT_TRUE(Shown(form.grpSetup, &form));
    EXPECT_FALSE(Shown(form.chkOptionSetup, &form));
    // Leaving the individual mode also clears the option, so a hidden check cannot act on the
    // set-up mode.
    EXPECT_FALSE(form.chkOptionSetup->isChecked());
    const TSetupInput setup = form.SetupInput();
    EXPECT_EQ(setup.Year, "1986");
    EXPECT_EQ(setup.Month, "1");

    // A refused year shows the warning and starts nothing.
    form.edtSetupFromYY->setText(QStringLiteral("1985"));
    form.btnExecDownload->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "開始年は1986年以降である必要があります");
    EXPECT_EQ(form.LogText(), "");
    EXPECT_EQ(form.pagJVImport->currentWidget(), form.tabSettei);
    // The refusal comes before the race card timer is paused, so there is nothing to resume.
    EXPECT_TRUE(Hooks.empty());

    // A partly typed date is refused in the individual mode.
    form.rdoShoriKubun[1]->click();
    form.edtKobetsuDate[static_cast<int>(TKobetsuKind::DIFF)]->setText(QStringLiteral("2024/05"));
    EXPECT_EQ(form.SetKobetsuPara(), -900);
    // The box from the refused year is still in the list, hence back().
    EXPECT_EQ(Ui.Boxes.back().Text, "日付・時刻の指定が不正です");
}

TEST_F(FormJVLink, ClosingOnlyHides) {
    // On the heap because the test deletes it itself; closing must leave the object alive, or the
    // later calls would use a dead pointer.
    TfrmJVLink* form = new TfrmJVLink;
    frmJVLink = form;
    form->show();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(frmJVLink, form);
    form->show();
    form->btnClose->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(LogContains("] 「閉じる」ボタン"));
    delete form;
    // The destructor clears the global, so callers can test it for null.
    EXPECT_EQ(frmJVLink, nullptr);
}

TEST_F(FormJVLink, WithoutTheMainWindowNoHookIsCalled) {
    // The hooks stay installed; only the name the window looks for is gone. The import itself must
    // still store its three rows.
    Main.setObjectName(QStringLiteral("other"));
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 3));
    TfrmJVLink form;
    form.btnExecDownload->click();
    EXPECT_TRUE(Hooks.empty());
    EXPECT_EQ(SlopeRows(), 3);
}

}  // namespace
