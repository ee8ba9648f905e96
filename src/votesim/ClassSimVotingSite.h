#pragma once
// A simulated UMACA voting site, as far as the web-voting engine walks it
// before the vote pages: the top page, the login, the notice page, the menu
// and the vote list. It answers whatever base path it is served under (the
// script is the last part of the address), keeps a session cookie from the
// login on, and issues a fresh `uh` with every page that the next request must
// send back.
//
// Scenario switches drop each page's marker, show or skip the notice page,
// stall or delay a page, or serve the pages as UTF-8 instead of Shift_JIS.
//
// The WIN5 menu (pw_760) and input page (pw_761) lead to the WIN5 vote
// pages; the inquiry menu (pw_750) and the balance page (pw_751) show the figures
// of the UMACA account below.
//
// The vote pages (pw_741/pw_742 normal, pw_762/pw_763 WIN5) price the codes
// sent against the UMACA account of a vote simulator: the total-amount page
// lists the bets and the total, the send books them and answers the result
// page, or the refusal page of a limit the account would exceed. With a vote
// simulator each vote takes its next scripted UMACA answer at the
// total-amount page: Fail refuses there (nothing is sent), Raise throws,
// Accept with indexes takes only those bets (0-based, in the order sent) and
// LoseReply books the send but answers the page of a lost session.
// The request journal keeps every request's keys and values in order; the
// value of `uu` (the card credentials at the login) is never kept.
//
// The site is served in the program through the in-process transport; its
// answers are thread-safe, so a test may also serve it from a loopback server.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/WebView.h"

class TVoteSimulator;
struct TSimAccount;
struct TSimScript;

struct TSimSiteRequest {
    std::string Method;  // "GET" or "POST"
    std::string Script;  // "" for the top page, else e.g. "pw_732_i.cgi"
    std::vector<std::pair<std::string, std::string>> Pairs;  // decoded; uu's value is "*"
    std::string Value(const std::string& key) const;        // first value of the key, "" when absent
    std::vector<std::string> Keys() const;
};

struct TSimSiteAnswer {
    TWebResponse Response;
    bool Stall = false;  // the page never comes
    int DelayMs = 0;     // the page comes after this long
};

class TSimVotingSite {
public:
    // cardCredentials: card number, birth date and PIN joined, which alone
    // logs in; empty: any well-formed card logs in (12 digits, a birth date
    // "yyyymmdd", a PIN of 4 digits).
    explicit TSimVotingSite(std::string cardCredentials = {});
    ~TSimVotingSite();
    TSimVotingSite(const TSimVotingSite&) = delete;
    TSimVotingSite& operator=(const TSimVotingSite&) = delete;

    struct TTiming {
        bool Stall = false;
        int DelayMs = 0;
    };
    // Switches; set them before the pages are requested.
    bool LoginMarker = true;   // "ログイン" on the top page
    bool Notice = true;        // the notice page after the login
    bool MenuMarker = true;    // "購入限度額" on the menu
    bool ListMarker = true;    // ">投票一覧<" on the vote list
    bool Utf8 = false;         // pages as UTF-8 instead of Shift_JIS
    std::map<std::string, TTiming> Timing;  // by script ("" the top page)
    bool GokeiCodes = true;    // the code lines ("NB[", "GNB[") on the total-amount pages
    bool KekkaCodes = true;    // the accepted codes on the result pages
    bool KekkaReceipt = true;  // "受付番号" on the result pages
    // When set, only the codes of these two-digit line indexes are taken.
    std::set<std::string> AcceptOnly;
    bool ZandakaUnits = true;  // "円" behind the purchase limit on the balance page
    std::string Refusal;       // when set, the send answers a page with this text instead
    // The account that prices and books the votes; null: a fresh account of the site's own.
    TVoteSimulator* Accounts = nullptr;

    TSimSiteAnswer Answer(const TWebRequest& request);
    // Serves the site to a transport; a stalled page is held.
    void Attach(TInProcessWebTransport& transport);
    std::vector<TSimSiteRequest> Journal() const;
    // The receipt numbers of the purchases booked since the last call.
    std::vector<int32_t> TakeReceipts();

    static constexpr const char* Inetid = "SIMINET1";
    static constexpr const char* SessionCookie = "SIMSID";

private:
    mutable std::mutex mutex_;
    std::string card_;
    std::string session_;  // the session cookie's value once logged in
    std::string uh_;       // the uh the next request must send
    std::string uu_;       // the session's uu
    int counter_ = 0;
    std::vector<TSimSiteRequest> journal_;
    std::vector<int32_t> receipts_;

    std::string NextUh();
    TWebResponse Page(const std::string& title, const std::string& body);
    std::string Fields(const std::string& form, const std::vector<std::pair<std::string, std::string>>& fields);
    std::vector<std::pair<std::string, std::string>> SessionFields(bool withG, bool withFino);
    bool CardAccepted(const std::string& uu) const;
    TSimAccount& Account();
    TWebResponse VotePage(const TSimSiteRequest& seen, bool win5, bool send);
    std::unique_ptr<TSimAccount> ownAccount_;
    std::unique_ptr<TSimScript> sendScript_;  // taken at the total-amount page for the send
};
