#include "app/JisCode.h"

#include <array>
#include <cstdint>

#include "platform/Cp932.h"

namespace {

// Full-width codes of the half-width ASCII bytes 0x20-0x7E.
constexpr uint16_t kAsciiToFull[95] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  // blank ! " # $ % & '
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,  // ( ) * + , - . /
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,  // 0-7
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,  // 8 9 : ; < = > ?
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,  // @ A-G
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,  // H-O
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,  // P-W
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,  // X Y Z [ \ ] ^ _
    0x8165, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,  // ` a-g
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,  // h-o
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,  // p-w
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8150,          // x y z { | } ~
};

// Full-width codes of the half-width katakana bytes 0xA1-0xDF (JIS X 0201 to
// JIS X 0208, small forms to small forms).
constexpr uint16_t kKanaToFull[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340,          // ｡ ｢ ｣ ､ ･ ｦ ｧ
    0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362,  // ｨ ｩ ｪ ｫ ｬ ｭ ｮ ｯ
    0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C,  // ｰ ｱ ｲ ｳ ｴ ｵ ｶ ｷ
    0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C,  // ｸ ｹ ｺ ｻ ｼ ｽ ｾ ｿ
    0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B,  // ﾀ ﾁ ﾂ ﾃ ﾄ ﾅ ﾆ ﾇ
    0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D,  // ﾈ ﾉ ﾊ ﾋ ﾌ ﾍ ﾎ ﾏ
    0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,  // ﾐ ﾑ ﾒ ﾓ ﾔ ﾕ ﾖ ﾗ
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,  // ﾘ ﾙ ﾚ ﾛ ﾜ ﾝ ﾞ ﾟ
};

constexpr unsigned char kDakuten = 0xDE;
constexpr unsigned char kHandakuten = 0xDF;
constexpr uint16_t kVu = 0x8394;  // ヴ

bool WantsAscii(int kind) { return kind != 2; }
bool WantsKana(int kind) { return kind != 1; }

bool IsTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

bool IsDoubleAt(const std::string& s, size_t i) {
    return i + 1 < s.size() && IsCp932LeadByte(static_cast<unsigned char>(s[i])) &&
           IsTrail(static_cast<unsigned char>(s[i + 1]));
}

bool TakesDakuten(unsigned char c) { return (c >= 0xB6 && c <= 0xC4) || (c >= 0xCA && c <= 0xCE); }
bool TakesHandakuten(unsigned char c) { return c >= 0xCA && c <= 0xCE; }

void AppendCode(std::string& out, uint16_t code) {
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

// Half-width form of a full-width code: up to two bytes, 0 where none.
struct THalf {
    unsigned char First = 0, Second = 0;
};

struct TReverseTables {
    // Indexed by trail byte - 0x40, separately for leads 0x81, 0x82, 0x83.
    std::array<std::array<THalf, 0xC0>, 3> Ascii{};
    std::array<std::array<THalf, 0xC0>, 3> Kana{};

    static void Put(std::array<std::array<THalf, 0xC0>, 3>& t, uint16_t code, THalf h) {
        t[(code >> 8) - 0x81][(code & 0xFF) - 0x40] = h;
    }

    TReverseTables() {
        for (int b = 0x20; b <= 0x7E; ++b)
            Put(Ascii, kAsciiToFull[b - 0x20], {static_cast<unsigned char>(b), 0});
        for (int b = 0xA1; b <= 0xDF; ++b) {
            auto c = static_cast<unsigned char>(b);
            uint16_t full = kKanaToFull[b - 0xA1];
            Put(Kana, full, {c, 0});
            if (TakesDakuten(c)) Put(Kana, static_cast<uint16_t>(full + 1), {c, kDakuten});
            if (TakesHandakuten(c)) Put(Kana, static_cast<uint16_t>(full + 2), {c, kHandakuten});
        }
        Put(Kana, kVu, {0xB3, kDakuten});
    }

    const THalf* Find(const std::array<std::array<THalf, 0xC0>, 3>& t, unsigned char lead,
                      unsigned char trail) const {
        if (lead < 0x81 || lead > 0x83) return nullptr;
        const THalf& h = t[lead - 0x81][trail - 0x40];
        return h.First ? &h : nullptr;
    }
};

const TReverseTables& Reverse() {
    static const TReverseTables tables;
    return tables;
}

}  // namespace

std::string ToZenkaku(const std::string& s, int kind) {
    std::string out;
    out.reserve(s.size() * 2);
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (IsDoubleAt(s, i)) {
            out.append(s, i, 2);
            i += 2;
        } else if (c >= 0x20 && c <= 0x7E && WantsAscii(kind)) {
            AppendCode(out, kAsciiToFull[c - 0x20]);
            ++i;
        } else if (c >= 0xA1 && c <= 0xDF && WantsKana(kind)) {
            uint16_t full = kKanaToFull[c - 0xA1];
            auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
            if (next == kDakuten && TakesDakuten(c)) {
                AppendCode(out, static_cast<uint16_t>(full + 1));
                i += 2;
            } else if (next == kHandakuten && TakesHandakuten(c)) {
                AppendCode(out, static_cast<uint16_t>(full + 2));
                i += 2;
            } else {
                AppendCode(out, full);
                ++i;
            }
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::string ToHankaku(const std::string& s, int kind) {
    const TReverseTables& rev = Reverse();
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (!IsDoubleAt(s, i)) {
            out += s[i++];
            continue;
        }
        auto lead = static_cast<unsigned char>(s[i]);
        auto trail = static_cast<unsigned char>(s[i + 1]);
        const THalf* h = nullptr;
        if (WantsAscii(kind)) h = rev.Find(rev.Ascii, lead, trail);
        if (!h && WantsKana(kind)) h = rev.Find(rev.Kana, lead, trail);
        if (h) {
            out += static_cast<char>(h->First);
            if (h->Second) out += static_cast<char>(h->Second);
        } else {
            out.append(s, i, 2);
        }
        i += 2;
    }
    return out;
}
