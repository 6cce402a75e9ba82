// A conflict copy is built from section operations only, so the operations layer's own builders make and
// fill the page: a Conflict operation for a page the merged section still lists, an Import (with a level
// placement for a subpage) for one it lost. The creation record is made under the edit's time, so the new
// page carries the time of the edit that brings it.
#include "notebook/merge/conflict.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "notebook/merge/order.hpp"
#include "notebook/merge/page_copies.hpp"
#include "notebook/merge/page_ops.hpp"
#include "notebook/merge/section_ops.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/copy.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/write/edit_time.hpp"

namespace notebook {

using onestore::ExGuid;
namespace so = onestore::section_op;

namespace {

// The page where the local order had it: in front of the first later local page the merged section
// still lists in place, moved behind any page series that page opens.
NotebookResult<std::optional<ExGuid>> local_place(onestore::OpenSection& merged, const PageOrder& local_pages,
                                                  const std::set<ExGuid>& moved, const ExGuid& page,
                                                  const PageOrder& merged_pages) {
  std::optional<ExGuid> next;
  const auto found = std::ranges::find(local_pages, page, &PageLevel::page);
  if (found != local_pages.end() && std::next(found) != local_pages.end()) next = std::next(found)->page;
  auto series = page_series_map(merged);
  if (!series) return notebook_fail(series.error());
  return skip_grouped_pages(merged_pages, *series, surviving_anchor(local_pages, merged_pages, moved, page, next));
}

}  // namespace

NotebookResult<onestore::Edit> preserve_conflicting_page(onestore::OpenSection& merged, onestore::OpenSection& local,
                                                         const std::set<ExGuid>& moved, const ExGuid& page,
                                                         const onestore::Page& local_model, std::string_view author,
                                                         const std::set<ExGuid>& conflicting, std::uint64_t at,
                                                         const std::optional<onestore::Guid>& fixed_guid) {
  const onestore::Page copy = without_unsupported(local_model);
  const onestore::ScopedEditTimeOverride time(at);
  auto merged_pages = page_order(merged);
  if (!merged_pages) return notebook_fail(merged_pages.error());

  onestore::Edit edit{at, {}};
  if (order_holds(*merged_pages, page)) {
    auto op = conflict_page_op(page, copy, std::string(author), conflicting, fixed_guid);
    if (!op) return notebook_fail(op.error());
    edit.ops.emplace_back(onestore::op::Section{std::move(*op)});
  } else {
    auto local_pages = page_order(local);
    if (!local_pages) return notebook_fail(local_pages.error());
    auto anchor = local_place(merged, *local_pages, moved, page, *merged_pages);
    if (!anchor) return std::unexpected(anchor.error());
    auto creation = page_copy_creation(*anchor, copy, std::string(author), fixed_guid);
    if (!creation) return notebook_fail(creation.error());
    auto fresh = onestore::copy_page(copy);
    if (!fresh) return notebook_fail(fresh.error());
    const ExGuid space{creation->guid, 1};
    edit.ops.emplace_back(onestore::op::Section{so::Import{std::move(*creation), std::move(*fresh)}});
    const auto listed = std::ranges::find(*local_pages, page, &PageLevel::page);
    if (const std::uint32_t level = listed == local_pages->end() ? 1 : listed->level; level >= 2) {
      auto placement = onestore::page_placement_in_space(space, level);
      if (!placement) return notebook_fail(placement.error());
      edit.ops.emplace_back(onestore::op::Section{so::Pages{{std::move(*placement)}}});
    }
  }
  if (auto applied = onestore::apply_ops(merged, author, edit); !applied) return notebook_fail(applied.error());
  return edit;
}

}  // namespace notebook
