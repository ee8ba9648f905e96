/*
 * Runs the Rakuten operations through the shared service object. Manual and automatic votes meet
 * in one helper and differ in PIN, mode and bookkeeping. Balance and deposit open and close their
 * own session, while the vote calls do not log in, so their caller has to do it first.
 */
#include "import/UnitRakutenVote.h"

#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitVotingServices.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"

namespace {

void LogText(const std::string& text) {
    if (gErrorLog) gErrorLog->Add(text);
}

// Without a configuration this gives an empty account; it is static so that the returned reference
// stays valid.
const TRakutenAccount& Selected() {
    static const TRakutenAccount none;
    return gConfig ? gConfig->SelectedRakuten : none;
}

int32_t Vote(const std::string& anshoNo, const std::string& lines, int32_t mode, int32_t& bought,
             int32_t& count, int32_t& limit, std::string& flags) {
    // Clears the caller's figures first, so nothing from an earlier vote remains in them.
    bought = count = limit = 0;
    flags.clear();
    int32_t code = RakutenService().Vote(anshoNo, lines, mode, bought, count, limit, flags);
    UiServices().ProcessMessages();
    if (code != 0) LogText("楽天投票エラー エラーコード=" + std::to_string(code));
    return code;
}

}  // namespace

int32_t RakutenLogin() {
    const TRakutenAccount& a = Selected();
    return RakutenLoginWith(a.RakutenID, a.RakutenPassword);
}

int32_t RakutenLoginWith(const std::string& id, const std::string& password) {
    TRakutenService& service = RakutenService();
    service.SetParentWindow(VotingHostWindow());
    int32_t code = service.Login(id, password);
    // One retry only: a second RakutenLoginAgain goes back to the caller as the result.
    if (code == RakutenLoginAgain) {
        service.Logout();
        code = service.Login(id, password);
    }
    return code;
}

int32_t RakutenLogout() { return RakutenService().Logout(); }

int32_t RakutenBet(const std::string& lines, int32_t& bought, int32_t& count, int32_t& limit, std::string& flags) {
    const int32_t code = Vote(Selected().RakutenAnshoNo, lines, 0, bought, count, limit, flags);
    // The test is on the amount bought, not on the code, so a vote that returns an error but
    // reports a purchase of 500 is still booked.
    if (bought > 0 && gConfig && gConfig->AutoZandakaKanri && Date() == DateOf(gConfig->NARLatestKanriDate)) {
        // A figure that overflows is reported; the vote's own result stands.
        try {
            gConfig->AddNarKonyu(bought, limit, count);
        } catch (const std::exception& e) {
            if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "UnitRakutenVote - 残高管理", "", e.what());
        }
    }
    return code;
}

int32_t RakutenBetAuto(const std::string& anshoNo, const std::string& lines, int32_t& bought, int32_t& count,
                       int32_t& limit, std::string& flags) {
    return Vote(anshoNo, lines, 1, bought, count, limit, flags);
}

int32_t RakutenGetZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count) {
    limit = purchases = payouts = count = 0;
    RakutenLogin();
    const int32_t code = RakutenService().Balance(limit, purchases, payouts, count, Selected().RakutenAnshoNo);
    // Logs out before the code is examined, so a failed balance request also ends the session.
    RakutenLogout();
    UiServices().ProcessMessages();
    if (code != 0) LogText("楽天残高取得エラー エラーコード=" + std::to_string(code));
    return code;
}

int32_t RakutenNyukin() {
    RakutenLogin();
    const int32_t code = RakutenService().Deposit();
    RakutenLogout();
    return code;
}
