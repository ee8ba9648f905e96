// The process-wide betting services: absent ones, the busy guard and the
// caption of simulated purchases.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/UnitVotingServices.h"

namespace {

// Answers every call with 0; its vote runs a second call from inside, as an
// event pumped during a library's modal loop would.
class TReentrantRakuten : public TRakutenService {
public:
    // Starts at 1 because 0 is what a Logout that got through returns. A nested call that did not
    // run can then not be mistaken for one that did.
    int32_t Inner = 1;
    int Votes = 0;
    void SetParentWindow(THostWindow) override {}
    int32_t Login(const std::string&, const std::string&) override { return 0; }
    int32_t Logout() override { return 0; }
    int32_t Vote(const std::string&, const std::string&, int32_t, int32_t& bought, int32_t&, int32_t&,
                 std::string&) override {
        ++Votes;
        // Goes through RakutenService() and not straight to this object's Logout, which would
        // return 0 without passing the busy guard.
        Inner = RakutenService().Logout();
        bought = 100;
        return 0;
    }
    int32_t Balance(int32_t&, int32_t&, int32_t&, int32_t&, const std::string&) override { return 0; }
    int32_t Deposit() override { return 0; }
};

}  // namespace

class VotingServices : public TAppFixture {};

TEST_F(VotingServices, AnAbsentServiceAnswersEveryCallWithItsCode) {
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    std::string flags;
    const std::vector<std::string> none;
    TIpatLibrary& ipat = IpatLibrary();
    TRakutenService& rakuten = RakutenService();
    // The list makes 13 calls: five on the IPAT library, three on UMACA and five on Rakuten. The
    // number must match the count of log lines expected below.
    const int32_t results[] = {
        ipat.IPATBet(nullptr, "", "", "", "", "", 0, a, b, c, d, flags),
        ipat.IPATDLLGetZandaka(nullptr, "", "", "", "", a, b, c, d, e),
        ipat.IPATDLLSokuPatNyukin(nullptr, "", "", "", ""),
        ipat.IPATDLLExecWin5BetRetry(nullptr, "", "", "", "", none, 0, a, b, c, d),
        ipat.IPATDLLExecWin5BetAutoRetry(nullptr, "", "", "", "", none, 0, 0, 0, a, b, c, d),
        UmacaLibrary().UMACABet(nullptr, "", "", "", "", 0, a, b, c, flags),
        UmacaLibrary().UMACABetWin5(nullptr, "", "", "", none, 0, 0, a, b, c),
        UmacaLibrary().UmacaGetZandaka(nullptr, "", "", "", a, b, c, d),
        rakuten.Login("id", "pw"),
        rakuten.Logout(),
        rakuten.Vote("", "", 0, a, b, c, flags),
        rakuten.Balance(a, b, c, d, ""),
        rakuten.Deposit(),
    };
    for (int32_t r : results) EXPECT_EQ(r, VotingServiceMissing);
    int logged = 0;
    // Adds 1 for each line equal to the message, so the total shows that each call logged it
    // exactly once.
    for (const std::string& t : LogTexts()) logged += t == "投票サービスがありません";
    EXPECT_EQ(logged, 13);
    std::string text;
    // Called after the counting, as it returns no code; its answer is an empty caption.
    ipat.IPATDLLGetErrorCaption(text, 0);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_FALSE(VotingCallRunning());
}

TEST_F(VotingServices, ACallStartedInsideAnotherIsRefused) {
    TReentrantRakuten service;
    // The service is a local object and the registration is process-wide, so it must be withdrawn
    // before the test returns. The checks in between are EXPECTs, which do not leave the test
    // early.
    SetRakutenService(&service);
    int32_t bought = 0, count = 0, limit = 0;
    std::string flags;
    EXPECT_EQ(RakutenService().Vote("", "", 0, bought, count, limit, flags), 0);
    EXPECT_EQ(bought, 100);
    // Only the inner call is refused. The outer vote still returns 0 and delivers its 100.
    EXPECT_EQ(service.Inner, VotingServiceBusy);
    EXPECT_TRUE(Logged("投票処理中のため実行できません"));
    // Once the outer call is over, calls run again.
    EXPECT_EQ(RakutenService().Logout(), 0);
    SetRakutenService(nullptr);
}

TEST_F(VotingServices, SimulatedPurchasesSaySo) {
    EXPECT_EQ(VotingCaption("投票結果"), "投票結果");
    // The same call is made before and after the switch, so the caption has to follow the setting
    // at the time of the call.
    Config->VotingSimulator = true;
    EXPECT_TRUE(VotingSimulated());
    EXPECT_EQ(VotingCaption("投票結果"), "投票結果（模擬投票）");
}
