// Opening a page for editing: the editor of a stored page, of a single new outline, and the two
// constructors of editable outlines. Nothing is partly built: a failure drops every intermediate part.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// Called on worker threads; touches only its arguments and the read-only layout context.
[[nodiscard]] std::expected<PageEditor, EditorError> open_page(onestore::Page page, const LayoutContext& context);

// Checks identities across the outlines and the title block and assembles an editor with every other part
// at its initial value.
[[nodiscard]] std::expected<PageEditor, EditorError> build_page_editor(std::vector<EditableOutline> outlines,
                                                                       Definitions definitions,
                                                                       std::optional<TitleBlock> title_block);

[[nodiscard]] std::expected<PageEditor, EditorError> new_outline_editor(const LayoutContext& context,
                                                                        OutlineDocument document, float width);

[[nodiscard]] std::expected<EditableOutline, EditorError> make_editable_outline(const LayoutContext& context,
                                                                                const onestore::Outline& outline,
                                                                                const Definitions& definitions);

// A new outline with a fresh identity.
[[nodiscard]] std::expected<EditableOutline, EditorError> make_new_outline(const LayoutContext& context,
                                                                           OutlineDocument document, float x,
                                                                           float y, float width);

struct PageContents {
  const TitleBlock* title_block = nullptr;
  std::span<const EditableOutline> outlines;
  std::span<const CanvasObject> objects;
};
PageContents page_contents(const PageEditor& editor);

}  // namespace canvas
