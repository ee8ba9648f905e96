/*
 * Lets the user choose a backup folder and copies the databases there while a bar shows the
 * progress. The folder lives in gConfig->BackUpDir and is saved as soon as it changes, whether
 * typed or picked. Starting asks for confirmation, takes the busy guard, locks the buttons and
 * checks the target before BackUp.Run does the copying and reports each step through a callback.
 */
#include "app/FormBackUp.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/ClassConfig.h"
#include "app/FormGetDirectory.h"
#include "app/FormModal.h"
#include "app/UnitBusyGuard.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

namespace {

// Returns the widget with its own type, so creating, naming and assigning fit in one expression.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The buttons share one row and size. Starting at 10, 150 and 290 with a width of 120, they stand
// 20 pixels apart and end 10 pixels from the right edge of the 420-pixel window.
QPushButton* NewButton(QWidget* parent, const char* name, const char* caption, int x) {
    auto* b = Named(new QPushButton(Cp932ToQString(caption), parent), name);
    b->setGeometry(x, 104, 120, 25);
    return b;
}

}  // namespace

// Without an owner the main form becomes the parent, which showEvent then uses for centring.
TfrmBackUp::TfrmBackUp(QWidget* owner) : QDialog(owner ? owner : FindMainForm()) {
    setObjectName(QStringLiteral("frmBackUp"));
    setWindowTitle(Cp932ToQString("データベースのバックアップ"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(420, 140);

    lblBackUpDir = Named(new QLabel(Cp932ToQString("バックアップ先："), this), "lblBackUpDir");
    lblBackUpDir->setGeometry(10, 14, 100, 18);
    edtBackUpDir = Named(new QLineEdit(this), "edtBackUpDir");
    edtBackUpDir->setGeometry(110, 12, 270, 21);
    btnRef = Named(new QPushButton(QStringLiteral("..."), this), "btnRef");
    btnRef->setGeometry(384, 12, 26, 21);
    lblProgress = Named(new QLabel(Cp932ToQString("処理状況："), this), "lblProgress");
    lblProgress->setGeometry(10, 52, 100, 18);
    prbProgress = Named(new QProgressBar(this), "prbProgress");
    prbProgress->setGeometry(110, 50, 300, 20);
    prbProgress->setTextVisible(false);
    btnStart = NewButton(this, "btnStart", "バックアップ開始", 10);
    btnCancel = NewButton(this, "btnCancel", "キャンセル", 150);
    btnClose = NewButton(this, "btnClose", "閉じる", 290);
    timProgressKanri = Named(new QTimer(this), "timProgressKanri");
    timProgressKanri->setInterval(3000);

    connect(edtBackUpDir, &QLineEdit::editingFinished, this, [this] { edtBackUpDirExit(); });
    connect(btnRef, &QPushButton::clicked, this, [this] { btnRefClick(); });
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(timProgressKanri, &QTimer::timeout, this, [this] { timProgressKanriTimer(); });

    // The sizes are loaded into BackUp before it is asked for the bar's range.
    GetDbFileSizes();
    prbProgress->setRange(0, BackUp.BarMax());
    prbProgress->setValue(0);
    if (gConfig) edtBackUpDir->setText(Cp932ToQString(gConfig->BackUpDir));
}

TfrmBackUp::~TfrmBackUp() = default;

void TfrmBackUp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
}

void TfrmBackUp::GetDbFileSizes() {
    if (gConfig) BackUp.GetDbFileSizes(gConfig->DbDir);
}

void TfrmBackUp::ShowCopyProgress(int n) { prbProgress->setValue(BackUp.ProgressAfter(n)); }

void TfrmBackUp::timProgressKanriTimer() { UiServices().ProcessMessages(); }

void TfrmBackUp::edtBackUpDirExit() {
    std::string text = BackUpDirOfText(QStringToCp932(edtBackUpDir->text()));
    // Written back so that the box shows the folder in the form that is stored.
    edtBackUpDir->setText(Cp932ToQString(text));
    // Leaving the box unchanged does not write the settings again.
    if (gConfig && text != gConfig->BackUpDir) {
        gConfig->BackUpDir = text;
        gConfig->Save();
    }
}

void TfrmBackUp::btnRefClick() {
    TfrmGetDirectory picker(this);
    if (picker.Execute("バックアップ先ディレクトリ", QStringToCp932(edtBackUpDir->text()), "") != TMsgResult::OK)
        return;
    std::string folder = picker.GetPath();
    edtBackUpDir->setText(Cp932ToQString(folder));
    // setText does not emit editingFinished, so the picked folder has to be stored here.
    if (gConfig) {
        gConfig->BackUpDir = folder;
        gConfig->Save();
    }
}

void TfrmBackUp::btnStartClick() {
    if (UiServices().MessageBox("バックアップ処理を開始します。\r\nこの処理には数十分要することがあります。\r\n\r\nよろしいですか？",
                                "QVVALMOR", TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    // What was typed counts even when the box was not left first.
    edtBackUpDirExit();
    // Held until the function returns. Being declared before restore, it is released last, after
    // the controls are usable again. If it cannot be taken, nothing has been disabled yet and the
    // click simply ends.
    TBusyGuard busy(BusyWork::BackUpDB);
    if (!busy.Held()) return;
    // btnCancel is left enabled, as it is needed during the run.
    btnStart->setEnabled(false);
    btnClose->setEnabled(false);
    UiServices().SetBusyCursor(true);
    // Cleared so that a cancel from an earlier run does not carry over into this one.
    BackUp.Canceled = false;
    // Its destructor undoes the busy state on each way out from here: a refused target, a finished
    // or cancelled run, or an exception.
    struct TRestore {
        TfrmBackUp* f;
        ~TRestore() {
            f->BackUp.Canceled = false;
            f->timProgressKanri->stop();
            f->prbProgress->setValue(0);
            UiServices().SetBusyCursor(false);
            f->btnStart->setEnabled(true);
            f->btnClose->setEnabled(true);
        }
    } restore{this};
    const std::string folder = QStringToCp932(edtBackUpDir->text());
    // A non-zero result ends the run before the timer starts or anything is copied.
    if (CheckBackUpTarget(folder) != 0) return;
    timProgressKanri->start();
    BackUp.Run(gConfig ? gConfig->DbDir : std::string(), folder, gConfig ? gConfig->IniFileName() : std::string(),
               [this](int n) {
                   // kAllCopied is a marker and not a step number, so it fills the bar directly
                   // instead of going through ProgressAfter. The bar returns to 0 when restore is
                   // destroyed.
                   if (n == TBackUp::kAllCopied) {
                       timProgressKanri->stop();
                       prbProgress->setValue(prbProgress->maximum());
                   } else {
                       ShowCopyProgress(n);
                   }
               });
}
