#pragma once
// The web-voting library's exports: UMACA bets, UMACA WIN5 bets, the UMACA
// balance and the error texts. Each site call creates one engine, runs its
// flow on the caller's thread (the engine's windows, pumped waits) and frees
// the engine before it returns; nothing but the log files outlives a call.
//
// The program installs one object as the UMACA library of the voting
// services; the transport factory decides where the pages come from (the
// simulated site while the simulator is on, the real site otherwise).
//
// A vote whose result is unknown (the total went and no readable answer
// came, IsVoteResultUnknown) is never sent again, and its failure box (the
// run log in automatic mode) asks the user to check the inquiry menu.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/VotingServices.h"
#include "platform/WebView.h"

class TIPAT;

class TUmacaWebLibrary : public TUmacaLibrary {
public:
    using TTransportFactory = std::function<std::unique_ptr<TWebTransport>()>;
    // appDir: the host program's folder (IpatLog). makeTransport: null or
    // returning null means the real site. fallbackBaseUrl: the base address
    // used where the settings give none (the simulated site answers any).
    TUmacaWebLibrary(std::string appDir, TTransportFactory makeTransport = {}, std::string fallbackBaseUrl = {});

    int32_t UMACABet(THostWindow host, const std::string& cardNo, const std::string& birthday,
                     const std::string& anshoNo, const std::string& bets, int32_t autoFlag, int32_t& bought,
                     int32_t& count, int32_t& balance, std::string& flags) override;
    int32_t UMACABetWin5(THostWindow host, const std::string& cardNo, const std::string& birthday,
                         const std::string& anshoNo, const std::vector<std::string>& lines, int32_t autoFlag,
                         int32_t retry, int32_t& bought, int32_t& count, int32_t& balance) override;
    int32_t UmacaGetZandaka(THostWindow host, const std::string& cardNo, const std::string& birthday,
                            const std::string& anshoNo, int32_t& limit, int32_t& purchases, int32_t& refunds,
                            int32_t& count) override;
    void UmacaGetErrorInfo(std::string& text, int32_t code) override;

    // Lines accepted per normal call.
    static constexpr size_t MaxBetLines = 50;
    // One digit ranking the bet type (単勝 highest) and the three masks.
    static std::string KaimeSortKey(const std::string& line);
    // Exchange sort on KaimeSortKey, descending, when a line has a 流し
    // method; order[k] is the caller's index of the line now at k. False
    // when nothing was reordered.
    static bool SortKaime(std::vector<std::string>& lines, std::vector<size_t>& order);
    // WIN5 lines per group and per call.
    static constexpr size_t Win5GroupLines = 50;
    static constexpr size_t MaxWin5Lines = 2700;
    // Exchange sort, descending on the whole line, when a line has more than
    // one horse in its last leg. False when nothing was reordered.
    static bool SortKaimeWin5(std::vector<std::string>& lines);
    // Flags in sent order back to the caller's order.
    static std::string FlagsInCallerOrder(const std::string& sentFlags, const std::vector<size_t>& order);

    // Called with each engine right after it is created (tests look at its logs).
    std::function<void(TIPAT&)> OnEngine;
    // The manual failure box of a normal vote also gives the code's
    // explanation, as the other simulated services' boxes do (set while
    // voting is simulated).
    bool ExplainFailures = false;

private:
    std::string appDir_;
    TTransportFactory makeTransport_;
    std::string fallbackBaseUrl_;

    std::unique_ptr<TIPAT> CreateEngine();
};
