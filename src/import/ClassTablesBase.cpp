/*
 * Writes fixed-width racing records into database tables. ReadHead must run first for each record,
 * because the later steps read the record, its id, its data class and its creation date from the
 * object. ReflectSharedRecord then picks a routine by id, which copies the record to its table's
 * buffer, builds the key and lets WriteRow insert, rewrite, delete or refuse the row. Column maps
 * say where each value stands and how it is converted, and one bad strict field fails the whole
 * row. Table records need an open batch around them, which holds the transaction. Odds and WF
 * records are passed on to TOddsFiles.
 */
#include "import/ClassTablesBase.h"

#include "import/UnitRecordFields.h"
#include "platform/Cp932.h"

#include <algorithm>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/Database.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"

using namespace TablesField;

namespace {

struct TTableDef {
    const char* Id;
    const char* Name;
    size_t Length;  // record length, CR LF included
};

// By TTablesBase::TTableIndex. The horse master's NAR record (NU) is shorter.
const TTableDef kTables[] = {
    {"UM", "競走馬マスタ", 1609}, {"RA", "レース詳細", 1272}, {"SE", "馬毎レース情報", 555},
    {"HR", "払戻", 719},          {"KS", "騎手マスタ", 4173}, {"HC", "坂路調教", 60},
};
// Fill uses this length for the horse master when the source is NAR.
constexpr size_t kNuLength = 1492;

// The column maps write this column and StoredNewer reads it back, so both depend on the one
// spelling.
const char* const kCreated = "データ作成年月日";

std::string Numbered(const char* stem, int n) { return stem + std::to_string(n); }

}  // namespace

// ---------------------------------------------------------------------------
// Fields

namespace TablesField {

// Positions count bytes from 1: Cut("RA120240105", 4, 8) gives "20240105". A field that runs past
// the end is cut short and one that starts past it is empty, so a short record raises nothing
// here. What an empty field means is left to its conversion.
std::string Cut(const std::string& record, int pos, int len) {
    size_t from = static_cast<size_t>(pos - 1);
    if (pos < 1 || len < 1 || from >= record.size()) return {};
    return record.substr(from, std::min(static_cast<size_t>(len), record.size() - from));
}

// Takes leading blanks, one sign and then digits to the very end: "  12" is 12, but "12 " and a
// blank field fail. On failure value is left as it was.
bool TryDecimal(const std::string& s, int64_t& value) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= n) return false;
    int64_t v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        // The bound leaves room for one more digit of up to 9, so the next line cannot overflow.
        // It turns away a few of the very largest 64-bit values as well.
        if (v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (s[i] - '0');
    }
    value = neg ? -v : v;
    return true;
}

// For fields a row cannot do without. A blank, garbled or too large number throws with the
// column's name in the message, and the routines below turn that into a logged -900.
int32_t Strict(const std::string& s, const char* what) {
    int64_t v = 0;
    if (!TryDecimal(s, v) || v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("'" + s + "' は整数ではありません (" + what + ")");
    return static_cast<int32_t>(v);
}

// For fields a row can do without. A blank, a garbled value and a number beyond 32 bits all become
// 0 and cannot be told from a written zero afterwards.
int32_t IntOrZero(const std::string& s) {
    int64_t v = 0;
    if (!TryDecimal(s, v) || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<int32_t>(v);
}

int64_t HexOrZero(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    // Fifteen digits are at most 60 bits, so the sum below stays positive.
    if (i >= n || n - i > 15) return 0;
    int64_t v = 0;
    for (; i < n; ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return 0;
        // "3E8" runs through 3 and 62 to 1000. A character that is no hexadecimal digit, a
        // trailing blank included, makes the whole result 0.
        v = v * 16 + d;
    }
    return v;
}

// The meeting date of a key: the zero date when the record holds no valid date
// (the update then refuses the record).
TDateTime KeyDay(const std::string& record, int pos) {
    TDateTime d;
    TryParseYmd(Cut(record, pos, 8), d);
    return d;
}

// The message names the field, so a caller may use this for the range check alone, as ReflectHR
// does.
uint8_t ByteOf(int32_t value, const char* what) {
    if (value < 0 || value > 255) throw ERangeError(std::to_string(value) + " は範囲外です (" + what + ")");
    return static_cast<uint8_t>(value);
}

}  // namespace TablesField

namespace {

// Cuts control characters as well as blanks from both ends. The casts matter: the lead bytes of
// CP932 characters are above 127, and as signed chars they would count as less than a blank and be
// cut off.
std::string TrimControls(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The value of one column from the record.
TDbValue ColumnValue(const TFieldColumn& c, const std::string& buf, bool nar) {
    std::string f = Cut(buf, c.Pos, c.Len);
    switch (c.Conv) {
        case TFieldConv::Text: return TDbValue(std::move(f));
        case TFieldConv::Trimmed: return TDbValue(JTrim(f));
        case TFieldConv::TrimBlanks: return TDbValue(TrimControls(f));
        case TFieldConv::Strict: return TDbValue(Strict(f, c.Name.c_str()));
        case TFieldConv::Integer: return TDbValue(IntOrZero(f));
        // An unreadable date is stored as null here, while KeyDate throws, because a row cannot be
        // filed without its date.
        case TFieldConv::Date: {
            TDateTime d;
            return TryParseYmd(f, d) ? TDbValue(d) : TDbValue::Null();
        }
        case TFieldConv::KeyDate: {
            TDateTime d;
            if (!TryParseYmd(f, d)) throw EConvertError("'" + f + "' は日付ではありません (" + c.Name + ")");
            return TDbValue(d);
        }
        // Goes through 32 bits, which holds the eight and nine digit amounts of the maps here:
        // 999999999 is below 2147483647. Longer amounts need Amount64, since this one would turn
        // them into 0.
        case TFieldConv::Amount: return TDbValue(Currency::FromInt(IntOrZero(f)));
        case TFieldConv::Amount64: {
            int64_t v = 0;
            if (!TryDecimal(f, v)) v = 0;
            return TDbValue(Currency::FromInt(v));
        }
        // The breed is read at 80, where SeColumns has 品種コード, so this conversion fits SE records
        // only.
        case TFieldConv::Weight: {
            // Banei horses (breed codes A to I) carry their weight in kilograms,
            // written in hexadecimal.
            const std::string breed = Cut(buf, 80, 1);
            if (nar && breed.size() == 1 && breed[0] >= 'A' && breed[0] <= 'I')
                return TDbValue(static_cast<double>(HexOrZero(f)));
            // Otherwise the field counts tenths of a kilogram: "550" is 55.0.
            return TDbValue(IntOrZero(f) / 10.0);
        }
        // This conversion and Empty ignore the record, giving a column a fixed value instead of
        // null.
        case TFieldConv::ZeroAmount: return TDbValue(Currency::FromInt(0));
        case TFieldConv::Empty: return TDbValue(std::string());
    }
    return TDbValue::Null();
}

}  // namespace

// ---------------------------------------------------------------------------
// Column maps

const TFieldColumns& TTablesBase::RaColumns(bool nar) {
    // The two maps differ only in how the going codes are converted. Each is built once and keeps
    // its address, which ColumnFields relies on to recognise it.
    auto make = [](bool narGoing) {
        using C = TFieldConv;
        TFieldColumns c = {
            {"データ区分", 3, 1, C::Text},
            {kCreated, 4, 8, C::Date},
            {"開催年月日", 12, 8, C::KeyDate},
            {"競馬場コード", 20, 2, C::Text},
            {"開催回", 22, 2, C::Strict},
            {"開催日目", 24, 2, C::Strict},
            {"レース番号", 26, 2, C::Strict},
            {"競走名本題", 33, 60, C::Trimmed},
            {"競走名略称10文字", 573, 20, C::Trimmed},
            {"競走名略称3文字", 605, 6, C::Trimmed},
            {"重賞回次", 612, 3, C::Integer},
            {"グレードコード", 615, 1, C::Text},
            {"競走種別コード", 617, 2, C::Integer},
            {"競走記号コード", 619, 3, C::Text},
            {"重量種別コード", 622, 1, C::Integer},
            {"競走条件コード最若年条件", 635, 3, C::Integer},
            {"競走条件名称", 638, 60, C::Trimmed},
            {"距離", 698, 4, C::Integer},
            {"トラックコード", 706, 2, C::Integer},
            {"コース区分", 710, 2, C::Text},
        };
        // Seven amounts of eight bytes: the first starts at 714, the seventh at 762.
        for (int n = 1; n <= 7; ++n) c.push_back({Numbered("本賞金", n), 714 + 8 * (n - 1), 8, C::Amount});
        c.push_back({"発走時刻", 874, 4, C::Text});
        c.push_back({"登録頭数", 882, 2, C::Integer});
        c.push_back({"出走頭数", 884, 2, C::Integer});
        c.push_back({"入線頭数", 886, 2, C::Integer});
        c.push_back({"天候コード", 888, 1, C::Integer});
        // JRA going codes are digits; NAR keeps the character.
        c.push_back({"芝馬場状態コード", 889, 1, narGoing ? C::Text : C::Integer});
        c.push_back({"ダート馬場状態コード", 890, 1, narGoing ? C::Text : C::Integer});
        for (int n = 1; n <= 25; ++n) c.push_back({Numbered("ラップタイム", n), 891 + 3 * (n - 1), 3, C::Integer});
        // Each corner takes 72 bytes: its number at 982, one byte that is not read, then 70 bytes
        // of passing order from 984. The second corner starts at 1054.
        for (int n = 1; n <= 4; ++n) c.push_back({Numbered("コーナー", n), 982 + 72 * (n - 1), 1, C::Integer});
        for (int n = 1; n <= 4; ++n) c.push_back({Numbered("各通過順位", n), 984 + 72 * (n - 1), 70, C::TrimBlanks});
        return c;
    };
    static const TFieldColumns jra = make(false), nv = make(true);
    return nar ? nv : jra;
}

const TFieldColumns& TTablesBase::SeColumns() {
    using C = TFieldConv;
    // One map serves both sources. Strict stands on the fields that identify the race and the
    // runner, so garbage there refuses the record, while garbage in an Integer field is stored as
    // 0.
    static const TFieldColumns c = {
        {"データ区分", 3, 1, C::Text},
        {kCreated, 4, 8, C::Date},
        {"開催年月日", 12, 8, C::KeyDate},
        {"競馬場コード", 20, 2, C::Text},
        {"開催回", 22, 2, C::Strict},
        {"開催日目", 24, 2, C::Strict},
        {"レース番号", 26, 2, C::Strict},
        {"枠番", 28, 1, C::Strict},
        {"馬番", 29, 2, C::Strict},
        {"血統登録番号", 31, 10, C::Strict},
        {"馬名", 41, 36, C::Trimmed},
        {"馬記号コード", 77, 2, C::Integer},
        {"性別コード", 79, 1, C::Integer},
        {"品種コード", 80, 1, C::Text},
        {"毛色コード", 81, 2, C::Integer},
        {"馬齢", 83, 2, C::Integer},
        {"東西所属コード", 85, 1, C::Integer},
        {"調教師コード", 86, 5, C::Integer},
        {"調教師名略称", 91, 8, C::Text},
        {"馬主コード", 99, 6, C::Integer},
        {"馬主名(法人格無)", 105, 64, C::Text},
        {"服色標示", 169, 60, C::Text},
        {"負担重量", 289, 3, C::Weight},
        {"ブリンカー使用区分", 295, 1, C::Integer},
        {"騎手コード", 297, 5, C::Integer},
        {"騎手名略称", 307, 8, C::Text},
        {"馬体重", 325, 3, C::Text},
        {"増減符号", 328, 1, C::Text},
        {"増減差", 329, 3, C::Text},
        {"異常区分コード", 332, 1, C::Integer},
        {"入線順位", 333, 2, C::Integer},
        {"確定着順", 335, 2, C::Integer},
        {"走破タイム", 339, 4, C::Integer},
        {"着差コード", 343, 3, C::Text},
        {"＋着差コード", 346, 3, C::Text},
        {"＋＋着差コード", 349, 3, C::Text},
        {"コーナーでの順位1", 352, 2, C::Integer},
        {"コーナーでの順位2", 354, 2, C::Integer},
        {"コーナーでの順位3", 356, 2, C::Integer},
        {"コーナーでの順位4", 358, 2, C::Integer},
        {"単勝人気順", 364, 2, C::Integer},
        {"後3ハロンタイム", 391, 3, C::Integer},
        {"タイム差", 532, 4, C::Integer},
    };
    return c;
}

const TFieldColumns& TTablesBase::HrColumns() {
    auto make = [] {
        using C = TFieldConv;
        TFieldColumns c = {
            {"データ区分", 3, 1, C::Text},
            {kCreated, 4, 8, C::Date},
            {"開催年月日", 12, 8, C::KeyDate},
            {"競馬場コード", 20, 2, C::Text},
            {"開催回", 22, 2, C::Strict},
            {"開催日目", 24, 2, C::Strict},
            {"レース番号", 26, 2, C::Strict},
            {"登録頭数", 28, 2, C::Strict},
            {"出走頭数", 30, 2, C::Strict},
            {"返還フラグ　単勝", 50, 1, C::Strict},
            {"返還フラグ　複勝", 51, 1, C::Strict},
            {"返還フラグ　枠連", 52, 1, C::Strict},
            {"返還フラグ　馬連", 53, 1, C::Strict},
            {"返還フラグ　ワイド", 54, 1, C::Strict},
            {"返還フラグ　馬単", 56, 1, C::Strict},
            {"返還フラグ　3連複", 57, 1, C::Strict},
            {"返還フラグ　3連単", 58, 1, C::Strict},
        };
        // Three runs of one-byte flags follow each other without a gap: 59 to 86, 87 to 94 and 95
        // to 102. The first payout slot starts at 103.
        for (int n = 1; n <= 28; ++n) c.push_back({Numbered("返還馬番情報", n), 58 + n, 1, C::Strict});
        for (int n = 1; n <= 8; ++n) c.push_back({Numbered("返還枠番情報", n), 86 + n, 1, C::Strict});
        for (int n = 1; n <= 8; ++n) c.push_back({Numbered("返還同枠情報", n), 94 + n, 1, C::Strict});
        // Payout slots: the combination as the record writes it, then the
        // amount, bet type by bet type in the order the rows are written.
        struct TSlot {
            const char* Combination;
            const char* Amount;
            int Pos, Step, Len;
        };
        // Adds count slots for the given bet types. Types in one list are interleaved: slot 1 of
        // each, then slot 2 of each. Step is larger than the two fields together, and the bytes
        // left over are not read.
        auto slots = [&c](std::initializer_list<TSlot> types, int count) {
            for (int n = 1; n <= count; ++n)
                for (const TSlot& s : types) {
                    // For the second 馬連 slot this is 246 + 16 = 262: the combination takes 262 to
                    // 265 and the amount 266 to 274.
                    int at = s.Pos + s.Step * (n - 1);
                    c.push_back({Numbered(s.Combination, n), at, s.Len, C::Text});
                    c.push_back({Numbered(s.Amount, n), at + s.Len, 9, C::Amount});
                }
        };
        slots({{"単勝払戻馬番", "単勝払戻払戻金", 103, 13, 2},
               {"枠連払戻組番", "枠連払戻払戻金", 207, 13, 2},
               {"馬連払戻組番", "馬連払戻払戻金", 246, 16, 4},
               {"3連複払戻組番", "3連複払戻払戻金", 550, 18, 6}},
              3);
        slots({{"複勝払戻馬番", "複勝払戻払戻金", 142, 13, 2}}, 5);
        // The last 3連単 slot starts at 604 + 19 * 5 = 699, and its amount ends at 713, inside the
        // 719 bytes of the record.
        slots({{"馬単払戻組番", "馬単払戻払戻金", 454, 16, 4}, {"3連単払戻組番", "3連単払戻払戻金", 604, 19, 6}}, 6);
        slots({{"ワイド払戻組番", "ワイド払戻払戻金", 294, 16, 4}}, 7);
        return c;
    };
    static const TFieldColumns c = make();
    return c;
}

const TFieldColumns& TTablesBase::KsColumns() {
    using C = TFieldConv;
    static const TFieldColumns c = {
        {"データ区分", 3, 1, C::Text},
        {kCreated, 4, 8, C::Date},
        {"騎手コード", 12, 5, C::Strict},
        {"騎手名", 42, 34, C::Trimmed},
        {"騎手東西所属コード", 231, 1, C::Integer},
        {"招待地域名", 232, 20, C::Trimmed},
    };
    return c;
}

// The caller picks how the breeding numbers are converted. The result is a fresh vector, so the
// caller must keep it in one place for as long as it is used: ColumnFields knows a map by its
// address, and a temporary could be mistaken for another.
TFieldColumns TTablesBase::HorseHeadColumns(TFieldConv breedingNumber) {
    using C = TFieldConv;
    TFieldColumns c = {
        {kCreated, 4, 8, C::Date},
        {"血統登録番号", 12, 10, C::Strict},
        {"生年月日", 39, 8, C::Date},
        {"馬名", 47, 36, C::Trimmed},
        {"馬記号コード", 199, 2, C::Integer},
        {"性別コード", 201, 1, C::Integer},
        {"品種コード", 202, 1, C::Text},
        {"毛色コード", 203, 2, C::Integer},
    };
    // The first five of the fourteen ancestors: sire, dam, sire's sire,
    // sire's dam, dam's sire.
    for (int n = 1; n <= 5; ++n) {
        // Each ancestor takes 46 bytes, a number of 10 and a name of 36. The fifth number is at
        // 389 and its name at 399.
        c.push_back({Numbered("3代血統情報 繁殖登録番号", n), 205 + 46 * (n - 1), 10, breedingNumber});
        c.push_back({Numbered("3代血統情報 馬名", n), 215 + 46 * (n - 1), 36, C::Trimmed});
    }
    const TFieldColumns tail = {
        {"東西所属コード", 849, 1, C::Integer},
        {"調教師コード", 850, 5, C::Integer},
        {"調教師名略称", 855, 8, C::Trimmed},
        {"招待地域名", 863, 20, C::Trimmed},
        {"生産者コード", 883, 8, C::Integer},
        {"生産者名(法人格無)", 891, 72, C::Trimmed},
        {"産地名", 963, 20, C::Trimmed},
        {"馬主コード", 983, 6, C::Integer},
        {"馬主名(法人格無)", 989, 64, C::Trimmed},
    };
    c.insert(c.end(), tail.begin(), tail.end());
    return c;
}

// ---------------------------------------------------------------------------
// The reflector

TTablesBase::TTablesBase(TOddsSource source, const TTablesConnections& connections)
    : source_(source), odds_(source) {
    // In the order of the table indexes. Races and payouts share a connection and therefore also
    // its transaction.
    TDatabase* const dbs[kTableCount] = {connections.Horse,  connections.Race,   connections.Racese,
                                         connections.Race,   connections.Master, connections.Train};
    // A missing connection is no error here: the table stays null and Table throws when it is
    // first needed. NAR gets no HC table even when the connection is there.
    for (int i = 0; i < kTableCount; ++i)
        if (dbs[i] && !(i == kHC && Nar())) tables_[i] = std::make_unique<TTable>(*dbs[i], kTables[i].Name, "PrimaryKey");
    if (connections.SokuhoRace) {
        sokuho_[kRA] = std::make_unique<TTable>(*connections.SokuhoRace, kTables[kRA].Name, "PrimaryKey");
        sokuho_[kHR] = std::make_unique<TTable>(*connections.SokuhoRace, kTables[kHR].Name, "PrimaryKey");
    }
    if (connections.SokuhoRacese) sokuho_[kSE] = std::make_unique<TTable>(*connections.SokuhoRacese, kTables[kSE].Name);
}

TTablesBase::~TTablesBase() = default;

const std::string& TTablesBase::Buffer(const std::string& id) const {
    // Gives an unknown id a reference that stays valid after the return.
    static const std::string kNone;
    if (id == "TC") return tcBuffer_;
    if (id == "CC") return ccBuffer_;
    for (int i = 0; i < kTableCount; ++i)
        if (id == kTables[i].Id || (i == kUM && id == "NU")) return buffers_[i];
    return kNone;
}

// Sets the state that the reflecting, comparing and logging routines read. If it were skipped,
// they would work on the record before.
void TTablesBase::ReadHead(const std::string& record) {
    CurrentRecord = record;
    RecordId = Cut(record, 1, 2);
    DataKubun = Cut(record, 3, 1);
    CreatedDate = TOddsFiles::RecordCreatedDate(record);
}

TTable& TTablesBase::Table(TTableIndex table) {
    // The routines call this inside their try blocks, so a missing connection comes out as a
    // logged -900 and not as a crash.
    if (!tables_[table]) throw EDatabaseError(std::string("接続がありません : ") + kTables[table].Name);
    return *tables_[table];
}

// Copies at most the table's record length and hands out the buffer that the update routine reads
// afterwards. A short record stays short, and Cut then gives empty fields for the missing part.
const std::string& TTablesBase::Fill(TTableIndex table) {
    size_t length = table == kUM && Nar() ? kNuLength : kTables[table].Length;
    buffers_[table].assign(CurrentRecord, 0, std::min(length, CurrentRecord.size()));
    return buffers_[table];
}

// Only a strictly later date counts, so a record of the same day overwrites the row. A row without
// a creation date never blocks one.
bool TTablesBase::StoredNewer(const TTable& t) const {
    return !t.IsNull(kCreated) && t.GetDateTime(kCreated) > CreatedDate;
}

// 10 stands for anything that is not a single digit, such as "A" or an empty class, and so it
// equals no real class.
int TTablesBase::KubunDigit() const {
    return DataKubun.size() == 1 && DataKubun[0] >= '0' && DataKubun[0] <= '9' ? DataKubun[0] - '0' : 10;
}

void TTablesBase::LogError(int code, const std::string& routine, const std::string& message, const std::string& detail) {
    // Record bytes are outside input: a CR LF inside them must not break the box or the log.
    if (gErrorLog) gErrorLog->Error(code, Unit() + " - " + routine, EscapeControlBytes(message), EscapeControlBytes(detail));
}

// Hands the code back so that a routine can log and return in one statement. The whole record goes
// to the log along with the message.
int TTablesBase::Fail(int code, const std::string& routine, const std::string& message, const std::string& detail) {
    LogError(code, routine, message, detail);
    if (gErrorLog) gErrorLog->Add(RecordForLog(CurrentRecord));
    return code;
}

// ---------------------------------------------------------------------------
// Batches

int TTablesBase::OpenTableBatch(const std::string& id, TTableIndex table) {
    TTable* t = tables_[table].get();
    // Has to be read before the try, since Open changes the answer the catch block needs.
    bool wasOpen = t && t->Active();
    try {
        TTable& tbl = Table(table);
        // The field numbers belong to the tables as they were opened before, so each batch looks
        // them up again.
        columnFields_.clear();
        tbl.SetIndexName("PrimaryKey");
        tbl.Open();
        // Comes last, so a table that fails to open leaves no transaction behind.
        tbl.Database().BeginTrans();
        return 0;
    } catch (const std::exception& e) {
        // A batch that was open stays as it was; one opened here is closed again.
        if (t && !wasOpen) t->Close();
        LogError(-900, "OpenTables", e.what(), "レコード種別 = " + id);
        return -900;
    }
}

int TTablesBase::CloseTableBatch(const std::string& id, TTableIndex table, uint8_t commit) {
    TTable* t = tables_[table].get();
    try {
        TTable& tbl = Table(table);
        // The connection may carry the batch of another table (RA and HR share one).
        if (!tbl.Active()) throw EDatabaseError(std::string("バッチが開かれていません : ") + kTables[table].Name);
        TDatabase& db = tbl.Database();
        // A row left in edit or insert mode by a failed record is never written.
        if (tbl.State() == TDataSetState::Edit || tbl.State() == TDataSetState::Insert) tbl.Cancel();
        try {
            // Only 1 commits. Every other value rolls the batch back.
            if (commit == 1) db.CommitTrans();
            else db.RollbackTrans();
        } catch (...) {
            // A failed commit can leave the transaction open, and on a shared connection that
            // would reach into another table's batch. A failure of this rollback is swallowed so
            // that the commit's error is the one reported.
            if (db.Connected() && db.InTransaction()) {
                try {
                    db.RollbackTrans();
                } catch (...) {
                }
            }
            tbl.Close();
            throw;
        }
        tbl.Close();
        return 0;
    } catch (const std::exception& e) {
        // t is null when the connection is missing, which is one of the errors that lead here.
        if (t) t->Close();
        LogError(-900, "CloseTables", e.what(), "レコード種別 = " + id);
        return -900;
    }
}

namespace {
// OA is not among these ids, so the shared routines answer it with -903 on opening and -900 on
// closing.
bool IsOddsFileId(const std::string& id) { return id.size() == 2 && id[0] == 'O' && id[1] >= '1' && id[1] <= '6'; }
}  // namespace

int TTablesBase::OpenSharedTables(const std::string& id) {
    if (id == "RA") return OpenTableBatch(id, kRA);
    if (id == "SE") return OpenTableBatch(id, kSE);
    if (id == "HR") return OpenTableBatch(id, kHR);
    if (id == "KS") return OpenTableBatch(id, kKS);
    // Odds and WF batches have no transaction. Their lines are saved at the close even when the
    // batch is rolled back.
    if (IsOddsFileId(id) || id == "WF") return odds_.OpenTables(id);
    return -903;
}

int TTablesBase::CloseSharedTables(const std::string& id, uint8_t commit) {
    if (id == "RA") return CloseTableBatch(id, kRA, commit);
    if (id == "SE") return CloseTableBatch(id, kSE, commit);
    if (id == "HR") return CloseTableBatch(id, kHR, commit);
    if (id == "KS") return CloseTableBatch(id, kKS, commit);
    if (IsOddsFileId(id) || id == "WF") return odds_.CloseTables(id, commit);
    return -900;
}

int TTablesBase::ReflectSharedRecord() {
    const std::string& id = RecordId;
    if (id == "RA") return ReflectRA();
    if (id == "SE") return ReflectSE();
    if (id == "HR") return ReflectHR();
    if (id == "KS") return ReflectKS();
    // The common routine returns whether it knows the id and puts the outcome into r, so an error
    // code is not mistaken for an unknown id.
    if (int r = 0; ReflectCommonRecord(id, r)) return r;
    return -903;
}

bool TTablesBase::ReflectCommonRecord(const std::string& id, int& result) {
    if (id == "O1") result = odds_.ReflectO1Text(CurrentRecord, CreatedDate);
    else if (id == "O2") result = odds_.ReflectO2Text(CurrentRecord, CreatedDate);
    else if (id == "O3") result = odds_.ReflectO3Text(CurrentRecord, CreatedDate);
    else if (id == "O4") result = odds_.ReflectO4Text(CurrentRecord, CreatedDate);
    else if (id == "O5") result = odds_.ReflectO5Text(CurrentRecord, CreatedDate);
    else if (id == "O6") result = odds_.ReflectO6Text(CurrentRecord, CreatedDate);
    else if (id == "WF") result = odds_.ReflectWFText(CurrentRecord, CreatedDate);
    else if (id == "WH" || id == "WE" || id == "AV" || id == "JC") result = AddSokuhoLine();
    else if (id == "TC") result = ReflectSokuhoTC();
    else if (id == "CC") result = ReflectSokuhoCC();
    else return false;
    return true;
}

// ---------------------------------------------------------------------------
// Table routines

const std::vector<int>& TTablesBase::ColumnFields(const TTable& t, const TFieldColumns& columns) {
    // Finds the field numbers of this table and map by address, so the names are looked up once
    // per batch and not for each record.
    for (const TColumnFields& known : columnFields_)
        if (known.Table == &t && known.Columns == &columns) return known.Fields;
    std::vector<int> fields;
    fields.reserve(columns.size());
    // A column the table lacks is kept with its negative number. UpdateColumns sees that and sets
    // it by name, which raises an error that tells which one is missing.
    for (const TFieldColumn& c : columns) fields.push_back(t.FieldIndex(c.Name));
    columnFields_.push_back({&t, &columns, std::move(fields)});
    return columnFields_.back().Fields;
}

// The row must already be in edit or insert mode. The values are converted and set in map order
// and posted at the end, so a bad field stops the row before anything is written. The detail is a
// function because its text is needed only on failure.
int TTablesBase::UpdateColumns(TTable& t, const std::string& buffer, const TFieldColumns& columns, const char* routine,
                               int code, const std::function<std::string()>& detail) {
    try {
        const std::vector<int>& fields = ColumnFields(t, columns);
        for (size_t k = 0; k < columns.size(); ++k) {
            const TFieldColumn& c = columns[k];
            // A column the table lacks fails by its name.
            if (fields[k] < 0) t.SetValue(c.Name, ColumnValue(c, buffer, Nar()));
            else t.SetValue(fields[k], ColumnValue(c, buffer, Nar()));
        }
        t.Post();
        return 0;
    } catch (const std::exception& e) {
        try {
            // Drops the half-filled row so that the next record starts clean. An error in doing so
            // must not hide the first one.
            t.Cancel();
        } catch (...) {
        }
        // During the trial insert a failure stays silent, since a key that already exists is
        // normal there. WriteRow then takes the slower path, where a real error is logged.
        if (tryingNew_) return code;
        return Fail(code, routine, e.what(), detail());
    }
}

int TTablesBase::UpdateRA(TTable& t) {
    return UpdateColumns(t, buffers_[kRA], RaColumns(Nar()), "UpdateRA", -900, [this] { return Detail(19); });
}

int TTablesBase::UpdateSE(TTable& t) {
    // The first 19 characters end with the race date and are the same for all runners of a day, so
    // the registration number is added.
    return UpdateColumns(t, buffers_[kSE], SeColumns(), "UpdateSE", -900, [this] {
        return Detail(19) + "\r\n" + "血統登録番号 = " + Cut(CurrentRecord, 31, 10);
    });
}

int TTablesBase::UpdateHR(TTable& t) {
    return UpdateColumns(t, buffers_[kHR], HrColumns(), "UpdateHR", -900, [this] { return Detail(19); });
}

int TTablesBase::UpdateKS(TTable& t) {
    return UpdateColumns(t, buffers_[kKS], KsColumns(), "UpdateKS", -900, [this] { return Detail(19); });
}

// Returns 0 when the row was written, deleted, left alone or not needed, -907 when the stored row
// refuses the record, and otherwise the code of the update. The key values must stand in the order
// of the table's primary key. actionOnFound is asked only about a row that exists, with the table
// positioned on it.
int TTablesBase::WriteRow(TTable& t, const std::vector<TDbValue>& key, bool appendMissing,
                          const std::function<TRowAction(const TTable&)>& actionOnFound,
                          const std::function<int(TTable&)>& update) {
    // Most records bring a key the table does not hold yet: their row goes in
    // without a seek, and only a key already there is sought for its row to decide.
    if (appendMissing) {
        t.AppendNew(key);
        tryingNew_ = true;
        int r = 0;
        try {
            r = update(t);
        } catch (...) {
            // If the flag stayed set, later updates would fail without a log entry.
            tryingNew_ = false;
            throw;
        }
        tryingNew_ = false;
        // A zero alone is not enough: the table must also report a row. Otherwise the key is
        // sought below.
        if (r == 0 && t.HasRow()) return 0;
    }
    const bool found = t.Seek(key);
    if (found) {
        switch (actionOnFound(t)) {
        case TRowAction::Refuse:
            return -907;
        case TRowAction::Delete:
            t.Delete();
            return 0;
        case TRowAction::Leave:
            return 0;
        case TRowAction::Rewrite:
            break;
        }
        t.Edit();
        return update(t);
    }
    // A deletion for a key the table does not hold has nothing to do and counts as success.
    if (!appendMissing) return 0;
    // Reached when the trial insert failed although the key is new. With a blank 開催回, for example,
    // the trial fails silently, the seek finds nothing, and this second attempt fails again but is
    // logged, so the error appears once.
    t.Append();
    return update(t);
}

// Race and runner rows: NAR and JRA differ on rows first written from the
// other source's data.
TTablesBase::TRowAction TTablesBase::RaceRowAction(const TTable& t) const {
    const int kind = KubunDigit();
    if (Nar()) {
        // A row written from the JRA issue of a NAR race gives way to NAR data of any date.
        if (t.GetString("データ区分") != "A" && StoredNewer(t)) return TRowAction::Refuse;
    } else {
        // The date is checked before the class, so an old deletion cannot remove a newer row.
        if (StoredNewer(t)) return TRowAction::Refuse;
        // The JRA issue of a NAR race never overwrites a row written from other data.
        if (kind == 10 && DataKubun == "A" && t.GetString("データ区分") != "A") return TRowAction::Refuse;
    }
    // Class 0 deletes the row. Class 9 rewrites a row that exists, but ReflectRA and ReflectSE do
    // not insert one for it.
    return kind == 0 ? TRowAction::Delete : TRowAction::Rewrite;
}

int TTablesBase::ReflectRA() {
    try {
        // The buffer is filled before the early return, so Buffer("RA") shows this record even
        // when it is not stored.
        const std::string& buf = Fill(kRA);
        if (DataKubun == "1") return 0;  // an early issue is never stored
        TTable& t = Table(kRA);
        // An unreadable race number becomes 0 in the key. No row is written under it, because
        // UpdateRA converts the same field strictly and fails.
        return WriteRow(t, {KeyDay(buf, 12), Cut(buf, 20, 2), IntOrZero(Cut(buf, 26, 2))},
                        DataKubun != "9" && DataKubun != "0", [this](const TTable& r) { return RaceRowAction(r); },
                        [this](TTable& r) { return UpdateRA(r); });
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectRA", e.what(), Detail(19));
    }
}

int TTablesBase::ReflectSE() {
    try {
        const std::string& buf = Fill(kSE);
        // The three numbers are read before the skip below, so a garbled one gives -900 even for a
        // record that would have been skipped. The registration number must fit 32 bits: ten
        // digits pass up to 2147483647.
        const int32_t race = Strict(Cut(buf, 26, 2), "レース番号");
        const int32_t horse = Strict(Cut(buf, 29, 2), "馬番");
        const int32_t ketto = Strict(Cut(buf, 31, 10), "血統登録番号");
        // From JRA, a runner without a registration number and the early issue are skipped as a
        // success. NAR stores both.
        if (!Nar() && (ketto == 0 || DataKubun == "1")) return 0;
        TTable& t = Table(kSE);
        return WriteRow(t, {KeyDay(buf, 12), Cut(buf, 20, 2), race, horse}, DataKubun != "9" && DataKubun != "0",
                        [this](const TTable& r) { return RaceRowAction(r); }, [this](TTable& r) { return UpdateSE(r); });
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectSE", e.what(), Detail(19));
    }
}

int TTablesBase::ReflectHR(bool sokuho) {
    try {
        const std::string& buf = Fill(kHR);
        const int32_t race = Strict(Cut(buf, 26, 2), "レース番号");
        // Called for the check alone. Two characters reach 99 at most, so what it stops is a
        // negative number such as "-5".
        if (sokuho) ByteOf(race, "レース番号");
        TTable& t = sokuho ? SokuhoTable(kHR) : Table(kHR);
        auto action = [this](const TTable& r) {
            if (StoredNewer(r)) return TRowAction::Refuse;
            // Runs only for a row that was found and is not newer. A class that is no number
            // throws here and ends in -900.
            const int32_t kind = Strict(DataKubun, "データ区分");
            // A cancelled race has no payouts.
            return kind == 0 || kind == 9 ? TRowAction::Delete : TRowAction::Rewrite;
        };
        return WriteRow(t, {KeyDay(buf, 12), Cut(buf, 20, 2), race}, DataKubun != "9" && DataKubun != "0", action,
                        [this](TTable& r) { return UpdateHR(r); });
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectHR", e.what(), Detail(19));
    }
}

// The jockey code alone is the key. Class 0 deletes and every other class is written, so there is
// no early issue to skip as with races.
int TTablesBase::ReflectKS() {
    try {
        const std::string& buf = Fill(kKS);
        const int32_t code = Strict(Cut(buf, 12, 5), "騎手コード");
        TTable& t = Table(kKS);
        auto action = [this](const TTable& r) {
            if (StoredNewer(r)) return TRowAction::Refuse;
            return DataKubun == "0" ? TRowAction::Delete : TRowAction::Rewrite;
        };
        return WriteRow(t, {code}, DataKubun != "0", action, [this](TTable& r) { return UpdateKS(r); });
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectKS", e.what(), Detail(19));
    }
}

// The caller supplies the update because the columns of the horse master are put together outside
// this routine. That function must read the horse buffer filled here. Key, age check and deletion
// are the same for both sources.
int TTablesBase::ReflectHorse(const std::function<int(TTable&)>& update) {
    try {
        const std::string& buf = Fill(kUM);
        const int64_t ketto = Strict(Cut(buf, 12, 10), "血統登録番号");
        TTable& t = Table(kUM);
        auto action = [this](const TTable& r) {
            if (StoredNewer(r)) return TRowAction::Refuse;
            return Strict(DataKubun, "データ区分") == 0 ? TRowAction::Delete : TRowAction::Rewrite;
        };
        // Class 0 never inserts, so deleting an unknown horse returns 0 without calling update.
        return WriteRow(t, {ketto}, DataKubun != "0", action, update);
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectUM", e.what(), Detail(19));
    }
}
