#pragma once
// Rakuten's betting service simulated over the Rakuten account of a
// TVoteSimulator. A login needs an id and a password (else -111); votes,
// balances and deposits need an open login (else -105). Login answers are
// scripted on their own queue (-202 asks for a logout and a second login);
// votes, balances and deposits take the simulator's Rakuten scripts. The
// account command's texts "show" and "form" are answered 0: there is no
// account window here.
//
// Every vote is confirmed as the service does: a receipt box in manual mode
// (mode 0), the application log only in automatic mode (UnitSimReceipt). A
// vote booked although its answer said nothing was bought (a lost reply)
// ends as unknown (reason 899), as with the IPAT library.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/VotingServices.h"
#include "votesim/ClassVoteSimulator.h"

class TRakutenSimulator : public TRakutenService {
public:
    static constexpr int32_t DepositAmount = 10000;
    static constexpr int32_t LoginFailed = -111;
    static constexpr int32_t NotLoggedIn = -105;

    explicit TRakutenSimulator(TVoteSimulator& simulator);

    // The next login answers code instead of checking the account.
    void ScriptLogin(int32_t code) { logins_.push_back(code); }
    bool LoggedIn() const { return loggedIn_; }
    THostWindow ParentWindow() const { return parent_; }

    void SetParentWindow(THostWindow host) override { parent_ = host; }
    int32_t Login(const std::string& id, const std::string& password) override;
    int32_t Logout() override;
    int32_t Vote(const std::string& anshoNo, const std::string& lines, int32_t mode, int32_t& bought, int32_t& count,
                 int32_t& limit, std::string& flags) override;
    int32_t Balance(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count,
                    const std::string& anshoNo) override;
    int32_t Deposit() override;

    // Why a vote answered code; "" for 0.
    static std::string ReasonText(int32_t code);

private:
    TVoteSimulator& sim_;
    std::deque<int32_t> logins_;
    bool loggedIn_ = false;
    THostWindow parent_ = nullptr;

    int32_t Done(const char* call, int lines, int32_t code);
};
