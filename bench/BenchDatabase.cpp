// The table cursor against plain prepared statements on the per-runner
// table: inserting runner rows inside one transaction, and seeking them by
// primary key.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "platform/DatabaseFiles.h"
#include "platform/DatabaseTable.h"
#include "platform/Files.h"

namespace {

// data/schema of the source tree: QV_SOURCE_DIR, or found upwards from the
// program or the working folder.
std::string SchemaSql() {
    std::vector<std::filesystem::path> starts;
    if (const char* src = std::getenv("QV_SOURCE_DIR")) starts.emplace_back(src);
    std::error_code ec;
    starts.push_back(std::filesystem::read_symlink("/proc/self/exe", ec).parent_path());
    starts.push_back(std::filesystem::current_path());
    for (auto dir : starts) {
        for (; !dir.empty(); dir = dir.parent_path()) {
            std::string sql;
            if (ReadFileBytes(PathToString(dir / "data" / "schema" / "racese.sql"), sql)) return sql;
            if (dir == dir.root_path()) break;
        }
    }
    throw std::runtime_error("data/schema/racese.sql not found; set QV_SOURCE_DIR");
}

class TBenchDir {
public:
    TBenchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qvbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TBenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A fresh, empty per-runner database.
    std::string NewDatabase() {
        std::string file = Utf8ToCp932(path_.string()) + "/racese" + std::to_string(++count_) + ".mdb";
        CreateDatabase(file, SchemaSql());
        return file;
    }

private:
    std::filesystem::path path_;
    int count_ = 0;
};

// One runner: the i-th row of a run of race days, 12 races of 16 runners.
struct TRow {
    TDateTime Date;
    std::string Course;
    int Race, Horse;
    explicit TRow(int i)
        : Date(IncDay(EncodeDate(2020, 1, 4), i / (12 * 16 * 3))),
          Course(i / (12 * 16) % 3 == 0 ? "05" : (i / (12 * 16) % 3 == 1 ? "06" : "44")),
          Race(i / 16 % 12 + 1),
          Horse(i % 16 + 1) {}
};

const std::string kName = "ディープインパクト";
const std::string kOwner = "金子真人ホールディングス（株）";
const std::string kColours = "黒，青袖黄縦縞";

void FillCursor(TTable& t, const TRow& r, int i) {
    t.SetString("データ区分", "7");
    t.SetDateTime("データ作成年月日", r.Date);
    t.SetDateTime("開催年月日", r.Date);
    t.SetString("競馬場コード", r.Course);
    t.SetInteger("開催回", 3);
    t.SetInteger("開催日目", 8);
    t.SetInteger("レース番号", r.Race);
    t.SetInteger("枠番", (r.Horse + 1) / 2);
    t.SetInteger("馬番", r.Horse);
    t.SetInteger("血統登録番号", 2002100816 - i);
    t.SetString("馬名", kName);
    t.SetInteger("馬記号コード", 0);
    t.SetInteger("性別コード", 1);
    t.SetString("品種コード", "1");
    t.SetInteger("毛色コード", 3);
    t.SetInteger("馬齢", 4);
    t.SetInteger("東西所属コード", 2);
    t.SetInteger("調教師コード", 1055);
    t.SetString("調教師名略称", "池江泰郎");
    t.SetInteger("馬主コード", 123456);
    t.SetString("馬主名(法人格無)", kOwner);
    t.SetString("服色標示", kColours);
    t.SetFloat("負担重量", 57.0);
    t.SetInteger("ブリンカー使用区分", 0);
    t.SetInteger("騎手コード", 666);
    t.SetString("騎手名略称", "武豊");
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

const char* const kInsertSql =
    "INSERT INTO 馬毎レース情報 (データ区分, データ作成年月日, 開催年月日, 競馬場コード, 開催回, 開催日目, "
    "レース番号, 枠番, 馬番, 血統登録番号, 馬名, 馬記号コード, 性別コード, 品種コード, 毛色コード, 馬齢, "
    "東西所属コード, 調教師コード, 調教師名略称, 馬主コード, \"馬主名(法人格無)\", 服色標示, 負担重量, "
    "ブリンカー使用区分, 騎手コード, 騎手名略称, 馬体重, 増減符号, 増減差, 異常区分コード, 入線順位, "
    "確定着順, 走破タイム, 着差コード, ＋着差コード, ＋＋着差コード, コーナーでの順位1, コーナーでの順位2, "
    "コーナーでの順位3, コーナーでの順位4, 単勝人気順, 後3ハロンタイム, タイム差) VALUES (:kubun, :created, "
    ":date, :course, :kai, :nichi, :race, :waku, :horse, :ketto, :name, :kigo, :sex, :breed, :keiro, :age, "
    ":tozai, :trainer, :trainerName, :owner, :ownerName, :colours, :weight, :blinker, :jockey, :jockeyName, "
    ":body, :sign, :diff, :ijo, :nyusen, :chakujun, :time, :ch1, :ch2, :ch3, :c1, :c2, :c3, :c4, :ninki, "
    ":agari, :timeDiff)";

void FillStatement(TStatement& s, const TRow& r, int i) {
    s.SetParam("kubun", "7");
    s.SetParam("created", r.Date);
    s.SetParam("date", r.Date);
    s.SetParam("course", r.Course);
    s.SetParam("kai", 3);
    s.SetParam("nichi", 8);
    s.SetParam("race", r.Race);
    s.SetParam("waku", (r.Horse + 1) / 2);
    s.SetParam("horse", r.Horse);
    s.SetParam("ketto", 2002100816 - i);
    s.SetParam("name", kName);
    s.SetParam("kigo", 0);
    s.SetParam("sex", 1);
    s.SetParam("breed", "1");
    s.SetParam("keiro", 3);
    s.SetParam("age", 4);
    s.SetParam("tozai", 2);
    s.SetParam("trainer", 1055);
    s.SetParam("trainerName", "池江泰郎");
    s.SetParam("owner", 123456);
    s.SetParam("ownerName", kOwner);
    s.SetParam("colours", kColours);
    s.SetParam("weight", 57.0);
    s.SetParam("blinker", 0);
    s.SetParam("jockey", 666);
    s.SetParam("jockeyName", "武豊");
    s.SetParam("body", "444");
    s.SetParam("sign", "+");
    s.SetParam("diff", "002");
    s.SetParam("ijo", 0);
    s.SetParam("nyusen", r.Horse);
    s.SetParam("chakujun", r.Horse);
    s.SetParam("time", 2131);
    s.SetParam("ch1", "112");
    s.SetParam("ch2", "   ");
    s.SetParam("ch3", "   ");
    s.SetParam("c1", 10);
    s.SetParam("c2", 9);
    s.SetParam("c3", 5);
    s.SetParam("c4", 1);
    s.SetParam("ninki", 1);
    s.SetParam("agari", 335);
    s.SetParam("timeDiff", -5);
}

// The stored import's way: seek the key, then append and post.
void BM_InsertThroughCursor(benchmark::State& state) {
    TBenchDir dir;
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TDatabase db(dir.NewDatabase());
        db.Open();
        TTable t(db, "馬毎レース情報", "PrimaryKey");
        t.Open();
        state.ResumeTiming();
        db.BeginTrans();
        for (int i = 0; i < rows; ++i) {
            TRow r(i);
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
        TStatement find(db, "SELECT rowid FROM 馬毎レース情報 WHERE 開催年月日 = :d AND 競馬場コード = :c AND "
                            "レース番号 = :r AND 馬番 = :h");
        TStatement ins(db, kInsertSql);
        state.ResumeTiming();
        db.BeginTrans();
        for (int i = 0; i < rows; ++i) {
            TRow r(i);
            find.SetParam("d", r.Date);
            find.SetParam("c", r.Course);
            find.SetParam("r", r.Race);
            find.SetParam("h", r.Horse);
            benchmark::DoNotOptimize(find.Step());
            find.Reset();
            FillStatement(ins, r, i);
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
    static TSeekData& Get() {
        static TSeekData data;
        return data;
    }
    static constexpr int Rows = 20000;
    std::string File;

private:
    TSeekData() {
        File = dir_.NewDatabase();
        TDatabase db(File);
        db.Open();
        TStatement ins(db, kInsertSql);
        db.BeginTrans();
        for (int i = 0; i < Rows; ++i) {
            FillStatement(ins, TRow(i), i);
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
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, TSeekData::Rows - 1);
    for (auto _ : state) {
        TRow r(pick(rng));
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
    int name = q.ColumnIndex("馬名"), place = q.ColumnIndex("確定着順");
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, TSeekData::Rows - 1);
    for (auto _ : state) {
        TRow r(pick(rng));
        q.SetParam("d", r.Date);
        q.SetParam("c", r.Course);
        q.SetParam("r", r.Race);
        q.SetParam("h", r.Horse);
        if (!q.Step()) state.SkipWithError("row not found");
        benchmark::DoNotOptimize(q.GetString(name));
        benchmark::DoNotOptimize(q.GetInteger(place));
        q.Reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeekThroughStatement);

}  // namespace
