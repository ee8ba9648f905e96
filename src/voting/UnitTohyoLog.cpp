#include "voting/UnitTohyoLog.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/UiServices.h"
#include "voting/UnitKaimeLine.h"

namespace {

constexpr int BatchSize = 50;
const char* const JournalName = "DivideLog.jnl";
const char* const ErrorFileName = "skerror.txt";

std::string Ymd(TDateTime d) { return FormatDateTime("yyyymmdd", d); }

void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->Add(text);
}

void ReportError(const std::string& operation, const std::string& message) {
    if (gErrorLog) gErrorLog->Error(-999, operation, "", message);
}

std::string MaskedInetID(const TTohyoLogAccount& account) {
    if (account.Number == 6) return "*****";
    return account.InetID.substr(0, std::min<size_t>(3, account.InetID.size())) + "*****";
}

std::string KaimeMasks(const TKaimeLine& k) { return k.Masks[0] + k.Masks[1] + k.Masks[2]; }

template <class MakeRecord>
int WriteBatch(const std::string& folder, const std::string& prefix, int batch, const std::vector<std::string>& lines,
               const std::string& flags, const char* operation, MakeRecord make) {
    // A line that cannot be logged is reported; the batch's other bought
    // tickets are still written.
    std::string failure;
    try {
        const TDateTime now = Now();
        std::vector<std::string> records;
        for (size_t k = 1; k <= flags.size(); ++k) {
            if (flags[k - 1] != '0') continue;
            try {
                const size_t at = static_cast<size_t>(BatchSize) * static_cast<size_t>(batch) + k - 1;
                if (batch < 0 || at >= lines.size())
                    throw ERangeError("買い目の番号が範囲外です : " + std::to_string(at));
                records.push_back(make(lines[at], now));
            } catch (const Exception& e) {
                if (failure.empty()) failure = e.what();
            }
        }
        if (!records.empty()) AppendVoteLog(VoteLogFileName(folder, prefix, now), records);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure.empty()) return 0;
    ReportError(operation, failure);
    return -999;
}

// ---- Sorting ----
//
// One log moves into its day files in three phases, so that a run stopped at
// any point and run again leaves the day files of an uninterrupted run:
//  1. each target's new contents are written to the staging folder;
//  2. the journal names the log, what becomes of it and the targets: from
//     here on the move is decided;
//  3. each staged file is renamed over its target (a staged file still there
//     is a target not yet replaced), then the log is deleted or set aside,
//     and the staging folder and the journal go.
// A run that finds a journal finishes that move before anything else.

const char* const StageName = "DivideLog.tmp";
const char* const DamagedExt = ".damaged";
const char* const DeleteMark = "-";

TDivideLogStepHook& StepHook() {
    static TDivideLogStepHook hook;
    return hook;
}

void Step(const char* what) {
    if (StepHook()) StepHook()(what);
}

bool Digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsMask(const std::string& s, size_t length) {
    return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) { return c == '0' || c == '1'; });
}

std::string DayFileName(const std::string& prefix, const std::string& ymd) {
    return ymd.substr(0, 4) + "/" + ymd.substr(4, 2) + "/" + prefix + ymd + ".txt";
}

// Where a record goes (a name inside the folder), or why no reader could
// take it (the record then stays as it was). A race date written without its
// month's zero ("2013105") is mended in place.
struct TPlacement {
    std::string Target;
    std::string Fault;
};

TPlacement Place(std::string& line) {
    std::vector<std::string> f = SplitTohyoRecord(line);
    const std::string prefix = TohyoRirekiPrefix(f.empty() ? std::string() : f[0]);
    if (prefix.empty()) return {{}, "記録の種類が不明です"};
    const bool win5 = prefix == "skwin5";
    // Logs are never settled, so a record has exactly the fields its writer gives it.
    const size_t count = win5 ? 9 : 15;
    if (f.size() != count)
        return {{}, "項目の数が " + std::to_string(f.size()) + " です（" + std::to_string(count) + " 項目の記録です）"};
    std::string& ymd = f[5];
    Log("DivideLog#strRaceYMD：" + ymd);
    const bool mend = ymd.size() == 7 && Digits(ymd);
    if (mend) ymd.insert(4, "0");
    TDateTime date;
    if (ymd.size() != 8 || !Digits(ymd) || !TryParseYmd(ymd, date)) return {{}, "レース日付が不正です"};
    // The fields the bet history reads as numbers and masks.
    const std::vector<size_t> numbers = win5 ? std::vector<size_t>{7} : std::vector<size_t>{7, 8, 11, 12};
    for (size_t i : numbers)
        if (!Digits(f[i])) return {{}, "項目 " + std::to_string(i) + " が数字ではありません"};
    if (!win5 && (f[9].size() != 1 || !Digits(f[9]))) return {{}, "方式コードが不正です"};
    const size_t masks = win5 ? 6 : 10;
    if (!IsMask(f[masks], (win5 ? 5 : 3) * UmabanMaskLength)) return {{}, "買い目が不正です"};
    if (mend) line = JoinTohyoRecord(f);
    return {DayFileName(prefix, ymd), {}};
}

struct TTarget {
    std::string Name;  // inside the folder
    std::vector<std::string> Lines;
};

// Line 0 the log's name, 1 the name it is kept under ("-": deleted), 2 the
// number of its records not placed, then the targets; staged file i of the
// staging folder replaces target i.
struct TJournal {
    std::string LogName;
    std::string KeptAs;
    size_t NotPlaced = 0;
    std::vector<std::string> Targets;
    bool Legacy = false;
    std::set<std::string> LegacyPlaced;
};

std::string JournalPath(const std::string& folder) { return folder + "/" + JournalName; }
std::string StageFolder(const std::string& folder) { return folder + "/" + StageName; }
std::string StagePath(const std::string& folder, size_t i) { return StageFolder(folder) + "/" + std::to_string(i); }

void WriteJournal(const std::string& folder, const TJournal& j) {
    std::vector<std::string> lines = {j.LogName, j.KeptAs.empty() ? DeleteMark : j.KeptAs,
                                      std::to_string(j.NotPlaced)};
    lines.insert(lines.end(), j.Targets.begin(), j.Targets.end());
    WriteFileAtomic(JournalPath(folder), JoinLinesCrLf(lines));
}

// false when there is no journal. A journal of the earlier form (the log's
// name, then the full paths of the day files that already hold its records)
// fills Legacy and LegacyPlaced instead.
bool ReadJournal(const std::string& folder, TJournal& j) {
    const std::string path = JournalPath(folder);
    if (!FileExists(path)) return false;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("振り分けの記録を読めません : " + path);
    const std::vector<std::string> lines = SplitLines(bytes);
    const bool current = lines.size() >= 3 && !lines[0].empty() && Digits(lines[2]) &&
                         (lines[1] == DeleteMark || lines[1].ends_with(DamagedExt));
    if (!current && !lines.empty() && !lines[0].empty() && lines[0].find('/') == std::string::npos) {
        j.Legacy = true;
        j.LogName = lines[0];
        const std::string prefix = folder + "/";
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].starts_with(prefix)) j.LegacyPlaced.insert(lines[i].substr(prefix.size()));
        return true;
    }
    if (!current) throw EInOutError("振り分けの記録が壊れています : " + path);
    j.LogName = lines[0];
    j.KeptAs = lines[1] == DeleteMark ? std::string() : lines[1];
    j.NotPlaced = std::stoul(lines[2]);
    j.Targets.assign(lines.begin() + 3, lines.end());
    return true;
}

void Rename(const std::string& from, const std::string& to, const char* what) {
    std::error_code ec;
    std::filesystem::rename(ToPath(from), ToPath(to), ec);
    if (ec) throw EInOutError(std::string(what) + " : " + to + " : " + ec.message());
}

void Remove(const std::string& path, const char* what) {
    if (FileExists(path) && !DeleteFile(path)) throw EInOutError(std::string(what) + " : " + path);
}

void ClearStage(const std::string& folder) {
    std::error_code ec;
    std::filesystem::remove_all(ToPath(StageFolder(folder)), ec);
    if (ec) throw EInOutError("作業フォルダを削除できません : " + StageFolder(folder) + " : " + ec.message());
}

// Phase 3; safe to repeat from any point.
void Finish(const std::string& folder, const TJournal& j) {
    for (size_t i = 0; i < j.Targets.size(); ++i) {
        const std::string staged = StagePath(folder, i);
        if (!FileExists(staged)) continue;
        Log("DivideLog#ファイル書き込み前");
        Step("replace");
        Rename(staged, folder + "/" + j.Targets[i], "履歴ファイルを書き込めません");
        Log("DivideLog#ファイル書き込み後");
    }
    Log("DivideLog#ファイル削除前");
    const std::string log = folder + "/" + j.LogName;
    if (FileExists(log)) {
        Step("log");
        if (j.KeptAs.empty()) Remove(log, "投票ログを削除できません");
        else Rename(log, folder + "/" + j.KeptAs, "投票ログの名前を変えられません");
    }
    Step("stage");
    ClearStage(folder);
    // Last, so that a run stopped before it still counts the records not placed.
    Step("journal");
    Remove(JournalPath(folder), "振り分けの記録を削除できません");
}

// A free name for a log set aside, which no later run lists again.
std::string DamagedName(const std::string& folder, const std::string& logName) {
    std::string name = logName + DamagedExt;
    for (int n = 2; std::filesystem::exists(ToPath(folder + "/" + name)); ++n)
        name = logName + "." + std::to_string(n) + DamagedExt;
    return name;
}

// Moves one log into its day files; the number of its records not placed.
// Targets in placed already hold the log's records.
size_t SortOneLog(const std::string& folder, const std::string& path, const std::set<std::string>& placed = {}) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("投票ログを読めません : " + path);
    std::vector<std::string> lines = SplitLines(bytes);
    if (lines.empty()) {
        Log("DivideLog#lstFileName[ix]ファイルを削除" + path);
        Step("log");
        if (!DeleteFile(path)) throw EInOutError("投票ログを削除できません : " + path);
        return 0;
    }
    std::vector<TTarget> targets;
    std::vector<std::pair<size_t, std::string>> notPlaced;  // line number, reason
    for (size_t iy = 0; iy < lines.size(); ++iy) {
        std::string line = lines[iy];
        Log("DivideLog#ログを振り分け開始。さらに１レコードずつ振り分け。iy:" + std::to_string(iy));
        Log("DivideLog#lstLogRec[iy]：" + line + "#iy:" + std::to_string(iy));
        if (line.empty()) continue;
        TPlacement p = Place(line);
        if (!p.Fault.empty()) {
            // Kept whole where a person can look at it.
            notPlaced.emplace_back(iy + 1, p.Fault);
            p.Target = ErrorFileName;
        }
        Log("DivideLog#strLogFileName：" + folder + "/" + p.Target);
        if (placed.count(p.Target)) continue;
        auto it = std::find_if(targets.begin(), targets.end(), [&](const TTarget& t) { return t.Name == p.Target; });
        if (it == targets.end()) it = targets.insert(targets.end(), TTarget{p.Target, {}});
        it->Lines.push_back(std::move(line));
    }
    TJournal j;
    j.LogName = ExtractFileName(path);
    j.NotPlaced = notPlaced.size();
    if (!notPlaced.empty()) j.KeptAs = DamagedName(folder, j.LogName);

    Step("stage");
    ClearStage(folder);
    if (!ForceDirectories(StageFolder(folder))) throw EInOutError("フォルダを作成できません : " + StageFolder(folder));
    for (const TTarget& t : targets) {
        const std::string target = folder + "/" + t.Name;
        if (!ForceDirectories(ExtractFilePath(target))) throw EInOutError("フォルダを作成できません : " + target);
        std::string day;
        if (FileExists(target) && !ReadFileBytes(target, day)) throw EInOutError("履歴ファイルを読めません : " + target);
        // A last line without its line break stays a line of its own.
        if (!day.empty() && day.back() != '\n' && day.back() != '\r') day += "\r\n";
        day += JoinLinesCrLf(t.Lines);
        Step("stage");
        WriteFileAtomic(StagePath(folder, j.Targets.size()), day);
        j.Targets.push_back(t.Name);
    }
    for (const auto& [number, reason] : notPlaced)
        if (gErrorLog)
            gErrorLog->ErrorNoDialog(-999, "投票関連処理 - 投票履歴データ振分",
                                     path + " の " + std::to_string(number) + " 行目",
                                     reason + "。記録を " + ErrorFileName + " に移し、投票ログを " + j.KeptAs +
                                         " として残します");
    Step("journal");
    WriteJournal(folder, j);
    Finish(folder, j);
    return notPlaced.size();
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::vector<std::string> ListLogs(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ToPath(folder))) {
        if (!entry.is_regular_file()) continue;
        std::string name = PathToString(entry.path().filename());
        if (StartsWithNoCase(name, prefix) && !name.ends_with(DamagedExt)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    for (std::string& n : names) n = folder + "/" + n;
    return names;
}

}  // namespace

std::vector<std::string> SplitTohyoRecord(const std::string& line) { return SplitCommaText(line); }
std::string JoinTohyoRecord(const std::vector<std::string>& fields) { return JoinCommaText(fields); }

std::string TohyoLogDir() { return (gConfig ? gConfig->AppDir : std::string(".")) + "/TohyoLog"; }

std::string VoteLogFileName(const std::string& folder, const std::string& prefix, TDateTime now) {
    return folder + "/" + prefix + FormatDateTime("yymmddhhnnss", now) + ".log";
}

void AppendVoteLog(const std::string& path, const std::vector<std::string>& records) {
    const std::string dir = ExtractFilePath(path);
    if (!dir.empty() && !ForceDirectories(dir)) throw EInOutError("フォルダを作成できません : " + dir);
    std::ofstream out(ToPath(path), std::ios::binary | std::ios::app);
    if (!out) throw EInOutError("ファイルを開けません : " + path);
    out << JoinLinesCrLf(records);
    out.flush();
    if (!out) throw EInOutError("ファイルに書き込めません : " + path);
}

std::string MakeIpatLogRecord(const std::string& tag, const std::string& line, TDateTime now, TDateTime raceDate,
                              const TTohyoLogAccount& account) {
    const TKaimeLine k = ReadIpatKaimeLine(line);
    return JoinTohyoRecord({tag, Ymd(now), "0000", FormatDateTime("hh:nn", now), "00", Ymd(raceDate), line.substr(5, 2),
                       line.substr(7, 2), line.substr(10, 1), line.substr(9, 1), KaimeMasks(k),
                       line.substr(71, 1), line.substr(65, 5), MaskedInetID(account),
                       std::to_string(account.Number)});
}

std::string MakeRakutenLogRecord(const std::string& tag, const std::string& line, TDateTime now,
                                 TDateTime raceDate) {
    const TKaimeLine k = ReadRakutenKaimeLine(line);
    return JoinTohyoRecord({tag, Ymd(now), "0000", FormatDateTime("hh:nn", now), "00", Ymd(raceDate), line.substr(5, 2),
                       line.substr(7, 2), std::to_string(k.Kakeshiki), std::to_string(k.Hoshiki), KaimeMasks(k),
                       line.substr(89, 1), line.substr(83, 5), "********", "1"});
}

int WriteIpatLog(const std::string& folder, int batch, const std::vector<std::string>& lines,
                 const std::string& flags, TDateTime raceDate, const TTohyoLogAccount& account) {
    return WriteBatch(folder, "ipat", batch, lines, flags, "voreゲーション - 中央投票ログ出力",
                      [&](const std::string& line, TDateTime now) {
                          return MakeIpatLogRecord("KOBELLOG001", line, now, raceDate, account);
                      });
}

int WriteRakutenLog(const std::string& folder, int batch, const std::vector<std::string>& lines,
                    const std::string& flags, TDateTime raceDate) {
    return WriteBatch(folder, "nar", batch, lines, flags, "voreゲーション - 地方投票ログ出力",
                      [&](const std::string& line, TDateTime now) {
                          return MakeRakutenLogRecord("XRAKULOG001", line, now, raceDate);
                      });
}

std::string MakeWin5LogRecord(const TWin5LogRecord& r) {
    return JoinTohyoRecord({"KOBELWIN5LOG001", r.VoteDate, r.ReceiptNo, r.ReceiptTime, r.LineIndex, r.RaceDate, r.Masks,
                       std::to_string(r.Units), "*****"});
}

std::string TohyoRirekiPrefix(const std::string& tag) {
    if (tag.compare(0, 12, "KOBELWIN5LOG") == 0) return "skwin5";
    if (tag.compare(0, 8, "KOBELLOG") == 0) return "skjra";
    if (tag.compare(0, 8, "XRAKULOG") == 0) return "sknar";
    return {};
}

std::string TohyoRirekiDayFile(const std::string& folder, const std::string& prefix, const std::string& ymd) {
    return folder + "/" + DayFileName(prefix, ymd);
}

std::vector<std::string> ReadVoteRecords(const std::string& folder, const std::string& ymd) {
    std::vector<std::string> records;
    const auto take = [&](const std::string& path, bool dayFile) {
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) throw EInOutError("投票ログを読めません : " + path);
        for (std::string& line : SplitLines(bytes)) {
            std::vector<std::string> f = SplitTohyoRecord(line);
            const std::string prefix = TohyoRirekiPrefix(f.empty() ? std::string() : f[0]);
            if ((prefix != "skjra" && prefix != "sknar") || f.size() <= 5) continue;
            // A log's race date may lack its month's zero: mended as the sorting mends it.
            if (!dayFile && f[5].size() == 7 && Digits(f[5])) {
                f[5].insert(4, "0");
                line = JoinTohyoRecord(f);
            }
            if (f[5] == ymd) records.push_back(std::move(line));
        }
    };
    if (!DirectoryExists(folder)) return records;
    for (const char* prefix : {"ipat", "nar"})
        for (const std::string& path : ListLogs(folder, prefix)) take(path, false);
    for (const char* prefix : {"skjra", "sknar"})
        if (const std::string path = TohyoRirekiDayFile(folder, prefix, ymd); FileExists(path)) take(path, true);
    return records;
}

void SetDivideLogStepHook(TDivideLogStepHook hook) { StepHook() = std::move(hook); }

int DivideLog(const std::string& folder) {
    try {
        Log("DivideLog#開始");
        Log("DivideLog#LogDir：" + folder);
        if (!DirectoryExists(folder)) return 0;
        size_t notPlaced = 0;
        // A move stopped part way is finished before any other log touches its targets.
        if (TJournal j; ReadJournal(folder, j)) {
            Log("DivideLog#途中の振り分けを完了：" + j.LogName);
            if (!j.Legacy) {
                Finish(folder, j);
                notPlaced += j.NotPlaced;
            } else {
                // The move starts again without the day files already done.
                if (FileExists(folder + "/" + j.LogName))
                    notPlaced += SortOneLog(folder, folder + "/" + j.LogName, j.LegacyPlaced);
                Remove(JournalPath(folder), "振り分けの記録を削除できません");
            }
        }
        std::vector<std::string> files;
        for (const char* prefix : {"ipat", "nar"}) {
            for (std::string& path : ListLogs(folder, prefix)) {
                Log(std::string("DivideLog#") + prefix + "*ログ追加：" + path);
                files.push_back(std::move(path));
            }
        }
        for (size_t ix = 0; ix < files.size(); ++ix) {
            Log("DivideLog#ログを振り分け開始。ix：" + std::to_string(ix));
            Log("DivideLog#lstFileName[ix]：" + files[ix] + "#ix:" + std::to_string(ix));
            notPlaced += SortOneLog(folder, files[ix]);
        }
        Log("DivideLog#終了");
        return static_cast<int>(std::min<size_t>(notPlaced, INT_MAX));
    } catch (const std::exception& e) {
        ReportError("投票関連処理 - 投票履歴データ振分", e.what());
        Log("DivideLog#終了");
        return -999;
    }
}

int DivideLogAndNotify(const std::string& folder) {
    const int r = DivideLog(folder);
    if (r > 0)
        UiServices().MessageBox("投票ログに振り分けられない記録が " + std::to_string(r) + " 件ありました\r\n" +
                                    "記録は " + folder + "/" + ErrorFileName + " に移し、元の投票ログは名前の末尾に " +
                                    DamagedExt + " を付けて残しています",
                                "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
    return r;
}
