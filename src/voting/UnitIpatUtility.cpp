/*
 * Passes votes, balance inquiries and deposits to the IPAT, UMACA and Rakuten services. An
 * ordinary bet clears its outputs, calls the library, lets events run, logs a failure and books
 * the purchase into the settings' figures. A WIN5 send is wrapped in a pending note instead, which
 * stays behind when the outcome is unclear. Inquiries on the selected account may open the account
 * dialog, while the reads by slot do not. The tests near the end take result codes apart by digit
 * position, and the WIN5 path relies on them to decide whether its note may go.
 */
#include "voting/UnitIpatUtility.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitVotingServices.h"
#include "import/UnitRakutenVote.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

// Queued events can run their handlers here, in the middle of a wrapper, so the caller's window
// may change before the wrapper returns.
void Pump() { UiServices().ProcessMessages(); }

void LogText(const std::string& text) {
    if (gErrorLog) gErrorLog->Add(text);
}

// Shows the account dialog; true when it was closed with OK.
bool AskAccount() {
    const auto& show = IpatUtilityHooks().ShowIpatNinshoCode;
    // The first test keeps an uninstalled hook from being called, which would throw
    // std::bad_function_call.
    return show && show();
}

// Drops the sign and pads with zeros to at least width digits: -803 with width 7 gives "0000803".
// A longer code keeps all its digits, so fixed positions then shift. Widening to long long first
// lets even the smallest int32_t have an absolute value.
std::string Digits(int32_t code, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*lld", width, std::llabs(static_cast<long long>(code)));
    return buf;
}

// The purchase is booked; a figure that overflows is reported, and the
// vote's own result stands.
void BookAfterBet(int32_t bought, int32_t autoFlag, int32_t limit, int32_t count) {
    try {
        BookIpatKonyu(bought, autoFlag, limit, count);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "UnitIpatUtility - 残高管理", "", e.what());
    }
}

// A call with the selected IPAT account: the account dialog first when no
// INET-ID is stored (-900 unless OK), then under the hourglass with pumping
// on both sides and the account check.
int32_t WithIpatAccount(const std::function<int32_t(const TIpatAccount&)>& call) {
    if (!gConfig) return -900;
    // The dialog opens only when the ID is empty. The account is read from the settings again for
    // the call, so one saved by the dialog is used.
    if (gConfig->SelectedIpat.InetID.empty() && !AskAccount()) return -900;
    // Created after the dialog, so the hourglass does not cover it, and held until the function
    // returns.
    TBusyCursor busy;
    Pump();
    gConfig->CheckIpatAccountChange();
    int32_t code = call(gConfig->SelectedIpat);
    Pump();
    return code;
}

// The WIN5 lines a library takes: those before the first of another length.
std::vector<std::string> Win5LinesSent(const std::vector<std::string>& lines) {
    std::vector<std::string> sent;
    for (const std::string& line : lines) {
        // Stops at the first misfit rather than skipping it: with the third of four lines too
        // short, two are noted, although the fourth is well formed. The note thus names just what
        // the library takes.
        if (line.size() != Win5KaimeLineLength) break;
        sent.push_back(line);
    }
    return sent;
}

// A WIN5 send through call, noted first; a send that cannot be noted is
// refused with its box and never reaches the library. The library writes
// the WIN5 vote log of every group it bought; a group whose result is
// unknown (always the last one tried) leaves the note to be reported.
int32_t NotedWin5Send(const char* service, const std::string& account, const std::vector<std::string>& lines,
                      const std::function<int32_t()>& call) {
    // Optional so that the constructor can throw inside the try while the note itself lives on
    // past it, through the send.
    std::optional<TPendingVoteNote> note;
    try {
        note.emplace(TohyoLogDir(), service, account, TKaimeLayout::Win5, Win5LinesSent(lines));
    } catch (const EPendingVoteNote& e) {
        ShowPendingVoteRefused(std::string("UnitIpatUtility - ") + service + "投票", e.what());
        return PendingVoteRefused;
    }
    // Outside the try, so an exception from the send is not mistaken for a note that could not be
    // written.
    const int32_t code = call();
    // Zero is passed as bought, so the code alone decides. Code 0 or 3100001 clears the note; 899
    // leaves it.
    if (!IsVoteResultUnknown(code, 0)) note->Clear();
    return code;
}

}  // namespace

// The hooks are created on first use and handed out by reference, so a window installs its
// function by assigning to the member.
TIpatUtilityHooks& IpatUtilityHooks() {
    static TIpatUtilityHooks hooks;
    return hooks;
}

bool BookIpatKonyu(int32_t bought, int32_t autoFlag, int32_t limit, int32_t count) {
    if (!gConfig || bought <= 0 || autoFlag != 0 || !gConfig->AutoZandakaKanri) return false;
    // The figures must be of the current race day. At 18:30 on a Saturday the race day is already
    // Sunday, so figures dated Saturday are left alone.
    if (RaceDayOf(Now()) != DateOf(gConfig->IpatLatestKanriDate)) return false;
    gConfig->AddIpatKonyu(bought, limit, count);
    return true;
}

int32_t CallIPATBet(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                    const std::string& parsNo, const std::string& lines, int32_t autoFlag, int32_t& bought,
                    int32_t& count, int32_t& third, int32_t& limit, std::string& flags) {
    // Cleared first so that a call that fails early leaves zeros and not the caller's old figures.
    bought = count = third = limit = 0;
    flags.clear();
    int32_t code = IpatLibrary().IPATBet(VotingHostWindow(), inetId, kanyushaNo, anshoNo, parsNo, lines, autoFlag,
                                         bought, count, third, limit, flags);
    Pump();
    if (code != 0) LogText("IPAT投票エラー エラーコード=" + std::to_string(code));
    // Booked whatever the code says, because a vote can fail after part of it was bought. With
    // nothing bought the booking declines by itself.
    BookAfterBet(bought, autoFlag, limit, count);
    return code;
}

int32_t CallUMACABet(const std::string& cardNo, const std::string& birthday, const std::string& anshoNo,
                     const std::string& lines, int32_t autoFlag, int32_t& bought, int32_t& count, int32_t& limit,
                     std::string& flags) {
    bought = count = limit = 0;
    flags.clear();
    int32_t code = UmacaLibrary().UMACABet(VotingHostWindow(), cardNo, birthday, anshoNo, lines, autoFlag, bought,
                                           count, limit, flags);
    Pump();
    if (code != 0) LogText("UMACA投票エラー エラーコード=" + std::to_string(code));
    // Card purchases go into the same figures as IPAT purchases.
    BookAfterBet(bought, autoFlag, limit, count);
    return code;
}

int32_t CallIPATGetZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& fourth, int32_t& count) {
    // Done before the account step, so a cancelled dialog also returns zeros.
    limit = purchases = payouts = fourth = count = 0;
    return WithIpatAccount([&](const TIpatAccount& a) {
        return IpatLibrary().IPATDLLGetZandaka(VotingHostWindow(), a.InetID, a.KanyushaNo, a.AnshoNo, a.ParsNo, limit,
                                               purchases, payouts, fourth, count);
    });
}

int32_t CallUmacaGetZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count) {
    limit = purchases = payouts = count = 0;
    if (!gConfig) return -900;
    // Slot 6 is the card; 0-5 stand for no choice or an IPAT row. This picks which stored ID must
    // be present for the dialog to be skipped.
    const bool card = gConfig->IpatSelectedSlot > 5;
    const bool missing = card ? gConfig->SelectedUmaca.UmacaCardNo.empty() : gConfig->SelectedIpat.InetID.empty();
    if (missing && !AskAccount()) return -900;
    TBusyCursor busy;
    Pump();
    gConfig->CheckUmacaAccountChange();
    const TUmacaAccount& u = gConfig->SelectedUmaca;
    int32_t code = UmacaLibrary().UmacaGetZandaka(VotingHostWindow(), u.UmacaCardNo, u.UmacaBirthday, u.UmacaAnshoNo,
                                                  limit, purchases, payouts, count);
    Pump();
    return code;
}

int32_t ReadIpatSlotZandaka(int slot, TZandakaFigures& z) {
    z = {};
    if (!gConfig) return -900;
    const TIpatCode& a = gConfig->IpatCodes[slot];
    // Slot 6 holds the card and has its own read below, so it is turned away here.
    if (slot > 5 || a.InetID.empty()) return -900;
    Pump();
    gConfig->CheckIpatSlotChange(slot);
    // The library call needs this output; its value is dropped.
    int32_t fourth = 0;
    const int32_t code = IpatLibrary().IPATDLLGetZandaka(VotingHostWindow(), a.InetID, a.KanyushaNo, a.AnshoNo,
                                                         a.ParsNo, z.Limit, z.Purchases, z.Payouts, fourth, z.Count);
    Pump();
    return code;
}

int32_t ReadUmacaZandaka(TZandakaFigures& z) {
    z = {};
    if (!gConfig) return -900;
    // Taken from slot 6 and not from the selected card, so the read works whichever account is
    // chosen.
    const TIpatCode& u = gConfig->IpatCodes[6];
    if (u.UmacaCardNo.empty()) return -900;
    Pump();
    gConfig->CheckUmacaAccountChange();
    const int32_t code = UmacaLibrary().UmacaGetZandaka(VotingHostWindow(), u.UmacaCardNo, u.UmacaBirthday,
                                                        u.UmacaAnshoNo, z.Limit, z.Purchases, z.Payouts, z.Count);
    Pump();
    return code;
}

int32_t ReadRakutenSlotZandaka(int slot, TZandakaFigures& z) {
    z = {};
    if (!gConfig) return -900;
    const TRakutenCode& r = gConfig->RakutenCodes[slot];
    if (r.RakutenID.empty()) return -900;
    // The open login serves when it is the slot's own.
    const bool own = gConfig->RakutenInUse && !gConfig->IsRakutenSlotChanged(slot);
    // Another slot's login, or none, means logging in with this slot's ID. A failed login is still
    // followed by a logout and a cleared flag, so the settings do not claim a session.
    if (!own) {
        const int32_t login = RakutenLoginWith(r.RakutenID, r.RakutenPassword);
        if (login != 0) {
            RakutenLogout();
            gConfig->RakutenInUse = false;
            return login;
        }
    }
    const int32_t code = RakutenService().Balance(z.Limit, z.Purchases, z.Payouts, z.Count, r.RakutenAnshoNo);
    // Runs whether or not the balance call succeeded, and the code returned is the balance call's.
    // A login opened here does not stay in use, while the slot's own earlier login is left open.
    if (!own) {
        RakutenLogout();
        gConfig->RakutenInUse = false;
    }
    Pump();
    return code;
}

// Shares the account step of the balance inquiry, so it too may open the dialog and answers -900
// when that is cancelled.
int32_t CallIPATSokuPatNyukin() {
    return WithIpatAccount([](const TIpatAccount& a) {
        return IpatLibrary().IPATDLLSokuPatNyukin(VotingHostWindow(), a.InetID, a.KanyushaNo, a.AnshoNo, a.ParsNo);
    });
}

int32_t Win5BetRetry(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                     const std::string& parsNo, const std::vector<std::string>& lines, int32_t retry, int32_t& out1,
                     int32_t& out2, int32_t& out3, int32_t& out4) {
    out1 = out2 = out3 = out4 = 0;
    // The full list goes to the library while the note holds only the lines it will take. A
    // refused note returns with the outputs still 0.
    return NotedWin5Send("IPAT WIN5", IpatAccountLabel(inetId), lines, [&] {
        return IpatLibrary().IPATDLLExecWin5BetRetry(VotingHostWindow(), inetId, kanyushaNo, anshoNo, parsNo, lines,
                                                     retry, out1, out2, out3, out4);
    });
}

int32_t Win5BetAutoRetry(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                         const std::string& parsNo, const std::vector<std::string>& lines, int32_t reserved1,
                         int32_t reserved2, int32_t retry, int32_t& out1, int32_t& out2, int32_t& out3,
                         int32_t& out4) {
    out1 = out2 = out3 = out4 = 0;
    return NotedWin5Send("IPAT WIN5", IpatAccountLabel(inetId), lines, [&] {
        return IpatLibrary().IPATDLLExecWin5BetAutoRetry(VotingHostWindow(), inetId, kanyushaNo, anshoNo, parsNo,
                                                         lines, reserved1, reserved2, retry, out1, out2, out3, out4);
    });
}

// Unlike CallUMACABet, this books nothing into the balance figures.
int32_t CallUMACABetWin5(const std::string& cardNo, const std::string& birthday, const std::string& anshoNo,
                         const std::vector<std::string>& lines, int32_t autoFlag, int32_t retry, int32_t& bought,
                         int32_t& count, int32_t& limit) {
    bought = count = limit = 0;
    return NotedWin5Send("UMACA WIN5", UmacaAccountLabel(), lines, [&] {
        return UmacaLibrary().UMACABetWin5(VotingHostWindow(), cardNo, birthday, anshoNo, lines, autoFlag, retry,
                                           bought, count, limit);
    });
}

bool IsIpatCodeFinal(int32_t code) {
    std::string s = Digits(code, 7);
    // In a seven-digit text, index 4 is the hundreds digit: 803 becomes "0000803" and is final,
    // 1205105 is not.
    return s.size() >= 5 && s[4] == '8';
}

bool IsRakutenSessionKept(int32_t code) {
    std::string s = Digits(code, 5);
    // Here the text has five digits, so index 2 is the hundreds digit: 807 becomes "00807" and
    // keeps the session.
    return s.size() >= 3 && s[2] == '8';
}

bool IsVoteRefusedBeforeSend(int32_t code) {
    if (code == 0) return false;
    const std::string s = Digits(code, 7);
    // Codes of more than seven digits cannot be split into the fields below and count as possibly
    // sent.
    if (s.size() != 7) return false;
    // Two digits of screen, two of step, three of reason: 3102005 gives 31, 2 and 5.
    const int screen = std::atoi(s.substr(0, 2).c_str()), step = std::atoi(s.substr(2, 2).c_str()),
              reason = std::atoi(s.substr(4, 3).c_str());
    if (screen == 31 || screen == 39) return true;
    if (screen != 0) return false;
    // With screen 0 the listed steps settle it whatever the reason, so 11803 (step 11) was not
    // sent. With step 0 the reason decides: 900 was refused, 899 was not.
    switch (step) {
        case 1: case 2: case 3: case 11: case 12: case 13: case 14:
            return true;
        case 0:
            return reason == 1 || reason == 4 || reason == 900 || reason == 105 || reason == 111 || reason == 202;
        default:
            return false;
    }
}

bool IsVoteResultUnknown(int32_t code, int32_t bought) {
    // Success, any purchase, or a refusal before sending leaves nothing in doubt.
    if (code == 0 || bought != 0 || IsVoteRefusedBeforeSend(code)) return false;
    const std::string s = Digits(code, 7);
    // Answers of the service that say what it did not take.
    switch (std::atoi(s.substr(s.size() - 3).c_str())) {
        // Only the last three digits count here, whatever the screen and step. 2005803 is a known
        // refusal, while 2005899 falls to the default and stays unknown.
        case 1: case 4: case 5: case 11: case 803: case 804: case 805: case 891:
            return false;
        default:
            return true;
    }
}

bool ConfirmResendUnknown(const std::string& caption) {
    // Only an explicit Yes sends; any other result of the box counts as No.
    return UiServices().MessageBox(ResendUnknownText, VotingCaption(caption), TMsgIcon::Warning, TMsgButtons::YesNo,
                                   1) == TMsgResult::Yes;
}

std::string ResendBoughtText(const std::vector<std::string>& kaime) {
    std::string text = "この画面で投票済みの買い目が含まれています。\r\n";
    // Thirteen lines give ten names and then ほか3件; exactly ten give no such tail.
    for (size_t i = 0; i < kaime.size() && i < ResendBoughtNamed; ++i) text += "\r\n" + kaime[i];
    if (kaime.size() > ResendBoughtNamed) text += "\r\nほか" + std::to_string(kaime.size() - ResendBoughtNamed) + "件";
    return text + "\r\n\r\nもう一度投票すると、同じ買い目を重ねて購入します。\r\nこのまま投票しますか？";
}

bool ConfirmResendBought(const std::string& caption, const std::vector<std::string>& kaime) {
    return UiServices().MessageBox(ResendBoughtText(kaime), VotingCaption(caption), TMsgIcon::Warning,
                                   TMsgButtons::YesNo, 1) == TMsgResult::Yes;
}

bool IsAnshoNoRefused(int32_t code) {
    // The reason is the last three digits, also of codes longer than five.
    const std::string s = Digits(code, 5);
    // The padding to five digits guarantees that three characters exist to compare. Counting from
    // the end also finds the reason in 1200807.
    return s.compare(s.size() - 3, 3, "807") == 0;
}
