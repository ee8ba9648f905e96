// The results window's logic over races built in the test: finishing order,
// the reads and their boxes, header texts, payouts, laps and corners, paging.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

#include "../race/RaceTestSupport.h"
#include "race/ClassMarkHorse.h"
#include "screens/ClassSeisekiPresenter.h"

namespace {

// Stands in for the result window and keeps what the presenter sends it, so a test can read the
// outcome as plain fields. It is its own race header too: RaceHeader returns the same object, and
// header texts land in Labels beside the others. The grids are handed out by reference, so the
// presenter writes straight into Main, Comment and Haito.
class TFakeView : public TSeisekiView, public TRaceHeaderView {
public:
    std::map<std::string, std::string> Labels;
    TGridCells Main, Comment, Haito;
    std::string Rank = "?", RaceComment, Lap;
    std::array<std::pair<std::string, std::string>, 4> Corners;
    // The start values differ from the results the tests look for: both paging buttons start
    // visible so that hiding them shows, and the grid starts hidden so that a successful read
    // shows.
    bool PriorVisible = true, NextVisible = true, Enabled = true, GridVisible = false;
    int Disabled = 0;

    TRaceHeaderView& RaceHeader() override { return *this; }
    TGridCells& MainCells() override { return Main; }
    TGridCells& CommentCells() override { return Comment; }
    TGridCells& HaitoCells() override { return Haito; }
    void SetRankColor(const std::string& rank) override { Rank = rank; }
    void SetNaviButtons(bool prior, bool next) override {
        PriorVisible = prior;
        NextVisible = next;
    }
    // Enabled keeps only the last state, which is true again after a finished read. Disabled
    // counts the calls with false, so a test can still tell that the windows were locked in
    // between.
    void SetWindowsEnabled(bool enabled) override {
        Enabled = enabled;
        if (!enabled) ++Disabled;
    }
    void SetMainGridVisible(bool visible) override { GridVisible = visible; }
    void SetRaceComment(const std::string& text) override { RaceComment = text; }
    void SetLapTime(const std::string& text) override { Lap = text; }
    void SetCorner(int n, const std::string& corner, const std::string& order) override {
        // n counts from 1, so corner 1 goes to slot 0. An n of 0 or 5 makes at() throw instead of
        // writing outside the array.
        Corners.at(static_cast<size_t>(n - 1)) = {corner, order};
    }
    void HaitoFilled() override {}
    void SetLabelText(const std::string& label, const std::string& text) override { Labels[label] = text; }
    void SetLabelVisible(const std::string&, bool) override {}
};

const TDateTime kDate = EncodeDate(2030, 1, 5);

using TSetter = std::function<void(TTable&)>;

// Builds races row by row in the test databases, then lets the real presenter read them into the
// fake view. Rows have to be added before Show, which does the reading.
class SeisekiTest : public TRaceFixture {
protected:
    SeisekiTest() {
        Log->SetShowDialog(false);
        SetupDatabase();
        Presenter.SetupGrids();
    }

    // Appends one row through the table's primary key. The setter runs between Append and Post, so
    // it has to fill the key fields and whatever else the row needs before it is stored.
    void Insert(TDatabase& db, const char* table, const TSetter& set) {
        TTable t(db, table, "PrimaryKey");
        t.Open();
        t.Append();
        set(t);
        t.Post();
    }
    // toroku is stored as the registered count and is independent of the runner rows, so a test
    // can make the two disagree. more runs last and can overwrite a default, as the 83 race does
    // when it sets the distance 1600 back to 0.
    void AddRace(const std::string& code, int raceNo, int toroku, const std::string& kubun = "7",
                 const TSetter& more = {}) {
        Insert(Dm->conRace, "レース詳細", [&](TTable& t) {
            t.SetString("データ区分", kubun);
            t.SetDateTime("開催年月日", kDate);
            t.SetString("競馬場コード", code);
            t.SetInteger("レース番号", raceNo);
            t.SetInteger("登録頭数", toroku);
            t.SetInteger("距離", 1600);
            t.SetInteger("トラックコード", 11);
            t.SetString("発走時刻", "1005");
            if (more) more(t);
        });
    }
    // Identity values follow from the horse number, so tests can predict them: horse 1 gets
    // registration number 2020100001 and jockey code 1001. more runs last and may replace any
    // default.
    void AddRunner(const std::string& code, int raceNo, int umaban, int ijo, int chakujun, const TSetter& more = {}) {
        Insert(Dm->conRacese, "馬毎レース情報", [&](TTable& t) {
            t.SetDateTime("開催年月日", kDate);
            t.SetString("競馬場コード", code);
            t.SetInteger("レース番号", raceNo);
            t.SetInteger("馬番", umaban);
            // Integer division pairs the horses: 1 and 2 get 1, 3 and 4 get 2.
            t.SetInteger("枠番", (umaban + 1) / 2);
            t.SetInteger("血統登録番号", 2020100000 + umaban);
            t.SetString("馬名", "ウマ" + std::to_string(umaban));
            t.SetInteger("騎手コード", 1000 + umaban);
            t.SetFloat("負担重量", 57);
            t.SetInteger("異常区分コード", ijo);
            t.SetInteger("確定着順", chakujun);
            t.SetInteger("走破タイム", 1345);
            t.SetInteger("単勝人気順", umaban);
            if (more) more(t);
        });
    }
    // Numbers are stored as text because their leading zeros and blanks matter, while amounts are
    // integers. Fields named in neither map are left unset.
    void AddPayouts(const std::string& code, int raceNo, const std::map<std::string, std::string>& numbers,
                    const std::map<std::string, int>& amounts) {
        Insert(Dm->conRace, "払戻", [&](TTable& t) {
            t.SetDateTime("開催年月日", kDate);
            t.SetString("競馬場コード", code);
            t.SetInteger("レース番号", raceNo);
            for (const auto& [f, v] : numbers) t.SetString(f, v);
            for (const auto& [f, v] : amounts) t.SetInteger(f, v);
        });
    }
    // Uses the same kDate as the Add helpers, since the date is part of what identifies a race.
    void Show(const std::string& code, int raceNo) { Presenter.ShowSpotRace(code, static_cast<uint8_t>(raceNo), kDate); }
    // Column c of display rows 1.. of the result grid.
    std::vector<std::string> Column(int c) const {
        std::vector<std::string> out;
        for (int r = 1; r < View.Main.RowCount(); ++r) out.push_back(View.Main.Text(c, r));
        return out;
    }
    // Boxes pile up until a test clears Ui.Boxes, so the result covers everything shown since the
    // last clear.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }

    // View must be declared before Presenter, which is constructed with a reference to it and is
    // destroyed first. Both exist before the constructor body sets up the database and the grids.
    TFakeView View;
    TSeisekiPresenter Presenter{View};
};

// Codes 1 to 5 win over a stored placing: code 4 with place 3 still gives 中止 and key 92. Otherwise
// the placing is its own key, and place 0 becomes 90. Keys from 90 up lie above the real placings,
// so an ascending sort puts these runners last.
TEST(SeisekiFinish, TextAndSortKeyByAbnormalCode) {
    struct Case {
        uint8_t Ijo, Chakujun, Key;
        const char* Text;
    } cases[] = {{1, 0, 95, "取消"}, {2, 0, 93, "発除"}, {3, 0, 94, "競除"}, {4, 3, 92, "中止"},
                 {5, 2, 91, "失格"}, {0, 7, 7, "7"},     {6, 1, 1, "1"},     {0, 0, 90, "未確"}};
    for (const Case& c : cases) {
        std::string text;
        uint8_t key = 0;
        TSeisekiPresenter::FinishTextAndKey(c.Ijo, c.Chakujun, text, key);
        // The cast makes a failure print the code as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(key, c.Key) << int(c.Ijo);
        EXPECT_EQ(text, c.Text) << int(c.Ijo);
    }
}

// The bet type decides where the digits are split and what joins them. Type 3 splits into single
// digits, 36 to 3-6, while types 4 to 8 split into pairs. Types 6 and 8 are joined by > and the
// others by a hyphen.
TEST(SeisekiFinish, PayoutNumberForms) {
    struct Case {
        int BetType;
        const char* Stored;
        const char* Shown;
    } cases[] = {{1, "05", "05"},         {3, "36", "3-6"},          {4, "0512", "05-12"},
                 {5, "0107", "01-07"},    {6, "1203", "12>03"},      {7, "010512", "01-05-12"},
                 {8, "071203", "07>12>03"}};
    for (const Case& c : cases) EXPECT_EQ(TSeisekiPresenter::FormatHaitoNumber(c.BetType, c.Stored), c.Shown);
}

// 18 registered, horse 3 scratched and horse 7 disqualified: 16 finishers in
// order, then 失格, then 取消; dead heats and unconfirmed runners by horse number.
TEST_F(SeisekiTest, FinishingOrder) {
    AddRace("05", 1, 18);
    // Eighteen horses less the two without a placing leave 16. The count runs down as the horse
    // number goes up, so horse 1 is 16th and horse 18 wins, which makes the expected order differ
    // from the order of insertion.
    int place = 16;
    for (int h = 1; h <= 18; ++h) {
        if (h == 3)
            AddRunner("05", 1, h, 1, 0);
        else if (h == 7)
            AddRunner("05", 1, h, 5, 0);
        else
            AddRunner("05", 1, h, 0, place--);
    }
    Show("05", 1);
    ASSERT_TRUE(View.GridVisible);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"18", "17", "16", "15", "14", "13", "12", "11", "10", "9", "8",
                                                   "6", "5", "4", "2", "1", "7", "3"}));
    EXPECT_EQ(View.Main.Text(0, 1), "1");
    EXPECT_EQ(View.Main.Text(0, 17), "失格");
    EXPECT_EQ(View.Main.Text(0, 18), "取消");
    EXPECT_TRUE(BoxTexts().empty());

    AddRace("05", 2, 5);
    AddRunner("05", 2, 1, 0, 2);
    AddRunner("05", 2, 2, 0, 0);
    AddRunner("05", 2, 3, 0, 1);
    AddRunner("05", 2, 4, 0, 0);
    AddRunner("05", 2, 5, 0, 1);
    Show("05", 2);
    // The sort keys of horses 1 to 5 are 2, 90, 1, 90 and 1, which gives 3, 5, 1, 2, 4 with ties
    // by horse number. Comparing the whole column also proves that the rows of the 18-horse race
    // are gone.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"3", "5", "1", "2", "4"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "1", "2", "未確", "未確"}));
    EXPECT_EQ(View.Comment.Text(1, 2), "5");  // the comment grid in the same order
}

TEST_F(SeisekiTest, ReadFailures) {
    Show("05", 9);  // no such race
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"レースデータがありません"});
    EXPECT_FALSE(View.GridVisible);
    EXPECT_TRUE(View.Enabled);

    Ui.Boxes.clear();
    AddRace("10", 12, 2);  // the last race in key order, without runners
    Show("10", 12);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"成績データがありません"});
    EXPECT_FALSE(View.GridVisible);

    Ui.Boxes.clear();
    AddRace("05", 3, 3);  // one runner short: header, no runners, no box
    AddRunner("05", 3, 1, 0, 1);
    AddRunner("05", 3, 2, 0, 2);
    Show("05", 3);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(View.GridVisible);
    // The header shows the registered count, not the two runner rows found.
    EXPECT_EQ(View.Labels["txtTosu"], "3頭");

    AddRace("05", 4, 1, "B");  // overseas: both boxes, grids filled
    AddRunner("05", 4, 1, 0, 1);
    Show("05", 4);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"海外レースは参照できません", "成績データがありません"}));
    EXPECT_TRUE(View.GridVisible);
    EXPECT_EQ(View.Main.Text(2, 1), "ウマ1");

    Ui.Boxes.clear();
    AddRace("05", 5, 1);  // a horse number past 24 fails the read
    AddRunner("05", 5, 25, 0, 1);
    Show("05", 5);
    EXPECT_TRUE(LogContains("競走成績 - 成績情報読込"));
    EXPECT_TRUE(LogContains("レース番号 = 5"));
    EXPECT_FALSE(View.GridVisible);
    EXPECT_TRUE(View.Enabled);
    // Five Show calls so far, each locking the windows once, whether its read succeeded or failed.
    EXPECT_EQ(View.Disabled, 5);
    EXPECT_EQ(Ui.BusyDepth, 0);
}

TEST_F(SeisekiTest, HeaderAndRunnerTexts) {
    AddRace("83", 1, 2, "7", [](TTable& t) {  // ばんえい
        t.SetString("芝馬場状態コード", "0");
        t.SetString("ダート馬場状態コード", "F");
        t.SetInteger("距離", 0);
    });
    AddRunner("83", 1, 1, 0, 1, [](TTable& t) {
        t.SetFloat("負担重量", 700);
        t.SetString("着差コード", " 12");
        t.SetString("＋着差コード", "H  ");
        t.SetInteger("単勝人気順", 0);
        t.SetInteger("走破タイム", 0);
    });
    AddRunner("83", 1, 2, 0, 2);
    Config->MarkRankColorA = 0x0000FF;
    Config->MarkRankColorB = 0x00FF00;
    // Ranks are stored under the numbers AddRunner derives for horse 1, and before Show, which
    // looks them up. Runner 2 has no rank and keeps colour 0.
    TMarkHorse().UpdateRank(2020100001, "A");
    TMarkKishu().UpdateRank(1001, "B");
    Show("83", 1);
    ASSERT_TRUE(View.GridVisible);
    EXPECT_EQ(View.Labels["txtBabaJotai"], "1.5");
    EXPECT_EQ(View.Labels["txtKyoriString"], "");
    EXPECT_EQ(View.Labels["txtHassoTime"], "10:05");
    EXPECT_EQ(View.Labels["lblKaisaiYMD"], "30/01/05");
    EXPECT_EQ(View.Main.Text(4, 1), "700");
    // The two margin codes are translated separately, " 12" to 1/2 and "H  " to ﾊﾅ, then joined by
    // a plus sign.
    EXPECT_EQ(View.Main.Text(6, 1), "1/2 + ﾊﾅ");
    EXPECT_EQ(View.Main.Text(7, 1), "--");
    // A time of 0 leaves the cell blank, whereas 1345 reads as 1 minute, 34 seconds and 5 tenths.
    EXPECT_EQ(View.Main.Text(5, 1), "");
    EXPECT_EQ(View.Main.Text(5, 2), "1:34:5");
    EXPECT_EQ(View.Main.Cell(2, 1).FontColor, 0x0000FF);
    EXPECT_EQ(View.Main.Cell(3, 1).FontColor, 0x00FF00);
    EXPECT_EQ(View.Main.Cell(2, 2).FontColor, 0);
    EXPECT_EQ(View.Main.Cell(1, 1).Background, Config->WakuColor1);
    EXPECT_EQ(View.Main.Text(10, 1), "A");
    EXPECT_EQ(View.Comment.Cell(2, 1).FontColor, 0x0000FF);

    AddRace("05", 6, 1);
    AddRunner("05", 6, 1, 0, 1);
    Show("05", 6);
    EXPECT_EQ(View.Main.Text(4, 1), "57.0");
    // Compares the last 7 bytes: four digits, two for the full-width ｍ and one space, so the count
    // relies on a two-byte encoding such as CP932. A label shorter than 7 bytes would make substr
    // throw.
    EXPECT_EQ(View.Labels["txtKyoriString"].substr(View.Labels["txtKyoriString"].size() - 7), "1600ｍ ");
}

TEST_F(SeisekiTest, PayoutGrid) {
    AddRace("05", 1, 1);
    AddRunner("05", 1, 1, 0, 1);
    // Blank slots end a list, so 単勝 and 複勝 show two lines. A 00 in the first 枠連 slot means the bet
    // was not sold: its number stays empty and the amount cell says 発売なし.
    AddPayouts("05", 1,
               {{"単勝払戻馬番1", "05"}, {"単勝払戻馬番2", "07"}, {"単勝払戻馬番3", "  "},
                {"複勝払戻馬番1", "05"}, {"複勝払戻馬番2", "07"}, {"複勝払戻馬番3", "  "},
                {"枠連払戻組番1", "00"}, {"3連単払戻組番1", "071203"}, {"3連単払戻組番2", "      "}},
               {{"単勝払戻払戻金1", 1230}, {"単勝払戻払戻金2", 1230}, {"複勝払戻払戻金1", 300},
                {"複勝払戻払戻金2", 250}, {"3連単払戻払戻金1", 123450}});
    Show("05", 1);
    // A reference to the view's grid, so the checks after later Show calls read the new contents
    // through it.
    const TGridCells& g = View.Haito;
    EXPECT_EQ(g.Text(1, 0), "05\n07");
    EXPECT_EQ(g.Text(2, 0), "1230円\n1230円");
    EXPECT_EQ(g.Text(1, 1), "05\n07");
    EXPECT_EQ(g.Text(2, 1), "300円\n250円");
    EXPECT_EQ(g.Text(5, 0), "");
    EXPECT_EQ(g.Text(6, 0), "発売なし");
    EXPECT_EQ(g.Text(13, 1), "07>12>03");
    EXPECT_EQ(g.Text(14, 1), "123450円");
    EXPECT_EQ(g.Text(0, 1), "複勝");
    EXPECT_EQ(g.Text(12, 1), "３連単");
    EXPECT_EQ(g.Cell(14, 1).Align, TCellAlign::Right);

    AddRace("05", 2, 1);  // a later 複勝 "00" just stops; 枠連 3-6
    AddRunner("05", 2, 1, 0, 1);
    AddPayouts("05", 2, {{"複勝払戻馬番1", "05"}, {"複勝払戻馬番2", "00"}, {"枠連払戻組番1", "36"}},
               {{"複勝払戻払戻金1", 110}, {"枠連払戻払戻金1", 840}});
    Show("05", 2);
    EXPECT_EQ(g.Text(1, 1), "05");
    EXPECT_EQ(g.Text(2, 1), "110円");
    EXPECT_EQ(g.Text(5, 0), "3-6");
    EXPECT_EQ(g.Text(13, 1), "");  // cleared by the switch

    AddRace("05", 3, 1);  // no payout row
    AddRunner("05", 3, 1, 0, 1);
    Show("05", 3);
    // These are the number and amount columns; the bet names in columns such as 0 and 12 are left
    // out.
    for (int c : {1, 2, 5, 6, 9, 10, 13, 14})
        for (int r = 0; r < 2; ++r) EXPECT_EQ(g.Text(c, r), "") << c << "," << r;
}

TEST_F(SeisekiTest, LapsAndCorners) {
    AddRace("05", 1, 1, "7", [](TTable& t) {
        t.SetInteger("ラップタイム1", 125);
        t.SetInteger("ラップタイム2", 110);
        t.SetInteger("ラップタイム3", 118);
        t.SetInteger("コーナー1", 3);
        t.SetInteger("コーナー2", 4);
        t.SetString("各通過順位1", "1,2");
        t.SetString("各通過順位2", "2,1");
        t.SetInteger("コーナー4", 2);  // after the first 0: not shown
    });
    AddRunner("05", 1, 1, 0, 1);
    Show("05", 1);
    // Laps are stored in tenths of a second, 125 giving 12.5, and the list stops at the unset
    // fourth lap.
    EXPECT_EQ(View.Lap, "12.5 - 11.0 - 11.8");
    using P = std::pair<std::string, std::string>;
    // The caption takes the stored corner number, not the slot, so the first slot reads 3ｺｰﾅｰ.
    EXPECT_EQ(View.Corners, (std::array<P, 4>{P{"3ｺｰﾅｰ", "1,2"}, P{"4ｺｰﾅｰ", "2,1"}, P{}, P{}}));

    AddRace("44", 1, 1);  // a NAR race without laps
    AddRunner("44", 1, 1, 0, 1);
    Show("44", 1);
    EXPECT_EQ(View.Lap, "");
    // The previous race filled this slot, so an empty pair proves that it was cleared.
    EXPECT_EQ(View.Corners[0], P{});
}

TEST_F(SeisekiTest, PagingButtons) {
    // The count comes first, then the keys by index from 0. No race rows are added, so the buttons
    // have to follow the position even when the read finds nothing.
    Presenter.SetRaceKeyCount(5);
    for (int i = 0; i < 5; ++i) Presenter.SetRaceKey(i, "05", static_cast<uint8_t>(i + 1), kDate);
    struct Case {
        int Position;
        bool Prior, Next;
    } cases[] = {{2, true, true}, {0, false, true}, {4, true, false}};
    for (const Case& c : cases) {
        Presenter.ShowRaceIndex(c.Position);
        EXPECT_EQ(Presenter.Position(), c.Position);
        EXPECT_EQ(View.PriorVisible, c.Prior) << c.Position;
        EXPECT_EQ(View.NextVisible, c.Next) << c.Position;
        EXPECT_FALSE(Presenter.Spot());
    }
    // The loop ended at position 4, so Prior leads to 3 and the first Next back to 4.
    Presenter.Prior();
    EXPECT_EQ(Presenter.Position(), 3);
    Presenter.Next();
    Presenter.Next();  // past the last: stays
    EXPECT_EQ(Presenter.Position(), 4);

    // A spot display replaces the list of five keys with its single race, which leaves nothing to
    // page to.
    Presenter.ShowSpotRace("06", 11, kDate);
    EXPECT_FALSE(View.PriorVisible);
    EXPECT_FALSE(View.NextVisible);
    EXPECT_TRUE(Presenter.Spot());
    ASSERT_EQ(Presenter.RaceKeys().size(), 1u);
    EXPECT_EQ(Presenter.RaceKeys()[0].KeibajoCode, "06");
    EXPECT_TRUE(Logged("[競走成績] スポット表示メソッド"));
}

}  // namespace
