/*
 * Puts a shim between SQLite and the default file system, to fail chosen operations or to run a
 * callback at a chosen moment. Open wraps each real file in a ShimFile whose method table is
 * kMethods; reads, writes and syncs then pass through Strike, which counts them and decides
 * whether they fail, and the rest is handed to the real file system. Arm, Disarm and Seen work on
 * one State shared by all connections, while BeforeIndexMap and IndexMapStepRan use a separate one
 * that Arm does not touch. InstallFaultFileSystem has to run before connections are opened, since
 * a file keeps the methods it was opened with.
 */
#include "reliability/faultvfs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace proof {

namespace {

constexpr auto kShimName = "proof-faults";

struct State {
    Fault fault = Fault::None;
    int nth = 0;
    bool struck = false;
    Counts seen;
};

State& Now() {
    static State state;
    return state;
}

// The lookup happens once and has to come before the shim is registered as default. Later it would
// find the shim itself, and every forwarded call would call itself without end.
sqlite3_vfs* Real() {
    static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    return real;
}

// Counts one operation of a kind and answers whether it fails, and with what.
int Strike(Fault kind, int& count) {
    State& s = Now();
    ++count;
    const bool writeKind = kind == Fault::Write;
    // With nth 3, writes 1 and 2 pass and 3, 4, 5 and so on fail. The kinds below strike on
    // equality, so there only the third operation fails and a retry gets through.
    if (s.fault == Fault::DiskFull && writeKind && count >= s.nth) {
        s.struck = true;
        return SQLITE_FULL;
    }
    if (s.fault != kind || count != s.nth) return SQLITE_OK;
    s.struck = true;
    switch (kind) {
        case Fault::Read:
            return SQLITE_IOERR_READ;
        case Fault::Write:
            return SQLITE_IOERR_WRITE;
        // Sync is the one kind left here: callers pass Read, Write or Sync.
        default:
            return SQLITE_IOERR_FSYNC;
    }
}

// SQLite sees only `base`, which has to stay the first member so that its pointer can be cast back
// to ShimFile. `real` points just past this struct, into the same block of memory.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* RealOf(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }

int Close(sqlite3_file* f) {
    sqlite3_file* real = RealOf(f);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    // SQLITE_OK is zero, so a nonzero answer returns here before the real file is touched. A
    // struck read leaves the buffer unfilled, and a struck write or sync never reaches the disk.
    if (const int rc = Strike(Fault::Read, Now().seen.reads)) return rc;
    return RealOf(f)->pMethods->xRead(RealOf(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (const int rc = Strike(Fault::Write, Now().seen.writes)) return rc;
    return RealOf(f)->pMethods->xWrite(RealOf(f), buffer, amount, offset);
}
// Truncation is neither counted nor struck, not even when the disk is said to be full.
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return RealOf(f)->pMethods->xTruncate(RealOf(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    if (const int rc = Strike(Fault::Sync, Now().seen.syncs)) return rc;
    return RealOf(f)->pMethods->xSync(RealOf(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return RealOf(f)->pMethods->xFileSize(RealOf(f), size);
}
int Lock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xLock(RealOf(f), level); }
int Unlock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xUnlock(RealOf(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
    return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
    return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f));
}

// What another connection does at a chosen moment under the program: the WAL index is mapped
// at every step of a statement, and by the program itself when it looks at the log's state.
struct IndexMapStep {
    int nth = 0;
    // Grows only while a step is waiting, so mappings made before BeforeIndexMap do not count.
    int seen = 0;
    bool ran = false;
    std::function<void()> step;
};

IndexMapStep& MapStep() {
    static IndexMapStep step;
    return step;
}

int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    IndexMapStep& pending = MapStep();
    if (pending.step && ++pending.seen == pending.nth) {
        // The step is taken out and cleared before it runs, because it may use a connection of its
        // own and come back into ShmMap; it then finds nothing pending and goes straight on. The
        // explicit null is needed, as a moved-from std::function may still hold something.
        const std::function<void()> step = std::move(pending.step);
        pending.step = nullptr;
        pending.ran = true;
        step();
    }
    return RealOf(f)->pMethods->xShmMap(RealOf(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return RealOf(f)->pMethods->xShmUnmap(RealOf(f), deleteFlag);
}
// Memory-mapped pages would bypass the counted reads; the program keeps mapping off, and so
// does the shim.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    // OK with a null pointer tells SQLite that no mapped page is available, and it falls back to
    // xRead, where the read is counted.
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    3,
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
    Unfetch,
};

constexpr int kWritableFiles = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL;

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    // Cleared first, so that an open that fails early leaves null here for the test below and not
    // leftover memory.
    shim->real->pMethods = nullptr;
    // What the engine does when the system refuses to open a file for writing.
    if (Now().fault == Fault::ReadOnly && (flags & kWritableFiles) &&
        (flags & SQLITE_OPEN_READWRITE)) {
        // CREATE goes together with READWRITE, since SQLite does not allow it on a read-only open.
        // Temporary files are outside kWritableFiles and stay writable, and so do files opened
        // before the fault was armed.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        Now().struck = true;
    }
    const int rc = Real()->xOpen(Real(), name, shim->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so the shim shows
    // its methods only if the real file has some.
    file->pMethods = shim->real->pMethods ? &kMethods : nullptr;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return Real()->xDelete(Real(), name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return Real()->xAccess(Real(), name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return Real()->xFullPathname(Real(), name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return Real()->xDlOpen(Real(), name); }
void DlError(sqlite3_vfs*, int size, char* out) { Real()->xDlError(Real(), size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return Real()->xDlSym(Real(), handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) { Real()->xDlClose(Real(), handle); }
int Randomness(sqlite3_vfs*, int size, char* out) { return Real()->xRandomness(Real(), size, out); }
int Sleep(sqlite3_vfs*, int micros) { return Real()->xSleep(Real(), micros); }
int CurrentTime(sqlite3_vfs*, double* out) { return Real()->xCurrentTime(Real(), out); }
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return Real()->xGetLastError(Real(), size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return Real()->xCurrentTimeInt64(Real(), out);
}

}  // namespace

void InstallFaultFileSystem() {
    // Static because SQLite keeps the pointer it is given. Building it calls Real(), which fixes
    // the true default before the registration below replaces it.
    static sqlite3_vfs shim = [] {
        sqlite3_vfs vfs{};
        vfs.iVersion = 2;
        // SQLite allocates this many bytes per file: the shim's part, then room for the real file
        // object behind it.
        vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + Real()->szOsFile;
        vfs.mxPathname = Real()->mxPathname;
        vfs.zName = kShimName;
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
        return vfs;
    }();
    if (sqlite3_vfs_register(&shim, 1) != SQLITE_OK) std::abort();
}

void Arm(Fault fault, int nth) { Now() = State{fault, nth, false, {}}; }

bool Disarm() {
    const bool struck = Now().struck;
    // Only the fault is cleared; the counts stay readable and keep growing until the next Arm.
    Now().fault = Fault::None;
    return struck;
}

Counts Seen() { return Now().seen; }

void BeforeIndexMap(int nth, std::function<void()> step) {
    MapStep() = IndexMapStep{nth, 0, false, std::move(step)};
}

bool IndexMapStepRan() {
    const bool ran = MapStep().ran;
    MapStep() = IndexMapStep{};
    return ran;
}

}  // namespace proof
