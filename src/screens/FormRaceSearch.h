#pragma once
// The race search window "frmRaceSearch" (レース検索): the date page with the
// schedule of the latest race days and the venue boxes of the chosen day, and
// the condition page; the results go to the race card or the race list. A
// thin view over TRaceSearchPresenter.
#include <QWidget>
#include <array>
#include <vector>

#include "platform/GridCells.h"
#include "screens/UnitRaceSearch.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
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
    // Only the header row is centred.
    static TCellAlign grdKaisaibiInfoGetAlignment(int col, int row);
    void chkChuoOnlyByDateClick();
    void chkChihoOnlyByDateClick();
    // The condition page.
    void btnAllClearClick();
    void chkKaisaiYMDRangeClick();
    void chkRaceNoRangeClick();
    void chkTrackDetailClick();
    void chkKyoriRangeClick();
    void chkTosuRangeClick();
    void chkJusokuRitsuRangeClick();
    void chkTanshoRangeClick() { ApplyHaitoRange(0); }
    void chkFukushoRangeClick() { ApplyHaitoRange(1); }
    void chkWakurenRangeClick() { ApplyHaitoRange(2); }
    void chkUmarenRangeClick() { ApplyHaitoRange(3); }
    void chkWideRangeClick() { ApplyHaitoRange(4); }
    void chkUmatanRangeClick() { ApplyHaitoRange(5); }
    void chkSanrenpukuRangeClick() { ApplyHaitoRange(6); }
    void chkSanrentanRangeClick() { ApplyHaitoRange(7); }
    void chkChuoOnlyByJokenClick();
    void chkChihoOnlyByJokenClick();
    void cboTrackChange();

    TRaceSearchPresenter& Presenter() { return presenter_; }
    // The selected schedule row (0-based), -1 without one.
    int SelectedRow() const;

    QPushButton *btnDenmaShow, *btnRaceBrowseShow, *btnAllClear, *btnClose;
    QTabWidget* pagRaceSearch;
    QWidget *tabByDate, *tabByJoken;
    QLabel* lblKaisaibiSel;
    TRichGrid* grdKaisaibiInfo;
    QCheckBox *chkChuoOnlyByDate, *chkChihoOnlyByDate;
    QGroupBox* grpJomeiCheck;
    std::array<QCheckBox*, TRaceSearchPresenter::kJomeiBoxes + 1> chkJomei{};  // [1..13]

    QGroupBox *grpKaisai, *grpJoken, *grpHaito;
    QComboBox *cboJomei, *cboGrade, *cboJuryo, *cboShubetsu, *cboJoken, *cboKigo, *cboTrack, *cboBaba, *cboWeather;
    QLineEdit *edtKaiji, *edtNichiji, *edtRaceNo1, *edtRaceNo2, *edtYY1, *edtMM1, *edtDD1, *edtYY2, *edtMM2, *edtDD2,
        *edtKyosomei, *edtKyori1, *edtKyori2, *edtTosu1, *edtTosu2, *edtJusokuRitsu1, *edtJusokuRitsu2;
    std::array<QLineEdit*, kHaitoRows> edtHaito1{}, edtHaito2{};  // edtTansho1 .. edtSanrentan2
    QCheckBox *chkRaceNoRange, *chkKaisaiYMDRange, *chkKyosomeiKanzenIcchi, *chkChuoOnlyByJoken,
        *chkChihoOnlyByJoken, *chkTrackDetail, *chkKyoriRange, *chkTosuRange, *chkJusokuRitsuRange;
    std::array<QCheckBox*, kHaitoRows> chkHaitoRange{};  // chkTanshoRange .. chkSanrentanRange
    QLabel *lblRaceNo1, *lblBaba;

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
    QWidget* BuildJokenPage();
    void ReadJoken();      // condition page into the presenter
    void ShowJoken();      // the presenter's condition page into the controls
    void ApplyRanges();
    void ApplyHaitoRange(int row);
    void ShowJokenFocus();
    // What each range box shows or hides.
    std::vector<QWidget*> raceNoParts_, ymdParts_, kyoriParts_, tosuParts_, jusokuParts_;
    std::array<std::vector<QWidget*>, kHaitoRows> haitoParts_;
    TRaceSearchPresenter presenter_;
    bool opened_ = false;
    bool placed_ = false;
    bool closed_ = false;
};
