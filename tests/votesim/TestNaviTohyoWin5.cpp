// The WIN5 navigation's vote through the simulated IPAT library and a
// recording UMACA library: the lines, the merge, the 50-line question, the
// 9,000 slots and the refusals, checked in the simulator's journal.
#include <gtest/gtest.h>

#include <algorithm>

#include "VoteSimTestSupport.h"
#include "app/ClassErrorLog.h"
#include "platform/DateTime.h"
#include "strategy/ClassBakenNaviWin5.h"
#include "voting/UnitNaviTohyo.h"

namespace {

// The IPAT simulator, keeping the line list of every WIN5 call.
class TWin5Ipat : public TIpatSimulator {
public:
    using TIpatSimulator::TIpatSimulator;
    // Sent gets one entry per WIN5 call from either override, so it cannot tell the two flavours
    // apart. The flavour is read from the call name in the simulator's journal.
    std::vector<std::vector<std::string>> Sent;
    int32_t IPATDLLExecWin5BetRetry(THostWindow host, const std::string& a, const std::string& b, const std::string& c,
                                    const std::string& d, const std::vector<std::string>& lines, int32_t retry,
                                    int32_t& o1, int32_t& o2, int32_t& o3, int32_t& o4) override {
        // The list is kept before the simulator runs, so a call that the simulator then fails is
        // still recorded. The base class does the journal entry and the result.
        Sent.push_back(lines);
        return TIpatSimulator::IPATDLLExecWin5BetRetry(host, a, b, c, d, lines, retry, o1, o2, o3, o4);
    }
    int32_t IPATDLLExecWin5BetAutoRetry(THostWindow host, const std::string& a, const std::string& b,
                                        const std::string& c, const std::string& d,
                                        const std::vector<std::string>& lines, int32_t r1, int32_t r2, int32_t retry,
                                        int32_t& o1, int32_t& o2, int32_t& o3, int32_t& o4) override {
        Sent.push_back(lines);
        return TIpatSimulator::IPATDLLExecWin5BetAutoRetry(host, a, b, c, d, lines, r1, r2, retry, o1, o2, o3, o4);
    }
};

// The UMACA library keeping the automatic flag, retry count and lines of each WIN5 call.
class TWin5Umaca : public TUmacaFake {
public:
    // Lines holds the size of the list as passed, empty slots included, so 51 rows show up here as
    // 9000.
    struct TCall {
        std::string CardNo;
        int32_t AutoFlag, Retry;
        size_t Lines;
    };
    std::vector<TCall> Calls;
    int32_t UMACABetWin5(THostWindow, const std::string& cardNo, const std::string&, const std::string&,
                         const std::vector<std::string>& lines, int32_t autoFlag, int32_t retry, int32_t& bought,
                         int32_t& count, int32_t& balance) override {
        Calls.push_back({cardNo, autoFlag, retry, lines.size()});
        // All three figures are set because the caller passes them by reference, and 0 is returned
        // as success.
        bought = count = balance = 0;
        return 0;
    }
};


// Drives the WIN5 navigation with both libraries replaced. A test fills Navi through AddRow or
// AddRows, calls Vote, and then reads Sent, the journal, Umaca.Calls, Busy, the boxes and the log.
class NaviTohyoWin5 : public TVoteSimFixture {
protected:
    NaviTohyoWin5() {
        auto rec = std::make_unique<TWin5Ipat>(*Sim, Config->AppDir + "/TohyoLog");
        Rec = rec.get();
        // Moving the pointer leaves the object where it is, so Rec stays valid. The assignment
        // drops whatever simulator the base fixture held, which is why the library pointer is set
        // again right after it.
        Ipat = std::move(rec);
        SetIpatLibrary(Ipat.get());
        SetUmacaLibrary(&Umaca);
        InstallNaviTohyo();
        // The day must not lie before the fixture's clock: RefusalsSendNothing shows that
        // 2024/05/26 is refused as past.
        Navi.Day = EncodeDate(2024, 6, 2);
        Ui.Answers.assign(100, TMsgResult::Yes);  // the library's questions between groups
    }
    ~NaviTohyoWin5() override {
        RemoveNaviTohyo();
        // Umaca is a member of this fixture, so the global pointer has to be cleared before the
        // member is destroyed.
        SetUmacaLibrary(nullptr);
    }
    // A ticked row with its stake.
    void AddRow(std::array<uint8_t, 5> h, int32_t stake) {
        TNaviLegsRow r;
        for (size_t m = 0; m < 5; ++m) r.Horse[m] = h[m];
        r.Selected = true;
        r.HasStake = true;
        r.Kingaku = stake;
        Navi.Navi.Rows.push_back(r);
        // The vote's checks read these totals, not the sum of the rows, so every added row has to
        // be booked here too. Two refusal cases rely on that by overwriting a total while the row
        // stays valid.
        ++Navi.Navi.Totals.Count;
        // The leading "0" lets an empty total parse. The first 300 yen turn "" into "0" and then
        // "300"; a further 500 parse "0300" as 300 and store "800".
        Navi.Navi.Totals.KonyuKingaku = std::to_string(std::stoll("0" + Navi.Navi.Totals.KonyuKingaku) + stake);
    }
    // n distinct rows of 100 yen.
    void AddRows(int n) {
        // The first horse runs from 1 to 18 and the second moves on after 18 rows: row 0 starts
        // 1-1, row 17 starts 18-1, row 18 starts 1-2 and row 50 starts 15-3.
        for (int i = 0; i < n; ++i)
            AddRow({static_cast<uint8_t>(1 + i % 18), static_cast<uint8_t>(1 + i / 18 % 18), 3, 4, 5}, 100);
    }
    // The default answer is Cancel, so a question that a test did not expect stops the vote and
    // shows up as a missing call. The "2" is the retry count as text, which the UMACA test finds
    // again as the number 2.
    TWin5TohyoResult Vote(bool matome, TMsgResult answer = TMsgResult::Cancel) {
        TWin5TohyoUi ui;
        ui.SetBusy = [this](bool b) { Busy.push_back(b); };
        ui.AskAutomatic = [this, answer] {
            ++Questions;
            return answer;
        };
        return Navi.Tohyo(matome, "2", ui);
    }
    // Takes the names in journal order and from all services, so a call to the wrong service would
    // also break a comparison.
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (const TSimJournalEntry& e : Sim->Journal) calls.push_back(e.Call);
        return calls;
    }
    // Gives "" when no box was shown. The refusal table uses this for its case that opens a dialog
    // in place of a box.
    std::string LastBox() const { return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text; }
    // Looks for the text anywhere within a line, so a fragment is enough. The tests here do not
    // clear the log between the cases of a table.
    bool Logged(const std::string& text) const {
        return std::any_of(Log->Lines.begin(), Log->Lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    // Does not own the simulator; Ipat does.
    TWin5Ipat* Rec = nullptr;
    TWin5Umaca Umaca;
    TBakenNaviWin5 Navi;
    std::vector<bool> Busy;
    int Questions = 0;
};

TEST_F(NaviTohyoWin5, ThreeHundredYenRowMakesTheDaysLine) {
    AddRow({7, 10, 11, 9, 2}, 300);
    const std::string line = NaviWin5KaimeLines({EncodeDate(2024, 6, 2), {{{7, 10, 11, 9, 2}, 300}}}).at(0);
    // The fields before the legs take 1+4+2+2+1+1 = 11 characters and the five legs 5 x 18 = 90.
    // The stake therefore starts at 101, and with its four digits and the last two characters the
    // line is 107 long.
    const std::string expected = "0" "0602" "00" "00" "0" "1" + Mask({7}) + Mask({10}) + Mask({11}) + Mask({9}) +
                                 Mask({2}) + "0003" "0" "0";
    EXPECT_EQ(line, expected);
    ASSERT_EQ(line.size(), 107u);
    // The stake is written in units of 100 yen: 300 yen give 0003.
    EXPECT_EQ(line.substr(101, 4), "0003");

    const TWin5TohyoResult r = Vote(false);
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(r.Called);
    EXPECT_EQ(Questions, 0);
    ASSERT_EQ(Rec->Sent.size(), 1u);
    EXPECT_EQ(Rec->Sent[0][0], expected);
    EXPECT_EQ(Calls(), std::vector<std::string>{"IPATDLLExecWin5BetRetry"});
    EXPECT_EQ(Busy, (std::vector<bool>{true, false}));
    // The log names the account by its number, never by a credential.
    EXPECT_TRUE(Logged("TfrmBakenNaviWin5.btnTohyoClickWin5#開始"));
    EXPECT_TRUE(Logged("TfrmBakenNaviWin5.btnTohyoClickWin5#IpatUsingNo:1"));
    EXPECT_TRUE(Logged("TfrmBakenNaviWin5.btnTohyoClickWin5#Win5BetRetry呼び出し（50件以下）"));
    for (const char* secret : {kInetID, kKanyushaNo, kAnshoNo, kParsNo}) EXPECT_FALSE(Logged(secret));
}

TEST_F(NaviTohyoWin5, APlainVotePassesNineThousandSlots) {
    AddRows(3);
    ASSERT_EQ(Vote(false).Code, 0);
    ASSERT_EQ(Rec->Sent.size(), 1u);
    const std::vector<std::string>& lines = Rec->Sent[0];
    // A plain vote passes a list of fixed length: the rows fill the first slots and the rest stay
    // empty strings. The journal counts the filled ones, hence 3 below.
    ASSERT_EQ(lines.size(), 9000u);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), i < 3 ? 107u : 0u) << i;
    ASSERT_EQ(Sim->Journal.size(), 1u);
    EXPECT_EQ(Sim->Journal[0].Lines, 3);
}

TEST_F(NaviTohyoWin5, NagashiMergesOnlyEqualStakes) {
    // Both rows differ in the fifth leg alone. With 300 and 300 yen they fold into one line with
    // horses 5 and 8; with 300 and 500 yen they stay two lines, since a line has room for one
    // stake.
    struct {
        int32_t Second;
        int32_t Lines;
    } cases[] = {{300, 1}, {500, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Second);
        // The cases share one fixture, so rows, totals and recordings of the case before must go
        // first, or they would add to the counts below.
        Navi.Navi.Rows.clear();
        Navi.Navi.Totals = {};
        Rec->Sent.clear();
        Sim->Journal.clear();
        Ui.Boxes.clear();
        AddRow({1, 2, 3, 4, 5}, 300);
        AddRow({1, 2, 3, 4, 8}, c.Second);
        const TWin5TohyoResult n = Navi.NagashiTensu(nullptr);
        EXPECT_EQ(n.Lines, c.Lines);
        EXPECT_EQ(LastBox(), std::to_string(c.Lines) + "点");
        EXPECT_TRUE(Sim->Journal.empty());  // counting sends nothing

        ASSERT_EQ(Vote(true).Code, 0);
        ASSERT_EQ(Rec->Sent.size(), 1u);
        const std::vector<std::string>& lines = Rec->Sent[0];
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.Lines));  // exactly n lines
        // The fifth leg starts after the 11 leading characters and four legs of 18: 11 + 72 = 83.
        const std::string leg5 = lines[0].substr(83, 18);
        EXPECT_EQ(leg5, c.Lines == 1 ? Mask({5, 8}) : Mask({5}));
        EXPECT_TRUE(Logged("TfrmBakenNaviWin5.btnTohyoClickWin5Nagashi#Win5BetRetry呼び出し（50件以下）"));
    }
}

TEST_F(NaviTohyoWin5, MoreThanFiftyLinesAskForTheFlavour) {
    // The limit is tested on both sides. 51 rows leave two journal entries of the same flavour,
    // yet the question is put once.
    struct {
        const char* Name;
        int Rows;
        TMsgResult Answer;
        int Questions;
        std::vector<std::string> Calls;
    } cases[] = {
        {"50 rows: confirming, no question", 50, TMsgResult::Cancel, 0, {"IPATDLLExecWin5BetRetry"}},
        {"51 rows closed: nothing sent", 51, TMsgResult::Cancel, 1, {}},
        {"51 rows, Yes: automatic", 51, TMsgResult::Yes, 1,
         {"IPATDLLExecWin5BetAutoRetry", "IPATDLLExecWin5BetAutoRetry"}},
        {"51 rows, No: confirming", 51, TMsgResult::No, 1, {"IPATDLLExecWin5BetRetry", "IPATDLLExecWin5BetRetry"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Navi.Navi.Rows.clear();
        Navi.Navi.Totals = {};
        Sim->Journal.clear();
        Busy.clear();
        Questions = 0;
        AddRows(c.Rows);
        // The 50-row case passes Cancel on purpose: had the question been asked, nothing would
        // have been sent.
        const TWin5TohyoResult r = Vote(false, c.Answer);
        EXPECT_EQ(Questions, c.Questions);
        EXPECT_EQ(Calls(), c.Calls);
        EXPECT_EQ(r.Called, !c.Calls.empty());
        EXPECT_EQ(Busy, (std::vector<bool>{true, false}));  // restored on every path
    }
    EXPECT_TRUE(Logged("TfrmBakenNaviWin5.btnTohyoClickWin5#Win5BetAutoRetry呼び出し（50件を超える場合）"));
}

TEST_F(NaviTohyoWin5, UmacaTakesTheFlavourAndTheRetryCount) {
    Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
    // Slot 6 selects the UMACA card; with another slot the same vote goes to the IPAT library.
    Config->IpatSelectedSlot = 6;
    AddRows(51);
    EXPECT_EQ(Vote(false, TMsgResult::Yes).Code, 0);
    AddRow({18, 18, 18, 18, 18}, 100);  // 52 rows
    EXPECT_EQ(Vote(true, TMsgResult::No).Code, 0);
    ASSERT_EQ(Umaca.Calls.size(), 2u);
    // Yes arrives as automatic flag 1, and No in the second vote as 0.
    EXPECT_EQ(Umaca.Calls[0].AutoFlag, 1);
    EXPECT_EQ(Umaca.Calls[0].Lines, 9000u);
    EXPECT_EQ(Umaca.Calls[1].AutoFlag, 0);
    EXPECT_EQ(Umaca.Calls[1].Retry, 2);
    EXPECT_EQ(Umaca.Calls[1].CardNo, kCardNo);
    EXPECT_TRUE(Sim->Journal.empty());
    EXPECT_TRUE(Logged("TfrmBakenNaviWin5.btnTohyoClickWin5#CallUMACABetWin5呼び出し（50件を超える場合）"));
    // Merging can bring the 52 rows to 50 lines or fewer, so the log may carry either text. The
    // test does not fix how far they merge.
    EXPECT_TRUE(Logged("TfrmBakenNaviWin5.btnTohyoClickWin5Nagashi#CallUMACABetWin5呼び出し（50件以下）") ||
                Logged("TfrmBakenNaviWin5.btnTohyoClickWin5Nagashi#CallUMACABetWin5呼び出し（50件を超える場合）"));
    EXPECT_TRUE(Logged("IpatUsingNo:6"));
    for (const char* secret : {kCardNo, kBirthday, kCardPin}) EXPECT_FALSE(Logged(secret));
}

// Account 6 asks the UMACA card, the others the IPAT account; the figures
// go into the JRA account's settings either way.
TEST_F(NaviTohyoWin5, BalanceInquiryByAccount) {
    Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
    Config->IpatSelectedSlot = 6;
    EXPECT_EQ(Navi.GetPatZandaka(), 0);
    // The card's inquiry leaves no trace in the simulator's journal, which tells it apart from the
    // IPAT inquiry below.
    EXPECT_TRUE(Sim->Journal.empty());
    EXPECT_EQ(Config->IpatLatestGendogaku, 48000);
    EXPECT_EQ(Config->IpatLatestKonyuKanouKensu, 90);
    EXPECT_EQ(TBakenNaviWin5::PatInfo().Gendogaku, "48,000");
    Config->IpatSelectedSlot = 1;
    EXPECT_EQ(Navi.GetPatZandaka(), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"IPATDLLGetZandaka"});
    // The same setting held the card's 48000 a moment ago, so a match with the simulated account
    // shows that it was overwritten.
    EXPECT_EQ(Config->IpatLatestGendogaku, Sim->Account(TSimService::Ipat).Gendogaku);
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(Logged("[voreゲーションWIN5] 「残高照会」ボタン"));
}

TEST_F(NaviTohyoWin5, RefusalsSendNothing) {
    bool dialog = false;
    struct {
        const char* Name;
        std::function<void()> Setup;
        std::string Box;
        // Index of the row to blame, counted from 0, or -1 when the refusal does not concern a
        // single row.
        int32_t StakeRow;
    } cases[] = {
        {"a past day", [this] {
             AddRow({1, 2, 3, 4, 5}, 100);
             Navi.Day = EncodeDate(2024, 5, 26);
         }, "過去日付（2024/05/26）のレースは投票できません", -1},
        {"no stake total", [this] {
             AddRow({1, 2, 3, 4, 5}, 100);
             // The row keeps its 100 yen; the total alone is emptied, so the refusal must come
             // from the total.
             Navi.Navi.Totals.KonyuKingaku = "0";
         }, "購入金額の合計が0円です", -1},
        {"nothing ticked", [this] {
             AddRow({1, 2, 3, 4, 5}, 100);
             Navi.Navi.Totals.Count = 0;
         }, "有効な買い目がありません", -1},
        {"a row without stake", [this] {
             AddRow({1, 2, 3, 4, 5}, 100);
             AddRow({1, 2, 3, 4, 6}, 0);
         }, "投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい", 1},
        {"a 1,000,000-yen row", [this] {
             AddRow({1, 2, 3, 4, 5}, 100);
             // The line has four digits for the stake in units of 100 yen: 999,900 yen are 9999,
             // while 1,000,000 yen would need five digits.
             AddRow({1, 2, 3, 4, 6}, 1000000);
         }, "1点の購入金額は999,900円までです", 1},
        {"9001 rows", [this] { AddRows(9001); }, "買い目が9000点を超えています", -1},
        {"UMACA without a card: the dialog cancelled", [this, &dialog] {
             AddRow({1, 2, 3, 4, 5}, 100);
             Config->IpatSelectedSlot = 6;
             Config->SelectedUmaca = {};
             IpatUtilityHooks().ShowIpatNinshoCode = [&dialog] {
                 dialog = true;
                 return false;
             };
         }, "", -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Navi.Navi.Rows.clear();
        Navi.Navi.Totals = {};
        Navi.Day = EncodeDate(2024, 6, 2);
        // The reset comes before Setup because a case may change the day, the slot or the totals.
        Config->IpatSelectedSlot = 1;
        Ui.Boxes.clear();
        dialog = false;
        c.Setup();
        const TWin5TohyoResult r = Vote(false, TMsgResult::Yes);
        EXPECT_EQ(r.Code, -900);
        EXPECT_FALSE(r.Called);
        EXPECT_EQ(r.StakeRow, c.StakeRow);
        EXPECT_EQ(LastBox(), c.Box);
        EXPECT_EQ(dialog, c.Box.empty());
        // Journal, Umaca.Calls and Busy are not cleared in this loop, so a single call in an
        // earlier case would fail the later ones as well.
        EXPECT_TRUE(Sim->Journal.empty());
        EXPECT_TRUE(Umaca.Calls.empty());
        EXPECT_TRUE(Busy.empty());  // refused before the controls were touched
    }
}

}  // namespace
