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
#include "screens/ClassSeisekiPresenter.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TRichGrid;
class TfraRaceHeader;

class TfrmSeiseki : public QWidget, public TSeisekiView {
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

    TSeisekiPresenter Presenter;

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
};

extern TfrmSeiseki* frmSeiseki;
