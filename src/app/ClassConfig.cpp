/*
 * Loads, holds and saves the program's settings, driven by one table of keys built from
 * ConfigKeys.inc. Each row ties a section and key name to a TConfig field and a default, and
 * ReadKey and WriteKey choose the conversion from the field's type. Load and LoadDefaults walk the
 * table from top to bottom, so a default taken from another key needs that key to stand earlier.
 * Save walks it section by section. Problems met while gErrorLog is still null wait in
 * startupReports_ until TakeStartupReports fetches them. The getters at the end turn codes such as
 * a rank, bracket or course into the matching field.
 */
#include "app/ClassConfig.h"

#include "app/UnitGeneralCodes.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"

#include <cerrno>
#include <climits>
#include <cstring>

TConfig* gConfig = nullptr;

namespace {

const char* const kReadError = "SYSTEM-ERROR\r\n設定ファイル読込エラー";
const char* const kWriteError = "SYSTEM-ERROR\r\n設定ファイル書込エラー";
const char* const kVersionText = "Ver.3.3.4S";

using TKind = TConfigDefault::TKind;

// These names stand for defaults that are worked out while loading instead of being fixed in the
// table.
#define WEEK_AGO_STAMP TConfigDefault(TKind::WeekAgoStamp)
#define MONTH_AGO_STAMP TConfigDefault(TKind::MonthAgoStamp)
#define PREV_MONTH TConfigDefault(TKind::PrevMonth)
#define APPDIR_BACKUP TConfigDefault(TKind::AppDirBackup)
#define YESTERDAY TConfigDefault(TKind::Yesterday)
// Keeps the other key's name as text, so a misspelt name still compiles and only fails in FieldOf,
// with an ERangeError, when the default is needed.
#define FROM(key) TConfigDefault(TKind::FromKey, #key)
// The field's name is also the key's name in the ini file: renaming the field makes Load miss
// values stored under the old name. The type argument is not used here, as the type comes from the
// member pointer.
#define QV_KEY(section, key, type, def) \
    TConfigKey{TConfigSection::section, #key, TConfigFieldPtr(&TConfig::key), TConfigDefault(def), true},
// Same row with the last flag false: Load reads the key, Save skips it.
#define QV_KEY_READONLY(section, key, type, def) \
    TConfigKey{TConfigSection::section, #key, TConfigFieldPtr(&TConfig::key), TConfigDefault(def), false},

// Built on first use, so settings can be read from any static initialiser.
const std::vector<TConfigKey>& KeyTable() {
    static const std::vector<TConfigKey> keys = {
#include "app/ConfigKeys.inc"
    };
    return keys;
}

#undef QV_KEY
#undef QV_KEY_READONLY
#undef WEEK_AGO_STAMP
#undef MONTH_AGO_STAMP
#undef PREV_MONTH
#undef APPDIR_BACKUP
#undef YESTERDAY
#undef FROM


// A file created by Save lists its sections in this order.
constexpr std::array<TConfigSection, ConfigSectionCount> kSaveOrder = {
    TConfigSection::Database,      TConfigSection::CurrentInformation, TConfigSection::System,
    TConfigSection::CustomSetting, TConfigSection::UmaConn,            TConfigSection::ColWidths,
    TConfigSection::Ipat,          TConfigSection::NAR};

// Defaults that depend on the moment of the load.
struct TLoadMoment {
    // Seven days before the load, as 14 digits like 20240526093015. The defaults that lie a month
    // back are not kept here but in TConfig, whose constructor sets them.
    std::string WeekAgoStamp;
    std::string AppDirBackup;
    TDateTime Yesterday;
};

// Reads a setting by its key name. T must be exactly the field's type, since std::get throws on
// any other, so a key may only borrow its default from a key of the same type.
template <typename T>
T FieldOf(const TConfig& c, const char* keyName) {
    const TConfigKey* k = FindConfigKey(keyName);
    if (!k) throw ERangeError(std::string("Unknown setting ") + keyName);
    return c.*std::get<T TConfig::*>(k->Field);
}

// Turns a string key's default into text. The FromKey case returns what the other field holds at
// this moment, which is its loaded value only if its row came first.
std::string DefaultText(const TConfig& c, const TConfigKey& k, const TLoadMoment& m) {
    switch (k.Default.Kind) {
        case TKind::WeekAgoStamp: return m.WeekAgoStamp;
        case TKind::MonthAgoStamp: return c.LatestDateDefault;
        case TKind::PrevMonth: return c.UmaConnCheckMonthDefault;
        case TKind::AppDirBackup: return m.AppDirBackup;
        case TKind::FromKey: return FieldOf<std::string>(c, k.Default.Text);
        default: return k.Default.Text;
    }
}

template <typename T>
T DefaultNumber(const TConfig& c, const TConfigKey& k) {
    if (k.Default.Kind == TKind::FromKey) return FieldOf<T>(c, k.Default.Text);
    return static_cast<T>(k.Default.Int);
}

// Reads one key into its field; false (with the reason in problem) when a
// value is there but lies outside its key's range or is no value of its type.
bool ReadKey(TConfig& c, const TIniFile& ini, const TConfigKey& k, const TLoadMoment& m, std::string& problem) {
    const char* sec = ConfigSectionName(k.Section);
    // A missing key and a key with an empty value both come back empty here, so both count as not
    // present and take the default without being reported.
    const std::string text = ini.ReadString(sec, k.Name, "");
    const bool present = !text.empty();
    bool inRange = true;
    // Parses into 32 bits and then checks the limits of the target type before the cast, so
    // nothing is cut off silently. For a uint8_t field "255" is stored, while "300" gives the
    // default and marks the key as out of range.
    auto readInt = [&](auto field, int64_t min, int64_t max) {
        using T = std::remove_cvref_t<decltype(c.*field)>;
        T def = DefaultNumber<T>(c, k);
        int32_t v = 0;
        if (!present) {
            v = static_cast<int32_t>(def);
        } else if (!TIniFile::TryStrToInt(text, v) || v < min || v > max) {
            inRange = false;
            v = static_cast<int32_t>(def);
        }
        c.*field = static_cast<T>(v);
    };
    std::visit(
        [&](auto field) {
            using T = std::remove_cvref_t<decltype(c.*field)>;
            if constexpr (std::is_same_v<T, std::string>) {
                // Text is accepted as it is, so a string key never counts as out of range.
                c.*field = ini.ReadString(sec, k.Name, DefaultText(c, k, m));
            } else if constexpr (std::is_same_v<T, int32_t>) {
                readInt(field, INT32_MIN, INT32_MAX);
            } else if constexpr (std::is_same_v<T, uint8_t>) {
                readInt(field, 0, 255);
            } else if constexpr (std::is_same_v<T, uint16_t>) {
                readInt(field, 0, 65535);
            } else if constexpr (std::is_same_v<T, bool>) {
                bool def = k.Default.Kind == TKind::FromKey ? FieldOf<bool>(c, k.Default.Text) : k.Default.Int != 0;
                int32_t v = 0;
                // Any whole number will do, with 2 read as true just like 1; text that is no
                // number gives the default and is reported.
                if (present && !TIniFile::TryStrToInt(text, v)) inRange = false;
                c.*field = present && inRange ? v != 0 : def;
            } else if constexpr (std::is_same_v<T, Currency>) {
                Currency def = k.Default.Kind == TKind::FromKey ? FieldOf<Currency>(c, k.Default.Text)
                                                                : Currency::FromDouble(k.Default.Real);
                Currency v;
                if (present && !Currency::TryParse(text, v)) inRange = false;
                c.*field = present && inRange ? v : def;
            } else if constexpr (std::is_same_v<T, double>) {
                double def = k.Default.Kind == TKind::FromKey ? FieldOf<double>(c, k.Default.Text) : k.Default.Real;
                double v = 0;
                if (present && !TIniFile::TryStrToFloat(text, v)) inRange = false;
                c.*field = present && inRange ? v : def;
            } else {
                // A new type in the field variant stops the build here until it gets its own
                // branch above.
                static_assert(std::is_same_v<T, TDateTime>);
                // Yesterday is the one computed default for dates; every other kind leaves a
                // default-constructed TDateTime.
                TDateTime def = k.Default.Kind == TKind::Yesterday ? m.Yesterday : TDateTime();
                TDateTime v;
                if (present && !TryStrToDateTime(text, v)) inRange = false;
                c.*field = present && inRange ? v : def;
            }
        },
        k.Field);
    // By now the field already holds its default. The caller must go by the return value, because
    // problem keeps its earlier text when the key was fine.
    if (!inRange) problem = "[" + std::string(sec) + "] " + k.Name + "=" + EscapeControlBytes(text) + " : 範囲外の値";
    return inRange;
}

// Counterpart of ReadKey. The last branch takes int32_t, uint8_t and uint16_t, which all fit into
// the 32-bit integer it writes.
void WriteKey(const TConfig& c, TIniFile& ini, const TConfigKey& k) {
    const char* sec = ConfigSectionName(k.Section);
    std::visit(
        [&](auto field) {
            using T = std::remove_cvref_t<decltype(c.*field)>;
            const T& v = c.*field;
            if constexpr (std::is_same_v<T, std::string>)
                ini.WriteString(sec, k.Name, v);
            else if constexpr (std::is_same_v<T, bool>)
                ini.WriteBool(sec, k.Name, v);
            else if constexpr (std::is_same_v<T, Currency>)
                ini.WriteCurrency(sec, k.Name, v);
            else if constexpr (std::is_same_v<T, double>)
                ini.WriteFloat(sec, k.Name, v);
            else if constexpr (std::is_same_v<T, TDateTime>)
                ini.WriteDateTime(sec, k.Name, v);
            else
                ini.WriteInteger(sec, k.Name, static_cast<int32_t>(v));
        },
        k.Field);
}

void ShowErrorBox(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
}

// 1 turf, 2 dirt, 3 obstacle, 0 anything else.

}  // namespace

const char* ConfigSectionName(TConfigSection section) {
    // Indexed by the enum's value, so the order has to follow TConfigSection. The order of
    // sections in a saved file is set apart from this, by kSaveOrder.
    static const char* const names[ConfigSectionCount] = {"CurrentInformation", "System", "Database",
                                                          "UmaConn", "CustomSetting", "ColWidths",
                                                          "Ipat", "NAR"};
    return names[static_cast<size_t>(section)];
}

const std::vector<TConfigKey>& ConfigKeyTable() { return KeyTable(); }

// Returns null for an unknown name, which FieldOf turns into an exception.
const TConfigKey* FindConfigKey(std::string_view name) {
    // The map holds views and pointers into the key table. They stay valid because that table is a
    // constant static that never grows after it is built.
    static const std::unordered_map<std::string_view, const TConfigKey*> byName = [] {
        std::unordered_map<std::string_view, const TConfigKey*> m;
        for (const auto& k : KeyTable()) m.emplace(k.Name, &k);
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

TConfig::TConfig() {
    // Has to come first: the folders and files below, and later IniFileName, are all built from
    // it.
    AppDir = ProgramFolder();
    DbDir = AppDir + "/db/";
    Win5FilePath = DbDir + "JRA/WF.DAT";
    TripleUmatanFilePath = DbDir + "NAR/TU.DAT";
    KobelSettingFile = AppDir + "/kobelsetting.ini";
    TolletSettingFile = AppDir + "/tolletsetting.ini";
    HatsubaiRuleDate = EncodeDate(2005, 1, 1);
    HorseMdb = "horse.mdb";
    RaceMdb = "race.mdb";
    MasterMdb = "master.mdb";
    CodeMdb = "code.mdb";
    RaceseMdb = "racese.mdb";
    CustomMdb = "custom.mdb";
    TrainMdb = "train.mdb";
    LCustomYosoCommentMdb = "lcustomyosocomment.mdb";
    // One moment feeds both month-based defaults, so they agree: 20240502101500 goes with 202405.
    // They are fixed at construction, whereas Load works out its week-old stamp afresh on each
    // call.
    TDateTime monthAgo = IncMonth(Now(), -1);
    LatestDateDefault = FormatDateTime("yyyymmddhhnnss", monthAgo);
    UmaConnCheckMonthDefault = FormatDateTime("yyyymm", monthAgo);
    ClearLastAccounts();
}

std::string TConfig::IniFileName() const { return AppDir + "/qvvalmor.ini"; }

// Sends every key through ReadKey with an ini object that holds no settings, so a field gets the
// same default here as for a key missing in Load. Values read earlier are overwritten.
void TConfig::LoadDefaults() {
    const TLoadMoment moment{FormatDateTime("yyyymmddhhnnss", IncDay(Now(), -7)), AppDir + "/backup",
                             IncDay(Date(), -1)};
    TIniFile empty("");
    std::string ignored;
    for (const auto& k : KeyTable()) ReadKey(*this, empty, k, moment, ignored);
}

// Reads the ini file and then the accounts, and shows problems instead of throwing them for a bad
// value or a damaged file. A file that does not exist is no error: the read and damage checks are
// skipped and the keys take their defaults.
void TConfig::Load() {
    // Taken once, so all keys of this load share the same dates.
    TLoadMoment moment{FormatDateTime("yyyymmddhhnnss", IncDay(Now(), -7)), AppDir + "/backup",
                       IncDay(Date(), -1)};
    const std::string file = IniFileName();
    std::vector<std::string> problems;
    try {
        std::string bytes;
        if (FileExists(file) && !ReadFileBytes(file, bytes))
            throw EInOutError(std::string("読み込めません: ") + std::strerror(errno));
        size_t line = 0;
        std::string reason;
        if (FileExists(file) && FindIniDamage(bytes, line, reason)) {
            // Keep the damaged file for a person to look at; the next Save
            // writes a clean one in its place.
            const std::string kept = file + ".bad";
            std::error_code ec;
            // The error_code form does not throw. If the rename fails, loading goes on and the
            // message just leaves out the name of the kept file.
            std::filesystem::rename(ToPath(file), ToPath(kept), ec);
            problems.push_back((line ? std::to_string(line) + "行目 : " : std::string()) + reason +
                               (ec ? std::string() : " (" + ExtractFileName(kept) + "に保存)"));
            // Jumps to the handler below, which sees that problems already has an entry, adds no
            // second one and loads the defaults.
            throw EConvertError(reason);
        }
        TIniFile ini(file);
        // A value out of its range costs that key alone: it takes its default
        // and the others are still read, so a later Save keeps them.
        std::string problem;
        for (const auto& k : KeyTable())
            if (!ReadKey(*this, ini, k, moment, problem)) problems.push_back(problem);
    } catch (const std::exception& e) {
        // The file could not be read at all: run with the defaults.
        if (problems.empty()) problems.push_back(e.what());
        // Also replaces fields that were read before the exception, so the settings are never a
        // mix of file values and defaults.
        LoadDefaults();
    }
    if (!problems.empty()) {
        std::string detail;
        // Lists at most five problems so the box stays readable; with seven, five lines are
        // followed by a last line giving the total of 7.
        for (size_t i = 0; i < problems.size() && i < 5; ++i) detail += (i ? "\r\n" : "") + problems[i];
        if (problems.size() > 5) detail += "\r\n... (" + std::to_string(problems.size()) + "件)";
        ShowErrorBox(std::string(kReadError) + "\r\n" + file + "\r\n" + detail);
        ReportLater(-900, "ClassConfig - Load", std::string("設定ファイル読込エラー ") + file, detail);
    }
    // Runs whatever happened to the ini file, since the accounts are loaded separately, and has
    // its own message.
    if (!LoadAccounts()) {
        ShowErrorBox(std::string(kReadError) + "\r\n" + TRegistry().FileName() + "\r\n" + lastAccountReport_);
    }
}

void TConfig::ReportLater(int code, const std::string& operation, const std::string& content,
                          const std::string& detail) {
    // With a log at hand the report is written at once and without a dialog, as Load has already
    // shown a box. Without one it is queued.
    if (gErrorLog) {
        gErrorLog->ErrorNoDialog(code, operation, content, detail);
        return;
    }
    startupReports_.push_back({code, operation, content, detail});
}

std::vector<TConfig::TStartupReport> TConfig::TakeStartupReports() {
    std::vector<TStartupReport> out;
    // The swap empties the queue, so each report is handed out once and a second call returns an
    // empty list.
    out.swap(startupReports_);
    return out;
}

// Writes all stored keys. A failure is shown, and logged if there is a log, but not passed on to
// the caller.
void TConfig::Save() {
    TBusyCursor busy;
    try {
        TIniFile ini(IniFileName());
        // Goes through the whole table once per section, which keeps a section's keys together and
        // in table order. A section missing from kSaveOrder would not be written.
        for (TConfigSection section : kSaveOrder)
            for (const auto& k : KeyTable())
                if (k.Section == section && k.Stored) WriteKey(*this, ini, k);
        // Comes after all the WriteKey calls, so an exception in one of them skips this step.
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // Once per failing Save; the text names the file and the reason.
        ShowErrorBox(std::string(kWriteError) + "\r\n" + IniFileName() + "\r\n" + e.what());
        if (gErrorLog) gErrorLog->ErrorNoDialog(-900, "ClassConfig - Save", std::string("設定ファイル書込エラー ") + IniFileName(), e.what());
    }
}

namespace {

// Links a data kind to the fields holding its time stamps. A null NV means that the kind has no
// such stamp.
struct TFromTimeKind {
    const char* Kind;
    std::string TConfig::*JV;
    std::string TConfig::*NV;
};

const TFromTimeKind kFromTimeKinds[] = {
    {"TOKU", &TConfig::TOKU, nullptr},        {"RACE", &TConfig::RACE, &TConfig::RACENV},
    {"DIFN", &TConfig::DIFN, &TConfig::DIFNNV}, {"BLDN", &TConfig::BLDN, nullptr},
    {"SLOP", &TConfig::SLOP, nullptr},        {"YSCH", &TConfig::YSCH, &TConfig::YSCHNV},
    {"TCOV", &TConfig::TCOV, nullptr},        {"RCOV", &TConfig::RCOV, nullptr},
};

// The result is null for an unknown kind and also for a kind without an NV field. "RACE" with nv
// set gives RACENV, "TOKU" with nv set gives null. The four functions below treat both cases
// alike: the getters return an empty string and the setters do nothing.
std::string TConfig::*FromTimeField(const std::string& kind, bool nv) {
    for (const auto& k : kFromTimeKinds)
        if (kind == k.Kind) return nv ? k.NV : k.JV;
    return nullptr;
}

}  // namespace

std::string TConfig::GetFromTime(const std::string& kind) const {
    auto field = FromTimeField(kind, false);
    return field ? this->*field : std::string();
}

// Changes the field in memory only; it reaches the ini file with the next Save.
void TConfig::SetFromTime(const std::string& kind, const std::string& stamp) {
    if (auto field = FromTimeField(kind, false)) this->*field = stamp;
}

std::string TConfig::GetFromTimeNV(const std::string& kind) const {
    auto field = FromTimeField(kind, true);
    return field ? this->*field : std::string();
}

void TConfig::SetFromTimeNV(const std::string& kind, const std::string& stamp) {
    if (auto field = FromTimeField(kind, true)) this->*field = stamp;
}

// Ranks are compared exactly, so a lower-case "a" or an empty rank gets 0 like any other unknown
// one.
int32_t TConfig::GetMarkRankColor(const std::string& rank) const {
    if (rank == "A") return MarkRankColorA;
    if (rank == "B") return MarkRankColorB;
    if (rank == "C") return MarkRankColorC;
    if (rank == "D") return MarkRankColorD;
    if (rank == "E") return MarkRankColorE;
    return 0;
}

int32_t TConfig::GetWakuColor(uint8_t waku) const {
    static constexpr int32_t TConfig::*colors[8] = {&TConfig::WakuColor1, &TConfig::WakuColor2, &TConfig::WakuColor3,
                                                    &TConfig::WakuColor4, &TConfig::WakuColor5, &TConfig::WakuColor6,
                                                    &TConfig::WakuColor7, &TConfig::WakuColor8};
    // Brackets count from 1 and the array from 0, so 8 uses index 7. Anything else, 0 included,
    // gets white.
    if (waku < 1 || waku > 8) return 0xFFFFFF;
    return this->*colors[waku - 1];
}

int32_t TConfig::GetWakuFontColor(uint8_t waku) const {
    static constexpr bool TConfig::*white[8] = {
        &TConfig::WakuFontWhite1, &TConfig::WakuFontWhite2, &TConfig::WakuFontWhite3, &TConfig::WakuFontWhite4,
        &TConfig::WakuFontWhite5, &TConfig::WakuFontWhite6, &TConfig::WakuFontWhite7, &TConfig::WakuFontWhite8};
    // Black for a bracket out of range, which stays readable on the white that GetWakuColor
    // returns for it.
    if (waku < 1 || waku > 8) return 0;
    return this->*white[waku - 1] ? 0xFFFFFF : 0;
}

namespace {

// [coefficient - 1][set column]: sets 0, 1, 2 and 4 carry the suffixes
// "_1", "_2", "_3", "_5"; every other set uses the keys without suffix.
constexpr int32_t TConfig::*kKeisu[5][5] = {
    {&TConfig::TanshoRitsuKeisu1_1, &TConfig::TanshoRitsuKeisu1_2, &TConfig::TanshoRitsuKeisu1_3,
     &TConfig::TanshoRitsuKeisu1_5, &TConfig::TanshoRitsuKeisu1},
    {&TConfig::TanshoRitsuKeisu2_1, &TConfig::TanshoRitsuKeisu2_2, &TConfig::TanshoRitsuKeisu2_3,
     &TConfig::TanshoRitsuKeisu2_5, &TConfig::TanshoRitsuKeisu2},
    {&TConfig::TanshoRitsuKeisu3_1, &TConfig::TanshoRitsuKeisu3_2, &TConfig::TanshoRitsuKeisu3_3,
     &TConfig::TanshoRitsuKeisu3_5, &TConfig::TanshoRitsuKeisu3},
    {&TConfig::TanshoRitsuKeisu4_1, &TConfig::TanshoRitsuKeisu4_2, &TConfig::TanshoRitsuKeisu4_3,
     &TConfig::TanshoRitsuKeisu4_5, &TConfig::TanshoRitsuKeisu4},
    {&TConfig::TanshoRitsuKeisu5_1, &TConfig::TanshoRitsuKeisu5_2, &TConfig::TanshoRitsuKeisu5_3,
     &TConfig::TanshoRitsuKeisu5_5, &TConfig::TanshoRitsuKeisu5},
};

// Maps a set number to a column of kKeisu. Set 4 sits in column 3, while set 3 and everything from
// 5 up share column 4, the keys without suffix.
int KeisuColumn(uint8_t set) {
    switch (set) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        default: return 4;
    }
}

}  // namespace

// These five differ only in the row they read. Here set 4 leads to kKeisu[0][3], which is
// TanshoRitsuKeisu1_5.
int32_t TConfig::GetTanshoRitsuKeisu1(uint8_t set) const { return this->*kKeisu[0][KeisuColumn(set)]; }
int32_t TConfig::GetTanshoRitsuKeisu2(uint8_t set) const { return this->*kKeisu[1][KeisuColumn(set)]; }
int32_t TConfig::GetTanshoRitsuKeisu3(uint8_t set) const { return this->*kKeisu[2][KeisuColumn(set)]; }
int32_t TConfig::GetTanshoRitsuKeisu4(uint8_t set) const { return this->*kKeisu[3][KeisuColumn(set)]; }
int32_t TConfig::GetTanshoRitsuKeisu5(uint8_t set) const { return this->*kKeisu[4][KeisuColumn(set)]; }

// Finds the setting by building its key name from course and track. Course "05" with track kind 2
// picks 2 from {3, 1, 2, 3} and reads TanshoRitsuKeisanJo05Tr2. Each name the map can produce
// needs a uint8_t row in ConfigKeys.inc, otherwise FieldOf throws.
uint8_t TConfig::GetTanshoRitsuKeisan(const std::string& jyoCd, uint8_t trackCd) const {
    static const std::unordered_map<std::string, std::array<int, 4>> trackKeyByKind = [] {
        // For each course: the key's track number for track kinds 0, 1, 2, 3.
        std::unordered_map<std::string, std::array<int, 4>> m;
        for (const char* jo : {"01", "02", "35"}) m[jo] = {2, 1, 2, 2};
        for (const char* jo : {"03", "04", "05", "06", "07", "08", "09", "10"}) m[jo] = {3, 1, 2, 3};
        for (const char* jo : {"30", "36", "42", "43", "44", "45", "46", "47", "48", "50", "51", "54", "55"})
            m[jo] = {2, 2, 2, 2};
        m["83"] = {3, 3, 3, 3};
        return m;
    }();
    auto it = trackKeyByKind.find(jyoCd);
    // A course without an entry gets 3 without any setting being read.
    if (it == trackKeyByKind.end()) return 3;
    // Course "83" ignores the track code. For the others the kind is used as an unchecked index
    // into four entries, so it must lie between 0 and 3.
    int kind = jyoCd == "83" ? 3 : TrackKind(trackCd);
    std::string name = "TanshoRitsuKeisanJo" + jyoCd + "Tr" + std::to_string(it->second[static_cast<size_t>(kind)]);
    return FieldOf<uint8_t>(*this, name.c_str());
}

std::string TConfig::GetVersionText() const { return kVersionText; }

std::string TConfig::GetJVSoftwareId() const {
    return JVSoftwareIdPart + "/" + "QVVALMOR" + "/" + GetVersionText();
}

// Carries its own version text, without the S at the end of kVersionText, so a change to that
// constant reaches GetJVSoftwareId but not this one.
std::string TConfig::GetNVSoftwareId() const { return NVSoftwareIdPart + "/" + "QVVALMOR" + "/" + "Ver.3.3.4"; }
