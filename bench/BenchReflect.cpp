// The stored-record reflector on runner records (SE) against plain prepared
// inserts of the same rows: records per second into a fresh per-runner
// database, committed every 500 records as the import does by default.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/ClassTablesJV.h"
#include "platform/Cp932.h"
#include "platform/DatabaseFiles.h"
#include "platform/DatabaseTable.h"
#include "platform/Files.h"
#include "platform/RecordBuilder.h"

namespace {

constexpr int kCommitEvery = 500;

std::string RaceseSchema() {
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

class TBenchFolder {
public:
    TBenchFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qvbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TBenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string NewDatabase() {
        std::string file = Utf8ToCp932(path_.string()) + "/racese" + std::to_string(++count_) + ".mdb";
        CreateDatabase(file, RaceseSchema());
        return file;
    }

private:
    std::filesystem::path path_;
    int count_ = 0;
};

// The i-th runner of a run of race days: three courses, 12 races of 16 runners.
struct TRunnerRow {
    int Year, Month, Day;
    std::string Course;
    int Race, Horse;
    int64_t Ketto;
    explicit TRunnerRow(int i) {
        DecodeDate(IncDay(EncodeDate(2020, 1, 4), i / (12 * 16 * 3)), Year, Month, Day);
        Course = i / (12 * 16) % 3 == 0 ? "05" : (i / (12 * 16) % 3 == 1 ? "06" : "44");
        Race = i / 16 % 12 + 1;
        Horse = i % 16 + 1;
        Ketto = 2002100816 - i;
    }
    TDateTime Date() const { return EncodeDate(Year, Month, Day); }
    std::string Ymd() const {
        char s[9];
        std::snprintf(s, sizeof s, "%04d%02d%02d", Year, Month, Day);
        return s;
    }
};

const std::string kName = "ディープインパクト";
const std::string kTrainer = "池江泰郎";
const std::string kOwner = "金子真人ホールディングス（株）";
const std::string kColours = "黒，青袖黄縦縞";
const std::string kJockey = "武豊";

std::string SeRecord(const TRunnerRow& r) {
    TRecordBuilder b("SE");
    b.Head('7', r.Ymd()).RaceKey(r.Ymd(), r.Course, 3, 8, r.Race);
    b.SetInt(28, 1, (r.Horse + 1) / 2).SetInt(29, 2, r.Horse).SetInt(31, 10, r.Ketto).Set(41, kName);
    b.Set(77, "00").Set(79, "1").Set(80, "1").Set(81, "03").Set(83, "04").Set(85, "2").Set(86, "01055");
    b.Set(91, kTrainer).Set(99, "123456").Set(105, kOwner).Set(169, kColours).Set(289, "570").Set(295, "0");
    b.Set(297, "00666").Set(307, kJockey).Set(325, "444").Set(328, "+").Set(329, "002").Set(332, "0");
    b.SetInt(333, 2, r.Horse).SetInt(335, 2, r.Horse).Set(339, "2131").Set(343, "112").Set(352, "10090501");
    b.Set(364, "01").Set(391, "335").Set(532, "-005");
    return b.Str();
}

void BM_ReflectRunners(benchmark::State& state) {
    TBenchFolder folder;
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> records;
    records.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) records.push_back(SeRecord(TRunnerRow(i)));
    for (auto _ : state) {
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

// The same rows by plain prepared inserts: no record to cut, no lookup.
void BM_InsertRunnerRows(benchmark::State& state) {
    TBenchFolder folder;
    const int n = static_cast<int>(state.range(0));
    const std::string owner = kOwner + std::string(64 - kOwner.size(), ' ');
    const std::string colours = kColours + std::string(60 - kColours.size(), ' ');
    for (auto _ : state) {
        state.PauseTiming();
        TDatabase db(folder.NewDatabase());
        db.Open();
        TStatement ins(db, kInsertSql);
        state.ResumeTiming();
        db.BeginTrans();
        for (int i = 0; i < n; ++i) {
            TRunnerRow r(i);
            ins.SetParam("kubun", "7");
            ins.SetParam("created", r.Date());
            ins.SetParam("date", r.Date());
            ins.SetParam("course", r.Course);
            ins.SetParam("kai", 3);
            ins.SetParam("nichi", 8);
            ins.SetParam("race", r.Race);
            ins.SetParam("waku", (r.Horse + 1) / 2);
            ins.SetParam("horse", r.Horse);
            ins.SetParam("ketto", r.Ketto);
            ins.SetParam("name", kName);
            ins.SetParam("kigo", 0);
            ins.SetParam("sex", 1);
            ins.SetParam("breed", "1");
            ins.SetParam("keiro", 3);
            ins.SetParam("age", 4);
            ins.SetParam("tozai", 2);
            ins.SetParam("trainer", 1055);
            ins.SetParam("trainerName", kTrainer);
            ins.SetParam("owner", 123456);
            ins.SetParam("ownerName", owner);
            ins.SetParam("colours", colours);
            ins.SetParam("weight", 57.0);
            ins.SetParam("blinker", 0);
            ins.SetParam("jockey", 666);
            ins.SetParam("jockeyName", kJockey + "    ");
            ins.SetParam("body", "444");
            ins.SetParam("sign", "+");
            ins.SetParam("diff", "002");
            ins.SetParam("ijo", 0);
            ins.SetParam("nyusen", r.Horse);
            ins.SetParam("chakujun", r.Horse);
            ins.SetParam("time", 2131);
            ins.SetParam("ch1", "112");
            ins.SetParam("ch2", "   ");
            ins.SetParam("ch3", "   ");
            ins.SetParam("c1", 10);
            ins.SetParam("c2", 9);
            ins.SetParam("c3", 5);
            ins.SetParam("c4", 1);
            ins.SetParam("ninki", 1);
            ins.SetParam("agari", 335);
            ins.SetParam("timeDiff", -5);
            ins.ExecSQL();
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
