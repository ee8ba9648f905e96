// The NV-Link window on the offscreen platform: what it shows and offers
// against the JV-Link window, and a NAR import from its button.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "JVImportTestSupport.h"
#include "app/FormAlarmDialog.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/TextQt.h"

namespace {

class FormNVLink : public TJVImportFixture {
protected:
    // Gives the window a main window to find by name, as in the application.
    FormNVLink() { Main.setObjectName(QStringLiteral("frmMain")); }
    QWidget Main;  // stands for the main window
};

// Brings Qt text into the same narrow form as the literals it is compared with.
std::string Cp(const QString& s) { return QStringToCp932(s); }

TEST_F(FormNVLink, ControlsAgainstTheJVLinkWindow) {
    struct TRow {
        const char* Version;
        bool Nar;
        const char* Caption;
        const char* FormName;
        const char* Panel;
        int Modes;
        const char* Year;
    };
    // The version is read as two digits of major number and one digit each for the rest: 0490
    // shows as 4.9.0 and 0202 as 2.0.2. Within the NAR rows only the version differs, so it alone
    // decides between three modes and two.
    const TRow rows[] = {
        {"0490", false, "JRA-VAN Data Lab.データ インポート処理", "frmJVLink", "JV-Link : 4.9.0", 3, "1986"},
        {"0330", true, "地方競馬データ インポート処理", "frmNVLink", "UmaConn : 3.3.0", 3, "2005"},
        {"0202", true, "地方競馬データ インポート処理", "frmNVLink", "UmaConn : 2.0.2", 2, "2005"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Version);
        // Must precede the construction, since the caption panel and the number of modes are fixed
        // when the form is built.
        Settings.Version = r.Version;
        std::unique_ptr<TfrmLinkImport> form;
        if (r.Nar)
            form = std::make_unique<TfrmNVLink>();
        else
            form = std::make_unique<TfrmJVLink>();
        EXPECT_EQ(Cp(form->windowTitle()), r.Caption);
        EXPECT_EQ(Cp(form->objectName()), r.FormName);
        EXPECT_EQ(form->StatusText(0), r.Panel);
        EXPECT_EQ(form->grpShoriKubunItems->buttons().size(), r.Modes);
        // With one radio button fewer the group box shrinks as well.
        if (r.Modes == 2) {
            EXPECT_EQ(form->rgrShoriKubun->height(), 96);
        }
        EXPECT_EQ(Cp(form->edtSetupFromYY->text()), r.Year);
        EXPECT_EQ(form->ShoriKubun(), TShoriKubun::Sabun);

        // The NAR window has no pedigree, slope or supplement rows and no set-up option.
        for (QWidget* w : {static_cast<QWidget*>(form->chkKobetsu[2]), static_cast<QWidget*>(form->chkKobetsu[3]),
                           static_cast<QWidget*>(form->chkKobetsu[4]), static_cast<QWidget*>(form->chkSetupBLOD),
                           static_cast<QWidget*>(form->chkSetupSLOP)})
            EXPECT_EQ(w->isHidden(), r.Nar) << Cp(w->objectName());
        EXPECT_FALSE(form->chkKobetsu[0]->isHidden());
        // Index 1 exists in both the two-mode and the three-mode window, so this step holds for
        // each row.
        form->rdoShoriKubun[1]->click();
        EXPECT_EQ(form->ShoriKubun(), TShoriKubun::Kobetsu);
        // Choosing the individual mode brings up the set-up option in the JV-Link window; in the
        // NAR window it has to stay hidden even then.
        EXPECT_EQ(form->chkOptionSetup->isHidden(), r.Nar);
        EXPECT_TRUE(form->grpSabun->isHidden());
    }
}

TEST_F(FormNVLink, NoticeDialogAndTheGlobalGoWithTheWindow) {
    auto* form = new TfrmNVLink;
    frmNVLink = form;
    ASSERT_NE(frmAlarmDialog, nullptr);
    // Being a child of the form, the dialog is destroyed by Qt together with it. The global has to
    // be cleared at that point too, or it would point to a deleted dialog.
    EXPECT_EQ(frmAlarmDialog->parent(), form);
    EXPECT_EQ(form->AlarmDialog(), frmAlarmDialog);
    delete form;
    EXPECT_EQ(frmNVLink, nullptr);
    EXPECT_EQ(frmAlarmDialog, nullptr);

    // The control cannot be created: the creator sees the exception.
    Faults.FailCreation = true;
    // A constructor that throws leaves no object behind, so there is nothing to delete here.
    EXPECT_THROW(TfrmNVLink{}, ELinkUnavailable);
}

TEST_F(FormNVLink, IndividualImportFromTheButtonShowsTheNarStamps) {
    // The NAR stamps are kept apart from the JRA ones even under the same name: RACE holds a
    // different value in each, and the window must show the NAR one, 2024/05/15 08:30:00.
    Config->SetFromTimeNV("RACE", "20240515083000");
    Config->SetFromTimeNV("DIFN", "20240516000000");
    Config->SetFromTime("RACE", "20240101000000");
    AddFile("RACE", "20240531120000", "RA.nvd",
            TRecordBuilder("RA").Head('2', "20240601").RaceKey("20240603", "44", 5, 1, 1).SetInt(698, 4, 1600).Str());
    TfrmNVLink form;
    EXPECT_EQ(Cp(form.edtKobetsuDate[0]->text()), "2024/05/15");
    EXPECT_EQ(Cp(form.edtKobetsuTime[0]->text()), "08:30:00");
    EXPECT_EQ(Cp(form.edtKobetsuDate[1]->text()), "2024/05/16");

    form.rdoShoriKubun[1]->click();
    // Unchecks DIFN, which must then be absent from the log.
    form.chkKobetsu[1]->setChecked(false);
    form.btnExecDownload->click();
    EXPECT_NE(form.LogText().find("地方競馬 蓄積系データ インポート終了"), std::string::npos);
    EXPECT_NE(form.LogText().find("データ種別：RACE"), std::string::npos);
    EXPECT_EQ(form.LogText().find("データ種別：DIFN"), std::string::npos);
    // The stored stamp moves from 15 May to that of the file just read, and the edit follows
    // without the window being reopened.
    EXPECT_EQ(Config->GetFromTimeNV("RACE"), "20240531120000");
    EXPECT_EQ(Cp(form.edtKobetsuDate[0]->text()), "2024/05/31");
    // A NAR import must leave the JRA stamp untouched, or the next JRA import would start from the
    // wrong point.
    EXPECT_EQ(Config->GetFromTime("RACE"), "20240101000000");
}

}  // namespace
