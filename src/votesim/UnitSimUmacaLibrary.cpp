/*
 * Wraps another UMACA library and adds a receipt to its normal vote; the other calls go straight
 * through. The receipt joins two sources: the outputs of the wrapped call and the receipt numbers
 * which the simulated site gathered while that call ran. The site must therefore be emptied before
 * the call and read after it.
 */
#include "votesim/UnitSimUmacaLibrary.h"

#include "votesim/ClassSimVotingSite.h"
#include "votesim/UnitSimReceipt.h"
#include "voting/UnitKaimeLine.h"

// Stores references, so the library and the site must outlive this object.
TSimUmacaLibrary::TSimUmacaLibrary(TUmacaLibrary& library, TSimVotingSite& site) : library_(library), site_(site) {}

int32_t TSimUmacaLibrary::UMACABet(THostWindow host, const std::string& cardNo, const std::string& birthday,
                                   const std::string& anshoNo, const std::string& bets, int32_t autoFlag,
                                   int32_t& bought, int32_t& count, int32_t& balance, std::string& flags) {
    site_.TakeReceipts();  // only this vote's purchases
    const int32_t code =
        library_.UMACABet(host, cardNo, birthday, anshoNo, bets, autoFlag, bought, count, balance, flags);
    // The second TakeReceipts yields the numbers booked during the call above. The balance output
    // fills the receipt's limit, and the line count comes from the length of bets.
    TSimReceipt receipt{"ＵＭＡＣＡ投票", code, static_cast<int>(bets.size() / IpatKaimeLineLength),
                        AcceptedLines(flags), bought, site_.TakeReceipts(), balance, {}};
    receipt.Reason = SimReasonText(code);
    // The library runs automatic only for flag 1, and shows its own box for
    // a vote that bought nothing.
    ConfirmSimSend(receipt, autoFlag == 1 || bought <= 0);
    return code;
}

// Builds no receipt. Numbers that such a vote leaves at the site are dropped by the first
// TakeReceipts of the next UMACABet.
int32_t TSimUmacaLibrary::UMACABetWin5(THostWindow host, const std::string& cardNo, const std::string& birthday,
                                       const std::string& anshoNo, const std::vector<std::string>& lines,
                                       int32_t autoFlag, int32_t retry, int32_t& bought, int32_t& count,
                                       int32_t& balance) {
    return library_.UMACABetWin5(host, cardNo, birthday, anshoNo, lines, autoFlag, retry, bought, count, balance);
}

int32_t TSimUmacaLibrary::UmacaGetZandaka(THostWindow host, const std::string& cardNo, const std::string& birthday,
                                          const std::string& anshoNo, int32_t& limit, int32_t& purchases,
                                          int32_t& refunds, int32_t& count) {
    return library_.UmacaGetZandaka(host, cardNo, birthday, anshoNo, limit, purchases, refunds, count);
}

void TSimUmacaLibrary::UmacaGetErrorInfo(std::string& text, int32_t code) { library_.UmacaGetErrorInfo(text, code); }
