#include "platform/DatabaseVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// SQLite writes a WAL frame as its header and then its page, two calls at
// offsets that straddle the system's pages; on a growing log each call costs
// the system far more than a copy. The writes of a commit are held and handed
// over in one call once its last frame (the one whose header gives the
// database size) is whole, before SQLite publishes the commit to readers.
// Any other use of the log writes what is held first, so nothing ever reads,
// syncs or sizes the file around it.
constexpr int kFrameHeader = 24;
constexpr int kHoldAtMost = 0x1FFFF;  // the default layer takes no more in one write

struct alignas(8) TWalFile {
    sqlite3_file Base;
    sqlite3_int64 HeldAt;
    int HeldLength;  // 0: nothing held
    int Room;
    unsigned char* Held;
    bool CommitHeader;  // the last write held is the header of a commit's last frame
};

sqlite3_vfs* gDefault = nullptr;

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<TWalFile*>(f) + 1); }

int WriteHeld(sqlite3_file* f) {
    auto* w = reinterpret_cast<TWalFile*>(f);
    w->CommitHeader = false;
    if (w->HeldLength == 0) return SQLITE_OK;
    const int length = w->HeldLength;
    w->HeldLength = 0;
    return Real(f)->pMethods->xWrite(Real(f), w->Held, length, w->HeldAt);
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    auto* w = reinterpret_cast<TWalFile*>(f);
    sqlite3_file* real = Real(f);
    const bool follows = w->HeldLength > 0 && offset == w->HeldAt + w->HeldLength;
    const bool endsCommit = follows && w->CommitHeader && amount != kFrameHeader;
    if (!follows || w->HeldLength + amount > kHoldAtMost)
        if (int rc = WriteHeld(f)) return rc;
    const int length = w->HeldLength + amount;
    if (length > w->Room) {
        auto* room = amount <= kHoldAtMost ? static_cast<unsigned char*>(sqlite3_realloc(w->Held, length)) : nullptr;
        if (!room) {
            if (int rc = WriteHeld(f)) return rc;
            return real->pMethods->xWrite(real, data, amount, offset);
        }
        w->Held = room;
        w->Room = length;
    }
    if (w->HeldLength == 0) w->HeldAt = offset;
    std::memcpy(w->Held + w->HeldLength, data, static_cast<size_t>(amount));
    w->HeldLength = length;
    if (endsCommit) return WriteHeld(f);
    const auto* header = static_cast<const unsigned char*>(data);
    w->CommitHeader = amount == kFrameHeader && (header[4] | header[5] | header[6] | header[7]) != 0;
    return SQLITE_OK;
}

int Close(sqlite3_file* f) {
    auto* w = reinterpret_cast<TWalFile*>(f);
    const int written = WriteHeld(f);
    const int closed = Real(f)->pMethods->xClose(Real(f));
    sqlite3_free(w->Held);
    w->Held = nullptr;
    w->Room = 0;
    return written != SQLITE_OK ? written : closed;
}

// Every other call writes what is held first, then goes to the real file.
#define QV_FORWARD(name, ...)             \
    if (int rc = WriteHeld(f)) return rc; \
    return Real(f)->pMethods->name(Real(f) __VA_OPT__(, ) __VA_ARGS__)

int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) { QV_FORWARD(xRead, data, amount, offset); }
int Truncate(sqlite3_file* f, sqlite3_int64 size) { QV_FORWARD(xTruncate, size); }
int Sync(sqlite3_file* f, int flags) { QV_FORWARD(xSync, flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { QV_FORWARD(xFileSize, size); }
int Lock(sqlite3_file* f, int level) { QV_FORWARD(xLock, level); }
int Unlock(sqlite3_file* f, int level) { QV_FORWARD(xUnlock, level); }
int CheckReservedLock(sqlite3_file* f, int* out) { QV_FORWARD(xCheckReservedLock, out); }
int FileControl(sqlite3_file* f, int op, void* arg) { QV_FORWARD(xFileControl, op, arg); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    QV_FORWARD(xShmMap, page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { QV_FORWARD(xShmLock, offset, n, flags); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { QV_FORWARD(xShmUnmap, deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) { QV_FORWARD(xFetch, offset, amount, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) { QV_FORWARD(xUnfetch, offset, p); }
#undef QV_FORWARD
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
// The shared index lives with the database file, never with its log.
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }

const sqlite3_io_methods kWalMethods = {3,
                                        Close,
                                        Read,
                                        Write,
                                        Truncate,
                                        Sync,
                                        FileSize,
                                        Lock,
                                        Unlock,
                                        CheckReservedLock,
                                        FileControl,
                                        SectorSize,
                                        DeviceCharacteristics,
                                        ShmMap,
                                        ShmLock,
                                        ShmBarrier,
                                        ShmUnmap,
                                        Fetch,
                                        Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    // Only the log is wrapped; every other file is the real one as it stands.
    if (!(flags & SQLITE_OPEN_WAL)) return gDefault->xOpen(gDefault, name, f, flags, outFlags);
    auto* w = new (f) TWalFile{{nullptr}, 0, 0, 0, nullptr, false};
    const int rc = gDefault->xOpen(gDefault, name, Real(f), flags, outFlags);
    // The real file's methods must reach as far as ours do.
    if (rc == SQLITE_OK && (!Real(f)->pMethods || Real(f)->pMethods->iVersion < 3)) {
        Real(f)->pMethods->xClose(Real(f));
        return SQLITE_CANTOPEN;
    }
    if (rc == SQLITE_OK) w->Base.pMethods = &kWalMethods;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return gDefault->xDelete(gDefault, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return gDefault->xAccess(gDefault, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return gDefault->xFullPathname(gDefault, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return gDefault->xDlOpen(gDefault, name); }
void DlError(sqlite3_vfs*, int size, char* out) { gDefault->xDlError(gDefault, size, out); }
void (*DlSym(sqlite3_vfs*, void* lib, const char* symbol))(void) { return gDefault->xDlSym(gDefault, lib, symbol); }
void DlClose(sqlite3_vfs*, void* lib) { gDefault->xDlClose(gDefault, lib); }
int Randomness(sqlite3_vfs*, int size, char* out) { return gDefault->xRandomness(gDefault, size, out); }
int Sleep(sqlite3_vfs*, int micro) { return gDefault->xSleep(gDefault, micro); }
int CurrentTime(sqlite3_vfs*, double* out) { return gDefault->xCurrentTime(gDefault, out); }
int GetLastError(sqlite3_vfs*, int size, char* out) { return gDefault->xGetLastError(gDefault, size, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return gDefault->xCurrentTimeInt64(gDefault, out); }

sqlite3_vfs* Register() {
    gDefault = sqlite3_vfs_find(nullptr);
    if (!gDefault || gDefault->iVersion < 2) throw std::runtime_error("SQLite has no usable file layer");
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    // SQLite gives every file the same room: enough for a wrapped log.
    vfs.szOsFile = static_cast<int>(sizeof(TWalFile)) + gDefault->szOsFile;
    vfs.mxPathname = gDefault->mxPathname;
    vfs.zName = "qv-joined-wal";
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) throw std::runtime_error("cannot register the file layer");
    return &vfs;
}

}  // namespace

const char* JoinedWalVfsName() {
    static sqlite3_vfs* vfs = Register();
    return vfs->zName;
}
