// The results window's comments and marks over a temporary custom database:
// the three saves, their rollback on a failure, the question before leaving
// a race, the mark menus and the race mark with the race card's reload.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "../race/RaceTestSupport.h"
#include "race/ClassMarkHorse.h"
#include "screens/ClassSeisekiComment.h"
#include "screens/ClassSeisekiPresenter.h"

namespace {

class TFakeView : public TSeisekiView, public TRaceHeaderView, public TSeisekiCommentView {
public:
    TGridCells Main, Comment, Haito;
    std::string Rank, Memo;
    bool MemoEditable = false, CardOpen = false, CardShown = false;
    std::vector<std::string> CardCalls;

    TRaceHeaderView& RaceHeader() override { return *this; }
    TGridCells& MainCells() override { return Main; }
    TGridCells& CommentCells() override { return Comment; }
    TGridCells& HaitoCells() override { return Haito; }
    void SetRankColor(const std::string& rank) override { Rank = rank; }
    void SetNaviButtons(bool, bool) override {}
    void SetWindowsEnabled(bool) override {}
    void SetMainGridVisible(bool) override {}
    void SetRaceComment(const std::string& text) override { Memo = text; }
    void SetLapTime(const std::string&) override {}
    void SetCorner(int, const std::string&, const std::string&) override {}
    void HaitoFilled() override {}
    void SetLabelText(const std::string&, const std::string&) override {}
    void SetLabelVisible(const std::string&, bool) override {}

    std::string RaceCommentText() override { return Memo; }
    void SetRaceCommentEditable(bool editable) override { MemoEditable = editable; }
    bool RaceCardOpen() override { return CardOpen; }
    bool RaceCardShown() override { return CardShown; }
    void RaceCardRefreshSeisekiCells() override { CardCalls.push_back("RefreshSeisekiCells"); }
    void RaceCardRefreshBasicInfo() override { CardCalls.push_back("RefreshBasicInfo"); }
    void RaceCardReloadRace() override { CardCalls.push_back("ReloadRace"); }
};

const TDateTime kDate = EncodeDate(2030, 1, 5);
const TDateTime kOldDate = EncodeDateTime(2029, 12, 1, 10, 0, 0);
constexpr int64_t kHorse = 2020100000;  // + horse number

// Four runners each in races 1 and 2 of course 05; the finish order of
// race 1 is horses 2, 1, 4, 3.
class SeisekiCommentTest : public TRaceFixture {
protected:
    SeisekiCommentTest() {
        Log->SetShowDialog(false);
        SetupDatabase();
        FixedClock.Current = EncodeDateTime(2030, 1, 6, 12, 30, 0);
        Config->MarkRankColorA = 0x0000FF;
        Config->MarkRankColorB = 0x00FF00;
        Presenter.SetupGrids();
        const int finish[5] = {0, 2, 1, 4, 3};
        for (int raceNo : {1, 2}) {
            Insert(Dm->conRace, "レース詳細", [&](TTable& t) {
                t.SetString("データ区分", "7");
                t.SetDateTime("開催年月日", kDate);
                t.SetString("競馬場コード", "05");
                t.SetInteger("レース番号", raceNo);
                t.SetInteger("登録頭数", 4);
            });
            for (int h = 1; h <= 4; ++h)
                Insert(Dm->conRacese, "馬毎レース情報", [&](TTable& t) {
                    t.SetDateTime("開催年月日", kDate);
                    t.SetString("競馬場コード", "05");
                    t.SetInteger("レース番号", raceNo);
                    t.SetInteger("馬番", h);
                    t.SetInteger("枠番", h);
                    t.SetInteger("血統登録番号", kHorse + h + (raceNo - 1) * 10);
                    t.SetString("馬名", "ウマ" + std::to_string(h));
                    t.SetInteger("騎手コード", 1000 + h);
                    t.SetInteger("確定着順", finish[h]);
                });
        }
        Presenter.SetRaceKeyCount(2);
        for (int i = 0; i < 2; ++i) Presenter.SetRaceKey(i, "05", static_cast<uint8_t>(i + 1), kDate);
    }

    void Insert(TDatabase& db, const char* table, const std::function<void(TTable&)>& set) {
        TTable t(db, table, "PrimaryKey");
        t.Open();
        t.Append();
        set(t);
        t.Post();
    }
    void StoreUmaComment(int umaban, const std::string& text) {
        Insert(Dm->conCustom, "馬コメント", [&](TTable& t) {
            t.SetDateTime("開催年月日", kDate);
            t.SetString("競馬場コード", "05");
            t.SetInteger("レース番号", 1);
            t.SetInteger("馬番", umaban);
            t.SetString("コメント", text);
        });
    }
    void StoreMarkHorse(int umaban, const std::string& rank) {
        Insert(Dm->conCustom, "マーク馬", [&](TTable& t) {
            t.SetInteger("血統登録番号", static_cast<int32_t>(kHorse + umaban));
            t.SetString("ランク", rank);
            t.SetDateTime("マーク日付", kOldDate);
        });
    }
    // Every row of a custom table as "key|value" texts.
    std::vector<std::string> Rows(const char* table, const std::vector<std::string>& fields) {
        std::vector<std::string> out;
        TTable t(Dm->conCustom, table, "PrimaryKey");
        t.Open();
        for (; !t.Eof(); t.Next()) {
            std::string row;
            for (const std::string& f : fields) row += (row.empty() ? "" : "|") + t.GetString(f);
            out.push_back(row);
        }
        return out;
    }
    std::vector<std::string> UmaComments() { return Rows("馬コメント", {"馬番", "コメント"}); }
    std::vector<std::string> MarkHorses() { return Rows("マーク馬", {"血統登録番号", "ランク", "マーク日付"}); }
    std::vector<std::string> RaceComments() { return Rows("レースコメント", {"レース番号", "レースコメント"}); }

    // The comment grid row of a horse of race 1 (finish order 2, 1, 4, 3).
    static int RowOf(int umaban) { return std::map<int, int>{{2, 1}, {1, 2}, {4, 3}, {3, 4}}.at(umaban); }
    void Type(int col, int umaban, const std::string& text) {
        View.Comment.SetText(col, RowOf(umaban), text);
        Comment.CellsChanged(col, RowOf(umaban));
    }
    void TypeMemo(const std::string& text) {
        View.Memo = text;
        Comment.memRaceCommentExit();
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }
    void FailOn(const std::string& sql) { Dm->conCustom.ExecSQL(sql); }

    static constexpr const char* kQuestion = "「競走成績」\r\n\r\n変更されたデータを保存しますか？";
    TFakeView View;
    TSeisekiPresenter Presenter{View};
    TSeisekiComment Comment{Presenter, View, View};
};

TEST_F(SeisekiCommentTest, CommentTabEditing) {
    EXPECT_FALSE(Comment.CanEditCell(5, 1));  // nothing shown yet
    Presenter.ShowRaceIndex(0);
    EXPECT_TRUE(View.MemoEditable);
    for (int col = 0; col < 9; ++col) EXPECT_EQ(Comment.CanEditCell(col, 1), col == 5 || col == 6) << col;
    EXPECT_FALSE(Comment.CanEditCell(5, 0));
    EXPECT_FALSE(Comment.CanEditCell(5, 5));
    EXPECT_EQ(TSeisekiComment::EditorType(6), TCellEditor::List);
    EXPECT_EQ(TSeisekiComment::EditorType(5), TCellEditor::Text);
    EXPECT_EQ(TSeisekiComment::MarkItems(), (std::vector<std::string>{"", "A", "B", "C", "D", "E"}));

    // Mark "B" in column 6: the horse name takes its colour in both grids at once.
    Type(6, 1, "B");
    EXPECT_TRUE(Comment.MarksChanged());
    EXPECT_EQ(View.Main.Text(10, RowOf(1)), "B");
    EXPECT_EQ(View.Main.Cell(2, RowOf(1)).FontColor, 0x00FF00);
    EXPECT_EQ(View.Comment.Cell(2, RowOf(1)).FontColor, 0x00FF00);
    EXPECT_TRUE(MarkHorses().empty());

    // The memo flag: only a text unlike the one shown.
    TypeMemo("");
    EXPECT_FALSE(Comment.RaceCommentChanged());
    TypeMemo("速い流れ");
    EXPECT_TRUE(Comment.RaceCommentChanged());

    // A failed read leaves nothing editable.
    Presenter.ShowSpotRace("05", 9, kDate);
    EXPECT_FALSE(Comment.CanEditCell(5, 1));
    EXPECT_FALSE(View.MemoEditable);
}

TEST_F(SeisekiCommentTest, SavesWriteEachKind) {
    StoreUmaComment(1, "前走より良化");
    StoreUmaComment(2, "出遅れ");
    StoreMarkHorse(1, "A");
    StoreMarkHorse(2, "C");
    StoreMarkHorse(3, "D");
    Presenter.ShowRaceIndex(0);
    EXPECT_EQ(View.Comment.Text(5, RowOf(1)), "前走より良化");

    Type(5, 1, "直線で伸びた");  // edited
    Type(5, 2, "");              // cleared: deleted
    Type(5, 3, "");              // cleared, never stored: nothing
    Type(5, 4, "次走注目");      // new: appended
    Type(6, 1, "B");             // set
    Type(6, 2, "");              // cleared: deleted
    // Horse 3 unchanged at "D"; horse 4 got "E" elsewhere since the read.
    TMarkHorse().UpdateRank(kHorse + 4, "E");
    TypeMemo(" 　\r\n ");        // blanks only
    Ui.Answers = {TMsgResult::Yes};
    Presenter.Next();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(Presenter.Position(), 1);
    EXPECT_EQ(UmaComments(), (std::vector<std::string>{"1|直線で伸びた", "4|次走注目"}));
    EXPECT_EQ(RaceComments(), std::vector<std::string>{"1|"});
    EXPECT_EQ(MarkHorses(), (std::vector<std::string>{"2020100001|B|2030/01/06 12:30:00",
                                                      "2020100003|D|2029/12/01 10:00:00",
                                                      "2020100004|E|2030/01/06"}));
    EXPECT_TRUE(Logged("[競走成績] Sub変更データ保存"));

    // Shown again when paging back; a nonblank memo replaces the empty row,
    // a blank one then deletes it.
    Ui.Boxes.clear();
    Presenter.Prior();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(View.Comment.Text(5, RowOf(4)), "次走注目");
    EXPECT_EQ(View.Comment.Text(6, RowOf(1)), "B");
    TypeMemo("  重馬場  ");
    EXPECT_EQ(Comment.SaveRaceComment(), 0);
    EXPECT_EQ(RaceComments(), std::vector<std::string>{"1|重馬場"});
    TypeMemo("");
    EXPECT_EQ(Comment.SaveRaceComment(), 0);
    EXPECT_TRUE(RaceComments().empty());
}

// A failure after the first row written rolls its save back, shows its box,
// keeps its flag, skips the later saves and keeps paging on the race.
TEST_F(SeisekiCommentTest, FailedSaveRollsBack) {
    struct Case {
        const char* Trigger;
        const char* Box;
        bool Comments, RaceComment, Marks;  // flags left set
    } cases[] = {
        {R"(CREATE TRIGGER f BEFORE INSERT ON "馬コメント" WHEN NEW."馬番" = 1 BEGIN SELECT RAISE(ABORT, 'x'); END)",
         "コメントを保存できませんでした", true, true, true},
        {R"(CREATE TRIGGER f BEFORE INSERT ON "レースコメント" BEGIN SELECT RAISE(ABORT, 'x'); END)",
         "レースコメントを保存できませんでした", false, true, true},
        {R"(CREATE TRIGGER f BEFORE INSERT ON "マーク馬" WHEN NEW."ランク" = 'E' BEGIN SELECT RAISE(ABORT, 'x'); END)",
         "マークを保存できませんでした", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Box);
        Dm->conCustom.ExecSQL(R"(DELETE FROM "馬コメント"; DELETE FROM "レースコメント"; DELETE FROM "マーク馬";)");
        StoreUmaComment(3, "残る");
        Presenter.ChangeRace();  // the flags of the last case go without a question
        Type(5, 2, "一頭目");  // row 1: written before the failing row 2
        Type(5, 1, "二頭目");
        TypeMemo("レース");
        Type(6, 2, "A");
        Type(6, 1, "E");
        FailOn(c.Trigger);
        Ui.Boxes.clear();
        Ui.Answers = {TMsgResult::Yes};
        Presenter.Next();
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kQuestion, c.Box}));
        EXPECT_EQ(Presenter.Position(), 0);
        EXPECT_EQ(Comment.CommentsChanged(), c.Comments);
        EXPECT_EQ(Comment.RaceCommentChanged(), c.RaceComment);
        EXPECT_EQ(Comment.MarksChanged(), c.Marks);
        if (c.Comments) {
            EXPECT_EQ(UmaComments(), std::vector<std::string>{"3|残る"});
        }
        if (c.RaceComment) {
            EXPECT_TRUE(RaceComments().empty());
        }
        EXPECT_TRUE(MarkHorses().empty());
        EXPECT_FALSE(Dm->conCustom.InTransaction());
        Dm->conCustom.ExecSQL("DROP TRIGGER f");
    }
}

TEST_F(SeisekiCommentTest, QuestionBeforeEverySwitch) {
    Presenter.ShowRaceIndex(0);
    Type(5, 1, "捨てる");
    Type(6, 1, "B");
    Ui.Answers = {TMsgResult::No};
    Presenter.Next();  // No: the flags stay for the moment, the switch drops them
    EXPECT_EQ(Presenter.Position(), 1);
    EXPECT_FALSE(Comment.CommentsChanged());
    EXPECT_TRUE(UmaComments().empty());
    EXPECT_TRUE(MarkHorses().empty());
    EXPECT_EQ(View.Main.Text(10, RowOf(1)), "");

    // The redisplay after an import, another window's list and a spot race ask too.
    const std::vector<std::function<void()>> switches = {
        [&] { Presenter.Redisplay(); },
        [&] {  // an opener replaces the list before it shows a race
            Presenter.SetRaceKeyCount(1);
            Presenter.SetRaceKey(0, "05", 1, kDate);
            Presenter.ShowRaceIndex(0);
        },
        [&] { Presenter.ShowSpotRace("05", 2, kDate); }};
    for (size_t i = 0; i < switches.size(); ++i) {
        Type(5, 2, "残す" + std::to_string(i));
        Ui.Boxes.clear();
        Ui.Answers = {TMsgResult::Yes};
        switches[i]();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kQuestion}) << i;
        EXPECT_FALSE(Comment.CommentsChanged());
    }
    // Each went to the race it was typed on, also when the list was replaced first.
    TTable t(Dm->conCustom, "馬コメント", "PrimaryKey");
    t.Open();
    ASSERT_TRUE(t.Seek({kDate, "05", 2, 2}, TSeekOption::FirstEq));
    EXPECT_EQ(t.GetString("コメント"), "残す1");
    ASSERT_TRUE(t.Seek({kDate, "05", 1, 2}, TSeekOption::FirstEq));
    EXPECT_EQ(t.GetString("コメント"), "残す2");

    // Nothing changed: no question.
    Ui.Boxes.clear();
    Presenter.Redisplay();
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(SeisekiCommentTest, SpotSaveRefreshesTheRaceCard) {
    Presenter.ShowSpotRace("05", 1, kDate);
    View.CardOpen = View.CardShown = true;
    Type(5, 1, "メモ");
    Type(6, 1, "C");
    Ui.Answers = {TMsgResult::Yes};
    EXPECT_EQ(Comment.SaveChangedData(), 0);
    EXPECT_EQ(View.CardCalls, (std::vector<std::string>{"RefreshSeisekiCells", "RefreshBasicInfo"}));

    View.CardCalls.clear();
    Presenter.ShowRaceIndex(0);  // not spot: the card is left alone
    Type(5, 1, "メモ2");
    Ui.Answers = {TMsgResult::Yes};
    EXPECT_EQ(Comment.SaveChangedData(), 0);
    EXPECT_TRUE(View.CardCalls.empty());
}

TEST_F(SeisekiCommentTest, RightClickMarks) {
    Presenter.ShowRaceIndex(0);
    Type(5, 4, "打ちかけ");
    Type(6, 3, "D");
    std::array<std::string, 6> captions;
    EXPECT_EQ(Comment.RightClickCell(TSeisekiGrid::Main, 0, 1, captions), TMarkMenu::None);
    EXPECT_EQ(Comment.RightClickCell(TSeisekiGrid::Main, 2, 0, captions), TMarkMenu::None);  // header
    ASSERT_EQ(Comment.RightClickCell(TSeisekiGrid::Main, 2, RowOf(1), captions), TMarkMenu::Horse);
    EXPECT_EQ(captions[0], "ウマ1をランクAに設定");
    EXPECT_EQ(captions[5], "ウマ1をランクから削除");

    // Stored at once, no question; this runner's mark cells follow, the edits stay.
    EXPECT_EQ(Comment.MarkHorseItem(1), 0);
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(MarkHorses().size(), 1u);
    EXPECT_EQ(MarkHorses()[0].substr(0, 13), "2020100001|B|");
    EXPECT_EQ(View.Comment.Text(6, RowOf(1)), "B");
    EXPECT_EQ(View.Main.Text(10, RowOf(1)), "B");
    EXPECT_EQ(View.Main.Cell(2, RowOf(1)).FontColor, 0x00FF00);
    EXPECT_EQ(View.Comment.Text(5, RowOf(4)), "打ちかけ");
    EXPECT_EQ(View.Comment.Text(6, RowOf(3)), "D");
    EXPECT_TRUE(Comment.CommentsChanged());
    EXPECT_TRUE(Comment.MarksChanged());
    EXPECT_TRUE(Logged("[競走成績] マーク馬登録"));

    // Jockey from the comment grid (its hidden column 8).
    ASSERT_EQ(Comment.RightClickCell(TSeisekiGrid::Comment, 3, RowOf(2), captions), TMarkMenu::Kishu);
    EXPECT_EQ(captions[2], View.Comment.Text(3, RowOf(2)) + "をランクCに設定");
    EXPECT_EQ(Comment.MarkKishuItem(0), 0);
    std::string rank;
    TMarkKishu().GetRank(1002, rank);
    EXPECT_EQ(rank, "A");
    EXPECT_EQ(View.Comment.Cell(3, RowOf(2)).FontColor, 0x0000FF);
    EXPECT_EQ(View.Main.Text(11, RowOf(2)), "A");

    // 削除 on an unmarked horse: nothing deleted, nothing raised.
    ASSERT_EQ(Comment.RightClickCell(TSeisekiGrid::Comment, 2, RowOf(4), captions), TMarkMenu::Horse);
    EXPECT_EQ(Comment.MarkHorseItem(5), 0);
    EXPECT_EQ(MarkHorses().size(), 1u);
    EXPECT_FALSE(LogContains("マーク馬更新"));

    // The later save writes the typed mark of horse 3, not the right-clicked one again.
    Ui.Answers = {TMsgResult::Yes};
    EXPECT_EQ(Comment.SaveChangedData(), 0);
    EXPECT_EQ(MarkHorses().size(), 2u);
    EXPECT_EQ(MarkHorses()[1].substr(0, 13), "2020100003|D|");
}

TEST_F(SeisekiCommentTest, RaceMarks) {
    Presenter.ShowRaceIndex(0);
    View.CardOpen = true;
    // Another race than the one on show: nothing.
    EXPECT_EQ(Comment.RegisterMarkRace("05", 2, kDate, "A", false), -900);
    EXPECT_EQ(Comment.RegisterMarkRace("06", 1, kDate, "A", false), -900);
    EXPECT_TRUE(View.CardCalls.empty());
    EXPECT_TRUE(Rows("マークレース", {"ランク"}).empty());

    // From this window's menu: asks about the unsaved edit, stores, rereads, reloads the card.
    Type(5, 1, "保存");
    Ui.Answers = {TMsgResult::Yes};
    EXPECT_EQ(Comment.MarkRaceItem(0), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(UmaComments(), std::vector<std::string>{"1|保存"});
    EXPECT_EQ(Rows("マークレース", {"レース番号", "ランク"}), std::vector<std::string>{"1|A"});
    EXPECT_EQ(Presenter.RaceInfo().RaceMark, "A");
    EXPECT_EQ(View.Rank, "A");
    EXPECT_EQ(View.CardCalls, std::vector<std::string>{"ReloadRace"});

    // From the card's past-cell menu: no reload of the card.
    View.CardCalls.clear();
    EXPECT_EQ(Comment.RegisterMarkRace("05", 1, kDate, "", true), 0);
    EXPECT_TRUE(Rows("マークレース", {"ランク"}).empty());
    EXPECT_EQ(View.Rank, "");
    EXPECT_TRUE(View.CardCalls.empty());

    // A mark that cannot be stored changes neither window.
    FailOn(R"(CREATE TRIGGER f BEFORE INSERT ON "マークレース" BEGIN SELECT RAISE(ABORT, 'x'); END)");
    EXPECT_EQ(Comment.RegisterMarkRace("05", 1, kDate, "B", false), -999);
    EXPECT_EQ(View.Rank, "");
    EXPECT_TRUE(View.CardCalls.empty());
}

}  // namespace
