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
#include "platform/Exceptions.h"
#include "platform/Numeric.h"

class TConfig;

// Comma text of the account values and the index catalogue: items joined by ","; an item holding a
// blank, a control byte, a double quote or a comma is written in double
// quotes with inner quotes doubled. Reading also ends an unquoted item at a
// blank, skips blanks around items and takes an unclosed quote to the end.
std::vector<std::string> SplitCommaText(std::string_view text);
std::string JoinCommaText(const std::vector<std::string>& items);

// One betting account slot: slots 1 to 5 use the IPAT fields, slot 6 (the
// UMACA card) the Umaca fields.
struct TIpatCode {
    std::string Name;
    std::string InetID, KanyushaNo, AnshoNo, ParsNo;
    std::string UmacaCardNo, UmacaBirthday, UmacaAnshoNo;
};
// The credentials handed to the IPAT voting library.
struct TIpatAccount {
    std::string InetID, KanyushaNo, AnshoNo, ParsNo;
    bool operator==(const TIpatAccount&) const = default;
};
// The credentials handed to the web-voting library.
struct TUmacaAccount {
    std::string UmacaCardNo, UmacaBirthday, UmacaAnshoNo;
    bool operator==(const TUmacaAccount&) const = default;
};
struct TRakutenCode {
    std::string Name, RakutenID, RakutenPassword, RakutenAnshoNo;
};
struct TRakutenAccount {
    std::string RakutenID, RakutenPassword, RakutenAnshoNo;
    bool operator==(const TRakutenAccount&) const = default;
};

// Slots numbered 1 to N; any other number throws ERangeError.
template <typename T, int N>
class TSlots {
public:
    static constexpr int Count = N;
    T& operator[](int n) { return items_[Index(n)]; }
    const T& operator[](int n) const { return items_[Index(n)]; }

private:
    static size_t Index(int n) {
        if (n < 1 || n > N) throw ERangeError("Account slot " + std::to_string(n) + " out of range");
        return static_cast<size_t>(n - 1);
    }
    T items_[N]{};
};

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
    // default), then the accounts. Never throws. A file that cannot be parsed
    // is renamed to qvvalmor.ini.bad and every key takes its default; it and a
    // value outside its key's range show the read error box once, naming the
    // file and the reason, and are logged (once the log exists).
    void Load();
    // Every key at its default, no file or account read: the shipped
    // settings, as a program folder without qvvalmor.ini starts with them.
    void LoadDefaults();
    // Reports raised before the application log exists; the log takes them
    // when it is created.
    struct TStartupReport {
        int Code;
        std::string Operation, Content, Detail;
    };
    std::vector<TStartupReport> TakeStartupReports();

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
    // The index chosen last in the triple-umatan navigation, for this run only.
    int32_t SelectSisuIndexNaviTripleUmatan = 0;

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
    const TDateTime& WakurenRuleDate = HatsubaiRuleDate;  // the race model's name for it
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
    int32_t GetWakuColor(uint8_t waku) const;                 // WakuColor1-8; white outside 1-8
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
    // The NV-Link identifier names the version the registration was made for,
    // not the program's version text.
    std::string GetNVSoftwareId() const;

    // ---- Accounts of the per-user store (key RegistryKeyQV) ----
    // Every value is kept protected (ProtectedValue.h); a plain value found in
    // the store is used as it stands. A value that cannot be unprotected, or
    // a store that cannot be read, reads as empty and is reported once per
    // load through gErrorLog (code -900, value names only); before the log
    // exists Load shows its read error box instead. A missing key or value
    // reads as empty without a report.

    // Index-data services, and the shared account the index download uses on
    // the third provider's service for providers 1 and 2.
    std::string CorvaneID, CorvanePass, BrennID, BrennPass, DunmoreID, DunmorePass;
    std::string SharedServiceID, SharedServicePass;

    TSlots<TIpatCode, 6> IpatCodes;  // 1-5 IPATCODE1..5, 6 UMACA
    uint8_t IpatSelectedSlot = 0;     // 0 none, 1-5 IPAT slot, 6 the UMACA card
    TIpatAccount SelectedIpat;        // credentials of the flagged IPAT slot
    TUmacaAccount SelectedUmaca;      // the UMACA card, flagged or not
    TIpatAccount LastIpat;            // last handed to the IPAT library this run
    TUmacaAccount LastUmaca;          // last handed to the web-voting library this run
    TSlots<TRakutenCode, 5> RakutenCodes;
    uint8_t RakutenSelectedSlot = 0;  // 0 none, 1-5
    TRakutenAccount SelectedRakuten;
    TRakutenAccount LastRakuten;      // account of the open Rakuten login

    // Readers; Load calls all three. They never throw.
    void LoadServiceAccounts();  // the six service values and SharedServiceID/Pass
    // IPATCODE1..5 and UMACA. Clears the selection first; a value with too few
    // items leaves its slot as it was. The highest flagged IPAT slot is
    // selected; a flagged card makes IpatSelectedSlot 6.
    void LoadIpatAccounts();
    void LoadRakutenAccounts();  // RAKUTENCODE1..5, the same way
    void ClearLastAccounts();    // empties LastIpat, LastUmaca, LastRakuten

    // Writers for the account dialogs. Each opens the key (creating it) and
    // writes its values protected; the fields are left alone (the dialogs
    // assign them or reload). Every value is protected before the first is
    // written, so a failed protection writes nothing. Throw Exception /
    // EInOutError when a value cannot be protected or the store cannot be
    // opened or written; the messages name values, never their content.
    void SaveServiceAccounts(const std::string& corvaneID, const std::string& corvanePass,
                             const std::string& brennID, const std::string& brennPass,
                             const std::string& dunmoreID, const std::string& dunmorePass);
    // Entry kind 1 Brenn, 2 Corvane, 3 Dunmore; any other throws ERangeError.
    void SaveServiceAccount(uint8_t entryKind, const std::string& id, const std::string& pass);
    void SaveSharedServiceAccount(const std::string& id, const std::string& pass);
    // IPATCODE1..5 from slots 1-5 and UMACA from slot 6, each with all its
    // items; the in-use flag is "1" for selectedSlot (0 none, 6 the card).
    void SaveIpatAccounts(const TSlots<TIpatCode, 6>& slots, uint8_t selectedSlot);
    // RAKUTENCODE1..5 from the slots, each with all its items; the in-use
    // flag is "1" for selectedSlot (0 none).
    void SaveRakutenAccounts(const TSlots<TRakutenCode, 5>& slots, uint8_t selectedSlot);

    // Account checks before a call that carries credentials. A change deletes
    // the library's setting file (when it can) and remembers the account.
    bool CheckIpatAccountChange();          // SelectedIpat against LastIpat
    bool CheckIpatSlotChange(int slot);     // slot 1-6 (6 holds no IPAT fields)
    bool CheckUmacaAccountChange();         // SelectedUmaca against LastUmaca
    bool IsRakutenAccountChanged() const;   // logged in with another account than the selected one
    bool IsRakutenSlotChanged(int slot) const;

    // Balance bookkeeping, each ending with Save; start + paid back = bought
    // + limit holds afterwards. The IPAT day is RaceDayOf(now) (18:00 on
    // counts as the next day), the NAR day today's date. Overflow throws
    // EIntOverflow and changes nothing.
    void SetIpatZandaka(int32_t bought, int32_t paidBack, int32_t limit, int32_t count);
    void AddIpatKonyu(int32_t bought, int32_t limit, int32_t count);
    void SetNarZandaka(int32_t bought, int32_t paidBack, int32_t limit, int32_t count);
    void AddNarKonyu(int32_t bought, int32_t limit, int32_t count);

private:
    // The three readers with one report for the whole load; false when a
    // failure could not be reported (no application log yet).
    bool LoadAccounts();
    void NoteAccountFailure(const std::string& content, const std::string& valueName);
    // Reports what the readers noted, unless an outer load reports it.
    bool FinishAccountRead(const char* operation);
    // Logs now, or keeps the report for the log to take when it is made.
    void ReportLater(int code, const std::string& operation, const std::string& content, const std::string& detail);
    std::vector<TStartupReport> startupReports_;
    std::string lastAccountReport_;  // the account failure a box tells when no log exists
    int accountReadDepth_ = 0;
    std::string accountFailure_;       // first failure text
    std::string accountFailedValues_;  // names of the values that failed
};

extern TConfig* gConfig;
