#include "notebook/sync/background_step.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "notebook/cache/schema.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/sync/pass.hpp"
#include "onestore/read/schema.hpp"

namespace notebook {
// The step's own helpers, named apart from those of the pass it is compiled with.
namespace background_step_detail {

// The image is the file the snapshot was taken of: same length, same first bytes.
bool matches(const std::vector<std::uint8_t>& image, const SectionSnapshot& snapshot) {
  return image.size() == snapshot.length && snapshot.header.size() == onestore::kHeaderSize &&
         image.size() >= onestore::kHeaderSize &&
         std::equal(snapshot.header.begin(), snapshot.header.end(), image.begin());
}

// Another connection holds the cache: every connection is exclusive and never waits.
bool held_elsewhere(const NotebookError& error) {
  const auto* database = std::get_if<notebook_error::Database>(&error.value);
  if (database) {
    const int code = database->error.code & 0xff;
    return database->error.kind == DatabaseError::Kind::Sqlite && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
  }
  const IoError* io = error.io();
  return io && (io->kind == IoErrorKind::WouldBlock || io->kind == IoErrorKind::ResourceBusy);
}

bool already_exists(const NotebookError& error) {
  const IoError* io = error.io();
  return io && io->kind == IoErrorKind::AlreadyExists;
}

BackgroundStepReport succeeded(std::optional<std::uint64_t> figure, SectionSnapshot snapshot, bool changed) {
  return BackgroundStepReport{figure, std::move(snapshot), changed};
}

BackgroundStepReport failed(std::optional<std::uint64_t> figure, NotebookError error) {
  return BackgroundStepReport{figure, std::unexpected(std::move(error)), false};
}

NotebookError storage_failure(IoError error) { return NotebookError(notebook_error::RemoteIo{std::move(error)}); }

// The cache made for a section on a network folder or a share that had none, from the file's image.
BackgroundStepReport create_missing_cache(SectionStorage& storage, const std::string& path,
                                          const SectionSnapshot& current,
                                          std::optional<std::vector<std::uint8_t>>& prefetched, bool changed) {
  auto image = reuse_prefetched_image(storage, current, prefetched);
  if (!image) return failed(std::nullopt, storage_failure(std::move(image.error())));
  // Checked before anything is made: a short file never leaves a folder or a cache behind.
  if (image->size() < onestore::kHeaderSize) {
    return failed(std::nullopt, NotebookError(onestore::Error{0, "Truncated revision-store header"}));
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code made;
    std::filesystem::create_directories(parent, made);
    if (made) {
      const IoErrorKind kind = io_error_kind_of_errno(made.value());
      if (kind == IoErrorKind::AlreadyExists) return succeeded(std::nullopt, current, false);
      return failed(std::nullopt, NotebookError(IoError(kind, "Cannot create the cache folder " + parent.string() +
                                                                  ": " + made.message())));
    }
  }
  if (auto created = create_cache(path, *image, std::nullopt); !created) {
    if (already_exists(created.error())) return succeeded(std::nullopt, current, false);
    return failed(std::nullopt, std::move(created.error()));
  }
  SectionSnapshot own{std::vector<std::uint8_t>(image->begin(), image->begin() + onestore::kHeaderSize),
                      image->size()};
  return succeeded(0, std::move(own), changed);
}

}  // namespace background_step_detail

IoResult<std::vector<std::uint8_t>> reuse_prefetched_image(SectionStorage& storage, const SectionSnapshot& current,
                                                           std::optional<std::vector<std::uint8_t>>& image) {
  if (image && background_step_detail::matches(*image, current)) {
    std::vector<std::uint8_t> taken = std::move(*image);
    image.reset();
    return taken;
  }
  return storage.read_whole_file();
}

IoResult<std::vector<std::uint8_t>> PrefetchedImageStorage::read_whole_file() {
  return reuse_prefetched_image(storage_, current_, image_);
}

BackgroundStepReport background_sync_step(SectionStorage& storage, BackgroundStepInput input) {
  using namespace background_step_detail;
  SectionSnapshot current;
  if (input.stored && input.trusted) {
    current = *input.stored;
  } else {
    auto taken = storage.take_snapshot();
    if (!taken) return failed(std::nullopt, storage_failure(std::move(taken.error())));
    current = std::move(*taken);
  }
  if (input.prefetched && input.prefetched->size() < onestore::kHeaderSize) input.prefetched.reset();
  const bool changed = input.stored && *input.stored != current;

  if (!input.cache_path) return succeeded(0, std::move(current), changed);
  const std::string& path = *input.cache_path;
  struct stat metadata {};
  if (::stat(path.c_str(), &metadata) != 0) {
    if (!input.remote_storage) return succeeded(0, std::move(current), changed);
    return create_missing_cache(storage, path, current, input.prefetched, changed);
  }

  // An idle cache is told from its summary alone, without starting an owner thread.
  {
    auto db = connect_cache(path);
    NotebookResult<CacheSummary> summary = db ? read_cache_summary(*db) : std::unexpected(db.error());
    if (!summary && held_elsewhere(summary.error())) return succeeded(std::nullopt, std::move(current), false);
    if (summary && summary->edits == 0 && summary->base == current) return succeeded(0, std::move(current), changed);
  }

  auto opened = open_cache(path, std::nullopt);
  if (!opened) {
    if (held_elsewhere(opened.error())) return succeeded(std::nullopt, std::move(current), false);
    return failed(std::nullopt, std::move(opened.error()));
  }
  const ClosingCache cache(std::move(*opened));
  PrefetchedImageStorage reading(storage, current, std::move(input.prefetched));
  bool handed_changed = false;
  NotebookResult<SectionSnapshot> result = current;
  for (;;) {
    auto outcome = run_sync_batches(cache.get(), reading);
    if (!outcome) {
      result = std::unexpected(std::move(outcome.error()));
      break;
    }
    if (!outcome->changed.empty()) handed_changed = true;
    if (outcome->state && std::holds_alternative<edit_outcome_kind::Published>(*outcome->state)) continue;
    auto after = storage.take_snapshot();
    if (!after) {
      result = std::unexpected(storage_failure(std::move(after.error())));
    } else {
      result = std::move(*after);
    }
    break;
  }

  std::optional<std::uint64_t> figure;
  if (auto statistics = read_cache_owner_state(cache.get()); statistics && statistics->edits >= 0) {
    figure = static_cast<std::uint64_t>(statistics->edits);
  }
  if (!result) return failed(figure, std::move(result.error()));
  // The file the step leaves differs from the one the engine kept: a publication changed it too.
  const bool file_changed = changed || handed_changed || (input.stored && *input.stored != *result);
  return succeeded(figure, std::move(*result), file_changed);
}

}  // namespace notebook
