/*
 * Plays a link control from the files of a folder. Open and RTOpen pick files by index.txt or
 * realtime.txt into files_, Status moves a simulated download forward, Read hands out the records
 * one at a time, and Close drops the files. Init has to succeed before an open, and an open must
 * be closed before the next one. Each control method first passes through Enter, which counts the
 * call and can throw a fault set in advance. The free functions at the end load and save the
 * settings, create controls and pack or unpack the compressed record files.
 */
#include "platform/LinkReplay.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Cp932.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/Registry.h"

namespace {

// Sizes calls_, which Enter indexes by operation, so ParentWindow must stay the highest value of
// TLinkOp.
constexpr int OpCount = static_cast<int>(TLinkOp::ParentWindow) + 1;
// A compressed record file claiming more than this is taken as damaged.
constexpr uint32_t MaxReplayFileSize = 512u * 1024u * 1024u;

bool IsSpec(const std::string& s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
           });
}

// Names in the index stay inside the folder.
bool IsPlainName(const std::string& s) {
    // Both kinds of separator are refused, so "sub/a.txt" fails as well as "../a.txt": record
    // files lie directly in the replay folder.
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
           s.find('\\') == std::string::npos;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Blanks and full-width spaces (CP932 81 40) at both ends.
std::string TrimDescription(const std::string& s) {
    size_t b = 0, e = s.size();
    for (;;) {
        if (b < e && s[b] == ' ') ++b;
        else if (b + 1 < e && s[b] == '\x81' && s[b + 1] == '\x40') b += 2;
        else break;
    }
    for (;;) {
        // Looking at a single last byte is enough for the blank, because 20 hex never occurs as
        // the second byte of a CP932 character.
        if (e > b && s[e - 1] == ' ') --e;
        else if (e >= b + 2 && s[e - 2] == '\x81' && s[e - 1] == '\x40') e -= 2;
        else break;
    }
    return s.substr(b, e - b);
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    // One field more than there are commas: "a,,b" gives three with an empty middle one, and an
    // empty line gives one empty field. Callers check the count.
    for (;;) {
        size_t i = line.find(',', start);
        out.push_back(Trim(line.substr(start, i == std::string::npos ? std::string::npos : i - start)));
        if (i == std::string::npos) return out;
        start = i + 1;
    }
}

// Lines of a list file without blanks and comments; false when it is missing.
bool ReadListFile(const std::string& path, std::vector<std::string>& lines) {
    // Cleared before reading, so a missing file leaves no lines. Open, RTOpen and VideoOffered
    // rely on that: they ignore the result and find nothing.
    lines.clear();
    std::string text;
    if (!ReadFileBytes(path, text)) return false;
    for (std::string& l : SplitLines(text)) {
        std::string t = Trim(l);
        if (!t.empty() && t[0] != '#') lines.push_back(t);
    }
    return true;
}

// Where the records of a file lie: one per line, without its line end.
struct TSpan {
    // Offsets rather than pointers, so they stay valid when the string holding the bytes is moved
    // into a TFile.
    size_t Offset, Length;
};
std::vector<TSpan> SplitRecords(std::string_view data) {
    std::vector<TSpan> out;
    size_t start = 0;
    while (start < data.size()) {
        const char* nl = static_cast<const char*>(std::memchr(data.data() + start, '\n', data.size() - start));
        const size_t end = nl ? static_cast<size_t>(nl - data.data()) : data.size();
        // Example: "AB\r\n\r\nCD" gives the spans {0,2} and {6,2}. The CR is left out, the blank
        // line is dropped because its stop equals its start, and the last record needs no line
        // end.
        const size_t stop = end > start && data[end - 1] == '\r' ? end - 1 : end;
        if (stop > start) out.push_back({start, stop - start});
        start = end + 1;
    }
    return out;
}

bool IsCompressedName(const std::string& name) {
    // Longer than two characters, so that cutting off the ".z" leaves a name. The test is
    // case-sensitive.
    return name.size() > 2 && name.compare(name.size() - 2, 2, ".z") == 0;
}

// Size of the data a record file holds, without reading all of it.
int64_t DataSize(const std::string& path) {
    // A file that is missing or too short counts as 0 here instead of failing the open; the error
    // comes later, when Read loads the file.
    std::error_code ec;
    if (!IsCompressedName(path)) {
        auto n = std::filesystem::file_size(ToPath(path), ec);
        return ec ? 0 : static_cast<int64_t>(n);
    }
    FILE* f = std::fopen(ToPath(path).c_str(), "rb");
    if (!f) return 0;
    unsigned char h[4] = {};
    size_t n = std::fread(h, 1, 4, f);
    std::fclose(f);
    if (n != 4) return 0;
    // The uncompressed length that qCompress puts in front, high byte first: 00 00 04 D2 is 1234.
    // Widening to 64 bits before shifting keeps a high first byte from turning the size negative.
    // The value is not checked here against the data.
    return (int64_t(h[0]) << 24) | (int64_t(h[1]) << 16) | (int64_t(h[2]) << 8) | int64_t(h[3]);
}

// Sizes are added up in 64 bits but reported as int, so larger ones stop at INT_MAX instead of
// wrapping. There is no lower bound; callers pass sizes, which are not negative.
int ClampInt(int64_t v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// set tells a variable that is empty from one that is absent; LoadLinkReplaySettings treats the
// two differently.
std::string EnvText(const char* name, bool& set) {
    const char* v = std::getenv(name);
    set = v != nullptr;
    return v ? Utf8ToCp932(v) : std::string();
}

std::string HomeBased(const char* xdgVar, const char* fallback) {
    bool set = false;
    std::string base = EnvText(xdgVar, set);
    // An empty XDG variable counts like an absent one. With HOME=/home/u and ".local/share" the
    // result is "/home/u/.local/share/QVVALMOR/"; without HOME as well it is empty, and the caller
    // must handle that.
    if (base.empty()) {
        std::string home = EnvText("HOME", set);
        if (home.empty()) return {};
        base = IncludeTrailingPathDelimiter(home) + fallback;
    }
    return IncludeTrailingPathDelimiter(base) + "QVVALMOR/";
}

const char* KindPrefix(TLinkKind kind) { return kind == TLinkKind::JV ? "JV" : "NV"; }

TLinkReplayFaults& GlobalFaults(TLinkKind kind) {
    // One set per kind, kept for the life of the process. CreateLinkReplay copies it, so a change
    // reaches controls created afterwards, not those already running.
    static TLinkReplayFaults faults[2];
    return faults[kind == TLinkKind::JV ? 0 : 1];
}

TLinkSettingsDialog& GlobalDialog() {
    static TLinkSettingsDialog dialog;
    return dialog;
}

// Only a is lowered, and only its ASCII letters, so b has to be given in lower case.
bool ToLowerEquals(const std::string& a, const char* b) {
    std::string l = a;
    std::transform(l.begin(), l.end(), l.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    return l == b;
}

}  // namespace

// A file of the current open. Open fills in name, path and size and leaves the loading to the
// first Read that reaches the file; RTOpen stores the bytes and the matching records at once and
// sets Loaded.
struct TLinkReplay::TFile {
    std::string Name;       // as the reader is told it
    std::string Path;       // on disk; empty for realtime files already filtered
    std::string Timestamp;
    // For Open the size of the plain file or the length a compressed one claims; for RTOpen the
    // matching records, each with its CR LF.
    int64_t Size = 0;
    bool Loaded = false;
    // The file's bytes and its records in them; each is read with a CR LF.
    std::string Data;
    std::vector<TSpan> Records;
};

TLinkReplay::TLinkReplay(TLinkKind kind, TLinkReplaySettings settings, std::string settingsFile)
    : kind_(kind), settings_(std::move(settings)), settingsFile_(std::move(settingsFile)), calls_(OpCount, 0) {}

// Defined here because destroying files_ needs the complete TFile.
TLinkReplay::~TLinkReplay() = default;

void TLinkReplay::Enter(TLinkOp op) {
    // Calls that go on to fail count too, and neither Open nor Close resets the counts. ThrowAt
    // counts from 1: with 3 the third call of ThrowOp throws, and the fourth runs normally again.
    int n = ++calls_[static_cast<int>(op)];
    if (op == faults_.ThrowOp && n == faults_.ThrowAt) throw ELinkError(faults_.ThrowMessage);
}

std::string TLinkReplay::Folder() const { return IncludeTrailingPathDelimiter(settings_.Folder); }

int TLinkReplay::Init(const std::string& softwareId) {
    Enter(TLinkOp::Init);
    // 64 bytes are still accepted, 65 are not. A refused call leaves an earlier successful Init in
    // force.
    if (softwareId.empty()) return LinkResult::SidMissing;
    if (softwareId.size() > 64) return LinkResult::SidTooLong;
    initialised_ = true;
    return LinkResult::Ok;
}

int TLinkReplay::Open(const std::string& dataSpec, const std::string& fromTime, int option, int& readCount,
                      int& downloadCount, std::string& lastFileTimestamp) {
    Enter(TLinkOp::Open);
    if (!initialised_) return LinkResult::NotInitialised;
    if (open_) return LinkResult::NotClosed;
    std::vector<std::string> wanted;
    if (dataSpec.empty() || dataSpec.size() % 4 != 0) return LinkResult::BadDataSpec;
    // The spec is a row of four-character names without separators: "ABCDEFGH" asks for ABCD and
    // EFGH.
    for (size_t i = 0; i < dataSpec.size(); i += 4) {
        wanted.push_back(dataSpec.substr(i, 4));
        if (!IsSpec(wanted.back())) return LinkResult::BadDataSpec;
    }
    if (fromTime.size() != 14 || !AllDigits(fromTime)) return LinkResult::BadFromTime;
    if (option < 1 || option > 4) return LinkResult::BadOption;
    // Comes after the argument checks, so bad arguments keep their own codes even with a fault
    // set. A fault code of 0 lets the open go on.
    if (faults_.OpenCode && *faults_.OpenCode != 0) return *faults_.OpenCode;

    std::vector<std::string> lines;
    std::vector<TFile> chosen;
    ReadListFile(Folder() + "index.txt", lines);
    const char optionDigit = static_cast<char>('0' + option);
    for (const std::string& line : lines) {
        std::vector<std::string> f = SplitFields(line);
        // A line holds spec, 14-digit time, option digits and file name. The check stands before
        // the filter, so one malformed line fails the open even if its spec was not asked for.
        if (f.size() != 4 || !IsSpec(f[0]) || f[1].size() != 14 || !AllDigits(f[1]) || !AllDigits(f[2]) ||
            !IsPlainName(f[3]))
            return LinkResult::InternalError;
        if (std::find(wanted.begin(), wanted.end(), f[0]) == wanted.end()) continue;
        // Times of 14 digits sort as text in time order. Equal times are left out, so passing the
        // last file's timestamp back as fromTime does not deliver that file again. An option field
        // of "14" offers the file for options 1 and 4.
        if (f[1] <= fromTime || f[2].find(optionDigit) == std::string::npos) continue;
        TFile file;
        file.Path = Folder() + f[3];
        file.Name = IsCompressedName(f[3]) ? f[3].substr(0, f[3].size() - 2) : f[3];
        file.Timestamp = f[1];
        file.Size = DataSize(file.Path);
        chosen.push_back(std::move(file));
    }
    if (chosen.empty()) return LinkResult::NoData;
    // Stable, so files with the same time keep their order in the index. The sort also puts the
    // newest file last, where lastFileTimestamp is taken from.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const TFile& a, const TFile& b) { return a.Timestamp < b.Timestamp; });

    // The control's state and the output parameters change only from here on, so a failed open
    // leaves them as they were.
    files_ = std::move(chosen);
    int64_t total = 0;
    for (const TFile& f : files_) total += f.Size;
    totalSize_ = ClampInt(total);
    readCount = static_cast<int>(files_.size());
    downloadCount = faults_.Cached ? 0 : static_cast<int>(files_.size());
    lastFileTimestamp = files_.back().Timestamp;
    open_ = true;
    realtime_ = false;
    cancelled_ = false;
    fileIndex_ = recordIndex_ = 0;
    // Unless the files count as cached, none is readable yet: the caller has to call Status until
    // the count is high enough.
    downloaded_ = faults_.Cached ? static_cast<int>(files_.size()) : 0;
    readsThisOpen_ = 0;
    currentFileSize_ = 0;
    return LinkResult::Ok;
}

int TLinkReplay::RTOpen(const std::string& dataSpec, const std::string& key) {
    Enter(TLinkOp::RTOpen);
    // Kept before any check, so a rejected key is remembered too.
    lastKey_ = key;
    if (!initialised_) return LinkResult::NotInitialised;
    if (open_) return LinkResult::NotClosed;
    if (!IsSpec(dataSpec)) return LinkResult::BadDataSpec;
    // 8 digits select a day, 10 a day and course, 12 a single race.
    if ((key.size() != 8 && key.size() != 10 && key.size() != 12) || !AllDigits(key)) return LinkResult::BadKey;
    if (faults_.OpenCode && *faults_.OpenCode != 0) return *faults_.OpenCode;

    std::vector<std::string> lines;
    std::vector<TFile> chosen;
    ReadListFile(Folder() + "realtime.txt", lines);
    for (const std::string& line : lines) {
        std::vector<std::string> f = SplitFields(line);
        if (f.size() != 2 || !IsSpec(f[0]) || !IsPlainName(f[1])) return LinkResult::InternalError;
        if (f[0] != dataSpec) continue;
        std::string data;
        // Loaded during the open because the records must be filtered by key; a missing or damaged
        // file therefore fails RTOpen and not a later Read.
        if (int r = ReadLinkReplayFile(Folder() + f[1], data)) return r;
        TFile file;
        file.Name = IsCompressedName(f[1]) ? f[1].substr(0, f[1].size() - 2) : f[1];
        file.Loaded = true;
        for (const TSpan& rec : SplitRecords(data)) {
            // The race key of a record: date 12-19, course 20-21, race 26-27.
            const std::string_view r(data.data() + rec.Offset, rec.Length);
            // Bytes 22 to 25 are left out of the key. The length test keeps substr(25, 2) from
            // throwing; a shorter record gets an empty key, which matches nothing.
            const std::string raceKey =
                r.size() >= 25 ? std::string(r.substr(11, 10)).append(r.substr(25, 2)) : std::string();
            // Compares just the leading digits the caller gave: "2024060205" takes all races of
            // that day on course 05.
            if (raceKey.compare(0, key.size(), key) != 0) continue;
            // The two extra bytes are the CR LF that Read appends.
            file.Size += static_cast<int64_t>(rec.Length + 2);
            file.Records.push_back(rec);
        }
        // Moved only after the loop, which still looks into data through r.
        file.Data = std::move(data);
        // Files without a matching record are dropped, so a key that matches nowhere ends in
        // NoData.
        if (!file.Records.empty()) chosen.push_back(std::move(file));
    }
    if (chosen.empty()) return LinkResult::NoData;

    files_ = std::move(chosen);
    int64_t total = 0;
    for (const TFile& f : files_) total += f.Size;
    totalSize_ = ClampInt(total);
    open_ = true;
    realtime_ = true;
    cancelled_ = false;
    fileIndex_ = recordIndex_ = 0;
    // Realtime data is complete at once, so Read does not answer Downloading and Status stays at
    // 0.
    downloaded_ = static_cast<int>(files_.size());
    readsThisOpen_ = 0;
    currentFileSize_ = 0;
    return LinkResult::Ok;
}

int TLinkReplay::Status() {
    Enter(TLinkOp::Status);
    if (!open_) return LinkResult::NotOpened;
    if (faults_.StatusCode) return *faults_.StatusCode;
    // The download advances by one file per call, not with time: three uncached files give 1, 2, 3
    // and then 3 again. A fault code returns before this step, so the count stands still while it
    // is set.
    if (!realtime_ && !cancelled_ && downloaded_ < static_cast<int>(files_.size())) ++downloaded_;
    return realtime_ ? 0 : downloaded_;
}

void TLinkReplay::Cancel() {
    Enter(TLinkOp::Cancel);
    // Only stops the count in Status. Files already counted stay readable; for the others Read
    // keeps answering Downloading.
    if (open_) cancelled_ = true;
}

int TLinkReplay::LoadFile(TFile& f) {
    // Takes over the string of the file finished before, so that its memory can be used again. If
    // reading fails, Loaded stays false and the next Read tries the same file again.
    f.Data = std::move(spare_);
    if (int r = ReadLinkReplayFile(f.Path, f.Data)) return r;
    f.Records = SplitRecords(f.Data);
    f.Loaded = true;
    return LinkResult::Ok;
}

int TLinkReplay::Read(std::string& buffer, int& size, std::string& fileName) {
    Enter(TLinkOp::Read);
    // A positive result is the length of a record, NoData the end of one file, 0 the end of all.
    // Two files with one record each give length, NoData, length, NoData, 0.
    if (!open_) return LinkResult::NotOpened;
    ++readsThisOpen_;
    // An error names the file being read, not the one before it.
    if (fileIndex_ < files_.size()) fileName = files_[fileIndex_].Name;
    // Counts the Read calls since the open from 1, including those that gave no record. The
    // position does not move, so the next call goes on where this one would have.
    if (faults_.ReadCode && readsThisOpen_ == faults_.ReadCodeAt) return *faults_.ReadCode;
    if (fileIndex_ >= files_.size()) return 0;
    // The file at index i needs a count of at least i + 1.
    if (static_cast<int>(fileIndex_) >= downloaded_) return LinkResult::Downloading;
    TFile& f = files_[fileIndex_];
    if (!f.Loaded)
        if (int r = LoadFile(f)) return r;
    fileName = f.Name;
    if (recordIndex_ < f.Records.size()) {
        const TSpan& rec = f.Records[recordIndex_++];
        buffer.reserve(rec.Length + 2);  // a buffer used again keeps its room
        buffer.assign(f.Data, rec.Offset, rec.Length);
        buffer += "\r\n";
        return ClampInt(static_cast<int64_t>(buffer.size()));
    }
    // End of this file: its size becomes the finished size, its records go.
    currentFileSize_ = ClampInt(f.Size);
    f.Records = {};
    // Handed on to the next LoadFile. The index moves past this file and does not come back to it
    // within this open, so its bytes are no longer needed.
    spare_ = std::move(f.Data);
    ++fileIndex_;
    recordIndex_ = 0;
    return LinkResult::NoData;
}

void TLinkReplay::Skip() {
    Enter(TLinkOp::Skip);
    if (!open_ || fileIndex_ >= files_.size()) return;
    // The same bookkeeping as at a file's end in Read, but without the NoData answer: the next
    // Read starts directly with the following file. The file need not be loaded or downloaded.
    currentFileSize_ = ClampInt(files_[fileIndex_].Size);
    files_[fileIndex_].Records = {};
    spare_ = std::move(files_[fileIndex_].Data);
    ++fileIndex_;
    recordIndex_ = 0;
}

int TLinkReplay::Close() {
    Enter(TLinkOp::Close);
    // Succeeds without an open as well. The initialisation, the call counts and the last finished
    // size survive, so another Open may follow without Init.
    open_ = false;
    realtime_ = false;
    files_.clear();
    fileIndex_ = recordIndex_ = 0;
    return LinkResult::Ok;
}

int TLinkReplay::MoviePlay(const std::string& key) {
    Enter(TLinkOp::MoviePlay);
    if (kind_ != TLinkKind::JV) throw ELinkError("NV-Link has no race videos");
    lastKey_ = key;
    // The 12-digit race key followed by 01 or 02; the ending is checked but plays no part in the
    // lookup.
    if (key.size() != 14 || !AllDigits(key) || (key.substr(12) != "01" && key.substr(12) != "02"))
        return LinkResult::BadKey;
    return VideoOffered(key.substr(0, 12)) ? LinkResult::Ok : LinkResult::NoData;
}

int TLinkReplay::MovieCheck(const std::string& key) {
    Enter(TLinkOp::MovieCheck);
    if (kind_ != TLinkKind::JV) throw ELinkError("NV-Link has no race videos");
    lastKey_ = key;
    if (key.size() != 12 || !AllDigits(key)) return LinkResult::BadKey;
    // Answers 1 or 0 where MoviePlay gives Ok or NoData for the same lookup.
    return VideoOffered(key) ? 1 : 0;
}

bool TLinkReplay::VideoOffered(const std::string& raceKey) const {
    std::vector<std::string> lines;
    // Read anew on each call, so changes to the list count at once; a missing list offers no
    // videos.
    ReadListFile(Folder() + "video.txt", lines);
    return std::find(lines.begin(), lines.end(), raceKey) != lines.end();
}

int TLinkReplay::SilksFile(const std::string& description, const std::string& filePath) {
    Enter(TLinkOp::SilksFile);
    static const char* hex = "0123456789ABCDEF";
    std::string name = "f";
    // The picture is named after the bytes of the trimmed description in hex: "AB " looks for
    // "f4142.bmp". The loop variable must be unsigned, or bytes from 80 hex up could give a
    // negative index into hex.
    for (unsigned char c : TrimDescription(description)) {
        name += hex[c >> 4];
        name += hex[c & 15];
    }
    std::string data;
    if (!ReadFileBytes(Folder() + "silks/" + name + ".bmp", data)) return LinkResult::NoData;
    try {
        WriteFileAtomic(filePath, data);
    } catch (const EInOutError&) {
        return LinkResult::InternalError;
    }
    return LinkResult::Ok;
}

int TLinkReplay::FindCoursePicture(const std::string& key, std::string& path) const {
    if (key.size() != 16 || !AllDigits(key)) return LinkResult::BadKey;
    for (const char* ext : {".gif", ".png", ".bmp", ".jpg"}) {
        // Only the last 8 of the 16 digits name the picture: "2024060205201600" looks for
        // "05201600". The first extension found wins, and path stays untouched when none is.
        std::string p = Folder() + "course/" + key.substr(8) + ext;
        if (FileExists(p)) {
            path = p;
            return LinkResult::Ok;
        }
    }
    return LinkResult::NoData;
}

int TLinkReplay::CourseFile(const std::string& key, std::string& filePath, std::string& explanation) {
    Enter(TLinkOp::CourseFile);
    lastKey_ = key;
    std::string path;
    if (int r = FindCoursePicture(key, path)) return r;
    std::string text;
    // Emptied first because the text file is optional; a picture without one still succeeds.
    explanation.clear();
    if (ReadFileBytes(Folder() + "course/" + key.substr(8) + ".txt", text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        explanation = text;
    }
    // The picture's own path in the replay folder, not a copy; CourseFileSave is the call that
    // writes one elsewhere.
    filePath = path;
    return LinkResult::Ok;
}

int TLinkReplay::CourseFileSave(const std::string& key, const std::string& filePath) {
    Enter(TLinkOp::CourseFileSave);
    lastKey_ = key;
    std::string path, data;
    if (int r = FindCoursePicture(key, path)) return r;
    if (!ReadFileBytes(path, data)) return LinkResult::FileNotFound;
    try {
        WriteFileAtomic(filePath, data);
    } catch (const EInOutError&) {
        return LinkResult::InternalError;
    }
    return LinkResult::Ok;
}

int TLinkReplay::ShowSettingsDialog() {
    Enter(TLinkOp::SettingsDialog);
    // A copy, so that setting another dialog while this one runs does not destroy the function
    // being executed.
    TLinkSettingsDialog dialog = GlobalDialog();
    if (!dialog) return LinkResult::ParamError;
    TLinkReplaySettings edited = settings_;
    // A declined dialog is no error: the edited copy is dropped and the settings stay.
    if (!dialog(kind_, edited)) return LinkResult::Ok;
    if (!settingsFile_.empty()) {
        try {
            SaveLinkReplaySettings(settingsFile_, edited);
        } catch (const EInOutError&) {
            return LinkResult::ParamError;
        }
    }
    // Adopted only after saving worked, so memory and file do not drift apart on a write error. A
    // new folder counts for later opens; files already chosen keep their paths.
    settings_ = edited;
    return LinkResult::Ok;
}

std::string TLinkReplay::SavePath() {
    Enter(TLinkOp::SavePath);
    return settings_.SavePath;
}

std::string TLinkReplay::Version() {
    Enter(TLinkOp::Version);
    return settings_.Version;
}

int TLinkReplay::TotalReadFileSize() {
    Enter(TLinkOp::TotalReadFileSize);
    return open_ ? totalSize_ : 0;
}

int TLinkReplay::CurrentReadFileSize() {
    Enter(TLinkOp::CurrentReadFileSize);
    // The size of the file last finished or skipped, 0 after an open until then. Unlike the total,
    // it remains after Close.
    return currentFileSize_;
}

void TLinkReplay::SetParentWindow(std::intptr_t handle) {
    Enter(TLinkOp::ParentWindow);
    // NV takes it too: its betting login opens windows that must belong to the program.
    parentWindow_ = handle;
}

std::string LinkReplaySettingsFile(TLinkKind kind) {
    // The one per-user folder of the program, as the account store uses it.
    const std::string dir = UserStoreFolder();
    // Empty when there is no user folder; loading and the settings dialog then do without the
    // file.
    return dir.empty() ? std::string() : dir + "/" + KindPrefix(kind) + "LinkReplay.ini";
}

TLinkReplaySettings DefaultLinkReplaySettings(TLinkKind kind) {
    TLinkReplaySettings s;
    std::string data = HomeBased("XDG_DATA_HOME", ".local/share");
    if (!data.empty()) s.SavePath = data + KindPrefix(kind) + "LinkReplay";
    s.Version = kind == TLinkKind::JV ? "0490" : "0330";
    return s;
}

bool LoadLinkReplaySettings(TLinkKind kind, TLinkReplaySettings& settings) {
    // Three layers: defaults, then the ini file, then the environment variable for the folder. The
    // result says whether the control counts as installed, which takes a file or variable and a
    // folder that is not empty.
    settings = DefaultLinkReplaySettings(kind);
    bool installed = false;
    std::string text;
    std::string file = LinkReplaySettingsFile(kind);
    if (!file.empty() && ReadFileBytes(file, text)) {
        installed = true;
        bool inReplay = false;
        for (const std::string& raw : SplitLines(text)) {
            std::string line = Trim(raw);
            if (!line.empty() && line[0] == '[') {
                inReplay = ToLowerEquals(line, "[replay]");
                continue;
            }
            // The first '=' separates, so a folder name may contain more of them. Lines outside
            // [Replay] are ignored.
            size_t eq = line.find('=');
            if (!inReplay || eq == std::string::npos) continue;
            std::string name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
            // An empty folder or save path replaces the default, but an empty version does not.
            if (ToLowerEquals(name, "folder")) settings.Folder = value;
            else if (ToLowerEquals(name, "savepath")) settings.SavePath = value;
            else if (ToLowerEquals(name, "version") && !value.empty()) settings.Version = value;
        }
    }
    bool set = false;
    std::string env = EnvText(kind == TLinkKind::JV ? "QVVALMOR_JV_REPLAY" : "QVVALMOR_NV_REPLAY", set);
    if (set) {
        // A variable that is set but empty turns the control off even when an ini file exists. One
        // with a value replaces the folder and makes the file unnecessary, while save path and
        // version still come from the file if there is one.
        if (env.empty()) return false;
        settings.Folder = env;
        installed = true;
    }
    return installed && !settings.Folder.empty();
}

void SaveLinkReplaySettings(const std::string& file, const TLinkReplaySettings& settings) {
    // The folder may not exist on the first save. Write errors go to the caller, and
    // ShowSettingsDialog turns EInOutError into a result code.
    ForceDirectories(ExtractFilePath(file));
    WriteFileAtomic(file, "[Replay]\r\nFolder=" + settings.Folder + "\r\nSavePath=" + settings.SavePath +
                              "\r\nVersion=" + settings.Version + "\r\n");
}

std::unique_ptr<TLinkControl> CreateLinkReplay(TLinkKind kind) {
    const TLinkReplayFaults& faults = GlobalFaults(kind);
    const std::string name = kind == TLinkKind::JV ? "JV-Link" : "NV-Link";
    if (faults.FailCreation) throw ELinkUnavailable(name + " cannot be created");
    TLinkReplaySettings settings;
    if (!LoadLinkReplaySettings(kind, settings)) throw ELinkUnavailable(name + " is not installed");
    auto control = std::make_unique<TLinkReplay>(kind, settings, LinkReplaySettingsFile(kind));
    // The control gets its own copy, with its call counts starting at zero.
    control->Faults() = faults;
    return control;
}

void SetLinkReplayFaults(TLinkKind kind, const TLinkReplayFaults& faults) { GlobalFaults(kind) = faults; }

void SetLinkSettingsDialog(TLinkSettingsDialog dialog) { GlobalDialog() = std::move(dialog); }

int ReadLinkReplayFile(const std::string& path, std::string& data) {
    if (!IsCompressedName(path)) return ReadFileBytes(path, data) ? LinkResult::Ok : LinkResult::FileNotFound;
    // Emptied first, so a compressed file that fails leaves no bytes of an earlier one behind.
    data.clear();
    std::string raw;
    if (!ReadFileBytes(path, raw)) return LinkResult::FileNotFound;
    if (raw.size() < 4) return LinkResult::FileCorrupt;
    const auto* h = reinterpret_cast<const unsigned char*>(raw.data());
    uint32_t claimed = (uint32_t(h[0]) << 24) | (uint32_t(h[1]) << 16) | (uint32_t(h[2]) << 8) | uint32_t(h[3]);
    // Checked before unpacking, because qUncompress uses the claimed length to size its buffer.
    if (claimed > MaxReplayFileSize) return LinkResult::FileCorrupt;
    // Empty data is stored as the four length bytes alone, as CompressLinkReplayData writes it;
    // anything after a zero length is damage.
    if (claimed == 0) return raw.size() == 4 ? LinkResult::Ok : LinkResult::FileCorrupt;
    QByteArray out = qUncompress(reinterpret_cast<const uchar*>(raw.data()), static_cast<qsizetype>(raw.size()));
    // qUncompress returns an empty array on failure. The claimed length is not 0 here, so this
    // comparison catches that as well as a wrong length.
    if (static_cast<uint64_t>(out.size()) != claimed) return LinkResult::FileCorrupt;
    data.assign(out.constData(), static_cast<size_t>(out.size()));
    return LinkResult::Ok;
}

std::string CompressLinkReplayData(const std::string& data) {
    // Written by hand to match the zero-length case of ReadLinkReplayFile. Otherwise qCompress
    // puts the length in front itself, where DataSize also reads it.
    if (data.empty()) return std::string(4, '\0');
    QByteArray out = qCompress(reinterpret_cast<const uchar*>(data.data()), static_cast<qsizetype>(data.size()), 9);
    return std::string(out.constData(), static_cast<size_t>(out.size()));
}
