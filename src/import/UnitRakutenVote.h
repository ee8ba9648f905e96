#pragma once
// Rakuten voting over the regional link's Rakuten service: log in (with the
// selected account or a given one), log out, vote by hand or automatically,
// ask the balance and deposit. The ticket list and the automatic mode call
// these; the NV-Link window's methods of the same names forward here. Each
// call hands the main window to the service before a login, and results are
// returned unchanged. Credentials pass through, never logged.
#include <cstdint>
#include <string>

// The service's answer to a login while another session is open: log out
// and log in once more.
inline constexpr int32_t RakutenLoginAgain = -202;

// Logs in with the selected Rakuten account.
int32_t RakutenLogin();
int32_t RakutenLoginWith(const std::string& id, const std::string& password);
int32_t RakutenLogout();
// A manual vote with the selected PIN (up to 50 lines of 90 characters). A
// failure is logged as "楽天投票エラー エラーコード=<code>"; a purchase is
// added to the regional figures when AutoZandakaKanri is on and the figures
// belong to today.
int32_t RakutenBet(const std::string& lines, int32_t& bought, int32_t& count, int32_t& limit, std::string& flags);
// An automatic vote with the given PIN; the figures are left alone.
int32_t RakutenBetAuto(const std::string& anshoNo, const std::string& lines, int32_t& bought, int32_t& count,
                       int32_t& limit, std::string& flags);
// Login (its result not looked at), balance with the selected PIN, logout.
int32_t RakutenGetZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count);
// Login, deposit, logout: the deposit's result.
int32_t RakutenNyukin();
