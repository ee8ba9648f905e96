/*
 * Drives the WIN5 vote through two pages, the total page and the result page, on top of the shared
 * TfrmBrowse flow. A completed document only arms a software timer; Poll fires it, and
 * timHTMLTimer looks for the text of either page before AnalyzePage runs. On the total page the
 * bet codes are read and shown, and the send is left to the user or, in automatic mode, queued. On
 * the result page the codes and the receipt are read first and then written to the vote log.
 * Codes, Sent, Active and Closed are shared with the base class and decide which steps may still
 * run.
 */
#include "webvote/FormWin5Browse.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/RightEditQt.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "voting/UnitTohyoLog.h"
#include "webvote/UnitIpatFunction.h"

TfrmWin5Browse::TfrmWin5Browse(TIPAT& engine) : TfrmBrowse(engine) {
    setObjectName(QStringLiteral("frmWin5Browse"));
    setWindowTitle(Cp932ToQString("WIN5投票"));
    SetupGrid({{"件数", 48}, {"投票内容", 160}, {"組数", 80}, {"金額", 80}});
    pendingWaitMs_ = 2000;
}

// A negative count gives an empty list. The count must be set before SetKaimeInfo, whose at()
// throws for an index outside the list.
void TfrmWin5Browse::SetKaimeInfoCount(int n) { Win5Rows.resize(static_cast<size_t>(std::max(n, 0))); }

void TfrmWin5Browse::SetKaimeInfo(int i, const std::string& number, const std::string& legs,
                                  const std::string& combinations, const std::string& stake) {
    Win5Rows.at(static_cast<size_t>(i)) = {number, legs, combinations, stake};
}

// Row 0 is the header. Below it only column 1, the bet text, is left-aligned; the number, the unit
// count and the amount are right-aligned.
TCellAlign TfrmWin5Browse::grdTohyoGetAlignment(int row, int col) const {
    if (row == 0) return TCellAlign::Center;
    return col == 1 ? TCellAlign::Left : TCellAlign::Right;
}

void TfrmWin5Browse::ShowKaimeInfo() {
    std::vector<std::vector<std::string>> rows;
    // The order of the fields must match the four columns set up in the constructor.
    for (const TIPAT::TKaimeInfo& r : Win5Rows) rows.push_back({r.Number, r.Kaime, r.Kumi, r.Kingaku});
    ShowKaimeRows(rows);
}

void TfrmWin5Browse::webMainDocumentComplete(TWebView& sender) {
    // The view loads no frames: every completion is the top-level document's.
    if (!Active || &sender != &webMain) return;
    awaitingPage_ = false;
    ++completions_;
    // Each completion restarts the time limit, so a page that follows a redirect gets the full 15
    // seconds.
    ElapsedSeconds = 0;
    timHTMLEnabled = true;
    timerStart_ = static_cast<uint32_t>(Clock().TickCount());
}

void TfrmWin5Browse::Poll() {
    TfrmBrowse::Poll();
    // The base poll runs first and may close the window, hence the check of Closed after it.
    if (Closed || !timHTMLEnabled || TicksSince(timerStart_) < static_cast<uint32_t>(kTimerIntervalMs)) return;
    timHTMLTimer();
}

void TfrmWin5Browse::timHTMLTimer() {
    // The timer is one-shot: it is switched off here and armed again only at the end of a tick
    // that found nothing, so a recognised page is analysed once per completion.
    timHTMLEnabled = false;
    // Time is counted in ticks, not read from the clock: 100 ms adds 0.1, so the limit of 15 is
    // reached after about 150 ticks, and later if Poll is called less often.
    ElapsedSeconds += kTimerIntervalMs / 1000.0;
    const std::string& inner = webMain.BodyInnerHtml();
    if (inner.find("WIN5合計金額入力") != std::string::npos || inner.find("WIN5投票結果") != std::string::npos) {
        AnalyzePage();
        return;
    }
    (void)webMain.Title();
    if (ElapsedSeconds > kPollLimitSeconds) {
        StatusCode = AfterSendStatus(ipatAccessFailed);
        RunLog("timHTMLTimer#タイムオーバで終了");
        // After the send a time-out cannot tell whether the site took the vote, so the outcome is
        // reported as unknown.
        if (Sent) ReportUnknownOutcome();
        // Active is cleared before Stop, so a completion raised by stopping is ignored; Closed is
        // set before close(), so Poll no longer fires the timer.
        Active = false;
        awaitingPage_ = false;
        webMain.Stop();
        Closed = true;
        close();
    } else {
        timHTMLEnabled = true;
        timerStart_ = static_cast<uint32_t>(Clock().TickCount());
    }
    RunLog("timHTMLTimer#Exit");
}

void TfrmWin5Browse::AnalyzePage() {
    if (!Active) return;
    HandleCompletion([this] { AnalyzeBody(); });
}

void TfrmWin5Browse::AnalyzeBody() {
    BeginPage();
    try {
        const std::string title = webMain.Title();
        const std::string inner = webMain.BodyInnerHtml();
        SetPanels(title, "");
        WaitByTick(2000);
        // The total page counts only before the send. If it comes back afterwards it falls to the
        // other branch and, without the result text, is handled as an error instead of being sent
        // again.
        if (inner.find("合計金額入力") != std::string::npos && !Sent) {
            RunLog("");
            RunLog("「WIN5合計金額入力」画面に遷移した");
            int32_t amount = 0;
            if (ListUpBetCode(amount)) {
                ShowTotal(amount);
                ShowKaimeInfo();
                if (AutoFlag) {
                    // The send is only noted here and left to RunPending at the end, after the
                    // messages have been added.
                    pending_ = TPending::Send;
                    AddMessage("以下の内容で自動投票します。");
                } else {
                    AddMessage("投票内容を確認してください。");
                    AddMessage("問題なければ「投票送信」ボタンを押してください。");
                }
                AddMessage("");
            } else {
                RefuseTotalPage(inner);
            }
        } else {
            grpTohyo->hide();
            if (inner.find("投票結果") == std::string::npos) {
                btnClose->setEnabled(true);
                SetPanels("", "正常に処理されませんでした。「閉じる」ボタンで終了して下さい。");
                StatusCode = AfterSendStatus(JudgeTohyoError(inner));
                EndErrorPage();
            } else {
                Screen = ipatScreenKekka;
                RunLog("");
                RunLog("「WIN5投票結果」画面に遷移した");
                RunLog("投票ログ編集開始");
                int32_t amount = 0;
                bool read = false;
                if (ListUpKekkaBetCode(amount)) {
                    // This must come before WriteTohyoLog, which takes ReceiptNo and ReceiptTime
                    // from the members set here. The log is written even when the read fails.
                    read = ReadTohyoKekka();
                    WriteTohyoLog();
                }
                EndResultPage(read);
            }
        }
    } catch (const std::exception& e) {
        SystemError(std::string("レスポンス監視イベントで例外発生 …… ") + e.what());
        if (AutoFlag) pending_ = TPending::Close;
    }
    // Placed behind the try block so that a queued Send and the Close queued by the handler both
    // get here.
    RunPending(pendingWaitMs_, true);
}

void TfrmWin5Browse::WriteTohyoLog() {
    // Full records always, "????" and "??:??" when the receipt cannot be read,
    // so the bet history can sort every line by its race date.
    std::vector<std::string> records;
    // Taken once, so all records of a page carry the same vote date even if midnight passes in
    // between.
    const TDateTime today = Date();
    for (const std::string& code : Codes) {
        // The try is inside the loop: a code that cannot be converted loses its own record only,
        // and the others are still logged.
        try {
            records.push_back(MakeWin5TohyoLog(code, ReceiptNo, ReceiptTime, today, Ybcd));
        } catch (const EConvertError& e) {
            RunLog(std::string("コード変換時に例外発生 …… ") + e.what());
        } catch (const std::exception& e) {
            RunLog(std::string("投票ログ生成時に例外発生 …… ") + e.what());
        }
    }
    if (records.empty()) return;
    try {
        // The name is stored before the write, so LastLogFile is set even when appending fails.
        LastLogFile = VoteLogFileName(TohyoLogDir, "ipatWin5", Now());
        AppendVoteLog(LastLogFile, records);
    } catch (const std::exception& e) {
        RunLog(std::string("投票ログの書き込みに失敗 …… ") + e.what());
        AddMessage("投票ログを書き込めませんでした。照会メニューで投票内容をご確認ください。");
    }
}

bool TfrmWin5Browse::ListUpBetCode(int32_t& amount) {
    return ReadCodes(amount, "ListUpBetCodeで例外発生 ……", ListUpWin5BetCode);
}

bool TfrmWin5Browse::ListUpKekkaBetCode(int32_t& amount) {
    return ReadCodes(amount, "ListUpBetCodeで例外発生 ……", [this](const std::string& html) {
        TWin5Page page = ListUpWin5KekkaBetCode(html);
        // The page's lines go to the run log for tracing, with the values of the uu inputs starred
        // out first.
        for (size_t i = 0; i < page.Lines.size(); ++i)
            RunLog("ＷＩＮ５投票結果画面：" + std::to_string(i) + "行目。" + MaskUuValues(page.Lines[i]));
        return page;
    });
}

bool TfrmWin5Browse::ReadTohyoKekka() {
    // Reset first, so that a failed read cannot leave the receipt of an earlier page in the log.
    ReceiptNo = "????";
    ReceiptTime = "??:??";
    try {
        const TKekkaFigures f = ReadWin5TohyoKekkaPage(webMain.DocumentInnerHtml());
        if (!TakeFigures(f)) return false;
        ReceiptNo = f.ReceiptNo;
        ReceiptTime = f.ReceiptTime;
        return true;
    } catch (const std::exception& e) {
        RunLog(std::string("「WIN5投票結果」画面から情報を読み取るときに例外発生 …… ") + e.what());
        return false;
    }
}

void TfrmWin5Browse::btnSendTohyoClick() {
    if (!BeginSend("ＷＩＮ５投票「投票送信」ボタン押された")) return;
    Screen = ipatScreenGokei;
    try {
        // The builder is called with the values taken from the site. The amount is the text of the
        // confirmation box, passed on as typed.
        PostTotal("s", engine_.UmacaBaseUrl + "pw_763_i.cgi", [this](const std::map<std::string, std::string>& site) {
            return MakeWin5SendBody(Codes, site, Ybcd, QStringToCp932(edtKakuninKingaku->text()));
        });
    } catch (const std::exception& e) {
        SystemError(std::string("「WIN5投票結果」画面に買い目を送信時に例外発生 …… ") + e.what());
        Closed = true;
        close();
    }
    // Reached after a failed send as well, so the busy cursor does not stay on.
    UiServices().SetBusyCursor(false);
}
