#pragma once
// The UMACA library as the program holds it while voting is simulated: the
// web-voting library on the simulated site, with the receipt of every normal
// vote that bought something (UnitSimReceipt), as the other simulated
// services give it. A vote that bought nothing is explained by the library's
// own failure box; here it is only logged.
#include "platform/VotingServices.h"

class TSimVotingSite;

class TSimUmacaLibrary : public TUmacaLibrary {
public:
    // Neither is owned.
    TSimUmacaLibrary(TUmacaLibrary& library, TSimVotingSite& site);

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

private:
    TUmacaLibrary& library_;
    TSimVotingSite& site_;
};
