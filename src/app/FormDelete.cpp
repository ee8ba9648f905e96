/*
 * Collects a date range and two ticks, checks them and hands them to a TRecordDeleter, which
 * reports its progress back to the bar through two callbacks. The constructor fills the controls
 * from gConfig and creates the deleter when dmdQV exists. The execute button takes the busy guard,
 * then runs CheckInput, which stores the dates in the deleter, and only on 0 ExecDelete. The
 * cancel button just raises a flag in the deleter. The controls go back to gConfig when the close
 * button is pressed.
 */
#include "app/FormDelete.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/FormModal.h"
#include "app/RightEditQt.h"
#include "app/UnitBusyGuard.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

namespace {

const char* const kCaption = "レコード削除";

// Returns the pointer in its own type, so a widget is created, named and stored in one expression.
// The names are not just labels: CheckInput finds the box to focus by them.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel* NewLabel(QWidget* parent, const char* text, int x, int y, int width) {
    auto* l = new QLabel(Cp932ToQString(text), parent);
    l->setGeometry(x, y, width, 18);
    return l;
}

std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }

}  // namespace

TfrmDelete::TfrmDelete(QWidget* owner) : QDialog(owner ? owner : FindMainForm()) {
    setObjectName(QStringLiteral("frmDelete"));
    setWindowTitle(Cp932ToQString(kCaption));
    setFixedSize(400, 190);

    lblRange = NewLabel(this, "日付範囲：", 10, 14, 70);
    struct TBox {
        // A reference to the member pointer, so that the loop below sets the dialog's own edtYY1
        // to edtDD2. The members have no value when the table is built; Edit must be assigned
        // before it is read.
        TRightEdit*& Edit;
        const char* Name;
        const char* Unit;
        int MaxLength;
    };
    const TBox boxes[] = {{edtYY1, "edtYY1", "年", 4}, {edtMM1, "edtMM1", "月", 2}, {edtDD1, "edtDD1", "日", 2},
                          {edtYY2, "edtYY2", "年", 4}, {edtMM2, "edtMM2", "月", 2}, {edtDD2, "edtDD2", "日", 2}};
    // Runs along the row: a year box takes 36 + 16 = 52, the others 22 + 16 = 38, and the range
    // sign 16. The boxes thus start at 80, 132, 170, then 224, 276 and 314.
    int x = 80;
    for (int i = 0; i < 6; ++i) {
        const TBox& b = boxes[i];
        if (i == 3) {
            NewLabel(this, "～", x, 14, 14);
            x += 16;
        }
        b.Edit = Named(new TRightEdit(this), b.Name);
        b.Edit->setMaxLength(b.MaxLength);
        int width = b.MaxLength == 4 ? 36 : 22;
        b.Edit->setGeometry(x, 12, width, 21);
        // Sends the box's events through eventFilter below before the box sees them.
        b.Edit->installEventFilter(this);
        NewLabel(this, b.Unit, x + width + 1, 14, 14);
        x += width + 16;
    }

    grpTarget = Named(new QGroupBox(Cp932ToQString("削除対象"), this), "grpTarget");
    grpTarget->setGeometry(10, 42, 380, 46);
    chkRace = Named(new QCheckBox(Cp932ToQString("出馬表・成績"), grpTarget), "chkRace");
    chkRace->setGeometry(12, 18, 150, 20);
    chkHanro = Named(new QCheckBox(Cp932ToQString("坂路調教"), grpTarget), "chkHanro");
    chkHanro->setGeometry(180, 18, 150, 20);

    lblProgress = NewLabel(this, "処理状況：", 10, 104, 70);
    prbBar = Named(new QProgressBar(this), "prbBar");
    prbBar->setGeometry(80, 102, 310, 20);
    prbBar->setTextVisible(false);

    btnExecute = Named(new QPushButton(Cp932ToQString("実行"), this), "btnExecute");
    btnExecute->setGeometry(10, 150, 120, 25);
    btnCancel = Named(new QPushButton(Cp932ToQString("キャンセル"), this), "btnCancel");
    btnCancel->setGeometry(140, 150, 120, 25);
    btnClose = Named(new QPushButton(Cp932ToQString("閉じる"), this), "btnClose");
    btnClose->setGeometry(270, 150, 120, 25);
    connect(btnExecute, &QPushButton::clicked, this, [this] { btnExecuteClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // Without settings the ticks stay off and the boxes empty.
    if (gConfig) {
        chkRace->setChecked(gConfig->DeleteRace);
        chkHanro->setChecked(gConfig->DeleteHanro);
        edtYY1->setText(Cp932ToQString(gConfig->DeleteYY1));
        edtMM1->setText(Cp932ToQString(gConfig->DeleteMM1));
        edtDD1->setText(Cp932ToQString(gConfig->DeleteDD1));
        edtYY2->setText(Cp932ToQString(gConfig->DeleteYY2));
        edtMM2->setText(Cp932ToQString(gConfig->DeleteMM2));
        edtDD2->setText(Cp932ToQString(gConfig->DeleteDD2));
    }
    // Without the data module Deleter stays null, and the methods that use it test for that.
    if (dmdQV) {
        Deleter = std::make_unique<TRecordDeleter>(dmdQV->conRace, dmdQV->conRacese, dmdQV->conTrain);
        // The callbacks hold this dialog and its bar. Deleter is a member, so it is destroyed
        // before the QDialog base deletes the bar.
        Deleter->SetBarMax = [this](int n) {
            prbBar->setRange(0, n);
            prbBar->setValue(0);
        };
        Deleter->SetBarPos = [this](int n) { prbBar->setValue(n); };
    }
}

TfrmDelete::~TfrmDelete() = default;

void TfrmDelete::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
}

bool TfrmDelete::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Compares with the ASCII digits only, so a full-width digit counts as another character
        // and is dropped.
        const bool digit = text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
        // Arrows have an empty text and backspace a control character, so neither is printable and
        // both go on to the box.
        const bool printable = !text.isEmpty() && text.at(0).isPrint();
        // Editing keys (backspace, arrows, tab) pass; any other character is dropped.
        if (printable && !digit) return true;
    }
    return QDialog::eventFilter(watched, event);
}

TDeleteInput TfrmDelete::Input() const {
    TDeleteInput in;
    in.Race = chkRace->isChecked();
    in.Hanro = chkHanro->isChecked();
    in.YY1 = Text(edtYY1);
    in.MM1 = Text(edtMM1);
    in.DD1 = Text(edtDD1);
    in.YY2 = Text(edtYY2);
    in.MM2 = Text(edtMM2);
    in.DD2 = Text(edtDD2);
    return in;
}

int TfrmDelete::CheckInput() {
    std::string focus;
    TDateTime start, end;
    // On a non-zero result focus holds the object name of a box or tick; on 0 the start and end
    // dates are used.
    int result = CheckDeleteInput(Input(), focus, start, end);
    if (result != 0) {
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(focus.c_str()))) w->setFocus();
        return result;
    }
    // The dates reach the deleter only through here, so CheckInput has to succeed before
    // ExecDelete is called.
    if (Deleter) {
        Deleter->StartDate = start;
        Deleter->EndDate = end;
    }
    return 0;
}

void TfrmDelete::ExecDelete() {
    if (Deleter) Deleter->ExecDelete(chkRace->isChecked(), chkHanro->isChecked());
}

void TfrmDelete::btnCancelClick() {
    // Nothing is stopped here directly: the flag is for the deleter to read. This button is left
    // enabled while the other two are disabled.
    if (Deleter) Deleter->Canceled = true;
}

void TfrmDelete::btnExecuteClick() {
    if (gErrorLog) gErrorLog->AddTagged(kCaption, "「実行」ボタン");
    TBusyGuard busy(BusyWork::DeleteRecord);
    // Leaves before any button or the cursor is changed, so there is nothing to restore when the
    // guard is not held. When held, the guard lives to the end of this handler.
    if (!busy.Held()) return;
    btnExecute->setEnabled(false);
    btnClose->setEnabled(false);
    UiServices().SetBusyCursor(true);
    // A standard exception is logged and ends here, so the cursor and both buttons are restored
    // below after a failure too.
    try {
        if (CheckInput() == 0) ExecDelete();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, kCaption, e.what(), "");
    }
    UiServices().SetBusyCursor(false);
    btnExecute->setEnabled(true);
    btnClose->setEnabled(true);
}

void TfrmDelete::btnCloseClick() {
    if (gErrorLog) gErrorLog->AddTagged(kCaption, "「閉じる」ボタン");
    if (gConfig) {
        // The boxes are saved as typed, with no check of the dates, and come back the same way in
        // the constructor.
        gConfig->DeleteRace = chkRace->isChecked();
        gConfig->DeleteHanro = chkHanro->isChecked();
        gConfig->DeleteYY1 = Text(edtYY1);
        gConfig->DeleteMM1 = Text(edtMM1);
        gConfig->DeleteDD1 = Text(edtDD1);
        gConfig->DeleteYY2 = Text(edtYY2);
        gConfig->DeleteMM2 = Text(edtMM2);
        gConfig->DeleteDD2 = Text(edtDD2);
        gConfig->Save();
    }
    close();
}
