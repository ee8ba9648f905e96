#pragma once
// The per-user registry: named keys of string values kept in one store file
// in the user's configuration folder. The program uses the one key
// RegistryKeyQV.
//
// Folder: $QVVALMOR_CONFIG_HOME when set (the folder itself), else
// $XDG_CONFIG_HOME/QVVALMOR (an absolute XDG_CONFIG_HOME only), else
// ~/.config/QVVALMOR. Missing folders are created with mode 0700; the store
// file is always written whole (temporary file + rename) with mode 0600, so
// other users never read it and a crash never leaves half a store.
//
// Store file "registry.txt", CP932 text, CR LF line ends:
//   ; comment line (ignored, as are empty lines)
//   [<key name>]             opens a key, e.g. [\Software\QVVALMOR]
//   <value name>=<value>     one string value of the key above
// Names and values are stored byte for byte except that "%", control bytes
// (below 0x20, and 0x7F) and, in value names, "=" (and "[" or ";" as the first
// byte) are written as "%" and two hex digits. None of these bytes can be the
// second byte of a double-byte character, so Japanese text stays readable.
// Key and value names match without regard to ASCII case. A line that fits
// none of these forms makes the store unreadable (EConvertError), so a damaged
// store is reported instead of being silently rewritten.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr const char* RegistryKeyQV = "\\Software\\QVVALMOR";

// The folder of the store and of the protected-value key (CP932, no trailing
// "/").
std::string UserStoreFolder();
// Points every later default TRegistry at another folder (test fixtures);
// "" returns to the environment's folder.
void SetUserStoreFolder(const std::string& folder);

// Creates the folder (and missing parents) with mode 0700; a folder that
// already exists keeps its mode. Throws EInOutError when it cannot.
void EnsureUserFolder(const std::string& folder);
// Writes a file readable by its owner only (0600), atomically. Throws
// EInOutError; the message names the file, never the content.
void WriteUserFileAtomic(const std::string& path, std::string_view bytes);

class TRegistry {
public:
    explicit TRegistry(std::string folder = UserStoreFolder());

    const std::string& Folder() const { return folder_; }
    std::string FileName() const;  // Folder() + "/registry.txt"

    // Opens an existing key for reading; false (nothing opened) when the
    // store or the key does not exist. Throws EInOutError when the store
    // exists but cannot be read, EConvertError when it is damaged.
    bool OpenKeyReadOnly(const std::string& key);
    // Opens a key for reading and writing. A missing key is created (folder
    // and store included) when canCreate, else false is returned. Throws as
    // OpenKeyReadOnly, and EInOutError when the store cannot be written.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    bool IsOpen() const { return open_; }
    const std::string& CurrentKey() const { return key_; }

    // These need an open key (else Exception).
    bool ValueExists(const std::string& name) const;
    // A missing value reads as the empty text.
    std::string ReadString(const std::string& name) const;
    std::vector<std::string> GetValueNames() const;
    // Written through to the store at once. Throws Exception on a key opened
    // for reading, EInOutError when the store cannot be written.
    void WriteString(const std::string& name, const std::string& value);
    // True when the value existed.
    bool DeleteValue(const std::string& name);

private:
    using TValues = std::vector<std::pair<std::string, std::string>>;
    void RequireOpen() const;
    void RequireWritable() const;
    const std::string* Find(const std::string& name) const;

    std::string folder_;
    std::string key_;
    bool open_ = false;
    bool readOnly_ = true;
    TValues values_;
};
