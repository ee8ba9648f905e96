/*
 * Gives the program its file access: path handling on CP932 strings, whole-file reads, replacing
 * and appending writes, line splitting and a lock file. Replacing writes share one template, which
 * fills a temporary file through a callback and renames it over the target. TDeferredFileSync uses
 * the same template but skips the wait for the disk on files it has adopted, so Adopt must come
 * before their first write and Flush after the last. Queries report trouble by their return value,
 * while the writers throw EInOutError.
 */
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/Cp932.h"
#include "platform/Exceptions.h"

namespace fs = std::filesystem;

fs::path ToPath(std::string_view cp932) { return fs::path(Cp932ToUtf8(cp932)); }

std::string PathToString(const fs::path& p) { return Utf8ToCp932(p.string()); }

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code form makes a failed lookup count as false instead of throwing.
    return !path.empty() && fs::is_regular_file(ToPath(path), ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(ToPath(path), ec);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(ToPath(ExcludeTrailingPathDelimiter(path)), ec);
    // The answer comes from looking again, not from create_directories, so a folder that was there
    // already counts as success.
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
    std::error_code ec;
    // The FileExists check keeps folders out, since fs::remove would also delete an empty one.
    return FileExists(path) && fs::remove(ToPath(path), ec);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string ExtractFilePath(const std::string& path) {
    // A byte search is enough: the second byte of a CP932 character is 0x40 or higher, so it can
    // be neither "/" nor ".".
    size_t i = path.rfind('/');
    return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string ExtractFileName(const std::string& path) {
    size_t i = path.rfind('/');
    return i == std::string::npos ? path : path.substr(i + 1);
}

std::string ExtractFileExt(const std::string& path) {
    // Looks in the name alone, so a dot in a folder name is no extension; "a.tar.gz" gives ".gz".
    std::string name = ExtractFileName(path);
    size_t i = name.rfind('.');
    return i == std::string::npos ? std::string() : name.substr(i);
}

// The new extension brings its own dot: "a/b.txt" with ".csv" gives "a/b.csv". A name without a
// dot gets ext appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    std::string name = ExtractFileName(path);
    size_t i = name.rfind('.');
    std::string dir = path.substr(0, path.size() - name.size());
    return dir + (i == std::string::npos ? name : name.substr(0, i)) + ext;
}

// The caller may pass the same string again to reuse its memory. On failure it comes back empty.
bool ReadFileBytes(const std::string& path, std::string& out) {
    const int fd = ::open(ToPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.clear();
        return false;
    }
    // Room for the size the file has now, made once; a file that grows
    // meanwhile is read to its end all the same. The bytes the string holds
    // are read over, so only room beyond them is filled first.
    struct stat st {};
    const size_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    // The extra byte lets the read that finds the end run without growing the buffer: a 100-byte
    // file fills 100 of 101, and the next read returns 0. Files that report no size start with
    // 4096.
    out.resize(std::max(out.size(), size > 0 ? size + 1 : 4096));
    size_t done = 0;
    bool ok = true;
    for (;;) {
        // A read into no room would also return 0 and look like the end of the file, so the buffer
        // must grow first. It is never empty, so doubling always adds room.
        if (done == out.size()) out.resize(2 * done);
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(ok ? done : 0);
    return ok;
}

bool WriteAllBytes(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t w = ::write(fd, p + done, size - done);
        // A signal that arrived before anything was written is no failure; the same bytes are
        // tried again.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

namespace {

// Each line and its CR LF handed to the system a batch at a time.
bool WriteLinesCrLf(int fd, const std::vector<std::string>& lines) {
    static const char kCrLf[] = "\r\n";
    constexpr size_t kPairs = 512;  // within the system's IOV_MAX of 1024
    iovec iov[2 * kPairs];
    for (size_t first = 0; first < lines.size(); first += kPairs) {
        const size_t n = std::min(kPairs, lines.size() - first);
        size_t left = 0;
        for (size_t i = 0; i < n; ++i) {
            // iov_base is not const, but writev only reads from it.
            iov[2 * i] = {const_cast<char*>(lines[first + i].data()), lines[first + i].size()};
            iov[2 * i + 1] = {const_cast<char*>(kCrLf), 2};
            left += lines[first + i].size() + 2;
        }
        iovec* at = iov;
        int count = static_cast<int>(2 * n);
        while (left > 0) {
            ssize_t w = ::writev(fd, at, count);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            left -= static_cast<size_t>(w);
            // A short write: on from the first byte not written.
            for (size_t done = static_cast<size_t>(w); done > 0 && count > 0;) {
                // For the line "abc" with 4 bytes written, the 3 of the text are used up and the
                // entry is passed; the 1 left over moves the CR LF entry on to its LF. Entries of
                // empty lines are passed the same way.
                if (done < at->iov_len) {
                    at->iov_base = static_cast<char*>(at->iov_base) + done;
                    at->iov_len -= done;
                    done = 0;
                } else {
                    done -= at->iov_len;
                    ++at;
                    --count;
                }
            }
        }
    }
    return true;
}

// The callback gets the open descriptor and must return false with errno set when it fails. Until
// the rename the target keeps its old content, and each failure after the temporary file is
// created removes that file before throwing.
template <class TWrite>
void WriteFileAtomic(const std::string& path, int mode, bool waitForDisk, const TWrite& write) {
    fs::path target = ToPath(path);
    // Made in the target's own folder because rename cannot move a file across file systems.
    // mkstemp writes the final name over the X's in tmp.
    std::string tmp = target.string() + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());  // created 0600
    if (fd < 0) throw EInOutError("Cannot create file " + path + ": " + std::strerror(errno));
    // Takes the error number as an argument, read before close and unlink can change errno. It
    // throws, so nothing after a call to it runs.
    auto fail = [&](int e) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw EInOutError("Cannot write file " + path + ": " + std::strerror(e));
    };
    if (mode >= 0) {
        if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) fail(errno);
    } else {
        // Keep the permissions an existing file had; new files get the usual 0644 less umask.
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0) {
            ::fchmod(fd, st.st_mode & 07777);
        } else {
            // The umask can be read only by setting it, so it is put back at once.
            mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
        }
    }
    if (!write(fd)) fail(errno);
    if (waitForDisk) {
        // On disk before it replaces the old file, so a power cut leaves one of the two whole.
        if (::fsync(fd) != 0) fail(errno);
    } else {
        // Under way now, so that the flush later finds it written.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    // Does not use fail, which would close the descriptor a second time. If close reports an error
    // the rename is not tried and the target stays as it was.
    if (::close(fd) != 0 || std::rename(tmp.c_str(), target.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw EInOutError("Cannot write file " + path + ": " + std::strerror(e));
    }
}

void SyncPath(const fs::path& path) {
    // Opening read-only works for folders as well as files. An empty path is the parent of a bare
    // file name, hence the current folder.
    int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC);
    int rc = fd < 0 ? -1 : ::fsync(fd);
    // Saved before close, which may overwrite it.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (rc != 0) throw EInOutError("Cannot sync " + PathToString(path) + ": " + std::strerror(err));
}

}  // namespace

void WriteFileAtomic(const std::string& path, std::string_view bytes, int mode) {
    WriteFileAtomic(path, mode, true, [&](int fd) { return WriteAllBytes(fd, bytes.data(), bytes.size()); });
}

void WriteLinesAtomic(const std::string& path, const std::vector<std::string>& lines) {
    WriteFileAtomic(path, -1, true, [&](int fd) { return WriteLinesCrLf(fd, lines); });
}

void TDeferredFileSync::Adopt(const std::string& path) {
    // A repeated call changes nothing. The folders noted the first time matter, since by now they
    // may exist and the walk would stop too early.
    if (!files_.insert(path).second) return;
    // The folders that will name it: those still to be made, and the one that
    // will hold the first of them.
    std::error_code ec;
    for (fs::path dir = ToPath(path).parent_path();; dir = dir.parent_path()) {
        folders_.insert(dir.string());
        // For /a/b/c/f with only /a present, this notes /a/b/c, /a/b and /a, then stops. The
        // second test ends the walk at the root or at the empty path of a relative name.
        if (fs::exists(dir, ec) || !dir.has_relative_path()) break;
    }
}

void TDeferredFileSync::WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    // Adoption goes by the exact path text; the same file under another spelling is written with
    // the wait for the disk.
    WriteFileAtomic(path, -1, !files_.contains(path), [&](int fd) { return WriteLinesCrLf(fd, lines); });
}

void TDeferredFileSync::Flush() {
    // Contents go first, then the folders that name them. An adopted file must exist by now,
    // because SyncPath throws when it cannot open it; the first failure ends the flush.
    for (const std::string& file : files_) SyncPath(ToPath(file));
    for (const std::string& dir : folders_) SyncPath(dir);
}

// Adds to the file in place, with no temporary copy, so a failure midway leaves the bytes already
// written.
void AppendFileBytes(const std::string& path, std::string_view bytes) {
    int fd = ::open(ToPath(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) throw EInOutError("Cannot open file " + path + ": " + std::strerror(errno));
    if (!WriteAllBytes(fd, bytes.data(), bytes.size())) {
        int e = errno;
        ::close(fd);
        throw EInOutError("Cannot write file " + path + ": " + std::strerror(e));
    }
    if (::close(fd) != 0) throw EInOutError("Cannot write file " + path + ": " + std::strerror(errno));
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // Steps over the LF of a CR LF so the pair ends one line: "a\r\nb" gives "a" and "b",
            // while "a\n\nb" has an empty line between them.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Only a last line without a line end is still waiting here; an empty text gives no lines.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    // Adds up the final size first so the string is allocated once.
    size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

std::string ProgramFolder() {
    // A variable set to an empty text counts as not set.
    if (const char* home = std::getenv("QVVALMOR_HOME"); home && *home)
        return ExcludeTrailingPathDelimiter(Utf8ToCp932(home));
    std::error_code ec;
    // On Linux this link names the running program file, whatever the current folder is.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ExcludeTrailingPathDelimiter(PathToString(exe.parent_path()));
}

TFileLock::~TFileLock() { Release(); }

TFileLock::TResult TFileLock::Acquire(const std::string& path) {
    // An earlier lock is given up first, even if the new one then cannot be had.
    Release();
    // O_CLOEXEC keeps the descriptor out of programs started from this one, which would otherwise
    // go on holding the lock after Release.
    int fd = ::open(ToPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return TResult::Unavailable;
    // Does not wait for another holder. The lock belongs to this opening of the file, so a second
    // TFileLock on the same path in this program is Busy too.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Read before close, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? TResult::Busy : TResult::Unavailable;
    }
    fd_ = fd;
    return TResult::Held;
}

void TFileLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the last descriptor drops the lock
    // Makes a second Release, such as the destructor's, do nothing instead of closing a number
    // that may since belong to another file.
    fd_ = -1;
}
