/*
 * Merges data-mining records into day files made of 360-byte race records, so a record's place is
 * a multiple of 360. OpenFiles sets the descriptor, path and open flag of a kind; ReflectRecord
 * then refreshes the fill-rate lines, cuts the record into the kind's buffer and has WriteRecord
 * scan the file for the race key. The stored record, or a blank one at the end of the file, is
 * rebuilt in workRecord_ and written back once scoring and filling returned 0. CurrentRecord,
 * RecordKind, the buffers and workRecord_ carry data between these steps, so records go through
 * one at a time.
 */
#include "import/ClassFilesJV.h"

#include "import/UnitRecordFields.h"
#include "platform/Cp932.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneralFiles.h"
#include "import/ClassDataMining.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace {

// Throws rather than giving an empty folder: the callers put "/Data/..." behind it, and that alone
// would be a path at the root of the file system.
std::string AppDir() {
    if (!gConfig) throw EInOutError("No settings: the program folder is unknown");
    return gConfig->AppDir;
}

// Up to len bytes at offset; fewer only at the end of the file.
size_t ReadAt(int fd, char* buf, size_t len, int64_t offset) {
    size_t done = 0;
    // pread may deliver less than asked, so the loop goes on until len bytes or the end of the
    // file. The offset is passed explicitly, so the descriptor's own position plays no part.
    while (done < len) {
        ssize_t n = ::pread(fd, buf + done, len - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(std::string("Cannot read the day file: ") + std::strerror(errno));
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void WriteAt(int fd, const std::string& bytes, int64_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                             static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(std::string("Cannot write the day file: ") + std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
}

// Does not create the file, so OpenFiles calls EnsureFile first. O_CLOEXEC keeps the descriptor
// out of programs started later.
int OpenReadWrite(const std::string& path) {
    int fd = ::open(ToPath(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw EInOutError("Cannot open file " + path + ": " + std::strerror(errno));
    return fd;
}

}  // namespace

TFilesJV::TFilesJV() : dataMining_(std::make_unique<TDataMining>()) { gDataMining = dataMining_.get(); }

TFilesJV::~TFilesJV() {
    if (dmFd_ >= 0) ::close(dmFd_);
    if (tmFd_ >= 0) ::close(tmFd_);
    // Another writer may have put its own scorer there since, and that one must stay.
    if (gDataMining == dataMining_.get()) gDataMining = nullptr;
}

// Returned by reference so that callers can store -1 or a new descriptor in the member. Whatever
// is not "DM" yields the TM descriptor, so the kind has to be checked beforehand.
int& TFilesJV::FdOf(const std::string& kind) { return kind == "DM" ? dmFd_ : tmFd_; }

void TFilesJV::LogError(const std::string& routine, const std::string& message, const std::string& detail,
                        bool addRecord) {
    if (!gErrorLog) return;
    gErrorLog->Error(-900, "ClassFilesJV - " + routine, EscapeControlBytes(message), EscapeControlBytes(detail));
    if (addRecord) gErrorLog->Add(RecordForLog(CurrentRecord));
}

// A DM record with 20240505 in bytes 12 to 19 gives <program folder>/Data/MINTIM/2024/0505.DAT.
std::string TFilesJV::GetDayFilePath(const std::string& record) const {
    std::string folder = RecordField(record, 1, 2) == "DM" ? "MINTIM" : "MINOPP";
    return AppDir() + "/Data/" + folder + "/" + RecordField(record, 12, 4) + "/" + RecordField(record, 16, 4) + ".DAT";
}

int TFilesJV::OpenFiles(const std::string& record) {
    std::string kind = RecordField(record, 1, 2);
    if (kind != "DM" && kind != "TM") return -903;
    try {
        // Set before anything can fail, so SortOpenFiles and CloseFiles refer to this kind even
        // after a failed open.
        OpenedKind = kind;
        CheckDateAndCourse(record);
        std::string path = GetDayFilePath(record);
        EnsureFile(path);
        int& fd = FdOf(kind);
        if (fd >= 0) {  // the owner did not close the previous day: do not leak it
            ::close(fd);
            // Marked closed at once: if the open below throws, the destructor must not close a
            // number that may belong to another file by then.
            fd = -1;
        }
        (kind == "DM" ? DMOpen : TMOpen) = 0;
        fd = OpenReadWrite(path);
        (kind == "DM" ? DMPath : TMPath) = path;
        (kind == "DM" ? DMOpen : TMOpen) = 1;
        return 0;
    } catch (const std::exception& e) {
        LogError("OpenFiles", e.what(), "レコード種別 = " + kind, false);
        return -900;
    }
}

int TFilesJV::ReflectRecord(const std::string& record) {
    try {
        CurrentRecord = record;
        RecordKind = RecordField(record, 1, 2);
        DataKind = RecordField(record, 3, 1);
        if (RecordKind != "DM" && RecordKind != "TM") return -903;
        CheckDateAndCourse(record);

        std::string today = FormatDateTime("yyyymmdd", Date());
        std::string tomorrow = FormatDateTime("yyyymmdd", IncDay(Date(), 1));
        std::string raceDay = RecordField(record, 12, 8);
        // Dates as yyyymmdd sort as text in calendar order. On 20240504 a race of 20240505 is
        // still taken and one of 20240506 is not.
        if (raceDay > tomorrow) return 0;

        // Races of today or later use the current fill rates, older ones those of their year: a
        // race of 20230312 reads folder "2023" unless LatestMode is 1.
        folder_ = LatestMode == 1 || raceDay >= today ? "newdata" : RecordField(record, 12, 4);
        if (folder_ != cachedFolder_) {
            FillRateCache.clear();
            cachedFolder_.clear();  // a failed load is tried again by the next record
            std::string path = AppDir() + "/Data/Jusoku/" + folder_ + "/101.TXT";
            if (FileExists(path)) {
                std::string bytes;
                if (!ReadFileBytes(path, bytes)) throw EInOutError("Cannot read file " + path);
                FillRateCache = SplitLines(bytes);
            } else {
                JusokuMissing = 1;
            }
            // Reached for a missing file too, so the empty cache counts as loaded and the file is
            // not looked for again until the folder changes or ClearJusokuCache runs. Meanwhile
            // SetWrkRecFillRate flags each record whose line it cannot find.
            cachedFolder_ = folder_;
        }
        return RecordKind == "DM" ? ReflectDM() : ReflectTM();
    } catch (const std::exception& e) {
        LogError("ReflectRecord", e.what(), record.substr(0, 19), true);
        return -900;
    }
}

int TFilesJV::ReflectDM() {
    try {
        dmBuffer_ = RecordField(CurrentRecord, 1, TDataMining::DMRecordLength);
        if (!DMOpen) return 0;
        return WriteRecord(RecordRaceKey(dmBuffer_), dmFd_);
    } catch (const std::exception& e) {
        LogError("ReflectDM", e.what(), CurrentRecord.substr(0, 19), true);
        return -900;
    }
}

int TFilesJV::ReflectTM() {
    try {
        tmBuffer_ = RecordField(CurrentRecord, 1, TDataMining::TMRecordLength);
        if (!TMOpen) return 0;
        return WriteRecord(RecordRaceKey(tmBuffer_), tmFd_);
    } catch (const std::exception& e) {
        LogError("ReflectTM", e.what(), CurrentRecord.substr(0, 19), true);
        return -900;
    }
}

int TFilesJV::WriteRecord(const std::string& raceKey, int fd) {
    try {
        // A short record would leave a stored record without its line end.
        size_t length = RecordKind == "DM" ? TDataMining::DMRecordLength : TDataMining::TMRecordLength;
        if (CurrentRecord.size() < length)
            throw EConvertError("The " + RecordKind + " record is shorter than " + std::to_string(length) + " bytes");
        writePosition_ = 0;
        for (;;) {
            workRecord_.assign(RecordSize, ' ');
            size_t n = ReadAt(fd, workRecord_.data(), RecordSize, writePosition_);
            if (n < RecordSize) {
                // End of the file. A torn tail shorter than a record is not a
                // record: the new one takes its place, so the file keeps whole records.
                workRecord_.assign(RecordSize, ' ');
                int rc = SetWrkRecAppend();
                // Written only when the record was built completely; a failed scoring leaves the
                // file as it was.
                if (rc == 0) WriteAt(fd, workRecord_, writePosition_);
                return rc;
            }
            // The position already points behind the record just read, so an update steps back by
            // one: the third record is read at 720, the position becomes 1080, and the write goes
            // to 720 again.
            writePosition_ += static_cast<int64_t>(RecordSize);
            if (workRecord_.compare(1, 12, raceKey) == 0) {
                int rc = SetWrkRecUpdate();
                if (rc == 0) WriteAt(fd, workRecord_, writePosition_ - static_cast<int64_t>(RecordSize));
                return rc;
            }
        }
    } catch (const std::exception& e) {
        LogError("WriteRecord", e.what(), CurrentRecord.substr(0, 19), true);
        return -900;
    }
}

int TFilesJV::SetWrkRecAppend() {
    if (RecordKind == "DM") return SetWrkRecDM();
    if (RecordKind == "TM") return SetWrkRecTM();
    return -900;
}

// Same steps as for a new race; the difference lies in workRecord_, which here still holds the
// stored record. Values of horse numbers the scorer does not write therefore keep their old
// content instead of blanks.
int TFilesJV::SetWrkRecUpdate() { return SetWrkRecAppend(); }

void TFilesJV::SetWrkRecFillRate(const std::string& dataKind, const std::string& lineEnd) {
    // The data kind (1 byte), the race key (12) and 18 values of 4 bytes fill 0 to 84, so the fill
    // rates start at 85. The zeros stand when no line matches.
    workRecord_.replace(85, 21, 21, '0');
    std::string key = workRecord_.substr(1, 12);
    auto line = std::find_if(FillRateCache.begin(), FillRateCache.end(),
                             [&key](const std::string& l) { return l.size() >= 12 && l.compare(0, 12, key) == 0; });
    if (line != FillRateCache.end()) {
        // A short line gives fewer than 21 characters; only that many are replaced, so the rest
        // stays "0" and the record keeps its 360 bytes.
        std::string info = line->substr(12, 21);
        workRecord_.replace(85, info.size(), info);
    } else {
        JusokuMissing = 1;
    }
    workRecord_.replace(0, 1, dataKind);
    workRecord_.replace(358, 2, lineEnd);
}

int TFilesJV::SetWrkRecDM() {
    try {
        // The key goes in first because SetWrkRecFillRate reads it back from workRecord_ to find
        // the fill-rate line.
        workRecord_.replace(1, 12, RecordRaceKey(dmBuffer_));
        int rc = dataMining_->CalcDM(workRecord_, dmBuffer_);
        if (rc != 0) return rc;
        SetWrkRecFillRate(dmBuffer_.substr(2, 1), dmBuffer_.substr(TDataMining::DMRecordLength - 2, 2));
        return 0;
    } catch (const std::exception& e) {
        LogError("SetWrkRecDM", e.what(), CurrentRecord.substr(0, 19), true);
        return -900;
    }
}

int TFilesJV::SetWrkRecTM() {
    try {
        workRecord_.replace(1, 12, RecordRaceKey(tmBuffer_));
        int rc = dataMining_->CalcTM(workRecord_, tmBuffer_);
        if (rc != 0) return rc;
        SetWrkRecFillRate(tmBuffer_.substr(2, 1), tmBuffer_.substr(TDataMining::TMRecordLength - 2, 2));
        return 0;
    } catch (const std::exception& e) {
        LogError("SetWrkRecTM", e.what(), CurrentRecord.substr(0, 19), true);
        return -900;
    }
}

int TFilesJV::SortFiles(const std::string& kind) {
    try {
        int& fd = FdOf(kind);
        const std::string& path = kind == "DM" ? DMPath : TMPath;
        sortList_.clear();
        std::string chunk(RecordSize, '0');
        for (int64_t pos = 0;; pos += static_cast<int64_t>(RecordSize)) {
            chunk.assign(RecordSize, '0');
            size_t n = ReadAt(fd, chunk.data(), RecordSize, pos);
            if (n == 0) break;
            sortList_.push_back(chunk);  // a short last chunk is filled up with "0"
            if (n < RecordSize) break;
        }
        if (sortList_.empty()) return 0;
        // A plain byte comparison is enough: byte 0 is the data kind and bytes 1 to 12 are the
        // race key.
        std::sort(sortList_.begin(), sortList_.end());
        std::string bytes;
        bytes.reserve(sortList_.size() * RecordSize);
        for (const std::string& s : sortList_) bytes += s;
        // Rewritten whole beside the old one and renamed over it, so a crash
        // never leaves half a sorted file; the open handle then follows the new file.
        WriteFileAtomic(path, bytes);
        ::close(fd);
        // The old descriptor still refers to the replaced file, so writes through it would be
        // lost. If reopening fails, the flag stays 0 and later records of this kind are dropped.
        fd = -1;
        (kind == "DM" ? DMOpen : TMOpen) = 0;
        fd = OpenReadWrite(path);
        (kind == "DM" ? DMOpen : TMOpen) = 1;
        return 0;
    } catch (const std::exception& e) {
        LogError("SortFiles", e.what(), CurrentRecord.substr(0, 19), true);
        return -900;
    }
}

int TFilesJV::SortOpenFiles() {
    if (OpenedKind == "DM" && DMOpen) return SortFiles("DM");
    if (OpenedKind == "TM" && TMOpen) return SortFiles("TM");
    return 0;
}

int TFilesJV::CloseFiles() {
    if (OpenedKind != "DM" && OpenedKind != "TM") return 0;
    int& fd = FdOf(OpenedKind);
    (OpenedKind == "DM" ? DMOpen : TMOpen) = 0;
    if (fd < 0) return 0;
    int rc = ::close(fd);
    // Cleared whatever close returned, so the destructor does not close the same number a second
    // time.
    fd = -1;
    return rc == 0 ? 0 : -900;
}

void TFilesJV::ClearJusokuCache() {
    FillRateCache.clear();
    // An empty name equals no folder ReflectRecord can choose, which forces the next load.
    cachedFolder_.clear();
}
