/*
 * Puts a layer between SQLite and its real VFS so that tests can make reads and writes fail, or
 * kill the process in the middle of a batch. Installing it copies the default VFS, swaps in its
 * own open and registers the copy as the new default; files opened from then on carry the real
 * file behind them and forward to it. One process-wide plan is consulted on each read, write and
 * region mapping, so a change also reaches files already open.
 */
#include "fault_vfs.h"

#include <signal.h>
#include <sqlite3.h>

#include <atomic>

namespace kestrum::test_support {
namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
FaultPlan g_plan;
// A running total over all files opened here that nothing sets back to zero. kill_at_write is
// compared with it directly: with 10 writes seen, a value of 12 kills at the second write from
// then.
std::atomic<int> g_writes{0};

// Our file with the real VFS's file right behind it, in the one block SQLite allocates.
struct FaultFile {
  // Must stay the first member: SQLite passes a pointer to it, and fault() casts that back to the
  // whole FaultFile.
  sqlite3_file base;
  sqlite3_file* real;
  int flags;
};

FaultFile* fault(sqlite3_file* f) {
  return reinterpret_cast<FaultFile*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
  return fault(f)->real;
}
const sqlite3_io_methods& io(sqlite3_file* f) {
  return *real(f)->pMethods;
}

int f_close(sqlite3_file* f) {
  return io(f).xClose(real(f));
}
int f_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 offset) {
  if (g_plan.read_error != SQLITE_OK && (fault(f)->flags & SQLITE_OPEN_MAIN_DB) != 0) {
    return g_plan.read_error;
  }
  return io(f).xRead(real(f), buf, n, offset);
}
int f_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 offset) {
  // Counted before any fault applies, so a refused write counts too, and the write that triggers
  // the kill never reaches the real file.
  const int seen = ++g_writes;
  if (g_plan.kill_at_write > 0 && seen >= g_plan.kill_at_write) ::raise(SIGKILL);
  if (g_plan.write_error != SQLITE_OK) return g_plan.write_error;
  return io(f).xWrite(real(f), buf, n, offset);
}
int f_truncate(sqlite3_file* f, sqlite3_int64 size) {
  return io(f).xTruncate(real(f), size);
}
int f_sync(sqlite3_file* f, int flags) {
  return io(f).xSync(real(f), flags);
}
int f_file_size(sqlite3_file* f, sqlite3_int64* size) {
  return io(f).xFileSize(real(f), size);
}
int f_lock(sqlite3_file* f, int level) {
  return io(f).xLock(real(f), level);
}
int f_unlock(sqlite3_file* f, int level) {
  return io(f).xUnlock(real(f), level);
}
int f_check_reserved(sqlite3_file* f, int* out) {
  return io(f).xCheckReservedLock(real(f), out);
}
int f_file_control(sqlite3_file* f, int op, void* arg) {
  return io(f).xFileControl(real(f), op, arg);
}
int f_sector_size(sqlite3_file* f) {
  return io(f).xSectorSize(real(f));
}
int f_device(sqlite3_file* f) {
  return io(f).xDeviceCharacteristics(real(f));
}
int f_shm_map(sqlite3_file* f, int page, int page_size, int extend, void volatile** out) {
  if (g_plan.write_error == SQLITE_FULL && extend != 0) {
    // Mapping a region that is already there needs no space; a new one does.
    const int rc = io(f).xShmMap(real(f), page, page_size, 0, out);
    // Without extend, a missing region comes back as SQLITE_OK with a null pointer, which has to
    // become an error here.
    if (rc != SQLITE_OK || *out != nullptr) return rc;
    return SQLITE_IOERR_SHMSIZE;
  }
  return io(f).xShmMap(real(f), page, page_size, extend, out);
}
int f_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return io(f).xShmLock(real(f), offset, n, flags);
}
void f_shm_barrier(sqlite3_file* f) {
  io(f).xShmBarrier(real(f));
}
int f_shm_unmap(sqlite3_file* f, int delete_flag) {
  return io(f).xShmUnmap(real(f), delete_flag);
}
int f_fetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
  return io(f).xFetch(real(f), offset, n, out);
}
int f_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return io(f).xUnfetch(real(f), offset, p);
}

int f_open(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  FaultFile* ff = fault(file);
  ff->base.pMethods = nullptr;
  ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
  ff->flags = flags;
  const int rc = g_real->xOpen(g_real, name, ff->real, flags, out_flags);
  // Even a failed open may leave the real file needing its close.
  if (ff->real->pMethods != nullptr) ff->base.pMethods = &g_methods;
  return rc;
}

}  // namespace

void install_fault_vfs() {
  g_plan = FaultPlan{};
  // A second pass would find this VFS as the default and forward to itself without end.
  if (g_real != nullptr) return;
  g_real = sqlite3_vfs_find(nullptr);
  g_vfs = *g_real;
  g_vfs.pNext = nullptr;
  g_vfs.zName = "kestrum-fault";
  // SQLite allocates this many bytes per file, so it must cover both parts; with less, the real
  // file would write past the block.
  g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
  g_vfs.xOpen = f_open;
  g_methods = sqlite3_io_methods{3,           f_close,          f_read,         f_write,
                                 f_truncate,  f_sync,           f_file_size,    f_lock,
                                 f_unlock,    f_check_reserved, f_file_control, f_sector_size,
                                 f_device,    f_shm_map,        f_shm_lock,     f_shm_barrier,
                                 f_shm_unmap, f_fetch,          f_unfetch};
  sqlite3_vfs_register(&g_vfs, 1);
}

FaultPlan& fault_plan() {
  return g_plan;
}

int writes_seen() {
  return g_writes.load();
}

}  // namespace kestrum::test_support
