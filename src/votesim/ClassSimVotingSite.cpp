/*
 * Plays the server side of a betting site for a client driven by form posts. A request is parsed
 * and journalled with its credential masked, then matched on script name, `g` field and session
 * state to build one HTML page. Session state is a cookie, a `uu` and a rolling `uh`, so a client
 * has to echo the values of the latest page: top page, login, optional notice, menu, then the
 * inquiry or vote pages. A vote takes two requests, one for the total and one to send, and the
 * codes are priced afresh in both. One mutex covers the whole handling of a request, and the
 * private helpers rely on it being held.
 */
#include "votesim/ClassSimVotingSite.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/DateTime.h"
#include "platform/Http.h"
#include "votesim/ClassVoteSimulator.h"
#include "voting/UnitKaimeLine.h"

namespace {

// An empty string is refused explicitly, because all_of would return true for it.
bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps pairs in the order sent, duplicates included. Empty pieces are skipped and a key without
// '=' gets an empty value, so "a=1&&b" gives (a, 1) and (b, ""). Splitting comes before decoding,
// so an escaped '&' or '=' inside a value does not break the pair.
std::vector<std::pair<std::string, std::string>> ParseForm(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    while (pos <= body.size() && !body.empty()) {
        size_t amp = body.find('&', pos);
        if (amp == std::string::npos) amp = body.size();
        const std::string pair = body.substr(pos, amp - pos);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            out.emplace_back(UrlDecode(pair.substr(0, eq)),
                             eq == std::string::npos ? std::string() : UrlDecode(pair.substr(eq + 1)));
        }
        pos = amp + 1;
    }
    return out;
}

// The script: the address's last part, without a query.
std::string ScriptOf(const std::string& url) {
    // The query is cut first so that a '/' inside it cannot be taken for the last path separator.
    // An address ending in '/' gives "", which Answer treats as the top page; without any '/',
    // rfind's npos plus 1 wraps to 0 and the whole text is returned.
    std::string path = url.substr(0, url.find('?'));
    return path.substr(path.rfind('/') + 1);
}

// The header name is matched without regard to case, the cookie name exactly. Returns "" when no
// Cookie header holds the name; the session test in Answer therefore also requires a non-empty
// session_, or a missing cookie would match before the login.
std::string CookieValue(const TWebRequest& request, const std::string& name) {
    for (const std::string& h : request.Headers) {
        if (strncasecmp(h.c_str(), "Cookie:", 7) != 0) continue;
        const std::string list = h.substr(7);
        size_t at = list.find(name + "=");
        if (at == std::string::npos) continue;
        at += name.size() + 1;
        const size_t end = list.find_first_of("; \r\n", at);
        return list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return {};
}

// The characters are overwritten first because clear only resets the length and can leave them in
// the buffer.
void Wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

// Accepts both letter cases, and an empty string gives 0. A character that is not hex throws,
// which CodePrice turns into a price of 0. There is no overflow check; the callers here pass at
// most four digits, so 65535 is the largest result.
int HexValue(const std::string& hex) {
    int v = 0;
    for (char c : hex) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u >= '0' && u <= '9') v = v * 16 + (u - '0');
        else if (u >= 'A' && u <= 'F') v = v * 16 + (u - 'A' + 10);
        else throw std::invalid_argument("hex");
    }
    return v;
}

// Four bits per digit, highest first: "A3" becomes "10100011". CodePrice depends on this order
// when it cuts the bits into masks by position.
std::string HexBits(const std::string& hex) {
    std::string bits;
    for (char c : hex) {
        const int v = HexValue(std::string(1, c));
        for (int b = 3; b >= 0; --b) bits += (v >> b) & 1 ? '1' : '0';
    }
    return bits;
}

// Price in yen of one bet code as the vote page sends it; 0 when it does not read.
int32_t CodePrice(const std::string& code, bool win5) {
    try {
        if (win5) {
            // 35 characters are 6 of prefix, 25 of masks and 4 of units. The 25 hex digits give
            // 100 bits, of which five masks of 18 use the first 90.
            if (code.size() != 35) return 0;
            const std::string bits = HexBits(code.substr(6, 25));
            TWin5KaimeLine k{6, 2, {}, HexValue(code.substr(31, 4))};
            for (size_t i = 0; i < 5; ++i) k.Masks[i] = bits.substr(i * 18, 18);
            return SimLinePrice(TKaimeLayout::Win5, MakeWin5KaimeLine(k));
        }
        // 9 characters of prefix, 14 of masks and 4 of units make 27; in the 29-character form the
        // last two are not read. The 14 hex digits give 56 bits: three masks of 18 fill bits 0-53,
        // and bit 55 is the Multi flag.
        if (code.size() != 27 && code.size() != 29) return 0;
        const std::string bits = HexBits(code.substr(9, 14));
        TKaimeLine k;
        // Date, course and race are fixed values, not read from the code; bet type, masks, Multi
        // and units are what the code contributes to the price.
        k.Month = 6;
        k.Day = 2;
        k.Course = "05";
        k.RaceNo = 11;
        k.Hoshiki = code[7] - '0';
        k.Kakeshiki = code[8] - '0';
        for (size_t i = 0; i < 3; ++i) k.Masks[i] = bits.substr(i * 18, 18);
        k.Multi = bits[55] == '1';
        k.Units = HexValue(code.substr(23, 4));
        return SimLinePrice(TKaimeLayout::Ipat, MakeIpatKaimeLine(k));
    } catch (const std::exception&) {
        return 0;
    }
}

// A comma goes before a digit when the number of digits left is a multiple of three: 100000 has
// three left at index 3, giving "100,000".
std::string Comma(int32_t n) {
    std::string d = std::to_string(n), out;
    for (size_t i = 0; i < d.size(); ++i) {
        if (i > 0 && (d.size() - i) % 3 == 0) out += ',';
        out += d[i];
    }
    return out;
}

}  // namespace

std::string TSimSiteRequest::Value(const std::string& key) const {
    for (const auto& [k, v] : Pairs)
        if (k == key) return v;
    return {};
}

// Keys come in the order sent, and a key sent twice appears twice.
std::vector<std::string> TSimSiteRequest::Keys() const {
    std::vector<std::string> out;
    for (const auto& p : Pairs) out.push_back(p.first);
    return out;
}

TSimVotingSite::TSimVotingSite(std::string cardCredentials) : card_(std::move(cardCredentials)) {}

TSimVotingSite::~TSimVotingSite() { Wipe(card_); }

// Returns a copy taken under the lock, so a caller can read it while other requests are still
// being answered.
std::vector<TSimSiteRequest> TSimVotingSite::Journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

// The swap empties receipts_ under the same lock, so a receipt number is handed out once.
std::vector<int32_t> TSimVotingSite::TakeReceipts() {
    std::lock_guard lock(mutex_);
    std::vector<int32_t> out;
    out.swap(receipts_);
    return out;
}

// Issuing a value makes the previous one stale, since Answer compares with uh_ alone. Call it once
// per page: with two calls, the first value would be outdated before the page is sent. Pages built
// without it leave the current uh valid.
std::string TSimVotingSite::NextUh() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "UH%.4d", ++counter_);
    uh_ = buf;
    return uh_;
}

// Without configured credentials, the date is read from positions 12-19 as year, month and day, so
// 19800230 is refused. The digit check has to come before stoi, which would throw on other text.
bool TSimVotingSite::CardAccepted(const std::string& uu) const {
    if (!card_.empty()) return uu == card_;
    if (uu.size() != 24 || !AllDigits(uu)) return false;
    return IsValidDate(std::stoi(uu.substr(12, 4)), std::stoi(uu.substr(16, 2)), std::stoi(uu.substr(18, 2)));
}

// Title and body are handled as CP932 text and converted as a whole when Utf8 is set, so callers
// must not convert their parts. The charset is named in both the meta tag and the header, and the
// two have to agree.
TWebResponse TSimVotingSite::Page(const std::string& title, const std::string& body) {
    const std::string charset = Utf8 ? "UTF-8" : "Shift_JIS";
    std::string html = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset +
                       "\"><title>" + title + "</title></head>\r\n<body>\r\n" + body + "\r\n</body></html>\r\n";
    TWebResponse r;
    r.Ok = true;
    r.Status = 200;
    r.Headers.emplace_back("Content-Type", "text/html; charset=" + charset);
    r.Body = Utf8 ? Cp932ToUtf8(html) : html;
    return r;
}

std::string TSimVotingSite::Fields(const std::string& form,
                                   const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string html = "<form name=\"" + form + "\" method=\"post\">";
    for (const auto& [name, value] : fields)
        html += "<input type=\"hidden\" name=\"" + name + "\" value=\"" + value + "\">";
    return html + "</form>";
}

// Takes a new uh, so call it once per page. `fino` is what the notice page adds, and the request
// that leaves that page must send it back.
std::vector<std::pair<std::string, std::string>> TSimVotingSite::SessionFields(bool withG, bool withFino) {
    std::vector<std::pair<std::string, std::string>> f = {{"uh", NextUh()}, {"inetid", Inetid}};
    if (withG) f.emplace_back("g", "732");
    // uzj holds '/' and '+', which a client has to escape in a form body. No branch here checks
    // it; the journal shows how it arrived.
    f.insert(f.end(), {{"u", "SIMU0001"}, {"mli", "M01"}, {"uk", "K01"}, {"uu", uu_}, {"uzj", "z/1+2"}});
    if (withFino) f.emplace_back("fino", "F01");
    return f;
}

TSimSiteAnswer TSimVotingSite::Answer(const TWebRequest& request) {
    // Held until the answer is complete. The mutex is not recursive, so nothing called from here
    // may use Journal or TakeReceipts.
    std::lock_guard lock(mutex_);
    TSimSiteRequest seen{request.Method, ScriptOf(request.Url), ParseForm(request.Body)};
    // Copied before the masking below, because the login and session checks need the real value.
    std::string uu = seen.Value("uu");
    for (auto& [k, v] : seen.Pairs)
        if (k == "uu") {
            Wipe(v);
            v = "*";
        }
    // Must follow the masking, or the credentials would enter the journal.
    journal_.push_back(seen);

    TSimSiteAnswer answer;
    // Stall and delay are only reported to the caller. The page is still built and its effects
    // happen, so a stalled send is booked all the same.
    if (auto t = Timing.find(seen.Script); t != Timing.end()) {
        answer.Stall = t->second.Stall;
        answer.DelayMs = t->second.DelayMs;
    }
    const std::string g = seen.Value("g");
    // Evaluated before any branch issues a new uh, which would overwrite the value compared here.
    // Cookie, uh and uu must all match: once UH0003 is out, a request still carrying UH0002 counts
    // as a lost session.
    const bool inSession = !session_.empty() && CookieValue(request, SessionCookie) == session_ &&
                           seen.Value("uh") == uh_ && seen.Value("uu") == "*" && uu == uu_;
    const std::string lost = "<p>お客様の操作が一定時間なかったため、接続が切れました。</p>";

    // A GET gets the top page whatever script it names. It issues a new uh, so a form opened
    // earlier can no longer be posted.
    if (seen.Script.empty() || request.Method == "GET") {
        const std::string login = LoginMarker ? "<p><a href=\"#\">ログイン</a></p>" : "<p>ただいまメンテナンス中です</p>";
        answer.Response = Page("UMACA投票", Fields("FORM0", {{"uh", NextUh()}}) + login);
    } else if (seen.Script == "pw_732_i.cgi" && g == "780") {
        // The login cannot ask for inSession, as no session exists yet, so it checks uh itself. A
        // refusal issues no new uh, and the client can retry with the same one.
        if (seen.Value("uh") != uh_ || !CardAccepted(uu) || seen.Value("ulf") != "0") {
            answer.Response = Page("UMACA投票", "<p>認証できませんでした。カード番号等をご確認ください。</p>");
        } else {
            char buf[32];
            // Derived from the page counter, so values are repeatable: with the counter at 1 the
            // session is S40007919 and the uu SESS40007919X. A new login replaces both and ends
            // the earlier session.
            std::snprintf(buf, sizeof buf, "S%.8d", 40000000 + counter_ * 7919);
            session_ = buf;
            Wipe(uu_);
            uu_ = std::string("SES") + buf + "X";
            if (Notice) {
                answer.Response = Page("重要なお知らせ", "<h1>重要なお知らせ</h1><p>システムメンテナンスのお知らせ</p>" +
                                                             Fields("FORM0", SessionFields(false, true)));
            } else {
                const std::string marker = MenuMarker ? "<p>購入限度額 100,000円</p>" : "<p>メニュー</p>";
                answer.Response = Page("メニュー", marker + Fields("FORM0", SessionFields(true, false)));
            }
            // Added after the page is assigned, because Page returns a fresh response that would
            // replace headers set earlier.
            answer.Response.Headers.emplace_back("Set-Cookie", std::string(SessionCookie) + "=" + session_ + "; Path=/");
        }
    } else if (seen.Script == "pw_732_i.cgi" && g == "733" && inSession && seen.Value("fino") == "F01") {
        const std::string marker = MenuMarker ? "<p>購入限度額 100,000円</p>" : "<p>メニュー</p>";
        answer.Response = Page("メニュー", marker + Fields("FORM0", SessionFields(true, false)));
    } else if (inSession && ((seen.Script == "pw_741_i.cgi" && g == "740") || (seen.Script == "pw_742_i.cgi" && g == "741"))) {
        // The same function serves both steps of a vote; its last argument is true for the script
        // that sends.
        answer.Response = VotePage(seen, false, seen.Script == "pw_742_i.cgi");
    } else if (inSession && ((seen.Script == "pw_762_i.cgi") || (seen.Script == "pw_763_i.cgi" && g == "762"))) {
        answer.Response = VotePage(seen, true, seen.Script == "pw_763_i.cgi");
    } else if (seen.Script == "pw_760_i.cgi" && g == "732" && inSession) {
        answer.Response = Page("Ｗｉｎ５メニュー", "<h2>Ｗｉｎ５メニュー</h2>\r\n<p>Ｗｉｎ５投票</p>\r\n" +
                                                        Fields("FORM1", SessionFields(false, false)));
    } else if (seen.Script == "pw_761_i.cgi" && g == "760" && inSession && seen.Value("ts") == "1" &&
               !seen.Value("ybcd").empty()) {
        // Reached with ts=1 and a non-empty ybcd, whose content is not checked.
        answer.Response = Page("Ｗｉｎ５投票入力", "<h2>Ｗｉｎ５投票入力</h2>\r\n" +
                                                        Fields("FORM1", SessionFields(false, false)));
    } else if (seen.Script == "pw_750_i.cgi" && g == "732" && inSession) {
        answer.Response = Page("照会メニュー", "<h2>照会メニュー</h2>\r\n<p>投票内容照会</p>\r\n<p>残高照会</p>\r\n" +
                                                   Fields("FORM3", SessionFields(false, false)));
    } else if (seen.Script == "pw_751_i.cgi" && g == "750" && inSession) {
        // Refers to the live account, so the figures include votes booked earlier.
        const TSimAccount& a = Account();
        const std::string yen = ZandakaUnits ? "円" : "";
        answer.Response = Page("残高確認", "<h2>残高確認</h2>\r\n<dl><dt>購入限度額</dt>\r\n<dd>" + Comma(a.Gendogaku) + yen +
                                               "</dd>\r\n<dt>当日分購入金額</dt>\r\n<dd>" + Comma(a.Konyu) +
                                               "円</dd>\r\n<dt>当日分払戻金額</dt>\r\n<dd>" + Comma(a.Haraimodoshi) +
                                               "円</dd>\r\n<dt>購入可能件数</dt>\r\n<dd>" +
                                               std::to_string(a.KonyuKanouKensu) + "件</dd></dl>\r\n" +
                                               Fields("FORM0", SessionFields(false, false)));
    } else if (seen.Script == "pw_740_i.cgi" && g == "732" && inSession) {
        const std::string marker = ListMarker ? "<h2>投票一覧</h2>" : "<h2>投票</h2>";
        answer.Response = Page("投票一覧", marker + Fields("s", SessionFields(false, false)));
    } else {
        // Catches unknown scripts, a wrong g and failed session checks alike. Neither session_ nor
        // uh_ is cleared, so a correct request with the current uh still works afterwards.
        answer.Response = Page("UMACA投票", lost);
    }
    Wipe(uu);
    return answer;
}

void TSimVotingSite::Attach(TInProcessWebTransport& transport) {
    // The handler captures this, so the site must outlive the transport's use of it.
    transport.Site = [this](const TWebRequest& request) -> std::optional<TWebResponse> {
        TSimSiteAnswer a = Answer(request);
        if (a.Stall) return std::nullopt;
        return a.Response;
    };
}

// The site's own account is created at first use and then kept, so purchases add up over the
// site's life. Accounts is tested at each call and takes precedence when set.
TSimAccount& TSimVotingSite::Account() {
    if (Accounts) return Accounts->Account(TSimService::Umaca);
    if (!ownAccount_) {
        ownAccount_ = std::make_unique<TSimAccount>();
        ownAccount_->Kaishi = ownAccount_->Gendogaku = TVoteSimulator::StartBalance;
        ownAccount_->KonyuKanouKensu = TVoteSimulator::DailyBetCount;
    }
    return *ownAccount_;
}

// Both steps run the same selection and pricing and differ after that: the total page books
// nothing, the send checks the client's total against its own and then books.
TWebResponse TSimVotingSite::VotePage(const TSimSiteRequest& seen, bool win5, bool send) {
    // The codes as sent: 001..255 (normal) or j01..j50 (WIN5), "0" for none.
    std::vector<std::string> codes;
    // Codes are gathered by key number, not by their place in the body. Blank and "0" entries are
    // skipped, so with 001 and 003 filled and 002 "0", the codes get indexes 0 and 1.
    for (int i = 1; i <= (win5 ? 50 : 255); ++i) {
        char key[8];
        std::snprintf(key, sizeof key, win5 ? "j%.2d" : "%.3d", i);
        const std::string v = seen.Value(key);
        if (!v.empty() && v != "0") codes.push_back(v);
    }
    // The vote's scripted answer: taken when its total is asked, used by its send.
    TSimScript script{TSimScript::TKind::Accept, {}, 0};
    if (Accounts && !send) {
        // Dropped first so that a vote abandoned after its total page cannot pass its script on to
        // this one. Asking for the total again takes a further scripted answer.
        sendScript_.reset();
        script = Accounts->NextScript(TSimService::Umaca);
        if (script.Kind == TSimScript::TKind::Fail) return Page("投票", "<p>投票できる内容がありません。</p>");
        // Kept so the send picks the same bets; otherwise its total would differ from the one
        // shown and the send would be refused.
        sendScript_ = std::make_unique<TSimScript>(script);
    } else if (Accounts && sendScript_) {
        script = *sendScript_;
        // Used once: a further send without a new total page falls back to plain acceptance.
        sendScript_.reset();
    }
    // An Accept without indexes takes all the bets, and LoseReply ignores its indexes.
    const bool chosen = script.Kind == TSimScript::TKind::Accept && !script.Indexes.empty();
    int32_t total = 0;
    std::string list, lines;
    int n = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        const std::string& c = codes[i];
        const int32_t price = CodePrice(c, win5);
        if (price <= 0) continue;
        // Runs after the price check, which has already dropped codes of a wrong length, so substr
        // cannot run past the end.
        if (!AcceptOnly.empty() && !AcceptOnly.count(c.substr(2, 2))) continue;
        // i counts codes as sent, including ones dropped above, while n numbers the bets taken:
        // indexes {0, 2} of three readable codes are listed as 1 and 2.
        if (chosen && std::find(script.Indexes.begin(), script.Indexes.end(), static_cast<int>(i)) ==
                          script.Indexes.end())
            continue;
        total += price;
        ++n;
        // The race and, for normal bets, the style are fixed labels, not decoded from the code.
        // The number matches the one in the code line below, which ties the two together.
        list += "<li><a data-value=\"" + std::to_string(n) + "\"><span class=\"ordernum\">" + std::to_string(n) +
                "</span><span class=\"courserace\">" + (win5 ? std::string("WIN5") : "東京11R") +
                "</span><span class=\"horsecombi\">" + c.substr(9, 4) + "</span><span class=\"style\">" +
                (win5 ? "WIN5" : "単勝") + "</span><span class=\"amount\">" + Comma(price) + "円</span></a></li>";
        lines += std::string(win5 ? "GNB[" : "NB[") + std::to_string(n) + "]=\"" + c + "\";\r\n";
    }
    const std::string title = win5 ? "WIN5" : "";
    const std::string vl = "<ul class=\"votelist\">" + list + "</ul>\r\n";
    // An account that cannot be read takes no vote: refused before the send.
    if (Accounts && Accounts->Refusing()) return Page("投票", "<p>" + Accounts->RefusalText() + "</p>");
    TSimAccount& a = Account();
    if (!send) {
        if (n == 0) return Page("投票", "<p>投票できる内容がありません。</p>");
        std::string body = "<h1>" + title + "合計金額入力</h1>\r\n" + vl + "<li class=\"gray\">合計金額</li>\r\n<li>" +
                           Comma(total) + "円</li>\r\n";
        if (GokeiCodes) body += "<script>\r\n" + lines + "</script>\r\n";
        // Issues the uh that the send must return.
        auto fields = SessionFields(false, false);
        fields.emplace_back("t", "T01");
        body += Fields(win5 ? "s" : "FORM0", fields);
        return Page(title + "合計金額入力", body);
    }
    if (!Refusal.empty()) return Page("投票", "<p>" + Refusal + "</p>");
    // l and s must both be the total in plain digits, without commas: two accepted bets of 100 yen
    // need "200" in each. The total comes from the codes in this request, so the send has to
    // repeat them.
    if (seen.Value("l") != std::to_string(total) || seen.Value("s") != seen.Value("l") || n == 0)
        return Page("投票", "<p>入力内容に誤りがあります。</p>");
    // A total equal to the limit passes. The count check after it compares bet lines, not the
    // combinations they contain.
    if (total > a.Gendogaku) return Page("投票", "<p>購入限度額を超えました。</p>");
    if (n > a.KonyuKanouKensu) return Page("投票", "<p>お申し込み件数が上限になりましたので、受け付けはできません。</p>");
    // All refusals come before this point, so a refused vote leaves the account untouched.
    a.Konyu += total;
    a.Gendogaku -= total;
    a.KonyuKanouKensu -= n;
    ++a.ReceiptNo;
    // Recorded before the lost-reply case, so TakeReceipts reports a purchase whose result page
    // the client did not get.
    receipts_.push_back(a.ReceiptNo);
    if (Accounts) Accounts->Save();
    // Booked, but the answer is lost on its way.
    if (script.Kind == TSimScript::TKind::LoseReply)
        return Page("UMACA投票", "<p>お客様の操作が一定時間なかったため、接続が切れました。</p>");
    char receipt[16];
    std::snprintf(receipt, sizeof receipt, "%.4d", a.ReceiptNo);
    std::string body = "<h1>" + title + "投票結果</h1>\r\n";
    // Switching this off removes the time along with the number; the booking is already done.
    if (KekkaReceipt)
        body += "<dl><dt>受付番号</dt>\r\n<dd>" + std::string(receipt) + "</dd>\r\n<dt>受付時刻</dt>\r\n<dd>" +
                FormatDateTime("hh:nn", Now()) + "</dd></dl>\r\n";
    body += vl + "<li class=\"gray\">購入金額</li>\r\n<li>" + Comma(total) + "円</li>\r\n";
    // The figures are those after booking: a limit of 100,000 less a vote of 200 shows 99,800.
    body += "<dl><dt>投票用残高（Ａ＋Ｂ）</dt><dd>" + Comma(a.Gendogaku) + "円</dd></dl>\r\n";
    body += "<dl><dt>購入可能件数</dt>\r\n<dd>" + std::to_string(a.KonyuKanouKensu) + "件</dd></dl>\r\n";
    if (KekkaCodes) body += "<script>\r\n" + lines + "</script>\r\n";
    return Page(title + "投票結果", body);
}
