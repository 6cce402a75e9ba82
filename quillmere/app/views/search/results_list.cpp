#include "quillmere/app/views/search/results_list.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

#include "quillmere/app/services/library/library.hpp"

namespace quillmere {

namespace results_list_detail {

constexpr float kScrollPadding = 6;  // kept clear at the right for the bar while the list scrolls
constexpr float kFollowHalfLife = 0.03f;
constexpr float kFollowSettle = 0.25f;
constexpr float kPlaceWidth = 150;

// A page outline with its corner folded.
constexpr std::string_view kPageIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4 1.75h5.25L12.5 5v9.25H4z" )"
    R"(fill="none" stroke="currentColor" stroke-width="1.1" stroke-linejoin="round"/>)"
    R"(<path d="M9.25 1.75V5h3.25" fill="none" stroke="currentColor" stroke-width="1.1" stroke-linejoin="round"/></svg>)";

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool character_boundary(std::string_view text, std::uint64_t at) {
  return at <= text.size() && (at == text.size() || !continuation_byte(text[at]));
}

// The last row that ends at or above `y` within the view starting at `top`; none when no row does.
std::optional<std::size_t> last_row_ending_by(const ResultLayout& layout, float top, float y) {
  std::optional<std::size_t> found;
  for (std::size_t row = layout.first_row_below(top); row < layout.count; ++row) {
    if (layout.row_top(row) + layout.row_height > y) break;
    found = row;
  }
  return found;
}

}  // namespace results_list_detail

std::string_view trim_blank(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t ResultLayout::headings() const {
  if (count == 0) return 0;
  return title_matches > 0 && title_matches < count ? 2 : 1;
}

float ResultLayout::row_top(std::size_t row) const {
  float top = row_height * static_cast<float>(row);
  if (count == 0) return top;
  top += kResultHeadingHeight;
  if (headings() == 2 && row >= title_matches) top += kResultHeadingHeight;
  return top;
}

float ResultLayout::content_height() const {
  return row_height * static_cast<float>(count) + kResultHeadingHeight * static_cast<float>(headings());
}

float ResultLayout::largest_offset(float viewport) const { return std::max(content_height() - viewport, 0.0f); }

std::size_t ResultLayout::first_row_below(float y) const {
  // Row tops only grow, so the first bottom past `y` is found by halving.
  std::size_t low = 0;
  std::size_t high = count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (row_top(middle) + row_height > y) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

std::optional<std::size_t> result_key_target(const ResultLayout& layout, draw::NamedKey key,
                                             std::optional<std::size_t> selected, float offset, float viewport) {
  using draw::NamedKey;
  if (layout.count == 0) return selected;
  const std::size_t last = layout.count - 1;
  const auto page = static_cast<std::size_t>(std::max(std::floor(viewport / layout.row_height), 1.0f));
  switch (key) {
    case NamedKey::ArrowDown:
      if (selected) return std::min(*selected + 1, last);
      return std::min(layout.first_row_below(offset), last);
    case NamedKey::ArrowUp:
      if (selected) return *selected == 0 ? 0 : *selected - 1;
      return results_list_detail::last_row_ending_by(layout, offset, offset + viewport).value_or(0);
    case NamedKey::PageDown:
      if (!selected) return 0;
      return std::min(*selected + page, last);
    case NamedKey::PageUp:
      if (!selected) return 0;
      return *selected > page ? *selected - page : 0;
    case NamedKey::Home:
      return 0;
    case NamedKey::End:
      return last;
    default:
      return selected;
  }
}

float offset_showing_row(const ResultLayout& layout, std::size_t row, float target, float viewport) {
  const float top = layout.row_top(row);
  const float bottom = top + layout.row_height;
  if (top < target) target = top;
  if (bottom > target + viewport) target = bottom - viewport;
  return std::clamp(target, 0.0f, layout.largest_offset(viewport));
}

float follow_offset(float shown, float target, float seconds) {
  using namespace results_list_detail;
  const float next = shown + (target - shown) * (1.0f - std::exp2(-seconds / kFollowHalfLife));
  return std::abs(target - next) < kFollowSettle ? target : next;
}

std::string search_location_label(std::span<const LibraryHandle> libraries, std::string_view key) {
  const std::size_t split = key.find('\n');
  const std::string_view library_path = key.substr(0, split);
  const std::string_view section_path = split == std::string_view::npos ? std::string_view{} : key.substr(split + 1);
  const Library* library = nullptr;
  for (const LibraryHandle& open : libraries)
    if (open && open->path == library_path) library = open.get();
  std::string section;
  if (library && std::holds_alternative<library_content::SingleSection>(library->content)) {
    section = section_display_name(section_path);
  } else {
    std::string_view shown = section_path;
    if (shown.size() >= 4 && shown.ends_with(".one")) shown.remove_suffix(4);
    section = std::string(shown);
  }
  return "(" + (library ? library->name : std::string()) + "/" + section + ")";
}


void text_with_highlights(ui::UiContext& ui, const ui::IdKey& key, std::string_view text,
                          std::span<const notebook::ByteRange> ranges, ui::NodeStyle style) {
  using namespace results_list_detail;
  style.text = text;
  const bool fixed_height = style.height.size_kind() == ui::SizeKind::Fixed;
  const float node_height = style.height.value;
  const float padding_x = style.padding.x;
  const float padding_y = style.padding.y;
  ui::ui_add_node(ui, ui::ui_id_of(ui::ui_current_parent(ui), key), style);
  for (const notebook::ByteRange& range : ranges) {
    if (range.start > range.end || !character_boundary(text, range.start) || !character_boundary(text, range.end))
      continue;
    const float before = ui::ui_text_width(ui, text.substr(0, range.start)).width;
    const ui::TextExtent match = ui::ui_text_width(ui, text.substr(range.start, range.end - range.start));
    // A node sized to its text has the text right under its top padding.
    const float top = fixed_height ? (node_height - match.height) / 2 : padding_y;
    ui::ui_add_shape(ui, ui::Rect{padding_x + before - 1, top, padding_x + before + match.width + 1, top + match.height},
                     kMatchHighlight, 2);
  }
  ui::ui_pop(ui);
}

std::set<onestore::ExGuid> result_pages_in_section(const SearchState& search, std::string_view key) {
  std::set<onestore::ExGuid> pages;
  if (search.find_mode || trim_blank(search.search_query).empty()) return pages;
  for (const SearchResult& result : search.search_results)
    if (result.key == key) pages.insert(result.page);
  return pages;
}

ResultsListAnswer search_results_list(ui::UiContext& ui, ui::Id list, std::span<SearchResult> results,
                                      const ResultRowSource& source, const ResultHeadings& headings,
                                      float width, float height, std::span<const draw::NamedKey> keys,
                                      std::optional<std::size_t> selected, bool select_on_hover) {
  using namespace results_list_detail;
  const ui::UiTheme& theme = ui.theme;
  ResultLayout layout{results.size(),
                      static_cast<std::size_t>(std::ranges::count(results, true, &SearchResult::title_match))};
  const float largest = layout.largest_offset(height);
  ui::ListScroll& scroll = ui.list_scrolls[list];

  ResultsListAnswer answer{false, selected};
  if (answer.selected && *answer.selected >= layout.count) answer.selected.reset();
  const std::optional<std::size_t> before_keys = answer.selected;
  for (const draw::NamedKey key : keys)
    answer.selected = result_key_target(layout, key, answer.selected, static_cast<float>(scroll.current), height);

  // Wheel turns over the list or its rows, from the previous frame's layout.
  float wheel = 0;
  const auto take_wheel = [&](const ui::UiResponse& response) {
    for (const ui::UiEvent& event : response.events)
      if (const auto* turn = std::get_if<ui::event::Wheel>(&event)) wheel += turn->dy;
  };
  take_wheel(ui::ui_response(ui, list));
  // A response is handed out once a frame: the rows' are taken here and read again below.
  std::map<std::size_t, ui::UiResponse> taken;
  for (const auto& [row, top] : scroll.rows) {
    ui::UiResponse response = ui::ui_response(ui, ui::ui_id_of(list, ui::IdKey::indexed("rows", row)));
    take_wheel(response);
    taken.emplace(row, std::move(response));
  }
  float target = std::clamp(static_cast<float>(scroll.target) - wheel, 0.0f, largest);
  if (answer.selected && answer.selected != before_keys) target = offset_showing_row(layout, *answer.selected, target, height);

  // The bar's drag moves rows and target alike.
  float shown = std::clamp(static_cast<float>(scroll.current), 0.0f, largest);
  ui::NodeStyle frame;
  frame.width = ui::SizeSpec::fixed(width);
  frame.height = ui::SizeSpec::fixed(height);
  frame.direction = ui::kDirectionColumn;
  frame.flags = ui::node_flag::clip_children;
  frame.role = ui::access_role::ListBox;
  ui::ui_add_node(ui, list, frame);
  if (ui::AccessNode* access = ui::ui_node_access(ui, list)) access->label = std::string("Search results");
  const ui::ScrollBarAnswer bar = ui::ui_scroll_bar(ui, "bar", true, 0, largest, shown, height,
                                                    ui::color_mix(theme.muted_text, theme.control_fill, 0.5f));
  if (bar.moved) shown = target = std::clamp(bar.position, 0.0f, largest);
  shown = follow_offset(shown, target, ui.frame_delta);
  if (shown != target) ui::ui_repaint_after(ui, std::chrono::milliseconds(16));

  const float row_width = width - (largest > 0 ? kScrollPadding : 0);
  const auto overlay = [&](float top, float node_height) {
    ui::NodeStyle style;
    style.width = ui::SizeSpec::fixed(row_width);
    style.height = ui::SizeSpec::fixed(node_height);
    style.flags = ui::node_flag::overlay;
    style.overlay_offset = {0, top - shown};
    return style;
  };
  const auto heading = [&](std::size_t which, float top) {
    ui::NodeStyle style = overlay(top, kResultHeadingHeight);
    style.text = which == 0 ? headings.titles : headings.bodies;
    style.text_color = theme.muted_text;
    style.bold = 1;
    style.padding = {6, 4};
    style.role = ui::access_role::Label;
    (void)ui::ui_leaf(ui, ui::IdKey::indexed("heading", which), style);
  };

  scroll.rows.clear();
  const std::size_t first = layout.first_row_below(shown);
  for (std::size_t i = first; i < layout.count; ++i) {
    const float top = layout.row_top(i);
    if (top >= shown + height) break;
    const bool starts_group = i == 0 || (layout.headings() == 2 && i == layout.title_matches);
    if (starts_group) heading(i == 0 && layout.title_matches > 0 ? 0 : 1, top - kResultHeadingHeight);
    SearchResult& result = results[i];
    if (source.give_texts && !result.has_texts) source.give_texts(result);
    const ui::Id row = ui::ui_id_of(list, ui::IdKey::indexed("rows", i));
    const auto kept = taken.find(i);
    const ui::UiResponse response = kept != taken.end() ? std::move(kept->second) : ui::ui_response(ui, row);
    if (response.clicked) {
      answer.clicked = true;
      answer.selected = i;
    } else if (select_on_hover && response.hovered && ui.pointer_moved) {
      answer.selected = i;
    }
    scroll.rows.emplace_back(i, top - shown);

    const bool lit = answer.selected == i;
    ui::NodeStyle style = overlay(top, layout.row_height);
    style.direction = ui::kDirectionRow;
    style.flags |= ui::node_flag::clickable;
    style.role = ui::access_role::ListBoxOption;
    ui::ui_add_node(ui, row, style);
    if (ui::AccessNode* access = ui::ui_node_access(ui, row)) {
      access->label = result.title;
      access->selected = lit;
    }
    ui::NodeStyle box;
    box.width = ui::SizeSpec::fill(1);
    box.height = ui::SizeSpec::fill(1);
    box.padding = {6, 3};
    box.gap = 6;
    box.radius = 4;
    if (lit) box.background = ui::color_mix_35(theme);
    const ui::Rgba text_colour = lit ? theme.strong_text : theme.text;
    ui::ui_add_node(ui, ui::ui_id(ui, "result"), box);
    ui::NodeStyle icon;
    icon.width = ui::SizeSpec::fixed(16);
    icon.height = ui::SizeSpec::fixed(18);
    icon.icon = results_list_detail::kPageIcon;
    icon.text_color = theme.muted_text;
    (void)ui::ui_leaf(ui, ui::IdKey::of("icon"), icon);
    ui::NodeStyle lines;
    lines.width = ui::SizeSpec::fill(1);
    lines.height = ui::SizeSpec::fill(1);
    lines.direction = ui::kDirectionColumn;
    ui::ui_add_node(ui, ui::ui_id(ui, "lines"), lines);
    ui::NodeStyle top_row;
    top_row.width = ui::SizeSpec::fill(1);
    top_row.height = ui::SizeSpec::fixed(18);
    top_row.gap = 6;
    ui::ui_add_node(ui, ui::ui_id(ui, "top"), top_row);
    ui::NodeStyle title;
    title.width = ui::SizeSpec::fill(1);
    title.height = ui::SizeSpec::fixed(18);
    title.text_color = text_colour;
    title.bold = 1;
    title.wrap = ui::WrapMode::Ellipsize;
    if (trim_blank(result.title).empty()) {
      title.text = "Untitled page";
      (void)ui::ui_leaf(ui, ui::IdKey::of("title"), title);
    } else {
      text_with_highlights(ui, ui::IdKey::of("title"), result.title, result.title_ranges, title);
    }
    ui::NodeStyle place;
    place.width = ui::SizeSpec::fixed(kPlaceWidth);
    place.height = ui::SizeSpec::fixed(18);
    const std::string location = source.location ? source.location(result) : std::string();
    place.text = location;
    place.text_color = theme.muted_text;
    place.wrap = ui::WrapMode::Ellipsize;
    (void)ui::ui_leaf(ui, ui::IdKey::of("place"), place);
    ui::ui_pop(ui);  // top
    ui::NodeStyle snippet;
    snippet.width = ui::SizeSpec::fill(1);
    snippet.height = ui::SizeSpec::fixed(18);
    snippet.text_color = lit ? theme.strong_text : theme.muted_text;
    snippet.wrap = ui::WrapMode::Ellipsize;
    text_with_highlights(ui, ui::IdKey::of("snippet"), result.snippet, result.snippet_ranges, snippet);
    ui::ui_pop(ui);  // lines
    ui::ui_pop(ui);  // result
    ui::ui_pop(ui);  // row
  }
  ui::ui_pop(ui);  // list

  scroll.current = shown;
  scroll.target = target;
  scroll.anchor = answer.selected;
  return answer;
}

}  // namespace quillmere
