/*
 * Builds the import window shared by the JRA and NAR sides and connects it to the import engine. A
 * policy object supplies the captions and decides which choices are shown. User input is read from
 * the controls into plain structures and handed to the engine, which reports back through the
 * display methods near the end. The controls must therefore exist before the engine is created.
 * Notices for the rest of the program go through the main window's hooks and are dropped when
 * there is no main window.
 */
#include "import/FormLinkImport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "app/jString.h"
#include "import/LinkWindowHooks.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

namespace {

// Indexed by the button ids 0 to 2 and also by the TShoriKubun value in SetShoriKubun, so the
// order here, the ids and the enum have to agree.
const char* const kShoriKubunCaptions[3] = {"通常 （差分データ）", "個別設定 （メンテナンス）", "セットアップ （年次指定）"};
// Control name suffix and caption, by TKobetsuKind.
struct TKobetsuControl {
    // Appended to chkKobetsu, edtKobetsuDate and edtKobetsuTime to form object names such as
    // edtKobetsuDateRACE, by which FocusControl can find a control.
    const char* Suffix;
    const char* Caption;
};
const TKobetsuControl kKobetsu[KobetsuKindCount] = {
    {"RACE", "レース情報"}, {"DIFF", "蓄積情報"}, {"BLOD", "血統情報"}, {"SLOP", "坂路調教"}, {"RCOV", "蓄積系補てん情報"}};

// Texts are held as CP932 bytes outside the controls, so literals and engine texts pass through
// here on their way to Qt. QStringToCp932 is the way back.
QString Q(const std::string& cp932) { return Cp932ToQString(cp932); }

// Returns the widget it was given, so that creating, naming and storing fit in one expression. The
// names matter at run time because FocusControl searches by them.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The edit's text without the separators of its mask.
std::string Digits(const QLineEdit* edit) {
    // Qt already leaves out the blanks of an input mask. So 2024/05/01 becomes 20240501, 09:30:00
    // becomes 093000, an unfilled edit gives an empty string and a partly filled one a shorter
    // string.
    QString t = edit->text();
    t.remove(QLatin1Char('/'));
    t.remove(QLatin1Char(':'));
    t.remove(QLatin1Char(' '));
    return QStringToCp932(t);
}

// The main window's hooks, only while the main window exists.
TLinkWindowHooks* MainHooks() { return FindMainForm() ? &LinkWindowHooks() : nullptr; }

}  // namespace

// Without an owner the main window becomes the parent and will delete this one with its other
// children. Qt::Window keeps it a separate top-level window even so.
TfrmLinkImport::TfrmLinkImport(QWidget* owner, const TLinkImportPolicy& policy)
    : QWidget(owner ? owner : FindMainForm(), Qt::Window), policy_(policy) {
    setObjectName(QString::fromLatin1(policy.FormName));
    setWindowTitle(Q(policy.Caption));
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    // The engine receives this window as its display, and the display methods use the controls
    // without null checks, so BuildControls has to come first.
    engine_ = std::make_unique<TJVImport>(this, policy);
    // The engine gets a native window handle only if the policy asks for one and a main window
    // exists; otherwise it gets 0.
    QWidget* main = policy.ParentWindowVersion ? FindMainForm() : nullptr;
    engine_->Create(main ? static_cast<std::intptr_t>(main->winId()) : 0);
    if (!engine_->SetupOffered()) {
        // The control cannot set up: the mode is not offered at all.
        grpShoriKubunItems->removeButton(rdoShoriKubun[2]);
        delete rdoShoriKubun[2];
        // With the button of id 2 gone, ShoriKubun can no longer return Setup. Code that uses this
        // array entry must expect null.
        rdoShoriKubun[2] = nullptr;
        rgrShoriKubun->setFixedHeight(96);
    }
    // Comes last because it reads the mode buttons, which may just have been reduced to two.
    ShowInitialState();
}

// engine_ is a member and so is destroyed before the QWidget base deletes the child controls; the
// engine never outlives the controls it shows its progress in.
TfrmLinkImport::~TfrmLinkImport() = default;

// Runs once, from the constructor. Choices the policy does not offer are created and then hidden,
// so the methods that read the controls need no null checks for them.
void TfrmLinkImport::BuildControls() {
    resize(560, 470);
    auto* root = new QVBoxLayout(this);

    pagJVImport = Named(new QTabWidget(this), "pagJVImport");
    tabLog = Named(new QWidget, "tabLog");
    tabSettei = Named(new QWidget, "tabSettei");
    pagJVImport->addTab(tabLog, Q("処理ログ"));
    pagJVImport->addTab(tabSettei, Q("対象データ設定"));
    root->addWidget(pagJVImport, 1);

    auto* logLayout = new QVBoxLayout(tabLog);
    memLog = Named(new QPlainTextEdit(tabLog), "memLog");
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logLayout->addWidget(memLog);

    // Mode page.
    auto* settei = new QVBoxLayout(tabSettei);
    auto* modeRow = new QHBoxLayout;
    rgrShoriKubun = Named(new QGroupBox(Q("処理区分"), tabSettei), "rgrShoriKubun");
    auto* modeLayout = new QVBoxLayout(rgrShoriKubun);
    grpShoriKubunItems = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        rdoShoriKubun[i] = new QRadioButton(Q(kShoriKubunCaptions[i]), rgrShoriKubun);
        rdoShoriKubun[i]->setObjectName(QStringLiteral("rdoShoriKubun%1").arg(i));
        // The id is what ShoriKubun gets back from checkedId and turns into the mode.
        grpShoriKubunItems->addButton(rdoShoriKubun[i], i);
        modeLayout->addWidget(rdoShoriKubun[i]);
    }
    // idClicked is sent for clicks by the user and not for setChecked, so code that selects a mode
    // itself has to call SetShoriKubun afterwards.
    connect(grpShoriKubunItems, &QButtonGroup::idClicked, this, [this](int) { rgrShoriKubunClick(); });
    modeRow->addWidget(rgrShoriKubun);
    auto* modeSide = new QVBoxLayout;
    txtShoriKubun = Named(new QLabel(tabSettei), "txtShoriKubun");
    chkOptionSetup = Named(new QCheckBox(Q("セットアップ・モード"), tabSettei), "chkOptionSetup");
    modeSide->addWidget(txtShoriKubun);
    modeSide->addWidget(chkOptionSetup);
    modeSide->addStretch();
    modeRow->addLayout(modeSide, 1);
    settei->addLayout(modeRow);

    grpSabun = Named(new QGroupBox(Q("取得対象データ"), tabSettei), "grpSabun");
    auto* sabunLayout = new QVBoxLayout(grpSabun);
    sabunLayout->addWidget(new QLabel(Q("最新処理以降に提供された差分データを対象とします。"), grpSabun));
    settei->addWidget(grpSabun);

    grpKobetsuSettei = Named(new QGroupBox(Q("取得対象データ・開始日時 個別設定"), tabSettei), "grpKobetsuSettei");
    auto* kobetsuLayout = new QGridLayout(grpKobetsuSettei);
    for (int i = 0; i < KobetsuKindCount; ++i) {
        const TKobetsuControl& k = kKobetsu[i];
        chkKobetsu[i] = new QCheckBox(Q(k.Caption), grpKobetsuSettei);
        chkKobetsu[i]->setObjectName(QStringLiteral("chkKobetsu") + QLatin1String(k.Suffix));
        chkKobetsu[i]->setChecked(i != static_cast<int>(TKobetsuKind::RCOV));
        edtKobetsuDate[i] = new QLineEdit(grpKobetsuSettei);
        edtKobetsuDate[i]->setObjectName(QStringLiteral("edtKobetsuDate") + QLatin1String(k.Suffix));
        // In a Qt mask 0 allows a digit without requiring one, so incomplete dates and times can
        // be entered and reach the engine.
        edtKobetsuDate[i]->setInputMask(QStringLiteral("0000/00/00;_"));
        edtKobetsuTime[i] = new QLineEdit(grpKobetsuSettei);
        edtKobetsuTime[i]->setObjectName(QStringLiteral("edtKobetsuTime") + QLatin1String(k.Suffix));
        edtKobetsuTime[i]->setInputMask(QStringLiteral("00:00:00;_"));
        kobetsuLayout->addWidget(chkKobetsu[i], i, 0);
        kobetsuLayout->addWidget(edtKobetsuDate[i], i, 1);
        kobetsuLayout->addWidget(edtKobetsuTime[i], i, 2);
    }
    // Kinds the service does not offer have no row.
    for (int i = 0; i < KobetsuKindCount; ++i) {
        // A kind counts as offered when some slot of the policy names it. An explicit hide lasts
        // when the group is shown later, so switching modes does not bring the row back.
        bool offered = false;
        for (const TKobetsuSlot& k : policy_.Kobetsu) offered = offered || static_cast<int>(k.Kind) == i;
        for (QWidget* w : {static_cast<QWidget*>(chkKobetsu[i]), static_cast<QWidget*>(edtKobetsuDate[i]),
                           static_cast<QWidget*>(edtKobetsuTime[i])})
            w->setVisible(offered);
    }
    settei->addWidget(grpKobetsuSettei);

    grpSetup = Named(new QGroupBox(Q("取得対象データ"), tabSettei), "grpSetup");
    auto* setupLayout = new QGridLayout(grpSetup);
    chkSetupRACE = Named(new QCheckBox(Q("レース情報"), grpSetup), "chkSetupRACE");
    chkSetupDIFF = Named(new QCheckBox(Q("蓄積情報"), grpSetup), "chkSetupDIFF");
    chkSetupBLOD = Named(new QCheckBox(Q("血統情報"), grpSetup), "chkSetupBLOD");
    chkSetupSLOP = Named(new QCheckBox(Q("坂路調教"), grpSetup), "chkSetupSLOP");
    for (QCheckBox* c : {chkSetupRACE, chkSetupDIFF, chkSetupBLOD, chkSetupSLOP}) c->setChecked(true);
    edtSetupFromYY = Named(new QLineEdit(grpSetup), "edtSetupFromYY");
    edtSetupFromYY->setMaxLength(4);
    edtSetupFromMM = Named(new QLineEdit(grpSetup), "edtSetupFromMM");
    edtSetupFromMM->setMaxLength(2);
    // Relies on the order of policy_.Setup: race, stored, pedigree, then slope data. With two
    // entries both of these boxes are hidden, with three only the slope box. A hidden box keeps
    // its tick, and SetupInput still reports it.
    chkSetupBLOD->setVisible(policy_.Setup.size() > 2);
    chkSetupSLOP->setVisible(policy_.Setup.size() > 3);
    setupLayout->addWidget(chkSetupRACE, 0, 0);
    setupLayout->addWidget(chkSetupDIFF, 0, 1);
    setupLayout->addWidget(chkSetupBLOD, 1, 0);
    setupLayout->addWidget(chkSetupSLOP, 1, 1);
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(new QLabel(Q("開始年月"), grpSetup));
    fromRow->addWidget(edtSetupFromYY);
    fromRow->addWidget(new QLabel(Q("年"), grpSetup));
    fromRow->addWidget(edtSetupFromMM);
    fromRow->addWidget(new QLabel(Q("月"), grpSetup));
    fromRow->addStretch();
    setupLayout->addLayout(fromRow, 2, 0, 1, 2);
    settei->addWidget(grpSetup);
    settei->addStretch();

    // Progress.
    auto* progress = new QGridLayout;
    barDL = Named(new QProgressBar(this), "barDL");
    barRead = Named(new QProgressBar(this), "barRead");
    for (QProgressBar* b : {barDL, barRead}) {
        b->setRange(0, 1);
        b->setValue(0);
    }
    txtTotalReadCount = Named(new QLabel(this), "txtTotalReadCount");
    txtReadingCount = Named(new QLabel(this), "txtReadingCount");
    for (QLabel* l : {txtTotalReadCount, txtReadingCount}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(80);
    }
    progress->addWidget(new QLabel(Q("ダウンロード"), this), 0, 0);
    progress->addWidget(barDL, 0, 1);
    progress->addWidget(new QLabel(Q("読込済件数"), this), 0, 2);
    progress->addWidget(txtTotalReadCount, 0, 3);
    progress->addWidget(new QLabel(Q("読込"), this), 1, 0);
    progress->addWidget(barRead, 1, 1);
    progress->addWidget(new QLabel(Q("処理中件数"), this), 1, 2);
    progress->addWidget(txtReadingCount, 1, 3);
    root->addLayout(progress);

    auto* buttons = new QHBoxLayout;
    btnExecDownload = Named(new QPushButton(Q("ダウンロード実行"), this), "btnExecDownload");
    btnStop = Named(new QPushButton(Q("中止"), this), "btnStop");
    btnClose = Named(new QPushButton(Q("閉じる"), this), "btnClose");
    buttons->addStretch();
    buttons->addWidget(btnExecDownload);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    connect(btnExecDownload, &QPushButton::clicked, this, &TfrmLinkImport::btnExecDownloadClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmLinkImport::btnStopClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmLinkImport::btnCloseClick);

    staBar = Named(new QStatusBar(this), "staBar");
    staBar->setSizeGripEnabled(false);
    // StatusText and SetStatusText check for panels 0 to 2, so a change in the number of panels
    // has to be made there too. The last panel takes the remaining width.
    for (int i = 0; i < 3; ++i) {
        staPanels[i] = new QLabel(staBar);
        staPanels[i]->setObjectName(QStringLiteral("staPanel%1").arg(i));
        staBar->addWidget(staPanels[i], i == 2 ? 1 : 0);
    }
    root->addWidget(staBar);
}

void TfrmLinkImport::ShowInitialState() {
    ShowFromTimes();
    memLog->clear();
    edtSetupFromYY->setText(QString::fromLatin1(policy_.SetupDefaultYear));
    edtSetupFromMM->setText(QStringLiteral("1"));
    rdoShoriKubun[0]->setChecked(true);
    // Needed because setChecked above does not trigger the click handler; without it the groups of
    // all modes would stay visible at the start.
    SetShoriKubun();
    pagJVImport->setCurrentIndex(0);
}

void TfrmLinkImport::closeEvent(QCloseEvent* event) {
    // Closing only hides: the window serves the other windows while hidden.
    event->ignore();
    hide();
}

// ---- Handlers ----

void TfrmLinkImport::btnExecDownloadClick() {
    try {
        std::string focus;
        // Both sets of input are read whatever the mode, and the first argument tells the engine
        // which mode is chosen. The engine may put the name of a control into focus; an empty name
        // leaves the focus where it is.
        engine_->ExecDownload(ShoriKubun(), KobetsuInput(), SetupInput(), &focus);
        FocusControl(focus);
    } catch (const std::exception& e) {
        // What would reach the main window's exception handler.
        UiServices().Beep();
        // The exception ends here because Qt does not support one leaving a slot. Without a log
        // object the beep is the only sign of the failure.
        if (gErrorLog) gErrorLog->Add(e.what());
    }
}

void TfrmLinkImport::btnStopClick() { engine_->RequestStop(); }

// Hides the window as closeEvent does, but also logs that the button was used.
void TfrmLinkImport::btnCloseClick() {
    if (gErrorLog) gErrorLog->AddTagged(policy_.Caption, "「閉じる」ボタン");
    hide();
}

void TfrmLinkImport::rgrShoriKubunClick() { SetShoriKubun(); }

// ---- Mode page ----

TShoriKubun TfrmLinkImport::ShoriKubun() const {
    // checkedId gives -1 when no button is checked, and that falls through to Sabun just like id
    // 0.
    int id = grpShoriKubunItems->checkedId();
    return id == 1 ? TShoriKubun::Kobetsu : id == 2 ? TShoriKubun::Setup : TShoriKubun::Sabun;
}

// Shows the group of the chosen mode and hides the other two. It changes only the display and can
// be called again at no cost.
void TfrmLinkImport::SetShoriKubun() {
    const int item = static_cast<int>(ShoriKubun());
    txtShoriKubun->setText(Q(kShoriKubunCaptions[item]));
    grpSabun->setVisible(item == 0);
    grpKobetsuSettei->setVisible(item == 1);
    grpSetup->setVisible(item == 2);
    chkOptionSetup->setVisible(item == 1 && policy_.OptionSetupOffered);
    // Clears the tick together with hiding the box, so that KobetsuInput cannot report an option
    // the user no longer sees. A tick set in mode 1 is therefore gone after a visit to another
    // mode.
    if (item != 1 || !policy_.OptionSetupOffered) chkOptionSetup->setChecked(false);
}

// Splits a stored time of 14 digits into the two edits: 20240501093000 shows as 2024/05/01 and
// 09:30:00. Digits takes the separators out again when the input is read.
void TfrmLinkImport::ShowFromTimes() {
    for (const TKobetsuSlot& k : policy_.Kobetsu) {
        const size_t i = static_cast<size_t>(k.Kind);
        std::string s;
        // The two services keep their start times apart, so the policy picks the getter. Without a
        // configuration s stays empty.
        if (gConfig) s = policy_.Nar ? gConfig->GetFromTimeNV(k.Spec) : gConfig->GetFromTime(k.Spec);
        edtKobetsuDate[i]->setText(Q(JCopy(s, 1, 4) + "/" + JCopy(s, 5, 2) + "/" + JCopy(s, 7, 2)));
        edtKobetsuTime[i]->setText(Q(JCopy(s, 9, 2) + ":" + JCopy(s, 11, 2) + ":" + JCopy(s, 13, 2)));
    }
}

// Reads the rows of all kinds, hidden ones included. ShowFromTimes fills only the offered kinds,
// so a hidden row normally comes with its initial tick and an empty date and time.
TKobetsuInput TfrmLinkImport::KobetsuInput() const {
    TKobetsuInput in;
    for (int i = 0; i < KobetsuKindCount; ++i) {
        auto& item = in.Items[static_cast<size_t>(i)];
        item.Checked = chkKobetsu[i]->isChecked();
        item.Date = Digits(edtKobetsuDate[i]);
        item.Time = Digits(edtKobetsuTime[i]);
    }
    in.OptionSetup = chkOptionSetup->isChecked();
    return in;
}

// Year and month are passed as typed, without padding or checks: the initial month arrives as "1",
// not "01".
TSetupInput TfrmLinkImport::SetupInput() const {
    TSetupInput in;
    in.Year = QStringToCp932(edtSetupFromYY->text());
    in.Month = QStringToCp932(edtSetupFromMM->text());
    in.Race = chkSetupRACE->isChecked();
    in.Diff = chkSetupDIFF->isChecked();
    in.Blod = chkSetupBLOD->isChecked();
    in.Slop = chkSetupSLOP->isChecked();
    return in;
}

void TfrmLinkImport::FocusControl(const std::string& name) {
    if (name.empty()) return;
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(name.c_str()))) {
        // The page has to come to the front first, or the focus would go to a control the user
        // cannot see. Names that match no control are ignored.
        if (tabSettei->isAncestorOf(w)) pagJVImport->setCurrentWidget(tabSettei);
        w->setFocus(Qt::OtherFocusReason);
    }
}

// Unlike the two methods below it takes nothing from the controls, so there is no control to send
// the focus to.
int TfrmLinkImport::SetSabunPara() { return engine_->SetSabunPara(); }

// Hands the current rows to the engine, moves the focus to the control the engine names, if it
// names one, and returns the engine's result unchanged.
int TfrmLinkImport::SetKobetsuPara() {
    std::string focus;
    int r = engine_->SetKobetsuPara(KobetsuInput(), &focus);
    FocusControl(focus);
    return r;
}

int TfrmLinkImport::SetSetupPara() {
    std::string focus;
    int r = engine_->SetSetupPara(SetupInput(), &focus);
    FocusControl(focus);
    return r;
}

int TfrmLinkImport::ImportSokuhoData() { return engine_->ImportSokuhoData(); }

// ---- Services ----

std::string TfrmLinkImport::GetVersionText() { return engine_->GetVersionText(); }
std::string TfrmLinkImport::GetVersion() { return engine_->GetVersion(); }
std::string TfrmLinkImport::GetErrorText(int code) { return engine_->GetErrorText(code); }

int TfrmLinkImport::MakeFukuImage(const std::string& fuku) { return engine_->MakeFukuImage(fuku); }
std::string TfrmLinkImport::GetSavePath() { return engine_->GetSavePath(); }

// The last two parameters are references passed straight through, so whatever the engine writes to
// them lands in the caller's strings.
int TfrmLinkImport::GetCourseImage(const std::string& jyoCd, uint16_t kyori, TDateTime date, uint16_t trackCd,
                               std::string& picturePath, std::string& explanation) {
    return engine_->GetCourseImage(jyoCd, kyori, date, trackCd, picturePath, explanation);
}


int TfrmLinkImport::RequestSokuhoOdds(const std::string& jyoCd, uint8_t raceNum, TDateTime date) {
    return engine_->RequestSokuhoOdds(jyoCd, raceNum, date);
}
int TfrmLinkImport::RequestSokuhoInfo(TDateTime date) { return engine_->RequestSokuhoInfo(date); }
int TfrmLinkImport::GetSokuhoRace(TDateTime date) { return engine_->GetSokuhoRace(date); }
int TfrmLinkImport::GetSokuhoBataiju(TDateTime date) { return engine_->GetSokuhoBataiju(date); }
int TfrmLinkImport::GetSokuhoKaisai(TDateTime date) { return engine_->GetSokuhoKaisai(date); }

// Returns the whole log as CP932 text, its lines separated by line feeds.
std::string TfrmLinkImport::LogText() const { return QStringToCp932(memLog->toPlainText()); }

std::string TfrmLinkImport::StatusText(int panel) const {
    // A panel outside 0 to 2 reads as empty text, matching SetStatusText, which ignores such a
    // panel.
    if (panel < 0 || panel > 2) return {};
    return QStringToCp932(staPanels[panel]->text());
}

// ---- What the engine shows ----

void TfrmLinkImport::LogLine(const std::string& text) { memLog->appendPlainText(Q(text)); }

namespace {
void SetBar(QProgressBar* bar, int maximum, int position) {
    // A maximum of 0 would turn the bar into a busy indicator.
    bar->setRange(0, maximum > 0 ? maximum : 1);
    // QProgressBar ignores a value outside its range, so the position is clamped to keep the bar
    // moving. With a maximum of 50, position 70 shows as 50 and -3 as 0; with a maximum of 0 the
    // bar stands empty at 0 of 1.
    bar->setValue(maximum > 0 ? std::min(std::max(position, 0), maximum) : 0);
}
}  // namespace

void TfrmLinkImport::SetDownloadBar(int maximum, int position) { SetBar(barDL, maximum, position); }
void TfrmLinkImport::SetReadBar(int maximum, int position) { SetBar(barRead, maximum, position); }
void TfrmLinkImport::SetTotalReadCount(const std::string& text) { txtTotalReadCount->setText(Q(text)); }
void TfrmLinkImport::SetReadingCount(const std::string& text) { txtReadingCount->setText(Q(text)); }

void TfrmLinkImport::SetStatusText(int panel, const std::string& text) {
    if (panel >= 0 && panel <= 2) staPanels[panel]->setText(Q(text));
}

// Paints at once, where update() would wait for the return to the event loop.
void TfrmLinkImport::Repaint() { repaint(); }
// Index 0 is the log page because BuildControls adds it first.
void TfrmLinkImport::ShowLogPage() { pagJVImport->setCurrentIndex(0); }

// Blocks a second start and the close button during a run. The stop button is left enabled on
// purpose of use: it is how the user reaches RequestStop while the engine works.
void TfrmLinkImport::SetRunning(bool running) {
    btnExecDownload->setEnabled(!running);
    btnClose->setEnabled(!running);
}

// Returns the hook's answer, or false if there is no main window or the hook is not set, so a
// caller cannot tell these cases apart.
bool TfrmLinkImport::PauseRaceCardTimer() {
    TLinkWindowHooks* hooks = MainHooks();
    return hooks && hooks->PauseRaceCardTimer ? hooks->PauseRaceCardTimer() : false;
}

void TfrmLinkImport::ResumeRaceCardTimer() {
    TLinkWindowHooks* hooks = MainHooks();
    if (hooks && hooks->ResumeRaceCardTimer) hooks->ResumeRaceCardTimer();
}

// The hooks are looked up afresh on each call, since the main window may have gone in the
// meantime. With no window or no hook the notice is silently dropped.
void TfrmLinkImport::BroadcastConfigChange() {
    TLinkWindowHooks* hooks = MainHooks();
    if (hooks && hooks->BroadcastConfigChange) hooks->BroadcastConfigChange();
}

void TfrmLinkImport::BroadcastDataImport() {
    TLinkWindowHooks* hooks = MainHooks();
    if (hooks && hooks->BroadcastDataImport) hooks->BroadcastDataImport();
}
