// The page operations the store receives for the editor's changes. Every change is recorded as it is
// committed; a change without an expression as page operations marks the pending changes failed with a
// message, and every later operation is dropped until the canvas takes them.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

using PageOpsResult = std::expected<std::vector<onestore::PageOp>, std::string>;

void record_page_ops(PageEditor& editor, PageOpsResult ops);
[[nodiscard]] PageOpsResult edit_page_changes(PageEditor& editor, const EditableOutline& outline,
                                              const InverseEdit& inverse);
[[nodiscard]] PageOpsResult new_outline_changes(PageEditor& editor, const onestore::Outline& snapshot);
[[nodiscard]] PageOpsResult position_page_changes(const PageEditor& editor, const ObjectPosition& previous);
// The operations that turn the stored outline from `replaced` into the current one; with none, the
// operations that add the current one.
[[nodiscard]] PageOpsResult outline_page_changes(PageEditor& editor, const ExGuid& outline,
                                                 const EditableOutline* replaced);
journal::PageBackground set_page_appearance(PageEditor& editor, std::optional<std::uint32_t> color,
                                            std::optional<onestore::RuleLines> rule_lines);
// The pending changes, leaving an empty Ok list; the PageBase grows by the taken operations, or is dropped
// when they had failed.
PendingPageChanges take_page_changes(PageEditor& editor);
std::optional<ExGuid> next_in_page_order(const PageEditor& editor, const ExGuid& identity);

}  // namespace canvas
