// The votes of an automatic run against the simulated services: batches and
// their limits, retries with their waits, final refusals, the purchase limit,
// the never-buy-twice rule on every service, vote logs with the run's tag,
// the result texts and the per-account balance reads without dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "../votesim/VoteSimTestSupport.h"
#include "AutoRunTestSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "autorun/ClassAutoHandleListing.h"
#include "autorun/ClassAutoHandleTohyo.h"
#include "votesim/ClassSimVotingSite.h"
#include "votesim/UnitRakutenSimulator.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/UnitMain.h"

namespace {

// A fixed clock that keeps the length of every wait.
class TWaitClock : public TFixedClock {
public:
    // Holds the requested waits in milliseconds, in call order, so a test can compare the whole
    // sequence, such as {3000, 3000} for two waits under a RetryWaitTime of 3.
    std::vector<int> WaitsMs;
    void Wait(int ms) override {
        WaitsMs.push_back(ms);
        TFixedClock::Wait(ms);
    }
};

// Builds an 18-character selection mask with a single '1' at position h, counted from 1: h = 3
// gives "001000000000000000". h must stay within 1 to 18, because h - 1 is used as an index
// without a range check.
std::string HorseMask(int h) {
    std::string m(18, '0');
    m[static_cast<size_t>(h - 1)] = '1';
    return m;
}
std::string NarMask(int h) {
    std::string m(18, '0');
    m[static_cast<size_t>(h - 1)] = '1';
    return m;
}

// n 単勝 lines of 12/20, each of units x 100 yen.
std::vector<std::string> JraLines(int n, int units, const std::string& jo = "05") {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back(MakeIpatKaimeLine({12, 20, jo, 11, 1, 0, {HorseMask(1 + i % 18), std::string(18, '0'),
                                                              std::string(18, '0')}, units, false}));
    return v;
}
// Counterpart of JraLines for Rakuten. The course "42" and race 9 match the second race the
// fixture lists, and the horse number wraps after 12.
std::vector<std::string> NarLines(int n, int units) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back(MakeRakutenKaimeLine({12, 20, "42", 9, 1, 0, {NarMask(1 + i % 12), std::string(18, '0'),
                                                                   std::string(18, '0')}, units, false}));
    return v;
}

// The simulator takes one script entry per call, balance reads included. A test that wants to
// refuse a vote must therefore first put an Accept in front for the balance read; calls after the
// last entry run normally.
TSimScript Accept() { return {TSimScript::TKind::Accept, {}, 0}; }
TSimScript Fail(int32_t code) { return {TSimScript::TKind::Fail, {}, code}; }
// The purchase is booked on the simulated account but the caller gets no usable answer, so the
// vote code cannot tell from the reply whether it bought.
TSimScript Lose() { return {TSimScript::TKind::LoseReply, {}, 0}; }

}  // namespace

// Fixture that puts the vote code on top of simulated services. A test scripts the replies in Sim,
// votes through Tohyo, then compares three views of the outcome: what the service received, what
// the account was charged and what the run counted or logged.
class AutoTohyo : public TAutoRunFixture {
protected:
    AutoTohyo() : Listing(*Run, Kaime), Tohyo(*Run, Listing) {
        SetClock(&Clock);
        // The time of day agrees with RunStartTime below, and it also decides the name of the vote
        // log, which is built from the current second. Tests that block a log file depend on this
        // clock standing where they put it.
        Clock.Current = EncodeDateTime(2026, 12, 20, 9, 30, 15);
        Sim = std::make_unique<TVoteSimulator>(TVoteSimulator::FileNameIn(Config->AppDir));
        // The balances and purchase counts are far above what the tests spend (the largest vote is
        // 3,000 lines of 100 yen, 300,000 yen), so a refusal comes from a script or from the run's
        // own limit, not from an empty account.
        for (TSimService s : {TSimService::Ipat, TSimService::Umaca, TSimService::Rakuten}) {
            Sim->Account(s).Gendogaku = 10000000;
            Sim->Account(s).Kaishi = 10000000;
            Sim->Account(s).KonyuKanouKensu = 100000;
        }
        Ipat = std::make_unique<TIpatSimulator>(*Sim, Config->AppDir + "/TohyoLog");
        Rakuten = std::make_unique<TRakutenSimulator>(*Sim);
        // The libraries are registered as raw pointers while the fixture keeps ownership, so the
        // destructor has to unregister them before the members go.
        SetIpatLibrary(Ipat.get());
        SetRakutenService(Rakuten.get());
        // The array index is the account number passed to the vote methods. Slots 1 and 2 are IPAT
        // accounts and slot 6 is the UMACA card, which has card data in place of an INET-ID. Slot
        // 3 stays unfilled for the test that expects -900.
        Config->IpatCodes[1] = {"口座A", "abc12345", "48215937", "6093", "7718", "", "", ""};
        Config->IpatCodes[2] = {"口座B", "xyz98765", "11223344", "1111", "2222", "", "", ""};
        Config->IpatCodes[6] = {"ＵＭＡＣＡ", "", "", "", "", kCardNo, kBirthday, kCardPin};
        Config->RakutenCodes[1] = {"楽天", "rakuid01", "rakupass", "1234"};
        Log->SetShowDialog(false);
        Run->KaisaiDate = Day;
        Run->RunMode = 1;
        // The time is an integer in HHMMSS form, so 09:30:15 loses its leading zero here; the vote
        // log tag pads it back to 093015.
        Run->RunStartTime = 93015;
        // With no retries a batch is sent once, which keeps the send counts simple; tests about
        // retries raise the value themselves. The wait time is in seconds.
        Cfg->TohyoRetryCount = 0;
        Cfg->RetryWaitTime = 3;
        // The order matters: VoteAndSum uses index 0 for IPAT and UMACA and index 1 for Rakuten.
        AddListRace("05", 11);
        AddListRace("42", 9);
    }
    // The global pointers are cleared before the members they point to are destroyed. Umaca goes
    // first because its transport factory reaches into Site and Sim, and the clock is set back
    // because Clock does not outlive this class.
    ~AutoTohyo() override {
        Umaca.reset();
        IpatWindowFactories() = {};
        SetUiServices(&Ui);
        SetUmacaLibrary(nullptr);
        SetIpatLibrary(nullptr);
        SetRakutenService(nullptr);
        SetClock(&FixedClock);
    }
    void AddListRace(const std::string& jo, uint8_t no) {
        _RaceKanriWork r;
        r.JoCode = jo;
        r.RaceNo = no;
        // The track code and distance come back in the report mail as 芝1600m, so changing them
        // breaks the expected mail text.
        r.TrackCode = 11;
        r.Kyori = 1600;
        Run->RaceList.push_back(r);
    }
    // UMACA through the web-voting library on the simulated site, on the
    // simulator's accounts.
    void UseUmaca() {
        Umaca = std::make_unique<TUmacaWebLibrary>(
            Config->AppDir,
            [this] {
                // A new transport may be made for each request of the library, but they all attach
                // to the one Site, so the request journal stays in one place.
                auto t = std::make_unique<TInProcessWebTransport>();
                Site.Attach(*t);
                return t;
            },
            "http://127.0.0.1:9/sp/umaca/");
        Site.Notice = false;
        // Purchases made through the site are booked on the simulator's accounts, which lets the
        // UMACA cases check Konyu in the same way as the other two services.
        Site.Accounts = Sim.get();
        SetUmacaLibrary(Umaca.get());
        // From here on message boxes go to User instead of Ui. A test that expects no box at all
        // must check both; the destructor puts Ui back.
        SetUiServices(&User);
        InstallIpatAccessWindow();
        InstallBrowseWindow();
    }
    TTohyoMatomeSet Works(int account, const std::vector<std::string>& lines) {
        TTohyoMatomeSet w;
        w.at(static_cast<size_t>(account)).MatomeLines = lines;
        // Ten blank entries follow the real lines, so the vector's size is larger than the count:
        // 60 lines give a size of 70 and a MatomeCount of 60. Vote code that went by the size
        // would send blanks.
        w.at(static_cast<size_t>(account)).MatomeLines.resize(lines.size() + 10);
        w.at(static_cast<size_t>(account)).MatomeCount = static_cast<int32_t>(lines.size());
        return w;
    }
    // Votes one account and sums it as the race processing does.
    int64_t VoteAndSum(TSimService service, int account, const std::vector<std::string>& lines) {
        const TTohyoMatomeSet w = Works(account, lines);
        const size_t race = service == TSimService::Rakuten ? 1 : 0;
        // The 4 is the number of this vote and shows up as _004 in the log tag. SumTohyoKekka
        // below must get the same number to find the results of this vote.
        if (service == TSimService::Ipat) Tohyo.ExecIpatBetAuto(race, account, 4, w);
        if (service == TSimService::Umaca) Tohyo.ExecUmacaBetAuto(race, account, 4, w);
        if (service == TSimService::Rakuten) Tohyo.ExecRakutenBetAuto(race, account, 4, w);
        // The total is passed in and added to. Starting from 0 makes the returned value the yen of
        // this one vote, even when a test votes several times.
        int64_t total = 0;
        std::string report;
        const _RaceKanriWork& r = Run->RaceList.at(race);
        Tohyo.SumTohyoKekka(4, account, total, report, Day, r.JoCode, r.RaceNo,
                            w.at(static_cast<size_t>(account)).MatomeLines);
        return total;
    }
    // Returns the line count of each vote call the service received, in order. Balance calls are
    // left out, refused votes are included. UMACA votes go through the site and are counted by
    // UmacaSends instead.
    std::vector<int> Sent(TSimService service) const {
        std::vector<int> lines;
        for (const TSimJournalEntry& e : Sim->Journal)
            if (e.Service == service && (e.Call == "IPATBet" || e.Call == "Vote")) lines.push_back(e.Lines);
        return lines;
    }
    // Counts vote requests in the site's own journal. Clearing Sim->Journal does not reset it, so
    // a test that has already voted must take the count beforehand and compare the difference.
    size_t UmacaSends() const {
        size_t n = 0;
        for (const TSimSiteRequest& r : Site.Journal()) n += r.Script == "pw_742_i.cgi" ? 1 : 0;
        return n;
    }
    // Joins the .log files in directory order, which is not specified, so callers count records or
    // look at their tags rather than rely on position. A missing folder gives an empty string.
    // Tests that block a log name with a folder remove it before calling this.
    std::string VoteLogs() const {
        std::string all;
        const std::filesystem::path dir = Home.Path() / "TohyoLog";
        if (!std::filesystem::exists(dir)) return all;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".log") all += ReadFileBytes(e.path());
        return all;
    }
    // Counts memo lines equal to the whole text; MemoContains below accepts a part of a line. The
    // memo keeps growing during a test, so loops compare against an earlier count.
    size_t MemoCount(const std::string& text) const {
        const std::vector<std::string> t = LogTexts();
        return static_cast<size_t>(std::count(t.begin(), t.end(), text));
    }
    bool MemoContains(const std::string& text) const {
        for (const std::string& t : LogTexts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }

    TWaitClock Clock;
    TVotingUserUi User;
    // Kaime, Listing and Tohyo must stay in this order: members are constructed as declared, and
    // each of the later two is built from the one before it.
    TTohyoKaime Kaime;
    TAutoHandleListing Listing;
    TAutoHandleTohyo Tohyo;
    // Declared before the simulators that hold a reference to it, so it is constructed first and
    // destroyed after them.
    std::unique_ptr<TVoteSimulator> Sim;
    std::unique_ptr<TIpatSimulator> Ipat;
    std::unique_ptr<TRakutenSimulator> Rakuten;
    TSimVotingSite Site;
    std::unique_ptr<TUmacaWebLibrary> Umaca;
};

// IPAT stops after 54 batches (2,700 lines) and Rakuten after 60 (3,000 lines); what is left over
// is not sent. Of 2,750 lines the last 50 are dropped, while 120 lines go out as 50, 50 and 20.
TEST_F(AutoTohyo, BatchesOfFiftyUpToTheSendLimit) {
    struct TCase {
        TSimService Service;
        int Lines;
        size_t Batches;
        int Last;
        int Sold;
    } cases[] = {
        {TSimService::Ipat, 120, 3, 20, 120},
        {TSimService::Ipat, 2750, 54, 50, 2700},
        {TSimService::Rakuten, 3050, 60, 50, 3000},
    };
    for (const TCase& c : cases) {
        // Sent reads the whole journal, so the batches of the previous case have to go first.
        Sim->Journal.clear();
        const bool nar = c.Service == TSimService::Rakuten;
        const int64_t total = VoteAndSum(c.Service, 1, nar ? NarLines(c.Lines, 1) : JraLines(c.Lines, 1));
        const std::vector<int> sent = Sent(c.Service);
        ASSERT_EQ(sent.size(), c.Batches) << c.Lines;
        EXPECT_EQ(sent.front(), 50);
        EXPECT_EQ(sent.back(), c.Last);
        EXPECT_EQ(total, c.Sold * 100);
    }
}

TEST_F(AutoTohyo, RefusedBatchIsTriedAgainAfterItsWaits) {
    Cfg->TohyoRetryCount = 1;
    Cfg->RetryWaitTime = 3;
    // Balance, vote refused, balance, vote refused, balance.
    for (const TSimScript& s : {Accept(), Fail(-15002), Accept(), Fail(-15002)}) Sim->Script(TSimService::Ipat, s);
    const int64_t total = VoteAndSum(TSimService::Ipat, 1, JraLines(3, 1));
    EXPECT_EQ(Sent(TSimService::Ipat).size(), 2u);
    // One retry means two sends, and two waits of 3 seconds are recorded. The balance reads around
    // the refusals show that nothing was bought, which is what permits the second send and leaves
    // the total at 0. The last balance read has no script entry and is answered normally.
    EXPECT_EQ(Clock.WaitsMs, (std::vector<int>{3000, 3000}));
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(MemoHas("IPAT投票時エラー"));
    EXPECT_TRUE(MemoContains("投票結果 …… 投票エラー（コード=-15002）"));
    EXPECT_EQ(Run->RaceList[0].IpatKonyu[1], 0);
}

TEST_F(AutoTohyo, FinalRefusalEndsTheAccountsVoteAfterOneAttempt) {
    // Three retries are allowed, yet one send is expected: -15803 is treated as final. The 60
    // lines would make two batches, so a single send also shows that the second batch is given up.
    Cfg->TohyoRetryCount = 3;
    struct TCase {
        int64_t BoughtBefore;
        const char* Text;
    } cases[] = {{0, "投票結果 …… 投票エラー（コード=-15803）"}, {1200, "投票結果 …… 一部投票エラー（コード=-15803）"}};
    for (const TCase& c : cases) {
        Sim->Journal.clear();
        Sim->Script(TSimService::Ipat, Accept());
        Sim->Script(TSimService::Ipat, Fail(-15803));
        const TTohyoMatomeSet w = Works(1, JraLines(60, 1));
        Tohyo.ExecIpatBetAuto(0, 1, 4, w);
        // Seeds the race total with what was bought before this vote. With 1,200 instead of 0 the
        // same refusal is reported as 一部, a partial error, although this vote itself bought
        // nothing.
        int64_t raceTotal = c.BoughtBefore;
        std::string report;
        Tohyo.SumTohyoKekka(4, 1, raceTotal, report, Day, "05", 11, w[1].MatomeLines);
        EXPECT_EQ(Sent(TSimService::Ipat).size(), 1u);
        EXPECT_TRUE(MemoContains(c.Text)) << c.Text;
    }
}

TEST_F(AutoTohyo, AcceptedBatchesAddUpPerAccountAndRace) {
    // 50 lines of 100 yen and 15 of 200 yen make 5,000 + 3,000 = 8,000 yen. The change of stake
    // falls on the batch border, so the two batches have different amounts.
    std::vector<std::string> lines = JraLines(50, 1);
    for (const std::string& l : JraLines(15, 2)) lines.push_back(l);
    const int64_t total = VoteAndSum(TSimService::Ipat, 1, lines);
    EXPECT_EQ(total, 8000);
    EXPECT_EQ(Run->RaceList[0].IpatKonyu[1], 8000);
    EXPECT_EQ(Run->TohyoTotal, 8000);
    EXPECT_TRUE(MemoHas("投票金額 = 8000円"));
    EXPECT_TRUE(MemoHas("使用投票口座 = 口座A  買い目の数 = 65"));
}

TEST_F(AutoTohyo, VoteLogCarriesTheRunsTagAndTheAccount) {
    VoteAndSum(TSimService::Ipat, 1, JraLines(2, 1));
    Cfg->TohyoRetryCount = 0;
    VoteAndSum(TSimService::Rakuten, 1, NarLines(1, 1));
    const std::string logs = VoteLogs();
    std::vector<std::string> records;
    for (size_t at = 0, end; (end = logs.find("\r\n", at)) != std::string::npos; at = end + 2)
        records.push_back(logs.substr(at, end - at));
    // The log has one record per bet line, not per batch: two from IPAT and one from Rakuten.
    ASSERT_EQ(records.size(), 3u);
    size_t ipat = 0, nar = 0;
    for (const std::string& r : records) {
        const std::vector<std::string> f = SplitTohyoRecord(r);
        // The first field is the service's log name, the run's start time and the vote number:
        // 093015 and 004 here.
        if (f.front() == "KOBELLOG001_093015_004") {
            ++ipat;
            // The account ID is logged with its first three characters only; "abc12345" must not
            // appear in full.
            EXPECT_EQ(f.at(f.size() - 2), "abc*****");
            EXPECT_EQ(f.back(), "1");
        } else {
            EXPECT_EQ(f.front(), "XRAKULOG001_093015_004");
            ++nar;
        }
    }
    EXPECT_EQ(ipat, 2u);
    EXPECT_EQ(nar, 1u);
}

TEST_F(AutoTohyo, PurchaseLimitIsNeverPassed) {
    // 9,000 yen are already spent, so the first vote of 5,000 would reach 14,000. The second asks
    // for just 100 and would fit at 9,100, but is held back too: once the limit has stopped a
    // vote, later accounts of the same race send nothing.
    Run->KonyuJogen = 10000;
    Run->TohyoTotal = 9000;
    Run->KonyuTotal = 9000;
    VoteAndSum(TSimService::Ipat, 1, JraLines(50, 1));
    VoteAndSum(TSimService::Ipat, 2, JraLines(1, 1));  // a later account of the same race
    EXPECT_TRUE(Sent(TSimService::Ipat).empty());
    EXPECT_TRUE(Tohyo.LimitReached());
    EXPECT_TRUE(Run->KonyuJogenHeld);
    EXPECT_TRUE(MemoHas(TAutoHandleTohyo::LimitText));
    EXPECT_EQ(Run->TohyoTotal, 9000);
    // The total is still 1,000 yen under the limit, yet the end condition reports the limit as
    // reached. The run must end because a vote was held back, not because the sum was hit.
    EXPECT_EQ(Run->CheckShuryoJoken(), 1);
    EXPECT_TRUE(MemoHas("購入金額が設定額に達しました"));
}

// The result text and the report say that the limit stopped the account,
// never "投票結果正常".
TEST_F(AutoTohyo, AnAccountStoppedByThePurchaseLimitSaysSo) {
    Cfg->MailEnabled = true;
    // Value 1 selects the short report without the single bets; 0 lists them, as the report mail
    // test shows.
    Cfg->MailNaiyoKubun = 1;
    struct TCase {
        int64_t Before;
        int Lines;
        int64_t Bought;
        std::string Text;
    } cases[] = {
        {9000, 50, 0, "投票中止（購入金額が設定額に達しました）"},
        // 50 lines go (9,000 yen), the next 20 would pass the limit.
        {4000, 70, 5000, "一部投票中止（購入金額が設定額に達しました）"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Clears the stop left by the previous case. Without it the second case would send nothing
        // instead of its first 50 lines.
        Tohyo.BeginRace();
        Run->KonyuJogen = 10000;
        Run->TohyoTotal = c.Before;
        const TTohyoMatomeSet w = Works(1, JraLines(c.Lines, 1));
        Tohyo.ExecIpatBetAuto(0, 1, 4, w);
        int64_t total = 0;
        std::string report;
        Tohyo.SumTohyoKekka(4, 1, total, report, Day, "05", 11, w[1].MatomeLines);
        EXPECT_EQ(total, c.Bought);
        EXPECT_TRUE(MemoHas("投票結果 …… " + c.Text));
        EXPECT_EQ(report.find("投票結果正常"), std::string::npos) << report;
        // The closing bracket of the time line anchors the text to the start of its own line.
        // Without it, the plain text would also be found inside the one that begins with 一部.
        EXPECT_NE(report.find(")\r\n" + c.Text), std::string::npos) << report;
    }
    EXPECT_FALSE(MemoContains("投票結果正常"));
}

// The batches bought earlier in the same vote count toward the limit: of 60
// lines of 100 yen under a limit of 5,500 the first batch (5,000) is bought,
// the second (1,000 more) is never sent.
TEST_F(AutoTohyo, PurchaseLimitCountsTheBatchesOfTheSameVote) {
    Run->KonyuJogen = 5500;
    const int64_t total = VoteAndSum(TSimService::Ipat, 1, JraLines(60, 1));
    EXPECT_EQ(Sent(TSimService::Ipat), std::vector<int>{50});
    EXPECT_EQ(total, 5000);
    EXPECT_EQ(Run->TohyoTotal, 5000);
    EXPECT_TRUE(Tohyo.LimitReached());
    EXPECT_TRUE(MemoHas(TAutoHandleTohyo::LimitText));
}

// Never buy twice: a reply that may hide a purchase is not sent again, what
// it may have bought counts; a refusal that the account proves empty is.
TEST_F(AutoTohyo, LostReplyBuysOnceAndCountsOnEveryService) {
    for (TSimService service : {TSimService::Ipat, TSimService::Umaca, TSimService::Rakuten}) {
        SCOPED_TRACE(static_cast<int>(service));
        if (service == TSimService::Umaca) UseUmaca();
        Cfg->TohyoRetryCount = 2;
        Run->TohyoTotal = 0;
        Sim->Journal.clear();
        // The memo is not cleared between services, so the notice is counted as an increase of
        // one.
        const size_t notices = MemoCount(TAutoHandleTohyo::UnknownText);
        const int32_t before = Sim->Account(service).Konyu;
        // The UMACA site takes no script for its balance page.
        if (service != TSimService::Umaca) Sim->Script(service, Accept());
        // The vote's reply is lost after the purchase went through. Two retries are allowed, but a
        // second send could buy the same bets again.
        Sim->Script(service, Lose());
        const bool nar = service == TSimService::Rakuten;
        const int account = service == TSimService::Umaca ? 6 : 1;
        const int64_t total = VoteAndSum(service, account, nar ? NarLines(3, 2) : JraLines(3, 2));
        // 3 lines of 200 yen make 600. A resend would show here as 1,200. The run's total below
        // must also be 600, so that the purchase limit takes the unconfirmed bets into account.
        EXPECT_EQ(Sim->Account(service).Konyu - before, 600);
        if (service == TSimService::Umaca)
            EXPECT_EQ(UmacaSends(), 1u);
        else
            EXPECT_EQ(Sent(service).size(), 1u);
        EXPECT_EQ(total, 600);
        EXPECT_EQ(Run->TohyoTotal, 600);
        EXPECT_EQ(MemoCount(TAutoHandleTohyo::UnknownText), notices + 1);
    }
}

TEST_F(AutoTohyo, RefusalWithUnchangedPurchasesIsRetriedOnEveryService) {
    for (TSimService service : {TSimService::Ipat, TSimService::Umaca, TSimService::Rakuten}) {
        SCOPED_TRACE(static_cast<int>(service));
        if (service == TSimService::Umaca) UseUmaca();
        Cfg->TohyoRetryCount = 1;
        Run->TohyoTotal = 0;
        Sim->Journal.clear();
        // Taken before the vote because the site's journal is not reset by the clear above.
        const size_t umacaBefore = UmacaSends();
        const int32_t before = Sim->Account(service).Konyu;
        if (service == TSimService::Umaca) {
            // On UMACA the scripted refusal comes before the vote request, so the retry is the one
            // and only send. The other services refuse the vote itself and therefore show two
            // sends.
            Sim->Script(service, Fail(0));
        } else {
            // The order is balance, refused vote, balance. The second balance equals the first,
            // which proves that nothing was bought; the repeated vote then runs without a script
            // entry.
            for (const TSimScript& s : {Accept(), Fail(-15002), Accept()}) Sim->Script(service, s);
        }
        const bool nar = service == TSimService::Rakuten;
        const int account = service == TSimService::Umaca ? 6 : 1;
        const int64_t total = VoteAndSum(service, account, nar ? NarLines(2, 1) : JraLines(2, 1));
        EXPECT_EQ(Sim->Account(service).Konyu - before, 200);
        EXPECT_EQ(total, 200);
        if (service == TSimService::Umaca)
            EXPECT_EQ(UmacaSends() - umacaBefore, 1u);  // the refusal came before its send
        else
            EXPECT_EQ(Sent(service).size(), 2u);
    }
}

TEST_F(AutoTohyo, UnreadablePurchasesStopTheRetry) {
    Cfg->TohyoRetryCount = 2;
    // With no balance from before the vote, the purchases after the refusal cannot be compared.
    // The same -15002 that is retried elsewhere is therefore not sent again, and the stake of 4 x
    // 100 yen counts as bought so that the limit errs on the low side.
    Sim->Script(TSimService::Ipat, Fail(-21011));  // the balance before
    Sim->Script(TSimService::Ipat, Fail(-15002));
    const int64_t total = VoteAndSum(TSimService::Ipat, 1, JraLines(4, 1));
    EXPECT_EQ(Sent(TSimService::Ipat).size(), 1u);
    EXPECT_EQ(total, 400);  // the batch's stake counts as bought
    EXPECT_EQ(Run->TohyoTotal, 400);
    EXPECT_TRUE(MemoHas(TAutoHandleTohyo::UnknownText));
}

TEST_F(AutoTohyo, BatchAfterAnEmptyOneStillCounts) {
    // Balance, batch 1, batch 2 refused, balance, batch 3.
    for (const TSimScript& s : {Accept(), Accept(), Fail(-15002), Accept(), Accept()})
        Sim->Script(TSimService::Ipat, s);
    // Without retries, batch 2 is given up after its refusal, but batch 3 still goes, unlike after
    // the final code -15803. Bought are 50 + 20 lines, 7,000 yen, and the result is a partial
    // error.
    const int64_t total = VoteAndSum(TSimService::Ipat, 1, JraLines(120, 1));
    EXPECT_EQ(Sent(TSimService::Ipat), (std::vector<int>{50, 50, 20}));
    EXPECT_EQ(total, 7000);
    EXPECT_EQ(Run->TohyoTotal, 7000);
    EXPECT_TRUE(MemoContains("一部投票エラー（コード=-15002）"));
}

TEST_F(AutoTohyo, RakutenBusyAnswerIsTriedAgain) {
    Cfg->TohyoRetryCount = 1;
    // The code -17898 is treated as temporary. With one retry the single line is sent twice and
    // bought once, for 100 yen.
    for (const TSimScript& s : {Accept(), Fail(-17898), Accept()}) Sim->Script(TSimService::Rakuten, s);
    const int64_t total = VoteAndSum(TSimService::Rakuten, 1, NarLines(1, 1));
    EXPECT_EQ(Sent(TSimService::Rakuten).size(), 2u);
    EXPECT_EQ(total, 100);
}

TEST_F(AutoTohyo, RakutenErrorTexts) {
    EXPECT_EQ(GetRakutenErrorText(0), "");
    // The code is split at the thousands: 15803 gives 15 for the step and 803 for the reason. A
    // code below 1,000 has no step, so its text begins with the line break, and unknown parts are
    // shown as numbers, as 99 and 123 below.
    EXPECT_EQ(GetRakutenErrorText(-15803), "処理：投票\r\n理由：購入限度額を超過しました。購入限度額をご確認下さい");
    EXPECT_EQ(GetRakutenErrorText(-803), "\r\n理由：購入限度額を超過しました。購入限度額をご確認下さい");
    EXPECT_EQ(GetRakutenErrorText(-99123), "不明(99)\r\n理由：不明(123)");
    EXPECT_EQ(Tohyo.MakeTohyoKekkaText(-15803, 0, 0, 1, "42"),
              "投票エラー（コード=-15803）\r\n処理：投票\r\n理由：購入限度額を超過しました。購入限度額をご確認下さい");
}

TEST_F(AutoTohyo, VoteReportMailWithBalances) {
    Cfg->MailEnabled = true;
    Cfg->MailNaiyoKubun = 1;
    const TTohyoMatomeSet w = Works(1, JraLines(2, 1));
    Tohyo.ExecIpatBetAuto(0, 1, 4, w);
    int64_t total = 0;
    std::string report;
    Tohyo.SumTohyoKekka(4, 1, total, report, Day, "05", 11, w[1].MatomeLines);
    Tohyo.SendTohyoMail(0, 11, report, "05", 11);
    ASSERT_EQ(Tasks.Mails.size(), 1u);
    // The checks with rfind and position 0 test for a prefix: they match at the start of the text
    // and nowhere else.
    const std::string& body = Tasks.Mails[0].Body;
    EXPECT_EQ(Tasks.Mails[0].Kind, 2);
    EXPECT_EQ(Tasks.Mails[0].Label, "東京11R");
    // Each item on a line of its own: the result, the amount, then the totals and balances.
    EXPECT_EQ(body.rfind("東京11R芝1600m\r\n(09:30)\r\n投票結果正常\r\n投票計   (200)円\r\n"
                         "\r\n投票累計 (200)円\r\n\r\n投票口座 口座A\r\n残高",
                         0),
              0u)
        << body;
    EXPECT_NE(body.find("購入可能件数"), std::string::npos);
    // Test mode and the simulation mail nothing.
    View.Test = true;
    Tohyo.SendTohyoMail(0, 11, report, "05", 11);
    EXPECT_EQ(Tasks.Mails.size(), 1u);

    // In detail the bets come between the result and the amount, one a line.
    View.Test = false;
    Cfg->MailNaiyoKubun = 0;
    // Both values are added to by SumTohyoKekka, so they are emptied before the same vote is
    // summed a second time in the detailed form.
    total = 0;
    report.clear();
    Tohyo.SumTohyoKekka(4, 1, total, report, Day, "05", 11, w[1].MatomeLines);
    EXPECT_EQ(report.rfind("\r\n(09:30)\r\n投票結果正常\r\n単勝", 0), 0u) << report;
    EXPECT_NE(report.find(" ○\r\n投票計   (200)円\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("\r\n\r\n"), std::string::npos) << report;
}

TEST_F(AutoTohyo, AccountBalanceReadsOpenNoDialog) {
    // No account is selected for either service, so a read that relied on the current selection
    // instead of the given slot could not get its figures silently.
    Config->SelectedIpat = {};
    Config->IpatSelectedSlot = 0;
    Config->SelectedRakuten = {};
    int dialogs = 0;
    // Stands in for the authentication dialog: it counts the call and answers as if cancelled, so
    // a read that asks for it is noticed instead of blocking the test.
    IpatUtilityHooks().ShowIpatNinshoCode = [&] {
        ++dialogs;
        return false;
    };
    Sim->Account(TSimService::Ipat).Konyu = 1500;
    Sim->Account(TSimService::Rakuten).Konyu = 700;
    TZandakaFigures z;
    EXPECT_EQ(ReadIpatSlotZandaka(2, z), 0);
    EXPECT_EQ(z.Purchases, 1500);
    EXPECT_EQ(ReadRakutenSlotZandaka(1, z), 0);
    EXPECT_EQ(z.Purchases, 700);
    // The read must not leave the Rakuten account marked as in use.
    EXPECT_FALSE(Config->RakutenInUse);
    EXPECT_EQ(ReadIpatSlotZandaka(3, z), -900);  // a slot without its INET-ID
    UseUmaca();
    Config->SelectedUmaca = {};
    Sim->Account(TSimService::Umaca).Konyu = 300;
    EXPECT_EQ(ReadUmacaZandaka(z), 0);
    EXPECT_EQ(z.Purchases, 300);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(User.Boxes.empty());
    // The hook refers to the local counter, so it has to be removed before the test returns.
    IpatUtilityHooks() = {};
}

TEST_F(AutoTohyo, FailedVoteLogWriteKeepsItsRecordsForTheNextWrite) {
    // The vote log of this second cannot be a file while a folder holds its name.
    const std::filesystem::path blocked = ToPath(VoteLogFileName(TohyoLogDir(), "ipat", Clock.Current));
    std::filesystem::create_directories(blocked);
    VoteAndSum(TSimService::Ipat, 1, JraLines(2, 1));
    EXPECT_TRUE(MemoContains("中央投票ログ出力で例外エラーが発生（"));
    std::filesystem::remove(blocked);
    // The clock has not been moved, so this write goes to the name that was blocked before. It
    // carries the two held records along with its own, giving three.
    VoteAndSum(TSimService::Ipat, 1, JraLines(1, 1));
    const std::string logs = VoteLogs();
    size_t records = 0;
    for (size_t at = 0; (at = logs.find("\r\n", at)) != std::string::npos; at += 2) ++records;
    EXPECT_EQ(records, 3u);
}

// A batch whose records wait for the next write keeps its pending entry
// until they are written: a report means a send whose result is missing.
TEST_F(AutoTohyo, HeldRecordsKeepTheirPendingEntryUntilWritten) {
    // The vote log of this second cannot be a file while a folder holds its name.
    const std::filesystem::path blocked = ToPath(VoteLogFileName(TohyoLogDir(), "ipat", Clock.Current));
    std::filesystem::create_directories(blocked);
    Tohyo.ExecIpatBetAuto(0, 1, 4, Works(1, JraLines(2, 1)));
    // One entry stands for the whole batch, not for each of its two lines.
    ASSERT_EQ(ReadPendingVotes(TohyoLogDir()).size(), 1u);
    EXPECT_EQ(ReadPendingVotes(TohyoLogDir())[0].Origin, "KOBELLOG001_093015_004");
    // Held, not lost: nothing to report.
    EXPECT_EQ(ReportPendingVotes(TohyoLogDir()), 0u);
    // The next write takes the held records along, and their entry goes.
    Clock.Current = IncSecond(Clock.Current, 1);
    Tohyo.ExecIpatBetAuto(0, 1, 5, Works(1, JraLines(3, 1)));
    EXPECT_TRUE(ReadPendingVotes(TohyoLogDir()).empty());
    EXPECT_FALSE(FileExists(TohyoLogDir() + "/" + PendingVoteFileName));

    // Records the program ends with unwritten: their send is reported.
    {
        Clock.Current = IncSecond(Clock.Current, -1);
        // A separate object in its own scope: when it is destroyed, its held records are gone but
        // the pending entry stays on disk. The same state that gave 0 reports while Tohyo was
        // holding the records now gives 1.
        TAutoHandleTohyo lost(*Run, Listing);
        lost.ExecIpatBetAuto(0, 1, 6, Works(1, JraLines(2, 1)));
    }
    EXPECT_EQ(ReportPendingVotes(TohyoLogDir()), 1u);
    EXPECT_EQ(Ui.Boxes.size(), 1u);
    std::filesystem::remove(blocked);
    std::string logs = VoteLogs();
    size_t records = 0;
    for (size_t at = 0; (at = logs.find("\r\n", at)) != std::string::npos; at += 2) ++records;
    // Two held records plus three from the next write. The two of the destroyed object were never
    // written and are missing from the count.
    EXPECT_EQ(records, 5u);
}

// No batch goes without its pending-send note: the account's vote ends at
// the batch that cannot be noted, the run log and a report mail say why,
// and the result text is no normal end.
TEST_F(AutoTohyo, ABatchThatCannotBeNotedIsNotSent) {
    Cfg->MailEnabled = true;
    Cfg->MailNaiyoKubun = 1;
    // A folder under the journal's name makes it impossible to write the note, which is how the
    // cases below force the refusal.
    const std::filesystem::path journal = ToPath(TohyoLogDir()) / PendingVoteFileName;
    struct TCase {
        const char* Name;
        int Notes;  // the note that finds the journal a folder
        int64_t Bought;
        std::vector<int> Sent;
    } cases[] = {
        {"the first batch", 1, 0, {}},
        {"the second batch", 2, 5000, {50}},
    };
    // The memo carries over from case to case while the mails and the log lines are cleared, so
    // the expected count of the refusal text rises by one each time.
    size_t said = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Sim->Journal.clear();
        Tasks.Mails.clear();
        Log->Lines.clear();
        int notes = 0;
        SetPendingVoteStepHook([&](const char* step) {
            // The counter moves on "note" steps alone, since the comparison before it is evaluated
            // first. For the second case the first note is written normally and the folder appears
            // at the second.
            if (std::string(step) == "note" && ++notes == c.Notes) std::filesystem::create_directories(journal);
        });
        const TTohyoMatomeSet w = Works(1, JraLines(120, 1));
        Tohyo.ExecIpatBetAuto(0, 1, 4, w);
        // The hook refers to locals of this loop and must be gone before they are. The folder is
        // removed next so that the following case can write its notes again.
        SetPendingVoteStepHook({});
        std::filesystem::remove_all(journal);
        int64_t total = 0;
        std::string report;
        Tohyo.SumTohyoKekka(4, 1, total, report, Day, "05", 11, w[1].MatomeLines);

        EXPECT_EQ(Sent(TSimService::Ipat), c.Sent);
        EXPECT_EQ(total, c.Bought);
        // The 120 lines would need three notes. Reaching just the failing one shows that no later
        // batch was attempted.
        EXPECT_EQ(notes, c.Notes);
        EXPECT_EQ(MemoCount(PendingVoteRefusedText), ++said);
        EXPECT_EQ(MemoCount("投票結果 …… " + std::string(PendingVoteRefusedText)), said);
        EXPECT_NE(report.find(")\r\n" + std::string(PendingVoteRefusedText)), std::string::npos) << report;
        ASSERT_EQ(Tasks.Mails.size(), 1u);
        EXPECT_EQ(Tasks.Mails[0].Kind, 2);
        EXPECT_NE(Tasks.Mails[0].Body.find("エラーが発生しました\r\n事由：" + std::string(PendingVoteRefusedText)),
                  std::string::npos)
            << Tasks.Mails[0].Body;
        EXPECT_TRUE(LogContains("処理 : 自動運転 - IPAT投票"));
        EXPECT_TRUE(LogContains("内容 : " + std::string(PendingVoteRefusedText)));
        // What was bought is logged, and no entry is left to report.
        EXPECT_TRUE(ReadPendingVotes(TohyoLogDir()).empty());
    }
    const std::string logs = VoteLogs();
    // The first case buys nothing and the second buys one batch of 50, so 50 records is the sum of
    // both.
    EXPECT_EQ(std::count(logs.begin(), logs.end(), '\n'), 50);
    EXPECT_FALSE(MemoContains("投票結果正常"));
}
