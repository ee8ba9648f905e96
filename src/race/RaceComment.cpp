/*
 * Reads and writes one race's comment through a table on the custom database, finding the row by a
 * seek on its three key values. Each call opens its own table object and closes it again, and a
 * missing data module raises an exception before any table is opened.
 */
#include "race/RaceComment.h"

#include <stdexcept>

#include "app/DataModuleQV.h"
#include "platform/DatabaseTable.h"

namespace {

TdmdQV& Dm() {
    if (!dmdQV) throw std::runtime_error("データモジュールがありません");
    return *dmdQV;
}

}  // namespace

std::string ReadRaceComment(TDateTime kaisaiDate, const std::string& keibajoCode, uint8_t raceNo) {
    TTable t(Dm().conCustom, "レースコメント", "PrimaryKey");
    t.SetReadOnly(true);
    t.Open();
    std::string text;
    if (t.Seek({kaisaiDate, keibajoCode, raceNo}, TSeekOption::FirstEq)) text = t.GetString("レースコメント");
    t.Close();
    return text;
}

void StoreRaceComment(TDateTime kaisaiDate, const std::string& keibajoCode, uint8_t raceNo, const std::string& text) {
    TTable t(Dm().conCustom, "レースコメント", "PrimaryKey");
    t.Open();
    if (t.Seek({kaisaiDate, keibajoCode, raceNo}, TSeekOption::FirstEq)) {
        t.Edit();
    } else {
        // Only a new row needs its key fields set; the seek has matched all three in an existing
        // one.
        t.Append();
        t.SetDateTime("開催年月日", kaisaiDate);
        t.SetString("競馬場コード", keibajoCode);
        t.SetInteger("レース番号", raceNo);
    }
    t.SetString("レースコメント", text);
    t.Post();
    t.Close();
}
