#pragma once
// The fill-rate recomputation ("充足率再計算") without its window: the
// fill-rate files of every region for every year and for the current races
// are fetched again, then the fill-rate information of every stored index
// record and every correction record is rewritten in place from them.
//
// Rewrites never change a file's length: a file whose size is not a whole
// number of records, or whose records do not end in CR LF where they should,
// is reported and left as it is.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// What the window shows; each entry may be empty.
struct TJusokuRitsuSaikeisanView {
    std::function<void(const std::string& text)> SetMessage;  // lblMessage
    std::function<void(int max)> SetProgressMax;              // prbBar
    std::function<void(int position)> SetProgress;
    std::function<void(bool running)> SetRunning;  // btnExecute and btnClose disabled while running
    std::function<void()> Close;                   // the run ends by closing the window
};

class TJusokuRitsuSaikeisan {
public:
    static constexpr const char* Caption = "充足率再計算";

    TJusokuRitsuSaikeisanView View;

    std::vector<std::string> JusokuLines;
    std::string ThisYear;      // yyyy of today
    std::string ThisMonthDay;  // mmdd of today
    std::string DataFolder;    // <program folder>/Data
    std::string JusokuFolder;  // DataFolder + "/Jusoku"
    bool Cancelled = false;

    bool Running() const { return running_; }

    // The three stages, the completion box, then the window closes.
    void btnExecuteClick();
    void btnCancelClick() { Cancelled = true; }
    // Logs the button; the window closes itself.
    void btnCloseClick();

    // Today's year and month-day and the two folders (needs gConfig).
    void SetFolders();

    int32_t DownloadAllJusokuFiles();
    int32_t UpdateSisuFiles();
    int32_t UpdateSisuFile(const std::string& path);
    int32_t UpdateHoseiFiles(const std::string& slotCode);
    int32_t UpdateHoseiFile(const std::string& path);

private:
    // The fill-rate file's information by race key.
    bool LoadJusoku(const std::string& path);
    // 0, -901 when cancelled; rewrites the fill-rate field of the records of
    // the file that the loaded lines list (rewrite returns true when it
    // changed the record).
    int32_t RewriteRecords(const std::string& path, size_t recordLength,
                           const std::function<bool(std::string& record)>& rewrite);
    // "newdata" or a year folder that the stages may use.
    bool YearUsable(const std::string& year) const;
    bool Pump();  // false when cancelled
    void Advance();

    std::unordered_map<std::string, std::string> jusoku_;  // key -> 21 characters
    std::string loaded_;                                    // path of the lines held
    int position_ = 0;
    bool running_ = false;
};
