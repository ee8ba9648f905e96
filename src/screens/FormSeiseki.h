#pragma once
// The results window "frmSeiseki" (競走成績): one MDI child at most, held in
// frmSeiseki. The race card and the race list give it a list of races
// (SetRaceKeyCount, SetRaceKey, ShowRaceIndex) or one race (ShowSpotRace);
// it pages with 前 and 次. TSeisekiPresenter holds the logic.
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "screens/ClassSeisekiComment.h"
#include "screens/ClassSeisekiPresenter.h"
#include "screens/UnitRaceVideo.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TRichGrid;
class TfraRaceHeader;
class QTimer;
class TCoursePicture;

class TfrmSeiseki : public QWidget, public TSeisekiView, public TSeisekiCommentView, public TRaceVideoView {
    Q_OBJECT
public:
    explicit TfrmSeiseki(QWidget* parent = nullptr);
    ~TfrmSeiseki() override;

    // The open window, or a new one added to the main window's MDI area
    // (a plain window when there is no main window).
    static TfrmSeiseki* FindOrCreate();

    void SetRaceKeyCount(int count) { Presenter.SetRaceKeyCount(count); }
    void SetRaceKey(int position, const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate) {
        Presenter.SetRaceKey(position, keibajoCode, raceNo, raceDate);
    }
    void ShowRaceIndex(int position) { Presenter.ShowRaceIndex(position); }
    void ShowSpotRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate) {
        Presenter.ShowSpotRace(keibajoCode, raceNo, raceDate);
    }
    // The main window's data-import broadcast.
    Q_INVOKABLE void Redisplay() { Presenter.Redisplay(); }

    void btnPriorClick() { Presenter.Prior(); }
    void btnNextClick() { Presenter.Next(); }
    void btnCloseClick();

    // TSeisekiView
    TRaceHeaderView& RaceHeader() override;
    TGridCells& MainCells() override;
    TGridCells& CommentCells() override;
    TGridCells& HaitoCells() override;
    void SetRankColor(const std::string& rank) override;
    void SetNaviButtons(bool priorVisible, bool nextVisible) override;
    void SetWindowsEnabled(bool enabled) override;
    void SetMainGridVisible(bool visible) override;
    void SetRaceComment(const std::string& text) override;
    void SetLapTime(const std::string& text) override;
    void SetCorner(int n, const std::string& corner, const std::string& order) override;
    void HaitoFilled() override;

    // ---- Race video and course picture ----
    void btnRacingViewerClick();
    void timCheckRVTimer();
    void UpdateRacingViewerButton();
    void ShowLocalCourseImage();
    void imgCourseMouseEnter();
    void imgCourseMouseLeave();
    // In place of the hidden JV-Link window (tests).
    void SetRaceVideoLink(TRaceVideoLink link);
    TCoursePicture& CoursePicture() { return *coursePicture_; }
    void RaceSwitchStarting() override;
    void ShowRaceVideoAndCourse() override;
    void SetVideoButtonEnabled(bool enabled) override;
    void StartVideoTimer() override;
    void StopVideoTimer() override;

    TSeisekiPresenter Presenter;
    TSeisekiComment Comment{Presenter, *this, *this};

    QLabel* imgCourse;
    QPushButton* btnRacingViewer;
    QTimer* timCheckRV;

    TfraRaceHeader* fraRaceHeader2;
    QPushButton* btnPrior;
    QPushButton* btnNext;
    QTabWidget* pagSeiseki;
    TRichGrid* grdSeisekiMain;
    QWidget* pnlSubInfo;
    TRichGrid* grdHaito;
    QLabel* lblLapTime;
    std::array<QLabel*, 4> lblCorner{};
    std::array<QLabel*, 4> lblTsukaIchi{};
    QWidget* pnlCommentUma;
    TRichGrid* grdSeisekiComment;
    QPlainTextEdit* memRaceComment;
    QPushButton* btnClose;

    // Comments and marks. The race card calls RegisterMarkRace whenever it
    // stores a race mark while this window is open.
    int RegisterMarkRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate, const std::string& rank,
                         bool noReload) {
        return Comment.RegisterMarkRace(keibajoCode, raceNo, raceDate, rank, noReload);
    }
    int32_t SaveChangedData() { return Comment.SaveChangedData(); }
    bool grdSeisekiCommentCanEditCell(int col, int row) const { return Comment.CanEditCell(col, row); }
    TCellEditor grdSeisekiCommentGetEditorType(int col, int) const { return TSeisekiComment::EditorType(col); }
    void grdSeisekiCommentCellsChanged(int col, int row) { Comment.CellsChanged(col, row); }
    void grdSeisekiCommentRightClickCell(int col, int row);
    void grdSeisekiMainRightClickCell(int col, int row);
    void memRaceCommentExit() { Comment.memRaceCommentExit(); }

    // TSeisekiCommentView
    std::string RaceCommentText() override;
    void SetRaceCommentEditable(bool editable) override;
    bool RaceCardOpen() override;
    bool RaceCardShown() override;
    void RaceCardRefreshSeisekiCells() override;
    void RaceCardRefreshBasicInfo() override;
    void RaceCardReloadRace() override;
    void FinishEdits() override;

    QMenu* popMarkHorse;
    QMenu* popMarkKishu;
    QMenu* popMarkRace;
    std::array<QAction*, 6> pmnMarkHorse{};  // A .. E, 削除
    std::array<QAction*, 6> pmnMarkKishu{};
    std::array<QAction*, 6> mnuRaceRank{};

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void SetupCommentsAndMarks();
    // The pending memo edit caught and the save offered; false keeps the window open.
    bool LeaveOnClose();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void PlaceCourseImage();

    std::unique_ptr<TRaceVideo> video_;
    TCoursePicture* coursePicture_ = nullptr;
};

extern TfrmSeiseki* frmSeiseki;
