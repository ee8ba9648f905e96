/*
 * Keeps the split lines of each file under its path, with a stamp of device, inode, size and
 * modification time that decides whether they may be used again.
 */
#include "race/RaceDayFiles.h"

#include <sys/stat.h>

#include "platform/Exceptions.h"
#include "platform/Files.h"

const std::vector<std::string>* TRaceDayFiles::Lines(const std::string& path) {
    struct stat st {};
    if (::stat(ToPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // A path that has vanished or is no regular file loses its kept lines too, so pointers
        // handed out for it end here.
        files_.erase(path);
        return nullptr;
    }
    const TStamp stamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                       static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                       static_cast<int64_t>(st.st_mtim.tv_nsec)};
    if (auto it = files_.find(path); it != files_.end() && it->second.Stamp == stamp) return &it->second.Lines;
    std::string bytes;
    // A failed read leaves the old entry with its old stamp, so the next call tries the file
    // again.
    if (!ReadFileBytes(path, bytes)) throw EInOutError("Cannot open file " + path);
    TFile& f = files_[path];
    f.Stamp = stamp;
    f.Lines = SplitLines(bytes);
    return &f.Lines;
}
