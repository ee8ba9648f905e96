/*
 * Builds the download dialog in code and binds it to the logic object it owns. Clicks and choices
 * go straight to the logic, which changes its own state and calls back; SyncState and SyncProgress
 * then copy that state into the widgets, so the widgets hold no state of their own that counts.
 * The logic also asks through callbacks for the two period dialogs. Closing passes through done,
 * which refuses while a start is running.
 */
#include "index/FormDownload.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "app/FormModal.h"
#include "index/FormKakoDataInput.h"
#include "index/FormKakoDataSelect.h"
#include "platform/TextQt.h"

namespace {

// Hands the same pointer back with its own type, so a widget can be created, named, placed and
// assigned in one expression. The parent given at creation owns it.
template <class W>
W* Named(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    return w;
}

QLabel* NewLabel(QWidget* p, const char* name, const char* text, int x, int y, int w) {
    return Named(new QLabel(Cp932ToQString(text), p), name, x, y, w, 20);
}

QPushButton* NewButton(QWidget* p, const char* name, const char* text, int x, int y) {
    return Named(new QPushButton(Cp932ToQString(text), p), name, x, y, 100, 28);
}

// Rebuilds the list without sending signals, since clear and addItem change the current index on
// the way. An index outside the list, such as 3 with three items, becomes -1, which shows no
// selection.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items, int index) {
    QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& item : items) combo->addItem(Cp932ToQString(item));
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

}  // namespace

TfrmDownload::TfrmDownload(QWidget* owner, TDownloadSteps* steps) : TfrmDownload(owner, false, steps) {}

// Both public forms of the dialog end here; jv is only passed on to the logic. Without an owner
// the main form becomes the parent.
TfrmDownload::TfrmDownload(QWidget* owner, bool jv, TDownloadSteps* steps)
    : QDialog(owner ? owner : FindMainForm()), logic_(std::make_unique<TDownloadSisu>(jv, steps)) {
    setObjectName(QString::fromLatin1(logic_->FormName.c_str()));
    setWindowTitle(Cp932ToQString("指数データのダウンロード"));
    setFixedSize(480, 470);
    lblSisuCode = NewLabel(this, "lblSisuCode", "取得対象指数", 12, 12, 110);
    cboSisuCode = Named(new QComboBox(this), "cboSisuCode", 124, 10, 344, 24);
    lblShoriKubun = NewLabel(this, "lblShoriKubun", "取得対象データ", 12, 44, 110);
    cboShoriKubun = Named(new QComboBox(this), "cboShoriKubun", 124, 42, 344, 24);
    chkGetSisuAll = Named(new QCheckBox(Cp932ToQString("購入している指数を全て取得する"), this), "chkGetSisuAll",
                          12, 74, 456, 22);
    chkGetBachu = Named(new QCheckBox(Cp932ToQString("馬柱ファイルを取得する(Corvane!指数のみ)"), this),
                        "chkGetBachu", 12, 98, 456, 22);
    Label4 = NewLabel(this, "Label4", "翌日の出馬表は開催日前日の20時からダウンロードできます。", 12, 124, 456);
    memLog = Named(new QPlainTextEdit(this), "memLog", 12, 150, 456, 200);
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label1 = NewLabel(this, "Label1", "読込処理", 12, 360, 80);
    prbReadProgress = Named(new QProgressBar(this), "prbReadProgress", 96, 360, 372, 20);
    prbReadProgress->setTextVisible(false);
    Label3 = NewLabel(this, "Label3", "読込済件数", 12, 388, 80);
    txtPostCount = NewLabel(this, "txtPostCount", "0", 96, 388, 100);
    txtPostCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The three buttons are 100 wide with gaps of 8: they start at 152, 260 and 368 and end at
    // 468, the right edge of the fields above.
    btnStart = NewButton(this, "btnStart", "インポート実行", 152, 430);
    btnCancel = NewButton(this, "btnCancel", "キャンセル", 260, 430);
    btnClose = NewButton(this, "btnClose", "閉じる", 368, 430);

    TDownloadSisu& l = *logic_;
    // From here on the logic can reach the widgets, so the callbacks are set only after all of
    // them exist.
    l.StateChanged = [this] { SyncState(); };
    l.ProgressChanged = [this] { SyncProgress(); };
    l.LineAdded = [this](const std::string& line) {
        memLog->appendPlainText(Cp932ToQString(line));
        memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
    };
    // Returning false tells the logic that no period was chosen, either because Setup failed or
    // because the user did not confirm. In that case choice is left untouched.
    l.SelectKakoPeriod = [this](const std::string& firstMonth, const std::string& code, TKakoChoice& choice) {
        TfrmKakoDataSelect dlg(this);
        dlg.FirstMonth = firstMonth;
        dlg.SisuCode = code;
        if (!dlg.Setup() || dlg.ShowModal() != TMsgResult::OK) return false;
        choice = dlg.Choice;
        return true;
    };
    l.InputKakoStart = [this](const std::string& firstMonth, const std::string& code, std::string& fromTime) {
        TfrmKakoDataInput dlg(this);
        dlg.FirstMonth = firstMonth;
        dlg.SisuCode = code;
        if (dlg.ShowModal() != TMsgResult::OK) return false;
        fromTime = dlg.FromTime;
        return true;
    };

    // activated is sent only for a choice by the user, not when SyncState sets the index, so a
    // refresh does not come back to the logic as a new choice.
    connect(cboSisuCode, qOverload<int>(&QComboBox::activated), this, [this](int i) { logic_->cboSisuCodeChange(i); });
    connect(cboShoriKubun, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { logic_->cboShoriKubunChange(i); });
    // clicked, unlike toggled, is not sent by setChecked, so these handlers see only the user's
    // own clicks.
    connect(chkGetSisuAll, &QCheckBox::clicked, this, [this](bool on) { logic_->SetGetSisuAll(on); });
    connect(chkGetBachu, &QCheckBox::clicked, this, [this](bool on) { logic_->SetGetBachu(on); });
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // Shows the state the logic was created with, as StateChanged was not yet connected at that
    // time.
    SyncState();
}

TfrmDownload::~TfrmDownload() {
    // The logic's callbacks reach into the widgets: none may run from here on.
    logic_->StateChanged = nullptr;
    logic_->ProgressChanged = nullptr;
    logic_->LineAdded = nullptr;
}

// Copies the complete state each time instead of single changes, so the logic need not say what
// changed. A new state field that should be visible needs its line here.
void TfrmDownload::SyncState() {
    const TDownloadSisu& l = *logic_;
    FillCombo(cboSisuCode, l.SisuCombo.Items, l.SisuCombo.ItemIndex);
    FillCombo(cboShoriKubun, l.KindItems, l.KindIndex);
    {
        QSignalBlocker a(chkGetSisuAll), b(chkGetBachu);
        chkGetSisuAll->setChecked(l.GetSisuAll);
        chkGetBachu->setChecked(l.GetBachu);
    }
    lblSisuCode->setEnabled(l.SisuEnabled);
    cboSisuCode->setEnabled(l.SisuEnabled);
    lblShoriKubun->setEnabled(l.KindEnabled);
    cboShoriKubun->setEnabled(l.KindEnabled);
    chkGetBachu->setEnabled(l.BachuEnabled);
    btnStart->setEnabled(l.StartEnabled);
    btnClose->setEnabled(l.CloseEnabled);
}

void TfrmDownload::SyncProgress() {
    const TDownloadSisu& l = *logic_;
    // The maximum goes first because QProgressBar ignores a value outside its range: with an old
    // maximum of 100, a position of 300 out of 500 would be lost.
    prbReadProgress->setMaximum(l.ProgressMax);
    prbReadProgress->setValue(l.ProgressPosition);
    txtPostCount->setText(Cp932ToQString(l.PostCountText));
}

void TfrmDownload::SetupDownload(const std::string& sisuCode, uint8_t autoFlag) {
    logic_->SetupDownload(sisuCode, autoFlag);
    setWindowTitle(Cp932ToQString("指数データのダウンロード"));
}

void TfrmDownload::btnStartClick() { logic_->btnStartClick(); }

int32_t TfrmDownload::GetDownloadResult() const { return logic_->GetDownloadResult(); }

void TfrmDownload::btnCancelClick() { logic_->btnCancelClick(); }

// close leads through QDialog's reject to done, so the button follows the same rules as the Esc
// key and the title bar.
void TfrmDownload::btnCloseClick() { close(); }

TMsgResult TfrmDownload::ShowModal() { return ModalResultOf(exec()); }

void TfrmDownload::done(int result) {
    // A start pumps events below this call: the dialog must outlive it.
    if (logic_->Running()) return;
    // Called before the base class ends the dialog, and only once the close is certain to go
    // through.
    logic_->FormClose();
    QDialog::done(result);
}

void TfrmDownload::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Comes after the base handler, which may place the dialog itself, so that this position is
    // the one that remains.
    CenterWindow(this, parentWidget());
}
