#include "notebook/commands/shared_files.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>

#include "notebook/cache/schema.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

namespace {

// The finaliser of splitmix64: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

struct TempKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

TempKey draw_key() {
  TempKey key;
  if (auto random = onestore::random_guid()) {
    std::memcpy(&key.k0, random->bytes.data(), 8);
    std::memcpy(&key.k1, random->bytes.data() + 8, 8);
    return key;
  }
  // Without the random source the stamp and the process id still tell writers apart; the thread's own
  // address keeps two threads' keys apart.
  static thread_local int anchor = 0;
  key.k0 = mix(reinterpret_cast<std::uintptr_t>(&anchor));
  key.k1 = mix(next_filetime() ^ key.k0);
  return key;
}

// A lock file holds "<stamp>\n<token>"; anything longer is not one of ours.
constexpr std::uint64_t kLockBytes = 256;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::optional<std::uint64_t> lock_stamp(std::span<const std::uint8_t> held) {
  const std::string_view text(reinterpret_cast<const char*>(held.data()), held.size());
  std::uint64_t stamp = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), stamp);
  if (ec != std::errc() || end == text.data() || end == text.data() + text.size() || *end != '\n') return std::nullopt;
  return stamp;
}

// Breaks the stale lock that held `seen`. It is renamed away first, so that of two writers breaking it
// only one takes it; when what was taken is no longer the stale lock (its holder's successor made a fresh
// one in between), it is handed back.
NotebookResult<void> break_stale_lock(NotebookStorage& storage, const std::string& lock,
                                      std::span<const std::uint8_t> seen) {
  const std::string away = temp_file_path(lock);
  auto moved = storage.rename(lock, away);
  if (!moved) {
    // Another writer broke it, or it was released: try for the lock again.
    if (is_io_failure(moved.error(), IoErrorKind::NotFound)) return {};
    return moved;
  }
  auto taken = storage.read_limited(away, kLockBytes);
  if (taken && std::ranges::equal(*taken, seen)) return storage.remove(away);
  if (storage.rename(away, lock)) return {};
  // A third lock stands there already; the one taken is dropped, and its holder's release leaves the
  // third alone since it holds another token.
  return storage.remove(away);
}

}  // namespace

SharedFileLock::~SharedFileLock() {
  if (!storage_) return;
  // Only a lock that is still this one's is removed; a failure leaves it to go stale.
  auto held = storage_->read_limited(path_, kLockBytes);
  if (held && std::ranges::equal(*held, bytes_of(held_))) (void)storage_->remove(path_);
}

NotebookResult<SharedFileLock> lock_shared_file(NotebookStorage& storage, std::string_view target) {
  const std::string lock = std::string(target) + ".lock";
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    const std::uint64_t now = next_filetime();
    const std::string mine = std::to_string(now) + "\n" + temp_file_path(target);
    auto made = storage.create_new(lock, bytes_of(mine));
    if (made) return SharedFileLock(storage, lock, mine);
    if (!is_io_failure(made.error(), IoErrorKind::AlreadyExists)) return std::unexpected(std::move(made.error()));
    auto held = storage.read_limited(lock, kLockBytes);
    if (!held) {
      if (is_io_failure(held.error(), IoErrorKind::NotFound)) continue;  // released meanwhile
      return std::unexpected(std::move(held.error()));
    }
    // A lock without a stamp is being written, or was left half-written by a writer that ended: only one
    // that stays so for half the tries counts as stale.
    const auto stamp = lock_stamp(*held);
    const bool stale = stamp ? now > *stamp && now - *stamp > kStaleLockAge : attempt >= kLockTries / 2;
    if (stale) {
      if (auto broken = break_stale_lock(storage, lock, *held); !broken) return std::unexpected(std::move(broken.error()));
      continue;
    }
    storage.pause_between_tries(std::chrono::milliseconds(kLockWaitMilliseconds));
  }
  return notebook_fail(IoErrorKind::ResourceBusy, "Another writer is saving " + std::string(target));
}

std::string temp_file_path(std::string_view target) {
  static thread_local const TempKey key = draw_key();
  const std::uint64_t pid = static_cast<std::uint64_t>(::getpid());
  const std::uint64_t hash = mix(mix(pid ^ key.k0) ^ next_filetime() ^ key.k1);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(target);
  out += '.';
  for (int shift = 60; shift >= 0; shift -= 4) out += kDigits[(hash >> shift) & 0xF];
  out += ".tmp";
  return out;
}

bool is_io_failure(const NotebookError& error, IoErrorKind kind) {
  const IoError* io = error.io();
  return io && io->kind == kind;
}

NotebookResult<void> prepare_shared_folders(NotebookStorage& storage, std::span<const std::string_view> folders) {
  for (std::string_view folder : folders) {
    auto made = storage.create_folder(folder);
    if (!made && !is_io_failure(made.error(), IoErrorKind::AlreadyExists)) return made;
  }
  return storage.hide(kSharedFolder);
}

NotebookResult<std::optional<std::vector<std::uint8_t>>> read_shared_file(NotebookStorage& storage,
                                                                          std::string_view path) {
  auto bytes = storage.read_limited(path, kSharedFileLimit);
  if (bytes) return std::optional(std::move(*bytes));
  if (is_io_failure(bytes.error(), IoErrorKind::NotFound)) return std::optional<std::vector<std::uint8_t>>();
  return std::unexpected(std::move(bytes.error()));
}

NotebookResult<std::vector<std::uint8_t>> shared_file_bytes(onestore::json::JsonResult<std::string> text) {
  if (!text) return notebook_fail(IoErrorKind::InvalidInput, onestore::json::to_string(text.error()));
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

NotebookResult<void> replace_shared_file(NotebookStorage& storage, std::string_view path,
                                         std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kSharedFileLimit) {
    return notebook_fail(IoErrorKind::FileTooLarge, "The shared file " + std::string(path) +
                                                        " would be larger than any reader takes (1 MiB)");
  }
  const std::string temporary = temp_file_path(path);
  if (auto made = storage.create_new(temporary, bytes); !made) return made;
  auto renamed = storage.rename_replacing(temporary, path);
  if (!renamed) {
    // The rename's failure is the one that counts; a temporary file left behind is only litter.
    (void)storage.remove(temporary);
  }
  return renamed;
}

}  // namespace notebook
