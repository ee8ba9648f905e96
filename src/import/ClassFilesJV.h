#pragma once
// The data-mining day files: Data/MINTIM (DM records) and Data/MINOPP (TM
// records) under the program folder, yyyy/mmdd.DAT, one 360-byte record per
// race (data kind, race key, 18 values "##.0", 21 characters of fill-rate
// information, blanks, CR LF). A race already in the file is overwritten in
// place, a new race appended; SortOpenFiles orders the file by data kind and
// race key. Fill rates come from Data/Jusoku/<newdata|yyyy>/101.TXT.
//
// One writer per download dialog; it creates and frees gDataMining.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDataMining;

class TFilesJV {
public:
    static constexpr size_t RecordSize = 360;

    TFilesJV();
    // Also closes a day file still open (the owner's cancel path leaves one).
    ~TFilesJV();
    TFilesJV(const TFilesJV&) = delete;
    TFilesJV& operator=(const TFilesJV&) = delete;

    // All results: 0 done, -903 record kind not DM or TM, -900 error (logged,
    // except by CloseFiles).

    // Opens (creating when missing) the day file of the record's kind and race
    // day. A race date (12-19) or course code (20-21) that is not all digits
    // is refused with -900.
    int OpenFiles(const std::string& record);
    // Stores one DM or TM record into the open file of its kind; a record
    // dated after tomorrow is ignored (0), one of a kind whose file is not
    // open is dropped (0). A record shorter than its kind (DM 303, TM 141
    // bytes with CR LF) is refused with -900 before anything is written.
    int ReflectRecord(const std::string& record);
    // Sorts the open file of the last opened kind; 0 when it is not open.
    int SortOpenFiles();
    // Closes the open file of the last opened kind.
    int CloseFiles();
    // Forgets the cached fill-rate lines; the next record loads them again.
    void ClearJusokuCache();

    // Data/<MINTIM|MINOPP>/yyyy/mmdd.DAT under the program folder.
    std::string GetDayFilePath(const std::string& record) const;

    uint8_t LatestMode = 0;      // set by the owner: fill rates always from "newdata"
    uint8_t JusokuMissing = 0;   // set here when a fill-rate file or line is missing; the owner clears it
    std::vector<std::string> FillRateCache;

    std::string OpenedKind;  // "DM" or "TM": kind of the last OpenFiles
    std::string CurrentRecord;
    std::string RecordKind;
    std::string DataKind;
    std::string DMPath, TMPath;
    uint8_t DMOpen = 0, TMOpen = 0;

private:
    int ReflectDM();
    int ReflectTM();
    int WriteRecord(const std::string& raceKey, int fd);
    int SetWrkRecAppend();
    int SetWrkRecUpdate();
    int SetWrkRecDM();
    int SetWrkRecTM();
    int SortFiles(const std::string& kind);
    void SetWrkRecFillRate(const std::string& dataKind, const std::string& lineEnd);
    void LogError(const std::string& routine, const std::string& message, const std::string& detail, bool addRecord);
    int& FdOf(const std::string& kind);

    std::unique_ptr<TDataMining> dataMining_;
    int dmFd_ = -1, tmFd_ = -1;
    int64_t writePosition_ = 0;
    std::vector<std::string> sortList_;
    std::string cachedFolder_;
    std::string folder_;
    std::string dmBuffer_, tmBuffer_;
    std::string workRecord_;
};
