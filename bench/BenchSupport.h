#pragma once
// What the database, reflector and import benchmarks share: the source
// tree's data, a temporary folder of fresh databases, and runner rows.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "platform/Database.h"
#include "platform/DatabaseFiles.h"
#include "platform/DateTime.h"
#include "platform/Files.h"

// The source tree: QV_SOURCE_DIR, or found upwards from the program or the
// working folder, as the first folder that holds `marker`.
inline std::filesystem::path FindSourceDir(const std::filesystem::path& marker) {
    std::vector<std::filesystem::path> starts;
    if (const char* src = std::getenv("QV_SOURCE_DIR")) starts.emplace_back(src);
    std::error_code ec;
    starts.push_back(std::filesystem::read_symlink("/proc/self/exe", ec).parent_path());
    starts.push_back(std::filesystem::current_path());
    for (auto dir : starts) {
        for (; !dir.empty(); dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / marker)) return dir;
            if (dir == dir.root_path()) break;
        }
    }
    throw std::runtime_error(marker.string() + " not found; set QV_SOURCE_DIR");
}

// The SQL that creates the per-runner database.
inline std::string RaceseSchemaSql() {
    const std::filesystem::path file = FindSourceDir("data/schema/racese.sql") / "data" / "schema" / "racese.sql";
    std::string sql;
    if (!ReadFileBytes(PathToString(file), sql)) throw std::runtime_error("cannot read " + file.string());
    return sql;
}

// A temporary folder, removed with everything in it at the end.
class TBenchDir {
public:
    explicit TBenchDir(const std::string& prefix = "qvbench-") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TBenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TBenchDir(const TBenchDir&) = delete;
    TBenchDir& operator=(const TBenchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder as our API takes it: CP932 with a trailing "/".
    std::string Dir() const { return Utf8ToCp932(path_.string()) + "/"; }
    // A fresh, empty per-runner database.
    std::string NewDatabase() {
        std::string file = Dir() + "racese" + std::to_string(++count_) + ".mdb";
        CreateDatabase(file, RaceseSchemaSql());
        return file;
    }

private:
    std::filesystem::path path_;
    int count_ = 0;
};

// The i-th runner of a run of race days: three courses, 12 races of 16 runners.
struct TRunnerRow {
    TDateTime Date;
    std::string Course;
    int Race, Horse;
    int64_t Ketto;
    explicit TRunnerRow(int i)
        : Date(IncDay(EncodeDate(2020, 1, 4), i / (12 * 16 * 3))),
          Course(i / (12 * 16) % 3 == 0 ? "05" : (i / (12 * 16) % 3 == 1 ? "06" : "44")),
          Race(i / 16 % 12 + 1),
          Horse(i % 16 + 1),
          Ketto(2002100816 - i) {}
    std::string Ymd() const {
        int y, m, d;
        DecodeDate(Date, y, m, d);
        char s[9];
        std::snprintf(s, sizeof s, "%04d%02d%02d", y, m, d);
        return s;
    }
};

inline const std::string kRunnerName = "ディープインパクト";
inline const std::string kRunnerTrainer = "池江泰郎";
inline const std::string kRunnerOwner = "金子真人ホールディングス（株）";
inline const std::string kRunnerColours = "黒，青袖黄縦縞";
inline const std::string kRunnerJockey = "武豊";

inline const char* const kInsertRunnerSql =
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

// The texts of a runner row that differ between a row typed in and a row
// cut from a fixed-width record (padded with blanks).
struct TRunnerTexts {
    std::string Owner = kRunnerOwner;
    std::string Colours = kRunnerColours;
    std::string Jockey = kRunnerJockey;
};

// Binds the parameters of kInsertRunnerSql for the runner.
inline void FillRunnerStatement(TStatement& s, const TRunnerRow& r, const TRunnerTexts& texts = {}) {
    s.SetParam("kubun", "7");
    s.SetParam("created", r.Date);
    s.SetParam("date", r.Date);
    s.SetParam("course", r.Course);
    s.SetParam("kai", 3);
    s.SetParam("nichi", 8);
    s.SetParam("race", r.Race);
    s.SetParam("waku", (r.Horse + 1) / 2);
    s.SetParam("horse", r.Horse);
    s.SetParam("ketto", r.Ketto);
    s.SetParam("name", kRunnerName);
    s.SetParam("kigo", 0);
    s.SetParam("sex", 1);
    s.SetParam("breed", "1");
    s.SetParam("keiro", 3);
    s.SetParam("age", 4);
    s.SetParam("tozai", 2);
    s.SetParam("trainer", 1055);
    s.SetParam("trainerName", kRunnerTrainer);
    s.SetParam("owner", 123456);
    s.SetParam("ownerName", texts.Owner);
    s.SetParam("colours", texts.Colours);
    s.SetParam("weight", 57.0);
    s.SetParam("blinker", 0);
    s.SetParam("jockey", 666);
    s.SetParam("jockeyName", texts.Jockey);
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
