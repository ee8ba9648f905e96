/*
 * Keeps the odds and WF records in sorted text files, working on one file's lines in memory at a
 * time. An odds record picks its day file from its own race date. When that is not the file held,
 * the held lines are saved first and the new file is loaded. WF records instead go into the single
 * file that OpenTables("WF") has loaded, so that call must come before them. A new line is
 * inserted at its key's place or replaces the stored line of the same key if its dates allow it.
 * Nothing reaches the disk until the file changes or the batch or realtime frame ends.
 */
#include "import/ClassOddsFiles.h"

#include <algorithm>
#include <cstring>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralFiles.h"
#include "import/UnitRecordFields.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace {

// Includes the CR LF, as the lengths of the odds kinds do, so a stored line has 7213 bytes.
constexpr size_t kWFRecordLength = 7215;

// The line a record becomes: its content without the line end, as long as the
// kind's line. A short record reads as blanks past its end, as the reflector's
// buffers do, and a line end never gets into the file.
std::string LineOf(const std::string& record, size_t recordLength) {
    // Takes off the CR LF: an O1 record of 962 bytes becomes a line of 960. The length must be at
    // least 2, or the unsigned subtraction wraps.
    size_t lineLength = recordLength - 2;
    // The records run to 83 kB: memchr looks at many bytes at a time.
    size_t end = record.size();
    // The search for LF covers only the bytes before the CR found first, so end becomes the
    // position of whichever comes earlier, or the record's size when there is neither.
    for (char c : {'\r', '\n'})
        if (const void* at = std::memchr(record.data(), c, end))
            end = static_cast<size_t>(static_cast<const char*>(at) - record.data());
    return RecordField(std::string_view(record.data(), end), 1, lineLength);
}

std::string OddsKey(std::string_view line) { return RecordRaceKey(line); }

}  // namespace

TOddsFiles::TOddsFiles(TOddsSource source) : source_(source) {}

std::string TOddsFiles::UnitName() const { return source_ == TOddsSource::JRA ? "ClassTablesJV" : "ClassTablesNV"; }

TDateTime TOddsFiles::RecordCreatedDate(std::string_view record) {
    std::string ymd = RecordField(record, 4, 8);
    TDateTime date;
    // The fallback is an early date so that a stored line without a usable date gives way to a
    // record dated later. Two lines without one count as equally old.
    if (ymd == "00000000" || ymd == "        " || !TryParseYmd(ymd, date)) return EncodeDate(1980, 1, 1);
    return date;
}

// The date at 12-19 becomes folder and file name: "20240105" for O1 under JRA gives
// JRA/O1/2024/0105.DAT. DbDir is joined without a separator. The record's bytes go into the path
// unchecked here, so ReflectOdds checks the date first.
std::string TOddsFiles::DayFilePath(const std::string& kind, std::string_view record) const {
    if (!gConfig) throw EInOutError("No settings: the database folder is unknown");
    return gConfig->DbDir + (source_ == TOddsSource::JRA ? "JRA" : "NAR") + "/" + kind + "/" + RecordField(record, 12, 4) +
           "/" + RecordField(record, 16, 4) + ".DAT";
}

void TOddsFiles::LogError(const std::string& routine, const std::string& message, const std::string& record) {
    if (!gErrorLog) return;
    gErrorLog->Error(-900, UnitName() + " - " + routine, message, record.substr(0, 19));
    gErrorLog->Add(record);
}

void TOddsFiles::SaveHeld() {
    // After BeginSokuhoOdds both the list and the name are empty. Without this test a batch that
    // brought no record would save to an empty path.
    if (!OddsLines.empty()) Save(OddsFileName);
}

void TOddsFiles::Save(const std::string& path) {
    if (deferredSync_) deferredSync_->WriteLines(path, OddsLines);
    else WriteLinesAtomic(path, OddsLines);
}

void TOddsFiles::LoadInto(const std::string& path) {
    // The test must come before EnsureFile, which creates the file: afterwards a new file could no
    // longer be told from an old one.
    if (deferredSync_ && !FileExists(path)) deferredSync_->Adopt(path);
    EnsureFile(path);
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("Cannot read file " + path);
    // The lines are replaced last, so a file that cannot be read leaves the list as it was.
    OddsLines = SplitLines(bytes);
}

int TOddsFiles::OpenTables(const std::string& id) {
    static const char* const kOdds[] = {"O1", "O2", "O3", "O4", "O5", "O6"};
    bool odds = std::find(std::begin(kOdds), std::end(kOdds), id) != std::end(kOdds) ||
                (id == "OA" && source_ == TOddsSource::NAR);
    if (odds) {
        // No odds file is loaded yet, because its path depends on a race date. The first record
        // loads it.
        BeginSokuhoOdds();
        return 0;
    }
    if (id != "WF") return -903;
    try {
        BeginSokuhoOdds();
        if (!gConfig) throw EInOutError("No settings: the database folder is unknown");
        std::string path = source_ == TOddsSource::JRA ? gConfig->Win5FilePath : gConfig->TripleUmatanFilePath;
        LoadInto(path);
        // Both paths name the loaded file, so its lines can only ever be saved to it.
        OddsFileName = LoadedOddsFileName = path;
        return 0;
    } catch (const std::exception& e) {
        OddsLines.clear();
        if (gErrorLog) gErrorLog->Error(-900, UnitName() + " - OpenTables", e.what(), "レコード種別 = " + id);
        return -900;
    }
}

int TOddsFiles::CloseTables(const std::string& id, uint8_t /*commit*/) {
    static const char* const kIds[] = {"O1", "O2", "O3", "O4", "O5", "O6", "WF"};
    bool known = std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds) ||
                 (id == "OA" && source_ == TOddsSource::NAR);
    if (!known) return -900;
    try {
        // The saved lines stay in memory until the next open, the next BeginSokuhoOdds or a record
        // for another file.
        SaveHeld();
        return 0;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-900, UnitName() + " - CloseTables", e.what(), "レコード種別 = " + id);
        return -900;
    }
}

// Drops the held lines without saving them. A caller that still needs them on disk has to save
// first, as ReflectOdds does when it changes files.
void TOddsFiles::BeginSokuhoOdds() {
    OddsFileName.clear();
    LoadedOddsFileName.clear();
    OddsLines.clear();
}

void TOddsFiles::EndSokuhoOdds() { SaveHeld(); }

int TOddsFiles::ReflectOdds(const TOddsKind& kind, const std::string& record, TDateTime createdDate) {
    try {
        std::string line = LineOf(record, kind.RecordLength);
        // Has to precede DayFilePath, because these bytes become part of a file path. A failed
        // check throws and ends in -900 with the held file untouched.
        CheckDateAndCourse(line);
        std::string key = OddsKey(line);
        // The announcement time has a fixed width, so comparing it as text gives the order of
        // time.
        std::string announced = RecordField(line, 28, 8);
        std::string path = DayFilePath(kind.Id, line);

        if (path != LoadedOddsFileName) {
            // A failed save throws before anything changes, so the held lines
            // stay with their own file for the batch end to try again.
            if (!OddsLines.empty()) Save(LoadedOddsFileName);
            BeginSokuhoOdds();
            LoadInto(path);  // on failure the list stays empty and no path is held
            LoadedOddsFileName = OddsFileName = path;
        }

        // The lines are sorted by key, so the first stored key that is not smaller decides. With
        // keys 1 and 3 stored, 2 goes in before 3, 3 meets its own line and 4 is appended after
        // the loop.
        for (auto it = OddsLines.begin(); it != OddsLines.end(); ++it) {
            std::string storedKey = OddsKey(*it);
            if (storedKey < key) continue;
            if (storedKey > key) {
                OddsLines.insert(it, std::move(line));
                return 0;
            }
            TDateTime storedDate = RecordCreatedDate(*it);
            // On the same creation date the later announcement wins. An equal time is not newer,
            // so a record received twice gives -907 the second time.
            bool newer = createdDate > storedDate ||
                         (createdDate == storedDate && announced > RecordField(*it, 28, 8));
            if (!newer) return -907;
            *it = std::move(line);
            return 0;
        }
        OddsLines.push_back(std::move(line));
        return 0;
    } catch (const std::exception& e) {
        LogError(kind.Writer, e.what(), record);
        return -900;
    }
}

int TOddsFiles::ReflectO1Text(const std::string& record, TDateTime createdDate) {
    return ReflectOdds({"O1", 962, "ReflectO1Text"}, record, createdDate);
}
int TOddsFiles::ReflectO2Text(const std::string& record, TDateTime createdDate) {
    return ReflectOdds({"O2", 2042, "ReflectO2Text"}, record, createdDate);
}
int TOddsFiles::ReflectO3Text(const std::string& record, TDateTime createdDate) {
    return ReflectOdds({"O3", 2654, "ReflectO3Text"}, record, createdDate);
}
int TOddsFiles::ReflectO4Text(const std::string& record, TDateTime createdDate) {
    return ReflectOdds({"O4", 4031, "ReflectO4Text"}, record, createdDate);
}
int TOddsFiles::ReflectO5Text(const std::string& record, TDateTime createdDate) {
    return ReflectOdds({"O5", 12293, "ReflectO5Text"}, record, createdDate);
}
int TOddsFiles::ReflectO6Text(const std::string& record, TDateTime createdDate) {
    return ReflectOdds({"O6", 83285, "ReflectO6Text"}, record, createdDate);
}
int TOddsFiles::ReflectOAText(const std::string& record, TDateTime createdDate) {
    if (source_ != TOddsSource::NAR) return -903;
    return ReflectOdds({"OA", 693, "ReflectOAText"}, record, createdDate);
}

int TOddsFiles::ReflectWFText(const std::string& record, TDateTime createdDate) {
    try {
        std::string line = LineOf(record, kWFRecordLength);
        // For NAR the course joins the key, since one date can have a line for each course: date
        // 20240107 and course 44 give "2024010744". JRA has one line per date.
        auto keyOf = [this](std::string_view l) {
            return source_ == TOddsSource::JRA ? RecordField(l, 12, 8) : RecordField(l, 12, 8) + RecordField(l, 22, 2);
        };
        std::string key = keyOf(line);
        for (auto it = OddsLines.begin(); it != OddsLines.end(); ++it) {
            std::string storedKey = keyOf(*it);
            if (storedKey < key) continue;
            if (storedKey > key) {
                OddsLines.insert(it, line);
                return 0;
            }
            // Unlike the odds, a record with the same creation date replaces the stored line. Only
            // an older one is refused.
            if (createdDate < RecordCreatedDate(*it)) return -907;
            *it = line;
            return 0;
        }
        OddsLines.push_back(line);
        return 0;
    } catch (const std::exception& e) {
        LogError("ReflectWFText", e.what(), record);
        return -900;
    }
}
