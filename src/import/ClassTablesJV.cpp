/*
 * Writes JRA records into database tables. The horse master UM and the slope training HC are
 * handled here; other record ids go to the shared base class. OpenTables and CloseTables bracket a
 * batch, and between them ReflectRecord reads the head of a record and sends it on by its id. The
 * two column lists say where each field lies in the record and how it is converted, and the Update
 * methods hand them to UpdateColumns together with the filled buffer.
 */
#include "import/ClassTablesJV.h"

#include "app/UnitGeneral.h"
#include "platform/DatabaseTable.h"

using namespace TablesField;

TJVTables::TJVTables(const TTablesConnections& connections) : TTablesBase(TOddsSource::JRA, connections) {}

// Positions count bytes from 1. The list is put together in a lambda so that the static below is
// built once, on the first call, and then shared.
const TFieldColumns& TJVTables::UmColumns() {
    auto make = [] {
        using C = TFieldConv;
        TFieldColumns c = HorseHeadColumns(C::Integer);
        const TFieldColumns sums = {
            {"平地本賞金累計", 1053, 9, C::Amount},   {"障害本賞金累計", 1062, 9, C::Amount},
            {"平地付加賞金累計", 1071, 9, C::Amount}, {"障害付加賞金累計", 1080, 9, C::Amount},
            {"平地収得賞金累計", 1089, 9, C::Amount}, {"障害収得賞金累計", 1098, 9, C::Amount},
        };
        c.insert(c.end(), sums.begin(), sums.end());
        static const char* const counts[27] = {
            "総合着回数",   "中央合計着回数", "芝直・着回数",   "芝右・着回数",   "芝左・着回数",   "ダ直・着回数",
            "ダ右・着回数", "ダ左・着回数",   "障害・着回数",   "芝良・着回数",   "芝稍・着回数",   "芝重・着回数",
            "芝不・着回数", "ダ良・着回数",   "ダ稍・着回数",   "ダ重・着回数",   "ダ不・着回数",   "障良・着回数",
            "障稍・着回数", "障重・着回数",   "障不・着回数",   "芝16下・着回数", "芝22下・着回数", "芝22超・着回数",
            "ダ16下・着回数", "ダ22下・着回数", "ダ22超・着回数"};
        // The names must stay in record order, since the position comes from the index: k = 0
        // starts at 1107, k = 26 at 1575 and ends at 1592, just before the first 脚質傾向 field at
        // 1593.
        for (int k = 0; k < 27; ++k) c.push_back({counts[k], 1107 + 18 * k, 18, C::Text});
        for (int n = 1; n <= 4; ++n) c.push_back({"脚質傾向" + std::to_string(n), 1593 + 3 * (n - 1), 3, C::Integer});
        return c;
    };
    static const TFieldColumns c = make();
    return c;
}

// The fields follow one another without a gap from byte 3 to byte 58, so a changed width moves all
// that come after it.
const TFieldColumns& TJVTables::HcColumns() {
    using C = TFieldConv;
    // The last 200 m are both a total and a lap: two columns from one field.
    static const TFieldColumns c = {
        {"データ区分", 3, 1, C::Text},          {"データ作成年月日", 4, 8, C::Date},
        {"トレセン区分", 12, 1, C::Integer},     {"調教年月日", 13, 8, C::KeyDate},
        {"調教時刻", 21, 4, C::Text},            {"血統登録番号", 25, 10, C::Strict},
        {"ハロンタイム合計4", 35, 4, C::Integer}, {"ラップタイム4", 39, 3, C::Integer},
        {"ハロンタイム合計3", 42, 4, C::Integer}, {"ラップタイム3", 46, 3, C::Integer},
        {"ハロンタイム合計2", 49, 4, C::Integer}, {"ラップタイム2", 53, 3, C::Integer},
        {"ハロンタイム合計1", 56, 3, C::Integer}, {"ラップタイム1", 56, 3, C::Integer},
    };
    return c;
}

int TJVTables::UpdateUM(TTable& t) {
    return UpdateColumns(t, buffers_[kUM], UmColumns(), "UpdateUM", -900, [this] { return Detail(19); });
}

int TJVTables::UpdateHC(TTable& t) {
    return UpdateColumns(t, buffers_[kHC], HcColumns(), "UpdateHC", -999, [this] { return Detail(34); });
}

// ReflectHorse runs the steps for a horse row and calls back here for the columns.
int TJVTables::ReflectUM() {
    return ReflectHorse([this](TTable& t) { return UpdateUM(t); });
}

int TJVTables::ReflectHC() {
    try {
        const std::string& buf = Fill(kHC);
        TDateTime day;
        TryParseYmd(Cut(buf, 13, 8), day);
        // Ten digits can pass the 32-bit range, hence int64_t.
        const int64_t ketto = IntOrZero(Cut(buf, 25, 10));
        TTable& t = Table(kHC);
        auto action = [this](const TTable& r) {
            const int kind = IntOrZero(DataKubun);
            // Tested before the kind, so that an older record can neither delete nor rewrite a
            // newer row.
            if (StoredNewer(r)) return TRowAction::Refuse;
            if (kind == 0) return TRowAction::Delete;
            return kind == 1 ? TRowAction::Rewrite : TRowAction::Leave;
        };
        return WriteRow(t, {IntOrZero(Cut(buf, 12, 1)), day, Cut(buf, 21, 4), ketto}, DataKubun != "0", action,
                        [this](TTable& r) { return UpdateHC(r); });
    } catch (const std::exception& e) {
        // Logged with the code of the slope-training routines; the caller sees -900.
        Fail(-999, "ReflectHC", e.what(), Detail(34));
        return -900;
    }
}

int TJVTables::OpenTables(const std::string& id) {
    if (id == "UM") return OpenTableBatch(id, kUM);
    if (id == "HC") return OpenTableBatch(id, kHC);
    return OpenSharedTables(id);
}

// Has to pair each id with the same table index as OpenTables.
int TJVTables::CloseTables(const std::string& id, uint8_t commit) {
    if (id == "UM") return CloseTableBatch(id, kUM, commit);
    if (id == "HC") return CloseTableBatch(id, kHC, commit);
    return CloseSharedTables(id, commit);
}

int TJVTables::ReflectRecord(const std::string& record) {
    try {
        // Must come first: it sets the RecordId tested below.
        ReadHead(record);
        if (RecordId == "UM") return ReflectUM();
        if (RecordId == "HC") return ReflectHC();
        return ReflectSharedRecord();
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectRecord", e.what(), Detail(19));
    }
}
