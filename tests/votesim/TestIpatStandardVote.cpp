// The standard IPAT vote pad voting through the simulated services, and its
// window driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "VoteSimTestSupport.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "voting/ClassIpatStandard.h"
#include "voting/FormIpatStandard.h"

namespace {

// A race on 2 June with ten horses, of which number 7, index 6, does not run.
_TohyoYoko Race() {
    _TohyoYoko y;
    y.RaceDate = EncodeDate(2024, 6, 2);
    y.Course = "05";
    y.RaceNo = 11;
    y.Toroku = 10;
    y.Hatsubai = {1, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 10; ++i) y.Shusso[static_cast<size_t>(i)] = i == 6 ? 0 : 1;
    return y;
}

}  // namespace

// Votes with the pad's own logic, P, while the simulator and the card library's fake record what
// reaches them.
class IpatStandardVote : public TVoteSimFixture {
protected:
    IpatStandardVote() {
        SetUmacaLibrary(&Umaca);
        Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
        P.SetTohyoYoko(Race());
    }
    // The fake dies with this fixture, so the global pointer to it is cleared first.
    ~IpatStandardVote() override { SetUmacaLibrary(nullptr); }
    // One 単勝 entry of horse 3 at 500 yen.
    void AddEntry() {
        P.SelectKakeshiki(0);
        P.Grid.SetMark(0, 3, true);
        P.KeyDigit(5);
        // A failed ASSERT leaves only this helper and the test goes on, so later checks may then
        // fail as well.
        ASSERT_EQ(P.Set(), 0);
    }
    // Counts over the whole test. Other IPAT calls, such as balance queries, are left out.
    int IpatCalls() const {
        int n = 0;
        for (const TSimJournalEntry& e : Sim->Journal) n += e.Service == TSimService::Ipat && e.Call == "IPATBet";
        return n;
    }
    TUmacaFake Umaca;
    TIpatStandard P;
};

// A bought entry once stayed in the list after the account dialog, and the
// next press bought it again: every bought entry leaves the list now.
TEST_F(IpatStandardVote, BoughtEntriesLeaveTheListAlsoAfterTheDialog) {
    AddEntry();
    EXPECT_EQ(P.Vote(), 0);
    EXPECT_EQ(IpatCalls(), 1);
    EXPECT_TRUE(P.Entries.empty());
    EXPECT_TRUE(Logged("[IPAT連携投票] 「投票」ボタン"));

    // Without a selected account the next vote has to go through the account hook, which stands in
    // for the dialog and fills the account in.
    Config->SelectedIpat = {};
    int shown = 0;
    IpatUtilityHooks().ShowIpatNinshoCode = [&] {
        ++shown;
        Config->SelectedIpat = {kInetID, kKanyushaNo, kAnshoNo, kParsNo};
        return true;
    };
    AddEntry();
    EXPECT_EQ(P.Vote(), 0);
    EXPECT_EQ(shown, 1);
    // One more than before: the vote that went through the dialog reached the library once.
    EXPECT_EQ(IpatCalls(), 2);
    EXPECT_TRUE(P.Entries.empty());

    // The card account votes through the UMACA library.
    Config->IpatSelectedSlot = 6;
    AddEntry();
    // Taken before the vote, since the entry is gone from the list afterwards.
    const std::string line = TIpatStandard::EntryLine(P.Entries.at(0));
    EXPECT_EQ(P.Vote(), 0);
    ASSERT_EQ(Umaca.Bets.size(), 1u);
    EXPECT_EQ(Umaca.Bets[0], std::string(kCardNo) + ":" + line);
    // Unchanged, so the card vote did not go to the IPAT library as well.
    EXPECT_EQ(IpatCalls(), 2);
    EXPECT_TRUE(P.Entries.empty());
}

TEST_F(IpatStandardVote, PastRacesAndAnEmptyListAreRefused) {
    struct Case {
        // Date values count in days: 3 June plus 0.1 is 02:24 on the day after the race, and 2
        // June plus 23/24 is 23:00 on race day, which is still accepted.
        TDateTime Now;
        bool Entry;
        std::string Box;
    } cases[] = {
        {TDateTime(EncodeDate(2024, 6, 3).Value + 0.1), true, "過去日付（2024/06/02）のレースは投票できません"},
        {TDateTime(EncodeDate(2024, 6, 2).Value + 23.0 / 24), false, "投票する買い目がありません"},
        {TDateTime(EncodeDate(2024, 6, 2).Value + 23.0 / 24), true, ""},
    };
    for (const Case& c : cases) {
        FixedClock.Current = c.Now;
        Ui.Boxes.clear();
        // An entry refused in one case could stay in the list and spoil the next, which expects an
        // empty one.
        P.DeleteAll();
        if (c.Entry) AddEntry();
        // Cleared again so that only boxes shown by Vote are counted.
        Ui.Boxes.clear();
        EXPECT_EQ(P.Vote(), c.Box.empty() ? 0 : TIpatStandard::Stopped) << c.Box;
        if (c.Box.empty()) {
            // Only the service's receipt.
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Caption, "IPAT投票");
        } else {
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, c.Box);
        }
    }
    // Only the last case got as far as the library.
    EXPECT_EQ(IpatCalls(), 1);
}

TEST_F(IpatStandardVote, WindowKeypadMarksListAndVote) {
    TfrmIpatStandard w;
    w.SetTohyoYoko(Race());
    EXPECT_EQ(QStringToCp932(w.lblKakeshikiMei->text()), "単勝");
    EXPECT_FALSE(w.cboHoshiki->isEnabled());
    for (int d : {1, 2, 0}) w.btnKey[static_cast<size_t>(d)]->click();
    EXPECT_EQ(w.txtKingaku->text(), "120");
    w.btnC->click();
    // A zero as the first digit is ignored, so the amount stays empty.
    w.btnKey[0]->click();
    EXPECT_EQ(w.txtKingaku->text(), "");

    // 馬連 流し: the grid has the axis and partner rows, horse 7 greyed.
    w.cboKakeshiki->setCurrentIndex(1);
    w.cboHoshiki->setCurrentIndex(3);
    const TGridCells& g = w.grdMark->Cells();
    // Headings, axis row and partner row; the 11 columns are the row titles and ten horses.
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.ColCount(), 11);
    EXPECT_EQ(g.Text(0, 1), "軸馬番");
    EXPECT_FALSE(g.Cell(7, 1).HasCheck);
    EXPECT_EQ(g.Cell(7, 1).Background, 10066329);
    // The button that marks a whole row is hidden for the axis and offered only for the partners.
    EXPECT_FALSE(w.btnAll[0]->isVisibleTo(&w));
    EXPECT_TRUE(w.btnAll[1]->isVisibleTo(&w));
    w.grdMarkCheckBoxClick(1, 1, true);
    w.grdMarkCheckBoxClick(3, 2, true);
    w.grdMarkCheckBoxClick(5, 2, true);
    w.grdMarkCheckBoxClick(1, 2, true);  // the axis again: unchecked
    EXPECT_FALSE(g.Cell(1, 2).Checked);
    // Axis 1 with partners 3 and 5 gives two bets, 1-3 and 1-5.
    EXPECT_EQ(w.txtYukoBetCount->text(), "2");

    w.btnSet->click();
    EXPECT_EQ(Ui.Boxes.back().Text, "金額を設定して下さい");
    // Keys enter hundreds of yen, so 2 means 200 yen a bet and 400 for the two.
    w.btnKey[2]->click();
    w.btnSet->click();
    const TGridCells& list = w.grdKaime->Cells();
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Text(3, 1), "馬連流し 1-3,5");
    EXPECT_EQ(list.Text(6, 1), "400");
    EXPECT_EQ(w.lblGokeiKingaku->text(), "400");

    // "1行削除" needs a row; "全削除" asks first.
    w.btn1Delete->click();
    EXPECT_EQ(Ui.Boxes.back().Text, "行が選択されていません");
    // Queued beforehand, because the question is answered while the click is still being handled.
    Ui.Answers = {TMsgResult::Yes};
    w.btnAllDelete->click();
    EXPECT_EQ(w.lblGokeiKensu->text(), "0");
    EXPECT_EQ(w.lblGokeiKingaku->text(), "0");

    // A method change clears マルチ and the count.
    w.cboKakeshiki->setCurrentIndex(2);
    w.cboHoshiki->setCurrentIndex(3);
    EXPECT_TRUE(w.chkMulti->isVisibleTo(&w));
    w.grdMarkCheckBoxClick(1, 1, true);
    for (int h : {2, 3, 4}) w.grdMarkCheckBoxClick(h, 2, true);
    w.chkMulti->click();
    // Three partners form 3 pairs, and with マルチ each pair and the axis can finish in 6 orders: 3 ×
    // 6 = 18.
    EXPECT_EQ(w.txtYukoBetCount->text(), "18");
    w.cboHoshiki->setCurrentIndex(4);
    EXPECT_FALSE(w.chkMulti->isChecked());
    EXPECT_EQ(w.txtYukoBetCount->text(), "0");
}
