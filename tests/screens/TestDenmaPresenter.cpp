// The race card's logic on the demo days: paging, the load's button and tab
// states, lazy pages, the product broadcast, the live timer and the buttons.
#include <gtest/gtest.h>

#include "DenmaTestSupport.h"
#include "ScreensTestSupport.h"
#include "app/UnitChildWindowHooks.h"
#include "platform/Exceptions.h"
#include "race/ClassRace.h"

namespace {

// Course 05 is used with the first day and course 44 with the second, so the two constants also
// choose between JRA and NAR behaviour.
const TDateTime kJraDay = EncodeDate(2024, 6, 2);
const TDateTime kNarDay = EncodeDate(2024, 6, 3);

// Runs the presenter against a fake view and two hooks that only record. The first hook notes live
// data requests and answers 0, the second counts downloads and answers DownloadFailure. Tests
// queue race keys with JraList, call the presenter as the form would, and read View, Ui and the
// records.
class DenmaPresenter : public TScreensFixture {
protected:
    DenmaPresenter() {
        Config->SelectSisuCode = "VMRJRA";
        // On the race day and well ahead of the 15:40 post time in the keys. Tests move this clock
        // to reach another day or the end of racing.
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
    }
    // The hooks outlive the fixture, and tests store lambdas there that capture their locals by
    // reference. Left in place, they would be called after those locals are gone.
    ~DenmaPresenter() override { ChildWindowHooks() = TChildWindowHooks{}; }

    // count races of the JRA day (race 11 at each position: paging is what counts).
    void JraList(int count, const std::string& course = "05", TDateTime day = kJraDay, uint8_t raceNo = 11) {
        P.SetRaceKeyCount(count);
        // Each key carries the same post time, so the latest one is 15:40 whatever the count.
        for (int i = 0; i < count; ++i) P.SetRaceKey(i, course, "1540", raceNo, day);
    }

    TFakeDenmaView View;
    std::vector<std::pair<bool, TDateTime>> Requests;
    int Downloads = 0;
    std::string DownloadFailure;  // what the hidden download answers
    // Declared last because its hooks reach Requests, Downloads and DownloadFailure through this:
    // those members exist before the presenter does and outlast it.
    TDenmaPresenter P{View, View,
                      TDenmaHooks{[this](bool nar, TDateTime date) {
                                      Requests.emplace_back(nar, date);
                                      return 0;
                                  },
                                  [this](const std::string&, bool) {
                                      ++Downloads;
                                      return DownloadFailure;
                                  }}};
};

// Prior is hidden at position 0 and next at count - 1, so a list of one race hides both.
TEST_F(DenmaPresenter, PriorAndNextFollowThePosition) {
    struct Case {
        int Count, Position;
        bool Prior, Next;
    };
    for (const Case& c : {Case{1, 0, false, false}, Case{3, 0, false, true}, Case{3, 1, true, true},
                          Case{3, 2, true, false}}) {
        SCOPED_TRACE(std::to_string(c.Count) + "/" + std::to_string(c.Position));
        JraList(c.Count);
        P.ShowRace(c.Position);
        EXPECT_EQ(View.PriorVisible, c.Prior);
        EXPECT_EQ(View.NextVisible, c.Next);
    }
    // The loop ends on position 2 of three races. Prior goes to 1, and next returns to the last
    // race, where its own button disappears.
    P.btnPriorClick();
    EXPECT_EQ(P.Position(), 1);
    P.btnNextClick();
    EXPECT_EQ(P.Position(), 2);
    EXPECT_FALSE(View.NextVisible);
}

// The kind is compared as text, since it can be a letter: "A" enables the button just as "3" and
// "7" do.
TEST_F(DenmaPresenter, SeisekiButtonByDataKind) {
    for (const auto& [kind, on] : std::vector<std::pair<std::string, bool>>{
             {"1", false}, {"2", false}, {"9", false}, {"3", true}, {"7", true}, {"A", true}})
        EXPECT_EQ(TDenmaPresenter::SeisekiEnabled(kind), on) << kind;
}

TEST_F(DenmaPresenter, NarHidesTrainingTabAndJraShowsIt) {
    JraList(1, "44", kNarDay);
    P.ShowRace(0);
    EXPECT_FALSE(View.ChokyoVisible);
    EXPECT_TRUE(View.Buttons[TDenmaButton::RacingViewer]);
    EXPECT_EQ(P.GetShimekiriOffset(), 2);
    // The same presenter loads again, so the training tab has to be switched back on and the
    // offset recomputed, not merely left at a starting value.
    JraList(1);
    P.ShowRace(0);
    EXPECT_TRUE(View.ChokyoVisible);
    EXPECT_EQ(P.GetShimekiriOffset(), 1);
    EXPECT_TRUE(View.WindowsEnabled);
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(DenmaPresenter, CorrectionProductDisablesIndexDownload) {
    JraList(1);
    View.ComboText = "補正入力1";
    P.ShowRace(0);
    EXPECT_EQ(P.SisuCode(), "HOSEIO");
    EXPECT_FALSE(View.Buttons[TDenmaButton::GetSisu]);
    // With the combo empty the load takes the product from the settings. The code is written again
    // so that the outcome does not hang on what the first load stored.
    View.ComboText.clear();
    Config->SelectSisuCode = "VMRJRA";
    P.ShowRace(0);
    EXPECT_EQ(P.SisuCode(), "VMRJRA");
    EXPECT_TRUE(View.Buttons[TDenmaButton::GetSisu]);
}

TEST_F(DenmaPresenter, FailedLoadsKeepTheWindowsUsable) {
    int mainEnabled = 0;
    // Adds one for an enable and takes one off for a disable, so 0 at the end means that each
    // disable was matched.
    ChildWindowHooks().EnableMainWindow = [&](bool on) { mainEnabled += on ? 1 : -1; };
    // A race number the day does not hold: no runner rows.
    JraList(1, "05", kJraDay, 13);
    P.ShowRace(0);
    // Asserted, because Boxes[0] is read next.
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "出馬データがありません");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
    // The grid is still sized to the registered runners plus the row above them, although no page
    // was filled.
    EXPECT_EQ(View.Rows, P.Race().TorokuTosu + 1);
    EXPECT_TRUE(View.Calls.empty());
    EXPECT_TRUE(View.WindowsEnabled);
    EXPECT_EQ(mainEnabled, 0);
    // A position outside the list reaches the caller with the windows enabled.
    EXPECT_THROW(P.ShowRace(5), ERangeError);
    // Here ShowRace is left by an exception, so the windows and the busy state have to be restored
    // while it unwinds, not only on a normal return.
    EXPECT_TRUE(View.WindowsEnabled);
    EXPECT_EQ(mainEnabled, 0);
    EXPECT_FALSE(P.Busy());
}

TEST_F(DenmaPresenter, PagesFillOncePerLoad) {
    JraList(2);
    P.ShowRace(0);
    // ShowRace has already read the past results and the odds, so the page changes below only have
    // to fill their own cells.
    EXPECT_TRUE(P.KakoSeisekiRead);
    EXPECT_TRUE(P.OddsRead);
    P.pagDenmaChange();
    View.Page = PageHojo;
    P.pagDenmaChange();
    // The second change to the same page finds it filled and must not count again.
    P.pagDenmaChange();
    View.Page = PageChokyo;
    P.pagDenmaChange();
    EXPECT_EQ(View.Calls["seiseki"], 1);
    EXPECT_EQ(View.Calls["odds"], 1);
    EXPECT_EQ(View.Calls["basic"], 1);
    EXPECT_EQ(View.Calls["hojo"], 1);
    EXPECT_EQ(View.Calls["chokyo"], 1);
    // Paging reloads, and the showing page fills again.
    P.btnNextClick();
    EXPECT_EQ(View.Calls["chokyo"], 2);
    // The training page is showing, so the main page is only marked unfilled. Its cells wait until
    // the tab is opened.
    EXPECT_EQ(View.Calls["seiseki"], 1);
    EXPECT_FALSE(P.PageFilled[PageMain]);
}

TEST_F(DenmaPresenter, ProductBroadcastOnlyOnChange) {
    int broadcasts = 0;
    // Calls straight back into the presenter while the load that raised the broadcast is still
    // running, so the test also covers that re-entry.
    ChildWindowHooks().BroadcastKubunChange = [&] {
        ++broadcasts;
        P.ReflectSisuKubunChange();  // the shell calls the open card back
    };
    JraList(1);
    P.ShowRace(0);
    EXPECT_EQ(broadcasts, 0);
    EXPECT_EQ(P.SisuCode(), "VMRJRA");
    EXPECT_EQ(P.SisuIndex(), Kind("VMRJRA"));
    // The user's product differs from the stored one.
    View.ComboText = View.SisuComboText();
    Config->SelectSisuCode = "QTPJRA";
    const int sisuBefore = View.Calls["sisu"];
    P.ReloadRace();
    EXPECT_EQ(broadcasts, 1);
    // The choice in the combo wins over the stored code and is written back.
    EXPECT_EQ(Config->SelectSisuCode, "VMRJRA");
    // The card's own load skipped the call back: the load recomputes after.
    EXPECT_GT(View.Calls["sisu"], sisuBefore);
    const int sisuAfter = View.Calls["sisu"];
    P.ReflectSisuKubunChange();
    // Outside a load the same call works at once: one more index fill, and the expected-value page
    // is left to be filled again.
    EXPECT_EQ(View.Calls["sisu"], sisuAfter + 1);
    EXPECT_FALSE(P.PageFilled[PageKitaichi]);
}

// The width keeps the ratio of 75 to 1016. 1524 gives 112.5 and becomes 113, 508 gives 37.5 and
// becomes 38, and 4000 would give 295 but is held at 255.
TEST_F(DenmaPresenter, ButtonWidthFollowsTheClientWidth) {
    for (const auto& [client, w] : std::vector<std::pair<int, int>>{{1016, 75}, {1524, 113}, {508, 38}, {4000, 255}})
        EXPECT_EQ(TDenmaPresenter::StandardButtonWidth(client), w) << client;
    EXPECT_EQ(TDenmaPresenter::UmabanCheckWidth(1016), 60);
}

TEST_F(DenmaPresenter, TitleOrHeaderBySetting) {
    JraList(1);
    Config->DenmaWindowTitle = false;
    P.ShowRace(0);
    EXPECT_EQ(View.Caption, "出馬表");
    EXPECT_TRUE(View.HeaderVisible);
    for (const TDenmaRateLabel& l : View.Labels) EXPECT_FALSE(l.Visible);
    Config->DenmaWindowTitle = true;
    // The changed setting takes effect without another load: the race title moves to the caption
    // and the header goes away.
    P.ShowRaceTitle();
    std::string title;
    P.Race().GetRaceTitle(title);
    EXPECT_EQ(View.Caption, title + " " + P.Race().RaceName);
    EXPECT_FALSE(View.HeaderVisible);
}

// Label 0 shows JusokuRitsuText, and labels 1 to 6 show the slots of ShosoRitsu with the same
// index.
TEST_F(DenmaPresenter, FillRateLabels) {
    TRace& race = P.Race();
    // The blank is part of the value; it is what separates the number from the caption in "充足率
    // 85".
    race.JusokuRitsuText = " 85";
    for (int i = 1; i <= 6; ++i) race.ShosoRitsu[i] = static_cast<uint8_t>(i * 10);
    P.ShowJusokuRitsu();
    EXPECT_EQ(View.Labels[0].Text, "充足率 85");
    EXPECT_TRUE(View.Labels[1].Visible);
    EXPECT_EQ(View.Labels[1].Text, "初出走 10");
    EXPECT_EQ(View.Labels[6].Text, "初状態 60");
    // This product renames label 0 and has no use for the six others, which must disappear
    // although ShosoRitsu still holds values.
    View.ComboText = "新ＷＸ値「中央」";
    P.ShowJusokuRitsu();
    EXPECT_EQ(View.Labels[0].Text, "経験率 85");
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(View.Labels[static_cast<size_t>(i)].Visible);
    // An empty rate hides label 0 too, whatever the product.
    race.JusokuRitsuText.clear();
    P.ShowJusokuRitsu();
    for (const TDenmaRateLabel& l : View.Labels) EXPECT_FALSE(l.Visible);
}

TEST_F(DenmaPresenter, LiveTimerTicks) {
    Config->JVLinkEnabled = true;
    JraList(3);
    P.ShowRace(0);
    // A tick while a fetch or load holds the card only pumps.
    {
        // Holds the card busy until the closing brace, so the tick further down finds it free
        // again.
        TDenmaPresenter::TBusyScope fetch(P);
        const int pumps = Ui.Pumps;
        P.timAutoTimer();
        EXPECT_GT(Ui.Pumps, pumps);
        EXPECT_TRUE(Requests.empty());
    }
    // Before the last post time: one request for the race day, then the reload.
    View.Buttons.clear();
    P.timAutoTimer();
    ASSERT_EQ(Requests.size(), 1u);
    // False in the first field marks the request as not NAR.
    EXPECT_FALSE(Requests[0].first);
    EXPECT_EQ(Requests[0].second, kJraDay);
    // Buttons was emptied before the tick, so these values can only come from the reload it made.
    EXPECT_TRUE(View.Buttons[TDenmaButton::GetSisu]);
    EXPECT_TRUE(View.Buttons[TDenmaButton::SokuhoGet]);
    // This one follows the race's data kind and is not simply switched on with the others.
    EXPECT_EQ(View.Buttons[TDenmaButton::CallFormSeiseki], TDenmaPresenter::SeisekiEnabled(P.Race().DataKubun));
    EXPECT_EQ(View.TimerStops, 0);
    // Past the latest post time (15:40): the timer stops itself.
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 15, 41, 0);
    P.timAutoTimer();
    EXPECT_EQ(View.TimerStops, 1);
    EXPECT_EQ(View.Status[2], "ﾀｲﾏｰ終了");
    // The tick that stops the timer sends no last request.
    EXPECT_EQ(Requests.size(), 1u);
}

// A second TRace reads the same race while the card reloads. The reload must refresh its own data
// without closing what the other one is reading.
TEST_F(DenmaPresenter, LiveReloadKeepsOtherCursorsOpen) {
    JraList(1);
    P.ShowRace(0);
    TRace other(0);
    other.SetRace("05", 11, kJraDay, 1);
    ASSERT_EQ(other.ReadRaceInfo(), 0);
    P.ReloadSokuho();
    EXPECT_EQ(other.ReadRaceInfo(), 0);
    EXPECT_EQ(other.ReadDenma(), 0);
    // The live reload sets 成績 by the data kind it reads: results, then cancelled.
    for (const auto& [kind, on] : std::vector<std::pair<std::string, bool>>{{"7", true}, {"9", false}}) {
        // Writes the kind straight into the table. The race object only learns of it if the reload
        // really reads the row again, and the button must then follow.
        Dm->conRace.ExecSQL("UPDATE \"レース詳細\" SET \"データ区分\" = '" + kind +
                            "' WHERE \"競馬場コード\" = '05' AND \"レース番号\" = 11");
        P.ReloadSokuho();
        EXPECT_EQ(P.Race().DataKubun, kind);
        EXPECT_EQ(View.Buttons[TDenmaButton::CallFormSeiseki], on) << kind;
    }
}

TEST_F(DenmaPresenter, IndexDownloadOnAnotherDayShowsTheMessage) {
    JraList(1);
    P.ShowRace(0);
    // Three days after the race. The click is refused with a box that points to the import, before
    // the download hook is reached.
    FixedClock.Current = EncodeDateTime(2024, 6, 5, 9, 0, 0);
    View.Buttons[TDenmaButton::GetSisu] = true;
    P.btnGetSisuClick();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("指数データのインポート"), std::string::npos);
    EXPECT_EQ(Downloads, 0);
    // A refused click must leave the button usable, as the second click needs it.
    EXPECT_TRUE(View.Buttons[TDenmaButton::GetSisu]);
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
    P.btnGetSisuClick();
    EXPECT_EQ(Downloads, 1);
    EXPECT_TRUE(View.Buttons[TDenmaButton::GetSisu]);
}

// The download runs unseen: a fetch says nothing (the card reloads), a
// download that fetched nothing says why in a box.
TEST_F(DenmaPresenter, IndexDownloadThatFetchedNothingSaysWhy) {
    JraList(1);
    P.ShowRace(0);
    struct Case {
        const char* Failure;
        size_t Boxes;
    };
    // An empty answer is a success and opens no box; any other answer is shown word for word.
    for (const Case& c : {Case{"", 0}, Case{"指数を取得できませんでした。\r\nデータ取得先のIDが登録されていません。", 1}}) {
        SCOPED_TRACE(c.Failure);
        // Boxes pile up in Ui, so each case starts from none.
        Ui.Boxes.clear();
        DownloadFailure = c.Failure;
        P.btnGetSisuClick();
        ASSERT_EQ(Ui.Boxes.size(), c.Boxes);
        if (c.Boxes) {
            EXPECT_EQ(Ui.Boxes[0].Text, c.Failure);
        }
        // The button comes back after a failure as well as after a success, so the user can try
        // again.
        EXPECT_TRUE(View.Buttons[TDenmaButton::GetSisu]);
    }
    // Both cases reached the hook; Downloads is not reset between them.
    EXPECT_EQ(Downloads, 2);
}

// Each click flips the setting between 0 and 1 and changes the caption with it, so two clicks
// restore the first state.
TEST_F(DenmaPresenter, OddsDisplaySwitchToggles) {
    JraList(1);
    P.ShowRace(0);
    Config->DisplayOddsKubun = 0;
    P.btnDisplayOddsClick();
    EXPECT_EQ(Config->DisplayOddsKubun, 1);
    EXPECT_EQ(View.DisplayOddsCaption, "ﾘｱﾙｵｯｽﾞ表示");
    P.btnDisplayOddsClick();
    EXPECT_EQ(Config->DisplayOddsKubun, 0);
    EXPECT_EQ(View.DisplayOddsCaption, "予測ｵｯｽﾞ表示");
}

}  // namespace
