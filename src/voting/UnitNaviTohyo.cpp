/*
 * Carries the navigation's vote requests through to the betting libraries. Bets become digit
 * lines, which are optionally merged by a TTohyoKaime and then sent by the route that the request
 * and the selected account slot decide. NaviVote keeps track of which line each bet ended up in,
 * so that the outcome of a line can be handed back to its bets; the WIN5 path returns only a code.
 * The navigation reaches all this through the shared hooks that InstallNaviTohyo fills, and
 * gConfig supplies the account.
 */
#include "voting/UnitNaviTohyo.h"

#include <algorithm>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "import/UnitRakutenVote.h"
#include "platform/Exceptions.h"
#include "platform/UiServices.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "voting/UnitKaimeLine.h"

namespace {

// Returned by NaviVote on the paths where the user or the line limit stopped the vote before
// sending.
constexpr int32_t Refused = -900;
constexpr size_t JraSendLines = static_cast<size_t>(TTohyoKaime::BatchLines) * TTohyoKaime::IpatBatches;

// Slot 6 stands for UMACA, any other slot for IPAT. Without settings the answer is false, so
// callers then take the IPAT way.
bool UmacaSelected() { return gConfig != nullptr && gConfig->IpatSelectedSlot == 6; }

// The account dialog when the selected account has no id to vote with.
bool EnsureAccount() {
    if (gConfig == nullptr) return false;
    // Each kind of account is judged by its own field: the card number for UMACA, InetID for IPAT.
    const bool missing =
        UmacaSelected() ? gConfig->SelectedUmaca.UmacaCardNo.empty() : gConfig->SelectedIpat.InetID.empty();
    if (!missing) return true;
    // The dialog is a hook that may not be set; without it the answer is false, as when the dialog
    // itself reports false.
    const auto& show = IpatUtilityHooks().ShowIpatNinshoCode;
    return show && show();
}

// A regional request goes to Rakuten whatever slot is selected. The IPAT call has one more output,
// placed before count, which is dropped so that all three routes share one signature.
int32_t GetZandaka(bool nar, int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count) {
    if (nar) return RakutenGetZandaka(limit, purchases, payouts, count);
    if (UmacaSelected()) return CallUmacaGetZandaka(limit, purchases, payouts, count);
    int32_t fourth = 0;
    return CallIPATGetZandaka(limit, purchases, payouts, fourth, count);
}

// Asks IPAT even while the UMACA slot is selected, unlike GetZandaka.
int32_t GetIpatZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count) {
    int32_t fourth = 0;
    return CallIPATGetZandaka(limit, purchases, payouts, fourth, count);
}

}  // namespace

std::vector<std::string> NaviKaimeLines(const TNaviVoteRequest& request) {
    // All slots exist from the start as empty strings; the first empty one marks the end of the
    // filled lines. More bets than slots make lines.at throw instead of writing past the end.
    std::vector<std::string> lines(request.Nar ? TBakenNavi::NarLineSlots : TBakenNavi::JraLineSlots);
    int year = 0, month = 0, day = 0;
    DecodeDate(request.RaceDate, year, month, day);
    size_t n = 0;
    for (const TNaviBet& b : request.Bets) {
        // Whole units of 100 yen: 250 yen gives 2 units, 99 yen gives none and is skipped without
        // using a slot.
        const int units = b.Kingaku / 100;
        if (units < 1) continue;
        TKaimeLine k;
        k.Month = month;
        k.Day = day;
        k.Course = request.KeibajoCode;
        k.RaceNo = request.RaceNo;
        k.Kakeshiki = b.Kakeshiki;
        k.Hoshiki = 0;
        // A leg without a horse (number 0) becomes a mask of zeros. The masks are 18 long for
        // regional races too; MakeRakutenKaimeLine widens them.
        k.Masks = {MakeUmabanFlag(b.Uma1), MakeUmabanFlag(b.Uma2), MakeUmabanFlag(b.Uma3)};
        k.Units = units;
        lines.at(n++) = request.Nar ? MakeRakutenKaimeLine(k) : MakeIpatKaimeLine(k);
    }
    return lines;
}

int32_t NaviVote(const TNaviVoteRequest& request, std::vector<TNaviVoted>& voted) {
    // Set before the first return, so voted matches the bets in size and reads No when nothing was
    // sent.
    voted.assign(request.Bets.size(), TNaviVoted::No);
    // The question about unknown outcomes comes first; the one about bought bets follows only if
    // it was accepted.
    if (std::any_of(request.Bets.begin(), request.Bets.end(), [](const TNaviBet& b) { return b.Unknown; }) &&
        !ConfirmResendUnknown(TBakenNavi::Caption))
        return Refused;
    std::vector<std::string> bought;
    for (const TNaviBet& b : request.Bets)
        if (b.Bought) bought.push_back(b.Kaime);
    if (!bought.empty() && !ConfirmResendBought(TBakenNavi::Caption, bought)) return Refused;
    std::vector<std::string> lines = NaviKaimeLines(request);
    // The sent line (its place among the non-empty lines) of each bet; the
    // lines are filled without gaps in the bets' order.
    std::vector<int> lineOf(request.Bets.size(), -1);
    // Must skip the same bets as NaviKaimeLines, or outcomes would land on the wrong bets. Stakes
    // of 500, 50 and 300 yen give 0, -1 and 1.
    for (size_t i = 0, n = 0; i < request.Bets.size(); ++i)
        if (request.Bets[i].Kingaku / 100 >= 1) lineOf[i] = static_cast<int>(n++);
    TTohyoKaime tohyo;
    if (request.Matome) {
        tohyo.InitMatomeList(static_cast<int>(lines.size()));
        // Remembers for each single line the merged slot it was folded into. LastMatomeSlot has to
        // be read right after each successful add, since the next add may change it.
        std::vector<int> slotOf(lines.size(), -1);
        for (size_t j = 0; j < lines.size() && !lines[j].empty(); ++j) {
            const std::string& line = lines[j];
            const int32_t rc = request.Nar ? tohyo.AddMatomeLineNAR(line) : tohyo.AddMatomeLineJRA(line);
            if (rc != 0) return rc;  // logged by the ticket list; nothing is sent
            slotOf[j] = tohyo.LastMatomeSlot;
        }
        for (int& at : lineOf)
            if (at >= 0) at = slotOf[static_cast<size_t>(at)];
        lines = tohyo.MatomeList;
    }
    // Reads the outcome from tohyo, so it is of use only after a send was tried. Bought wins over
    // Unknown, and bets without a line keep No.
    const auto note = [&] {
        for (size_t i = 0; i < lineOf.size(); ++i) {
            if (lineOf[i] < 0) continue;
            const auto n = static_cast<size_t>(lineOf[i]);
            voted[i] = tohyo.LineBought(n)    ? TNaviVoted::Bought
                       : tohyo.LineUnknown(n) ? TNaviVoted::Unknown
                                              : TNaviVoted::No;
        }
    };
    // Counted after merging, so a request with too many single bets can still pass once its lines
    // are folded together.
    size_t count = 0;
    for (const std::string& line : lines)
        if (!line.empty()) ++count;
    // More lines than one send takes would leave some unsent.
    if (!request.Nar && count > JraSendLines) {
        UiServices().MessageBox(std::to_string(JraSendLines) + "点を超える投票はできません", "QVVALMOR",
                                TMsgIcon::Warning, TMsgButtons::OK);
        return Refused;
    }
    tohyo.InitKekka(0);  // nothing counts as bought until a send says so
    int32_t rc = 0;
    try {
        rc = request.Nar        ? tohyo.ExecRakutenBet(lines, request.RaceDate)
             : UmacaSelected() ? tohyo.ExecUmacaBet(lines, request.RaceDate)
                               : tohyo.ExecIpatBet(lines, request.RaceDate);
    } catch (...) {
        // Lines sent before the failure may already be bought; their outcome is recorded before
        // the exception goes on to the caller.
        note();
        throw;
    }
    note();
    return rc;
}

namespace {

// The lines of the request into lines; 0 or the merge's code (logged by the
// ticket list).
int32_t Win5Lines(const TNaviWin5VoteRequest& request, std::vector<std::string>& lines) {
    int year = 0, month = 0, day = 0;
    DecodeDate(request.RaceDate, year, month, day);
    // Merging needs no more slots than there are bets, while the plain form keeps the full row of
    // slots.
    lines.assign(request.Matome ? request.Bets.size() : TBakenNavi::JraLineSlots, std::string());
    size_t n = 0;
    for (const TNaviWin5Bet& b : request.Bets) {
        const int units = b.Kingaku / 100;
        if (units < 1) continue;
        TWin5KaimeLine k;
        k.Month = month;
        k.Day = day;
        for (size_t leg = 0; leg < 5; ++leg) k.Masks[leg] = MakeUmabanFlag(b.Uma[leg]);
        k.Units = units;
        lines.at(n++) = MakeWin5KaimeLine(k);
    }
    if (!request.Matome) return 0;
    // Serves only for merging and is dropped at the end; the WIN5 libraries get plain lines, not
    // this object.
    TTohyoKaime tohyo;
    tohyo.InitMatomeList(static_cast<int>(lines.size()));
    for (const std::string& line : lines) {
        // Skipped stakes leave empty slots at the end, so the first empty line ends the work.
        if (line.empty()) break;
        const int32_t rc = tohyo.AddMatomeLineWin5(line);
        if (rc != 0) return rc;
    }
    // Replaces the single lines only after all of them merged. On an error code lines still holds
    // the unmerged ones, so callers must test the code first.
    lines.clear();
    for (const std::string& line : tohyo.MatomeList) {
        if (line.empty()) break;
        lines.push_back(line);
    }
    return 0;
}

}  // namespace

std::vector<std::string> NaviWin5KaimeLines(const TNaviWin5VoteRequest& request) {
    std::vector<std::string> lines;
    const int32_t rc = Win5Lines(request, lines);
    // This function has no way to return a code, so a refused merge becomes an exception;
    // NaviWin5LineCount returns the same code instead.
    if (rc != 0) throw Exception("WIN5 lines do not merge: " + std::to_string(rc));
    return lines;
}

int32_t NaviWin5LineCount(const TNaviWin5VoteRequest& request) {
    std::vector<std::string> lines;
    const int32_t rc = Win5Lines(request, lines);
    if (rc != 0) return rc;
    // The plain form is mostly empty slots, so its size would not be the number of lines.
    return static_cast<int32_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); }));
}

int32_t NaviWin5Vote(const TNaviWin5VoteRequest& request) {
    if (gConfig == nullptr) throw Exception("no settings");
    std::vector<std::string> lines;
    const int32_t merged = Win5Lines(request, lines);
    // A merge error leaves here, before the account is touched or anything is sent.
    if (merged != 0) return merged;
    const std::string method =
        request.Matome ? "TfrmBakenNaviWin5.btnTohyoClickWin5Nagashi#" : "TfrmBakenNaviWin5.btnTohyoClickWin5#";
    const std::string when = request.Automatic ? "呼び出し（50件を超える場合）" : "呼び出し（50件以下）";
    const auto log = [](const std::string& text) {
        if (gErrorLog != nullptr) gErrorLog->AddAndSave(text);
    };
    const int32_t retry = request.RetryCount;
    int32_t code = 0;
    if (UmacaSelected()) {
        gConfig->CheckUmacaAccountChange();
        log(method + "CallUMACABetWin5" + when);
        // Copied after the account change check, so the call uses the account as that check leaves
        // it.
        const TUmacaAccount a = gConfig->SelectedUmaca;
        int32_t bought = 0, count = 0, limit = 0;
        code = CallUMACABetWin5(a.UmacaCardNo, a.UmacaBirthday, a.UmacaAnshoNo, lines, request.Automatic ? 1 : 0,
                                retry, bought, count, limit);
    } else {
        gConfig->CheckIpatAccountChange();
        const TIpatAccount a = gConfig->SelectedIpat;
        // The libraries need these outputs, but only the returned code is passed on.
        int32_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;
        if (request.Automatic) {
            log(method + "Win5BetAutoRetry" + when);
            code = Win5BetAutoRetry(a.InetID, a.KanyushaNo, a.AnshoNo, a.ParsNo, lines, 0, 0, retry, o1, o2, o3, o4);
        } else {
            log(method + "Win5BetRetry" + when);
            code = Win5BetRetry(a.InetID, a.KanyushaNo, a.AnshoNo, a.ParsNo, lines, retry, o1, o2, o3, o4);
        }
    }
    // The account's number only: its credentials never reach the log.
    log(method + "Result:" + std::to_string(code) + " IpatUsingNo:" + std::to_string(gConfig->IpatSelectedSlot));
    return code;
}

// The hooks are one shared object, so installing again simply sets the same functions.
void InstallNaviTohyo() {
    TNaviTohyoHooks& h = NaviTohyoHooks();
    h.EnsureAccount = EnsureAccount;
    h.Vote = NaviVote;
    h.GetZandaka = GetZandaka;
    h.IsAnshoNoRefused = IsAnshoNoRefused;
    h.GetIpatZandaka = GetIpatZandaka;
    h.Win5LineCount = NaviWin5LineCount;
    h.Win5Vote = NaviWin5Vote;
}

// Resets the whole hook object, including any hook that InstallNaviTohyo did not set.
void RemoveNaviTohyo() { NaviTohyoHooks() = {}; }
