#pragma once
// Table cursors and static queries over the database layer (Database.h).
//
// TTable walks one table in the order of its primary key, of a named index
// or, without an index, in stored order. Every move and seek reads the row
// afresh by its key, so no read stays open between calls: a row posted
// through another component or connection is seen on the next move, and the
// WAL can be checkpointed at any time.
//
// Moves, seeks and Close work like the data-access components the program
// was designed around: a move or seek first posts a modified row in edit or
// insert mode (and drops an unmodified one); Close drops it.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Database.h"

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// Where a seek lands, for a key that may be a prefix of the index's columns:
//   FirstEq / LastEq    the first / last row whose key starts with the values
//   AfterEq / BeforeEq  the first row at or after / the last row at or before
//   After / Before      the first row after / the last row before every such row
// "After" follows the index's own order, so on a column kept newest first it
// goes to older values.
enum class TSeekOption { FirstEq, LastEq, AfterEq, After, BeforeEq, Before };

class TDataSet : public TDatabaseClient {
public:
    explicit TDataSet(TDatabase& db);
    ~TDataSet() override;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDatabase& Database() const;

    virtual void Open() = 0;
    virtual void Close() = 0;
    bool Active() const { return state_ != TDataSetState::Inactive; }
    TDataSetState State() const { return state_; }

    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    // Eof: after a move past the last row, after Last, or after a failed
    // seek. Bof: after First or a move before the first row. Both on an
    // empty set.
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return Active() && !hasRow_ && eof_ && bof_; }
    // A current row exists (not empty, not after a failed seek).
    bool HasRow() const { return hasRow_; }
    virtual int64_t RecordCount() = 0;

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const TFieldDef& FieldDef(int i) const;
    int FieldIndex(const std::string& name) const;  // -1 when there is no such field
    bool HasField(const std::string& name) const { return FieldIndex(name) >= 0; }

    // Field values of the current row by column name (ASCII letters in any
    // case). Without a current row every field reads as Null. Null reads as
    // "" or 0. Integer getters throw ERangeError when the value does not fit.
    bool IsNull(const std::string& field) const;
    std::string GetString(const std::string& field) const;
    int64_t GetInt64(const std::string& field) const;
    int32_t GetInteger(const std::string& field) const;
    int16_t GetSmallInt(const std::string& field) const;
    uint16_t GetWord(const std::string& field) const;
    TDateTime GetDateTime(const std::string& field) const;
    Currency GetCurrency(const std::string& field) const;
    double GetFloat(const std::string& field) const;
    TDbValue GetValue(const std::string& field) const;

    void ConnectionClosing() override;
    void ConnectionGone() override;

protected:
    void SetFields(std::vector<TFieldDef> fields);
    int Col(const std::string& field) const;  // throws when missing
    const TDbStorage& Cell(const std::string& field) const;
    // Brings row_ up to date before a field is read.
    virtual void Freshen() const {}
    void ClearRow();

    TDatabase* db_;
    std::vector<TFieldDef> fields_;
    std::unordered_map<std::string, int> byName_;
    std::vector<TDbStorage> row_;
    TDataSetState state_ = TDataSetState::Inactive;
    bool hasRow_ = false;
    bool eof_ = true;
    bool bof_ = true;
};

class TTable : public TDataSet {
public:
    TTable(TDatabase& db, const std::string& tableName = "", const std::string& indexName = "");
    ~TTable() override;

    void SetTableName(const std::string& name);  // closes the table first
    const std::string& TableName() const { return tableName_; }
    // "PrimaryKey", the name of an index of the table, or "" for stored order.
    // May change while open; the current row stays.
    void SetIndexName(const std::string& name);
    const std::string& IndexName() const { return indexName_; }
    // A read-only table refuses Edit, Append, Delete and the setters.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }

    // Opens on the first row. EDatabaseError when the connection is closed or
    // the table or index does not exist.
    void Open() override;
    void Close() override;

    void First() override;
    void Last() override;
    void Next() override;
    void Prior() override;
    int64_t RecordCount() override;

    // Seeks on the current index; the key gives the first columns of the
    // index, converted to the columns' types. True when a row was found;
    // otherwise there is no current row and Eof is true.
    bool Seek(const std::vector<TDbValue>& key, TSeekOption option = TSeekOption::FirstEq);

    void Edit();
    void Append();
    void Insert() { Append(); }
    // Begins a row for a key the caller takes to be new, without a seek: Post
    // writes it only if its own columns of the current index (a unique one)
    // hold `key`, none Null, and no row holds that key yet. Otherwise it writes
    // nothing and, as after a failed seek, there is no current row. The key is
    // converted as Seek converts it.
    void AppendNew(const std::vector<TDbValue>& key);
    // Writes the row: an insert sets only the columns that were assigned (the
    // others take the table's default), an update only the changed ones.
    // Afterwards the row is current, read back as stored (when a field is
    // first read: a writer that seeks on at once never pays for it).
    void Post();
    void Cancel();
    // Deletes the current row; the row after it (or else before it) becomes current.
    void Delete();
    bool Modified() const;

    // Setters, in edit or insert mode only. A text longer than its column is
    // cut at the column's size in characters.
    void SetValue(const std::string& field, const TDbValue& value);
    // By the field's number (FieldIndex), for writers that look names up once.
    void SetValue(int field, const TDbValue& value);
    void SetString(const std::string& field, const std::string& cp932) { SetValue(field, TDbValue(cp932)); }
    void SetInt64(const std::string& field, int64_t v) { SetValue(field, TDbValue(v)); }
    void SetInteger(const std::string& field, int32_t v) { SetValue(field, TDbValue(v)); }
    void SetSmallInt(const std::string& field, int16_t v) { SetValue(field, TDbValue(v)); }
    void SetWord(const std::string& field, uint16_t v) { SetValue(field, TDbValue(v)); }
    void SetDateTime(const std::string& field, TDateTime v) { SetValue(field, TDbValue(v)); }
    void SetCurrency(const std::string& field, Currency v) { SetValue(field, TDbValue(v)); }
    void SetFloat(const std::string& field, double v) { SetValue(field, TDbValue(v)); }
    void SetNull(const std::string& field) { SetValue(field, TDbValue::Null()); }

    void ConnectionClosing() override;
    void ConnectionGone() override;

protected:
    void Freshen() const override;

private:
    // A condition as the shape of its terms, one character each, so a cursor
    // finds its prepared statement without writing SQL text: 'e' (= ?), 'n'
    // (IS NULL), 'N' (IS NOT NULL), '>' and '<' apply to the index's columns
    // in order; 'r' (rowid > ?), 'R' (rowid < ?), '#' (rowid = ?), '1' (true).
    struct TWhere {
        std::string Shape;
        std::vector<TDbStorage> Args;
    };
    void RequireActive() const;
    void RequireWritable() const;
    void RequireSettable() const;  // writable and in edit or insert mode
    void CheckBrowseMode();
    const TIndexDef* ResolveIndex(const std::string& name) const;
    std::string OrderBy(bool forward) const;
    std::string WhereSql(const std::string& shape) const;
    // The statement cached under `key`, prepared from `sql()` the first time.
    template <typename MakeSql>
    sqlite3_stmt* Statement(const std::string& key, MakeSql sql);
    void ForgetStatements();
    // Reads the first row matching the condition in the given direction.
    bool FetchOne(const TWhere& where, bool forward);
    bool FetchRowid(int64_t rowid);
    void EqPrefix(TWhere& w, const std::vector<TDbStorage>& key, size_t count) const;
    bool FindEqual(const std::vector<TDbStorage>& key, bool forward);
    bool FindBeyond(const std::vector<TDbStorage>& key, bool forward);
    bool FindNeighbour(const std::vector<TDbStorage>& key, int64_t rowid, bool forward);
    std::vector<TDbStorage> CurrentKey() const;
    void SetEmpty();
    // The first values of the index's columns, converted to their types.
    std::vector<TDbStorage> KeyStorage(const std::vector<TDbValue>& key) const;
    bool RowHoldsNewKey() const;
    void DropUnwritten();
    void Step(sqlite3_stmt* st, const std::string& what);

    std::string tableName_;
    std::string indexName_;
    bool readOnly_ = false;
    const TTableInfo* info_ = nullptr;
    const TIndexDef* index_ = nullptr;
    std::string selectList_;  // rowid and every column, quoted
    std::string quotedTable_;
    std::vector<std::string> quotedFields_;
    DbDetail::TStatementCache cache_;
    std::unordered_map<std::string, sqlite3_stmt*> keyed_;  // statements of cache_ by their shape
    const TIndexDef* keyedIndex_ = nullptr;                 // the index those shapes name
    const TTableInfo* namedFor_ = nullptr;                  // the schema the names and fields above come from
    std::string keyBuf_;
    // Post's last statement (nullptr: none yet, or an edit that changed nothing),
    // the kind and columns it was made for, and their numbers.
    sqlite3_stmt* posted_ = nullptr;
    char postedKind_ = 0;  // 'I' insert, 'N' insert of a new key, 'U' update
    std::vector<bool> postedColumns_;
    std::vector<int> postCols_;
    int64_t rowid_ = 0;
    std::vector<bool> modified_;
    std::optional<int64_t> beforeInsert_;
    // The key an AppendNew row must hold; empty for any other row.
    std::vector<TDbStorage> newKey_;
    // Posted and not read back yet.
    mutable bool stale_ = false;
};

// A query whose rows are read in whole when it opens (a static result):
// free to walk both ways, read-only, and it holds no read open on the file.
class TQuery : public TDataSet {
public:
    TQuery(TDatabase& db, const std::string& cp932Sql = "");

    void SetSQL(const std::string& cp932Sql);  // closes the query; parameters are cleared
    const std::string& SQL() const { return stmt_.SQL(); }
    void SetParam(const std::string& name, const TDbValue& value) { stmt_.SetParam(name, value); }
    void ClearParams() { stmt_.ClearParams(); }

    void Open() override;
    void Close() override;
    // Runs a statement that returns no rows; the number of rows it changed.
    int64_t ExecSQL() { return stmt_.ExecSQL(); }

    void First() override;
    void Last() override;
    void Next() override;
    void Prior() override;
    int64_t RecordCount() override { return static_cast<int64_t>(rows_.size()); }

private:
    void Show(size_t i);

    TStatement stmt_;
    std::vector<std::vector<TDbStorage>> rows_;
    size_t pos_ = 0;
};
