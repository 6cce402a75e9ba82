// The active outline and the select-all record's currency.
#include "canvas/editor/records.hpp"

#include <cstdio>
#include <cstdlib>

#include "onestore/onestore.hpp"

namespace canvas {

namespace records_detail {
[[noreturn]] void listed_index_out_of_bounds() {
  std::fputs("active outline index out of bounds\n", stderr);
  std::abort();
}
}  // namespace records_detail

DefaultFont default_font() { return DefaultFont{}; }

const EditableOutline& active_outline(const PageEditor& editor) {
  return std::visit(onestore::overloaded{
                        [&](const active_outline_kind::Listed& listed) -> const EditableOutline& {
                          if (listed.index >= editor.outlines.size()) records_detail::listed_index_out_of_bounds();
                          return editor.outlines[listed.index];
                        },
                        [](const active_outline_kind::WorkingCopy& copy) -> const EditableOutline& {
                          return *copy.outline;
                        },
                        [](const active_outline_kind::New& outline) -> const EditableOutline& {
                          return *outline.outline;
                        },
                    },
                    editor.active);
}

EditableOutline& active_outline(PageEditor& editor) {
  return const_cast<EditableOutline&>(active_outline(static_cast<const PageEditor&>(editor)));
}

std::optional<WholeSelectionMode> whole_selection_mode(const PageEditor& editor) {
  if (!editor.page_wide_selection || editor.provisional) return std::nullopt;
  const auto& recorded = *editor.page_wide_selection;
  const auto& outline = active_outline(editor);
  if (outline.identity != recorded.outline || !(outline.selection == recorded.selection)) return std::nullopt;
  return recorded.mode;
}

}  // namespace canvas
