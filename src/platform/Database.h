#pragma once
// Our database layer over SQLite: connections, transactions, prepared
// statements with named parameters, and the typed values and field
// definitions that the table cursor (DatabaseTable.h) shares.
//
// Conventions of the stored values, the same for every file:
//  - text columns hold UTF-8; callers pass and get CP932 strings;
//  - dates are ISO-8601 text: "YYYY-MM-DD" for a whole day, otherwise
//    "YYYY-MM-DD HH:MM:SS" (seconds rounded);
//  - DECIMAL(19) columns (money and other exact amounts) hold Currency Raw,
//    the value x 10000, as a 64-bit integer; integer columns hold the plain
//    number. A Currency bound as a parameter is always its Raw value, so bind
//    a Currency only where a DECIMAL column is compared;
//  - SQL text and identifiers never come from outside input: values always
//    travel as bound parameters, and the cursor takes table and column names
//    from the file's own schema and quotes them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"

struct sqlite3;
struct sqlite3_stmt;

// A failure of the database engine or of the layer's use (missing file,
// locked file, constraint, a row that is not in edit mode, ...).
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(const std::string& message, int code = 0) : Exception(message), Code(code) {}
    int Code;  // SQLite extended result code, 0 for the layer's own checks
};

// Declared column types, read from the schema's type names:
//   TEXT(n) text of at most n characters (a double-byte character counts one)
//   LONGTEXT text without a limit
//   BYTE 0..255, SMALLINT 16-bit, LONG 32-bit integer
//   DATETIME ISO text, DECIMAL(19) Currency Raw, DOUBLE floating point
// Columns of computed results have no declared type (Unknown) and convert by
// what they hold.
enum class TFieldType { Unknown, Text, Memo, Byte, SmallInt, Integer, Date, Decimal, Double };

struct TFieldDef {
    std::string Name;      // CP932
    std::string NameUtf8;  // as the schema spells it
    TFieldType Type = TFieldType::Unknown;
    int Size = 0;          // characters, for Text
    bool NotNull = false;
};

TFieldDef MakeFieldDef(const std::string& nameUtf8, const char* declType, bool notNull = false);

// A value passed to the layer (a parameter, a key, a field to set).
class TDbValue {
public:
    enum class TKind { Null, Integer, Float, Text, Date, Currency };

    TDbValue() = default;
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    TDbValue(T v) : Kind(TKind::Integer), Int(static_cast<int64_t>(v)) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t))
            Int = CheckedCast<int64_t>(v);
    }
    TDbValue(double v) : Kind(TKind::Float), Float(v) {}
    TDbValue(const std::string& cp932) : Kind(TKind::Text), Text(cp932) {}
    TDbValue(std::string&& cp932) : Kind(TKind::Text), Text(std::move(cp932)) {}
    TDbValue(const char* cp932) : Kind(TKind::Text), Text(cp932) {}
    TDbValue(TDateTime v) : Kind(TKind::Date), Float(v.Value) {}
    TDbValue(Currency v) : Kind(TKind::Currency), Int(v.Raw) {}
    static TDbValue Null() { return TDbValue(); }

    TKind Kind = TKind::Null;
    int64_t Int = 0;     // Integer, Currency Raw
    double Float = 0.0;  // Float, Date
    std::string Text;    // CP932
};

// A value as SQLite stores it (text in UTF-8).
struct TDbStorage {
    enum class TKind { Null, Integer, Real, Text };
    TKind Kind = TKind::Null;
    int64_t Int = 0;
    double Real = 0.0;
    std::string Text;
};

// Conversions between the two, by the column's declared type. They throw
// EConvertError for a value the column cannot take (a text that is no number
// for an integer column) and ERangeError for a number outside its type.
TDbStorage ToStorage(const TDbValue& v, const TFieldDef& f);
std::string StorageAsString(const TDbStorage& s, const TFieldDef& f);  // CP932; Null gives ""
int64_t StorageAsInt64(const TDbStorage& s, const TFieldDef& f);       // Null gives 0
double StorageAsFloat(const TDbStorage& s, const TFieldDef& f);
Currency StorageAsCurrency(const TDbStorage& s, const TFieldDef& f);
TDateTime StorageAsDateTime(const TDbStorage& s, const TFieldDef& f);
TDbValue StorageAsValue(const TDbStorage& s, const TFieldDef& f);

std::string FormatIsoDateTime(TDateTime dt);  // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"
bool TryParseIsoDateTime(const std::string& text, TDateTime& out);
// A schema name in double quotes, for SQL text built from the schema only.
std::string QuoteIdentifier(const std::string& nameUtf8);

class TDatabase;

// Something that holds statements on a connection and must let go of them
// when the connection closes (tables, queries, statements).
class TDatabaseClient {
public:
    virtual ~TDatabaseClient() = default;
    virtual void ConnectionClosing() = 0;
    virtual void ConnectionGone() = 0;  // the connection object is being destroyed
};

// Schema of one table as the cursor uses it.
struct TIndexColumn {
    int Field = 0;      // position in TTableInfo::Fields
    bool Desc = false;
};
struct TIndexDef {
    std::string Name;  // CP932; "PrimaryKey" for the table's primary key
    bool Unique = false;
    std::vector<TIndexColumn> Columns;
};
struct TTableInfo {
    std::string Name;      // CP932
    std::string NameUtf8;  // as the schema spells it
    std::vector<TFieldDef> Fields;
    std::vector<TIndexDef> Indexes;
    int FieldIndex(const std::string& cp932) const;         // -1 when missing; ASCII letters match in any case
    const TIndexDef* FindIndex(const std::string& cp932) const;

    std::unordered_map<std::string, int> ByName;
};

// One connection to one database file (conHorse, conRace, ...).
class TDatabase {
public:
    explicit TDatabase(std::string fileName = "");
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    void SetFileName(const std::string& cp932Path);  // closes the connection first
    const std::string& FileName() const { return fileName_; }

    // Opens the existing file in WAL mode. Throws EDatabaseError (naming the
    // file) when the file is missing, is not a database, is locked by another
    // connection, or fails the quick check of the first open.
    void Open();
    // Closes every table, query and statement on it first; an open
    // transaction is rolled back.
    void Close();
    bool Connected() const { return db_ != nullptr; }

    // Write transactions: begin takes the write lock at once, so a file that
    // another connection is writing fails here, with a clear message.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // Runs SQL text of our own (no outside values), possibly several statements.
    void ExecSQL(const std::string& cp932Sql);
    // Writes the WAL into the database file, so that a plain copy is complete.
    void Checkpoint();

    // Deferred sync, for a bulk writer that can redo what it wrote (an import
    // whose stamp has not moved): commits stay whole and in order, but are
    // only on disk after Flush, so a power loss may lose the latest ones.
    // Also applies to later opens. Switching it off syncs in full again, then
    // flushes.
    void SetDeferredSync(bool on);
    bool DeferredSync() const { return deferredSync_; }
    // Puts every commit so far on disk (the file and its WAL); EInOutError
    // when the system cannot.
    void Flush();

    // Schema of a table of this file; EDatabaseError when there is none.
    const TTableInfo& TableInfo(const std::string& cp932Table);
    std::vector<std::string> TableNames();  // CP932, in the order of the schema

    // For the layer's own units.
    sqlite3* Handle();
    void Register(TDatabaseClient* c);
    void Unregister(TDatabaseClient* c);
    [[noreturn]] void Fail(int rc, const std::string& what) const;
    void Check(int rc, const std::string& what) const;

    // Busy wait in milliseconds; 0 (the default) fails at once, as the program
    // has one thread and nothing could release a lock while it waited.
    void SetBusyTimeout(int ms);

private:
    std::string fileName_;
    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = 0;
    std::vector<TDatabaseClient*> clients_;
    std::map<std::string, std::unique_ptr<TTableInfo>> tables_;  // by folded UTF-8 name
    bool inTrans_ = false;
    bool checked_ = false;  // the quick check passed on an earlier open
    bool deferredSync_ = false;
};

// A prepared statement with named parameters (":name", "@name" or "$name";
// names are given with or without the mark). The parameters are kept here
// and bound at each run, so a statement survives closing and reopening its
// connection.
class TStatement : public TDatabaseClient {
public:
    TStatement(TDatabase& db, const std::string& cp932Sql = "");
    ~TStatement() override;
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    void SetSQL(const std::string& cp932Sql);
    const std::string& SQL() const { return sql_; }
    void SetParam(const std::string& name, const TDbValue& value);
    void ClearParams();

    // Runs a statement that returns no rows; the number of rows it changed.
    int64_t ExecSQL();
    // Steps through the rows; the first call runs the statement. False at the end.
    bool Step();
    void Reset();  // back to before the first row (parameters kept)

    // The current row. Columns by position (from 0) or by name.
    int ColumnCount();
    const TFieldDef& Column(int i);
    int ColumnIndex(const std::string& cp932Name);  // EDatabaseError when missing
    const TDbStorage& Storage(int i);
    bool IsNull(int i) { return Storage(i).Kind == TDbStorage::TKind::Null; }
    std::string GetString(int i) { return StorageAsString(Storage(i), Column(i)); }
    int64_t GetInt64(int i) { return StorageAsInt64(Storage(i), Column(i)); }
    int32_t GetInteger(int i);
    double GetFloat(int i) { return StorageAsFloat(Storage(i), Column(i)); }
    Currency GetCurrency(int i) { return StorageAsCurrency(Storage(i), Column(i)); }
    TDateTime GetDateTime(int i) { return StorageAsDateTime(Storage(i), Column(i)); }

    void ConnectionClosing() override;
    void ConnectionGone() override;

private:
    void Prepare();
    void BindAll();
    void LoadRow();

    TDatabase* db_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
    bool running_ = false;
    bool done_ = false;
    std::vector<std::pair<std::string, TDbValue>> params_;  // UTF-8 name without mark
    std::vector<TFieldDef> columns_;
    std::vector<TDbStorage> row_;
};

// Low-level helpers shared by the layer's units.
namespace DbDetail {
// Binds a stored value to a 1-based parameter position.
// copyText false: the text must stay put until the statement is reset.
void Bind(sqlite3_stmt* st, int pos, const TDbStorage& v, bool copyText = true);
TDbStorage ReadColumn(sqlite3_stmt* st, int col);
std::string FoldName(const std::string& cp932);  // ASCII letters to lower case, CP932-aware
// A statement cache keyed by SQL text, finalised together.
class TStatementCache {
public:
    ~TStatementCache() { Clear(); }
    sqlite3_stmt* Get(TDatabase& db, const std::string& utf8Sql);
    void Clear();

private:
    std::unordered_map<std::string, sqlite3_stmt*> map_;
};
// Resets a statement when the scope ends, so no read stays open.
class TResetOnExit {
public:
    explicit TResetOnExit(sqlite3_stmt* st) : st_(st) {}
    ~TResetOnExit();
    TResetOnExit(const TResetOnExit&) = delete;
    TResetOnExit& operator=(const TResetOnExit&) = delete;

private:
    sqlite3_stmt* st_;
};
}  // namespace DbDetail
