#include "onestore/edit/routines.hpp"

namespace onestore {

Page single_outline_page(const ExGuid& identity, const std::map<ExGuid, Definition>& definitions,
                         std::span<const PageParagraph> paragraphs) {
  Outline outline;
  outline.id = identity;
  outline.paragraphs.assign(paragraphs.begin(), paragraphs.end());
  Page page;
  page.margin_origin = Point{0.0f, 0.0f};
  page.objects.emplace_back(std::move(outline));
  page.definitions = definitions;
  return page;
}

}  // namespace onestore
