#pragma once
// The program's settings: fixed paths, run-time flags and one public field
// per key of qvvalmor.ini (named exactly like the key). One instance lives in
// gConfig from start-up to shut-down; other units read and assign the fields
// directly and call Save to store them.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Numeric.h"

class TConfig;

// The C++ type of each kind of key.
namespace ConfigField {
using Str = std::string;
using Int = int32_t;
using Byte = uint8_t;
using Word = uint16_t;
using Bool = bool;
using Cur = Currency;
using Dbl = double;
using Date = TDateTime;
}  // namespace ConfigField

// In the order of the field pointer alternatives below.
enum class TConfigType : uint8_t { Str, Int, Byte, Word, Bool, Cur, Dbl, Date };
// In the order Load reads them.
enum class TConfigSection : uint8_t { CurrentInformation, System, Database, UmaConn, CustomSetting, ColWidths, Ipat, NAR };
constexpr int ConfigSectionCount = 8;
const char* ConfigSectionName(TConfigSection section);

struct TConfigDefault {
    enum class TKind : uint8_t { Const, WeekAgoStamp, MonthAgoStamp, PrevMonth, AppDirBackup, Yesterday, FromKey };
    TKind Kind = TKind::Const;
    int64_t Int = 0;
    double Real = 0;
    const char* Text = "";  // text default, or the key named by FromKey

    constexpr TConfigDefault(int v) : Int(v), Real(v) {}
    constexpr TConfigDefault(bool v) : Int(v ? 1 : 0) {}
    constexpr TConfigDefault(double v) : Real(v) {}
    constexpr TConfigDefault(const char* v) : Text(v) {}
    constexpr TConfigDefault(TKind kind, const char* key = "") : Kind(kind), Text(key) {}
};

using TConfigFieldPtr =
    std::variant<std::string TConfig::*, int32_t TConfig::*, uint8_t TConfig::*, uint16_t TConfig::*,
                 bool TConfig::*, Currency TConfig::*, double TConfig::*, TDateTime TConfig::*>;

struct TConfigKey {
    TConfigSection Section;
    const char* Name;
    TConfigFieldPtr Field;
    TConfigDefault Default;
    bool Stored;  // false: read at load, never written

    TConfigType Type() const { return static_cast<TConfigType>(Field.index()); }
};

// Every key in load order.
const std::vector<TConfigKey>& ConfigKeyTable();
// The key of that exact name, or nullptr.
const TConfigKey* FindConfigKey(std::string_view name);

class TConfig {
public:
    // Sets the paths, dates and flags; every key field is zero, false or empty
    // until Load.
    TConfig();
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;

    // Reads every key from qvvalmor.ini (a missing file or key gives the
    // default), then the accounts. Never throws; a damaged file shows the read
    // error box.
    void Load();
    // Writes every stored key to qvvalmor.ini in one go, keeping the lines it
    // does not write. Never throws; a failure shows the write error box and
    // leaves the fields as they are.
    void Save();

    std::string IniFileName() const;  // AppDir + "/qvvalmor.ini"

    // Run-time flags, never stored.
    bool JVLinkEnabled = false;      // the JV-Link control could be created at start
    bool NVLinkEnabled = false;      // the NV-Link control could be created at start
    bool JVLinkUnavailable = false;  // the JV-Link open test at start returned -504
    bool RakutenInUse = false;       // a Rakuten voting login is open

    // Program folder (no trailing "/"): the folder of the program file, or the
    // folder named by the environment variable QVVALMOR_HOME.
    std::string AppDir;
    std::string DbDir;                 // AppDir + "/db/"
    std::string Win5FilePath;          // DbDir + "JRA/WF.DAT"
    std::string TripleUmatanFilePath;  // DbDir + "NAR/TU.DAT"
    std::string KobelSettingFile;      // AppDir + "/kobelsetting.ini"
    std::string TolletSettingFile;     // AppDir + "/tolletsetting.ini"
    // Bare database file names; the data module joins them to DbDir.
    std::string HorseMdb, RaceMdb, MasterMdb, CodeMdb, RaceseMdb, CustomMdb, TrainMdb, LCustomYosoCommentMdb;

    TDateTime HatsubaiRuleDate;            // 2005-01-01: the sale rule of brackets and pairs changes here
    std::string LatestDateDefault;         // one month before construction, yyyymmddhhnnss
    std::string UmaConnCheckMonthDefault;  // the same moment, yyyymm

#define QV_KEY(section, key, type, def) ConfigField::type key{};
#define QV_KEY_READONLY(section, key, type, def) ConfigField::type key{};
#include "app/ConfigKeys.inc"
#undef QV_KEY
#undef QV_KEY_READONLY

    // Import time stamps of a JV-Link / NV-Link data kind ("TOKU", "RACE",
    // ...; exact case). An unknown kind gives "" and is not stored. A set
    // stamp reaches the file with the next Save.
    std::string GetFromTime(const std::string& kind) const;
    void SetFromTime(const std::string& kind, const std::string& stamp);
    std::string GetFromTimeNV(const std::string& kind) const;
    void SetFromTimeNV(const std::string& kind, const std::string& stamp);

    int32_t GetMarkRankColor(const std::string& rank) const;  // "A".."E"; else 0
    int32_t GetWakuFontColor(uint8_t waku) const;             // white or black
    // Coefficient 1..5 of a win-rate formula set (0, 1, 2, 4; any other is set 4's keys without suffix).
    int32_t GetTanshoRitsuKeisu1(uint8_t set) const;
    int32_t GetTanshoRitsuKeisu2(uint8_t set) const;
    int32_t GetTanshoRitsuKeisu3(uint8_t set) const;
    int32_t GetTanshoRitsuKeisu4(uint8_t set) const;
    int32_t GetTanshoRitsuKeisu5(uint8_t set) const;
    // Win-rate formula number of a racecourse (two-digit code) and track code.
    uint8_t GetTanshoRitsuKeisan(const std::string& jyoCd, uint8_t trackCd) const;

    std::string GetVersionText() const;
    std::string GetJVSoftwareId() const;

private:
    // Betting and service accounts from the per-user store; called at the
    // end of Load. Empty until the account store is part of the program.
    void LoadAccounts();
};

extern TConfig* gConfig;
