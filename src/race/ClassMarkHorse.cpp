/*
 * Reads and writes rank marks through one generic table class, to which the four derived classes
 * pass their table name, key values and key columns. A call opens the table if needed, seeks the
 * row by primary key, reads or changes it, and closes the table again unless it is kept open.
 * Objects can only be created while the data module exists, because the constructor takes its
 * connection from there.
 */
#include "race/ClassMarkHorse.h"

#include <exception>

#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "platform/Clock.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"

namespace {

TDatabase& CustomConnection() {
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    return dmdQV->conCustom;
}

}  // namespace

// Key values passed to the other methods must follow the column order of this primary key index.
TMarkTable::TMarkTable(const char* tableName, bool withDate, const char* operation, bool keepOpen)
    : table_(std::make_unique<TTable>(CustomConnection(), tableName, "PrimaryKey")),
      withDate_(withDate),
      operation_(operation),
      keepOpen_(keepOpen) {
    // A failure to open surfaces from the constructor here; with keepOpen false it first appears
    // in the call that needs the table.
    if (keepOpen_) table_->Open();
}

TMarkTable::~TMarkTable() = default;

TTable& TMarkTable::OpenTable() {
    if (!table_->Active()) table_->Open();
    return *table_;
}

void TMarkTable::CloseUnlessKept() {
    if (!keepOpen_) table_->Close();
}

void TMarkTable::GetRankOf(const std::vector<TDbValue>& key, std::string& rank) {
    // Closing in a destructor covers the exception path too, so a failed seek does not leave the
    // table open.
    struct TCloser {
        TMarkTable& m;
        ~TCloser() { m.CloseUnlessKept(); }
    } closer{*this};
    TTable& t = OpenTable();
    // A missing row clears rank, so the caller's previous text never passes for a mark.
    rank = t.Seek(key, TSeekOption::FirstEq) ? t.GetString("ランク") : std::string();
}

int32_t TMarkTable::UpdateRankOf(const std::vector<TDbValue>& key, const std::vector<std::string>& keyColumns,
                                 const std::string& rank) {
    // Declared outside the try block, so the table closes after the catch block has logged the
    // error.
    struct TCloser {
        TMarkTable& m;
        ~TCloser() { m.CloseUnlessKept(); }
    } closer{*this};
    try {
        TTable& t = OpenTable();
        const bool found = t.Seek(key, TSeekOption::FirstEq);
        if (rank.empty()) {
            // Removing a mark that does not exist counts as success.
            if (found) t.Delete();
            return 0;
        }
        // An existing row is edited in place, keeping one row per key; only a new row needs its
        // key columns filled.
        if (found) {
            t.Edit();
        } else {
            t.Append();
            // keyColumns[i] names the column of key[i], so both lists need the same order and key
            // must be at least as long.
            for (size_t i = 0; i < keyColumns.size(); ++i) t.SetValue(keyColumns[i], key[i]);
        }
        if (withDate_) t.SetDateTime("マーク日付", Date());
        t.SetString("ランク", rank);
        t.Post();
        return 0;
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr) gErrorLog->Error(-999, operation_, e.what(), "");
        return -999;
    }
}

// ---- The four tables ---------------------------------------------------------

TMarkRace::TMarkRace() : TMarkTable("マークレース", false, "マークレースクラス - マークレース更新", false) {}

void TMarkRace::GetRank(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate, std::string& rank) {
    // Date, racecourse, race number: the order differs from the parameters because it follows the
    // index.
    GetRankOf({kaisaiDate, keibajoCode, raceNo}, rank);
}

int32_t TMarkRace::UpdateRank(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate,
                              const std::string& rank) {
    return UpdateRankOf({kaisaiDate, keibajoCode, raceNo}, {"開催年月日", "競馬場コード", "レース番号"}, rank);
}

TMarkHorse::TMarkHorse() : TMarkTable("マーク馬", true, "マーク馬クラス - マーク馬更新", true) {}

// The number is sought at its full 64 bits, without the range check that UpdateRank makes.
void TMarkHorse::GetRank(int64_t kettoTorokuBango, std::string& rank) { GetRankOf({kettoTorokuBango}, rank); }

int32_t TMarkHorse::UpdateRank(int64_t kettoTorokuBango, const std::string& rank) {
    // The column holds 32 bits: a number beyond it fails the update instead
    // of marking another horse.
    int32_t id = 0;
    try {
        id = CheckedCast<int32_t>(kettoTorokuBango);
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr) gErrorLog->Error(-999, "マーク馬クラス - マーク馬更新", e.what(), "");
        return -999;
    }
    return UpdateRankOf({id}, {"血統登録番号"}, rank);
}

TMarkKishu::TMarkKishu() : TMarkTable("マーク騎手", true, "マーク騎手クラス - マーク騎手更新", true) {}

void TMarkKishu::GetRank(int32_t kishuCode, std::string& rank) { GetRankOf({kishuCode}, rank); }

int32_t TMarkKishu::UpdateRank(int32_t kishuCode, const std::string& rank) {
    return UpdateRankOf({kishuCode}, {"騎手コード"}, rank);
}

TMarkChokyoshi::TMarkChokyoshi()
    : TMarkTable("マーク調教師", true, "マーク調教師クラス - マーク調教師更新", true) {}

void TMarkChokyoshi::GetRank(int32_t chokyoshiCode, std::string& rank) { GetRankOf({chokyoshiCode}, rank); }

int32_t TMarkChokyoshi::UpdateRank(int32_t chokyoshiCode, const std::string& rank) {
    return UpdateRankOf({chokyoshiCode}, {"調教師コード"}, rank);
}
