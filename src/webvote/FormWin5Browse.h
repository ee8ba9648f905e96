#pragma once
// The WIN5 vote window, twin of the vote page window: it polls for the
// site's WIN5 total-amount page, sends the total, reads the result page and
// writes the WIN5 vote log (one ipatWin5<yymmddhhnnss>.log per result page).
#include <string>
#include <vector>

#include "webvote/FormBrowse.h"

class TfrmWin5Browse : public TfrmBrowse {
    Q_OBJECT
public:
    static constexpr int kTimerIntervalMs = 100;
    static constexpr double kPollLimitSeconds = 15;

    explicit TfrmWin5Browse(TIPAT& engine);

    // The caption stays "WIN5投票" in both modes.
    void SetAutoMode(bool automatic) override { AutoFlag = automatic; }
    void SetYbcd(const std::string& ybcd) { Ybcd = ybcd; }
    void SetKaimeInfoCount(int n);
    void SetKaimeInfo(int i, const std::string& number, const std::string& legs, const std::string& combinations,
                      const std::string& stake);

    void webMainDocumentComplete(TWebView& sender) override;
    void timHTMLTimer();
    void AnalyzePage();
    bool ListUpBetCode(int32_t& amount);
    bool ListUpKekkaBetCode(int32_t& amount);
    bool ReadTohyoKekka();
    void btnSendTohyoClick() override;
    void ShowKaimeInfo() override;
    TCellAlign grdTohyoGetAlignment(int row, int col) const override;

    bool timHTMLEnabled = false;
    double ElapsedSeconds = 0;
    std::string Ybcd;
    std::string ReceiptNo = "????", ReceiptTime = "??:??";
    std::vector<TIPAT::TKaimeInfo> Win5Rows;
    std::string LastLogFile;  // the vote log of the last result page

protected:
    void Poll() override;

private:
    uint32_t timerStart_ = 0;
    void AnalyzeBody();
    void WriteTohyoLog();
};
