#pragma once
// The race list window "frmRaceBrowse" (レース一覧): one MDI child at most,
// held in frmRaceBrowse and owned by the application. The race search hands
// it its results (ShowList); it opens the race card and the results window
// with the listed races and follows live post-time and course changes.
// TRaceBrowsePresenter holds the logic.
#include <QWidget>

#include "import/LinkWindowHooks.h"
#include "screens/ClassRaceBrowsePresenter.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TRichGrid;

class TfrmRaceBrowse : public QWidget, public TRaceBrowseView, public TRaceChangeReceiver {
    Q_OBJECT
public:
    explicit TfrmRaceBrowse(QWidget* parent = nullptr, TRaceBrowseHooks hooks = DefaultHooks());
    ~TfrmRaceBrowse() override;

    // The open window, or a new one added to the main window's MDI area.
    static TfrmRaceBrowse* FindOrCreate();
    // The results window, the link windows and the settings, as the program has them.
    static TRaceBrowseHooks DefaultHooks();

    int ShowList(const TRaceSearchPresenter& search) { return Presenter.ShowList(search); }
    // Broadcast target after imports and the options dialog.
    Q_INVOKABLE void RefreshPage() { Presenter.RefreshPage(); }

    // TRaceChangeReceiver
    void ReflectHassoJikokuChange(const THassoJikokuChange& change) override {
        Presenter.ReflectHassoJikokuChange(change);
    }
    void ReflectCourseChange(const TCourseChange& change) override { Presenter.ReflectCourseChange(change); }

    // Handlers (public so that window tests drive them as the user does).
    void pagRaceBrowseChange() { Presenter.PageChange(); }
    void btnCloseClick();
    void btnCallFormDenmaClick();
    void btnCallFormSeisekiClick();
    void mnuCallFormDenmaClick() { btnCallFormDenmaClick(); }
    void mnuCallFormSeisekiClick() { btnCallFormSeisekiClick(); }
    void btnGetOddsClick();
    void btnGetOddsClickJV() { Presenter.GetOddsPart(false); }
    void btnGetOddsClickNV() { Presenter.GetOddsPart(true); }
    void grdBrowseMainClickCell(int col, int row) { Presenter.ClickCell(col, row); }
    void grdBrowseMainDblClickCell(int col, int row) { Presenter.DblClickCell(col, row); }
    void grdBrowseMainRightClickCell(int col, int row);
    bool grdBrowseMainCanEditCell(int col, int row) const { return Presenter.CanEditCell(col, row); }
    void grdBrowseMainCellsChanged(int col, int row) { Presenter.CellsChanged(col, row); }

    // TRaceBrowseView
    TGridCells& MainCells() override;
    int CurrentRow() const override;
    void SetRaceCount(int count) override;
    void SetCallButtonsEnabled(bool enabled) override;
    void SetGetOddsEnabled(bool enabled) override;
    void SetWindowEnabled(bool enabled) override;
    void SetGridVisible(bool visible) override;
    void BeginProgress(const std::string& message, bool showBar, bool showCancel) override;
    void SetProgressMax(int n) override;
    void StepProgress() override;
    bool ProgressCanceled() const override;
    void EndProgress() override;

    TRaceBrowsePresenter Presenter;

    QWidget* pnlClient;
    QLabel* lblRaceCount;
    QLineEdit* txtRaceCount;
    TRichGrid* grdBrowseMain;
    QWidget* pnlBottom;
    QPushButton *btnCallFormSeiseki, *btnCallFormDenma, *btnGetOdds, *btnClose;
    QMenu* popRaceBrowse;
    QAction *mnuCallFormDenma, *mnuCallFormSeiseki;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    bool closed_ = false;
};

extern TfrmRaceBrowse* frmRaceBrowse;

// The race list the race search hands its results to: the open window or a
// new MDI child.
TRaceListHandOver* OpenRaceBrowse();
