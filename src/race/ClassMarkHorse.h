#pragma once
// The user's rank marks ("A" .. "E") of races, horses, jockeys and trainers
// in the custom database, one table each. An empty rank means no mark: no
// row exists for it. The four classes share one implementation; they differ
// only in their table, key and whether the table stays open.
//
// GetRank lets a failure (closed database, missing table) reach the caller;
// UpdateRank reports it through the application log and returns -999.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Database.h"
#include "platform/DateTime.h"

class TTable;

class TMarkTable {
public:
    ~TMarkTable();
    TMarkTable(const TMarkTable&) = delete;
    TMarkTable& operator=(const TMarkTable&) = delete;

protected:
    // keepOpen: the table opens here and stays open until destruction;
    // otherwise each call opens it and closes it at its end.
    TMarkTable(const char* tableName, bool withDate, const char* operation, bool keepOpen);
    void GetRankOf(const std::vector<TDbValue>& key, std::string& rank);
    int32_t UpdateRankOf(const std::vector<TDbValue>& key, const std::vector<std::string>& keyColumns,
                         const std::string& rank);

private:
    TTable& OpenTable();
    void CloseUnlessKept();

    std::unique_ptr<TTable> table_;
    bool withDate_;
    const char* operation_;
    bool keepOpen_;
};

// マークレース, key (開催年月日, 競馬場コード, レース番号); no mark date.
class TMarkRace : public TMarkTable {
public:
    TMarkRace();
    void GetRank(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate, std::string& rank);
    int32_t UpdateRank(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate, const std::string& rank);
};

// マーク馬, key 血統登録番号 (stored as a 32-bit integer).
class TMarkHorse : public TMarkTable {
public:
    TMarkHorse();
    void GetRank(int64_t kettoTorokuBango, std::string& rank);
    int32_t UpdateRank(int64_t kettoTorokuBango, const std::string& rank);
};

// マーク騎手, key 騎手コード.
class TMarkKishu : public TMarkTable {
public:
    TMarkKishu();
    void GetRank(int32_t kishuCode, std::string& rank);
    int32_t UpdateRank(int32_t kishuCode, const std::string& rank);
};

// マーク調教師, key 調教師コード.
class TMarkChokyoshi : public TMarkTable {
public:
    TMarkChokyoshi();
    void GetRank(int32_t chokyoshiCode, std::string& rank);
    int32_t UpdateRank(int32_t chokyoshiCode, const std::string& rank);
};
