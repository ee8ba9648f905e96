#pragma once
// The program's one way into the IPAT voting library and the UMACA
// web-voting library: each wrapper hands over the main window and the
// account, lets pending events run after the call, logs vote failures and
// keeps the JRA balance figures of the settings up to date after a manual
// purchase. Credentials are passed on, never logged.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the wrappers ask of the windows above them. The account window
// installs ShowIpatNinshoCode (true when it was closed with OK); while it is
// empty the dialog counts as cancelled.
struct TIpatUtilityHooks {
    std::function<bool()> ShowIpatNinshoCode;
    // After the accounts were saved: the automatic-operation window, when it
    // is open, shows the account it now votes with.
    std::function<void()> RefreshAutoHandleAccount;
};
TIpatUtilityHooks& IpatUtilityHooks();

int32_t CallIPATBet(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                    const std::string& parsNo, const std::string& lines, int32_t autoFlag, int32_t& bought,
                    int32_t& count, int32_t& third, int32_t& limit, std::string& flags);
int32_t CallUMACABet(const std::string& cardNo, const std::string& birthday, const std::string& anshoNo,
                     const std::string& lines, int32_t autoFlag, int32_t& bought, int32_t& count, int32_t& limit,
                     std::string& flags);

// Balance of the selected IPAT account: limit, day's purchases, day's
// payouts, a fourth figure nobody reads, purchasable count. -900 without a
// library call when the account dialog is needed and not closed with OK.
int32_t CallIPATGetZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& fourth, int32_t& count);
// Balance of the UMACA card, the same way (-900 when the dialog is cancelled).
int32_t CallUmacaGetZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count);
// The figures of one given account as its service reports them.
struct TZandakaFigures {
    int32_t Limit = 0;      // remaining purchase limit, yen
    int32_t Purchases = 0;  // the day's purchases, yen
    int32_t Payouts = 0;    // the day's payouts, yen
    int32_t Count = 0;      // tickets that may still be bought
};
// Balance of one stored account, never through a dialog and whatever account
// is selected: IPAT slot 1-5, the UMACA card (slot 6), Rakuten slot 1-5. An
// account without its id answers -900 without a call. The Rakuten read uses
// the open login when it is the slot's, else logs in with the slot and out
// again.
int32_t ReadIpatSlotZandaka(int slot, TZandakaFigures& z);
int32_t ReadUmacaZandaka(TZandakaFigures& z);
int32_t ReadRakutenSlotZandaka(int slot, TZandakaFigures& z);
// 即PAT deposit to the selected IPAT account.
int32_t CallIPATSokuPatNyukin();

// WIN5 lines of 107 characters (the libraries count them up to the first
// element of another length); the outputs are set to 0 first. No log (but
// of a refusal, below), no pumping. The lines are noted in the journal of
// pending sends for the call (UnitTohyoPending): the library writes the
// WIN5 vote log itself, so the note goes when the call returns, unless its
// result is unknown. Lines that cannot be noted are not sent: the refusal
// is logged and shown, and the result is PendingVoteRefused.
int32_t Win5BetRetry(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                     const std::string& parsNo, const std::vector<std::string>& lines, int32_t retry, int32_t& out1,
                     int32_t& out2, int32_t& out3, int32_t& out4);
int32_t Win5BetAutoRetry(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                         const std::string& parsNo, const std::vector<std::string>& lines, int32_t reserved1,
                         int32_t reserved2, int32_t retry, int32_t& out1, int32_t& out2, int32_t& out3,
                         int32_t& out4);
int32_t CallUMACABetWin5(const std::string& cardNo, const std::string& birthday, const std::string& anshoNo,
                         const std::vector<std::string>& lines, int32_t autoFlag, int32_t retry, int32_t& bought,
                         int32_t& count, int32_t& limit);

// After a purchase: adds it to the JRA figures (TConfig::AddIpatKonyu) when
// something was bought by hand (autoFlag 0), AutoZandakaKanri is on and the
// figures belong to the race day of now (from 18:00 the next day). True
// when it was added. A new day's figures start only with a balance inquiry.
bool BookIpatKonyu(int32_t bought, int32_t autoFlag, int32_t limit, int32_t count);

// The digits of a result code that the program tests.
// IPAT and UMACA: the fifth character of "%.7d" is "8" (a reason of the
// 800s): a retry cannot mend the refusal.
bool IsIpatCodeFinal(int32_t code);
// Rakuten: the third character of "%.5d" is "8": the session is kept.
bool IsRakutenSessionKept(int32_t code);
// Balance inquiry: the reason (the last three digits of the absolute value)
// is 807: the PIN was refused.
bool IsAnshoNoRefused(int32_t code);

// A failed vote whose code shows that it never reached the vote step: the
// vote window before the total amount went (screen 31 or 39), a step of the
// dialogue before the vote (credential check, conversion, browser, top page,
// login, notice, menu), or, without screen and step, a batch refused as it
// stands (reasons 001, 004), the busy refusal (900) or a login answer of the
// regional service (105, 111, 202). Only such a vote may be sent again
// without an account read.
bool IsVoteRefusedBeforeSend(int32_t code);
// True when a vote that reported nothing bought may have been taken all the
// same: its code is not one of the above and is no answer of the service that
// says what it did not take (reasons 001, 004, 005, 011, 803, 804, 805, 891),
// such as a time-out, a page that could not be read or reason 899. Such a
// vote is never sent again; the user is told to check the inquiry menu.
bool IsVoteResultUnknown(int32_t code, int32_t bought);
// What the user is told of such a vote, CR LF between the lines.
inline constexpr const char* VoteResultUnknownText =
    "投票されたかどうかを確認できませんでした。\r\nもう一度投票する前に、照会メニューで投票内容をご確認ください。";
// Asked before lines of a send whose outcome was unknown go out again, the
// answer No preselected: true to send them.
bool ConfirmResendUnknown(const std::string& caption);
inline constexpr const char* ResendUnknownText =
    "投票されたかどうかを確認できなかった買い目が含まれています。\r\n"
    "もう一度投票する前に、照会メニューで投票内容をご確認ください。\r\n\r\n"
    "このまま投票しますか？";
// Asked before lines that a vote of the same window bought go out again
// (the user ticked them anew), the answer No preselected: true to buy them
// once more. The box names the lines (bet type and combination, as the
// window shows them), the first ResendBoughtNamed of them.
bool ConfirmResendBought(const std::string& caption, const std::vector<std::string>& kaime);
std::string ResendBoughtText(const std::vector<std::string>& kaime);
inline constexpr size_t ResendBoughtNamed = 10;
