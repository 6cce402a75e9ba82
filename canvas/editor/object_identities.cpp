// Identities, positions and lists of the things of an open page.
#include "canvas/editor/object_identities.hpp"

#include <cmath>
#include <utility>

#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

std::optional<ExGuid> page_object_identity(const CanvasObject& object) {
  return std::visit(onestore::overloaded{
                        [](const canvas_object::ReadOnlyOutline& o) -> std::optional<ExGuid> { return o.content.id; },
                        [](const canvas_object::Picture& o) -> std::optional<ExGuid> { return o.image.id; },
                        [](const canvas_object::File& o) -> std::optional<ExGuid> { return o.attachment.id; },
                        [](const canvas_object::Drawing& o) -> std::optional<ExGuid> { return o.ink.id; },
                        [](const canvas_object::Placeholder& o) -> std::optional<ExGuid> {
                          return onestore::page_object_id(o.box.object);
                        },
                        [](const auto&) -> std::optional<ExGuid> { return std::nullopt; },
                    },
                    object);
}

bool page_identities_collide(std::set<ExGuid>& seen, const PageEditor& editor) {
  for (const EditableOutline& outline : editor.outlines) {
    if (!seen.insert(outline.identity).second) return true;
  }
  if (editor.title_block && !seen.insert(editor.title_block->date.outline.id).second) return true;
  for (const CanvasObject& object : editor.objects) {
    const std::optional<ExGuid> id = page_object_identity(object);
    if (id && !seen.insert(*id).second) return true;
  }
  return false;
}

std::expected<std::vector<std::pair<ObjectPosition, ObjectPosition>>, EditorError> resolve_position_changes(
    const PageEditor& editor, std::span<const ObjectPosition> changes) {
  std::vector<std::pair<ObjectPosition, ObjectPosition>> out;
  out.reserve(changes.size());
  for (const ObjectPosition& change : changes) {
    const std::optional<ObjectPosition> present = outline_by_identity(editor, change.identity);
    if (!present) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidStructure}});
    const auto finite = [](const std::optional<float>& v) { return !v || std::isfinite(*v); };
    if (!finite(change.x) || !finite(change.y)) return std::unexpected(EditorError{editor_error::InvalidGeometry{}});
    out.emplace_back(change, *present);
  }
  return out;
}

std::vector<PageParagraph> reparent_elements(std::vector<PageParagraph> elements, const ExGuid& old_parent,
                                             const ExGuid& new_parent) {
  for (PageParagraph& element : elements) {
    if (element.parent == old_parent) element.parent = new_parent;
  }
  return elements;
}

std::vector<onestore::page_op::Move> rejoin_moves(std::span<const ExGuid> elements,
                                                  const std::map<ExGuid, std::optional<ExGuid>>& parents,
                                                  const std::optional<ExGuid>& default_parent) {
  std::vector<onestore::page_op::Move> out;
  out.reserve(elements.size());
  for (const ExGuid& element : elements) {
    const auto recorded = parents.find(element);
    const bool set = recorded != parents.end() && recorded->second;
    out.push_back({element, set ? recorded->second : default_parent, std::nullopt});
  }
  return out;
}

EditResult<std::optional<std::string>> selected_outline_text(const OutlineDocument& document, const TextRange& range) {
  auto texts = selected_texts(document, range);
  if (!texts) return std::unexpected(texts.error());
  if (texts->empty()) return std::nullopt;
  std::string joined;
  for (std::size_t i = 0; i < texts->size(); ++i) {
    if (i > 0) joined += '\n';
    const FormattedText& text = (*texts)[i];
    for (std::size_t run = 0; run < text.spans.size(); ++run) {
      if (text.spans[run].format.hidden != true) joined += onestore::span_text(text, run);
    }
  }
  return joined;
}

EditResult<std::vector<std::string>> selected_text_per_outline(
    std::span<const EditableOutline* const> outlines, OutlineSelection (*selection_of)(const EditableOutline&)) {
  std::vector<std::string> out;
  for (const EditableOutline* outline : outlines) {
    auto text = selected_outline_text(outline->document, ordered_selection(selection_of(*outline)));
    if (!text) return std::unexpected(text.error());
    if (*text) out.push_back(std::move(**text));
  }
  return out;
}

std::optional<ListedItem> next_unlisted_item(std::span<const ListedItem> items, std::size_t& at,
                                             std::span<const ListedItem> known) {
  while (at < items.size()) {
    const ListedItem& item = items[at++];
    if (item.text && std::ranges::find(known, item) == known.end()) return item;
  }
  return std::nullopt;
}

}  // namespace canvas
