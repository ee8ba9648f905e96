#include "screens/FormRaceSearch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "screens/FormRaceBrowse.h"

namespace {

const char* const kCaption = "レース検索";
const QSize kDesignedSize(640, 470);

QString Q(const std::string& s) { return Cp932ToQString(s); }

void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(kCaption, text);
}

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

}  // namespace

TfrmRaceSearch::TfrmRaceSearch(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmRaceSearch"));
    setWindowTitle(Q(kCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setMaximumSize(kDesignedSize);

    auto* root = new QVBoxLayout(this);
    pagRaceSearch = new QTabWidget(this);
    pagRaceSearch->setObjectName("pagRaceSearch");
    tabByDate = new QWidget(pagRaceSearch);
    tabByDate->setObjectName("tabByDate");
    pagRaceSearch->addTab(tabByDate, Q("開催日指定"));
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
    c.BeginUpdate();
    c.SetColCount(3);
    c.SetRowCount(2);
    c.SetFixedRows(1);
    c.SetFixedCols(0);
    const char* const headers[] = {"開催日", "競馬場", "重賞"};
    const int widths[] = {110, 300, 185};
    for (int i = 0; i < 3; ++i) {
        c.Cell(i, 0).SetText(headers[i]);
        c.Cell(i, 0).Align = TCellAlign::Center;
        c.SetColWidth(i, widths[i]);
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
    for (int n = 1; n <= TRaceSearchPresenter::kJomeiBoxes; ++n) {
        const std::string name = "chkJomei" + std::to_string(n);
        chkJomei[n] = CheckBox(name.c_str(), "", grpJomeiCheck);
        jomei->addWidget(chkJomei[n], (n - 1) / 7, (n - 1) % 7);
    }
    page->addWidget(grpJomeiCheck);

    auto* bottom = new QHBoxLayout;
    btnDenmaShow = Button("btnDenmaShow", "出馬表", this);
    btnRaceBrowseShow = Button("btnRaceBrowseShow", "レース一覧", this);
    btnClose = Button("btnClose", "閉じる", this);
    bottom->addStretch();
    bottom->addWidget(btnDenmaShow);
    bottom->addWidget(btnRaceBrowseShow);
    bottom->addWidget(btnClose);
    root->addLayout(bottom);

    connect(btnDenmaShow, &QPushButton::clicked, this, [this] { btnDenmaShowClick(); });
    connect(btnRaceBrowseShow, &QPushButton::clicked, this, [this] { btnRaceBrowseShowClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(pagRaceSearch, &QTabWidget::currentChanged, this, [this] { pagRaceSearchChange(); });
    connect(chkChuoOnlyByDate, &QCheckBox::clicked, this, [this] { chkChuoOnlyByDateClick(); });
    connect(chkChihoOnlyByDate, &QCheckBox::clicked, this, [this] { chkChihoOnlyByDateClick(); });
    grdKaisaibiInfo->OnSelectCell = [this](int, int) { grdKaisaibiInfoClick(); };
    grdKaisaibiInfo->OnDblClickCell = [this](int col, int row) { grdKaisaibiInfoDblClickCell(col, row); };

    FormCreate();
}

TfrmRaceSearch::~TfrmRaceSearch() = default;

void TfrmRaceSearch::FormCreate() {
    Log("起動");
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
    pagRaceSearchChange();
    grdKaisaibiInfoClick();
    opened_ = true;
}

void TfrmRaceSearch::ShowSchedule() {
    try {
        const auto rows = presenter_.ScheduleRows();
        TGridCells& c = grdKaisaibiInfo->Cells();
        c.BeginUpdate();
        c.SetRowCount(1 + std::max<int>(1, static_cast<int>(rows.size())));
        for (int r = 1; r < c.RowCount(); ++r) c.ClearRow(r);
        for (size_t r = 0; r < rows.size(); ++r)
            for (int col = 0; col < 3; ++col) {
                TRichCell& cell = c.Cell(col, static_cast<int>(r) + 1);
                cell.SetText(rows[r][static_cast<size_t>(col)]);
                cell.Align = TCellAlign::Left;  // only the header row is centred
            }
        c.EndUpdate();
        if (SelectedRow() < 0) grdKaisaibiInfo->selectRow(1);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "レース検索 - 開催日ページ表示", e.what(), "");
    }
}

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

void TfrmRaceSearch::ReadJomei() {
    for (int n = 1; n <= TRaceSearchPresenter::kJomeiBoxes; ++n)
        presenter_.Jomei[n].Checked = chkJomei[n]->isChecked();
}

void TfrmRaceSearch::grdKaisaibiInfoClick() {
    try {
        presenter_.ShowJomeiBoxes(SelectedRow(), chkChuoOnlyByDate->isChecked(), chkChihoOnlyByDate->isChecked());
        ShowJomei();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "レース検索 - 場名チェック表示", e.what(), "");
    }
}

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

void TfrmRaceSearch::pagRaceSearchChange() {
    btnDenmaShow->setEnabled(presenter_.KaisaibiCount > 0 && bool(RaceCardProvider));
    btnRaceBrowseShow->setEnabled(presenter_.KaisaibiCount > 0);
}

void TfrmRaceSearch::btnDenmaShowClick() {
    ReadJomei();
    presenter_.ShowRaceCard(SelectedRow());
    if (presenter_.FocusFirstJomei) chkJomei[1]->setFocus();
}

void TfrmRaceSearch::btnRaceBrowseShowClick() {
    ReadJomei();
    presenter_.ShowRaceList(SelectedRow(), OpenRaceBrowse);
    if (presenter_.FocusFirstJomei) chkJomei[1]->setFocus();
}

void TfrmRaceSearch::grdKaisaibiInfoDblClickCell(int, int row) {
    if (row >= 1 && btnRaceBrowseShow->isEnabled()) btnRaceBrowseShowClick();
}

void TfrmRaceSearch::btnCloseClick() {
    Log("「閉じる」ボタン");
    close();
}

void TfrmRaceSearch::ReloadSchedule() {
    presenter_.LoadSchedule();
    if (presenter_.KaisaibiCount > 0) ShowSchedule();
}

void TfrmRaceSearch::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
        sub->setMaximumSize(kDesignedSize + (sub->size() - size()));
        sub->move(0, 0);
    }
}

void TfrmRaceSearch::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmRaceSearch::FormClose() {
    if (closed_) return;
    closed_ = true;
    if (!gConfig) return;
    gConfig->DateChuoOnly = chkChuoOnlyByDate->isChecked();
    gConfig->DateChihoOnly = chkChihoOnlyByDate->isChecked();
    gConfig->Save();
}
