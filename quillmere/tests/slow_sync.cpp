// A disk that is slow to sync, for the program's tests: preloaded into the program, it holds every
// fsync and fdatasync of a cache database file (a path under QUILLMERE_SLOW_SYNC_DIR with ".sqlite" in
// its name: the database, its journal or its write-ahead log) for QUILLMERE_SLOW_SYNC_MS milliseconds
// before the real call, as a busy disk holds a COMMIT. Every other file syncs as usual.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

using SyncCall = int (*)(int);

std::chrono::milliseconds held_for(int fd) {
  const char* dir = std::getenv("QUILLMERE_SLOW_SYNC_DIR");
  const char* ms = std::getenv("QUILLMERE_SLOW_SYNC_MS");
  if (dir == nullptr || ms == nullptr || *dir == '\0') return std::chrono::milliseconds(0);
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return std::chrono::milliseconds(0);
  const std::string_view path(target, static_cast<std::size_t>(length));
  if (!path.starts_with(dir) || path.find(".sqlite") == std::string_view::npos) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(std::atol(ms));
}

int held_sync(const char* name, int fd) {
  const auto held = held_for(fd);
  if (held.count() > 0) std::this_thread::sleep_for(held);
  const auto real = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name));
  return real == nullptr ? -1 : real(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return held_sync("fsync", fd); }
extern "C" int fdatasync(int fd) { return held_sync("fdatasync", fd); }
