/*
 * Keeps string values under named keys in one text file and gives access to one open key at a
 * time. Opening a key parses the whole file and copies that key's values into the object; reads
 * are answered from this copy. A write or delete loads the file afresh, changes the one value,
 * formats the whole store, replaces the file and refreshes the copy. Parser and formatter must
 * stay mirror images: what one escapes the other has to restore. A store that cannot be read or
 * parsed raises an exception before it could be overwritten.
 */
#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace {

const char* const StoreFileName = "registry.txt";
// Wins over the environment in UserStoreFolder; empty means not set.
std::string gFolderOverride;

// Vectors rather than maps keep keys and values in file order, so a rewrite does not shuffle the
// store.
struct TKeyData {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
};
using TStore = std::vector<TKeyData>;


// ASCII upper case, leaving both bytes of a double-byte character alone.
std::string FoldCase(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The second byte may lie in the range of 'a' to 'z'; folding it would turn the character
        // into another one.
        if (IsCp932LeadByte(c) && i + 1 < s.size()) {
            out += s[i];
            out += s[++i];
        } else {
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
    }
    return out;
}

// Folding keeps the length, so names of unequal size are ruled out without folding.
bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && FoldCase(a) == FoldCase(b); }

// "\Software\X" and "Software\X" name the same key.
bool SameKey(std::string_view a, std::string_view b) {
    while (!a.empty() && a.front() == '\\') a.remove_prefix(1);
    while (!b.empty() && b.front() == '\\') b.remove_prefix(1);
    return SameName(a, b);
}

void AppendEscaped(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}

std::string Escape(std::string_view s, bool isName) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // ParseStore cuts a line at its first "=" and looks at its first byte for "[" and ";", so
        // a name must not show these bare. A value may: "a=b=c" reads back as name "a" and value
        // "b=c".
        bool escape = c < 0x20 || c == 0x7F || c == '%' ||
                      (isName && (c == '=' || (i == 0 && (c == '[' || c == ';'))));
        if (escape)
            AppendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be there: "%3D" gives 3 * 16 + 13 = 61, the "=", while "%3" at the end
        // fails.
        if (i + 2 >= s.size()) return false;
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

[[noreturn]] void Damaged(const std::string& file, size_t line) {
    // The line itself is never quoted: it may hold an account.
    throw EConvertError("The registry store " + file + " is damaged at line " + std::to_string(line));
}

TStore ParseStore(std::string_view bytes, const std::string& file) {
    TStore store;
    size_t current = 0;  // index of the open key + 1; 0 before the first key line
    auto lines = SplitLines(bytes);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            std::string name;
            if (line.size() < 2 || line.back() != ']' ||
                !Unescape(std::string_view(line).substr(1, line.size() - 2), name))
                Damaged(file, n + 1);
            current = 0;
            // Stops at the first match, as current is then no longer 0.
            for (size_t i = 0; i < store.size() && !current; ++i)
                if (SameKey(store[i].Name, name)) current = i + 1;  // a repeated key continues
            if (!current) {
                store.push_back({name, {}});
                current = store.size();
            }
            continue;
        }
        size_t eq = line.find('=');
        // A value before the first key line has no owner and counts as damage.
        if (eq == std::string::npos || !current) Damaged(file, n + 1);
        std::string name, value;
        if (!Unescape(std::string_view(line).substr(0, eq), name) ||
            !Unescape(std::string_view(line).substr(eq + 1), value))
            Damaged(file, n + 1);
        auto& values = store[current - 1].Values;
        bool replaced = false;
        // A name given twice keeps its first place and spelling but takes the later value.
        for (auto& v : values)
            if (SameName(v.first, name)) {
                v.second = std::move(value);
                replaced = true;
                break;
            }
        if (!replaced) values.emplace_back(std::move(name), std::move(value));
    }
    return store;
}

// Writes only keys and values: comment lines that ParseStore skipped do not survive a rewrite.
std::string FormatStore(const TStore& store) {
    std::vector<std::string> lines{"; QVVALMOR per-user registry"};
    for (const auto& k : store) {
        lines.push_back("[" + Escape(k.Name, false) + "]");
        for (const auto& v : k.Values) lines.push_back(Escape(v.first, true) + "=" + Escape(v.second, false));
    }
    return JoinLinesCrLf(lines);
}

// The store as it is on disk now; a missing store is empty.
TStore LoadStore(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::exists(ToPath(file), ec)) return {};
    std::string bytes;
    // A store that is there but unreadable must not pass as empty, or the next write would replace
    // it with a nearly empty one.
    if (!FileExists(file) || !ReadFileBytes(file, bytes))
        throw EInOutError("Cannot read the registry store " + file);
    return ParseStore(bytes, file);
}

// The pointer leads into the store's vector and is void once a key is added or the store goes.
TKeyData* FindKey(TStore& store, const std::string& key) {
    for (auto& k : store)
        if (SameKey(k.Name, key)) return &k;
    return nullptr;
}

std::string FromEnvironment(const char* value) {
    std::string s = Utf8ToCp932(value);
    return ExcludeTrailingPathDelimiter(s);
}

}  // namespace

std::string UserStoreFolder() {
    if (!gFolderOverride.empty()) return gFolderOverride;
    if (const char* own = std::getenv("QVVALMOR_CONFIG_HOME"); own && *own) return FromEnvironment(own);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return FromEnvironment(xdg) + "/QVVALMOR";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // Without a usable HOME the home folder comes from the user database.
        const passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "/";
    }
    std::string base = FromEnvironment(home);
    // A home of "/" would otherwise give "//.config/QVVALMOR".
    if (base == "/") base.clear();
    return base + "/.config/QVVALMOR";
}

void SetUserStoreFolder(const std::string& folder) { gFolderOverride = ExcludeTrailingPathDelimiter(folder); }

void EnsureUserFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    if (folder.empty()) throw EInOutError("No folder for the user's settings");
    fs::path target = ToPath(ExcludeTrailingPathDelimiter(folder));
    fs::path partial;
    // Builds the path up part by part, so missing parents are made first; those already there
    // answer EEXIST and keep their mode.
    for (const auto& part : target) {
        partial /= part;
        if (part == "/" || part.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            ::chmod(partial.c_str(), 0700);  // exact, whatever the umask
        } else if (errno != EEXIST) {
            throw EInOutError("Cannot create the folder " + folder + ": " + std::strerror(errno));
        }
    }
    // EEXIST also comes when a plain file has the name, so the result is checked.
    if (!DirectoryExists(folder)) throw EInOutError("Cannot create the folder " + folder);
}

void WriteUserFileAtomic(const std::string& path, std::string_view bytes) { WriteFileAtomic(path, bytes, 0600); }

TRegistry::TRegistry(std::string folder) : folder_(ExcludeTrailingPathDelimiter(folder)) {}

std::string TRegistry::FileName() const { return folder_ + "/" + StoreFileName; }

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    // Closed first, so a missing key or an exception leaves no key open rather than the former
    // one.
    CloseKey();
    TStore store = LoadStore(FileName());
    TKeyData* k = FindKey(store, key);
    if (!k) return false;
    // The name as stored, which may differ from the argument in case or leading backslashes.
    key_ = k->Name;
    values_ = std::move(k->Values);
    open_ = true;
    readOnly_ = true;
    return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    TStore store = LoadStore(FileName());
    TKeyData* k = FindKey(store, key);
    if (!k) {
        if (!canCreate) return false;
        EnsureUserFolder(folder_);
        // Only a key that is missing is written at once; opening an existing one leaves the file
        // as it is.
        store.push_back({key, {}});
        WriteUserFileAtomic(FileName(), FormatStore(store));
        k = &store.back();
    }
    key_ = k->Name;
    values_ = std::move(k->Values);
    open_ = true;
    readOnly_ = false;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    readOnly_ = true;
    key_.clear();
    values_.clear();
}

void TRegistry::RequireOpen() const {
    if (!open_) throw Exception("No registry key is open");
}

void TRegistry::RequireWritable() const {
    RequireOpen();
    if (readOnly_) throw Exception("The registry key " + key_ + " is open for reading only");
}

// The pointer leads into values_ and is void after the next open, close, write or delete.
const std::string* TRegistry::Find(const std::string& name) const {
    for (const auto& v : values_)
        if (SameName(v.first, name)) return &v.second;
    return nullptr;
}

bool TRegistry::ValueExists(const std::string& name) const {
    RequireOpen();
    return Find(name) != nullptr;
}

std::string TRegistry::ReadString(const std::string& name) const {
    RequireOpen();
    const std::string* v = Find(name);
    return v ? *v : std::string();
}

std::vector<std::string> TRegistry::GetValueNames() const {
    RequireOpen();
    std::vector<std::string> names;
    for (const auto& v : values_) names.push_back(v.first);
    return names;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    RequireWritable();
    // Start from the store on disk, so values written meanwhile by another
    // registry object are kept.
    EnsureUserFolder(folder_);
    TStore store = LoadStore(FileName());
    TKeyData* k = FindKey(store, key_);
    // The key may have gone from the file since it was opened; the write brings it back.
    if (!k) {
        store.push_back({key_, {}});
        k = &store.back();
    }
    bool replaced = false;
    for (auto& v : k->Values)
        if (SameName(v.first, name)) {
            v.second = value;
            replaced = true;
        }
    if (!replaced) k->Values.emplace_back(name, value);
    WriteUserFileAtomic(FileName(), FormatStore(store));
    // Taken over only after the file is written, so a failed write leaves the copy as it was.
    values_ = k->Values;
}

bool TRegistry::DeleteValue(const std::string& name) {
    RequireWritable();
    TStore store = LoadStore(FileName());
    TKeyData* k = FindKey(store, key_);
    bool existed = false;
    if (k) {
        auto& vs = k->Values;
        for (auto it = vs.begin(); it != vs.end();)
            if (SameName(it->first, name)) {
                it = vs.erase(it);
                existed = true;
            } else {
                ++it;
            }
        // A delete that found nothing leaves the file untouched.
        if (existed) WriteUserFileAtomic(FileName(), FormatStore(store));
        values_ = vs;
    }
    return existed;
}
