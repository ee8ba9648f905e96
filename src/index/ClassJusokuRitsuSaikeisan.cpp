/*
 * Brings the fill rates stored in index and correction files up to date. A run first fetches the
 * fill-rate files of the years from 1986 on, then goes through the index files and last the
 * correction slots; a stage that fails or is cancelled ends the run. The update stages look races
 * up in one loaded region file, held as a map by race key, and overwrite the fill-rate field in
 * place where it differs. Events are pumped between steps so that a cancel can arrive. Stages
 * return 0, -901 when cancelled or -999 after a logged error.
 */
#include "index/ClassJusokuRitsuSaikeisan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneralFiles.h"
#include "app/jString.h"
#include "index/ClassDownload.h"
#include "index/ClassSisu.h"
#include "index/SisuRecords.h"
#include "index/UnitSisuRecordFile.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/UiServices.h"

namespace {

const char* const kWriteOperation = "充足率再計算 - 充足率書込";
// The 2 is the CR LF that ends a record on disk.
constexpr size_t kSisuRecordLength = SisuRecord::Length + 2;
constexpr size_t kHoseiRecordLength = HoseiRecord::Length + 2;

void ReportError(const char* operation, const std::string& content) {
    if (gErrorLog) gErrorLog->Error(-999, operation, content, "");
}

// The file descriptor of an in-place rewrite, closed in every case.
class TRecordWriter {
public:
    explicit TRecordWriter(std::string path) : path_(std::move(path)) {}
    ~TRecordWriter() {
        if (fd_ >= 0) ::close(fd_);
    }
    TRecordWriter(const TRecordWriter&) = delete;
    TRecordWriter& operator=(const TRecordWriter&) = delete;
    // The file is opened at the first write, so one whose records are up to date is not opened for
    // writing. Without O_CREAT and O_TRUNC it has to exist, and bytes outside the record stay as
    // they are.
    void Write(const std::string& record, size_t offset) {
        if (fd_ < 0) fd_ = ::open(ToPath(path_).c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throw EInOutError("cannot open " + path_ + ": " + std::strerror(errno));
        size_t done = 0;
        // pwrite may take part of the data or be interrupted by a signal: the loop goes on from
        // what is done. A return of 0 counts as a failure, since repeating it could loop for ever.
        while (done < record.size()) {
            const ssize_t n = ::pwrite(fd_, record.data() + done, record.size() - done,
                                       static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw EInOutError("cannot write " + path_ + ": " + std::strerror(errno));
            done += static_cast<size_t>(n);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

// Has to run before the stages, which build their paths and date tests from these fields. The
// dates are kept as digits, such as 2024 and 0505, so that text comparison orders them like dates.
void TJusokuRitsuSaikeisan::SetFolders() {
    if (!gConfig) throw Exception("settings are not loaded");
    const TDateTime today = Date();
    ThisYear = FormatDateTime("yyyy", today);
    ThisMonthDay = FormatDateTime("mmdd", today);
    DataFolder = gConfig->AppDir + "/Data";
    JusokuFolder = DataFolder + "/Jusoku";
}

void TJusokuRitsuSaikeisan::btnCloseClick() {
    if (gErrorLog) gErrorLog->AddTagged(Caption, "「閉じる」ボタン");
}

void TJusokuRitsuSaikeisan::btnExecuteClick() {
    // The stages pump events: a second press must not start a second run.
    if (running_) return;
    running_ = true;
    if (gErrorLog) gErrorLog->AddTagged(Caption, "「実行」ボタン");
    if (View.SetRunning) View.SetRunning(true);
    auto message = [this](const char* text) {
        if (View.SetMessage) View.SetMessage(text);
    };
    int32_t r = -999;
    try {
        SetFolders();
        message("充足率計算中");
        r = DownloadAllJusokuFiles();
        if (r == 0) {
            message("指数データの充足率更新中");
            r = UpdateSisuFiles();
        }
        if (r == 0) {
            message("補正入力データの充足率更新中");
            std::unique_ptr<TSisu> local;
            if (!gSisu) {
                local = std::make_unique<TSisu>();
                local->LoadItemList();
            }
            const TSisu& sisu = gSisu ? *gSisu : *local;
            for (int32_t i = 0; i < sisu.Count && r == 0; ++i) {
                const std::string code = sisu.GetSisuCode(i);
                // rfind at position 0 tests the beginning, so HOSEIO and HOSEIO10 both match. A
                // failing slot ends the loop.
                if (code.rfind("HOSEIO", 0) == 0) r = UpdateHoseiFiles(code);
            }
        }
    } catch (const std::exception& e) {
        ReportError("充足率再計算 - 充足率計算", e.what());
        r = -999;
    }
    // A cancelled or failed run shows no such box. running_ stays set while the box is open, so a
    // press that arrives meanwhile is still ignored.
    if (r == 0)
        UiServices().MessageBox("充足率の設定が完了しました", "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
    running_ = false;
    if (View.SetRunning) View.SetRunning(false);
    if (View.Close) View.Close();
}

// The work runs inside btnExecuteClick, so waiting events, a cancel press among them, get their
// turn here. False asks the caller to stop.
bool TJusokuRitsuSaikeisan::Pump() {
    UiServices().ProcessMessages();
    return !Cancelled;
}

void TJusokuRitsuSaikeisan::Advance() {
    ++position_;
    if (View.SetProgress) View.SetProgress(position_);
}

// With today in 2024, data of 2023 needs its own fill-rate folder, while 2024 and later may also
// rest on newdata.
bool TJusokuRitsuSaikeisan::YearUsable(const std::string& year) const {
    if (DirectoryExists(JusokuFolder + "/" + year)) return true;
    return !(year < ThisYear) && DirectoryExists(JusokuFolder + "/newdata");
}

// Loads a region file unless it is the one in memory. After false the map still holds the earlier
// file, so callers must not look races up in it. A read error throws before the map is cleared,
// which keeps loaded_ and jusoku_ in step.
bool TJusokuRitsuSaikeisan::LoadJusoku(const std::string& path) {
    if (path == loaded_) return true;
    if (!FileExists(path)) return false;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("cannot read " + path);
    JusokuLines = SplitLines(bytes);
    jusoku_.clear();
    jusoku_.reserve(JusokuLines.size());
    for (const std::string& line : JusokuLines) {
        if (line.size() < JusokuLine::RaceKeyWidth) continue;
        std::string info = line.size() > JusokuLine::Jusoku ? line.substr(JusokuLine::Jusoku, JusokuLine::JusokuWidth)
                                                            : std::string();
        // A short line's missing figures read as "0", as everywhere else.
        info.resize(JusokuLine::JusokuWidth, '0');
        jusoku_.emplace(line.substr(0, JusokuLine::RaceKeyWidth), std::move(info));  // the first line wins
    }
    loaded_ = path;
    return true;
}

int32_t TJusokuRitsuSaikeisan::DownloadAllJusokuFiles() {
    try {
        TDownload engine;
        // A cancel also stops the transfer under way.
        engine.htpHTTP.CancelRequested = [this] { return Cancelled; };
        int32_t year = 0;
        if (!TryStrToInt32(ThisYear, year)) year = 2100;
        position_ = 0;
        // The bar counts folders: for 2024 that is 39 years from 1986 on plus newdata, 40 or 2024
        // - 1984.
        if (View.SetProgressMax) View.SetProgressMax(std::max(year - 1984, 0));
        if (View.SetProgress) View.SetProgress(0);
        std::vector<std::string> folders;
        for (int32_t y = 1986; y <= year; ++y) folders.push_back(std::to_string(y));
        folders.push_back("newdata");
        for (const std::string& folder : folders) {
            Advance();
            for (int region = 101; region <= 111; ++region) {
                if (!Pump()) return -901;
                // A file the server does not have simply stays missing here.
                engine.DownloadJusokuFile(folder, std::to_string(region) + ".TXT");
            }
        }
        return 0;
    } catch (const std::exception& e) {
        ReportError("充足率再計算 - 充足率計算", e.what());
        return -999;
    }
}

int32_t TJusokuRitsuSaikeisan::UpdateSisuFiles() {
    Cancelled = false;
    auto cancel = [this] {
        if (View.SetProgress) View.SetProgress(0);
        return -901;
    };
    try {
        const std::vector<std::string> codes = SubFolderNames(DataFolder);
        position_ = 0;
        if (View.SetProgressMax) View.SetProgressMax(static_cast<int>(codes.size()));
        if (View.SetProgress) View.SetProgress(0);
        for (const std::string& code : codes) {
            Advance();
            if (!Pump()) return cancel();
            if (code == "Bachu" || code == "Jusoku" || code == "Hosei") continue;
            // A folder that is not an index code has no region file.
            const std::string region = TSisu::GetJusokuFileNameBySisuCode(code);
            if (region.empty()) continue;
            const std::string codeFolder = DataFolder + "/" + code;
            for (const std::string& year : SubFolderNames(codeFolder)) {
                if (!Pump()) return cancel();
                if (!YearUsable(year)) continue;
                const std::string yearFolder = codeFolder + "/" + year;
                for (const std::string& file : FolderFileNames(yearFolder, ".DAT")) {
                    if (!Pump()) return cancel();
                    // With today 20240505, 20240504.DAT sorts before it and takes the year's
                    // folder. 20240505.DAT sorts after it, being the longer text, so today's file
                    // reads newdata like later ones.
                    const std::string folder = year + file < ThisYear + ThisMonthDay ? year : "newdata";
                    if (!LoadJusoku(JusokuFolder + "/" + folder + "/" + region)) break;
                    const int32_t r = UpdateSisuFile(yearFolder + "/" + file);
                    if (r == -901) return cancel();
                    if (r != 0) return r;
                }
            }
        }
        if (View.SetProgress) View.SetProgress(0);
        return 0;
    } catch (const std::exception& e) {
        ReportError("充足率再計算 - 更新処理", e.what());
        return -999;
    }
}

// Hands the records one by one to rewrite and writes back those for which it returns true. rewrite
// must keep the record's length, because the record goes back to the offset it came from. Returns
// 0 also for a file that fails the check for whole records, so the stage moves on to the next
// file.
int32_t TJusokuRitsuSaikeisan::RewriteRecords(const std::string& path, size_t recordLength,
                                              const std::function<bool(std::string& record)>& rewrite) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("cannot read " + path);
    if (!CheckWholeRecords(bytes, recordLength, kWriteOperation, path)) return 0;
    TRecordWriter writer(path);
    std::string record;
    for (size_t offset = 0; offset < bytes.size(); offset += recordLength) {
        // A cancel here leaves the records written so far updated and the rest as they were; the
        // file keeps its size, and a later run can take up the rest.
        if (!Pump()) return -901;
        record.assign(bytes, offset, recordLength);
        if (rewrite(record)) writer.Write(record, offset);
    }
    return 0;
}

// Relies on the caller having loaded the region file that fits this index code and date; races are
// looked up in whatever map is in memory.
int32_t TJusokuRitsuSaikeisan::UpdateSisuFile(const std::string& path) {
    try {
        return RewriteRecords(path, kSisuRecordLength, [this](std::string& record) {
            auto it = jusoku_.find(record.substr(SisuRecord::RaceKey, SisuRecord::RaceKeyWidth));
            if (it == jusoku_.end() || record.compare(SisuRecord::Jusoku, SisuRecord::JusokuWidth, it->second) == 0)
                return false;
            record.replace(SisuRecord::Jusoku, SisuRecord::JusokuWidth, it->second);
            return true;
        });
    } catch (const std::exception& e) {
        ReportError(kWriteOperation, e.what());
        return -999;
    }
}

// Same walk as UpdateSisuFiles for one slot, but no region file is loaded here: a slot is not tied
// to a region, so UpdateHoseiFile chooses it record by record.
int32_t TJusokuRitsuSaikeisan::UpdateHoseiFiles(const std::string& slotCode) {
    Cancelled = false;
    auto cancel = [this] {
        if (View.SetProgress) View.SetProgress(0);
        return -901;
    };
    try {
        std::unique_ptr<TSisu> local;
        TSisu& sisu = gSisu ? *gSisu : *(local = std::make_unique<TSisu>());
        const std::string slotFolder = DataFolder + "/Hosei/" + slotCode;
        const std::vector<std::string> years = SubFolderNames(slotFolder);
        position_ = 0;
        if (View.SetProgressMax) View.SetProgressMax(static_cast<int>(years.size()));
        if (View.SetProgress) View.SetProgress(0);
        for (const std::string& year : years) {
            Advance();
            if (!Pump()) return cancel();
            if (!YearUsable(year)) continue;
            const std::string yearFolder = slotFolder + "/" + year;
            for (const std::string& file : FolderFileNames(yearFolder, ".DAT")) {
                if (!Pump()) return cancel();
                const std::string path = yearFolder + "/" + file;
                // Padding comes before the update, which steps through the file in records of one
                // fixed length.
                int32_t r = sisu.PadHoseiFile(path);
                if (r == 0) r = UpdateHoseiFile(path);
                if (r == -901) return cancel();
                if (r != 0) return r;
            }
        }
        if (View.SetProgress) View.SetProgress(0);
        return 0;
    } catch (const std::exception& e) {
        ReportError("充足率再計算 - 更新処理(補正入力)", e.what());
        return -999;
    }
}

int32_t TJusokuRitsuSaikeisan::UpdateHoseiFile(const std::string& path) {
    try {
        const std::string today = ThisYear + ThisMonthDay;
        return RewriteRecords(path, kHoseiRecordLength, [&](std::string& record) {
            // A day file can hold races of several courses. LoadJusoku returns at once while
            // neighbouring records name the same file, so the map is rebuilt when the region or
            // folder changes.
            const std::string region = TSisu::GetJusokuFileName(record.substr(HoseiRecord::Course, 2));
            if (region.empty()) return false;
            const std::string folder = record.substr(0, 8) < today ? record.substr(HoseiRecord::Year, 4) : "newdata";
            // A missing region file leaves this record as it is, and the loop goes on.
            if (!LoadJusoku(JusokuFolder + "/" + folder + "/" + region)) return false;
            auto it = jusoku_.find(record.substr(0, HoseiRecord::RaceKeyWidth));
            if (it == jusoku_.end() || record.compare(HoseiRecord::Jusoku, HoseiRecord::JusokuWidth, it->second) == 0)
                return false;
            record.replace(HoseiRecord::Jusoku, HoseiRecord::JusokuWidth, it->second);
            return true;
        });
    } catch (const std::exception& e) {
        ReportError(kWriteOperation, e.what());
        return -999;
    }
}
