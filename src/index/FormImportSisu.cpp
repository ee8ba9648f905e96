/*
 * Builds the external-index import dialog in code and runs one import at a time from its start
 * button. InitForm has to follow construction: it records the full-size layout, fills both lists
 * and restores the stored choices. btnStartClick then turns the chosen names into codes and calls
 * ImportTargetGaibuSisu or, for the code BAO, checks the dates and calls TBao. Log lines and the
 * count come back through callbacks opened in the constructor. While running_ is set the window
 * refuses to close; otherwise closing stores the choices through FormClose.
 */
#include "index/FormImportSisu.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "app/RightEditQt.h"
#include "app/UnitGeneralFiles.h"
#include "index/ClassGaibuSisu.h"
#include "index/ClassSisu.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

namespace {

const char* const kFormName = "frmImportSisu";
// These texts are also lookup keys: GetGaibuSisuCode turns the chosen one into its code, so they
// must match the catalogue's names. InitForm uses the index of the stored code as a row of this
// list, so the order matters too.
const char* const kSources[] = {"TARGET外部指数形式", "馬王Ｚ"};
// How much the window shrinks when the date range is not asked for.
constexpr int kLift = 55;

// Returns the widget it was given, so creation, naming and assignment fit in one expression. The
// names matter at run time: CheckDateRange finds the box to focus by its object name.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* text, int x, int y, int width) {
    auto* l = Named(new QLabel(Cp932ToQString(text), parent), name);
    l->setGeometry(x, y, width, 18);
    return l;
}

std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }
std::string Text(const QComboBox* c) { return QStringToCp932(c->currentText()); }

// Falls back to one default-constructed catalogue while gSisu is null, so callers need no check.
TSisu& Catalogue() {
    static TSisu local;
    return gSisu ? *gSisu : local;
}

}  // namespace

TfrmImportSisu::TfrmImportSisu(QWidget* owner) : QDialog(owner ? owner : FindMainForm()) {
    setObjectName(QLatin1String(kFormName));
    setWindowTitle(Cp932ToQString("外部指数のインポート"));
    const int width = 470;

    lblImportFromSisuCode =
        NewLabel(this, "lblImportFromSisuCode", "インポート元の外部指数", 10, 12, 150);
    cboImportFromSisuCode = Named(new QComboBox(this), "cboImportFromSisuCode");
    cboImportFromSisuCode->setGeometry(165, 9, 200, 22);
    lblImportToSisuCode = NewLabel(this, "lblImportToSisuCode", "インポート先の補正入力", 10, 38, 150);
    cboImportToSisuCode = Named(new QComboBox(this), "cboImportToSisuCode");
    cboImportToSisuCode->setGeometry(165, 35, 200, 22);

    lblGSImportHizuke1 = NewLabel(this, "lblGSImportHizuke1", "日付範囲：", 10, 68, 70);
    // Holds references to the pointer members, so the loop below assigns the members themselves,
    // even through a const TBox.
    struct TBox {
        TRightEdit*& Edit;
        const char* Name;
        QLabel*& Unit;
        const char* UnitName;
        const char* UnitText;
        int MaxLength;
    };
    const TBox boxes[] = {
        {edtGSImportYYYY1, "edtGSImportYYYY1", lblGSImportYYYY1, "lblGSImportYYYY1", "年", 4},
        {edtGSImportMM1, "edtGSImportMM1", lblGSImportMM1, "lblGSImportMM1", "月", 2},
        {edtGSImportDD1, "edtGSImportDD1", lblGSImportDD1, "lblGSImportDD1", "日", 2},
        {edtGSImportYYYY2, "edtGSImportYYYY2", lblGSImportYYYY2, "lblGSImportYYYY2", "年", 4},
        {edtGSImportMM2, "edtGSImportMM2", lblGSImportMM2, "lblGSImportMM2", "月", 2},
        {edtGSImportDD2, "edtGSImportDD2", lblGSImportDD2, "lblGSImportDD2", "日", 2}};
    // Left edge of the next box. A box of width w takes w + 18 pixels with its unit label: the
    // first year starts at 80, its month at 80 + 40 + 18 = 138, the day at 182. The separator then
    // lands at 226 and the second year at 244.
    int x = 80;
    for (int i = 0; i < 6; ++i) {
        const TBox& b = boxes[i];
        if (i == 3) {
            lblGSImportHizuke2 = NewLabel(this, "lblGSImportHizuke2", "～", x, 68, 14);
            x += 18;
        }
        b.Edit = Named(new TRightEdit(this), b.Name);
        b.Edit->setMaxLength(b.MaxLength);
        const int w = b.MaxLength == 4 ? 40 : 26;
        b.Edit->setGeometry(x, 66, w, 22);
        b.Unit = NewLabel(this, b.UnitName, b.UnitText, x + w + 2, 68, 14);
        x += w + 18;
    }
    radBaoTokuten = Named(new QRadioButton(Cp932ToQString("得点"), this), "radBaoTokuten");
    radBaoTokuten->setGeometry(80, 98, 80, 20);
    radBaoTokuten->setChecked(true);
    radBaoTimeSisu = Named(new QRadioButton(Cp932ToQString("予想タイム指数"), this), "radBaoTimeSisu");
    radBaoTimeSisu->setGeometry(170, 98, 140, 20);
    lblImportSisuFrom = Named(new QLabel(this), "lblImportSisuFrom");
    lblImportSisuFrom->setGeometry(10, 62, width - 20, 34);
    lblImportSisuFrom->setVisible(false);
    lblImportSisuFrom->setText(
        Cp932ToQString("ALGO SPEEDERなどで出力した\r\n1レコード・1レース単位のCSVファイル").replace(QLatin1String("\r\n"),
                                                                                                    QLatin1String("\n")));

    memLog = Named(new QPlainTextEdit(this), "memLog");
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setGeometry(10, 150, width - 20, 220);
    lblYomikomiShori = NewLabel(this, "lblYomikomiShori", "読込処理", 10, 380, 60);
    lblYomikomiShori->setVisible(false);
    prbReadProgress = Named(new QProgressBar(this), "prbReadProgress");
    prbReadProgress->setGeometry(80, 378, width - 90, 18);
    prbReadProgress->setTextVisible(false);
    prbReadProgress->setVisible(false);
    lblYomikomizumi = NewLabel(this, "lblYomikomizumi", "読込済件数", 10, 404, 70);
    txtPostCount = Named(new QLabel(QStringLiteral("0"), this), "txtPostCount");
    txtPostCount->setGeometry(80, 402, 80, 20);
    txtPostCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtPostCount->setFrameShape(QFrame::Panel);
    txtPostCount->setFrameShadow(QFrame::Sunken);

    btnStart = Named(new QPushButton(Cp932ToQString("インポート実行"), this), "btnStart");
    btnCancel = Named(new QPushButton(Cp932ToQString("キャンセル"), this), "btnCancel");
    btnClose = Named(new QPushButton(Cp932ToQString("閉じる"), this), "btnClose");
    setFixedSize(width, 468);
    ApplyLayout(0);

    connect(cboImportFromSisuCode, &QComboBox::currentIndexChanged, this, [this] { cboImportFromSisuCodeChange(); });
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });

    Download = std::make_unique<TDownload>();
    // The callbacks capture this and write to the log and count widgets, so they must not outlive
    // the window.
    OpenDownloadLog(kFormName, {[this](const std::string& line) {
                                    memLog->appendPlainText(Cp932ToQString(line).replace(QLatin1String("\r\n"),
                                                                                          QLatin1String("\n")));
                                    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
                                },
                                [this](const std::string& count) { txtPostCount->setText(Cp932ToQString(count)); }});
}

// The log is closed first because its callbacks use this window's widgets. Bao was built on
// *Download and is therefore released before it.
TfrmImportSisu::~TfrmImportSisu() {
    CloseDownloadLog(kFormName);
    Bao.reset();
    Download.reset();
}

void TfrmImportSisu::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
}

// Moves the log, progress and count controls up by lift pixels and shortens the window by the same
// amount. Positions are computed from those InitForm recorded, not from the current ones, so
// repeated calls do not add up: with 468 recorded, a lift of 55 gives 413 however often it is
// applied, and 0 restores 468. Before InitForm height_ is 0 and only the buttons are placed.
void TfrmImportSisu::ApplyLayout(int lift) {
    const int height = (height_ ? height_ : this->height()) - lift;
    setFixedHeight(height);
    if (height_) {
        memLog->move(memLog->x(), memLogTop_ - lift);
        lblYomikomiShori->move(lblYomikomiShori->x(), lblYomikomiShoriTop_ - lift);
        prbReadProgress->move(prbReadProgress->x(), prbReadProgressTop_ - lift);
        lblYomikomizumi->move(lblYomikomizumi->x(), lblYomikomizumiTop_ - lift);
        txtPostCount->move(txtPostCount->x(), txtPostCountTop_ - lift);
    }
    // The buttons keep to the window's bottom.
    const int top = height - 38;
    btnStart->setGeometry(width() - 370, top, 120, 28);
    btnCancel->setGeometry(width() - 245, top, 110, 28);
    btnClose->setGeometry(width() - 120, top, 110, 28);
}

// Must run while the window still has its unlifted layout, because the height and positions read
// here become the base for later ApplyLayout calls.
void TfrmImportSisu::InitForm() {
    height_ = height();
    memLogTop_ = memLog->y();
    lblYomikomiShoriTop_ = lblYomikomiShori->y();
    prbReadProgressTop_ = prbReadProgress->y();
    lblYomikomizumiTop_ = lblYomikomizumi->y();
    txtPostCountTop_ = txtPostCount->y();

    Download->SisuCode = "GS1";
    Download->DisplayName = "TARGET外部指数形式";
    Download->Provider = gConfig ? gConfig->ValmorDataProvider : std::string();
    btnStart->setEnabled(true);

    // Clearing, filling and selecting would emit currentIndexChanged. The blocker holds that back
    // to the end of the function, and the explicit call in the last line updates the layout once.
    const QSignalBlocker block(cboImportFromSisuCode);
    cboImportFromSisuCode->clear();
    for (const char* s : kSources) cboImportFromSisuCode->addItem(Cp932ToQString(s));
    cboImportToSisuCode->clear();
    const TSisu& sisu = Catalogue();
    // Offers just the entries whose code starts with HOSEIO; rfind at position 0 is a prefix test.
    for (int32_t i = 0; i < sisu.Count && i < static_cast<int32_t>(sisu.Codes.size()); ++i)
        if (sisu.Codes[i].rfind("HOSEIO", 0) == 0) cboImportToSisuCode->addItem(Cp932ToQString(sisu.Names[i]));

    // An index outside the list, negative or too large, falls back to the first row.
    const int from = gConfig ? sisu.IndexOfGaibuSisuCode(gConfig->SelectImportFromSisuCode) : 0;
    cboImportFromSisuCode->setCurrentIndex(from >= 0 && from < cboImportFromSisuCode->count() ? from : 0);
    const int to = gConfig ? sisu.IndexOfHoseiSisu(gConfig->SelectImportToSisuCode) : 0;
    cboImportToSisuCode->setCurrentIndex(to >= 0 && to < cboImportToSisuCode->count() ? to : 0);

    if (gConfig) {
        // Qt does not let the checked button of an auto-exclusive pair be unchecked directly. With
        // BaoSisuType 1 the second call is what moves the mark; with a value other than 0 or 1 the
        // present choice stays.
        radBaoTokuten->setChecked(gConfig->BaoSisuType == 0);
        radBaoTimeSisu->setChecked(gConfig->BaoSisuType == 1);
        edtGSImportYYYY1->setText(Cp932ToQString(gConfig->GSImportYYYY1));
        edtGSImportMM1->setText(Cp932ToQString(gConfig->GSImportMM1));
        edtGSImportDD1->setText(Cp932ToQString(gConfig->GSImportDD1));
        edtGSImportYYYY2->setText(Cp932ToQString(gConfig->GSImportYYYY2));
        edtGSImportMM2->setText(Cp932ToQString(gConfig->GSImportMM2));
        edtGSImportDD2->setText(Cp932ToQString(gConfig->GSImportDD2));
    }
    cboImportFromSisuCodeChange();
}

// Adapts the window to the source: BAO shows the dates and the two radio buttons at full height,
// another code hides them and lifts the rest by kLift. The file hint shares that space and appears
// for GS1 alone.
void TfrmImportSisu::cboImportFromSisuCodeChange() {
    const std::string code = Catalogue().GetGaibuSisuCode(Text(cboImportFromSisuCode));
    const bool bao = code == "BAO";
    QWidget* const dateControls[] = {edtGSImportYYYY1, edtGSImportMM1,   edtGSImportDD1,   edtGSImportYYYY2,
                                     edtGSImportMM2,   edtGSImportDD2,   lblGSImportHizuke1, lblGSImportYYYY1,
                                     lblGSImportMM1,   lblGSImportDD1,   lblGSImportHizuke2, lblGSImportYYYY2,
                                     lblGSImportMM2,   lblGSImportDD2};
    for (QWidget* w : dateControls) w->setVisible(bao);
    radBaoTokuten->setVisible(bao);
    radBaoTimeSisu->setVisible(bao);
    lblImportSisuFrom->setVisible(!bao && code == "GS1");
    ApplyLayout(bao ? 0 : kLift);
}

// Returns 0 and sets FirstDate and LastDate, or warns, focuses the box named by check.Focus and
// returns the check's code with both dates left as they were.
int32_t TfrmImportSisu::CheckDateRange() {
    const TBaoDateRangeCheck check =
        CheckBaoDateRange({Text(edtGSImportYYYY1), Text(edtGSImportMM1), Text(edtGSImportDD1),
                           Text(edtGSImportYYYY2), Text(edtGSImportMM2), Text(edtGSImportDD2)});
    if (check.Result != 0) {
        UiServices().MessageBox(check.Message, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(check.Focus.c_str()))) w->setFocus();
        return check.Result;
    }
    FirstDate = check.First;
    LastDate = check.Last;
    return 0;
}

// Leaves btnCancel enabled so that a run can still be cancelled, and puts the bar back to 0 of 100
// at both the start and the end.
void TfrmImportSisu::SetRunning(bool running) {
    running_ = running;
    btnStart->setEnabled(!running);
    btnClose->setEnabled(!running);
    cboImportFromSisuCode->setEnabled(!running);
    cboImportToSisuCode->setEnabled(!running);
    UiServices().SetBusyCursor(running);
    prbReadProgress->setMaximum(100);
    prbReadProgress->setValue(0);
}

// Returns when the import has ended. LastResult is then the import's own result, the code of a
// rejected date range, or -999 after an exception.
void TfrmImportSisu::btnStartClick() {
    if (running_) return;
    Download->PostCount = 0;
    txtPostCount->setText(QStringLiteral("0"));
    Download->Cancelled = false;
    SetRunning(true);
    // Cleans up on each way out. It is declared before the try block, so it also runs after the
    // catch handler; the temporary files and Bao go before running_ is cleared and the window may
    // close again.
    struct TEnd {
        TfrmImportSisu* f;
        ~TEnd() {
            DeleteFolderFiles(f->Download->TempFolder);
            f->Bao.reset();
            f->SetRunning(false);
        }
    } end{this};
    try {
        // Created for either source, so btnCancelClick finds it during a GS1 run as well.
        Bao = std::make_unique<TBao>(*Download, MakeRowSource ? MakeRowSource() : nullptr);
        DeleteFolderFiles(Download->TempFolder);
        const TSisu& sisu = Catalogue();
        const std::string source = sisu.GetGaibuSisuCode(Text(cboImportFromSisuCode));
        const std::string slot = sisu.GetSisuCodeByName(Text(cboImportToSisuCode));
        if (source != "BAO") {
            LastResult = ImportTargetGaibuSisu(*Download, source, slot);
        } else if ((LastResult = CheckDateRange()) == 0) {
            Bao->SisuType = radBaoTimeSisu->isChecked() ? 1 : 0;
            LastResult = Bao->ImportBaoGaibuSisu(source, slot, FirstDate, LastDate);
        }
    } catch (const std::exception& e) {
        LastResult = -999;
        if (gErrorLog) gErrorLog->Error(-999, "外部指数のインポート - インポート実行", e.what(), "");
    }
}

// Only raises flags and returns. The next btnStartClick clears Download->Cancelled, and Bao is
// null outside a run.
void TfrmImportSisu::btnCancelClick() {
    Download->Cancelled = true;
    if (Bao) Bao->Cancel = true;
    TDownload::AddLog("読込処理 キャンセル");
}

// Stores the choices once per window object. Closing can reach it twice, because
// QDialog::closeEvent rejects the dialog and so calls done; closed_ turns the second call into a
// no-op. An exception is logged and does not stop the closing.
void TfrmImportSisu::FormClose() {
    if (closed_ || !gConfig) return;
    closed_ = true;
    try {
        const TSisu& sisu = Catalogue();
        gConfig->SelectImportFromSisuCode = sisu.GetGaibuSisuCode(Text(cboImportFromSisuCode));
        gConfig->SelectImportToSisuCode = sisu.GetSisuCodeByName(Text(cboImportToSisuCode));
        if (radBaoTokuten->isChecked()) gConfig->BaoSisuType = 0;
        if (radBaoTimeSisu->isChecked()) gConfig->BaoSisuType = 1;
        gConfig->GSImportYYYY1 = Text(edtGSImportYYYY1);
        gConfig->GSImportMM1 = Text(edtGSImportMM1);
        gConfig->GSImportDD1 = Text(edtGSImportDD1);
        gConfig->GSImportYYYY2 = Text(edtGSImportYYYY2);
        gConfig->GSImportMM2 = Text(edtGSImportMM2);
        gConfig->GSImportDD2 = Text(edtGSImportDD2);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "ダウンロードフォームClose時に例外発生", e.what(), "");
    }
}

// Escape, accept and reject come through here without a close event, so both this method and
// closeEvent need the running check and the saving.
void TfrmImportSisu::done(int result) {
    // A run in progress keeps the window: its loop still uses it.
    if (running_) return;
    FormClose();
    QDialog::done(result);
}

void TfrmImportSisu::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}
