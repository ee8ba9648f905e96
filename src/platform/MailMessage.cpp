/*
 * Turns the parts of a mail into header lines and an encoded body, and takes recipient text apart
 * into addresses. BuildMailMessage checks the header values it is given before it writes a line,
 * so a refused value leaves no half-built text. Display names and the subject go through
 * EncodeMailHeaderWords, which grows each word character by character and measures the encoded
 * result. No state is kept between calls: the length already used on a line is passed along as an
 * argument.
 */
#include "platform/MailMessage.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "platform/Clock.h"
#include "platform/Cp932.h"

namespace {

constexpr std::string_view kWordStart = "=?ISO-2022-JP?B?";
constexpr std::string_view kWordEnd = "?=";
// One less than kMaxLine, because a continuation line starts with a blank that counts towards its
// length.
constexpr size_t kMaxWord = 75;
constexpr size_t kMaxLine = 76;

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Byte length of the character at pos. A half-width kana keeps its voicing
// mark, since the conversion joins the two into one full-width character.
size_t UnitLength(std::string_view s, size_t pos) {
    const auto c = static_cast<unsigned char>(s[pos]);
    // A lead byte at the very end of the text counts as one byte, so callers never step past the
    // end.
    if (IsCp932LeadByte(c)) return pos + 1 < s.size() ? 2 : 1;
    if (c >= 0xA1 && c <= 0xDF && pos + 1 < s.size()) {
        const auto next = static_cast<unsigned char>(s[pos + 1]);
        if (next == 0xDE || next == 0xDF) return 2;
    }
    return 1;
}

// SIZE_MAX keeps the base64 on one line; a CRLF inside an encoded word would break the header.
std::string Word(std::string_view cp932) {
    return std::string(kWordStart) + MailBase64(Cp932ToIso2022Jp(cp932), SIZE_MAX) + std::string(kWordEnd);
}

void CheckHeader(std::string_view text, const char* what) {
    if (!IsMailHeaderSafe(text))
        throw EMailHeaderError(std::string(what) + "に制御文字が含まれています : " + EscapeControlBytes(text));
}

// "name <addr>" with a non-ASCII name as encoded words; used is the length
// of the line so far.
std::string AddressHeaderItem(const std::string& item, size_t used) {
    const size_t lt = item.find('<');
    // An all-ASCII item needs no encoding and goes out as given. Otherwise only the name before
    // "<" is encoded, since the address must stay readable to mail programs.
    if (lt == std::string::npos || IsAscii(item)) return item;
    std::string name = Trim(std::string_view(item).substr(0, lt));
    std::string rest = item.substr(lt);
    if (name.empty()) return rest;
    return EncodeMailHeaderWords(name, used) + " " + rest;
}

std::string AddressHeader(const std::string& label, const std::vector<std::string>& items) {
    std::string out = label;
    size_t lineStart = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string sep = i == 0 ? " " : ", ";
        // The test uses the unencoded length of the item. An encoded name may come out longer, but
        // EncodeMailHeaderWords then folds it by itself.
        if (i > 0 && out.size() - lineStart + sep.size() + items[i].size() > kMaxLine) {
            out += ",\r\n";
            lineStart = out.size();
            out += ' ';
        } else {
            out += sep;
        }
        out += AddressHeaderItem(items[i], out.size() - lineStart);
        // Encoding may have added line breaks inside the item. lineStart moves behind the last
        // one, so that the next item is measured from the real start of its line.
        const size_t lastBreak = out.rfind("\r\n");
        if (lastBreak != std::string::npos && lastBreak + 2 > lineStart) lineStart = lastBreak + 2;
    }
    return out;
}

std::string MakeMessageId(const TMailMessage& m) {
    std::random_device rd;
    // Two 32-bit draws form 64 random bits, printed as 16 hex digits; with the closing NUL they
    // fill hex exactly. They keep ids apart for mails of the same second.
    const uint64_t r = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(r));
    std::string address = MailAddressOf(m.From);
    const size_t at = address.rfind('@');
    std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
    if (domain.empty() || !IsAscii(domain)) domain = "localhost";
    return "<" + FormatDateTime("yyyymmddhhnnss", m.Date) + "." + hex + "@" + domain + ">";
}

}  // namespace

bool IsMailHeaderSafe(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;  // CP932 trail bytes are never below 0x40
    }
    return true;
}

bool IsPlainMailAddress(std::string_view address) {
    if (address.empty() || address.size() > MaxMailAddressLength) return false;
    for (char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        // No byte beyond ASCII either: the envelope carries no CP932.
        if (c <= 0x20 || c >= 0x7F || c == '<' || c == '>') return false;
    }
    return true;
}

std::string MailEnvelopeAddress(std::string_view item) {
    const std::string t = Trim(item);
    std::string address = t;
    const size_t lt = t.rfind('<');
    if (lt != std::string::npos) {
        // Text after ">" makes the item invalid here, while MailAddressOf ignores it. The check
        // also ensures that the length below cannot wrap: "A <b@c>" has lt = 2 and size 7, giving
        // 3 characters.
        if (t.back() != '>') return {};
        address = t.substr(lt + 1, t.size() - lt - 2);
    }
    // The whole item is checked for control bytes, so one in the display name rejects the address
    // as well.
    return IsPlainMailAddress(address) && IsMailHeaderSafe(t) ? address : std::string();
}

std::string MailBase64(std::string_view bytes, size_t lineLength) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string flat;
    flat.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        // Up to three bytes fill 24 bits from the top, and missing ones stay zero. The single byte
        // "A" (0x41) gives 0x410000, whose first two 6-bit groups are both 16, so the result is
        // "QQ==".
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (n > 1) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2) v |= static_cast<unsigned char>(bytes[i + 2]);
        flat += table[(v >> 18) & 63];
        flat += table[(v >> 12) & 63];
        flat += n > 1 ? table[(v >> 6) & 63] : '=';
        flat += n > 2 ? table[v & 63] : '=';
    }
    // A lineLength of 0 also means no line breaks, and it must not reach the division below.
    if (lineLength == 0 || flat.size() <= lineLength) return flat;
    std::string out;
    out.reserve(flat.size() + flat.size() / lineLength * 2);
    for (size_t i = 0; i < flat.size(); i += lineLength) {
        if (i > 0) out += "\r\n";
        out.append(flat, i, lineLength);
    }
    return out;
}

std::string EncodeMailHeaderWords(std::string_view cp932, size_t firstLineUsed) {
    std::string out;
    std::string_view rest = cp932;
    bool first = true;
    while (!rest.empty()) {
        // The first word gets only what is left of its line. After "Subject: " that is 67
        // characters: 18 go to the word's frame and 48 to base64, which holds 36 bytes, or 15
        // two-byte characters between two 3-byte escape sequences.
        const size_t limit = first ? std::min(kMaxWord, kMaxLine > firstLineUsed ? kMaxLine - firstLineUsed : 0)
                                   : kMaxWord;
        // The longest run of whole characters whose word fits; at least one.
        size_t take = UnitLength(rest, 0);
        // The first character is taken without a length test, so the loop always advances, even
        // when firstLineUsed leaves no room.
        std::string word = Word(rest.substr(0, take));
        while (take < rest.size()) {
            const size_t next = take + UnitLength(rest, take);
            std::string longer = Word(rest.substr(0, next));
            if (longer.size() > limit) break;
            take = next;
            word = std::move(longer);
        }
        if (!first) out += "\r\n ";
        out += word;
        rest.remove_prefix(take);
        first = false;
    }
    return out;
}

std::string MailDateText(TDateTime local) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const TDateParts p = DecodeDateTime(local);
    // The program's times are Japan time, whatever the machine's zone.
    const int64_t asIfUtc = std::llround((local.Value - 25569.0) * 86400.0);
    // The offset is looked up twice: the first result turns the local time into a real UTC
    // instant, and the second is the offset valid at that instant. An offset of 32400 seconds
    // becomes 540 minutes and prints as +0900.
    const long offset = JapanUtcOffsetSeconds(asIfUtc - JapanUtcOffsetSeconds(asIfUtc));
    const char sign = offset < 0 ? '-' : '+';
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char buf[64];
    // DayOfWeek and Month count from 1, the tables from 0. The English names are fixed here
    // because mail dates must not follow the locale.
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[DayOfWeek(local) - 1], p.Day,
                  months[p.Month - 1], p.Year, p.Hour, p.Minute, p.Second, sign, minutes / 60, minutes % 60);
    return buf;
}

std::vector<std::string> SplitMailAddressList(std::string_view list) {
    std::vector<std::string> out;
    size_t start = 0;
    // The loop runs one step past the text so that its end closes the last item like a separator.
    // "a@x; ,b@y" gives two items.
    for (size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != ',' && list[i] != ';') continue;
        std::string item = Trim(list.substr(start, i - start));
        // Blanks and tabs at the ends are already trimmed, so only a tab within the item is
        // refused. A lone CR is not trimmed and raises the error instead of passing as an empty
        // item.
        CheckHeader(item, "メールアドレス");
        if (!item.empty()) out.push_back(std::move(item));
        start = i + 1;
    }
    return out;
}

std::string MailAddressOf(std::string_view item) {
    const size_t lt = item.rfind('<');
    if (lt != std::string_view::npos) {
        // Without a closing ">" the rest of the item is taken as the address.
        const size_t gt = item.find('>', lt);
        return Trim(item.substr(lt + 1, gt == std::string_view::npos ? std::string_view::npos : gt - lt - 1));
    }
    return Trim(item);
}

std::string BuildMailMessage(const TMailMessage& m) {
    CheckHeader(m.From, "送信者メールアドレス");
    for (const std::string& to : m.To) CheckHeader(to, "送信先メールアドレス");
    CheckHeader(m.Subject, "件名");
    if (MailAddressOf(m.From).empty()) throw EMailHeaderError("送信者メールアドレスがありません");
    if (m.To.empty()) throw EMailHeaderError("送信先メールアドレスがありません");
    const std::string id = m.MessageId.empty() ? MakeMessageId(m) : m.MessageId;
    CheckHeader(id, "Message-ID");

    std::string out;
    out += AddressHeader("From:", {Trim(m.From)}) + "\r\n";
    out += AddressHeader("To:", m.To) + "\r\n";
    // The 9 is the length of "Subject: " and must change with that label. ASCII subjects are
    // encoded too.
    out += "Subject: " + (m.Subject.empty() ? std::string() : EncodeMailHeaderWords(m.Subject, 9)) + "\r\n";
    out += "Date: " + MailDateText(m.Date) + "\r\n";
    out += "Message-ID: " + id + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=ISO-2022-JP\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "\r\n";
    const std::string body = MailBase64(m.Body);
    // MailBase64 puts no CRLF after its last line, so it is added here. With an empty body the
    // message ends at the blank line after the headers.
    if (!body.empty()) out += body + "\r\n";
    return out;
}
