/*
 * Runs one page of bets through the site inside a blocking call. ExecTohyo loads the first page
 * and pumps messages until Closed is set; meanwhile page completions arrive through webMain and
 * HandlePage sorts them into total, result or error page. The handler leaves its next step in
 * pending_, and RunPending carries it out once the window is usable again. Codes read from the
 * total page go into the send, then are read afresh from the result page to fill Accepted. Sent
 * divides the run: before it a failure keeps its own reason, after it most reasons become "outcome
 * unknown".
 */
#include "webvote/FormBrowse.h"
#include "webvote/FormWin5Browse.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/RightEditQt.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "webvote/UnitIpatFunction.h"

namespace {
const char* const kNotProcessed = "正常に処理されませんでした。「閉じる」ボタンで終了してください。";
const char* const kVoted = "投票されました。「閉じる」ボタンでこのウィンドウを閉じてください。";
}  // namespace

// The widgets are owned by their Qt parents, so the raw pointers need no delete. They must all
// exist before SetupGrid and FormCreate run at the end, since those fill the grid and hide parts
// of the form.
TfrmBrowse::TfrmBrowse(TIPAT& engine) : QWidget(nullptr), webMain(engine.WebEngine()), engine_(engine) {
    setObjectName(QStringLiteral("frmBrowse"));
    setWindowTitle(Cp932ToQString("JRAネット投票"));
    setFixedSize(464, 537);

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    // The browser has no window: its pages are never seen, the memo and grid fill the client area.
    memMain = new QPlainTextEdit(pnlClient);
    memMain->setObjectName(QStringLiteral("memMain"));
    memMain->setReadOnly(true);
    memMain->setFixedHeight(128);
    memMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMain->setLineWrapMode(QPlainTextEdit::NoWrap);
    grdTohyo = new TRichGrid(pnlClient);
    grdTohyo->setObjectName(QStringLiteral("grdTohyo"));
    grdTohyo->Cells().SetDefaultRowHeight(21);
    grdTohyo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* client = new QVBoxLayout(pnlClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    client->addWidget(memMain);
    client->addWidget(grdTohyo, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(59);
    grpTohyo = new QGroupBox(Cp932ToQString("投票"), pnlBottom);
    grpTohyo->setObjectName(QStringLiteral("grpTohyo"));
    edtKakuninKingaku = new TRightEdit(grpTohyo);
    edtKakuninKingaku->setObjectName(QStringLiteral("edtKakuninKingaku"));
    edtKakuninKingaku->setText(QStringLiteral("0"));
    edtKakuninKingaku->setFocusPolicy(Qt::ClickFocus);
    // The site's own total goes back with the send; nobody types it.
    edtKakuninKingaku->setReadOnly(true);
    btnSendTohyo = new QPushButton(Cp932ToQString("投票送信"), grpTohyo);
    btnSendTohyo->setObjectName(QStringLiteral("btnSendTohyo"));
    auto* group = new QHBoxLayout(grpTohyo);
    group->addWidget(edtKakuninKingaku);
    group->addWidget(new QLabel(Cp932ToQString("円"), grpTohyo));
    group->addWidget(btnSendTohyo);
    btnClose = new QPushButton(Cp932ToQString("閉じる"), pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->addWidget(grpTohyo);
    bottom->addStretch();
    bottom->addWidget(btnClose);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("stbStatusBar"));
    status->setSizeGripEnabled(false);
    stbPanel0 = new QLabel(status);
    stbPanel0->setFixedWidth(150);
    stbPanel1 = new QLabel(status);
    stbPanel1->setFixedWidth(400);
    status->addWidget(stbPanel0);
    status->addWidget(stbPanel1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlClient, 1);
    layout->addWidget(pnlBottom);
    layout->addWidget(status);

    connect(btnSendTohyo, &QPushButton::clicked, this, [this] { btnSendTohyoClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // The lambda calls a virtual method, so a derived window's own page handler gets the
    // completion although the hook is set here.
    webMain.OnDocumentComplete = [this](TWebView& sender) { webMainDocumentComplete(sender); };

    // The order must match the values ShowKaimeInfo pushes and the column numbers in
    // grdTohyoGetAlignment. The widths add up to 432 of the window's 464 pixels, which leaves room
    // for the vertical scroll bar that is always shown.
    SetupGrid({{"件数", 48}, {"レース", 96}, {"式別", 104}, {"馬組", 96}, {"金額", 88}});
    CreateParams();
    FormCreate();
    // On a 1920 x 1080 screen the 464 x 537 window goes to x = (1920 - 464) / 2 = 728 and y =
    // (1080 - 537) / 2 = 271. Without a screen the position is left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

// The browser is stopped before the lists go, so a page still loading is abandoned first.
TfrmBrowse::~TfrmBrowse() {
    webMain.Stop();
    FormClose();
}

void TfrmBrowse::CreateParams() {
    // A window of its own (no owner), with a title bar but no system menu or close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
}

void TfrmBrowse::SetupGrid(const std::vector<std::pair<std::string, int>>& columns) {
    TGridCells& cells = grdTohyo->Cells();
    cells.BeginUpdate();
    cells.SetColCount(static_cast<int>(columns.size()));
    cells.SetRowCount(1);
    cells.SetFixedRows(1);
    cells.SetFixedCols(0);
    for (int c = 0; c < cells.ColCount(); ++c) {
        cells.SetColWidth(c, columns[static_cast<size_t>(c)].second);
        TRichCell& cell = cells.Cell(c, 0);
        cell.Clear();
        cell.SetText(columns[static_cast<size_t>(c)].first);
        // During construction a virtual call reaches this class's version, not an override; row 0
        // is centred here.
        cell.Align = grdTohyoGetAlignment(0, c);
    }
    cells.EndUpdate();
}

void TfrmBrowse::FormCreate() {
    // An exception is logged and noted in StatusCode instead of leaving the constructor, so the
    // caller still gets a window object.
    try {
        Active = false;
        AutoFlag = false;
        Screen = ipatScreenSonota;
        webMain.SetEnabled(true);
        Codes.clear();
        Accepted.clear();
        Rows.clear();
        TohyoLogDir = engine_.AppDir() + "/TohyoLog";
        if (!DirectoryExists(TohyoLogDir)) ForceDirectories(TohyoLogDir);
        UiServices().ProcessMessages();
        // Both stay hidden until a page has been read: ShowKaimeRows brings the grid back,
        // ShowTotal the send group.
        grdTohyo->hide();
        grpTohyo->hide();
        PlacedFlag = false;
        RunLog("投票フォーム生成完了");
    } catch (const std::exception& e) {
        RunLog(std::string("フォーム生成時に例外発生 …… ") + e.what());
        StatusCode = ipatUnexpected;
    }
}

void TfrmBrowse::FormClose() {
    Codes.clear();
    Accepted.clear();
    Rows.clear();
}

void TfrmBrowse::SetAutoMode(bool automatic) {
    AutoFlag = automatic;
    setWindowTitle(Cp932ToQString(automatic ? "JRA　ネット投票（自動投票）" : "JRA　ネット投票"));
}

void TfrmBrowse::PlaceOver(THostWindow host) {
    // Only a window of this program is a host; any other handle leaves the
    // window centred on the screen, and the vote goes on at once.
    QWidget* hostWidget = nullptr;
    // The handle is compared with the program's widgets and never dereferenced, so a foreign value
    // just finds no match. Taking window() lets a child control stand for its top-level window.
    if (host)
        for (QWidget* w : QApplication::allWidgets())
            if (static_cast<void*>(w) == host) hostWidget = w->window();
    if (hostWidget && hostWidget->width() > 0 && hostWidget->height() > 0) {
        const QRect r = hostWidget->frameGeometry();
        // A host at left 100 and 1000 wide gives 100 + (1000 - 464) / 2 = 368. A host no wider
        // than this window gives its own left edge, so the window never starts left of it; the top
        // follows the same rule.
        const int left = r.width() > width() ? r.left() + (r.width() - width()) / 2 : r.left();
        const int top = r.height() > height() ? r.top() + (r.height() - height()) / 2 : r.top();
        move(left, top);
    }
    // Set even when no host was found and nothing moved, so Placed() tells that placing was
    // attempted, not that a host exists.
    PlacedFlag = true;
    UiServices().ProcessMessages();
}

// The :: is needed because the member hides the free function of the same name. The result rests
// on Accepted, which is empty unless a result page was read completely.
std::string TfrmBrowse::MakeKekkaFlags(const std::vector<std::string>& lineIndexList) const {
    return ::MakeKekkaFlags(lineIndexList, Accepted);
}

void TfrmBrowse::Navigate(const std::string& address, int flags, const std::string& target,
                          const std::string& postData, const std::string& headers) {
    // The wait is noted before the browser is called: a completion delivered during that call
    // clears the flag, and setting it afterwards would start a time-out for a page that has
    // already come.
    awaitingPage_ = true;
    navigatedAt_ = static_cast<uint32_t>(Clock().TickCount());
    webMain.Navigate(address, flags, target, postData, headers);
}

// Returns only when the window has closed or an exception ended the run. Status, screen code and
// figures are reset here and stay in the object afterwards for the caller to read.
void TfrmBrowse::ExecTohyo(const std::string& address, int flags, const std::string& headers,
                           const std::string& postData, const std::string& targetFrame) {
    try {
        Active = true;
        Closed = false;
        Sent = false;
        Screen = ipatScreenKaime;
        StatusCode = 0;
        Bought = Purchasable = Balance = 0;
        Navigate(address, flags, targetFrame, postData, headers);
        // Qt applies a change of modality when a window is shown, so this has to come before
        // show().
        setWindowModality(Qt::ApplicationModal);
        show();
        // Modal showing: the loop ends when the window closes.
        while (!Closed) {
            // Page handling, button clicks and closing all happen inside this call, hence the
            // check of Closed right after it; Poll can close the window too, and the second check
            // saves the last 50 ms wait.
            UiServices().ProcessMessages();
            if (Closed) break;
            Poll();
            if (Closed) break;
            Clock().Wait(50);
        }
        hide();
        RunLog("投票実行メソッド発行");
    } catch (const std::exception& e) {
        RunLog(std::string("投票実行メソッド発行で例外発生 …… ") + e.what());
        webMain.SetEnabled(false);
        webMain.Stop();
        RunLog("フォーム強制終了");
        // Once Sent is set the site may have taken the bets, so the exception must not be passed
        // on as an ordinary failure.
        StatusCode = Sent ? ipatNotAccepted : ipatUnexpected;
        Closed = true;
        hide();
    }
}

// The time runs from the last Navigate and stops at the next completion, so the minutes a user
// spends looking at the total page do not count. At 119999 ms nothing happens; at 120000 ms the
// wait ends.
void TfrmBrowse::Poll() {
    if (!awaitingPage_ || handling_ || TicksSince(navigatedAt_) < static_cast<uint32_t>(kPageTimeoutMs)) return;
    awaitingPage_ = false;
    webMain.Stop();
    RunLog("レスポンス待ち時にタイムオーバー発生");
    if (Sent) {
        StatusCode = ipatNotAccepted;
        ReportUnknownOutcome();
    } else {
        StatusCode = ipatTimeOver;
        AddMessage(kNotProcessed);
    }
    // StatusCode is already set, so btnCloseClick does not turn the time-out into a cancel.
    btnCloseClick();
}

// Ends ExecTohyo's loop for closes that bypass btnCloseClick, such as the close() after a failed
// send.
void TfrmBrowse::closeEvent(QCloseEvent* event) {
    Closed = true;
    QWidget::closeEvent(event);
}

// An empty text leaves its panel unchanged, so the title and the error text can be set in separate
// calls.
void TfrmBrowse::SetPanels(const std::string& p0, const std::string& p1) {
    if (!p0.empty()) stbPanel0->setText(Cp932ToQString(p0));
    if (!p1.empty()) stbPanel1->setText(Cp932ToQString(p1));
}

void TfrmBrowse::AddMessage(const std::string& text) {
    memMain->appendPlainText(Cp932ToQString(FormatDateTime("hh:nn:ss", Now()) + "　" + text));
}

// Before the send the status passes through unchanged. Afterwards four codes are kept and anything
// else, 0 included, becomes ipatNotAccepted: an ipatUnexpected from a page that could not be read,
// for instance, must not look like a vote that never went out.
int32_t TfrmBrowse::AfterSendStatus(int32_t status) const {
    if (!Sent) return status;
    switch (status) {
        case ipatLimitOver:
        case ipatBetCountOver:
        case ipatAllClosed:
        case ipatNotAccepted:
            return status;
        default:
            return ipatNotAccepted;
    }
}

// The detail is looked up from StatusCode + Screen, so both must have their final values before
// this is called.
void TfrmBrowse::ReportUnknownOutcome() {
    AddMessage("");
    AddMessage("エラー内容：" + GetIpatErrorDetail(StatusCode + Screen));
    AddMessage("");
    AddMessage("投票されたかどうかを確認できませんでした。");
    AddMessage("もう一度投票する前に、照会メニューで投票内容をご確認ください。");
    RunLog("送信後の結果を確認できませんでした");
}

// Stops the browser but does not close the window; that is left to the caller. The status goes
// through AfterSendStatus before ReportUnknownOutcome reads it.
void TfrmBrowse::SystemError(const std::string& text) {
    RunLog(text);
    StatusCode = AfterSendStatus(ipatUnexpected);
    webMain.SetEnabled(false);
    webMain.Stop();
    RunLog("ブラウザの機能を強制停止");
    stbPanel0->setText(Cp932ToQString("システム・エラー"));
    stbPanel1->setText(Cp932ToQString("エラーが発生しました。「閉じる」ボタンで終了して下さい。"));
    if (Sent) ReportUnknownOutcome();
}

// The handler pumps messages, so another completion can arrive while it runs; that nested call
// only sets reentered_ and the loop then reads the page again. Example: the total page completes
// twice (completions_ = 2) and the handler sends, so sentAt_ = 2. As 2 > 2 is false, the old total
// page is not read as the answer; a third completion makes 3 > 2 and is read.
void TfrmBrowse::HandleCompletion(const std::function<void()>& handler) {
    if (handling_) {
        reentered_ = true;
        return;
    }
    handling_ = true;
    do {
        reentered_ = false;
        handler();
        // Once the total has gone, only a page that came after the send is read again.
    } while (reentered_ && Active && !Closed && (!Sent || completions_ > sentAt_));
    handling_ = false;
}

void TfrmBrowse::webMainDocumentComplete(TWebView&) {
    if (!Active) return;
    // Cleared before the handler runs, because a send made inside it starts a new wait through
    // Navigate that must survive.
    awaitingPage_ = false;
    // Counted for nested completions as well, since HandleCompletion compares this number with
    // sentAt_.
    ++completions_;
    HandleCompletion([this] { HandlePage(); });
}

// Gives the window back to the user, then carries out what the page handler decided. With nothing
// pending, as in manual mode, it returns and the buttons take over.
void TfrmBrowse::RunPending(int waitMs, bool waitByTick) {
    UiServices().SetBusyCursor(false);
    setEnabled(true);
    UiServices().ProcessMessages();
    // Taken and reset before the wait, so the same step cannot be carried out a second time.
    const TPending action = pending_;
    pending_ = TPending::None;
    if (action == TPending::None || Closed) return;
    if (waitByTick)
        WaitByTick(waitMs);
    else
        WaitByClock(waitMs);
    // The window may have been closed during the wait; an automatic send must then not go out.
    if (Closed) return;
    if (action == TPending::Send)
        btnSendTohyoClick();
    else
        btnCloseClick();
}

// Dropping pending_ keeps a decision about an earlier page from being applied to this one. The
// window is disabled before messages are pumped, so no click gets in while the page is read.
void TfrmBrowse::BeginPage() {
    pending_ = TPending::None;
    setEnabled(false);
    UiServices().SetBusyCursor(true);
    UiServices().ProcessMessages();
}

// Reached before the send, so the site's reason is stored as it is, without AfterSendStatus. In
// manual mode the window stays open with the message.
void TfrmBrowse::RefuseTotalPage(const std::string& inner) {
    grpTohyo->hide();
    AddMessage(kNotProcessed);
    StatusCode = JudgeTohyoError(inner);
    if (AutoFlag) pending_ = TPending::Close;
}

// StatusCode must be set already. A refusal the site named is a known outcome and gets no warning
// to check the vote.
void TfrmBrowse::EndErrorPage() {
    if (Sent && StatusCode == ipatNotAccepted) ReportUnknownOutcome();
    if (AutoFlag) pending_ = TPending::Close;
    RunLog("正常に投票されませんでした");
}

void TfrmBrowse::HandlePage() {
    RunLog("webMainDocumentComplete　開始");
    BeginPage();
    // Declared outside the try so that the catch can log whatever had been read; they are empty
    // when reading itself failed.
    std::string inner, outer;
    try {
        const std::string title = webMain.Title();
        inner = webMain.BodyInnerHtml();
        outer = webMain.BodyOuterHtml();
        SetPanels(title, "");
        WaitByClock(300);
        // After the send a page with this text is no longer a total page: it falls to the other
        // branch and is judged as an answer, so it cannot lead to a second send.
        if (inner.find("合計金額入力") != std::string::npos && !Sent) {
            RunLog("合計金額入力画面にきた");
            int32_t amount = 0;
            if (ReadGokeiNyuryoku(amount)) {
                ShowTotal(amount);
                if (AutoFlag) pending_ = TPending::Send;
                ShowKaimeInfo();
                AddMessage(AutoFlag ? "以下の内容で自動投票します。"
                                    : "内容に問題なければ「投票送信」ボタンを押してください。");
                AddMessage("１回の投票で５０件まで投票できます。");
            } else {
                RefuseTotalPage(inner);
            }
        } else {
            grpTohyo->hide();
            // Both texts are required for a result page; one alone is treated as an error page.
            if (inner.find("投票結果") == std::string::npos || inner.find("受付番号") == std::string::npos) {
                btnClose->setEnabled(true);
                SetPanels("", kNotProcessed);
                AddMessage(kNotProcessed);
                StatusCode = AfterSendStatus(JudgeTohyoError(inner));
                AddMessage("");
                AddMessage("エラー内容：" + GetIpatErrorDetail(StatusCode));
                AddMessage("");
                AddMessage("残高が十分にあるか、締め切り時間に間に合っているかなど、");
                AddMessage("お手数をお掛けいたしますが、ご確認いただけますでしょうか。");
                EndErrorPage();
            } else {
                Screen = ipatScreenKekka;
                RunLog("「投票結果」画面を確認");
                RunLog("「投票結果」画面から合計金額と買い目を抽出　開始");
                int32_t amount = 0;
                bool read = false;
                // Codes is refilled from the result page here, replacing the codes that were sent.
                // Accepted is derived from it only when the figures could be read as well;
                // otherwise the outcome counts as unknown.
                if (ReadKekkaBetCode(amount)) {
                    RunLog("「投票結果」画面から合計金額と買い目を抽出　終了");
                    if (ReadTohyoKekka()) {
                        Accepted = AcceptedIndexes(Codes);
                        read = true;
                    }
                }
                EndResultPage(read);
            }
        }
    } catch (const std::exception& e) {
        SystemError(std::string("レスポンス監視イベントで例外発生 …… ") + e.what());
        DumpHTML(inner, outer);
        if (AutoFlag) pending_ = TPending::Close;
    }
    // Outside the try, so the window is enabled and the busy cursor removed after an exception
    // too.
    RunPending(pendingWaitMs_, false);
}

// Rows is emptied first so that a throw leaves no rows of an earlier page. The rows are kept even
// when the page is not Ok, and the result is the page's Ok flag, not whether rows were found.
bool TfrmBrowse::ReadGokeiNyuryoku(int32_t& amount) {
    Rows.clear();
    return ReadCodes(amount, "合計金額入力画面の投票買い目の解析で例外発生 ……", [this](const std::string& html) {
        TVotePage page = ReadGokeiNyuryokuPage(html, SiteFlag == 1);
        if (page.NoContent) {
            AddMessage("投票できる内容がありません。");
            AddMessage("投票締め切り時刻を過ぎた可能性があります。");
            AddMessage("");
        }
        Rows = page.Rows;
        return page;
    });
}

bool TfrmBrowse::ReadKekkaBetCode(int32_t& amount) {
    Rows.clear();
    return ReadCodes(amount, "投票結果画面の投票買い目の解析で例外発生 ……", [this](const std::string& html) {
        TVotePage page = ReadKekkaBetCodePage(html, SiteFlag == 1);
        Rows = page.Rows;
        return page;
    });
}

// Figures that are not Ok leave the previous ones untouched, which are the zeros set by ExecTohyo
// on a first read.
bool TfrmBrowse::TakeFigures(const TKekkaFigures& f) {
    if (!f.Ok) return false;
    Bought = f.Bought;
    Purchasable = f.Purchasable;
    Balance = f.Balance;
    return true;
}

// An exception counts as a page not read, so HandlePage ends through EndResultPage(false) and not
// through SystemError.
bool TfrmBrowse::ReadTohyoKekka() {
    try {
        return TakeFigures(ReadTohyoKekkaPage(webMain.DocumentInnerHtml()));
    } catch (const std::exception& e) {
        RunLog(std::string("「投票結果」画面から情報を読み取るときに例外発生 …… ") + e.what());
        return false;
    }
}

void TfrmBrowse::ShowTotal(int32_t amount) {
    // This text is also what btnSendTohyoClick later puts into the send.
    edtKakuninKingaku->setText(QString::number(amount));
    grpTohyo->show();
    btnSendTohyo->setEnabled(true);
    btnSendTohyo->setFocus();
}

void TfrmBrowse::EndResultPage(bool read) {
    btnClose->setEnabled(true);
    ShowKaimeInfo();
    if (read) {
        StatusCode = 0;
        AddMessage("");
        AddMessage(kVoted);
        RunLog(kVoted);
    } else {
        StatusCode = ipatNotAccepted;
        // With the outcome unknown, no amount and no line may be passed on as bought; the caller
        // has to go by StatusCode.
        Bought = 0;
        Accepted.clear();
        ReportUnknownOutcome();
    }
    if (AutoFlag) pending_ = TPending::Close;
}

void TfrmBrowse::PostTotal(const std::string& form, const std::string& url,
                           const std::function<std::string(const std::map<std::string, std::string>& site)>& body) {
    std::map<std::string, std::string> site;
    for (const char* key : {"uh", "inetid", "u", "t", "mli", "uk", "uu", "uzj"})
        site[key] = webMain.FormValue(form, key).value_or("");
    // The body is built before Sent is set, so a throw here is still a failure before the send.
    std::string text = body(site);
    // Set before Navigate: if that call throws, the request may already have left, and the run
    // must count as sent. sentAt_ is taken at the same point so that later completions can be told
    // from earlier ones.
    Sent = true;
    sentAt_ = completions_;
    Navigate(url, TIPAT::NavFlags, "", TextToPostData(text), TIPAT::FormHeader);
    std::fill(text.begin(), text.end(), '\0');
    std::fill(site["uu"].begin(), site["uu"].end(), '\0');
}

// Three rows give a row count of 4, and grid row r shows rows[r - 1]. A row with fewer values than
// columns gets empty cells, and an empty list leaves just the header.
void TfrmBrowse::ShowKaimeRows(const std::vector<std::vector<std::string>>& rows) {
    TGridCells& cells = grdTohyo->Cells();
    cells.BeginUpdate();
    cells.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int r = 1; r < cells.RowCount(); ++r)
        for (int c = 0; c < cells.ColCount(); ++c) {
            const std::vector<std::string>& row = rows[static_cast<size_t>(r - 1)];
            TRichCell& cell = cells.Cell(c, r);
            cell.Clear();
            cell.SetText(static_cast<size_t>(c) < row.size() ? row[static_cast<size_t>(c)] : std::string());
            cell.Align = grdTohyoGetAlignment(r, c);
        }
    cells.EndUpdate();
    grdTohyo->show();
}

// Serves both the total and the result page, as Rows holds those of the page read last.
void TfrmBrowse::ShowKaimeInfo() {
    std::vector<std::vector<std::string>> rows;
    for (const TKaimeInfoRow& r : Rows) rows.push_back({r.OrderNum, r.CourseRace, r.Style, r.HorseCombi, r.Amount});
    ShowKaimeRows(rows);
}

TCellAlign TfrmBrowse::grdTohyoGetAlignment(int row, int col) const {
    if (row == 0) return TCellAlign::Center;
    return col == 0 || col == 4 ? TCellAlign::Right : TCellAlign::Left;
}

// Sent is tested here but set in PostTotal. A repeated call returns before it touches the buttons
// or the cursor.
bool TfrmBrowse::BeginSend(const char* logText) {
    // A window sends at most once.
    if (Sent) return false;
    RunLog(logText);
    btnSendTohyo->setEnabled(false);
    // The user cannot close by button while the answer is awaited. HandlePage enables it again on
    // an error or result page, and the time-out calls btnCloseClick directly.
    btnClose->setEnabled(false);
    UiServices().SetBusyCursor(true);
    return true;
}

// The hidden values come from the page now loaded, so this must run while the total page is still
// in the browser. Codes must likewise still be those ReadGokeiNyuryoku took from it.
void TfrmBrowse::btnSendTohyoClick() {
    if (!BeginSend("投票送信ボタン処理　開始")) return;
    try {
        SendBaseUrl = SiteFlag == 1 ? engine_.UmacaBaseUrl : engine_.OtherBaseUrl;
        // Moves on from ipatScreenKaime before posting, so error details name this stage and
        // closing is no longer taken for a cancel.
        Screen = ipatScreenGokei;
        PostTotal("FORM0", SendBaseUrl + "pw_742_i.cgi", [this](const std::map<std::string, std::string>& site) {
            std::string body = MakeGokeiSendBody(Codes, site, QStringToCp932(edtKakuninKingaku->text()));
            RunLog("「投票結果」画面に買い目を送信します。");
            return body;
        });
    } catch (const std::exception& e) {
        SystemError(std::string("「投票結果」画面に買い目を送るときに例外発生 …… ") + e.what());
        close();
    }
    UiServices().SetBusyCursor(false);
}

void TfrmBrowse::btnCloseClick() {
    RunLog("「閉じる」ボタンが押された");
    try {
        // With Active off, a completion that still arrives is ignored by webMainDocumentComplete.
        if (!webMain.LocationUrl().empty()) Active = false;
    } catch (const std::exception& e) {
        RunLog(std::string("「閉じる」ボタンで例外発生 …… ") + e.what());
    }
    // Closing before the send buys nothing: a cancel, not a success.
    if (!Sent && StatusCode == 0 && Screen == ipatScreenKaime) StatusCode = ipatCancelled;
    awaitingPage_ = false;
    webMain.Stop();
    Closed = true;
    close();
    RunLog("フォームクローズ");
}

// The values are masked before a line is logged, so new output here should use in and out, not the
// parameters. Lines go without a time stamp.
void TfrmBrowse::DumpHTML(const std::string& inner, const std::string& outer) {
    const std::string in = MaskUuValues(inner), out = MaskUuValues(outer);
    const std::string s(40, '-');
    for (const std::string& line :
         {s, std::string("　OuterHTML"), s, out, s, std::string("　InnerHTML"), s, in, s,
          std::string("　InnerHTML　ここから"), s, in, s, std::string("　InnerHTML　ここまで"), s, s,
          std::string("　OuterHTML　ここから"), s, out, s, std::string("　OuterHTML　ここまで"), s})
        RunLog(line, false);
}

// Has to run before the engine asks for a vote window, as the engine gets its windows through
// these factories. Each call makes a new window and hands its ownership to the caller.
void InstallBrowseWindow() {
    IpatWindowFactories().CreateVoteWindow = [](TIPAT& engine) {
        return std::unique_ptr<TIpatVoteWindow>(std::make_unique<TfrmBrowse>(engine));
    };
    IpatWindowFactories().CreateWin5VoteWindow = [](TIPAT& engine, const std::string& ybcd,
                                                    const std::vector<TIpatWin5Row>& rows) {
        // Kept as the concrete type until its date and rows are set, because the interface pointer
        // returned does not offer those members.
        auto w = std::make_unique<TfrmWin5Browse>(engine);
        w->SetYbcd(ybcd);
        w->Win5Rows = rows;
        return std::unique_ptr<TIpatVoteWindow>(std::move(w));
    };
}
