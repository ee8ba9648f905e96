#pragma once
// The vote page window: votes one page of normal bets. It loads the vote
// page, shows the site's total amount and the list of bets, sends the total
// (by itself after 1600 ms in automatic mode), reads the result page and
// closes; the engine then reads its status, screen code, figures and flags.
//
// A window sends at most once. After the send, every outcome other than a
// refusal the site names is reason 899 (unknown whether bought), which every
// caller treats as final. A page that never comes ends the wait after 120 s.
#include <QWidget>
#include <cstdint>
#include <functional>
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
    void closeEvent(QCloseEvent* event) override;

private:
    void HandlePage();
};

// Makes the engine's vote windows TfrmBrowse windows and its WIN5 vote
// windows TfrmWin5Browse windows.
void InstallBrowseWindow();
