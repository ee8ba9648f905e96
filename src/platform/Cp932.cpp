#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>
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

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    thread_local IconvHandle cd("UTF-8", "CP932");
    return Convert(cd.get(), cp932, [&](std::string& out, size_t pos) -> size_t {
        AppendUtf8(out, kEscapeBase + static_cast<unsigned char>(cp932[pos]));
        return 1;
    });
}

std::string Utf8ToCp932(std::string_view utf8) {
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

std::string Cp932ToIso2022Jp(std::string_view cp932) {
    thread_local IconvHandle cd("ISO-2022-JP", "UTF-8");
    std::string utf8 = Cp932ToUtf8(cp932);
    return Convert(cd.get(), utf8, [&](std::string& out, size_t pos) -> size_t {
        out += '?';
        return DecodeUtf8At(utf8, pos).first;
    });
}
