#pragma once
// The text of one mail as the report sender writes it: plain text in
// ISO-2022-JP, base64 in 76-column lines, every header that carries
// Japanese text as ISO-2022-JP "B" encoded words. Header values holding CR,
// LF or other control bytes are refused (EMailHeaderError), so no caller's
// text can add a header line.
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"

class EMailHeaderError : public Exception {
public:
    explicit EMailHeaderError(const std::string& m) : Exception(m) {}
};

struct TMailMessage {
    std::string From;             // "addr" or "name <addr>", CP932
    std::vector<std::string> To;  // each "addr" or "name <addr>", CP932
    std::string Subject;          // CP932
    std::string Body;             // already ISO-2022-JP
    TDateTime Date;               // Japan time, as the program clock gives it
    std::string MessageId{};      // "<...@...>"; empty: one is made
};

// Header lines and body, every line ended by CRLF.
std::string BuildMailMessage(const TMailMessage& message);

// CP932 text as ISO-2022-JP "B" encoded words of at most 75 characters, each
// holding whole characters and ending in ASCII, joined by CRLF and a blank.
// firstLineUsed: characters already on the first line ("Subject: " is 9);
// no line grows beyond 76 characters.
std::string EncodeMailHeaderWords(std::string_view cp932, size_t firstLineUsed = 0);

// Base64 in lines of at most lineLength characters joined by CRLF (no CRLF
// after the last line).
std::string MailBase64(std::string_view bytes, size_t lineLength = 76);

// "Sun, 02 Jun 2024 10:31:05 +0900": a Japan time with its offset from UTC.
std::string MailDateText(TDateTime local);

// A recipient list split at "," and ";", each item trimmed, empty items left
// out. Throws EMailHeaderError for an item holding a control byte.
std::vector<std::string> SplitMailAddressList(std::string_view list);

// The address of "name <addr>" (or the item itself, trimmed).
std::string MailAddressOf(std::string_view item);

// True when the text holds no control byte (CR, LF, TAB, NUL, DEL, ...).
bool IsMailHeaderSafe(std::string_view text);

// The longest address a mail path carries.
inline constexpr size_t MaxMailAddressLength = 254;

// A plain address: 1 to MaxMailAddressLength printable ASCII bytes, none
// of them a blank, "<" or ">".
bool IsPlainMailAddress(std::string_view address);

// The address of an item ("addr" or "name <addr>", nothing after the ">")
// when it is plain; empty otherwise.
std::string MailEnvelopeAddress(std::string_view item);
