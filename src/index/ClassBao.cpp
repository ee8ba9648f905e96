/*
 * Imports one value per runner from an outside database into the correction files of a slot. A
 * child process exports the table as CSV, and its bytes become records, then stored rows filtered
 * by date and sorted by race. The walk over those rows gathers one race at a time in a fixed-width
 * buffer, adds the race's fill-rate text and merges the lines into the day's file. The row source
 * keeps its rows for one path and date range, so counting and then opening the same range runs the
 * export once. Connect has to come before both.
 */
#include "index/ClassBao.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitDeleteRecord.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitGeneralFiles.h"
#include "app/jString.h"
#include "import/LinkWindowHooks.h"
#include "index/ClassDownload.h"
#include "index/ClassGaibuSisu.h"
#include "index/ClassSisu.h"
#include "index/SisuRecords.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/UiServices.h"

extern char** environ;

namespace {

const char* const kTable = "出走馬T";
const char* const kBaoFolderCaption =
    "BaoZ\\DBフォルダの選択(通常はマイドキュメントの下)\r\n詳細は馬王Zソフトの「データベースの情報」→\r\n"
    "「メインデータベース情報」をご覧ください。";

TConfig& Config() {
    if (!gConfig) throw Exception("settings are not loaded");
    return *gConfig;
}

std::string Sub(const std::string& s, size_t pos, size_t n) { return pos < s.size() ? s.substr(pos, n) : ""; }

double NumberOr(const std::string& text, double fallback) {
    double v = 0;
    return TIniFile::TryStrToFloat(text, v) ? v : fallback;
}

// A file of the folder by its name in any case (the outside program's
// files come from a system that ignores case); the exact name first.
std::string FindFileNoCase(const std::string& folder, const std::string& name) {
    const std::string exact = folder + "/" + name;
    if (FileExists(exact)) return exact;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty loop. The exact name is then returned
    // although no such file was found, so the caller needs its own FileExists check.
    for (const auto& entry : std::filesystem::directory_iterator(ToPath(folder), ec)) {
        const std::string found = PathToString(entry.path().filename());
        // "x" + name ends with name in any case exactly when found equals it.
        if (found.size() == name.size() && HasExtensionNoCase("x" + found, name)) return folder + "/" + found;
    }
    return exact;
}

// "yyyymmdd" of a "yyyy/mm/dd" date of a row.
std::string YmdOf(const std::string& date) {
    // Only the length is checked, which keeps the three cuts in range; "2024/06/01" gives
    // "20240601".
    if (date.size() != 10) throw EConvertError("'" + date + "' is not a date yyyy/mm/dd");
    return date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
}

bool AnyValue(const std::string& values) {
    for (size_t h = 0; h < HoseiRecord::Horses; ++h)
        if (NumberOr(values.substr(h * HoseiRecord::ValueWidth, HoseiRecord::ValueWidth), 0) != 0) return true;
    return false;
}

// ---- The child process ------------------------------------------------------

class TChild {
public:
    // Starts the program with its standard output on a pipe and its error output discarded. When
    // this constructor throws, the destructor does not run, so the failure path closes the read
    // end itself.
    TChild(const std::string& program, const std::vector<std::string>& args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw EInOutError("cannot create a pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        std::string prog = program;
        argv.push_back(prog.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, prog.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end: while it stays open, read never returns 0 and
        // ReadAll would wait for ever after the child has ended.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = -1;
            throw EInOutError("cannot start " + program);
        }
        fd_ = fds[0];
    }
    ~TChild() {
        if (fd_ >= 0) close(fd_);
        // A child not yet waited for, as after a cancel or a read error, is killed and then reaped
        // so that no zombie stays behind.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    // Reads the output to its end; pending events run while it waits.
    template <class Sink>
    void ReadAll(Sink sink, const std::function<bool()>& cancelled) {
        char buf[65536];
        for (;;) {
            // Asked before every wait, and a wait lasts at most 100 ms, so a cancel is noticed
            // even while the child sends nothing.
            if (cancelled && cancelled()) throw EAbort();
            pollfd p{fd_, POLLIN, 0};
            const int ready = poll(&p, 1, 100);
            if (ready < 0 && errno != EINTR) throw EInOutError("cannot read the export");
            if (ready <= 0) {
                UiServices().ProcessMessages();
                continue;
            }
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw EInOutError("cannot read the export");
            }
            // End of data means that the write end was closed, not that the export succeeded;
            // Succeeded decides that.
            if (n == 0) break;
            sink(buf, static_cast<size_t>(n));
        }
    }
    // True when the program ended normally with exit code 0.
    bool Succeeded() {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid_, &status, 0);
        } while (r < 0 && errno == EINTR);
        // The child is reaped now and its id may be reused, so the destructor must not send a kill
        // to it.
        pid_ = -1;
        return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// Orders by race code as text, then by horse number as a number, so horse 9 comes before 10; as
// text "10" would come first. Text decides only when a number cannot be read.
bool LessByRace(const TMdbExportRowSource::TStored& a, const TMdbExportRowSource::TStored& b) {
    if (a.RaceCode != b.RaceCode) return a.RaceCode < b.RaceCode;
    int32_t x = 0, y = 0;
    if (TryStrToInt32(a.Umaban, x) && TryStrToInt32(b.Umaban, y)) return x < y;
    return a.Umaban < b.Umaban;
}

}  // namespace

// ---- CSV ------------------------------------------------------------------------

void TCsvReader::EndField() {
    record_.push_back(std::move(field_));
    field_.clear();
    quoted_ = afterQuote_ = false;
}

void TCsvReader::EndRecord(std::vector<std::vector<std::string>>& out) {
    // The CR of a CRLF end was added to an unquoted last field and is taken off here. After a
    // closing quote Feed drops it instead, so a CR inside the quotes is kept as data.
    if (!field_.empty() && field_.back() == '\r' && !afterQuote_) field_.pop_back();
    EndField();
    out.push_back(std::move(record_));
    record_.clear();
    any_ = false;
}

// Parses byte by byte with all state in members, so a chunk may end inside a field, between two
// quotes or between CR and LF. Commas and line ends inside quotes are data. For "a""b" the second
// quote closes the field for the moment, the third adds one quote and reopens it, and the result
// is a"b.
void TCsvReader::Feed(const char* data, size_t size, std::vector<std::vector<std::string>>& out) {
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        any_ = true;
        if (quoted_) {
            if (c == '"') {
                quoted_ = false;
                afterQuote_ = true;
            } else {
                field_ += c;
            }
            continue;
        }
        if (c == '"') {
            // A doubled quote inside a quoted field is one quote.
            if (afterQuote_) field_ += '"';
            quoted_ = true;
            afterQuote_ = false;
        } else if (c == ',') {
            EndField();
        } else if (c == '\n') {
            EndRecord(out);
        } else if (c != '\r' || afterQuote_ == false) {
            field_ += c;
        }
    }
}

void TCsvReader::Finish(std::vector<std::vector<std::string>>& out) {
    // any_ is set by every byte and reset by a record end, so a last record without LF is
    // delivered and a text that ends in LF gives no extra empty one.
    if (any_) EndRecord(out);
    quoted_ = afterQuote_ = false;
}

// Reads the date at the start of the text, so a time may follow it. "2024-6-1" is read as 2024, 6
// and 1 and becomes "2024/06/01"; "24/6/1" fails because the year needs four digits.
std::string NormalizeBaoDate(const std::string& text) {
    int parts[3] = {0, 0, 0};
    size_t i = 0;
    // Eight digits in a row: yyyymmdd.
    if (text.size() >= 8 && std::all_of(text.begin(), text.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }) &&
        (text.size() == 8 || text[8] < '0' || text[8] > '9')) {
        parts[0] = std::stoi(text.substr(0, 4));
        parts[1] = std::stoi(text.substr(4, 2));
        parts[2] = std::stoi(text.substr(6, 2));
    } else {
        for (int k = 0; k < 3; ++k) {
            size_t digits = 0;
            int v = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
                v = v * 10 + (text[i] - '0');
                ++i, ++digits;
            }
            if (digits == 0 || (k == 0 && digits != 4) || (k > 0 && digits > 2)) return "";
            parts[k] = v;
            if (k < 2) {
                if (i >= text.size() || (text[i] != '/' && text[i] != '-')) return "";
                ++i;
            }
        }
        if (i < text.size() && text[i] >= '0' && text[i] <= '9') return "";
    }
    if (!IsValidYmd(static_cast<uint16_t>(parts[0]), static_cast<uint16_t>(parts[1]), static_cast<uint16_t>(parts[2])))
        return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", parts[0], parts[1], parts[2]);
    return buf;
}

// ---- The mdbtools source ----------------------------------------------------------

std::vector<TMdbExportRowSource::TStored> TMdbExportRowSource::ParseExport(
    const std::vector<std::vector<std::string>>& records, const std::string& first, const std::string& last) {
    if (records.empty()) throw EInOutError(std::string("the export of ") + kTable + " is empty");
    const std::vector<std::string>& header = records[0];
    auto column = [&](const char* name) {
        const std::string utf8 = Cp932ToUtf8(name);
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == utf8) return i;
        throw EInOutError(std::string("the column ") + name + " is missing in " + kTable);
    };
    const size_t race = column("競走コード"), uma = column("馬番"), date = column("年月日"),
                 tokuten = column("得点"), time = column("予想タイム指数"), chaku = column("確定着順");
    std::vector<TStored> rows;
    for (size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& rec = records[r];
        auto field = [&](size_t i) { return i < rec.size() ? Utf8ToCp932(rec[i]) : std::string(); };
        TStored s;
        s.Date = NormalizeBaoDate(field(date));
        // Text comparison gives calendar order because both sides are zero-padded yyyy/mm/dd;
        // first and last are themselves included. A row without a readable date is dropped without
        // a message.
        if (s.Date.empty() || s.Date < first || s.Date > last) continue;
        s.RaceCode = field(race);
        s.Umaban = field(uma);
        s.Tokuten = field(tokuten);
        s.TimeSisu = field(time);
        s.Chakujun = field(chaku);
        rows.push_back(std::move(s));
    }
    return rows;
}

void TMdbExportRowSource::Connect(const std::string& path) {
    Disconnect();
    if (!FileExists(path)) throw EInOutError("the database " + path + " does not exist");
    path_ = path;
}

void TMdbExportRowSource::Disconnect() {
    Close();
    path_.clear();
    loaded_ = false;
    rows_.clear();
    rows_.shrink_to_fit();
}

// Runs the export and stores the matching rows, or returns at once when this range of this
// database is already held. Rows are gathered in a local list and moved to the members only after
// the child has succeeded, so a failed or cancelled read leaves loaded_ false and no partial rows.
void TMdbExportRowSource::Load(const std::string& first, const std::string& last) {
    if (path_.empty()) throw EInOutError("no database is connected");
    if (loaded_ && first == first_ && last == last_) return;
    loaded_ = false;
    rows_.clear();
    // Dates and times both as the race date; binary columns are left out.
    TChild child(Program, {"-D", "%Y/%m/%d", "-T", "%Y/%m/%d", "-b", "strip", PathToString(ToPath(path_)),
                           Cp932ToUtf8(kTable)});
    TCsvReader reader;
    std::vector<std::vector<std::string>> records;
    std::vector<TStored> rows;
    bool header = true;
    std::vector<std::string> headerRecord;
    // Handles the records of each chunk at once, so raw records do not pile up. Only the first
    // batch starts with the header, but ParseExport expects one each time, so the kept copy is put
    // in front of later batches.
    auto take = [&] {
        if (records.empty()) return;
        if (header) {
            headerRecord = records[0];
            header = false;
        } else {
            records.insert(records.begin(), headerRecord);
        }
        std::vector<TStored> part = ParseExport(records, first, last);
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        records.clear();
    };
    child.ReadAll(
        [&](const char* data, size_t size) {
            reader.Feed(data, size, records);
            take();
        },
        Cancelled);
    reader.Finish(records);
    take();
    // The exit code is asked for after the output has been read to its end; waiting first could
    // block for ever once the pipe is full.
    if (!child.Succeeded()) throw EInOutError("the table " + std::string(kTable) + " of " + path_ + " cannot be read");
    if (header) throw EInOutError(std::string("the export of ") + kTable + " is empty");
    std::stable_sort(rows.begin(), rows.end(), LessByRace);
    rows_ = std::move(rows);
    first_ = first;
    last_ = last;
    loaded_ = true;
}

int64_t TMdbExportRowSource::CountRows(const std::string& first, const std::string& last) {
    Load(first, last);
    return static_cast<int64_t>(rows_.size());
}

void TMdbExportRowSource::Open(const std::string& valueColumn, const std::string& first, const std::string& last) {
    Load(first, last);
    time_ = valueColumn == "予想タイム指数";
    next_ = 0;
}

bool TMdbExportRowSource::Next(TBaoRow& row) {
    if (!loaded_ || next_ >= rows_.size()) return false;
    const TStored& s = rows_[next_++];
    row.RaceCode = s.RaceCode;
    row.Umaban = s.Umaban;
    row.Date = s.Date;
    row.Value = time_ ? s.TimeSisu : s.Tokuten;
    row.Chakujun = s.Chakujun;
    return true;
}

// Puts the position past the last row, so Next gives false; the rows stay loaded and Open can
// start again without a new export.
void TMdbExportRowSource::Close() { next_ = rows_.size(); }

// ---- The reader ---------------------------------------------------------------------

TBao::TBao(TDownload& engine, std::unique_ptr<TBaoRowSource> source)
    : engine_(engine), source_(source ? std::move(source) : std::make_unique<TMdbExportRowSource>()) {
    // The source reads the flag through this pointer each time it asks, so a cancel set during a
    // long read counts. The pointer is also a reason why the object must not be copied or moved.
    source_->Cancelled = [this] { return Cancel; };
}

TBao::~TBao() {
    try {
        source_->Disconnect();
    } catch (...) {
        // Nothing is left to report to when the reader goes.
    }
}

void TBao::AddLog(const std::string& text) { TDownload::AddLog(text); }
void TBao::SetPostCount(const std::string& text) { TDownload::SetPostCount(text); }

void TBao::Fetch(const std::string& folder, const std::string& file) {
    const std::string name = folder + "/" + file;
    if (std::find(FetchedFiles.begin(), FetchedFiles.end(), name) != FetchedFiles.end()) return;
    // Noted before the download, so a file that fails or lacks the race is not requested again in
    // this run.
    FetchedFiles.push_back(name);
    UiServices().ProcessMessages();
    engine_.DownloadJusokuFile(folder, file);
}

bool TBao::LoadJusoku(const std::string& path) {
    std::string bytes;
    if (!FileExists(path)) return false;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("cannot read " + path);
    JusokuLines = SplitLines(bytes);
    LoadedPath = path;
    return true;
}

bool TBao::SearchJusoku(const std::string& key, std::string& info) const {
    for (const std::string& l : JusokuLines) {
        if (l.size() >= JusokuLine::RaceKeyWidth && l.compare(0, JusokuLine::RaceKeyWidth, key) == 0) {
            info = Sub(l, JusokuLine::Jusoku, JusokuLine::JusokuWidth);
            info.resize(JusokuLine::JusokuWidth, '0');
            return true;
        }
    }
    return false;
}

// Looks in the loaded file, loading or fetching it first if needed. When the race is missing
// there, the file is fetched unless this run already did so, then loaded and searched again. A
// race not found gives zeros, so it can still be written without fill rates; the day is noted for
// the closing message only when this second search fails too.
std::string TBao::GetJusokuInfo(const std::string& date, const std::string& course, const std::string& race) {
    const std::string none(HoseiRecord::JusokuWidth, '0');
    const std::string file = TSisu::GetJusokuFileName(course);
    // A course without a region has no fill-rate file.
    if (file.empty()) return none;
    const std::string folder = TSisu::GetJusokuFolder(date);
    JusokuPath = Config().AppDir + "/Data/Jusoku/" + folder + "/" + file;
    if (JusokuPath != LoadedPath) {
        if (!FileExists(JusokuPath)) Fetch(folder, file);
        if (!LoadJusoku(JusokuPath)) return none;
    }
    if (JusokuLines.empty()) return none;
    const std::string key = date.substr(0, 8) + course + race;
    std::string info;
    if (SearchJusoku(key, info)) return info;
    // Fill rates of later days come out at 17:00; before then there is nothing to fetch.
    const TDateTime now = Now();
    // On 1 June at 16:00 a race of "20240602" returns zeros without a download; at 17:00 the same
    // race goes on to the fetch. Days up to today are not held back.
    if (date.substr(0, 8) > FormatDateTime("yyyymmdd", now) && HourOf(now) < 17) return none;
    Fetch(folder, file);
    if (LoadJusoku(JusokuPath) && SearchJusoku(key, info)) return info;
    const std::string day = date.substr(0, 8);
    if (std::find(NoJusokuDates.begin(), NoJusokuDates.end(), day) == NoJusokuDates.end())
        NoJusokuDates.push_back(day);
    return none;
}

void TBao::WriteDay(int32_t slotIndex, const std::string& key) {
    // Without lines the key may be empty, and key.substr(4, 4) would then throw.
    if (output_.empty()) return;
    TSisu local;
    const TSisu& sisu = gSisu ? *gSisu : local;
    // Races of the day from other sources stay: the lines merge by race key.
    MergeHoseiDay(sisu.GetHoseiFilePath(slotIndex, key.substr(0, 4), key.substr(4, 4)), output_);
}

// Works one race behind: a race is finished when a row with another race code arrives, and the
// last one after the loop. This needs the rows sorted by race. A set skip drops the current race
// and is cleared when the next race begins.
int32_t TBao::WalkRows(int32_t slotIndex) {
    const bool time = SisuType != 0;
    TBaoRow row;
    if (!source_->Next(row)) return 0;
    AddLog(row.Date);
    std::string previousRace = row.RaceCode, previousDate = row.Date;
    std::string values(HoseiRecord::Horses * HoseiRecord::ValueWidth, ' ');
    std::string key;  // the race key of the buffer
    bool skip = false, verbose = false;
    int32_t days = 0;
    auto addRace = [&](const std::string& raceKey) {
        std::string line = raceKey + values + GetJusokuInfo(raceKey.substr(0, 8), raceKey.substr(8, 2),
                                                             raceKey.substr(10, 2));
        output_.push_back(std::move(line));
    };
    for (size_t index = 0;; ++index) {
        UiServices().ProcessMessages();
        if (Cancel) return -901;
        const std::string course = Sub(row.RaceCode, 7, 2), race = Sub(row.RaceCode, 9, 2);
        const std::string jomei = KeibajoName(course);
        char horse[16];
        std::snprintf(horse, sizeof horse, "%2s", row.Umaban.substr(0, 8).c_str());
        rowText_ = row.Date + " " + jomei + race + "R " + "馬番" + horse + " ";
        int32_t umaban = -1;
        const bool umabanRead = TryStrToInt32(row.Umaban, umaban);
        bool unknownCourse = jomei == "？？";
        if (index == 0) {
            // Rows come sorted by horse within a race, so a first row with horse 2 or higher hints
            // at missing rows; from then on the log also shows each value taken.
            if (umabanRead && umaban >= 2) {
                AddLog(rowText_ + "　馬番が" + row.Umaban + "から始まってます。" + "\r\n" +
                       "正しくデータを取得できていない場合は画面を起動しなおして再度取得してみてください。");
                verbose = true;
            }
            // The first race is no exception to the unknown-course rule.
            if (unknownCourse) skip = true;
        }
        if (verbose) rowText_ += (time ? "タイム指数：" : "得点：") + row.Value;
        bool rowDone = false;
        if (row.RaceCode != previousRace) {
            if (row.Date != previousDate) {
                SetPostCount(std::to_string(++days));
                AddLog(row.Date);
            }
            // Built from the previous race and date because the arriving row belongs to the next
            // race. A code with 05 at characters 8-9 and 11 at 10-11, dated 2024/06/01, gives
            // "202406010511".
            key = YmdOf(previousDate) + Sub(previousRace, 7, 2) + Sub(previousRace, 9, 2);
            if (skip)
                skip = false;
            else if (AnyValue(values))
                addRace(key);
            values.assign(values.size(), ' ');
            previousRace = row.RaceCode;
            // An unknown course skips the whole race. rowDone also keeps this row from the day
            // change below, so previousDate stays on the day whose lines wait to be written.
            if (unknownCourse) {
                skip = true;
                rowDone = true;
            }
        }
        if (!rowDone) {
            if (!skip) {
                const double value = NumberOr(row.Value, 0);
                std::string text;
                // A value the 5-character field cannot hold drops the race like an unusable one.
                const bool taken = row.Umaban != "0" && (!time || value > -1000) && FormatHoseiValue(value, text);
                if (taken) {
                    // A number outside the range would write beyond the buffer's fields, so it
                    // ends the import as an error instead. Horse 3 goes to offset 2 * ValueWidth.
                    if (!umabanRead || umaban < 1 || umaban > static_cast<int32_t>(HoseiRecord::Horses))
                        throw ERangeError("horse number '" + row.Umaban + "' is not 1..18");
                    values.replace(static_cast<size_t>(umaban - 1) * HoseiRecord::ValueWidth, HoseiRecord::ValueWidth,
                                   text);
                    if (verbose) AddLog(rowText_);
                } else {
                    // One refused value drops the whole race, also the values already in the
                    // buffer: the next race change sees skip and does not add the line.
                    skip = true;
                    AddLog(row.Date + jomei + race + "Rの指数を取り込めませんでした。");
                    AddLog(rowText_ + " NG");
                }
            }
            // The old day is written once a row of the new day has been accepted. key was built
            // with previousDate at the race change, so it still names the old day's file;
            // previousDate may move on only after that.
            if (!skip && row.Date != previousDate) {
                WriteDay(slotIndex, key);
                previousDate = row.Date;
            }
        }
        TBaoRow next;
        if (!source_->Next(next)) break;
        row = std::move(next);
    }
    if (!skip) {
        key = YmdOf(row.Date) + Sub(previousRace, 7, 2) + Sub(previousRace, 9, 2);
        addRace(key);
    }
    WriteDay(slotIndex, key);
    return 0;
}

// Runs on each way out of the import, also after errors, so an exception while closing is only
// logged and the closing messages and the broadcast still follow.
void TBao::Finish() {
    try {
        source_->Close();
        source_->Disconnect();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "ImportBaoGaibuSisu - 馬王Ｚ指数インポート", e.what(), "");
    }
    output_.clear();
    JusokuLines.clear();
    if (!NoJusokuDates.empty()) {
        AddLog("");
        for (const std::string& d : NoJusokuDates)
            AddLog(d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2) + "の充足率が見つかりませんでした");
    }
    const auto& broadcast = LinkWindowHooks().BroadcastDataImport;
    if (broadcast) broadcast();
}

int32_t TBao::ImportBaoGaibuSisu(const std::string& /*gaibuSisuCode*/, const std::string& slotCode, TDateTime first,
                                 TDateTime last) {
    const std::string kind = SisuType == 0 ? "（得点）" : "（予想タイム指数）";
    Cancel = false;
    AddLog("***　馬王Ｚ" + kind + "取得開始　***");
    output_.clear();
    JusokuLines.clear();
    NoJusokuDates.clear();
    FetchedFiles.clear();
    JusokuPath.clear();
    // Finish empties JusokuLines but keeps LoadedPath. Without this reset a new run that starts
    // with the same file would take it for loaded and give zeros for its races.
    LoadedPath.clear();
    rowText_.clear();
    int32_t result = 0;
    try {
        TConfig& config = Config();
        std::string folder = config.ImportDirBAO;
        // No dialog, a cancel and an empty choice all end the import with 0. A picked folder is
        // kept in the settings object, so the next import does not ask.
        if (folder.empty()) {
            const auto& select = GaibuSisuDialogs().SelectFolder;
            std::string picked;
            if (!select || !select(kBaoFolderCaption, picked) || picked.empty()) {
                AddLog("***　馬王" + kind + "取得キャンセル ***");
                Finish();
                return 0;
            }
            folder = picked;
            config.ImportDirBAO = folder;
        }
        folder = RemoveTrailingBackslash(folder);
        TSisu local;
        const int32_t slotIndex = (gSisu ? *gSisu : local).IndexOfSisuCode(slotCode);
        if (slotIndex < 0) throw ERangeError("correction slot " + slotCode + " is not in the catalogue");

        std::string database = FindFileNoCase(folder, "BaoZ.mdb");
        if (!FileExists(database)) {
            UiServices().MessageBox("指定されたデータベースファイルが存在しません ： BaoZ：" + database, "QVVALMOR",
                                    TMsgIcon::Error, TMsgButtons::OK);
            Finish();
            return -900;
        }
        const std::string from = FormatDateTime("yyyy/mm/dd", first), to = FormatDateTime("yyyy/mm/dd", last);
        source_->Disconnect();
        source_->Connect(database);
        bool probed = true;
        try {
            // The probe already runs the whole export; when it succeeds, Open below finds the rows
            // loaded. Any error except a cancel leads to the second database.
            source_->CountRows(from, to);
        } catch (const EAbort&) {
            // EAbort is a std::exception too, so without this handler a cancel would count as an
            // unreadable file and start the second export.
            throw;
        } catch (const std::exception&) {
            probed = false;
        }
        if (!probed) {
            database = FindFileNoCase(folder, "BaoZ.ex.mdb");
            AddLog("接続先ＤＢ：" + database);
            if (!FileExists(database)) {
                UiServices().MessageBox("指定されたデータベースファイルが存在しません ：" + database, "QVVALMOR",
                                        TMsgIcon::Error, TMsgButtons::OK);
                Finish();
                return -900;
            }
            source_->Disconnect();
            source_->Connect(database);
        }
        source_->Open(SisuType == 0 ? "得点" : "予想タイム指数", from, to);
        result = WalkRows(slotIndex);
    } catch (const EAbort&) {
        Finish();
        return -901;
    } catch (const std::exception& e) {
        AddLog("***　馬王Ｚ" + kind + "取得エラー　***");
        if (gErrorLog)
            gErrorLog->Error(-999, "ImportBaoGaibuSisu - 馬王Ｚ指数インポート\r\n" + rowText_, e.what(), "");
        Finish();
        return -999;
    }
    Finish();
    if (result != 0) return result;
    AddLog("***　馬王Ｚ" + kind + "取得終了　***");
    AddLog("");
    return 0;
}

// ---- The date range ---------------------------------------------------------------

TBaoDateRangeCheck CheckBaoDateRange(const TBaoDateRange& b) {
    struct TBox {
        bool Given, Wrong;
        int Value;
    };
    // A box counts as not given when it is empty or "*", and as wrong when it is given without a
    // usable number: "abc" and "0" both end with Value 0.
    auto read = [](const std::string& text) {
        TBox box{false, false, 0};
        int32_t v = 0;
        box.Value = TryStrToInt32(text, v) ? v : 0;
        box.Given = !text.empty() && text != "*";
        box.Wrong = box.Given && box.Value == 0;
        return box;
    };
    const TBox y1 = read(b.YYYY1), m1 = read(b.MM1), d1 = read(b.DD1), y2 = read(b.YYYY2), m2 = read(b.MM2),
               d2 = read(b.DD2);
    TBaoDateRangeCheck r;
    auto refuse = [&](const char* message, const char* focus) {
        r.Result = -900;
        r.Message = message;
        r.Focus = focus;
        return r;
    };
    if (y1.Wrong) return refuse("年を正しく指定して下さい", "edtGSImportYYYY1");
    if (m1.Wrong) return refuse("月を正しく指定して下さい", "edtGSImportMM1");
    if (m1.Given && !y1.Given) return refuse("月を指定する場合は年の指定も必要です", "edtGSImportMM1");
    if (d1.Wrong) return refuse("日を正しく指定して下さい", "edtGSImportDD1");
    if (d1.Given && !y1.Given) return refuse("日を指定する場合は年の指定も必要です", "edtGSImportYYYY1");
    if (d1.Given && !m1.Given) return refuse("日を指定する場合は月の指定も必要です", "edtGSImportMM1");
    if (y2.Wrong) return refuse("年を正しく指定して下さい", "edtGSImportYYYY2");
    if (m2.Wrong) return refuse("月を正しく指定して下さい", "edtGSImportMM2");
    if (m2.Given && !y2.Given) return refuse("月を指定する場合は年の指定も必要です", "edtGSImportYYYY2");
    if (d2.Wrong) return refuse("日を正しく指定して下さい", "edtGSImportDD2");
    if (d2.Given && !y2.Given) return refuse("日を指定する場合は年の指定も必要です", "edtGSImportYYYY2");
    if (d2.Given && !m2.Given) return refuse("日を指定する場合は月の指定も必要です", "edtGSImportMM2");
    // A box not given is passed as 0, so an open start or end reaches the two helpers as zeros.
    if (!GetStartDate(y1.Value, m1.Value, r.First, d1.Value)) return refuse("日付の値が不正です", "edtGSImportYYYY1");
    if (!EndDateOf(y2.Value, m2.Value, d2.Value, r.Last)) return refuse("日付の値が不正です", "edtGSImportYYYY2");
    return r;
}
