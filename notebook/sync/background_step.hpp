// The background step of one section that has no live synchronization worker, run on its notebook's
// background thread: it decides cheaply whether the section needs attention (a trusted snapshot reads
// nothing, an idle cache is recognised from its summary without starting an owner thread), publishes
// what its cache holds into the file with the synchronization pass, and reports the file's snapshot
// afterwards. On a network folder or a share it also makes a missing cache, so every section keeps a
// local replica. One form for a local file and a share file: they differ only in the storage.
//
// The step keeps no state of its own and never waits for a cache held elsewhere: a busy cache answers
// at once, and the step stands back. A cache it opens lives only for the step; the owner thread it
// started has ended before the step returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/storage.hpp"

namespace notebook {

// The section file's header snapshot: its first 1024 bytes and its length.
using SectionSnapshot = EditSnapshot;

struct BackgroundStepReport {
  // Queued edits the cache holds after the step; 0 when there was no cache to ask, none when it could
  // not be asked (busy, or its statistics failed).
  std::optional<std::uint64_t> figure;
  NotebookResult<SectionSnapshot> result = SectionSnapshot{};
  // Meaningful on success only: the file's snapshot differs from the stored one, or a pass handed a
  // changed file to the section's owner.
  bool file_changed = false;
};

struct BackgroundStepInput {
  std::optional<std::string> cache_path;  // none when the section has no known cache
  std::optional<SectionSnapshot> stored;  // the snapshot kept from the last step
  bool trusted = false;                   // `stored` still matches the folder listing: read no header
  std::optional<std::vector<std::uint8_t>> prefetched;  // the whole file as read earlier; used at most once
  bool remote_storage = false;            // a network folder or a share: make a missing cache
};

// The storage a step's pass reads through: the prefetched image once, while its header and length are
// the current snapshot's; otherwise the section storage, whose other operations it passes on.
class PrefetchedImageStorage final : public SectionStorage {
 public:
  PrefetchedImageStorage(SectionStorage& storage, SectionSnapshot current,
                         std::optional<std::vector<std::uint8_t>> image)
      : storage_(storage), current_(std::move(current)), image_(std::move(image)) {}

  IoResult<std::vector<std::uint8_t>> read_whole_file() override;
  IoResult<EditSnapshot> take_snapshot() override { return storage_.take_snapshot(); }
  WriteResult write_file(std::uint64_t length, const FileStep& step) override {
    return storage_.write_file(length, step);
  }
  WriteResult renew_version(const EditSnapshot& snapshot) override { return storage_.renew_version(snapshot); }
  WriteResult commit(const onestore::Transaction& transaction) override { return storage_.commit(transaction); }

 private:
  SectionStorage& storage_;
  SectionSnapshot current_;
  std::optional<std::vector<std::uint8_t>> image_;
};

// The prefetched image when its header and length are `current`'s, and forgets it; else a read of the
// file through `storage`.
IoResult<std::vector<std::uint8_t>> reuse_prefetched_image(SectionStorage& storage, const SectionSnapshot& current,
                                                           std::optional<std::vector<std::uint8_t>>& image);

// Never fails without a report: every failure is the report's result.
[[nodiscard]] BackgroundStepReport background_sync_step(SectionStorage& storage, BackgroundStepInput input);

}  // namespace notebook
