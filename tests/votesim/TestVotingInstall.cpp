// The services the program installs by the setting VotingSimulator.
#include <gtest/gtest.h>

#include "VoteSimTestSupport.h"
#include "votesim/UnitVotingInstall.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/UnitIPAT.h"
#include "webvote/UnitIpatFunction.h"

#include <QCoreApplication>

// Checks which voting services the program-wide accessors hand out while a TVotingServiceSet is
// alive. Built with true, the set puts one shared simulator behind IPAT, Rakuten and UMACA; built
// with false, it has no simulator, and IPAT and Rakuten calls return VotingServiceMissing. Each
// on-set lives in its own block, so it is gone before an off-set is built or the account file is
// read back. The UMACA tests also need the access and browse windows installed and a UI that
// delivers posted events.
class VotingInstall : public TAppFixture {
protected:
    // The engine's windows wait on posted events.
    class TPumpingUi : public TScriptedUi {
    public:
        void ProcessMessages() override {
            TScriptedUi::ProcessMessages();
            QCoreApplication::sendPostedEvents();
        }
    };
    // A member of the derived fixture, so it is destroyed before the base's Ui; tests that install
    // it put Ui back before they end.
    TPumpingUi PumpingUi;
};

TEST_F(VotingInstall, OnIpatAndRakutenAreSimulatedOffThereAreNone) {
    int32_t limit = 0, purchases = 0, payouts = 0, fourth = 0, count = 0;
    {
        TVotingServiceSet services(true, Config->AppDir);
        ASSERT_NE(services.Simulator(), nullptr);
        EXPECT_EQ(IpatLibrary().IPATDLLGetZandaka(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, limit,
                                                  purchases, payouts, fourth, count),
                  0);
        EXPECT_EQ(limit, TVoteSimulator::StartBalance);
        EXPECT_EQ(RakutenService().Login("id", "pw"), 0);
        // Both services write to one journal in call order: the balance query is entry 0, the
        // Rakuten login entry 1.
        ASSERT_EQ(services.Simulator()->Journal.size(), 2u);
        EXPECT_EQ(services.Simulator()->Journal[1].Service, TSimService::Rakuten);
    }
    TVotingServiceSet off(false, Config->AppDir);
    EXPECT_EQ(off.Simulator(), nullptr);
    EXPECT_EQ(IpatLibrary().IPATDLLGetZandaka(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, limit, purchases,
                                              payouts, fourth, count),
              VotingServiceMissing);
    EXPECT_TRUE(Logged("投票サービスがありません"));
    EXPECT_EQ(RakutenService().Login("id", "pw"), VotingServiceMissing);
}

TEST_F(VotingInstall, UmacaVotesThroughTheWebLibraryOnTheSimulatedSiteWhileOn) {
    SetUiServices(&PumpingUi);
    InstallIpatAccessWindow();
    InstallBrowseWindow();
    // Mask({3}) puts a '1' in the third of 18 places, so this is horse 3 at 2 units of 100 yen:
    // the 200 expected below.
    const std::string line =
        MakeIpatKaimeLine({6, 1, "05", 11, 1, 0, {Mask({3}), Mask({}), Mask({})}, 2});
    int32_t bought = 0, count = 0, balance = 0;
    std::string flags;
    {
        TVotingServiceSet services(true, Config->AppDir);
        EXPECT_EQ(UmacaLibrary().UMACABet(nullptr, kCardNo, kBirthday, kCardPin, line, 1, bought, count, balance,
                                          flags),
                  0);
        // One character per bet line: '0' for a line bought, '1' for one that was not.
        EXPECT_EQ(flags, "0");
        EXPECT_EQ(bought, 200);
        EXPECT_EQ(balance, TVoteSimulator::StartBalance - 200);
    }
    // Off, the site of the settings: none is set, so the engine stops at the top page.
    TVotingServiceSet off(false, Config->AppDir);
    EXPECT_NE(UmacaLibrary().UMACABet(nullptr, kCardNo, kBirthday, kCardPin, line, 1, bought, count, balance, flags),
              0);
    EXPECT_EQ(flags, "1");
    // The window factories are global and would otherwise stay installed for later tests.
    IpatWindowFactories() = {};
    SetUiServices(&Ui);
}

TEST_F(VotingInstall, ADamagedAccountFileWithoutACopyRefusesEveryServicesPurchases) {
    SetUiServices(&PumpingUi);
    InstallIpatAccessWindow();
    InstallBrowseWindow();
    const std::string file = TVoteSimulator::FileNameIn(Config->AppDir);
    ForceDirectories(ExtractFilePath(file));
    // Written before the set is built, because building it reads the file and reports the damage.
    WriteFileAtomic(file, Bytes("5b497061745d0d0a00ff"));
    const std::string line = MakeIpatKaimeLine({6, 1, "05", 11, 1, 0, {Mask({3}), Mask({}), Mask({})}, 2});
    int32_t bought = 0, count = 0, third = 0, balance = 0;
    std::string flags;
    {
        TVotingServiceSet services(true, Config->AppDir);
        ASSERT_NE(services.Simulator(), nullptr);
        EXPECT_TRUE(services.Simulator()->Refusing());
        // The box is there before any purchase is tried.
        ASSERT_EQ(PumpingUi.Boxes.size(), 1u);
        EXPECT_NE(PumpingUi.Boxes[0].Text.find("2行目 : 制御文字があります"), std::string::npos);

        EXPECT_NE(UmacaLibrary().UMACABet(nullptr, kCardNo, kBirthday, kCardPin, line, 1, bought, count, balance,
                                          flags),
                  0);
        EXPECT_EQ(flags, "1");
        EXPECT_EQ(bought, 0);
        // The result is the sum of the step reached and the kind of error.
        EXPECT_EQ(IpatLibrary().IPATBet(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, line, 0, bought, count,
                                        third, balance, flags),
                  ipatStepTohyo + ipatGeneral);
        EXPECT_EQ(PumpingUi.Boxes.back().Text, services.Simulator()->RefusalText());
    }
    // Neither the refused purchases nor the set's destruction rewrote the damaged file.
    EXPECT_EQ(ReadFileBytes(ToPath(file)), Bytes("5b497061745d0d0a00ff"));
    IpatWindowFactories() = {};
    SetUiServices(&Ui);
}
