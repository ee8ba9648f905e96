// The back-test window's conditions on the offscreen platform: the last
// conditions between openings, condition files, clear-all and the
// ten-minutes-before group with its preview.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>
#include <string>
#include <vector>

#include "../screens/ScreensTestSupport.h"
#include "app/FormProgress.h"
#include "app/RightEditQt.h"
#include "app/UnitChildWindowHooks.h"
#include "platform/Files.h"
#include "platform/TextQt.h"
#include "strategy/FormBakenSimulation.h"
#include "strategy/FormBakenSimulationSetting.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

// Control texts are compared as CP932 bytes, so an expected Japanese literal matches only while it
// is compiled to the same bytes.
std::string T(const QString& s) { return QStringToCp932(s); }

// Each test starts with one open window inside an MDI area. The file dialog is replaced by a
// callback that answers with Chosen, so the save and load buttons run straight through. Message
// boxes land in Ui.Boxes, and a test queues the answer to a question in Ui.Answers before the
// click that raises it.
class FormBakenSimulationJoken : public TScreensFixture {
protected:
    FormBakenSimulationJoken() {
        frmProgress = new TfrmProgress;
        Area.resize(1400, 1000);
        Open();
        Area.show();
    }
    // The window is closed while frmProgress still exists, because closing runs the form's own
    // handling. Deletion of the window is only scheduled by the close, so the widgets themselves
    // can go later, at the latest with Area.
    ~FormBakenSimulationJoken() override {
        // Sub is a guarded pointer: it turns null once a window that a test closed has really been
        // deleted.
        if (Sub) Sub->close();
        ChildWindowHooks() = {};
        delete frmProgress;
        frmProgress = nullptr;
    }
    // Tests call this again after closing the window, to play the next start. Form is a plain
    // pointer and is not reset by the close, so it must not be used between Sub->close() and the
    // next Open().
    void Open() {
        Form = new TfrmBakenSimulation;
        Form->ExecFileDialog = [this](const TfrmBakenSimulation::TJokenFileDialog& d, std::string& file) {
            // The request is recorded before the answer is given, so a cancelled dialog counts in
            // Dialogs too.
            Dialogs.push_back(d);
            file = Chosen;
            // An empty Chosen plays the user cancelling the dialog.
            return !Chosen.empty();
        };
        Sub = Area.addSubWindow(Form);
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->show();
    }
    std::string File(const std::string& name) const { return Config->AppDir + "/" + name; }
    // Replaces the whole file, so keys from an earlier call with the same name are gone. Binary
    // mode keeps the CR LF pairs as written; the caller ends each line with one.
    void WriteSim(const std::string& name, const std::string& lines) {
        std::ofstream(File(name), std::ios::binary) << "[SimulationJoken]\r\n" << lines;
    }
    // Gives an empty text when no box was shown, so a comparison fails normally instead of reading
    // the back of an empty vector.
    std::string LastBox() const { return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text; }

    QMdiArea Area;
    TfrmBakenSimulation* Form = nullptr;
    QPointer<QMdiSubWindow> Sub;
    std::string Chosen;
    std::vector<TfrmBakenSimulation::TJokenFileDialog> Dialogs;
};

// A value for every bound control that differs from what a new window shows.
TJokenControlValues Distinct(const TJokenControlValues& now, int sisuItems) {
    // Starting from the current values keeps the size and order: v[i] belongs to row i of the
    // binding table.
    TJokenControlValues v = now;
    const std::vector<TJokenBinding>& table = SimulationJokenBindings();
    for (size_t i = 0; i < v.size(); ++i) {
        switch (table[i].Kind) {
            // Gives 10 to 99 by row, for example 13 for row 3 and 15 for row 95, so two
            // neighbouring text rows that were swapped would not compare equal.
            case TJokenBindKind::Text: v[i].Text = std::to_string(10 + i % 90); break;
            case TJokenBindKind::Sample: v[i].Text = "12.5"; break;
            case TJokenBindKind::Keisu: v[i].Text = "0.25"; break;
            case TJokenBindKind::Check: v[i].On = !v[i].On; break;
            case TJokenBindKind::Joken: v[i].Item = 4; break;
            // The index list may hold a single item; then 0 is the one valid choice and this row
            // stays as it was.
            case TJokenBindKind::Sisu: v[i].Item = sisuItems > 1 ? 1 : 0; break;
            case TJokenBindKind::Area:
            case TJokenBindKind::Item: v[i].Item = 1; break;
            default: v[i].Item = 2; break;
        }
    }
    return v;
}

}  // namespace

TEST_F(FormBakenSimulationJoken, EveryBoundControlIsTheNamedControlOfItsOwner) {
    for (const TJokenBinding& b : SimulationJokenBindings()) {
        // The casts give the branches one common type, since the three owners are of different
        // classes.
        const QObject* owner = b.Owner == TJokenBindOwner::Frame    ? static_cast<QObject*>(Form->fraChushutsuJoken1)
                               : b.Owner == TJokenBindOwner::Dialog ? static_cast<QObject*>(Form->frmBakenSimulationSetting)
                                                                    : static_cast<QObject*>(Form);
        // One binding may name several controls, separated by commas, and each name is looked up
        // by object name under the owner. A misspelt name fails here with its field in the
        // message.
        for (const QString& name : QString::fromLatin1(b.Control.c_str()).split(QLatin1Char(',')))
            EXPECT_NE(owner->findChild<QObject*>(name), nullptr) << b.Field << " " << name.toStdString();
    }
}

TEST_F(FormBakenSimulationJoken, SaveClearAndLoadGiveBackEveryControlAndTheNextOpeningToo) {
    Form->SetJokenValues(Distinct(Form->JokenValues(), Form->cboSisuCode->count()),
                         TfrmBakenSimulation::TJokenSource::Settings);
    // The reference is read back from the controls instead of taken from Distinct, so a text that
    // a control reformats on entry does not count as a loss later.
    const TJokenControlValues set = Form->JokenValues();
    // The 流し and BOX average switches and factors and マルチ are among them.
    TfrmBakenSimulationSetting& dlg = *Form->frmBakenSimulationSetting;
    for (auto* box : {dlg.Jiku.Heikin, dlg.Aite.Heikin, dlg.BoxGroup.Heikin, dlg.chkNagashiMulti})
        EXPECT_TRUE(box->isChecked()) << T(box->objectName());
    EXPECT_FALSE(dlg.Jiku.RitsuFrom->isEnabled());  // the switch's handler ran
    EXPECT_FALSE(T(dlg.Aite.KeisuTo->text()).empty());
    EXPECT_EQ(T(Form->cboJoken->currentText()), "新馬");
    EXPECT_EQ(T(Form->lblHaibunKingaku->text()), "配分合計金額：");
    EXPECT_TRUE(Form->edtTenMAOddsVirHyoALL->isEnabled());
    EXPECT_TRUE(Form->RangeRows[0].Edit2->isVisibleTo(Form));

    Chosen = File("joken.sim");
    Form->btnSaveJoken->click();
    // The answer has to be queued before the click, because the question is asked inside it.
    Ui.Answers.push_back(TMsgResult::Yes);
    Form->btnClearJoken->click();
    // Proves that the clear changed something; otherwise a load that did nothing would pass the
    // next comparison.
    EXPECT_NE(Form->JokenValues(), set);
    Form->btnLoadJoken->click();
    EXPECT_EQ(Form->JokenValues(), set);
    ASSERT_EQ(Ui.Boxes.size(), 1u);  // only the clear-all question

    // Closing stores them in the settings file; the next start's opening restores them.
    ASSERT_TRUE(Sub->close());
    // Resetting the configuration in memory first means the values checked below can only have
    // come through the settings file, not from what the closed window left in Config.
    Config->LoadDefaults();
    Config->Load();
    Open();
    EXPECT_EQ(Form->JokenValues(), set);
    EXPECT_EQ(T(Form->lblHaibunKingaku->text()), "配分合計金額：");
}

TEST_F(FormBakenSimulationJoken, FileValuesAsTheCombosShowThem) {
    Chosen = File("a.sim");
    WriteSim("a.sim",
             "SimulationJokenJokenIndex=26\r\nSimulationJokenTohyoAreaIndex=4\r\nSimulationJokenSisuKubun=ZZZ\r\n"
             "SimulationJokenTenMAOdds1=1234.5\r\nSimulationJokenTenMAOdds2=12.345\r\n"
             "SimulationJokenTenMAOdds3=abc\r\nSimulationJokenHoshiki=2\r\nSimulationJokenBoxRitsuKubun=7\r\n");
    // These controls are moved away from the expected results first, so the load itself has to
    // bring them there.
    Form->frmBakenSimulationSetting->BoxGroup.RitsuKubun->setCurrentIndex(2);
    Form->cboTohyoArea->setCurrentIndex(2);
    Form->cboTohyoAreaChange();
    Form->cboSisuCode->setCurrentIndex(Form->cboSisuCode->count() - 1);
    Form->btnLoadJoken->click();
    EXPECT_EQ(T(Form->cboJoken->currentText()), "新馬");
    EXPECT_EQ(T(Form->cboTohyoArea->currentText()), "中央");
    // The unknown code ZZZ falls back to the first item, as does the kind 7 further down, which is
    // beyond its list.
    EXPECT_EQ(Form->cboSisuCode->currentIndex(), 0);
    EXPECT_EQ(T(Form->cboTanshoRitsuKeisan->currentText()), "単勝率計算式(4)");
    // The odds are shortened for display: 1234.5 shows without decimals, 12.345 with one, and the
    // unreadable abc becomes 0.0.
    EXPECT_EQ(T(Form->edtTenMAOdds[0]->text()), "1234");
    EXPECT_EQ(T(Form->edtTenMAOdds[1]->text()), "12.3");
    EXPECT_EQ(T(Form->edtTenMAOdds[2]->text()), "0.0");
    EXPECT_EQ(Form->Hoshiki->checkedId(), 2);
    EXPECT_EQ(Form->frmBakenSimulationSetting->BoxGroup.RitsuKubun->currentIndex(), 0);  // 単勝率
    // Odd values of this sort are replaced quietly and do not make the load fail.
    EXPECT_TRUE(Ui.Boxes.empty());

    // Chosen still points at a.sim, so the next click reads the new contents. A condition number
    // without a matching item selects the blank first one.
    WriteSim("a.sim", "SimulationJokenJokenIndex=701\r\n");
    Form->btnLoadJoken->click();
    EXPECT_EQ(Form->cboJoken->currentIndex(), 0);
    EXPECT_EQ(T(Form->cboJoken->currentText()), "");
}

TEST_F(FormBakenSimulationJoken, SettingsValuesAsTheCombosShowThem) {
    // The window is closed before Config is changed, because closing stores its conditions and
    // would overwrite the values set here.
    ASSERT_TRUE(Sub->close());
    Config->SimulationJokenJRAFlagIndex = 4;
    Config->SimulationJokenTanshoRitsuKeisanIndex = -1;
    Config->TanshoRitsuKeisanDefault = 2;
    Config->SelectSisuIndexSimulation = -1;
    Config->SimulationJokenTenMAOdds1 = "10";
    Open();
    // From the settings, 4 selects the item at index 3. The -1 for the formula gives way to the
    // default 2, and the -1 for the index list to its first item.
    EXPECT_EQ(Form->cboTohyoArea->currentIndex(), 3);
    EXPECT_EQ(T(Form->cboTanshoRitsuKeisan->currentText()), "単勝率計算式(2)");
    EXPECT_EQ(Form->cboSisuCode->currentIndex(), 0);
    EXPECT_EQ(T(Form->edtTenMAOdds[0]->text()), "10.0");
}

TEST_F(FormBakenSimulationJoken, FilesThatCannotBeWrittenOrReadShowABoxNamingThem) {
    // With the dialog cancelled, both buttons must stop after asking: two dialogs are recorded and
    // no box appears.
    Chosen.clear();  // the dialog cancelled
    Form->btnSaveJoken->click();
    Form->btnLoadJoken->click();
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_TRUE(Dialogs[0].Save);
    EXPECT_FALSE(Dialogs[1].Save);
    for (const auto& d : Dialogs) {
        EXPECT_EQ(d.Filter, "条件ファイル（*.sim） (*.sim)");
        EXPECT_EQ(d.DefaultSuffix, "sim");
        EXPECT_EQ(d.InitialDir, Config->AppDir + "/SimulationJoken");
    }
    EXPECT_TRUE(Ui.Boxes.empty());

    // A plain file where the folder should be.
    std::ofstream(File("plain"), std::ios::binary) << "x";
    // A path below a plain file can't be created on any platform, so the save fails without
    // relying on access rights.
    Chosen = File("plain") + "/joken.sim";
    Form->btnSaveJoken->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "条件ファイルを保存できませんでした\r\n" + Chosen);
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);

    // Taken before both failing loads, so the comparison at the end covers the missing file and
    // the bad one together.
    const TJokenControlValues before = Form->JokenValues();
    Chosen = File("missing.sim");
    Form->btnLoadJoken->click();
    EXPECT_EQ(LastBox(), "条件ファイルを読み込めませんでした\r\n" + Chosen);
    // This file is refused as a whole, unlike a.sim with its odd values. The unchanged controls
    // show that neither of its lines is applied, so a load must check the file before it touches
    // the window.
    WriteSim("bad.sim", "SimulationJokenYY1=2020\r\nSimulationJokenHoshiki=300\r\n");
    Chosen = File("bad.sim");
    Form->btnLoadJoken->click();
    EXPECT_EQ(LastBox(), "条件ファイルを読み込めませんでした\r\n" + Chosen);
    EXPECT_EQ(Form->JokenValues(), before);
}

TEST_F(FormBakenSimulationJoken, ClearAllAsksThenResetsBothTables) {
    // Controls of the window, its settings dialog and the extraction frame are all moved off their
    // defaults, so a clear that skips one of these owners is noticed.
    Form->chkBabaJotai[1]->setChecked(false);
    Form->chkHoseiNyuryoku->setChecked(false);
    Form->edtTenMAOddsNperDown->setText(QStringLiteral("35"));
    Form->edtTenMAOdds[2]->setText(QStringLiteral("50"));
    Form->txtTenMAOdds[0]->setText(QStringLiteral("12.5"));
    Form->cboKakeshiki->setCurrentIndex(3);
    Form->frmBakenSimulationSetting->chkNagashiMulti->setChecked(true);
    Form->fraChushutsuJoken1->edtOdds1->setText(QStringLiteral("5"));
    const TJokenControlValues before = Form->JokenValues();

    // Answering No has to leave the conditions exactly as they were.
    Ui.Answers.push_back(TMsgResult::No);
    Form->btnClearJoken->click();
    EXPECT_EQ(Form->JokenValues(), before);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "設定済みの全条件をクリアしますか？");
    EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::YesNo);

    Ui.Answers.push_back(TMsgResult::Yes);
    Form->btnClearJoken->click();
    for (QCheckBox* b : Form->chkBabaJotai) EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(Form->chkHoseiNyuryoku->isChecked());
    // The defaults are not all blank: the sample odds return to 10.0, 100.0 and 1000, while the
    // preview results and the frame's odds are emptied.
    const std::pair<QLineEdit*, const char*> texts[] = {
        {Form->edtTenMAOddsNperDown, "20"}, {Form->edtTenMAOddsVirHyoALL, "10000"}, {Form->edtTenMAOddsVirHyoVMR, "20"},
        {Form->edtTenMAOdds[0], "10.0"},    {Form->edtTenMAOdds[1], "100.0"},       {Form->edtTenMAOdds[2], "1000"},
        {Form->txtTenMAOdds[0], ""},        {Form->fraChushutsuJoken1->edtOdds1, ""}};
    for (const auto& [edit, text] : texts) EXPECT_EQ(T(edit->text()), text) << T(edit->objectName());
    EXPECT_EQ(Form->cboKakeshiki->currentIndex(), -1);
    EXPECT_EQ(Form->cboTohyoArea->currentIndex(), 0);
    EXPECT_EQ(Form->cboTanshoRitsuKeisan->currentIndex(), Config->TanshoRitsuKeisanDefault);
    EXPECT_TRUE(Form->radTenMAOddsNotUse->isChecked());
    EXPECT_FALSE(Form->frmBakenSimulationSetting->chkNagashiMulti->isChecked());
}

// Cleared conditions saved to a file hold the defaults: the coefficients 1,
// the lists with a blank first item that item (0), the bet type -1, its own
// "none"; an older file's -1 still loads as no selection.
TEST_F(FormBakenSimulationJoken, ClearedConditionsSaveTheirDefaults) {
    // Three values are moved off their defaults first, so that the clear has something to reset
    // before the save.
    Form->edtTekichuRitsuGensanKeisu->setText(QStringLiteral("0.5"));
    Form->cboTrack->setCurrentIndex(2);
    Form->cboKakeshiki->setCurrentIndex(3);
    Ui.Answers.push_back(TMsgResult::Yes);
    Form->btnClearJoken->click();
    EXPECT_EQ(T(Form->edtTekichuRitsuGensanKeisu->text()), "1");
    EXPECT_EQ(T(Form->edtTekichuRitsuChoseiKeisu->text()), "1");

    Chosen = File("cleared.sim");
    Form->btnSaveJoken->click();
    std::string saved;
    ASSERT_TRUE(ReadFileBytes(Chosen, saved));
    // Searching with the line end included makes the match exact: a saved 10 would not pass for
    // the expected 1.
    for (const char* line : {"SimulationJokenTekichuRitsuGensanKeisu=1\r\n", "SimulationJokenTekichuRitsuChoseiKeisu=1\r\n",
                             "SimulationJokenJomeiIndex=0\r\n", "SimulationJokenTrackIndex=0\r\n",
                             "SimulationJokenShubetsuIndex=0\r\n", "SimulationJokenJokenIndex=0\r\n",
                             "SimulationJokenJuryoIndex=0\r\n", "SimulationJokenKakeshikiIndex=-1\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;

    WriteSim("old.sim", "SimulationJokenTrackIndex=-1\r\nSimulationJokenShubetsuIndex=-1\r\n");
    // Selecting an item first shows that the -1 comes from the load and not from an earlier state.
    Form->cboTrack->setCurrentIndex(2);
    Chosen = File("old.sim");
    Form->btnLoadJoken->click();
    EXPECT_EQ(Form->cboTrack->currentIndex(), -1);
    EXPECT_EQ(Form->cboShubetsu->currentIndex(), -1);
    // The one box is the clear-all question, so the save and the load raised none.
    EXPECT_TRUE(Ui.Boxes.size() == 1u) << LastBox();
}

TEST_F(FormBakenSimulationJoken, TenMinutesBeforeGroupEnablesItsControlsAndPreviews) {
    // The flags stand for the percentage field, the two vote fields, and the sample odds with
    // their results and preview button. The three radio buttons must stay enabled in each state,
    // or the user could not switch back.
    auto expectEnabled = [&](bool nperDown, bool virHyo, bool image) {
        EXPECT_EQ(Form->edtTenMAOddsNperDown->isEnabled(), nperDown);
        EXPECT_EQ(Form->edtTenMAOddsVirHyoALL->isEnabled(), virHyo);
        EXPECT_EQ(Form->edtTenMAOddsVirHyoVMR->isEnabled(), virHyo);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Form->edtTenMAOdds[i]->isEnabled(), image);
            EXPECT_EQ(Form->txtTenMAOdds[i]->isEnabled(), image);
        }
        EXPECT_EQ(Form->btnTenMAOdds->isEnabled(), image);
        for (QRadioButton* r : {Form->radTenMAOddsNotUse, Form->radTenMAOddsNperDown, Form->radTenMAOddsVirHyo})
            EXPECT_TRUE(r->isEnabled());
    };
    Form->radTenMAOddsNotUse->click();
    expectEnabled(false, false, false);
    Form->radTenMAOddsNperDown->click();
    expectEnabled(true, false, true);
    Form->edtTenMAOddsNperDown->setText(QStringLiteral("20"));
    const char* samples[3] = {"10.0", "100.0", "1000"};
    for (size_t i = 0; i < 3; ++i) Form->edtTenMAOdds[i]->setText(QString::fromLatin1(samples[i]));
    Form->btnTenMAOdds->click();
    // With 20 percent down, each sample is divided by 0.8: 10.0 gives 12.5, 100.0 gives 125.0 and
    // 1000 gives 1250.
    EXPECT_EQ(T(Form->txtTenMAOdds[0]->text()), "12.5");
    EXPECT_EQ(T(Form->txtTenMAOdds[1]->text()), "125.0");
    EXPECT_EQ(T(Form->txtTenMAOdds[2]->text()), "1250");

    Form->radTenMAOddsVirHyo->click();
    expectEnabled(false, true, true);
    Form->edtTenMAOddsVirHyoALL->setText(QStringLiteral("10000"));
    Form->edtTenMAOddsVirHyoVMR->setText(QStringLiteral("20"));
    Form->btnTenMAOdds->click();
    // The samples are unchanged, but this way has no fixed factor: 10.0 barely moves to 10.3,
    // while 1000 rises to 7380.
    EXPECT_EQ(T(Form->txtTenMAOdds[0]->text()), "10.3");
    EXPECT_EQ(T(Form->txtTenMAOdds[1]->text()), "137.2");
    EXPECT_EQ(T(Form->txtTenMAOdds[2]->text()), "7380");
    EXPECT_TRUE(Ui.Boxes.empty());

    // Odds of 0.5 are refused with a box, and the earlier result 137.2 stays in place instead of
    // being blanked.
    Form->edtTenMAOdds[1]->setText(QStringLiteral("0.5"));
    Form->btnTenMAOdds->click();
    EXPECT_EQ(LastBox(), "オッズの値が不正です");
    EXPECT_EQ(T(Form->txtTenMAOdds[1]->text()), "137.2");
}
