// The ticket list: its three lists and sums, the merge list, and the sends
// through the simulated IPAT library and Rakuten service, down to the vote
// logs and the settled bet history of the demo day.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "VoteSimTestSupport.h"
#include "app/ClassConfig.h"
#include "app/UnitGeneral.h"
#include "app/UnitVotingServices.h"
#include "import/UnitRakutenVote.h"
#include "platform/Clock.h"
#include "votesim/UnitRakutenSimulator.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"
#include "votesim/ClassSimVotingSite.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/UnitIPAT.h"
#include "webvote/UnitMain.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

namespace {

// Builds one 06/02 race 11 line of kakeshiki 4 with a single horse in each of its first two masks
// and an empty third. A unit is 100 yen, so units = 3 costs 300.
std::string Umaren(int a, int b, int units, int race = 11) {
    return MakeIpatKaimeLine({6, 2, "05", race, 4, 0, {Mask({a}), Mask({b}), Mask({})}, units, false});
}
// Horse 0 means an unused leg and gives the empty mask, so Nar can take three legs for bets that
// need one or two.
std::string M(int horse) { return horse ? Mask({horse}) : Mask({}); }
// A regional line of 06/01 course 42 race 9 in program codes.
std::string Nar(int kakeshiki, int a, int b, int c, int units) {
    return MakeRakutenKaimeLine({6, 1, "42", 9, kakeshiki, 0, {M(a), M(b), M(c)}, units, false});
}
std::string NarTansho(int horse) { return Nar(1, horse, 0, 0, 1); }

// Journal lines of one service as "Call:lines:result".
std::vector<std::string> Calls(const TVoteSimulator& sim, TSimService service) {
    // Keeps the journal's own order and writes, for example, "IPATBet:50:0" for a 50-line call
    // that returned 0. Tests compare these strings whole, so both the batch size and the order of
    // calls are checked.
    std::vector<std::string> out;
    for (const TSimJournalEntry& e : sim.Journal)
        if (e.Service == service) out.push_back(e.Call + ":" + std::to_string(e.Lines) + ":" + std::to_string(e.Result));
    return out;
}

std::vector<std::string> Tanshos(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back(Tansho(1 + i % 16, 1));
    return lines;
}

// Every record of the vote logs in folder.
std::vector<std::string> VoteLogRecords(const std::string& folder) {
    // Folder iteration has no fixed order, so callers rely on the number of records or on what
    // they have in common, not on their sequence. A folder that does not exist counts as no
    // records.
    std::vector<std::string> out;
    if (!std::filesystem::exists(folder)) return out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".log") continue;
        std::string text = ReadFileBytes(entry.path());
        // Each record ends with CR LF. The search resumes two bytes past the last terminator, and
        // text after the final CR LF is not returned.
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            out.push_back(text.substr(at, end - at));
    }
    return out;
}

}  // namespace

// Puts the Rakuten simulator on the same Sim that plays IPAT, so both services write to one
// journal and Calls has to filter by service. The service and the host window are registered
// globally, outside the fixture, and therefore have to be withdrawn when a test ends.
class TohyoKaime : public TVoteSimFixture {
protected:
    TohyoKaime() {
        Rakuten = std::make_unique<TRakutenSimulator>(*Sim);
        SetRakutenService(Rakuten.get());
        Config->SelectedRakuten = {"rakuid01", "rakupass", "1234"};
        Log->SetShowDialog(true);
        // The fixture's own address serves as the window handle. RakutenSessionRule compares it
        // with the parent window the Rakuten service was given.
        SetVotingHostWindow(this);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // simulator still exists. Without this the next user of the service would follow a dangling
    // pointer.
    ~TohyoKaime() override {
        SetVotingHostWindow(nullptr);
        SetRakutenService(nullptr);
    }
    // An error entry of the code and operation.
    bool LoggedError(int code, const std::string& operation) const {
        // An error entry spans two neighbouring lines: the first ends with the code, the next
        // names the operation exactly. Matching only the end of the first line allows for a
        // prefix. Writing i + 1 < size() keeps an empty log from wrapping around to a huge index.
        const std::vector<std::string>& l = Log->Lines;
        for (size_t i = 0; i + 1 < l.size(); ++i)
            if (l[i].ends_with("エラー : " + std::to_string(code)) && l[i + 1] == "処理 : " + operation) return true;
        return false;
    }
    // Declared before K, so K is destroyed first and the simulator outlives the ticket list that
    // sends through it.
    std::unique_ptr<TRakutenSimulator> Rakuten;
    TTohyoKaime K;
};

TEST_F(TohyoKaime, ListsKeepTheirLimitsCountsAndSums) {
    K.Clear();
    // 5000 bets of 250 yen give a stake sum of 1,250,000, and 5000 x 0.5 gives a hit rate sum of
    // 2500. The refused 5001st bet must leave the count and both sums as they are.
    for (int i = 0; i < TTohyoKaime::MaxKaime; ++i) ASSERT_EQ(K.Add(4, 1, 2, 0, 250, 0.5), 0);
    EXPECT_EQ(K.Add(4, 1, 2, 0, 250, 0.5), TTohyoKaime::ListFull);
    EXPECT_EQ(K.KaimeCount, 5000);
    EXPECT_EQ(K.KingakuSum, 1250000);
    EXPECT_DOUBLE_EQ(K.TekichuRitsuSum, 2500);
    // Units are whole hundreds, so 250 yen becomes 2 units while Kingaku keeps the full 250.
    EXPECT_EQ(K.Kaime[4999].Units, 2);
    EXPECT_EQ(K.Kaime[4999].Kingaku, 250);

    // The count and sums are shared by the three lists. Clearing one list restarts them, which is
    // why two WIN5 bets give a count of 2 and a sum of 500 rather than adding to the 5000 bets
    // before.
    K.ClearWin5();
    EXPECT_EQ(K.AddWin5({1, 2, 3, 4, 5}, 300, 1.5), 0);
    EXPECT_EQ(K.AddWin5({1, 2, 3, 4, 6}, 200, 1.0), 0);
    EXPECT_EQ(K.KaimeCount, 2);
    EXPECT_EQ(K.KingakuSum, 500);
    EXPECT_EQ(K.KaimeWin5[0].Units, 3);
    K.ClearTripleUmatan();
    EXPECT_EQ(K.AddTripleUmatan({1, 2, 3, 4, 5, 6}, 150, 2.0), 0);
    // Units are tens of yen in this list, not hundreds: 150 yen is 15 units, whereas 300 yen in
    // the WIN5 list is 3.
    EXPECT_EQ(K.KaimeTripleUmatan[0].Units, 15);
    EXPECT_EQ(K.KaimeCount, 1);
    EXPECT_TRUE(K.KaimeWin5.size() == 2);  // another list's clear leaves it alone

    // Stake x expected value in percent; a hit rate of 0 adds nothing.
    K.AddKitaichiSum(1000, 0, 12.5);
    EXPECT_EQ(K.KitaichiSum, 0);
    K.AddKitaichiSum(1000, 25, 4.0);
    EXPECT_DOUBLE_EQ(K.KitaichiSum, 1000 * ExpectedValue(4.0, 25));
    K.Clear();
    EXPECT_EQ(K.KaimeCount, 0);
    // Clear blanks the stored entries too and does not merely reset the count, so a reader that
    // ignores KaimeCount finds no old bet.
    EXPECT_EQ(K.Kaime[0].Kakeshiki, 0);
    EXPECT_EQ(K.KitaichiSum, 0);
}

TEST_F(TohyoKaime, MergeListPacksSingleLines) {
    auto jra = [](int kakeshiki, int hoshiki, std::array<std::string, 3> m, int units) {
        return MakeIpatKaimeLine({6, 2, "05", 11, kakeshiki, hoshiki, m, units, false});
    };
    auto nar = [](int kakeshiki, int hoshiki, std::array<std::string, 3> m) {
        return MakeRakutenKaimeLine({6, 1, "42", 9, kakeshiki, hoshiki, m, 1, false});
    };
    // Legs 1 to 4 stay at 1-2-3-4 and only the fifth varies, because that is the leg on which WIN5
    // lines are merged.
    auto win5 = [](int leg5) {
        return MakeWin5KaimeLine({6, 2, {Mask({1}), Mask({2}), Mask({3}), Mask({4}), Mask({leg5})}, 1});
    };
    struct Case {
        const char* what;
        TKaimeLayout layout;
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    const std::string E = Mask({});
    // Lines merge when all but the last leg and the stake agree: 1-2 and 1-3 become axis 1 with
    // partners 2 and 3. A repeated 1-2 opens a new entry, since a mask cannot hold a horse twice
    // and folding it in would lose a stake. A line that finds no partner is still rewritten in the
    // merged form (hoshiki 3 or 6), while 単勝 lines are stored unchanged. For ３連単 the order counts,
    // so 2-1-3 does not join 1-2-3.
    const Case cases[] = {
        {"馬連 1-2, 1-3, 1-2", TKaimeLayout::Ipat, {Umaren(1, 2, 1), Umaren(1, 3, 1), Umaren(1, 2, 1)},
         {jra(4, 3, {Mask({1}), E, Mask({2, 3})}, 1), jra(4, 3, {Mask({1}), E, Mask({2})}, 1)}},
        {"different stakes", TKaimeLayout::Ipat, {Umaren(1, 2, 1), Umaren(1, 3, 2)},
         {jra(4, 3, {Mask({1}), E, Mask({2})}, 1), jra(4, 3, {Mask({1}), E, Mask({3})}, 2)}},
        {"単勝 stored twice", TKaimeLayout::Ipat, {Tansho(5, 1), Tansho(5, 1)}, {Tansho(5, 1), Tansho(5, 1)}},
        {"３連単 collects the third leg", TKaimeLayout::Ipat,
         {jra(8, 0, {Mask({1}), Mask({2}), Mask({3})}, 1), jra(8, 0, {Mask({1}), Mask({2}), Mask({4})}, 1),
          jra(8, 0, {Mask({2}), Mask({1}), Mask({3})}, 1)},
         {jra(8, 6, {Mask({1}), Mask({2}), Mask({3, 4})}, 1), jra(8, 6, {Mask({2}), Mask({1}), Mask({3})}, 1)}},
        {"regional 馬連", TKaimeLayout::Rakuten, {Nar(4, 1, 2, 0, 1), Nar(4, 1, 7, 0, 1)},
         {nar(4, 3, {Mask({1}), E, Mask({2, 7})})}},
        {"regional ３連複", TKaimeLayout::Rakuten, {Nar(7, 1, 2, 3, 1), Nar(7, 1, 2, 9, 1)},
         {nar(7, 6, {Mask({1}), Mask({2}), Mask({3, 9})})}},
        {"WIN5 leg 5", TKaimeLayout::Win5, {win5(5), win5(9), win5(5)},
         {MakeWin5KaimeLine({6, 2, {Mask({1}), Mask({2}), Mask({3}), Mask({4}), Mask({5, 9})}, 1}), win5(5)}},
    };
    for (const Case& c : cases) {
        // A new list for every case, as lines left from the previous one could take part in a
        // merge.
        K.InitMatomeList(5);
        for (const std::string& line : c.in) {
            const int32_t r = c.layout == TKaimeLayout::Ipat      ? K.AddMatomeLineJRA(line)
                              : c.layout == TKaimeLayout::Rakuten ? K.AddMatomeLineNAR(line)
                                                                  : K.AddMatomeLineWin5(line);
            EXPECT_EQ(r, 0) << c.what;
        }
        std::vector<std::string> expected = c.out;
        // MatomeList has the length given to InitMatomeList, with empty strings in the unused
        // places, so the expected list is padded to 5 before comparing.
        expected.resize(5);
        EXPECT_EQ(K.MatomeList, expected) << c.what;
    }

    // A partner mask with two horses is refused and logged; a full list refuses.
    K.InitMatomeList(1);
    // Neither this line nor the one below with no partner may use up the single place: the good
    // 1-2 line is still accepted afterwards.
    EXPECT_EQ(K.AddMatomeLineJRA(jra(4, 0, {Mask({1}), Mask({2, 3}), E}, 1)), TTohyoKaime::BadMatomeLine);
    EXPECT_TRUE(LoggedError(-900, "TTohyoKaime - 買い目まとめ"));
    EXPECT_EQ(K.AddMatomeLineJRA(jra(4, 0, {Mask({1}), E, E}, 1)), TTohyoKaime::BadMatomeLine);
    EXPECT_EQ(K.AddMatomeLineJRA(Umaren(1, 2, 1)), 0);
    // Room is needed only for a new entry. With the one place taken, 1-3 still merges into 1-2,
    // but a second 1-3 and the 単勝 line would each need a place of their own and get ListFull. The
    // refusals leave the merged entry untouched.
    EXPECT_EQ(K.AddMatomeLineJRA(Umaren(1, 3, 1)), 0);
    EXPECT_EQ(K.AddMatomeLineJRA(Umaren(1, 3, 1)), TTohyoKaime::ListFull);
    EXPECT_EQ(K.AddMatomeLineJRA(Tansho(1, 1)), TTohyoKaime::ListFull);
    EXPECT_EQ(K.MatomeList, std::vector<std::string>{jra(4, 3, {Mask({1}), E, Mask({2, 3})}, 1)});
}

TEST_F(TohyoKaime, IpatSendGoesOutInBatchesOfFifty) {
    struct Case {
        int lines;
        std::vector<std::string> calls;
        std::vector<std::string> receipts;  // the first line of each box of the service
    };
    // 120 lines split into 50, 50 and 20. With no lines a single empty call is made, and the
    // service answers it with -4.
    const Case cases[] = {
        {120, {"IPATBet:50:0", "IPATBet:50:0", "IPATBet:20:0"},
         {"投票を受け付けました", "投票を受け付けました", "投票を受け付けました"}},
        {0, {"IPATBet:0:-4"}, {"投票が正常に終わりませんでした"}},  // batch 0 always goes out
    };
    for (const Case& c : cases) {
        Sim->Journal.clear();
        Ui.Boxes.clear();
        K.ExecIpatBet(Tanshos(c.lines), EncodeDate(2024, 6, 2));
        EXPECT_EQ(Calls(*Sim, TSimService::Ipat), c.calls) << c.lines;
        // One result entry for each possible batch, 2700 / 50 = 54, whatever the number of lines
        // sent.
        EXPECT_EQ(K.Kekka.size(), 54u);
        // The ticket list shows nothing of its own.
        std::vector<std::string> receipts;
        for (const TScriptedUi::TBox& b : Ui.Boxes) {
            EXPECT_EQ(b.Caption, "IPAT投票");
            receipts.push_back(b.Text.substr(0, b.Text.find("\r\n")));
        }
        EXPECT_EQ(receipts, c.receipts) << c.lines;
    }
    EXPECT_EQ(Config->LastIpat, Config->SelectedIpat);  // the account check ran
}

TEST_F(TohyoKaime, IpatSendStopsAtTheFirstBatchThatBuysNothing) {
    // Scripted answers are used up in order, one per call. The 200 lines would make four batches,
    // but the third answer fails, so the fourth is never sent and the failing code becomes the
    // result.
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Accept});
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Accept});
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Fail, {}, -15899});
    EXPECT_EQ(K.ExecIpatBet(Tanshos(200), EncodeDate(2024, 6, 2)), -15899);
    EXPECT_EQ(Calls(*Sim, TSimService::Ipat).size(), 3u);
    // Only the two accepted batches are logged, 2 x 50 lines. The results agree: entry 1 holds
    // 5000 yen, entry 2 the error code, and from entry 3 on they are still at their defaults.
    EXPECT_EQ(VoteLogRecords(TohyoLogDir()).size(), 100u);
    EXPECT_EQ(K.Kekka[1].Konyu, 5000);
    EXPECT_EQ(K.Kekka[2].Code, -15899);
    for (size_t i = 3; i < 54; ++i) EXPECT_EQ(K.Kekka[i], _TohyoKekkaWork{}) << i;
    EXPECT_TRUE(LoggedError(-15899, "voreゲーション - IPAT投票"));
    // Each call's own box, no error dialog of the ticket list.
    ASSERT_EQ(Ui.Boxes.size(), 3u);
    for (const TScriptedUi::TBox& b : Ui.Boxes) EXPECT_EQ(b.Caption, "IPAT投票");
    EXPECT_EQ(Ui.Boxes[2].Text.rfind("投票が正常に終わりませんでした\r\nエラーコード：-15899\r\n", 0), 0u);
    EXPECT_TRUE(Log->ShowDialog);
}

TEST_F(TohyoKaime, ASendOfExactlyTheLimitGoesOutWhole) {
    for (TSimService service : {TSimService::Ipat, TSimService::Rakuten}) {
        Sim->Account(service).Gendogaku = 1000000;
        Sim->Account(service).KonyuKanouKensu = 10000;
    }
    EXPECT_EQ(K.ExecIpatBet(Tanshos(2700), EncodeDate(2024, 6, 2)), 0);
    // 2700 / 50 makes 54 full batches, so the last result is entry 53. The 3000 Rakuten lines
    // below make 60, ending at entry 59.
    EXPECT_EQ(Calls(*Sim, TSimService::Ipat), std::vector<std::string>(54, "IPATBet:50:0"));
    EXPECT_EQ(K.Kekka[53].Konyu, 5000);
    std::vector<std::string> nar(3000, NarTansho(1));
    EXPECT_EQ(K.ExecRakutenBet(nar, EncodeDate(2024, 6, 1)), 0);
    std::vector<std::string> votes;
    // The Rakuten journal also holds the logins, which are left out so that the votes alone are
    // counted.
    for (const std::string& call : Calls(*Sim, TSimService::Rakuten))
        if (call.starts_with("Vote:")) votes.push_back(call);
    EXPECT_EQ(votes, std::vector<std::string>(60, "Vote:50:0"));
    EXPECT_EQ(K.Kekka[59].Konyu, 5000);
    EXPECT_EQ(VoteLogRecords(TohyoLogDir()).size(), 5700u);
    // One receipt a batch, nothing else.
    ASSERT_EQ(Ui.Boxes.size(), 54u + 60u);
    for (const TScriptedUi::TBox& box : Ui.Boxes) EXPECT_TRUE(box.Text.starts_with("投票を受け付けました"));
}

TEST_F(TohyoKaime, ASendTooLargeSendsNothing) {
    EXPECT_EQ(K.ExecIpatBet(Tanshos(2701), EncodeDate(2024, 6, 2)), TTohyoKaime::ListFull);
    std::vector<std::string> nar(3001, NarTansho(1));
    EXPECT_EQ(K.ExecRakutenBet(nar, EncodeDate(2024, 6, 1)), TTohyoKaime::ListFull);
    // The size is checked before anything is called, so not even a Rakuten login appears in the
    // journal.
    EXPECT_TRUE(Sim->Journal.empty());
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    EXPECT_NE(Ui.Boxes[0].Text.find("投票数が多過ぎます"), std::string::npos);
    EXPECT_NE(Ui.Boxes[0].Text.find("2700"), std::string::npos);
    EXPECT_NE(Ui.Boxes[1].Text.find("3000"), std::string::npos);
}

TEST_F(TohyoKaime, UmacaSendChecksTheCard) {
    Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
    Config->IpatSelectedSlot = 6;
    // No UMACA library is installed here.
    EXPECT_EQ(K.ExecUmacaBet(Tanshos(3), EncodeDate(2024, 6, 2)), VotingServiceMissing);
    // The account is recorded as the last used one although the send failed, so the account check
    // comes before the library is needed.
    EXPECT_EQ(Config->LastUmaca, Config->SelectedUmaca);
    EXPECT_TRUE(LoggedError(VotingServiceMissing, "voreゲーション - UMACA投票"));
}

TEST_F(TohyoKaime, ALogThatCannotBeWrittenIsShownAfterTheSend) {
    // The vote log of this second cannot be a file while a folder holds its name.
    std::filesystem::create_directories(ToPath(VoteLogFileName(TohyoLogDir(), "ipat", Now())));
    // Dialogs start switched off here, which shows that the boxes about the lost log appear
    // regardless and that the send puts back the earlier setting instead of simply turning dialogs
    // on.
    Log->SetShowDialog(false);
    EXPECT_EQ(K.ExecIpatBet(Tanshos(60), EncodeDate(2024, 6, 2)), 0);
    EXPECT_EQ(Calls(*Sim, TSimService::Ipat).size(), 2u);  // the purchase went on
    // The two receipts of the service, then one box per batch left unlogged.
    ASSERT_EQ(Ui.Boxes.size(), 4u);
    EXPECT_EQ(Ui.Boxes[1].Caption, "IPAT投票");
    EXPECT_EQ(Ui.Boxes[3].Icon, TMsgIcon::Error);
    EXPECT_NE(Ui.Boxes[3].Text.find("06/02 東京 11R 第2回送信"), std::string::npos);
    EXPECT_FALSE(Log->ShowDialog);  // as it was before the send
}

// No batch goes without its pending-send note: the send ends at the batch
// whose note cannot be written, and what went before stays bought and logged.
TEST_F(TohyoKaime, ASendEndsAtTheBatchThatCannotBeNoted) {
    struct Case {
        const char* Name;
        std::function<int32_t()> Send;
        TSimService Service;
        const char* Operation;
    };
    std::vector<std::string> nar;
    for (int i = 0; i < 60; ++i) nar.push_back(NarTansho(1 + i % 12));
    const Case cases[] = {
        {"IPAT", [&] { return K.ExecIpatBet(Tanshos(120), EncodeDate(2024, 6, 2)); }, TSimService::Ipat,
         "voreゲーション - IPAT投票"},
        {"Rakuten", [&] { return K.ExecRakutenBet(nar, EncodeDate(2024, 6, 1)); }, TSimService::Rakuten,
         "voreゲーション - 楽天投票"},
    };
    const std::filesystem::path journal = ToPath(TohyoLogDir()) / PendingVoteFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Sim->Journal.clear();
        Ui.Boxes.clear();
        int notes = 0;
        // The journal turns into a folder before the second batch is noted.
        SetPendingVoteStepHook([&](const char* step) {
            if (std::string(step) == "note" && ++notes == 2) std::filesystem::create_directories(journal);
        });
        const int32_t code = c.Send();
        // The hook refers to the local counter, so it is removed before that goes out of scope.
        // The folder goes next, since the journal is read below and the next case has to write its
        // first note there.
        SetPendingVoteStepHook({});
        std::filesystem::remove_all(journal);
        EXPECT_EQ(code, PendingVoteRefused);
        std::vector<std::string> sends;
        for (const std::string& call : Calls(*Sim, c.Service))
            if (call.rfind("IPATBet", 0) == 0 || call.rfind("Vote", 0) == 0) sends.push_back(call);
        EXPECT_EQ(sends, std::vector<std::string>{(c.Service == TSimService::Ipat ? "IPATBet" : "Vote") +
                                                  std::string(":50:0")});
        for (size_t n : {0u, 49u}) EXPECT_TRUE(K.LineBought(n)) << n;
        for (size_t n : {50u, 59u}) {
            EXPECT_FALSE(K.LineBought(n)) << n;
            EXPECT_FALSE(K.LineUnknown(n)) << n;
        }
        // The receipt of the batch that went, then the one box of the refusal.
        ASSERT_EQ(Ui.Boxes.size(), 2u);
        EXPECT_EQ(Ui.Boxes[1].Text, PendingVoteRefusedText);
        EXPECT_EQ(Ui.Boxes[1].Icon, TMsgIcon::Error);
        EXPECT_TRUE(LoggedError(PendingVoteRefused, c.Operation));
        EXPECT_TRUE(ReadPendingVotes(TohyoLogDir()).empty());
    }
    // The refused Rakuten batch left no session open behind it.
    EXPECT_FALSE(Config->RakutenInUse);
    EXPECT_FALSE(Rakuten->LoggedIn());
    // 50 lines from the IPAT case and 50 from the Rakuten case; the refused batches add none.
    EXPECT_EQ(VoteLogRecords(TohyoLogDir()).size(), 100u);
}

TEST_F(TohyoKaime, AnExceptionLeavesTheSendWithDialogsBackOn) {
    // The exception has to reach the caller, yet the log's dialog setting must be restored on the
    // way out, or later errors would go unshown.
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Raise});
    EXPECT_ANY_THROW(K.ExecIpatBet(Tanshos(1), EncodeDate(2024, 6, 2)));
    EXPECT_TRUE(Log->ShowDialog);
}

// A call that never came back (it threw) may have bought its batch: the
// windows must show its lines as of unknown outcome and ask before sending
// them again, while the batch bought before it is bought and the lines after
// it were never sent.
TEST_F(TohyoKaime, TheBatchOfACallThatThrewIsOfUnknownOutcome) {
    // The card library stops in its second call.
    class TUmacaStopped : public TUmacaFake {
    public:
        int32_t UMACABet(THostWindow host, const std::string& cardNo, const std::string& birthday,
                         const std::string& anshoNo, const std::string& bets, int32_t autoFlag, int32_t& bought,
                         int32_t& count, int32_t& balance, std::string& flags) override {
            if (++calls_ == 2) throw std::runtime_error("stopped");
            return TUmacaFake::UMACABet(host, cardNo, birthday, anshoNo, bets, autoFlag, bought, count, balance, flags);
        }

    private:
        int calls_ = 0;
    };
    TUmacaStopped umaca;
    SetUmacaLibrary(&umaca);
    Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
    std::vector<std::string> nar;
    for (int i = 0; i < 120; ++i) nar.push_back(NarTansho(1 + i % 12));
    int booked = 0;
    // The simulated services stop right after booking the second batch.
    const auto stopAtTheSecondBooking = [&] {
        booked = 0;
        // The exception comes after the batch is booked, so the purchase exists although no answer
        // returns. This is the case where sending again without asking would buy twice.
        Sim->AfterBooking = [&] {
            if (++booked == 2) throw std::runtime_error("stopped");
        };
    };
    struct TCase {
        const char* Name;
        std::function<void()> Send;
    };
    const TCase cases[] = {
        {"IPAT",
         [&] {
             stopAtTheSecondBooking();
             K.ExecIpatBet(Tanshos(120), EncodeDate(2024, 6, 2));
         }},
        {"UMACA",
         [&] {
             Config->IpatSelectedSlot = 6;
             K.ExecUmacaBet(Tanshos(120), EncodeDate(2024, 6, 2));
         }},
        {"Rakuten",
         [&] {
             stopAtTheSecondBooking();
             K.ExecRakutenBet(nar, EncodeDate(2024, 6, 1));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_ANY_THROW(c.Send());
        // The hook and the slot outlive a case. Left alone, the hook would act on later bookings
        // and the UMACA slot 6 would still be selected for the Rakuten send.
        Sim->AfterBooking = {};
        Config->IpatSelectedSlot = 1;
        // Per line: B bought, ? unknown, - not sent (! both, which never is).
        std::string lines;
        for (size_t n = 0; n < 120; ++n)
            lines += K.LineBought(n) ? (K.LineUnknown(n) ? '!' : 'B') : (K.LineUnknown(n) ? '?' : '-');
        // 120 lines in batches of 50: the first bought, the second unknown, and the remaining 20
        // never sent.
        EXPECT_EQ(lines, std::string(50, 'B') + std::string(50, '?') + std::string(20, '-'));
    }
    // The registered library is a local object, so it is withdrawn before the test returns.
    SetUmacaLibrary(nullptr);
}

TEST_F(TohyoKaime, RakutenSessionRule) {
    struct Case {
        int32_t code;
        bool inUse;
    };
    // An error does not end the session by itself: after -805 it stays open as after a success,
    // while -105 closes it. The flag in Config and the service's own login state must agree each
    // time.
    for (const Case& c : {Case{-805, true}, Case{-105, false}, Case{0, true}}) {
        Config->RakutenInUse = false;
        Sim->Journal.clear();
        if (c.code) Sim->Script(TSimService::Rakuten, {TSimScript::TKind::Fail, {}, c.code});
        EXPECT_EQ(K.ExecRakutenBet({NarTansho(1), NarTansho(2)}, EncodeDate(2024, 6, 1)), c.code);
        EXPECT_EQ(Config->RakutenInUse, c.inUse) << c.code;
        EXPECT_EQ(Rakuten->LoggedIn(), c.inUse) << c.code;
        if (c.inUse) {
            EXPECT_EQ(Config->LastRakuten, Config->SelectedRakuten);
        }
        if (c.code) {
            EXPECT_TRUE(LoggedError(c.code, "voreゲーション - 楽天投票"));
        }
    }
    // Only the case with code 0 bought its two lines; the failed ones leave no record.
    EXPECT_EQ(VoteLogRecords(TohyoLogDir()).size(), 2u);
    EXPECT_EQ(Rakuten->ParentWindow(), static_cast<THostWindow>(this));
}

TEST_F(TohyoKaime, RakutenAccountChangeAndFailedLogin) {
    // Sets up an open session of a different account. The scripted 0 answers the Login two lines
    // down, and the journal is then cleared so that the calls checked below start with the logout.
    Config->RakutenInUse = true;
    Config->LastRakuten = {"another", "pass", "9999"};
    Rakuten->ScriptLogin(0);
    Rakuten->Login("another", "pass");
    Sim->Journal.clear();
    // A changed account logs out before the first login.
    EXPECT_EQ(K.ExecRakutenBet({NarTansho(1)}, EncodeDate(2024, 6, 1)), 0);
    std::vector<std::string> calls = Calls(*Sim, TSimService::Rakuten);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "Logout:0:0");
    EXPECT_EQ(calls[1], "Login:0:0");
    EXPECT_EQ(calls[2], "Vote:1:0");

    Sim->Journal.clear();
    Ui.Boxes.clear();  // the receipt of the vote above
    Rakuten->ScriptLogin(-111);
    EXPECT_EQ(K.ExecRakutenBet({NarTansho(1)}, EncodeDate(2024, 6, 1)), -111);
    // The account is unchanged since the vote above, so no logout comes first. The login is still
    // made although the session is open, and its refusal means no vote is tried.
    EXPECT_EQ(Calls(*Sim, TSimService::Rakuten), std::vector<std::string>{"Login:0:-111"});
    EXPECT_TRUE(LoggedError(-111, "voreゲーション - 楽天ログイン"));
    // Not only the log knows why nothing was bought.
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text,
              "楽天競馬にログインできませんでした。楽天のIDとパスワードをご確認下さい。\r\n投票は行われていません。\r\n"
              "エラーコード：-111");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);

    // A login refused before the second batch: the first stays bought.
    Ui.Boxes.clear();
    Rakuten->ScriptLogin(0);
    Rakuten->ScriptLogin(-111);
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) lines.push_back(NarTansho(1 + i % 12));
    EXPECT_EQ(K.ExecRakutenBet(lines, EncodeDate(2024, 6, 1)), -111);
    EXPECT_TRUE(K.LineBought(49));
    EXPECT_FALSE(K.LineBought(50));
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_NE(Ui.Boxes.back().Text.find("第2回送信以降の買い目は投票されていません。"), std::string::npos);
}

TEST_F(TohyoKaime, RakutenCalls) {
    // -202: exactly one logout and one more login; the second answer stands.
    Rakuten->ScriptLogin(RakutenLoginAgain);
    Rakuten->ScriptLogin(-111);
    EXPECT_EQ(RakutenLogin(), -111);
    EXPECT_EQ(Calls(*Sim, TSimService::Rakuten),
              (std::vector<std::string>{"Login:0:-202", "Logout:0:0", "Login:0:-111"}));

    // A balance whose login fails still asks and logs out.
    Sim->Journal.clear();
    Rakuten->ScriptLogin(-111);
    int32_t limit = 1, purchases = 1, payouts = 1, count = 1;
    EXPECT_EQ(RakutenGetZandaka(limit, purchases, payouts, count), TRakutenSimulator::NotLoggedIn);
    EXPECT_EQ(Calls(*Sim, TSimService::Rakuten),
              (std::vector<std::string>{"Login:0:-111", "Balance:0:-105", "Logout:0:0"}));
    EXPECT_TRUE(Logged("楽天残高取得エラー エラーコード=-105"));
    // The scripted logins are used up, so this one succeeds and the balance comes back. Starting
    // limit at 1 shows that the call really filled it in.
    EXPECT_EQ(RakutenGetZandaka(limit, purchases, payouts, count), 0);
    EXPECT_EQ(limit, TVoteSimulator::StartBalance);

    // A manual vote adds to the regional figures only on their day; an
    // automatic one never does.
    ASSERT_EQ(RakutenLogin(), 0);
    int32_t bought = 0;
    std::string flags;
    // The stored date is not today, so the vote succeeds but the purchase figure stays at 0. Once
    // the date is today, the automatic vote still adds nothing and the manual one adds its 200
    // yen.
    Config->NARLatestKanriDate = EncodeDate(2024, 5, 31);
    EXPECT_EQ(RakutenBet(NarTansho(1), bought, count, limit, flags), 0);
    EXPECT_EQ(Config->NARLatestKonyuKingaku, 0);
    Config->NARLatestKanriDate = Date();
    EXPECT_EQ(RakutenBetAuto("1234", NarTansho(1), bought, count, limit, flags), 0);
    EXPECT_EQ(Config->NARLatestKonyuKingaku, 0);
    // Two lines joined end to end travel as one bet string, 2 x 100 yen.
    EXPECT_EQ(RakutenBet(NarTansho(1) + NarTansho(2), bought, count, limit, flags), 0);
    EXPECT_EQ(bought, 200);
    EXPECT_EQ(Config->NARLatestKonyuKingaku, 200);
    Sim->Script(TSimService::Rakuten, {TSimScript::TKind::Fail, {}, -805});
    EXPECT_EQ(RakutenBet(NarTansho(1), bought, count, limit, flags), -805);
    EXPECT_TRUE(Logged("楽天投票エラー エラーコード=-805"));

    // Deposit: login, deposit, logout.
    Sim->Journal.clear();
    EXPECT_EQ(RakutenNyukin(), 0);
    EXPECT_EQ(Calls(*Sim, TSimService::Rakuten),
              (std::vector<std::string>{"Login:0:0", "Deposit:0:0", "Logout:0:0"}));
}

TEST_F(TohyoKaime, UmacaFlagsFromTheWebLibraryReachTheVoteLog) {
    // The user sends the vote page and closes its result page.
    struct TUserUi : TScriptedUi {
        void ProcessMessages() override {
            TScriptedUi::ProcessMessages();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<TfrmBrowse*>(w); b && b->isVisible()) {
                    if (b->grpTohyo->isVisible() && b->btnSendTohyo->isEnabled() && !b->Sent)
                        b->btnSendTohyo->click();
                    else if (b->Screen == ipatScreenKekka && b->btnClose->isEnabled())
                        b->btnClose->click();
                }
            QCoreApplication::sendPostedEvents();
        }
    } ui;
    SetUiServices(&ui);
    InstallIpatAccessWindow();
    InstallBrowseWindow();
    TSimVotingSite site;
    site.Notice = false;
    // The accepted lines are named by zero-based index, so "01", the 3-4 line of 2 units, is
    // refused.
    site.AcceptOnly = {"00", "02"};  // the second line is not taken
    // The transport factory refers to the site, which is declared first and so outlives the
    // library.
    TUmacaWebLibrary library(Config->AppDir, [&] {
        auto t = std::make_unique<TInProcessWebTransport>();
        site.Attach(*t);
        return t;
    }, "http://127.0.0.1:9/sp/umaca/");
    SetUmacaLibrary(&library);
    Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
    Config->IpatSelectedSlot = 6;

    EXPECT_EQ(K.ExecUmacaBet({Umaren(1, 2, 1), Umaren(3, 4, 2), Umaren(5, 6, 3)}, EncodeDate(2024, 6, 2)), 0);
    // A 1 marks a line that was not taken, so "010" is the second of three. The sum counts the
    // other two: 1 + 3 units, 400 yen.
    EXPECT_EQ(K.Kekka[0].Flags, "010");
    EXPECT_EQ(K.Kekka[0].Konyu, 400);
    const std::vector<std::string> records = VoteLogRecords(TohyoLogDir());
    // Only the bought lines are logged.
    ASSERT_EQ(records.size(), 2u);
    for (const std::string& r : records) EXPECT_EQ(r.substr(0, 11), "KOBELLOG001");

    // The library and the ui are locals of this test. Both are withdrawn, and the fixture's Ui put
    // back, before they are destroyed.
    SetUmacaLibrary(nullptr);
    IpatWindowFactories() = {};
    SetUiServices(&Ui);
}
