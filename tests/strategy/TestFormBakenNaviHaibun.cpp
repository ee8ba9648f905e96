// The navigation window's stake panel, vote button and account panel.
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

#include "BakenNaviTestSupport.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "strategy/FormBakenNavi.h"

namespace {

class FormBakenNaviHaibun : public BakenNavi {
protected:
    FormBakenNaviHaibun() {
        MarkUmaren();
        EXPECT_EQ(R().MakeCheckKaime(4, 0), 5);
    }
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
    Config->NaviHaibunTanka = 500;
    TfrmBakenNavi* form = Open();
    EXPECT_TRUE(form->radHaibunHaraimodoshi->isChecked());
    EXPECT_EQ(Text(form->edtHaibunTotalKingaku), "1000");
    EXPECT_EQ(Text(form->edtHaibunTanka), "");
    EXPECT_FALSE(form->edtHaibunTanka->isEnabled());
    ASSERT_EQ(form->ExecNavi(1, 1, 0, Kind("VMRJRA")), 0);  // no odds
    EXPECT_FALSE(form->btnHaibun->isEnabled());
    EXPECT_FALSE(form->edtHaibunTotalKingaku->isEnabled());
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
    EXPECT_EQ(form->grdNavi->Cells().Text(NcKingaku, 1), "300");
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "1500");
    form->btnCloseClick();
    EXPECT_EQ(Config->NaviHaibunType, HaibunKinto);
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
    NaviTohyoHooks().Vote = [&](const TNaviVoteRequest& r, std::vector<TNaviVoted>&) -> int32_t {
        duringDisabled = !form->grdNavi->isEnabled() && !form->btnTohyo->isEnabled() && !form->btnClose->isEnabled();
        closeRefused = !form->close();
        EXPECT_EQ(r.Bets.size(), 5u);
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

}  // namespace
