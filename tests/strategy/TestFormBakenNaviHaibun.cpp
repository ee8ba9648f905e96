// The navigation window's stake panel, vote button and account panel.
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <string>
#include <vector>

#include "BakenNaviTestSupport.h"
#include "app/UnitVotingServices.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "strategy/FormBakenNavi.h"

namespace {

// Drives the stake panel, the vote button and the account panel of the navigation window, with
// lambdas in NaviTohyoHooks taking the place of the voting service. The fixture builds the five
// combinations first; a test then opens the window, runs ExecNavi, allocates stakes and presses
// the vote button. The Vote hook receives the ticked bets and reports for each one whether it was
// bought, and the window carries that back into its rows. Config holds both the allocation
// settings and the account figures shown.
class FormBakenNaviHaibun : public BakenNavi {
protected:
    FormBakenNaviHaibun() {
        MarkUmaren();
        // EXPECT is used because the fatal ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(R().MakeCheckKaime(4, 0), 5);
    }
    // The hooks are shared by the whole program and hold references to a test's local variables,
    // so they must be emptied before the next test runs.
    ~FormBakenNaviHaibun() override { NaviTohyoHooks() = {}; }
    TfrmBakenNavi* Open() {
        auto* form = new TfrmBakenNavi;
        Area.addSubWindow(form)->show();
        return form;
    }
    static std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }
    QMdiArea Area;
};

TEST_F(FormBakenNaviHaibun, OpensWithTheDefaultMethodAndEnablesByTheRunsFlags) {
    Config->NaviDefaultHaibunTekiyo = true;
    Config->NaviDefaultHaibunType = HaibunHaraimodoshi;
    Config->NaviDefaultHaibunTotalKingaku = 1000;
    Config->NaviHaibunType = HaibunKinto;
    // With the default method switched on, this last used method and its 500 must not show: the
    // unit box opens empty and the total box with 1000.
    Config->NaviHaibunTanka = 500;
    TfrmBakenNavi* form = Open();
    EXPECT_TRUE(form->radHaibunHaraimodoshi->isChecked());
    EXPECT_EQ(Text(form->edtHaibunTotalKingaku), "1000");
    EXPECT_EQ(Text(form->edtHaibunTanka), "");
    EXPECT_FALSE(form->edtHaibunTanka->isEnabled());
    ASSERT_EQ(form->ExecNavi(1, 1, 0, Kind("VMRJRA")), 0);  // no odds
    EXPECT_FALSE(form->btnHaibun->isEnabled());
    EXPECT_FALSE(form->edtHaibunTotalKingaku->isEnabled());
    // Allocation by payout needs odds, which this run lacks, so its button was off. Changing the
    // method by a real click turns the button on again and empties the total box.
    form->radHaibunTekichuRitsu->click();
    EXPECT_TRUE(form->btnHaibun->isEnabled());
    EXPECT_EQ(Text(form->edtHaibunTotalKingaku), "");
    EXPECT_TRUE(form->edtHaibunTanka->isEnabled());
}

TEST_F(FormBakenNaviHaibun, AllocatesShowsAndKeepsTheMethodAtClose) {
    Config->NaviHaibunTekichuRitsuKubun = 2;
    TfrmBakenNavi* form = Open();
    ASSERT_EQ(form->ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    form->radHaibunKinto->click();
    form->edtHaibunTanka->setText("250");
    form->btnHaibunClick();
    // The typed 250 is allotted as 300, and five rows of 300 make the total of 1500.
    EXPECT_EQ(form->grdNavi->Cells().Text(NcKingaku, 1), "300");
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "1500");
    form->btnCloseClick();
    EXPECT_EQ(Config->NaviHaibunType, HaibunKinto);
    // Closing keeps the unit stake as typed, 250, and not the allotted 300. No total was typed, so
    // 0 is kept.
    EXPECT_EQ(Config->NaviHaibunTanka, 250);
    EXPECT_EQ(Config->NaviHaibunTotalKingaku, 0);
}

TEST_F(FormBakenNaviHaibun, VoteDisablesAndRefusesClosingUntilItReturns) {
    Config->IpatLatestKaishiKingaku = 123456;
    Config->IpatLatestKonyuKanouKensu = 1000;
    Config->IpatLatestUpdateTime = "2024/06/01 09:30:00";
    TfrmBakenNavi* form = Open();
    ASSERT_EQ(form->ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    EXPECT_EQ(Text(form->txtPatKaishiKingaku), "123,456");
    EXPECT_EQ(Text(form->txtPatKonyuKanouKensu), "1,000");
    EXPECT_EQ(QStringToCp932(form->grpPatInfo->title()), "投票口座情報 (2024/06/01 09:30:00)");

    form->edtHaibunTanka->setText("100");
    form->btnHaibunClick();
    NaviTohyoHooks().EnsureAccount = [] { return true; };
    bool duringDisabled = false, closeRefused = false;
    // The hook runs inside btnTohyoClick, the one moment when the disabled state can be seen. The
    // results go into local flags to be checked after the press.
    NaviTohyoHooks().Vote = [&](const TNaviVoteRequest& r, std::vector<TNaviVoted>&) -> int32_t {
        duringDisabled = !form->grdNavi->isEnabled() && !form->btnTohyo->isEnabled() && !form->btnClose->isEnabled();
        // QWidget::close returns false when the window ignores the close event.
        closeRefused = !form->close();
        EXPECT_EQ(r.Bets.size(), 5u);
        // The account figure changes during the vote, so the 500 checked below shows that the
        // panel is read again after the hook returns.
        Config->IpatLatestKonyuKingaku = 500;
        return 0;
    };
    form->btnTohyoClick();
    EXPECT_TRUE(duringDisabled);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(form->grdNavi->isEnabled());
    EXPECT_TRUE(form->btnClose->isEnabled());
    EXPECT_EQ(Text(form->txtPatKonyuKingaku), "500");  // AutoZandakaKanri
}

// Rows a vote bought stay unticked and grey whatever ticks the rows anew
// (an extraction, an erase mark taken back, another set, a second run), so a
// second press buys only what is still to buy.
TEST_F(FormBakenNaviHaibun, RowsAVoteBoughtStayUntickedWhenTheRowsAreTickedAnew) {
    TfrmBakenNavi* form = Open();
    form->AddKitaichiGridRow(4, 0, 5, 80);
    form->AddKitaichiGridRow(5, 0, 5, 80);  // ワイド: other tickets, none bought
    ASSERT_EQ(form->ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    form->radHaibunKinto->click();
    form->edtHaibunTanka->setText("100");
    form->btnHaibunClick();
    // The service buys 馬連 01-02 and 01-04 of the first press.
    std::vector<std::string> sent;
    NaviTohyoHooks().EnsureAccount = [] { return true; };
    NaviTohyoHooks().Vote = [&](const TNaviVoteRequest& r, std::vector<TNaviVoted>& voted) -> int32_t {
        // An empty list marks the first press, so this has to be read before the list is cleared.
        const bool first = sent.empty();
        sent.clear();
        // The answers match Bets by index, so the list gets the same size, with each entry
        // starting as not bought.
        voted.assign(r.Bets.size(), TNaviVoted::No);
        for (size_t i = 0; i < r.Bets.size(); ++i) {
            const TNaviBet& b = r.Bets[i];
            sent.push_back(std::to_string(b.Uma1) + "-" + std::to_string(b.Uma2));
            if (first && b.Uma1 == 1 && (b.Uma2 == 2 || b.Uma2 == 4)) voted[i] = TNaviVoted::Bought;
        }
        return 0;
    };
    form->btnTohyoClick();
    ASSERT_EQ(sent, (std::vector<std::string>{"1-2", "1-3", "1-4", "2-3", "2-4"}));

    const TGridCells& n = form->grdNavi->Cells();
    const auto ticked = [&] {
        std::vector<std::string> out;
        for (int row = 1; row < n.RowCount(); ++row)
            if (n.Cell(NcSelect, row).Checked) out.push_back(n.Text(NcKaime, row));
        return out;
    };
    const auto greyed = [&] {
        std::vector<std::string> out;
        for (int row = 1; row < n.RowCount(); ++row)
            if (n.Cell(NcKaime, row).Background == TohyoBoughtColor) out.push_back(n.Text(NcKaime, row));
        return out;
    };
    const std::vector<std::string> toBuy{"01-03", "02-03", "02-04"}, bought{"01-02", "01-04"};
    // The steps run in this order on one window and their effects add up. The empty first step
    // checks the rows just as the vote left them.
    const struct {
        const char* Name;
        std::function<void()> Step;
    } steps[] = {
        {"the vote", [] {}},
        {"an extraction", [&] { form->btnKaimeChushutsuClick(); }},
        {"an erase mark set and taken back",
         [&] {
             // Runner 4 is in 01-04, which was bought, and in 02-04, which was not. Taking the
             // mark back may tick only 02-04 again.
             form->grdCheckCheckBoxClick(4, true);
             form->grdCheckCheckBoxClick(4, false);
         }},
        {"the other set and back",
         [&] {
             form->btnSubTohyoClick(2);
             form->btnSubTohyoClick(1);
         }},
        {"a second run",
         [&] {
             // A failing ASSERT in a lambda leaves only the lambda, so the checks after the step
             // still run.
             ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
             ASSERT_EQ(form->ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Step();
        EXPECT_EQ(ticked(), toBuy);
        EXPECT_EQ(greyed(), bought);
        EXPECT_EQ(form->Navi().SelectedCount, 3);
    }

    // The second press sends the three rows still to buy and nothing bought.
    form->edtHaibunTanka->setText("100");
    form->btnHaibunClick();
    // Earlier messages are dropped so that the empty list below speaks for the second press alone.
    Ui.Boxes.clear();
    form->btnTohyoClick();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(sent, (std::vector<std::string>{"1-3", "2-3", "2-4"}));
}

}  // namespace
