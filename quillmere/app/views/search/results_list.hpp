// The list of search results under the search field: rows 42 points high under two headings (pages
// whose title matched, then pages that matched only in their text), each row the page's title and
// snippet with their matches marked and the place the page lives in. Only the rows in view are
// declared; the list's scroll position lives in the toolkit's list memory under the list's identity,
// the selected row in the caller's record.
//
// Geometry: the first heading stands above row 0, the second (when both kinds of rows are there)
// above the first text-only row; row i lies at 42 × i plus 24 for each heading above it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/state/search_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

inline constexpr float kResultRowHeight = 42;
inline constexpr float kResultHeadingHeight = 24;
// Behind a match: a translucent yellow that reads on light and dark rows.
inline constexpr ui::Rgba kMatchHighlight{1.0f, 0.82f, 0.0f, 0.45f};

// The text without its leading and trailing blanks (spaces, tabs, line ends), as queries and titles
// are judged blank or shown in headings.
[[nodiscard]] std::string_view trim_blank(std::string_view text);

// How the rows fall under the headings: `count` rows, the first `title_matches` of them title hits.
struct ResultLayout {
  std::size_t count = 0;
  std::size_t title_matches = 0;
  float row_height = kResultRowHeight;

  [[nodiscard]] std::size_t headings() const;
  // The row's top from the top of the content, headings included.
  [[nodiscard]] float row_top(std::size_t row) const;
  [[nodiscard]] float content_height() const;
  // The largest scroll offset for a view `viewport` high, never below 0.
  [[nodiscard]] float largest_offset(float viewport) const;
  // The first row whose bottom lies below `y` (count when none does).
  [[nodiscard]] std::size_t first_row_below(float y) const;
};

// The selection after one key of the list (Up, Down, Page Up, Page Down, Home, End; others change
// nothing) for the view at `offset`, `viewport` high. With nothing selected Down takes the first row
// showing in the view and Up the last row ending inside it.
[[nodiscard]] std::optional<std::size_t> result_key_target(const ResultLayout& layout, draw::NamedKey key,
                                                           std::optional<std::size_t> selected, float offset,
                                                           float viewport);
// The least change of `target` that shows the whole row, clamped to the list's offsets.
[[nodiscard]] float offset_showing_row(const ResultLayout& layout, std::size_t row, float target, float viewport);
// One frame of the shown offset following the target: 1 − 2^(−dt / 0.03 s) of the way, settled
// within 0.25.
[[nodiscard]] float follow_offset(float shown, float target, float seconds);

// "(Notebook/Section)": the open library whose path begins the key (before its first line feed) and
// its section, a single section by its display name, else its path less a final ".one". A library no
// longer open leaves the notebook name empty.
[[nodiscard]] std::string search_location_label(std::span<const LibraryHandle> libraries, std::string_view key);

// What the list asks of each row it declares, and only of those (a long list is mostly out of view): the
// location shown beside its title, and, when given, the row's title ranges and snippet before it shows.
struct ResultRowSource {
  std::function<std::string(const SearchResult&)> location;
  GiveResultTexts give_texts;
};

// A text node with each match range marked behind its text; a range that is empty-ended backwards,
// runs past the text or cuts a character is left unmarked. Declared under the current parent and popped.
void text_with_highlights(ui::UiContext& ui, const ui::IdKey& key, std::string_view text,
                          std::span<const notebook::ByteRange> ranges, ui::NodeStyle style);

// The pages of the section `key` that the current results name; none in find-on-page or for a blank
// query.
[[nodiscard]] std::set<onestore::ExGuid> result_pages_in_section(const SearchState& search, std::string_view key);

struct ResultHeadings {
  std::string titles;  // above the title hits
  std::string bodies;  // above the rest
};

struct ResultsListAnswer {
  bool clicked = false;
  std::optional<std::size_t> selected;
};

// The list `list` (a fixed `width` × `height` node under the current parent): its visible rows, the
// headings, the scroll bar, the keys taken from the field moving the selection. Hovering while the
// pointer moves selects with `select_on_hover`; a click selects and reports.
[[nodiscard]] ResultsListAnswer search_results_list(ui::UiContext& ui, ui::Id list, std::span<SearchResult> results,
                                                    const ResultRowSource& source,
                                                    const ResultHeadings& headings, float width, float height,
                                                    std::span<const draw::NamedKey> keys,
                                                    std::optional<std::size_t> selected, bool select_on_hover);

}  // namespace quillmere
