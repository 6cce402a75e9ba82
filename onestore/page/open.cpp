#include "onestore/page/open.hpp"

#include <utility>

#include "onestore/document/decode.hpp"
#include "onestore/page/build.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/versions/versions.hpp"

namespace onestore {

Result<Page> open_page_model(const OpenSection& section, const ExGuid& page) {
  auto dated = open_dated_page_model(section, page);
  if (!dated) return std::unexpected(dated.error());
  return std::move(dated->page);
}

Result<DatedPage> open_dated_page_model(const OpenSection& section, const ExGuid& page) {
  auto document = page_document(section, page);
  if (!document) return std::unexpected(document.error());
  const LoadedRevision& stored = space_objects(section.spaces.at(page));
  auto model = page_model(document->document, document->page, &stored.objects);
  if (!model) return std::unexpected(model.error());
  return DatedPage{std::move(*model), latest_modified(document->document)};
}

Result<Page> open_page_version(const OpenSection& section, const ExGuid& page, const ExGuid& version) {
  auto document = page_version_document(section, page, version);
  if (!document) return std::unexpected(document.error());
  return page_model(document->document, document->page, &document->objects.objects);
}

}  // namespace onestore
