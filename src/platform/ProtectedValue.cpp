/*
 * Encrypts setting values with a secret key kept in a file beside them, and decrypts them again. A
 * stored value is ProtectedTag followed by base64 of nonce, authentication code and ciphertext.
 * ProtectValue creates the key file on first use, whereas UnprotectValue only loads it, since a
 * new key could not open old values. Failures come back as a TProtectStatus; only
 * WriteProtectedString turns them into an exception.
 */
#include "platform/ProtectedValue.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Registry.h"

namespace {

// Writing and reading must use the same variant, or stored values no longer decode.
constexpr auto Variant = sodium_base64_VARIANT_ORIGINAL;

// The key lives only as long as one call needs it and is wiped afterwards.
struct TKey {
    unsigned char Bytes[crypto_secretbox_KEYBYTES];
    TKey() { sodium_memzero(Bytes, sizeof Bytes); }
    ~TKey() { sodium_memzero(Bytes, sizeof Bytes); }
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
};

bool SodiumReady() {
    // sodium_init runs once per process; it returns 1 when the library was already initialised,
    // hence the test for >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool ReadExactly(int fd, unsigned char* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd, buf + done, n - done);
        // read may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
        // on. End of file before n bytes is a failure.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

TProtectStatus LoadKey(const std::string& folder, TKey& key) {
    std::string path = ToPath(ProtectKeyFile(folder)).string();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Only an absent file counts as KeyMissing, the one status that makes ProtectValue create a
    // key. A symbolic link or a file without read permission gives KeyUnreadable, so an existing
    // key is not replaced.
    if (fd < 0) return errno == ENOENT ? TProtectStatus::KeyMissing : TProtectStatus::KeyUnreadable;
    struct stat st {};
    // The checks use the open descriptor, so they apply to the very file that is read. A file of
    // any other length is refused.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              st.st_size == static_cast<off_t>(sizeof key.Bytes) && ReadExactly(fd, key.Bytes, sizeof key.Bytes);
    ::close(fd);
    if (!ok) sodium_memzero(key.Bytes, sizeof key.Bytes);
    return ok ? TProtectStatus::Ok : TProtectStatus::KeyUnreadable;
}

// A new key is written to a private temporary file and then linked into
// place, so no one ever reads half a key and a key made at the same moment
// elsewhere is never overwritten: whichever came first is used.
TProtectStatus CreateKey(const std::string& folder, TKey& key) {
    try {
        EnsureUserFolder(folder);
    } catch (const Exception&) {
        return TProtectStatus::Failed;
    }
    TKey fresh;
    crypto_secretbox_keygen(fresh.Bytes);
    std::string target = ToPath(ProtectKeyFile(folder)).string();
    // The temporary file lies in the same folder because a hard link cannot cross file systems.
    std::string tmp = target + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return TProtectStatus::Failed;
    // The data is synced before the link is made, so the final name does not appear ahead of the
    // key bytes.
    bool written = ::fchmod(fd, 0600) == 0 && WriteAllBytes(fd, fresh.Bytes, sizeof fresh.Bytes) && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after a failed
    // write.
    written = ::close(fd) == 0 && written;
    int rc = written ? ::link(tmp.c_str(), target.c_str()) : -1;
    // errno is saved here because unlink may overwrite it.
    int e = errno;
    ::unlink(tmp.c_str());
    if (!written || (rc != 0 && e != EEXIST)) return TProtectStatus::Failed;
    // The key is read back instead of taken from fresh: after EEXIST the file holds another
    // process's key, and that one must be used.
    return LoadKey(folder, key);
}

}  // namespace

std::string ProtectStatusText(TProtectStatus status) {
    switch (status) {
        case TProtectStatus::Ok: return "";
        case TProtectStatus::KeyMissing: return "保護された設定値の鍵ファイルがありません";
        case TProtectStatus::KeyUnreadable: return "保護された設定値の鍵ファイルを読み込めません";
        case TProtectStatus::ValueDamaged: return "保護された設定値を復元できません";
        case TProtectStatus::Failed: return "設定値を保護できません";
    }
    return "";
}

bool IsProtectedValue(std::string_view stored) { return stored.substr(0, ProtectedTag.size()) == ProtectedTag; }

std::string ProtectKeyFile(const std::string& folder) {
    return ExcludeTrailingPathDelimiter(folder) + "/protect.key";
}

TProtectStatus ProtectValue(std::string_view plain, std::string& stored, const std::string& folder) {
    stored.clear();
    // An empty value is stored as empty and needs no key file.
    if (plain.empty()) return TProtectStatus::Ok;
    if (!SodiumReady()) return TProtectStatus::Failed;
    TKey key;
    TProtectStatus st = LoadKey(folder, key);
    if (st == TProtectStatus::KeyMissing) st = CreateKey(folder, key);
    if (st != TProtectStatus::Ok) return st;

    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    // Each call draws a new nonce, because repeating one under the same key would expose the
    // texts. The same value therefore looks different each time it is stored.
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), box.data(), key.Bytes);
    size_t len = sodium_base64_encoded_len(box.size(), Variant);
    std::string text(len, '\0');
    sodium_bin2base64(text.data(), len, box.data(), box.size(), Variant);
    // The encoded length includes the closing NUL, which is cut off here. Five plain bytes make a
    // box of 24 + 16 + 5 = 45 bytes and 60 characters of base64.
    text.resize(std::strlen(text.c_str()));
    stored = std::string(ProtectedTag) + text;
    return TProtectStatus::Ok;
}

TProtectStatus UnprotectValue(std::string_view stored, std::string& plain, const std::string& folder) {
    plain.clear();
    // Text without the tag is returned unchanged, so unencrypted settings stay readable.
    if (!IsProtectedValue(stored)) {
        plain = std::string(stored);
        return TProtectStatus::Ok;
    }
    if (!SodiumReady()) return TProtectStatus::Failed;
    std::string_view text = stored.substr(ProtectedTag.size());
    std::vector<unsigned char> box(text.size() + 1);
    size_t len = 0;
    const char* end = nullptr;
    // The whole text must decode, and the result must hold at least nonce and authentication code;
    // otherwise the subtractions below would wrap.
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &len, &end, Variant) != 0 ||
        end != text.data() + text.size() || len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return TProtectStatus::ValueDamaged;

    TKey key;
    TProtectStatus st = LoadKey(folder, key);
    if (st != TProtectStatus::Ok) return st;
    const size_t sealed = len - crypto_secretbox_NONCEBYTES;
    std::string out(sealed - crypto_secretbox_MACBYTES, '\0');
    // The authentication code is verified as part of opening. Altered data and a wrong key both
    // end as ValueDamaged, with plain left empty.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), box.data() + crypto_secretbox_NONCEBYTES,
                                   sealed, box.data(), key.Bytes) != 0)
        return TProtectStatus::ValueDamaged;
    plain = std::move(out);
    return TProtectStatus::Ok;
}

TProtectStatus ReadProtectedString(const TRegistry& reg, const std::string& name, std::string& plain) {
    return UnprotectValue(reg.ReadString(name), plain, reg.Folder());
}

void WriteProtectedString(TRegistry& reg, const std::string& name, std::string_view plain) {
    std::string stored;
    TProtectStatus st = ProtectValue(plain, stored, reg.Folder());
    // Thrown before the write, so the value stored earlier remains. The message names the setting
    // but not its content.
    if (st != TProtectStatus::Ok) throw Exception(ProtectStatusText(st) + " (" + name + ")");
    reg.WriteString(name, stored);
}
