/*
 * Takes a raw mail message apart so that its text can be compared in CP932. A header passes
 * through MailHeaderValue, which cuts and unfolds it, and then DecodeMailWords, which sends each
 * encoded word through MailBase64Decode and Iso2022JpToCp932. MailBodyCp932 applies the same two
 * conversions to the text after the first blank line. No state is shared, and a failed step gives
 * a bracketed text such as "(none)".
 */
#include "MailTestSupport.h"

#include <iconv.h>

std::string MailBase64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = value(c);
        // Line breaks and "=" padding have no value and are skipped. Fewer than eight bits left at
        // the end are dropped: "TWE=" gives 18 bits, so two bytes, "Ma".
        if (v < 0) continue;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

std::string Iso2022JpToCp932(const std::string& jis) {
    iconv_t cd = iconv_open("CP932", "ISO-2022-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(iconv failed)";
    // iconv moves non-const pointers, hence the copy of the input. The output starts oversized and
    // is cut to the bytes written.
    std::string in = jis, out(jis.size() * 2 + 16, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return "(iconv failed)";
    out.resize(out.size() - dstLeft);
    return out;
}

std::string MailHeaderValue(const std::string& message, const std::string& name) {
    const std::string head = message.substr(0, message.find("\r\n\r\n"));
    size_t pos = 0;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        // The colon belongs to the comparison, so "To" does not match "Topic:". Letter case
        // counts.
        if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
        std::string value = line.substr(name.size() + 1);
        // A line starting with a blank continues the header. Only the line break goes, the blank
        // stays.
        while (pos < head.size() && (head[pos] == ' ' || head[pos] == '\t')) {
            end = head.find("\r\n", pos);
            if (end == std::string::npos) end = head.size();
            value += head.substr(pos, end - pos);
            pos = end + 2;
        }
        const size_t b = value.find_first_not_of(" \t");
        return b == std::string::npos ? std::string() : value.substr(b);
    }
    return "(none)";
}

std::string DecodeMailWords(const std::string& value) {
    const std::string start = "=?ISO-2022-JP?B?";
    std::string out;
    size_t pos = 0;
    bool lastWasWord = false;
    while (pos < value.size()) {
        const size_t at = value.find(start, pos);
        std::string between = value.substr(pos, at == std::string::npos ? std::string::npos : at - pos);
        // Blanks are dropped only when another encoded word follows; after the last word they are
        // kept.
        if (!(lastWasWord && at != std::string::npos && between.find_first_not_of(" \t\r\n") == std::string::npos))
            out += between;
        if (at == std::string::npos) break;
        const size_t end = value.find("?=", at + start.size());
        if (end == std::string::npos) return out + "(open word)";
        out += Iso2022JpToCp932(MailBase64Decode(value.substr(at + start.size(), end - at - start.size())));
        pos = end + 2;
        lastWasWord = true;
    }
    return out;
}

std::string MailBodyCp932(const std::string& message) {
    const size_t at = message.find("\r\n\r\n");
    if (at == std::string::npos) return "(no body)";
    return Iso2022JpToCp932(MailBase64Decode(message.substr(at + 4)));
}
