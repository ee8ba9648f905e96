/*
 * Answers betting calls from the Rakuten account of a shared TVoteSimulator; the open login and
 * the queue of scripted login answers are kept here. Vote checks its input, takes a script, books
 * the batch and copies the account's new figures into the caller's outputs. Those outputs also
 * feed the receipt, so they must be set before the closing lambda runs. Results leave through
 * Done, which notes the call and hands the code back unchanged.
 */
#include "votesim/UnitRakutenSimulator.h"

#include <vector>

#include "votesim/UnitSimReceipt.h"
#include "voting/UnitKaimeLine.h"
#include "webvote/UnitIpatFunction.h"

namespace {
constexpr size_t kBatch = 50;
}

TRakutenSimulator::TRakutenSimulator(TVoteSimulator& simulator) : sim_(simulator) {}

int32_t TRakutenSimulator::Done(const char* call, int lines, int32_t code) {
    sim_.Note(TSimService::Rakuten, call, lines, code);
    return code;
}

int32_t TRakutenSimulator::Login(const std::string& id, const std::string& password) {
    // Tested before the queue, so these texts use up no scripted answer and leave loggedIn_ as it
    // was.
    if (id == "show" && password == "form") return Done("Login", 0, 0);  // the account command
    if (!logins_.empty()) {
        const int32_t code = logins_.front();
        logins_.pop_front();
        // A scripted failure does not close a login that is already open; Logout does that.
        if (code == 0) loggedIn_ = true;
        return Done("Login", 0, code);
    }
    if (id.empty() || password.empty()) return Done("Login", 0, LoginFailed);
    loggedIn_ = true;
    return Done("Login", 0, 0);
}

int32_t TRakutenSimulator::Logout() {
    loggedIn_ = false;
    return Done("Logout", 0, 0);
}

int32_t TRakutenSimulator::Vote(const std::string& anshoNo, const std::string& lines, int32_t mode, int32_t& bought,
                                int32_t& count, int32_t& limit, std::string& flags) {
    // Zeroed first because the early returns below leave the outputs as they are, and the receipt
    // reads them.
    bought = count = limit = 0;
    flags.clear();
    const size_t n = lines.size() / RakutenKaimeLineLength;
    // Captures by reference, so it sees bought, limit and flags as they stand at the moment of
    // return.
    auto done = [&](int32_t code) {
        TSimReceipt receipt{"楽天投票", code, static_cast<int>(n), AcceptedLines(flags), bought, {}, limit, {}};
        if (bought > 0) receipt.ReceiptNos.push_back(sim_.Account(TSimService::Rakuten).ReceiptNo);
        receipt.Reason = ReasonText(code);
        // A damaged account has said why in its own box; one box a refusal.
        if (!sim_.Refusing()) ConfirmSimSend(receipt, mode != 0);
        return Done("Vote", static_cast<int>(n), code);
    };
    // Comes before NextScript, so a malformed batch leaves the next script for a later call.
    if (n == 0 || n > kBatch || lines.size() % RakutenKaimeLineLength != 0) return done(ipatBadParam);
    // Taken before the login check: a vote without a login still uses up one script.
    TSimScript script = sim_.NextScript(TSimService::Rakuten);
    if (!loggedIn_ || anshoNo.empty()) return done(NotLoggedIn);
    std::vector<std::string> batch;
    for (size_t i = 0; i < n; ++i) batch.push_back(lines.substr(i * RakutenKaimeLineLength, RakutenKaimeLineLength));
    // Copied as a number, since Bet can change the account and the old figure is needed for the
    // comparison below.
    const int32_t before = sim_.Account(TSimService::Rakuten).Konyu;
    TSimBetResult r = sim_.Bet(TSimService::Rakuten, TKaimeLayout::Rakuten, batch, script, 0);
    if (script.Kind == TSimScript::TKind::Fail) return done(r.Code);
    const TSimAccount& a = sim_.Account(TSimService::Rakuten);
    // May rewrite r.Code in place, so the final return reports the changed code.
    if (r.Bought == 0 && r.Code != 0) SimResultUnknown(before, a.Konyu, r.Code);
    bought = r.Bought;
    count = a.KonyuKanouKensu;
    limit = a.Gendogaku;
    flags = r.Flags;
    return done(r.Code);
}

std::string TRakutenSimulator::ReasonText(int32_t code) {
    // The service's own codes; the others share the layout of the IPAT codes.
    if (code == LoginFailed) return "理由：ログインに失敗しました。楽天のIDとパスワードをご確認下さい。";
    if (code == NotLoggedIn) return "理由：ログインしていません。";
    return SimReasonText(code);
}

int32_t TRakutenSimulator::Balance(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count,
                                   const std::string& anshoNo) {
    limit = purchases = payouts = count = 0;
    // A scripted failure wins over a missing login here and in Deposit, while Vote tests the login
    // first.
    TSimScript script = sim_.NextScript(TSimService::Rakuten);
    if (script.Kind == TSimScript::TKind::Fail) return Done("Balance", 0, script.Code);
    if (!loggedIn_ || anshoNo.empty()) return Done("Balance", 0, NotLoggedIn);
    const TSimAccount& a = sim_.Account(TSimService::Rakuten);
    limit = a.Gendogaku;
    purchases = a.Konyu;
    payouts = a.Haraimodoshi;
    count = a.KonyuKanouKensu;
    return Done("Balance", 0, 0);
}

int32_t TRakutenSimulator::Deposit() {
    TSimScript script = sim_.NextScript(TSimService::Rakuten);
    if (script.Kind == TSimScript::TKind::Fail) return Done("Deposit", 0, script.Code);
    if (!loggedIn_) return Done("Deposit", 0, NotLoggedIn);
    return Done("Deposit", 0, sim_.Deposit(TSimService::Rakuten, DepositAmount));
}
