// The table cursor against plain prepared statements on the per-runner
// table: inserting runner rows inside one transaction, and seeking them by
// primary key.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "BenchSupport.h"
#include "platform/DatabaseTable.h"

namespace {

// Sets fields of the row being edited, so it belongs between Edit or Append and Post.
void FillCursor(TTable& t, const TRunnerRow& r, int i) {
    t.SetString("データ区分", "7");
    t.SetDateTime("データ作成年月日", r.Date);
    t.SetDateTime("開催年月日", r.Date);
    t.SetString("競馬場コード", r.Course);
    t.SetInteger("開催回", 3);
    t.SetInteger("開催日目", 8);
    t.SetInteger("レース番号", r.Race);
    // Neighbouring runners share a number: horses 1 and 2 give 1, horses 3 and 4 give 2.
    t.SetInteger("枠番", (r.Horse + 1) / 2);
    t.SetInteger("馬番", r.Horse);
    t.SetInteger("血統登録番号", 2002100816 - i);
    t.SetString("馬名", kRunnerName);
    t.SetInteger("馬記号コード", 0);
    t.SetInteger("性別コード", 1);
    t.SetString("品種コード", "1");
    t.SetInteger("毛色コード", 3);
    t.SetInteger("馬齢", 4);
    t.SetInteger("東西所属コード", 2);
    t.SetInteger("調教師コード", 1055);
    t.SetString("調教師名略称", kRunnerTrainer);
    t.SetInteger("馬主コード", 123456);
    t.SetString("馬主名(法人格無)", kRunnerOwner);
    t.SetString("服色標示", kRunnerColours);
    t.SetFloat("負担重量", 57.0);
    t.SetInteger("ブリンカー使用区分", 0);
    t.SetInteger("騎手コード", 666);
    t.SetString("騎手名略称", kRunnerJockey);
    t.SetString("馬体重", "444");
    t.SetString("増減符号", "+");
    t.SetString("増減差", "002");
    t.SetInteger("異常区分コード", 0);
    t.SetInteger("入線順位", r.Horse);
    t.SetInteger("確定着順", r.Horse);
    t.SetInteger("走破タイム", 2131);
    t.SetString("着差コード", "112");
    t.SetString("＋着差コード", "   ");
    t.SetString("＋＋着差コード", "   ");
    t.SetInteger("コーナーでの順位1", 10);
    t.SetInteger("コーナーでの順位2", 9);
    t.SetInteger("コーナーでの順位3", 5);
    t.SetInteger("コーナーでの順位4", 1);
    t.SetInteger("単勝人気順", 1);
    t.SetInteger("後3ハロンタイム", 335);
    t.SetInteger("タイム差", -5);
}

// The stored import's way: seek the key, then append and post.
void BM_InsertThroughCursor(benchmark::State& state) {
    TBenchDir dir;
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Each iteration gets a new database, made and opened with the clock stopped, so the
        // rounds start alike and the time covers the inserts and not the setup.
        state.PauseTiming();
        TDatabase db(dir.NewDatabase());
        db.Open();
        TTable t(db, "馬毎レース情報", "PrimaryKey");
        t.Open();
        state.ResumeTiming();
        // One transaction spans all the rows, so the cost of a commit is paid once and not per
        // row.
        db.BeginTrans();
        for (int i = 0; i < rows; ++i) {
            TRunnerRow r(i);
            // A key not yet in the table misses and is appended; Edit takes the case of a key that
            // is already there. The seek is paid for in both cases.
            if (t.Seek({r.Date, r.Course, r.Race, r.Horse})) t.Edit();
            else t.Append();
            FillCursor(t, r, i);
            t.Post();
        }
        db.CommitTrans();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_InsertThroughCursor)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_InsertThroughStatement(benchmark::State& state) {
    TBenchDir dir;
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TDatabase db(dir.NewDatabase());
        db.Open();
        // Looks up the same four key columns as the cursor's Seek, so both insert benchmarks do a
        // search and a write per row.
        TStatement find(db, "SELECT rowid FROM 馬毎レース情報 WHERE 開催年月日 = :d AND 競馬場コード = :c AND "
                            "レース番号 = :r AND 馬番 = :h");
        TStatement ins(db, kInsertRunnerSql);
        state.ResumeTiming();
        db.BeginTrans();
        for (int i = 0; i < rows; ++i) {
            TRunnerRow r(i);
            find.SetParam("d", r.Date);
            find.SetParam("c", r.Course);
            find.SetParam("r", r.Race);
            find.SetParam("h", r.Horse);
            // The answer is not used: the insert follows whatever it is. The statement is then
            // reset before the next row sets new parameters.
            benchmark::DoNotOptimize(find.Step());
            find.Reset();
            FillRunnerStatement(ins, r);
            ins.ExecSQL();
        }
        db.CommitTrans();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_InsertThroughStatement)->Arg(10000)->Unit(benchmark::kMillisecond);

// A table of runners shared by the seek benchmarks.
class TSeekData {
public:
    // Built by the first seek benchmark that asks for it, before its timed loop, and then shared.
    static TSeekData& Get() {
        static TSeekData data;
        return data;
    }
    static constexpr int Rows = 20000;
    std::string File;

private:
    TSeekData() {
        File = dir_.NewDatabase();
        // A local, so it is gone when the constructor ends and each benchmark opens the file for
        // itself. dir_ is a member because the folder is needed for as long as File is used.
        TDatabase db(File);
        db.Open();
        TStatement ins(db, kInsertRunnerSql);
        db.BeginTrans();
        for (int i = 0; i < Rows; ++i) {
            FillRunnerStatement(ins, TRunnerRow(i));
            ins.ExecSQL();
        }
        db.CommitTrans();
    }
    TBenchDir dir_;
};

void BM_SeekThroughCursor(benchmark::State& state) {
    TDatabase db(TSeekData::Get().File);
    db.Open();
    TTable t(db, "馬毎レース情報", "PrimaryKey");
    t.SetReadOnly(true);
    t.Open();
    // The seed and the range are the same as in the statement benchmark, so both seek the same
    // rows in the same order.
    std::mt19937 rng(7);
    // Both bounds are included, hence Rows - 1: the picks run from 0 to 19999, exactly the rows
    // inserted.
    std::uniform_int_distribution<int> pick(0, TSeekData::Rows - 1);
    for (auto _ : state) {
        TRunnerRow r(pick(rng));
        if (!t.Seek({r.Date, r.Course, r.Race, r.Horse})) state.SkipWithError("row not found");
        benchmark::DoNotOptimize(t.GetString("馬名"));
        benchmark::DoNotOptimize(t.GetInteger("確定着順"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeekThroughCursor);

void BM_SeekThroughStatement(benchmark::State& state) {
    TDatabase db(TSeekData::Get().File);
    db.Open();
    TStatement q(db, "SELECT * FROM 馬毎レース情報 WHERE 開催年月日 = :d AND 競馬場コード = :c AND "
                     "レース番号 = :r AND 馬番 = :h");
    // The column numbers are worked out once, before the loop, whereas the cursor benchmark passes
    // names on every round; that difference is part of what is compared.
    int name = q.ColumnIndex("馬名"), place = q.ColumnIndex("確定着順");
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, TSeekData::Rows - 1);
    for (auto _ : state) {
        TRunnerRow r(pick(rng));
        q.SetParam("d", r.Date);
        q.SetParam("c", r.Course);
        q.SetParam("r", r.Race);
        q.SetParam("h", r.Horse);
        if (!q.Step()) state.SkipWithError("row not found");
        benchmark::DoNotOptimize(q.GetString(name));
        benchmark::DoNotOptimize(q.GetInteger(place));
        // Ends this search so that the next round can set a new key and start afresh.
        q.Reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeekThroughStatement);

}  // namespace
