/*
 * Carries out the user-interface services with Qt, converting CP932 texts to QString on the way
 * in. MessageBox creates its buttons in the order of ButtonsOf, so the default index and the
 * clicked button are both matched by position. Sounds run in a separate process owned by
 * TWavePlayer, which ends the previous one before starting the next.
 */
#include "platform/UiServicesQt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include "platform/Files.h"
#include "platform/TextQt.h"

namespace {

struct TButtonSpec {
    QMessageBox::StandardButton Button;
    TMsgResult Result;
    const char* Caption;
};

// The order in each set must agree with DefaultAnswer: index 1 of YesNoCancel is No in both.
std::vector<TButtonSpec> ButtonsOf(TMsgButtons buttons) {
    const TButtonSpec ok{QMessageBox::Ok, TMsgResult::OK, "OK"};
    const TButtonSpec cancel{QMessageBox::Cancel, TMsgResult::Cancel, "キャンセル"};
    const TButtonSpec yes{QMessageBox::Yes, TMsgResult::Yes, "はい(&Y)"};
    const TButtonSpec no{QMessageBox::No, TMsgResult::No, "いいえ(&N)"};
    const TButtonSpec retry{QMessageBox::Retry, TMsgResult::Retry, "再試行(&R)"};
    const TButtonSpec abort{QMessageBox::Abort, TMsgResult::Abort, "中止(&A)"};
    const TButtonSpec ignore{QMessageBox::Ignore, TMsgResult::Ignore, "無視(&I)"};
    switch (buttons) {
        case TMsgButtons::OK: return {ok};
        case TMsgButtons::OKCancel: return {ok, cancel};
        case TMsgButtons::YesNo: return {yes, no};
        case TMsgButtons::YesNoCancel: return {yes, no, cancel};
        case TMsgButtons::RetryCancel: return {retry, cancel};
        case TMsgButtons::AbortRetryIgnore: return {abort, retry, ignore};
    }
    return {ok};
}

}  // namespace

TMsgResult TUiServicesQt::MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                                     TMsgButtons buttons, int defaultButton) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(Cp932ToQString(caption));
    QString body = Cp932ToQString(text);
    // Callers may write CRLF line ends, as OpenWebPage does; Qt needs only the LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(body);
    switch (icon) {
        case TMsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case TMsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case TMsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case TMsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case TMsgIcon::None: break;
    }
    auto specs = ButtonsOf(buttons);
    // made[i] always belongs to specs[i]; the box owns the buttons.
    std::vector<QAbstractButton*> made;
    for (const auto& s : specs) {
        QPushButton* b = box.addButton(s.Button);
        b->setText(Cp932ToQString(s.Caption));
        made.push_back(b);
    }
    if (defaultButton >= 0 && static_cast<size_t>(defaultButton) < made.size())
        box.setDefaultButton(static_cast<QPushButton*>(made[static_cast<size_t>(defaultButton)]));
    // Override cursors form a stack: the arrow covers a busy cursor while the box is open, and the
    // restore brings the busy one back.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i]) return specs[i].Result;
    // Closed with Escape or the title bar: the cancelling answer where there is one.
    for (const auto& s : specs)
        if (s.Result == TMsgResult::Cancel || s.Result == TMsgResult::No) return s.Result;
    // Reached by sets without Cancel or No: OK answers OK, AbortRetryIgnore answers Abort.
    return specs.front().Result;
}

void TUiServicesQt::ProcessMessages() { QCoreApplication::processEvents(); }

void TUiServicesQt::SetBusyCursor(bool busy) {
    // Calls nest, so each true needs its own false; TBusyCursor pairs them.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TUiServicesQt::Beep() { QApplication::beep(); }

bool TUiServicesQt::OpenUrl(const std::string& urlOrPath) {
    QString s = Cp932ToQString(urlOrPath);
    QUrl url = s.contains(QStringLiteral("://")) ? QUrl(s) : QUrl::fromLocalFile(QFileInfo(s).absoluteFilePath());
    return QDesktopServices::openUrl(url);
}

void TUiServicesQt::PlaySound(const std::string& wavePath) { player_.Play(wavePath); }

TWavePlayer::TWavePlayer(QString program, QStringList args) : program_(std::move(program)), args_(std::move(args)) {}

TWavePlayer::~TWavePlayer() { Stop(); }

void TWavePlayer::Stop() {
    if (!process_) return;
    // kill does not wait for the end, so up to one second is spent waiting before the QProcess is
    // destroyed. A player that has already finished skips this.
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
    process_.reset();
}

void TWavePlayer::Play(const std::string& wavePath) {
    // Comes before the file check, so even a missing file silences the sound still playing.
    Stop();
    if (!FileExists(wavePath)) return;
    process_ = std::make_unique<QProcess>();
    // A missing player or sound device leaves the program silent, never a box.
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    // start does not wait for the sound. The path is the last argument, as in "aplay -q a b.wav",
    // and is passed as one list element, so spaces need no quoting.
    process_->start(program_, args_ + QStringList{Cp932ToQString(wavePath)});
}
