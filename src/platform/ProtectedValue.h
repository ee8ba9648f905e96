#pragma once
// Protected values: account ids, passwords and PINs kept in the per-user
// registry. A protected value is encrypted and authenticated (libsodium
// secretbox, a fresh random nonce per value) under a per-user random key held
// in the file "protect.key" (mode 0600) beside the registry store; the key is
// created on the first protection. The desktop keyring is not used.
//
// Stored form: ProtectedTag followed by the base64 of nonce + sealed bytes.
// A stored value without the tag is a plain value and is used unchanged.
// An empty value is stored empty: there is nothing to hide.
//
// Failures never yield garbage and never fall back to clear text: a value that
// cannot be unprotected reads as empty with a status the caller reports, and
// a value that cannot be protected is not written. Status texts never hold
// the value.
#include <string>
#include <string_view>

class TRegistry;

inline constexpr std::string_view ProtectedTag = "{QVP1}";

enum class TProtectStatus {
    Ok,
    KeyMissing,     // the key file does not exist (a protected value cannot be read)
    KeyUnreadable,  // the key file exists but cannot be read or is not a key
    ValueDamaged,   // the value is not one this key sealed (changed, cut or from another key)
    Failed,         // the key could not be made, or the cipher library did not start
};

// A text for the log or a box (CP932); never contains the value.
std::string ProtectStatusText(TProtectStatus status);

bool IsProtectedValue(std::string_view stored);
// The key file of a store folder.
std::string ProtectKeyFile(const std::string& folder);

// plain -> stored form; creates the folder (0700) and the key on first use.
// On failure stored is empty.
TProtectStatus ProtectValue(std::string_view plain, std::string& stored, const std::string& folder);
// stored form -> plain; a plain stored value is returned unchanged. On
// failure plain is empty. Never creates a key.
TProtectStatus UnprotectValue(std::string_view stored, std::string& plain, const std::string& folder);

// Reads a value of the open key and unprotects it with the key beside the
// registry's store; a missing value reads as empty (Ok).
TProtectStatus ReadProtectedString(const TRegistry& reg, const std::string& name, std::string& plain);
// Protects a value and writes it to the open key. Throws Exception (with the
// status text and the value's name) when it cannot be protected; nothing is
// written then. Store failures throw as TRegistry::WriteString.
void WriteProtectedString(TRegistry& reg, const std::string& name, std::string_view plain);
