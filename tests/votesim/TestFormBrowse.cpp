// The vote page windows against the simulated voting site, offscreen, on a fixed clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/RightEditQt.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "votesim/ClassSimVotingSite.h"
#include "voting/UnitKaimeLine.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/FormWin5Browse.h"
#include "webvote/UnitIPAT.h"

namespace {

const std::string kCard = "604812337519";
const std::string kBirth = "19800314";
const std::string kPin = "2751";
const std::string kBase = "http://127.0.0.1:9/sp/umaca/";

// Horse 1 is the first of 18 places, so Mask(3) is "001" and fifteen zeros. Zero gives an empty
// mask; the horse must not exceed 18.
std::string Mask(int horse) {
    std::string m(18, '0');
    if (horse > 0) m[static_cast<size_t>(horse - 1)] = '1';
    return m;
}
// Only the first mask is filled, as a win bet names one horse. Units are 100 yen each, so
// Tansho(3, 10) stakes 1000 yen.
std::string Tansho(int horse, int units = 1) {
    return MakeIpatKaimeLine({6, 1, "05", 11, 1, 0, {Mask(horse), Mask(0), Mask(0)}, units});
}

class TSiteUi : public TScriptedUi {
public:
    // Runs at each pump of the voting code. Bet blocks until the vote is over, so this is where a
    // test acts as the user in the middle of it.
    std::function<void()> OnPump;
    // Posted events are sent last, so whatever a click in the hook has posted is delivered before
    // the voting code goes on.
    void ProcessMessages() override {
        TScriptedUi::ProcessMessages();
        if (OnPump) OnPump();
        QCoreApplication::sendPostedEvents();
    }
};

// Wires a real engine and vote window to the simulated site through an in-process transport. The
// base class has already installed Ui; this constructor puts SiteUi in its place.
class VotePage : public TUiClockFixture {
protected:
    VotePage() {
        SetUiServices(&SiteUi);
        FixedClock.Current = EncodeDateTime(2024, 6, 1, 10, 0, 0);  // a Saturday
        InstallIpatAccessWindow();
        // The engine owns the window. The fixture keeps a plain pointer that the destroyed signal
        // clears, so a null Window tells a test that the window is gone.
        IpatWindowFactories().CreateVoteWindow = [this](TIPAT& engine) {
            auto w = std::make_unique<TfrmBrowse>(engine);
            Window = w.get();
            QObject::connect(w.get(), &QObject::destroyed, [this] { Window = nullptr; });
            return std::unique_ptr<TIpatVoteWindow>(std::move(w));
        };
        // The engine takes ownership of the transport further down, so a plain pointer is kept
        // first.
        auto transport = std::make_unique<TInProcessWebTransport>();
        Transport = transport.get();
        Site.Attach(*Transport);
        // Notes when each request reached the site.
        auto serve = Transport->Site;
        // Wraps the site's own handler, noting the script name after the last "/" and the clock's
        // ticks before passing the request on. The base address ends in "/" and is noted under an
        // empty name.
        Transport->Site = [this, serve](const TWebRequest& r) {
            Arrivals.emplace_back(r.Url.substr(r.Url.rfind('/') + 1), FixedClock.Ticks);
            return serve(r);
        };
        Ipat = std::make_unique<TIPAT>(Dir.Path().string(), std::move(transport));
        Ipat->UmacaBaseUrl = kBase;
        Ipat->OtherBaseUrl = "http://127.0.0.1:9/sp/";
        // Automatic mode is the default here; tests that click for themselves turn it off first.
        Ipat->SetAutoMode(true);
        Site.Notice = false;
    }
    // The factory captures this fixture, and SiteUi dies before the base destructor runs. Both are
    // unhooked here so that nothing global points to a dead object.
    ~VotePage() override {
        IpatWindowFactories() = {};
        SetUiServices(&Ui);
    }
    // Leaves the results in the fixture's members, which the next call reuses. The host handle is
    // a made-up number and belongs to no window of the test.
    int32_t Bet(const std::vector<std::string>& lines) {
        return Ipat->ExecBet(reinterpret_cast<THostWindow>(0x1234), kCard, kBirth, kPin, lines, Bought, Count,
                             Balance, Flags);
    }
    // Counts the requests that commit a purchase. The journal covers the whole test, so with
    // several bets the difference has to be taken.
    size_t Sends() const {
        const auto j = Site.Journal();
        return static_cast<size_t>(std::count_if(j.begin(), j.end(), [](const TSimSiteRequest& r) { return r.Script == "pw_742_i.cgi"; }));
    }
    // Gives the first arrival, and 0 also for a script that never came. Check that the request
    // took place before subtracting, as the unsigned difference would wrap.
    uint64_t ArrivalOf(const std::string& script) const {
        for (const auto& [s, t] : Arrivals)
            if (s == script) return t;
        return 0;
    }
    bool Logged(const std::string& text) const {
        return std::any_of(Ipat->RunLogLines.begin(), Ipat->RunLogLines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    TSiteUi SiteUi;
    TTempDir Dir;
    // The account is card, birthday and PIN joined, the same text the forms carry in "uu". Site is
    // declared before Ipat and so outlives the engine whose transport calls it.
    TSimVotingSite Site{kCard + kBirth + kPin};
    TInProcessWebTransport* Transport = nullptr;
    std::unique_ptr<TIPAT> Ipat;
    TfrmBrowse* Window = nullptr;
    std::vector<std::pair<std::string, uint64_t>> Arrivals;
    // Starting at -1 keeps a figure that was never filled in apart from a real zero.
    int32_t Bought = -1, Count = -1, Balance = -1;
    std::string Flags;
};

}  // namespace

TEST_F(VotePage, TheAutomaticModeSendsAfterItsWaitAndClosesAfterTheResult) {
    EXPECT_EQ(Bet({Tansho(3, 10), Tansho(4)}), 0);
    // 10 and 1 units of 100 yen make 1100, which leaves 98900 of 100000. The two lines lower the
    // remaining count from 1000 to 998, and Flags holds one "0" for each accepted line.
    EXPECT_EQ(Bought, 1100);
    EXPECT_EQ(Balance, 98900);
    EXPECT_EQ(Count, 998);
    EXPECT_EQ(Flags, "00");
    EXPECT_EQ(Window, nullptr);  // closed and freed
    ASSERT_EQ(Sends(), 1u);
    // The page is read after 300 ms, the send follows 1600 ms later.
    EXPECT_GE(ArrivalOf("pw_742_i.cgi") - ArrivalOf("pw_741_i.cgi"), 1900u);
    // The two waits add up to 1900 ms. They are measured in the fixed clock's ticks, so the narrow
    // upper bound does not depend on the speed of the machine.
    EXPECT_LT(ArrivalOf("pw_742_i.cgi") - ArrivalOf("pw_741_i.cgi"), 2000u);
    const auto journal = Site.Journal();
    const TSimSiteRequest& send = journal.back();
    EXPECT_EQ(send.Script, "pw_742_i.cgi");
    EXPECT_EQ(send.Value("l"), "1100");
    EXPECT_EQ(send.Value("s"), "1100");
    EXPECT_EQ(send.Value("g"), "741");
    // The stake digits the engine wrote in lower case go back upper-cased.
    EXPECT_EQ(Site.Journal().at(Site.Journal().size() - 2).Value("001"), "10005B70120000000000000000a");
    // The last digit is the stake in hexadecimal: 10 units, "a" as received and "A" as sent back.
    EXPECT_EQ(send.Value("001"), "10005B70120000000000000000A");
    // Only two lines were bet, so the third slot is sent as "0".
    EXPECT_EQ(send.Value("003"), "0");
    EXPECT_TRUE(Logged("投票されました。「閉じる」ボタンでこのウィンドウを閉じてください。"));
    EXPECT_TRUE(Logged("フォームクローズ"));
}

TEST_F(VotePage, OutcomesThatAreNotASale) {
    struct TCase {
        const char* Name;
        std::function<void(TSimVotingSite&)> Set;
        // The leading digits tell how far the vote got: -31 stopped before the send, -32 sent
        // without reaching a result page, -33 reached a result page that could not be read. The
        // last three digits give the reason.
        int32_t Code;
        // Stays at 1 even where the outcome is unknown, since sending again could buy the same
        // bets twice.
        size_t Sends;
        std::string Flags;
    };
    const TCase cases[] = {
        {"no code lines", [](TSimVotingSite& s) { s.GokeiCodes = false; }, -3100900, 0, "111"},
        {"limit refused after the send", [](TSimVotingSite& s) { s.Refusal = "購入限度額を超えました。"; }, -3200803, 1, "111"},
        {"an unreadable result page", [](TSimVotingSite& s) { s.KekkaCodes = false; }, -3300899, 1, "111"},
        {"an unknown page after the send", [](TSimVotingSite& s) { s.Refusal = "メンテナンス中"; }, -3200899, 1, "111"},
        {"no page after the send", [](TSimVotingSite& s) { s.Timing["pw_742_i.cgi"].Stall = true; }, -3200899, 1, "111"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The site is shared by all cases, so the settings of the one before are cleared first. A
        // refusal left over would decide the next case too.
        Site.GokeiCodes = Site.KekkaCodes = true;
        Site.Refusal.clear();
        Site.Timing.clear();
        c.Set(Site);
        const size_t before = Sends();
        const uint64_t start = FixedClock.Ticks;
        EXPECT_EQ(Bet({Tansho(3), Tansho(4), Tansho(5)}), c.Code);
        EXPECT_EQ(Sends() - before, c.Sends);
        EXPECT_EQ(Bought, 0);
        // Each of the three lines is flagged "1", not bought.
        EXPECT_EQ(Flags, c.Flags);
        EXPECT_EQ(Window, nullptr);
        // Only the stalled page sets a timing. The window has to wait at least 120 seconds of
        // clock time for it before giving up.
        if (!Site.Timing.empty()) {
            EXPECT_GE(FixedClock.Ticks - start, 120000u);
        }
    }
}

TEST_F(VotePage, AManualCloseBeforeTheSendIsACancel) {
    Ipat->SetAutoMode(false);
    // Clicks Close as soon as the confirmation group shows and the button can be used, which is
    // before anything was sent.
    SiteUi.OnPump = [this] {
        if (Window && Window->grpTohyo->isVisible() && Window->btnClose->isEnabled()) Window->btnClose->click();
    };
    // Differs from the -3100900 of a page without code lines only in the last digit, which marks
    // the cancel.
    EXPECT_EQ(Bet({Tansho(3)}), -3100901);
    EXPECT_EQ(Sends(), 0u);
    EXPECT_EQ(Flags, "1");
}

TEST_F(VotePage, TheManualSendAndTheGrid) {
    Ipat->SetAutoMode(false);
    std::vector<std::string> cells;
    QString caption;
    // Runs at every pump, so it first works out which stage the window is in. Testing Sent keeps
    // it from clicking twice and from collecting the cells again.
    SiteUi.OnPump = [&] {
        if (!Window) return;
        if (Window->grpTohyo->isVisible() && Window->btnSendTohyo->isEnabled() && !Window->Sent) {
            // The caption and cells are copied now because the window no longer exists when Bet
            // returns.
            caption = Window->windowTitle();
            // Row 0 holds the headings, so the first bet is in row 1.
            for (int c = 0; c < 5; ++c) cells.push_back(Window->grdTohyo->Cells().Text(c, 1));
            EXPECT_EQ(QStringToCp932(Window->edtKakuninKingaku->text()), "100");
            EXPECT_TRUE(Window->edtKakuninKingaku->isReadOnly());
            Window->btnSendTohyo->click();
        } else if (Window->Screen == ipatScreenKekka && Window->btnClose->isEnabled()) {
            Window->btnClose->click();
        }
    };
    EXPECT_EQ(Bet({Tansho(3)}), 0);
    EXPECT_EQ(QStringToCp932(caption), "JRA　ネット投票");
    EXPECT_EQ(cells, (std::vector<std::string>{"1", "東京11R", "単勝", "2000", "100円"}));
    EXPECT_EQ(Bought, 100);
    EXPECT_EQ(Flags, "0");
}

TEST_F(VotePage, AnExtraCompletionWhileTheHandlerWaitsNeverSendsTwice) {
    bool extra = false;
    SiteUi.OnPump = [&] {
        // Calls the completion handler again from inside the wait of the first call, before the
        // send. The flag limits this to once, as the nested handler may pump too.
        if (Window && Window->grpTohyo->isVisible() && !Window->Sent && !extra) {
            extra = true;
            Window->webMainDocumentComplete(Window->webMain);
        }
    };
    EXPECT_EQ(Bet({Tansho(3), Tansho(4)}), 0);
    // Shows that the nested call really happened; without it the single send would prove nothing.
    EXPECT_TRUE(extra);
    EXPECT_EQ(Sends(), 1u);
    EXPECT_EQ(Bought, 200);
}

TEST_F(VotePage, TheWindow) {
    TfrmBrowse w(*Ipat);
    EXPECT_EQ(w.objectName(), "frmBrowse");
    EXPECT_EQ(w.size(), QSize(464, 537));
    EXPECT_EQ(w.parentWidget(), nullptr);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    // The value before any page has been loaded.
    EXPECT_EQ(w.Screen, -3900000);
    EXPECT_TRUE(std::filesystem::is_directory(Dir.Path() / "TohyoLog"));
    EXPECT_EQ(w.grdTohyo->Cells().ColCount(), 5);
    const int widths[] = {48, 96, 104, 96, 88};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(w.grdTohyo->Cells().ColWidth(c), widths[c]);
    EXPECT_EQ(w.grdTohyoGetAlignment(0, 2), TCellAlign::Center);
    EXPECT_EQ(w.grdTohyoGetAlignment(1, 4), TCellAlign::Right);
    EXPECT_EQ(w.grdTohyoGetAlignment(1, 3), TCellAlign::Left);
    w.SetAutoMode(true);
    EXPECT_EQ(QStringToCp932(w.windowTitle()), "JRA　ネット投票（自動投票）");
    // A host that is no window of this program leaves it centred, and placed.
    w.PlaceOver(reinterpret_cast<THostWindow>(0x1234));
    EXPECT_TRUE(w.Placed());
    QWidget host;
    host.setGeometry(100, 100, 1000, 800);
    TfrmBrowse w2(*Ipat);
    w2.PlaceOver(&host);
    // Centred over the host's outer frame. Without frame margins that is x = 100 + (1000 - 464) /
    // 2 = 368 and y = 100 + (800 - 537) / 2 = 231, the half pixel cut off.
    EXPECT_EQ(w2.pos(), QPoint(host.frameGeometry().left() + (host.frameGeometry().width() - 464) / 2,
                               host.frameGeometry().top() + (host.frameGeometry().height() - 537) / 2));

    // The clock is moved so that each part of the time has one digit, which shows the padding with
    // zeros.
    FixedClock.Current = EncodeDateTime(2024, 6, 1, 9, 5, 7);
    w.AddMessage("テスト");
    EXPECT_EQ(QStringToCp932(w.memMain->toPlainText()), "09:05:07　テスト");
}

TEST_F(VotePage, TheDumpNeverShowsTheCardCredentials) {
    TfrmBrowse w(*Ipat);
    // Card, birthday and PIN join to 12 + 8 + 4 = 24 digits, which is why a run of 24 asterisks is
    // looked for in the log.
    const std::string page = "<form name=\"FORM0\"><input type=\"hidden\" name=\"uu\" value=\"" + kCard + kBirth + kPin + "\"></form>";
    w.DumpHTML(page, "<body>" + page + "</body>");
    const std::string log = ReadFileBytes(Ipat->RunLogPath());
    EXPECT_NE(log.find("　InnerHTML　ここから"), std::string::npos);
    EXPECT_NE(log.find(std::string(24, '*')), std::string::npos);
    EXPECT_EQ(log.find(kCard), std::string::npos);
}

// ---- WIN5 ----

namespace {

// Five legs of 18 places, 90 characters in all. Only the first leg varies; the others are fixed at
// horses 2 to 5, so Win5Masks(1) stands for 1-2-3-4-5.
std::string Win5Masks(int first) {
    std::string m = Mask(first);
    for (int leg = 2; leg <= 5; ++leg) m += Mask(leg);
    return m;
}

// Adds to VotePage what a WIN5 vote needs: a session on the site, a request body built from it,
// and the records written afterwards.
class Win5Page : public VotePage {
protected:
    // Logs in to the site as the engine would and returns the vote list's values.
    std::map<std::string, std::string> Login() {
        TWebView view(Ipat->WebEngine());
        auto load = [&](const std::string& url, const std::string& body) {
            bool done = false;
            // The callback refers to a flag of this one load, so each load installs its own before
            // navigating and waits for it.
            view.OnDocumentComplete = [&](TWebView&) { done = true; };
            view.Navigate(url, 14, "", body, body.empty() ? TIPAT::HtmlHeader : TIPAT::FormHeader);
            while (!done) QCoreApplication::sendPostedEvents();
        };
        load(kBase, "");
        // The login must return the "uh" value of the page just loaded, so the order of the two
        // loads matters.
        load(kBase + "pw_732_i.cgi", "uh=" + view.FormValue("FORM0", "uh").value_or("") + "&g=780&uu=" + kCard + kBirth +
                                         kPin + "&ulf=0");
        std::map<std::string, std::string> v;
        // Fields the vote request has to repeat. One that is missing becomes an empty text.
        for (const char* k : {"uh", "inetid", "u", "mli", "uk", "uu", "uzj"}) v[k] = view.FormValue("FORM0", k).value_or("");
        return v;
    }
    // Builds one code for each entry of firsts, then adds the session fields of a fresh login.
    // Each call therefore sends two requests to the site before the vote itself.
    std::string Request(const std::vector<int>& firsts, int units) {
        std::string body;
        for (size_t i = 0; i < firsts.size(); ++i) {
            char stake[8];
            std::snprintf(stake, sizeof stake, "%.4x", units);
            const std::string idx = "0" + std::to_string(i);  // fewer than ten lines
            // Names count from 1 and indexes from 0: the first code at 2 units is "j01=1G00B1",
            // the mask digits and "0002".
            body += "j0" + std::to_string(i + 1) + "=1G" + idx + "B1" +
                    TIPAT::MaskToHexWin5(Win5Masks(firsts[i])) + stake + "&";
        }
        for (const auto& [k, v] : Login()) body += k + "=" + v + "&";
        return body + "g=760";
    }
    // The setters come before ExecTohyo, which runs the vote to its end. The window is returned
    // still alive so that its results can be read. The grid row is the same whatever the body
    // holds.
    std::unique_ptr<TfrmWin5Browse> Vote(const std::string& body, bool automatic = true) {
        auto w = std::make_unique<TfrmWin5Browse>(*Ipat);
        w->SetAutoMode(automatic);
        w->SetYbcd("1");
        w->SetKaimeInfoCount(1);
        w->SetKaimeInfo(0, "1", "1-2-3-4-5", "1", "200円");
        w->ExecTohyo(kBase + "pw_762_i.cgi", TIPAT::NavFlags, TIPAT::FormHeader, body, "");
        return w;
    }
    // Directory order is not defined, so the order of records can be relied on only within one
    // file.
    std::vector<std::string> LogRecords() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(Dir.Path() / "TohyoLog"))
            for (const std::string& l : SplitLines(ReadFileBytes(e.path()))) out.push_back(l);
        return out;
    }
};

}  // namespace

TEST_F(Win5Page, TwoAcceptedCodesWriteTwoRecords) {
    auto w = Vote(Request({1, 6}, 2));
    EXPECT_EQ(w->Status(), 0);
    EXPECT_EQ(w->ScreenCode(), -3300000);
    // Two codes of 2 units at 100 yen cost 400, leaving 99600 of 100000, and two of the 1000
    // possible bets are used up.
    EXPECT_EQ(w->KonyuKingaku(), 400);
    EXPECT_EQ(w->Zandaka(), 99600);
    EXPECT_EQ(w->KonyuKanouKensu(), 998);
    EXPECT_EQ(QStringToCp932(w->windowTitle()), "WIN5投票");
    EXPECT_EQ(w->grdTohyo->Cells().Text(1, 1), "1-2-3-4-5");
    const auto records = LogRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], "KOBELWIN5LOG001,20240601,0001,10:00,00,20240602," + Win5Masks(1) + ",2,*****");
    // Differs from the first record only in the index, 01 for 00, and in the mask of the first
    // leg.
    EXPECT_EQ(records[1], "KOBELWIN5LOG001,20240601,0001,10:00,01,20240602," + Win5Masks(6) + ",2,*****");
    EXPECT_EQ(std::filesystem::path(w->LastLogFile).filename().string().substr(0, 8), "ipatWin5");
    const auto journal = Site.Journal();
    const TSimSiteRequest& send = journal.back();
    EXPECT_EQ(send.Script, "pw_763_i.cgi");
    EXPECT_EQ(send.Value("l"), "400");
    EXPECT_EQ(send.Value("ybcd"), "1");
    // Six characters, "1G00B1", and five hexadecimal digits for each of the five legs come before
    // the stake: 6 + 25 = 31.
    EXPECT_EQ(send.Value("j01").substr(31), "0002");
    // The result lines go to the run log, the card credentials masked.
    EXPECT_TRUE(Logged("ＷＩＮ５投票結果画面：0行目。"));
    EXPECT_EQ(ReadFileBytes(Ipat->RunLogPath()).find("SES"), std::string::npos);
}

TEST_F(Win5Page, AResultWithoutReceiptStillWritesFullRecords) {
    Site.KekkaReceipt = false;
    auto w = Vote(Request({1, 6}, 1));
    // Screen and status add up to the same code that ExecBet returns for an unreadable result
    // page.
    EXPECT_EQ(w->Status() + w->ScreenCode(), -3300899);
    const auto records = LogRecords();
    ASSERT_EQ(records.size(), 2u);
    // Question marks fill the places of the receipt number and time. The purchase was sent, so
    // each code still gets its record.
    EXPECT_EQ(records[1].substr(0, 40), "KOBELWIN5LOG001,20240601,????,??:??,01,2");
}

TEST_F(Win5Page, NoWin5PageEndsThePollingAfterFifteenSeconds) {
    const uint64_t start = FixedClock.Ticks;
    auto w = Vote("g=760");  // outside the session: the site answers its time-out page
    EXPECT_EQ(w->Status(), -3);
    EXPECT_EQ(w->ScreenCode(), -3100000);
    EXPECT_GE(FixedClock.Ticks - start, 15000u);
    EXPECT_LT(FixedClock.Ticks - start, 16000u);
    EXPECT_TRUE(Logged("timHTMLTimer#タイムオーバで終了"));
    const auto exits = std::count_if(Ipat->RunLogLines.begin(), Ipat->RunLogLines.end(),
                                     [](const std::string& l) { return l.find("timHTMLTimer#Exit") != std::string::npos; });
    // 150 rounds in 15000 ms means the timer looks about every 100 ms.
    EXPECT_GE(exits, 150);
    // Nothing was voted, so nothing may be recorded.
    EXPECT_TRUE(LogRecords().empty());
}
