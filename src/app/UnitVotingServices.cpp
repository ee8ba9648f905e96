/*
 * Places a forwarding object in front of each of three replaceable service pointers, so callers
 * can keep one reference while the implementation behind it changes. A voting call goes from the
 * wrapper into Guarded, which takes the shared flag, checks the pointer and then runs a lambda on
 * the installed service. The flag is common to the three wrappers, so a call on one service also
 * blocks the other two. Error texts and the Rakuten parent window bypass the flag. Install a
 * service before the first call; until then the wrappers answer with the missing code.
 */
#include "app/UnitVotingServices.h"

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"

namespace {

// Read at the moment of a call, not when a wrapper is fetched, so a newly installed service takes
// effect for references handed out earlier.
TIpatLibrary* gIpat = nullptr;
TUmacaLibrary* gUmaca = nullptr;
TRakutenService* gRakuten = nullptr;
THostWindow gHost = nullptr;
// A plain bool: it catches a call that re-enters on the same thread and gives no ordering between
// threads.
bool gRunning = false;

// Without an error log the line is dropped, and the caller still gets its result code.
void LogLine(const char* text) {
    if (gErrorLog) gErrorLog->Add(text);
}

// Holds the busy state for one call; Held() is false when another call runs.
class TCallGuard {
public:
    // A refused guard leaves held_ false, so its destructor does not clear the flag that belongs
    // to the outer call.
    TCallGuard() {
        if (gRunning) {
            LogLine(VotingServiceBusyText);
            return;
        }
        gRunning = held_ = true;
    }
    // Runs on an exception too, so a service call that throws does not leave the services locked
    // as busy.
    ~TCallGuard() {
        if (held_) gRunning = false;
    }
    // A copy would clear gRunning in its own destructor while the first guard still needs it.
    TCallGuard(const TCallGuard&) = delete;
    TCallGuard& operator=(const TCallGuard&) = delete;
    bool Held() const { return held_; }

private:
    bool held_ = false;
};

// One call under the guard, or the answer of an absent service.
template <typename TService, typename TCall>
int32_t Guarded(TService* service, TCall call) {
    TCallGuard g;
    // The busy test comes before the null test: during a running call even an absent service
    // answers -900, not -11005. On both early returns the lambda is not run, so the caller's
    // output arguments keep the values they had.
    if (!g.Held()) return VotingServiceBusy;
    if (!service) {
        LogLine(VotingServiceMissingText);
        return VotingServiceMissing;
    }
    // The guard lives until the service has returned, which covers events pumped inside the call.
    return call(*service);
}

// The lambdas capture by reference, which holds because Guarded runs them before it returns; the
// outputs are thus written straight into the caller's variables.
class TGuardedIpat : public TIpatLibrary {
public:
    int32_t IPATBet(THostWindow host, const std::string& a, const std::string& b, const std::string& c,
                    const std::string& d, const std::string& lines, int32_t autoFlag, int32_t& bought, int32_t& count,
                    int32_t& third, int32_t& limit, std::string& flags) override {
        return Guarded(gIpat, [&](auto& s) {
            return s.IPATBet(host, a, b, c, d, lines, autoFlag, bought, count, third, limit, flags);
        });
    }
    int32_t IPATDLLGetZandaka(THostWindow host, const std::string& a, const std::string& b, const std::string& c,
                              const std::string& d, int32_t& limit, int32_t& purchases, int32_t& payouts,
                              int32_t& fourth, int32_t& count) override {
        return Guarded(gIpat, [&](auto& s) {
            return s.IPATDLLGetZandaka(host, a, b, c, d, limit, purchases, payouts, fourth, count);
        });
    }
    int32_t IPATDLLSokuPatNyukin(THostWindow host, const std::string& a, const std::string& b, const std::string& c,
                                 const std::string& d) override {
        return Guarded(gIpat, [&](auto& s) { return s.IPATDLLSokuPatNyukin(host, a, b, c, d); });
    }
    int32_t IPATDLLExecWin5BetRetry(THostWindow host, const std::string& a, const std::string& b,
                                    const std::string& c, const std::string& d, const std::vector<std::string>& lines,
                                    int32_t retry, int32_t& o1, int32_t& o2, int32_t& o3, int32_t& o4) override {
        return Guarded(gIpat, [&](auto& s) {
            return s.IPATDLLExecWin5BetRetry(host, a, b, c, d, lines, retry, o1, o2, o3, o4);
        });
    }
    int32_t IPATDLLExecWin5BetAutoRetry(THostWindow host, const std::string& a, const std::string& b,
                                        const std::string& c, const std::string& d,
                                        const std::vector<std::string>& lines, int32_t r1, int32_t r2, int32_t retry,
                                        int32_t& o1, int32_t& o2, int32_t& o3, int32_t& o4) override {
        return Guarded(gIpat, [&](auto& s) {
            return s.IPATDLLExecWin5BetAutoRetry(host, a, b, c, d, lines, r1, r2, retry, o1, o2, o3, o4);
        });
    }
    // A text lookup, no call into the service's voting: not guarded.
    void IPATDLLGetErrorCaption(std::string& text, int32_t code) override {
        // Usable while a vote runs. With no service installed, code 0 gives an empty text and
        // another code, say -11005, gives the missing text.
        if (gIpat)
            gIpat->IPATDLLGetErrorCaption(text, code);
        else
            text = code == 0 ? "" : VotingServiceMissingText;
    }
};

class TGuardedUmaca : public TUmacaLibrary {
public:
    int32_t UMACABet(THostWindow host, const std::string& a, const std::string& b, const std::string& c,
                     const std::string& bets, int32_t autoFlag, int32_t& bought, int32_t& count, int32_t& balance,
                     std::string& flags) override {
        return Guarded(gUmaca, [&](auto& s) {
            return s.UMACABet(host, a, b, c, bets, autoFlag, bought, count, balance, flags);
        });
    }
    int32_t UMACABetWin5(THostWindow host, const std::string& a, const std::string& b, const std::string& c,
                         const std::vector<std::string>& lines, int32_t autoFlag, int32_t retry, int32_t& bought,
                         int32_t& count, int32_t& balance) override {
        return Guarded(gUmaca, [&](auto& s) {
            return s.UMACABetWin5(host, a, b, c, lines, autoFlag, retry, bought, count, balance);
        });
    }
    int32_t UmacaGetZandaka(THostWindow host, const std::string& a, const std::string& b, const std::string& c,
                            int32_t& limit, int32_t& purchases, int32_t& refunds, int32_t& count) override {
        return Guarded(gUmaca, [&](auto& s) {
            return s.UmacaGetZandaka(host, a, b, c, limit, purchases, refunds, count);
        });
    }
    void UmacaGetErrorInfo(std::string& text, int32_t code) override {
        // Same fallback as the IPAT caption, so a result of Guarded for an absent service still
        // has a readable text.
        if (gUmaca)
            gUmaca->UmacaGetErrorInfo(text, code);
        else
            text = code == 0 ? "" : VotingServiceMissingText;
    }
};

class TGuardedRakuten : public TRakutenService {
public:
    void SetParentWindow(THostWindow host) override {
        // With no service installed the handle is dropped, not kept for a service installed later.
        if (gRakuten) gRakuten->SetParentWindow(host);
    }
    int32_t Login(const std::string& id, const std::string& password) override {
        // The flag covers the login alone. Between Login, Vote and Logout it is clear again, so a
        // call to another service can run in between.
        return Guarded(gRakuten, [&](auto& s) { return s.Login(id, password); });
    }
    int32_t Logout() override {
        return Guarded(gRakuten, [&](auto& s) { return s.Logout(); });
    }
    int32_t Vote(const std::string& pin, const std::string& lines, int32_t mode, int32_t& bought, int32_t& count,
                 int32_t& limit, std::string& flags) override {
        return Guarded(gRakuten, [&](auto& s) { return s.Vote(pin, lines, mode, bought, count, limit, flags); });
    }
    int32_t Balance(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count,
                    const std::string& pin) override {
        return Guarded(gRakuten, [&](auto& s) { return s.Balance(limit, purchases, payouts, count, pin); });
    }
    int32_t Deposit() override {
        return Guarded(gRakuten, [&](auto& s) { return s.Deposit(); });
    }
};

// The wrappers hold no data of their own; the accessors return these objects, whose addresses stay
// the same for the process.
TGuardedIpat gGuardedIpat;
TGuardedUmaca gGuardedUmaca;
TGuardedRakuten gGuardedRakuten;

}  // namespace

// Swaps the pointer without looking at gRunning. A call in progress goes on using the old object,
// which must therefore outlive that call.
void SetIpatLibrary(TIpatLibrary* library) { gIpat = library; }
void SetUmacaLibrary(TUmacaLibrary* library) { gUmaca = library; }
void SetRakutenService(TRakutenService* service) { gRakuten = service; }

TIpatLibrary& IpatLibrary() { return gGuardedIpat; }
TUmacaLibrary& UmacaLibrary() { return gGuardedUmaca; }
TRakutenService& RakutenService() { return gGuardedRakuten; }

bool VotingCallRunning() { return gRunning; }

// The wrappers do not read this handle; callers fetch it and pass it as the host argument.
THostWindow VotingHostWindow() { return gHost; }
void SetVotingHostWindow(THostWindow host) { gHost = host; }

// Read afresh on each query; without a configuration the answer is false. It reports the setting
// and does not exchange the installed services.
bool VotingSimulated() { return gConfig && gConfig->VotingSimulator; }

std::string VotingCaption(const std::string& caption) {
    return VotingSimulated() ? caption + "（模擬投票）" : caption;
}
