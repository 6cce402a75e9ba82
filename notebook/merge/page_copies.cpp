// Page copies as Import and Conflict operations.
#include "notebook/merge/page_copies.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "notebook/merge/page_ops.hpp"
#include "onestore/page/build.hpp"
#include "onestore/page/copy.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/pages/placement.hpp"

namespace notebook {

namespace {

namespace so = onestore::section_op;

// The new page's title: the page's own when it has a title object, none otherwise (a creation given a
// title makes a title object, which the page copied may not have).
std::optional<std::string> creation_title(const onestore::Page& page) {
  const bool titled = std::ranges::any_of(
      page.objects, [](const onestore::PageObject& object) { return std::holds_alternative<onestore::Title>(object); });
  if (!titled) return std::nullopt;
  return page.title;
}

// A creation record at the end of the page list, titled as the page is.
onestore::Result<onestore::PageCreation> creation_for(const onestore::Page& page, std::string author) {
  return page_copy_creation(std::nullopt, page, std::move(author), std::nullopt);
}

// The Import of a fresh copy of the page under the creation record.
onestore::Result<onestore::SectionOp> imported(onestore::PageCreation creation, const onestore::Page& page) {
  auto copy = onestore::copy_page(page);
  if (!copy) return std::unexpected(copy.error());
  return onestore::SectionOp(so::Import{std::move(creation), std::move(*copy)});
}

}  // namespace

onestore::Result<onestore::SectionOp> import_page_op(const onestore::Page& page, std::string author) {
  auto creation = creation_for(page, std::move(author));
  if (!creation) return std::unexpected(creation.error());
  if (page.identity && page.created) {
    creation = onestore::keep_page_identity(std::move(*creation), *page.identity, *page.created);
    if (!creation) return std::unexpected(creation.error());
  }
  if (auto date = onestore::page_date_texts(page)) {
    creation = onestore::set_page_date(std::move(*creation), std::move(date->first), std::move(date->second));
    if (!creation) return std::unexpected(creation.error());
  }
  return imported(std::move(*creation), page);
}

onestore::Result<onestore::SectionOp> copy_import_op(const onestore::Page& page, std::string author) {
  auto creation = creation_for(page, std::move(author));
  if (!creation) return std::unexpected(creation.error());
  return imported(std::move(*creation), page);
}

onestore::Page without_unsupported(onestore::Page page) {
  std::erase_if(page.objects, [](const onestore::PageObject& object) {
    return std::holds_alternative<onestore::Unsupported>(object);
  });
  return page;
}

onestore::Result<onestore::PageCreation> page_copy_creation(const std::optional<onestore::ExGuid>& before,
                                                            const onestore::Page& page, std::string author,
                                                            const std::optional<onestore::Guid>& fixed_guid) {
  // The copy's title is made afresh by its creation; the filling gives it the look of the page's title.
  auto creation = onestore::new_page_creation(before, creation_title(page), std::move(author));
  if (!creation) return creation;
  if (!fixed_guid) return creation;
  return onestore::page_creation_with_guid(std::move(*creation), *fixed_guid);
}

onestore::Result<onestore::SectionOp> conflict_page_op(const onestore::ExGuid& of, const onestore::Page& page,
                                                       std::string author,
                                                       const std::set<onestore::ExGuid>& candidates,
                                                       const std::optional<onestore::Guid>& fixed_guid) {
  const onestore::Page kept = without_unsupported(page);
  const PageIndex index = index_page(kept);
  // Ascending, as the set gives them: the objects the page still holds.
  std::vector<onestore::ExGuid> conflicting;
  for (const onestore::ExGuid& id : candidates) {
    if (index.entries.contains(id)) conflicting.push_back(id);
  }
  auto copy = onestore::copy_page_with(kept, conflicting);
  if (!copy) return std::unexpected(copy.error());
  auto creation = page_copy_creation(std::nullopt, kept, std::move(author), fixed_guid);
  if (!creation) return std::unexpected(creation.error());
  return onestore::SectionOp(so::Conflict{of, std::move(*creation), std::move(*copy), std::move(conflicting)});
}

onestore::Result<onestore::SectionOp> conflict_refill_op(const onestore::ExGuid& of, const onestore::ExGuid& copy,
                                                       const onestore::Page& page, std::string author,
                                                       std::vector<onestore::ExGuid> objects) {
  auto creation = page_copy_creation(std::nullopt, page, std::move(author), copy.guid);
  if (!creation) return std::unexpected(creation.error());
  return onestore::SectionOp(so::Conflict{of, std::move(*creation), page, std::move(objects)});
}

}  // namespace notebook
