#include "votesim/ClassSimVotingSite.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "platform/Cp932.h"
#include "platform/DateTime.h"
#include "platform/Http.h"

namespace {

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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
    std::string path = url.substr(0, url.find('?'));
    return path.substr(path.rfind('/') + 1);
}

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

void Wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace

std::string TSimSiteRequest::Value(const std::string& key) const {
    for (const auto& [k, v] : Pairs)
        if (k == key) return v;
    return {};
}

std::vector<std::string> TSimSiteRequest::Keys() const {
    std::vector<std::string> out;
    for (const auto& p : Pairs) out.push_back(p.first);
    return out;
}

TSimVotingSite::TSimVotingSite(std::string cardCredentials) : card_(std::move(cardCredentials)) {}

TSimVotingSite::~TSimVotingSite() { Wipe(card_); }

std::vector<TSimSiteRequest> TSimVotingSite::Journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

std::string TSimVotingSite::NextUh() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "UH%.4d", ++counter_);
    uh_ = buf;
    return uh_;
}

bool TSimVotingSite::CardAccepted(const std::string& uu) const {
    if (!card_.empty()) return uu == card_;
    if (uu.size() != 24 || !AllDigits(uu)) return false;
    return IsValidDate(std::stoi(uu.substr(12, 4)), std::stoi(uu.substr(16, 2)), std::stoi(uu.substr(18, 2)));
}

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

std::vector<std::pair<std::string, std::string>> TSimVotingSite::SessionFields(bool withG, bool withFino) {
    std::vector<std::pair<std::string, std::string>> f = {{"uh", NextUh()}, {"inetid", Inetid}};
    if (withG) f.emplace_back("g", "732");
    f.insert(f.end(), {{"u", "SIMU0001"}, {"mli", "M01"}, {"uk", "K01"}, {"uu", uu_}, {"uzj", "z/1+2"}});
    if (withFino) f.emplace_back("fino", "F01");
    return f;
}

TSimSiteAnswer TSimVotingSite::Answer(const TWebRequest& request) {
    std::lock_guard lock(mutex_);
    TSimSiteRequest seen{request.Method, ScriptOf(request.Url), ParseForm(request.Body)};
    std::string uu = seen.Value("uu");
    for (auto& [k, v] : seen.Pairs)
        if (k == "uu") {
            Wipe(v);
            v = "*";
        }
    journal_.push_back(seen);

    TSimSiteAnswer answer;
    if (auto t = Timing.find(seen.Script); t != Timing.end()) {
        answer.Stall = t->second.Stall;
        answer.DelayMs = t->second.DelayMs;
    }
    const std::string g = seen.Value("g");
    const bool inSession = !session_.empty() && CookieValue(request, SessionCookie) == session_ &&
                           seen.Value("uh") == uh_ && seen.Value("uu") == "*" && uu == uu_;
    const std::string lost = "<p>お客様の操作が一定時間なかったため、接続が切れました。</p>";

    if (seen.Script.empty() || request.Method == "GET") {
        const std::string login = LoginMarker ? "<p><a href=\"#\">ログイン</a></p>" : "<p>ただいまメンテナンス中です</p>";
        answer.Response = Page("UMACA投票", Fields("FORM0", {{"uh", NextUh()}}) + login);
    } else if (seen.Script == "pw_732_i.cgi" && g == "780") {
        if (seen.Value("uh") != uh_ || !CardAccepted(uu) || seen.Value("ulf") != "0") {
            answer.Response = Page("UMACA投票", "<p>認証できませんでした。カード番号等をご確認ください。</p>");
        } else {
            char buf[32];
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
            answer.Response.Headers.emplace_back("Set-Cookie", std::string(SessionCookie) + "=" + session_ + "; Path=/");
        }
    } else if (seen.Script == "pw_732_i.cgi" && g == "733" && inSession && seen.Value("fino") == "F01") {
        const std::string marker = MenuMarker ? "<p>購入限度額 100,000円</p>" : "<p>メニュー</p>";
        answer.Response = Page("メニュー", marker + Fields("FORM0", SessionFields(true, false)));
    } else if (seen.Script == "pw_740_i.cgi" && g == "732" && inSession) {
        const std::string marker = ListMarker ? "<h2>投票一覧</h2>" : "<h2>投票</h2>";
        answer.Response = Page("投票一覧", marker + Fields("s", SessionFields(false, false)));
    } else {
        answer.Response = Page("UMACA投票", lost);
    }
    Wipe(uu);
    return answer;
}

void TSimVotingSite::Attach(TInProcessWebTransport& transport) {
    transport.Site = [this](const TWebRequest& request) -> std::optional<TWebResponse> {
        TSimSiteAnswer a = Answer(request);
        if (a.Stall) return std::nullopt;
        return a.Response;
    };
}
