// The background rewrite of a grown section file.
#include "notebook/sync/rewrite.hpp"

#include <utility>
#include <vector>

#include "notebook/sync/publication.hpp"
#include "onestore/section/reprotect.hpp"

namespace notebook {
namespace {

// Nothing of the queue stands between the file and the base.
NotebookResult<bool> quiet(const SectionCache& cache, const EditSnapshot& file) {
  auto state = with_cache_connection(cache, [](Connection& db) { return pending_attempt(db); });
  if (!state) return std::unexpected(state.error());
  return !state->attempt && !state->batches_exist && !state->remote && state->base == file;
}

bool due(std::uint64_t length, const RewriteWatch& watch) {
  return length > kRewriteFloor && length / kRewriteGrowth > watch.whole;
}

NotebookResult<std::optional<SectionRewritten>> rewrite_under_lock(const SectionCache& cache, SectionStorage& storage,
                                                                   const EditSnapshot& snapshot, RewriteWatch& watch) {
  auto guard = lock_cache_owner(cache);
  if (!guard) return std::unexpected(guard.error());
  auto idle = quiet(cache, snapshot);
  if (!idle) return std::unexpected(idle.error());
  if (!*idle) return std::nullopt;
  auto image = storage.read_whole_file();
  if (!image) return std::unexpected(NotebookError(notebook_error::RemoteIo{std::move(image.error())}));
  auto whole = onestore::rewrite_section_in_place(*image, std::nullopt);
  if (!whole) return notebook_fail(std::move(whole.error()));
  watch.whole = whole->size();
  if (!due(image->size(), watch)) return std::nullopt;

  // Typing went on while the image was made: its edits go out first, and a later look tries again.
  auto still = quiet(cache, snapshot);
  if (!still) return std::unexpected(still.error());
  if (!*still) {
    watch.whole = 0;
    return std::nullopt;
  }
  if (auto replaced = storage.replace_whole(snapshot, *whole); !replaced) {
    return std::unexpected(NotebookError(notebook_error::Remote{replaced.error().state, std::move(replaced.error().error)}));
  }
  const SectionRewritten done{image->size(), whole->size()};
  auto rebased = post_to_section_thread(cache, std::move(*whole));
  if (!rebased) return std::unexpected(rebased.error());
  return done;
}

}  // namespace

NotebookResult<std::optional<SectionRewritten>> rewrite_grown_section(const SectionCache& cache, SectionStorage& storage,
                                                                      RewriteWatch& watch) {
  if (cache.shared->key) return std::nullopt;  // a protected section is rewritten only with its password
  auto snapshot = storage.take_snapshot();
  if (!snapshot) return std::unexpected(NotebookError(notebook_error::RemoteIo{std::move(snapshot.error())}));
  if (!due(snapshot->length, watch)) return std::nullopt;
  auto rewritten = rewrite_under_lock(cache, storage, *snapshot, watch);
  // Not tried again until the file has grown past the threshold once more.
  if (!rewritten) watch.whole = snapshot->length;
  return rewritten;
}

}  // namespace notebook
