// The simulated services confirm every vote as a betting service does: one
// box with what was bought in manual operation, only the log line in
// automatic operation, and why when lines were refused. The vote windows
// show the bought state afterwards, so the same press does not buy again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "VoteSimTestSupport.h"
#include "app/ClassConfig.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/FormBakenNavi.h"
#include "votesim/UnitRakutenSimulator.h"
#include "votesim/UnitSimReceipt.h"
#include "votesim/UnitVotingInstall.h"
#include "voting/ClassIpatStandard.h"
#include "voting/ClassPackTohyo.h"
#include "voting/FormPackTohyo.h"
#include "voting/UnitNaviTohyo.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/UnitIPAT.h"

namespace {

// 単勝 3 at 500 yen and 単勝 5 at 100 yen: two lines, 600 yen.
std::string JraPair() { return Tansho(3, 5) + Tansho(5, 1); }
std::string NarTansho(int horse, int units) {
    return MakeRakutenKaimeLine({6, 1, "42", 9, 1, 0, {Mask({horse}), Mask({}), Mask({})}, units, false});
}
std::string NarPair() { return NarTansho(3, 5) + NarTansho(5, 1); }

// The log's form of a box text: one line.
std::string OneLine(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    return text;
}

const char* const kReceipt600 =
    "投票を受け付けました\r\n件数：2件\r\n金額：600円\r\n受付番号：0001\r\n購入限度額残り：99,400円";

}  // namespace

// The services as the program installs them while voting is simulated.
class SimServices : public TAppFixture {
protected:
    SimServices() {
        Config->VotingSimulator = true;
        SetUiServices(&User);
        InstallIpatAccessWindow();
        InstallBrowseWindow();
    }
    ~SimServices() override {
        IpatWindowFactories() = {};
        SetUiServices(&Ui);
    }
    // A fresh simulated account set for each case.
    std::unique_ptr<TVotingServiceSet> FreshServices() {
        std::filesystem::remove(TVoteSimulator::FileNameIn(Config->AppDir));
        return std::make_unique<TVotingServiceSet>(true, Config->AppDir);
    }
    int32_t Vote(TSimService service, int32_t autoFlag, int32_t& bought) {
        int32_t count = 0, third = 0, limit = 0;
        std::string flags;
        switch (service) {
            case TSimService::Ipat:
                return IpatLibrary().IPATBet(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, JraPair(), autoFlag,
                                             bought, count, third, limit, flags);
            case TSimService::Umaca:
                return UmacaLibrary().UMACABet(nullptr, kCardNo, kBirthday, kCardPin, JraPair(), autoFlag, bought,
                                               count, limit, flags);
            case TSimService::Rakuten:
                RakutenService().Login("rakuid01", "rakupass");
                return RakutenService().Vote("1234", NarPair(), autoFlag, bought, count, limit, flags);
        }
        return -1;
    }
    TVotingUserUi User;
};

TEST_F(SimServices, AManualVoteShowsItsReceiptAnAutomaticOneOnlyLogsIt) {
    struct Case {
        const char* Name;
        TSimService Service;
        int32_t AutoFlag;
        const char* Caption;
    } cases[] = {
        {"IPAT manual", TSimService::Ipat, 0, "IPAT投票（模擬投票）"},
        {"IPAT automatic", TSimService::Ipat, 1, "IPAT投票（模擬投票）"},
        {"UMACA manual", TSimService::Umaca, 0, "ＵＭＡＣＡ投票（模擬投票）"},
        {"UMACA automatic", TSimService::Umaca, 1, "ＵＭＡＣＡ投票（模擬投票）"},
        {"Rakuten manual", TSimService::Rakuten, 0, "楽天投票（模擬投票）"},
        {"Rakuten automatic", TSimService::Rakuten, 1, "楽天投票（模擬投票）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto services = FreshServices();
        User.Boxes.clear();
        Log->Lines.clear();
        int32_t bought = 0;
        ASSERT_EQ(Vote(c.Service, c.AutoFlag, bought), 0);
        EXPECT_EQ(bought, 600);
        if (c.AutoFlag == 0) {
            ASSERT_EQ(User.Boxes.size(), 1u);
            EXPECT_EQ(User.Boxes[0].Text, kReceipt600);
            EXPECT_EQ(User.Boxes[0].Caption, c.Caption);
            EXPECT_EQ(User.Boxes[0].Icon, TMsgIcon::Information);
        } else {
            EXPECT_TRUE(User.Boxes.empty());
        }
        EXPECT_TRUE(Logged("[" + std::string(c.Caption) + "] " + OneLine(kReceipt600)));
    }
}

TEST_F(SimServices, ARefusedVoteSaysWhy) {
    struct Case {
        const char* Name;
        std::function<void(TVotingServiceSet&)> Setup;
        TSimService Service;
        int32_t Code;
        std::string Box;
    } cases[] = {
        {"IPAT, the limit reached after the first line",
         [](TVotingServiceSet& s) { s.Simulator()->Account(TSimService::Ipat).Gendogaku = 550; }, TSimService::Ipat,
         ipatStepTohyo + ipatLimitOver,
         "投票を受け付けました\r\n件数：1件（送信 2件）\r\n金額：500円\r\n受付番号：0001\r\n購入限度額残り：50円\r\n"
         "受け付けられなかった買い目：1件\r\n処理：投票\r\n理由：購入限度額を超過しました。購入限度額をご確認下さい。"},
        {"IPAT, nothing within the limit",
         [](TVotingServiceSet& s) { s.Simulator()->Account(TSimService::Ipat).Gendogaku = 50; }, TSimService::Ipat,
         ipatStepTohyo + ipatLimitOver,
         "投票が正常に終わりませんでした\r\nエラーコード：-15803\r\n処理：投票\r\n"
         "理由：購入限度額を超過しました。購入限度額をご確認下さい。"},
        {"IPAT, no more bets today",
         [](TVotingServiceSet& s) { s.Simulator()->Account(TSimService::Ipat).KonyuKanouKensu = 0; },
         TSimService::Ipat, ipatStepTohyo + ipatBetCountOver,
         "投票が正常に終わりませんでした\r\nエラーコード：-15804\r\n処理：投票\r\n"
         "理由：投票ベット数の上限を超過しました。残ベット数をご確認下さい。"},
        {"Rakuten, the limit", [](TVotingServiceSet& s) { s.Simulator()->Account(TSimService::Rakuten).Gendogaku = 0; },
         TSimService::Rakuten, ipatLimitOver,
         "投票が正常に終わりませんでした\r\nエラーコード：-803\r\n理由：購入限度額を超過しました。購入限度額をご確認下さい。"},
        {"Rakuten, the session lost", [](TVotingServiceSet& s) { s.Rakuten()->ScriptLogin(-111); },
         TSimService::Rakuten, TRakutenSimulator::NotLoggedIn,
         "投票が正常に終わりませんでした\r\nエラーコード：-105\r\n理由：ログインしていません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto services = FreshServices();
        c.Setup(*services);
        User.Boxes.clear();
        int32_t bought = 0;
        EXPECT_EQ(Vote(c.Service, 0, bought), c.Code);
        ASSERT_EQ(User.Boxes.size(), 1u);
        EXPECT_EQ(User.Boxes[0].Text, c.Box);
        EXPECT_EQ(User.Boxes[0].Icon, TMsgIcon::Warning);
    }

    // UMACA: the library's own failure box says why, and it stays the only one.
    auto services = FreshServices();
    services->Simulator()->Account(TSimService::Umaca).Gendogaku = 50;
    User.Boxes.clear();
    int32_t bought = 0;
    const int32_t code = Vote(TSimService::Umaca, 0, bought);
    EXPECT_EQ(SplitIpatCode(code).Reason, 803);
    ASSERT_EQ(User.Boxes.size(), 1u);
    EXPECT_EQ(User.Boxes[0].Text.rfind("通常投票が正常に終わりませんでした。\r\nエラーコード：" + std::to_string(code) + "\r\n", 0),
              0u);
    EXPECT_NE(User.Boxes[0].Text.find("理由：購入限度額を超過しました。"), std::string::npos);
}

// ---- the vote paths of the program --------------------------------------

namespace {

_TohyoYoko Race() {
    _TohyoYoko y;
    y.RaceDate = EncodeDate(2024, 6, 2);
    y.Course = "05";
    y.RaceNo = 11;
    y.Toroku = 10;
    y.Hatsubai = {1, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 10; ++i) y.Shusso[static_cast<size_t>(i)] = 1;
    return y;
}

// A selected row of the navigation: 単勝 of one horse unless told.
void AddNaviRow(TBakenNavi& navi, int horse, const std::string& stake, int kakeshiki = 1, int horse2 = 0) {
    TNaviRow r;
    r[NcNo] = std::to_string(navi.Rows.size() + 1);
    r[NcSelect] = "1";
    r[NcKakeshiki] = BetTypeName(kakeshiki);
    const auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    r[NcKaime] = horse2 == 0 ? two(horse) : two(horse) + "-" + two(horse2);
    r[NcKingaku] = stake;
    r[NcKakeshikiNo] = std::to_string(kakeshiki);
    r[NcUma1] = std::to_string(horse);
    r[NcUma2] = std::to_string(horse2);
    r[NcUma3] = "0";
    navi.Rows.push_back(r);
    navi.RowOdds.push_back(0);
    ++navi.SelectedCount;
    navi.Totals.KonyuKingaku = "600";
}

int32_t NaviVote(TBakenNavi& navi) {
    bool focus = false;
    int32_t row = -1;
    return navi.Tohyo([](bool) {}, focus, row);
}

// One ticked 馬単 1着流し line (2 points) of 06/02 Tokyo race 11.
void AddUmatan(TPackTohyo& p, int axis, const char* tanka) {
    ASSERT_EQ(p.AddKaime(true, "20240602", "05", {Mask({axis}), Mask({5, 6}), Mask({})}, 11, 6, 3, 2, 0, false), 0);
    ASSERT_TRUE(p.SetTanka(static_cast<int>(p.Lines.size()) - 1, tanka));
}

}  // namespace

class VoteConfirmation : public TVoteSimFixture {
protected:
    VoteConfirmation() { InstallNaviTohyo(); }
    ~VoteConfirmation() override { RemoveNaviTohyo(); }
    int IpatCalls() const {
        int n = 0;
        for (const TSimJournalEntry& e : Sim->Journal) n += e.Call == "IPATBet";
        return n;
    }
};

TEST_F(VoteConfirmation, EveryVotePathShowsWhatItBought) {
    struct Case {
        const char* Name;
        std::function<int32_t()> Vote;
        std::string Box;
    } cases[] = {
        {"box, formation and wheel list",
         [] {
             TPackTohyo p;
             AddUmatan(p, 2, "300");
             return p.Vote();
         },
         "投票を受け付けました\r\n件数：1件\r\n金額：600円\r\n受付番号：0001\r\n購入限度額残り：99,400円"},
        {"navigation",
         [] {
             TBakenNavi navi;
             navi.RaceInfo = {EncodeDate(2024, 6, 2), "05", 11, "1", 0};
             AddNaviRow(navi, 3, "500");
             AddNaviRow(navi, 5, "100");
             return NaviVote(navi);
         },
         "投票を受け付けました\r\n件数：2件\r\n金額：600円\r\n受付番号：0002\r\n購入限度額残り：98,800円"},
        {"IPAT vote pad",
         [] {
             TIpatStandard pad;
             pad.SetTohyoYoko(Race());
             pad.SelectKakeshiki(0);
             pad.Grid.SetMark(0, 3, true);
             pad.KeyDigit(6);
             pad.Set();
             return pad.Vote();
         },
         "投票を受け付けました\r\n件数：1件\r\n金額：600円\r\n受付番号：0003\r\n購入限度額残り：98,200円"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.Boxes.clear();
        EXPECT_EQ(c.Vote(), 0);
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, c.Box);
        EXPECT_EQ(Ui.Boxes[0].Caption, "IPAT投票");
    }
    EXPECT_EQ(IpatCalls(), 3);
}

TEST_F(VoteConfirmation, TheVoteListShowsTheBoughtLinesAndTheBookedPurchase) {
    TfrmPackTohyo f;
    ASSERT_EQ(f.AddKaime(true, "20240602", "05", {Mask({2}), Mask({5, 6}), Mask({})}, 11, 6, 3, 2, 300, false), 0);
    ASSERT_EQ(f.AddKaime(true, "20240602", "05", {Mask({3}), Mask({5, 6}), Mask({})}, 11, 6, 3, 2, 400, false), 0);
    // Today's figures, as 投票口座残高取得 books them.
    f.btnZandaka->click();
    EXPECT_EQ(QStringToCp932(f.lblKonyu->text()), "0");

    // The second line is refused.
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Accept, {0}, 0});
    Ui.Boxes.clear();
    f.btnTohyo->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("金額：600円"), std::string::npos);
    const TGridCells& g = f.grdList->Cells();
    EXPECT_FALSE(g.Cell(PackColSelect, 1).Checked);
    EXPECT_TRUE(f.Pack.Lines[0].Bought);
    EXPECT_EQ(g.Cell(PackColKaime, 1).Background, TfrmPackTohyo::BoughtColor);
    EXPECT_TRUE(g.Cell(PackColSelect, 2).Checked);
    EXPECT_EQ(g.Cell(PackColKaime, 2).Background, clDefault);
    EXPECT_EQ(QStringToCp932(f.lblTotal->text()), "800");
    EXPECT_EQ(QStringToCp932(f.lblKonyu->text()), "600");
    EXPECT_EQ(QStringToCp932(f.lblGendogaku->text()), FormatThousands(Sim->Account(TSimService::Ipat).Gendogaku));

    // The same press sends only what is left, then nothing.
    f.btnTohyo->click();
    EXPECT_EQ(IpatCalls(), 2);
    EXPECT_EQ(Sim->Journal.back().Lines, 1);
    EXPECT_EQ(QStringToCp932(f.lblKonyu->text()), "1,400");
    EXPECT_EQ(QStringToCp932(f.lblTotal->text()), "0");
    Ui.Boxes.clear();
    f.btnTohyo->click();
    EXPECT_EQ(IpatCalls(), 2);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "投票する買い目がありません");

    // A bought line can be ticked again (the vote asks before it buys it once more).
    f.show();
    QApplication::processEvents();
    Ui.Boxes.clear();
    QTest::mouseClick(f.grdList->viewport(), Qt::LeftButton, {}, f.grdList->CheckBoxRect(PackColSelect, 1).center());
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(f.Pack.Lines[0].Selected);
    EXPECT_EQ(QStringToCp932(f.lblTotal->text()), "600");
}

// A purchase shows in the account panel of the box list at once, in the
// figures the navigation's panel shows (the day's figures started by a
// balance inquiry, as the service books them).
TEST_F(VoteConfirmation, TheAccountPanelShowsAPurchaseAtOnceInTheBoxListAsInTheNavigation) {
    using TPanel = std::vector<std::string>;  // 開始残高, 本日投資額, 本日払戻額, 購入限度額, caption
    TfrmPackTohyo box;
    ASSERT_EQ(box.AddKaime(true, "20240602", "05", {Mask({2}), Mask({5, 6}), Mask({})}, 11, 6, 3, 2, 300, false), 0);
    TfrmBakenNavi navi;
    navi.Navi().RaceInfo = {EncodeDate(2024, 6, 2), "05", 11, "1", 0};
    AddNaviRow(navi.Navi(), 3, "500");
    AddNaviRow(navi.Navi(), 5, "100");
    const auto text = [](const auto* w) { return QStringToCp932(w->text()); };
    struct Case {
        const char* Name;
        std::function<void()> Inquire, Vote;
        std::function<TPanel()> Panel;
    } cases[] = {
        {"box, formation and wheel list", [&] { box.btnZandaka->click(); }, [&] { box.btnTohyo->click(); },
         [&] {
             return TPanel{text(box.lblKaishi), text(box.lblKonyu), text(box.lblHaraimodoshi),
                           text(box.lblGendogaku), QStringToCp932(box.grpZandaka->title())};
         }},
        {"navigation", [&] { navi.btnGetPatZandaka->click(); }, [&] { navi.btnTohyo->click(); },
         [&] {
             return TPanel{text(navi.txtPatKaishiKingaku), text(navi.txtPatKonyuKingaku),
                           text(navi.txtPatHaraimodoshiKingaku), text(navi.txtPatKonyuGendogaku),
                           QStringToCp932(navi.grpPatInfo->title())};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Inquire();
        const int32_t before = Sim->Account(TSimService::Ipat).Konyu;
        c.Vote();
        const TSimAccount& a = Sim->Account(TSimService::Ipat);
        ASSERT_EQ(a.Konyu, before + 600);
        EXPECT_EQ(c.Panel(), (TPanel{"100,000", FormatThousands(a.Konyu), "0", FormatThousands(a.Gendogaku),
                                     "投票口座情報 (06/01 10:00)"}));
    }
}

// A second press buys only what the user ticks anew: the navigation unticks
// every row a vote bought (also rows merged into one line) and keeps them
// unticked when it extracts again.
TEST_F(VoteConfirmation, TheNavigationBuysNothingTwice) {
    TBakenNavi navi;
    navi.RaceInfo = {EncodeDate(2024, 6, 2), "05", 11, "1", 0};
    AddNaviRow(navi, 1, "100", 4, 2);  // 馬連 1-2 and 1-3: one line
    AddNaviRow(navi, 1, "100", 4, 3);
    AddNaviRow(navi, 5, "100");       // refused
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Accept, {0}, 0});
    EXPECT_EQ(NaviVote(navi), ipatStepTohyo + ipatNotAccepted);
    ASSERT_EQ(IpatCalls(), 1);
    EXPECT_EQ(Sim->Journal.back().Lines, 2);
    const TNaviVoted voted[] = {TNaviVoted::Bought, TNaviVoted::Bought, TNaviVoted::No};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(navi.RowVoted(i), voted[i]) << i;
        EXPECT_EQ(navi.Rows[i][NcSelect], voted[i] == TNaviVoted::Bought ? "0" : "1") << i;
    }

    EXPECT_EQ(NaviVote(navi), 0);
    ASSERT_EQ(IpatCalls(), 2);
    EXPECT_EQ(Sim->Journal.back().Lines, 1);
    EXPECT_EQ(navi.RowVoted(2), TNaviVoted::Bought);

    // The totals (left from before, with no race card to count them again)
    // still count rows: nothing is ticked, nothing is sent.
    Ui.Boxes.clear();
    EXPECT_EQ(NaviVote(navi), -900);
    EXPECT_EQ(IpatCalls(), 2);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "投票する買い目がありません");

    // A row ticked again by hand is bought again once the user says so.
    navi.Rows[0][NcSelect] = "1";
    Ui.Answers = {TMsgResult::Yes};
    EXPECT_EQ(NaviVote(navi), 0);
    EXPECT_EQ(IpatCalls(), 3);
}

// A line a vote bought and the user ticked again goes again only after a
// question that names it, No preselected: No sends nothing, Yes buys it
// once more. The box list and the navigation ask alike.
TEST_F(VoteConfirmation, ABoughtLineTickedAgainIsNamedAndAskedAboutBeforeItIsBoughtAgain) {
    TPackTohyo pack;
    TBakenNavi navi;
    struct Case {
        const char* Name;
        std::function<void()> Fill;       // two tickets, the first named Kaime
        std::function<void()> TickFirst;  // as the user's click does
        std::function<int32_t()> Vote;
        std::function<bool()> FirstTicked;
        const char* Kaime;
    } cases[] = {
        {"box, formation and wheel list",
         [&] {
             AddUmatan(pack, 2, "100");
             AddUmatan(pack, 3, "100");
         },
         [&] { pack.SetSelected(0, true); }, [&] { return pack.Vote(); },
         [&] { return pack.Lines.at(0).Selected; }, "馬単 1着流し 2-5,6"},
        {"navigation",
         [&] {
             navi.RaceInfo = {EncodeDate(2024, 6, 2), "05", 11, "1", 0};
             AddNaviRow(navi, 1, "100", 4, 2);
             AddNaviRow(navi, 5, "100");
         },
         [&] { navi.Rows.at(0)[NcSelect] = "1"; }, [&] { return NaviVote(navi); },
         [&] { return navi.Rows.at(0)[NcSelect] == "1"; }, "馬連 01-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Fill();
        Ui.Boxes.clear();
        ASSERT_EQ(c.Vote(), 0);
        ASSERT_FALSE(c.FirstTicked());
        c.TickFirst();
        const int calls = IpatCalls();
        const int32_t receipts = Sim->Account(TSimService::Ipat).ReceiptNo;

        Ui.Boxes.clear();
        EXPECT_NE(c.Vote(), 0);
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, std::string("この画面で投票済みの買い目が含まれています。\r\n\r\n") + c.Kaime +
                                        "\r\n\r\nもう一度投票すると、同じ買い目を重ねて購入します。\r\n"
                                        "このまま投票しますか？");
        EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::YesNo);
        EXPECT_EQ(Ui.Boxes[0].Answer, TMsgResult::No);  // preselected
        EXPECT_EQ(IpatCalls(), calls);
        EXPECT_TRUE(c.FirstTicked());

        Ui.Boxes.clear();
        Ui.Answers = {TMsgResult::Yes};
        EXPECT_EQ(c.Vote(), 0);
        EXPECT_EQ(IpatCalls(), calls + 1);
        EXPECT_EQ(Sim->Account(TSimService::Ipat).ReceiptNo, receipts + 1);
        EXPECT_FALSE(c.FirstTicked());
    }

    // A long list names the first ten and counts the rest.
    std::vector<std::string> many;
    for (int i = 1; i <= 12; ++i) many.push_back("単勝 " + std::to_string(i));
    const std::string text = ResendBoughtText(many);
    EXPECT_NE(text.find("\r\n単勝 10\r\nほか2件\r\n"), std::string::npos);
    EXPECT_EQ(text.find("単勝 11"), std::string::npos);
}

// Every vote window refuses a press with nothing to send in the same words.
TEST_F(VoteConfirmation, NothingToVoteIsToldAlikeByEveryVoteWindow) {
    struct Case {
        const char* Name;
        std::function<int32_t()> Vote;
    } cases[] = {
        {"box list, its line unticked",
         [] {
             TPackTohyo p;
             AddUmatan(p, 2, "100");
             p.SetSelected(0, false);
             return p.Vote();
         }},
        {"box list, empty", [] { return TPackTohyo().Vote(); }},
        {"navigation, its rows unticked (as the totals leave it)",
         [] {
             TBakenNavi navi;
             navi.RaceInfo = {EncodeDate(2024, 6, 2), "05", 11, "1", 0};
             AddNaviRow(navi, 3, "300");
             navi.Rows[0][NcSelect] = "0";
             navi.SelectedCount = 0;
             navi.Totals.KonyuKingaku = "0";
             return NaviVote(navi);
         }},
        {"navigation, no candidates",
         [] {
             TBakenNavi navi;
             navi.RaceInfo = {EncodeDate(2024, 6, 2), "05", 11, "1", 0};
             return NaviVote(navi);
         }},
        {"IPAT vote pad, no entry",
         [] {
             TIpatStandard pad;
             pad.SetTohyoYoko(Race());
             return pad.Vote();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.Boxes.clear();
        EXPECT_NE(c.Vote(), 0);
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, "投票する買い目がありません");
    }
    EXPECT_EQ(IpatCalls(), 0);
}

// After a lost reply the lines stay, marked as of unknown outcome, and every
// vote window asks before it sends them again: No sends nothing, Yes sends
// them once more.
TEST_F(VoteConfirmation, LinesOfAnUnknownOutcomeAreAskedAboutBeforeTheyGoAgain) {
    TPackTohyo pack;
    TIpatStandard pad;
    TBakenNavi navi;
    struct Case {
        const char* Name;
        std::function<void()> Fill;  // one ticket of 300 yen
        std::function<int32_t()> Vote;
        std::function<bool()> Unknown;  // still there, marked and to be sent
    } cases[] = {
        {"box, formation and wheel list", [&] { AddUmatan(pack, 2, "100"); }, [&] { return pack.Vote(); },
         [&] { return pack.Lines.at(0).Unknown && pack.Lines.at(0).Selected && !pack.Lines.at(0).Bought; }},
        {"IPAT vote pad",
         [&] {
             pad.SetTohyoYoko(Race());
             pad.SelectKakeshiki(0);
             pad.Grid.SetMark(0, 3, true);
             pad.KeyDigit(3);
             ASSERT_EQ(pad.Set(), 0);
         },
         [&] { return pad.Vote(); }, [&] { return pad.Entries.size() == 1 && pad.Entries[0].Unknown; }},
        {"navigation",
         [&] {
             navi.RaceInfo = {EncodeDate(2024, 6, 2), "05", 11, "1", 0};
             AddNaviRow(navi, 3, "300");
         },
         [&] { return NaviVote(navi); },
         [&] { return navi.RowVoted(0) == TNaviVoted::Unknown && navi.Rows.at(0)[NcSelect] == "1"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Fill();
        const int32_t receipts = Sim->Account(TSimService::Ipat).ReceiptNo;
        Sim->Script(TSimService::Ipat, {TSimScript::TKind::LoseReply});
        EXPECT_EQ(SplitIpatCode(c.Vote()).Reason, 899);
        EXPECT_TRUE(c.Unknown());
        const int calls = IpatCalls();

        Ui.Boxes.clear();
        Ui.Answers = {TMsgResult::No};
        EXPECT_NE(c.Vote(), 0);
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, ResendUnknownText);
        EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::YesNo);
        EXPECT_EQ(IpatCalls(), calls);
        EXPECT_TRUE(c.Unknown());

        Ui.Answers = {TMsgResult::Yes};
        EXPECT_EQ(c.Vote(), 0);
        EXPECT_EQ(IpatCalls(), calls + 1);
        EXPECT_FALSE(c.Unknown());  // bought now
        // Booked by the lost reply and by the second send.
        EXPECT_EQ(Sim->Account(TSimService::Ipat).ReceiptNo - receipts, 2);
    }
}

TEST_F(VoteConfirmation, ThePadKeepsOnlyTheEntriesNotBought) {
    TIpatStandard pad;
    pad.SetTohyoYoko(Race());
    pad.SelectKakeshiki(0);
    for (int horse : {1, 2, 3}) {
        pad.Grid.Layout(1, 0);
        pad.Grid.SetMark(0, horse, true);
        pad.KeyDigit(horse);
        ASSERT_EQ(pad.Set(), 0);
    }
    // The library takes the first and the third line only.
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Accept, {0, 2}, 0});
    EXPECT_EQ(pad.Vote(), ipatStepTohyo + ipatNotAccepted);
    ASSERT_EQ(pad.Entries.size(), 1u);
    EXPECT_EQ(pad.Entries[0].Units, 2);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("件数：2件（送信 3件）\r\n金額：400円"), std::string::npos);

    // A send that fails before anything is bought keeps the list as it was.
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Raise});
    EXPECT_EQ(pad.Vote(), -999);
    EXPECT_EQ(pad.Entries.size(), 1u);
}
