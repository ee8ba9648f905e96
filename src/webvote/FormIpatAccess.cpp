/*
 * Runs a small Qt window that loads pages in a web view and makes each load look like a blocking
 * call. NavigateWait clears two flags, starts the load and pumps messages until the view's
 * completion callback or the cancel button sets one of them, or the time runs out. AddMessage
 * writes to the memo for the user, while RunLog goes to the callback given at construction.
 * InstallIpatAccessWindow has to run before the engine asks its factory for a navigator.
 */
#include "webvote/FormIpatAccess.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "webvote/UnitIpatFunction.h"

TfrmIpatAccess::TfrmIpatAccess(TWebEngine& engine, std::function<void(const std::string&)> runLog)
    : QWidget(nullptr), webAccess(engine), runLog_(std::move(runLog)) {
    setObjectName(QStringLiteral("frmIpatAccess"));
    setWindowTitle(Cp932ToQString("投票サイトにアクセス中（しばらくお待ちください）"));
    setFixedSize(442, 195);

    // The view has no window of its own; the memo takes the client area above the buttons.
    memMain = new QPlainTextEdit(this);
    memMain->setObjectName(QStringLiteral("memMain"));
    memMain->setReadOnly(true);
    memMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMain->setLineWrapMode(QPlainTextEdit::NoWrap);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(41);
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch();
    bottom->addWidget(btnCancel);
    bottom->addStretch();

    // With margins and spacing at zero the panel keeps its fixed 41 pixels, and the memo, the only
    // stretching item, gets the other 154 of the 195.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(memMain, 1);
    layout->addWidget(pnlBottom);

    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    webAccess.OnDocumentComplete = [this](TWebView& sender) { webAccessDocumentComplete(sender); };
    // Qt hides a visible widget when its window flags change, so they are set here, before the
    // window is first shown.
    CreateParams();
    FormCreate();
}

TfrmIpatAccess::~TfrmIpatAccess() = default;

void TfrmIpatAccess::CreateParams() {
    // A window of its own (no owner), with a title bar but no system menu or close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
}

void TfrmIpatAccess::FormCreate() { CancelFlag = false; }

void TfrmIpatAccess::btnCancelClick() {
    CancelFlag = true;
    // A transfer under way ends at once, so the wait sees the flag at its next poll.
    webAccess.Stop();
}

void TfrmIpatAccess::webAccessDocumentComplete(TWebView& sender) {
    if (&sender == &webAccess) PageLoaded = true;
}

void TfrmIpatAccess::AddMessage(const std::string& text) {
    memMain->appendPlainText(Cp932ToQString(FormatDateTime("hh:nn:ss", Now()) + "　" + text));
}

void TfrmIpatAccess::RunLog(const std::string& text) {
    // An empty std::function would throw when called, so a window built without a run log drops
    // the line.
    if (runLog_) runLog_(text);
}

int TfrmIpatAccess::NavigateWait(const std::string& address, int flags, const std::string& headers,
                                 const std::string& postData, const std::string& targetFrame) {
    try {
        // Both flags are cleared before Navigate: a completion that arrives during the call still
        // counts, and a cancel left from the previous page does not end this wait.
        PageLoaded = false;
        CancelFlag = false;
        webAccess.Navigate(address, flags, targetFrame, postData, headers);
        const uint32_t start = static_cast<uint32_t>(Clock().TickCount());
        for (;;) {
            if (PageLoaded) {
                WaitByTick(2000);
                return 0;
            }
            // The completion callback and the button click are handled on this thread, so without
            // pumping here neither flag could change during the loop.
            UiServices().ProcessMessages();
            if (CancelFlag) {
                webAccess.Stop();
                return ipatCancelled;
            }
            Clock().Wait(50);
            if (TicksSince(start) >= static_cast<uint32_t>(kResponseTimeoutMs)) {
                webAccess.Stop();
                RunLog("レスポンス待ち時にタイムオーバー発生");
                return ipatTimeOver;
            }
        }
    } catch (const std::exception& e) {
        // Callers get a status code instead of a std::exception; the text of the exception goes
        // only to the run log.
        RunLog(std::string("レスポンス待ち時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

void TfrmIpatAccess::ShowAtWorkAreaCorner() {
    // Shown first: the frame's size is known only then.
    show();
    // Without a primary screen the window stays where show() put it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = frameSize();
        move(area.width() - size.width(), area.height() - size.height());
    }
}

void InstallIpatAccessWindow() {
    // Each call builds a new window and hands its ownership to the caller through the unique_ptr.
    IpatWindowFactories().CreateNavigator = [](TWebEngine& engine, std::function<void(const std::string&)> runLog) {
        return std::unique_ptr<TIpatNavigator>(std::make_unique<TfrmIpatAccess>(engine, std::move(runLog)));
    };
}
