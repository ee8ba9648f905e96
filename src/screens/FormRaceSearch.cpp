/*
 * Builds the race search window, which picks races either by a day of the schedule or by a page of
 * conditions, and shows the hits as a race card or a race list. The window holds only widgets;
 * lists, conditions and searches live in presenter_. Handlers copy the widgets into the presenter
 * (ReadJomei, ReadJoken), call it, and copy the result back (ShowJomei, ShowJoken), so whatever is
 * not read first is overwritten by the show. The constructor builds both pages and ends with
 * FormCreate, which loads the schedule and the saved settings; FormClose writes the settings back
 * once, when the window closes.
 */
#include "screens/FormRaceSearch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormProgress.h"
#include "app/KeyFilterQt.h"
#include "app/UnitChildPlacementQt.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "screens/FormRaceBrowse.h"

namespace {

// Serves as window title, message box title and log tag alike.
const char* const kCaption = "レース検索";
// Size of the form itself, without the MDI frame. showEvent adds the frame's share: if the frame
// is 8 wider and 31 higher than the form, the subwindow becomes 728 by 591.
const QSize kDesignedSize(720, 560);
// The schedule's columns as designed; a longer text widens its column.
const int kScheduleWidths[3] = {110, 300, 185};

// Narrow strings here are CP932 and Qt's are Unicode, so text for a widget passes through here and
// comes back through Text. Object names are plain ASCII and do not need it.
QString Q(const std::string& s) { return Cp932ToQString(s); }

// Does nothing while the program has no error log.
void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(kCaption, text);
}

// The object name given here and in the helpers below is what findChild looks for, so renaming one
// breaks lookups such as the one in ShowJokenFocus.
QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(Q(caption), parent);
    b->setObjectName(name);
    return b;
}

QCheckBox* CheckBox(const char* name, const std::string& caption, QWidget* parent) {
    auto* c = new QCheckBox(Q(caption), parent);
    c->setObjectName(name);
    return c;
}

QLabel* Label(const char* caption, QWidget* parent) { return new QLabel(Q(caption), parent); }

// The size policy ties the width to eight characters plus an icon instead of the longest entry, so
// refilling a list does not change the layout.
QComboBox* Combo(const char* name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(8);
    return c;
}

// A number field: digits only, at most maxLength of them.
QLineEdit* NumberEdit(const std::string& name, int maxLength, QWidget* parent) {
    // The box width follows the digit count: 2 digits get 36 pixels, 3 and 4 get 52, and the 9
    // digits of a payout get 92.
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name.c_str()));
    e->setMaxLength(maxLength);
    e->setFixedWidth(maxLength <= 2 ? 36 : maxLength <= 4 ? 52 : 92);
    InstallKeyFilter(*e, TKeyFilter::PermitIntOnly);
    return e;
}

std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }

// Leaves an unchanged field alone, because setText moves the cursor to the end and drops the undo
// history. ShowJoken runs after many clicks and would otherwise do that to each field.
void SetText(QLineEdit* e, const std::string& text) {
    if (Text(e) != text) e->setText(Q(text));
}

// The list's entries (refilled only when they changed) and its position.
void ShowList(QComboBox* combo, const TJokenList& list) {
    // clear, addItem and setCurrentIndex emit currentIndexChanged. For cboTrack that would run
    // cboTrackChange in the middle of ShowJoken, and its ReadJoken would copy half-updated widgets
    // over the presenter's values.
    const QSignalBlocker block(combo);
    bool same = combo->count() == list.Count();
    // The counts are compared first, so the index is valid on both sides; the loop stops at the
    // first difference.
    for (int i = 0; same && i < list.Count(); ++i)
        same = QStringToCp932(combo->itemText(i)) == list.List.Items[static_cast<size_t>(i)];
    if (!same) {
        combo->clear();
        for (const std::string& item : list.List.Items) combo->addItem(Q(item));
    }
    // Set even when the entries were the same, since the position may have changed alone. An index
    // of -1 leaves the combo without a selection.
    combo->setCurrentIndex(list.List.ItemIndex);
}

void SetParts(const std::vector<QWidget*>& parts, bool visible) {
    for (QWidget* w : parts) w->setVisible(visible);
}

}  // namespace

TfrmRaceSearch::TfrmRaceSearch(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmRaceSearch"));
    setWindowTitle(Q(kCaption));
    // Closing the window deletes it, so nothing may use the form after its close has been handled.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* root = new QVBoxLayout(this);
    pagRaceSearch = new QTabWidget(this);
    pagRaceSearch->setObjectName("pagRaceSearch");
    tabByDate = new QWidget(pagRaceSearch);
    tabByDate->setObjectName("tabByDate");
    pagRaceSearch->addTab(tabByDate, Q("開催日指定"));
    tabByJoken = BuildJokenPage();
    pagRaceSearch->addTab(tabByJoken, Q("条件検索"));
    root->addWidget(pagRaceSearch);

    auto* page = new QVBoxLayout(tabByDate);
    lblKaisaibiSel = new QLabel(Q("対象開催日を選択してください"), tabByDate);
    lblKaisaibiSel->setObjectName("lblKaisaibiSel");
    page->addWidget(lblKaisaibiSel);
    grdKaisaibiInfo = new TRichGrid(tabByDate);
    grdKaisaibiInfo->setObjectName("grdKaisaibiInfo");
    grdKaisaibiInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdKaisaibiInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    TGridCells& c = grdKaisaibiInfo->Cells();
    // The grid starts with the fixed header and one blank row; ShowSchedule sets the real row
    // count later.
    c.BeginUpdate();
    c.SetColCount(3);
    c.SetRowCount(2);
    c.SetFixedRows(1);
    c.SetFixedCols(0);
    const char* const headers[] = {"開催日", "競馬場", "重賞"};
    for (int i = 0; i < 3; ++i) {
        c.Cell(i, 0).SetText(headers[i]);
        c.Cell(i, 0).Align = grdKaisaibiInfoGetAlignment(i, 0);
        c.SetColWidth(i, kScheduleWidths[i]);
    }
    c.EndUpdate();
    page->addWidget(grdKaisaibiInfo, 1);

    auto* groups = new QHBoxLayout;
    chkChuoOnlyByDate = CheckBox("chkChuoOnlyByDate", "中央競馬", tabByDate);
    chkChihoOnlyByDate = CheckBox("chkChihoOnlyByDate", "地方競馬", tabByDate);
    groups->addWidget(chkChuoOnlyByDate);
    groups->addWidget(chkChihoOnlyByDate);
    groups->addStretch();
    page->addLayout(groups);
    grpJomeiCheck = new QGroupBox(Q("対象競馬場"), tabByDate);
    grpJomeiCheck->setObjectName("grpJomeiCheck");
    auto* jomei = new QGridLayout(grpJomeiCheck);
    // The boxes are numbered from 1, as in presenter_.Jomei, and laid out seven to a line: box 7
    // lands in row 0, column 6, box 8 in row 1, column 0. They have no caption until ShowJomei
    // gives them one.
    for (int n = 1; n <= TRaceSearchPresenter::kJomeiBoxes; ++n) {
        const std::string name = "chkJomei" + std::to_string(n);
        chkJomei[n] = CheckBox(name.c_str(), "", grpJomeiCheck);
        jomei->addWidget(chkJomei[n], (n - 1) / 7, (n - 1) % 7);
    }
    page->addWidget(grpJomeiCheck);

    auto* bottom = new QHBoxLayout;
    btnDenmaShow = Button("btnDenmaShow", "出馬表", this);
    btnRaceBrowseShow = Button("btnRaceBrowseShow", "レース一覧", this);
    btnAllClear = Button("btnAllClear", "条件全クリア", this);
    btnClose = Button("btnClose", "閉じる", this);
    bottom->addWidget(btnAllClear);
    bottom->addStretch();
    bottom->addWidget(btnDenmaShow);
    bottom->addWidget(btnRaceBrowseShow);
    bottom->addWidget(btnClose);
    root->addLayout(bottom);

    // The boxes and buttons use clicked, which setChecked does not emit. ShowJomei and ShowJoken
    // can therefore set the boxes without starting these handlers.
    connect(btnDenmaShow, &QPushButton::clicked, this, [this] { btnDenmaShowClick(); });
    connect(btnRaceBrowseShow, &QPushButton::clicked, this, [this] { btnRaceBrowseShowClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnAllClear, &QPushButton::clicked, this, [this] { btnAllClearClick(); });
    // Connected only after both tabs were added and the buttons exist: adding the first tab
    // already changes the current page, and pagRaceSearchChange uses the buttons.
    connect(pagRaceSearch, &QTabWidget::currentChanged, this, [this] { pagRaceSearchChange(); });
    connect(chkChuoOnlyByDate, &QCheckBox::clicked, this, [this] { chkChuoOnlyByDateClick(); });
    connect(chkChihoOnlyByDate, &QCheckBox::clicked, this, [this] { chkChihoOnlyByDateClick(); });
    grdKaisaibiInfo->OnSelectCell = [this](int, int) { grdKaisaibiInfoClick(); };
    grdKaisaibiInfo->OnDblClickCell = [this](int col, int row) { grdKaisaibiInfoDblClickCell(col, row); };

    // Must stay last, as it reads and fills the widgets created above and may leave early when
    // there is no schedule.
    FormCreate();
}

TfrmRaceSearch::~TfrmRaceSearch() = default;

// Brings the window to its first state: check boxes from the settings, then the schedule, the
// condition page and the racecourse boxes. opened_ is set only if all of this was reached, which
// tells a usable window from one that found no races.
void TfrmRaceSearch::FormCreate() {
    Log("起動");
    // Without a configuration both boxes start checked.
    chkChuoOnlyByDate->setChecked(!gConfig || gConfig->DateChuoOnly);
    chkChihoOnlyByDate->setChecked(!gConfig || gConfig->DateChihoOnly);
    pagRaceSearch->setCurrentWidget(tabByDate);
    presenter_.LoadSchedule();
    if (presenter_.KaisaibiCount == 0) {
        UiServices().MessageBox(
            "レース情報がありません。\r\n\r\n中央競馬データのインポート、\r\nまたは地方競馬データのインポートをしてください。",
            kCaption, TMsgIcon::Error, TMsgButtons::OK);
        closed_ = true;  // nothing to store: the window never opened
        return;
    }
    ShowSchedule();
    // Called directly because setCurrentWidget emits no signal when the date tab is already the
    // current one. It sets ByJoken, hides the clear button and enables the two show buttons.
    pagRaceSearchChange();
    TRaceSearchJokenPage& joken = presenter_.JokenPage;
    // The lists get their entries before a position is chosen in them. With a configuration
    // Restore does the rest; without one the racecourse list and the track-dependent state are set
    // up here. ShowJoken then puts the outcome on the page.
    joken.FillLists();
    if (gConfig) {
        joken.Restore(*gConfig);
    } else {
        joken.SetJomeiList();
        joken.TrackChange();
    }
    ShowJoken();
    // Fills the racecourse boxes for the row ShowSchedule selected, using the two check boxes set
    // from the settings above.
    grdKaisaibiInfoClick();
    // Both hooks are set after the loading above, so they serve only the later searches. Each
    // looks up frmProgress when called, not now, and does nothing if there is no progress window.
    presenter_.BeginWait = [] {
        if (frmProgress) frmProgress->BeginProgress("しばらくお待ち下さい", false, false);
    };
    presenter_.EndWait = [] {
        if (frmProgress && frmProgress->isVisible()) frmProgress->close();
    };
    opened_ = true;
}

// Writes the presenter's schedule rows into the grid; used at start and again by ReloadSchedule.
// An exception ends up in the error log, not with the caller.
void TfrmRaceSearch::ShowSchedule() {
    try {
        const auto rows = presenter_.ScheduleRows();
        TGridCells& c = grdKaisaibiInfo->Cells();
        c.BeginUpdate();
        // One header row plus at least one body row: 12 days give 13 rows, and none still gives 2,
        // so row 1 exists for selectRow below.
        c.SetRowCount(1 + std::max<int>(1, static_cast<int>(rows.size())));
        // Clears what an earlier schedule left in the rows, as the loop below writes only as many
        // rows as there are days.
        for (int r = 1; r < c.RowCount(); ++r) c.ClearRow(r);
        for (size_t r = 0; r < rows.size(); ++r)
            for (int col = 0; col < 3; ++col) {
                TRichCell& cell = c.Cell(col, static_cast<int>(r) + 1);
                cell.SetText(rows[r][static_cast<size_t>(col)]);
                cell.Align = grdKaisaibiInfoGetAlignment(col, static_cast<int>(r) + 1);
            }
        // Fits each column to its text but never below the designed width: a first column that
        // needs 90 is set to 110, a second that needs 340 keeps 340.
        for (int col = 0; col < 3; ++col) {
            grdKaisaibiInfo->AutoSizeColumn(col);
            c.SetColWidth(col, std::max(c.ColWidth(col), kScheduleWidths[col]));
        }
        c.EndUpdate();
        // Takes the first day only when no row is selected, so a reload does not move the user's
        // selection to the top.
        if (SelectedRow() < 0) grdKaisaibiInfo->selectRow(1);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "レース検索 - 開催日ページ表示", e.what(), "");
    }
}

// Converts the grid's current row to the presenter's zero-based schedule index: grid row 1 gives
// 0, grid row 5 gives 4. The header row and an empty selection give -1, which is passed on to the
// presenter as it is.
int TfrmRaceSearch::SelectedRow() const {
    const QModelIndex i = grdKaisaibiInfo->currentIndex();
    return i.isValid() && i.row() >= 1 ? i.row() - 1 : -1;
}

void TfrmRaceSearch::ShowJomei() {
    for (int n = 1; n <= TRaceSearchPresenter::kJomeiBoxes; ++n) {
        const TJomeiBox& b = presenter_.Jomei[n];
        chkJomei[n]->setText(Q(b.Caption));
        chkJomei[n]->setChecked(b.Checked);
        chkJomei[n]->setVisible(b.Visible);
    }
}

// Only the check marks come back from the widgets; captions and visibility belong to the presenter
// and go one way, through ShowJomei.
void TfrmRaceSearch::ReadJomei() {
    for (int n = 1; n <= TRaceSearchPresenter::kJomeiBoxes; ++n)
        presenter_.Jomei[n].Checked = chkJomei[n]->isChecked();
}

// Runs on each selection change in the schedule. It does not call ReadJomei first, so the marks
// shown afterwards are those ShowJomeiBoxes leaves in the presenter.
void TfrmRaceSearch::grdKaisaibiInfoClick() {
    try {
        presenter_.ShowJomeiBoxes(SelectedRow(), chkChuoOnlyByDate->isChecked(), chkChihoOnlyByDate->isChecked());
        ShowJomei();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "レース検索 - 場名チェック表示", e.what(), "");
    }
}

// The user's own marks are read first; otherwise ShowJomei would put back the older ones the
// presenter still holds.
void TfrmRaceSearch::chkChuoOnlyByDateClick() {
    ReadJomei();
    presenter_.ApplyChuo(SelectedRow(), chkChuoOnlyByDate->isChecked());
    ShowJomei();
}

void TfrmRaceSearch::chkChihoOnlyByDateClick() {
    ReadJomei();
    presenter_.ApplyChiho(SelectedRow(), chkChihoOnlyByDate->isChecked());
    ShowJomei();
}

// Keeps the presenter's search mode and the buttons in step with the visible tab. A search by date
// needs a schedule, a search by conditions does not; the race card button also needs a
// RaceCardProvider.
void TfrmRaceSearch::pagRaceSearchChange() {
    const bool byJoken = pagRaceSearch->currentWidget() == tabByJoken;
    presenter_.ByJoken = byJoken;
    btnAllClear->setVisible(byJoken);
    const bool enabled = byJoken || presenter_.KaisaibiCount > 0;
    btnDenmaShow->setEnabled(enabled && bool(RaceCardProvider));
    btnRaceBrowseShow->setEnabled(enabled);
}

// Reads both pages whichever is in front, then lets ByJoken choose the one to search with.
// Afterwards the presenter's FocusFirstJomei and JokenFocus say which input should get the cursor.
void TfrmRaceSearch::btnDenmaShowClick() {
    ReadJomei();
    ReadJoken();
    presenter_.ByJoken = pagRaceSearch->currentWidget() == tabByJoken;
    presenter_.ShowRaceCard(SelectedRow());
    if (presenter_.FocusFirstJomei) chkJomei[1]->setFocus();
    ShowJokenFocus();
}

// Same steps as for the race card. OpenRaceBrowse is passed as a function and not called here, so
// opening the list window is left to ShowRaceList.
void TfrmRaceSearch::btnRaceBrowseShowClick() {
    ReadJomei();
    ReadJoken();
    presenter_.ByJoken = pagRaceSearch->currentWidget() == tabByJoken;
    presenter_.ShowRaceList(SelectedRow(), OpenRaceBrowse);
    if (presenter_.FocusFirstJomei) chkJomei[1]->setFocus();
    ShowJokenFocus();
}

TCellAlign TfrmRaceSearch::grdKaisaibiInfoGetAlignment(int, int row) {
    return row == 0 ? TCellAlign::Center : TCellAlign::Left;
}

// A double click on a day acts like the race list button, but not on the header row and not while
// that button is disabled.
void TfrmRaceSearch::grdKaisaibiInfoDblClickCell(int, int row) {
    if (row >= 1 && btnRaceBrowseShow->isEnabled()) btnRaceBrowseShowClick();
}

void TfrmRaceSearch::btnCloseClick() {
    Log("「閉じる」ボタン");
    ChildFrame(this)->close();  // the MDI frame with it, else an empty frame stays
}

void TfrmRaceSearch::ReloadSchedule() {
    presenter_.LoadSchedule();
    if (presenter_.KaisaibiCount > 0) ShowSchedule();
}

// The frame is set up at the first showing and not in the constructor, because the form gets its
// QMdiSubWindow parent only when it is added to the MDI area. placed_ keeps later showings from
// moving a window the user has placed.
void TfrmRaceSearch::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // The listed flags replace the default ones, so the frame has a title and a system menu
        // but asks for no minimise or maximise button.
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
        // Opened at its designed size; maximised with the other children it
        // fills the area as they do.
        if (!sub->isMaximized()) sub->resize(kDesignedSize.expandedTo(minimumSizeHint()) + (sub->size() - size()));
        sub->move(0, 0);
    }
}

void TfrmRaceSearch::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

// Stores the settings at most once. closed_ is already set when FormCreate found no schedule; the
// condition page was never filled then, and storing it would overwrite the saved conditions with
// blanks.
void TfrmRaceSearch::FormClose() {
    if (closed_) return;
    closed_ = true;
    if (!gConfig) return;
    gConfig->DateChuoOnly = chkChuoOnlyByDate->isChecked();
    gConfig->DateChihoOnly = chkChihoOnlyByDate->isChecked();
    // Brings the presenter up to date with the page, since plain typing in a field is not passed
    // on by any handler.
    ReadJoken();
    presenter_.JokenPage.Store(*gConfig);
    gConfig->Save();
}

// ---- The condition page ----

QWidget* TfrmRaceSearch::BuildJokenPage() {
    // Only creates the widgets and connects them; entries and values come from ShowJoken. The
    // parts of each range's second half are collected on the way so that SetParts can show or hide
    // them together.
    auto* page = new QWidget(pagRaceSearch);
    page->setObjectName("tabByJoken");
    auto* root = new QVBoxLayout(page);
    root->setSpacing(4);

    // 開催項目
    grpKaisai = new QGroupBox(Q("開催項目"), page);
    grpKaisai->setObjectName("grpKaisai");
    auto* kaisai = new QVBoxLayout(grpKaisai);
    // Adds a new line to the box and returns it. The parent layout owns it from then on.
    auto row = [](QVBoxLayout* into) {
        auto* r = new QHBoxLayout;
        into->addLayout(r);
        return r;
    };
    QHBoxLayout* r = row(kaisai);
    cboJomei = Combo("cboJomei", grpKaisai);
    edtKaiji = NumberEdit("edtKaiji", 2, grpKaisai);
    edtNichiji = NumberEdit("edtNichiji", 2, grpKaisai);
    edtRaceNo1 = NumberEdit("edtRaceNo1", 2, grpKaisai);
    lblRaceNo1 = Label("Ｒ", grpKaisai);
    lblRaceNo1->setObjectName("lblRaceNo1");
    edtRaceNo2 = NumberEdit("edtRaceNo2", 2, grpKaisai);
    QLabel* raceNo2Unit = Label("R", grpKaisai);
    chkRaceNoRange = CheckBox("chkRaceNoRange", "範囲指定", grpKaisai);
    for (QWidget* w : std::initializer_list<QWidget*>{Label("場名：", grpKaisai), cboJomei, Label("第", grpKaisai), edtKaiji,
                                                      Label("回", grpKaisai), edtNichiji, Label("日目", grpKaisai),
                                                      Label("第", grpKaisai), edtRaceNo1, lblRaceNo1, edtRaceNo2,
                                                      raceNo2Unit, chkRaceNoRange})
        r->addWidget(w);
    r->addStretch();
    // The second race number and its unit appear only with the range box ticked. lblRaceNo1 is not
    // among them: it stays visible and changes its text instead.
    raceNoParts_ = {edtRaceNo2, raceNo2Unit};

    r = row(kaisai);
    edtYY1 = NumberEdit("edtYY1", 4, grpKaisai);
    edtMM1 = NumberEdit("edtMM1", 2, grpKaisai);
    edtDD1 = NumberEdit("edtDD1", 2, grpKaisai);
    chkKaisaiYMDRange = CheckBox("chkKaisaiYMDRange", "範囲指定", grpKaisai);
    edtYY2 = NumberEdit("edtYY2", 4, grpKaisai);
    edtMM2 = NumberEdit("edtMM2", 2, grpKaisai);
    edtDD2 = NumberEdit("edtDD2", 2, grpKaisai);
    QLabel* ymdTo = Label("～", grpKaisai);
    QLabel* yy2 = Label("年", grpKaisai);
    QLabel* mm2 = Label("月", grpKaisai);
    QLabel* dd2 = Label("日", grpKaisai);
    for (QWidget* w : std::initializer_list<QWidget*>{Label("日付：", grpKaisai), edtYY1, Label("年", grpKaisai), edtMM1,
                                                      Label("月", grpKaisai), edtDD1, Label("日", grpKaisai),
                                                      chkKaisaiYMDRange, ymdTo, edtYY2, yy2, edtMM2, mm2, edtDD2, dd2})
        r->addWidget(w);
    r->addStretch();
    // Everything from the tilde to the last unit, so that no lone label stays behind when the
    // second date is hidden.
    ymdParts_ = {ymdTo, edtYY2, yy2, edtMM2, mm2, edtDD2, dd2};

    r = row(kaisai);
    edtKyosomei = new QLineEdit(grpKaisai);
    edtKyosomei->setObjectName("edtKyosomei");
    chkKyosomeiKanzenIcchi = CheckBox("chkKyosomeiKanzenIcchi", "完全一致", grpKaisai);
    r->addWidget(Label("競走名：", grpKaisai));
    r->addWidget(edtKyosomei, 1);
    r->addWidget(chkKyosomeiKanzenIcchi);

    r = row(kaisai);
    chkChuoOnlyByJoken = CheckBox("chkChuoOnlyByJoken", "中央開催のみ検索する", grpKaisai);
    chkChihoOnlyByJoken = CheckBox("chkChihoOnlyByJoken", "地方開催のみ検索する", grpKaisai);
    r->addWidget(chkChuoOnlyByJoken);
    r->addWidget(chkChihoOnlyByJoken);
    r->addStretch();
    root->addWidget(grpKaisai);

    auto* lower = new QHBoxLayout;
    root->addLayout(lower, 1);

    // 条件項目
    grpJoken = new QGroupBox(Q("条件項目"), page);
    grpJoken->setObjectName("grpJoken");
    auto* joken = new QGridLayout(grpJoken);
    joken->setVerticalSpacing(3);
    // The next free grid row, shared by listRow and numberRow, which each use it for the caption
    // and the input and then advance it. The order of their calls is thus the order on the page.
    int line = 0;
    // A label passed in takes the place of the caption, for a row whose label must be reachable
    // later; extra goes to the right of the combo.
    auto listRow = [&](const char* caption, QComboBox* combo, QWidget* extra = nullptr, QLabel* label = nullptr) {
        joken->addWidget(label ? label : Label(caption, grpJoken), line, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(combo, 1);
        if (extra) h->addWidget(extra);
        joken->addLayout(h, line++, 1);
    };
    cboGrade = Combo("cboGrade", grpJoken);
    cboJuryo = Combo("cboJuryo", grpJoken);
    cboShubetsu = Combo("cboShubetsu", grpJoken);
    cboJoken = Combo("cboJoken", grpJoken);
    cboKigo = Combo("cboKigo", grpJoken);
    cboTrack = Combo("cboTrack", grpJoken);
    chkTrackDetail = CheckBox("chkTrackDetail", "詳細指定", grpJoken);
    cboBaba = Combo("cboBaba", grpJoken);
    // Kept as a member because it is greyed together with cboBaba.
    lblBaba = Label("馬場状態：", grpJoken);
    lblBaba->setObjectName("lblBaba");
    cboWeather = Combo("cboWeather", grpJoken);
    listRow("グレード：", cboGrade);
    listRow("重量種別：", cboJuryo);
    listRow("競走種別：", cboShubetsu);
    listRow("競走条件：", cboJoken);
    listRow("競走記号：", cboKigo);
    listRow("トラック：", cboTrack, chkTrackDetail);
    // Builds a row with a first value, a range box and a second value, and fills parts with what
    // the range box shows or hides. An empty text for to leaves out the separator, as in the 充足率
    // row, whose units already say 以上 and 未満.
    auto numberRow = [&](const char* caption, QLineEdit* first, const char* unit1, QCheckBox* box, const char* to,
                         QLineEdit* second, const char* unit2, std::vector<QWidget*>& parts) {
        joken->addWidget(Label(caption, grpJoken), line, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(first);
        h->addWidget(Label(unit1, grpJoken));
        h->addWidget(box);
        parts.clear();
        if (to[0] != '\0') parts.push_back(Label(to, grpJoken));
        parts.push_back(second);
        parts.push_back(Label(unit2, grpJoken));
        for (QWidget* w : parts) h->addWidget(w);
        h->addStretch();
        joken->addLayout(h, line++, 1);
    };
    edtKyori1 = NumberEdit("edtKyori1", 4, grpJoken);
    edtKyori2 = NumberEdit("edtKyori2", 4, grpJoken);
    chkKyoriRange = CheckBox("chkKyoriRange", "", grpJoken);
    numberRow("距離：", edtKyori1, "ｍ", chkKyoriRange, "～", edtKyori2, "ｍ", kyoriParts_);
    listRow("", cboBaba, nullptr, lblBaba);
    listRow("天候：", cboWeather);
    edtTosu1 = NumberEdit("edtTosu1", 2, grpJoken);
    edtTosu2 = NumberEdit("edtTosu2", 2, grpJoken);
    chkTosuRange = CheckBox("chkTosuRange", "", grpJoken);
    numberRow("出走頭数：", edtTosu1, "頭", chkTosuRange, "～", edtTosu2, "頭", tosuParts_);
    edtJusokuRitsu1 = NumberEdit("edtJusokuRitsu1", 3, grpJoken);
    edtJusokuRitsu2 = NumberEdit("edtJusokuRitsu2", 3, grpJoken);
    chkJusokuRitsuRange = CheckBox("chkJusokuRitsuRange", "", grpJoken);
    numberRow("充足率：", edtJusokuRitsu1, "%以上", chkJusokuRitsuRange, "", edtJusokuRitsu2, "%未満", jusokuParts_);
    // After the last row, line is the first unused one; it takes the spare height and keeps the
    // rows together at the top.
    joken->setRowStretch(line, 1);
    lower->addWidget(grpJoken, 1);

    // 配当項目
    grpHaito = new QGroupBox(Q("配当項目"), page);
    grpHaito->setObjectName("grpHaito");
    auto* haito = new QGridLayout(grpHaito);
    haito->setVerticalSpacing(3);
    haito->addWidget(Label("範囲指定", grpHaito), 0, 3);
    // The order must match kHaitoRowDefs, because k picks both the box name here and the field
    // name and caption there.
    const char* const boxes[kHaitoRows] = {"chkTanshoRange", "chkFukushoRange", "chkWakurenRange",
                                           "chkUmarenRange", "chkWideRange", "chkUmatanRange",
                                           "chkSanrenpukuRange", "chkSanrentanRange"};
    for (int k = 0; k < kHaitoRows; ++k) {
        const THaitoRow& def = kHaitoRowDefs[static_cast<size_t>(k)];
        const size_t i = static_cast<size_t>(k);
        // The field name with 1 or 2 appended becomes the object name of the lower and upper
        // amount.
        edtHaito1[i] = NumberEdit(std::string(def.Field) + "1", 9, grpHaito);
        edtHaito2[i] = NumberEdit(std::string(def.Field) + "2", 9, grpHaito);
        chkHaitoRange[i] = CheckBox(boxes[k], "", grpHaito);
        haito->addWidget(Label((std::string(def.Name) + "：").c_str(), grpHaito), k + 1, 0);
        haito->addWidget(edtHaito1[i], k + 1, 1);
        haito->addWidget(Label("円", grpHaito), k + 1, 2);
        haito->addWidget(chkHaitoRange[i], k + 1, 3, Qt::AlignCenter);
        QLabel* to = Label("～", grpHaito);
        QLabel* unit = Label("円", grpHaito);
        haito->addWidget(to, k + 1, 4);
        haito->addWidget(edtHaito2[i], k + 1, 5);
        haito->addWidget(unit, k + 1, 6);
        // The unit after the first amount is not included, so it stays visible when the range is
        // off.
        haitoParts_[i] = {to, edtHaito2[i], unit};
    }
    // Row 0 holds the heading and rows 1 to kHaitoRows the bets, so the row after them and the
    // unused column 7 take up the spare space.
    haito->setRowStretch(kHaitoRows + 1, 1);
    haito->setColumnStretch(7, 1);
    lower->addWidget(grpHaito, 1);

    connect(chkKaisaiYMDRange, &QCheckBox::clicked, this, [this] { chkKaisaiYMDRangeClick(); });
    connect(chkRaceNoRange, &QCheckBox::clicked, this, [this] { chkRaceNoRangeClick(); });
    connect(chkTrackDetail, &QCheckBox::clicked, this, [this] { chkTrackDetailClick(); });
    connect(chkKyoriRange, &QCheckBox::clicked, this, [this] { chkKyoriRangeClick(); });
    connect(chkTosuRange, &QCheckBox::clicked, this, [this] { chkTosuRangeClick(); });
    connect(chkJusokuRitsuRange, &QCheckBox::clicked, this, [this] { chkJusokuRitsuRangeClick(); });
    for (int k = 0; k < kHaitoRows; ++k)
        connect(chkHaitoRange[static_cast<size_t>(k)], &QCheckBox::clicked, this, [this, k] { ApplyHaitoRange(k); });
    connect(chkChuoOnlyByJoken, &QCheckBox::clicked, this, [this] { chkChuoOnlyByJokenClick(); });
    connect(chkChihoOnlyByJoken, &QCheckBox::clicked, this, [this] { chkChihoOnlyByJokenClick(); });
    // Unlike clicked, this signal also fires when code changes the index; ShowList blocks it for
    // that reason.
    connect(cboTrack, &QComboBox::currentIndexChanged, this, [this] { cboTrackChange(); });
    // Disabled until ShowJoken applies the presenter's BabaEnabled.
    cboBaba->setEnabled(false);
    lblBaba->setEnabled(false);
    return page;
}

// Copies the whole condition page into the presenter, hidden second values included; the range
// flags go along with them. Its tables mirror those in ShowJoken: an input added to one and not
// the other would be lost or reset at the next click.
void TfrmRaceSearch::ReadJoken() {
    TRaceSearchJokenPage& p = presenter_.JokenPage;
    TRaceSearchJoken& in = p.Input;
    const std::pair<std::string*, QLineEdit*> texts[] = {
        {&in.Kaiji, edtKaiji},         {&in.Nichiji, edtNichiji}, {&in.RaceNo1, edtRaceNo1},
        {&in.RaceNo2, edtRaceNo2},     {&in.YY1, edtYY1},         {&in.MM1, edtMM1},
        {&in.DD1, edtDD1},             {&in.YY2, edtYY2},         {&in.MM2, edtMM2},
        {&in.DD2, edtDD2},             {&in.Kyosomei, edtKyosomei}, {&in.Kyori1, edtKyori1},
        {&in.Kyori2, edtKyori2},       {&in.Tosu1, edtTosu1},     {&in.Tosu2, edtTosu2},
        {&in.JusokuRitsu1, edtJusokuRitsu1}, {&in.JusokuRitsu2, edtJusokuRitsu2}};
    for (const auto& [field, edit] : texts) *field = Text(edit);
    for (size_t k = 0; k < kHaitoRows; ++k) {
        in.Haito1[k] = Text(edtHaito1[k]);
        in.Haito2[k] = Text(edtHaito2[k]);
        in.HaitoRange[k] = chkHaitoRange[k]->isChecked();
    }
    in.RaceNoRange = chkRaceNoRange->isChecked();
    in.YMDRange = chkKaisaiYMDRange->isChecked();
    in.KyosomeiKanzenIcchi = chkKyosomeiKanzenIcchi->isChecked();
    in.ChuoOnly = chkChuoOnlyByJoken->isChecked();
    in.ChihoOnly = chkChihoOnlyByJoken->isChecked();
    in.TrackDetail = chkTrackDetail->isChecked();
    in.KyoriRange = chkKyoriRange->isChecked();
    in.TosuRange = chkTosuRange->isChecked();
    in.JusokuRitsuRange = chkJusokuRitsuRange->isChecked();
    const std::pair<TJokenList*, QComboBox*> lists[] = {
        {&p.Jomei, cboJomei}, {&p.Grade, cboGrade}, {&p.Juryo, cboJuryo},
        {&p.Shubetsu, cboShubetsu}, {&p.Joken, cboJoken}, {&p.Kigo, cboKigo},
        {&p.Track, cboTrack}, {&p.Baba, cboBaba}, {&p.Weather, cboWeather}};
    // Passes on the position only; the entries themselves belong to the presenter. A combo without
    // a selection gives -1.
    for (const auto& [list, combo] : lists) list->Select(combo->currentIndex());
}

// Writes the presenter's conditions to the page, the reverse of ReadJoken. Call ReadJoken before
// changing the presenter, or what the user typed since is replaced here.
void TfrmRaceSearch::ShowJoken() {
    const TRaceSearchJokenPage& p = presenter_.JokenPage;
    const TRaceSearchJoken& in = p.Input;
    const std::pair<const std::string*, QLineEdit*> texts[] = {
        {&in.Kaiji, edtKaiji},         {&in.Nichiji, edtNichiji}, {&in.RaceNo1, edtRaceNo1},
        {&in.RaceNo2, edtRaceNo2},     {&in.YY1, edtYY1},         {&in.MM1, edtMM1},
        {&in.DD1, edtDD1},             {&in.YY2, edtYY2},         {&in.MM2, edtMM2},
        {&in.DD2, edtDD2},             {&in.Kyosomei, edtKyosomei}, {&in.Kyori1, edtKyori1},
        {&in.Kyori2, edtKyori2},       {&in.Tosu1, edtTosu1},     {&in.Tosu2, edtTosu2},
        {&in.JusokuRitsu1, edtJusokuRitsu1}, {&in.JusokuRitsu2, edtJusokuRitsu2}};
    for (const auto& [field, edit] : texts) SetText(edit, *field);
    for (size_t k = 0; k < kHaitoRows; ++k) {
        SetText(edtHaito1[k], in.Haito1[k]);
        SetText(edtHaito2[k], in.Haito2[k]);
        chkHaitoRange[k]->setChecked(in.HaitoRange[k]);
    }
    chkRaceNoRange->setChecked(in.RaceNoRange);
    chkKaisaiYMDRange->setChecked(in.YMDRange);
    chkKyosomeiKanzenIcchi->setChecked(in.KyosomeiKanzenIcchi);
    chkChuoOnlyByJoken->setChecked(in.ChuoOnly);
    chkChihoOnlyByJoken->setChecked(in.ChihoOnly);
    chkTrackDetail->setChecked(in.TrackDetail);
    chkKyoriRange->setChecked(in.KyoriRange);
    chkTosuRange->setChecked(in.TosuRange);
    chkJusokuRitsuRange->setChecked(in.JusokuRitsuRange);
    const std::pair<const TJokenList*, QComboBox*> lists[] = {
        {&p.Jomei, cboJomei}, {&p.Grade, cboGrade}, {&p.Juryo, cboJuryo},
        {&p.Shubetsu, cboShubetsu}, {&p.Joken, cboJoken}, {&p.Kigo, cboKigo},
        {&p.Track, cboTrack}, {&p.Baba, cboBaba}, {&p.Weather, cboWeather}};
    for (const auto& [list, combo] : lists) ShowList(combo, *list);
    // Combo and label are enabled together, following the state the presenter holds.
    cboBaba->setEnabled(p.BabaEnabled);
    lblBaba->setEnabled(p.BabaEnabled);
    // setChecked above does not emit clicked, so the second halves of the ranges must be shown or
    // hidden explicitly.
    ApplyRanges();
}

// Calls the click handlers directly, each of which derives visibility from its box alone, so
// repeating them does no harm.
void TfrmRaceSearch::ApplyRanges() {
    chkKaisaiYMDRangeClick();
    chkRaceNoRangeClick();
    chkKyoriRangeClick();
    chkTosuRangeClick();
    chkJusokuRitsuRangeClick();
    for (int k = 0; k < kHaitoRows; ++k) ApplyHaitoRange(k);
}

// Hides the second date without emptying it; ticking the box again brings the old digits back.
void TfrmRaceSearch::chkKaisaiYMDRangeClick() { SetParts(ymdParts_, chkKaisaiYMDRange->isChecked()); }

// With the range on, the first unit becomes Ｒ～ and so leads over to the second number; the other
// ranges have a separate label or none for this.
void TfrmRaceSearch::chkRaceNoRangeClick() {
    SetParts(raceNoParts_, chkRaceNoRange->isChecked());
    lblRaceNo1->setText(Q(chkRaceNoRange->isChecked() ? "Ｒ～" : "Ｒ"));
}

void TfrmRaceSearch::chkKyoriRangeClick() { SetParts(kyoriParts_, chkKyoriRange->isChecked()); }

void TfrmRaceSearch::chkTosuRangeClick() { SetParts(tosuParts_, chkTosuRange->isChecked()); }

void TfrmRaceSearch::chkJusokuRitsuRangeClick() { SetParts(jusokuParts_, chkJusokuRitsuRange->isChecked()); }

// at throws for a row outside the table; the callers pass 0 to kHaitoRows - 1.
void TfrmRaceSearch::ApplyHaitoRange(int row) {
    const size_t k = static_cast<size_t>(row);
    SetParts(haitoParts_.at(k), chkHaitoRange.at(k)->isChecked());
}

// Read, let the presenter act, show: the read keeps the other inputs, and the show brings in any
// list or value the presenter changed. The three handlers below follow the same order.
void TfrmRaceSearch::chkTrackDetailClick() {
    ReadJoken();
    presenter_.JokenPage.TrackDetailClick();
    ShowJoken();
}

// Runs when the track selection changes on the page. ShowJoken may refill this very combo, and the
// blocker in ShowList keeps that from calling this handler again.
void TfrmRaceSearch::cboTrackChange() {
    ReadJoken();
    presenter_.JokenPage.TrackChange();
    ShowJoken();
}

void TfrmRaceSearch::chkChuoOnlyByJokenClick() {
    ReadJoken();
    presenter_.JokenPage.ChuoOnlyClick();
    ShowJoken();
}

void TfrmRaceSearch::chkChihoOnlyByJokenClick() {
    ReadJoken();
    presenter_.JokenPage.ChihoOnlyClick();
    ShowJoken();
}

// When AllClear returns false, the page is left untouched.
void TfrmRaceSearch::btnAllClearClick() {
    ReadJoken();
    if (presenter_.JokenPage.AllClear()) ShowJoken();
}

// JokenFocus holds an object name, empty when no field is to be focused. A name that matches no
// child has no effect.
void TfrmRaceSearch::ShowJokenFocus() {
    if (presenter_.JokenFocus.empty()) return;
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(presenter_.JokenFocus.c_str()))) w->setFocus();
}
