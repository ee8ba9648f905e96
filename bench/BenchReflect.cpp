// The stored-record reflector on runner records (SE) against plain prepared
// inserts of the same rows: records per second into a fresh per-runner
// database, committed every 500 records as the import does by default.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "import/ClassTablesJV.h"
#include "platform/DatabaseTable.h"
#include "platform/RecordBuilder.h"

namespace {

constexpr int kCommitEvery = 500;

// Each call gives a position and, for numbers, a width, and neighbouring fields have to meet: 28
// with width 1, 29 with width 2 and 31 with width 10 lead to the name at 41. The values mirror
// FillRunnerStatement, for example "00666" here and 666 there, so change both together or the two
// benchmarks stop storing the same rows. Horses 1 and 2 get bracket 1, horses 15 and 16 bracket 8.
std::string SeRecord(const TRunnerRow& r) {
    TRecordBuilder b("SE");
    b.Head('7', r.Ymd()).RaceKey(r.Ymd(), r.Course, 3, 8, r.Race);
    b.SetInt(28, 1, (r.Horse + 1) / 2).SetInt(29, 2, r.Horse).SetInt(31, 10, r.Ketto).Set(41, kRunnerName);
    b.Set(77, "00").Set(79, "1").Set(80, "1").Set(81, "03").Set(83, "04").Set(85, "2").Set(86, "01055");
    b.Set(91, kRunnerTrainer).Set(99, "123456").Set(105, kRunnerOwner).Set(169, kRunnerColours);
    b.Set(289, "570").Set(295, "0");
    b.Set(297, "00666").Set(307, kRunnerJockey).Set(325, "444").Set(328, "+").Set(329, "002").Set(332, "0");
    b.SetInt(333, 2, r.Horse).SetInt(335, 2, r.Horse).Set(339, "2131").Set(343, "112").Set(352, "10090501");
    b.Set(364, "01").Set(391, "335").Set(532, "-005");
    return b.Str();
}

void BM_ReflectRunners(benchmark::State& state) {
    TBenchDir folder;
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> records;
    records.reserve(static_cast<size_t>(n));
    // Records are cut to shape before the loop, so the timing covers reflecting them and not
    // building them.
    for (int i = 0; i < n; ++i) records.push_back(SeRecord(TRunnerRow(i)));
    for (auto _ : state) {
        // Creating and opening the database stays outside the timing, while OpenTables and the
        // closing calls count.
        state.PauseTiming();
        TDatabase db(folder.NewDatabase());
        db.Open();
        TTablesConnections c;
        c.Racese = &db;
        TJVTables tables(c);
        state.ResumeTiming();
        if (tables.OpenTables("SE") != 0) state.SkipWithError("OpenTables failed");
        int applied = 0;
        for (const std::string& r : records) {
            if (tables.ReflectRecord(r) != 0) {
                state.SkipWithError("record refused");
                break;
            }
            // Closing and reopening the tables ends one batch and starts the next. With 100000
            // records this happens 200 times, the last time after the final record, so the
            // CloseTables after the loop then ends an empty batch.
            if (++applied == kCommitEvery) {
                tables.CloseTables("SE", 1);
                tables.OpenTables("SE");
                applied = 0;
            }
        }
        tables.CloseTables("SE", 1);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReflectRunners)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same rows by plain prepared inserts: no record to cut, no lookup.
void BM_InsertRunnerRows(benchmark::State& state) {
    TBenchDir folder;
    const int n = static_cast<int>(state.range(0));
    // As the reflector writes them: padded to the record's field widths.
    TRunnerTexts texts;
    // The subtraction is unsigned: a text longer than its field would wrap to a huge count and
    // make the string constructor throw.
    texts.Owner = kRunnerOwner + std::string(64 - kRunnerOwner.size(), ' ');
    texts.Colours = kRunnerColours + std::string(60 - kRunnerColours.size(), ' ');
    texts.Jockey = kRunnerJockey + "    ";
    for (auto _ : state) {
        state.PauseTiming();
        TDatabase db(folder.NewDatabase());
        db.Open();
        // One statement serves all rows of an iteration; the loop only binds new values and
        // executes it.
        TStatement ins(db, kInsertRunnerSql);
        state.ResumeTiming();
        db.BeginTrans();
        for (int i = 0; i < n; ++i) {
            TRunnerRow r(i);
            FillRunnerStatement(ins, r, texts);
            ins.ExecSQL();
            // The first commit comes at i = 499. A new transaction opens straight away, so the
            // CommitTrans after the loop always has one to close, even if it holds no rows.
            if ((i + 1) % kCommitEvery == 0) {
                db.CommitTrans();
                db.BeginTrans();
            }
        }
        db.CommitTrans();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_InsertRunnerRows)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
