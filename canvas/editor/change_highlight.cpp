#include "canvas/editor/change_highlight.hpp"

#include <set>

#include "canvas/document/walk.hpp"
#include "canvas/editor/identities.hpp"

namespace canvas {

std::vector<std::pair<ExGuid, std::string>> paragraph_text_entries(const PageEditor& editor) {
  std::vector<std::pair<ExGuid, std::string>> out;
  for (const EditableOutline& outline : editor.outlines) {
    ElementWalk walk = outline_elements(outline.document);
    for (const auto& [id, paragraph] : paragraph_entries(walk)) out.emplace_back(id, text_object(*paragraph)->text.text);
  }
  return out;
}

void highlight_page_changes(PageEditor& shown, const PageEditor* earlier) {
  std::set<std::pair<ExGuid, std::string>> before;
  if (earlier) {
    for (auto& entry : paragraph_text_entries(*earlier)) before.insert(std::move(entry));
  }
  std::vector<ExGuid> changed;
  for (auto& entry : paragraph_text_entries(shown)) {
    if (!before.contains(entry)) changed.push_back(entry.first);
  }
  tint_page_paragraphs(shown, changed, kChangedParagraphTint);
}

void tint_page_paragraphs(PageEditor& shown, std::span<const ExGuid> identities, std::uint32_t tint) {
  for (EditableOutline& outline : shown.outlines) tint_paragraphs(outline.document, identities, tint);
}

}  // namespace canvas
