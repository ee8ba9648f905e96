#include "index/UnitInetUtility.h"

#include "app/ClassConfig.h"
#include "platform/Files.h"

std::function<void(const std::string&)> gHttpExReadFailureLog;
std::string gDataServerUrl;
std::string gDataFileExt;

namespace {

const char* const kReadFailureLine = " サーバからのデータ読込に失敗しました";

std::vector<std::string> HeaderLines(const std::string& header) {
    std::vector<std::string> out;
    for (std::string& line : SplitLines(header))
        if (!line.empty()) out.push_back(std::move(line));
    return out;
}

void TellReadFailure() {
    if (!gHttpExReadFailureLog) return;
    try {
        gHttpExReadFailureLog(kReadFailureLine);
    } catch (...) {
        // A log that cannot take the line must not turn a failed read into a crash.
    }
}

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

THttpEx::THttpEx() : client_(THttpProfile::Service) {}

bool THttpEx::ReadUrl() {
    ResponseStream.clear();
    Status = 0;
    client_.Options.Headers = HeaderLines(Header);
    THttpResult r = client_.Get(URL);
    Status = r.Ok ? r.Status : 0;
    if (!r.Ok || r.Status >= 400) {
        // An error page is no data: nothing of it is kept.
        TellReadFailure();
        return false;
    }
    ResponseStream = std::move(r.Body);
    return !ResponseStream.empty();
}

int32_t THttpEx::Get() {
    ResponseStream.clear();
    try {
        if (ReadUrl()) {
            ResponseText = ResponseStream;
            return 0;
        }
    } catch (...) {
    }
    ResponseText.clear();
    return -900;
}

int32_t ServiceReturnCode(std::string_view text) {
    static constexpr std::string_view kKey = "RETURN=";
    size_t at = text.find(kKey);
    if (at == std::string_view::npos) return 0;
    size_t p = at + kKey.size();
    int d = p < text.size() && text[p] >= '0' && text[p] <= '9' ? text[p] - '0' : 9;
    return -(9000 + d);
}

std::string DefaultDataServerUrl() {
    if (!gConfig) return "";
    if (!gConfig->DataServerDefaultUrl.empty()) return gConfig->DataServerDefaultUrl;
    return FileUrl(gConfig->AppDir + "/Data/Server/");
}

std::string DataServerAddressFileUrl() {
    if (!gConfig) return "";
    if (!gConfig->DataServerAddressFileUrl.empty()) return gConfig->DataServerAddressFileUrl;
    return FileUrl(gConfig->AppDir + "/Data/Server/URL.txt");
}

bool IsDataServerAddress(const std::string& line) {
    for (char c : line)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    // Only the built-in default may be a local folder: a downloaded line
    // never turns later downloads to file://.
    for (std::string_view scheme : {"http://", "https://"})
        if (StartsWithNoCase(line, scheme) && line.size() > scheme.size()) return true;
    return false;
}

void GetDataServerUrl() {
    gDataServerUrl = DefaultDataServerUrl();
    gDataFileExt = ".TXT";
    try {
        const std::string address = DataServerAddressFileUrl();
        if (address.empty()) return;
        THttpEx http;
        http.URL = address;
        http.Header.clear();
        if (http.Get() != 0 || http.Status < 200 || http.Status > 299) return;
        std::vector<std::string> lines = SplitLines(http.ResponseText);
        // Only an address may become the base of every download; an error
        // page or stray text keeps the default.
        if (!lines.empty() && IsDataServerAddress(lines[0])) gDataServerUrl = lines[0];
    } catch (...) {
        // The program always goes on with the default.
    }
}
