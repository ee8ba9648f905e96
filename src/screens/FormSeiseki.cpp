/*
 * Builds the results window and puts onto its widgets what two logic objects decide: Presenter
 * fills the header, grids and labels through the view methods, and Comment handles the runners'
 * comments, the race comment and the marks. Clicks and cell events are passed straight on to those
 * objects, which call back through the view interfaces. Race video and the course picture run
 * beside this through video_ and coursePicture_, keyed by the presenter's current race. Closing
 * first offers to save changed comments and can be refused; only then are sizes stored and the
 * global pointer cleared. The constructor has to build widgets, video and callbacks before
 * FormCreate, which uses them.
 */
#include "screens/FormSeiseki.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/UnitChildPlacementQt.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "screens/FormDenma.h"
#include "screens/FrameRaceHeader.h"
#include "app/jString.h"
#include "screens/FormCourse.h"
#include "screens/UnitRaceVideoQt.h"
#include <QEvent>
#include <QTimer>

// Set by the constructor and cleared by closeEvent or the destructor, so it is null whenever no
// results window is open.
TfrmSeiseki* frmSeiseki = nullptr;

namespace {

// Both the captions in this file and the texts from the logic objects pass through this one
// conversion, so the string literals must be compiled in the same encoding as the data.
QString Q(const std::string& cp932) { return Cp932ToQString(cp932); }

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(Q(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Calls back when the watched widget gets an event of the type.
class TEventCallback : public QObject {
public:
    // The parent owns the callback object. Passing the watched widget itself as parent, as the
    // callers here do, ends the filter together with the widget.
    TEventCallback(QObject* parent, QEvent::Type type, std::function<void()> f)
        : QObject(parent), type_(type), f_(std::move(f)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The callback runs before the widget handles the event, and the event is then passed on,
        // so the widget's own focus or resize handling still takes place.
        if (event->type() == type_) f_();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<void()> f_;
};

// A pop-up menu of six items: names "<prefix>A" .. "<prefix>E" and delName.
QMenu* NewMarkMenu(QWidget* parent, const char* name, const char* prefix, const char* delName,
                   const char* const captions[6], std::array<QAction*, 6>& items) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < 6; ++i) {
        items[static_cast<size_t>(i)] = menu->addAction(Q(captions[i]));
        // Indexes 0 to 4 append a letter to the prefix, so "pmnMarkHorse" with i = 2 gives
        // "pmnMarkHorseC"; index 5 takes delName as it stands. The same index later tells Comment
        // which item was chosen.
        items[static_cast<size_t>(i)]->setObjectName(i < 5 ? QString::fromLatin1(prefix) + QLatin1Char(static_cast<char>('A' + i))
                                                           : QString::fromLatin1(delName));
    }
    return menu;
}

}  // namespace

// Presenter receives *this before any widget exists, and so does Comment as a member initialiser.
// Their view calls are valid only once the body below has created the widgets they reach.
TfrmSeiseki::TfrmSeiseki(QWidget* parent) : QWidget(parent), Presenter(*this) {
    setObjectName(QStringLiteral("frmSeiseki"));
    setWindowTitle(Q("競走成績"));
    // Closing deletes the form, so it must be created with new and not be used after an accepted
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 600);

    auto* pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    fraRaceHeader2 = new TfraRaceHeader(pnlTop);
    fraRaceHeader2->setObjectName(QStringLiteral("fraRaceHeader2"));
    auto* pnlNaviButtons = new QWidget(pnlTop);
    pnlNaviButtons->setObjectName(QStringLiteral("pnlNaviButtons"));
    btnPrior = NewButton("btnPrior", "前", pnlNaviButtons);
    btnNext = NewButton("btnNext", "次", pnlNaviButtons);
    auto* navi = new QHBoxLayout(pnlNaviButtons);
    navi->setContentsMargins(0, 0, 0, 0);
    navi->addWidget(btnPrior);
    navi->addWidget(btnNext);
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(fraRaceHeader2, 1);
    top->addWidget(pnlNaviButtons);
    // 49 pixels high, more where the header's font needs it.
    top->addSpacerItem(new QSpacerItem(0, 49, QSizePolicy::Minimum, QSizePolicy::Fixed));
    pnlTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    pagSeiseki = new QTabWidget(this);
    pagSeiseki->setObjectName(QStringLiteral("pagSeiseki"));
    pagSeiseki->setStyleSheet(QStringLiteral("QTabBar::tab { height: 24px; width: 80px; }"));

    auto* tabMain = new QWidget;
    tabMain->setObjectName(QStringLiteral("tabMain"));
    grdSeisekiMain = new TRichGrid(tabMain);
    grdSeisekiMain->setObjectName(QStringLiteral("grdSeisekiMain"));
    // The result grid is display only; marks on it are set through the right-click menus.
    grdSeisekiMain->OnCanEditCell = [](int, int) { return false; };
    pnlSubInfo = new QWidget(tabMain);
    pnlSubInfo->setObjectName(QStringLiteral("pnlSubInfo"));
    pnlSubInfo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grdHaito = new TRichGrid(pnlSubInfo);
    grdHaito->setObjectName(QStringLiteral("grdHaito"));
    // Without scroll bars a row or column outside the grid could not be reached, which is why
    // HaitoFilled sizes the grid to its whole content.
    grdHaito->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdHaito->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdHaito->setFocusPolicy(Qt::NoFocus);
    auto* pnlLapTimeInfo = new QWidget(pnlSubInfo);
    pnlLapTimeInfo->setObjectName(QStringLiteral("pnlLapTimeInfo"));
    auto* lap = new QGridLayout(pnlLapTimeInfo);
    lap->setContentsMargins(4, 0, 0, 0);
    lap->setVerticalSpacing(0);
    lap->addWidget(new QLabel(Q("ハロンタイム")), 0, 0);
    lap->addWidget(new QLabel(Q("：")), 0, 1);
    lblLapTime = new QLabel;
    lblLapTime->setObjectName(QStringLiteral("lblLapTime"));
    lblLapTime->setMinimumWidth(529);
    lap->addWidget(lblLapTime, 0, 2, 1, 2);
    lap->addWidget(new QLabel(Q("通過位置")), 1, 0);
    lap->addWidget(new QLabel(Q("：")), 1, 1);
    // Row 0 holds the lap time, so corner i goes to row i + 1. The object names count from 1, as
    // the n of SetCorner does.
    for (int i = 0; i < 4; ++i) {
        lblCorner[i] = new QLabel;
        lblCorner[i]->setObjectName(QStringLiteral("lblCorner%1").arg(i + 1));
        lblTsukaIchi[i] = new QLabel;
        lblTsukaIchi[i]->setObjectName(QStringLiteral("lblTsukaIchi%1").arg(i + 1));
        lap->addWidget(lblCorner[i], i + 1, 2);
        lap->addWidget(lblTsukaIchi[i], i + 1, 3);
    }
    lap->setColumnStretch(3, 1);
    auto* sub = new QHBoxLayout(pnlSubInfo);
    sub->setContentsMargins(0, 0, 0, 0);
    sub->addWidget(grdHaito, 0, Qt::AlignTop);
    sub->addWidget(pnlLapTimeInfo, 1);
    // 100 pixels high, more where the font needs it for the payouts or the
    // corner rows beside them.
    sub->addSpacerItem(new QSpacerItem(0, 100, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* mainLayout = new QVBoxLayout(tabMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(grdSeisekiMain, 1);
    mainLayout->addWidget(pnlSubInfo);
    pagSeiseki->addTab(tabMain, Q("メイン"));

    // The comment tab: the runners' and the race's comments.
    auto* tabComment = new QWidget;
    tabComment->setObjectName(QStringLiteral("tabComment"));
    pnlCommentUma = new QWidget(tabComment);
    pnlCommentUma->setObjectName(QStringLiteral("pnlCommentUma"));
    grdSeisekiComment = new TRichGrid(pnlCommentUma);
    grdSeisekiComment->setObjectName(QStringLiteral("grdSeisekiComment"));
    auto* uma = new QVBoxLayout(pnlCommentUma);
    uma->setContentsMargins(0, 0, 0, 0);
    uma->addWidget(new QLabel(Q("出走馬コメント")));
    uma->addWidget(grdSeisekiComment, 1);
    auto* pnlCommentRace = new QWidget(tabComment);
    pnlCommentRace->setObjectName(QStringLiteral("pnlCommentRace"));
    pnlCommentRace->setFixedHeight(83);
    memRaceComment = new QPlainTextEdit;
    memRaceComment->setObjectName(QStringLiteral("memRaceComment"));
    memRaceComment->setReadOnly(true);
    memRaceComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* race = new QVBoxLayout(pnlCommentRace);
    race->setContentsMargins(0, 0, 0, 0);
    race->addWidget(new QLabel(Q("レースコメント")));
    race->addWidget(memRaceComment, 1);
    auto* commentLayout = new QVBoxLayout(tabComment);
    commentLayout->setContentsMargins(0, 0, 0, 0);
    commentLayout->addWidget(pnlCommentUma);
    // The stretch takes the spare height, because the runners' panel gets a fixed height from the
    // configuration in FormCreate and the race comment panel is fixed too.
    commentLayout->addStretch(1);
    commentLayout->addWidget(pnlCommentRace);
    pagSeiseki->addTab(tabComment, Q("コメント"));

    auto* pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnClose = NewButton("btnClose", "閉じる", pnlBottom);
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    layout->addWidget(pagSeiseki, 1);
    layout->addWidget(pnlBottom);

    // Race video and course picture: the picture over the result page's
    // top right corner, the button left of 閉じる.
    imgCourse = new QLabel(tabMain);
    // The picture is a child of the page but in no layout, so it can lie over the grid;
    // PlaceCourseImage has to position it by hand.
    imgCourse->setObjectName(QStringLiteral("imgCourse"));
    imgCourse->setFixedSize(50, 38);
    imgCourse->setScaledContents(true);
    imgCourse->hide();
    // Install the filter only after imgCourse is set, since eventFilter reads that pointer for
    // each event it receives.
    tabMain->installEventFilter(this);
    coursePicture_ = new TCoursePicture(imgCourse, this);
    btnRacingViewer = NewButton("btnRacingViewer", "映像表示", pnlBottom);
    // The layout holds the stretch at index 0 and btnClose at index 1, so inserting at 1 pushes
    // btnClose to the right.
    bottom->insertWidget(1, btnRacingViewer);
    timCheckRV = new QTimer(this);
    timCheckRV->setObjectName(QStringLiteral("timCheckRV"));
    timCheckRV->setInterval(1000);
    // Each start gives one check after a second; a further check needs another StartVideoTimer.
    timCheckRV->setSingleShot(true);
    // Must exist before FormCreate, which asks it whether a link is available.
    video_ = std::make_unique<TRaceVideo>(*this, DefaultRaceVideoLink());
    connect(btnRacingViewer, &QPushButton::clicked, this, [this] { btnRacingViewerClick(); });
    connect(timCheckRV, &QTimer::timeout, this, [this] { timCheckRVTimer(); });

    connect(btnPrior, &QPushButton::clicked, this, [this] { btnPriorClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // The cell callbacks and menus are connected before FormCreate lets the presenter set up the
    // grids.
    SetupCommentsAndMarks();
    // Set before FormCreate, so that code run from there already finds the window through the
    // global pointer.
    frmSeiseki = this;
    FormCreate();
}

TfrmSeiseki::~TfrmSeiseki() {
    // Deletion after a close is deferred, and a new window may have taken over the global pointer
    // by then; the comparison keeps that one registered.
    if (frmSeiseki == this) frmSeiseki = nullptr;
}

// The constructor registers the window in frmSeiseki, so a second call returns the same form.
// Without a main form, or without an MDI area in it, the form is returned as a top-level window.
TfrmSeiseki* TfrmSeiseki::FindOrCreate() {
    if (frmSeiseki) return frmSeiseki;
    auto* form = new TfrmSeiseki();
    QWidget* main = FindMainForm();
    if (auto* area = main ? main->findChild<QMdiArea*>() : nullptr) {
        QMdiSubWindow* sub = area->addSubWindow(form);
        // The frame is deleted along with its closed form, so no empty frame stays in the MDI
        // area.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setObjectName(form->objectName());
        if (gConfig) ApplyChildPlacement(form, gConfig->FormSeisekiHeight, gConfig->FormSeisekiWidth);
    }
    return form;
}

// Runs once, at the end of the constructor. SetupGrids comes before the column widths are grown,
// as the widths set here are meant to be the final ones.
void TfrmSeiseki::FormCreate() {
    if (gErrorLog) gErrorLog->AddTagged("競走成績", "生成");
    // The result grid stays hidden until the presenter shows it through SetMainGridVisible.
    grdSeisekiMain->hide();
    Presenter.SetupGrids();
    // The payout columns take their labels and the largest entry a payout
    // row holds: nine digits of yen, the longest combination of their types.
    TGridCells& haito = grdHaito->Cells();
    // The payout columns come in groups of four: label at 0, 4, 8 and 12, combination one to the
    // right, amount two to the right. The combination texts grow from one number to three, as in
    // "18>18>18".
    for (int col : {0, 4, 8, 12}) grdHaito->GrowColumnToContent(col);
    const std::pair<int, const char*> widest[] = {{1, "18"}, {2, "999999999円"}, {5, "18-18"},
                                                  {6, "999999999円"}, {9, "18>18"}, {10, "999999999円"},
                                                  {13, "18>18>18"}, {14, "999999999円"}};
    for (const auto& [col, text] : widest) {
        TRichCell cell;
        cell.SetText(text);
        // Widths only grow: a column already wider than its sample text keeps its width.
        // HaitoFilled later adds these widths up for the grid's own width.
        haito.SetColWidth(col, std::max(haito.ColWidth(col), grdHaito->ContentWidth(cell)));
    }
    if (gConfig) {
        pnlCommentUma->setFixedHeight(gConfig->SeisekiCommentHeight);
        // As a plain window; inside the MDI area FindOrCreate sizes the frame.
        if (gConfig->FormSeisekiHeight != 0 && gConfig->FormSeisekiWidth != 0)
            resize(gConfig->FormSeisekiWidth, gConfig->FormSeisekiHeight);
    }
    // The button needs a usable link, a loaded configuration and the user's setting; without
    // gConfig it is hidden.
    btnRacingViewer->setVisible(video_->LinkAvailable() && gConfig && gConfig->RacingViewerUse);
    pagSeiseki->setCurrentIndex(0);
}

// Called from closeEvent once the close is certain. The timer is stopped even when there is no
// configuration to write to, so no check fires while the form waits for deletion.
void TfrmSeiseki::FormClose() {
    btnClose->setFocus();
    if (gErrorLog) gErrorLog->AddTagged("競走成績", "終了");
    timCheckRV->stop();
    if (!gConfig) return;
    SaveChildPlacement(this, gConfig->FormSeisekiHeight, gConfig->FormSeisekiWidth);
    // The height of the runners' comment panel is kept here and applied again by FormCreate of the
    // next window.
    gConfig->SeisekiCommentHeight = static_cast<uint16_t>(pnlCommentUma->height());
    gConfig->Save();
}

void TfrmSeiseki::closeEvent(QCloseEvent* event) {
    // The save question comes before anything is torn down, so a refused close leaves the window,
    // its timer and the global pointer as they were.
    if (!LeaveOnClose()) {
        event->ignore();
        return;
    }
    FormClose();
    // Cleared now and not left to the destructor: until the deferred deletion runs, FindOrCreate
    // would otherwise hand out the closing window.
    if (frmSeiseki == this) frmSeiseki = nullptr;
    QWidget::closeEvent(event);
}

void TfrmSeiseki::btnCloseClick() {
    // Inside the MDI area the frame is closed; Qt then closes the form in it, so closeEvent runs
    // in both cases and a refusal keeps the frame open as well.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

TRaceHeaderView& TfrmSeiseki::RaceHeader() { return *fraRaceHeader2; }
TGridCells& TfrmSeiseki::MainCells() { return grdSeisekiMain->Cells(); }
TGridCells& TfrmSeiseki::CommentCells() { return grdSeisekiComment->Cells(); }
TGridCells& TfrmSeiseki::HaitoCells() { return grdHaito->Cells(); }

void TfrmSeiseki::SetRankColor(const std::string& rank) { fraRaceHeader2->SetRankColor(rank); }

void TfrmSeiseki::SetNaviButtons(bool priorVisible, bool nextVisible) {
    btnPrior->setVisible(priorVisible);
    btnNext->setVisible(nextVisible);
}

// The main form is switched separately, because this window may be top-level and would then not
// follow the main form's state.
void TfrmSeiseki::SetWindowsEnabled(bool enabled) {
    setEnabled(enabled);
    if (QWidget* main = FindMainForm()) main->setEnabled(enabled);
}

void TfrmSeiseki::SetMainGridVisible(bool visible) {
    if (visible) {
        grdSeisekiMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        grdSeisekiMain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    grdSeisekiMain->setVisible(visible);
}

void TfrmSeiseki::SetRaceComment(const std::string& text) { memRaceComment->setPlainText(Q(text)); }

void TfrmSeiseki::SetLapTime(const std::string& text) { lblLapTime->setText(Q(text)); }

void TfrmSeiseki::SetCorner(int n, const std::string& corner, const std::string& order) {
    // n runs from 1 to 4 and maps to index 0 to 3. With any other value at() throws; n = 0, for
    // example, wraps to a huge index.
    lblCorner.at(static_cast<size_t>(n - 1))->setText(Q(corner));
    lblTsukaIchi.at(static_cast<size_t>(n - 1))->setText(Q(order));
}

void TfrmSeiseki::HaitoFilled() {
    // The rows must be sized before their heights are added up below.
    grdHaito->AutoSizeRows();
    // Two pixels are added to the sum in each direction: three rows of 20 pixels give a height of
    // 62.
    int height = 2;
    const TGridCells& cells = grdHaito->Cells();
    for (int r = 0; r < cells.RowCount(); ++r) height += cells.RowHeight(r);
    grdHaito->setFixedHeight(height);
    int width = 2;
    for (int c = 0; c < cells.ColCount(); ++c) width += cells.ColWidth(c);
    grdHaito->setFixedWidth(width);
}

// ---- Comments and marks ------------------------------------------------------

void TfrmSeiseki::SetupCommentsAndMarks() {
    // Comment decides which cells can be edited and with which editor; the grid only asks through
    // these callbacks. The mark list is the same for every cell, so its callback ignores the
    // position.
    grdSeisekiComment->OnCanEditCell = [this](int col, int row) { return grdSeisekiCommentCanEditCell(col, row); };
    grdSeisekiComment->OnGetEditorType = [this](int col, int row) { return grdSeisekiCommentGetEditorType(col, row); };
    grdSeisekiComment->OnGetEditorList = [](int, int) { return TSeisekiComment::MarkItems(); };
    grdSeisekiComment->OnCellsChanged = [this](int col, int row) { grdSeisekiCommentCellsChanged(col, row); };
    grdSeisekiComment->OnRightClickCell = [this](int col, int row) { grdSeisekiCommentRightClickCell(col, row); };
    grdSeisekiMain->OnRightClickCell = [this](int col, int row) { grdSeisekiMainRightClickCell(col, row); };
    memRaceComment->installEventFilter(
        new TEventCallback(memRaceComment, QEvent::FocusOut, [this] { memRaceCommentExit(); }));
    // The comment column fills the width the other columns leave.
    QWidget* client = grdSeisekiComment->viewport();
    // The viewport is watched rather than the grid, because its width already leaves out a
    // vertical scroll bar.
    client->installEventFilter(new TEventCallback(client, QEvent::Resize, [this, client] {
        TGridCells& cells = grdSeisekiComment->Cells();
        int others = 0;
        for (int c = 0; c < cells.ColCount(); ++c)
            if (c != TSeisekiComment::ColComment) others += cells.ColWidth(c);
        // With a viewport of 600 and 450 taken by the other columns, the comment column gets 150.
        // At 460 only 10 would be left, so it stays at 20 and the columns run past the edge.
        const int width = std::max(client->width() - others, 20);
        if (width != cells.ColWidth(TSeisekiComment::ColComment)) cells.SetColWidth(TSeisekiComment::ColComment, width);
    }));

    static const char* const rankCaptions[6] = {"A", "B", "C", "D", "E", "削除"};
    popMarkHorse = NewMarkMenu(this, "popMarkHorse", "pmnMarkHorse", "pmnMarkHorseDel", rankCaptions, pmnMarkHorse);
    popMarkKishu = NewMarkMenu(this, "popMarkKishu", "pmnMarkKishu", "pmnMarkKishuDel", rankCaptions, pmnMarkKishu);
    static const char* const raceCaptions[6] = {"Aランク", "Bランク", "Cランク", "Dランク", "Eランク", "マーク解除"};
    popMarkRace = NewMarkMenu(this, "popMarkRace", "mnuRaceRank", "mnuRaceRankDel", raceCaptions, mnuRaceRank);
    // Index 0 to 4 stands for A to E and 5 for the delete item, in the order of the caption arrays
    // above. The three handlers of Comment depend on that order.
    for (int i = 0; i < 6; ++i) {
        const size_t n = static_cast<size_t>(i);
        connect(pmnMarkHorse[n], &QAction::triggered, this, [this, i] { Comment.MarkHorseItem(i); });
        connect(pmnMarkKishu[n], &QAction::triggered, this, [this, i] { Comment.MarkKishuItem(i); });
        connect(mnuRaceRank[n], &QAction::triggered, this, [this, i] { Comment.MarkRaceItem(i); });
    }
    if (auto* pnlTop = findChild<QWidget*>(QStringLiteral("pnlTop"))) {
        pnlTop->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pnlTop, &QWidget::customContextMenuRequested, this,
                [this, pnlTop](const QPoint& at) { popMarkRace->popup(pnlTop->mapToGlobal(at)); });
    }
}

void TfrmSeiseki::grdSeisekiMainRightClickCell(int col, int row) {
    std::array<std::string, 6> captions;
    // Comment works out from the cell which menu fits and fills the captions for it. They are
    // copied to the menu items only when one of the two menus was chosen.
    const TMarkMenu menu = Comment.RightClickCell(TSeisekiGrid::Main, col, row, captions);
    QMenu* popup = menu == TMarkMenu::Horse ? popMarkHorse : menu == TMarkMenu::Kishu ? popMarkKishu : nullptr;
    // When neither menu applies this refers to the Kishu items, but popup is then null and they
    // stay untouched.
    auto& items = menu == TMarkMenu::Horse ? pmnMarkHorse : pmnMarkKishu;
    if (popup)
        for (size_t i = 0; i < 6; ++i) items[i]->setText(Q(captions[i]));
    // Elsewhere the grid shows the race-mark menu of the panel it lies on.
    grdSeisekiMain->PopupMenu = popup ? popup : popMarkRace;
}

void TfrmSeiseki::grdSeisekiCommentRightClickCell(int col, int row) {
    std::array<std::string, 6> captions;
    const TMarkMenu menu = Comment.RightClickCell(TSeisekiGrid::Comment, col, row, captions);
    QMenu* popup = menu == TMarkMenu::Horse ? popMarkHorse : menu == TMarkMenu::Kishu ? popMarkKishu : nullptr;
    auto& items = menu == TMarkMenu::Horse ? pmnMarkHorse : pmnMarkKishu;
    if (popup)
        for (size_t i = 0; i < 6; ++i) items[i]->setText(Q(captions[i]));
    // Unlike the main grid there is no fallback here: cells without a horse or Kishu mark get a
    // null menu.
    grdSeisekiComment->PopupMenu = popup;
}

// Moving the focus to the button makes the memo lose it, and its FocusOut callback hands the typed
// text to Comment before SaveChangedData looks for changes. Any result but 0 keeps the window
// open.
bool TfrmSeiseki::LeaveOnClose() {
    btnClose->setFocus();
    return Comment.SaveChangedData() == 0;
}

void TfrmSeiseki::FinishEdits() {
    // A cell still in its editor has not reached the grid, so it is committed first.
    grdSeisekiComment->CommitEdit();
    memRaceCommentExit();  // also when the memo had no focus to lose
}

std::string TfrmSeiseki::RaceCommentText() {
    QString text = memRaceComment->toPlainText();
    // Carriage returns are removed before line feeds are expanded, so "a\r\nb" comes out unchanged
    // and does not gain a second \r; a plain "a\nb" becomes "a\r\nb".
    text.remove(QChar('\r'));
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return QStringToCp932(text);
}

void TfrmSeiseki::SetRaceCommentEditable(bool editable) { memRaceComment->setReadOnly(!editable); }
bool TfrmSeiseki::RaceCardOpen() { return !frmDenma.isNull(); }
// Stricter than RaceCardOpen, which is also true for a race card that exists but is hidden.
bool TfrmSeiseki::RaceCardShown() { return !frmDenma.isNull() && frmDenma->isVisible(); }
void TfrmSeiseki::RaceCardRefreshSeisekiCells() {
    // The race card may be closed at any time, so this and the next two calls do nothing without
    // one.
    if (frmDenma) frmDenma->Presenter().RefreshSeisekiCells();
}
void TfrmSeiseki::RaceCardRefreshBasicInfo() {
    if (frmDenma) frmDenma->Presenter().RefreshBasicInfo();
}
void TfrmSeiseki::RaceCardReloadRace() {
    if (frmDenma) frmDenma->ReloadRace();
}

// ---- Race video and course picture ----

void TfrmSeiseki::SetRaceVideoLink(TRaceVideoLink link) {
    // The new object takes over this window as its view, and the previous one is destroyed by the
    // assignment.
    video_ = std::make_unique<TRaceVideo>(*this, std::move(link));
}

// Clears what belongs to the race being left: a pending check must not fire for the next race, and
// the button must not play a video before its state is known again.
void TfrmSeiseki::RaceSwitchStarting() {
    imgCourse->hide();
    timCheckRV->stop();
    btnRacingViewer->setEnabled(false);
}

void TfrmSeiseki::ShowRaceVideoAndCourse() {
    const TSeisekiRaceKey* key = Presenter.CurrentKey();
    if (!key) return;
    int32_t code = 0;
    // A numeric course code above 10 counts as nar: "05" does not, "42" does. A code that is not a
    // number is treated like one up to 10.
    const bool nar = TryStrToInt32(key->KeibajoCode, code) && code > 10;
    btnRacingViewer->setVisible(!nar);
    // The link is asked for the video state only for races whose button is shown; the course
    // picture below is requested for both kinds.
    if (!nar) UpdateRacingViewerButton();
    const TSeisekiRaceInfo& info = Presenter.RaceInfo();
    coursePicture_->ShowRace(key->KeibajoCode, info.Kyori, info.TrackCode, key->RaceDate);
}

void TfrmSeiseki::UpdateRacingViewerButton() {
    TSeisekiRaceKey* key = Presenter.CurrentKey();
    if (!key) return;
    video_->ShowState({key->VideoAsked, key->VideoAvailable},
                      {key->KeibajoCode, key->RaceNo, Presenter.RaceInfo().GradeCode, key->RaceDate});
}

void TfrmSeiseki::timCheckRVTimer() {
    TSeisekiRaceKey* key = Presenter.CurrentKey();
    // The race list may have no current race by the time the timer fires; there is then nothing to
    // check.
    if (!key) {
        timCheckRV->stop();
        return;
    }
    video_->TimerCheck({key->VideoAsked, key->VideoAvailable}, {key->KeibajoCode, key->RaceNo, "", key->RaceDate});
}

void TfrmSeiseki::btnRacingViewerClick() {
    // The click is logged before the key is checked, so it appears in the log even when there is
    // no race to play.
    if (gErrorLog) gErrorLog->AddTagged("競走成績", "「映像表示」ボタン");
    const TSeisekiRaceKey* key = Presenter.CurrentKey();
    if (key) video_->Play(key->KeibajoCode, key->RaceNo, key->RaceDate);
}

void TfrmSeiseki::ShowLocalCourseImage() {
    const TSeisekiRaceKey* key = Presenter.CurrentKey();
    if (!key) return;
    const TSeisekiRaceInfo& info = Presenter.RaceInfo();
    // Takes the same four race values as ShowRace above, but goes to the stored image.
    coursePicture_->ShowStoredImage(key->KeibajoCode, info.Kyori, info.TrackCode, key->RaceDate);
}

// The pop-up shows whenever it exists (made when either link control can
// deliver course pictures), for NV-Link users too.
void TfrmSeiseki::imgCourseMouseEnter() { coursePicture_->imgCourseMouseEnter(); }
void TfrmSeiseki::imgCourseMouseLeave() { coursePicture_->imgCourseMouseLeave(); }

void TfrmSeiseki::SetVideoButtonEnabled(bool enabled) { btnRacingViewer->setEnabled(enabled); }
void TfrmSeiseki::StartVideoTimer() { timCheckRV->start(); }
void TfrmSeiseki::StopVideoTimer() { timCheckRV->stop(); }

void TfrmSeiseki::PlaceCourseImage() {
    // Keeps 4 pixels to the right edge and 2 to the top: on a page 640 wide the 50 pixel picture
    // starts at x = 586.
    if (QWidget* page = imgCourse->parentWidget()) imgCourse->move(page->width() - imgCourse->width() - 4, 2);
    // The grid is a sibling on the same page, so the picture has to be raised to stay visible
    // above it.
    imgCourse->raise();
}

bool TfrmSeiseki::eventFilter(QObject* watched, QEvent* event) {
    // Only the result page's size and show events matter, since the position depends on the page
    // width. The event is passed on, so the page's own layout still handles it.
    if (watched == imgCourse->parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        PlaceCourseImage();
    return QWidget::eventFilter(watched, event);
}
