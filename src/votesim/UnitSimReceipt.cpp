/*
 * Turns the outcome of one simulated send into the text a user reads, and delivers it to the log
 * and, in manual mode, to a box. The amount bought chooses between a purchase receipt and a
 * failure text, and the reason and the unknown-result notice are added to either. SimResultUnknown
 * belongs before this step: it corrects the code that the receipt is then built from.
 */
#include "votesim/UnitSimReceipt.h"

#include <algorithm>
#include <cstdio>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitVotingServices.h"
#include "platform/UiServices.h"
#include "voting/UnitIpatUtility.h"
#include "webvote/UnitIpatFunction.h"

namespace {

// Pads to at least four digits: 7 becomes "0007", while 12345 stays whole.
std::string ReceiptNo(int32_t n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.4d", n);
    return buf;
}

std::string Yen(int32_t yen) { return FormatThousands(yen) + "円"; }

}  // namespace

std::string SimReasonText(int32_t code) {
    if (code == 0) return {};
    const std::string detail = GetIpatErrorDetail(code);
    // The first line only names the kind of text.
    const size_t eol = detail.find("\r\n");
    return eol == std::string::npos ? detail : detail.substr(eol + 2);
}

// Keeps the thousands of the code as the step and replaces the rest with the reason: -2105 becomes
// -2899 when the purchases moved. With equal purchases the code is left alone.
bool SimResultUnknown(int32_t purchasesBefore, int32_t purchasesAfter, int32_t& code) {
    if (purchasesAfter == purchasesBefore) return false;
    const int32_t magnitude = code < 0 ? -code : code;
    code = -(magnitude - magnitude % 1000 - ipatNotAccepted);
    return true;
}

int AcceptedLines(const std::string& flags) { return static_cast<int>(std::count(flags.begin(), flags.end(), '0')); }

std::string SimReceiptText(const TSimReceipt& r) {
    std::string text;
    if (r.Bought > 0) {
        text = "投票を受け付けました";
        text += "\r\n件数：" + std::to_string(r.Accepted) + "件";
        // With 5 lines sent and 3 accepted, this adds the 5 here and the 2 refused lines further
        // down.
        if (r.Accepted < r.Lines) text += "（送信 " + std::to_string(r.Lines) + "件）";
        text += "\r\n金額：" + Yen(r.Bought);
        std::string numbers;
        for (int32_t n : r.ReceiptNos) numbers += (numbers.empty() ? "" : "、") + ReceiptNo(n);
        text += "\r\n受付番号：" + (numbers.empty() ? std::string("なし") : numbers);
        text += "\r\n購入限度額残り：" + Yen(r.Limit);
        if (r.Accepted < r.Lines)
            text += "\r\n受け付けられなかった買い目：" + std::to_string(r.Lines - r.Accepted) + "件";
    } else {
        text = "投票が正常に終わりませんでした";
        text += "\r\nエラーコード：" + std::to_string(r.Code);
    }
    if (!r.Reason.empty()) text += "\r\n" + r.Reason;
    if (IsVoteResultUnknown(r.Code, r.Bought)) text += std::string("\r\n") + VoteResultUnknownText;
    return text;
}

void ConfirmSimSend(const TSimReceipt& r, bool automatic) {
    const std::string text = SimReceiptText(r);
    const std::string caption = VotingCaption(r.Service);
    if (gErrorLog) {
        std::string line = text;
        // The log gets one line. The replacement holds no CR LF, so the search runs out and the
        // loop ends.
        for (size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " ");
        gErrorLog->AddTagged(caption, line);
    }
    if (automatic) return;
    // A partial purchase has money spent but still gets the warning icon, as does a nonzero code.
    const bool whole = r.Bought > 0 && r.Accepted >= r.Lines && r.Code == 0;
    UiServices().MessageBox(text, caption, whole ? TMsgIcon::Information : TMsgIcon::Warning, TMsgButtons::OK);
}
