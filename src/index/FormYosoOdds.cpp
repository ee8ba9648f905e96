/*
 * Shows an odds import that TYosoOdds carries out. Clicks go straight to the logic, and the logic
 * answers through the callbacks in its View, which write to the log, the status bar, the progress
 * bar and the buttons. The source given to the constructor is all that separates the JRA window
 * from the NAR one. While the logic reports a run, done refuses to end the dialog, and the
 * destructor detaches the callbacks before the widgets go.
 */
#include "index/FormYosoOdds.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>

#include "app/FormAlarmDialog.h"
#include "app/FormModal.h"
#include "platform/TextQt.h"

namespace {

// Returns the widget with its own type, so that creation, naming and placing fit into one
// assignment.
template <class W>
W* Named(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    return w;
}

}  // namespace

TfrmYosoOdds::TfrmYosoOdds(QWidget* owner) : TfrmYosoOdds(owner, TOddsSource::JRA) {}

TfrmYosoOdds::TfrmYosoOdds(QWidget* owner, TOddsSource source)
    // Owned by the main window, so that it stays above it.
    : QDialog(owner ? owner : FindMainForm()), logic_(std::make_unique<TYosoOdds>(source)) {
    // Name and caption come from the logic, so the same constructor serves both sources.
    setObjectName(QString::fromLatin1(logic_->FormName().c_str()));
    setWindowTitle(Cp932ToQString(logic_->Caption()));
    setFixedSize(440, 380);

    Label1 = Named(new QLabel(Cp932ToQString("読込処理"), this), "Label1", 12, 8, 200, 20);
    memLog = Named(new QPlainTextEdit(this), "memLog", 12, 30, 416, 210);
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    prbReadProgress = Named(new QProgressBar(this), "prbReadProgress", 12, 248, 416, 18);
    prbReadProgress->setRange(0, 100);
    prbReadProgress->setTextVisible(false);
    Label3 = Named(new QLabel(Cp932ToQString("読込済件数"), this), "Label3", 12, 274, 90, 22);
    txtPostCount = Named(new QLabel(QStringLiteral("0"), this), "txtPostCount", 104, 274, 100, 22);
    txtPostCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtPostCount->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    btnStart = Named(new QPushButton(Cp932ToQString("インポート実行"), this), "btnStart", 100, 310, 104, 28);
    btnClose = Named(new QPushButton(Cp932ToQString("閉じる"), this), "btnClose", 212, 310, 104, 28);
    btnCancel = Named(new QPushButton(Cp932ToQString("キャンセル"), this), "btnCancel", 324, 310, 104, 28);
    Button1 = Named(new QPushButton(QStringLiteral("Button1"), this), "Button1", 12, 310, 80, 28);
    Button1->hide();

    stbStatusBar = Named(new QStatusBar(this), "stbStatusBar", 0, 354, 440, 26);
    stbStatusBar->setSizeGripEnabled(false);
    // Stretch 2, 1, 1: the first panel, which SetStatus writes to, gets about half of the width.
    for (int i = 0; i < 3; ++i) {
        stbPanels[i] = new QLabel(this);
        stbStatusBar->addWidget(stbPanels[i], i == 0 ? 2 : 1);
    }

    AlarmDialog = new TfrmAlarmDialog(this);
    // The global pointer now names this window's alarm dialog; the destructor takes it back.
    frmAlarmDialog = AlarmDialog;

    TYosoOddsView& v = logic_->View;
    v.AddLine = [this](const std::string& line) {
        memLog->appendPlainText(Cp932ToQString(line));
        // Scrolls to the end after each line, so that the newest one is in view.
        memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
    };
    v.SetStatus = [this](const std::string& text) { stbPanels[0]->setText(Cp932ToQString(text)); };
    v.SetProgress = [this](int position) { prbReadProgress->setValue(position); };
    v.SetPostCount = [this](const std::string& count) { txtPostCount->setText(Cp932ToQString(count)); };
    // btnCancel is left enabled, since it has to be usable during a run.
    v.SetRunning = [this](bool running) {
        btnStart->setEnabled(!running);
        btnClose->setEnabled(!running);
    };
    v.ShowNotice = [this](const std::string& caption, const std::string& message) {
        AlarmDialog->SetMessage(caption, message, "", "OK");
        AlarmDialog->ShowModal();
    };

    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TfrmYosoOdds::~TfrmYosoOdds() {
    // The logic's callbacks reach into the widgets: none may run from here on.
    logic_->View = TYosoOddsView{};
    // Another window may have put its own alarm dialog there meanwhile; that one must stay.
    if (frmAlarmDialog == AlarmDialog) frmAlarmDialog = nullptr;
}

void TfrmYosoOdds::btnStartClick() { logic_->btnStartClick(); }

void TfrmYosoOdds::btnCancelClick() { logic_->btnCancelClick(); }

// close() ends in done by way of reject, so it has no effect while the logic still reports a run.
void TfrmYosoOdds::btnCloseClick() {
    logic_->btnCloseClick();
    close();
}

void TfrmYosoOdds::Button1Click() { logic_->Button1Click(); }

TMsgResult TfrmYosoOdds::ShowModal() { return ModalResultOf(exec()); }

void TfrmYosoOdds::done(int result) {
    // Escape and the title bar's close button come through here as well, so this one test covers
    // every usual way of ending the dialog.
    if (logic_->Running()) return;
    QDialog::done(result);
}

void TfrmYosoOdds::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, parentWidget());
}
