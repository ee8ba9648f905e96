#include "platform/DatabaseVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// SQLite writes a WAL frame as its header and then its page, two calls at
// offsets that straddle the system's pages; on a growing log each call costs
// the system more than the copy that joins them. A header is held back and
// written with the page that follows it; any other use of the file writes it
// first, so nothing ever reads or syncs around it.
constexpr int kFrameHeader = 24;

struct alignas(8) TWalFile {
    sqlite3_file Base;
    sqlite3_int64 PendingAt;  // -1: no header held
    unsigned char Pending[kFrameHeader];
    unsigned char* Joined;  // room for a header and a page
    int JoinedRoom;
};

sqlite3_vfs* gDefault = nullptr;

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<TWalFile*>(f) + 1); }

int WritePending(sqlite3_file* f) {
    auto* w = reinterpret_cast<TWalFile*>(f);
    if (w->PendingAt < 0) return SQLITE_OK;
    const sqlite3_int64 at = w->PendingAt;
    w->PendingAt = -1;
    return Real(f)->pMethods->xWrite(Real(f), w->Pending, kFrameHeader, at);
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    auto* w = reinterpret_cast<TWalFile*>(f);
    sqlite3_file* real = Real(f);
    if (w->PendingAt >= 0 && offset == w->PendingAt + kFrameHeader) {
        const int total = kFrameHeader + amount;
        if (total > w->JoinedRoom) {
            auto* room = static_cast<unsigned char*>(sqlite3_realloc(w->Joined, total));
            if (!room) {
                if (int rc = WritePending(f)) return rc;
                return real->pMethods->xWrite(real, data, amount, offset);
            }
            w->Joined = room;
            w->JoinedRoom = total;
        }
        std::memcpy(w->Joined, w->Pending, kFrameHeader);
        std::memcpy(w->Joined + kFrameHeader, data, static_cast<size_t>(amount));
        const sqlite3_int64 at = w->PendingAt;
        w->PendingAt = -1;
        return real->pMethods->xWrite(real, w->Joined, total, at);
    }
    if (int rc = WritePending(f)) return rc;
    if (amount == kFrameHeader) {
        std::memcpy(w->Pending, data, kFrameHeader);
        w->PendingAt = offset;
        return SQLITE_OK;
    }
    return real->pMethods->xWrite(real, data, amount, offset);
}

int Close(sqlite3_file* f) {
    auto* w = reinterpret_cast<TWalFile*>(f);
    const int written = WritePending(f);
    const int closed = Real(f)->pMethods->xClose(Real(f));
    sqlite3_free(w->Joined);
    w->Joined = nullptr;
    w->JoinedRoom = 0;
    return written != SQLITE_OK ? written : closed;
}

// Every other call writes a held header first, then goes to the real file.
#define QV_FORWARD(name, ...)                \
    if (int rc = WritePending(f)) return rc; \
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
    auto* w = new (f) TWalFile{{nullptr}, -1, {}, nullptr, 0};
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
