#include "quillmere/app/views/pane/pane_list.hpp"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.hpp"
#include "quillmere/app/views/search/results_list.hpp"
#include "quillmere/app/views/shell/controls.hpp"

namespace quillmere {

namespace pane_list_detail {

// The page icon of a result row: a sheet with a folded corner and three text lines.
constexpr std::string_view kPageIcon =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M4.5 1.5H9.5L12.5 4.5V13.5a1 1 0 0 1 -1 1H4.5a1 1 0 0 1 -1 -1V2.5a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M9.5 1.5V4.5H12.5" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M5.5 7.5H10.5M5.5 9.5H10.5M5.5 11.5H9" fill="none" stroke="currentColor" stroke-width="1"/></svg>)svg";

ui::NodeStyle text_node(std::string_view text, float height) {
  ui::NodeStyle style;
  style.text = text;
  style.width = ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fixed(height);
  return style;
}

}  // namespace pane_list_detail

using namespace pane_list_detail;

std::size_t PaneGeometry::groups_upto(std::size_t u) const {
  return static_cast<std::size_t>(std::ranges::upper_bound(group_starts, u) - group_starts.begin());
}

double PaneGeometry::top(std::size_t u) const {
  return row_height * static_cast<double>(u) + kHeadingBand * static_cast<double>(groups_upto(u));
}

double PaneGeometry::content_height() const {
  return row_height * static_cast<double>(rows) + kHeadingBand * static_cast<double>(group_starts.size());
}

std::size_t PaneGeometry::first_bottom_after(double y) const {
  std::size_t lo = 0, hi = rows;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (bottom(mid) > y) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

std::optional<std::pair<std::size_t, std::size_t>> PaneGeometry::visible_range(double offset, double viewport) const {
  if (rows == 0) return std::nullopt;
  const std::size_t first = first_bottom_after(offset);
  if (first >= rows) return std::nullopt;
  return std::pair(first, std::min(first_bottom_after(offset + viewport), rows - 1));
}

std::optional<double> find_row_index(std::optional<std::size_t> anchor, std::span<const ListedRow> rows,
                                     const PaneGeometry& geometry, double viewport) {
  if (anchor && *anchor < geometry.rows)
    for (const auto& [position, top] : rows)
      if (position == *anchor && top >= 0 && top < viewport) return geometry.top(position) - top;
  for (const auto& [position, top] : rows)
    if (position < geometry.rows && top + geometry.row_height > 0) return geometry.top(position) - top;
  return std::nullopt;
}

std::optional<std::size_t> pane_key_target(const PaneGeometry& g, ui::NamedKey key,
                                           std::optional<std::size_t> selection, double offset, double viewport) {
  const std::size_t n = g.rows;
  if (n == 0) return std::nullopt;
  const std::optional<std::size_t> valid = selection && *selection < n ? selection : std::nullopt;
  const auto page = std::max<std::size_t>(static_cast<std::size_t>(std::floor(viewport / g.row_height)), 1);
  switch (key) {
    case ui::NamedKey::Home:
      return 0;
    case ui::NamedKey::End:
      return n - 1;
    case ui::NamedKey::PageDown:
      return valid ? std::min(*valid + page, n - 1) : 0;
    case ui::NamedKey::PageUp:
      return valid ? (*valid > page ? *valid - page : 0) : 0;
    case ui::NamedKey::ArrowDown: {
      if (valid) return *valid + 1 < n ? *valid + 1 : *valid;
      const std::size_t first = g.first_bottom_after(offset);
      return first < n ? std::optional(first) : std::nullopt;
    }
    case ui::NamedKey::ArrowUp: {
      if (valid) return *valid > 0 ? *valid - 1 : *valid;
      const std::size_t past = g.first_bottom_after(offset + viewport);
      return past > 0 ? past - 1 : 0;
    }
    default:
      return std::nullopt;
  }
}

ui::ListClick pane_list(ui::UiContext& ctx, ui::Id list, const ui::NodeStyle& style, const PaneListInput& input,
                        std::optional<std::size_t>& selection, const std::function<void(std::size_t)>& row) {
  const PaneGeometry g{input.row_height, input.list.group_starts, input.list.order.size()};
  const std::size_t n = g.rows;

  // 1. The viewport and the largest offset.
  double viewport = 0;
  if (style.height.size_kind() == ui::SizeKind::Fixed) viewport = style.height.value;
  else if (const std::optional<ui::Rect> last = ui::ui_last_rect(ctx, list)) viewport = last->y1 - last->y0;
  const double largest = std::max(g.content_height() - viewport, 0.0);

  // 2. The memory.
  const auto found = ctx.list_scrolls.find(list);
  const bool existed = found != ctx.list_scrolls.end();
  ui::ListScroll scroll = existed ? std::move(found->second) : ui::ListScroll{};
  if (existed) ctx.list_scrolls.erase(found);

  // 3. The held row stays where it stood.
  if (const std::optional<double> held = find_row_index(scroll.anchor, scroll.rows, g, viewport)) {
    scroll.target += *held - scroll.current;
    scroll.current = *held;
  }
  scroll.target = std::clamp(scroll.target, 0.0, largest);
  scroll.current = std::clamp(scroll.current, 0.0, largest);

  // 4. The wheel.
  for (const ui::UiEvent& event : ui::ui_response(ctx, list).events)
    if (const auto* turn = std::get_if<ui::event::Wheel>(&event))
      scroll.target = std::clamp(scroll.target - turn->dy, 0.0, largest);

  // 5. Clicks on last frame's rows; the last clicked wins.
  ui::ListClick click;
  for (const auto& [position, top] : scroll.rows) {
    if (position >= n) continue;
    const ui::UiResponse response = ui::ui_response(ctx, ui::ui_id_number(list, position));
    if (response.clicked) {
      selection = position;
      click = {true, position};
    }
    if (input.hover_selects && response.hovered && ctx.pointer_moved) selection = position;
  }

  // 6. Keys.
  bool keyed = false;
  for (const ui::NamedKey key : input.keys)
    if (const std::optional<std::size_t> to = pane_key_target(g, key, selection, scroll.current, viewport)) {
      selection = to;
      keyed = true;
    }

  // 7. A row chosen by a key is brought into view with the least scrolling; the anchor follows the selection.
  if (keyed && selection && *selection < n) {
    const double top = g.top(*selection);
    const double low = std::min(g.bottom(*selection) - viewport, top);
    scroll.target = std::clamp(std::clamp(scroll.target, low, top), 0.0, largest);
    scroll.anchor = selection;
  } else if (scroll.anchor) {
    scroll.anchor = selection;
  }

  // 8. Easing: the distance halves every 30 ms.
  if (existed && std::abs(scroll.target - scroll.current) >= ui::kScrollSettle)
    scroll.current += (1 - std::exp2(-static_cast<double>(ctx.frame_delta) / ui::kEaseHalfLife)) *
                      (scroll.target - scroll.current);
  else
    scroll.current = scroll.target;
  if (scroll.current != scroll.target) ctx.animating = true;

  // 9. The list node.
  ui::NodeStyle node = style;
  node.flags |= ui::node_flag::scrollable | ui::node_flag::clip_children;
  node.direction = ui::kDirectionColumn;
  ui::ui_add_node(ctx, list, node);

  // 10, 11. The rows in view, each with its group's heading above the group's first row.
  std::vector<ListedRow> declared;
  if (const auto range = g.visible_range(scroll.current, viewport)) {
    for (std::size_t u = range->first; u <= range->second; ++u) {
      const double top = g.top(u) - scroll.current;
      const ui::Id slot = ui::ui_id_number(list, u);
      ui::NodeStyle row_style;
      row_style.width = ui::SizeSpec::fill(1, 0);
      row_style.height = ui::SizeSpec::fixed(input.row_height, 1);
      row_style.flags = ui::node_flag::overlay | ui::node_flag::clickable;
      row_style.overlay_offset = {0, static_cast<float>(top)};
      row_style.role = input.row_role;
      ui::ui_add_node(ctx, slot, row_style);
      if (input.row_selected_state)
        if (ui::AccessNode* access = ui::ui_node_access(ctx, slot)) access->selected = selection == u;
      const auto start = std::ranges::lower_bound(input.list.group_starts, u);
      if (start != input.list.group_starts.end() && *start == u)
        group_heading_row(ctx, input.list.headings[static_cast<std::size_t>(start - input.list.group_starts.begin())]);
      row(u);
      ui::ui_pop(ctx);
      declared.emplace_back(u, top);
    }
  }

  // 12. The scroll bar; a drag moves the offset and its target at once.
  const ui::ScrollBarAnswer bar = ui::ui_scroll_bar(ctx, "bar", true, 0, static_cast<float>(largest),
                                                    static_cast<float>(scroll.current), static_cast<float>(viewport),
                                                    ui::color_mix(ctx.theme.muted_text, ctx.theme.border, 0.5f));
  if (bar.moved) {
    const double moved = std::clamp(static_cast<double>(bar.position), 0.0, largest);
    for (ListedRow& entry : declared) entry.second -= moved - scroll.current;
    scroll.current = scroll.target = moved;
  }
  ui::ui_pop(ctx);

  // 13. Kept for the next frame.
  scroll.rows = std::move(declared);
  ctx.list_scrolls[list] = std::move(scroll);
  return click;
}

ui::ListClick results_list(ui::UiContext& ctx, ui::Id list, const ui::NodeStyle& style, std::span<const ui::NamedKey> keys,
                           std::optional<std::size_t>& selection, const ResultRows& rows) {
  const PaneListInput input{rows.list, kPaneResultRowHeight, keys, false, ui::access_role::ListBoxOption, true};
  return pane_list(ctx, list, style, input, selection, [&](std::size_t u) {
    SearchResult& result = rows.results[rows.list.order[u]];
    if (rows.give_texts && !result.has_texts) rows.give_texts(result);
    search_result_row(ctx, result, u < rows.dates.size() ? rows.dates[u] : "", selection == u);
  });
}

ui::ListClick tags_list(ui::UiContext& ctx, ui::Id list, const ui::NodeStyle& style, const TagRows& rows) {
  const PaneListInput input{rows.list, kTagRowHeight, {}, false, ui::access_role::ListBoxOption, false};
  std::optional<std::size_t> none;
  return pane_list(ctx, list, style, input, none, [&](std::size_t u) { tagged_note_row(ctx, rows.notes[rows.list.order[u]]); });
}

void search_result_row(ui::UiContext& ctx, const SearchResult& result, std::string_view date, bool selected) {
  ui::NodeStyle column;
  column.width = ui::SizeSpec::fill(1);
  column.height = ui::SizeSpec::fill(1);
  column.direction = ui::kDirectionColumn;
  column.padding = {4, 2};
  if (selected) column.background = ui::color_mix_35(ctx.theme);
  ui::ui_add_node(ctx, ui::ui_id(ctx, "result"), column);

  ui::NodeStyle top;
  top.width = ui::SizeSpec::fill(1);
  top.height = ui::SizeSpec::fixed(18);
  top.gap = 4;
  ui::ui_add_node(ctx, ui::ui_id(ctx, "top"), top);
  const std::string_view icon[] = {pane_list_detail::kPageIcon};
  icon_leaf(ctx, ui::ui_id(ctx, "icon"), icon, ctx.theme.muted_text, 16);
  if (is_blank_text(result.title)) {
    ui::ui_add_node(ctx, ui::ui_id(ctx, "title"), text_node("Untitled page", 18));
    ui::ui_pop(ctx);
  } else {
    text_with_highlights(ctx, ui::IdKey::of("title"), result.title, result.title_ranges, text_node({}, 18));
  }
  ui::NodeStyle when = text_node(date, 18);
  when.width = ui::SizeSpec::content();
  when.text_color = ctx.theme.muted_text;
  ui::ui_add_node(ctx, ui::ui_id(ctx, "date"), when);
  ui::ui_pop(ctx);
  ui::ui_pop(ctx);  // top

  ui::NodeStyle snippet = text_node({}, 18);
  snippet.text_color = ctx.theme.muted_text;
  text_with_highlights(ctx, ui::IdKey::of("snippet"), result.snippet, result.snippet_ranges, snippet);
  ui::ui_pop(ctx);  // result
}

bool shape_has_completed_art(std::uint16_t shape) {
  return (shape >= 1 && shape <= 12) || shape == 28 || shape == 30 || shape == 32 || shape == 48 || shape == 50 ||
         shape == 52 || shape == 69 || shape == 71 || shape == 73 || (shape >= 89 && shape <= 99);
}

std::uint32_t note_art_code(const TaggedNote& note) {
  return canvas::tag_code(note.shape, note.completed == 1 && shape_has_completed_art(note.shape), false);
}

void tagged_note_row(ui::UiContext& ctx, const TaggedNote& note) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fill(1);
  row.gap = 6;
  row.padding = {4, 0};
  ui::ui_add_node(ctx, ui::ui_id(ctx, "tagged"), row);
  if (note.shape != 0) {
    const std::vector<std::string>& art = canvas::tag_art(note_art_code(note));
    const IconLayers layers(art.begin(), art.end());
    icon_leaf(ctx, ui::ui_id(ctx, "icon"), layers, ctx.theme.text, 16);
  } else {
    ui::NodeStyle blank;
    blank.width = ui::SizeSpec::fixed(16);
    blank.height = ui::SizeSpec::fixed(static_cast<float>(kTagRowHeight));
    ui::ui_add_node(ctx, ui::ui_id(ctx, "icon"), blank);
    ui::ui_pop(ctx);
  }
  ui::ui_add_node(ctx, ui::ui_id(ctx, "text"), text_node(note.text, kTagRowHeight));
  ui::ui_pop(ctx);
  ui::ui_pop(ctx);
}

void group_heading_row(ui::UiContext& ctx, std::string_view heading) {
  ui::NodeStyle style = text_node(heading, static_cast<float>(kHeadingBand));
  style.flags = ui::node_flag::overlay;
  style.overlay_offset = {0, -static_cast<float>(kHeadingBand)};
  style.padding = {4, 0};
  style.bold = 1;
  style.text_color = ctx.theme.muted_text;
  ui::ui_add_node(ctx, ui::ui_id(ctx, "heading"), style);
  ui::ui_pop(ctx);
}

void pane_label(ui::UiContext& ctx, ui::Id id, std::string_view text) {
  ui::ui_add_node(ctx, id, text_node(text, 20));
  ui::ui_pop(ctx);
}

std::optional<std::size_t> pane_combo(ui::UiContext& ctx, ui::Id id, std::string_view label, std::size_t current,
                                      std::span<const std::string_view> items, float width) {
  const ui::Id popup = ui::ui_id_with(id, "pane popup");
  combo_box(ctx, id, label, current < items.size() ? items[current] : std::string_view{}, width, popup);
  if (!ui::ui_popup_is_open(ctx, popup)) return std::nullopt;
  std::vector<ui::MenuItem> rows;
  rows.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    ui::MenuItem item;
    item.label = items[i];
    item.checked = i == current ? ui::CheckState::Checked : ui::CheckState::Unchecked;
    item.current = i == current;
    rows.push_back(item);
  }
  return ui::ui_menu_popup(ctx, popup, popup_below(ctx, ui::ui_last_rect(ctx, id)), rows);
}

}  // namespace quillmere
