// Whole condition sets in the automatic-operation window on the offscreen
// platform: condition files saved and loaded (a file with a bad line leaves
// the list whole), a back-test condition taken into the editor, and moving
// rows up and down.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

#include "../screens/ScreensTestSupport.h"
#include "Mutator.h"
#include "app/ClassConfig.h"
#include "app/RightEditQt.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/FormAutoHandle.h"
#include "autorun/UnitAutoHandleJokenFile.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "strategy/ClassSimulationJoken.h"
#include "strategy/FormBakenSimulationSetting.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

// Widget texts are turned into CP932 byte strings here, so they can be compared with plain
// std::string values and streamed into failure messages.
std::string T(const QString& s) { return QStringToCp932(s); }

// Holds one window inside an MDI area and drives it through its buttons. The file dialog is
// replaced by a callback that answers with Chosen, so a test sets Chosen, clicks, then reads the
// list, the editor, Dialogs and Ui.Boxes.
class FormAutoHandleJokenFile : public TScreensFixture {
protected:
    FormAutoHandleJokenFile() {
        // The clock is set before the form is built, so anything the form reads from it during
        // construction is already the same on each run.
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        Area.resize(1400, 1000);
        Area.show();
        Form = new TfrmAutoHandle;
        // addSubWindow makes the form a child of the subwindow. With WA_DeleteOnClose, closing the
        // subwindow destroys both, so Form must not be deleted by hand.
        Sub = Area.addSubWindow(Form);
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->show();
        // Each request is recorded before the answer is decided, so a cancelled dialog is counted
        // in Dialogs too. An empty Chosen returns false, which stands for cancel, and leaves name
        // untouched.
        Form->ExecFileDialog = [this](const TfrmAutoHandle::TJokenFileDialog& d, std::string& name) {
            Dialogs.push_back(d);
            if (Chosen.empty()) return false;
            name = Chosen;
            return true;
        };
    }
    // A test may have closed the window itself. The QPointer turns null once the subwindow is
    // destroyed, so the check keeps this from using a dead pointer.
    ~FormAutoHandleJokenFile() override {
        if (Sub) Sub->close();
    }
    // Builds a condition line with the program's own GetJokenLine, so the tests don't depend on a
    // hand-written line layout. Only the distance varies, which makes it the mark by which rows
    // are told apart.
    static std::string LineOf(const std::string& kyori) {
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
        return line;
    }
    std::string File(const char* name, const std::vector<std::string>& lines) {
        const std::string path = Config->AppDir + "/AutoHandle/" + name;
        ForceDirectories(Config->AppDir + "/AutoHandle");
        // An empty vector gives a file of zero bytes, without asking JoinLinesCrLf what it makes
        // of no lines.
        WriteFileAtomic(path, lines.empty() ? std::string() : JoinLinesCrLf(lines));
        return path;
    }
    // Loads a file of the given distances through the button.
    void Load(const std::vector<std::string>& kyori) {
        // Chosen still names load.dat afterwards. A test that goes on to click another file button
        // must set Chosen again first, or that button gets this same file.
        std::vector<std::string> lines;
        for (const std::string& k : kyori) lines.push_back(LineOf(k));
        Chosen = File("load.dat", lines);
        Form->btnLoadJoken->click();
    }
    // Reads the distances back in list order. Line() counts from 1, and the distance is field 6
    // counted from 0; at() throws if a line has fewer fields, so a broken line can't pass
    // unnoticed.
    std::vector<std::string> Kyoris() {
        std::vector<std::string> out;
        for (int r = 1; r <= Form->JokenList().JokenCount(); ++r)
            out.push_back(SplitCommaText(Form->JokenList().Line(r)).at(6));
        return out;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }

    QMdiArea Area;
    // Owned by the subwindow and valid until that is destroyed.
    TfrmAutoHandle* Form = nullptr;
    QPointer<QMdiSubWindow> Sub;
    std::vector<TfrmAutoHandle::TJokenFileDialog> Dialogs;
    // The path the next dialog answers with; empty means cancel.
    std::string Chosen;
};

TEST_F(FormAutoHandleJokenFile, ButtonsAreShownAndSaveWritesTheListInOrder) {
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents,
    // which isVisible() would mix in.
    for (QPushButton* b : {Form->btnSaveJoken, Form->btnLoadJoken, Form->btnLoadSimulationJoken, Form->btnUp,
                           Form->btnDown})
        EXPECT_FALSE(b->isHidden()) << T(b->text());
    // An empty list: the warning, no dialog, no file.
    Chosen = Config->AppDir + "/AutoHandle/out.dat";
    Form->btnSaveJoken->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"１つも条件がありません"});
    EXPECT_TRUE(Dialogs.empty());
    EXPECT_FALSE(FileExists(Chosen));

    Load({"1000", "1200", "1800"});
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_FALSE(Dialogs[0].Save);
    EXPECT_EQ(Dialogs[0].Filter, "条件ファイル（*.dat） (*.dat)");
    EXPECT_EQ(Dialogs[0].DefaultSuffix, "dat");
    EXPECT_EQ(Dialogs[0].InitialDir, Config->AppDir + "/AutoHandle");
    Chosen = Config->AppDir + "/AutoHandle/out.dat";
    Form->btnSaveJoken->click();
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_TRUE(Dialogs[1].Save);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(Chosen, bytes));
    // The saved bytes must equal the joined lines exactly, so order, line ends and an unchanged
    // round trip through the list are checked at once.
    EXPECT_EQ(bytes, JoinLinesCrLf({LineOf("1000"), LineOf("1200"), LineOf("1800")}));

    // A file that cannot be written: a warning, nothing else.
    Ui.Boxes.clear();
    // The parent folder does not exist, so the write fails. The boxes were cleared above so that
    // index 0 is this warning and not the one for the empty list.
    Chosen = Config->AppDir + "/missing/folder/out.dat";
    Form->btnSaveJoken->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "条件ファイルを保存できませんでした\r\n" + Chosen);
    EXPECT_EQ(Kyoris(), (std::vector<std::string>{"1000", "1200", "1800"}));
}

TEST_F(FormAutoHandleJokenFile, LoadReplacesTheListOnlyWithAWholeFile) {
    Load({"1000", "1100", "1200", "1300", "1400"});
    ASSERT_EQ(Kyoris().size(), 5u);
    const std::vector<std::string> five = Kyoris();

    // The file has no lines at all. The list must stay, and since just one box is expected after
    // the next load, this one must pass without a message.
    Chosen = File("empty.dat", {});
    Form->btnLoadJoken->click();
    EXPECT_EQ(Kyoris(), five);

    // A line of 100 fields stands between two good ones. Taking over the good lines would show
    // 2000 or 2400 in the list, so the unchanged five rows prove that nothing is applied before
    // the whole file has been checked.
    std::vector<std::string> hundred(100, "1");
    Chosen = File("bad.dat", {LineOf("2000"), JoinCommaText(hundred), LineOf("2400")});
    Form->btnLoadJoken->click();
    EXPECT_EQ(Kyoris(), five);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text.rfind("2行目が条件として読み込めません", 0), 0u) << Ui.Boxes[0].Text;
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);

    // This file was never written. back() is used because the box from the bad file is still in
    // the list.
    Chosen = Config->AppDir + "/AutoHandle/none.dat";
    Form->btnLoadJoken->click();
    EXPECT_EQ(Kyoris(), five);
    EXPECT_EQ(Ui.Boxes.back().Text, "条件ファイルを読み込めませんでした\r\n" + Chosen);

    // A cancelled dialog changes nothing.
    Chosen.clear();
    Form->btnLoadJoken->click();
    EXPECT_EQ(Kyoris(), five);

    // After a good load the first row is selected and its distance stands in the editor, so 2000
    // appears in both places.
    Load({"2000", "2200", "2400"});
    EXPECT_EQ(Kyoris(), (std::vector<std::string>{"2000", "2200", "2400"}));
    EXPECT_EQ(T(Form->txtTaishoJokenCount->text()), "3");
    EXPECT_EQ(T(Form->RangeRows[0].Edit1->text()), "2000");
    EXPECT_EQ(Form->SelectedRow, 1);
    // The loaded list replaces the working file when the window closes.
    Sub->close();
    std::string bytes;
    // Read straight after close() with no event loop in between, so the list has to be written
    // during the close itself and not by the later deletion. Three lines, not five, show that it
    // is the loaded list.
    ASSERT_TRUE(ReadFileBytes(Config->AppDir + "/AutoHandleJoken.dat", bytes));
    EXPECT_EQ(SplitLines(bytes).size(), 3u);
}

TEST_F(FormAutoHandleJokenFile, RowsMoveDownAndUpWithTheSelection) {
    Load({"1000", "1200", "1800"});
    // The selection handler is called directly as well, so SelectedRow is set whether or not the
    // grid has reported the new index.
    Form->grdList->setCurrentIndex(Form->grdList->model()->index(1, 1));
    Form->grdListSelectionChanged(0, 1, 0, 1);
    Form->btnUp->click();
    EXPECT_EQ(Kyoris(), (std::vector<std::string>{"1000", "1200", "1800"}));
    EXPECT_EQ(Form->SelectedRow, 1);
    Form->btnDown->click();
    // The condition 1000 is followed throughout: row 1 to 2 to 3, held there at the end, then back
    // to 2. SelectedRow and the grid's current index are separate states and both must go with it,
    // or the next click would move another row.
    EXPECT_EQ(Kyoris(), (std::vector<std::string>{"1200", "1000", "1800"}));
    EXPECT_EQ(Form->SelectedRow, 2);
    EXPECT_EQ(Form->grdList->currentIndex().row(), 2);
    Form->btnDown->click();
    EXPECT_EQ(Kyoris(), (std::vector<std::string>{"1200", "1800", "1000"}));
    Form->btnDown->click();  // the last row stays
    EXPECT_EQ(Kyoris(), (std::vector<std::string>{"1200", "1800", "1000"}));
    EXPECT_EQ(Form->SelectedRow, 3);
    Form->btnUp->click();
    EXPECT_EQ(Kyoris(), (std::vector<std::string>{"1200", "1000", "1800"}));
    EXPECT_EQ(Form->SelectedRow, 2);
    EXPECT_EQ(Form->grdList->currentIndex().row(), 2);
}

TEST_F(FormAutoHandleJokenFile, BackTestConditionFillsTheEditorAndTheTargetHorseDialog) {
    TSimulationJoken sim;
    sim.Clear();
    // A reference into sim, so the later change of r.JomeiIndex is part of what the second
    // SaveToFile writes.
    auto& r = sim.Rec;
    r.TohyoAreaIndex = 0;  // 中央
    r.JomeiIndex = 0;
    r.Kyori1 = "1400";
    r.Kyori2 = "1800";
    r.KyoriRange = true;
    r.KakeshikiIndex = 2;
    r.Kitaichi1 = "120";
    r.KingakuHaibunIndex = 2;
    r.HaibunKingaku = "3000";
    // Currency keeps four decimals in its raw integer: 5000 is 0.5 and 12500 is 1.25, the texts
    // expected in the editor below.
    r.TekichuRitsuGensanKeisu = Currency::FromRaw(5000);
    r.TekichuRitsuChoseiKeisu = Currency::FromRaw(12500);
    r.Hoshiki = 1;
    // The rule numbers differ from one another (1, 2, 3, 8, 4), so a value that lands in the wrong
    // box of the dialog is noticed.
    r.TsuJoRuleNumOrder1 = "1";
    r.NagashiJikuRuleNumOrder = "2";
    r.NagashiJikuRuleNumOrder2 = "3";
    r.NagashiAiteRuleNum2 = "8";
    r.NagashiMulti = true;
    r.FrmRuleNumOrder2_1 = "4";
    r.FrmRitsuKubun1 = 2;
    r.BoxHeikinTekichuRitsu = true;
    ForceDirectories(Config->AppDir + "/SimulationJoken");
    const std::string path = Config->AppDir + "/SimulationJoken/a.sim";
    ASSERT_EQ(sim.SaveToFile(path), 0);
    Config->IpatSelectedSlot = 3;
    // Filled in beforehand so that the empty box and the checked radJogenKingakuKubun0 below prove
    // that loading resets them.
    Form->edtJogenKingaku->setText(QStringLiteral("5000"));
    Form->radJogenKingakuKubun1->setChecked(true);
    const int rows = Form->JokenList().JokenCount();

    Chosen = path;
    Form->btnLoadSimulationJoken->click();
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Filter, "条件ファイル（*.sim） (*.sim)");
    EXPECT_EQ(Dialogs[0].DefaultSuffix, "sim");
    EXPECT_EQ(Dialogs[0].InitialDir, Config->AppDir + "/SimulationJoken");

    // JomeiIndex 0 gives the ten two-digit codes 01 to 10 in one string; index 5, further down,
    // gives just "05".
    EXPECT_EQ(gAutoHandleJoken->Rec.JoList, "01020304050607080910");
    EXPECT_TRUE(Form->radHaibunHaraimodoshi->isChecked());
    EXPECT_EQ(T(Form->edtHaibunKingaku->text()), "3000");
    EXPECT_EQ(T(Form->edtTekichuRitsuGensanKeisu->text()), "0.5");
    EXPECT_EQ(T(Form->edtTekichuRitsuChoseiKeisu->text()), "1.25");
    EXPECT_EQ(T(Form->RangeRows[0].Edit1->text()), "1400");
    EXPECT_EQ(T(Form->RangeRows[0].Edit2->text()), "1800");
    EXPECT_FALSE(Form->RangeRows[0].Edit2->isHidden());
    EXPECT_EQ(Form->cboKakeshiki->currentIndex(), 2);
    EXPECT_EQ(T(Form->fraAutoJoken->edtKitaichi1->text()), "120");
    EXPECT_EQ(Form->Hoshiki->checkedId(), 1);
    EXPECT_TRUE(Form->edtJogenKingaku->text().isEmpty());
    EXPECT_TRUE(Form->radJogenKingakuKubun0->isChecked());
    // Slot 3 is entry 2 of the combo box, because slots count from 1 and entries from 0.
    EXPECT_EQ(Form->cboPatNo->currentIndex(), 2);
    EXPECT_EQ(Form->GetDefaultPatIndex(), 2);
    auto* dlg = Form->frmBakenSimulationSetting;
    // The boxes are found by object name, and findChild returns null for an unknown one, so
    // renaming a widget in the dialog means changing the name here too.
    auto text = [&](const char* name) { return T(dlg->findChild<QLineEdit*>(QLatin1String(name))->text()); };
    EXPECT_EQ(text("edtTsuJoRuleNumOrder1"), "1");
    EXPECT_EQ(text("edtJikuRuleNumOrder1"), "2");
    EXPECT_EQ(text("edtJikuRuleNumOrder2"), "3");
    EXPECT_EQ(text("edtAiteRuleNum2"), "8");
    EXPECT_EQ(text("edtFrmRuleNumOrder2_1"), "4");
    EXPECT_TRUE(dlg->chkNagashiMulti->isChecked());
    EXPECT_EQ(dlg->findChild<QComboBox*>(QStringLiteral("cboFrmRitsuKubun1"))->currentIndex(), 2);
    EXPECT_TRUE(dlg->findChild<QCheckBox*>(QStringLiteral("chkBoxHeikinTekichuRitsu"))->isChecked());
    // Nothing is added to the list; the back-test window's global is not touched.
    EXPECT_EQ(Form->JokenList().JokenCount(), rows);
    EXPECT_EQ(gSimulationJoken, nullptr);

    // A chosen course: the area and that one course.
    r.JomeiIndex = 5;
    ASSERT_EQ(sim.SaveToFile(path), 0);
    Form->btnLoadSimulationJoken->click();
    EXPECT_EQ(Form->cboJomei->currentIndex(), 5);
    EXPECT_EQ(gAutoHandleJoken->Rec.TohyoArea, 0);
    EXPECT_EQ(gAutoHandleJoken->Rec.JoList, "05");
}

TEST_F(FormAutoHandleJokenFile, AnUnreadableBackTestFileChangesNothing) {
    // A distance is typed in first, so that a load which merely cleared the editor would also be
    // caught.
    Form->RangeRows[0].Edit1->setText(QStringLiteral("1600"));
    const TAutoHandleEditorValues before = Form->EditorValues();
    const std::string jo = gAutoHandleJoken->Rec.JoList;
    ForceDirectories(Config->AppDir + "/SimulationJoken");
    const std::string bad = Config->AppDir + "/SimulationJoken/bad.sim";
    // The distance 1000 follows the index 300 and differs from the 1600 in the editor, so a load
    // that took over single values would show.
    WriteFileAtomic(bad, "[SimulationJoken]\r\nSimulationJokenKingakuHaibunIndex=300\r\nSimulationJokenKyori1=1000\r\n");
    for (const std::string& name : {bad, Config->AppDir + "/SimulationJoken/none.sim"}) {
        Chosen = name;
        Form->btnLoadSimulationJoken->click();
        EXPECT_EQ(Form->EditorValues(), before) << name;
        EXPECT_EQ(gAutoHandleJoken->Rec.JoList, jo);
    }
    // Neither the bad nor the absent file brings up a message, unlike the button for condition
    // files, which warns in both cases.
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST(AutoHandleJokenFile, DefaultAccountOfTheArea) {
    TConfig c;
    c.IpatSelectedSlot = 6;  // the UMACA card
    c.RakutenSelectedSlot = 2;
    // Area 0 takes the IPAT slot less one, 6 to 5, while areas 1 and 3 take the Rakuten slot, 2 to
    // 1. Areas 4 and -1, a slot of 0 and a null config all give 0, so the result is never negative
    // here.
    EXPECT_EQ(DefaultPatIndex(&c, 0), 5);
    EXPECT_EQ(DefaultPatIndex(&c, 1), 1);
    EXPECT_EQ(DefaultPatIndex(&c, 3), 1);
    EXPECT_EQ(DefaultPatIndex(&c, 4), 0);
    EXPECT_EQ(DefaultPatIndex(&c, -1), 0);
    c.IpatSelectedSlot = 0;
    EXPECT_EQ(DefaultPatIndex(&c, 0), 0);
    EXPECT_EQ(DefaultPatIndex(nullptr, 0), 0);
}

// Corrupted condition files: either every line is a condition line and all
// come back, or a bad line is named and no line comes back.
TEST(AutoHandleJokenFile, CorruptedFilesAreTakenWholeOrNotAtAll) {
    TTempDir dir;
    const std::string path = dir.Dir() + "c.dat";
    TAutoHandleJoken j;
    j.Clear();
    j.Rec.Kyori1 = "1600";
    j.Rec.Kitaichi1 = "100";
    std::string line;
    j.GetJokenLine(line);
    const std::string good = line + "\r\n" + line + "\r\n";
    Mutator mutate(82);
    // Both outcomes are counted, because the loop would prove little if all the mutated files fell
    // into the same branch.
    int taken = 0, refused = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string bytes = mutate(good);
        WriteFileAtomic(path, bytes);
        std::vector<std::string> lines;
        int bad = 0;
        std::string reason;
        const int rc = ReadJokenFile(path, lines, bad, reason);
        ASSERT_TRUE(rc == 0 || rc == -900) << rc;
        if (rc == 0) {
            size_t nonEmpty = 0;
            // Blank lines are not conditions and are not errors either, so the number of lines
            // returned is compared with the non-empty ones in the very bytes that were written.
            for (const std::string& l : SplitLines(bytes)) nonEmpty += l.empty() ? 0 : 1;
            EXPECT_EQ(lines.size(), nonEmpty);
            ++taken;
        } else {
            EXPECT_TRUE(lines.empty());
            // Line numbers start at 1, so a value still at its initial 0 means that the bad line
            // was not named.
            EXPECT_GE(bad, 1);
            EXPECT_FALSE(reason.empty());
            ++refused;
        }
    }
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
