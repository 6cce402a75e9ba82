// The page operations the store receives for the editor's changes. Every change is recorded as it is
// committed; a change without an expression as page operations marks the pending changes failed with a
// message, and every later operation is dropped until the canvas takes them.
//
// The operations come from the store library's own lowering: a change inside one paragraph list is the
// list before and after, cut to the whole top-level families the change touches (lower_paragraph_change);
// an outline that enters the page, or one outline from one version to another, is the page without and
// with it (lower_page_change). Only positions, widths, page colour and rule lines, table column widths
// and tag lists are built here directly.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

using PageOpsResult = std::expected<std::vector<onestore::PageOp>, std::string>;

inline constexpr std::string_view kLostStoredPage = "The editor lost track of the stored page";
inline constexpr std::string_view kUnsupportedMove = "Unsupported objects cannot be moved";

// Appends the operations while the pending changes are Ok; a message makes them Failed. A deferred
// paragraph goes in (an Insert at its outline's end) right before the first operation that concerns its
// outline: one naming the outline or anything its document holds.
void record_page_ops(PageEditor& editor, PageOpsResult ops);
[[nodiscard]] PageOpsResult edit_page_changes(PageEditor& editor, const EditableOutline& outline,
                                              const InverseEdit& inverse);
[[nodiscard]] PageOpsResult new_outline_changes(PageEditor& editor, const onestore::Outline& snapshot);
[[nodiscard]] PageOpsResult position_page_changes(const PageEditor& editor, const ObjectPosition& previous);
// The operations that turn the stored outline from `replaced` into the current one: the stretch between
// the elements both share at their start and end lowered as an edit's change is (lower_paragraph_change),
// then its geometry (outline_geometry); with none, the operations that add the current one.
[[nodiscard]] PageOpsResult outline_page_changes(PageEditor& editor, const ExGuid& outline,
                                                 const EditableOutline* replaced);
journal::PageBackground set_page_appearance(PageEditor& editor, std::optional<std::uint32_t> color,
                                            std::optional<onestore::RuleLines> rule_lines);
// The pending changes, leaving an empty Ok list; the PageBase grows by the taken operations, or is dropped
// when they had failed.
PendingPageChanges take_page_changes(PageEditor& editor);
std::optional<ExGuid> next_in_page_order(const PageEditor& editor, const ExGuid& identity);

// --- The pieces the producers are made of ---

// Positions start..end of a container's list `current` hold what replaced `old`: the operations that
// turn the stored list (current with start..end put back to `old`) into `current`. `container` is the
// outline's or the cell's identity. The lowering sees the whole top-level families around the change,
// so every parent it meets is in its lists, and inserts at the end go before the family that follows:
// the changed stretch with those families around it (elements_around_stretch) goes through
// stretch_paragraph_ops, the store's lowering its paragraph step, so a list is never left empty.
[[nodiscard]] PageOpsResult lower_paragraph_change(const ExGuid& container, std::span<const PageParagraph> current,
                                                   std::uint64_t start, std::uint64_t end,
                                                   std::span<const PageParagraph> old,
                                                   const Definitions& definitions);

// An outline's geometry from `previous` to `present`: the store's rule (outline_geometry_ops), a Position
// when x or y differ, a Width when the width or the user-set flag differ.
[[nodiscard]] PageOpsResult outline_geometry(const ExGuid& identity, const onestore::Layout& previous,
                                             const onestore::Layout& present);

// The Tags operation that gives an object `tags`, with the definitions of `definitions` they use.
onestore::PageOp tag_page_changes(const ExGuid& object, std::vector<onestore::Tag> tags,
                                  const Definitions& definitions);

// The outline with that identity as the editor holds it now: a working copy or a new outline standing
// for it first, then the list.
const EditableOutline* held_outline(const PageEditor& editor, const ExGuid& identity);

// The identities an operation names: the objects, paragraphs, texts and containers it reaches into (none
// for the page-wide ones and for a new object).
std::vector<ExGuid> op_identities(const onestore::PageOp& op);
// Whether the operation names the paragraph or its text object.
bool op_refers_to_paragraph(const onestore::PageOp& op, const ExGuid& paragraph, const PageParagraph& content);

// The definitions the paragraphs (their cells' included) refer to: styles, lists and tags.
Definitions paragraph_definitions(const Definitions& definitions, std::span<const PageParagraph> paragraphs);

// --- A changed stretch of an outline's element list ---

// Elements at the set's indexes below `first` in increasing order, then the stretch, then those at the
// set's indexes from `first` on.
std::vector<PageParagraph> elements_around_stretch(const std::set<std::uint64_t>& indexes, std::uint64_t first,
                                                   std::span<const PageParagraph> elements,
                                                   std::span<const PageParagraph> stretch);

// The operations of a stretch whose new elements are `stretch` and whose gone elements are `gone`: the
// deletes of the gone, then the store's lowering of the stretch into the outline (`step`). A stretch that
// leaves no element gets one empty paragraph, inserted first, so the stored outline never lacks one.
using ParagraphStep = std::function<PageOpsResult(std::span<const PageParagraph>)>;
[[nodiscard]] PageOpsResult stretch_paragraph_ops(std::vector<PageParagraph>& stretch, const ExGuid& outline,
                                                  std::span<const ExGuid> gone, const ParagraphStep& step);

}  // namespace canvas
