// Identity indexes over documents and pages.
#include "canvas/editor/identities.hpp"

#include <set>

namespace canvas {

std::vector<std::pair<ExGuid, const PageParagraph*>> paragraph_entries(ElementWalk& walk) {
  std::vector<std::pair<ExGuid, const PageParagraph*>> out;
  while (const auto element = next_element(walk)) {
    if (text_object(*element->paragraph)) out.emplace_back(element->paragraph->id, element->paragraph);
  }
  return out;
}

std::vector<std::pair<ExGuid, const PageParagraph*>> table_entries(ElementWalk& walk) {
  std::vector<std::pair<ExGuid, const PageParagraph*>> out;
  while (const auto element = next_element(walk)) {
    if (const onestore::Table* table = table_of(*element->paragraph)) out.emplace_back(table->id, element->paragraph);
  }
  return out;
}

std::vector<std::pair<ExGuid, const onestore::Outline*>> page_outline_entries(
    std::span<const onestore::PageObject> objects, std::span<const onestore::Outline> more) {
  std::vector<std::pair<ExGuid, const onestore::Outline*>> out;
  for (const onestore::PageObject& object : objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) out.emplace_back(outline->id, outline);
    if (const auto* title = std::get_if<onestore::Title>(&object)) {
      for (const onestore::Outline& outline : title->outlines) out.emplace_back(outline.id, &outline);
    }
  }
  for (const onestore::Outline& outline : more) out.emplace_back(outline.id, &outline);
  return out;
}

void tint_paragraphs(OutlineDocument& document, std::span<const ExGuid> identities, std::uint32_t tint) {
  const std::set<ExGuid> listed(identities.begin(), identities.end());
  if (listed.empty()) return;
  ElementWalk walk = outline_elements(document);
  while (const auto element = next_element(walk)) {
    const onestore::TextObject* text = text_object(*element->paragraph);
    if (!text) continue;
    if (listed.contains(element->paragraph->id) || listed.contains(text->id)) {
      document.tints.insert_or_assign(element->paragraph->id, tint);
    }
  }
}

std::vector<ExGuid> unparented_identities(std::span<const PageParagraph> elements) {
  std::vector<ExGuid> out;
  for (const PageParagraph& element : elements) {
    if (!element.parent) out.push_back(element.id);
  }
  return out;
}

}  // namespace canvas
