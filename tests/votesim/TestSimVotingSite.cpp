// The web-voting engine against the simulated voting site: over loopback
// (the real transport) and in process (held pages, quick failures).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "platform/DateTime.h"
#include "platform/TextQt.h"
#include "votesim/ClassSimVotingSite.h"
#include "votesim/UnitVotingInstall.h"
#include "voting/UnitKaimeLine.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/UnitIPAT.h"

namespace {

// The engine insists on 12, 8 and 4 characters for card, birthday and PIN, and joins them in this
// order into the login value. The simulated site is built with the same joined string.
const std::string kCard = "604812337519";
const std::string kBirth = "19800314";
const std::string kPin = "2751";

// Horse h is the character at index h - 1: {3} gives 001 followed by fifteen zeros, and an empty
// list gives 18 zeros. The index is not checked, so horses must lie between 1 and 18.
std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}
// One bet on a single horse in race 11. The course comes out at characters 5 and 6 of the line,
// where Bet reads it to choose the site.
std::string Tansho(const std::string& course, int horse) {
    return MakeIpatKaimeLine({6, 4, course, 11, 1, 0, {Mask({horse}), Mask({}), Mask({})}, 1});
}

// The navigation window, with its memo kept after the engine has freed it.
class TRecordingAccess : public TfrmIpatAccess {
public:
    TRecordingAccess(TWebEngine& engine, std::function<void(const std::string&)> runLog, std::vector<std::string>& memo)
        : TfrmIpatAccess(engine, std::move(runLog)), memo_(memo) {}
    void AddMessage(const std::string& text) override {
        // The memo belongs to the fixture and is held by reference, so it must outlive the window.
        memo_.push_back(text);
        TfrmIpatAccess::AddMessage(text);
    }

private:
    std::vector<std::string>& memo_;
};

// A vote window that answers as a page of the site would have.
class TPageDouble : public TIpatVoteWindow {
public:
    // The defaults describe a vote that worked: 300 yen bought, 99,700 left, and of the items
    // asked about just "00" accepted. A test changes the fields it needs before the window is
    // made.
    struct TScript {
        int32_t Status = 0, Screen = -3300000, Bought = 300, Balance = 99700, Count = 999;
        std::vector<std::string> Accepted{"00"};
        int PlacedAfterPolls = 0;
    };
    // What the engine handed to one vote window. SiteFlag starts at -1 and Host at null, so a
    // setter that was not called can be seen.
    struct TCall {
        std::string Address, Headers, Body;
        int Flags = 0;
        bool Auto = false;
        int SiteFlag = -1;
        THostWindow Host = nullptr;
    };
    // The script is copied, so later changes to the fixture's Page do not reach this window, while
    // the calls go straight into the fixture's list.
    TPageDouble(const TScript& script, std::vector<TCall>& calls) : script_(script), calls_(calls) {
        // Opens this window's entry. The setters and ExecTohyo write to the last entry, so one
        // window has to be finished before the next is made.
        calls_.emplace_back();
    }
    void SetAutoMode(bool a) override { calls_.back().Auto = a; }
    void SetSiteFlag(int f) override { calls_.back().SiteFlag = f; }
    void PlaceOver(THostWindow host) override { calls_.back().Host = host; }
    // Counts its own calls: with PlacedAfterPolls at 3 the first three polls say false and the
    // fourth true. With 0 the window is placed at once.
    bool Placed() const override { return polls_++ >= script_.PlacedAfterPolls; }
    void ExecTohyo(const std::string& address, int flags, const std::string& headers, const std::string& postData,
                   const std::string&) override {
        // The request is kept and not sent; the outcome is already in the script, so Status and
        // the figures can be read right after this call.
        calls_.back().Address = address;
        calls_.back().Flags = flags;
        calls_.back().Headers = headers;
        calls_.back().Body = postData;
    }
    int32_t Status() const override { return script_.Status; }
    int32_t ScreenCode() const override { return script_.Screen; }
    int32_t KonyuKingaku() const override { return script_.Bought; }
    int32_t Zandaka() const override { return script_.Balance; }
    int32_t KonyuKanouKensu() const override { return script_.Count; }
    std::string MakeKekkaFlags(const std::vector<std::string>& list) const override {
        std::string out;
        // Gives one character per item, 0 for accepted and 1 for not. With "00" accepted, a list
        // of "00" and "01" becomes "01".
        for (const std::string& i : list)
            out += std::find(script_.Accepted.begin(), script_.Accepted.end(), i) != script_.Accepted.end() ? "0" : "1";
        return out;
    }

private:
    TScript script_;
    std::vector<TCall>& calls_;
    mutable int polls_ = 0;
};

// Pumping: posted work, a hook of the test, and while a page is on its way
// over loopback the event loop until it has come.
class TSiteUi : public TScriptedUi {
public:
    // Runs on each pump, while the engine is waiting. Tests use it to act in the middle of a vote,
    // such as pressing cancel.
    std::function<void()> OnPump;
    TfrmIpatAccess* Nav = nullptr;
    bool WaitForTransfers = false;
    // The engine waits by calling this. In process, posted events are enough; over loopback the
    // real event loop has to run until the page is there.
    void ProcessMessages() override {
        TScriptedUi::ProcessMessages();
        if (OnPump) OnPump();
        QCoreApplication::sendPostedEvents();
        if (!WaitForTransfers) return;
        // The limit is ten seconds of real time, not of the fixed clock, so a page that never
        // comes cannot hang the test. The loop also ends when the window is freed and Nav becomes
        // null.
        QDeadlineTimer deadline(10000);
        while (Nav && Nav->webAccess.Busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::sendPostedEvents();
    }
};

class SimSite : public TUiClockFixture {
protected:
    SimSite() {
        // Replaces the base fixture's UI services. The destructor puts them back, because SiteUi
        // is destroyed before the base fixture is.
        SetUiServices(&SiteUi);
        FixedClock.Current = EncodeDateTime(2023, 6, 1, 10, 0, 0);
        IpatWindowFactories().CreateNavigator = [this](TWebEngine& engine, std::function<void(const std::string&)> log) {
            auto nav = std::make_unique<TRecordingAccess>(engine, std::move(log), Memo);
            SiteUi.Nav = nav.get();
            ++Navigators;
            // The engine owns the window and frees it itself. Clearing Nav at that moment keeps
            // the pump hooks from touching a dead window and lets tests check that it has gone.
            QObject::connect(nav.get(), &QObject::destroyed, [this] { SiteUi.Nav = nullptr; });
            return std::unique_ptr<TIpatNavigator>(std::move(nav));
        };
        IpatWindowFactories().CreateVoteWindow = [this](TIPAT&) {
            // Page is read when the engine asks for the window, not when the fixture is built.
            return std::unique_ptr<TIpatVoteWindow>(std::make_unique<TPageDouble>(Page, Votes));
        };
    }
    ~SimSite() override {
        // The factories hold lambdas that point to this fixture, so they must not survive it.
        IpatWindowFactories() = {};
        SetUiServices(&Ui);
    }

    // An engine on the in-process transport serving Site.
    std::unique_ptr<TIPAT> InProcessEngine() {
        auto transport = std::make_unique<TInProcessWebTransport>();
        // The engine takes over the transport, so this pointer is good just as long as that engine
        // lives.
        Transport = transport.get();
        // The site is attached here, so a test that replaces Site has to do so before it asks for
        // an engine.
        Site->Attach(*Transport);
        auto ipat = std::make_unique<TIPAT>(Dir.Path().string(), std::move(transport));
        // The pages are answered in process, so these addresses merely have to be filled and tell
        // the two bases apart. An empty one ends the login with -11005.
        ipat->UmacaBaseUrl = "http://127.0.0.1:9/sp/umaca/";
        ipat->OtherBaseUrl = "http://127.0.0.1:9/sp/";
        return ipat;
    }
    int32_t Bet(TIPAT& ipat, const std::vector<std::string>& lines, const std::string& card = kCard) {
        // The course decides the base address and must be set before ExecBet. Lines under 7
        // characters have no course to read and skip this step, as "0604" does.
        if (!lines.empty() && lines[0].size() >= 7) ipat.SetSiteByCourse(lines[0].substr(5, 2));
        return ipat.ExecBet(Host, card, kBirth, kPin, lines, Bought, Count, Balance, Flags);
    }
    std::vector<std::string> Scripts() const {
        std::vector<std::string> out;
        // Builds texts such as "POST pw_732_i.cgi 780". The top page has neither a script name nor
        // a g value, which leaves "GET" with two spaces.
        for (const auto& r : Site->Journal()) out.push_back(r.Method + " " + r.Script + " " + r.Value("g"));
        return out;
    }

    TSiteUi SiteUi;
    TTempDir Dir;
    std::unique_ptr<TSimVotingSite> Site = std::make_unique<TSimVotingSite>(kCard + kBirth + kPin);
    TInProcessWebTransport* Transport = nullptr;
    TPageDouble::TScript Page;
    std::vector<TPageDouble::TCall> Votes;
    std::vector<std::string> Memo;
    int Navigators = 0;
    // A made-up handle, compared in the tests and not used as a window.
    THostWindow Host = reinterpret_cast<THostWindow>(0x1234);
    // Starting at -1 makes it visible that ExecBet writes the figures even when it fails: the
    // tests then expect 0.
    int32_t Bought = -1, Count = -1, Balance = -1;
    std::string Flags;
};

// Passes a request from the loopback server to the simulated site and carries delay and stall
// back, so both transports are served by the same site logic.
TLoopbackRoute ToRoute(TSimVotingSite& site, const TLoopbackRequest& r) {
    TWebRequest request{.Method = r.Method, .Url = r.Path, .Body = r.Body};
    for (const auto& [name, value] : r.Headers) request.Headers.push_back(name + ": " + value);
    TSimSiteAnswer a = site.Answer(request);
    return TLoopbackRoute{.Status = a.Response.Status, .Headers = a.Response.Headers, .Body = a.Response.Body,
                          .DelayMs = a.DelayMs, .Stall = a.Stall};
}

}  // namespace

TEST_F(SimSite, OverLoopbackTheRequestsAndBodiesAreTheSitesOwn) {
    // The notice page adds one request between login and list. The UTF-8 case repeats the longer
    // path and must give the same results.
    struct {
        bool Notice, Utf8;
    } cases[] = {{true, false}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Notice ? (c.Utf8 ? "notice utf-8" : "notice") : "no notice");
        TSimVotingSite site(kCard + kBirth + kPin);
        site.Notice = c.Notice;
        site.Utf8 = c.Utf8;
        // The late list page makes the engine really wait for an answer over the network.
        site.Timing["pw_740_i.cgi"].DelayMs = 30;
        TLoopbackHttpServer server;
        // The vote page pw_741 is not served, because the vote window double records its address
        // without fetching it.
        for (const char* path : {"/sp/umaca/", "/sp/umaca/pw_732_i.cgi", "/sp/umaca/pw_740_i.cgi"})
            server.Handle(path, [&site](const TLoopbackRequest& r) { return ToRoute(site, r); });
        SiteUi.WaitForTransfers = true;
        Votes.clear();
        // Without a transport argument the engine uses its real one, which needs the loopback
        // server.
        TIPAT ipat(Dir.Path().string());
        ipat.UmacaBaseUrl = server.Url("/sp/umaca/");
        ipat.OtherBaseUrl = server.Url("/sp/");
        ipat.SetAutoMode(true);

        const std::vector<std::string> lines = {Tansho("05", 3), Tansho("05", 4)};
        EXPECT_EQ(Bet(ipat, lines), 0);

        const auto raw = server.Requests();
        std::vector<std::string> expectedScripts = {"/sp/umaca/", "/sp/umaca/pw_732_i.cgi", "/sp/umaca/pw_732_i.cgi",
                                                    "/sp/umaca/pw_740_i.cgi"};
        // The two posts to pw_732 are the login and the pass through the notice. Without a notice
        // the second falls away.
        if (!c.Notice) expectedScripts.erase(expectedScripts.begin() + 2);
        ASSERT_EQ(raw.size(), expectedScripts.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            EXPECT_EQ(raw[i].Path, expectedScripts[i]);
            EXPECT_EQ(raw[i].Method, i == 0 ? "GET" : "POST");
            EXPECT_EQ(raw[i].Header("Content-Type"), i == 0 ? "text/html" : "application/x-www-form-urlencoded");
        }
        EXPECT_EQ(raw[0].Body, "");
        EXPECT_EQ(raw[1].Body, "uh=UH0001&g=780&uu=" + kCard + kBirth + kPin + "&ulf=0");
        // The session cookie is missing on the login post and comes back with the request after
        // it.
        EXPECT_FALSE(raw[1].HasHeader("Cookie"));
        EXPECT_NE(raw[2].Header("Cookie").find("SIMSID="), std::string::npos);

        const auto journal = site.Journal();
        using K = std::vector<std::string>;
        const K menuKeys = {"uh", "inetid", "g", "u", "mli", "uk", "uu", "uzj"};
        // Index of the request for the list page: 2 without the notice, 3 with it.
        size_t at = 2;
        if (c.Notice) {
            EXPECT_EQ(journal[2].Keys(), (K{"uh", "inetid", "g", "u", "mli", "uk", "uu", "uzj", "fino"}));
            EXPECT_EQ(journal[2].Value("g"), "733");
            EXPECT_EQ(journal[2].Value("fino"), "F01");
            at = 3;
        }
        EXPECT_EQ(journal[at].Keys(), menuKeys);
        EXPECT_EQ(journal[at].Value("g"), "732");
        // A site value with reserved bytes arrives as the site wrote it.
        EXPECT_EQ(journal[at].Value("uzj"), "z/1+2");
        // On the wire the reserved characters are escaped, / as %2F and + as %2B; the journal
        // shows the decoded value.
        EXPECT_NE(raw[at].Body.find("&uzj=z%2F1%2B2"), std::string::npos);

        // The vote page: the bet part, then the vote-list values with g 740.
        ASSERT_EQ(Votes.size(), 1u);
        EXPECT_EQ(Votes[0].Address, server.Url("/sp/umaca/pw_741_i.cgi"));
        EXPECT_EQ(Votes[0].Headers, "Content-Type: application/x-www-form-urlencoded\r\n");
        EXPECT_EQ(Votes[0].Flags, 14);
        EXPECT_TRUE(Votes[0].Auto);
        EXPECT_EQ(Votes[0].SiteFlag, 1);
        EXPECT_EQ(Votes[0].Host, Host);
        // A find at position 0 is a test for a prefix. The horse marks travel four to a
        // hexadecimal digit: horse 3 is 0010 and gives 2, horse 4 is 0001 and gives 1. After the
        // two bets, field 003 is already 0.
        EXPECT_EQ(Votes[0].Body.rfind("001=10005B101200000000000000001&002=10015B101100000000000000001&003=0&", 0), 0u);
        // The uh value moves on with every page, so passing the notice raises the one sent with
        // the vote from UH0003 to UH0004.
        const std::string uh = c.Notice ? "UH0004" : "UH0003";
        EXPECT_NE(Votes[0].Body.find("&255=0&uh=" + uh + "&inetid=SIMINET1&g=740&u=SIMU0001&mli=M01&uk=K01&uu=SES"),
                  std::string::npos);
        EXPECT_EQ(Bought, 300);
        EXPECT_EQ(Balance, 99700);
        EXPECT_EQ(Count, 999);
        // The page double accepts "00" and nothing else, so the second line is marked 1.
        EXPECT_EQ(Flags, "01");
        EXPECT_EQ(SiteUi.Nav, nullptr);  // closed and freed
    }
}

TEST_F(SimSite, FailuresOfTheLoginSteps) {
    // Each case breaks one step through Set and names the return code, the requests made up to
    // that point and a text from the run log.
    struct TCase {
        const char* Name;
        std::function<void(TSimVotingSite&, TIPAT&)> Set;
        int32_t Code;
        std::vector<std::string> Requests;
        std::string LogText;
        // Stands last with a default so that most rows can leave it out. The refused card differs
        // in its last digit and keeps the right length, so it passes the engine's check and is
        // turned down by the site.
        std::string Card = kCard;
    };
    // The full login in order. The cases take its first entries, which shows how far the engine
    // got.
    const std::vector<std::string> all = {"GET  ", "POST pw_732_i.cgi 780", "POST pw_732_i.cgi 733",
                                          "POST pw_740_i.cgi 732"};
    const TCase cases[] = {
        {"no login marker", [](TSimVotingSite& s, TIPAT&) { s.LoginMarker = false; }, -11005, {all[0]},
         "「ログイン」画面へのアクセスに失敗"},
        {"no address", [](TSimVotingSite&, TIPAT& i) { i.UmacaBaseUrl.clear(); }, -11005, {},
         "投票サイトのアドレスが設定されていません"},
        {"no menu marker", [](TSimVotingSite& s, TIPAT&) { s.MenuMarker = false; }, -14000,
         {all[0], all[1], all[2]}, "「メニュー画面」へアクセスできませんでした。"},
        {"card refused", [](TSimVotingSite&, TIPAT&) {}, -14000, {all[0], all[1]},
         "「メニュー画面」へアクセスできませんでした。", "604812337510"},
        {"no list marker", [](TSimVotingSite& s, TIPAT&) { s.ListMarker = false; }, -14003, all,
         "メニュー画面から買い目選択画面へのアクセスに失敗"},
        {"stalled top page", [](TSimVotingSite& s, TIPAT&) { s.Timing[""].Stall = true; }, -11002, {all[0]},
         "レスポンス待ち時にタイムオーバー発生"},
        {"stalled login", [](TSimVotingSite& s, TIPAT&) { s.Timing["pw_732_i.cgi"].Stall = true; }, -12002,
         {all[0], all[1]}, "レスポンス待ち時にタイムオーバー発生"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new site per case gives an empty journal and undoes the markers and timings of the
        // case before. It must exist before the engine attaches to it.
        Site = std::make_unique<TSimVotingSite>(kCard + kBirth + kPin);
        Votes.clear();
        auto ipat = InProcessEngine();
        c.Set(*Site, *ipat);
        EXPECT_EQ(Bet(*ipat, {Tansho("05", 3)}, c.Card), c.Code);
        EXPECT_EQ(Scripts(), c.Requests);
        EXPECT_TRUE(Votes.empty());
        EXPECT_EQ(Bought, 0);
        EXPECT_EQ(Flags, "");
        const auto& log = ipat->RunLogLines;
        EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(c.LogText) != std::string::npos; }),
                  log.end());
        // A log line starts with the date, the time and a blank, 20 characters in all; the text
        // follows.
        EXPECT_EQ(log.back().substr(20), "／以上");
        EXPECT_EQ(SiteUi.Nav, nullptr);
    }
}

TEST_F(SimSite, TheCancelButtonEndsTheTopPage) {
    auto ipat = InProcessEngine();
    Site->Timing[""].Stall = true;
    SiteUi.OnPump = [&] {
        // The click waits until the transport holds a request, so it hits the stalled top page and
        // not the moment before it.
        if (SiteUi.Nav && Transport->HeldCount() > 0) SiteUi.Nav->btnCancel->click();
    };
    // The same stalled page without the click ends in a timeout with -11002, so this code shows
    // that the button ended the wait.
    EXPECT_EQ(Bet(*ipat, {Tansho("05", 3)}), -11901);
    EXPECT_TRUE(Votes.empty());
}

TEST_F(SimSite, CredentialsOfAWrongLengthOpenNoWindow) {
    struct {
        // Each of the first three rows has one wrong length. In the last all three are wrong, and
        // the card is the one reported.
        std::string Card, Birth, Pin, Text;
    } cases[] = {
        {"60481233751", kBirth, kPin, "カード番号の長さが不正"},
        {kCard, "1980031", kPin, "生年月日の長さが不正"},
        {kCard, kBirth, "27510", "暗証番号の長さが不正"},
        {"6048", "1", "2", "カード番号の長さが不正"},
    };
    for (const auto& c : cases) {
        auto ipat = InProcessEngine();
        EXPECT_EQ(ipat->ExecBet(Host, c.Card, c.Birth, c.Pin, {Tansho("05", 3)}, Bought, Count, Balance, Flags), -1900);
        EXPECT_EQ(ipat->RunLogLines.at(0).substr(20), c.Text);
    }
    // The lengths are checked before a window is made or a page is requested.
    EXPECT_EQ(Navigators, 0);
    EXPECT_TRUE(Site->Journal().empty());
    EXPECT_TRUE(Votes.empty());

    // No valid line, and a line encoded to a wrong length.
    auto ipat = InProcessEngine();
    // Too short to be a line at all, so no valid line remains. The line for course 31 below is
    // read but gives -2900 when it is encoded.
    EXPECT_EQ(Bet(*ipat, {"0604"}), -2001);
    EXPECT_EQ(Bet(*ipat, {Tansho("31", 3)}), -2900);
    EXPECT_EQ(Navigators, 0);
}

TEST_F(SimSite, TheCourseChoosesTheBaseAddress) {
    // Course 45 goes to the general address and numbers its fields with two digits; course 06 goes
    // to the UMACA address and uses three.
    struct {
        std::string Course, Address, FirstField;
    } cases[] = {
        {"45", "http://127.0.0.1:9/sp/", "01=10000B10180000000000000000162&"},
        {"06", "http://127.0.0.1:9/sp/umaca/", "001=10006B101200000000000000001&"},
    };
    for (const auto& c : cases) {
        Votes.clear();
        auto ipat = InProcessEngine();
        const auto before = Transport->Requests.size();
        EXPECT_EQ(Bet(*ipat, {Tansho(c.Course, c.Course == "45" ? 1 : 3)}), 0);
        ASSERT_GT(Transport->Requests.size(), before);
        EXPECT_EQ(Transport->Requests[0].Url, c.Address);
        ASSERT_EQ(Votes.size(), 1u);
        EXPECT_EQ(Votes[0].Address, c.Address + "pw_741_i.cgi");
        // Horse 1 is 1000 in the mask and appears as 8 in the first field; horse 3 appears as 2.
        EXPECT_EQ(Votes[0].Body.rfind(c.FirstField, 0), 0u) << Votes[0].Body.substr(0, 40);
    }
}

TEST_F(SimSite, AVotePageThatFailsCarriesItsScreenAndWaitsForThePlacement) {
    // The return code is the sum of both: -3200000 for the screen and -891 for the status give
    // -3200891.
    Page.Status = -891;
    Page.Screen = -3200000;
    Page.Bought = 0;
    Page.Accepted = {};
    Page.PlacedAfterPolls = 3;
    auto ipat = InProcessEngine();
    uint64_t votedAt = 0;
    const uint64_t start = FixedClock.Ticks;
    // Replaces the fixture's factory for this test, to note the clock at the moment the vote is
    // sent.
    IpatWindowFactories().CreateVoteWindow = [&](TIPAT&) {
        struct TTimed : TPageDouble {
            TTimed(const TScript& s, std::vector<TCall>& c, std::function<void()> f) : TPageDouble(s, c), f_(std::move(f)) {}
            void ExecTohyo(const std::string& a, int fl, const std::string& h, const std::string& b,
                           const std::string& t) override {
                f_();
                TPageDouble::ExecTohyo(a, fl, h, b, t);
            }
            std::function<void()> f_;
        };
        return std::unique_ptr<TIpatVoteWindow>(std::make_unique<TTimed>(Page, Votes, [&] { votedAt = FixedClock.Ticks; }));
    };
    uint64_t navigatedUntil = 0;
    SiteUi.OnPump = [&] {
        // Ends up as the last pump at which the navigation window still existed.
        if (SiteUi.Nav) navigatedUntil = FixedClock.Ticks;
    };
    EXPECT_EQ(Bet(*ipat, {Tansho("05", 3), Tansho("05", 5)}), -3200891);
    // The engine has to let 6000 ticks pass between the end of the navigation and the vote. The
    // upper bound leaves less than 100 ticks for the polls on the placement.
    EXPECT_GE(votedAt - navigatedUntil, 6000u);
    EXPECT_LT(votedAt - navigatedUntil, 6100u);
    EXPECT_GT(navigatedUntil, start);
    EXPECT_EQ(Bought, 0);
    EXPECT_EQ(Balance, 0);
    // No item was accepted, so both lines are marked 1.
    EXPECT_EQ(Flags, "11");
    std::vector<std::string> texts;
    // Removes the time stamp where there is one; the slash after the year tells such lines from
    // plain ones, which are kept whole.
    for (const auto& l : ipat->RunLogLines) texts.push_back(l.size() > 20 && l[4] == '/' ? l.substr(20) : l);
    const auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("投票命令実行前  1/1"));
    EXPECT_TRUE(has("フォームのステータスを取得：-891"));
    EXPECT_TRUE(has("今回金額計算：0"));
    EXPECT_TRUE(has("フォーム解放"));
    EXPECT_FALSE(has("全ページの投票を完了"));
    EXPECT_TRUE(has("処理終了：リターンコード = -3200891"));
    EXPECT_TRUE(has("IPAT連携エラー詳細"));
}

TEST_F(SimSite, LogsOfTwoEnginesOnOneDayAndNoCredentialAnywhere) {
    {
        // The inner block destroys both engines before their logs are read.
        auto first = InProcessEngine();
        EXPECT_EQ(Bet(*first, {Tansho("05", 3)}), 0);
        // The waits of the first vote move the clock on; the second starts at 10:01.
        FixedClock.Current = EncodeDateTime(2023, 6, 1, 10, 1, 0);
        auto second = InProcessEngine();
        // The card is one digit short, so this engine writes its log without contacting the site.
        // Its wrong number must not show up in the files either.
        EXPECT_EQ(Bet(*second, {Tansho("05", 3)}, "60481233751"), -1900);
    }
    namespace fs = std::filesystem;
    const fs::path logDir = Dir.Path() / "IpatLog";
    // One file per day, to which the second engine appends; each engine adds its two start lines.
    const std::string day = ReadFileBytes(logDir / "Log20230601.txt");
    EXPECT_EQ(day,
              "2023/06/01 10:00:00 iniファイル読込済み\r\n2023/06/01 10:00:00 ログ出力準備済み\r\n"
              "2023/06/01 10:01:00 iniファイル読込済み\r\n2023/06/01 10:01:00 ログ出力準備済み\r\n");
    std::vector<std::string> runLogs;
    std::string everything = day;
    for (const auto& e : fs::recursive_directory_iterator(logDir))
        if (e.is_regular_file() && e.path().parent_path() != logDir) {
            runLogs.push_back(e.path().lexically_relative(logDir).string());
            everything += ReadFileBytes(e.path());
        }
    // The order of a directory walk is not defined, so the names are sorted before the comparison
    // and before runLogs[0] is taken as the first engine's.
    std::sort(runLogs.begin(), runLogs.end());
    EXPECT_EQ(runLogs, (std::vector<std::string>{"2023/06/01/Ipat20230601_100000.txt", "2023/06/01/Ipat20230601_100100.txt"}));
    // The first engine's whole run log, without the time stamps.
    std::vector<std::string> firstRun;
    {
        const std::string text = ReadFileBytes(logDir / runLogs[0]);
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
            const std::string line = text.substr(at, end - at);
            // A stamped line without text has exactly 20 characters and becomes an empty string,
            // which the expected list contains.
            firstRun.push_back(line.size() >= 20 && line[4] == '/' ? line.substr(20) : line);
        }
    }
    EXPECT_EQ(firstRun, (std::vector<std::string>{
                            "パラメタ変換成功 件数:1", "「メニュー」画面へアクセスします。",
                            "「重要なお知らせ」画面を通過しました。", "「メニュー画面」へアクセスしました。",
                            "「買い目選択」画面へ遷移成功", "投票命令実行前  1/1", "フォームのステータスを取得：0",
                            "今回金額計算：300", "フォーム解放", "全ページの投票を完了",
                            "処理終了：リターンコード = 0", "", "／以上"}));
    ASSERT_GE(Memo.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(Memo.begin(), Memo.begin() + 4),
              (std::vector<std::string>{"◆◆◆ＵＭＡＣＡ　通常投票処理◆◆◆", "", "投票サイトにアクセス中．．．",
                                        "しばらくお待ちください"}));
    for (const std::string& m : Memo) everything += m + "\n";
    // Shows that the run log really is in the collected text; otherwise the searches for
    // credentials below would pass on nothing.
    EXPECT_NE(everything.find("「メニュー」画面へアクセスします。"), std::string::npos);
    for (const std::string& secret : {kCard, kBirth, kPin, std::string("60481233751")})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
    // The login does send the joined value, as the loopback test shows, so the site must keep
    // something else in its journal.
    for (const auto& r : Site->Journal()) EXPECT_NE(r.Value("uu"), kCard + kBirth + kPin);
}

TEST_F(SimSite, TheProgramsSimulatedSiteTakesAnyWellFormedCard) {
    // With simulation switched off there is no transport to hand out, and a null pointer comes
    // back.
    TVotingServiceSet off(false, Dir.Path().string());
    EXPECT_EQ(off.MakeUmacaTransport(), nullptr);

    TVotingServiceSet services(true, Dir.Path().string());
    struct {
        std::string Card, Birth;
        int32_t Code;
    } cases[] = {{"111122223333", "19900101", 0}, {"111122223333", "19901301", -14000}, {"11112222333x", kBirth, -14000}};
    // All three cards and birthdays have the right length and pass the engine's own check. Month
    // 13 and the letter in the card are refused by the site, hence -14000 and not -1900.
    for (const auto& c : cases) {
        TIPAT ipat(Dir.Path().string(), services.MakeUmacaTransport());
        // ExecBet is called without choosing a site by course, and the UMACA address is enough for
        // it.
        ipat.UmacaBaseUrl = "http://127.0.0.1:9/sp/umaca/";
        EXPECT_EQ(ipat.ExecBet(Host, c.Card, c.Birth, kPin, {Tansho("05", 3)}, Bought, Count, Balance, Flags), c.Code)
            << c.Card << " " << c.Birth;
    }
}
