// The race card's "ｵｯｽﾞ取得" and "速報取得" on the demo days, the link
// requests answered by fakes: the guards and their boxes, the redisplay, the
// expected-value tab, and the card restored on every way out.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "../race/RaceLogSupport.h"
#include "DenmaTestSupport.h"
#include "ScreensTestSupport.h"
#include "app/UnitChildWindowHooks.h"
#include "import/ClassTablesBase.h"
#include "import/LinkRequestHooks.h"
#include "platform/RecordBuilder.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaOddsGet.h"

namespace {

const TDateTime kJraDay = EncodeDate(2024, 6, 2);
const TDateTime kNarDay = EncodeDate(2024, 6, 3);

// The fake view, with a step run in the middle of a load.
class TLoadingView : public TFakeDenmaView {
public:
    // Empty unless a test sets it, so ordinary loads run straight through.
    std::function<void()> DuringLoad;
    // The presenter calls this while it loads a race, which gives a test a point where the load is
    // begun but not finished. The base runs first, so the fake's own bookkeeping is kept.
    void ClearRows(int32_t rowCount) override {
        TFakeDenmaView::ClearRows(rowCount);
        if (DuringLoad) DuringLoad();
    }
};

// The defaulted comparison lets whole lists of calls be checked with EXPECT_EQ.
struct TOddsCall {
    std::string Course;
    int RaceNo;
    TDateTime Date;
    bool operator==(const TOddsCall&) const = default;
};

// Both links are replaced by fakes that record the call, run OnRequest and return a preset result.
// A test steers them through OddsResult, InfoResult and OnRequest, then reads JvOdds, NvOdds,
// InfoRequests and the boxes.
class DenmaOddsGet : public TScreensFixture {
protected:
    DenmaOddsGet() {
        Config->SelectSisuCode = "VMRJRA";
        Config->JVLinkEnabled = Config->NVLinkEnabled = true;
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        ChildWindowHooks().EnableMainWindow = [this](bool on) { MainEnabled = on; };
        // One pass per link. The lambdas copy nar because the loop variable is gone by the time a
        // request arrives.
        for (bool nar : {false, true}) {
            TSokuhoOddsRequest& r = nar ? NVSokuhoOddsRequest() : JVSokuhoOddsRequest();
            r.RequestSokuhoOdds = [this, nar](const std::string& course, uint8_t raceNo, TDateTime date) {
                (nar ? NvOdds : JvOdds).push_back({course, raceNo, date});
                // Runs after the call is recorded and before the result is returned, so a step
                // that throws still leaves its call in the list.
                if (OnRequest) OnRequest();
                return OddsResult;
            };
            // The prefix shows which link was asked: code -503 gives "JV-503" or "NV-503".
            r.GetErrorText = [nar](int code) { return std::string(nar ? "NV" : "JV") + std::to_string(code); };
        }
    }
    // The hooks are shared by the whole program and their lambdas hold this fixture's address.
    // They must be emptied here, or a later test could call into a destroyed object.
    ~DenmaOddsGet() override {
        JVSokuhoOddsRequest() = {};
        NVSokuhoOddsRequest() = {};
        ChildWindowHooks() = TChildWindowHooks{};
    }

    // Loads race 11 of the given course as the only key. Boxes are cleared last, so any message
    // from the load itself is dropped.
    void Show(const std::string& course, TDateTime day) {
        P.SetRaceKeyCount(1);
        P.SetRaceKey(0, course, "1540", 11, day);
        P.ShowRace(0);
        Ui.Boxes.clear();
    }
    // Everything the fetch took is given back.
    void ExpectRestored() {
        // Called after success, refusal, failure and exception alike, so each way out must end in
        // the same state.
        EXPECT_FALSE(P.Busy());
        EXPECT_TRUE(View.WindowsEnabled);
        EXPECT_TRUE(MainEnabled);
        EXPECT_EQ(Ui.BusyDepth, 0);
        EXPECT_TRUE(View.Buttons[TDenmaButton::OddsGet]);
        EXPECT_TRUE(View.Buttons[TDenmaButton::SokuhoGet]);
    }
    // Texts in the order shown. Comparing the whole list also catches a box too many.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const TScriptedUi::TBox& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }

    TLoadingView View;
    std::vector<std::pair<bool, TDateTime>> InfoRequests;
    int InfoResult = 0;
    std::function<void()> OnRequest;
    std::vector<TOddsCall> JvOdds, NvOdds;
    int OddsResult = 0;
    bool MainEnabled = true;
    // The live data request goes through this hook and not through the odds request fakes, so it
    // has its own list and result. The second hook stays empty.
    TDenmaPresenter P{View, View,
                      TDenmaHooks{[this](bool nar, TDateTime date) {
                                      InfoRequests.emplace_back(nar, date);
                                      if (OnRequest) OnRequest();
                                      return InfoResult;
                                  },
                                  {}}};
    TDenmaOddsGet O{P, View, View};
};

TEST_F(DenmaOddsGet, MissingLinkControlNamesTheOrganisersLink) {
    struct Case {
        const char* Course;
        TDateTime Day;
        bool JvEnabled, NvEnabled;
        const char* Text;
    };
    // In each case only the link of the shown race is off and the other is on, so asking about the
    // wrong link would bring up no box and fail.
    const Case cases[] = {{"05", kJraDay, false, true, "JV-Linkがインストールされていません"},
                          {"44", kNarDay, true, false, "UmaConnがインストールされていません"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Course);
        Show(c.Course, c.Day);
        Config->JVLinkEnabled = c.JvEnabled;
        Config->NVLinkEnabled = c.NvEnabled;
        O.btnOddsGetClick();
        O.btnSokuhoGetClick();
        // One box from each button, both with the same text.
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.Text, c.Text}));
        EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
    }
    // A link window that serves no odds request counts as missing too.
    Config->NVLinkEnabled = true;
    // The loop ended on course 44, so that race is still shown. The link is enabled again but its
    // request functions are now empty, and the same message must appear.
    NVSokuhoOddsRequest() = {};
    Ui.Boxes.clear();
    O.btnOddsGetClick();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"UmaConnがインストールされていません"});
    EXPECT_TRUE(JvOdds.empty());
    EXPECT_TRUE(InfoRequests.empty());
}

TEST_F(DenmaOddsGet, FinalOddsAreNotFetchedAgain) {
    Show("05", kJraDay);
    for (const char* kind : {"4", "5"}) {
        SCOPED_TRACE(kind);
        Ui.Boxes.clear();
        P.Race().OddsKubun = kind;
        // Set on by hand, so that ExpectRestored starts from a known state and fails if the
        // refusal leaves a button off.
        View.Buttons[TDenmaButton::OddsGet] = View.Buttons[TDenmaButton::SokuhoGet] = true;
        O.btnOddsGetClick();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"すでに確定オッズを表示中です"});
        EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Information);
        ExpectRestored();
    }
    EXPECT_TRUE(JvOdds.empty());
    // A refused click is still written to the log.
    EXPECT_TRUE(Logged("[出馬表] 「オッズ取得」ボタン"));
}

TEST_F(DenmaOddsGet, FailedRequestShowsTheLinksErrorText) {
    struct Case {
        const char* Course;
        TDateTime Day;
        bool Odds;
        const char* Text;
    };
    // The odds messages differ by organiser, while the live data message is the same for both.
    // Only the error text at the end tells the links apart there.
    const Case cases[] = {
        {"05", kJraDay, true, "中央オッズデータを取得できませんでした\r\n\r\n内容 = JV-503"},
        {"44", kNarDay, true, "地方オッズデータを取得できませんでした\r\n\r\n内容 = NV-503"},
        {"05", kJraDay, false, "速報データを取得できませんでした\r\n\r\n内容 = JV-503"},
        {"44", kNarDay, false, "速報データを取得できませんでした\r\n\r\n内容 = NV-503"},
    };
    // Both kinds of request fail with the same code, so one table can serve both buttons.
    OddsResult = InfoResult = -503;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Show(c.Course, c.Day);
        // A kind other than the "4" and "5" refused above, so the click gets as far as the
        // request.
        P.Race().OddsKubun = "1";
        // Taken after Show, because loading draws too; a failed request must leave both counts
        // where they are.
        const int odds = View.Calls["odds"], basic = View.Calls["basic"];
        if (c.Odds) O.btnOddsGetClick();
        else O.btnSokuhoGetClick();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.Text});
        EXPECT_EQ(View.Calls["odds"], odds);
        EXPECT_EQ(View.Calls["basic"], basic);
        ExpectRestored();
    }
    // Four clicks make four requests: one odds call for each link and one live call for each, with
    // the nar flag following the course.
    EXPECT_EQ(JvOdds, (std::vector<TOddsCall>{{"05", 11, kJraDay}}));
    EXPECT_EQ(NvOdds, (std::vector<TOddsCall>{{"44", 11, kNarDay}}));
    EXPECT_EQ(InfoRequests, (std::vector<std::pair<bool, TDateTime>>{{false, kJraDay}, {true, kNarDay}}));
}

TEST_F(DenmaOddsGet, OddsRedrawAndTheExpectedValueTab) {
    Show("05", kJraDay);
    // While the request runs the card, the main window and both buttons are off.
    OnRequest = [&] {
        // These checks run inside the fake request, the only moment when the card is locked.
        // ExpectRestored then checks the opposite once the click has returned.
        EXPECT_FALSE(View.WindowsEnabled);
        EXPECT_FALSE(MainEnabled);
        EXPECT_FALSE(View.Buttons[TDenmaButton::OddsGet]);
        EXPECT_FALSE(View.Buttons[TDenmaButton::SokuhoGet]);
        EXPECT_TRUE(P.Busy());
    };
    struct Case {
        int Page;
        bool Refilled;
    };
    for (const Case& c : {Case{PageMain, false}, Case{PageKitaichi, true}}) {
        SCOPED_TRACE(c.Page);
        View.Page = c.Page;
        P.Race().OddsKubun = "1";
        // Starts as the opposite of the expected end value, so the click must change it. With
        // PageMain it goes from true to false, with PageKitaichi from false to true.
        P.PageFilled[PageKitaichi] = !c.Refilled;
        const int odds = View.Calls["odds"], kitaichi = View.Calls["kitaichi"];
        O.btnOddsGetClick();
        EXPECT_TRUE(Ui.Boxes.empty());
        EXPECT_EQ(View.Calls["odds"], odds + 1);
        // The tab is redrawn only when it is the one shown; the odds are redrawn in both cases.
        EXPECT_EQ(View.Calls["kitaichi"], kitaichi + (c.Refilled ? 1 : 0));
        // Not shown: left to be rebuilt when it is.
        EXPECT_EQ(P.PageFilled[PageKitaichi], c.Refilled);
        ExpectRestored();
    }
    EXPECT_EQ(JvOdds.size(), 2u);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

TEST_F(DenmaOddsGet, LiveFetchRefillsTheShownTabAfterAScratchChange) {
    // Must come before Show, so that the load reads the changed row.
    Dm->conRace.ExecSQL("UPDATE \"レース詳細\" SET \"データ区分\" = '2' WHERE \"競馬場コード\" = '05' AND "
                        "\"レース番号\" = 11");
    Show("05", kJraDay);
    View.Page = PageKitaichi;
    // Base counts for the whole test; the later checks add one for each reload or refill since
    // this point.
    const int basic = View.Calls["basic"], kitaichi = View.Calls["kitaichi"];
    // Live data without a scratch: the race is reloaded, the tab stays as it is.
    O.btnSokuhoGetClick();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(View.Calls["basic"], basic + 1);
    EXPECT_EQ(View.Calls["kitaichi"], kitaichi);
    // The link writes a scratch of runner 3 into the day's live files.
    OnRequest = [&] {
        const std::string folder = IncludeTrailingPathDelimiter(TTablesBase::SokuhoFolder(kJraDay));
        // A failed ASSERT here leaves only the lambda, not the test; the scratch check further
        // down would then fail.
        ASSERT_TRUE(ForceDirectories(folder));
        TRecordBuilder b("AV");
        // The key names the same course and race as the card, 05 and 11. The "03" is the runner,
        // which is why Members[3] is checked afterwards.
        b.Head('1', "20240602").RaceKey("20240602", "05", 3, 2, 11).Set(36, "03");
        const std::string record = b.Str();
        // Cuts the record at its first line break and adds exactly one, so the file holds a single
        // line. The name carries course 05 and race 11.
        WriteFileAtomic(folder + "AV0511.dat", record.substr(0, record.find("\r\n")) + "\r\n");
    };
    O.btnSokuhoGetClick();
    // Two equal entries, one for each click so far: the request goes out whether or not it brings
    // a scratch.
    EXPECT_EQ(InfoRequests, (std::vector<std::pair<bool, TDateTime>>(2, {false, kJraDay})));
    EXPECT_EQ(P.Race().Members[3].ScratchFlag, 1);
    EXPECT_EQ(View.Calls["basic"], basic + 2);
    // One refill in two clicks: the first brought no scratch and left the tab alone, the second
    // brought runner 3's.
    EXPECT_EQ(View.Calls["kitaichi"], kitaichi + 1);
    EXPECT_TRUE(P.PageFilled[PageKitaichi]);
    ExpectRestored();
    // On another tab the scratch leaves the tab to be rebuilt when shown.
    View.Page = PageMain;
    // OnRequest is still set, so the same record is written again. The flag was true after the
    // previous click, so the false below comes from this one.
    O.btnSokuhoGetClick();
    EXPECT_EQ(View.Calls["kitaichi"], kitaichi + 1);
    EXPECT_FALSE(P.PageFilled[PageKitaichi]);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

TEST_F(DenmaOddsGet, BusyCardRefusesOrIgnoresTheButtons) {
    Show("05", kJraDay);
    P.Race().OddsKubun = "1";
    // During a load the odds button does nothing; the live button refuses.
    View.DuringLoad = [&] {
        O.btnOddsGetClick();
        O.btnSokuhoGetClick();
    };
    // Calls the presenter directly, since Show would clear the boxes after the load and lose the
    // refusal this test looks for.
    P.ShowRace(0);
    // Removed so that a later reload does not press the buttons again.
    View.DuringLoad = nullptr;
    // A single box for two clicks: it belongs to the live button, as the odds button stays silent
    // during a load.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"他のデータを取得中です"});
    EXPECT_TRUE(JvOdds.empty());
    EXPECT_TRUE(InfoRequests.empty());
    // While a fetch runs both refuse.
    Ui.Boxes.clear();
    P.Race().OddsKubun = "1";
    OnRequest = [&] {
        OnRequest = nullptr;
        O.btnSokuhoGetClick();
        O.btnOddsGetClick();
    };
    O.btnOddsGetClick();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"他のデータを取得中です", "他のデータを取得中です"}));
    // Only the outer click reached the link; the two made inside it were refused before any
    // request.
    EXPECT_EQ(JvOdds.size(), 1u);
    EXPECT_TRUE(InfoRequests.empty());
    ExpectRestored();
}

TEST_F(DenmaOddsGet, ExceptionRestoresTheCard) {
    Log->SetShowDialog(false);
    struct Case {
        const char* Course;
        TDateTime Day;
        bool Odds;
        const char* Operation;
    };
    // Odds errors are logged under a name for each organiser; the live fetch has one name of its
    // own.
    const Case cases[] = {{"05", kJraDay, true, "出馬表 - 中央オッズ取得"},
                          {"44", kNarDay, true, "出馬表 - 地方オッズ取得"},
                          {"44", kNarDay, false, "出馬表 - 速報データ取得"}};
    // Thrown from inside the fake request, when the card is already locked, so the click itself
    // must catch it and unlock.
    OnRequest = [] { throw std::runtime_error("link lost"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Operation);
        Show(c.Course, c.Day);
        P.Race().OddsKubun = "1";
        // Emptied for each case, so the count of one below covers this click alone.
        Log->Lines.clear();
        if (c.Odds) O.btnOddsGetClick();
        else O.btnSokuhoGetClick();
        const std::vector<std::string> errors = ErrorEntries(*Log);
        // ASSERT and not EXPECT, because the next lines read errors[0].
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.Operation), std::string::npos);
        EXPECT_NE(errors[0].find("link lost"), std::string::npos);
        ExpectRestored();
    }
}

}  // namespace
