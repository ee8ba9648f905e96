/*
 * Implements two data sets behind one set of row accessors: a table cursor that fetches one row at
 * a time, and a query that loads its whole result into memory. The accessors turn a field name
 * into a position and convert that cell of the shared row buffer. The cursor describes each search
 * as a string of one-letter conditions plus arguments, and FetchOne turns it into a one-row SELECT
 * whose prepared statement is kept for the next search of that shape. Edits change the buffer and
 * mark columns; Post writes the marked ones, and the row is read back at the next access.
 */
#include "platform/DatabaseTable.h"

#include <sqlite3.h>

#include "platform/Cp932.h"

// ---------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet(TDatabase& db) : db_(&db) { db.Register(this); }

// db_ is null once the connection object has gone first, so the two may be destroyed in either
// order.
TDataSet::~TDataSet() {
    if (db_) db_->Unregister(this);
}

TDatabase& TDataSet::Database() const {
    if (!db_) throw EDatabaseError("データベースがありません");
    return *db_;
}

void TDataSet::ConnectionClosing() { Close(); }

void TDataSet::ConnectionGone() {
    Close();
    db_ = nullptr;
}

void TDataSet::SetFields(std::vector<TFieldDef> fields) {
    fields_ = std::move(fields);
    byName_.clear();
    // emplace keeps the first entry, so when a query returns two columns of the same name, the
    // name finds the leftmost one.
    for (size_t i = 0; i < fields_.size(); ++i) byName_.emplace(DbDetail::FoldName(fields_[i].Name), static_cast<int>(i));
    ClearRow();
}

void TDataSet::ClearRow() { row_.assign(fields_.size(), TDbStorage{}); }

const TFieldDef& TDataSet::FieldDef(int i) const {
    if (i < 0 || i >= FieldCount()) throw ERangeError("列番号が範囲外です : " + std::to_string(i));
    return fields_[i];
}

int TDataSet::FieldIndex(const std::string& name) const {
    // The keys are stored folded, so a name already in lower case is found here without the cost
    // of folding it.
    auto it = byName_.find(name);
    if (it == byName_.end()) it = byName_.find(DbDetail::FoldName(name));
    return it == byName_.end() ? -1 : it->second;
}

int TDataSet::Col(const std::string& field) const {
    if (!Active()) throw EDatabaseError("データセットが開かれていません");
    int i = FieldIndex(field);
    if (i < 0) throw EDatabaseError("列が存在しません : " + field);
    return i;
}

// Without a current row every field reads as Null, so text comes back empty and integers as 0
// instead of throwing. The Null cell is static because the caller gets a reference.
const TDbStorage& TDataSet::Cell(const std::string& field) const {
    static const TDbStorage kNull;
    int i = Col(field);
    Freshen();
    return hasRow_ ? row_[i] : kNull;
}

bool TDataSet::IsNull(const std::string& field) const { return Cell(field).Kind == TDbStorage::TKind::Null; }

std::string TDataSet::GetString(const std::string& field) const {
    return StorageAsString(Cell(field), fields_[Col(field)]);
}

int64_t TDataSet::GetInt64(const std::string& field) const { return StorageAsInt64(Cell(field), fields_[Col(field)]); }

namespace {
// Refuses a value that does not fit instead of cutting it off: 70000 passes GetInteger, but
// GetWord throws because its largest value is 65535.
template <typename T>
T Narrow(int64_t v, const std::string& field) {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        throw ERangeError(std::to_string(v) + " は列 " + field + " の型の範囲外です");
    return static_cast<T>(v);
}
}  // namespace

int32_t TDataSet::GetInteger(const std::string& field) const { return Narrow<int32_t>(GetInt64(field), field); }
int16_t TDataSet::GetSmallInt(const std::string& field) const { return Narrow<int16_t>(GetInt64(field), field); }
uint16_t TDataSet::GetWord(const std::string& field) const { return Narrow<uint16_t>(GetInt64(field), field); }

TDateTime TDataSet::GetDateTime(const std::string& field) const {
    return StorageAsDateTime(Cell(field), fields_[Col(field)]);
}

Currency TDataSet::GetCurrency(const std::string& field) const {
    return StorageAsCurrency(Cell(field), fields_[Col(field)]);
}

double TDataSet::GetFloat(const std::string& field) const { return StorageAsFloat(Cell(field), fields_[Col(field)]); }

TDbValue TDataSet::GetValue(const std::string& field) const { return StorageAsValue(Cell(field), fields_[Col(field)]); }

// ---------------------------------------------------------------------------
// TTable

TTable::TTable(TDatabase& db, const std::string& tableName, const std::string& indexName)
    : TDataSet(db), tableName_(tableName), indexName_(indexName) {}

TTable::~TTable() { Close(); }

void TTable::SetTableName(const std::string& name) {
    Close();
    ForgetStatements();
    tableName_ = name;
}

void TTable::SetReadOnly(bool readOnly) {
    // The pending edit is discarded before the flag is set, because Post would refuse to write it
    // afterwards.
    if (readOnly && (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)) Cancel();
    readOnly_ = readOnly;
}

// A null result means plain rowid order. The pointer leads into the table info behind info_, so
// info_ must be set first and the result must not outlive it.
const TIndexDef* TTable::ResolveIndex(const std::string& name) const {
    if (name.empty()) return nullptr;
    const TIndexDef* ix = info_->FindIndex(name);
    if (!ix) throw EDatabaseError("インデックスが存在しません : " + tableName_ + " . " + name);
    return ix;
}

void TTable::SetIndexName(const std::string& name) {
    if (Active()) {
        // A pending row is settled under the old index, because Post compares a new key with the
        // columns of index_. The cursor stays on its row, and the next move continues from there
        // in the new order.
        CheckBrowseMode();
        index_ = ResolveIndex(name);
        // Only the lookup by shape is emptied. The prepared statements stay in cache_ under their
        // SQL text, so returning to an earlier index finds them again.
        keyed_.clear();  // the shapes name the index's columns
        posted_ = nullptr;
        keyedIndex_ = index_;
    }
    indexName_ = name;
}

void TTable::Open() {
    if (Active()) return;
    const TTableInfo& info = Database().TableInfo(tableName_);
    // ResolveIndex searches info_, so it is set before the index is known and taken back if the
    // index does not exist.
    info_ = &info;
    try {
        index_ = ResolveIndex(indexName_);
    } catch (...) {
        info_ = nullptr;
        throw;
    }
    // A batch writer reopens its table for every file: the names, fields and
    // statements of the last open stand while the schema they came from does.
    if (&info != namedFor_) {
        quotedTable_ = QuoteIdentifier(info.NameUtf8);
        quotedFields_.clear();
        // rowid comes first in each SELECT, so field i is result column i + 1.
        selectList_ = "rowid";
        for (const auto& f : info.Fields) {
            quotedFields_.push_back(QuoteIdentifier(f.NameUtf8));
            selectList_ += ", " + quotedFields_.back();
        }
        SetFields(info.Fields);
    }
    if (&info != namedFor_ || index_ != keyedIndex_) {
        // The statements name the schema's columns and the index's.
        keyed_.clear();
        posted_ = nullptr;
        namedFor_ = &info;
    }
    keyedIndex_ = index_;
    stale_ = false;
    modified_.assign(fields_.size(), false);
    // First refuses to run on a closed table, so the state is set before it; the handler closes
    // the table again if the first read fails.
    state_ = TDataSetState::Browse;
    try {
        First();
    } catch (...) {
        Close();
        throw;
    }
}

// keyed_ and posted_ only borrow statements that cache_ owns. All are dropped together, since a
// pointer left behind would lead to a finalised statement.
void TTable::ForgetStatements() {
    keyed_.clear();
    posted_ = nullptr;
    cache_.Clear();
    namedFor_ = nullptr;  // the schema goes with the connection
}

template <typename MakeSql>
sqlite3_stmt* TTable::Statement(const std::string& key, MakeSql sql) {
    auto it = keyed_.find(key);
    if (it != keyed_.end()) return it->second;
    sqlite3_stmt* st = cache_.Get(Database(), sql());
    keyed_.emplace(key, st);
    return st;
}

// The statements outlive Close: a batch writer reopens its table every few
// hundred records. They go with the connection or the table's name.
void TTable::Close() {
    // A pending edit is dropped here, not posted; a caller who wants it kept must Post before
    // closing.
    info_ = nullptr;
    stale_ = false;
    index_ = nullptr;
    state_ = TDataSetState::Inactive;
    hasRow_ = false;
    eof_ = bof_ = true;
    beforeInsert_.reset();
    newKey_.clear();
}

// The statements are bound to the connection that is closing, so they are finalised here and the
// next Open prepares new ones.
void TTable::ConnectionClosing() {
    TDataSet::ConnectionClosing();
    ForgetStatements();
}

void TTable::ConnectionGone() {
    ForgetStatements();
    TDataSet::ConnectionGone();
}

// Post leaves the row marked stale instead of reading it back at once, which saves a SELECT when a
// writer goes straight on to the next Append. The first read after it fetches the stored row; if
// that row has been deleted meanwhile, the cursor becomes empty.
void TTable::Freshen() const {
    if (!stale_) return;
    // Only the cursor's own row buffer changes, as any read of it would.
    auto* self = const_cast<TTable*>(this);
    if (!self->FetchRowid(rowid_)) self->SetEmpty();
}

void TTable::RequireActive() const {
    if (!Active()) throw EDatabaseError("テーブルが開かれていません : " + tableName_);
}

void TTable::RequireWritable() const {
    RequireActive();
    if (readOnly_) throw EDatabaseError("読み取り専用のテーブルです : " + tableName_);
}

// Called before a move, a seek, an append or an index change, so leaving an edited row writes it.
// A row in which no field was set is cancelled, so an untouched Append vanishes here, whereas an
// explicit Post would insert it.
void TTable::CheckBrowseMode() {
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) {
        if (Modified()) Post();
        else Cancel();
    }
}

bool TTable::Modified() const {
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return false;
    for (bool m : modified_)
        if (m) return true;
    return false;
}

// Backward order reverses every column. For an index on A and B descending, forward gives "A, B
// DESC, rowid" and backward "A DESC, B, rowid DESC". The closing rowid puts rows with equal keys
// in a fixed order, so stepping through them neither skips nor repeats one.
std::string TTable::OrderBy(bool forward) const {
    std::string s;
    if (index_) {
        for (const auto& c : index_->Columns) {
            s += quotedFields_[c.Field];
            s += (c.Desc == forward) ? " DESC, " : ", ";
        }
    }
    s += forward ? "rowid" : "rowid DESC";
    return s;
}

void TTable::Step(sqlite3_stmt* st, const std::string& what) {
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) Database().Fail(rc, what + " : " + tableName_);
}

// Each letter adds one condition. The letters e, n, N, > and < each take the next index column,
// while r, R, # and 1 take none. On an index over A and B, "e>" becomes A = ? AND B > ?, and "eer"
// becomes A = ? AND B = ? AND rowid > ?. Null needs its own letters because "= NULL" matches no
// row.
std::string TTable::WhereSql(const std::string& shape) const {
    std::string sql;
    size_t col = 0;
    for (char c : shape) {
        if (!sql.empty()) sql += " AND ";
        switch (c) {
            case 'r': sql += "rowid > ?"; continue;
            case 'R': sql += "rowid < ?"; continue;
            case '#': sql += "rowid = ?"; continue;
            case '1': sql += "1"; continue;
            default: break;
        }
        // More column letters than the index has columns, or no index at all, is refused here
        // before it could read past the column list.
        if (!index_ || col >= index_->Columns.size()) throw EDatabaseError("検索条件が索引に合いません : " + tableName_);
        sql += quotedFields_[index_->Columns[col++].Field];
        sql += c == 'e' ? " = ?" : c == 'n' ? " IS NULL" : c == 'N' ? " IS NOT NULL" : c == '>' ? " > ?" : " < ?";
    }
    return sql;
}

// Moves the cursor to the first match in the given direction. When nothing matches it returns
// false with the row, rowid and flags untouched; Next, Prior and FindBeyond rely on that.
bool TTable::FetchOne(const TWhere& where, bool forward) {
    // The direction belongs in the key because the same conditions need a different ORDER BY each
    // way.
    keyBuf_.assign(1, forward ? 'f' : 'b');
    keyBuf_ += where.Shape;
    sqlite3_stmt* st = Statement(keyBuf_, [&] {
        return "SELECT " + selectList_ + " FROM " + quotedTable_ + " WHERE " + WhereSql(where.Shape) + " ORDER BY " +
               OrderBy(forward) + " LIMIT 1";
    });
    DbDetail::TResetOnExit reset(st);
    // The texts are bound without a copy, so where must outlive the reset; as a parameter it does,
    // since the reset guard goes first.
    for (size_t i = 0; i < where.Args.size(); ++i) DbDetail::Bind(st, static_cast<int>(i) + 1, where.Args[i], false);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) Database().Fail(rc, "読み込みに失敗しました : " + tableName_);
    rowid_ = sqlite3_column_int64(st, 0);
    for (size_t i = 0; i < fields_.size(); ++i) row_[i] = DbDetail::ReadColumn(st, static_cast<int>(i) + 1);
    hasRow_ = true;
    stale_ = false;
    return true;
}

bool TTable::FetchRowid(int64_t rowid) {
    TWhere w{"#", {}};
    TDbStorage r;
    r.Kind = TDbStorage::TKind::Integer;
    r.Int = rowid;
    w.Args.push_back(r);
    return FetchOne(w, true);
}

// Turns the first count key values into equality conditions. A Null adds a letter but no argument,
// so the key (5, Null) gives the shape "en" with a single argument.
void TTable::EqPrefix(TWhere& w, const std::vector<TDbStorage>& key, size_t count) const {
    for (size_t k = 0; k < count; ++k) {
        if (key[k].Kind == TDbStorage::TKind::Null) {
            w.Shape += 'n';
        } else {
            w.Shape += 'e';
            w.Args.push_back(key[k]);
        }
    }
}

// The key may cover only the leading index columns; the result is then the first or last row of
// that whole group. An empty key matches every row.
bool TTable::FindEqual(const std::vector<TDbStorage>& key, bool forward) {
    TWhere w;
    EqPrefix(w, key, key.size());
    if (w.Shape.empty()) w.Shape = "1";
    return FetchOne(w, forward);
}

// The nearest row beyond every row that starts with the key, in the
// direction asked: first rows that share all but the last value, then all
// but the last two, and so on.
bool TTable::FindBeyond(const std::vector<TDbStorage>& key, bool forward) {
    // With the key (3, 7) on ascending columns A and B, going forward, the first pass asks for A =
    // 3 AND B > 7 and the second for A > 3. The longer prefix must come first, as its rows lie
    // nearer.
    for (size_t i = key.size(); i-- > 0;) {
        const TIndexColumn& c = index_->Columns[i];
        const TFieldDef& f = info_->Fields[c.Field];
        // Forward in an ascending column and backward in a descending one both look for greater
        // values; the other two cases look for smaller ones.
        bool greater = forward != c.Desc;  // SQLite sorts Null lowest
        TWhere w;
        EqPrefix(w, key, i);
        if (key[i].Kind == TDbStorage::TKind::Null) {
            if (!greater) continue;  // nothing lies below Null
            // Every value that is not Null sorts above Null, so no argument is needed.
            w.Shape += 'N';
        } else if (greater) {
            w.Shape += '>';
            w.Args.push_back(key[i]);
        } else {
            // Null rows lie beyond every smaller value; asked for apart, so
            // each query stays a plain index search.
            TWhere nulls = w;
            w.Shape += '<';
            w.Args.push_back(key[i]);
            if (FetchOne(w, forward)) return true;
            // A NOT NULL column has no Null rows to ask for, so the search goes straight on to the
            // shorter prefix.
            if (f.NotNull) continue;
            nulls.Shape += 'n';
            w = std::move(nulls);
        }
        if (FetchOne(w, forward)) return true;
    }
    return false;
}

// The row next to (key, rowid) in index order: first rows with the same key
// (ordered by rowid), then beyond the key.
bool TTable::FindNeighbour(const std::vector<TDbStorage>& key, int64_t rowid, bool forward) {
    TDbStorage r;
    r.Kind = TDbStorage::TKind::Integer;
    r.Int = rowid;
    // Without an index the rowid alone is the order, and the key is not used.
    if (!index_) return FetchOne(TWhere{forward ? "r" : "R", {r}}, forward);
    if (!index_->Unique) {
        TWhere w;
        EqPrefix(w, key, key.size());
        w.Shape += forward ? 'r' : 'R';
        w.Args.push_back(r);
        if (FetchOne(w, forward)) return true;
    }
    return FindBeyond(key, forward);
}

// Returns copies, because the searches that use the key overwrite the row buffer.
std::vector<TDbStorage> TTable::CurrentKey() const {
    Freshen();
    std::vector<TDbStorage> key;
    if (index_)
        for (const auto& c : index_->Columns) key.push_back(row_[c.Field]);
    return key;
}

void TTable::SetEmpty() {
    stale_ = false;
    hasRow_ = false;
    ClearRow();
    eof_ = bof_ = true;
}

void TTable::First() {
    RequireActive();
    CheckBrowseMode();
    if (FetchOne(TWhere{"1", {}}, true)) {
        bof_ = true;
        eof_ = false;
    } else {
        SetEmpty();
    }
}

void TTable::Last() {
    RequireActive();
    CheckBrowseMode();
    if (FetchOne(TWhere{"1", {}}, false)) {
        eof_ = true;
        bof_ = false;
    } else {
        SetEmpty();
    }
}

void TTable::Next() {
    RequireActive();
    CheckBrowseMode();
    // With no row to start from, for example after a seek that found nothing, Next only reports
    // the end.
    if (!hasRow_) {
        eof_ = true;
        return;
    }
    // A failed search leaves the current row as it was.
    if (FindNeighbour(CurrentKey(), rowid_, true)) {
        eof_ = bof_ = false;
    } else {
        // The last row stays current and readable; only the flag tells that there was nothing
        // further.
        eof_ = true;
    }
}

void TTable::Prior() {
    RequireActive();
    CheckBrowseMode();
    // With no row to step back from, Prior goes to the last row. Last sets eof_, which is cleared
    // again because this counts as a move onto a row.
    if (!hasRow_) {
        Last();
        if (hasRow_) eof_ = false;
        return;
    }
    // A failed search leaves the current row as it was.
    if (FindNeighbour(CurrentKey(), rowid_, false)) {
        eof_ = bof_ = false;
    } else {
        bof_ = true;
    }
}

// Counts in the database on each call and leaves a pending edit alone, so a row being inserted is
// not included until it is posted.
int64_t TTable::RecordCount() {
    RequireActive();
    sqlite3_stmt* st = Statement("C", [&] { return "SELECT count(*) FROM " + quotedTable_; });
    DbDetail::TResetOnExit reset(st);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) Database().Fail(rc, "件数の取得に失敗しました : " + tableName_);
    return sqlite3_column_int64(st, 0);
}

// Each value is converted by the type of its index column, so it compares in the form the column
// stores. The key must not have more values than the index has columns.
std::vector<TDbStorage> TTable::KeyStorage(const std::vector<TDbValue>& key) const {
    std::vector<TDbStorage> k;
    k.reserve(key.size());
    for (size_t i = 0; i < key.size(); ++i) k.push_back(ToStorage(key[i], info_->Fields[index_->Columns[i].Field]));
    return k;
}

bool TTable::Seek(const std::vector<TDbValue>& key, TSeekOption option) {
    RequireActive();
    CheckBrowseMode();
    if (!index_) throw EDatabaseError("インデックスが設定されていません : " + tableName_);
    if (key.empty() || key.size() > index_->Columns.size())
        throw EDatabaseError("キーの値の数が正しくありません : " + tableName_ + " . " + index_->Name);
    const std::vector<TDbStorage> k = KeyStorage(key);
    bool found = false;
    // With 10, 20 and 30 in an ascending index, AfterEq 25 finds 30, After 20 finds 30, Before 20
    // finds 10, and FirstEq 25 finds nothing. With a partial key, After and Before pass over the
    // whole group of rows that share it.
    switch (option) {
        case TSeekOption::FirstEq: found = FindEqual(k, true); break;
        case TSeekOption::LastEq: found = FindEqual(k, false); break;
        case TSeekOption::AfterEq: found = FindEqual(k, true) || FindBeyond(k, true); break;
        case TSeekOption::After: found = FindBeyond(k, true); break;
        case TSeekOption::BeforeEq: found = FindEqual(k, false) || FindBeyond(k, false); break;
        case TSeekOption::Before: found = FindBeyond(k, false); break;
    }
    if (found) {
        eof_ = bof_ = false;
    } else {
        // Nothing reads a row that is not there, and an insert starts afresh.
        hasRow_ = false;
        eof_ = true;
        bof_ = false;
    }
    return found;
}

void TTable::Edit() {
    RequireWritable();
    // A second Edit keeps the changes already made instead of starting over.
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return;
    Freshen();  // fields set from now on must not be read over
    // Checked after Freshen, which empties the cursor when the row has been deleted meanwhile.
    if (!hasRow_) throw EDatabaseError("編集する行がありません : " + tableName_);
    modified_.assign(fields_.size(), false);
    state_ = TDataSetState::Edit;
}

void TTable::Append() {
    RequireWritable();
    CheckBrowseMode();
    newKey_.clear();
    beforeInsert_.reset();
    // Remembered so that Cancel can return to the row that was current before the insert.
    if (hasRow_) beforeInsert_ = rowid_;
    ClearRow();
    // The unsaved row counts as current, so the getters return what has been set so far and Null
    // for the rest.
    hasRow_ = true;
    // CheckBrowseMode may just have posted and marked the row stale; left set, the next read would
    // load that old row over the new one.
    stale_ = false;
    modified_.assign(fields_.size(), false);
    state_ = TDataSetState::Insert;
}

// Starts an insert that gives way quietly if the key is already taken, which saves a Seek
// beforehand. The key is only remembered, not written into the fields: the caller must set the
// same values, or Post drops the row.
void TTable::AppendNew(const std::vector<TDbValue>& key) {
    RequireWritable();
    CheckBrowseMode();
    if (!index_ || !index_->Unique || key.size() != index_->Columns.size())
        throw EDatabaseError("新しいキーの行には一意なインデックスの全キーが必要です : " + tableName_);
    // Converted before anything changes, so a value the column cannot take leaves the cursor where
    // it was.
    std::vector<TDbStorage> k = KeyStorage(key);
    // As after a seek that found nothing, so a Cancel lands where it would then.
    hasRow_ = false;
    Append();
    // Set last, because Append clears it.
    newKey_ = std::move(k);
}

// Both sides went through the same conversion for the same column, so equal values agree in kind
// and in every part.
bool TTable::RowHoldsNewKey() const {
    for (size_t i = 0; i < newKey_.size(); ++i) {
        const TDbStorage& want = newKey_[i];
        const TDbStorage& have = row_[index_->Columns[i].Field];
        // Null never conflicts in a unique index, so such a key proves nothing new.
        if (want.Kind == TDbStorage::TKind::Null || have.Kind != want.Kind || have.Int != want.Int ||
            have.Real != want.Real || have.Text != want.Text)
            return false;
    }
    return true;
}

// Leaves the cursor as a failed Seek does, with no row and eof_ set, which is how the caller can
// tell that nothing was inserted.
void TTable::DropUnwritten() {
    newKey_.clear();
    state_ = TDataSetState::Browse;
    modified_.assign(fields_.size(), false);
    beforeInsert_.reset();
    hasRow_ = false;
    stale_ = false;
    eof_ = true;
    bof_ = false;
}

void TTable::RequireSettable() const {
    RequireWritable();
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
        throw EDatabaseError("編集モードでも挿入モードでもありません : " + tableName_);
}

void TTable::SetValue(const std::string& field, const TDbValue& value) {
    RequireSettable();
    int i = Col(field);
    row_[i] = ToStorage(value, fields_[i]);
    // Marked even if the value is the same as before, and only after the conversion has succeeded,
    // so a refused value leaves the field unmarked.
    modified_[i] = true;
}

void TTable::SetValue(int field, const TDbValue& value) {
    RequireSettable();
    // The right side of the assignment is evaluated first, so the range check in FieldDef throws
    // before row_ is indexed.
    row_[field] = ToStorage(value, FieldDef(field));
    modified_[field] = true;
}

void TTable::Post() {
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return;
    RequireWritable();
    const bool inserting = state_ == TDataSetState::Insert;
    const bool newKey = inserting && !newKey_.empty();
    // A row whose key fields differ from the announced key is dropped before any SQL runs.
    if (newKey && !RowHoldsNewKey()) {
        DropUnwritten();
        return;
    }
    const char kind = newKey ? 'N' : inserting ? 'I' : 'U';
    // This is a member, so when the block below is skipped it still lists the columns of the kept
    // statement in binding order.
    std::vector<int>& cols = postCols_;
    // A writer posts the same columns row after row: their statement serves again.
    if (!posted_ || kind != postedKind_ || modified_ != postedColumns_) {
        cols.clear();
        // The key: the kind and the written columns' numbers, two bytes each.
        keyBuf_.assign(1, kind);
        for (size_t i = 0; i < modified_.size(); ++i)
            if (modified_[i]) {
                cols.push_back(static_cast<int>(i));
                // Column 300 becomes the bytes 1 and 44. The fixed width keeps two different
                // column lists from giving the same key.
                keyBuf_ += static_cast<char>(i >> 8);
                keyBuf_ += static_cast<char>(i & 0xFF);
            }
        posted_ = nullptr;
        if (inserting) {
            posted_ = Statement(keyBuf_, [&] {
                if (cols.empty()) return "INSERT INTO " + quotedTable_ + " DEFAULT VALUES";
                std::string names, marks;
                for (int c : cols) {
                    names += (names.empty() ? "" : ", ") + quotedFields_[c];
                    marks += marks.empty() ? "?" : ", ?";
                }
                std::string sql = "INSERT INTO " + quotedTable_ + " (" + names + ") VALUES (" + marks + ")";
                if (kind == 'N') {
                    std::string keys;
                    for (const TIndexColumn& c : index_->Columns)
                        keys += (keys.empty() ? "" : ", ") + quotedFields_[c.Field];
                    // Only a clash on this index is passed over; a clash on another unique index
                    // still fails as an error.
                    sql += " ON CONFLICT (" + keys + ") DO NOTHING";
                }
                return sql;
            });
        } else if (!cols.empty()) {
            posted_ = Statement(keyBuf_, [&] {
                std::string sets;
                for (int c : cols) sets += (sets.empty() ? "" : ", ") + quotedFields_[c] + " = ?";
                return "UPDATE " + quotedTable_ + " SET " + sets + " WHERE rowid = ?";
            });
        }
        postedKind_ = kind;
        postedColumns_ = modified_;
    }
    // posted_ is null for an edit in which no field was set; nothing is written then, and the row
    // just returns to browsing.
    if (sqlite3_stmt* st = posted_) {
        DbDetail::TResetOnExit reset(st);
        for (size_t k = 0; k < cols.size(); ++k) DbDetail::Bind(st, static_cast<int>(k) + 1, row_[cols[k]], false);
        if (inserting) {
            Step(st, "行を追加できません");
            // No changed row means that DO NOTHING took effect.
            if (newKey && sqlite3_changes(Database().Handle()) == 0) {
                DropUnwritten();  // the key is taken
                return;
            }
            rowid_ = sqlite3_last_insert_rowid(Database().Handle());
        } else {
            // The rowid follows the SET values: with two columns written, it is parameter 3.
            sqlite3_bind_int64(st, static_cast<int>(cols.size()) + 1, rowid_);
            Step(st, "行を更新できません");
            if (sqlite3_changes(Database().Handle()) != 1)
                throw EDatabaseError("更新する行は他で削除されています : " + tableName_);
        }
    }
    // Reached only after success. When a write throws, the state, the values and the marks all
    // stand, so the caller can correct the row and Post again, or Cancel.
    newKey_.clear();
    state_ = TDataSetState::Browse;
    modified_.assign(fields_.size(), false);
    beforeInsert_.reset();
    hasRow_ = true;
    eof_ = bof_ = false;
    stale_ = true;
}

void TTable::Cancel() {
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return;
    bool inserting = state_ == TDataSetState::Insert;
    std::optional<int64_t> back = inserting ? beforeInsert_ : std::optional<int64_t>(rowid_);
    newKey_.clear();
    // Must come before First, which calls CheckBrowseMode and would otherwise start the cancelling
    // again.
    state_ = TDataSetState::Browse;
    modified_.assign(fields_.size(), false);
    beforeInsert_.reset();
    if (back && FetchRowid(*back)) {
        eof_ = bof_ = false;
    } else {
        // There was no row before the insert, or it has since been deleted.
        First();
    }
}

void TTable::Delete() {
    RequireWritable();
    if (state_ == TDataSetState::Insert) {
        // The row was never written, so deleting it is the same as giving up the insert.
        Cancel();
        return;
    }
    if (!hasRow_) throw EDatabaseError("削除する行がありません : " + tableName_);
    state_ = TDataSetState::Browse;
    // The key and rowid are copied before the delete. The search for a neighbour compares with
    // these values only, so it works although the row itself is gone.
    std::vector<TDbStorage> key = CurrentKey();
    int64_t rowid = rowid_;
    sqlite3_stmt* st = Statement("D", [&] { return "DELETE FROM " + quotedTable_ + " WHERE rowid = ?"; });
    {
        DbDetail::TResetOnExit reset(st);
        sqlite3_bind_int64(st, 1, rowid);
        Step(st, "行を削除できません");
    }
    if (FindNeighbour(key, rowid, true)) {
        eof_ = bof_ = false;
    } else if (FindNeighbour(key, rowid, false)) {
        // With nothing after the deleted row, the cursor falls back to the one before it but
        // reports the end, so a loop that deletes until eof_ stops instead of working backwards.
        eof_ = true;
        bof_ = false;
    } else {
        SetEmpty();
    }
}

// ---------------------------------------------------------------------------
// TQuery

TQuery::TQuery(TDatabase& db, const std::string& cp932Sql) : TDataSet(db), stmt_(db, cp932Sql) {}

void TQuery::SetSQL(const std::string& cp932Sql) {
    // The loaded rows belong to the old SQL, so they go before the statement changes.
    Close();
    stmt_.SetSQL(cp932Sql);
}

// Reads the complete result and resets the statement, so moving about afterwards does not touch
// the database and later writes do not show. An open query returns at once; to run it with new
// parameters, Close it first.
void TQuery::Open() {
    if (Active()) return;
    // Called only for its check: it throws when the connection object no longer exists.
    Database();
    rows_.clear();
    try {
        stmt_.Reset();
        std::vector<TFieldDef> cols;
        for (int i = 0, n = stmt_.ColumnCount(); i < n; ++i) cols.push_back(stmt_.Column(i));
        while (stmt_.Step()) {
            std::vector<TDbStorage> row(cols.size());
            for (size_t i = 0; i < cols.size(); ++i) row[i] = stmt_.Storage(static_cast<int>(i));
            rows_.push_back(std::move(row));
        }
        stmt_.Reset();
        SetFields(std::move(cols));
    } catch (...) {
        stmt_.Reset();
        rows_.clear();
        throw;
    }
    state_ = TDataSetState::Browse;
    First();
}

void TQuery::Close() {
    rows_.clear();
    state_ = TDataSetState::Inactive;
    hasRow_ = false;
    eof_ = bof_ = true;
}

// Copies the row into the buffer that the shared accessors read. The caller must make sure that i
// is within rows_.
void TQuery::Show(size_t i) {
    pos_ = i;
    row_ = rows_[i];
    hasRow_ = true;
}

void TQuery::First() {
    if (!Active()) throw EDatabaseError("クエリが開かれていません");
    if (rows_.empty()) {
        hasRow_ = false;
        ClearRow();
        eof_ = bof_ = true;
        return;
    }
    Show(0);
    bof_ = true;
    eof_ = false;
}

void TQuery::Last() {
    if (!Active()) throw EDatabaseError("クエリが開かれていません");
    if (rows_.empty()) return First();
    Show(rows_.size() - 1);
    eof_ = true;
    bof_ = false;
}

void TQuery::Next() {
    if (!Active()) throw EDatabaseError("クエリが開かれていません");
    // With three rows, Next at position 2 finds 3 >= 3 and sets eof_, while the last row stays
    // readable. Adding to pos_ instead of subtracting from the size avoids wrapping below zero
    // when there are no rows.
    if (!hasRow_ || pos_ + 1 >= rows_.size()) {
        eof_ = true;
        return;
    }
    Show(pos_ + 1);
    eof_ = bof_ = false;
}

void TQuery::Prior() {
    if (!Active()) throw EDatabaseError("クエリが開かれていません");
    // On the first row only bof_ is set and the row stays. Unlike the table cursor, a query
    // without a current row does not jump to the last one.
    if (!hasRow_ || pos_ == 0) {
        bof_ = true;
        return;
    }
    Show(pos_ - 1);
    eof_ = bof_ = false;
}
