// The background rewrite of a grown section file.
#include "notebook/sync/rewrite.hpp"

#include <algorithm>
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

NotebookResult<std::optional<SectionRewritten>> rewrite_under_lock(const SectionCache& cache, SectionStorage& storage,
                                                                   RewriteWatch& watch) {
  auto guard = lock_cache_owner(cache);
  if (!guard) return std::unexpected(guard.error());
  // On a share this program's other writers of the file wait for the turn as a publication does, and the
  // replacement's own open keeps every other writer out; the file is looked at again under the turn.
  auto turn = storage.wait_turn();
  if (!turn) return std::unexpected(NotebookError(notebook_error::RemoteIo{std::move(turn.error())}));
  auto snapshot = storage.take_snapshot();
  if (!snapshot) return std::unexpected(NotebookError(notebook_error::RemoteIo{std::move(snapshot.error())}));
  if (!rewrite_due(snapshot->length, watch)) return std::nullopt;
  auto idle = quiet(cache, *snapshot);
  if (!idle) return std::unexpected(idle.error());
  if (!*idle) return std::nullopt;
  auto image = storage.read_whole_file();
  if (!image) return std::unexpected(NotebookError(notebook_error::RemoteIo{std::move(image.error())}));
  // A file another program changed since the snapshot is its to publish into, and the next pass's.
  if (image->size() != snapshot->length ||
      !std::equal(snapshot->header.begin(), snapshot->header.end(), image->begin())) {
    return std::nullopt;
  }
  // A protected section is written again under its own key, which the cache holds while it is unlocked.
  auto whole = onestore::rewrite_section_in_place(*image, cache.shared->key);
  if (!whole) return notebook_fail(std::move(whole.error()));
  watch.whole = whole->size();
  if (!rewrite_due(image->size(), watch)) return std::nullopt;

  // Typing went on while the image was made: its edits go out first, and a later look tries again.
  auto still = quiet(cache, *snapshot);
  if (!still) return std::unexpected(still.error());
  if (!*still) {
    watch.whole = 0;
    return std::nullopt;
  }
  if (auto replaced = storage.replace_whole(*snapshot, *whole); !replaced) {
    return std::unexpected(NotebookError(notebook_error::Remote{replaced.error().state, std::move(replaced.error().error)}));
  }
  const SectionRewritten done{image->size(), whole->size()};
  auto rebased = post_to_section_thread(cache, std::move(*whole));
  if (!rebased) return std::unexpected(rebased.error());
  return done;
}

}  // namespace

bool rewrite_due(std::uint64_t length, const RewriteWatch& watch) {
  return length > kRewriteFloor && length / kRewriteGrowth > watch.whole;
}

NotebookResult<std::optional<SectionRewritten>> rewrite_grown_section(const SectionCache& cache, SectionStorage& storage,
                                                                      RewriteWatch& watch) {
  auto snapshot = storage.take_snapshot();
  if (!snapshot) return std::unexpected(NotebookError(notebook_error::RemoteIo{std::move(snapshot.error())}));
  if (!rewrite_due(snapshot->length, watch)) return std::nullopt;
  auto rewritten = rewrite_under_lock(cache, storage, watch);
  // Not tried again until the file has grown past the threshold once more.
  if (!rewritten) watch.whole = snapshot->length;
  return rewritten;
}

}  // namespace notebook
