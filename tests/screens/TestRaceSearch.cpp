// The race search by race day: the logic on a race table built in the test,
// the window on the two imported demo days.
#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../race/RaceTestSupport.h"
#include "ScreensTestSupport.h"
#include "app/ClassConfig.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "screens/FormDenma.h"
#include "screens/FormRaceSearch.h"
#include "app/UnitChildWindowHooks.h"
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include "platform/Database.h"
#include "platform/DatabaseTable.h"
#include "screens/UnitRaceSearch.h"

namespace {

// Exercises the search by day at two levels: the presenter alone on rows inserted by each test,
// then the real window on imported data. In the presenter tests Add writes races, Load reads the
// days and sets up the venue boxes of the newest one, and Run or ShowRaceCard fills KensakuRec,
// which Keys reduces to short strings. Load must follow the inserts that are to open a day, since
// days and boxes are built from the table. The hand-over to the race card goes through
// RaceCardProvider, which both fixtures reset and which a test points at a recording fake or at
// the real card.
struct TRaceRow {
    TDateTime Date{};
    std::string Course{};
    int RaceNo = 1;
    // "7" opens a day in the schedule; the first test shows that "1" and "9" do not.
    std::string Kind = "7";
    std::string Grade{};
    std::string Name{};
    int Toroku = 10;
    std::string Hasso = "1540";
    // With 11 the going filter reads Turf; with 24 it reads Dirt, as the filter test shows.
    int Track = 11;
    int Kyori = 1600;
    std::string Turf = "1", Dirt = "1";
};

class TRaceSearchTest : public TRaceFixture {
protected:
    TRaceSearchTest() {
        SetupDatabase();
        // The schedule looks three days ahead of this clock, so 2024-06-08 is the last day that
        // can be listed.
        FixedClock.Current = EncodeDate(2024, 6, 5);
    }
    // The lambdas set by the tests capture locals of the test body by reference. Those are gone
    // when the fixture is destroyed, so the provider must not outlive it.
    ~TRaceSearchTest() override { RaceCardProvider = nullptr; }

    void Add(const TRaceRow& r) {
        TStatement st(Dm->conRace,
                      "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, レース番号, グレードコード, "
                      "競走名略称10文字, 登録頭数, 発走時刻, トラックコード, 距離, 芝馬場状態コード, ダート馬場状態コード) "
                      "VALUES (:k, :d, :c, :r, :g, :n, :t, :h, :tr, :ky, :tu, :di)");
        st.SetParam("k", r.Kind);
        st.SetParam("d", r.Date);
        st.SetParam("c", r.Course);
        st.SetParam("r", r.RaceNo);
        st.SetParam("g", r.Grade);
        st.SetParam("n", r.Name);
        st.SetParam("t", r.Toroku);
        st.SetParam("h", r.Hasso);
        st.SetParam("tr", r.Track);
        st.SetParam("ky", r.Kyori);
        st.SetParam("tu", r.Turf);
        st.SetParam("di", r.Dirt);
        st.ExecSQL();
    }
    // count races on one day: venues 01..84, twelve races each.
    void AddMany(TDateTime date, int count) {
        // One transaction around the whole batch spares a commit for each of up to 1000 inserts.
        Dm->conRace.ExecSQL("BEGIN");
        for (int i = 0; i < count; ++i) {
            char code[16];
            // Integer division moves to the next venue after twelve races: i = 999 gives venue 84,
            // race 4. Counts above 1008 would produce venue 85, which opens no day in the
            // schedule.
            std::snprintf(code, sizeof code, "%.2d", 1 + i / 12);
            Add({.Date = date, .Course = code, .RaceNo = 1 + i % 12});
        }
        Dm->conRace.ExecSQL("COMMIT");
    }
    int Load() {
        const int r = P.LoadSchedule();
        // Day 0 is the newest day. The boxes are set up even when the load fails, and only the
        // result of the load is returned, so tests assert on it before they go on.
        P.ShowJomeiBoxes(0, true, true);
        return r;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        // Course and race number in result order, such as "05-2", so a comparison checks the
        // sorting as well as the selection.
        for (const TKensakuRec& k : P.KensakuRec) keys.push_back(k.KeibajoCode + "-" + std::to_string(k.RaceNo));
        return keys;
    }
    TRaceSearchPresenter P;
    const TDateTime Day = EncodeDate(2024, 6, 2);
};

TEST_F(TRaceSearchTest, ScheduleKeepsTheSeventeenLatestDaysUpToThreeDaysAhead) {
    const TDateTime first = EncodeDate(2024, 5, 1);
    // Eighteen days, 1 to 18 May, are one more than the schedule holds, so 1 May has to drop out.
    for (int d = 0; d < 18; ++d) Add({.Date = IncDay(first, d), .Course = "05"});
    Add({.Date = EncodeDate(2024, 6, 9), .Course = "05"});  // after today + 3
    // Rows that open no day: unknown courses and data kinds.
    int no = 0;
    // 7 June lies within the three days ahead, so only the course or the data kind can keep these
    // rows out. The rising race number keeps the two rows of course 05 apart.
    for (const auto& [course, kind] : std::vector<std::pair<std::string, std::string>>{
             {"00", "7"}, {"85", "7"}, {"05", "1"}, {"05", "9"}})
        Add({.Date = EncodeDate(2024, 6, 7), .Course = course, .RaceNo = ++no, .Kind = kind});
    ASSERT_EQ(P.LoadSchedule(), 0);
    ASSERT_EQ(P.KaisaibiCount, 17);
    // Newest first: index 0 is 18 May and index 16 is 2 May.
    EXPECT_EQ(P.KaisaibiInfo[0].Date.Value, IncDay(first, 17).Value);
    EXPECT_EQ(P.KaisaibiInfo[16].Date.Value, IncDay(first, 1).Value);
}

// One grade race is named per venue. At 東京 two races share grade A and the later one, race 11,
// wins; at 京都 race 9 with grade A beats the later races with C and E, so the grade counts before
// the race number.
TEST_F(TRaceSearchTest, ScheduleDisplayAndGradeRaces) {
    Add({.Date = Day, .Course = "05", .RaceNo = 10, .Grade = "A", .Name = "東京Ｇ１前"});
    Add({.Date = Day, .Course = "05", .RaceNo = 11, .Grade = "A", .Name = "東京Ｇ１後"});
    Add({.Date = Day, .Course = "08", .RaceNo = 9, .Grade = "A", .Name = "京都Ｇ１"});
    Add({.Date = Day, .Course = "08", .RaceNo = 11, .Grade = "C", .Name = "京都Ｇ３"});
    Add({.Date = Day, .Course = "08", .RaceNo = 12, .Grade = "E", .Name = "特別"});
    ASSERT_EQ(Load(), 0);
    const auto rows = P.ScheduleRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "24年 06月 02日（日）");
    EXPECT_EQ(rows[0][1], "東京 / 京都");
    EXPECT_EQ(rows[0][2], "東京Ｇ１後 / 京都Ｇ１");
    EXPECT_EQ(P.KaisaibiInfo[0].GradeCode[8], "A");
}

TEST_F(TRaceSearchTest, FourteenVenuesShowThirteenBoxesAndTheFourteenthIsNeverExcluded) {
    for (int c = 1; c <= 14; ++c) {
        char code[16];
        // Gives the courses 01 to 10 and then 31 to 34, since c = 11 becomes 31 and c = 14 becomes
        // 34.
        std::snprintf(code, sizeof code, "%.2d", c + (c > 10 ? 20 : 0));
        Add({.Date = Day, .Course = code});
    }
    ASSERT_EQ(Load(), 0);
    for (int n = 1; n <= 13; ++n) EXPECT_TRUE(P.Jomei[n].Visible) << n;
    EXPECT_EQ(P.Jomei[1].Caption, "札幌");
    // Leaves only the first box ticked. Course 34 has no box that could exclude it, so it still
    // appears beside course 01.
    for (int n = 1; n <= 13; ++n) P.Jomei[n].Checked = n == 1;
    ASSERT_EQ(P.Run(0), 0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"01-1", "34-1"}));
}

TEST_F(TRaceSearchTest, VenueBoxesFollowTheirGroupAndNoTickedVenueIsRefused) {
    for (const char* c : {"05", "08", "44"}) Add({.Date = Day, .Course = c});
    ASSERT_EQ(Load(), 0);
    // Boxes 1 and 2 are 05 and 08, box 3 is 44. Switching one group off unticks its own boxes and
    // leaves the other group alone, so the search finds 44 only.
    P.ApplyChuo(0, false);
    EXPECT_FALSE(P.Jomei[1].Checked);
    EXPECT_FALSE(P.Jomei[2].Checked);
    EXPECT_TRUE(P.Jomei[3].Checked);
    ASSERT_EQ(P.Run(0), 0);
    EXPECT_EQ(Keys(), std::vector<std::string>{"44-1"});

    // With the second group off as well no box is ticked, and Run refuses with -900 and a message
    // instead of returning an empty list.
    P.ApplyChiho(0, false);
    EXPECT_EQ(P.Run(0), -900);
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_EQ(Ui.Boxes.back().Text, "対象競馬場を選択して下さい");
    EXPECT_TRUE(P.FocusFirstJomei);
    EXPECT_EQ(P.KensakuCount, 0);
    // A later search on the condition page does not take that focus along.
    P.ByJoken = true;
    P.JokenPage.Input.YY1 = "2024";
    P.Run(0);
    EXPECT_FALSE(P.FocusFirstJomei);
}

TEST_F(TRaceSearchTest, ThousandHitsAskBeforeTheRun) {
    struct TCase {
        int Count;
        std::vector<TMsgResult> Answers;
        int Result;
        size_t Boxes;
    };
    for (const TCase& c : {TCase{999, {}, 0, 0}, TCase{1000, {TMsgResult::No}, -900, 1},
                           TCase{1000, {TMsgResult::Yes}, 0, 1}}) {
        // The cases share one table and one Ui, so rows, recorded boxes and queued answers are all
        // reset before each run; otherwise the counts would add up.
        Dm->conRace.ExecSQL("DELETE FROM レース詳細");
        AddMany(Day, c.Count);
        ASSERT_EQ(Load(), 0);
        Ui.Boxes.clear();
        Ui.Answers.assign(c.Answers.begin(), c.Answers.end());
        // 999 hits run without a question and 1000 ask once. Answering No gives -900 and leaves no
        // results behind.
        EXPECT_EQ(P.Run(0), c.Result) << c.Count;
        EXPECT_EQ(Ui.Boxes.size(), c.Boxes) << c.Count;
        EXPECT_EQ(P.KensakuCount, c.Result == 0 ? c.Count : 0);
    }
}

TEST_F(TRaceSearchTest, RunFiltersRunnersGoingAndFillRate) {
    // No registered runners: this race is missing from every result below, even without a filter.
    Add({.Date = Day, .Course = "05", .RaceNo = 1, .Toroku = 0});
    Add({.Date = Day, .Course = "05", .RaceNo = 2, .Turf = "1"});
    Add({.Date = Day, .Course = "05", .RaceNo = 3, .Turf = "2"});
    Add({.Date = Day, .Course = "05", .RaceNo = 4, .Track = 24, .Turf = "2", .Dirt = "1"});
    Add({.Date = Day, .Course = "83", .RaceNo = 1, .Track = 24, .Kyori = 200, .Dirt = "3"});
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(P.Run(0), 0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"05-2", "05-3", "05-4", "83-1"}));
    // Going 1 drops race 3, whose turf is 2. Race 4 also has turf 2 but runs on track 24, so its
    // dirt value 1 counts. The race at 83 stays although its dirt value is 3.
    ASSERT_EQ(P.Run(0, {.Baba = 1}), 0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"05-2", "05-4", "83-1"}));

    // Fill rates 49, 50, 100 and 101 of races 1..4 at 東京; 50 <= rate < 101 stay.
    const std::string path = Sisu.GetJusokuFilePath("05", Day);
    // The folder has to exist before the file can be written into it.
    ForceDirectories(std::filesystem::path(path).parent_path().string());
    std::string lines;
    for (const auto& [no, rate] : std::vector<std::pair<int, const char*>>{{2, "049"}, {3, "050"}, {4, "100"}})
        lines += std::string("20240602050") + std::to_string(no) + rate + "010020030040050060\r\n";
    // A line is date, course, two-digit race number, three-digit rate and six three-digit values:
    // race 3 starts 20240602 05 03 050.
    WriteFileAtomic(path, lines);
    Add({.Date = Day, .Course = "05", .RaceNo = 5});
    // Writes the earlier lines again together with race 5 at 101, so that the upper limit is
    // tested too.
    WriteFileAtomic(path, lines + "202406020505101010020030040050060\r\n");
    // The lower limit is included and the upper one is not, so 49 and 101 drop out. The race at
    // 83, for which the test writes no rate, drops out as well.
    ASSERT_EQ(P.Run(0, {.JusokuActive = true, .JusokuLower = 50, .JusokuUpper = 101}), 0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"05-3", "05-4"}));
    // "050" is shown padded with a space to three places, while the six further values lose their
    // zeros and count from 1.
    EXPECT_EQ(P.KensakuRec[0].JusokuRitsu, " 50");
    EXPECT_EQ(P.KensakuRec[0].ShosoRitsu[1], "10");
    EXPECT_EQ(P.KensakuRec[0].ShosoRitsu[6], "60");
}

TEST_F(TRaceSearchTest, EmptyRaceTableHasNoSchedule) {
    EXPECT_EQ(P.LoadSchedule(), 0);
    EXPECT_EQ(P.KaisaibiCount, 0);
    EXPECT_TRUE(P.ScheduleRows().empty());
}

// Records each call as a text in one list, so that a test can compare the whole hand-over,
// including the order of different calls.
class TFakeCard : public TRaceCardHandOver {
public:
    std::vector<std::string> Calls;
    void SetRaceKeyCount(int count) override { Calls.push_back("count " + std::to_string(count)); }
    void SetRaceKey(int index, const std::string& course, const std::string& hasso, uint8_t raceNo,
                    TDateTime date) override {
        Calls.push_back("key " + std::to_string(index) + " " + course + " " + hasso + " " + std::to_string(raceNo) +
                        " " + DateToStr(date));
    }
    void SetupTimers() override { Calls.push_back("timers"); }
    int ShowRace(int index) override {
        Calls.push_back("show " + std::to_string(index));
        return 0;
    }
    void ShowCard() override { Calls.push_back("front"); }
};

// The inserts are neither in venue order nor in order of start time. The card still gets them by
// course and race number: 08 starts at 1010, before 05 race 2 at 1040, yet comes last.
TEST_F(TRaceSearchTest, RaceCardReceivesEveryResultInQueryOrder) {
    Add({.Date = Day, .Course = "08", .RaceNo = 1, .Hasso = "1010"});
    Add({.Date = Day, .Course = "05", .RaceNo = 2, .Hasso = "1040"});
    Add({.Date = Day, .Course = "05", .RaceNo = 1, .Hasso = "1005"});
    TFakeCard card;
    int provided = 0;
    RaceCardProvider = [&] {
        ++provided;
        return &card;
    };
    ASSERT_EQ(Load(), 0);
    // The count comes before the keys, the timers are set up once all keys are in, and the card
    // comes to the front only after race 0 is shown.
    ASSERT_EQ(P.ShowRaceCard(0), 0);
    EXPECT_EQ(provided, 1);
    EXPECT_EQ(card.Calls, (std::vector<std::string>{"count 3", "key 0 05 1005 1 2024/06/02",
                                                    "key 1 05 1040 2 2024/06/02", "key 2 08 1010 1 2024/06/02",
                                                    "timers", "show 0", "front"}));
    // A failed run does not reach the card.
    for (int n = 1; n <= 13; ++n) P.Jomei[n].Checked = false;
    EXPECT_EQ(P.ShowRaceCard(0), -900);
    EXPECT_EQ(provided, 1);
}

}  // namespace


namespace {

class RaceSearchWindow : public TScreensFixture {
protected:
    RaceSearchWindow() { FixedClock.Current = EncodeDateTime(2024, 6, 3, 9, 0, 0); }
    ~RaceSearchWindow() override { RaceCardProvider = nullptr; }
};

TEST_F(RaceSearchWindow, ListsTheDemoDaysAndHandsTheDayToTheRaceCard) {
    TFakeCard card;
    RaceCardProvider = [&] { return &card; };
    TfrmRaceSearch w;
    ASSERT_TRUE(w.Opened());
    const TGridCells& c = w.grdKaisaibiInfo->Cells();
    // The header row and three days. Cell rows therefore start at 1 for the newest day, while
    // SelectedRow counts days from 0.
    ASSERT_EQ(c.RowCount(), 4);
    EXPECT_EQ(c.Text(0, 1), "24年 06月 03日（月）");
    EXPECT_EQ(c.Text(1, 1), "大井");
    EXPECT_EQ(c.Text(0, 2), "24年 06月 02日（日）");
    EXPECT_EQ(c.Text(1, 2), "東京 / 京都");
    EXPECT_EQ(c.Text(0, 3), "24年 05月 26日（日）");
    EXPECT_EQ(c.Text(1, 3), "東京");
    EXPECT_EQ(w.SelectedRow(), 0);
    EXPECT_TRUE(w.chkJomei[1]->isChecked());
    EXPECT_TRUE(w.btnRaceBrowseShow->isEnabled());

    // Row 2 counts the header, so this is 2 June with its two venues, and the boxes are relabelled
    // for that day.
    w.grdKaisaibiInfo->selectRow(2);
    EXPECT_EQ(QStringToCp932(w.chkJomei[1]->text()), "東京");
    EXPECT_FALSE(w.chkJomei[3]->isVisibleTo(&w));
    w.chkJomei[2]->setChecked(false);  // 京都 left out
    ASSERT_TRUE(w.btnDenmaShow->isEnabled());
    w.btnDenmaShow->click();
    ASSERT_GE(card.Calls.size(), 4u);
    const TKensakuRec& first = w.Presenter().KensakuRec.at(0);
    // Calls[0] is the count, so the first key is at index 1.
    EXPECT_EQ(card.Calls[1], "key 0 05 " + first.HassoJikoku + " 1 2024/06/02");
    EXPECT_EQ(first.HassoJikoku.size(), 4u);
    EXPECT_EQ(card.Calls.back(), "front");
    for (const TKensakuRec& k : w.Presenter().KensakuRec) EXPECT_EQ(k.KeibajoCode, "05");

    w.chkChuoOnlyByDate->click();
    EXPECT_FALSE(w.chkJomei[1]->isChecked());
    w.btnClose->click();
    EXPECT_FALSE(Config->DateChuoOnly);
}

TEST_F(RaceSearchWindow, TheRaceCardOpensOnTheDayAndIsReusedByTheNextSearch) {
    QMdiArea area;
    area.resize(1200, 800);
    // Routes new child windows into the local area; the lambda holds it by reference.
    ChildWindowHooks().AddMdiChild = [&](QWidget* form) { area.addSubWindow(form)->show(); };
    RaceCardProvider = OpenRaceCard;
    TfrmRaceSearch w;
    ASSERT_TRUE(w.Opened());
    w.grdKaisaibiInfo->selectRow(2);
    w.chkJomei[2]->setChecked(false);  // 東京 only
    w.btnDenmaShow->click();
    ASSERT_FALSE(frmDenma.isNull());
    EXPECT_EQ(frmDenma->Position(), 0);
    EXPECT_EQ(frmDenma->Race().KeibajoCode, "05");
    EXPECT_EQ(frmDenma->Race().RaceNo, 1);
    EXPECT_GT(frmDenma->Race().TorokuTosu, 0);
    QPointer<TfrmDenma> first = frmDenma;
    // The second search has to reuse the open card: the same object and still a single frame in
    // the area.
    w.btnDenmaShow->click();
    EXPECT_EQ(frmDenma, first);
    EXPECT_EQ(area.subWindowList().size(), 1);
    // The hook refers to the local area, so it is cleared before the area goes out of scope.
    ChildWindowHooks() = TChildWindowHooks{};
    area.closeAllSubWindows();
    // Deferred deletions wait for the event loop, which does not run between tests. Sending them
    // here destroys the closed card inside this test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The schedule's columns hold their texts whole (the day's closing
// parenthesis too), and the window opened in the MDI area fills it when
// maximised, as the other children do.
TEST_F(RaceSearchWindow, ScheduleColumnsFitAndTheMaximisedWindowFillsTheArea) {
    QMdiArea area;
    area.resize(1366, 690);
    area.show();
    // Created on the heap because the MDI area takes ownership; a window on the stack would be
    // destroyed twice.
    auto* w = new TfrmRaceSearch;
    ASSERT_TRUE(w->Opened());
    QMdiSubWindow* sub = area.addSubWindow(w);
    sub->show();
    const TGridCells& c = w->grdKaisaibiInfo->Cells();
    ASSERT_EQ(c.Text(0, 1), "24年 06月 03日（月）");
    for (int row = 0; row < c.RowCount(); ++row)
        for (int col = 0; col < c.ColCount(); ++col)
            EXPECT_LE(w->grdKaisaibiInfo->ContentWidth(col, row), c.ColWidth(col)) << c.Text(col, row);
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    // Lets pending layout work finish, so that the size kept for the comparison after showNormal
    // is the settled one.
    QApplication::processEvents();
    const QSize normal = sub->size();
    EXPECT_LT(normal.width(), area.viewport()->width());
    sub->showMaximized();
    EXPECT_EQ(sub->size(), area.viewport()->size());
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    sub->showNormal();
    EXPECT_EQ(sub->size(), normal);
    sub->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 閉じる in the main window's MDI area takes the frame with the window.
TEST_F(RaceSearchWindow, CloseLeavesNoEmptyFrame) {
    QMdiArea area;
    auto* w = new TfrmRaceSearch;
    ASSERT_TRUE(w->Opened());
    area.addSubWindow(w)->show();
    w->btnClose->click();
    // The frame goes by deferred deletion; without this call the list could still hold it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// Uses the fixture with the empty race table. LoadSchedule reports no error there, so it is the
// window that has to refuse, with exactly one message.
TEST_F(TRaceSearchTest, WindowWithoutRaceDataDoesNotOpen) {
    TfrmRaceSearch w;
    EXPECT_FALSE(w.Opened());
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // Twelve characters of two bytes each in CP932 make the 24 bytes compared; any text after them
    // is left open.
    EXPECT_EQ(Ui.Boxes[0].Text.substr(0, 24), "レース情報がありません。");
}

}  // namespace
