/*
 * Writes NAR records into the same kind of tables as the JRA side. The horse master NU is handled
 * here, the odds record OA goes to odds_, and other ids go to the shared base class. Opening,
 * reflecting and closing must route an id the same way, so a new id needs a branch in all three.
 */
#include "import/ClassTablesNV.h"

#include "platform/DatabaseTable.h"

TNVTables::TNVTables(const TTablesConnections& connections) : TTablesBase(TOddsSource::NAR, connections) {}

const TFieldColumns& TNVTables::NuColumns() {
    auto make = [] {
        using C = TFieldConv;
        // NAR breeding numbers may pass 2^31: read as 64-bit.
        TFieldColumns c = HorseHeadColumns(C::Amount64);
        // Position and width 0 mark columns that take no bytes from the record. The jump sums are
        // such columns, so the flat sums lie side by side at 1053, 1062 and 1071.
        const TFieldColumns sums = {
            {"平地本賞金累計", 1053, 9, C::Amount},   {"障害本賞金累計", 0, 0, C::ZeroAmount},
            {"平地付加賞金累計", 1062, 9, C::Amount}, {"障害付加賞金累計", 0, 0, C::ZeroAmount},
            {"平地収得賞金累計", 1071, 9, C::Amount}, {"障害収得賞金累計", 0, 0, C::ZeroAmount},
            {"総合着回数", 1080, 18, C::Text},
        };
        c.insert(c.end(), sums.begin(), sums.end());
        // The NAR record holds only the overall placing counts.
        static const char* const empty[26] = {
            "中央合計着回数", "芝直・着回数",   "芝右・着回数",   "芝左・着回数",   "ダ直・着回数",   "ダ右・着回数",
            "ダ左・着回数",   "障害・着回数",   "芝良・着回数",   "芝稍・着回数",   "芝重・着回数",   "芝不・着回数",
            "ダ良・着回数",   "ダ稍・着回数",   "ダ重・着回数",   "ダ不・着回数",   "障良・着回数",   "障稍・着回数",
            "障重・着回数",   "障不・着回数",   "芝16下・着回数", "芝22下・着回数", "芝22超・着回数", "ダ16下・着回数",
            "ダ22下・着回数", "ダ22超・着回数"};
        // These names are still listed so that the row gets a value for the columns that UmColumns
        // fills from JRA data.
        for (const char* name : empty) c.push_back({name, 0, 0, C::Empty});
        // n = 1 reads bytes 1476 to 1478 and n = 4 reads 1485 to 1487.
        for (int n = 1; n <= 4; ++n) c.push_back({"脚質傾向" + std::to_string(n), 1476 + 3 * (n - 1), 3, C::Integer});
        return c;
    };
    static const TFieldColumns c = make();
    return c;
}

int TNVTables::UpdateNU(TTable& t) {
    return UpdateColumns(t, buffers_[kUM], NuColumns(), "UpdateNU", -900, [this] { return Detail(19); });
}

int TNVTables::ReflectUM() {
    return ReflectHorse([this](TTable& t) { return UpdateNU(t); });
}

int TNVTables::OpenTables(const std::string& id) {
    // NU uses the kUM slot, the one UpdateNU reads its buffer from.
    if (id == "NU") return OpenTableBatch(id, kUM);
    if (id == "OA") return odds_.OpenTables(id);
    return OpenSharedTables(id);
}

int TNVTables::CloseTables(const std::string& id, uint8_t commit) {
    if (id == "NU") return CloseTableBatch(id, kUM, commit);
    if (id == "OA") return odds_.CloseTables(id, commit);
    return CloseSharedTables(id, commit);
}

int TNVTables::ReflectRecord(const std::string& record) {
    try {
        ReadHead(record);
        if (RecordId == "NU") return ReflectUM();
        // ReadHead has to run before this, as both arguments are members describing the current
        // record.
        if (RecordId == "OA") return odds_.ReflectOAText(CurrentRecord, CreatedDate);
        return ReflectSharedRecord();
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectRecord", e.what(), Detail(19));
    }
}
