/*
 * Lists, clears, creates and compares files and folders, moves folders to the desktop trash and
 * finds course images. Strings from the application pass through ToPath on the way in and
 * PathToString on the way out, while the helpers work on paths. The folder functions first collect
 * the entries with ListFolder and then act on them, so deleting does not disturb a running
 * listing. Links are judged as links in clearing and counting, so a linked folder is not entered.
 * RecycleFolder reserves a name with an info file before it moves anything, and ClearFolder relies
 * on it for subfolders.
 */
#include "app/UnitGeneralFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "app/ClassConfig.h"
#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/UiServices.h"

namespace fs = std::filesystem;

namespace {

bool IsHiddenName(const fs::path& p) {
    std::string n = p.filename().string();
    return !n.empty() && n[0] == '.';
}

// The entries directly in a folder; false when it cannot be listed.
bool ListFolder(const fs::path& dir, std::vector<fs::path>& out) {
    // File system errors end up in ec instead of being thrown. If reading breaks off midway, the
    // entries found so far stay in out, and callers that ignore the result still work on them.
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    return !ec;
}

// A link counts as a file even when it points to a folder, so removing the entry removes the link
// and leaves its target alone.
bool IsFileEntry(const fs::path& p) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    return !ec && (fs::is_regular_file(st) || fs::is_symlink(st));
}

// Uses symlink_status, so a link to a folder is not a real folder.
bool IsRealFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec)) && !ec;
}

// Returns an empty path when neither variable holds an absolute path; RecycleFolder takes that as
// failure.
fs::path TrashDir() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the trash layout says.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return fs::path(data) / "Trash";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return fs::path(home) / ".local" / "share" / "Trash";
}

// Creates missing parents first, each open to the owner only. The path must be absolute: the
// recursion ends at the first folder that exists, at the latest the root. EEXIST is accepted
// because another process may create the folder between the test and mkdir.
bool MakePrivateDir(const fs::path& p) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) return true;
    if (!MakePrivateDir(p.parent_path())) return false;
    return ::mkdir(p.c_str(), 0700) == 0 || (errno == EEXIST && fs::is_directory(p, ec));
}

// Keeps unreserved characters and "/" and writes other bytes as %XX, so a blank becomes "%20". The
// loop variable must be unsigned, or bytes from 0x80 up would give a negative index into hex.
std::string UrlEscapePath(const std::string& utf8) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// write may take only part of the text or be interrupted by a signal, so the loop goes on from the
// bytes already written.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reserves a name in the trash by creating its info file exclusively.
bool ReserveTrashName(const fs::path& trash, const std::string& base, const std::string& info,
                      fs::path& filesPath, fs::path& infoPath) {
    // Tries base, then base.2, base.3 and so on until a name is free.
    for (int n = 1; n < 100000; ++n) {
        std::string name = n == 1 ? base : base + "." + std::to_string(n);
        filesPath = trash / "files" / name;
        infoPath = trash / "info" / (name + ".trashinfo");
        std::error_code ec;
        // Looks for an entry in files even without an info file, so that the later rename cannot
        // land on it. symlink_status also finds a link whose target is gone.
        if (fs::exists(fs::symlink_status(filesPath, ec))) continue;
        // O_EXCL makes the creation the reservation itself: of two processes trying the same name,
        // one gets EEXIST and moves on.
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool ok = WriteAll(fd, info);
        // close comes first in the expression so that the descriptor is released even after a
        // failed write; its own error counts too, as data may be reported lost only then.
        ok = ::close(fd) == 0 && ok;
        if (ok) return true;
        ::unlink(infoPath.c_str());
        return false;
    }
    return false;
}

}  // namespace

// Deletes files and links directly in the folder for good; hidden entries and subfolders stay. A
// folder that cannot be listed is passed over without an error.
void DeleteFolderFiles(const std::string& folder) {
    std::vector<fs::path> entries;
    ListFolder(ToPath(folder), entries);
    for (const fs::path& p : entries) {
        if (IsHiddenName(p) || !IsFileEntry(p)) continue;
        std::error_code ec;
        fs::remove(p, ec);  // a file that cannot go stays
    }
}

// Empties the folder but keeps it. Subfolders go to the trash, files are deleted for good, and
// hidden entries are included, unlike in DeleteFolderFiles. One failure makes the result false but
// does not stop the rest.
bool ClearFolder(const std::string& folder) {
    fs::path dir = ToPath(folder);
    std::error_code ec;
    fs::file_status st = fs::status(dir, ec);
    // A missing folder counts as cleared; a link whose target is gone gives false.
    if (!fs::exists(st)) return !fs::exists(fs::symlink_status(dir, ec));
    if (!fs::is_directory(st)) return false;
    std::vector<fs::path> entries;
    bool cleared = ListFolder(dir, entries);
    for (const fs::path& p : entries) {
        if (IsRealFolder(p)) {
            // The call stands before cleared so that && cannot skip it after an earlier failure.
            cleared = RecycleFolder(PathToString(p)) && cleared;
        } else if (IsFileEntry(p)) {
            // Every ordinary file counts as carrying the archive attribute.
            cleared = fs::remove(p, ec) && !ec && cleared;
        } else {
            cleared = false;  // a socket, pipe or device stays
        }
    }
    return cleared;
}

// Returns true once the folder is gone from its place and lies in the trash. When the move fails,
// the reserved info file is removed again, so no entry without content is left listed.
bool RecycleFolder(const std::string& folder) {
    std::string trimmed = ExcludeTrailingPathDelimiter(folder);
    if (!DirectoryExists(trimmed)) return false;
    std::error_code ec;
    // The trash records the original place for restoring, so the path must be absolute.
    fs::path source = fs::absolute(ToPath(trimmed), ec).lexically_normal();
    if (ec) return false;
    if (!source.has_filename()) source = source.parent_path();  // "a/b/.." normalises to "a/"
    std::string base = source.filename().string();
    // Refuses the root, whose name is empty, and names that cannot stand for a folder of their
    // own.
    if (base.empty() || base == "." || base == "..") return false;

    fs::path trash = TrashDir();
    if (trash.empty() || !MakePrivateDir(trash / "files") || !MakePrivateDir(trash / "info")) return false;

    std::string info = "[Trash Info]\nPath=" + UrlEscapePath(source.string()) +
                       "\nDeletionDate=" + FormatDateTime("yyyy-mm-dd'T'hh:nn:ss", Now()) + "\n";
    fs::path filesPath, infoPath;
    if (!ReserveTrashName(trash, base, info, filesPath, infoPath)) return false;

    // Within one file system the rename moves the whole tree in one step, so there is no
    // half-moved state.
    fs::rename(source, filesPath, ec);
    if (!ec) return true;
    if (ec == std::errc::cross_device_link) {
        // Another file system: copy into the trash, then remove the original.
        std::error_code copyError;
        // copy_symlinks copies links as links; otherwise the content of their targets would be
        // copied into the trash.
        fs::copy(source, filesPath, fs::copy_options::recursive | fs::copy_options::copy_symlinks, copyError);
        if (!copyError) {
            std::error_code removeError;
            fs::remove_all(source, removeError);
            return !removeError;  // the copy stays in the trash either way
        }
        // Removes a partly made copy; the original has not been touched at this point.
        fs::remove_all(filesPath, ec);
    }
    ::unlink(infoPath.c_str());
    return false;
}

// Hidden folders and links to folders are not counted; a folder that cannot be listed gives 0, the
// same as an empty one.
int CountSubFolders(const std::string& folder) {
    std::vector<fs::path> entries;
    if (!ListFolder(ToPath(folder), entries)) return 0;
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const fs::path& p) {
        return IsRealFolder(p) && !IsHiddenName(p);
    }));
}

std::vector<std::string> SubFolderNames(const std::string& folder) {
    std::vector<fs::path> entries;
    std::vector<std::string> names;
    if (!ListFolder(ToPath(folder), entries)) return names;
    for (const fs::path& p : entries)
        if (IsRealFolder(p) && !IsHiddenName(p)) names.push_back(PathToString(p.filename()));
    // Directory order is arbitrary, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Compares the end of each name with ext, ignoring the case of ASCII letters, so ".gif" also finds
// "A.GIF". ext must include its dot, and an empty ext accepts every name. Links and hidden files
// are left out.
std::vector<std::string> FolderFileNames(const std::string& folder, const std::string& ext) {
    auto lower = [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    auto hasExt = [&](const std::string& name) {
        if (name.size() <= ext.size()) return false;
        for (size_t i = 0; i < ext.size(); ++i)
            if (lower(name[name.size() - ext.size() + i]) != lower(ext[i])) return false;
        return true;
    };
    std::vector<fs::path> entries;
    std::vector<std::string> names;
    if (!ListFolder(ToPath(folder), entries)) return names;
    for (const fs::path& p : entries) {
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(p, ec)) || ec || IsHiddenName(p)) continue;
        std::string name = PathToString(p.filename());
        if (hasExt(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Returns true or throws EInOutError; it does not return false. Existing content is not touched.
bool EnsureFile(const std::string& path) {
    if (FileExists(path)) return true;
    std::string dir = ExtractFilePath(path);
    if (!dir.empty() && !ForceDirectories(dir)) throw EInOutError("Cannot create folder " + dir);
    int fd = ::open(ToPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Another process may have created the file since the first test, which is as good as
        // creating it here. If something other than a file holds the name, the error is thrown.
        if (errno == EEXIST && FileExists(path)) return true;
        throw EInOutError("Cannot create file " + path + ": " + std::strerror(errno));
    }
    ::close(fd);
    return true;
}

// Compares content, not identity. Different sizes settle it without reading; two empty files are
// equal, and a file that cannot be read gives false.
bool IsSameFile(const std::string& path1, const std::string& path2) {
    fs::path p1 = ToPath(path1), p2 = ToPath(path2);
    std::error_code ec1, ec2;
    auto size1 = fs::file_size(p1, ec1);
    auto size2 = fs::file_size(p2, ec2);
    if (ec1 || ec2 || size1 != size2) return false;
    std::ifstream f1(p1, std::ios::binary), f2(p2, std::ios::binary);
    if (!f1 || !f2) return false;
    std::vector<char> b1(65536), b2(65536);
    uintmax_t left = size1;
    while (left > 0) {
        // Reads blocks of up to 65536 bytes: 100000 bytes take one block of 65536 and one of
        // 34464.
        std::streamsize n = static_cast<std::streamsize>(std::min<uintmax_t>(left, b1.size()));
        if (!f1.read(b1.data(), n) || !f2.read(b2.data(), n)) return false;
        if (!std::equal(b1.begin(), b1.begin() + n, b2.begin())) return false;
        left -= static_cast<uintmax_t>(n);
    }
    return true;
}

// Removes one "/" at most, so "a//" gives "a/" and "/" gives an empty text; a real backslash
// stays.
std::string RemoveTrailingBackslash(const std::string& text) {
    return !text.empty() && text.back() == '/' ? text.substr(0, text.size() - 1) : text;
}

// Spells the trimmed text as the hexadecimal of its bytes, so the name is plain ASCII whatever the
// text holds: "A" gives "f41.bmp".
std::string GetFukuImageFileName(const std::string& fukuText) {
    static const char hex[] = "0123456789ABCDEF";
    std::string name = "f";
    for (unsigned char c : JTrim(fukuText)) {
        name += hex[c >> 4];
        name += hex[c & 15];
    }
    return name + ".bmp";
}

// Drops any folder part of pathOrName, so a path stored elsewhere still leads to the CourseImage
// folder under appDir.
std::string CourseImagePath(const std::string& pathOrName, const std::string& appDir) {
    return IncludeTrailingPathDelimiter(appDir) + "CourseImage/" + ExtractFileName(pathOrName);
}

// Picks the image with the latest date not after the race day. Names begin with course, distance
// and track, then the date: "05", 1600 and 11 give "05160011", followed by yyyymmdd. Returns an
// empty text when none fits.
std::string LatestCourseImage(const std::string& keibajoCode, int kyori, int trackCode, TDateTime raceDate,
                              const std::string& appDir) {
    std::string folder = IncludeTrailingPathDelimiter(appDir) + "CourseImage/";
    std::string prefix = keibajoCode + std::to_string(kyori) + std::to_string(trackCode);
    std::string raceText = FormatDateTime("yyyymmdd", raceDate);

    std::vector<fs::path> entries;
    ListFolder(ToPath(folder), entries);
    std::vector<std::string> names;
    for (const fs::path& p : entries) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) continue;
        std::string name = PathToString(p.filename());
        // The name must have room for the prefix and a four-character extension, which also keeps
        // the substr below within range.
        if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string ext = name.substr(name.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        if (ext == ".gif") names.push_back(name);
    }
    // Listed in name order, as the original file system lists them.
    std::sort(names.begin(), names.end());

    std::string best, bestDate;
    for (const std::string& name : names) {
        // The date starts at the ninth character, which holds when course, distance and track take
        // two, four and two digits.
        std::string date = JCopy(name, 9, 8);
        // yyyymmdd texts sort like dates, so text comparison is enough. The strict ">" keeps the
        // first name in sorted order when two images have the same date.
        if (date <= raceText && (best.empty() || date > bestDate)) {
            best = name;
            bestDate = date;
        }
    }
    return best.empty() ? std::string() : folder + best;
}

namespace {

// Before start-up has made the settings, the folder a settings object would use.
std::string ProgramDir() { return gConfig ? gConfig->AppDir : TConfig().AppDir; }

}  // namespace

std::string CourseImagePath(const std::string& pathOrName) { return CourseImagePath(pathOrName, ProgramDir()); }

std::string LatestCourseImage(const std::string& keibajoCode, int kyori, int trackCode, TDateTime raceDate) {
    return LatestCourseImage(keibajoCode, kyori, trackCode, raceDate, ProgramDir());
}

// A path that is not absolute brings up a message box; the later failures only return false. The
// folder itself need not exist.
bool IsDriveReady(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') {
        UiServices().MessageBox(folder + "は無効なドライブです", "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
        return false;
    }
    // The drive is the file system of the nearest folder that exists.
    fs::path p = ToPath(folder);
    std::error_code ec;
    while (!fs::exists(p, ec) && p.has_relative_path()) p = p.parent_path();
    struct statvfs st {};
    if (::statvfs(p.c_str(), &st) != 0) return false;
    // File systems without storage of their own, such as proc, report zero blocks and count as not
    // ready.
    return st.f_blocks > 0;
}

void GridInsertCols(TGridCells& grid, int index, int count) { grid.InsertCols(index, count); }

// Takes the first and last column, whereas GridInsertCols takes a count.
void GridDeleteCols(TGridCells& grid, int first, int last) { grid.DeleteCols(first, last); }
