// Money under faults on every send path: a reply lost after the vote step
// buys once and ends as unknown with the request to check the inquiry menu;
// an attempt refused before the vote step is still tried again; a send
// stopped between the purchase and its vote log leaves a pending entry that
// is reported, and a send that completes leaves none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "VoteSimTestSupport.h"
#include "app/ClassConfig.h"
#include "platform/Clock.h"
#include "votesim/ClassSimVotingSite.h"
#include "votesim/UnitRakutenSimulator.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/UnitIPAT.h"
#include "webvote/UnitMain.h"

namespace {

// Tests look for this as a substring in message boxes, the application log and the run log, so it
// has to match the reported wording byte for byte.
const char* const kInquiry = "もう一度投票する前に、照会メニューで投票内容をご確認ください。";

// The 6, 1 here is the race day that the Rakuten sends pass as 1 June 2024, so the two must change
// together. A unit is 100 yen: horse 3 for one unit plus horse 4 for two units books 300 yen.
std::string NarTansho(int horse, int units) {
    return MakeRakutenKaimeLine({6, 1, "42", 9, 1, 0, {Mask({horse}), Mask({}), Mask({})}, units, false});
}

class TVotingUser : public TVotingUserUi {
public:
    // Matches a part of the text in any box shown since Boxes was last cleared, so each case has
    // to clear Boxes before its send.
    bool Shown(const std::string& text) const {
        return std::any_of(Boxes.begin(), Boxes.end(),
                           [&](const TBox& b) { return b.Text.find(text) != std::string::npos; });
    }
};

// Every record of the vote logs.
size_t VoteLogRecords() {
    // A record counts by its closing CRLF, so a half-written last line is not counted. Only .log
    // files directly in the directory are read, which lets tests expect zero records while a
    // pending note still lies beside them. A directory not yet created counts as zero.
    size_t n = 0;
    if (!std::filesystem::exists(ToPath(TohyoLogDir()))) return 0;
    for (const auto& e : std::filesystem::directory_iterator(ToPath(TohyoLogDir()))) {
        if (e.path().extension() != ".log") continue;
        const std::string text = ReadFileBytes(e.path());
        for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    }
    return n;
}

}  // namespace

// The services of the simulator, UMACA through the web-voting library on the
// simulated site, all on one set of accounts.
class SendFaults : public TVoteSimFixture {
protected:
    SendFaults()
        : Library(Config->AppDir,
                  [this] {
                      // The lambda builds one transport per call and joins it to the shared Site,
                      // so what a test sets on Site reaches every transport made here.
                      auto t = std::make_unique<TInProcessWebTransport>();
                      Site.Attach(*t);
                      // The first top page may be one without its login.
                      t->Site = [this, serve = t->Site](const TWebRequest& r) {
                          // Any GET uses up one count, whatever page it asks for. The marker is
                          // off only while this one page is served, so with a count of 1 the first
                          // GET lacks its login and the next one has it.
                          if (r.Method == "GET" && TopPagesWithoutLogin > 0) {
                              --TopPagesWithoutLogin;
                              Site.LoginMarker = false;
                              auto page = serve(r);
                              Site.LoginMarker = true;
                              return page;
                          }
                          return serve(r);
                      };
                      return t;
                  },
                  "http://127.0.0.1:9/sp/umaca/") {
        // Rakuten, IPAT and the simulated site all book on the accounts in Sim, which is why
        // Purchases can read the result of every send path from one place.
        Rakuten = std::make_unique<TRakutenSimulator>(*Sim);
        SetRakutenService(Rakuten.get());
        Config->SelectedRakuten = {"rakuid01", "rakupass", "1234"};
        Config->SelectedUmaca = {kCardNo, kBirthday, kCardPin};
        Config->IpatCodes[1].InetID = kInetID;
        Site.Notice = false;
        Site.Accounts = Sim.get();
        SetUmacaLibrary(&Library);
        SetUiServices(&User);
        InstallIpatAccessWindow();
        InstallBrowseWindow();
        Log->SetShowDialog(false);
    }
    // This body runs before the members are destroyed, so the global registrations are gone before
    // User, Library and Rakuten die. The UI goes back to the base fixture's Ui, not to null.
    ~SendFaults() override {
        IpatWindowFactories() = {};
        SetUiServices(&Ui);
        SetUmacaLibrary(nullptr);
        SetRakutenService(nullptr);
    }
    int32_t Purchases(TSimService s) { return Sim->Account(s).Konyu; }
    // Counts since the journal was last cleared. Each attempt adds its own entry, so a retry
    // inside one send shows up as a second call.
    size_t Calls(const std::string& call) const {
        return static_cast<size_t>(std::count_if(Sim->Journal.begin(), Sim->Journal.end(),
                                                 [&](const TSimJournalEntry& e) { return e.Call == call; }));
    }
    size_t SiteRequests(const std::string& script) const {
        // The journal is taken once into a local so that begin and end belong to the same
        // container. The tests don't clear it, so they compare counts or expect a total for the
        // whole test.
        const auto j = Site.Journal();
        return static_cast<size_t>(
            std::count_if(j.begin(), j.end(), [&](const TSimSiteRequest& r) { return r.Script == script; }));
    }
    bool LogHas(const std::string& text) const {
        return std::any_of(Log->Lines.begin(), Log->Lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // The web-voting library's run logs.
    std::string RunLogs() const {
        // Joins the text of all matching files. The iterator throws if the IpatLog directory does
        // not exist, so this is called only after the library has run.
        std::string all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Home.Path() / "IpatLog"))
            if (e.path().filename().string().rfind("Ipat", 0) == 0) all += ReadFileBytes(e.path());
        return all;
    }
    // Slot 6 selects the UMACA card for the duration of the send. Slot 1 is put back afterwards
    // because later cases in the same loop send to IPAT and would otherwise go to the card.
    int32_t Umaca(const std::function<int32_t()>& send) {
        Config->IpatSelectedSlot = 6;
        const int32_t code = send();
        Config->IpatSelectedSlot = 1;
        return code;
    }
    // One 100-yen WIN5 line, retry count 2.
    int32_t IpatWin5(bool automatic) {
        const std::vector<std::string> lines = {Win5Line({1}, 1)};
        // Both variants share the line, the account and the retry count, so a difference in
        // outcome comes from the automatic or manual path alone.
        if (automatic)
            return Win5BetAutoRetry(kInetID, kKanyushaNo, kAnshoNo, kParsNo, lines, 0, 0, 2, Out1, Out2, Out3, Out4);
        return Win5BetRetry(kInetID, kKanyushaNo, kAnshoNo, kParsNo, lines, 2, Out1, Out2, Out3, Out4);
    }
    int32_t UmacaWin5(int32_t autoFlag) {
        return Umaca([&] {
            return CallUMACABetWin5(kCardNo, kBirthday, kCardPin, {Win5Line({1}, 1)}, autoFlag, 2, Out1, Out2, Out3);
        });
    }

    TVotingUser User;
    TSimVotingSite Site;
    // Declared after Site so that it is built later and destroyed earlier; its transports refer to
    // Site.
    TUmacaWebLibrary Library;
    std::unique_ptr<TRakutenSimulator> Rakuten;
    TTohyoKaime K;
    // Number of coming GET requests to be answered without the login marker; it counts itself down
    // to zero.
    int TopPagesWithoutLogin = 0;
    const TDateTime RaceDay = EncodeDate(2024, 6, 2);
    int32_t Out1 = 0, Out2 = 0, Out3 = 0, Out4 = 0;
};

// The cases run one after another on the same accounts, so purchases and receipts are compared as
// differences. Every case must leave no pending note behind, or the count of one in the next case
// would be wrong.
TEST_F(SendFaults, ALostReplyBuysOnceAndEndsAsUnknown) {
    struct Case {
        const char* Name;
        TSimService Account;
        std::function<void()> Lose;  // the answer of the next vote gets lost
        std::function<int32_t()> Send;
        // Decides where the inquiry request must appear. Automatic sends must not open a box, so
        // they are checked in a log instead.
        enum { Box, Log, RunLog } Told;  // a box; else the application log or the library's run log
    };
    // IPAT and Rakuten lose the answer through a scripted reply. UMACA loses it by stalling the
    // page that takes the vote: pw_742_i.cgi for the ticket list, pw_763_i.cgi for WIN5.
    const Case cases[] = {
        {"IPAT, ticket list", TSimService::Ipat,
         [&] { Sim->Script(TSimService::Ipat, {TSimScript::TKind::LoseReply}); },
         [&] { return K.ExecIpatBet({Tansho(3, 1)}, RaceDay); }, Case::Box},
        {"IPAT WIN5, automatic, retry 2", TSimService::Ipat,
         [&] { Sim->Script(TSimService::Ipat, {TSimScript::TKind::LoseReply}); },
         [&] { return IpatWin5(true); }, Case::Log},
        {"IPAT WIN5, manual, retry 2", TSimService::Ipat,
         [&] { Sim->Script(TSimService::Ipat, {TSimScript::TKind::LoseReply}); },
         [&] { return IpatWin5(false); }, Case::Box},
        {"UMACA, ticket list", TSimService::Umaca, [&] { Site.Timing["pw_742_i.cgi"].Stall = true; },
         [&] { return Umaca([&] { return K.ExecUmacaBet({Tansho(3, 1)}, RaceDay); }); }, Case::Box},
        {"UMACA WIN5, manual, retry 2", TSimService::Umaca, [&] { Site.Timing["pw_763_i.cgi"].Stall = true; },
         [&] { return UmacaWin5(0); }, Case::Box},
        {"UMACA WIN5, automatic, retry 2", TSimService::Umaca, [&] { Site.Timing["pw_763_i.cgi"].Stall = true; },
         [&] { return UmacaWin5(1); }, Case::RunLog},
        {"Rakuten, ticket list", TSimService::Rakuten,
         [&] { Sim->Script(TSimService::Rakuten, {TSimScript::TKind::LoseReply}); },
         [&] { return K.ExecRakutenBet({NarTansho(3, 1)}, EncodeDate(2024, 6, 1)); }, Case::Box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        User.Boxes.clear();
        Log->Lines.clear();
        Site.Timing.clear();
        const int32_t before = Purchases(c.Account), receipts = Sim->Account(c.Account).ReceiptNo;
        c.Lose();
        const int32_t code = c.Send();
        // A stall stays set until it is cleared, so it is removed before anything else can ask the
        // site.
        Site.Timing.clear();
        EXPECT_EQ(SplitIpatCode(code).Reason, 899) << code;
        // Booked once, never sent again.
        EXPECT_EQ(Purchases(c.Account) - before, 100);
        EXPECT_EQ(Sim->Account(c.Account).ReceiptNo - receipts, 1);
        // An unconfirmed purchase must not enter the vote log, although the account shows it was
        // booked.
        EXPECT_EQ(VoteLogRecords(), 0u);
        // The comparison works both ways: for the logged cases it also fails if a box did appear.
        EXPECT_EQ(User.Shown(kInquiry), c.Told == Case::Box);
        if (c.Told == Case::Log) {
            EXPECT_TRUE(LogHas(kInquiry));
        }
        if (c.Told == Case::RunLog) {
            EXPECT_NE(RunLogs().find(kInquiry), std::string::npos);
        }
        // The send stays noted until the user has seen the report.
        EXPECT_EQ(ReportPendingVotes(TohyoLogDir()), 1u);
        EXPECT_TRUE(ReadPendingVotes(TohyoLogDir()).empty());
    }
    // One automatic and one manual IPAT WIN5 send make two calls in the whole test. With a retry
    // count of 2 still unused, any resend would raise the sum to three or more.
    EXPECT_EQ(Calls("IPATDLLExecWin5BetAutoRetry") + Calls("IPATDLLExecWin5BetRetry"), 2u);
    // The same check for the two UMACA WIN5 cases, one vote request each.
    EXPECT_EQ(SiteRequests("pw_763_i.cgi"), 2u);
}

TEST_F(SendFaults, AnAttemptKnownNotToHaveBoughtIsTriedAgain) {
    struct Case {
        const char* Name;
        TSimService Account;
        std::function<void()> Fault;
        std::function<int32_t()> Send;
        int32_t Code;
        int32_t Bought;
        // Supplies a running count of attempts, read before and after the send. IPAT counts
        // library calls and UMACA counts requests with an empty script name.
        std::function<size_t()> Attempts;
    };
    auto ipatWin5 = [&] { return IpatWin5(true); };
    auto ipatAttempts = [&] { return Calls("IPATDLLExecWin5BetAutoRetry"); };
    const Case cases[] = {
        {"IPAT WIN5, login refused once", TSimService::Ipat,
         [&] { Sim->Script(TSimService::Ipat, {TSimScript::TKind::Fail, {}, ipatStepLogin + ipatLoginFailed}); },
         ipatWin5, 0, 100, ipatAttempts},
        {"IPAT WIN5, a lost reply the account proves bought nothing", TSimService::Ipat,
         [&] {
             // A limit of 50 yen cannot pay for the 100-yen line. The reply is lost, but the
             // account shows that nothing was bought, so a second attempt is allowed and returns
             // the plain limit error.
             Sim->Account(TSimService::Ipat).Gendogaku = 50;
             Sim->Script(TSimService::Ipat, {TSimScript::TKind::LoseReply});
         },
         ipatWin5, ipatStepTohyo + ipatLimitOver, 0, ipatAttempts},
        {"UMACA WIN5, top page without its login once", TSimService::Umaca, [&] { TopPagesWithoutLogin = 1; },
         [&] { return UmacaWin5(1); }, 0, 100,
         [&] { return SiteRequests(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // This resets only the library calls. The site's request count keeps growing, so the
        // difference taken below is still needed.
        Sim->Journal.clear();
        const size_t attempts = c.Attempts();
        const int32_t before = Purchases(c.Account);
        c.Fault();
        EXPECT_EQ(c.Send(), c.Code);
        // Exactly two: the failed attempt and one more. The second gives a definite answer, so no
        // third may follow.
        EXPECT_EQ(c.Attempts() - attempts, 2u);
        EXPECT_EQ(Purchases(c.Account) - before, c.Bought);
        // A definite answer settles the note whether it was a purchase or a refusal.
        EXPECT_TRUE(ReadPendingVotes(TohyoLogDir()).empty());
    }
}

// Each case sends the same lines twice. The first send is broken off by an exception from the
// AfterBooking hook, the second runs to its end, so both states of the note are seen on the same
// path.
TEST_F(SendFaults, ASendStoppedBetweenThePurchaseAndItsLogIsNotedAndACompletedOneIsNot) {
    struct Case {
        const char* Name;
        TSimService Account;
        std::function<void()> Send;
        std::string Service;
        size_t Lines;
        int64_t Amount;
    };
    // The first line covers two combinations at one unit, 200 yen, and the second covers one
    // combination at two units, 200 yen. Together they give the 400 yen expected below.
    const std::vector<std::string> win5 = {Win5Line({1, 2}, 1), Win5Line({3}, 2)};
    const Case cases[] = {
        {"IPAT", TSimService::Ipat, [&] { K.ExecIpatBet({Tansho(3, 1), Tansho(4, 2)}, RaceDay); }, "IPAT", 2, 300},
        {"Rakuten", TSimService::Rakuten,
         [&] { K.ExecRakutenBet({NarTansho(3, 1), NarTansho(4, 2)}, EncodeDate(2024, 6, 1)); }, "楽天", 2, 300},
        {"IPAT WIN5", TSimService::Ipat,
         [&] { Win5BetAutoRetry(kInetID, kKanyushaNo, kAnshoNo, kParsNo, win5, 0, 0, 2, Out1, Out2, Out3, Out4); },
         "IPAT WIN5", 2, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Stopped right after the purchase was booked.
        Sim->AfterBooking = [] { throw std::runtime_error("stopped"); };
        const int32_t before = Purchases(c.Account);
        EXPECT_ANY_THROW(c.Send());
        EXPECT_EQ(Purchases(c.Account) - before, c.Amount);
        EXPECT_EQ(VoteLogRecords(), 0u);
        std::vector<TPendingVote> left = ReadPendingVotes(TohyoLogDir());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].Service, c.Service);
        // IPAT notes name the account slot, here slot 1, while Rakuten notes leave the account
        // empty.
        EXPECT_EQ(left[0].Account, c.Account == TSimService::Rakuten ? "" : "口座1");
        EXPECT_EQ(left[0].Lines.size(), c.Lines);
        EXPECT_EQ(left[0].Amount, c.Amount);
        User.Boxes.clear();
        EXPECT_EQ(ReportPendingVotes(TohyoLogDir()), 1u);
        ASSERT_EQ(User.Boxes.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // box begins with the heading. For the IPAT case the text must also contain 金額：300円（2件）.
        EXPECT_EQ(User.Boxes[0].Text.rfind(PendingVoteReportHeading, 0), 0u);
        EXPECT_NE(User.Boxes[0].Text.find("金額：" + std::to_string(c.Amount) + "円（" + std::to_string(c.Lines) + "件）"),
                  std::string::npos);

        // Completed: noted during the call, gone once the vote log holds it.
        size_t noted = 0;
        // Replaces the throwing hook and looks at the notes from inside the send, at the only
        // moment when the purchase exists and its log does not.
        Sim->AfterBooking = [&] { noted = ReadPendingVotes(TohyoLogDir()).size(); };
        c.Send();
        EXPECT_EQ(noted, 1u);
        EXPECT_TRUE(ReadPendingVotes(TohyoLogDir()).empty());
        // The file itself must be gone, not merely be empty.
        EXPECT_FALSE(FileExists(TohyoLogDir() + "/" + PendingVoteFileName));
        EXPECT_EQ(VoteLogRecords(), c.Lines);
        // The next case starts by expecting zero records, so the logs just written have to leave
        // the counted set here. A failure stops the test because later counts would mean nothing.
        ASSERT_EQ(DivideLog(TohyoLogDir()), 0);
    }
}

// No send without its pending-send note: on every send path a note that
// cannot be written refuses the send before any line goes out, with one box
// and the application log saying why.
TEST_F(SendFaults, ASendWhoseNoteCannotBeWrittenIsRefusedOnEveryPath) {
    struct Case {
        const char* Name;
        std::function<int32_t()> Send;
        // Text that must follow "処理 : " in the application log, so the user can tell which send
        // was refused. Manual and automatic IPAT WIN5 share one text.
        const char* Operation;
    };
    const Case cases[] = {
        {"IPAT, ticket list", [&] { return K.ExecIpatBet({Tansho(3, 1)}, RaceDay); }, "voreゲーション - IPAT投票"},
        {"UMACA, ticket list", [&] { return Umaca([&] { return K.ExecUmacaBet({Tansho(3, 1)}, RaceDay); }); },
         "voreゲーション - UMACA投票"},
        {"Rakuten, ticket list", [&] { return K.ExecRakutenBet({NarTansho(3, 1)}, EncodeDate(2024, 6, 1)); },
         "voreゲーション - 楽天投票"},
        {"IPAT WIN5, manual", [&] { return IpatWin5(false); }, "UnitIpatUtility - IPAT WIN5投票"},
        {"IPAT WIN5, automatic", [&] { return IpatWin5(true); }, "UnitIpatUtility - IPAT WIN5投票"},
        {"UMACA WIN5", [&] { return UmacaWin5(0); }, "UnitIpatUtility - UMACA WIN5投票"},
    };
    const std::filesystem::path journal = ToPath(TohyoLogDir()) / PendingVoteFileName;
    // A directory under the note file's name makes every attempt to write that file fail, without
    // depending on file permissions.
    std::filesystem::create_directories(journal);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        User.Boxes.clear();
        Log->Lines.clear();
        Sim->Journal.clear();
        // UMACA goes through the site and not through the library calls counted below, so its
        // silence is measured by the number of site requests.
        const size_t pages = Site.Journal().size();
        EXPECT_EQ(c.Send(), PendingVoteRefused);
        EXPECT_EQ(Calls("IPATBet") + Calls("IPATDLLExecWin5BetRetry") + Calls("IPATDLLExecWin5BetAutoRetry") +
                      Calls("Vote"),
                  0u);
        EXPECT_EQ(Site.Journal().size(), pages);
        ASSERT_EQ(User.Boxes.size(), 1u);
        EXPECT_EQ(User.Boxes[0].Text, PendingVoteRefusedText);
        EXPECT_TRUE(LogHas("処理 : " + std::string(c.Operation)));
        EXPECT_TRUE(LogHas(PendingVoteRefusedText));
        // A refused line is neither bought nor unknown.
        EXPECT_FALSE(K.LineBought(0));
        EXPECT_FALSE(K.LineUnknown(0));
    }
    for (TSimService s : {TSimService::Ipat, TSimService::Umaca, TSimService::Rakuten}) EXPECT_EQ(Purchases(s), 0);
    // The obstacle is still there, so every case really met it and no send replaced it.
    EXPECT_TRUE(std::filesystem::is_directory(journal));
}
