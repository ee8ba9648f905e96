// The voting-library calls against the simulated IPAT library: the account
// dialog, the balance bookkeeping after a purchase, the log texts, the busy
// guard and the credentials.
#include <gtest/gtest.h>

#include <functional>

#include "VoteSimTestSupport.h"
#include "app/ClassConfig.h"
#include "webvote/UnitIpatFunction.h"

namespace {

// A user interface whose pumping delivers one queued event, as the event
// loop delivers a click that waited during a library's modal loop.
class TPumpingUi : public TScriptedUi {
public:
    std::function<void()> Pending;
    // Counts the pump itself because the base version is not called.
    void ProcessMessages() override {
        ++Pumps;
        // Pending is emptied before the event runs, so an event that pumps again cannot start
        // itself a second time.
        if (auto event = std::exchange(Pending, nullptr)) event();
    }
};

// The simulated library, running its own message loop while it votes.
class TModalIpat : public TIpatSimulator {
public:
    using TIpatSimulator::TIpatSimulator;
    // Pumps before it buys, so a waiting event arrives while the outer voting call is still in
    // progress.
    int32_t IPATBet(THostWindow host, const std::string& a, const std::string& b, const std::string& c,
                    const std::string& d, const std::string& lines, int32_t autoFlag, int32_t& bought, int32_t& count,
                    int32_t& third, int32_t& limit, std::string& flags) override {
        UiServices().ProcessMessages();
        return TIpatSimulator::IPATBet(host, a, b, c, d, lines, autoFlag, bought, count, third, limit, flags);
    }
};

}  // namespace

class IpatUtility : public TVoteSimFixture {
protected:
    // Buys with the test account and hands back only the code and the amount bought, for tests
    // that need no other figures.
    int32_t Buy(int32_t autoFlag, const std::string& lines, int32_t& bought) {
        int32_t count = 0, third = 0, limit = 0;
        std::string flags;
        return CallIPATBet(kInetID, kKanyushaNo, kAnshoNo, kParsNo, lines, autoFlag, bought, count, third, limit,
                           flags);
    }
};

TEST_F(IpatUtility, ACancelledAccountDialogCallsNoLibrary) {
    Config->SelectedIpat = {};
    int shown = 0;
    IpatUtilityHooks().ShowIpatNinshoCode = [&] {
        ++shown;
        return false;
    };
    // Starting at 1 shows that a cancelled call resets its results and does not merely leave them
    // alone.
    int32_t limit = 1, purchases = 1, payouts = 1, fourth = 1, count = 1;
    EXPECT_EQ(CallIPATGetZandaka(limit, purchases, payouts, fourth, count), -900);
    EXPECT_EQ(CallIPATSokuPatNyukin(), -900);
    // Slot 6 selects the card account, so the card call asks for an account too and brings the
    // dialogs to three.
    Config->IpatSelectedSlot = 6;
    EXPECT_EQ(CallUmacaGetZandaka(limit, purchases, payouts, count), -900);
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(Sim->Journal.empty());
    EXPECT_EQ(limit, 0);
    // Without an account window the dialog counts as cancelled.
    IpatUtilityHooks() = {};
    EXPECT_EQ(CallIPATGetZandaka(limit, purchases, payouts, fourth, count), -900);
    EXPECT_TRUE(Sim->Journal.empty());
    // Each busy display that was begun has been ended, also on the cancelled paths.
    EXPECT_EQ(Ui.BusyDepth, 0);
}

TEST_F(IpatUtility, TheBalanceAfterTheDialogSavedAnAccount) {
    Config->SelectedIpat = {};
    IpatUtilityHooks().ShowIpatNinshoCode = [&] {
        Config->SelectedIpat = {kInetID, kKanyushaNo, kAnshoNo, kParsNo};
        return true;
    };
    // 700 yen spent and a limit of 99300 add up to the 100000 expected as the fourth figure.
    Sim->Account(TSimService::Ipat).Konyu = 700;
    Sim->Account(TSimService::Ipat).Gendogaku = 99300;
    int32_t limit = 0, purchases = 0, payouts = 0, fourth = 0, count = 0;
    EXPECT_EQ(CallIPATGetZandaka(limit, purchases, payouts, fourth, count), 0);
    EXPECT_EQ(limit, 99300);
    EXPECT_EQ(purchases, 700);
    EXPECT_EQ(payouts, 0);
    EXPECT_EQ(fourth, 100000);
    EXPECT_EQ(count, TVoteSimulator::DailyBetCount);
    EXPECT_EQ(Config->LastIpat, Config->SelectedIpat);  // the account check ran
    EXPECT_EQ(Ui.BusyDepth, 0);
    EXPECT_GE(Ui.Pumps, 2);

    EXPECT_EQ(CallIPATSokuPatNyukin(), 0);
    EXPECT_EQ(Sim->Account(TSimService::Ipat).Gendogaku, 99300 + TIpatSimulator::DepositAmount);
    // The balance query and the deposit, one library call each.
    ASSERT_EQ(Sim->Journal.size(), 2u);
    EXPECT_EQ(Sim->Journal[1].Call, "IPATDLLSokuPatNyukin");
}

TEST_F(IpatUtility, APurchaseIsBookedOnlyOnTheFiguresDay) {
    // Saturday 19:00 counts as Sunday's race day.
    FixedClock.Current = EncodeDateTime(2024, 6, 1, 19, 0, 0);
    struct {
        const char* Name;
        TDateTime FiguresDay;
        int32_t AutoFlag;
        bool AutoZandakaKanri;
        int32_t Purchases;  // the day's purchases afterwards
    } cases[] = {
        {"figures of Sunday", EncodeDate(2024, 6, 2), 0, true, 1000 + 300},
        {"figures of Saturday", EncodeDate(2024, 6, 1), 0, true, 1000},
        {"automatic purchase", EncodeDate(2024, 6, 2), 1, true, 1000},
        {"bookkeeping off", EncodeDate(2024, 6, 2), 0, false, 1000},
    };
    // Three units cost 300 yen. They are added to the 1000 only when the figures belong to the
    // race day, the purchase is not automatic and the bookkeeping is on; one condition fails in
    // each of the other cases.
    for (const auto& c : cases) {
        // Set again for each case because a booked purchase changes the stored figures.
        Config->IpatLatestKanriDate = c.FiguresDay;
        Config->IpatLatestKonyuKingaku = 1000;
        Config->AutoZandakaKanri = c.AutoZandakaKanri;
        int32_t bought = 0;
        ASSERT_EQ(Buy(c.AutoFlag, Tansho(4, 3), bought), 0) << c.Name;
        // The purchase succeeds in every case, so only the booking can differ.
        EXPECT_EQ(bought, 300) << c.Name;
        EXPECT_EQ(Config->IpatLatestKonyuKingaku, c.Purchases) << c.Name;
    }
}

TEST_F(IpatUtility, FailuresAreLogged) {
    // Enough for the first of the two 100 yen lines. The second goes over the limit, so the call
    // returns an error although 100 yen were bought.
    Sim->Account(TSimService::Ipat).Gendogaku = 100;
    int32_t bought = 0;
    int32_t code = Buy(0, Tansho(1, 1) + Tansho(2, 1), bought);
    EXPECT_EQ(code, ipatStepTohyo + ipatLimitOver);
    EXPECT_EQ(bought, 100);
    EXPECT_TRUE(Logged("IPAT投票エラー エラーコード=-15803"));

    // No UMACA library is installed yet.
    int32_t count = 0, limit = 0;
    std::string flags;
    EXPECT_EQ(CallUMACABet(kCardNo, kBirthday, kCardPin, Tansho(1, 1), 0, bought, count, limit, flags),
              VotingServiceMissing);
    EXPECT_TRUE(Logged("投票サービスがありません"));
    EXPECT_TRUE(Logged("UMACA投票エラー エラーコード=-11005"));
    // The wrappers show nothing; the one box is the IPAT service's receipt.
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Caption, "IPAT投票");
}

TEST_F(IpatUtility, ANestedCallThroughAPumpedEventIsRefused) {
    // Uses the fixture's simulator, so its calls appear in the same journal.
    TModalIpat modal(*Sim, Config->AppDir + "/TohyoLog");
    SetIpatLibrary(&modal);
    TPumpingUi ui;
    SetUiServices(&ui);
    // A start value that is neither success nor the busy code, so an event that never ran would be
    // noticed.
    int32_t nested = 1;
    ui.Pending = [&] {
        int32_t limit = 0, purchases = 0, payouts = 0, fourth = 0, count = 0;
        nested = CallIPATGetZandaka(limit, purchases, payouts, fourth, count);
    };
    int32_t bought = 0;
    EXPECT_EQ(Buy(0, Tansho(1, 2), bought), 0);
    EXPECT_EQ(bought, 200);
    EXPECT_EQ(nested, VotingServiceBusy);
    EXPECT_TRUE(Logged("投票処理中のため実行できません"));
    // Only the purchase is in the journal: the nested query was turned away before it reached the
    // library.
    ASSERT_EQ(Sim->Journal.size(), 1u);
    EXPECT_EQ(Sim->Journal[0].Call, "IPATBet");
    // The guard is released once the outer call has ended, or later calls would be refused as
    // well.
    EXPECT_FALSE(VotingCallRunning());
    // The local user interface ends with this test, so the fixture's own is put back first.
    SetUiServices(&Ui);
}

TEST_F(IpatUtility, CredentialsReachNoLogFileOrErrorText) {
    Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
    int32_t bought = 0, count = 0, third = 0, limit = 0, payouts = 0;
    std::string flags;
    // Collects the codes of calls along different paths, so that the error texts for all of them
    // can be searched as well.
    std::vector<int32_t> codes;
    Sim->Account(TSimService::Ipat).Gendogaku = 100;
    codes.push_back(Buy(0, Tansho(1, 1) + Tansho(2, 1), bought));
    // Passes a shortened code in place of the right one. The result variables are reused freely
    // from here on, since only the returned codes matter.
    codes.push_back(CallIPATBet(kInetID, kKanyushaNo, "12", kParsNo, Tansho(1, 1), 0, bought, count, third, limit,
                                flags));
    codes.push_back(CallUMACABet(kCardNo, kBirthday, kCardPin, Tansho(1, 1), 0, bought, count, limit, flags));
    codes.push_back(CallIPATGetZandaka(limit, third, payouts, bought, count));
    Config->IpatSelectedSlot = 6;
    codes.push_back(CallUmacaGetZandaka(limit, third, payouts, count));
    std::vector<std::string> lines(3, Win5Line({1}, 1));
    // Raised again so that the low limit set above does not stop the WIN5 purchase.
    Sim->Account(TSimService::Ipat).Gendogaku = 100000;
    codes.push_back(Win5BetRetry(kInetID, kKanyushaNo, kAnshoNo, kParsNo, lines, 0, bought, count, third, limit));
    codes.push_back(CallUMACABetWin5(kCardNo, kBirthday, kCardPin, lines, 0, 0, bought, count, limit));

    std::string texts;
    // Every code is put to both libraries, also to the one that did not return it.
    for (int32_t code : codes) {
        std::string t;
        IpatLibrary().IPATDLLGetErrorCaption(t, code);
        texts += t;
        UmacaLibrary().UmacaGetErrorInfo(t, code);
        texts += t;
    }
    // The log has to be written out before its file is read, or the search would miss the latest
    // lines.
    ASSERT_TRUE(Log->Save());
    texts += ReadFileBytes(Log->FileName) + SimFileText();
    // Goes through subfolders too, so vote records at any depth are searched.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Home.Path() / "TohyoLog"))
        texts += ReadFileBytes(e.path());
    for (const char* secret : {kInetID, kKanyushaNo, kAnshoNo, kParsNo, kCardNo, kBirthday, kCardPin})
        EXPECT_EQ(texts.find(secret), std::string::npos) << secret;
    EXPECT_NE(texts.find("IPAT投票エラー"), std::string::npos);  // the search saw the log
}
