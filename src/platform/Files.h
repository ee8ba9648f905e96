#pragma once
// File-system access for our CP932 path strings. Every path crosses into the
// OS through ToPath (CP932 -> UTF-8 names), so callers never convert by hand.
// "/" separates folders; a trailing "/" marks a folder in the system's paths.
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

std::filesystem::path ToPath(std::string_view cp932);
std::string PathToString(const std::filesystem::path& p);  // back to CP932

bool FileExists(const std::string& path);       // a regular file
bool DirectoryExists(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);

std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string ExtractFilePath(const std::string& path);   // with the trailing "/"
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);    // with the ".", or ""
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// The program folder (no trailing "/"): the folder named by the environment
// variable QVVALMOR_HOME, else the folder of the running program file.
std::string ProgramFolder();

// Whole-file reads and writes of raw bytes.
bool ReadFileBytes(const std::string& path, std::string& out);
// Writes to a temporary file beside the target, then renames it into place,
// so a crash never leaves half a file. mode >= 0 gives the file exactly that
// mode; otherwise an existing file keeps its mode and a new one gets 0666
// less the umask. Throws EInOutError on failure.
void WriteFileAtomic(const std::string& path, std::string_view bytes, int mode = -1);
// The same for the bytes JoinLinesCrLf would give, without joining them first.
void WriteLinesAtomic(const std::string& path, const std::vector<std::string>& lines);

// Atomic writes of a series (an import) whose wait for the disk is put off
// to one Flush, for the files the series created itself: a power loss before
// the flush can then only cost what the series wrote. Any other file is
// written as WriteFileAtomic writes it, on disk before it replaces its
// earlier content.
class TDeferredFileSync {
public:
    // A file the series is about to create: called while it is missing.
    void Adopt(const std::string& path);
    void WriteLines(const std::string& path, const std::vector<std::string>& lines);
    // Syncs every adopted file and their folders; EInOutError when the system
    // cannot. The files stay adopted.
    void Flush();

private:
    std::unordered_set<std::string> files_;
    std::unordered_set<std::string> folders_;  // in the system's encoding
};
// Writes every byte to the descriptor, retrying short writes; false (errno
// set) when it cannot.
bool WriteAllBytes(int fd, const void* data, size_t size);

// Appends to the end of the file, creating it when missing. Throws
// EInOutError on failure.
void AppendFileBytes(const std::string& path, std::string_view bytes);

// Lines of a text; CR LF, LF and a lone CR all end a line; a final line end
// adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// Each line followed by CR LF, as the system's text files are written.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

// An advisory lock (flock) on a file, held while the object lives: one
// program per folder. The file is created when missing and never removed, so
// a program killed leaves no stale lock behind.
class TFileLock {
public:
    enum class TResult { Held, Busy, Unavailable };
    TFileLock() = default;
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    // Held: this object holds the lock now; Busy: another holds it;
    // Unavailable: the file cannot be opened (the folder is not writable).
    TResult Acquire(const std::string& path);
    void Release();

private:
    int fd_ = -1;
};
