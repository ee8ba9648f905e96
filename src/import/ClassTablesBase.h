#pragma once
// What the two record reflectors (TJVTables for JRA, TNVTables for NAR) share:
// the record head, the table batches, the decision frame of the race, runner,
// payout, horse and jockey tables, and the column maps that carry record
// fields into table columns.
//
// Positions are 1-based byte positions of the CP932 record; fields are cut on
// bytes (a double-byte character is two), never by characters. A record
// shorter than its layout reads as empty past its end; a longer one is cut at
// the layout's length.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/ClassOddsFiles.h"
#include "platform/Database.h"
#include "platform/DateTime.h"

class TTable;

// The connections a reflector writes through (the data module's conHorse,
// conRace, conRacese, conMaster, conTrain). A missing one makes the batches
// of its tables fail with -900; odds and WIN5 batches need none.
struct TTablesConnections {
    TDatabase* Horse = nullptr;   // 競走馬マスタ
    TDatabase* Race = nullptr;    // レース詳細, 払戻
    TDatabase* Racese = nullptr;  // 馬毎レース情報
    TDatabase* Master = nullptr;  // 騎手マスタ
    TDatabase* Train = nullptr;   // 坂路調教 (JRA only)
    // Second connections on race.mdb and racese.mdb for the realtime tables
    // (conSokuhoRace, conSokuhoRacese); without them realtime RA, SE, HR, TC
    // and CC records fail with -900.
    TDatabase* SokuhoRace = nullptr;
    TDatabase* SokuhoRacese = nullptr;
};

// How a record field becomes a column value.
enum class TFieldConv : uint8_t {
    Text,         // the bytes as they stand
    Trimmed,      // JTrim: blanks, control codes and the full-width space off both ends
    TrimBlanks,   // blanks and control codes off both ends
    Strict,       // decimal integer; anything else fails the record
    Integer,      // decimal integer, 0 when it is not one
    Date,         // "yyyymmdd"; Null when no valid date
    KeyDate,      // a key's date: no valid date fails the record
    Amount,       // Integer, written as a Currency amount (value unchanged)
    Amount64,     // a 64-bit decimal integer (0 when not one), as a Currency amount
    Weight,       // weight carried (負担重量), tenths of a kilogram; NAR Banei rule
    ZeroAmount,   // always 0, as an amount
    Empty,        // always the empty text
};

struct TFieldColumn {
    std::string Name;  // CP932 column name
    int Pos;           // 1-based byte position in the record
    int Len;           // bytes
    TFieldConv Conv;
};
using TFieldColumns = std::vector<TFieldColumn>;

class TTablesBase {
public:
    virtual ~TTablesBase();
    TTablesBase(const TTablesBase&) = delete;
    TTablesBase& operator=(const TTablesBase&) = delete;

    // The stored-data batches of the service's record ids (ClassTablesJV.h
    // gives their results), so one import loop serves both services.
    virtual int OpenTables(const std::string& id) = 0;
    virtual int ReflectRecord(const std::string& record) = 0;
    virtual int CloseTables(const std::string& id, uint8_t commit) = 0;

    // The record last passed to ReflectRecord, whole, and its head.
    std::string CurrentRecord;
    std::string RecordId;   // bytes 1-2
    std::string DataKubun;  // byte 3
    TDateTime CreatedDate;  // bytes 4-11; "00000000", blanks or no valid date give 1980-01-01

    // Live notice lines (WH, WE, AV, JC records without their CR LF).
    std::vector<std::string> SokuhoLines;

    // The odds day files and the WIN5 / triple-umatan file (OddsFileName,
    // LoadedOddsFileName and OddsLines live there).
    TOddsFiles& OddsFiles() { return odds_; }

    // The record buffers: the last record of each id, cut to its layout's length.
    const std::string& Buffer(const std::string& id) const;

    // Appends the current record less its last two bytes to SokuhoLines; 0.
    // -900 (nothing logged) when the bytes that name its live-data file are
    // not digits: the course code (20-21) and, but for WE, the race (26-27).
    int AddSokuhoLine();

    // The ids both streams take alike: O1-O6 and WF into their files, the
    // live notices to SokuhoLines, TC and CC. False for any other id.
    bool ReflectCommonRecord(const std::string& id, int& result);

    // ---- Realtime streams ----
    // One record of a realtime stream: RA, SE, HR into the realtime tables,
    // O1-O6 and WF into their files, WH/WE/AV/JC to SokuhoLines, TC and CC.
    // 0; -907 the stored row is newer; -903 any other id (nothing logged);
    // -900 failure (logged). The creation date of an invalid 4-11 is 0.
    int ReflectSokuhoRecord(const std::string& record);
    // The realtime tables (レース詳細, 馬毎レース情報, 払戻 on the second
    // connections) and one transaction on the race connection; runner rows
    // are written without one. Both throw on failure; a failed open leaves
    // nothing open. Close commits when commit is 1, else rolls back.
    void OpenSokuhoTables();
    void CloseSokuhoTables(uint8_t commit);
    // Frame of a realtime odds fetch; End saves the held lines (throws).
    void BeginSokuhoOdds() { odds_.BeginSokuhoOdds(); }
    void EndSokuhoOdds() { odds_.EndSokuhoOdds(); }
    // Start-time (TC) and course (CC) changes: the realtime race row while it
    // holds the race card (データ区分 "2"), then the open race windows are
    // told. 0, or -900 (logged) when the realtime tables are not open or the
    // record cannot be read.
    int ReflectSokuhoTC();
    int ReflectSokuhoCC();

    // ---- Live-data files (<program folder>/Sokuho/yyyymmdd) ----
    // Empties SokuhoLines and creates the day folder when missing (throws).
    void PrepareSokuhoFolder(TDateTime day);
    // Rewrites this service's files of the day from SokuhoLines, sorted;
    // files of the other service's courses stay. 0; -902 nothing collected
    // (folder untouched); -900 failure (nothing logged).
    int WriteSokuhoFiles(TDateTime day);
    // The day folder of the live-data files.
    static std::string SokuhoFolder(TDateTime day);

    // Reading the head as ReflectRecord does: fills CurrentRecord, RecordId,
    // DataKubun and CreatedDate.
    void ReadHead(const std::string& record);

protected:
    enum TTableIndex { kUM, kRA, kSE, kHR, kKS, kHC, kTableCount };

    TTablesBase(TOddsSource source, const TTablesConnections& connections);

    bool Nar() const { return source_ == TOddsSource::NAR; }
    std::string Unit() const { return Nar() ? "ClassTablesNV" : "ClassTablesJV"; }

    // Batches of the database tables: open on the primary key and begin a
    // transaction / commit or roll back and close. 0 or -900 (logged).
    int OpenTableBatch(const std::string& id, TTableIndex table);
    int CloseTableBatch(const std::string& id, TTableIndex table, uint8_t commit);

    // The record ids both reflectors take: RA, SE, HR, KS, O1-O6, WF and the
    // live notices. Open: -903 for others; close: -900 for others; reflect
    // (on the head ReadHead read): -903 for others.
    int OpenSharedTables(const std::string& id);
    int CloseSharedTables(const std::string& id, uint8_t commit);
    int ReflectSharedRecord();

    // The routines of the tables, on the current record. 0, -907, -900.
    int ReflectRA();
    int ReflectSE();
    // sokuho: into the realtime table (the decision is the same).
    int ReflectHR(bool sokuho = false);
    int ReflectKS();
    // Horse master, UM (JRA) or NU (NAR), with the record's update routine.
    int ReflectHorse(const std::function<int(TTable&)>& update);

    // What a record does to the row its key found.
    enum class TRowAction { Refuse, Delete, Leave, Rewrite };
    // The write of a keyed record, the same for every table: the key is
    // sought on the table's primary key, and a found row gets the action
    // actionOnFound gives for it: Refuse gives -907, Delete deletes (0), Leave
    // changes nothing (0), Rewrite edits the row and calls update. A row not
    // found is appended and updated when appendMissing is set, else 0; such a
    // record first tries its row as new, and is sought only when that fails.
    int WriteRow(TTable& t, const std::vector<TDbValue>& key, bool appendMissing,
                 const std::function<TRowAction(const TTable&)>& actionOnFound,
                 const std::function<int(TTable&)>& update);
    // The action of a record of the race or runner table on its found row.
    TRowAction RaceRowAction(const TTable& t) const;

    // Column writers: write the columns into the row in edit or insert mode
    // and post it. 0 or -900 (logged, the row dropped).
    int UpdateRA(TTable& t);
    int UpdateSE(TTable& t);
    int UpdateHR(TTable& t);
    int UpdateKS(TTable& t);
    // detail gives the log's detail line; it is built only for a failure.
    int UpdateColumns(TTable& t, const std::string& buffer, const TFieldColumns& columns, const char* routine,
                      int code, const std::function<std::string()>& detail);
    // The field numbers of the columns in the table, looked up once a batch.
    const std::vector<int>& ColumnFields(const TTable& t, const TFieldColumns& columns);

    TTable& Table(TTableIndex table);
    // The realtime table of RA, SE or HR; throws when it is not open.
    TTable& SokuhoTable(TTableIndex table);
    int ReflectSokuhoRA();
    int ReflectSokuhoSE();
    int ReflectSokuhoHR();
    // The realtime decision of a found race or runner row.
    TRowAction SokuhoRowAction(const TTable& t) const;
    void ReadSokuhoHead(const std::string& record);
    // Copies the current record into the buffer of the id and returns it.
    const std::string& Fill(TTableIndex table);
    // Whether the row's creation date is later than the record's.
    bool StoredNewer(const TTable& t) const;
    // The data kind as a digit, 10 when it is not one.
    int KubunDigit() const;
    // Logs an error of a routine with the record and returns code.
    int Fail(int code, const std::string& routine, const std::string& message, const std::string& detail);
    void LogError(int code, const std::string& routine, const std::string& message, const std::string& detail);
    std::string Detail(size_t bytes) const { return CurrentRecord.substr(0, bytes); }

    static const TFieldColumns& RaColumns(bool nar);
    static const TFieldColumns& SeColumns();
    static const TFieldColumns& HrColumns();
    static const TFieldColumns& KsColumns();
    // The horse-master columns both records share: creation date to owner name.
    static TFieldColumns HorseHeadColumns(TFieldConv breedingNumber);

    TOddsSource source_;
    std::unique_ptr<TTable> tables_[kTableCount];
    std::string buffers_[kTableCount];
    TOddsFiles odds_;
    // Realtime tables by TTableIndex (RA, SE, HR only); TC and CC buffers.
    std::unique_ptr<TTable> sokuho_[kTableCount];
    std::string tcBuffer_, ccBuffer_;
    struct TColumnFields {
        const TTable* Table;
        const TFieldColumns* Columns;
        std::vector<int> Fields;
    };
    std::vector<TColumnFields> columnFields_;  // emptied whenever a batch opens
    // Set while a row is tried as new: a column writer that fails then logs
    // nothing, as the sought write that follows tells the failure itself.
    bool tryingNew_ = false;
};

// Field cutting and conversions of the column maps, for the units of the
// reflectors and their tests.
namespace TablesField {
// Bytes pos..pos+len-1 of the record (1-based); only what the record holds.
std::string Cut(const std::string& record, int pos, int len);
// Decimal integer: leading blanks, an optional sign, digits, nothing after.
bool TryDecimal(const std::string& s, int64_t& value);
// 32-bit decimal integer; EConvertError naming the field otherwise.
int32_t Strict(const std::string& s, const char* what);
// 32-bit decimal integer, 0 when it is not one.
int32_t IntOrZero(const std::string& s);
// Hexadecimal digits after leading blanks, 0 when they are not that.
int64_t HexOrZero(const std::string& s);
// The date "yyyymmdd" at pos; the zero date when it is not a valid date.
TDateTime KeyDay(const std::string& record, int pos);
// A race, horse or time field that must fit a byte: ERangeError naming it otherwise.
uint8_t ByteOf(int32_t value, const char* what);
}  // namespace TablesField
