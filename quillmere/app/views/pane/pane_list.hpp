// The task pane's long lists ("pane results", "pane tags"): rows of one height cut into groups, each
// group's heading in a 22-point band above its first row, scrolled smoothly by the wheel, the keys and
// the scroll bar. Only the rows in view are declared; the geometry comes from the row count and the
// group starts alone (binary searches), so a list of thousands of rows costs a screenful.
//
// Between frames a list keeps, in the toolkit's per-Id `list_scrolls` memory, its offset and target,
// the row it follows (the anchor) and where last frame's rows stood in the viewport. When the content
// above changes (a re-sort, new results), the anchor — else the first row still there that was in view —
// is held where it stood on screen.
//
// The rows' content, the headings and the pane's small labels and combo boxes are declared here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere/app/views/pane/pane_order.hpp"
#include "ui/ui.hpp"

namespace quillmere {

inline constexpr double kHeadingBand = 22;
inline constexpr float kPaneResultRowHeight = 40;
inline constexpr float kTagRowHeight = 24;

// Where the rows of a list of n rows in groups stand in its content.
struct PaneGeometry {
  double row_height = 0;
  std::span<const std::size_t> group_starts;
  std::size_t rows = 0;

  // The groups whose first row is at or before row u.
  [[nodiscard]] std::size_t groups_upto(std::size_t u) const;
  [[nodiscard]] double top(std::size_t u) const;
  [[nodiscard]] double bottom(std::size_t u) const { return top(u) + row_height; }
  [[nodiscard]] double content_height() const;
  // The first row whose bottom lies below y; `rows` when there is none.
  [[nodiscard]] std::size_t first_bottom_after(double y) const;
  // The rows to declare at `offset` in a viewport this high: [first, last], none for no rows.
  [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> visible_range(double offset, double viewport) const;
};

// A row of the last frame: its position and its top relative to the viewport's top.
using ListedRow = std::pair<std::size_t, double>;

// The offset that keeps last frame's held row where it stood: the anchor when its top was inside the
// viewport, else the first row still present whose bottom was below the viewport's top; none when no
// row qualifies.
[[nodiscard]] std::optional<double> find_row_index(std::optional<std::size_t> anchor, std::span<const ListedRow> rows,
                                                   const PaneGeometry& geometry, double viewport);

// The selection after one key (Up, Down, Page Up, Page Down, Home, End); none when the key selects
// nothing (no rows, or another key).
[[nodiscard]] std::optional<std::size_t> pane_key_target(const PaneGeometry& geometry, ui::NamedKey key,
                                                         std::optional<std::size_t> selection, double offset,
                                                         double viewport);

struct PaneListInput {
  const OrderedList& list;
  float row_height = kPaneResultRowHeight;
  std::span<const ui::NamedKey> keys;  // taken for the list this frame, in arrival order
  bool hover_selects = false;
  std::uint8_t row_role = ui::access_role::ListBoxOption;
  bool row_selected_state = true;  // the rows' accessibility records carry their selected state
};

// Declares the list node with its visible rows and scroll bar and pops it. `row` declares a row's
// content inside its slot, which is the current parent; `heading` declares a group's heading. The
// selection (a position in display order) is read and updated.
ui::ListClick pane_list(ui::UiContext& ctx, ui::Id list, const ui::NodeStyle& style, const PaneListInput& input,
                        std::optional<std::size_t>& selection, const std::function<void(std::size_t)>& row);

struct ResultRows {
  std::span<SearchResult> results;
  const OrderedList& list;
  std::span<const std::string> dates;
  GiveResultTexts give_texts;  // asked of each row declared without its texts; none: rows have theirs
};
ui::ListClick results_list(ui::UiContext& ctx, ui::Id list, const ui::NodeStyle& style, std::span<const ui::NamedKey> keys,
                           std::optional<std::size_t>& selection, const ResultRows& rows);
struct TagRows {
  std::span<const TaggedNote> notes;
  const OrderedList& list;
};
ui::ListClick tags_list(ui::UiContext& ctx, ui::Id list, const ui::NodeStyle& style, const TagRows& rows);

void search_result_row(ui::UiContext& ctx, const SearchResult& result, std::string_view date, bool selected);
void tagged_note_row(ui::UiContext& ctx, const TaggedNote& note);
void group_heading_row(ui::UiContext& ctx, std::string_view heading);

// Whether a checked-off note of this shape has a completed picture of its own.
[[nodiscard]] bool shape_has_completed_art(std::uint16_t shape);
// The tag code `tag_art` takes for a note: the shape in bits 16 to 31, bit 8 for the completed picture.
[[nodiscard]] std::uint32_t note_art_code(const TaggedNote& note);

// A one-line text that fills the pane's width, 20 high.
void pane_label(ui::UiContext& ctx, ui::Id id, std::string_view text);
// The combo box with its menu "pane popup" under its Id; the item chosen this frame, if any.
[[nodiscard]] std::optional<std::size_t> pane_combo(ui::UiContext& ctx, ui::Id id, std::string_view label,
                                                    std::size_t current, std::span<const std::string_view> items,
                                                    float width);

}  // namespace quillmere
