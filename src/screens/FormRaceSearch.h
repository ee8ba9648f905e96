#pragma once
// The race search window "frmRaceSearch" (レース検索): the date page with the
// schedule of the latest race days and the venue boxes of the chosen day; its
// results go to the race card. A thin view over TRaceSearchPresenter.
#include <QWidget>
#include <array>

#include "screens/UnitRaceSearch.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TRichGrid;

class TfrmRaceSearch : public QWidget {
    Q_OBJECT
public:
    // Loads the schedule; without race days the error box is shown and
    // Opened() is false (the caller then drops the window).
    explicit TfrmRaceSearch(QWidget* parent = nullptr);
    ~TfrmRaceSearch() override;
    bool Opened() const { return opened_; }

    // Handlers (public so that window tests drive them as the user does).
    void btnDenmaShowClick();
    void btnRaceBrowseShowClick();
    void btnCloseClick();
    void pagRaceSearchChange();
    void grdKaisaibiInfoClick();
    void grdKaisaibiInfoDblClickCell(int col, int row);
    void chkChuoOnlyByDateClick();
    void chkChihoOnlyByDateClick();

    TRaceSearchPresenter& Presenter() { return presenter_; }
    // The selected schedule row (0-based), -1 without one.
    int SelectedRow() const;

    QPushButton *btnDenmaShow, *btnRaceBrowseShow, *btnClose;
    QTabWidget* pagRaceSearch;
    QWidget* tabByDate;
    QLabel* lblKaisaibiSel;
    TRichGrid* grdKaisaibiInfo;
    QCheckBox *chkChuoOnlyByDate, *chkChihoOnlyByDate;
    QGroupBox* grpJomeiCheck;
    std::array<QCheckBox*, TRaceSearchPresenter::kJomeiBoxes + 1> chkJomei{};  // [1..13]

public Q_SLOTS:
    // Broadcast after imports: the schedule again; the venue boxes stay.
    void ReloadSchedule();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void ShowSchedule();
    void ShowJomei();      // presenter's boxes into the check boxes
    void ReadJomei();      // check boxes into the presenter
    TRaceSearchPresenter presenter_;
    bool opened_ = false;
    bool placed_ = false;
    bool closed_ = false;
};
