#pragma once
// The reader of the outside program 馬王Ｚ's database (BaoZ.mdb, an Access
// file; BaoZ.ex.mdb beside it when the first cannot be read): the score or
// predicted time index of each runner in table 出走馬T becomes a correction
// line of the chosen slot, with the race's fill-rate information. The
// database is read through a row source; the program's source runs the
// mdbtools export in a child process, so a damaged file can at worst fail
// that process, never this one.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DateTime.h"

class TDownload;

// One row of 出走馬T, texts in CP932; Date is "yyyy/mm/dd".
struct TBaoRow {
    std::string RaceCode;  // 競走コード: characters 8-9 the course, 10-11 the race (from 1)
    std::string Umaban;    // 馬番
    std::string Date;      // 年月日
    std::string Value;     // 得点 or 予想タイム指数; "" when null
    std::string Chakujun;  // 確定着順 (read, not used)
};

// The outside database as the reader sees it. Every operation throws when
// the database or its table cannot be read.
class TBaoRowSource {
public:
    virtual ~TBaoRowSource() = default;
    virtual void Connect(const std::string& path) = 0;
    virtual void Disconnect() = 0;
    // Rows of 出走馬T dated first..last ("yyyy/mm/dd").
    virtual int64_t CountRows(const std::string& first, const std::string& last) = 0;
    // The rows dated first..last ordered by race code and horse number, with
    // the value of the column 得点 or 予想タイム指数.
    virtual void Open(const std::string& valueColumn, const std::string& first, const std::string& last) = 0;
    virtual bool Next(TBaoRow& row) = 0;
    virtual void Close() = 0;
    // Asked while a long read waits; true stops the read with EAbort.
    std::function<bool()> Cancelled;
};

// A read stopped by the user.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("cancelled") {}
};

// The program's row source: mdbtools' mdb-export in a child process (no
// shell), its CSV output read while pending events run.
class TMdbExportRowSource : public TBaoRowSource {
public:
    std::string Program = "mdb-export";  // looked up on PATH

    void Connect(const std::string& path) override;
    void Disconnect() override;
    int64_t CountRows(const std::string& first, const std::string& last) override;
    void Open(const std::string& valueColumn, const std::string& first, const std::string& last) override;
    bool Next(TBaoRow& row) override;
    void Close() override;

    // Reads one export (CSV with a header row, UTF-8) into rows dated
    // first..last; throws when a needed column is missing.
    struct TStored {
        std::string RaceCode, Umaban, Date, Tokuten, TimeSisu, Chakujun;
    };
    static std::vector<TStored> ParseExport(const std::vector<std::vector<std::string>>& records,
                                            const std::string& first, const std::string& last);

private:
    void Load(const std::string& first, const std::string& last);

    std::string path_;
    bool loaded_ = false;
    std::string first_, last_;
    std::vector<TStored> rows_;
    bool time_ = false;
    size_t next_ = 0;
};

// CSV records of an export, fed in chunks: fields split by commas, double
// quotes around a field (doubled inside), records ended by LF (a CR before
// it dropped). Never fails: a malformed text still gives records.
class TCsvReader {
public:
    void Feed(const char* data, size_t size, std::vector<std::vector<std::string>>& out);
    void Finish(std::vector<std::vector<std::string>>& out);

private:
    void EndField();
    void EndRecord(std::vector<std::vector<std::string>>& out);
    std::vector<std::string> record_;
    std::string field_;
    bool quoted_ = false, afterQuote_ = false, any_ = false;
};

// "yyyy/mm/dd" of a date text ("2024/06/01", "2024-6-1", "20240601", with a
// time or not); "" when it names no date.
std::string NormalizeBaoDate(const std::string& text);

class TBao {
public:
    // The engine gives the fill-rate downloads; without a source the
    // program's own (TMdbExportRowSource) is used.
    explicit TBao(TDownload& engine, std::unique_ptr<TBaoRowSource> source = nullptr);
    ~TBao();
    TBao(const TBao&) = delete;
    TBao& operator=(const TBao&) = delete;

    bool Cancel = false;  // the window's cancel button
    int32_t SisuType = 0;  // 0 得点, 1 予想タイム指数 (the window's radio buttons)
    std::vector<std::string> JusokuLines;    // lines of the fill-rate file last loaded
    std::vector<std::string> NoJusokuDates;  // "yyyymmdd" of races without a fill-rate line
    std::vector<std::string> FetchedFiles;   // folder + "/" + file fetched in this run
    std::string JusokuPath, LoadedPath;

    // 0, -900 (database missing), -901 (cancelled) or -999 (logged error);
    // 0 also when the user picks no folder. The race windows reload at the
    // end whatever the outcome.
    int32_t ImportBaoGaibuSisu(const std::string& gaibuSisuCode, const std::string& slotCode, TDateTime first,
                               TDateTime last);
    // 21 characters of fill-rate information of a race; "0" x 21 when none.
    std::string GetJusokuInfo(const std::string& date, const std::string& course, const std::string& race);

    static void AddLog(const std::string& text);
    static void SetPostCount(const std::string& text);

private:
    int32_t WalkRows(int32_t slotIndex);
    void WriteDay(int32_t slotIndex, const std::string& key);
    void Fetch(const std::string& folder, const std::string& file);
    bool LoadJusoku(const std::string& path);
    bool SearchJusoku(const std::string& key, std::string& info) const;
    void Finish();

    TDownload& engine_;
    std::unique_ptr<TBaoRowSource> source_;
    std::vector<std::string> output_;
    std::string rowText_;
};

// The range of the import window's six date boxes: 0 with first and last
// set, else -900 with the warning and the box to focus.
struct TBaoDateRange {
    std::string YYYY1, MM1, DD1, YYYY2, MM2, DD2;
};
struct TBaoDateRangeCheck {
    int32_t Result = 0;
    std::string Message, Focus;
    TDateTime First, Last;
};
TBaoDateRangeCheck CheckBaoDateRange(const TBaoDateRange& boxes);
