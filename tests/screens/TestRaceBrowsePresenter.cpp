// The race list's logic on the imported demo days: the list from the race
// search, the post-time order, remarks and fill rates, the grid's marker and
// hand-overs, the live changes and the all-races odds fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScreensTestSupport.h"
#include "import/LinkRequestHooks.h"
#include "platform/DatabaseTable.h"
#include "race/ClassMarkHorse.h"
#include "race/RaceComment.h"
#include "screens/ClassRaceBrowsePresenter.h"

namespace {

// Runs the race-list presenter without a window, on a fake view and on recorders for the race card
// and the two data links. Search produces the results of one day, Make builds a presenter on the
// fake view, and ShowList turns the results into rows that the tests read from View.Main. Row 0 is
// the header, so entry i of a list stands in row i + 1. Sorting and live changes move rows, so a
// race is found again by its course code and number. The link request slots are global and are
// emptied after each test.
const TDateTime kJraDay = EncodeDate(2024, 6, 2);
const TDateTime kNarDay = EncodeDate(2024, 6, 3);

// Keeps what the presenter last told the window. RaceCount starts at -1 and GetOdds at false, so a
// test that expects 0 or true passes only if the presenter made the call.
class TFakeView : public TRaceBrowseView {
public:
    TGridCells Main;
    // The presenter reads the current row from here and has no call to set it; a test that needs
    // another row sets it itself.
    int Row = 1;
    int RaceCount = -1;
    bool CallButtons = true, GetOdds = false, Enabled = true, GridVisible = true;
    int CancelAfter = -1;  // Cancel is clicked after that many steps
    int Steps = 0;
    bool ProgressShown = false;

    TGridCells& MainCells() override { return Main; }
    int CurrentRow() const override { return Row; }
    void SetRaceCount(int count) override { RaceCount = count; }
    void SetCallButtonsEnabled(bool enabled) override { CallButtons = enabled; }
    void SetGetOddsEnabled(bool enabled) override { GetOdds = enabled; }
    void SetWindowEnabled(bool enabled) override { Enabled = enabled; }
    void SetGridVisible(bool visible) override { GridVisible = visible; }
    // The step count starts again with each progress display, so CancelAfter and the step checks
    // refer to the loop now running.
    void BeginProgress(const std::string&, bool, bool) override {
        ProgressShown = true;
        Steps = 0;
    }
    void SetProgressMax(int) override {}
    std::function<void()> OnStep;  // what the user does while the loop pumps
    // The count goes up before the callback runs, so in the second step the callback sees Steps ==
    // 2.
    void StepProgress() override {
        ++Steps;
        if (OnStep) OnStep();
    }
    // With CancelAfter = 3 the answer is still false at step 3 and turns true at step 4. The
    // default of -1 never cancels.
    bool ProgressCanceled() const override { return CancelAfter >= 0 && Steps > CancelAfter; }
    void EndProgress() override { ProgressShown = false; }
};

// Records the hand-over to the race card. Count and Shown stay at -1 until the presenter calls,
// which is how a test sees that nothing was opened.
struct TCardCalls : public TRaceCardHandOver {
    std::vector<TBrowseRaceKey> Keys;
    int Shown = -1, Count = -1;
    void SetRaceKeyCount(int count) override {
        Count = count;
        Keys.assign(static_cast<size_t>(count), {});
    }
    // A key beyond the announced count makes at() throw, so the count has to come first and be
    // large enough.
    void SetRaceKey(int i, const std::string& code, const std::string& hasso, uint8_t raceNo, TDateTime date) override {
        Keys.at(static_cast<size_t>(i)) = {code, hasso, raceNo, date};
    }
    void SetupTimers() override {}
    int ShowRace(int index) override { return Shown = index; }
    void ShowCard() override {}
};

// Records the requests sent through the links in one sequence, with the link's name in front, so
// the order between the two links can be checked too.
struct TLinkCalls {
    std::vector<std::string> Odds, Info;
    bool ThrowOnJra = false;
    // Race 1 at course 05 on the first day gives "2024/06/02 05 1".
    static std::string Key(const std::string& code, int raceNo, TDateTime date) {
        return DateToStr(date) + " " + code + " " + std::to_string(raceNo);
    }
    // The lambdas hold a pointer to this object and to the name, so both must live as long as
    // requests can be made.
    void Serve(TSokuhoOddsRequest& link, const char* name) {
        link.RequestSokuhoOdds = [this, name](const std::string& code, uint8_t raceNo, TDateTime date) {
            // Thrown before the request is recorded, so a throwing call leaves no trace in Odds.
            if (ThrowOnJra && std::string(name) == "JV") throw std::runtime_error("JV-Link が応答しません");
            Odds.push_back(std::string(name) + " " + Key(code, raceNo, date));
            return -1;  // a failed request does not stop the loop
        };
        link.RequestSokuhoInfo = [this, name](TDateTime date) {
            Info.push_back(std::string(name) + " " + DateToStr(date));
            return 0;
        };
    }
};

class RaceBrowse : public TScreensFixture {
protected:
    RaceBrowse() {
        FixedClock.Current = EncodeDate(2024, 6, 3);
        Hooks.RaceCard = [this] { return &Card; };
        // The flags are read when the presenter asks, so a test can switch a link off after Make.
        Hooks.LinkAvailable = [this](bool nar) { return nar ? NarLink : JraLink; };
        // The calls are kept in order: false stands for the JRA link, true for the NAR link.
        Hooks.PrepareLink = [this](bool nar) { Prepared.push_back(nar); };
    }
    // The slots outlive the test, while the recorder they point to is a local of the test.
    // Emptying them keeps a later test from calling into a destroyed object.
    ~RaceBrowse() override {
        JVSokuhoOddsRequest() = TSokuhoOddsRequest{};
        NVSokuhoOddsRequest() = TSokuhoOddsRequest{};
    }

    // The search's results of one demo day (both organisers' venues ticked).
    TRaceSearchPresenter& Search(TDateTime day) {
        EXPECT_EQ(Searcher.LoadSchedule(), 0);
        int row = -1;
        for (int i = 0; i < Searcher.KaisaibiCount; ++i)
            if (Searcher.KaisaibiInfo[static_cast<size_t>(i)].Date == day) row = i;
        EXPECT_GE(row, 0);
        Searcher.ShowJomeiBoxes(row, true, true);
        EXPECT_EQ(Searcher.Run(row), 0);
        return Searcher;
    }
    // The header is left out, so entry 0 of the result is grid row 1.
    std::vector<std::string> Column(int col) {
        std::vector<std::string> out;
        for (int r = 1; r < View.Main.RowCount(); ++r) out.push_back(View.Main.Text(col, r));
        return out;
    }
    // Finds the mark by the text of the marker column, not by colour; -1 means that no row is
    // marked.
    int MarkedRow() {
        for (int r = 1; r < View.Main.RowCount(); ++r)
            if (View.Main.Text(TRaceBrowsePresenter::MarkerCol, r) == "1") return r;
        return -1;
    }
    // Column 12 holds the course code and column 2 the race number. The date is not compared, so
    // the result is unique only in a list of one day.
    int RowOf(const std::string& code, int raceNo) {
        for (int r = 1; r < View.Main.RowCount(); ++r)
            if (View.Main.Text(12, r) == code && View.Main.Text(2, r) == std::to_string(raceNo)) return r;
        return -1;
    }

    TRaceSearchPresenter Searcher;
    TFakeView View;
    TCardCalls Card;
    TRaceBrowseHooks Hooks;
    bool JraLink = true, NarLink = true;
    std::vector<bool> Prepared;
    // Declared after View and Hooks, so it is destroyed before them.
    std::optional<TRaceBrowsePresenter> Presenter;
    // A repeated call destroys the previous presenter, and references to it are then dead. Tests
    // set the Config values they depend on before the list is shown.
    TRaceBrowsePresenter& Make() {
        Presenter.emplace(View, Hooks);
        Presenter->SetupGrid();
        return *Presenter;
    }
};

// An empty result is not an error: ShowList returns 0 and leaves the header row alone. The buttons
// that need a race go off, while the odds button stays on.
TEST_F(RaceBrowse, AnEmptySearchShowsNoRaceAndDisablesTheHandOvers) {
    TRaceBrowsePresenter& P = Make();
    TRaceSearchPresenter none;
    EXPECT_EQ(P.ShowList(none), 0);
    EXPECT_EQ(View.RaceCount, 0);
    EXPECT_FALSE(View.CallButtons);
    EXPECT_TRUE(View.GetOdds);
    EXPECT_EQ(View.Main.RowCount(), 1);
    EXPECT_TRUE(View.Enabled);
    // The busy state has to be left as often as it was entered, also when there was nothing to
    // list.
    EXPECT_EQ(Ui.BusyDepth, 0);
}

TEST_F(RaceBrowse, PostTimeOrderInterleavesTheCoursesOrKeepsTheSearchOrder) {
    for (bool hassoJun : {true, false}) {
        Config->RaceBrowseMainHassoJun = hassoJun;
        TRaceBrowsePresenter& P = Make();
        TRaceSearchPresenter& s = Search(kJraDay);
        ASSERT_EQ(P.ShowList(s), 0);
        ASSERT_EQ(View.RaceCount, 24);
        EXPECT_TRUE(View.CallButtons);
        const auto times = Column(3);
        const auto courses = Column(12);
        if (hassoJun) {
            // The times are compared as text, which agrees with the order of time because they are
            // all written as HH:MM.
            EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
            EXPECT_NE(courses[0], courses[1]) << "two courses alternate";
        } else {
            for (int i = 0; i < 24; ++i) {
                // Without the post-time order, entry i of the search must stand in row i + 1
                // unchanged.
                const TKensakuRec& k = s.KensakuRec[static_cast<size_t>(i)];
                EXPECT_EQ(courses[static_cast<size_t>(i)], k.KeibajoCode);
                EXPECT_EQ(View.Main.Text(2, i + 1), std::to_string(k.RaceNo));
            }
        }
        // Row 1 is the marked one, in its colour.
        EXPECT_EQ(MarkedRow(), 1);
        // The colour is written as a number here, so a changed MarkedColor is noticed.
        EXPECT_EQ(View.Main.Cell(0, 1).Background, 15387318);
        // The visible columns of one race.
        const int r = RowOf("05", 11);
        ASSERT_GT(r, 0);
        EXPECT_EQ(View.Main.Text(0, r), "2024/06/02");
        EXPECT_EQ(View.Main.Text(1, r), "東京");
        EXPECT_EQ(View.Main.Text(3, r).size(), 5u);
        EXPECT_EQ(View.Main.Text(3, r).substr(2, 1), ":");
        // Column 15 repeats the post time without the colon: 15:45 becomes 1545. The race card is
        // given this form.
        EXPECT_EQ(View.Main.Text(15, r), View.Main.Text(3, r).substr(0, 2) + View.Main.Text(3, r).substr(3, 2));
        EXPECT_FALSE(View.Main.Text(8, r).empty());
        EXPECT_EQ(View.Main.Text(11, r), "");
    }
}

// Moving the marker has two halves: row 3 takes the marked colour and row 1 gets the plain one
// back.
TEST_F(RaceBrowse, ClickMovesTheMarkerAndTheColour) {
    TRaceBrowsePresenter& P = Make();
    ASSERT_EQ(P.ShowList(Search(kJraDay)), 0);
    P.ClickCell(4, 3);
    EXPECT_EQ(MarkedRow(), 3);
    EXPECT_EQ(View.Main.Cell(5, 3).Background, TRaceBrowsePresenter::MarkedColor);
    EXPECT_EQ(View.Main.Cell(5, 1).Background, TRaceBrowsePresenter::RowColor);
    P.ClickCell(0, 0);  // the header moves nothing
    EXPECT_EQ(MarkedRow(), 3);
}

TEST_F(RaceBrowse, HandOversFollowTheGridOrderAndSkipTheRemarksColumn) {
    TRaceBrowsePresenter& P = Make();
    ASSERT_EQ(P.ShowList(Search(kJraDay)), 0);
    // Sorting changes the grid but not the presenter's list, so the keys handed over must be read
    // from the rows.
    View.Main.SortRows(4, false);  // the user's header sort
    View.Row = 5;
    P.DblClickCell(TRaceBrowsePresenter::BikoCol, 5);
    EXPECT_EQ(Card.Count, -1) << "a double click on 備考 opens nothing";
    P.DblClickCell(1, 5);
    ASSERT_EQ(Card.Count, 24);
    // Grid row 5 is key index 4, as the header takes row 0.
    EXPECT_EQ(Card.Shown, 4);
    for (int r = 1; r <= 24; ++r) {
        const TBrowseRaceKey& k = Card.Keys[static_cast<size_t>(r - 1)];
        EXPECT_EQ(k.KeibajoCode, View.Main.Text(12, r));
        EXPECT_EQ(std::to_string(k.RaceNo), View.Main.Text(2, r));
        EXPECT_EQ(k.HassoJikoku, View.Main.Text(15, r));
        EXPECT_EQ(k.KaisaiDate, kJraDay);
    }
}

TEST_F(RaceBrowse, TypedRaceCommentIsStoredAtOnce) {
    // With 2 the remarks column holds the race comment and can be edited. With 1, as in
    // MarkedRunnersShowInTheRemarks, it lists marked runners and is read-only.
    Config->RaceBrowseMainBikoRan = 2;
    TRaceBrowsePresenter& P = Make();
    ASSERT_EQ(P.ShowList(Search(kJraDay)), 0);
    EXPECT_FALSE(P.CanEditCell(10, 2));
    ASSERT_TRUE(P.CanEditCell(TRaceBrowsePresenter::BikoCol, 2));
    const std::string code = View.Main.Text(12, 2);
    const auto raceNo = static_cast<uint8_t>(View.Main.Cell(2, 2).Number());
    // The second pass clears the comment, which must overwrite the stored text and not be taken
    // for "nothing to save".
    for (const std::string text : {"逃げ馬多数", ""}) {
        View.Main.SetText(TRaceBrowsePresenter::BikoCol, 2, text);
        // Setting the text changes the cell alone; CellsChanged is the notice that makes the
        // presenter store it.
        P.CellsChanged(TRaceBrowsePresenter::BikoCol, 2);
        EXPECT_EQ(ReadRaceComment(kJraDay, code, raceNo), text);
    }
    TTable t(Dm->conCustom, "レースコメント", "PrimaryKey");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 1) << "the empty text is stored in the same row";

    // A live change rebuilds the page from the list, which keeps the typed text.
    View.Main.SetText(TRaceBrowsePresenter::BikoCol, 2, "内枠有利");
    P.CellsChanged(TRaceBrowsePresenter::BikoCol, 2);
    P.ReflectHassoJikokuChange({code, raceNo, kJraDay, 23, 59});
    EXPECT_EQ(View.Main.Text(TRaceBrowsePresenter::BikoCol, RowOf(code, raceNo)), "内枠有利");

    // A failed store is reported and the cell shows what is stored.
    Dm->conCustom.Close();
    // The row is looked up again, because the new post time of 23:59 may have moved the race.
    const int row = RowOf(code, raceNo);
    View.Main.SetText(TRaceBrowsePresenter::BikoCol, row, "消える");
    P.CellsChanged(TRaceBrowsePresenter::BikoCol, row);
    EXPECT_EQ(View.Main.Text(TRaceBrowsePresenter::BikoCol, row), "内枠有利");
    bool reported = false;
    for (const std::string& line : LogTexts()) reported |= line.find("レース一覧 - レースコメント保存") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(RaceBrowse, MarkedRunnersShowInTheRemarks) {
    Config->RaceBrowseMainBikoRan = 1;
    // Runners 3 and 7 of Tokyo 11R marked C and A.
    TTable se(Dm->conRacese, "馬毎レース情報", "PrimaryKey");
    se.SetReadOnly(true);
    se.Open();
    TMarkHorse mark;
    for (const auto& [umaban, rank] : std::vector<std::pair<int, std::string>>{{3, "C"}, {7, "A"}}) {
        ASSERT_TRUE(se.Seek({kJraDay, "05", 11, umaban}, TSeekOption::FirstEq));
        // A mark belongs to the horse's registration number and not to its number in the race, so
        // the runner's entry is read first.
        ASSERT_EQ(mark.UpdateRank(se.GetInt64("血統登録番号"), rank), 0);
    }
    se.Close();
    TRaceBrowsePresenter& P = Make();
    ASSERT_EQ(P.ShowList(Search(kJraDay)), 0);
    // The ranks are listed in rank order, not by runner: 3 has C and 7 has A, which gives "A,C".
    EXPECT_EQ(View.Main.Text(TRaceBrowsePresenter::BikoCol, RowOf("05", 11)), "マーク馬出走 A,C");
    EXPECT_EQ(View.Main.Text(TRaceBrowsePresenter::BikoCol, RowOf("05", 10)), "");
    EXPECT_FALSE(P.CanEditCell(TRaceBrowsePresenter::BikoCol, 1));
}

TEST_F(RaceBrowse, CancelKeepsTheSearchFillRatesOfTheRest) {
    // In search order the fill-rate loop and the grid rows run alike, so the row index tells how
    // far the loop got.
    Config->RaceBrowseMainHassoJun = false;
    TRaceBrowsePresenter& P = Make();
    TRaceSearchPresenter& s = Search(kJraDay);
    // A text that no computed rate can equal, so rows the loop did not reach can be recognised.
    for (TKensakuRec& k : s.KensakuRec) k.JusokuRitsu = "xyz";  // as the search left them
    View.CancelAfter = 3;
    ASSERT_EQ(P.ShowList(s), 0);
    const auto rates = Column(10);
    // Cancel shows at the fourth step, so entries 0 to 2 have new rates and entry 3 is the first
    // to keep its old one.
    for (size_t i = 0; i < rates.size(); ++i) EXPECT_EQ(rates[i] == "xyz", i >= 3) << i;
    // A cancelled loop counts as done and takes its progress display down.
    EXPECT_TRUE(P.JusokuDone());
    EXPECT_FALSE(View.ProgressShown);
}

// The search hands over a new list while the fill-rate loop still walks the
// old one: refused, so the loop never walks a freed list.
TEST_F(RaceBrowse, NoNewListWhileTheFillRateLoopRuns) {
    TRaceBrowsePresenter& P = Make();
    TRaceSearchPresenter& s = Search(kJraDay);
    int nested = 0;
    // The call comes from inside the running ShowList, as it would if the user pressed the search
    // button while the loop handles events.
    View.OnStep = [&] {
        if (View.Steps == 2) nested = P.ShowList(s);
    };
    ASSERT_EQ(P.ShowList(s), 0);
    EXPECT_EQ(nested, -900);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "他のデータを取得中です");
    // The refused call has not touched the list on show.
    EXPECT_EQ(View.RaceCount, 24);
    // After the loop a new list is taken; a grid without a current row hands over its first race.
    View.OnStep = nullptr;
    // OnStep had to be cleared first, otherwise this run would try the nested call again.
    EXPECT_EQ(P.ShowList(s), 0);
    View.Row = 0;
    EXPECT_EQ(P.CurrentPosition(), 0);
}

TEST_F(RaceBrowse, LiveChangesRewriteTheListedRace) {
    TRaceBrowsePresenter& P = Make();
    ASSERT_EQ(P.ShowList(Search(kJraDay)), 0);
    // A turf race of Tokyo.
    const TBrowseWork* turf = nullptr;
    for (const TBrowseWork& w : P.List())
        if (!turf && w.KeibajoCode == "05" && w.TrackCode >= 10 && w.TrackCode <= 22) turf = &w;
    ASSERT_NE(turf, nullptr);
    // Copied now, because turf points into the presenter's list and a live change may rebuild that
    // list.
    const uint8_t raceNo = turf->RaceNo, trackCode = turf->TrackCode;
    // The post time is four digits: "1545" gives hour 15 and minute 45.
    const int hour = std::stoi(turf->HassoJikoku.substr(0, 2)), minute = std::stoi(turf->HassoJikoku.substr(2, 2));
    const std::string kyori = turf->Kyori;

    struct TCase {
        const char* Name;
        std::function<void()> Change;
        bool Rebuilt;
    };
    // The marker tells whether the list was rebuilt: it is put on row 4 first, and a rebuild sets
    // it back to row 1. The case that really changes the race comes last, so the ones before it
    // still compare against the values read above.
    const TCase cases[] = {
        {"same time", [&] { P.ReflectHassoJikokuChange({"05", raceNo, kJraDay, uint8_t(hour), uint8_t(minute)}); }, false},
        {"race not listed", [&] { P.ReflectHassoJikokuChange({"05", 13, kJraDay, 16, 0}); }, false},
        {"other day", [&] { P.ReflectCourseChange({"05", raceNo, kNarDay, 24, 1200}); }, false},
        {"identical course", [&] { P.ReflectCourseChange({"05", raceNo, kJraDay, trackCode, std::stoi(kyori)}); }, false},
        {"new time", [&] { P.ReflectHassoJikokuChange({"05", raceNo, kJraDay, 23, 59}); }, true},
    };
    for (const TCase& c : cases) {
        P.ClickCell(0, 4);
        c.Change();
        EXPECT_EQ(MarkedRow(), c.Rebuilt ? 1 : 4) << c.Name;
    }
    // 23:59 is the day's last post time now.
    EXPECT_EQ(RowOf("05", raceNo), 24);
    EXPECT_EQ(View.Main.Text(3, 24), "23:59");
    EXPECT_EQ(View.Main.Text(15, 24), "2359");

    // 15:25 to 15:40: the race takes its place in the post-time order.
    P.ReflectHassoJikokuChange({"05", raceNo, kJraDay, 15, 25});
    EXPECT_EQ(View.Main.Text(3, RowOf("05", raceNo)), "15:25");
    P.ReflectHassoJikokuChange({"05", raceNo, kJraDay, 15, 40});
    EXPECT_EQ(View.Main.Text(3, RowOf("05", raceNo)), "15:40");
    const auto times = Column(3);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // Back to 23:59, so the race is on row 24 again for the checks that follow.
    P.ReflectHassoJikokuChange({"05", raceNo, kJraDay, 23, 59});

    // Turf to dirt at the same distance: the track name from the code table.
    P.ReflectCourseChange({"05", raceNo, kJraDay, 24, std::stoi(kyori)});
    EXPECT_EQ(View.Main.Text(8, 24), "ダ右");
    EXPECT_EQ(View.Main.Text(9, 24), kyori);
}

TEST_F(RaceBrowse, AllRacesFetchSendsEachOrganiserThroughItsLink) {
    TLinkCalls calls;
    calls.Serve(JVSokuhoOddsRequest(), "JV");
    calls.Serve(NVSokuhoOddsRequest(), "NV");
    Config->RaceBrowseMainHassoJun = false;
    TRaceBrowsePresenter& P = Make();
    // Both days: JRA races of 06-02, then NAR races of 06-03, in search order.
    TRaceSearchPresenter& jra = Search(kJraDay);
    std::vector<TKensakuRec> both = jra.KensakuRec;
    // A second search object, because Search would overwrite the JRA results.
    TRaceSearchPresenter nar;
    nar.LoadSchedule();
    for (int i = 0; i < nar.KaisaibiCount; ++i)
        if (nar.KaisaibiInfo[static_cast<size_t>(i)].Date == kNarDay) {
            nar.ShowJomeiBoxes(i, true, true);
            ASSERT_EQ(nar.Run(i), 0);
        }
    ASSERT_GT(nar.KensakuCount, 0);
    both.insert(both.end(), nar.KensakuRec.begin(), nar.KensakuRec.end());
    // A JRA race of the second day after the NAR races: the JRA part asks that day too.
    both.push_back(jra.KensakuRec[0]);
    both.back().KaisaiDate = kNarDay;
    jra.KensakuRec = both;
    // The count is kept beside the vector and has to be set to match it.
    jra.KensakuCount = static_cast<int>(both.size());
    ASSERT_EQ(P.ShowList(jra), 0);

    P.GetOdds();
    // Each link is prepared once, JRA first, however many races it serves.
    EXPECT_EQ(Prepared, (std::vector<bool>{false, true}));
    ASSERT_EQ(calls.Odds.size(), both.size());
    EXPECT_EQ(calls.Odds[0], "JV " + TLinkCalls::Key(both[0].KeibajoCode, both[0].RaceNo, kJraDay));
    // The added race stands last in the list but belongs to the JRA part. That part sends entries
    // 0 to 23 and then this one as request 24, so the NAR races begin at 25.
    EXPECT_EQ(calls.Odds[24], "JV " + TLinkCalls::Key(jra.KensakuRec[0].KeibajoCode, jra.KensakuRec[0].RaceNo, kNarDay));
    EXPECT_EQ(calls.Odds[25].substr(0, 3), "NV ");
    // The day's information is asked once per link and day, not once per race.
    EXPECT_EQ(calls.Info, (std::vector<std::string>{"JV 2024/06/02", "JV 2024/06/03", "NV 2024/06/03"}));
    EXPECT_TRUE(View.Enabled);
    EXPECT_EQ(Ui.BusyDepth, 0);

    // Without NV-Link only the JRA part runs.
    calls.Odds.clear();
    calls.Info.clear();
    NarLink = false;
    Prepared.clear();
    P.GetOdds();
    EXPECT_EQ(Prepared, (std::vector<bool>{false}));
    // The 24 races of the first day and the one added on the second.
    EXPECT_EQ(calls.Odds.size(), 25u);
    for (const std::string& o : calls.Odds) EXPECT_EQ(o.substr(0, 3), "JV ");

    // An exception stops the JRA part; the NAR part still runs.
    calls.Odds.clear();
    calls.Info.clear();
    calls.ThrowOnJra = true;
    NarLink = true;
    P.GetOdds();
    // The first JRA request throws, so that part leaves neither odds nor day information, while
    // the NAR part is complete.
    EXPECT_EQ(calls.Odds.size(), static_cast<size_t>(nar.KensakuCount));
    EXPECT_EQ(calls.Info, (std::vector<std::string>{"NV 2024/06/03"}));
    bool reported = false;
    for (const std::string& line : LogTexts()) reported |= line.find("レース一覧 - 全速報オッズ取得") != std::string::npos;
    EXPECT_TRUE(reported);
    // The window must be usable again after an exception too.
    EXPECT_TRUE(View.Enabled);
}

}  // namespace

namespace {

// Answer is what the list replies to the search, and Closed counts how often the search then
// closes it.
struct TListCalls : public TRaceListHandOver {
    int Answer = 0, Shown = 0, Closed = 0, Count = -1;
    int ShowList(const TRaceSearchPresenter& search) override {
        ++Shown;
        Count = search.KensakuCount;
        return Answer;
    }
    void CloseList() override { ++Closed; }
};

TEST_F(RaceBrowse, TheSearchHandsItsResultsToTheListAndClosesARefusingOne) {
    TRaceSearchPresenter& s = Search(kJraDay);
    // Search keeps the schedule row to itself, so it is found again here for ShowRaceList.
    int row = -1;
    for (int i = 0; i < s.KaisaibiCount; ++i)
        if (s.KaisaibiInfo[static_cast<size_t>(i)].Date == kJraDay) row = i;
    TListCalls list;
    EXPECT_EQ(s.ShowRaceList(row, [&] { return &list; }), 0);
    EXPECT_EQ(list.Count, 24);
    EXPECT_EQ(list.Closed, 0);
    list.Answer = -900;
    // The list's refusal is passed on to the caller, and the list is closed exactly once; the
    // accepted call before it closed nothing.
    EXPECT_EQ(s.ShowRaceList(row, [&] { return &list; }), -900);
    EXPECT_EQ(list.Closed, 1);
    EXPECT_TRUE(Logged("[レース検索] 「レース一覧」ボタン"));
    // Without a list to hand over to, the result is -999, distinct from a list that refuses with
    // -900.
    EXPECT_EQ(s.ShowRaceList(row, [] { return static_cast<TRaceListHandOver*>(nullptr); }), -999);
}

}  // namespace
