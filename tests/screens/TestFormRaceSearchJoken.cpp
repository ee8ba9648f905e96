// The race search's condition page on the imported demo days: the search of
// June 2024 into the race list, the controls' settings through closing and
// opening, clearing, the range boxes and the number fields.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "ScreensTestSupport.h"
#include "app/ClassConfig.h"
#include "app/UnitChildWindowHooks.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "screens/FormRaceBrowse.h"
#include "screens/FormRaceSearch.h"

namespace {

// Works the condition page of the race search through its real controls and checks the resulting
// race list, the saved settings and the page's own state. The fixture takes opened windows into
// its MDI area and clears the area and the global hook afterwards. Controls() turns the page into
// a map from object name to shown value, so the state before closing and after opening again can
// be compared in one step. The settings pass through the global Config: closing the window writes
// them and a new window reads them.
class RaceSearchJokenWindow : public TScreensFixture {
protected:
    RaceSearchJokenWindow() {
        FixedClock.Current = EncodeDateTime(2024, 6, 3, 9, 0, 0);
        Area.resize(1400, 900);
        ChildWindowHooks().AddMdiChild = [this](QWidget* form) {
            QMdiSubWindow* sub = Area.addSubWindow(form);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setObjectName(form->objectName());
            sub->show();
        };
    }
    ~RaceSearchJokenWindow() override {
        Area.closeAllSubWindows();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChildWindowHooks() = TChildWindowHooks{};
    }

    // Every control of the condition page with what it shows.
    static std::map<std::string, std::string> Controls(const TfrmRaceSearch& w) {
        std::map<std::string, std::string> c;
        // Unnamed line edits are left out because they would share one empty key and overwrite
        // each other in the map.
        for (const QLineEdit* e : w.tabByJoken->findChildren<QLineEdit*>())
            if (!e->objectName().isEmpty()) c[e->objectName().toStdString()] = QStringToCp932(e->text());
        for (const QCheckBox* b : w.tabByJoken->findChildren<QCheckBox*>())
            c[b->objectName().toStdString()] = b->isChecked() ? "on" : "off";
        for (const QComboBox* b : w.tabByJoken->findChildren<QComboBox*>())
            c[b->objectName().toStdString()] = std::to_string(b->currentIndex());
        return c;
    }

    QMdiArea Area;
};

TEST_F(RaceSearchJokenWindow, June2024ListsTheDemoRacesOfJune) {
    TfrmRaceSearch w;
    ASSERT_TRUE(w.Opened());
    EXPECT_TRUE(w.btnAllClear->isHidden());
    w.pagRaceSearch->setCurrentWidget(w.tabByJoken);
    EXPECT_FALSE(w.btnAllClear->isHidden());
    // click() on a disabled button does nothing, so without this check the test would go on to
    // look for a list that was never asked for.
    ASSERT_TRUE(w.btnRaceBrowseShow->isEnabled());
    // Key clicks pass through the field's input handling as typing does, which setText would not.
    QTest::keyClicks(w.edtYY1, "2024");
    QTest::keyClicks(w.edtMM1, "6");
    w.btnRaceBrowseShow->click();
    ASSERT_NE(frmRaceBrowse, nullptr);
    EXPECT_TRUE(Ui.Boxes.empty());

    const TRaceSearchPresenter& p = w.Presenter();
    std::set<std::string> days;
    // The set folds a day's races into one entry per date and course. The three entries expected
    // below therefore also show that the 26 May races were left out.
    for (const TKensakuRec& k : p.KensakuRec) days.insert(FormatIsoDateTime(k.KaisaiDate) + " " + k.KeibajoCode);
    EXPECT_EQ(days, (std::set<std::string>{"2024-06-02 05", "2024-06-02 08", "2024-06-03 44"}));
    const TGridCells& c = frmRaceBrowse->grdBrowseMain->Cells();
    EXPECT_EQ(c.RowCount(), 1 + p.KensakuCount);
    EXPECT_EQ(frmRaceBrowse->txtRaceCount->text(), QString::number(p.KensakuCount));
}

TEST_F(RaceSearchJokenWindow, ARefusedConditionFocusesItsField) {
    TfrmRaceSearch w;
    ASSERT_TRUE(w.Opened());
    w.show();
    w.activateWindow();
    // hasFocus() is true only in the active window, and activation may arrive some events later.
    // Up to 20 rounds are allowed before the test gives up.
    for (int i = 0; i < 20 && QApplication::activeWindow() != &w; ++i) QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &w);
    w.pagRaceSearch->setCurrentWidget(w.tabByJoken);
    w.edtYY1->setText("2024");
    // A day without a month is refused. The focus has to land on the empty month field, not on the
    // day that was typed.
    w.edtDD1->setText("5");
    w.btnRaceBrowseShow->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "日を指定する場合は月の指定も必要です");
    EXPECT_TRUE(w.edtMM1->hasFocus());
}

TEST_F(RaceSearchJokenWindow, EveryControlComesBackAfterClosingAndOpening) {
    std::map<std::string, std::string> before;
    {
        TfrmRaceSearch w;
        ASSERT_TRUE(w.Opened());
        // Both boxes are clicked before the combo boxes are set, so the indexes chosen below refer
        // to the lists as they stand with these boxes on.
        w.chkChuoOnlyByJoken->click();
        w.chkTrackDetail->click();
        // One counter runs through the loops, so the line edits get different numbers and two
        // settings that were swapped on saving would show up.
        int i = 0;
        for (QLineEdit* e : w.tabByJoken->findChildren<QLineEdit*>())
            if (!e->objectName().isEmpty()) e->setText(QString::number(++i));
        w.edtKyosomei->setText(Cp932ToQString("東京優駿"));
        // The counter moves on only for boxes whose name ends in Range, so every second one of
        // those is toggled and both states are saved.
        for (QCheckBox* b : w.tabByJoken->findChildren<QCheckBox*>())
            if (b->objectName().endsWith("Range") && ++i % 2 == 0) b->click();
        w.chkKyosomeiKanzenIcchi->click();
        // The result lies between 1 and count - 1, so index 0 is never picked. With four entries
        // and a counter of 7 it is 1 + 7 % 3 = 2. A list needs at least two entries, or the
        // remainder would divide by zero.
        for (QComboBox* b : w.tabByJoken->findChildren<QComboBox*>())
            if (b != w.cboBaba) b->setCurrentIndex(1 + ++i % (b->count() - 1));
        // Set after the loop, which has already given cboTrack some other index. The going is
        // chosen last because its box has to be enabled by the track first.
        w.cboTrack->setCurrentIndex(3);  // 芝・左・外回り: the going can be chosen
        ASSERT_TRUE(w.cboBaba->isEnabled());
        w.cboBaba->setCurrentIndex(2);
        // Taken before the close, while the controls still show what is about to be saved.
        before = Controls(w);
        w.btnClose->click();
    }
    EXPECT_EQ(before["chkChuoOnlyByJoken"], "on");
    EXPECT_EQ(before["cboTrack"], "3");
    EXPECT_TRUE(Config->SearchJokenTrackDetail);
    EXPECT_EQ(Config->SearchJokenKyosomei, "東京優駿");
    EXPECT_EQ(Config->SearchJokenBabaJotaiIndex, 2);
    // Reading the settings again drops the values held in memory, so the new window can show only
    // what was really stored.
    Config->Load();
    TfrmRaceSearch again;
    ASSERT_TRUE(again.Opened());
    EXPECT_EQ(Controls(again), before);
    EXPECT_TRUE(again.cboBaba->isEnabled());
    EXPECT_EQ(QStringToCp932(again.cboJomei->itemText(again.cboJomei->count() - 1)), "小倉");
    EXPECT_EQ(QStringToCp932(again.cboTrack->currentText()), "芝・左・外回り");
    // Which range boxes are on depends on the counter above, so the label and the second fields
    // are checked against the box itself and not against a fixed state.
    EXPECT_EQ(QStringToCp932(again.lblRaceNo1->text()), again.chkRaceNoRange->isChecked() ? "Ｒ～" : "Ｒ");
    EXPECT_EQ(again.edtRaceNo2->isHidden(), !again.chkRaceNoRange->isChecked());
    EXPECT_EQ(again.edtHaito2[7]->isHidden(), !again.chkHaitoRange[7]->isChecked());
}

TEST_F(RaceSearchJokenWindow, RangeBoxesShowTheirSecondFieldAndFieldsTakeDigitsOnly) {
    TfrmRaceSearch w;
    ASSERT_TRUE(w.Opened());
    EXPECT_TRUE(w.edtYY2->isHidden());
    EXPECT_TRUE(w.edtJusokuRitsu2->isHidden());
    EXPECT_EQ(QStringToCp932(w.lblRaceNo1->text()), "Ｒ");
    w.chkKaisaiYMDRange->click();
    w.chkRaceNoRange->click();
    w.chkJusokuRitsuRange->click();
    w.chkHaitoRange[4]->click();
    EXPECT_FALSE(w.edtYY2->isHidden());
    EXPECT_FALSE(w.edtDD2->isHidden());
    EXPECT_FALSE(w.edtRaceNo2->isHidden());
    EXPECT_EQ(QStringToCp932(w.lblRaceNo1->text()), "Ｒ～");
    EXPECT_FALSE(w.edtJusokuRitsu2->isHidden());
    EXPECT_FALSE(w.edtHaito2[4]->isHidden());
    EXPECT_TRUE(w.edtHaito2[5]->isHidden());

    // The letter, the minus sign and the point are dropped one by one as they are typed, which
    // leaves 2024.
    QTest::keyClicks(w.edtYY1, "2a0-2.4");
    EXPECT_EQ(w.edtYY1->text(), QStringLiteral("2024"));
    // Eleven digits are typed and the field keeps the first nine.
    QTest::keyClicks(w.edtHaito1[0], "12345678901");
    EXPECT_EQ(w.edtHaito1[0]->text(), QStringLiteral("123456789"));
}

TEST_F(RaceSearchJokenWindow, AllClearKeepsTheRangeBoxesAndTheTrackForm) {
    TfrmRaceSearch w;
    ASSERT_TRUE(w.Opened());
    w.pagRaceSearch->setCurrentWidget(w.tabByJoken);
    w.chkKyoriRange->click();
    w.chkTrackDetail->click();
    w.chkChihoOnlyByJoken->click();
    w.edtKyori1->setText("1600");
    w.edtKyori2->setText("2000");
    w.edtKyosomei->setText(QStringLiteral("abc"));
    w.chkKyosomeiKanzenIcchi->click();
    w.cboJomei->setCurrentIndex(2);
    w.cboTrack->setCurrentIndex(1);
    // The answer is queued before the click, because the confirmation is asked for and answered
    // inside it.
    Ui.Answers.push_back(TMsgResult::Yes);
    w.btnAllClear->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "設定済みの全条件をクリアしますか？");
    EXPECT_TRUE(w.edtKyori1->text().isEmpty());
    EXPECT_TRUE(w.edtKyori2->text().isEmpty());
    EXPECT_TRUE(w.edtKyosomei->text().isEmpty());
    EXPECT_FALSE(w.chkKyosomeiKanzenIcchi->isChecked());
    EXPECT_FALSE(w.chkChihoOnlyByJoken->isChecked());
    EXPECT_EQ(w.cboJomei->currentIndex(), 0);
    // With the NAR-only box cleared, the first course in the list is 札幌 again, so the clear has to
    // refill the list as well as reset its index.
    EXPECT_EQ(QStringToCp932(w.cboJomei->itemText(1)), "札幌");
    EXPECT_EQ(w.cboTrack->currentIndex(), 0);
    EXPECT_FALSE(w.cboBaba->isEnabled());
    // The range box and the detailed track list are about the form of the page, not its
    // conditions, so they survive the clear. The second distance field stays visible but empty.
    EXPECT_TRUE(w.chkKyoriRange->isChecked());
    EXPECT_FALSE(w.edtKyori2->isHidden());
    EXPECT_TRUE(w.chkTrackDetail->isChecked());
    EXPECT_EQ(QStringToCp932(w.cboTrack->itemText(1)), "芝・直線");
}

}  // namespace
