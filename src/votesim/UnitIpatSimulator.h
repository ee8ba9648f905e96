#pragma once
// The IPAT voting library simulated over the IPAT account of a
// TVoteSimulator. The account must be well formed (INET-ID and subscriber
// number of 8 characters, PIN and P-ARS number of 4), else the login fails
// (-12011). Bought WIN5 lines are written to the WIN5 vote log
// (KOBELWIN5LOG001), so they reach the WIN5 history like real ones.
//
// Outputs of IPATBet and the WIN5 calls, in order: bought, purchasable
// count, the day's purchases (the third figure), remaining purchase limit.
// The balance's fourth figure is the day's start balance.
//
// IPATBet confirms every send as the library does on its own screen: a
// receipt box in manual mode (auto flag 0), the application log only in
// automatic mode (UnitSimReceipt).
//
// An answer that says nothing was bought is checked against the account, as
// the library reads the balance: when the purchase was booked all the same
// (the reply was lost), the result is unknown (reason 899, the request to
// check the inquiry menu) and the batch or WIN5 group is never sent again.
// A WIN5 group is retried only when the account proves that it bought
// nothing; an unknown one is confirmed like a vote of IPATBet.
#include <string>

#include "platform/VotingServices.h"
#include "votesim/ClassVoteSimulator.h"

class TIpatSimulator : public TIpatLibrary {
public:
    // Deposits move this much from the bank.
    static constexpr int32_t DepositAmount = 10000;

    // tohyoLogDir: where the WIN5 vote logs go (the program's TohyoLog).
    TIpatSimulator(TVoteSimulator& simulator, std::string tohyoLogDir);

    int32_t IPATBet(THostWindow host, const std::string& inetId, const std::string& kanyushaNo,
                    const std::string& anshoNo, const std::string& parsNo, const std::string& lines, int32_t autoFlag,
                    int32_t& bought, int32_t& count, int32_t& third, int32_t& limit, std::string& flags) override;
    int32_t IPATDLLGetZandaka(THostWindow host, const std::string& inetId, const std::string& kanyushaNo,
                              const std::string& anshoNo, const std::string& parsNo, int32_t& limit,
                              int32_t& purchases, int32_t& payouts, int32_t& fourth, int32_t& count) override;
    int32_t IPATDLLSokuPatNyukin(THostWindow host, const std::string& inetId, const std::string& kanyushaNo,
                                 const std::string& anshoNo, const std::string& parsNo) override;
    int32_t IPATDLLExecWin5BetRetry(THostWindow host, const std::string& inetId, const std::string& kanyushaNo,
                                    const std::string& anshoNo, const std::string& parsNo,
                                    const std::vector<std::string>& lines, int32_t retry, int32_t& out1,
                                    int32_t& out2, int32_t& out3, int32_t& out4) override;
    int32_t IPATDLLExecWin5BetAutoRetry(THostWindow host, const std::string& inetId, const std::string& kanyushaNo,
                                        const std::string& anshoNo, const std::string& parsNo,
                                        const std::vector<std::string>& lines, int32_t reserved1, int32_t reserved2,
                                        int32_t retry, int32_t& out1, int32_t& out2, int32_t& out3,
                                        int32_t& out4) override;
    // The explanation of the web-voting library's codes, which share the layout.
    void IPATDLLGetErrorCaption(std::string& text, int32_t code) override;

private:
    TVoteSimulator& sim_;
    std::string tohyoLogDir_;

    int32_t Win5(bool confirming, const std::string& inetId, const std::string& kanyushaNo,
                 const std::string& anshoNo, const std::string& parsNo, const std::vector<std::string>& lines,
                 int32_t retry, int32_t& out1, int32_t& out2, int32_t& out3, int32_t& out4);
    void WriteWin5Log(const std::vector<std::string>& group, const std::string& flags, int32_t receiptNo);
};

// True when the four IPAT credentials have their lengths.
bool IpatAccountWellFormed(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                           const std::string& parsNo);
