/*
 * Shows the races found by a search in a grid and leads from a chosen race to its card, its
 * results or an odds fetch. The window owns the widgets and passes clicks to Presenter, which
 * answers through the view methods at the end, such as SetRaceCount and SetCallButtonsEnabled.
 * frmRaceBrowse points to the open window: FindOrCreate reuses it, and closing clears the pointer
 * and stores the size in gConfig. Two small adapters let a caller drive this window or the results
 * window through an interface.
 */
#include "screens/FormRaceBrowse.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormProgress.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitChildWindowHooks.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "screens/FormDenma.h"
#include "screens/FormSeiseki.h"

TfrmRaceBrowse* frmRaceBrowse = nullptr;

namespace {

QString Q(const std::string& cp932) { return Cp932ToQString(cp932); }

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(Q(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Passes each call straight to the results window. Window must be set before the first call, which
// the Seiseki hook in DefaultHooks does every time it hands the object out.
class TSeisekiWindowHandOver : public TSeisekiHandOver {
public:
    TfrmSeiseki* Window = nullptr;
    void SetRaceKeyCount(int count) override { Window->SetRaceKeyCount(count); }
    void SetRaceKey(int position, const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate) override {
        Window->SetRaceKey(position, keibajoCode, raceNo, raceDate);
    }
    void Show() override { ShowChildFrame(Window); }
    void ShowRaceIndex(int position) override { Window->ShowRaceIndex(position); }
};

class TRaceBrowseHandOver : public TRaceListHandOver {
public:
    TfrmRaceBrowse* Window = nullptr;
    int ShowList(const TRaceSearchPresenter& search) override { return Window->ShowList(search); }
    // Closes the frame around the window rather than the window alone, as btnCloseClick does.
    void CloseList() override { ChildFrame(Window)->close(); }
};

}  // namespace

TRaceBrowseHooks TfrmRaceBrowse::DefaultHooks() {
    TRaceBrowseHooks hooks;
    hooks.Seiseki = []() -> TSeisekiHandOver* {
        // Static, so the returned pointer stays valid after the hook returns. Window is looked up
        // anew on each call because the results window may have been closed since the last one.
        static TSeisekiWindowHandOver handOver;
        handOver.Window = TfrmSeiseki::FindOrCreate();
        return handOver.Window ? &handOver : nullptr;
    };
    hooks.PrepareLink = [](bool nar) {
        // The hidden link window serves the requests (owner: the application).
        if (nar) {
            // Made at the first request and kept for later ones.
            if (!frmNVLink) frmNVLink = new TfrmNVLink(nullptr);
        } else {
            if (!frmJVLink) frmJVLink = new TfrmJVLink(nullptr);
            // An open race card refreshes its video state before the live fetch.
            if (frmDenma) frmDenma->timCheckRVTimer();
        }
    };
    return hooks;
}

TfrmRaceBrowse::TfrmRaceBrowse(QWidget* parent, TRaceBrowseHooks hooks)
    : QWidget(parent), Presenter(*this, std::move(hooks)) {
    setObjectName(QStringLiteral("frmRaceBrowse"));
    setWindowTitle(Q(TRaceBrowsePresenter::Caption));
    // The window deletes itself once closed, so code that needs it again must go through
    // FindOrCreate and not keep a pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 500);

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    lblRaceCount = new QLabel(Q("レース数："), pnlClient);
    lblRaceCount->setObjectName(QStringLiteral("lblRaceCount"));
    txtRaceCount = new QLineEdit(pnlClient);
    txtRaceCount->setObjectName(QStringLiteral("txtRaceCount"));
    txtRaceCount->setReadOnly(true);
    txtRaceCount->setAlignment(Qt::AlignRight);
    txtRaceCount->setFixedWidth(60);
    grdBrowseMain = new TRichGrid(pnlClient);
    grdBrowseMain->setObjectName(QStringLiteral("grdBrowseMain"));
    grdBrowseMain->SortOnHeaderClick = true;
    auto* count = new QHBoxLayout;
    count->addWidget(lblRaceCount);
    count->addWidget(txtRaceCount);
    count->addStretch(1);
    auto* client = new QVBoxLayout(pnlClient);
    client->setContentsMargins(4, 4, 4, 0);
    client->addLayout(count);
    client->addWidget(grdBrowseMain, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnCallFormSeiseki = NewButton("btnCallFormSeiseki", "競走成績", pnlBottom);
    btnCallFormDenma = NewButton("btnCallFormDenma", "出馬表", pnlBottom);
    btnGetOdds = NewButton("btnGetOdds", "全速報オッズ取得", pnlBottom);
    btnClose = NewButton("btnClose", "閉じる", pnlBottom);
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addWidget(btnCallFormSeiseki);
    bottom->addWidget(btnCallFormDenma);
    bottom->addWidget(btnGetOdds);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlClient, 1);
    layout->addWidget(pnlBottom);

    popRaceBrowse = new QMenu(this);
    popRaceBrowse->setObjectName(QStringLiteral("popRaceBrowse"));
    mnuCallFormDenma = popRaceBrowse->addAction(Q("出馬表"));
    mnuCallFormDenma->setObjectName(QStringLiteral("mnuCallFormDenma"));
    mnuCallFormSeiseki = popRaceBrowse->addAction(Q("競走成績"));
    mnuCallFormSeiseki->setObjectName(QStringLiteral("mnuCallFormSeiseki"));

    connect(btnCallFormSeiseki, &QPushButton::clicked, this, [this] { btnCallFormSeisekiClick(); });
    connect(btnCallFormDenma, &QPushButton::clicked, this, [this] { btnCallFormDenmaClick(); });
    connect(btnGetOdds, &QPushButton::clicked, this, [this] { btnGetOddsClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(mnuCallFormDenma, &QAction::triggered, this, [this] { mnuCallFormDenmaClick(); });
    connect(mnuCallFormSeiseki, &QAction::triggered, this, [this] { mnuCallFormSeisekiClick(); });
    grdBrowseMain->OnClickCell = [this](int col, int row) { grdBrowseMainClickCell(col, row); };
    grdBrowseMain->OnDblClickCell = [this](int col, int row) { grdBrowseMainDblClickCell(col, row); };
    grdBrowseMain->OnRightClickCell = [this](int col, int row) { grdBrowseMainRightClickCell(col, row); };
    grdBrowseMain->OnCanEditCell = [this](int col, int row) { return grdBrowseMainCanEditCell(col, row); };
    grdBrowseMain->OnCellsChanged = [this](int col, int row) { grdBrowseMainCellsChanged(col, row); };

    frmRaceBrowse = this;
    // Called last: it lets the presenter set up the grid and switches the buttons, so all widgets
    // must exist by then.
    FormCreate();
}

TfrmRaceBrowse::~TfrmRaceBrowse() {
    // The comparison matters when a new window has been opened before this one is deleted: the
    // pointer then belongs to the new window and must stay.
    if (frmRaceBrowse == this) frmRaceBrowse = nullptr;
}

TfrmRaceBrowse* TfrmRaceBrowse::FindOrCreate() {
    if (frmRaceBrowse) return frmRaceBrowse;
    // The constructor enters the new form in frmRaceBrowse. It has no parent; the hook, if set,
    // puts it into the MDI area, and the placement follows because it needs the frame made there.
    auto* form = new TfrmRaceBrowse;
    if (ChildWindowHooks().AddMdiChild) ChildWindowHooks().AddMdiChild(form);
    if (gConfig) ApplyChildPlacement(form, gConfig->FormRaceBrowseHeight, gConfig->FormRaceBrowseWidth);
    return form;
}

TRaceListHandOver* OpenRaceBrowse() {
    // One adapter serves all callers: each call points it at the current window, so an adapter
    // obtained earlier follows along.
    static TRaceBrowseHandOver handOver;
    handOver.Window = TfrmRaceBrowse::FindOrCreate();
    return handOver.Window ? &handOver : nullptr;
}

void TfrmRaceBrowse::FormCreate() {
    if (gErrorLog) gErrorLog->AddTagged(TRaceBrowsePresenter::Caption, "起動");
    Presenter.SetupGrid();
    // No race can be chosen yet; the presenter enables these through SetCallButtonsEnabled and
    // SetGetOddsEnabled.
    btnCallFormDenma->setEnabled(false);
    btnCallFormSeiseki->setEnabled(false);
    btnGetOdds->setEnabled(false);
    // As a plain window; inside the MDI area FindOrCreate places the frame.
    if (gConfig && gConfig->FormRaceBrowseHeight != 0 && gConfig->FormRaceBrowseWidth != 0)
        resize(gConfig->FormRaceBrowseWidth, gConfig->FormRaceBrowseHeight);
}

void TfrmRaceBrowse::FormClose() {
    // Runs once per window: a repeated close event neither logs the end again nor saves the size a
    // second time.
    if (closed_) return;
    closed_ = true;
    if (gErrorLog) gErrorLog->AddTagged(TRaceBrowsePresenter::Caption, "終了");
    if (!gConfig) return;
    SaveChildPlacement(this, gConfig->FormRaceBrowseHeight, gConfig->FormRaceBrowseWidth);
    gConfig->Save();
}

void TfrmRaceBrowse::closeEvent(QCloseEvent* event) {
    // FormClose comes first, while the window still has its size to save.
    FormClose();
    // Qt deletes the window only some time after this event. Clearing the pointer now makes
    // FindOrCreate build a new window meanwhile instead of returning the dying one.
    if (frmRaceBrowse == this) frmRaceBrowse = nullptr;
    QWidget::closeEvent(event);
}

void TfrmRaceBrowse::btnCloseClick() { ChildFrame(this)->close(); }

void TfrmRaceBrowse::btnCallFormDenmaClick() { Presenter.CallFormDenma(Presenter.CurrentPosition()); }

void TfrmRaceBrowse::btnCallFormSeisekiClick() { Presenter.CallFormSeiseki(Presenter.CurrentPosition()); }

void TfrmRaceBrowse::btnGetOddsClick() { Presenter.GetOdds(); }

void TfrmRaceBrowse::grdBrowseMainRightClickCell(int, int row) {
    // Set on every right-click, also to null, so that a row without a menu does not open the one
    // from the previous click.
    grdBrowseMain->PopupMenu = TRaceBrowsePresenter::HasPopup(row) ? popRaceBrowse : nullptr;
}

TGridCells& TfrmRaceBrowse::MainCells() { return grdBrowseMain->Cells(); }

int TfrmRaceBrowse::CurrentRow() const {
    const QModelIndex i = grdBrowseMain->currentIndex();
    // With no current cell this gives 0, not the -1 of an invalid index.
    return i.isValid() ? i.row() : 0;
}

void TfrmRaceBrowse::SetRaceCount(int count) { txtRaceCount->setText(QString::number(count)); }

void TfrmRaceBrowse::SetCallButtonsEnabled(bool enabled) {
    // The buttons and the menu items lead to the same two screens and are switched together, so
    // neither way stays open when the other is shut.
    btnCallFormDenma->setEnabled(enabled);
    btnCallFormSeiseki->setEnabled(enabled);
    mnuCallFormDenma->setEnabled(enabled);
    mnuCallFormSeiseki->setEnabled(enabled);
}

void TfrmRaceBrowse::SetGetOddsEnabled(bool enabled) { btnGetOdds->setEnabled(enabled); }

void TfrmRaceBrowse::SetWindowEnabled(bool enabled) { setEnabled(enabled); }

void TfrmRaceBrowse::SetGridVisible(bool visible) { grdBrowseMain->setVisible(visible); }

void TfrmRaceBrowse::BeginProgress(const std::string& message, bool showBar, bool showCancel) {
    // frmProgress may not exist. The progress calls then do nothing, and the work itself goes on.
    if (frmProgress) frmProgress->BeginProgress(message, showBar, showCancel);
}

void TfrmRaceBrowse::SetProgressMax(int n) {
    if (frmProgress) frmProgress->SetMax(n);
}

void TfrmRaceBrowse::StepProgress() {
    if (frmProgress) frmProgress->StepBy(1);
}

// Without a progress window nobody can cancel, so the answer is false and the work runs to its
// end.
bool TfrmRaceBrowse::ProgressCanceled() const { return frmProgress && frmProgress->IsCanceled(); }

void TfrmRaceBrowse::EndProgress() {
    // Closed only if it is showing, so an extra call after the end has no effect.
    if (frmProgress && frmProgress->isVisible()) frmProgress->close();
}
