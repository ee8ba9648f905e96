#pragma once
// The user's notes on the results window's race: the editable comment tab
// (a comment and a horse mark per runner, one comment per race) with its
// change flags and the question before leaving the race, the three saves,
// and the horse, jockey and race marks set from the pop-up menus.
// It plugs into TSeisekiPresenter's race switch; the window is its view.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/GridCells.h"

class TSeisekiPresenter;
class TSeisekiView;

// What the comment side asks of the window besides TSeisekiView.
class TSeisekiCommentView {
public:
    virtual ~TSeisekiCommentView() = default;
    // The race comment memo's text, lines joined by CR LF.
    virtual std::string RaceCommentText() = 0;
    // The memo takes typing only while a race's runners are shown.
    virtual void SetRaceCommentEditable(bool editable) = 0;
    // The race card "frmDenma": open at all, and open and visible.
    virtual bool RaceCardOpen() = 0;
    virtual bool RaceCardShown() = 0;
    virtual void RaceCardRefreshSeisekiCells() = 0;
    virtual void RaceCardRefreshBasicInfo() = 0;
    virtual void RaceCardReloadRace() = 0;
    // An edit still open in the comment grid or the memo is taken in, so the
    // change flags know of it before the save question.
    virtual void FinishEdits() {}
};

enum class TSeisekiGrid { Main, Comment };
enum class TMarkMenu { None, Horse, Kishu };

class TSeisekiComment {
public:
    static constexpr int ColComment = 5;
    static constexpr int ColMark = 6;

    TSeisekiComment(TSeisekiPresenter& presenter, TSeisekiView& view, TSeisekiCommentView& commentView);

    // grdSeisekiComment's handlers.
    bool CanEditCell(int col, int row) const;
    static TCellEditor EditorType(int col);
    static std::vector<std::string> MarkItems();  // "", "A" .. "E"
    void CellsChanged(int col, int row);
    void memRaceCommentExit();

    // A right click on a runner grid: which mark menu opens (None on other
    // columns and on rows without a horse), its six item captions, and the
    // selection the items act on.
    TMarkMenu RightClickCell(TSeisekiGrid grid, int col, int row, std::array<std::string, 6>& captions);
    // The menu items: index 0..4 ranks "A".."E", 5 deletes the mark.
    int32_t MarkHorseItem(int item);
    int32_t MarkKishuItem(int item);
    int32_t MarkRaceItem(int item);  // the race on show, reloading the race card

    // 0 or -999; an empty rank deletes the mark.
    int32_t RegisterMarkHorse(uint8_t umaban, const std::string& rank, int64_t kettoTorokuBango);
    int32_t RegisterMarkKishu(int32_t kishuCode, uint8_t umaban, const std::string& rank);
    // 0, -900 when the race is not the one on show, -999 on an exception.
    int32_t RegisterMarkRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate,
                             const std::string& rank, bool noReload);

    // The question and the saves; 0, or -900 when a save failed.
    int32_t SaveChangedData();
    int32_t SaveUmaComment();   // 0 or -900
    int32_t SaveRaceComment();  // 0 or -999
    int32_t SaveMarkHorse();    // 0 or -900

    bool CommentsChanged() const { return commentsChanged_; }
    bool MarksChanged() const { return marksChanged_; }
    bool RaceCommentChanged() const { return raceCommentChanged_; }
    // The race's runners are in the grids (cleared by every race switch).
    bool RaceShown() const { return shown_; }

    static std::string RankOfItem(int item);

private:
    void RaceSwitch();
    void RaceShownNow();
    int HorseOfRow(int row) const;  // 0 when the row holds no horse
    int RowOfHorse(int umaban) const;
    void PaintMarks(int row);
    void Log(const std::string& text) const;

    TSeisekiPresenter& presenter_;
    TSeisekiView& view_;
    TSeisekiCommentView& commentView_;
    bool commentsChanged_ = false;
    bool marksChanged_ = false;
    bool raceCommentChanged_ = false;
    bool shown_ = false;
    std::string shownRaceComment_;  // the memo's text as the race was shown
    int64_t selKettoTorokuBango_ = 0;
    uint8_t selHorseUmaban_ = 0;
    int32_t selKishuCode_ = 0;
    uint8_t selKishuUmaban_ = 0;
};
