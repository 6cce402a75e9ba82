#include "onestore/page/open.hpp"

#include <variant>

#include "onestore/page/build.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/versions/versions.hpp"

namespace onestore {

Result<Page> open_page_model(const OpenSection& section, const ExGuid& page) {
  auto document = page_document(section, page);
  if (!document) return std::unexpected(document.error());
  const ObjectSpaceState& state = section.spaces.at(page);
  const auto* working = std::get_if<WorkingRevision>(&state.revision);
  const LoadedRevision& stored =
      working ? working->objects.revision : std::get<StoredSpaceRevision>(state.revision).objects;
  return page_model(document->document, document->page, &stored.objects);
}

Result<Page> open_page_version(const OpenSection& section, const ExGuid& page, const ExGuid& version) {
  auto document = page_version_document(section, page, version);
  if (!document) return std::unexpected(document.error());
  return page_model(document->document, document->page, &document->objects.objects);
}

}  // namespace onestore
