#include "voting/UnitTohyoLog.h"

#include <algorithm>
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

struct TTarget {
    std::string Path;
    std::vector<std::string> Lines;
};

// The day file of one record, or empty when the record is dropped (unknown
// tag) or goes to the error file (flag set). The record is mended in place.
std::string TargetOf(const std::string& folder, std::string& line, bool& bad) {
    bad = false;
    std::vector<std::string> fields = SplitTohyoRecord(line);
    const std::string tag = fields.empty() ? std::string() : fields[0];
    const std::string prefix = TohyoRirekiPrefix(tag);
    if (prefix.empty()) return {};
    std::string ymd = fields.size() > 5 ? fields[5] : std::string();
    Log("DivideLog#strRaceYMD：" + ymd);
    auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // A one-digit month was written without its zero ("2013105").
    if (ymd.size() == 7 && digits(ymd)) {
        ymd.insert(4, "0");
        fields[5] = ymd;
        line = JoinTohyoRecord(fields);
    }
    TDateTime date;
    if (ymd.size() != 8 || !digits(ymd) || !TryParseYmd(ymd, date)) {
        bad = true;
        return folder + "/" + ErrorFileName;
    }
    return TohyoRirekiDayFile(folder, prefix, ymd);
}

// Names already done for the log: the journal lists them when its first
// line is this log's name.
std::set<std::string> ReadJournal(const std::string& journal, const std::string& logName) {
    std::string bytes;
    if (!ReadFileBytes(journal, bytes)) return {};
    std::vector<std::string> lines = SplitLines(bytes);
    if (lines.empty() || lines[0] != logName) return {};
    return {lines.begin() + 1, lines.end()};
}

void AppendLine(const std::string& path, const std::string& text) { AppendVoteLog(path, {text}); }

void SortOneLog(const std::string& folder, const std::string& path) {
    const std::string journal = folder + "/" + JournalName;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("投票ログを読めません : " + path);
    std::vector<std::string> lines = SplitLines(bytes);
    if (lines.empty()) {
        Log("DivideLog#lstFileName[ix]ファイルを削除" + path);
        if (!DeleteFile(path)) throw EInOutError("投票ログを削除できません : " + path);
        return;
    }
    // Each target takes the log's records in one replace, so a failure
    // never leaves part of a log in a day file.
    std::vector<TTarget> targets;
    for (size_t iy = 0; iy < lines.size(); ++iy) {
        std::string line = lines[iy];
        Log("DivideLog#ログを振り分け開始。さらに１レコードずつ振り分け。iy:" + std::to_string(iy));
        Log("DivideLog#lstLogRec[iy]：" + line + "#iy:" + std::to_string(iy));
        bool bad = false;
        const std::string target = TargetOf(folder, line, bad);
        if (target.empty()) continue;
        if (bad) Log("DivideLog#レース日付が不正なため振り分けません：" + line);
        Log("DivideLog#strLogFileName：" + target);
        auto it = std::find_if(targets.begin(), targets.end(), [&](const TTarget& t) { return t.Path == target; });
        if (it == targets.end()) it = targets.insert(targets.end(), TTarget{target, {}});
        it->Lines.push_back(std::move(line));
    }
    const std::string logName = ExtractFileName(path);
    std::set<std::string> done = ReadJournal(journal, logName);
    if (done.empty()) WriteFileAtomic(journal, JoinLinesCrLf({logName}));
    for (const TTarget& t : targets) {
        if (done.count(t.Path)) continue;
        if (!ForceDirectories(ExtractFilePath(t.Path))) throw EInOutError("フォルダを作成できません : " + t.Path);
        Log("DivideLog#ファイル書き込み前");
        std::string day;
        if (FileExists(t.Path) && !ReadFileBytes(t.Path, day)) throw EInOutError("履歴ファイルを読めません : " + t.Path);
        if (!day.empty() && day.back() != '\n' && day.back() != '\r') day += "\r\n";
        day += JoinLinesCrLf(t.Lines);
        WriteFileAtomic(t.Path, day);
        AppendLine(journal, t.Path);
        Log("DivideLog#ファイル書き込み後");
    }
    Log("DivideLog#ファイル削除前");
    if (!DeleteFile(path)) throw EInOutError("投票ログを削除できません : " + path);
    DeleteFile(journal);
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
        if (StartsWithNoCase(name, prefix)) names.push_back(std::move(name));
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
    return folder + "/" + ymd.substr(0, 4) + "/" + ymd.substr(4, 2) + "/" + prefix + ymd + ".txt";
}

int DivideLog(const std::string& folder) {
    try {
        Log("DivideLog#開始");
        Log("DivideLog#LogDir：" + folder);
        if (!DirectoryExists(folder)) return 0;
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
            SortOneLog(folder, files[ix]);
        }
        Log("DivideLog#終了");
        return 0;
    } catch (const std::exception& e) {
        ReportError("投票関連処理 - 投票履歴データ振分", e.what());
        Log("DivideLog#終了");
        return -999;
    }
}
