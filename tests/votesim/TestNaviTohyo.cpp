// The navigation's vote and balance inquiry through the simulated IPAT
// library: the lines it builds, its refusals, the merge and the panel.
#include <gtest/gtest.h>

#include "VoteSimTestSupport.h"
#include "app/UnitGeneral.h"
#include "platform/DateTime.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/ClassBakenNaviTripleUmatan.h"
#include "votesim/UnitRakutenSimulator.h"
#include "voting/UnitNaviTohyo.h"

namespace {

// The IPAT simulator, keeping every line string it was handed.
class TRecordingIpat : public TIpatSimulator {
public:
    using TIpatSimulator::TIpatSimulator;
    // Line strings in the order of the calls. They are stored before the simulator answers, so a
    // vote that the simulator rejects is recorded too.
    std::vector<std::string> Sent;
    int32_t IPATBet(THostWindow host, const std::string& inetId, const std::string& kanyushaNo,
                    const std::string& anshoNo, const std::string& parsNo, const std::string& lines, int32_t autoFlag,
                    int32_t& bought, int32_t& count, int32_t& third, int32_t& limit, std::string& flags) override {
        Sent.push_back(lines);
        return TIpatSimulator::IPATBet(host, inetId, kanyushaNo, anshoNo, parsNo, lines, autoFlag, bought, count,
                                       third, limit, flags);
    }
};

std::string Zeros(size_t n) { return std::string(n, '0'); }
// A mask of width with "1" at the horses.
std::string At(size_t width, std::initializer_list<int> horses) {
    // Horses count from 1 and must not exceed width, as there is no range check. At(18, {3}) gives
    // two zeros, a one and fifteen zeros.
    std::string m = Zeros(width);
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}

class NaviTohyo : public TVoteSimFixture {
protected:
    NaviTohyo() {
        auto rec = std::make_unique<TRecordingIpat>(*Sim, Config->AppDir + "/TohyoLog");
        // The plain pointer is taken before ownership moves to Ipat, since rec is null after the
        // move. The new simulator must then be registered, because the one Ipat held before is
        // destroyed by the assignment.
        Rec = rec.get();
        Ipat = std::move(rec);
        SetIpatLibrary(Ipat.get());
        InstallNaviTohyo();
        Navi.RaceInfo = {EncodeDate(2024, 6, 2), "05", 11, "1", 0};
    }
    ~NaviTohyo() override { RemoveNaviTohyo(); }
    // A selected candidate row.
    void AddRow(int kakeshiki, int u1, int u2, int u3, const std::string& stake) {
        TNaviRow r;
        r[NcNo] = std::to_string(Navi.Rows.size() + 1);
        r[NcSelect] = "1";
        r[NcKaime] = "x";
        r[NcKingaku] = stake;
        r[NcKakeshikiNo] = std::to_string(kakeshiki);
        r[NcUma1] = std::to_string(u1);
        r[NcUma2] = std::to_string(u2);
        r[NcUma3] = std::to_string(u3);
        Navi.Rows.push_back(r);
        Navi.RowOdds.push_back(0);
        ++Navi.SelectedCount;
        // A fixed total, whatever the stake. It lets rows with an empty or too small stake pass
        // the check for a zero total and reach the check of the single stakes.
        Navi.Totals.KonyuKingaku = "100";
    }
    // ３連単 rows at 100 yen, distinct up to 4,896.
    void AddSantan(int n) {
        // One pass over the loops gives 18 x 17 x 16 = 4,896 rows. Larger counts start again from
        // 1-2-3, so 9,001 rows contain repeats, which is enough for testing limits by number.
        while (n > 0)
        for (int a = 1; a <= 18 && n > 0; ++a)
            for (int b = 1; b <= 18 && n > 0; ++b)
                for (int c = 1; c <= 18 && n > 0; ++c)
                    if (a != b && b != c && a != c) {
                        AddRow(8, a, b, c, "100");
                        --n;
                    }
    }
    // Busy records each switch of the controls during this one call. GridFocus and StakeRow are
    // not reset here, so the -1 expected after a case that named a row has to come from Tohyo.
    int32_t Vote() {
        Busy.clear();
        return Navi.Tohyo([&](bool b) { Busy.push_back(b); }, GridFocus, StakeRow);
    }
    std::string LastBox() const { return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text; }

    // Not owned; it stays valid as long as Ipat holds the simulator.
    TRecordingIpat* Rec = nullptr;
    TBakenNavi Navi;
    std::vector<bool> Busy;
    bool GridFocus = false;
    int32_t StakeRow = -1;
};

TEST_F(NaviTohyo, GoldenLines) {
    // Each bet is the kind, up to three horses and the stake in yen. The last one, at 50 yen, is
    // less than one unit.
    TNaviVoteRequest jra{EncodeDate(2024, 6, 2), "05", 11, false, false,
                         {{1, 3, 0, 0, 300}, {3, 2, 5, 0, 100}, {6, 4, 1, 0, 200}, {8, 1, 2, 3, 1500}, {4, 1, 2, 0, 50}}};
    const std::vector<std::string> lines = NaviKaimeLines(jra);
    // The result has a fixed number of slots, 9,000 here and 3,000 for a regional race. Slots
    // without a bet stay empty strings.
    ASSERT_EQ(lines.size(), 9000u);
    const std::string head = "00602" "05" "11" "0";
    // 300 yen become 00003 units. The length adds up as 10 characters of head, 1 for the kind,
    // three masks of 18, 5 for the units and 2 zeros: 72.
    EXPECT_EQ(lines[0], head + "1" + At(18, {3}) + Zeros(18) + Zeros(18) + "00003" "00");
    EXPECT_EQ(lines[1], head + "3" + At(18, {2}) + At(18, {5}) + Zeros(18) + "00001" "00");
    EXPECT_EQ(lines[2], head + "6" + At(18, {4}) + At(18, {1}) + Zeros(18) + "00002" "00");
    EXPECT_EQ(lines[3], head + "8" + At(18, {1}) + At(18, {2}) + At(18, {3}) + "00015" "00");
    EXPECT_EQ(lines[4], "");  // 50 yen make no line
    for (const std::string& l : {lines[0], lines[3]}) EXPECT_EQ(l.size(), 72u);

    TNaviVoteRequest nar{EncodeDate(2024, 6, 2), "30", 7, true, false,
                         {{4, 1, 2, 0, 100}, {5, 3, 4, 0, 100}, {7, 1, 2, 16, 100}, {8, 16, 2, 1, 100}, {2, 9, 0, 0, 100}}};
    const std::vector<std::string> n = NaviKaimeLines(nar);
    ASSERT_EQ(n.size(), 3000u);
    const std::string h = "00602" "30" "07";
    // Regional lines use other kind numbers: 4 becomes 5, 5 becomes 7, 7 becomes 8, 8 becomes 9,
    // and 2 stays. Masks are 24 wide, so the length is 9 + 2 + 72 + 5 + 2 = 90.
    EXPECT_EQ(n[0], h + "5" "0" + At(24, {1}) + At(24, {2}) + Zeros(24) + "00001" "00");
    EXPECT_EQ(n[1], h + "7" "0" + At(24, {3}) + At(24, {4}) + Zeros(24) + "00001" "00");
    EXPECT_EQ(n[2], h + "8" "0" + At(24, {1}) + At(24, {2}) + At(24, {16}) + "00001" "00");
    // Each horse has its own mask in the order given, 16 then 2 then 1, so the finishing order
    // survives.
    EXPECT_EQ(n[3], h + "9" "0" + At(24, {16}) + At(24, {2}) + At(24, {1}) + "00001" "00");
    EXPECT_EQ(n[4], h + "2" "0" + At(24, {9}) + Zeros(24) + Zeros(24) + "00001" "00");
    EXPECT_EQ(n[0].size(), 90u);
}

TEST_F(NaviTohyo, RefusalsSendNothing) {
    struct {
        const char* Name;
        std::function<void()> Setup;
        std::string Box;
        // Zero-based row whose stake has to be corrected, or -1 if the refusal concerns no single
        // row.
        int32_t StakeRow;
    } cases[] = {
        {"yesterday", [this] {
             AddRow(1, 1, 0, 0, "100");
             Navi.RaceInfo.KaisaiDate = EncodeDate(2024, 5, 31);
         }, "過去日付（2024/05/31）のレースは投票できません", -1},
        {"no stake total", [this] {
             AddRow(1, 1, 0, 0, "100");
             Navi.Totals.KonyuKingaku = "0";
         }, "購入金額の合計が0円です", -1},
        {"nothing selected", [this] {
             AddRow(1, 1, 0, 0, "100");
             // The row itself is still marked as selected; the count alone must be enough to
             // refuse.
             Navi.SelectedCount = 0;
         }, "投票する買い目がありません", -1},
        {"50 yen", [this] {
             AddRow(1, 1, 0, 0, "100");
             // The first row is valid, so the refusal has to point at index 1.
             AddRow(1, 2, 0, 0, "50");
         }, "投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい", 1},
        {"cleared stake", [this] { AddRow(1, 1, 0, 0, ""); },
         "投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい", 0},
        {"9001 rows", [this] { AddSantan(9001); }, "9000点を超える投票はできません", -1},
        {"NAR 3001 rows", [this] {
             Navi.RaceInfo.KeibajoCode = "30";
             AddSantan(3001);
         }, "3000点を超える投票はできません", -1},
        {"2701 lines unmerged", [this] {
             // 2,701 rows are well under the 9,000 limit. With merging off they stay 2,701 lines
             // and pass the lower limit of 2,700 lines by one.
             Config->NagashiMatome = false;
             AddSantan(2701);
         }, "2700点を超える投票はできません", -1},
    };
    for (auto& c : cases) {
        // Every case starts from an empty grid with merging on, since setups change the race, the
        // counts and the setting. The total needs no reset because AddRow writes it again.
        Navi.Rows.clear();
        Navi.RowOdds.clear();
        Navi.SelectedCount = 0;
        Navi.RaceInfo = {EncodeDate(2024, 6, 2), "05", 11, "1", 0};
        Config->NagashiMatome = true;
        c.Setup();
        const int32_t rc = Vote();
        EXPECT_NE(rc, 0) << c.Name;
        EXPECT_EQ(LastBox(), c.Box) << c.Name;
        EXPECT_EQ(StakeRow, c.StakeRow) << c.Name;
        EXPECT_TRUE(Rec->Sent.empty()) << c.Name;
        // The simulator's journal is empty too, so the refusal came before any call that it
        // records.
        EXPECT_TRUE(Sim->Journal.empty()) << c.Name;
        EXPECT_FALSE(Navi.Busy()) << c.Name;
    }
}

TEST_F(NaviTohyo, NineThousandRowsBuildNineThousandLines) {
    AddSantan(9000);
    TNaviVoteRequest r{EncodeDate(2024, 6, 2), "05", 11, false, false, {}};
    // Exactly at the limit, where every slot must be filled. An empty string would mean that a bet
    // was dropped.
    for (int i = 0; i < 9000; ++i) r.Bets.push_back({8, 1, 2, 3, 100});
    const auto lines = NaviKaimeLines(r);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 0);
}

// Pairs 1-2 and 1-3 share horse 1 and the stake, so they become one line: horse 1 in the first
// mask, 2 and 3 in the third, at two units for each pair.
TEST_F(NaviTohyo, UmarenPairsAreMergedIntoOneWheel) {
    AddRow(4, 1, 2, 0, "200");
    AddRow(4, 1, 3, 0, "200");
    ASSERT_EQ(Vote(), 0);
    ASSERT_EQ(Rec->Sent.size(), 1u);
    ASSERT_EQ(Rec->Sent[0].size(), IpatKaimeLineLength);
    const TKaimeLine k = ReadIpatKaimeLine(Rec->Sent[0]);
    EXPECT_EQ(k.Kakeshiki, 4);
    EXPECT_EQ(k.Hoshiki, 3);
    EXPECT_EQ(k.Masks[0], At(18, {1}));
    EXPECT_EQ(k.Masks[2], At(18, {2, 3}));
    EXPECT_EQ(k.Units, 2);
    // The controls are locked once and released once around the send.
    EXPECT_EQ(Busy, (std::vector<bool>{true, false}));
}

TEST_F(NaviTohyo, TheCardAndRakutenTakeTheirVotes) {
    TUmacaFake umaca;
    TRakutenSimulator rakuten(*Sim);
    SetUmacaLibrary(&umaca);
    SetRakutenService(&rakuten);
    SetVotingHostWindow(this);
    Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
    Config->SelectedRakuten = {"rakuid01", "rakupass", "1234"};
    Config->IpatSelectedSlot = 6;
    AddRow(1, 4, 0, 0, "300");
    EXPECT_EQ(Vote(), 0);
    ASSERT_EQ(umaca.Bets.size(), 1u);
    // Only the last line's length is cut from the end of the string handed over. Its first 11
    // characters are the date 00602, course 05, race 11, a 0 and kind 1.
    EXPECT_EQ(umaca.Bets[0].substr(umaca.Bets[0].size() - IpatKaimeLineLength, 11), "00602051101");

    // A regional race: 馬連 1-2 and 1-3 merged into one line for Rakuten.
    Navi.Rows.clear();
    Navi.SelectedCount = 0;
    // The card is still selected in slot 6, yet a regional course has to send the vote to Rakuten.
    Navi.RaceInfo.KeibajoCode = "42";
    AddRow(4, 1, 2, 0, "100");
    AddRow(4, 1, 3, 0, "100");
    EXPECT_EQ(Vote(), 0);
    int votes = 0;
    for (const TSimJournalEntry& e : Sim->Journal)
        if (e.Service == TSimService::Rakuten && e.Call == "Vote") {
            ++votes;
            EXPECT_EQ(e.Lines, 1);
        }
    EXPECT_EQ(votes, 1);
    EXPECT_TRUE(Rec->Sent.empty());
    // The registrations point at local objects, so they are cleared before those go out of scope.
    SetVotingHostWindow(nullptr);
    SetUmacaLibrary(nullptr);
    SetRakutenService(nullptr);
}

TEST_F(NaviTohyo, CancelledAccountDialogSendsNothing) {
    // Without a selected account the vote has to ask for one. The hook answers false, as if the
    // dialog had been cancelled.
    Config->SelectedIpat = {};
    int shown = 0;
    IpatUtilityHooks().ShowIpatNinshoCode = [&] {
        ++shown;
        return false;
    };
    AddRow(1, 1, 0, 0, "100");
    EXPECT_NE(Vote(), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Rec->Sent.empty());
    // The controls were never locked, so the account is asked for before the busy state begins.
    EXPECT_TRUE(Busy.empty());
}

TEST_F(NaviTohyo, ControlsComeBackAfterASendThatThrows) {
    AddRow(1, 1, 0, 0, "100");
    // Replaces the installed vote hook. The exception must end inside Tohyo as -999, with the
    // controls released and the busy depth back at zero.
    NaviTohyoHooks().Vote = [](const TNaviVoteRequest&, std::vector<TNaviVoted>&) -> int32_t { throw std::runtime_error("lost"); };
    EXPECT_EQ(Vote(), -999);
    EXPECT_EQ(Busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Navi.Busy());
    EXPECT_EQ(Ui.BusyDepth, 0);
}

TEST_F(NaviTohyo, BalanceInquiry) {
    // The first two codes differ by exactly 1,000,000 and give the same PIN message, so the
    // leading part must not affect the choice. Other failures, such as -100, get the general
    // message.
    for (auto [code, box] : {std::pair<int32_t, const char*>{-12807, "暗証番号をご確認ください"},
                             {-1012807, "暗証番号をご確認ください"},
                             {-100, "投票口座残高を照会できませんでした"}}) {
        // The init capture copies the value, as C++17 does not allow a structured binding to be
        // captured directly.
        NaviTohyoHooks().GetZandaka = [code = code](bool, int32_t&, int32_t&, int32_t&, int32_t&) { return code; };
        EXPECT_EQ(Navi.GetPatZandaka(), code);
        EXPECT_EQ(LastBox(), box) << code;
    }
    // Puts the real inquiry back in place of the fixed answers, so the figures below come from the
    // simulated account.
    InstallNaviTohyo();
    ASSERT_EQ(Navi.GetPatZandaka(), 0);
    const TNaviPatInfo p = Navi.PatInfo();
    EXPECT_EQ(p.Kaishi, FormatThousands(Config->IpatLatestKaishiKingaku));
    EXPECT_EQ(p.Gendogaku, FormatThousands(Sim->Account(TSimService::Ipat).Gendogaku));
    EXPECT_EQ(p.KanouKensu, FormatThousands(Sim->Account(TSimService::Ipat).KonyuKanouKensu));
    EXPECT_EQ(p.Caption, "投票口座情報 (" + Config->IpatLatestUpdateTime + ")");
    EXPECT_FALSE(Config->IpatLatestUpdateTime.empty());
}

// The triple-umatan window's panel shows the IPAT account: with the UMACA
// card selected its inquiry still goes to IPAT.
TEST_F(NaviTohyo, TripleUmatanBalanceAsksIpatWithTheCardSelected) {
    TUmacaFake umaca;
    SetUmacaLibrary(&umaca);
    SetVotingHostWindow(this);
    Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
    Config->IpatSelectedSlot = 6;
    TBakenNaviTripleUmatan triple;
    ASSERT_EQ(triple.GetPatZandaka(), 0);
    EXPECT_EQ(Config->IpatLatestGendogaku, Sim->Account(TSimService::Ipat).Gendogaku);
    // The card's fake would report 48,000, so this fails if the inquiry followed the selected
    // slot.
    EXPECT_NE(Config->IpatLatestGendogaku, 48000);  // the card's figure
    EXPECT_EQ(TBakenNaviTripleUmatan::PatInfo().KanouKensu,
              FormatThousands(Sim->Account(TSimService::Ipat).KonyuKanouKensu));
    SetVotingHostWindow(nullptr);
    SetUmacaLibrary(nullptr);
}

}  // namespace
