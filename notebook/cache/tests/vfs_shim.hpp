// A file system in front of SQLite's own that forwards every call, for tests that act at a chosen call:
// before a main database file is locked, after it is closed, or before any file is written, truncated or
// synchronized. Installed as the default, it serves every connection opened after it.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

namespace notebook::testing {

struct VfsHooks {
  // The path of a main database file, before each of its locks and after its close.
  std::function<void(const std::string& path)> before_lock = {};
  std::function<void(const std::string& path)> after_close = {};
  // Before each write, truncation and synchronization of any file.
  std::function<void()> before_change = {};
};

namespace vfs_shim {

struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
  std::string* main_path;  // set for a main database file only
};

inline sqlite3_vfs* real_vfs = nullptr;
inline sqlite3_vfs shim_vfs;
inline sqlite3_io_methods shim_methods;
inline VfsHooks hooks;

inline sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }
inline void changing() {
  if (hooks.before_change) hooks.before_change();
}

inline int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int open_flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->main_path = nullptr;
  shim->base.pMethods = nullptr;
  const int rc = real_vfs->xOpen(real_vfs, name, shim->real, open_flags, out_flags);
  if (rc != SQLITE_OK || !shim->real->pMethods) return rc;
  if ((open_flags & SQLITE_OPEN_MAIN_DB) != 0 && name != nullptr) shim->main_path = new std::string(name);
  shim_methods = *shim->real->pMethods;
  shim_methods.xClose = [](sqlite3_file* f) {
    auto* closing = reinterpret_cast<ShimFile*>(f);
    const int closed = closing->real->pMethods->xClose(closing->real);
    if (closing->main_path) {
      const std::string path = std::move(*closing->main_path);
      delete closing->main_path;
      closing->main_path = nullptr;
      if (hooks.after_close) hooks.after_close(path);
    }
    return closed;
  };
  shim_methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return real_of(f)->pMethods->xRead(real_of(f), b, n, o);
  };
  shim_methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    changing();
    return real_of(f)->pMethods->xWrite(real_of(f), b, n, o);
  };
  shim_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
    changing();
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
  };
  shim_methods.xSync = [](sqlite3_file* f, int flags) {
    changing();
    return real_of(f)->pMethods->xSync(real_of(f), flags);
  };
  shim_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
    return real_of(f)->pMethods->xFileSize(real_of(f), size);
  };
  shim_methods.xLock = [](sqlite3_file* f, int level) {
    const std::string* path = reinterpret_cast<ShimFile*>(f)->main_path;
    if (path && hooks.before_lock) hooks.before_lock(*path);
    return real_of(f)->pMethods->xLock(real_of(f), level);
  };
  shim_methods.xUnlock = [](sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); };
  shim_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
    return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
  };
  shim_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
    return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
  };
  shim_methods.xSectorSize = [](sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); };
  shim_methods.xDeviceCharacteristics = [](sqlite3_file* f) {
    return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
  };
  shim_methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real_of(f)->pMethods->xShmMap(real_of(f), region, size, extend, out);
  };
  shim_methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
  };
  shim_methods.xShmBarrier = [](sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); };
  shim_methods.xShmUnmap = [](sqlite3_file* f, int del) { return real_of(f)->pMethods->xShmUnmap(real_of(f), del); };
  shim_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
    return real_of(f)->pMethods->xFetch(real_of(f), o, n, out);
  };
  shim_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
    return real_of(f)->pMethods->xUnfetch(real_of(f), o, p);
  };
  shim->base.pMethods = &shim_methods;
  return SQLITE_OK;
}

}  // namespace vfs_shim

// The shim becomes the default file system with these hooks; false when SQLite refuses it.
[[nodiscard]] inline bool install_vfs_shim(VfsHooks hooks) {
  using namespace vfs_shim;
  if (!real_vfs) {
    real_vfs = sqlite3_vfs_find(nullptr);
    shim_vfs = *real_vfs;
    shim_vfs.zName = "test-shim";
    shim_vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + real_vfs->szOsFile;
    shim_vfs.xOpen = shim_open;
  }
  vfs_shim::hooks = std::move(hooks);
  return sqlite3_vfs_register(&shim_vfs, 1) == SQLITE_OK;
}

// SQLite's own file system the default again, for connections opened from now on; the hooks stay off.
inline void remove_vfs_shim() {
  using namespace vfs_shim;
  vfs_shim::hooks = {};
  if (real_vfs) (void)sqlite3_vfs_register(real_vfs, 1);
}

// The shim for one scope.
class ScopedVfsShim {
 public:
  explicit ScopedVfsShim(VfsHooks hooks) : installed_(install_vfs_shim(std::move(hooks))) {}
  ~ScopedVfsShim() { remove_vfs_shim(); }
  ScopedVfsShim(const ScopedVfsShim&) = delete;
  ScopedVfsShim& operator=(const ScopedVfsShim&) = delete;
  bool installed() const { return installed_; }

 private:
  bool installed_;
};

}  // namespace notebook::testing
