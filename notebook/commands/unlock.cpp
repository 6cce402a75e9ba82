// Unlocking a protected section and folding its stale caches into its own.
#include "notebook/commands/unlock.hpp"

#include <string>
#include <utility>
#include <vector>

#include "notebook/cache/replicas.hpp"
#include "notebook/discover/held.hpp"
#include "notebook/owner/owner.hpp"
#include "onestore/protected/protection.hpp"

namespace notebook {
namespace {

// One stale cache folded into the section's open cache and removed, or left as it is when it does not
// open or its edits are refused.
NotebookResult<void> fold_stale_cache(const SectionCache& own, const std::string& stale_path, const SectionKey& key) {
  std::vector<QueuedEdit> edits;
  {
    auto opened = open_cache(stale_path, key);
    if (!opened) return {};  // not ours to judge: it stays for a later unlock or a person to look at
    const ClosingCache stale(std::move(*opened));
    auto pending = read_section_queue(stale.get());
    if (!pending) return std::unexpected(pending.error());
    edits = std::move(*pending);
  }
  if (!edits.empty()) {
    auto queued = submit_section_edits(own, std::move(edits));
    if (!queued && queued.error().kind() == NotebookErrorKind::Rejected) return {};
    if (!queued) return std::unexpected(queued.error());
  }
  if (auto removed = remove_cache_files(stale_path); !removed) return notebook_fail(removed.error());
  return {};
}

}  // namespace

NotebookResult<SectionKey> unlock_section_caches(Notebook& notebook, std::string_view path,
                                                 std::string_view password) {
  auto section = find_section(notebook, path);
  if (!section) return std::unexpected(section.error());
  const std::string section_path = (*section)->path;
  auto image = notebook.storage->read_section(section_path);
  if (!image) return std::unexpected(image.error());
  auto key = onestore::unlock_section(*image, password);
  if (!key) return notebook_fail(key.error());

  std::vector<std::string> stale;
  for (StaleCache& cache : find_stale_caches(notebook)) {
    if (cache.section == section_path) stale.push_back(std::move(cache.path));
  }
  if (stale.empty()) return std::move(*key);

  auto own_path = section_cache_path(notebook, section_path);
  if (!own_path) return std::unexpected(own_path.error());
  auto opened = open_or_create_cache(*own_path, *image, *key);
  if (!opened) return std::unexpected(opened.error());
  const ClosingCache own(std::move(*opened));
  for (const std::string& stale_path : stale) {
    if (auto folded = fold_stale_cache(own.get(), stale_path, *key); !folded) return std::unexpected(folded.error());
  }
  return std::move(*key);
}

NotebookResult<section_state::Readable> read_unlocked_section(Notebook& notebook, std::string_view path,
                                                             const SectionKey& key) {
  auto section = find_section(notebook, path);
  if (!section) return std::unexpected(section.error());
  auto image = notebook.storage->read_section((*section)->path);
  if (!image) return std::unexpected(image.error());
  auto held = unlocked_section_held(std::move(*image), key);
  if (!held) return notebook_fail(held.error());
  return section_state::Readable{std::move(held->name), held->color, held->document};
}

}  // namespace notebook
