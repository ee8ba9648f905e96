#pragma once
// The betting services the program reaches: the IPAT voting library, the
// UMACA web-voting library and Rakuten's service behind the regional link
// control. The web-voting library is our own (webvote/UnitMain.h); for the
// other two Linux has nothing, so the program installs simulators or nothing
// (app/UnitVotingServices.h holds the installed ones). Texts are
// CP932; the host window is the main window, opaque to the services.
//
// Results are 0 for success, else a negative code. Credentials pass through
// as arguments only: an implementation never logs, shows or stores them.
#include <cstdint>
#include <string>
#include <vector>

using THostWindow = void*;

class TIpatLibrary {
public:
    virtual ~TIpatLibrary() = default;
    // Up to 50 bet lines of 72 characters concatenated; autoFlag 0 manual, 1
    // automatic. flags: one character per line, "0" accepted.
    virtual int32_t IPATBet(THostWindow host, const std::string& inetId, const std::string& kanyushaNo,
                            const std::string& anshoNo, const std::string& parsNo, const std::string& lines,
                            int32_t autoFlag, int32_t& bought, int32_t& count, int32_t& third, int32_t& limit,
                            std::string& flags) = 0;
    virtual int32_t IPATDLLGetZandaka(THostWindow host, const std::string& inetId, const std::string& kanyushaNo,
                                      const std::string& anshoNo, const std::string& parsNo, int32_t& limit,
                                      int32_t& purchases, int32_t& payouts, int32_t& fourth, int32_t& count) = 0;
    virtual int32_t IPATDLLSokuPatNyukin(THostWindow host, const std::string& inetId, const std::string& kanyushaNo,
                                         const std::string& anshoNo, const std::string& parsNo) = 0;
    // WIN5 lines of 107 characters; the lines count up to the first element
    // of another length. The confirming flavour asks before each further
    // group of 50 lines; the automatic one never asks.
    virtual int32_t IPATDLLExecWin5BetRetry(THostWindow host, const std::string& inetId,
                                            const std::string& kanyushaNo, const std::string& anshoNo,
                                            const std::string& parsNo, const std::vector<std::string>& lines,
                                            int32_t retry, int32_t& out1, int32_t& out2, int32_t& out3,
                                            int32_t& out4) = 0;
    virtual int32_t IPATDLLExecWin5BetAutoRetry(THostWindow host, const std::string& inetId,
                                                const std::string& kanyushaNo, const std::string& anshoNo,
                                                const std::string& parsNo, const std::vector<std::string>& lines,
                                                int32_t reserved1, int32_t reserved2, int32_t retry, int32_t& out1,
                                                int32_t& out2, int32_t& out3, int32_t& out4) = 0;
    virtual void IPATDLLGetErrorCaption(std::string& text, int32_t code) = 0;
};

class TUmacaLibrary {
public:
    virtual ~TUmacaLibrary() = default;
    // autoFlag 1 automatic, any other value manual.
    virtual int32_t UMACABet(THostWindow host, const std::string& cardNo, const std::string& birthday,
                             const std::string& anshoNo, const std::string& bets, int32_t autoFlag, int32_t& bought,
                             int32_t& count, int32_t& balance, std::string& flags) = 0;
    // autoFlag non-zero automatic.
    virtual int32_t UMACABetWin5(THostWindow host, const std::string& cardNo, const std::string& birthday,
                                 const std::string& anshoNo, const std::vector<std::string>& lines, int32_t autoFlag,
                                 int32_t retry, int32_t& bought, int32_t& count, int32_t& balance) = 0;
    virtual int32_t UmacaGetZandaka(THostWindow host, const std::string& cardNo, const std::string& birthday,
                                    const std::string& anshoNo, int32_t& limit, int32_t& purchases,
                                    int32_t& refunds, int32_t& count) = 0;
    virtual void UmacaGetErrorInfo(std::string& text, int32_t code) = 0;
};

class TRakutenService {
public:
    virtual ~TRakutenService() = default;
    // The window the service's own windows belong to; set before a login.
    virtual void SetParentWindow(THostWindow host) = 0;
    virtual int32_t Login(const std::string& id, const std::string& password) = 0;
    virtual int32_t Logout() = 0;
    // Up to 50 lines of 90 characters; mode 0 manual, 1 automatic.
    virtual int32_t Vote(const std::string& anshoNo, const std::string& lines, int32_t mode, int32_t& bought,
                         int32_t& count, int32_t& limit, std::string& flags) = 0;
    virtual int32_t Balance(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count,
                            const std::string& anshoNo) = 0;
    virtual int32_t Deposit() = 0;
};
