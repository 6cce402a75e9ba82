// The copies of the pages the queue changed.
#include "notebook/owner/changed_pages.hpp"

#include <set>
#include <utility>

#include "notebook/cache/base.hpp"
#include "notebook/cache/queue.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/working.hpp"
#include "notebook/merge/page_copies.hpp"
#include "onestore/page/open.hpp"

namespace notebook {

namespace {

// The Import of the page as the queue made it, for one changed page.
NotebookResult<PageCopyEdit> copy_of_changed_page(const onestore::Page& page, const std::string& author) {
  auto op = copy_import_op(without_unsupported(page), author);
  if (!op) return notebook_fail(op.error());
  return PageCopyEdit{author, onestore::Edit{next_filetime(), {onestore::op::Section{std::move(*op)}}}};
}

}  // namespace

NotebookResult<std::vector<PageCopyEdit>> copy_changed_pages(const SectionCache& cache) {
  auto image = [&]() -> NotebookResult<std::vector<std::uint8_t>> {
    auto lock = lock_cache_connection(cache);
    if (!lock) return std::unexpected(lock.error());
    return read_base_image(lock->db());
  }();
  if (!image) return std::unexpected(image.error());
  auto base = open_cached_image(std::move(*image), cache.shared->key);
  if (!base) return std::unexpected(base.error());
  auto queue = read_section_queue(cache);
  if (!queue) return std::unexpected(queue.error());

  std::vector<PageCopyEdit> copies;
  std::set<onestore::ExGuid> handled;
  for (const QueuedEdit& queued : *queue) {
    for (const onestore::ExGuid& space : spaces_of_edit(queued.edit, cache.root)) {
      if (!handled.insert(space).second) continue;
      // The section space and pages the queue deleted have no page model to copy.
      auto working = query_section_object(cache, space);
      if (!working) continue;
      if (auto stored = onestore::open_page_model(*base, space); stored && *stored == *working) continue;
      auto copy = copy_of_changed_page(*working, queued.author);
      if (!copy) return std::unexpected(copy.error());
      copies.push_back(std::move(*copy));
    }
  }
  return copies;
}

}  // namespace notebook
