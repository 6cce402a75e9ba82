// Opening a page for editing. The page objects builder turns the stored objects into canvas objects and
// editable outlines; a page without an outline gets a new, still empty one beside its other objects,
// which stays off the list until it receives content. Every identity on the page is checked once here,
// so the editing code can rely on it.
#include "canvas/editor/open.hpp"

#include <cmath>
#include <set>
#include <utility>

#include "canvas/document/validate.hpp"
#include "canvas/document/walk.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/object_identities.hpp"
#include "canvas/editor/page_objects.hpp"
#include "canvas/outline/relayout.hpp"

namespace canvas {

namespace open_detail {

constexpr float kNewOutlineGap = 24.0f;
constexpr float kNewPageOutlineWidth = 240.0f;
constexpr float kStoredTitleWidth = 468.0f;

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }
EditorError layout_error(LayoutError error) { return editor_error::Layout{error}; }

// The builder's failures as the editor reports them: an editor failure it carried, or its own kind.
EditorError editor_error_of(const PageError& error) {
  return std::visit(onestore::overloaded{
                        [](const page_error::Layout& e) -> EditorError { return editor_error::Layout{e.error}; },
                        [](const page_error::Editor& e) -> EditorError { return e.error; },
                        [](const auto&) -> EditorError { return editor_error::InvalidGeometry{}; },
                    },
                    error);
}

// The right edge the new outline of an empty page keeps clear of: files, drawings and placeholders count.
float rightmost_object_edge(const std::vector<CanvasObject>& objects) {
  float right = 0.0f;
  for (const CanvasObject& object : objects) {
    const bool counts = std::holds_alternative<canvas_object::File>(object) ||
                        std::holds_alternative<canvas_object::Drawing>(object) ||
                        std::holds_alternative<canvas_object::Placeholder>(object);
    if (!counts) continue;
    const std::optional<PageRect> bounds = free_object_bounds(object);
    if (bounds && !std::isnan(bounds->x1)) right = std::max(right, bounds->x1);
  }
  return right;
}

bool has_text_leaf(const OutlineDocument& document) {
  ElementWalk walk = outline_elements(document);
  while (const std::optional<ElementRef> element = next_element(walk)) {
    if (text_object(*element->paragraph)) return true;
  }
  return false;
}

}  // namespace open_detail

std::expected<EditableOutline, EditorError> make_editable_outline(const LayoutContext& context,
                                                                  const onestore::Outline& outline,
                                                                  const Definitions& definitions) {
  using namespace open_detail;
  const onestore::Layout& layout = outline.layout;
  if ((layout.x && !std::isfinite(*layout.x)) || (layout.y && !std::isfinite(*layout.y))) {
    return std::unexpected(edit_error(EditError::InvalidRange));
  }
  if (outline.min_width && !(std::isfinite(*outline.min_width) && *outline.min_width > 0)) {
    return std::unexpected(layout_error(LayoutError::InvalidWidth));
  }
  if (outline.title && layout.max_height && !(std::isfinite(*layout.max_height) && *layout.max_height >= 0)) {
    return std::unexpected(layout_error(LayoutError::InvalidSpacing));
  }
  float width = kStoredTitleWidth;
  if (layout.reserved_width) {
    width = *layout.reserved_width;
  } else if (layout.max_width) {
    width = *layout.max_width;
  } else if (!outline.title) {
    return std::unexpected(layout_error(LayoutError::InvalidWidth));
  }
  auto laid_out = lay_out_outline(outline, context, definitions, width);
  if (!laid_out) return std::unexpected(layout_error(laid_out.error()));
  auto document = build_outline_document(outline.paragraphs);
  if (!document) return std::unexpected(edit_error(document.error()));
  if (!has_text_leaf(*document)) return std::unexpected(edit_error(EditError::InvalidStructure));

  EditableOutline out;
  out.document = std::move(*document);
  out.indents = outline.indents;
  out.layout = std::move(*laid_out);
  out.min_width = outline.min_width;
  out.x = layout.x;
  out.y = layout.y;
  out.max_width = layout.max_width;
  out.max_height = layout.max_height;
  out.reserved_width = layout.reserved_width;
  out.width_set_by_user = layout.width_set_by_user.value_or(false);
  out.identity = outline.id;
  out.title = outline.title;
  return out;
}

std::expected<EditableOutline, EditorError> make_new_outline(const LayoutContext& context, OutlineDocument document,
                                                             float x, float y, float width) {
  using namespace open_detail;
  if (!std::isfinite(x) || !std::isfinite(y)) return std::unexpected(edit_error(EditError::InvalidRange));
  const PageParagraph& first = document.paragraphs.front();
  const onestore::TextObject* text = text_object(first);
  const bool has_content = !(document.paragraphs.size() == 1 && text && text->text.text.empty());
  auto laid_out = lay_out_new_outline(document.paragraphs, context, width);
  if (!laid_out) return std::unexpected(layout_error(laid_out.error()));
  auto identity = onestore::new_ex_guid();
  if (!identity) return std::unexpected(edit_error(identity.error()));

  EditableOutline out;
  out.document = std::move(document);
  out.indents = {18.0f, 0.0f, 27.0f, 27.0f};
  out.layout = std::move(*laid_out);
  out.x = x;
  out.y = y;
  out.max_width = width;
  out.width_set_by_user = has_content;
  out.identity = *identity;
  return out;
}

std::expected<PageEditor, EditorError> build_page_editor(std::vector<EditableOutline> outlines,
                                                         Definitions definitions,
                                                         std::optional<TitleBlock> title_block) {
  using namespace open_detail;
  if (outlines.empty()) return std::unexpected(edit_error(EditError::InvalidRange));
  std::set<ExGuid> seen;
  const auto check = [&](const ExGuid& identity, std::span<const PageParagraph> paragraphs) -> EditorStatus {
    if (!seen.insert(identity).second) return std::unexpected(edit_error(EditError::InvalidStructure));
    if (auto valid = validate_paragraphs(paragraphs, {}, 0, seen); !valid) {
      return std::unexpected(edit_error(valid.error()));
    }
    return {};
  };
  for (const EditableOutline& outline : outlines) {
    if (auto ok = check(outline.identity, outline.document.paragraphs); !ok) return std::unexpected(ok.error());
  }
  if (title_block) {
    const onestore::Outline& date = title_block->date.outline;
    if (auto ok = check(date.id, date.paragraphs); !ok) return std::unexpected(ok.error());
  }
  PageEditor editor;
  editor.outlines = std::move(outlines);
  editor.definitions = std::move(definitions);
  editor.title_block = std::move(title_block);
  editor.active = active_outline_kind::Listed{0};
  return editor;
}

std::expected<PageEditor, EditorError> new_outline_editor(const LayoutContext& context, OutlineDocument document,
                                                          float width) {
  auto outline = make_new_outline(context, std::move(document), 0.0f, 0.0f, width);
  if (!outline) return std::unexpected(outline.error());
  const bool blank = is_blank_outline(*outline);
  std::vector<EditableOutline> outlines;
  outlines.push_back(std::move(*outline));
  auto editor = build_page_editor(std::move(outlines), {}, std::nullopt);
  if (!editor) return std::unexpected(editor.error());
  if (blank) {
    auto owned = std::make_unique<EditableOutline>(std::move(editor->outlines.back()));
    editor->outlines.pop_back();
    editor->active = active_outline_kind::New{0, std::move(owned)};
  }
  return editor;
}

std::expected<PageEditor, EditorError> open_page(onestore::Page page, const LayoutContext& context) {
  using namespace open_detail;
  std::string stored_title = page.title;
  std::vector<onestore::PageObject> stored_objects = page.objects;
  Definitions stored_definitions = page.definitions;

  auto built = page_objects(page, context, true);
  if (!built) return std::unexpected(editor_error_of(built.error()));
  PageObjects& parts = *built;

  const bool made_new = parts.outlines.empty();
  if (made_new) {
    const float right = rightmost_object_edge(parts.objects);
    auto document = document_from_texts({onestore::rich_text_with_format("", Format{})});
    if (!document) return std::unexpected(edit_error(document.error()));
    auto outline = make_new_outline(context, std::move(*document), right > 0.0f ? right + kNewOutlineGap : 0.0f,
                                    0.0f, kNewPageOutlineWidth);
    if (!outline) return std::unexpected(outline.error());
    parts.outlines.push_back(std::move(*outline));
  }
  auto editor = build_page_editor(std::move(parts.outlines), std::move(page.definitions), std::move(parts.date));
  if (!editor) return std::unexpected(editor.error());
  if (made_new) {
    auto owned = std::make_unique<EditableOutline>(std::move(editor->outlines.back()));
    editor->outlines.pop_back();
    editor->active = active_outline_kind::New{0, std::move(owned)};
  }
  editor->objects = std::move(parts.objects);
  editor->titles = std::move(parts.title_records);
  editor->deferred_paragraphs = std::move(parts.synthetic_paragraphs);
  editor->page_identity = page.identity;
  editor->page_title = std::move(page.title);
  editor->created = page.created;
  editor->margin_origin = page.margin_origin;
  editor->rtl = page.rtl;
  editor->color = page.color;
  editor->rule_lines = std::move(page.rule_lines);
  std::set<ExGuid> seen;
  if (page_identities_collide(seen, *editor)) return std::unexpected(edit_error(EditError::InvalidStructure));

  onestore::Page base;
  base.title = std::move(stored_title);
  base.identity = editor->page_identity;
  base.created = editor->created;
  base.margin_origin = editor->margin_origin;
  base.rtl = editor->rtl;
  base.color = editor->color;
  base.rule_lines = editor->rule_lines;
  base.objects = std::move(stored_objects);
  base.definitions = std::move(stored_definitions);
  editor->base = PageBase{std::move(base), {}, {}};
  return editor;
}

PageContents page_contents(const PageEditor& editor) {
  return PageContents{editor.title_block ? &*editor.title_block : nullptr, editor.outlines, editor.objects};
}

}  // namespace canvas
