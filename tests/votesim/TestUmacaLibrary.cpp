// The UMACA web-voting library's exports, against the simulated voting site
// offscreen on a fixed clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/UnitGeneral.h"
#include "app/UnitVotingServices.h"
#include "platform/DateTime.h"
#include "votesim/ClassSimVotingSite.h"
#include "voting/UnitKaimeLine.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/FormWin5Browse.h"
#include "webvote/UnitIPAT.h"
#include "webvote/UnitIpatFunction.h"
#include "webvote/UnitMain.h"

namespace {

// Runs ordinary and WIN5 votes and balance inquiries through TUmacaWebLibrary and checks what
// reached the site and what came back. Each transport the library asks for is attached to the
// fixture's TSimVotingSite, whose journal lists the requests; the other evidence is the return
// code, the output figures, the run log and the message boxes. Manual votes also need TManualUser,
// which presses the window buttons whenever the library pumps messages. Journal and send counter
// run on through a whole test, so tests with several votes compare against values taken
// beforehand.
const std::string kCard = "604812337519";
const std::string kBirth = "19800314";
const std::string kPin = "2751";

// Builds an 18-character flag string with horse n at index n - 1: Mask({6, 7}) sets indexes 5 and
// 6. Horses must lie in 1 to 18, as the index is not checked; an empty list gives the all-zero
// mask used for an unused position.
std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}
// Fixes day, course and race, so lines of different tests differ only in bet type, method, horses
// and units.
std::string Bet(int kakeshiki, int hoshiki, const std::array<std::string, 3>& masks, int units = 1) {
    return MakeIpatKaimeLine({6, 1, "05", 11, kakeshiki, hoshiki, masks, units});
}
std::string Tansho(int horse, int units = 1) { return Bet(1, 0, {Mask({horse}), Mask({}), Mask({})}, units); }

// Gives a test a hook into the library's waiting loops: whatever OnPump does happens inside the
// library call that is pumping, which is how a blocking manual vote can be operated from the same
// thread.
class TSiteUi : public TScriptedUi {
public:
    std::function<void()> OnPump;
    void ProcessMessages() override {
        TScriptedUi::ProcessMessages();
        if (OnPump) OnPump();
        // Delivered after the hook, so events posted by its clicks are handled within the same
        // pump.
        QCoreApplication::sendPostedEvents();
    }
};

// Presses 投票送信 on the open vote window and 閉じる on its result page;
// notes the windows seen.
struct TManualUser {
    // Object names pile up over all pumps, so a window that has closed by the end of the vote is
    // still on record.
    std::set<std::string> Seen;
    void operator()() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Qt also lists top-level windows that are hidden; those are neither noted nor
            // pressed.
            if (!w->isVisible()) continue;
            Seen.insert(w->objectName().toStdString());
            auto* b = qobject_cast<TfrmBrowse*>(w);
            if (!b) continue;
            // The Sent check keeps later pumps from pressing the button again for a vote already
            // on its way. A window gets at most one press per pump, either send or close.
            if (b->grpTohyo->isVisible() && b->btnSendTohyo->isEnabled() && !b->Sent)
                b->btnSendTohyo->click();
            else if (b->Screen == ipatScreenKekka && b->btnClose->isEnabled())
                b->btnClose->click();
        }
    }
};

// Fixture that joins library, simulated site and scripted UI. Site is declared before Library, so
// it outlives the library whose transport factory refers to it.
class UmacaLibrary : public TUiClockFixture {
protected:
    UmacaLibrary()
        : Library(Dir.Path().string(),
                  [this] {
                      auto t = std::make_unique<TInProcessWebTransport>();
                      // Attach has to come first: the wrapper below copies the handler found in
                      // t->Site and passes each request on to it.
                      Site.Attach(*t);
                      // Sends from the RefuseFrom-th on (1-based) are refused.
                      t->Site = [this, serve = t->Site](const TWebRequest& r) {
                          // The counter moves only for WIN5 send requests, because && stops at any
                          // other address. With WinSends at 3 and RefuseFrom at 5, the next send
                          // passes and the one after it is refused. Refusal then stays set until a
                          // test clears it.
                          if (r.Url.find("pw_763_i.cgi") != std::string::npos && ++WinSends >= RefuseFrom)
                              Site.Refusal = "受付できませんでした。";
                          return serve(r);
                      };
                      return t;
                  },
                  "http://127.0.0.1:9/sp/umaca/") {
        SetUiServices(&SiteUi);
        FixedClock.Current = EncodeDateTime(2024, 6, 1, 10, 0, 0);  // a Saturday
        InstallIpatAccessWindow();
        InstallBrowseWindow();
        Site.Notice = false;
        // Counts the engines the library creates, so a test can prove that a call was turned down
        // before one existed.
        Library.OnEngine = [this](TIPAT& engine) {
            ++Engines;
            Engine = &engine;
        };
    }
    // Takes back the global window factories and puts the base fixture's UI in place again, since
    // SiteUi is destroyed right after this body.
    ~UmacaLibrary() override {
        IpatWindowFactories() = {};
        SetUiServices(&Ui);
    }
    // Votes with the fixed account and leaves the results in the members, where each further call
    // overwrites them.
    int32_t Vote(const std::string& bets, int32_t autoFlag) {
        return Library.UMACABet(nullptr, kCard, kBirth, kPin, bets, autoFlag, Bought, Count, Balance, Flags);
    }
    // Joins every file below IpatLog whose name starts with "Ipat". A missing folder gives an
    // empty text; without that check the directory iterator would throw.
    std::string RunLog() const {
        std::string all;
        if (!std::filesystem::exists(Dir.Path() / "IpatLog")) return all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Dir.Path() / "IpatLog"))
            if (e.path().filename().string().rfind("Ipat", 0) == 0) all += ReadFileBytes(e.path());
        return all;
    }
    // Collects the bet codes from fields 001 to 050 of each ordinary vote request, in field order,
    // skipping empty and "0" fields. Codes of all votes made so far in the test are included.
    std::vector<std::string> SentCodes() const {
        std::vector<std::string> codes;
        for (const TSimSiteRequest& r : Site.Journal())
            if (r.Script == "pw_742_i.cgi")
                for (int k = 1; k <= 50; ++k) {
                    char key[4];
                    std::snprintf(key, sizeof key, "%03d", k);
                    if (std::string v = r.Value(key); !v.empty() && v != "0") codes.push_back(v);
                }
        return codes;
    }

    TSiteUi SiteUi;
    TTempDir Dir;
    TSimVotingSite Site;
    TUmacaWebLibrary Library;
    int Engines = 0;
    TIPAT* Engine = nullptr;
    size_t WinSends = 0, RefuseFrom = SIZE_MAX;
    // Starting values no successful vote is expected to return, so an output the library never
    // wrote stands out.
    int32_t Bought = -1, Count = -1, Balance = -1;
    std::string Flags = "x";
};

}  // namespace

TEST_F(UmacaLibrary, BetsWithoutAWholeLineOrWithMoreThanFiftyAreRefusedUntouched) {
    // 71 characters fall short of one whole line, and 51 lines are one more than a call may carry.
    for (const size_t length : {size_t{71}, 51 * IpatKaimeLineLength}) {
        EXPECT_EQ(Vote(std::string(length, '1'), 1), ipatBadParam) << length;
        // The refusal still clears the caller's flags, which began as "x".
        EXPECT_TRUE(Flags.empty());
    }
    EXPECT_EQ(Engines, 0);
    EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "IpatLog"));
    EXPECT_TRUE(SiteUi.Boxes.empty());
}

TEST_F(UmacaLibrary, FiftyWholeLinesAreSentAndTheTailIgnored) {
    std::string bets;
    // Keeps all fifty lines different: k = 17 is horse 18 with 1 unit, k = 18 is horse 1 with 2
    // units, and k = 49 is horse 14 with 3 units.
    for (int k = 0; k < 50; ++k) bets += Tansho(k % 18 + 1, k / 18 + 1);
    EXPECT_EQ(Vote(bets + "1234567890", 1), 0);
    EXPECT_EQ(Flags, std::string(50, '0'));
    EXPECT_EQ(SentCodes().size(), 50u);
    const std::string log = RunLog();
    for (const char* entry : {"投票の種類：通常", "投票の方式：自動", "買い目に流し：なし",
                              "ソフトから受け取った買い目の数：50", "UMACA通常投票結果：0"})
        EXPECT_NE(log.find(entry), std::string::npos) << entry;
    EXPECT_GT(Bought, 0);
    EXPECT_GT(Balance, 0);
    EXPECT_TRUE(SiteUi.Boxes.empty());
}

TEST_F(UmacaLibrary, WithoutAWheelTheCallersOrderIsSent) {
    const std::string sanrentan = Bet(8, 0, {Mask({1}), Mask({2}), Mask({3})});
    const std::string umaren = Bet(4, 0, {Mask({5}), Mask({6}), Mask({})});
    ASSERT_EQ(Vote(sanrentan + umaren, 1), 0);
    const std::vector<std::string> sent = SentCodes();
    ASSERT_EQ(sent.size(), 2u);
    // The bet type stands at position 9 of a code: the ３連単 line stays first.
    EXPECT_EQ(sent[0].substr(8, 1), "8");
    EXPECT_EQ(sent[1].substr(8, 1), "4");
    EXPECT_NE(RunLog().find("買い目に流し：なし"), std::string::npos);
}

TEST_F(UmacaLibrary, AWheelSortsByBetTypeAndHorsesAndTheFlagsComeBackInTheCallersOrder) {
    const std::vector<std::string> caller = {
        Bet(8, 0, {Mask({1}), Mask({2}), Mask({3})}),           // ３連単
        Bet(4, 3, {Mask({5}), Mask({}), Mask({6, 7})}),         // 馬連 wheel on 5
        Bet(4, 0, {Mask({2}), Mask({9}), Mask({})}),            // 馬連 2-9
    };
    std::vector<std::string> lines = caller;
    std::vector<size_t> order;
    ASSERT_TRUE(TUmacaWebLibrary::SortKaime(lines, order));
    // order[i] is the caller's index of the line sent at position i, so the caller's last line
    // goes first here.
    EXPECT_EQ(order, (std::vector<size_t>{2, 1, 0}));
    EXPECT_EQ(lines, (std::vector<std::string>{caller[2], caller[1], caller[0]}));
    // The site accepted only the ３連単 line, sent last.
    EXPECT_EQ(TUmacaWebLibrary::FlagsInCallerOrder("110", order), "011");
    // No result page read: nothing was bought.
    EXPECT_EQ(TUmacaWebLibrary::FlagsInCallerOrder("", order), "111");

    // With no wheel among the lines SortKaime returns false, leaves them alone and refills order
    // with 0, 1, dropping the three old entries.
    std::vector<std::string> plain = {caller[0], caller[2]};
    EXPECT_FALSE(TUmacaWebLibrary::SortKaime(plain, order));
    EXPECT_EQ(order, (std::vector<size_t>{0, 1}));

    std::string bets;
    for (const std::string& l : caller) bets += l;
    ASSERT_EQ(Vote(bets, 1), 0);
    EXPECT_EQ(Flags, "000");
    const std::vector<std::string> sent = SentCodes();
    ASSERT_EQ(sent.size(), 3u);
    // The wheel travels as one code, so three lines give three codes; the first is type 4 and the
    // last type 8, the reverse of the caller's order.
    EXPECT_EQ(sent[0].substr(8, 1) + sent[2].substr(8, 1), "48");
    EXPECT_NE(RunLog().find("買い目に流し：あり"), std::string::npos);
}

TEST_F(UmacaLibrary, OnlyFlagOneIsAutomaticAndAManualFailureShowsItsCode) {
    // Makes the login fail, so each case ends in an error and only the display differs.
    Site.LoginMarker = false;
    struct Case {
        int32_t AutoFlag;
        bool Box;
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{0, true}}) {
        SiteUi.Boxes.clear();
        // Enough OK answers for whatever boxes a manual failure brings up; the search below picks
        // out the one of interest.
        SiteUi.Answers.assign(8, TMsgResult::OK);
        const int32_t code = Vote(Tansho(3), c.AutoFlag);
        EXPECT_NE(code, 0);
        EXPECT_EQ(Flags, "1");
        const auto box = std::find_if(SiteUi.Boxes.begin(), SiteUi.Boxes.end(), [](const TScriptedUi::TBox& b) {
            return b.Text.find("通常投票が正常に終わりませんでした。") != std::string::npos;
        });
        // Has to be an ASSERT: the text check below dereferences box, which must not be the end
        // iterator.
        ASSERT_EQ(box != SiteUi.Boxes.end(), c.Box) << c.AutoFlag;
        if (c.Box) {
            EXPECT_EQ(box->Text, "通常投票が正常に終わりませんでした。\r\nエラーコード：" + std::to_string(code));
        }
    }
}

TEST_F(UmacaLibrary, TheErrorTextOfZeroIsEmpty) {
    std::string text = "x";
    Library.UmacaGetErrorInfo(text, 0);
    EXPECT_EQ(text, "");
    Library.UmacaGetErrorInfo(text, ipatStepTop + ipatAccessFailed);
    EXPECT_EQ(text, GetIpatErrorDetail(ipatStepTop + ipatAccessFailed));
    EXPECT_FALSE(text.empty());
}

TEST_F(UmacaLibrary, TheBalanceIsReadFromTheBalancePage) {
    int32_t limit = -1, purchases = -1, refunds = -1, count = -1;
    // The purchase gives the inquiry something to report: 5 units are 500 yen, and the limit must
    // match the balance the vote returned.
    ASSERT_EQ(Vote(Tansho(3, 5), 1), 0);
    ASSERT_EQ(Library.UmacaGetZandaka(nullptr, kCard, kBirth, kPin, limit, purchases, refunds, count), 0);
    EXPECT_EQ(limit, Balance);
    EXPECT_EQ(purchases, 500);
    EXPECT_EQ(refunds, 0);
    EXPECT_EQ(count, Count);
    const std::vector<TSimSiteRequest> journal = Site.Journal();
    // The inquiry ends with two requests, the menu page and then the balance page, so the menu is
    // next to last.
    const TSimSiteRequest& menu = journal.at(journal.size() - 2);
    EXPECT_EQ(menu.Script, "pw_750_i.cgi");
    EXPECT_EQ(menu.Keys(), (std::vector<std::string>{"uh", "inetid", "g", "u", "mli", "uk", "uu", "uzj"}));
    EXPECT_EQ(journal.back().Script, "pw_751_i.cgi");
    EXPECT_EQ(journal.back().Value("g"), "750");
    EXPECT_NE(RunLog().find("残高:" + FormatThousands(limit)), std::string::npos);

    // A figure without its unit cannot be read.
    Site.ZandakaUnits = false;
    // The outputs still hold the figures of the successful inquiry, so the zero sum shows that a
    // failure resets them.
    EXPECT_EQ(Library.UmacaGetZandaka(nullptr, kCard, kBirth, kPin, limit, purchases, refunds, count), -22900);
    EXPECT_EQ(limit + purchases + refunds + count, 0);

    // A card number of 11 characters: no window, no request.
    const size_t requests = Site.Journal().size();
    EXPECT_EQ(Library.UmacaGetZandaka(nullptr, kCard.substr(1), kBirth, kPin, limit, purchases, refunds, count),
              ipatGeneral);
    EXPECT_EQ(Site.Journal().size(), requests);
    EXPECT_NE(RunLog().find("カード番号の長さが不正"), std::string::npos);
}

// ---- WIN5 ----

namespace {

// Varies the first two legs and keeps the other three fixed, which gives 18 * 18 = 324 different
// lines before they repeat. For k = 119 the first leg is horse 12 and the second horse 7.
std::string Win5(int k, int units = 1) {
    auto m = [](int h) {
        std::string s(18, '0');
        s[static_cast<size_t>(h - 1)] = '1';
        return s;
    };
    return MakeWin5KaimeLine({6, 2, {m(k % 18 + 1), m(k / 18 % 18 + 1), m(3), m(4), m(5)}, units});
}
std::vector<std::string> Win5Lines(int n) {
    std::vector<std::string> lines;
    for (int k = 0; k < n; ++k) lines.push_back(Win5(k));
    return lines;
}

class UmacaWin5 : public UmacaLibrary {
protected:
    int32_t Vote5(const std::vector<std::string>& lines, int32_t autoFlag, int32_t retry = 0) {
        return Library.UMACABetWin5(nullptr, kCard, kBirth, kPin, lines, autoFlag, retry, Bought, Count, Balance);
    }
    // Counts requests since the start of the test; callers that vote more than once subtract an
    // earlier count. An empty script name stands for the top page.
    size_t Requests(const std::string& script) const {
        const auto j = Site.Journal();
        return static_cast<size_t>(
            std::count_if(j.begin(), j.end(), [&](const TSimSiteRequest& r) { return r.Script == script; }));
    }
    bool BoxWith(const std::string& text) const {
        return std::any_of(SiteUi.Boxes.begin(), SiteUi.Boxes.end(),
                           [&](const TScriptedUi::TBox& b) { return b.Text.find(text) != std::string::npos; });
    }
};

}  // namespace

TEST_F(UmacaWin5, AFirstElementOfAnotherLengthSendsNothing) {
    // The second line is whole, yet nothing is sent: a wrong length in the first element ends the
    // call with code 0 and zero figures, and the log shows start and end with no group between.
    EXPECT_EQ(Vote5({Win5(1).substr(1), Win5(2)}, 1), 0);
    EXPECT_EQ(Bought + Count + Balance, 0);
    EXPECT_TRUE(Site.Journal().empty());
    const std::string log = RunLog();
    EXPECT_NE(log.find("UMACABetWin5[START]"), std::string::npos);
    EXPECT_NE(log.find("UMACABetWin5[END]"), std::string::npos);
    EXPECT_EQ(log.find("回目の投票処理"), std::string::npos);

    // Beyond 54 groups: refused before anything.
    EXPECT_EQ(Vote5(Win5Lines(2701), 1), ipatBadParam);
    EXPECT_TRUE(Site.Journal().empty());
}

TEST_F(UmacaWin5, GroupsOfFiftyAndAFailingGroupEndsTheCall) {
    // 120 lines split into 50, 50 and 20, hence three sends and 12000 yen. Flag 2 gets through all
    // of them with nobody pressing a button in the vote windows.
    ASSERT_EQ(Vote5(Win5Lines(120), 2), 0);
    EXPECT_EQ(Requests("pw_763_i.cgi"), 3u);
    EXPECT_EQ(Bought, 12000);
    EXPECT_EQ(Balance, 100000 - 12000);
    const auto journal = Site.Journal();
    const auto input = std::find_if(journal.begin(), journal.end(),
                                    [](const TSimSiteRequest& r) { return r.Script == "pw_761_i.cgi"; });
    ASSERT_NE(input, journal.end());
    EXPECT_EQ(input->Value("ts"), "1");
    EXPECT_EQ(input->Value("ybcd"), "1");  // 2024-06-02 is a Sunday
    EXPECT_NE(RunLog().find("投票する回数（１回５０件まで）：3"), std::string::npos);

    // The second group is refused: the third is not sent, the first one's figures stand.
    const size_t before = WinSends;
    // The first call has used sends 1 to 3, so this refuses send 5, the second group of the next
    // call. Only the first group's 50 lines count, 5000 yen.
    RefuseFrom = before + 2;
    const int32_t code = Vote5(Win5Lines(120), 1);
    EXPECT_NE(code, 0);
    EXPECT_EQ(WinSends - before, 2u);
    EXPECT_EQ(Bought, 5000);
    EXPECT_NE(RunLog().find("エラーコード：" + std::to_string(code)), std::string::npos);
    EXPECT_TRUE(SiteUi.Boxes.empty());
}

TEST_F(UmacaWin5, AttemptsFollowTheRetryCountAndNeverResendASentGroup) {
    struct Case {
        const char* Name;
        int32_t Retry, AutoFlag;
        bool Top, Refuse, Gokei;  // top page readable, send refused, total-amount page readable
        size_t TopPages, Totals, Sends;
        bool LimitText;
    };
    // Retry counts the attempts after the first, so 2 gives three top pages. Failures before the
    // send are repeated, while a refused send ends the call after one attempt whatever the retry
    // count, as a second send could buy the group twice.
    const Case cases[] = {
        {"login fails, retry 2, manual", 2, 0, false, false, true, 3, 0, 0, true},
        {"login fails, retry 2, automatic", 2, 1, false, false, true, 3, 0, 0, true},
        {"login fails, retry 0", 0, 1, false, false, true, 1, 0, 0, false},
        {"send refused, retry 0", 0, 1, true, true, true, 1, 1, 1, false},
        {"send refused, retry 2", 2, 1, true, true, true, 1, 1, 1, false},
        {"total page unreadable, retry 1", 1, 1, true, false, false, 2, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Site.LoginMarker = c.Top;
        Site.GokeiCodes = c.Gokei;
        // Counted from the sends already made, because WinSends is not reset between cases.
        RefuseFrom = c.Refuse ? WinSends + 1 : SIZE_MAX;
        // The transport sets this text on a refused send and it would otherwise carry over into
        // the next case.
        Site.Refusal.clear();
        SiteUi.Boxes.clear();
        const size_t top = Requests(""), totals = Requests("pw_762_i.cgi"), sends = Requests("pw_763_i.cgi");
        const int32_t code = Vote5(Win5Lines(3), c.AutoFlag, c.Retry);
        EXPECT_NE(code, 0);
        EXPECT_EQ(Requests("") - top, c.TopPages);
        EXPECT_EQ(Requests("pw_762_i.cgi") - totals, c.Totals);
        EXPECT_EQ(Requests("pw_763_i.cgi") - sends, c.Sends);
        if (c.Refuse) {
            EXPECT_EQ(SplitIpatCode(code).Step, 17);
        }
        const bool limitBox = BoxWith("リトライ回数の上限に達したので処理を終了します。");
        // The limit message needs both used-up retries and manual operation; automatic calls must
        // show no box at all.
        EXPECT_EQ(limitBox, c.LimitText && c.AutoFlag == 0);
        EXPECT_EQ(BoxWith("リトライもしましたが"), c.LimitText && c.AutoFlag == 0);
        EXPECT_FALSE(BoxWith("リトライしますか"));
        if (c.AutoFlag != 0) {
            EXPECT_TRUE(SiteUi.Boxes.empty());
        }
        EXPECT_EQ(Bought + Count + Balance, 0);
    }
}

TEST_F(UmacaLibrary, AManualVoteShowsTheNavigationAndTheVoteWindowAndIsSentByHand) {
    TManualUser user;
    // Captured by reference: storing the object itself would copy it, and the windows would be
    // noted in the copy's Seen.
    SiteUi.OnPump = [&] { user(); };
    ASSERT_EQ(Vote(Tansho(3, 2), 0), 0);
    EXPECT_EQ(Flags, "0");
    EXPECT_EQ(Bought, 200);
    EXPECT_TRUE(user.Seen.count("frmIpatAccess"));
    EXPECT_TRUE(user.Seen.count("frmBrowse"));
    EXPECT_NE(RunLog().find("投票の方式：手動"), std::string::npos);
}

TEST_F(UmacaWin5, ManualNoAfterTheFirstGroupKeepsItsFigures) {
    TManualUser user;
    SiteUi.OnPump = [&] { user(); };
    // The only scripted answer goes to the question whether to continue after the first group.
    SiteUi.Answers = {TMsgResult::No};
    // Stopping by choice is no failure: the code is 0 and the figures cover the 50 lines already
    // sent.
    ASSERT_EQ(Vote5(Win5Lines(120), 0), 0);
    EXPECT_EQ(Requests("pw_763_i.cgi"), 1u);
    EXPECT_EQ(Bought, 5000);
    EXPECT_EQ(Balance, 100000 - 5000);
    EXPECT_TRUE(BoxWith("1回目の投票が終わりました\r\n残りの投票を続けますか？"));
    EXPECT_NE(RunLog().find("残りの投票しないで抜ける"), std::string::npos);
    EXPECT_TRUE(user.Seen.count("frmWin5Browse"));
}
