/*
 * Turns CSV files of index values into fixed-width correction records, kept in one day file per
 * slot and date. A run settles the folder and takes its files by name; a line that passes the
 * check becomes a record with its fill rate and waits until the date changes or the file ends,
 * when the waiting records are merged into the day file. The fill-rate lookup keeps one region
 * file in memory and may fetch it through the engine. Day files are written as the run goes, so a
 * cancel or an error leaves the days merged so far in place.
 */
#include "index/ClassGaibuSisu.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralFiles.h"
#include "app/jString.h"
#include "import/LinkWindowHooks.h"
#include "index/ClassDownload.h"
#include "index/ClassSisu.h"
#include "index/SisuRecords.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/UiServices.h"

namespace {

// Date, course (characters 8 and 9), four characters that the record key drops, and the race
// number (14 and 15).
constexpr size_t kRaceIdLength = 16;
constexpr size_t kMaxValues = HoseiRecord::Horses;

TConfig& Config() {
    if (!gConfig) throw Exception("settings are not loaded");
    return *gConfig;
}

// A decimal number of the file, or the fallback when the text is none.
double NumberOr(const std::string& text, double fallback) {
    double v = 0;
    return TIniFile::TryStrToFloat(text, v) ? v : fallback;
}

// Digits only; anything else reads as 0.
int DigitsValue(const std::string& text) {
    // Answering 0 for any non-digit lets callers refuse "00" and "ab" by one test against 0. They
    // pass at most four characters, so v cannot overflow.
    if (text.empty()) return 0;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string LinePrefix(int lineIndex) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", lineIndex + 1);
    return std::string("    ファイル") + buf + "行目：";
}

bool AllowedChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == '.'; }

// The folder's CSV files, by name as the original file system lists them.
std::vector<std::string> CsvFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened yields no entries and sets ec, which the check after the loop
    // turns into an exception; an entry whose type cannot be read is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(ToPath(folder), ec)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        std::string name = PathToString(entry.path().filename());
        if (HasExtensionNoCase(name, ".csv")) names.push_back(std::move(name));
    }
    if (ec) throw EInOutError("cannot list the folder " + folder);
    // The iterator's order is unspecified. Sorting fixes which file comes last, and for a race
    // found in two files the later one replaces the earlier in the day file.
    std::sort(names.begin(), names.end());
    return names;
}

// Fill-rate information of the CSV lines' races, with a download of the
// region file when it is missing or lacks the race.
class TCsvJusoku {
public:
    explicit TCsvJusoku(TDownload& engine) : engine_(engine) {}

    // Returns the fill-rate text of a 12-character race key, or zeros when no line is found. The
    // region file follows from the course at characters 8 and 9, and stays loaded until a key
    // needs another file.
    std::string Find(const std::string& raceKey) {
        std::string info(HoseiRecord::JusokuWidth, '0');
        const std::string region = TSisu::GetJusokuFileName(raceKey.substr(8, 2));
        // A course without a region has no fill-rate file to look for.
        if (region.empty()) return info;
        const std::string folder = TSisu::GetJusokuFolder(raceKey);
        const std::string path = Config().AppDir + "/Data/Jusoku/" + folder + "/" + region;
        if (path != loadedPath_) {
            if (!FileExists(path)) {
                Download(folder, region);
                if (!FileExists(path)) return info;
            }
            Load(path);
        }
        if (Search(raceKey, info)) return info;
        // The file exists but lacks the race, so it may be outdated: fetch it again, unless it was
        // the last one fetched. Without that test each further race absent from the file would
        // cost a transfer.
        if (lastDownloaded_ != folder + "/" + region) Download(folder, region);
        if (FileExists(path)) Load(path);
        Search(raceKey, info);
        return info;
    }

private:
    // The result is not looked at, since Find checks the disk itself. The name is noted even after
    // a failed transfer, which keeps Find from repeating it for a file already on disk.
    void Download(const std::string& folder, const std::string& region) {
        engine_.DownloadJusokuFile(folder, region);
        lastDownloaded_ = folder + "/" + region;
    }
    void Load(const std::string& path) {
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) throw EInOutError("cannot read " + path);
        lines_ = SplitLines(bytes);
        loadedPath_ = path;
    }
    bool Search(const std::string& raceKey, std::string& info) const {
        for (const std::string& l : lines_) {
            if (l.size() >= JusokuLine::RaceKeyWidth && l.compare(0, JusokuLine::RaceKeyWidth, raceKey) == 0) {
                // substr throws when its start lies past the end; the min turns a line that stops
                // before the field into empty text, which the resize fills with zeros.
                std::string found = l.substr(std::min(l.size(), JusokuLine::Jusoku), JusokuLine::JusokuWidth);
                found.resize(JusokuLine::JusokuWidth, '0');
                info = found;
                return true;
            }
        }
        return false;
    }

    TDownload& engine_;
    std::vector<std::string> lines_;
    std::string loadedPath_, lastDownloaded_;
};

// The correction file of a slot for a race key's day.
std::string HoseiDayPath(int32_t slotIndex, const std::string& raceKey) {
    TSisu local;
    const TSisu& sisu = gSisu ? *gSisu : local;
    return sisu.GetHoseiFilePath(slotIndex, raceKey.substr(0, 4), raceKey.substr(4, 4));
}

void Broadcast() {
    const auto& broadcast = LinkWindowHooks().BroadcastDataImport;
    if (broadcast) broadcast();
}

// Runs the broadcast when the import ends, however it ends.
struct TBroadcastAtEnd {
    ~TBroadcastAtEnd() { Broadcast(); }
};

}  // namespace

TGaibuSisuDialogs& GaibuSisuDialogs() {
    static TGaibuSisuDialogs dialogs;
    return dialogs;
}

bool HasExtensionNoCase(const std::string& name, const std::string& ext) {
    if (name.size() <= ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        char a = name[name.size() - ext.size() + i], b = ext[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

bool FormatHoseiValue(double value, std::string& text) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%5.1f", value);
    // With 52.34 the text is " 52.3"; 999.96 rounds to "1000.0" and -100 gives "-100.0", both six
    // characters and refused. text keeps its old content then.
    if (n < 0 || static_cast<size_t>(n) > HoseiRecord::ValueWidth) return false;
    text.assign(buf, static_cast<size_t>(n));
    return true;
}

void MergeHoseiDay(const std::string& path, std::vector<std::string>& lines) {
    if (FileExists(path)) {
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) throw EInOutError("cannot read " + path);
        std::set<std::string> keys;
        // The new lines win: an old line goes when its race is among them. Two new lines of one
        // race both stay, as the set screens the old lines alone.
        for (const std::string& l : lines) keys.insert(l.substr(0, HoseiRecord::RaceKeyWidth));
        for (std::string& old : SplitLines(bytes))
            if (!keys.count(old.substr(0, HoseiRecord::RaceKeyWidth))) lines.push_back(std::move(old));
        std::sort(lines.begin(), lines.end());
    } else {
        EnsureFile(path);
    }
    WriteFileAtomic(path, JoinLinesCrLf(lines));
    lines.clear();
}

bool CheckGaibuSisuLine(const std::vector<std::string>& columns, int lineIndex) {
    auto refuse = [&](const std::string& message) {
        TDownload::AddLog(LinePrefix(lineIndex) + message);
        return false;
    };
    const std::string id = columns.empty() ? std::string() : columns[0];
    // The length comes first because the substr calls below rely on 16 characters.
    if (id.size() != kRaceIdLength) return refuse("レースID長さ不正 " + id);
    if (!IsValidYmd(static_cast<uint16_t>(DigitsValue(id.substr(0, 4))),
                    static_cast<uint16_t>(DigitsValue(id.substr(4, 2))),
                    static_cast<uint16_t>(DigitsValue(id.substr(6, 2)))))
        return refuse("開催年月日不正 " + id.substr(0, 8));
    if (DigitsValue(id.substr(8, 2)) == 0) return refuse("競馬場コード不正 " + id.substr(8, 2));
    if (DigitsValue(id.substr(14, 2)) == 0) return refuse("レース番号不正 " + id.substr(14, 2));
    if (columns.size() <= 5) return refuse("項目数(カンマ区切り)不足");
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::string& col = columns[c];
        for (size_t i = 0; i < col.size(); ++i) {
            if (AllowedChar(col[i])) continue;
            // A double-byte character is named whole.
            return refuse("使用文字不正 " + col.substr(i, IsLeadByteAt(col, i) ? 2 : 1));
        }
    }
    // Values stand in columns 1, 3, 5 and so on; the columns between them have had their
    // characters checked and are otherwise ignored. Text that is no number, such as an empty
    // column, passes and is stored as 0.0.
    for (size_t c = 1; c < columns.size(); c += 2) {
        std::string text;
        const double v = NumberOr(columns[c], -1);
        // A value the 5-character field cannot hold would be cut into another number.
        if (v > 999.99 || !FormatHoseiValue(NumberOr(columns[c], 0), text)) return refuse("指数の値不正 " + columns[c]);
    }
    return true;
}

int32_t ImportTargetGaibuSisu(TDownload& engine, const std::string& /*gaibuSisuCode*/, const std::string& slotCode) {
    // Declared outside the try, so its destructor runs on every return, after the catch block has
    // logged.
    TBroadcastAtEnd broadcastAtEnd;
    try {
        TDownload::AddLog("");
        TDownload::AddLog("*** 外部指数取得開始 ***");
        TConfig& config = Config();
        std::string folder = config.TargetGaibuSisuSelectFolder;
        bool chosen = false;
        if (!folder.empty()) {
            TDownload::AddLog("前回の取得先情報がある：" + folder);
            chosen = UiServices().MessageBox("前回取得時と同じフォルダから取得しますか？\r\n(" + folder + ")", "確認",
                                             TMsgIcon::Question, TMsgButtons::YesNo) == TMsgResult::Yes;
        } else {
            TDownload::AddLog("前回の取得先情報がない");
        }
        if (!chosen) {
            const auto& select = GaibuSisuDialogs().SelectFolder;
            std::string picked;
            if (!select || !select("外部指数フォルダの選択", picked) || picked.empty()) {
                TDownload::AddLog("*** 外部指数取得キャンセル ***");
                return 0;
            }
            folder = RemoveTrailingBackslash(picked);
            config.TargetGaibuSisuSelectFolder = folder;
        }
        // The program's own work folder is emptied by every run.
        if (folder.find("/Temp") != std::string::npos) {
            UiServices().MessageBox("Tempフォルダは作業用フォルダなので指定できません。", "QVVALMOR", TMsgIcon::Warning,
                                    TMsgButtons::OK);
            return 0;
        }
        TSisu local;
        const int32_t slotIndex = (gSisu ? *gSisu : local).IndexOfSisuCode(slotCode);
        if (slotIndex < 0) throw ERangeError("correction slot " + slotCode + " is not in the catalogue");

        TDownload::AddLog("ファイル（*.csv）の検索を開始。検索フォルダ：" + folder);
        TCsvJusoku jusoku(engine);
        int32_t fileCount = 0;
        for (const std::string& name : CsvFiles(folder)) {
            TDownload::SetPostCount(std::to_string(++fileCount));
            UiServices().ProcessMessages();
            // Tested between files: a file once begun is not interrupted by a cancel, and days
            // merged earlier stay.
            if (engine.Cancelled) {
                TDownload::AddLog("処理がキャンセルされました。");
                return -901;
            }
            const std::string path = folder + "/" + name;
            std::string bytes;
            if (!ReadFileBytes(path, bytes)) throw EInOutError("cannot read " + path);
            const std::vector<std::string> lines = SplitLines(bytes);
            if (lines.empty()) {
                // Reported; the other files are still read.
                TDownload::AddLog(path + "ファイルが見つかりませんでした。");
                continue;
            }
            TDownload::AddLog(path + "ファイルをロードしました。レコード件数：" + std::to_string(lines.size()) + "件");
            // Records of one day not yet written. If a date comes back later in the file, a
            // further merge adds to the day file written before.
            std::vector<std::string> waiting;
            std::string previousKey;
            for (size_t k = 0; k < lines.size(); ++k) {
                const std::vector<std::string> columns = SplitCommaText(lines[k]);
                if (!CheckGaibuSisuLine(columns, static_cast<int>(k))) continue;
                const std::string& id = columns[0];
                // Id 2024050505021211 gives key 202405050511: date and course, then the race
                // number, without the four characters between.
                const std::string key = id.substr(0, 10) + id.substr(14, 2);
                // The whole date decides the day file: the same month and day of
                // another year belongs to another file.
                if (!waiting.empty() && key.compare(0, 8, previousKey, 0, 8) != 0)
                    MergeHoseiDay(HoseiDayPath(slotIndex, previousKey), waiting);
                std::string record = key;
                // Blanks fill the record first, so horses without a value keep an empty field.
                record.resize(HoseiRecord::Length, ' ');
                std::string shown;
                size_t h = 0;
                for (size_t c = 1; c < columns.size(); c += 2) {
                    // The position gives the horse: column 1 is value 1, column 3 value 2, column
                    // 5 value 3. A value too many ends the whole import, and the records still
                    // waiting are not written.
                    if (++h > kMaxValues)
                        throw ERangeError("line " + std::to_string(k + 1) + " of " + name + " has more than " +
                                          std::to_string(kMaxValues) + " values");
                    std::string text;
                    // CheckGaibuSisuLine has already formatted this value with success, so the
                    // result needs no test.
                    FormatHoseiValue(NumberOr(columns[c], 0), text);
                    record.replace(HoseiRecord::ValueAt(h) + HoseiRecord::ValueWidth - text.size(), text.size(), text);
                    shown += text;
                }
                TDownload::AddLog("レースID：" + key + " 指数：" + shown);
                record.replace(HoseiRecord::Jusoku, HoseiRecord::JusokuWidth, jusoku.Find(key));
                waiting.push_back(std::move(record));
                previousKey = key;
            }
            // No later line signals the change of date for the last day of a file.
            if (!waiting.empty()) MergeHoseiDay(HoseiDayPath(slotIndex, previousKey), waiting);
        }
        TDownload::AddLog("*** 外部指数取得終了 ***");
        TDownload::AddLog("");
        return 0;
    } catch (const std::exception& e) {
        TDownload::AddLog("*** 外部指数取得エラー ***");
        if (gErrorLog) gErrorLog->Error(-999, "ImportTargetGaibuSisu - 外部指数ダウンロード", e.what(), "");
        return -999;
    }
}
