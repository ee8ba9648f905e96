#pragma once
// What a simulated betting service tells the user about one send, as a real
// service does on its own screen: the tickets and amount bought, the receipt
// numbers and the remaining purchase limit, or why nothing was bought. In
// manual operation it is one box; in automatic operation nobody is there to
// read a box, so only the application log gets it (it gets it in both).
#include <cstdint>
#include <string>
#include <vector>

struct TSimReceipt {
    std::string Service;              // the box's caption: "IPAT投票", "ＵＭＡＣＡ投票", "楽天投票"
    int32_t Code = 0;                 // the send's result
    int Lines = 0;                    // bet lines sent
    int Accepted = 0;                 // bet lines bought
    int32_t Bought = 0;               // yen
    std::vector<int32_t> ReceiptNos;  // one per purchase the service booked
    int32_t Limit = 0;                // remaining purchase limit after the send, yen
    std::string Reason;               // why lines were refused; "" when the code is 0
};

// The code's explanation without its heading line; "" for 0.
std::string SimReasonText(int32_t code);
// The flags' "0" characters.
int AcceptedLines(const std::string& flags);

// A send that reported nothing bought, checked as a library does by reading
// the account afterwards: day's purchases that moved mean that the service
// booked it although no answer said so. Its result is then unknown: the code
// becomes reason 899 at its step, and true is returned. False when the
// account proves that nothing was bought.
bool SimResultUnknown(int32_t purchasesBefore, int32_t purchasesAfter, int32_t& code);

// The text of the box, lines joined by CR LF; a result that is unknown ends
// with the request to check the service's inquiry menu.
std::string SimReceiptText(const TSimReceipt& receipt);
// Logs the receipt and, unless automatic, shows it.
void ConfirmSimSend(const TSimReceipt& receipt, bool automatic);
