#pragma once
// The small HTTP client of the address file and the service requests, the
// answer convention of the index services ("RETURN=" and one digit), and the
// data-server base address that every download address starts with.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Http.h"

// Told the line " サーバからのデータ読込に失敗しました" when a read fails. The
// index-download windows set it while they are open (and clear it when they
// close) so the line lands in their log; nothing is told while it is empty.
extern std::function<void(const std::string&)> gHttpExReadFailureLog;

class THttpEx {
public:
    THttpEx();
    THttpEx(const THttpEx&) = delete;
    THttpEx& operator=(const THttpEx&) = delete;

    std::string Header;      // extra request header lines (CR LF between them); usually empty
    std::string URL;         // address to fetch
    std::string URL1, URL2;  // spare addresses
    std::string ResponseText;    // body of the last successful answer, byte for byte
    std::string ResponseStream;  // body as received by the last transfer
    int Status = 0;              // HTTP status of the last transfer; 0 when no answer arrived

    // Fetches URL: 0 with the body in ResponseText, or -900 with ResponseText
    // empty (no answer, a status of 400 or above, an empty body, any error).
    int32_t Get();
    // The transfer into ResponseStream: true when an answer below 400 with a
    // non-empty body arrived. A failed read (no answer, or an error status)
    // tells gHttpExReadFailureLog.
    bool ReadUrl();

private:
    THttpClient client_;
};

// The refusal of an index service: -(9000 + d) for a text holding "RETURN="
// followed by the digit d (a non-digit or nothing counts as 9); 0 when the
// text holds no "RETURN=".
int32_t ServiceReturnCode(std::string_view text);

// Base address of the data server (every relative download path is appended
// to it) and the extension of its data files; set by GetDataServerUrl.
extern std::string gDataServerUrl;
extern std::string gDataFileExt;

// The base address used when the address file gives none: the setting
// DataServerDefaultUrl, or when that is empty file://<AppDir>/Data/Server/.
std::string DefaultDataServerUrl();
// Address of the address file URL.txt: the setting DataServerAddressFileUrl,
// or when that is empty file://<AppDir>/Data/Server/URL.txt.
std::string DataServerAddressFileUrl();
// A line fit to become the base address: http:// or https://
// (any case) followed by at least one character, no blank or control
// character anywhere.
bool IsDataServerAddress(const std::string& line);

// Sets gDataServerUrl and gDataFileExt (".TXT") at start-up: the first line
// of the address file when it arrived with a 2xx status and is an address,
// else the default. Reports nothing and never fails; needs gConfig.
void GetDataServerUrl();
