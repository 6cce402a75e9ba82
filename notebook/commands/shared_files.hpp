// The notebook's shared settings folder, ".quillmere" under its root: the files that travel with the
// notebook and that every machine opening it reads and writes (themes.json, tags.json and the tag
// pictures in tags/).
//
// Several machines may save the same file at once, so a file is never simply overwritten with what one
// writer holds. A save reads the file, merges its changes into what it found, writes the result to a
// temporary file of a fresh name beside the target, renames that onto the target (replacing it) and reads
// the file back: when merging the changes into what came back changes nothing, every change is there.
// Otherwise another writer's rename came between, and the save starts over, three times at most, then
// fails with ResourceBusy. A reader sees the old file or the new one, never a part.
//
// The read-back alone does not keep two writers' changes: a writer whose read came before another's
// rename replaces that writer's file, after that writer's read-back found its changes in place and
// reported success. So writers also take turns: a save holds the file's lock, a file of the target's
// name and ".lock" that only one writer can create (the storage's create_new never replaces), and
// removes it when done. The lock holds the FILETIME at which it was taken; one older than
// kStaleLockAge was left by a writer that ended mid-save and is broken (renamed away under a fresh name,
// so two writers breaking it at once do not both go on). Readers take no lock.
//
// What stays true:
// - Nothing larger than kSharedFileLimit is ever put in place: every reader refuses such a file
//   (FileTooLarge), so writing one would lock every machine out of the file for good.
// - A temporary file whose rename failed is removed again (its own failure is not the one reported).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/notebook_storage.hpp"
#include "onestore/support/json.hpp"

namespace notebook {

inline constexpr std::string_view kSharedFolder = ".quillmere";
// The most any shared file or tag picture holds, in bytes (1 MiB).
inline constexpr std::uint64_t kSharedFileLimit = 1'048'576;
inline constexpr int kSharedSaveAttempts = 3;
// How often a writer tries for a lock another writer holds, and how long it waits between tries.
inline constexpr int kLockTries = 120;
inline constexpr int kLockWaitMilliseconds = 25;
// A lock older than this (FILETIME units: two minutes) is stale; a save takes seconds at the most.
inline constexpr std::uint64_t kStaleLockAge = 2ull * 60 * 10'000'000;

// A fresh name beside `target`: the target, ".", 16 lowercase hexadecimal digits and ".tmp". The digits
// are a hash of the process id and a stamp of next_filetime under a key drawn once per thread, so two
// writers, or two attempts of one writer, never pick the same name.
std::string temp_file_path(std::string_view target);

// Whether the failure is an I/O failure of that kind.
bool is_io_failure(const NotebookError& error, IoErrorKind kind);

// Creates each folder in turn (one that exists already is no failure), then hides ".quillmere".
NotebookResult<void> prepare_shared_folders(NotebookStorage& storage, std::span<const std::string_view> folders);

// The shared file's bytes, or nothing when there is no such file; a file over the limit is FileTooLarge.
NotebookResult<std::optional<std::vector<std::uint8_t>>> read_shared_file(NotebookStorage& storage,
                                                                          std::string_view path);

// `bytes` put in the place of `path` through a temporary file and a replacing rename.
NotebookResult<void> replace_shared_file(NotebookStorage& storage, std::string_view path,
                                         std::span<const std::uint8_t> bytes);

// Whether the file could hold the record: its compact text, read back as a reader reads the file (the
// byte reader, which takes only UTF-8), gives the record again. A number that is not finite has no text
// at all.
template <class T, class Write, class Read>
bool file_can_hold(const T& record, Write write, Read read) {
  auto text = write(record);
  if (!text) return false;
  auto tree = onestore::json::parse_value_bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
  if (!tree) return false;
  auto back = read(*tree);
  return back && *back == record;
}

// The bytes of a file's text, or InvalidInput with the writer's failure (the caller checked what it
// writes, so this is only a last guard).
NotebookResult<std::vector<std::uint8_t>> shared_file_bytes(onestore::json::JsonResult<std::string> text);

// A shared file's lock while it is held; released (removed) when dropped.
class SharedFileLock {
 public:
  // `held` is what the lock file holds: the stamp and a token no other lock has.
  SharedFileLock(NotebookStorage& storage, std::string path, std::string held)
      : storage_(&storage), path_(std::move(path)), held_(std::move(held)) {}
  SharedFileLock(SharedFileLock&& other) noexcept
      : storage_(std::exchange(other.storage_, nullptr)), path_(std::move(other.path_)), held_(std::move(other.held_)) {}
  SharedFileLock& operator=(SharedFileLock&&) = delete;
  ~SharedFileLock();

 private:
  NotebookStorage* storage_;
  std::string path_;
  std::string held_;
};

// The lock of the shared file `target`, taken once no other writer holds it (a stale lock broken);
// ResourceBusy when another writer still holds it after every try.
NotebookResult<SharedFileLock> lock_shared_file(NotebookStorage& storage, std::string_view target);

// The save cycle, under the file's lock. `read` reads the file as the caller's value (leniently: only a storage failure fails),
// `merge` merges the caller's changes into a value, `text` writes a value as the file's bytes.
template <class T, class Read, class Merge, class Text>
NotebookResult<T> save_shared_file(NotebookStorage& storage, std::string_view path, Read read, Merge merge,
                                   Text text) {
  auto lock = lock_shared_file(storage, path);
  if (!lock) return std::unexpected(std::move(lock.error()));
  for (int attempt = 0; attempt < kSharedSaveAttempts; ++attempt) {
    NotebookResult<T> held = read(storage);
    if (!held) return held;
    merge(*held);
    NotebookResult<std::vector<std::uint8_t>> bytes = text(*held);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (auto put = replace_shared_file(storage, path, *bytes); !put) return std::unexpected(std::move(put.error()));
    NotebookResult<T> back = read(storage);
    if (!back) return back;
    T check = *back;
    merge(check);
    if (check == *back) return back;
  }
  return notebook_fail(IoErrorKind::ResourceBusy);
}

}  // namespace notebook
