/*
 * Sits between the program's CP932 texts and typed values and SQLite's UTF-8 storage. Values go in
 * through ToStorage, which converts by column type, and come back through the StorageAs functions.
 * TDatabase owns the connection, the transaction state and the cached table descriptions;
 * TStatement prepares on demand, binds named parameters and copies each row out as it steps.
 * Statements register with their database, which makes them finalize before it closes the
 * connection. Open must come before work that needs the handle, and SQL errors surface as
 * exceptions.
 */
#include "platform/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Cp932.h"
#include "platform/DatabaseVfs.h"
#include "platform/Files.h"

namespace {


std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Blank here means a byte up to 0x20, so tabs and line ends go too; the unsigned cast keeps CP932
// bytes from 0x80 up from counting as negative and being trimmed.
std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The first n characters of a CP932 text, a double-byte character counting one.
std::string CutCharacters(const std::string& s, int n) {
    return s.substr(0, Cp932PrefixLength(s, SIZE_MAX, static_cast<size_t>(std::max(n, 0))));
}

// The whole trimmed text must be a number that fits: "12a", an empty text and an overflow give
// false. from_chars takes no leading plus sign, so it is skipped by hand.
bool ParseInt64(const std::string& text, int64_t& out) {
    std::string t = TrimBlanks(text);
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

bool ParseDouble(const std::string& text, double& out) {
    std::string t = TrimBlanks(text);
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 comes out as 0.3 and not
// 0.30000000000000004.
std::string FloatToText(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

// Raw / 10000, half to even, as the platform converts Currency to an integer.
int64_t RawToInt(int64_t raw) {
    // 25000 gives 2 with a rest of exactly half, and 2 is even, so it stays; 35000 goes from 3 to
    // 4. The direction comes from raw because the quotient may be 0: -6000 becomes -1.
    int64_t q = raw / Currency::Scale;
    int64_t r = raw % Currency::Scale;
    int64_t ar = r < 0 ? -r : r;
    if (ar > Currency::Scale / 2 || (ar == Currency::Scale / 2 && (q % 2 != 0))) q += raw < 0 ? -1 : 1;
    return q;
}

void CheckRange(int64_t v, const TFieldDef& f) {
    int64_t lo = INT64_MIN, hi = INT64_MAX;
    switch (f.Type) {
        case TFieldType::Byte: lo = 0; hi = 255; break;
        case TFieldType::SmallInt: lo = -32768; hi = 32767; break;
        case TFieldType::Integer: lo = INT32_MIN; hi = INT32_MAX; break;
        default: break;
    }
    if (v < lo || v > hi)
        throw ERangeError(std::to_string(v) + " は列 " + f.Name + " の範囲外です");
}

// Never returns, which is why switch cases that end in it have no break.
[[noreturn]] void NotConvertible(const TFieldDef& f, const char* what) {
    throw EConvertError(std::string(what) + " は列 " + f.Name + " に変換できません");
}

// A text the column's type cannot read, quoted in the error.
[[noreturn]] void NotConvertibleText(const TFieldDef& f, const std::string& text) {
    NotConvertible(f, ("'" + text + "'").c_str());
}

TDbStorage Int(int64_t v) {
    TDbStorage s;
    s.Kind = TDbStorage::TKind::Integer;
    s.Int = v;
    return s;
}
TDbStorage Real(double v) {
    TDbStorage s;
    s.Kind = TDbStorage::TKind::Real;
    s.Real = v;
    return s;
}
TDbStorage Text(std::string utf8) {
    TDbStorage s;
    s.Kind = TDbStorage::TKind::Text;
    s.Text = std::move(utf8);
    return s;
}

bool TextToDate(const std::string& cp932, TDateTime& out) {
    return TryParseIsoDateTime(cp932, out) || TryStrToDateTime(cp932, out);
}

std::string DateText(TDateTime d) { return DateTimeToStr(d); }

}  // namespace

// Splits a declared type at the bracket: "VARCHAR(40)" gives the base VARCHAR and size 40. A type
// outside the lists keeps the default type of TFieldDef, as does a null declType, which SQLite
// gives for an expression column.
TFieldDef MakeFieldDef(const std::string& nameUtf8, const char* declType, bool notNull) {
    TFieldDef f;
    f.NameUtf8 = nameUtf8;
    f.Name = Utf8ToCp932(nameUtf8);
    f.NotNull = notNull;
    std::string t = Upper(declType ? declType : "");
    std::string base = t.substr(0, t.find('('));
    base = TrimBlanks(base);
    int size = 0;
    if (auto p = t.find('('); p != std::string::npos) size = std::atoi(t.c_str() + p + 1);
    if (base == "TEXT" || base == "VARCHAR" || base == "CHAR") {
        f.Type = TFieldType::Text;
        f.Size = size > 0 ? size : 255;
    } else if (base == "LONGTEXT" || base == "MEMO") {
        f.Type = TFieldType::Memo;
    } else if (base == "BYTE") {
        f.Type = TFieldType::Byte;
    } else if (base == "SMALLINT") {
        f.Type = TFieldType::SmallInt;
    } else if (base == "LONG" || base == "INT" || base == "INTEGER") {
        f.Type = TFieldType::Integer;
    } else if (base == "DATETIME" || base == "DATE") {
        f.Type = TFieldType::Date;
    } else if (base == "DECIMAL" || base == "CURRENCY") {
        f.Type = TFieldType::Decimal;
    } else if (base == "DOUBLE" || base == "FLOAT" || base == "REAL") {
        f.Type = TFieldType::Double;
    }
    return f;
}

// Writes to the whole second and leaves the time off at midnight, so for years 0 to 9999 the text
// has 10 or 19 characters, the two lengths TryParseIsoDateTime reads.
std::string FormatIsoDateTime(TDateTime dt) {
    TDateParts p = DecodeDateTime(dt);
    // Rounds half a second up and decodes again, because the carry can run through to the date:
    // 23:59:59.600 plus 400 ms is midnight of the next day, written as a date alone.
    if (p.MSec >= 500) p = DecodeDateTime(IncMilliSecond(dt, 1000 - p.MSec));
    const bool dateOnly = p.Hour == 0 && p.Minute == 0 && p.Second == 0;
    if (p.Year >= 0 && p.Year <= 9999) {
        // Written by hand: every date column of an import passes here.
        std::string s = dateOnly ? "0000-00-00" : "0000-00-00 00:00:00";
        auto put = [&](size_t at, int v, int width) {
            for (int i = width - 1; i >= 0; --i, v /= 10) s[at + i] = static_cast<char>('0' + v % 10);
        };
        put(0, p.Year, 4);
        put(5, p.Month, 2);
        put(8, p.Day, 2);
        if (!dateOnly) {
            put(11, p.Hour, 2);
            put(14, p.Minute, 2);
            put(17, p.Second, 2);
        }
        return s;
    }
    char buf[40];
    if (dateOnly)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                      p.Minute, p.Second);
    return buf;
}

// The length decides the form, 10 for a date and 19 with a time, so the fixed positions tested
// below exist. A T may stand for the blank between the two. Whether the digits name a real date is
// left to TryEncodeDateTime.
bool TryParseIsoDateTime(const std::string& text, TDateTime& out) {
    auto num = [&](size_t at, size_t len, int& v) {
        if (at + len > text.size()) return false;
        v = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            v = v * 10 + (text[i] - '0');
        }
        return true;
    };
    int y, m, d, hh = 0, mm = 0, ss = 0;
    if (text.size() != 10 && text.size() != 19) return false;
    if (!num(0, 4, y) || text[4] != '-' || !num(5, 2, m) || text[7] != '-' || !num(8, 2, d)) return false;
    if (text.size() == 19) {
        if ((text[10] != ' ' && text[10] != 'T') || !num(11, 2, hh) || text[13] != ':' || !num(14, 2, mm) ||
            text[16] != ':' || !num(17, 2, ss))
            return false;
    }
    return TryEncodeDateTime(y, m, d, hh, mm, ss, 0, out);
}

// A quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
std::string QuoteIdentifier(const std::string& nameUtf8) {
    std::string q = "\"";
    for (char c : nameUtf8) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// The column type picks the stored form, the value's kind the way there. Null stays null, and
// blank text becomes null in number and date columns but stays text in text columns. A value of
// the wrong kind or range throws, whereas overlong text is cut.
TDbStorage ToStorage(const TDbValue& v, const TFieldDef& f) {
    using K = TDbValue::TKind;
    if (v.Kind == K::Null) return {};
    switch (f.Type) {
        case TFieldType::Text:
        case TFieldType::Memo: {
            if (v.Kind == K::Text) {  // the common case, without copies on the way
                std::string_view t = v.Text;
                // No text holds more characters than bytes.
                if (f.Type == TFieldType::Text && t.size() > static_cast<size_t>(std::max(f.Size, 0)))
                    t = t.substr(0, Cp932PrefixLength(t, SIZE_MAX, static_cast<size_t>(std::max(f.Size, 0))));
                return Text(Cp932ToUtf8(t));
            }
            std::string s;
            switch (v.Kind) {
                case K::Text: s = v.Text; break;
                case K::Integer: s = std::to_string(v.Int); break;
                case K::Float: s = FloatToText(v.Float); break;
                case K::Currency: s = Currency::FromRaw(v.Int).ToString(); break;
                case K::Date: s = DateText(TDateTime(v.Float)); break;
                case K::Null: break;
            }
            // Size counts characters, so three double-byte characters, six bytes, fit a column of
            // size 3.
            if (f.Type == TFieldType::Text) s = CutCharacters(s, f.Size);
            return Text(Cp932ToUtf8(s));
        }
        case TFieldType::Byte:
        case TFieldType::SmallInt:
        case TFieldType::Integer: {
            int64_t n = 0;
            switch (v.Kind) {
                case K::Integer: n = v.Int; break;
                // Rounded before the range check: 255.4 fits a Byte column as 255, while 255.6
                // becomes 256 and is refused.
                case K::Float: n = RoundHalfEven(v.Float); break;
                case K::Currency: n = RawToInt(v.Int); break;
                case K::Text:
                    if (TrimBlanks(v.Text).empty()) return {};
                    if (!ParseInt64(v.Text, n)) NotConvertibleText(f, v.Text);
                    break;
                case K::Date: NotConvertible(f, "日付");
                case K::Null: break;
            }
            CheckRange(n, f);
            return Int(n);
        }
        case TFieldType::Date: {
            TDateTime d;
            switch (v.Kind) {
                case K::Date:
                case K::Float: d = TDateTime(v.Float); break;
                case K::Integer: d = TDateTime(static_cast<double>(v.Int)); break;
                case K::Text:
                    if (TrimBlanks(v.Text).empty()) return {};
                    if (!TextToDate(TrimBlanks(v.Text), d)) NotConvertibleText(f, v.Text);
                    break;
                case K::Currency: NotConvertible(f, "金額");
                case K::Null: break;
            }
            return Text(FormatIsoDateTime(d));
        }
        case TFieldType::Decimal: {
            switch (v.Kind) {
                // Decimal columns hold Currency's raw integer, ten thousand to the unit: the
                // integer 12 is stored as 120000, so no binary fraction comes in.
                case K::Currency: return Int(v.Int);
                case K::Integer: return Int(CheckedMul<int64_t>(v.Int, Currency::Scale));
                case K::Float: return Int(Currency::FromDouble(v.Float).Raw);
                case K::Text: {
                    if (TrimBlanks(v.Text).empty()) return {};
                    Currency c;
                    if (!Currency::TryParse(v.Text, c)) NotConvertibleText(f, v.Text);
                    return Int(c.Raw);
                }
                case K::Date: NotConvertible(f, "日付");
                case K::Null: break;
            }
            return {};
        }
        case TFieldType::Double: {
            switch (v.Kind) {
                case K::Integer: return Real(static_cast<double>(v.Int));
                case K::Float:
                case K::Date: return Real(v.Float);
                case K::Currency: return Real(Currency::FromRaw(v.Int).ToDouble());
                case K::Text: {
                    if (TrimBlanks(v.Text).empty()) return {};
                    double d;
                    if (!ParseDouble(v.Text, d)) NotConvertibleText(f, v.Text);
                    return Real(d);
                }
                case K::Null: break;
            }
            return {};
        }
        case TFieldType::Unknown:
            switch (v.Kind) {
                // With no column type to go by, a Currency goes in as its raw integer, the form a
                // Decimal column stores, so the two compare at the same scale.
                case K::Integer:
                case K::Currency: return Int(v.Int);
                case K::Float: return Real(v.Float);
                case K::Text: return Text(Cp932ToUtf8(v.Text));
                case K::Date: return Text(FormatIsoDateTime(TDateTime(v.Float)));
                case K::Null: break;
            }
    }
    return {};
}

// SQLite stores by value, not strictly by column, so a Date column may hold a number or free text
// as well. Dates are rewritten in the program's date form; text that is no ISO date comes back as
// it stands.
std::string StorageAsString(const TDbStorage& s, const TFieldDef& f) {
    using K = TDbStorage::TKind;
    switch (s.Kind) {
        case K::Null: return "";
        case K::Integer:
            if (f.Type == TFieldType::Decimal) return Currency::FromRaw(s.Int).ToString();
            if (f.Type == TFieldType::Date) return DateText(TDateTime(static_cast<double>(s.Int)));
            return std::to_string(s.Int);
        case K::Real:
            if (f.Type == TFieldType::Date) return DateText(TDateTime(s.Real));
            return FloatToText(s.Real);
        case K::Text:
            if (f.Type == TFieldType::Date) {
                TDateTime d;
                if (TryParseIsoDateTime(s.Text, d)) return DateText(d);
            }
            return Utf8ToCp932(s.Text);
    }
    return "";
}

// Null reads as 0. Decimals and reals round half to even; text must be a whole number, or the call
// throws.
int64_t StorageAsInt64(const TDbStorage& s, const TFieldDef& f) {
    using K = TDbStorage::TKind;
    switch (s.Kind) {
        case K::Null: return 0;
        case K::Integer: return f.Type == TFieldType::Decimal ? RawToInt(s.Int) : s.Int;
        case K::Real: return RoundHalfEven(s.Real);
        case K::Text: {
            if (f.Type == TFieldType::Date) NotConvertible(f, "日付");
            int64_t n;
            const std::string text = Utf8ToCp932(s.Text);
            if (!ParseInt64(text, n)) NotConvertibleText(f, text);
            return n;
        }
    }
    return 0;
}

double StorageAsFloat(const TDbStorage& s, const TFieldDef& f) {
    using K = TDbStorage::TKind;
    switch (s.Kind) {
        case K::Null: return 0.0;
        case K::Integer:
            return f.Type == TFieldType::Decimal ? Currency::FromRaw(s.Int).ToDouble() : static_cast<double>(s.Int);
        case K::Real: return s.Real;
        case K::Text: {
            if (f.Type == TFieldType::Date) return StorageAsDateTime(s, f).Value;
            double d;
            const std::string text = Utf8ToCp932(s.Text);
            if (!ParseDouble(text, d)) NotConvertibleText(f, text);
            return d;
        }
    }
    return 0.0;
}

Currency StorageAsCurrency(const TDbStorage& s, const TFieldDef& f) {
    using K = TDbStorage::TKind;
    switch (s.Kind) {
        case K::Null: return {};
        // The same stored integer means different amounts: 7 is 7 ten-thousandths in a Decimal
        // column and 7 whole units elsewhere.
        case K::Integer: return f.Type == TFieldType::Decimal ? Currency::FromRaw(s.Int) : Currency::FromInt(s.Int);
        case K::Real: return Currency::FromDouble(s.Real);
        case K::Text: {
            if (f.Type == TFieldType::Date) NotConvertible(f, "日付");
            Currency c;
            const std::string text = Utf8ToCp932(s.Text);
            if (!Currency::TryParse(text, c)) NotConvertibleText(f, text);
            return c;
        }
    }
    return {};
}

// Null becomes day 0 and not an error, so a caller that must tell the two apart has to look at the
// storage kind. A decimal is refused, as an amount is no day.
TDateTime StorageAsDateTime(const TDbStorage& s, const TFieldDef& f) {
    using K = TDbStorage::TKind;
    switch (s.Kind) {
        case K::Null: return TDateTime(0.0);
        case K::Integer:
            if (f.Type == TFieldType::Decimal) NotConvertible(f, "日付");
            return TDateTime(static_cast<double>(s.Int));
        case K::Real: return TDateTime(s.Real);
        case K::Text: {
            TDateTime d;
            std::string t = Utf8ToCp932(s.Text);
            if (!TextToDate(t, d)) throw EConvertError("'" + t + "' は日付ではありません (" + f.Name + ")");
            return d;
        }
    }
    return TDateTime(0.0);
}

// Null stays null here, unlike in the single readers, which turn it into 0 or an empty text. A
// column of unknown type takes the kind of the stored value.
TDbValue StorageAsValue(const TDbStorage& s, const TFieldDef& f) {
    using K = TDbStorage::TKind;
    if (s.Kind == K::Null) return {};
    switch (f.Type) {
        case TFieldType::Text:
        case TFieldType::Memo: return TDbValue(StorageAsString(s, f));
        case TFieldType::Byte:
        case TFieldType::SmallInt:
        case TFieldType::Integer: return TDbValue(StorageAsInt64(s, f));
        case TFieldType::Date: return TDbValue(StorageAsDateTime(s, f));
        case TFieldType::Decimal: return TDbValue(StorageAsCurrency(s, f));
        case TFieldType::Double: return TDbValue(StorageAsFloat(s, f));
        case TFieldType::Unknown: break;
    }
    switch (s.Kind) {
        case K::Integer: return TDbValue(s.Int);
        case K::Real: return TDbValue(s.Real);
        case K::Text: return TDbValue(Utf8ToCp932(s.Text));
        case K::Null: break;
    }
    return {};
}

// ---------------------------------------------------------------------------

namespace DbDetail {

// With copyText off SQLite keeps a pointer into v.Text, so v must live unchanged until the
// parameter is rebound or the statement finalized; a temporary needs the copy.
void Bind(sqlite3_stmt* st, int pos, const TDbStorage& v, bool copyText) {
    switch (v.Kind) {
        case TDbStorage::TKind::Null: sqlite3_bind_null(st, pos); break;
        case TDbStorage::TKind::Integer: sqlite3_bind_int64(st, pos, v.Int); break;
        case TDbStorage::TKind::Real: sqlite3_bind_double(st, pos, v.Real); break;
        case TDbStorage::TKind::Text:
            sqlite3_bind_text64(st, pos, v.Text.data(), v.Text.size(), copyText ? SQLITE_TRANSIENT : SQLITE_STATIC,
                                SQLITE_UTF8);
            break;
    }
}

TDbStorage ReadColumn(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_INTEGER: return Int(sqlite3_column_int64(st, col));
        case SQLITE_FLOAT: return Real(sqlite3_column_double(st, col));
        case SQLITE_NULL: return {};
        default: {
            // The text is asked for before its length: column_text may convert the value, and
            // column_bytes then gives the size of the converted form. Blobs arrive here too and
            // are taken as text.
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            return Text(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, col))));
        }
    }
}

// Folds ASCII letters so names compare without regard to case, as in SQLite. Trail bytes are
// stepped over: ア is 0x83 0x41, and folding its 0x41 would turn it into another character.
std::string FoldName(const std::string& cp932) {
    std::string out = cp932;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsCp932LeadByte(c)) {
            ++i;  // the trail byte may look like a letter
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Prepares each distinct SQL text once and hands the same statement out again. The cache keeps
// ownership: callers reset a statement but do not finalize it, and the pointer is dead after
// Clear. A text that fails to prepare is not kept, as Fail throws first.
sqlite3_stmt* TStatementCache::Get(TDatabase& db, const std::string& utf8Sql) {
    auto it = map_.find(utf8Sql);
    if (it != map_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(db.Handle(), utf8Sql.c_str(), static_cast<int>(utf8Sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) db.Fail(rc, "SQL の準備に失敗しました");
    map_.emplace(utf8Sql, st);
    return st;
}

// Has to run before the connection closes, since sqlite3_close refuses while statements are open.
void TStatementCache::Clear() {
    for (auto& [sql, st] : map_) sqlite3_finalize(st);
    map_.clear();
}

// A statement left mid-run can hold its read transaction open; resetting on the way out, also by
// an exception, ends that. A null pointer is allowed.
TResetOnExit::~TResetOnExit() {
    if (st_) sqlite3_reset(st_);
}

}  // namespace DbDetail

// ---------------------------------------------------------------------------

int TTableInfo::FieldIndex(const std::string& cp932) const {
    auto it = ByName.find(DbDetail::FoldName(cp932));
    return it == ByName.end() ? -1 : it->second;
}

const TIndexDef* TTableInfo::FindIndex(const std::string& cp932) const {
    std::string key = DbDetail::FoldName(cp932);
    for (const auto& ix : Indexes)
        if (DbDetail::FoldName(ix.Name) == key) return &ix;
    return nullptr;
}

TDatabase::TDatabase(std::string fileName) : fileName_(std::move(fileName)) {}

TDatabase::~TDatabase() {
    Close();
    // Clients may outlive the database, so they are told to forget it; otherwise a later
    // Unregister would reach a dead object. The copy keeps the loop valid if a client changes the
    // list.
    auto clients = clients_;
    for (auto* c : clients) c->ConnectionGone();
}

void TDatabase::SetFileName(const std::string& cp932Path) {
    Close();
    fileName_ = cp932Path;
}

void TDatabase::SetBusyTimeout(int ms) {
    busyTimeoutMs_ = ms;
    if (db_) sqlite3_busy_timeout(db_, ms);
}

// Reads the message from the connection, so it must follow the failed call before another one
// replaces the text. Extended codes are cut to their primary: 517 & 0xFF is 5, SQLITE_BUSY, and so
// gets the lock message.
[[noreturn]] void TDatabase::Fail(int rc, const std::string& what) const {
    std::string detail = db_ ? Utf8ToCp932(sqlite3_errmsg(db_)) : Utf8ToCp932(sqlite3_errstr(rc));
    int primary = rc & 0xFF;
    std::string head = what;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        head = "データベースがロックされています (" + what + ")";
    else if (primary == SQLITE_NOTADB)
        head = "データベースファイルではありません (" + what + ")";
    throw EDatabaseError(head + " : " + fileName_ + " : " + detail, rc);
}

void TDatabase::Check(int rc, const std::string& what) const {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(rc, what);
}

// Does nothing on an open connection and never creates a file. If a step fails, the handle is
// closed and db_ is null again, so a later call starts afresh.
void TDatabase::Open() {
    if (db_) return;
    if (fileName_.empty()) throw EDatabaseError("データベースファイルが指定されていません");
    if (!FileExists(fileName_)) throw EDatabaseError("データベースファイルが存在しません : " + fileName_);
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
    // the same time.
    int rc = sqlite3_open_v2(ToPath(fileName_).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             JoinedWalVfsName());
    // Set before rc is looked at: a failed open usually still yields a handle, which Fail needs
    // for the message and the catch block must close.
    db_ = db;
    try {
        if (rc != SQLITE_OK) Fail(rc, "データベースを開けません");
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busyTimeoutMs_);
        // Double-quoted text is an identifier only, so a misspelt column
        // name is an error and never a string; the schema cannot be
        // corrupted through SQL.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // In WAL mode FULL syncs the log at each commit, while NORMAL leaves that to checkpoints,
        // so until Flush the latest commits can be lost in a power cut.
        Check(sqlite3_exec(db_,
                           deferredSync_ ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                         : "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;",
                           nullptr, nullptr, nullptr),
              "データベースを開けません");
        // Reading the schema now makes a locked or damaged file fail here.
        Check(sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
              "データベースを開けません");
        // The first open of a connection checks every page once, so a damaged
        // file (or a foreign journal beside it) is named now, not met mid-import.
        if (!checked_) {
            std::string verdict;
            // Stops at the first problem found; a sound file answers with the single row "ok",
            // which the callback copies out. An empty verdict counts as damage too.
            Check(sqlite3_exec(
                      db_, "PRAGMA quick_check(1)",
                      [](void* out, int, char** values, char**) {
                          if (values && values[0]) *static_cast<std::string*>(out) = values[0];
                          return 0;
                      },
                      &verdict, nullptr),
                  "データベースファイルが壊れています");
            if (verdict != "ok")
                throw EDatabaseError("データベースファイルが壊れています : " + fileName_ + " : " + Utf8ToCp932(verdict),
                                     SQLITE_CORRUPT);
            checked_ = true;
        }
    } catch (...) {
        // Nothing of a journal is written into a file that failed to open.
        if (db_) {
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close_v2(db_);
        }
        db_ = nullptr;
        throw;
    }
}

// Clients finalize their statements first, or sqlite3_close would refuse. An open transaction is
// rolled back by SQLite, and references from TableInfo end here with the cache.
void TDatabase::Close() {
    if (!db_) return;
    auto clients = clients_;
    for (auto* c : clients) c->ConnectionClosing();
    tables_.clear();
    // If some statement is still open, close_v2 leaves the connection to be freed when the last of
    // them is finalized.
    if (sqlite3_close(db_) != SQLITE_OK) sqlite3_close_v2(db_);
    db_ = nullptr;
    inTrans_ = false;
}

sqlite3* TDatabase::Handle() {
    if (!db_) throw EDatabaseError("データベースに接続されていません : " + fileName_);
    return db_;
}

void TDatabase::Register(TDatabaseClient* c) { clients_.push_back(c); }

void TDatabase::Unregister(TDatabaseClient* c) { std::erase(clients_, c); }

// Asks SQLite rather than inTrans_, because a serious error such as a full disk can make SQLite
// roll back on its own; the two then differ.
bool TDatabase::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

void TDatabase::BeginTrans() {
    Handle();
    if (InTransaction()) throw EDatabaseError("トランザクションは既に開始されています : " + fileName_);
    // IMMEDIATE takes the write lock now, so a rival writer shows here and not halfway through the
    // work.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "トランザクションを開始できません");
    inTrans_ = true;
}

void TDatabase::CommitTrans() {
    Handle();
    if (!inTrans_) throw EDatabaseError("トランザクションが開始されていません : " + fileName_);
    // SQLite has already dropped the work, so answering as if it were committed would hide the
    // loss.
    if (!InTransaction()) {
        inTrans_ = false;
        throw EDatabaseError("トランザクションは既に取り消されています : " + fileName_);
    }
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // On failure inTrans_ stays set, so the caller can try again or roll back.
    if (rc != SQLITE_OK) Fail(rc, "コミットできません");
    inTrans_ = false;
}

void TDatabase::RollbackTrans() {
    Handle();
    if (!inTrans_) throw EDatabaseError("トランザクションが開始されていません : " + fileName_);
    // Cleared first, so the transaction counts as over even if ROLLBACK fails. When SQLite has
    // rolled back on its own there is nothing left to undo and the call succeeds.
    inTrans_ = false;
    if (InTransaction()) {
        int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) Fail(rc, "ロールバックできません");
    }
}

// The text may hold several statements, run in turn up to the first that fails; rows they return
// are dropped.
void TDatabase::ExecSQL(const std::string& cp932Sql) {
    std::string sql = Cp932ToUtf8(cp932Sql);
    int rc = sqlite3_exec(Handle(), sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "SQL の実行に失敗しました");
}

// TRUNCATE copies the whole WAL into the database file and cuts it to zero length, which needs
// other connections out of the way; otherwise it ends busy and throws.
void TDatabase::Checkpoint() {
    int rc = sqlite3_wal_checkpoint_v2(Handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "チェックポイントに失敗しました");
}

void TDatabase::SetDeferredSync(bool on) {
    if (on == deferredSync_) return;
    deferredSync_ = on;
    if (db_)
        Check(sqlite3_exec(db_, on ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr),
              "同期方式を変更できません");
    // Later commits sync themselves, also when putting the earlier ones on disk fails.
    if (!on) Flush();
}

void TDatabase::Flush() {
    if (fileName_.empty()) return;
    const std::filesystem::path file = ToPath(fileName_);
    const std::string path = file.string();
    // The WAL first: its frames are what the commits wrote; then the folder,
    // which names a WAL created meanwhile.
    for (const std::string& name : {path + "-wal", path, file.parent_path().string()}) {
        // A path without a folder has an empty parent, which stands for the current folder.
        int fd = ::open(name.empty() ? "." : name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;  // no WAL: everything is in the file
            throw EInOutError("Cannot open file " + Utf8ToCp932(name) + ": " + std::strerror(errno));
        }
        const int rc = ::fsync(fd);
        // Saved at once, as close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (rc != 0) throw EInOutError("Cannot sync file " + Utf8ToCp932(name) + ": " + std::strerror(err));
    }
}

std::vector<std::string> TDatabase::TableNames() {
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    // The underscore is escaped because LIKE takes a bare one as any character and would also hide
    // a table named, say, sqliteX1.
    Check(sqlite3_prepare_v2(Handle(),
                             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                             "ESCAPE '\\' ORDER BY rowid",
                             -1, &st, nullptr),
          "テーブル一覧");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        names.push_back(Utf8ToCp932(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    Check(rc, "テーブル一覧");
    return names;
}

// Describes a table from SQLite's schema, once per folded name; the result stays cached and its
// address fixed until Close. A name that is no table throws.
const TTableInfo& TDatabase::TableInfo(const std::string& cp932Table) {
    std::string key = DbDetail::FoldName(cp932Table);
    if (auto it = tables_.find(key); it != tables_.end()) return *it->second;
    sqlite3* db = Handle();
    std::string nameUtf8 = Cp932ToUtf8(cp932Table);

    // Runs one schema query with the name bound, calling row() per result row.
    auto query = [&](const char* sql, const std::string& arg, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), "スキーマの読み込み");
        sqlite3_bind_text(st, 1, arg.c_str(), static_cast<int>(arg.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
        Check(rc, "スキーマの読み込み");
    };
    auto text = [](sqlite3_stmt* st, int col) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return std::string(p ? p : "");
    };

    auto info = std::make_unique<TTableInfo>();
    query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", nameUtf8,
          [&](sqlite3_stmt* st) { info->NameUtf8 = text(st, 0); });
    if (info->NameUtf8.empty()) throw EDatabaseError("テーブルが存在しません : " + cp932Table + " (" + fileName_ + ")");
    info->Name = Utf8ToCp932(info->NameUtf8);

    std::vector<std::pair<int, int>> pk;  // (position in key, field)
    query("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)", info->NameUtf8, [&](sqlite3_stmt* st) {
        info->Fields.push_back(MakeFieldDef(text(st, 0), text(st, 1).c_str(), sqlite3_column_int(st, 2) != 0));
        int pos = sqlite3_column_int(st, 3);
        if (pos > 0) pk.emplace_back(pos, static_cast<int>(info->Fields.size()) - 1);
    });
    for (size_t i = 0; i < info->Fields.size(); ++i)
        info->ByName.emplace(DbDetail::FoldName(info->Fields[i].Name), static_cast<int>(i));
    if (!pk.empty()) {
        // A key may order columns unlike the table: for fields a, b with the key (b, a) the pairs
        // (2, 0) and (1, 1) sort to (1, 1), (2, 0), giving b, then a.
        std::sort(pk.begin(), pk.end());
        TIndexDef ix;
        ix.Name = "PrimaryKey";
        ix.Unique = true;
        for (auto& [pos, field] : pk) ix.Columns.push_back({field, false});
        info->Indexes.push_back(std::move(ix));
    }
    std::vector<std::pair<std::string, bool>> named;
    query("SELECT name, \"unique\", origin FROM pragma_index_list(?1)", info->NameUtf8, [&](sqlite3_stmt* st) {
        // The key's own index is left out, as it is already listed under PrimaryKey.
        if (text(st, 2) != "pk") named.emplace_back(text(st, 0), sqlite3_column_int(st, 1) != 0);
    });
    for (auto& [ixName, unique] : named) {
        TIndexDef ix;
        ix.Name = Utf8ToCp932(ixName);
        ix.Unique = unique;
        bool usable = true;
        // The condition key = 1 leaves out the rowid or key columns that SQLite appends to an
        // index.
        query("SELECT cid, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno", ixName,
              [&](sqlite3_stmt* st) {
                  int cid = sqlite3_column_int(st, 0);
                  if (cid < 0) usable = false;  // expressions are not ours
                  else ix.Columns.push_back({cid, sqlite3_column_int(st, 1) != 0});
              });
        if (usable && !ix.Columns.empty()) info->Indexes.push_back(std::move(ix));
    }
    auto& ref = *info;
    tables_.emplace(key, std::move(info));
    return ref;
}

// ---------------------------------------------------------------------------

TStatement::TStatement(TDatabase& db, const std::string& cp932Sql) : db_(&db), sql_(cp932Sql) { db.Register(this); }

TStatement::~TStatement() {
    ConnectionClosing();
    if (db_) db_->Unregister(this);
}

// Frees what hangs on the connection but keeps the SQL text and the parameters, so after a reopen
// the next Step prepares and runs again from the first row.
void TStatement::ConnectionClosing() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    running_ = false;
    columns_.clear();
    row_.clear();
}

void TStatement::ConnectionGone() {
    ConnectionClosing();
    db_ = nullptr;
}

// Old parameters go with the old text, since BindAll refuses values the new SQL does not name.
void TStatement::SetSQL(const std::string& cp932Sql) {
    ConnectionClosing();
    sql_ = cp932Sql;
    params_.clear();
}

// ":id" and "id" name the same parameter, and setting it again replaces the value. A change during
// a run takes effect after Reset, as binding happens when a run starts.
void TStatement::SetParam(const std::string& name, const TDbValue& value) {
    std::string n = name;
    if (!n.empty() && (n[0] == ':' || n[0] == '@' || n[0] == '$')) n.erase(0, 1);
    n = Cp932ToUtf8(n);
    for (auto& p : params_)
        if (p.first == n) {
            p.second = value;
            return;
        }
    params_.emplace_back(n, value);
}

void TStatement::ClearParams() { params_.clear(); }

void TStatement::Prepare() {
    if (!db_) throw EDatabaseError("データベースがありません");
    if (stmt_) return;
    std::string sql = Cp932ToUtf8(sql_);
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_->Handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        stmt_ = nullptr;
        db_->Fail(rc, "SQL エラー : " + sql_);
    }
    // SQLite reports success with no statement for blank or comment-only text.
    if (!stmt_) throw EDatabaseError("SQL が空です");
    while (tail && *tail && static_cast<unsigned char>(*tail) <= ' ') ++tail;
    // SQLite compiles the first statement and points tail behind it. For "SELECT 1; SELECT 2" the
    // tail begins at the second SELECT once blanks are skipped; refusing it keeps that part from
    // being silently ignored.
    if (tail && *tail && *tail != ';') {
        ConnectionClosing();
        throw EDatabaseError("一つの文だけを指定して下さい : " + sql_);
    }
    int n = sqlite3_column_count(stmt_);
    columns_.clear();
    for (int i = 0; i < n; ++i)
        columns_.push_back(MakeFieldDef(sqlite3_column_name(stmt_, i), sqlite3_column_decltype(stmt_, i)));
}

// Names must match both ways: a parameter in the SQL without a value throws, and so does a value
// the SQL does not mention, which catches a misspelt name.
void TStatement::BindAll() {
    sqlite3_clear_bindings(stmt_);
    std::vector<bool> used(params_.size(), false);
    int n = sqlite3_bind_parameter_count(stmt_);
    for (int pos = 1; pos <= n; ++pos) {
        const char* raw = sqlite3_bind_parameter_name(stmt_, pos);
        if (!raw) throw EDatabaseError("名前のないパラメータは使えません : " + sql_);
        std::string name = raw + 1;
        size_t k = 0;
        while (k < params_.size() && params_[k].first != name) ++k;
        if (k == params_.size()) throw EDatabaseError("パラメータの値がありません : " + Utf8ToCp932(raw) + " : " + sql_);
        used[k] = true;
        DbDetail::Bind(stmt_, pos, ToStorage(params_[k].second, TFieldDef{}));
    }
    for (size_t k = 0; k < params_.size(); ++k)
        if (!used[k]) throw EDatabaseError("パラメータがありません : " + Utf8ToCp932(params_[k].first) + " : " + sql_);
}

// Starts afresh with the current parameters and runs to the end, dropping rows. The answer is the
// number of changed rows, which means something after INSERT, UPDATE or DELETE; for other
// statements SQLite leaves the count of an earlier one.
int64_t TStatement::ExecSQL() {
    Reset();
    Prepare();
    BindAll();
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt_);
    if (rc != SQLITE_DONE) db_->Fail(rc, "SQL の実行に失敗しました : " + sql_);
    return sqlite3_changes64(db_->Handle());
}

// The first call prepares, binds and starts; a true answer leaves one row in row_. Once the rows
// are used up, Reset is needed to run the statement again.
bool TStatement::Step() {
    if (!running_) {
        Prepare();
        sqlite3_reset(stmt_);
        BindAll();
        running_ = true;
        done_ = false;
    }
    if (done_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        LoadRow();
        return true;
    }
    row_.clear();
    // Resetting at the end releases the read lock without waiting for the caller.
    sqlite3_reset(stmt_);
    // A further Step keeps answering false rather than running it again.
    done_ = true;
    if (rc != SQLITE_DONE) {
        // After an error the next Step starts the statement over.
        running_ = false;
        db_->Fail(rc, "SQL の実行に失敗しました : " + sql_);
    }
    return false;
}

void TStatement::Reset() {
    if (stmt_) sqlite3_reset(stmt_);
    running_ = false;
    done_ = false;
    row_.clear();
}

// Values are copied out because SQLite's column pointers die at the next step or reset.
void TStatement::LoadRow() {
    int n = static_cast<int>(columns_.size());
    row_.resize(n);
    for (int i = 0; i < n; ++i) row_[i] = DbDetail::ReadColumn(stmt_, i);
}

int TStatement::ColumnCount() {
    Prepare();
    return static_cast<int>(columns_.size());
}

const TFieldDef& TStatement::Column(int i) {
    Prepare();
    if (i < 0 || i >= static_cast<int>(columns_.size())) throw ERangeError("列番号が範囲外です : " + std::to_string(i));
    return columns_[i];
}

// The first of equal names wins. A missing column throws, unlike TTableInfo::FieldIndex with its
// -1.
int TStatement::ColumnIndex(const std::string& cp932Name) {
    Prepare();
    std::string key = DbDetail::FoldName(cp932Name);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (DbDetail::FoldName(columns_[i].Name) == key) return static_cast<int>(i);
    throw EDatabaseError("列が存在しません : " + cp932Name);
}

// Needs a Step that answered true; the next one overwrites what the reference shows.
const TDbStorage& TStatement::Storage(int i) {
    if (row_.empty()) throw EDatabaseError("現在の行がありません : " + sql_);
    if (i < 0 || i >= static_cast<int>(row_.size())) throw ERangeError("列番号が範囲外です : " + std::to_string(i));
    return row_[i];
}

// Refuses instead of wrapping: 3000000000 would otherwise turn into -1294967296.
int32_t TStatement::GetInteger(int i) {
    int64_t v = GetInt64(i);
    if (v < INT32_MIN || v > INT32_MAX) throw ERangeError(std::to_string(v) + " は32ビット整数の範囲外です");
    return static_cast<int32_t>(v);
}
