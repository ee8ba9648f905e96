#pragma once
// The odds day files (db/<JRA|NAR>/<O1..O6|OA>/yyyy/mmdd.DAT) and the WIN5 /
// triple-umatan file (db/JRA/WF.DAT, db/NAR/TU.DAT), written from odds and WF
// records. The record reflectors own one TOddsFiles each and pass their
// O1..O6, OA and WF records, batch opens and batch closes on to it.
//
// One file's lines are held in memory at a time (OddsLines, sorted by race
// key, one line per key); the file is rewritten whole, atomically, when a
// record for another file arrives and when the batch ends, also after a
// roll-back. Lines are the records' raw CP932 bytes without their CR LF.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

class TDeferredFileSync;

enum class TOddsSource : uint8_t { JRA, NAR };

class TOddsFiles {
public:
    explicit TOddsFiles(TOddsSource source);

    // The file whose lines OddsLines holds (both equal once a file is loaded).
    std::string OddsFileName;
    std::string LoadedOddsFileName;
    std::vector<std::string> OddsLines;

    // Batch start for "O1".."O6" ("OA" only for NAR): forgets the held file;
    // for "WF": loads the WIN5 (JRA) or triple-umatan (NAR) file, creating it
    // empty when missing. 0; -903 for any other id; -900 when the file cannot
    // be created or read (logged as "<unit> - OpenTables").
    int OpenTables(const std::string& id);
    // Batch end for the ids above: saves the held lines when there is at least
    // one, whatever the commit value. 0; -900 when the save fails (logged) or,
    // without a log entry, for any other id.
    int CloseTables(const std::string& id, uint8_t commit);

    // Frame of a realtime odds fetch. They do not catch: EndSokuhoOdds throws
    // EInOutError when the held lines cannot be saved.
    void BeginSokuhoOdds();
    void EndSokuhoOdds();

    // One record (as received, CR LF included or not) with the creation date
    // the reflector's dispatcher read from it. 0 inserted, appended or
    // replaced; -907 the stored line of the race is not older; -900 error
    // (logged, record added to the log). A record whose race date (12-19) or
    // course code (20-21) is not all digits is refused with -900.
    int ReflectO1Text(const std::string& record, TDateTime createdDate);
    int ReflectO2Text(const std::string& record, TDateTime createdDate);
    int ReflectO3Text(const std::string& record, TDateTime createdDate);
    int ReflectO4Text(const std::string& record, TDateTime createdDate);
    int ReflectO5Text(const std::string& record, TDateTime createdDate);
    int ReflectO6Text(const std::string& record, TDateTime createdDate);
    int ReflectOAText(const std::string& record, TDateTime createdDate);  // NAR; -903 for JRA
    // Into the lines loaded by OpenTables("WF"): key date (JRA) or date and
    // course (NAR); a record not older than the stored line replaces it.
    int ReflectWFText(const std::string& record, TDateTime createdDate);

    // Creation date of a stored record or line (characters 4-11): "00000000",
    // eight blanks or no valid date give 1980-01-01.
    static TDateTime RecordCreatedDate(std::string_view record);

    // Path of the odds day file of a record of the kind ("O1".."O6", "OA").
    std::string DayFilePath(const std::string& kind, std::string_view record) const;

    // While set, the files this object creates are synced by that object's
    // flush instead of at each save (an import's; nullptr ends it).
    void SetDeferredSync(TDeferredFileSync* sync) { deferredSync_ = sync; }

private:
    struct TOddsKind {
        const char* Id;
        size_t RecordLength;
        const char* Writer;
    };
    int ReflectOdds(const TOddsKind& kind, const std::string& record, TDateTime createdDate);
    void SaveHeld();
    void Save(const std::string& path);  // the held lines
    void LoadInto(const std::string& path);
    std::string UnitName() const;
    void LogError(const std::string& routine, const std::string& message, const std::string& record);

    TOddsSource source_;
    TDeferredFileSync* deferredSync_ = nullptr;
};
