// The results window's comments and marks: edits, the save question, the
// three saves and the mark menus.
#include "screens/ClassSeisekiComment.h"

#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassMarkHorse.h"
#include "screens/ClassSeisekiPresenter.h"

namespace {

// The saves' callers compare results with kOk alone, so which failure code a save returns matters
// only to code that tells -900 from -999.
constexpr int32_t kOk = 0;
constexpr int32_t kFailed = -900;
constexpr int32_t kException = -999;

// These column numbers must match what TSeisekiPresenter::DisplaySeiseki writes. The ids sit one
// column further left in the comment grid (7 and 8) than in the main grid (8 and 9), so a cell
// must be read with the constant of its own grid.
constexpr int kMainHorseId = 8;
constexpr int kMainKishuCode = 9;
constexpr int kMainHorseMark = 10;
constexpr int kMainKishuMark = 11;
constexpr int kCommentHorseId = 7;
constexpr int kCommentKishuCode = 8;

// Throws when there is no data module. The saves call it inside their try blocks, so this ends as
// a logged failure code and not as a null dereference.
TDatabase& Custom() {
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    return dmdQV->conCustom;
}

void ErrorBox(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
}

// Runs the writes in one transaction of the custom database: all or none.
template <class F>
void InTransaction(TDatabase& db, F&& writes) {
    // Started outside the try: if this throws, no transaction is open and there is nothing to roll
    // back.
    db.BeginTrans();
    try {
        writes();
        db.CommitTrans();
    } catch (...) {
        // Also reached when CommitTrans throws. The rethrow lets the calling save log the error
        // and choose its return code.
        db.RollbackTrans();
        throw;
    }
}

}  // namespace

// The three hooks capture this object, so the presenter must not switch races once it is gone. The
// presenter runs them in the order leave, switch, shown.
TSeisekiComment::TSeisekiComment(TSeisekiPresenter& presenter, TSeisekiView& view, TSeisekiCommentView& commentView)
    : presenter_(presenter), view_(view), commentView_(commentView) {
    presenter_.OnLeaveRace = [this] { return SaveChangedData(); };
    presenter_.OnRaceSwitch = [this] { RaceSwitch(); };
    presenter_.OnRaceShown = [this] { RaceShownNow(); };
}

void TSeisekiComment::Log(const std::string& text) const { presenter_.Log(text); }

// Runs early in ChangeRace and forgets pending edits, so the save question has to come before it.
// With shown_ false, HorseOfRow and RowOfHorse answer 0 while order_ still describes the race
// being left. If the reads then fail, RaceShownNow is not called and the memo stays locked.
void TSeisekiComment::RaceSwitch() {
    commentsChanged_ = false;
    marksChanged_ = false;
    raceCommentChanged_ = false;
    shown_ = false;
    commentView_.SetRaceCommentEditable(false);
}

void TSeisekiComment::RaceShownNow() {
    shown_ = true;
    // Read back from the memo and not from raceInfo_, so memRaceCommentExit later compares two
    // texts that came from the same place. DisplaySeiseki must already have filled the memo.
    shownRaceComment_ = commentView_.RaceCommentText();
    commentView_.SetRaceCommentEditable(true);
}

// Maps a grid row to its horse number through order_, whose entry 0 stands for the header row.
// With order_ = {0,0}, {1,5}, {2,3}, row 1 gives 5, row 2 gives 3, and rows 0 and 3 give 0.
int TSeisekiComment::HorseOfRow(int row) const {
    const auto& order = presenter_.order_;
    if (!shown_ || row < 1 || row >= static_cast<int>(order.size())) return 0;
    return order[static_cast<size_t>(row)].second;
}

// The reverse of HorseOfRow. The result 0 can mean "not in the grids" because row 0 is the header
// and the search starts at 1.
int TSeisekiComment::RowOfHorse(int umaban) const {
    const auto& order = presenter_.order_;
    for (size_t r = 1; shown_ && r < order.size(); ++r)
        if (order[r].second == umaban) return static_cast<int>(r);
    return 0;
}

bool TSeisekiComment::CanEditCell(int col, int row) const {
    return (col == ColComment || col == ColMark) && HorseOfRow(row) != 0;
}

TCellEditor TSeisekiComment::EditorType(int col) { return col == ColMark ? TCellEditor::List : TCellEditor::Text; }

// Here the empty mark comes first, while in the pop-up menus it is item 5. An index into this list
// is therefore no valid argument for RankOfItem.
std::vector<std::string> TSeisekiComment::MarkItems() { return {"", "A", "B", "C", "D", "E"}; }

// The name colours of one runner in both grids from its marks: the horse
// mark as the comment grid holds it, the jockey mark of the record.
void TSeisekiComment::PaintMarks(int row) {
    const int h = HorseOfRow(row);
    if (h == 0 || gConfig == nullptr) return;
    const TSeisekiInfo& s = presenter_.seiseki_.at(static_cast<size_t>(h));
    TGridCells& main = view_.MainCells();
    TGridCells& comment = view_.CommentCells();
    // Taken from the cell because a mark picked in the grid reaches the record's HorseMark only
    // after SaveMarkHorse has committed.
    const std::string horseMark = comment.Text(ColMark, row);
    main.SetText(kMainHorseMark, row, horseMark);
    main.SetText(kMainKishuMark, row, s.KishuMark);
    for (TGridCells* cells : {&main, &comment}) {
        cells->Cell(2, row).FontColor = gConfig->GetMarkRankColor(horseMark);
        cells->Cell(3, row).FontColor = gConfig->GetMarkRankColor(s.KishuMark);
        cells->Changed(2, row, 3, row);
    }
}

// Only raises flags; the edited values stay in the comment grid until a save reads them from
// there. A mark edit is also carried to the main grid at once, so both grids show the same
// colours.
void TSeisekiComment::CellsChanged(int col, int row) {
    if (col == ColComment) commentsChanged_ = true;
    if (col == ColMark) {
        marksChanged_ = true;
        PaintMarks(row);
    }
}

void TSeisekiComment::memRaceCommentExit() {
    // The flag is only raised here. Typing the original text back does not lower it; that takes a
    // successful save or a race switch.
    if (shown_ && commentView_.RaceCommentText() != shownRaceComment_) raceCommentChanged_ = true;
}

// Item 2 gives "C" and item 5 gives the empty rank, which the Register methods take as a request
// to delete the mark.
std::string TSeisekiComment::RankOfItem(int item) {
    static const char* const ranks[6] = {"A", "B", "C", "D", "E", ""};
    return item >= 0 && item < 6 ? ranks[item] : "";
}

// Remembers what was clicked for the menu item that follows. Horse and jockey selections are held
// in separate fields, so a click on one name column leaves the other selection alone. On None
// neither the captions nor a selection changes.
TMarkMenu TSeisekiComment::RightClickCell(TSeisekiGrid grid, int col, int row, std::array<std::string, 6>& captions) {
    // A header or an empty row names no horse: marking it would mark horse 0.
    if ((col != 2 && col != 3) || HorseOfRow(row) == 0) return TMarkMenu::None;
    const bool main = grid == TSeisekiGrid::Main;
    const TGridCells& cells = main ? view_.MainCells() : view_.CommentCells();
    const std::string name = cells.Text(col, row);
    static const char* const tails[6] = {"をランクAに設定", "をランクBに設定", "をランクCに設定",
                                         "をランクDに設定", "をランクEに設定", "をランクから削除"};
    for (size_t i = 0; i < captions.size(); ++i) captions[i] = name + tails[i];
    // Column 1 holds the horse number in both grids, since DisplaySeiseki copies the first four
    // cells across; only the id columns differ.
    const auto umaban = static_cast<uint8_t>(cells.Cell(1, row).Number());
    if (col == 2) {
        selKettoTorokuBango_ = static_cast<int64_t>(cells.Cell(main ? kMainHorseId : kCommentHorseId, row).Number());
        selHorseUmaban_ = umaban;
        return TMarkMenu::Horse;
    }
    selKishuCode_ = static_cast<int32_t>(cells.Cell(main ? kMainKishuCode : kCommentKishuCode, row).Number());
    selKishuUmaban_ = umaban;
    return TMarkMenu::Kishu;
}

// Acts on the horse last right-clicked in column 2 of either grid, so RightClickCell has to come
// first.
int32_t TSeisekiComment::MarkHorseItem(int item) {
    return RegisterMarkHorse(selHorseUmaban_, RankOfItem(item), selKettoTorokuBango_);
}

int32_t TSeisekiComment::MarkKishuItem(int item) {
    return RegisterMarkKishu(selKishuCode_, selKishuUmaban_, RankOfItem(item));
}

int32_t TSeisekiComment::MarkRaceItem(int item) {
    // Current() throws on an empty list, so the case is answered here.
    if (presenter_.keys_.empty()) return kFailed;
    const TSeisekiRaceKey k = presenter_.Current();
    return RegisterMarkRace(k.KeibajoCode, k.RaceNo, k.RaceDate, RankOfItem(item), false);
}

int32_t TSeisekiComment::RegisterMarkHorse(uint8_t umaban, const std::string& rank, int64_t kettoTorokuBango) {
    Log("マーク馬登録");
    try {
        // Looked up before anything is stored: an out-of-range horse number throws here and leaves
        // the database untouched.
        TSeisekiInfo& s = presenter_.seiseki_.at(umaban);
        TMarkHorse mark;
        // A mark that was not stored is not shown as set (UpdateRank has reported it).
        if (mark.UpdateRank(kettoTorokuBango, rank) != kOk) return kException;
        // With the record equal to the cell, a later SaveMarkHorse skips this runner and does not
        // write the mark a second time.
        s.HorseMark = rank;
        // Only this runner's mark cells: edits typed in other rows stay.
        if (const int row = RowOfHorse(umaban)) {
            // The cell must be set first, because PaintMarks takes the horse mark from it.
            view_.CommentCells().SetText(ColMark, row, rank);
            PaintMarks(row);
        }
        return kOk;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(kException, "競走成績 - マーク馬登録", "", e.what());
        return kException;
    }
}

// Works like RegisterMarkHorse, but the jockey mark has no column in the comment grid. PaintMarks
// therefore takes it from the record, which must be updated before the call.
int32_t TSeisekiComment::RegisterMarkKishu(int32_t kishuCode, uint8_t umaban, const std::string& rank) {
    Log("マーク騎手登録");
    try {
        TSeisekiInfo& s = presenter_.seiseki_.at(umaban);
        TMarkKishu mark;
        if (mark.UpdateRank(kishuCode, rank) != kOk) return kException;
        s.KishuMark = rank;
        if (const int row = RowOfHorse(umaban)) PaintMarks(row);
        return kOk;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(kException, "競走成績 - マーク騎手登録", "", e.what());
        return kException;
    }
}

int32_t TSeisekiComment::RegisterMarkRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate,
                                          const std::string& rank, bool noReload) {
    Log("マークレース登録");
    try {
        const auto& keys = presenter_.keys_;
        const int position = presenter_.position_;
        if (position < 0 || position >= static_cast<int>(keys.size())) return kFailed;
        const TSeisekiRaceKey& k = keys[static_cast<size_t>(position)];
        // The mark is accepted only for the race on show, because the steps below recolour and
        // reload that race. Nothing has been stored when this returns -900.
        if (k.RaceDate != raceDate || k.KeibajoCode != keibajoCode || k.RaceNo != raceNo) return kFailed;
        TMarkRace mark;
        // A mark that was not stored (reported there) is neither shown nor passed on.
        if (mark.UpdateRank(keibajoCode, raceNo, raceDate, rank) != kOk) return kException;
        view_.SetRankColor(rank);
        UiServices().ProcessMessages();
        SaveChangedData();  // the switch below would drop unsaved edits
        // Reads the race again from the database and, through the OnRaceSwitch hook, resets the
        // change flags.
        presenter_.ChangeRace();
        UiServices().ProcessMessages();
        if (!noReload && commentView_.RaceCardOpen()) commentView_.RaceCardReloadRace();
        return kOk;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(kException, "競走成績 - マークレース登録", "", e.what());
        return kException;
    }
}

// Asks once for all three kinds of change, then saves runner comments, race comment and marks in
// that order, stopping at the first failure. Prior and Next stay on the race when the result is
// not 0.
int32_t TSeisekiComment::SaveChangedData() {
    // Must precede the flag test: an edit still open in a cell or the memo may raise a flag only
    // now.
    commentView_.FinishEdits();
    if (!commentsChanged_ && !marksChanged_ && !raceCommentChanged_) return kOk;
    if (UiServices().MessageBox("「競走成績」\r\n\r\n変更されたデータを保存しますか？", "QVVALMOR", TMsgIcon::Question,
                                TMsgButtons::YesNo) != TMsgResult::Yes)
        return kOk;
    Log("Sub変更データ保存");
    const bool spot = presenter_.Spot();
    // Noted before the saves, which lower the flags that the race card refresh at the end depends
    // on.
    const bool comments = spot && commentsChanged_;
    const bool marks = spot && marksChanged_;
    if (commentsChanged_) {
        if (SaveUmaComment() != kOk) {
            ErrorBox("コメントを保存できませんでした");
            return kFailed;
        }
        // Each flag falls as soon as its own save succeeds. If the race comment fails next, a
        // retry does not write the runner comments again.
        commentsChanged_ = false;
    }
    if (raceCommentChanged_) {
        if (SaveRaceComment() != kOk) {
            ErrorBox("レースコメントを保存できませんでした");
            return kFailed;
        }
        raceCommentChanged_ = false;
    }
    if (marksChanged_) {
        if (SaveMarkHorse() != kOk) {
            ErrorBox("マークを保存できませんでした");
            return kFailed;
        }
        marksChanged_ = false;
    }
    if ((comments || marks) && commentView_.RaceCardShown()) {
        if (comments) commentView_.RaceCardRefreshSeisekiCells();
        if (marks) commentView_.RaceCardRefreshBasicInfo();
    }
    return kOk;
}

// Writes the comments of all runners on show, changed or not, in one transaction. An empty text
// deletes an existing row and creates none, so a runner without a comment has no row in the table.
int32_t TSeisekiComment::SaveUmaComment() {
    const TSeisekiRaceInfo& race = presenter_.raceInfo_;
    const TGridCells& cells = view_.CommentCells();
    // Collects what was written and is copied to the records only after the commit. A rollback
    // thus leaves the records as they were.
    std::vector<std::pair<int, std::string>> written;
    try {
        TDatabase& db = Custom();
        TTable t(db, "馬コメント", "PrimaryKey");
        t.Open();
        InTransaction(db, [&] {
            for (int r = 1; r <= race.TorokuTosu; ++r) {
                const int h = HorseOfRow(r);
                if (h == 0) continue;
                const std::string text = cells.Text(ColComment, r);
                if (t.Seek({race.RaceDate, race.KeibajoCode, race.RaceNo, h}, TSeekOption::FirstEq)) {
                    if (text.empty()) {
                        t.Delete();
                    } else {
                        t.Edit();
                        t.SetString("コメント", text);
                        t.Post();
                    }
                } else if (!text.empty()) {
                    t.Append();
                    t.SetDateTime("開催年月日", race.RaceDate);
                    t.SetString("競馬場コード", race.KeibajoCode);
                    t.SetInteger("レース番号", race.RaceNo);
                    t.SetInteger("馬番", h);
                    t.SetString("コメント", text);
                    t.Post();
                }
                written.emplace_back(h, text);
            }
        });
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->ErrorNoDialog(kFailed, "競走成績 - 馬コメント保存", "", e.what());
        return kFailed;
    }
    for (const auto& [h, text] : written) presenter_.seiseki_.at(static_cast<size_t>(h)).Comment = text;
    return kOk;
}

int32_t TSeisekiComment::SaveRaceComment() {
    TSeisekiRaceInfo& race = presenter_.raceInfo_;
    const std::string memo = commentView_.RaceCommentText();
    // The table gets the trimmed text, while the untrimmed memo is kept for the comparison below.
    const std::string text = JTrim(memo);
    try {
        TDatabase& db = Custom();
        TTable t(db, "レースコメント", "PrimaryKey");
        t.Open();
        InTransaction(db, [&] {
            if (t.Seek({race.RaceDate, race.KeibajoCode, race.RaceNo}, TSeekOption::FirstEq)) {
                if (text.empty()) {
                    t.Delete();
                } else {
                    t.Edit();
                    t.SetString("レースコメント", text);
                    t.Post();
                }
            } else {
                t.Append();
                t.SetDateTime("開催年月日", race.RaceDate);
                t.SetString("競馬場コード", race.KeibajoCode);
                t.SetInteger("レース番号", race.RaceNo);
                t.SetString("レースコメント", text);
                t.Post();
            }
        });
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->ErrorNoDialog(kException, "競走成績 - レースコメント保存", "", e.what());
        return kException;
    }
    race.RaceComment = text;
    // Takes the memo as it stands: against the trimmed text, a memo that trimming had shortened
    // would count as changed at the next exit.
    shownRaceComment_ = memo;
    return kOk;
}

// Compares each mark cell with the record to find the changes. With "B" in the record and an empty
// cell the row is deleted; with an empty record and "C" in the cell a row is added, or updated if
// one has appeared meanwhile.
int32_t TSeisekiComment::SaveMarkHorse() {
    const TSeisekiRaceInfo& race = presenter_.raceInfo_;
    const TGridCells& cells = view_.CommentCells();
    std::vector<std::pair<int, std::string>> written;
    try {
        TDatabase& db = Custom();
        TTable t(db, "マーク馬", "PrimaryKey");
        t.Open();
        InTransaction(db, [&] {
            for (int r = 1; r <= race.TorokuTosu; ++r) {
                const int h = HorseOfRow(r);
                if (h == 0) continue;
                const TSeisekiInfo& s = presenter_.seiseki_.at(static_cast<size_t>(h));
                const std::string rank = cells.Text(ColMark, r);
                // Only marks changed here: the others keep their date and any
                // mark set elsewhere since the race was read.
                if (rank == s.HorseMark) continue;
                // The record holds the id in 64 bits, but the table is searched and filled with a
                // 32-bit value.
                const int32_t id = CheckedCast<int32_t>(s.KettoTorokuBango);
                if (t.Seek({id}, TSeekOption::FirstEq)) {
                    if (rank.empty()) {
                        t.Delete();
                    } else {
                        t.Edit();
                        t.SetDateTime("マーク日付", Now());
                        t.SetString("ランク", rank);
                        t.Post();
                    }
                } else if (!rank.empty()) {
                    t.Append();
                    t.SetInteger("血統登録番号", id);
                    t.SetDateTime("マーク日付", Now());
                    t.SetString("ランク", rank);
                    t.Post();
                }
                written.emplace_back(h, rank);
            }
        });
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->ErrorNoDialog(kFailed, "競走成績 - マーク馬保存", "", e.what());
        return kFailed;
    }
    // Brings the records level with the cells, so the next save finds no difference and leaves
    // these rows and their dates alone.
    for (const auto& [h, rank] : written) presenter_.seiseki_.at(static_cast<size_t>(h)).HorseMark = rank;
    return kOk;
}
