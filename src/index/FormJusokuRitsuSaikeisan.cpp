/*
 * Connects a small progress window to its logic object: button clicks go to logic_, which reports
 * back through the callbacks put into its View. Those callbacks capture this window, so they are
 * set in the constructor and cleared in the destructor. close() ends in done(), which refuses
 * while logic_ is running, so View.Close takes effect only once Running() is false.
 */
#include "index/FormJusokuRitsuSaikeisan.h"

#include <QLabel>
#include <algorithm>
#include <QProgressBar>
#include <QPushButton>

#include "app/FormModal.h"
#include "platform/TextQt.h"

namespace {

template <class W>
W* Named(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    return w;
}

}  // namespace

TfrmJusokuRitsuSaikeisan::TfrmJusokuRitsuSaikeisan(QWidget* owner) : QDialog(owner ? owner : FindMainForm()) {
    setObjectName(QStringLiteral("frmJusokuRitsuSaikeisan"));
    setWindowTitle(Cp932ToQString(TJusokuRitsuSaikeisan::Caption));
    setFixedSize(400, 150);
    lblCaption = Named(new QLabel(Cp932ToQString("処理状況："), this), "lblCaption", 16, 16, 80, 20);
    lblMessage =
        Named(new QLabel(Cp932ToQString("全ての指数の充足率を再計算します。"), this), "lblMessage", 96, 16, 292, 20);
    prbBar = Named(new QProgressBar(this), "prbBar", 16, 50, 368, 18);
    prbBar->setTextVisible(false);
    prbBar->setRange(0, 1);
    prbBar->setValue(0);
    btnExecute = Named(new QPushButton(Cp932ToQString("実行"), this), "btnExecute", 64, 100, 96, 28);
    btnCancel = Named(new QPushButton(Cp932ToQString("キャンセル"), this), "btnCancel", 168, 100, 96, 28);
    btnClose = Named(new QPushButton(Cp932ToQString("閉じる"), this), "btnClose", 272, 100, 96, 28);

    TJusokuRitsuSaikeisanView& v = logic_.View;
    v.SetMessage = [this](const std::string& text) { lblMessage->setText(Cp932ToQString(text)); };
    // A maximum of 0 would give the range 0 to 0, which QProgressBar shows as a busy indicator, so
    // 1 is the least.
    v.SetProgressMax = [this](int max) { prbBar->setMaximum(max > 0 ? max : 1); };
    // QProgressBar ignores values outside its range; clamping shows position 12 of 10 as a full
    // bar instead.
    v.SetProgress = [this](int position) { prbBar->setValue(std::min(position, prbBar->maximum())); };
    v.SetRunning = [this](bool running) {
        btnExecute->setEnabled(!running);
        btnClose->setEnabled(!running);
    };
    v.Close = [this] { close(); };

    connect(btnExecute, &QPushButton::clicked, this, [this] { btnExecuteClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

// logic_ is destroyed after this body, when the window must no longer be called, so its callbacks
// are emptied first.
TfrmJusokuRitsuSaikeisan::~TfrmJusokuRitsuSaikeisan() { logic_.View = TJusokuRitsuSaikeisanView{}; }

void TfrmJusokuRitsuSaikeisan::btnExecuteClick() { logic_.btnExecuteClick(); }

void TfrmJusokuRitsuSaikeisan::btnCancelClick() { logic_.btnCancelClick(); }

void TfrmJusokuRitsuSaikeisan::btnCloseClick() {
    logic_.btnCloseClick();
    close();
}

TMsgResult TfrmJusokuRitsuSaikeisan::ShowModal() { return ModalResultOf(exec()); }

void TfrmJusokuRitsuSaikeisan::done(int result) {
    if (logic_.Running()) return;
    QDialog::done(result);
}

void TfrmJusokuRitsuSaikeisan::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, parentWidget());
}
