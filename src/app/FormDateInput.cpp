/*
 * Builds a modal form that reads a date from three text boxes and, once ShowJyoCombo has run, a
 * choice between two areas. A caller sets the prompt, the date and the area, runs ShowModal, and
 * after OK reads GetDate and GetJyoKubun. The widgets hold QString while the callers pass and
 * receive CP932 text, so the methods convert at that border. The OK handler and GetDate both read
 * the boxes through BoxNumber, so a date that passed the check is read again as the same numbers.
 */
#include "app/FormDateInput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "app/FormModal.h"
#include "platform/TextQt.h"

TfrmDateInput* frmDateInput = nullptr;

namespace {

const char* const JyoMinamiKanto = "南関東";
const char* const JyoMonbetsu = "門別";

QLineEdit* NewDateBox(QWidget* parent, const char* name, int x, int width, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, 38, width, 21);
    e->setMaxLength(maxLength);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

QLabel* NewLabel(QWidget* parent, const char* text, int x, int width, Qt::Alignment align = Qt::AlignLeft) {
    auto* l = new QLabel(Cp932ToQString(text), parent);
    l->setGeometry(x, 40, width, 18);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

}  // namespace

TfrmDateInput::TfrmDateInput(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDateInput"));
    setWindowTitle(Cp932ToQString("日付入力"));

    lblMessage = new QLabel(Cp932ToQString("買い目シミュレーションを行う開催日付を入力して下さい"), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->move(12, 12);
    FitMessage();

    lblHizuke = NewLabel(this, "日付：", 8, 42, Qt::AlignRight);
    lblHizuke->setObjectName(QStringLiteral("lblHizuke"));
    edtYY = NewDateBox(this, "edtYY", 52, 33, 4);
    NewLabel(this, "年", 87, 14);
    edtMM = NewDateBox(this, "edtMM", 103, 25, 2);
    NewLabel(this, "月", 130, 14);
    edtDD = NewDateBox(this, "edtDD", 146, 25, 2);
    NewLabel(this, "日", 173, 14);

    lblJyo = NewLabel(this, "競馬場：", 188, 50, Qt::AlignRight);
    lblJyo->setObjectName(QStringLiteral("lblJyo"));
    // The label and the combo stay hidden and the combo stays empty until ShowJyoCombo; a caller
    // that needs only a date never shows them.
    lblJyo->hide();
    cmbJyo = new QComboBox(this);
    cmbJyo->setObjectName(QStringLiteral("cmbJyo"));
    cmbJyo->setGeometry(240, 38, 65, 21);
    cmbJyo->hide();

    btnOK = new QPushButton(Cp932ToQString("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(45, 80, 105, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(160, 80, 105, 25);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::Cancel); });
}

TfrmDateInput::~TfrmDateInput() {
    // Clears the global only when it points at this dialog, so destroying another instance leaves
    // it intact.
    if (frmDateInput == this) frmDateInput = nullptr;
}

void TfrmDateInput::SetMessage(const std::string& text) {
    lblMessage->setText(Cp932ToQString(text));
    FitMessage();
}

// The desktop's font can be wider than the one the layout was drawn for: the
// window widens rather than cut the prompt.
void TfrmDateInput::FitMessage() {
    lblMessage->adjustSize();
    // A label at 12 that is 320 wide gives 12 + 320 + 12 = 344; a prompt of up to 286 keeps the
    // minimum of 310.
    setFixedSize(std::max(310, lblMessage->x() + lblMessage->width() + 12), 120);
}

void TfrmDateInput::SetDate(const std::string& yyyymmdd) {
    // Only the length is tested here: "20240105" gives 2024, 01 and 05 with the zeros kept.
    // Whether the boxes form a date is decided in btnOKClick.
    bool whole = yyyymmdd.size() == 8;
    edtYY->setText(whole ? Cp932ToQString(yyyymmdd.substr(0, 4)) : QString());
    edtMM->setText(whole ? Cp932ToQString(yyyymmdd.substr(4, 2)) : QString());
    edtDD->setText(whole ? Cp932ToQString(yyyymmdd.substr(6, 2)) : QString());
}

void TfrmDateInput::ShowJyoCombo(const std::string& jyoCode) {
    lblJyo->show();
    cmbJyo->show();
    // Emptied first, so a second call does not list the areas twice.
    cmbJyo->clear();
    cmbJyo->addItem(Cp932ToQString(JyoMinamiKanto));
    cmbJyo->addItem(Cp932ToQString(JyoMonbetsu));
    cmbJyo->setCurrentIndex(jyoCode == "30" ? 1 : 0);
}

std::string TfrmDateInput::GetJyoKubun() const {
    // The index is -1 while the combo is empty, which leads to the empty answer. Otherwise the
    // text goes back to CP932 to match the constants it was filled from.
    std::string chosen = cmbJyo->currentIndex() < 0 ? std::string() : QStringToCp932(cmbJyo->currentText());
    if (chosen == JyoMinamiKanto) return "4";
    if (chosen == JyoMonbetsu) return "3";
    return "";
}

// Skips leading blanks, takes one optional sign, then wants digits up to the end: " 07" gives 7
// and "+5" gives 5, while "1a" and "7 " give 0.
int TfrmDateInput::BoxNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return 0;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so a long text leaves the loop before the value can overflow.
        if (value > 65535) return 0;  // the boxes hold at most four digits
    }
    return negative ? 0 : static_cast<int>(value);
}

TDateTime TfrmDateInput::GetDate() const {
    return EncodeDate(BoxNumber(QStringToCp932(edtYY->text())), BoxNumber(QStringToCp932(edtMM->text())),
                      BoxNumber(QStringToCp932(edtDD->text())));
}

void TfrmDateInput::btnOKClick() {
    int y = BoxNumber(QStringToCp932(edtYY->text()));
    int m = BoxNumber(QStringToCp932(edtMM->text()));
    int d = BoxNumber(QStringToCp932(edtDD->text()));
    if (IsValidDate(y, m, d)) {
        EndModal(*this, TMsgResult::OK);
        return;
    }
    // Focus moves before the warning opens, so the year box is ready for typing when the dialog
    // stays open.
    edtYY->setFocus();
    UiServices().MessageBox("入力された日付が不正です", "警告", TMsgIcon::Warning, TMsgButtons::OK);
    if (KeepOpenOnInvalidDate) return;
    // The caller takes it as cancelled.
    EndModal(*this, TMsgResult::Cancel);
}

TMsgResult TfrmDateInput::ShowModal() { return ModalResultOf(exec()); }

TMsgResult TfrmDateInput::ModalResult() const { return ModalResultOf(result()); }

void TfrmDateInput::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The owner may be a widget inside a window, so its top-level window is the one to centre on.
    CenterWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
}
