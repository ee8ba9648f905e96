// Corrupted copies of the demo records through the reflectors, batch by
// batch as the import loop runs them: nothing crashes or reads out of range
// (the sanitizers watch), every record ends with a result code, and what the
// committed batches leave in the tables is exactly what the records that
// passed in them give on their own.
//
// QV_MUTATION_RECORDS sets the number of records (default 3000) for a long run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "TablesTestSupport.h"

namespace {

// Numeric fields by record id (position, length), where non-digits are put.
const std::map<std::string, std::vector<std::pair<int, int>>> kNumeric = {
    {"RA", {{12, 8}, {22, 2}, {24, 2}, {26, 2}, {612, 3}, {698, 4}, {714, 8}, {888, 1}, {891, 3}, {982, 1}}},
    {"SE", {{12, 8}, {26, 2}, {28, 1}, {29, 2}, {31, 10}, {289, 3}, {339, 4}, {532, 4}}},
    {"HR", {{12, 8}, {26, 2}, {28, 2}, {50, 1}, {59, 1}, {94, 1}, {105, 9}, {610, 9}}},
    {"UM", {{12, 10}, {39, 8}, {205, 10}, {1053, 9}, {1593, 3}}},
    {"NU", {{12, 10}, {39, 8}, {205, 10}, {1053, 9}, {1476, 3}}},
    {"KS", {{12, 5}, {231, 1}}},
    {"HC", {{12, 1}, {13, 8}, {25, 10}, {35, 4}, {56, 3}}},
};
// Text fields holding double-byte characters (position, length).
const std::map<std::string, std::pair<int, int>> kText = {
    {"RA", {33, 60}}, {"SE", {41, 36}}, {"HR", {103, 2}}, {"UM", {47, 36}},
    {"NU", {47, 36}}, {"KS", {42, 34}}, {"HC", {21, 4}},
};

class TMutator {
public:
    explicit TMutator(uint32_t seed) : rng_(seed) {}

    std::string operator()(std::string r) {
        const std::string id = r.substr(0, 2);
        for (int n = Pick(1, 3); n > 0 && !r.empty(); --n) {
            switch (Pick(0, 6)) {
                case 0: r[Index(r.size())] = static_cast<char>(Pick(0, 255)); break;
                case 1: {  // the head: ids, data kinds, dates and keys
                    static const char kHead[] = {'0', '1', '2', '9', 'A', ' ', '-', '\0', '\r', '\x82', 'O', 'H'};
                    r[Index(std::min<size_t>(r.size(), 31))] = kHead[Pick(0, sizeof kHead - 1)];
                    break;
                }
                case 2: {  // a non-digit in a numeric field
                    static const char kBad[] = {'x', ' ', '-', '+', '.', '/', 'A', '\x82', '\t'};
                    const auto& fields = kNumeric.at(id);
                    auto [pos, len] = fields[static_cast<size_t>(Pick(0, static_cast<int>(fields.size()) - 1))];
                    size_t at = static_cast<size_t>(pos - 1 + Pick(0, len - 1));
                    if (at < r.size()) r[at] = kBad[Pick(0, sizeof kBad - 1)];
                    break;
                }
                case 3: r.resize(static_cast<size_t>(Pick(0, static_cast<int>(r.size())))); break;
                case 4: {  // lengthened, sometimes by a whole second record's worth
                    int extra = Pick(0, 1) ? Pick(1, 40) : static_cast<int>(r.size());
                    for (int i = 0; i < extra; ++i) r += static_cast<char>(Pick(0, 255));
                    break;
                }
                case 5: {  // a broken double-byte character at either end of a text field
                    auto [pos, len] = kText.at(id);
                    size_t first = static_cast<size_t>(pos - 1), last = first + static_cast<size_t>(len) - 1;
                    if (Pick(0, 1) && last < r.size()) r[last] = '\x82';
                    else if (first < r.size()) r[first] = static_cast<char>(Pick(0x40, 0x9e));
                    break;
                }
                case 6: {  // another issue of the record: data kind and creation date
                    static const char kKinds[] = "0123456789AB ";
                    if (r.size() >= 3) r[2] = kKinds[Pick(0, sizeof kKinds - 2)];
                    if (r.size() >= 11) r.replace(3, 8, Pick(0, 3) ? "2024060" + std::to_string(Pick(1, 4)) : "00000000");
                    break;
                }
            }
        }
        return r;
    }
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    size_t Index(size_t size) { return static_cast<size_t>(Pick(0, static_cast<int>(size) - 1)); }
    std::mt19937 rng_;
};

struct TPassed {
    bool Nar;
    std::string Record;
    int Result;
};

bool IsTableId(const std::string& id) {
    static const std::set<std::string> ids = {"UM", "NU", "RA", "SE", "HR", "KS", "HC"};
    return ids.count(id) > 0;
}

class TablesMutation : public TTablesFixture {
protected:
    struct TDatabases {
        TDatabase Horse, Race, Racese, Master, Train;
        TTablesConnections Connections() { return {&Horse, &Race, &Racese, &Master, &Train}; }
    };

    // Every row of the tables the reflectors write, as text, in a fixed order.
    static std::vector<std::string> Dump(TTablesConnections c) {
        std::vector<std::string> rows;
        for (auto [db, table] : {std::pair{c.Horse, "競走馬マスタ"}, {c.Race, "レース詳細"}, {c.Race, "払戻"},
                                 {c.Racese, "馬毎レース情報"}, {c.Master, "騎手マスタ"}, {c.Train, "坂路調教"}}) {
            TQuery q(*db, std::string("SELECT * FROM \"") + table + "\"");
            q.Open();
            std::vector<std::string> part;
            for (; !q.Eof(); q.Next()) {
                std::string row = table;
                for (int i = 0; i < q.FieldCount(); ++i) {
                    const std::string& name = q.FieldDef(i).Name;
                    row += "|" + (q.IsNull(name) ? std::string("<Null>") : q.GetString(name));
                }
                part.push_back(row);
            }
            std::sort(part.begin(), part.end());
            rows.insert(rows.end(), part.begin(), part.end());
        }
        return rows;
    }
};

TEST_F(TablesMutation, CorruptRecordsFailCleanlyAndCommittedBatchesHoldOnlyWhatPassed) {
    int total = 3000;  // the CTest run sets 100,000
    if (const char* n = std::getenv("QV_MUTATION_RECORDS")) total = std::max(1, std::atoi(n));

    // The demo's table records by reflector and id.
    std::map<std::pair<bool, std::string>, std::vector<std::string>> sources;
    for (bool nar : {false, true})
        for (const auto& [name, records] : DemoFiles(nar ? "NV" : "JV"))
            if (IsTableId(records.front().substr(0, 2))) {
                auto& v = sources[{nar, records.front().substr(0, 2)}];
                v.insert(v.end(), records.begin(), records.end());
            }
    std::vector<std::pair<bool, std::string>> kinds;
    for (const auto& [key, records] : sources) kinds.push_back(key);

    TJVTables jv(Connections());
    TNVTables nv(Connections());
    TMutator mutate(20240602);
    std::vector<TPassed> committed, pending;
    std::map<int, int> codes;
    auto close = [&](bool nar, const std::string& id, uint8_t commit) {
        EXPECT_EQ(nar ? nv.CloseTables(id, commit) : jv.CloseTables(id, commit), 0);
        if (commit == 1) committed.insert(committed.end(), pending.begin(), pending.end());
        pending.clear();
    };
    for (int done = 0; done < total;) {
        // One file: records of one id, most of them corrupted.
        const auto& [nar, id] = kinds[static_cast<size_t>(mutate.Pick(0, static_cast<int>(kinds.size()) - 1))];
        const auto& pool = sources[{nar, id}];
        int count = std::min(mutate.Pick(1, 60), total - done);
        ASSERT_EQ(nar ? nv.OpenTables(id) : jv.OpenTables(id), 0);
        int applied = 0;
        bool failed = false;
        for (int i = 0; i < count; ++i, ++done) {
            std::string record = pool[static_cast<size_t>(mutate.Pick(0, static_cast<int>(pool.size()) - 1))];
            if (mutate.Pick(0, 9) < 7) record = mutate(record);
            int r = nar ? nv.ReflectRecord(record) : jv.ReflectRecord(record);
            ++codes[r];
            ASSERT_TRUE(r == 0 || r == -907 || r == -903 || r == -900 || r == -999) << r;
            if (r == -900 || r == -999) {
                close(nar, id, 0);
                failed = true;
                ++done;
                break;
            }
            if (r == -903) continue;  // a corrupted id: nothing was written
            pending.push_back({nar, record, r});
            if (r == 0 && ++applied == 25) {
                close(nar, id, 1);
                ASSERT_EQ(nar ? nv.OpenTables(id) : jv.OpenTables(id), 0);
                applied = 0;
            }
        }
        if (!failed) close(nar, id, 1);
    }
    // Both outcomes must be common, or the run proves little.
    EXPECT_GT(codes[0], total / 20);
    EXPECT_GT(codes[-900], total / 20);
    for (const auto& [code, n] : codes) std::printf("result %d: %d records\n", code, n);

    // The records that passed in committed batches, alone, into fresh files.
    TTempDir other;
    TDatabases b;
    OpenDatabases(other.Dir(), b.Horse, b.Race, b.Racese, b.Master, b.Train);
    TJVTables jv2(b.Connections());
    TNVTables nv2(b.Connections());
    size_t replayed = 0;
    std::optional<std::pair<bool, std::string>> open;
    auto closeOpen = [&] {
        if (open) {
            ASSERT_EQ(open->first ? nv2.CloseTables(open->second, 1) : jv2.CloseTables(open->second, 1), 0);
        }
        open.reset();
    };
    for (const TPassed& p : committed) {
        const std::string id = p.Record.substr(0, 2);
        if (!IsTableId(id)) continue;  // odds and live records do not touch the tables
        if (!open || *open != std::pair{p.Nar, id}) {
            closeOpen();
            ASSERT_EQ(p.Nar ? nv2.OpenTables(id) : jv2.OpenTables(id), 0);
            open = std::pair{p.Nar, id};
        }
        ASSERT_EQ(p.Nar ? nv2.ReflectRecord(p.Record) : jv2.ReflectRecord(p.Record), p.Result) << p.Record.substr(0, 40);
        ++replayed;
    }
    closeOpen();
    EXPECT_GT(replayed, 0u);
    std::vector<std::string> got = Dump(Connections()), want = Dump(b.Connections());
    EXPECT_FALSE(got.empty());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "row " << i;
}

}  // namespace
