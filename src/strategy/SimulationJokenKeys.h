#pragma once
// The key tables behind the back-test condition records: one entry per key
// (name, field, default when missing, value after Clear) drives loading,
// saving and clearing, so a record and its file cannot drift apart.
//
// Loading reads into a copy and replaces the record only when every key was
// read, so a failed load leaves the record as it was. A damaged file (see
// IsDamagedFile) is refused whole rather than read as defaults. Saving goes
// through TIniFile's atomic write: a failed save leaves the old file whole,
// and a save over a damaged file writes a clean one.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Numeric.h"
#include "strategy/ClassChushutsuJoken.h"

namespace SimulationJokenKeys {

// Field types of the records: texts as typed, signed 32-bit integers, small
// numbers 0-255, switches and four-decimal coefficients.
using Text = std::string;
using Int = int32_t;
using Byte = uint8_t;
using Switch = bool;
using Coef = Currency;

constexpr int ResultOk = 0;
constexpr int ResultNoFile = -902;
constexpr int ResultFailed = -999;

inline constexpr std::string_view Section = "SimulationJoken";

// What Clear does with a field: zero it, switch it on, or leave it alone.
enum class TOnClear { Zero, On, Keep };

template <typename Rec>
struct TKey {
    const char* Name;
    std::variant<Text Rec::*, Int Rec::*, Byte Rec::*, Switch Rec::*, Coef Rec::*> Field;
    const char* TextDefault = "";
    int64_t Default = 0;  // integer, small number, switch; coefficients always default to 0
    TOnClear OnClear = TOnClear::Zero;

    TKey(const char* name, Text Rec::*f, const char* def, TOnClear c) : Name(name), Field(f), TextDefault(def), OnClear(c) {}
    template <typename T>
    TKey(const char* name, T Rec::*f, int64_t def, TOnClear c) : Name(name), Field(f), Default(def), OnClear(c) {}
};

// True when the bytes are no condition file the program could have written:
// empty, binary, holding a line that is no setting, ending in the middle of
// a line (a file cut short; every line the program writes ends in CR LF), or
// without the section.
bool IsDamagedFile(std::string_view bytes);

// A small number: a decimal (or hex) value outside 0-255 makes the load fail,
// text that is no number at all takes the default.
inline bool ReadByte(const TIniFile& ini, const char* key, int64_t def, Byte& out) {
    std::string text = ini.ReadString(Section, key, "");
    int32_t v;
    if (TIniFile::TryStrToInt(text, v)) {
        if (v < 0 || v > 255) return false;
        out = static_cast<Byte>(v);
        return true;
    }
    // Too long for 32 bits but still a number: out of range as well.
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    if (!t.empty() && AllDigits(t)) return false;
    out = static_cast<Byte>(def);
    return true;
}

template <typename Rec>
void Clear(Rec& rec, const std::vector<TKey<Rec>>& keys, size_t from = 0) {
    for (size_t i = from; i < keys.size(); ++i) {
        const TKey<Rec>& k = keys[i];
        if (k.OnClear == TOnClear::Keep) continue;
        bool on = k.OnClear == TOnClear::On;
        std::visit(
            [&](auto field) {
                using T = std::remove_cvref_t<decltype(rec.*field)>;
                if constexpr (std::is_same_v<T, Text>) rec.*field = Text();
                else if constexpr (std::is_same_v<T, Coef>) rec.*field = Coef();
                else rec.*field = static_cast<T>(on ? 1 : 0);
            },
            k.Field);
    }
}

template <typename Rec>
int Load(const std::string& fileName, Rec& rec, const std::vector<TKey<Rec>>& keys) {
    if (!FileExists(fileName)) {
        std::error_code ec;
        return std::filesystem::exists(ToPath(fileName), ec) || ec ? ResultFailed : ResultNoFile;
    }
    try {
        std::string bytes;
        if (!ReadFileBytes(fileName, bytes) || IsDamagedFile(bytes)) return ResultFailed;
        TIniFile ini(fileName);
        Rec next = rec;  // fields outside the table (held in memory only) carry over
        for (const TKey<Rec>& k : keys) {
            bool ok = true;
            std::visit(
                [&](auto field) {
                    using T = std::remove_cvref_t<decltype(next.*field)>;
                    if constexpr (std::is_same_v<T, Text>) next.*field = ini.ReadString(Section, k.Name, k.TextDefault);
                    else if constexpr (std::is_same_v<T, Int>) next.*field = ini.ReadInteger(Section, k.Name, static_cast<Int>(k.Default));
                    else if constexpr (std::is_same_v<T, Byte>) ok = ReadByte(ini, k.Name, k.Default, next.*field);
                    else if constexpr (std::is_same_v<T, Switch>) next.*field = ini.ReadBool(Section, k.Name, k.Default != 0);
                    else next.*field = ini.ReadCurrency(Section, k.Name, Coef());
                },
                k.Field);
            if (!ok) return ResultFailed;
        }
        rec = std::move(next);
        return ResultOk;
    } catch (const std::exception&) {
        return ResultFailed;
    }
}

template <typename Rec>
int Save(const std::string& fileName, const Rec& rec, const std::vector<TKey<Rec>>& keys) {
    try {
        TIniFile ini(fileName);
        std::string bytes;
        // Other keys and sections are kept only from a sound file.
        if (FileExists(fileName) && ReadFileBytes(fileName, bytes) && IsDamagedFile(bytes)) ini.Clear();
        for (const TKey<Rec>& k : keys) {
            std::visit(
                [&](auto field) {
                    using T = std::remove_cvref_t<decltype(rec.*field)>;
                    if constexpr (std::is_same_v<T, Text>) ini.WriteString(Section, k.Name, rec.*field);
                    else if constexpr (std::is_same_v<T, Switch>) ini.WriteBool(Section, k.Name, rec.*field);
                    else if constexpr (std::is_same_v<T, Coef>) ini.WriteCurrency(Section, k.Name, rec.*field);
                    else ini.WriteInteger(Section, k.Name, static_cast<int32_t>(rec.*field));
                },
                k.Field);
        }
        ini.UpdateFile();
        return ResultOk;
    } catch (const std::exception&) {
        return ResultFailed;
    }
}

// The extraction frame of the WIN5 and triple-umatan records: no evaluation
// row, no 単平均的率 row and no range switch on the factor row.
template <typename Rec>
TChushutsuJokenValues ShortFrameToValues(const Rec& r) {
    TChushutsuJokenValues v;
    v.TekichuRitsu = {r.TekichuRitsu1, r.TekichuRitsu2, r.TekichuRitsuRange};
    v.HeikinTekichuRitsu.Lower = r.HeikinTekichuRitsuKeisu1;
    v.HeikinTekichuRitsu.Upper = r.HeikinTekichuRitsuKeisu2;
    v.Kitaichi = {r.Kitaichi1, r.Kitaichi2, r.KitaichiRange};
    v.Odds = {r.Odds1, r.Odds2, r.OddsRange};
    v.TekichuRitsuGokei = {r.TekichuRitsuGokei1, r.TekichuRitsuGokei2, r.TekichuRitsuGokeiRange};
    v.KitaichiGokei = {r.KitaichiGokei1, r.KitaichiGokei2, r.KitaichiGokeiRange};
    v.HeikinTekichuRitsuEnabled = r.HeikinTekichuRitsuEnabled;
    return v;
}

template <typename Rec>
void ShortFrameFromValues(const TChushutsuJokenValues& v, Rec& r) {
    auto put = [](const TJokenBounds& b, std::string& lower, std::string& upper, bool& range) {
        lower = b.Lower;
        upper = b.Upper;
        range = b.Range;
    };
    put(v.TekichuRitsu, r.TekichuRitsu1, r.TekichuRitsu2, r.TekichuRitsuRange);
    r.HeikinTekichuRitsuKeisu1 = v.HeikinTekichuRitsu.Lower;
    r.HeikinTekichuRitsuKeisu2 = v.HeikinTekichuRitsu.Upper;
    put(v.Kitaichi, r.Kitaichi1, r.Kitaichi2, r.KitaichiRange);
    put(v.Odds, r.Odds1, r.Odds2, r.OddsRange);
    put(v.TekichuRitsuGokei, r.TekichuRitsuGokei1, r.TekichuRitsuGokei2, r.TekichuRitsuGokeiRange);
    put(v.KitaichiGokei, r.KitaichiGokei1, r.KitaichiGokei2, r.KitaichiGokeiRange);
    r.HeikinTekichuRitsuEnabled = v.HeikinTekichuRitsuEnabled;
}

}  // namespace SimulationJokenKeys

// Declares a record field and builds a table entry from one field list.
#define QV_SIMJOKEN_FIELD(type, name, def, clear) SimulationJokenKeys::type name{};
// The fields the WIN5 and triple-umatan records share after their heads.
#define QV_SIMJOKEN_SHORT_TAIL(X)                                                                     \
    QV_SIMJOKEN_TRIPLE(X, TekichuRitsu) QV_SIMJOKEN_TRIPLE(X, Kitaichi) QV_SIMJOKEN_TRIPLE(X, Odds)   \
    QV_SIMJOKEN_TRIPLE(X, TekichuRitsuGokei) QV_SIMJOKEN_TRIPLE(X, KitaichiGokei)                     \
    X(Switch, HeikinTekichuRitsuEnabled, 0, Zero)                                                     \
    X(Text, HeikinTekichuRitsuKeisu1, "", Zero) X(Text, HeikinTekichuRitsuKeisu2, "", Zero)           \
    X(Byte, KingakuHaibunIndex, 0, Zero) X(Text, HaibunKingaku, "", Zero) X(Text, SisuKubun, "", Zero) \
    X(Byte, TekichuRitsuChoseiOptionIndex, 0, Zero)                                                   \
    X(Coef, TekichuRitsuGensanKeisu, 0, Zero) X(Coef, TekichuRitsuChoseiKeisu, 0, Zero)               \
    X(Int, TaishoBaTanRenFukuIndex, 0, Zero) X(Text, TaishoBaHeikinTekichuRitsuKeisu, "", Zero)       \
    X(Text, TaishoBaKitaichiFrom, "", Zero) X(Text, TaishoBaKitaichiTo, "", Zero)                     \
    X(Byte, ShukeiTanniIndex, 0, Zero) X(Switch, HoseiNyuryoku, 1, On)
#define QV_SIMJOKEN_DATES(X)                                                                          \
    X(Text, YY1, "", Zero) X(Text, MM1, "", Zero) X(Text, DD1, "", Zero)                              \
    X(Text, YY2, "", Zero) X(Text, MM2, "", Zero) X(Text, DD2, "", Zero)
#define QV_SIMJOKEN_TRIPLE(X, name) \
    X(Text, name##1, "", Zero) X(Text, name##2, "", Zero) X(Switch, name##Range, 0, Zero)
