#pragma once
// The vote page window: votes one page of normal bets. It loads the vote
// page, shows the site's total amount and the list of bets, sends the total
// (by itself after 1600 ms in automatic mode), reads the result page and
// closes; the engine then reads its status, screen code, figures and flags.
//
// A window sends at most once. After the send, every outcome other than a
// refusal the site names is reason 899 (unknown whether bought), which every
// caller treats as final. A page that never comes ends the wait after 120 s.
//
// The WIN5 vote window (TfrmWin5Browse) is this window with its own pages:
// it overrides the page handler, the grid's rows and alignment and the send
// button, and reads its pages through the helpers below (BeginPage,
// ReadCodes, TakeFigures, ShowTotal, RefuseTotalPage, EndErrorPage,
// EndResultPage, BeginSend, PostTotal).
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/GridCells.h"
#include "platform/WebView.h"
#include "webvote/UnitBrowsePage.h"
#include "webvote/UnitIPAT.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TRichGrid;
class TRightEdit;

class TfrmBrowse : public QWidget, public TIpatVoteWindow {
    Q_OBJECT
public:
    static constexpr int kPageTimeoutMs = 120000;

    explicit TfrmBrowse(TIPAT& engine);
    ~TfrmBrowse() override;

    void SetAutoMode(bool automatic) override;
    void SetSiteFlag(int siteFlag) override { SiteFlag = siteFlag; }
    void PlaceOver(THostWindow host) override;
    bool Placed() const override { return PlacedFlag; }
    void ExecTohyo(const std::string& address, int flags, const std::string& headers, const std::string& postData,
                   const std::string& targetFrame) override;
    int32_t Status() const override { return StatusCode; }
    int32_t ScreenCode() const override { return Screen; }
    int32_t KonyuKingaku() const override { return Bought; }
    int32_t Zandaka() const override { return Balance; }
    int32_t KonyuKanouKensu() const override { return Purchasable; }
    std::string MakeKekkaFlags(const std::vector<std::string>& lineIndexList) const override;

    void FormCreate();
    void FormClose();
    void CreateParams();
    virtual void webMainDocumentComplete(TWebView& sender);
    virtual void btnSendTohyoClick();
    void btnCloseClick();
    virtual TCellAlign grdTohyoGetAlignment(int row, int col) const;

    bool ReadGokeiNyuryoku(int32_t& amount);
    bool ReadKekkaBetCode(int32_t& amount);
    bool ReadTohyoKekka();
    virtual void ShowKaimeInfo();
    void AddMessage(const std::string& text);
    void DumpHTML(const std::string& inner, const std::string& outer);

    TWebView webMain;
    QLabel* stbPanel0;
    QLabel* stbPanel1;
    QWidget* pnlBottom;
    QPushButton* btnClose;
    QGroupBox* grpTohyo;
    TRightEdit* edtKakuninKingaku;
    QPushButton* btnSendTohyo;
    QWidget* pnlClient;
    QPlainTextEdit* memMain;
    TRichGrid* grdTohyo;

    // State
    bool Active = false;
    bool PlacedFlag = false;
    bool AutoFlag = false;
    int SiteFlag = 1;
    int32_t Screen = ipatScreenSonota;
    int32_t StatusCode = 0;
    int32_t Bought = 0, Purchasable = 0, Balance = 0;
    std::string TohyoLogDir;
    std::vector<std::string> Codes;
    std::vector<std::string> Accepted;
    std::vector<TKaimeInfoRow> Rows;
    std::string SendBaseUrl;
    bool Sent = false;    // the total has gone to the site
    bool Closed = false;

protected:
    TIPAT& engine_;
    enum class TPending { None, Send, Close };
    TPending pending_ = TPending::None;
    bool handling_ = false, reentered_ = false;
    uint64_t completions_ = 0, sentAt_ = 0;  // page completions, in all and before the send
    bool awaitingPage_ = false;
    uint32_t navigatedAt_ = 0;
    int pendingWaitMs_ = 1600;

    void RunLog(const std::string& text, bool withTimeStamp = true) { engine_.AddLog(text, withTimeStamp); }
    void SetPanels(const std::string& p0, const std::string& p1);
    void SetupGrid(const std::vector<std::pair<std::string, int>>& columns);
    // The grid: its header row and these rows below it, shown.
    void ShowKaimeRows(const std::vector<std::vector<std::string>>& rows);
    // Navigates and notes when, for the page time-out.
    void Navigate(const std::string& address, int flags, const std::string& target, const std::string& postData,
                  const std::string& headers);
    // The page handler, guarded so that a completion while it pumps is taken
    // afterwards, and never once the total has been sent.
    void HandleCompletion(const std::function<void()>& handler);
    void RunPending(int waitMs, bool waitByTick);
    // Reason 899 for whatever happened after the send, unless the site named its refusal.
    int32_t AfterSendStatus(int32_t status) const;
    void ReportUnknownOutcome();
    void SystemError(const std::string& text);
    // Polled by ExecTohyo's loop every 50 ms.
    virtual void Poll();

    // The codes and total of the page as read (read: from the document's
    // HTML to a page with Codes, Amount and Ok); a throw is logged after
    // errorText. false: not read.
    template <typename TRead>
    bool ReadCodes(int32_t& amount, const std::string& errorText, const TRead& read) {
        Codes.clear();
        amount = 0;
        try {
            const auto page = read(webMain.DocumentInnerHtml());
            Codes = page.Codes;
            amount = page.Amount;
            return page.Ok;
        } catch (const std::exception& e) {
            RunLog(errorText + e.what());
            amount = 0;
            return false;
        }
    }
    // A page handler's start: nothing pending, the window disabled under the busy cursor.
    void BeginPage();
    // The total-amount page the site refused: no send, its reason kept.
    void RefuseTotalPage(const std::string& inner);
    // An error page's end, after its status and messages.
    void EndErrorPage();
    // The send's start, once (false after the first): logged, the buttons
    // disabled under the busy cursor.
    bool BeginSend(const char* logText);
    // The result page's figures kept; false when it had none.
    bool TakeFigures(const TKekkaFigures& figures);
    // The total-amount page read: the total and the send button shown.
    void ShowTotal(int32_t amount);
    // The result page handled: read, the vote is done; else it may have been
    // taken, so it is final (reason 899) and never retried.
    void EndResultPage(bool read);
    // Sends the total once: the site's hidden values of form to body, posted
    // to url; both wiped after.
    void PostTotal(const std::string& form, const std::string& url,
                   const std::function<std::string(const std::map<std::string, std::string>& site)>& body);
    void closeEvent(QCloseEvent* event) override;

private:
    void HandlePage();
};

// Makes the engine's vote windows TfrmBrowse windows and its WIN5 vote
// windows TfrmWin5Browse windows.
void InstallBrowseWindow();
