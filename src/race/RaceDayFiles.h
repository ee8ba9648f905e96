#pragma once
// The lines of the day files a run of many races reads again and again (the
// odds day files, the index day files), read once and kept while the file
// stays as it is. A back-test walks every race of a day; without the cache
// each race would read and split every whole day file anew. A file that
// changes (size, time or identity) is read again, so the results are those
// of reading the file each time.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TRaceDayFiles {
public:
    // The file's lines (SplitLines); nullptr when the file does not exist.
    // EInOutError when it exists but cannot be read.
    const std::vector<std::string>* Lines(const std::string& path);
    void Clear() { files_.clear(); }

private:
    struct TStamp {
        uint64_t Device = 0, Inode = 0;
        int64_t Size = 0, Seconds = 0, Nanoseconds = 0;
        bool operator==(const TStamp&) const = default;
    };
    struct TFile {
        TStamp Stamp;
        std::vector<std::string> Lines;
    };
    std::unordered_map<std::string, TFile> files_;
};
