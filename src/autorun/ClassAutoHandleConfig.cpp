#include "autorun/ClassAutoHandleConfig.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <tuple>
#include <variant>
#include <vector>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/ProtectedValue.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"

TAutoHandleConfig* gAutoHandleConfig = nullptr;

namespace {
using C = TAutoHandleConfig;
using TField = std::variant<std::string C::*, TDateTime C::*, uint16_t C::*, uint8_t C::*, bool C::*, int32_t C::*,
                            int64_t C::*>;

struct TKey {
    const char* Section;
    const char* Name;
    TField Field;
    int64_t Default;  // numbers and booleans; dates: 2006-01-01; texts: empty
};

// In the order the file is written.
const std::vector<TKey>& Keys() {
    static const std::vector<TKey> keys = {
        {"Kanri", "SimYMD", &C::SimYMD, 0},
        {"Kanri", "LatestDate", &C::LatestDate, 0},
        {"Kanri", "MailLatestDate", &C::MailLatestDate, 0},
        {"Kihon", "ShoriTimeNNVMR", &C::ShoriTimeNNVMR, 0},
        {"Kihon", "ShoriTimeSSVMR", &C::ShoriTimeSSVMR, 0},
        {"Kihon", "ShoriTimeNN", &C::ShoriTimeNN, 1},
        {"Kihon", "ShoriTimeSS", &C::ShoriTimeSS, 0},
        {"Kihon", "SokuhoSpan", &C::SokuhoSpan, 10},
        {"Kihon", "TekichuHanteiStart", &C::TekichuHanteiStart, 10},
        {"Kihon", "TekichuHanteiSpan", &C::TekichuHanteiSpan, 3},
        {"Kihon", "DownloadSisu", &C::DownloadSisu, 1},
        {"Kihon", "CourseHenkoCancel", &C::CourseHenkoCancel, 0},
        {"Kihon", "WaitGoseiShareZero", &C::WaitGoseiShareZero, 0},
        {"Kihon", "JokenGendogakuTekiyo", &C::JokenGendogakuTekiyo, 0},
        {"Kihon", "JokenGendogaku", &C::JokenGendogaku, 0},
        {"Kihon", "JokenGendogakuKind", &C::JokenGendogakuKind, 0},
        {"Kihon", "TsushinRetryCount", &C::TsushinRetryCount, 1},
        {"Kihon", "TohyoRetryCount", &C::TohyoRetryCount, 1},
        {"Kihon", "RetryWaitTime", &C::RetryWaitTime, 3},
        {"Kihon", "NagashiMatome", &C::NagashiMatome, 1},
        {"Kihon", "KonyuKingakuJogen", &C::KonyuKingakuJogen, 0},
        {"Kihon", "ShushiPlus", &C::ShushiPlus, 0},
        {"Kihon", "ShushiMinus", &C::ShushiMinus, 0},
        {"Kihon", "TimeAdjust", &C::TimeAdjust, 1},
        {"Option", "KishuHenkoJogai", &C::KishuHenkoJogai, 0},
        {"Option", "DaiyoEnabled1", &C::DaiyoEnabled1, 0},
        {"Option", "DaiyoEnabled2", &C::DaiyoEnabled2, 0},
        {"Option", "DaiyoEnabled3", &C::DaiyoEnabled3, 0},
        {"Option", "DaiyoEnabled4", &C::DaiyoEnabled4, 0},
        {"Option", "DaiyoEnabled5", &C::DaiyoEnabled5, 0},
        {"Option", "DaiyoEnabled6", &C::DaiyoEnabled6, 0},
        {"Option", "DaiyoEnabled7", &C::DaiyoEnabled7, 0},
        {"Option", "DaiyoEnabled8", &C::DaiyoEnabled8, 0},
        {"Option", "Daiyo1_UmaTanOnly", &C::Daiyo1_UmaTanOnly, 0},
        {"Option", "Daiyo4_UmaTanOnly", &C::Daiyo4_UmaTanOnly, 0},
        {"Option", "LogDetailOutput", &C::LogDetailOutput, 1},
        {"Option", "Shutdown", &C::Shutdown, 0},
        {"Option", "HaibunTekichuRitsuKubun", &C::HaibunTekichuRitsuKubun, 2},
        {"Mail", "MailHoshiki", &C::MailHoshiki, 0},
        {"Mail", "MailEnabled", &C::MailEnabled, 0},
        {"Mail", "MailServer", &C::MailServer, 0},
        {"Mail", "MailFrom", &C::MailFrom, 0},
        {"Mail", "MailTo", &C::MailTo, 0},
        {"Mail", "MailNaiyoKubun", &C::MailNaiyoKubun, 1},
        {"Mail", "MailKetaKubun", &C::MailKetaKubun, 1},
        {"Mail", "MailTohyoCancel", &C::MailTohyoCancel, 0},
        {"Mail", "MailTekichuHantei", &C::MailTekichuHantei, 0},
        {"Mail", "MailPutSeisekiInfo", &C::MailPutSeisekiInfo, 0},
        {"Mail", "MailAllSeisekiInfo", &C::MailAllSeisekiInfo, 0},
        {"Mail", "MailRetry", &C::MailRetry, 0},
        {"Mail", "MailSeisekiInfoPay", &C::MailSeisekiInfoPay, 1},
        {"Mail", "MailSeisekiInfoPayTogaiOnly", &C::MailSeisekiInfoPayTogaiOnly, 0},
        {"Mail", "MailSeisekiInfoChakujun", &C::MailSeisekiInfoChakujun, 1},
        {"Mail", "MailSmtp", &C::MailSmtp, 0},
        {"Mail", "MailSmtpPort", &C::MailSmtpPort, 25},
    };
    return keys;
}

const char* const kReadError = "SYSTEM-ERROR\r\n自動運転設定ファイル読込エラー";
const char* const kWriteError = "SYSTEM-ERROR\r\n自動運転設定ファイル書込エラー";
const char* const kRegistrySave = "自動運転オプション レジストリ保存";
const char* const kRegistryLoad = "自動運転オプション レジストリ読込";
const char* const kLimitAdvice = "自動運転を開始する前に金額を入力してください（0 は制限なし）。";

TDateTime DefaultDate() { return EncodeDate(2006, 1, 1); }

// A number of the key's width into out (the default when the key is
// missing or empty); nullptr, or why the value is not one.
const char* ReadNumber(const TIniFile& ini, const TKey& k, int64_t min, int64_t max, int64_t& out) {
    out = k.Default;
    const std::string text = ini.ReadString(k.Section, k.Name, "");
    if (text.empty()) return nullptr;
    int64_t v = 0;
    if (!AutoHandleNum::TryInt(text, v)) return "数値ではありません";
    if (v < min || v > max) return "範囲外の値";
    out = v;
    return nullptr;
}

// Reads one key into its field: nullptr, or why its value was not taken
// (the field then holds the key's default).
const char* ReadKey(C& c, const TIniFile& ini, const TKey& k) {
    return std::visit(
        [&](auto field) -> const char* {
            using T = std::remove_cvref_t<decltype(c.*field)>;
            if constexpr (std::is_same_v<T, std::string>) {
                c.*field = ini.ReadString(k.Section, k.Name, "");
                return nullptr;
            } else if constexpr (std::is_same_v<T, TDateTime>) {
                c.*field = ini.ReadDateTime(k.Section, k.Name, DefaultDate());
                return nullptr;
            } else if constexpr (std::is_same_v<T, bool>) {
                int64_t v = 0;
                const char* why = ReadNumber(ini, k, INT32_MIN, INT32_MAX, v);
                c.*field = v != 0;
                return why;
            } else {
                // The 64-bit limits are stored in 32 bits.
                constexpr int64_t lo = std::is_same_v<T, int64_t> ? INT32_MIN : std::numeric_limits<T>::min();
                constexpr int64_t hi = std::is_same_v<T, int64_t> ? INT32_MAX : std::numeric_limits<T>::max();
                int64_t v = 0;
                const char* why = ReadNumber(ini, k, lo, hi, v);
                c.*field = static_cast<T>(v);
                return why;
            }
        },
        k.Field);
}

// The unread mark of an end limit's key; nullptr for the other keys.
bool* UnreadMark(C& c, const TKey& k) {
    if (const auto* f = std::get_if<int64_t C::*>(&k.Field)) {
        if (*f == &C::KonyuKingakuJogen) return &c.KonyuKingakuJogenUnread;
        if (*f == &C::ShushiPlus) return &c.ShushiPlusUnread;
        if (*f == &C::ShushiMinus) return &c.ShushiMinusUnread;
    }
    return nullptr;
}

// Why an end limit's key holds no value the user set: absent, written more
// than once (which line was meant nobody knows), or empty (saved unread).
// nullptr when it is there once with a value.
const char* LimitProblem(const TIniFile& ini, const TKey& k, const std::vector<std::string>& values) {
    if (values.empty()) return "キーがありません";
    if (values.size() > 1) return "キーが重複しています";
    if (!ini.ValueExists(k.Section, k.Name)) return "セクションが重複しています";
    if (values[0].empty()) return "値がありません";
    return nullptr;
}

void WriteKey(const C& c, TIniFile& ini, const TKey& k) {
    std::visit(
        [&](auto field) {
            using T = std::remove_cvref_t<decltype(c.*field)>;
            if constexpr (std::is_same_v<T, std::string>) ini.WriteString(k.Section, k.Name, c.*field);
            else if constexpr (std::is_same_v<T, TDateTime>) ini.WriteDateTime(k.Section, k.Name, c.*field);
            else if constexpr (std::is_same_v<T, bool>) ini.WriteBool(k.Section, k.Name, c.*field);
            else if constexpr (std::is_same_v<T, int64_t>) ini.WriteInteger(k.Section, k.Name, CheckedCast<int32_t>(c.*field));
            else ini.WriteInteger(k.Section, k.Name, static_cast<int32_t>(c.*field));
        },
        k.Field);
}

bool TryLimit(const std::string& text, int64_t& v) {
    return AutoHandleNum::TryInt(text, v) && v >= INT32_MIN && v <= INT32_MAX;
}

void ErrorBox(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
}
}  // namespace

TAutoHandleConfig::TAutoHandleConfig(std::string appDir) : AppDir(std::move(appDir)) {
    if (AppDir.empty() && gConfig) AppDir = gConfig->AppDir;
    while (AppDir.size() > 1 && AppDir.back() == '/') AppDir.pop_back();
}

std::string TAutoHandleConfig::IniFileName() const { return AppDir + "/qvvalmorauto.ini"; }

void TAutoHandleConfig::Load() {
    KonyuKingakuJogenUnread = ShushiPlusUnread = ShushiMinusUnread = false;
    const std::string file = IniFileName();
    const std::string badFile = file + ".bad";
    std::vector<std::string> problems;
    std::string kept;  // the file as read, kept for a person to look at
    try {
        // Only a file that is not there reads as empty: anything else in its
        // place (a folder, a path that cannot be looked at) is no file read.
        std::error_code statusError;
        const std::filesystem::file_status st = std::filesystem::status(ToPath(file), statusError);
        const bool exists = st.type() != std::filesystem::file_type::not_found;
        if (statusError && exists) throw EInOutError("読み込めません: " + statusError.message());
        if (exists && !std::filesystem::is_regular_file(st)) throw EInOutError("通常のファイルではありません");
        std::string bytes;
        if (exists && !ReadFileBytes(file, bytes))
            throw EInOutError(std::string("読み込めません: ") + std::strerror(errno));
        size_t line = 0;
        std::string reason;
        if (exists && FindIniDamage(bytes, line, reason)) {
            // Nothing of it can be trusted; the next save writes a clean file.
            std::error_code ec;
            std::filesystem::rename(ToPath(file), ToPath(badFile), ec);
            if (!ec) kept = badFile;
            problems.push_back((line ? std::to_string(line) + "行目 : " : std::string()) + reason);
            throw EConvertError(reason);
        }
        TIniFile ini(file);
        const TIniFile empty("");
        // A value not taken costs that key alone, so a later save cannot
        // write defaults over the keys after it. A file that is there holds
        // each end limit once: one that is not is no limit the user set.
        for (const TKey& k : Keys()) {
            bool* unread = UnreadMark(*this, k);
            std::vector<std::string> values;
            const char* why = nullptr;
            if (unread && exists) {
                values = ini.ReadValues(k.Section, k.Name);
                why = LimitProblem(ini, k, values);
            } else if (ini.ValueExists(k.Section, k.Name)) {
                values = {ini.ReadString(k.Section, k.Name, "")};
            }
            if (why)
                ReadKey(*this, empty, k);
            else
                why = ReadKey(*this, ini, k);
            if (!why) continue;
            if (unread) *unread = true;
            std::string shown;
            for (size_t i = 0; i < values.size(); ++i) shown += (i ? " / " : "=") + EscapeControlBytes(values[i]);
            problems.push_back("[" + std::string(k.Section) + "] " + k.Name + shown + " : " + why);
        }
        if (!problems.empty()) {
            std::error_code ec;
            std::filesystem::copy_file(ToPath(file), ToPath(badFile), std::filesystem::copy_options::overwrite_existing,
                                       ec);
            if (!ec) kept = badFile;
        }
    } catch (const std::exception& e) {
        // The file could not be read at all: every key at its default, and
        // the end limits unread, since nobody knows what they were.
        if (problems.empty()) problems.push_back(e.what());
        const TIniFile empty("");
        for (const TKey& k : Keys()) ReadKey(*this, empty, k);
        KonyuKingakuJogenUnread = ShushiPlusUnread = ShushiMinusUnread = true;
    }
    if (!problems.empty()) {
        std::string detail;
        for (size_t i = 0; i < problems.size() && i < 5; ++i) detail += (i ? "\r\n" : "") + problems[i];
        if (problems.size() > 5) detail += "\r\n... (" + std::to_string(problems.size()) + "件)";
        if (!kept.empty()) detail += "\r\n(" + ExtractFileName(kept) + "に保存)";
        std::string limits;
        for (auto [unread, name] : {std::pair{KonyuKingakuJogenUnread, "購入金額"},
                                    std::pair{ShushiPlusUnread, "収支（プラス）"},
                                    std::pair{ShushiMinusUnread, "収支（マイナス）"}})
            if (unread) limits += (limits.empty() ? "" : "・") + std::string(name);
        if (!limits.empty())
            detail += "\r\n\r\n終了条件（" + limits + "）を読み込めませんでした。\r\n" + kLimitAdvice;
        ErrorBox(std::string(kReadError) + "\r\n" + file + "\r\n" + detail);
        if (gErrorLog) gErrorLog->ErrorNoDialog(-900, "自動運転設定 - 読込", "自動運転設定ファイル読込エラー " + file, detail);
    }
    LoadMailAccount();
}

void TAutoHandleConfig::Save(const std::string& konyuKingakuJogen, const std::string& shushiPlus,
                             const std::string& shushiMinus) {
    TBusyCursor busy;
    try {
        // A limit still unread stays so until the user types it: written
        // empty, never as 0 (= no limit).
        TAutoHandleConfig next = *this;
        const std::tuple<const std::string&, int64_t C::*, bool C::*> limits[] = {
            {konyuKingakuJogen, &C::KonyuKingakuJogen, &C::KonyuKingakuJogenUnread},
            {shushiPlus, &C::ShushiPlus, &C::ShushiPlusUnread},
            {shushiMinus, &C::ShushiMinus, &C::ShushiMinusUnread}};
        for (const auto& [text, value, unread] : limits) {
            int64_t v = 0;
            if (TryLimit(text, v)) {
                next.*value = v;
                next.*unread = false;
            } else {
                next.*value = 0;
            }
        }
        TIniFile ini(IniFileName());
        for (const TKey& k : Keys()) {
            const bool* unread = UnreadMark(next, k);
            // Each end limit once, whatever the file held.
            if (unread) ini.DeleteRepeats(k.Section, k.Name);
            if (unread && *unread)
                ini.WriteString(k.Section, k.Name, "");
            else
                WriteKey(next, ini, k);
        }
        ini.UpdateFile();
        *this = std::move(next);
    } catch (const std::exception& e) {
        // The save fails as a whole: the account is not written either.
        ErrorBox(kWriteError);
        if (gErrorLog) gErrorLog->ErrorNoDialog(-900, "自動運転設定 - 保存", "自動運転設定ファイル書込エラー " + IniFileName(), e.what());
        return;
    }
    SaveMailAccount();
}

void TAutoHandleConfig::LoadMailAccount() {
    MailAccount.clear();
    MailPass.clear();
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(RegistryKeyQV)) return;
        // A value that cannot be unprotected reads empty; the report names
        // the values only, never their contents.
        std::string damaged, status;
        for (auto [name, field] : {std::pair{"MAILACCOUNT", &MailAccount}, std::pair{"MAILPASS", &MailPass}}) {
            TProtectStatus st = ReadProtectedString(reg, name, *field);
            if (st == TProtectStatus::Ok) continue;
            field->clear();
            damaged += (damaged.empty() ? "" : ",") + std::string(name);
            status = ProtectStatusText(st);
        }
        if (!damaged.empty() && gErrorLog) gErrorLog->ErrorNoDialog(-900, kRegistryLoad, status, damaged);
    } catch (const std::exception& e) {
        MailAccount.clear();
        MailPass.clear();
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, kRegistryLoad, e.what(), "");
    }
}

void TAutoHandleConfig::SaveMailAccount() {
    try {
        TRegistry reg;
        // Both are protected before either is written, so a failure leaves
        // the stored pair as it was.
        std::string account, pass;
        for (auto [plain, stored] : {std::pair{&MailAccount, &account}, std::pair{&MailPass, &pass}}) {
            TProtectStatus st = ProtectValue(*plain, *stored, reg.Folder());
            if (st != TProtectStatus::Ok) throw Exception(ProtectStatusText(st));
        }
        if (!reg.OpenKey(RegistryKeyQV, true)) {
            if (gErrorLog) gErrorLog->Error(-900, kRegistrySave, "レジストリキーを開けない", RegistryKeyQV);
            return;
        }
        reg.WriteString("MAILACCOUNT", account);
        reg.WriteString("MAILPASS", pass);
        reg.CloseKey();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, kRegistrySave, e.what(), "");
    }
}
