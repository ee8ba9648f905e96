/*
 * Measures the database files, checks that a target folder can hold them and copies them there.
 * GetDbFileSizes comes first, because the bar values and the space check both work from the Sizes
 * and Total it leaves behind. CheckBackUpTarget may create the folder, and Run then copies into it
 * without repeating the check. Run works on the calling thread and pumps messages between files,
 * which is when a handler can set Canceled.
 */
#include "app/UnitBackUp.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "app/ClassErrorLog.h"
#include "app/UnitDBUtility.h"
#include "app/UnitGeneralFiles.h"
#include "platform/DatabaseFiles.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kReserveBytes = 500000000;

// Anything that is not a regular file, or cannot be examined, counts as 0 bytes, so a missing
// database does not stop the sizing.
int64_t FileSizeOrZero(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(ToPath(path), ec)) return 0;
    uintmax_t size = fs::file_size(ToPath(path), ec);
    return ec ? 0 : CheckedCast<int64_t>(size);
}

void Warn(const std::string& text) { UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK); }

int ToBar(int64_t bytes) { return static_cast<int>(std::min<int64_t>(bytes / 1000, INT_MAX)); }

}  // namespace

int64_t FolderFreeSpace(const std::string& folder) {
    // Climbs from a folder not yet created to its nearest existing parent. The root has no
    // relative part, which ends the climb there; a relative path may run out and become empty,
    // which gives -1.
    fs::path p = ToPath(folder);
    std::error_code ec;
    while (!p.empty() && !fs::exists(p, ec) && p.has_relative_path()) p = p.parent_path();
    struct statvfs st {};
    if (p.empty() || ::statvfs(p.c_str(), &st) != 0) return -1;
    // The product of block count and block size is formed in 128 bits and capped at INT64_MAX, so
    // a huge file system cannot wrap to a negative number and pass for the -1 of a failure.
    unsigned __int128 bytes = static_cast<unsigned __int128>(st.f_bavail) * st.f_frsize;
    return bytes > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

std::string BackUpDirOfText(const std::string& text) { return RemoveTrailingBackslash(text); }

void TBackUp::GetDbFileSizes(const std::string& dbDir) {
    const std::string dir = IncludeTrailingPathDelimiter(dbDir);
    Total = 0;
    for (size_t i = 0; i < Sizes.size(); ++i) {
        Sizes[i] = FileSizeOrZero(dir + DatabaseFileNames()[i]);
        Total = CheckedAdd(Total, Sizes[i]);
    }
}

int TBackUp::BarMax() const { return Total > 0 ? std::max(ToBar(Total), 0) : 1; }

// Adds the bytes first and divides once: sizes of 1500 and 1500 give 1 and then 3, where rounding
// each file would end at 2. An n outside the array, kAllCopied included, makes at() throw.
int TBackUp::ProgressAfter(int n) const {
    int64_t sum = 0;
    for (int i = 0; i <= n; ++i) sum = CheckedAdd(sum, Sizes.at(static_cast<size_t>(i)));
    return ToBar(sum);
}

int TBackUp::CheckBackUpTarget(const std::string& folder) {
    // The "drive" is the file system the folder is on.
    if (!IsDriveReady(folder)) {
        Warn(folder + "ドライブの準備ができていません");
        return -900;
    }
    if (!DirectoryExists(folder)) {
        if (UiServices().MessageBox("ディレクトリ " + folder + "\r\n" + "は存在しません。" + "\r\n" + "新しく作成しますか？",
                                    "QVVALMOR", TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes)
            return -901;
        if (!ForceDirectories(folder)) {
            Warn("ディレクトリ " + folder + " を作成できません");
            return -900;
        }
    }
    // Only -1 is refused here; 0 free bytes go on to the comparison below.
    FreeSpace = FreeSpaceOf(folder);
    if (FreeSpace == -1) {
        Warn(folder + "ドライブには空き容量がありません");
        return -900;
    }
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    int64_t existing = 0;
    for (const std::string& name : DatabaseFileNames()) existing = CheckedAdd(existing, FileSizeOrZero(dir + name));
    // Files about to be overwritten count as room: a Total of 300,000,000 with 200,000,000 already
    // there needs 600,000,000 free.
    int64_t needed = CheckedSub(CheckedAdd(Total, kReserveBytes), existing);
    if (FreeSpace < needed) {
        Warn("指定されたドライブの容量が足りない為、バックアップ出来ません");
        return -900;
    }
    return 0;
}

int TBackUp::Run(const std::string& dbDir, const std::string& folder, const std::string& iniFile,
                 const std::function<void(int)>& showProgress) {
    const std::string from = IncludeTrailingPathDelimiter(dbDir);
    const std::string to = IncludeTrailingPathDelimiter(folder);
    // Declared outside the try block so that the handler can name the file being copied when the
    // failure came.
    std::string current;
    // No compaction may be running in dbDir at this point, as its working files match the names
    // removed here.
    RemoveMaintenanceLeftovers(dbDir);
    try {
        for (int i = 0; i < static_cast<int>(DatabaseFileNames().size()); ++i) {
            // Lets a pending cancel click arrive before Canceled is read. The last check precedes
            // the eighth file, so a cancel after that has no effect.
            UiServices().ProcessMessages();
            if (Canceled) {
                UiServices().MessageBox("処理を中止します", "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
                return -901;
            }
            const std::string& name = DatabaseFileNames()[static_cast<size_t>(i)];
            current = from + name;
            CopyDatabaseFile(current, to + name);
            if (showProgress) showProgress(i);
        }
        current = iniFile;
        std::error_code ec;
        fs::copy_file(ToPath(iniFile), ToPath(to + ExtractFileName(iniFile)), fs::copy_options::overwrite_existing,
                      ec);
        // The error_code form of copy_file does not throw, so the failure is raised here to share
        // the handler with the database copies.
        if (ec) throw EInOutError("ファイルを複写できません : " + iniFile);
        if (showProgress) showProgress(kAllCopied);
    } catch (const std::exception& e) {
        // A failed copy must never look like a finished backup.
        if (gErrorLog) gErrorLog->Error(-999, "データベースのバックアップに失敗しました", e.what(), current);
        return -999;
    }
    UiServices().MessageBox("バックアップが完了しました", "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
    return 0;
}
