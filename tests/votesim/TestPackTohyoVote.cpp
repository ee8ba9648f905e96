// The box, formation and wheel vote list voting and asking the balance
// through the simulated services.
#include <gtest/gtest.h>

#include <filesystem>

#include "VoteSimTestSupport.h"
#include "app/ClassConfig.h"
#include "votesim/UnitRakutenSimulator.h"
#include "voting/ClassPackTohyo.h"
#include "voting/UnitTohyoLog.h"

namespace {

// Writes each entry of one service as call:lines:result, so "IPATBet:1:0" is a bet of one line
// that returned 0.
std::vector<std::string> Calls(const TVoteSimulator& sim, TSimService service) {
    std::vector<std::string> out;
    for (const TSimJournalEntry& e : sim.Journal)
        if (e.Service == service) out.push_back(e.Call + ":" + std::to_string(e.Lines) + ":" + std::to_string(e.Result));
    return out;
}

// Collects the records of all files in the folder. A folder that does not exist gives an empty
// list, so a vote that logged nothing fails on the count and not with an exception.
std::vector<std::string> VoteLogRecords(const std::string& folder) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(folder)) return out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string text = ReadFileBytes(entry.path());
        // A record counts once its CRLF is there; text after the last CRLF is dropped. The step of
        // 2 skips the CRLF itself.
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            out.push_back(text.substr(at, end - at));
    }
    return out;
}

}  // namespace

// Puts simulated Rakuten and UMACA services beside the base fixture's IPAT simulator and fills
// credentials for both, so the course and the selected slot alone decide where a vote goes.
class PackTohyoVote : public TVoteSimFixture {
protected:
    PackTohyoVote() {
        Rakuten = std::make_unique<TRakutenSimulator>(*Sim);
        SetRakutenService(Rakuten.get());
        SetUmacaLibrary(&Umaca);
        Config->SelectedRakuten = {"rakuid01", "rakupass", "1234"};
        Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
        // The fixture's own address serves as a window handle that is not null.
        SetVotingHostWindow(this);
    }
    ~PackTohyoVote() override {
        // The global pointers refer to members of this fixture and must be cleared before those
        // are destroyed.
        SetVotingHostWindow(nullptr);
        SetUmacaLibrary(nullptr);
        SetRakutenService(nullptr);
    }
    // One ticked 馬単 1着流し line (2 points of 600 yen) of 06/02 race 11.
    void AddLine(const std::string& course) {
        // Horse 2 first with 5 or 6 second makes the two points 2-5 and 2-6. A failed ASSERT
        // leaves this helper but not the calling test.
        ASSERT_EQ(P.AddKaime(true, "20240602", course, {Mask({2}), Mask({5, 6}), Mask({})}, 11, 6, 3, 2, 0, false), 0);
        ASSERT_TRUE(P.SetTanka(0, "600"));
    }
    std::unique_ptr<TRakutenSimulator> Rakuten;
    TUmacaFake Umaca;
    TPackTohyo P;
};

TEST_F(PackTohyoVote, TheVoteGoesThroughTheServiceOfTheRaceAndTheAccount) {
    struct Case {
        const char* Name;
        std::string Course;
        uint8_t Slot;
        std::vector<std::string> Ipat, Rakuten;
        size_t UmacaCalls;
    } cases[] = {
        {"IPAT slot", "05", 1, {"IPATBet:1:0"}, {}, 0},
        {"UMACA card", "05", 6, {}, {}, 1},
        {"regional race", "42", 1, {}, {"Login:0:0", "Vote:1:0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Sim->Journal.clear();
        Umaca.Bets.clear();
        // The log folder is emptied per case, because the check below expects exactly one record.
        std::filesystem::remove_all(TohyoLogDir());
        Config->IpatSelectedSlot = c.Slot;
        Config->RakutenInUse = false;
        P = {};
        AddLine(c.Course);
        EXPECT_EQ(P.Vote(), 0);
        EXPECT_EQ(Calls(*Sim, TSimService::Ipat), c.Ipat);
        std::vector<std::string> rakuten = Calls(*Sim, TSimService::Rakuten);
        // The comparison covers the login and the vote; calls that follow them are cut off. A
        // shorter list stays as it is, so an IPAT case still compares as empty.
        rakuten.resize(std::min<size_t>(rakuten.size(), 2));
        EXPECT_EQ(rakuten, c.Rakuten);
        ASSERT_EQ(Umaca.Bets.size(), c.UmacaCalls);
        if (c.UmacaCalls) {
            EXPECT_EQ(Umaca.Bets[0], std::string(kCardNo) + ":" + TPackTohyo::IpatLine(P.Lines[0]));
        }
        // The vote log carries the race card's race date.
        const std::vector<std::string> records = VoteLogRecords(TohyoLogDir());
        ASSERT_EQ(records.size(), 1u);
        // The fixture's clock stands at 06/01 and the race is on 06/02, so this field cannot be
        // the day of voting.
        EXPECT_EQ(SplitTohyoRecord(records[0]).at(5), "20240602");
    }
}

TEST_F(PackTohyoVote, MissingCredentialsOpenTheAccountDialogAndCancelStopsTheVote) {
    Config->SelectedIpat = {};
    int shown = 0;
    IpatUtilityHooks().ShowIpatNinshoCode = [&] {
        ++shown;
        // Returning false stands for a cancelled dialog: the vote ends with Stopped, and no box
        // follows it.
        return false;
    };
    AddLine("05");
    EXPECT_EQ(P.Vote(), TPackTohyo::Stopped);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Sim->Journal.empty());
    EXPECT_TRUE(Ui.Boxes.empty());

    // Saved with an account: the vote goes on with it.
    IpatUtilityHooks().ShowIpatNinshoCode = [&] {
        // The hook has to store the account before it returns true, because the vote goes on with
        // what the settings then hold.
        Config->SelectedIpat = {kInetID, kKanyushaNo, kAnshoNo, kParsNo};
        Config->IpatSelectedSlot = 2;
        return true;
    };
    // The line was added once, before the stopped vote, so stopping must leave the list ready to
    // be voted again.
    EXPECT_EQ(P.Vote(), 0);
    EXPECT_EQ(Calls(*Sim, TSimService::Ipat), std::vector<std::string>{"IPATBet:1:0"});
}

TEST_F(PackTohyoVote, TheBalanceIsBookedForTheRacesServiceOrReportedAsUnavailable) {
    AddLine("05");
    Sim->Account(TSimService::Ipat).Konyu = 700;
    Sim->Account(TSimService::Ipat).Gendogaku = 99300;
    EXPECT_EQ(P.GetZandaka(), 0);
    EXPECT_EQ(Config->IpatLatestGendogaku, 99300);
    EXPECT_EQ(Config->IpatLatestKonyuKingaku, 700);
    EXPECT_EQ(P.Balances().Caption, "投票口座情報 (06/01 10:00)");

    Config->IpatSelectedSlot = 6;  // the card answers for itself
    EXPECT_EQ(P.GetZandaka(), 0);
    EXPECT_EQ(Config->IpatLatestGendogaku, 48000);

    TPackTohyo nar;
    // Course 42 is a regional race, so the balance comes from Rakuten and goes into the NAR
    // settings, not the IPAT ones.
    ASSERT_EQ(nar.AddKaime(true, "20240601", "42", {Mask({1}), Mask({2}), Mask({})}, 9, 4, 0, 1, 100, false), 0);
    EXPECT_EQ(nar.GetZandaka(), 0);
    EXPECT_EQ(Config->NARLatestGendogaku, Sim->Account(TSimService::Rakuten).Gendogaku);

    Config->IpatSelectedSlot = 1;
    // Makes the IPAT inquiry fail with -302; the user then gets one general text without the code.
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Fail, {}, -302});
    EXPECT_NE(P.GetZandaka(), 0);
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_EQ(Ui.Boxes.back().Text, "投票口座残高を照会できませんでした");
}
