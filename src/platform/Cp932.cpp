#include "platform/Cp932.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <stdexcept>

namespace {

constexpr char32_t kEscapeBase = 0xF700;  // U+F780..U+F7FF carry undecodable bytes

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : h_(iconv_open(to, from)) {
        if (h_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~IconvHandle() { iconv_close(h_); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    iconv_t get() {
        iconv(h_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        return h_;
    }

private:
    iconv_t h_;
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Runs iconv over `in`, calling onBad(pos) for every position it cannot take;
// onBad appends its replacement to `out` and returns how many input bytes it used.
template <typename OnBad>
std::string Convert(iconv_t cd, std::string_view in, OnBad onBad) {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 16);
    char buf[4096];
    size_t pos = 0;
    while (pos < in.size()) {
        char* src = const_cast<char*>(in.data() + pos);
        size_t srcLeft = in.size() - pos;
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        int err = errno;
        out.append(buf, static_cast<size_t>(dst - buf));
        pos = in.size() - srcLeft;
        if (r == static_cast<size_t>(-1) && err != E2BIG) {
            // Back to the initial shift state (emitting its escape) before the replacement.
            dst = buf;
            dstLeft = sizeof buf;
            iconv(cd, nullptr, nullptr, &dst, &dstLeft);
            out.append(buf, static_cast<size_t>(dst - buf));
            pos += onBad(out, pos);
        }
    }
    // flush any shift sequence
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    return out;
}

// Length of the UTF-8 sequence at pos and its code point; invalid gives (1, 0xFFFFFFFF).
std::pair<size_t, char32_t> DecodeUtf8At(std::string_view s, size_t pos) {
    unsigned char b = static_cast<unsigned char>(s[pos]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || pos + len > s.size()) return {1, 0xFFFFFFFF};
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t i = 1; i < len; ++i) {
        unsigned char t = static_cast<unsigned char>(s[pos + i]);
        if ((t >> 6) != 2) return {1, 0xFFFFFFFF};
        c = (c << 6) | (t & 0x3F);
    }
    return {len, c};
}

// Mail text in JIS X 0208: the characters that CP932 decodes to code points
// of its own (～ － ∥ ￠ ￡ ￢) take the JIS ones, and half-width katakana,
// which ISO-2022-JP cannot carry, become full-width (a letter and its voicing
// mark as one letter) instead of question marks.
constexpr char16_t kHalfKanaToFull[63] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
    u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
    u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜',
};

char32_t JisForm(char32_t c) {
    switch (c) {
        case 0xFF5E: return 0x301C;
        case 0xFF0D: return 0x2212;
        case 0x2225: return 0x2016;
        case 0xFFE0: return 0x00A2;
        case 0xFFE1: return 0x00A3;
        case 0xFFE2: return 0x00AC;
        default: return c;
    }
}

std::string ToJisX0208Forms(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        auto [len, c] = DecodeUtf8At(utf8, pos);
        if (c >= 0xFF61 && c <= 0xFF9F) {
            char32_t full = kHalfKanaToFull[c - 0xFF61];
            char32_t next = pos + len < utf8.size() ? DecodeUtf8At(utf8, pos + len).second : 0;
            bool voiced = next == 0xFF9E && ((c >= 0xFF76 && c <= 0xFF84) || (c >= 0xFF8A && c <= 0xFF8E));
            bool semiVoiced = next == 0xFF9F && c >= 0xFF8A && c <= 0xFF8E;
            if (c == 0xFF73 && next == 0xFF9E) {
                AppendUtf8(out, U'ヴ');
                len += 3;
            } else if (voiced || semiVoiced) {
                AppendUtf8(out, full + (voiced ? 1 : 2));
                len += 3;
            } else {
                AppendUtf8(out, full);
            }
        } else if (char32_t jis = JisForm(c); jis != c) {
            AppendUtf8(out, jis);
        } else {
            out.append(utf8, pos, len);
        }
        pos += len;
    }
    return out;
}

// Both encodings take 7-bit text as it is, and most of what the imports and
// the database layer convert is digits and codes: no conversion call for it.
bool IsAscii(std::string_view s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

}  // namespace

// iconv's answer for every byte and every pair that starts with a lead byte,
// asked once: decoding then costs a look-up per character instead of a
// conversion call per text, and gives what iconv gives.
class TCp932Decoder {
public:
    TCp932Decoder() : pairs_(std::make_unique<TEntry[]>(0x10000)) {
        IconvHandle cd("UTF-8", "CP932");
        for (int b = 0; b < 0x100; ++b) {
            std::string escape;
            AppendUtf8(escape, kEscapeBase + static_cast<char32_t>(b));
            escape_[b].Len = static_cast<uint8_t>(escape.size());
            escape.copy(escape_[b].Utf8, escape.size());
            char in[1] = {static_cast<char>(b)};
            lead_[b] = Ask(cd, in, 1, single_[b]) == EINVAL;
            if (!lead_[b]) continue;
            for (int t = 0; t < 0x100; ++t) {
                char pair[2] = {static_cast<char>(b), static_cast<char>(t)};
                Ask(cd, pair, 2, pairs_[(b << 8) | t]);
            }
        }
    }

    std::string Decode(std::string_view in) const {
        // No byte becomes more than three (see Ask), and the copies below
        // write four: the text is written in place.
        std::string out(in.size() * 3 + 4, '\0');
        char* dst = out.data();
        size_t pos = 0;
        while (pos < in.size()) {
            const unsigned char b = static_cast<unsigned char>(in[pos]);
            const TEntry* e = &single_[b];
            size_t used = 1;
            if (lead_[b]) {
                e = pos + 1 < in.size() ? &pairs_[(b << 8) | static_cast<unsigned char>(in[pos + 1])] : nullptr;
                used = 2;
            }
            if (!e || !e->Len) {
                // The byte alone is escaped; what follows it starts afresh.
                e = &escape_[b];
                used = 1;
            }
            std::memcpy(dst, e->Utf8, 4);  // what is past Len is overwritten or cut
            dst += e->Len;
            pos += used;
        }
        out.resize(static_cast<size_t>(dst - out.data()));
        return out;
    }

private:
    struct TEntry {
        uint8_t Len = 0;  // 0: no character
        char Utf8[7] = {};
    };

    // The one character `in` decodes to, whole; otherwise the error iconv gave.
    static int Ask(IconvHandle& cd, char* in, size_t size, TEntry& entry) {
        char* src = in;
        size_t srcLeft = size;
        char* dst = entry.Utf8;
        size_t dstLeft = sizeof entry.Utf8;
        const size_t r = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
        const int err = r == static_cast<size_t>(-1) ? errno : 0;
        // CP932 holds only characters of three UTF-8 bytes or fewer.
        if (err == 0 && srcLeft == 0 && dst - entry.Utf8 <= 3) entry.Len = static_cast<uint8_t>(dst - entry.Utf8);
        return err;
    }

    TEntry single_[0x100];
    TEntry escape_[0x100];  // each byte as the character that carries it back
    bool lead_[0x100] = {};
    std::unique_ptr<TEntry[]> pairs_;
};

std::string Cp932ToUtf8(std::string_view cp932) {
    if (IsAscii(cp932)) return std::string(cp932);
    static const TCp932Decoder decoder;
    return decoder.Decode(cp932);
}

std::string Utf8ToCp932(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local IconvHandle cd("CP932", "UTF-8");
    return Convert(cd.get(), utf8, [&](std::string& out, size_t pos) -> size_t {
        auto [len, c] = DecodeUtf8At(utf8, pos);
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF)
            out += static_cast<char>(c - kEscapeBase);
        else
            out += '?';
        return len;
    });
}

std::string WebBytesToUtf8(std::string_view bytes, const char* encoding) {
    IconvHandle cd("UTF-8", encoding);
    return Convert(cd.get(), bytes, [&](std::string& out, size_t) -> size_t {
        AppendUtf8(out, 0xFFFD);
        return 1;
    });
}

std::string Cp932ToIso2022Jp(std::string_view cp932) {
    thread_local IconvHandle cd("ISO-2022-JP", "UTF-8");
    std::string utf8 = ToJisX0208Forms(Cp932ToUtf8(cp932));
    return Convert(cd.get(), utf8, [&](std::string& out, size_t pos) -> size_t {
        out += '?';
        return DecodeUtf8At(utf8, pos).first;
    });
}

std::string EscapeControlBytes(std::string_view text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;  // a CP932 trail byte is never below 0x40
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

size_t Cp932PrefixLength(std::string_view text, size_t maxBytes, size_t maxChars) {
    size_t pos = 0;
    for (size_t chars = 0; pos < text.size() && chars < maxChars; ++chars) {
        const size_t len = IsCp932LeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
        if (pos + len > maxBytes) break;
        pos += len;
    }
    return pos;
}
