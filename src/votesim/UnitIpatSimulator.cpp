/*
 * Answers the IPAT library calls from the shared simulator's Ipat account. A vote takes the next
 * scripted answer, lets Bet price and book the lines, and compares the account's purchases before
 * and after to tell a lost reply from a plain refusal. Ordinary votes go out as one batch; WIN5
 * votes are cut into groups that are retried, logged and added up one after the other. Balance and
 * deposit calls draw on the same script queue, so a queued answer goes to whichever call comes
 * first.
 */
#include "votesim/UnitIpatSimulator.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>

#include "app/ClassErrorLog.h"
#include "app/UnitVotingServices.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"
#include "votesim/UnitSimReceipt.h"
#include "voting/UnitIpatUtility.h"
#include "voting/UnitTohyoLog.h"
#include "webvote/UnitIpatFunction.h"

namespace {

constexpr int kBatch = 50;

std::string Pad(int value, int width) {
    // The precision adds leading zeros and never cuts: 7 at width 4 gives 0007, 12345 stays 12345.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.*d", width, value);
    return buf;
}

// The first day from today on that has the line's month and day.
TDateTime Win5RaceDate(int month, int day) {
    const TDateTime today = Date();
    // Eight years ahead, because 29 February can be that far off around a century year without a
    // leap day, as from 2096 to 2104. On 30 December a line for 5 January lands in the next year.
    // A date that never exists, such as 30 February, falls back to today.
    for (int year = YearOf(today); year <= YearOf(today) + 8; ++year) {
        TDateTime d;
        if (TryEncodeDate(year, month, day, d) && d >= today) return d;
    }
    return today;
}

}  // namespace

bool IpatAccountWellFormed(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                           const std::string& parsNo) {
    return inetId.size() == 8 && kanyushaNo.size() == 8 && anshoNo.size() == 4 && parsNo.size() == 4;
}

TIpatSimulator::TIpatSimulator(TVoteSimulator& simulator, std::string tohyoLogDir)
    : sim_(simulator), tohyoLogDir_(std::move(tohyoLogDir)) {}

int32_t TIpatSimulator::IPATBet(THostWindow, const std::string& inetId, const std::string& kanyushaNo,
                                const std::string& anshoNo, const std::string& parsNo, const std::string& lines,
                                int32_t autoFlag, int32_t& bought, int32_t& count, int32_t& third, int32_t& limit,
                                std::string& flags) {
    bought = count = third = limit = 0;
    flags.clear();
    // Whole records only: a shorter remainder is dropped, and text below one record gives 0 and so
    // ipatBadParam.
    const size_t n = lines.size() / IpatKaimeLineLength;
    // Captures the outputs by reference, so they must be filled in before the call; on the early
    // exits the receipt shows zeros. An exception from NextScript bypasses it, leaving neither
    // journal entry nor receipt.
    auto done = [&](int32_t code) {
        sim_.Note(TSimService::Ipat, "IPATBet", static_cast<int>(n), code);
        TSimReceipt receipt{"IPAT投票", code, static_cast<int>(n), AcceptedLines(flags), bought, {}, limit, {}};
        if (bought > 0) receipt.ReceiptNos.push_back(sim_.Account(TSimService::Ipat).ReceiptNo);
        receipt.Reason = SimReasonText(code);
        // A damaged account has said why in its own box; one box a refusal.
        if (!sim_.Refusing()) ConfirmSimSend(receipt, autoFlag != 0);
        return code;
    };
    if (n == 0 || n > kBatch) return done(ipatBadParam);
    // Taken after the size check but before the login check, so a batch of a wrong size leaves the
    // queue alone while a failed login uses up an answer.
    TSimScript script = sim_.NextScript(TSimService::Ipat);
    if (!IpatAccountWellFormed(inetId, kanyushaNo, anshoNo, parsNo)) return done(ipatStepLogin + ipatLoginFailed);
    std::vector<std::string> batch;
    for (size_t i = 0; i < n; ++i) batch.push_back(lines.substr(i * IpatKaimeLineLength, IpatKaimeLineLength));
    const int32_t before = sim_.Account(TSimService::Ipat).Konyu;
    TSimBetResult r = sim_.Bet(TSimService::Ipat, TKaimeLayout::Ipat, batch, script, ipatStepTohyo);
    if (script.Kind == TSimScript::TKind::Fail) return done(r.Code);
    const TSimAccount& a = sim_.Account(TSimService::Ipat);
    // Only an answer of nothing bought is in doubt. If Konyu was 5000 before and is 8000 now, 3000
    // were booked and the reply was lost. The code passed on below is r.Code as it stands after
    // this check.
    if (r.Bought == 0 && r.Code != 0) SimResultUnknown(before, a.Konyu, r.Code);
    bought = r.Bought;
    count = a.KonyuKanouKensu;
    third = a.Konyu;
    limit = a.Gendogaku;
    flags = r.Flags;
    return done(r.Code);
}

int32_t TIpatSimulator::IPATDLLGetZandaka(THostWindow, const std::string& inetId, const std::string& kanyushaNo,
                                          const std::string& anshoNo, const std::string& parsNo, int32_t& limit,
                                          int32_t& purchases, int32_t& payouts, int32_t& fourth, int32_t& count) {
    limit = purchases = payouts = fourth = count = 0;
    TSimScript script = sim_.NextScript(TSimService::Ipat);
    int32_t code = 0;
    // Unlike in IPATBet, a scripted failure here wins over malformed credentials.
    if (script.Kind == TSimScript::TKind::Fail) {
        code = script.Code;
    } else if (!IpatAccountWellFormed(inetId, kanyushaNo, anshoNo, parsNo)) {
        code = ipatStepShokaiLogin + ipatLoginFailed;
    } else {
        const TSimAccount& a = sim_.Account(TSimService::Ipat);
        limit = a.Gendogaku;
        purchases = a.Konyu;
        payouts = a.Haraimodoshi;
        fourth = a.Kaishi;
        count = a.KonyuKanouKensu;
    }
    sim_.Note(TSimService::Ipat, "IPATDLLGetZandaka", 0, code);
    return code;
}

int32_t TIpatSimulator::IPATDLLSokuPatNyukin(THostWindow, const std::string& inetId, const std::string& kanyushaNo,
                                             const std::string& anshoNo, const std::string& parsNo) {
    TSimScript script = sim_.NextScript(TSimService::Ipat);
    int32_t code = 0;
    if (script.Kind == TSimScript::TKind::Fail)
        code = script.Code;
    else if (!IpatAccountWellFormed(inetId, kanyushaNo, anshoNo, parsNo))
        code = ipatStepLogin + ipatLoginFailed;
    else {
        // A library call answers every failure with a code, never an exception.
        try {
            const int32_t reason = sim_.Deposit(TSimService::Ipat, DepositAmount);
            // Deposit returns a bare reason; the step is added only to a refusal, so that 0 stays
            // success.
            code = reason == 0 ? 0 : ipatStepMenu + reason;
        } catch (const std::exception& e) {
            code = ipatUnexpected;
            if (gErrorLog) gErrorLog->ErrorNoDialog(code, "模擬投票 - 入金", sim_.FileName(), e.what());
        }
    }
    sim_.Note(TSimService::Ipat, "IPATDLLSokuPatNyukin", 0, code);
    return code;
}

int32_t TIpatSimulator::IPATDLLExecWin5BetRetry(THostWindow, const std::string& inetId,
                                                const std::string& kanyushaNo, const std::string& anshoNo,
                                                const std::string& parsNo, const std::vector<std::string>& lines,
                                                int32_t retry, int32_t& out1, int32_t& out2, int32_t& out3,
                                                int32_t& out4) {
    return Win5(true, inetId, kanyushaNo, anshoNo, parsNo, lines, retry, out1, out2, out3, out4);
}

int32_t TIpatSimulator::IPATDLLExecWin5BetAutoRetry(THostWindow, const std::string& inetId,
                                                    const std::string& kanyushaNo, const std::string& anshoNo,
                                                    const std::string& parsNo, const std::vector<std::string>& lines,
                                                    int32_t, int32_t, int32_t retry, int32_t& out1, int32_t& out2,
                                                    int32_t& out3, int32_t& out4) {
    return Win5(false, inetId, kanyushaNo, anshoNo, parsNo, lines, retry, out1, out2, out3, out4);
}

int32_t TIpatSimulator::Win5(bool confirming, const std::string& inetId, const std::string& kanyushaNo,
                             const std::string& anshoNo, const std::string& parsNo,
                             const std::vector<std::string>& lines, int32_t retry, int32_t& out1, int32_t& out2,
                             int32_t& out3, int32_t& out4) {
    out1 = out2 = out3 = out4 = 0;
    const char* call = confirming ? "IPATDLLExecWin5BetRetry" : "IPATDLLExecWin5BetAutoRetry";
    // Counting stops at the first line of a wrong length; that line and all after it are not sent.
    // With none left and well-formed credentials the result is 0, without a journal entry.
    size_t valid = 0;
    while (valid < lines.size() && lines[valid].size() == Win5KaimeLineLength) ++valid;
    if (!IpatAccountWellFormed(inetId, kanyushaNo, anshoNo, parsNo)) {
        sim_.Note(TSimService::Ipat, call, static_cast<int>(valid), ipatStepLogin + ipatLoginFailed);
        return ipatStepLogin + ipatLoginFailed;
    }
    int32_t code = 0, total = 0;
    // 120 lines make groups of 50, 50 and 20; k is 1, 2 and 3, so the question comes before the
    // second and third.
    for (size_t from = 0, k = 1; from < valid; from += kBatch, ++k) {
        if (confirming && k > 1) {
            TMsgResult answer = UiServices().MessageBox(
                std::to_string(k - 1) + "回目の投票が終わりました\r\n残りの投票を続けますか？",
                VotingCaption("QVVALMOR"), TMsgIcon::Information, TMsgButtons::YesNo);
            // Answering No is not an error: code is still the 0 of the last group, since a failure
            // would already have ended the loop.
            if (answer != TMsgResult::Yes) break;
        }
        std::vector<std::string> group(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                       lines.begin() + static_cast<std::ptrdiff_t>(std::min(valid, from + kBatch)));
        // An attempt is tried again only when the account read afterwards
        // proves that it bought nothing; one the service booked although its
        // answer never said so ends as unknown, or the group would be bought
        // twice.
        TSimBetResult r;
        bool unknown = false;
        for (int32_t attempt = 0;; ++attempt) {
            // Read anew for each attempt and held as a value, since a reference would follow the
            // booking and hide it.
            const int32_t before = sim_.Account(TSimService::Ipat).Konyu;
            TSimScript script = sim_.NextScript(TSimService::Ipat);
            r = sim_.Bet(TSimService::Ipat, TKaimeLayout::Win5, group, script, ipatStepTohyo);
            unknown = r.Bought == 0 && r.Code != 0 &&
                      SimResultUnknown(before, sim_.Account(TSimService::Ipat).Konyu, r.Code);
            sim_.Note(TSimService::Ipat, call, static_cast<int>(group.size()), r.Code);
            // A partly bought group is not repeated either, as its accepted lines would be bought
            // again. The count is checked after the bet: retry 2 allows three attempts, retry 0
            // still makes one.
            if (r.Code == 0 || r.Bought > 0 || unknown || IsIpatCodeFinal(r.Code) || attempt >= retry) break;
        }
        // Written before the code can end the loop, so the accepted lines of a partly refused
        // group are logged. Bet gives one receipt number per group, still the current one here.
        if (r.Bought > 0) WriteWin5Log(group, r.Flags, sim_.Account(TSimService::Ipat).ReceiptNo);
        if (unknown) {
            const TSimAccount& a = sim_.Account(TSimService::Ipat);
            TSimReceipt receipt{"ＷＩＮ５投票", r.Code, static_cast<int>(group.size()), 0, 0, {}, a.Gendogaku, {}};
            receipt.Reason = SimReasonText(r.Code);
            ConfirmSimSend(receipt, !confirming);
        }
        total += r.Bought;
        code = r.Code;
        const TSimAccount& a = sim_.Account(TSimService::Ipat);
        // Set after every group, so an early stop leaves the figures as of the last group sent.
        // out1 adds up the groups of this call, while out3 is the day's total including earlier
        // votes.
        out1 = total;
        out2 = a.KonyuKanouKensu;
        out3 = a.Konyu;
        out4 = a.Gendogaku;
        if (code != 0) break;
    }
    return code;
}

void TIpatSimulator::WriteWin5Log(const std::vector<std::string>& group, const std::string& flags,
                                  int32_t receiptNo) {
    // One reading of the clock keeps the records and the log's file name on the same day.
    const TDateTime now = Now();
    std::vector<std::string> records;
    for (size_t i = 0; i < group.size(); ++i) {
        if (flags[i] != '0') continue;
        TWin5KaimeLine k = ReadWin5KaimeLine(group[i]);
        TWin5LogRecord rec;
        rec.VoteDate = FormatDateTime("yyyymmdd", now);
        rec.ReceiptNo = Pad(receiptNo, 4);
        rec.ReceiptTime = FormatDateTime("hh:nn", now);
        // The position in the group, not a count of bought lines: flags "010" yield 00 and 02.
        rec.LineIndex = Pad(static_cast<int>(i), 2);
        rec.RaceDate = FormatDateTime("yyyymmdd", Win5RaceDate(k.Month, k.Day));
        for (const std::string& m : k.Masks) rec.Masks += m;
        rec.Units = k.Units;
        records.push_back(MakeWin5LogRecord(rec));
    }
    if (!records.empty()) AppendVoteLog(VoteLogFileName(tohyoLogDir_, "ipatWin5", now), records);
}

void TIpatSimulator::IPATDLLGetErrorCaption(std::string& text, int32_t code) { text = GetIpatErrorDetail(code); }
