#include "ui/popup/filter_list.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "ui/access/access.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"
#include "ui/lib/popup.hpp"
#include "ui/popup/panel.hpp"
#include "ui/popup/scrolled_list.hpp"
#include "ui/widgets/text_field.hpp"

namespace ui {

namespace filter_list_detail {

constexpr NamedKey kListKeys[] = {NamedKey::Enter,  NamedKey::ArrowUp, NamedKey::ArrowDown, NamedKey::PageUp,
                                  NamedKey::PageDown, NamedKey::Home,  NamedKey::End};
constexpr float kQueryHeight = 26;

Id query_field_id(Id popup) { return ui_id_with(popup, "filter"); }
Id list_id(Id popup) { return ui_id_with(popup, "rows"); }

float window_height(const UiContext& ctx) {
  const std::optional<Rect> root = ui_last_rect(ctx, kRootId);
  return root ? root->y1 - root->y0 : 0;
}

std::optional<std::size_t> default_highlight(const FilterRows& rows) {
  if (rows.unfiltered)
    for (std::size_t r = 0; r < rows.row_count(); ++r)
      if (rows.items[rows.visible[r]].current) return rows.visible[r];
  for (std::size_t r = 0; r < rows.row_count(); ++r)
    if (row_enabled(rows.items[rows.visible[r]])) return rows.visible[r];
  return std::nullopt;
}

}  // namespace filter_list_detail

std::size_t filter_mode_of(std::span<const FilterMode> modes, std::string_view query) {
  for (std::size_t i = 0; i < modes.size(); ++i)
    if (query.starts_with(modes[i].prefix)) return i;
  std::fputs("Broken invariant: a mode takes any query\n", stderr);
  std::abort();
}

std::vector<std::size_t> filter_visible(const FuzzyPattern& pattern, std::span<const MenuItem> items) {
  std::vector<std::size_t> visible;
  if (pattern.empty()) {
    visible.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) visible[i] = i;
    return visible;
  }
  std::vector<std::pair<std::int64_t, std::size_t>> scored;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].heading || items[i].unsearchable) continue;
    if (const std::optional<std::int64_t> score = fuzzy_score(pattern, items[i].label)) scored.emplace_back(*score, i);
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  visible.reserve(scored.size());
  for (const auto& entry : scored) visible.push_back(entry.second);
  return visible;
}

std::optional<FilterChoice> ui_filter_list(UiContext& ctx, Id popup, std::uint8_t role, const Placement& placement,
                                           std::span<const FilterMode> modes,
                                           std::optional<std::string_view> placeholder, float width, float row_height) {
  using namespace filter_list_detail;
  // 1-3. Identities, the focus and the keys the list takes.
  const Id field = query_field_id(popup);
  const Id list = list_id(popup);
  if (placeholder && ctx.focused == popup) ctx.focused = field;
  const Id owners[] = {popup, field};
  const std::vector<NamedKey> keys = ui_take_key_presses(ctx, owners, kListKeys);

  // 4. The query and the highlight, out of the entry until the end.
  PopupEntry& entry = ui_open_popup_entry(ctx, popup);
  std::string query = std::move(entry.query);
  std::optional<std::size_t> highlighted = entry.highlighted;
  const PopupStyle style = ui_popup_style(ctx.theme);

  // 5. The panel.
  ui_place_popup(ctx, popup, role, placement, width);

  // 6. The query field.
  if (placeholder) {
    NodeStyle input;
    input.width = SizeSpec::fill(1, 0);
    input.height = SizeSpec::fixed(kQueryHeight, 1);
    if (placement.kind == placement_kind::Dropdown) {
      input.height = SizeSpec::fixed(placement.anchor.y1 - placement.anchor.y0, 1);
      input.flags = node_flag::own_layer;
    }
    input.padding = {8, 0};
    input.radius = 4;
    input.background = ctx.theme.background;
    input.border_color = ctx.theme.focus;
    input.role = access_role::SearchInput;
    const std::string before = query;
    (void)ui_text_field(ctx, field, query, *placeholder, input);  // the list reads the edited query
    if (query != before) {
      highlighted.reset();
      ctx.list_scrolls.erase(list);
    }
  }

  // 7. The mode and its search text.
  const std::size_t mode_index = filter_mode_of(modes, query);
  const FilterMode& mode = modes[mode_index];
  if (role == access_role::Dialog)
    if (AccessNode* access = ui_node_access(ctx, popup)) access->label = std::string(placeholder.value_or(""));

  // 8-9. Matching and the rows.
  const std::string_view search = std::string_view(query).substr(mode.prefix.size());
  FilterRows rows = build_filter_rows(mode.items, filter_visible(fuzzy_pattern(search), mode.items),
                                      query == mode.prefix, style.separator_height);

  // 10. The default highlight.
  if (!highlighted) highlighted = default_highlight(rows);

  // 11. The list's height.
  const double content = rows.row_top(rows.row_count(), row_height);
  const float reserve = placeholder ? kQueryHeight + style.padding : 0;
  const double highest = std::min<double>(12 * row_height, window_height(ctx) - 16 - reserve);
  const double list_height = std::min(std::max<double>(content, row_height), std::max<double>(highest, row_height));

  ListClick click;
  if (rows.row_count() == 0) {
    // 12. Nothing to show.
    NodeStyle empty;
    empty.text = "No matches";
    empty.width = SizeSpec::fill(1, 0);
    empty.height = SizeSpec::fixed(row_height, 1);
    empty.padding = {8, 0};
    empty.font_size = style.text_size;
    empty.text_color = style.muted_text;
    ui_add_node(ctx, ui_id(ctx, "empty"), empty);
    ui_pop(ctx);
  } else {
    // 13. The scrolled list.
    NodeStyle box;
    box.width = SizeSpec::fill(1, 0);
    box.height = SizeSpec::fixed(static_cast<float>(list_height), 1);
    box.background = style.fill;
    box.role = role == access_role::Dialog ? access_role::ListBox : kNoRole;
    click = ui_scrolled_list(ctx, list, box, {rows, keys, row_height, true, style, role}, highlighted);
    if (highlighted && highlighted < rows.position.size() && rows.position[*highlighted]) {
      const Id row = ui_id_number(list, *highlighted);
      ui_set_active_descendant(ctx, popup, row);
      if (placeholder) ui_set_active_descendant(ctx, field, row);
    }
  }
  ui_pop(ctx);

  // 14. Choosing.
  std::optional<std::size_t> chosen;
  if (click.clicked) {
    chosen = rows.visible[click.row];
  } else if (std::find(keys.begin(), keys.end(), NamedKey::Enter) != keys.end() && highlighted &&
             *highlighted < rows.position.size() && rows.position[*highlighted] &&
             row_enabled(mode.items[*highlighted])) {
    chosen = highlighted;
  }
  PopupEntry& back = ui_open_popup_entry(ctx, popup);
  if (chosen && !mode.items[*chosen].submenu) {
    ui_close_popups(ctx, popup);
    return FilterChoice{mode_index, *chosen};
  }
  if (chosen) {
    back.submenu_row = *chosen;
    back.submenu_timer = SubmenuTimer::Due;
    back.submenu_due = ctx.now;
  }
  back.query = std::move(query);
  back.highlighted = highlighted;
  return std::nullopt;
}

Id ui_palette_actions_id(Id popup) { return ui_id_with(popup, "actions"); }

PaletteOutcome ui_palette(UiContext& ctx, Id popup, std::span<const FilterMode> modes, std::string_view placeholder) {
  using namespace filter_list_detail;
  if (!ui_popup_is_open(ctx, popup)) return {};
  // 2. A secondary click on last frame's rows, looked at without taking the rows' responses, which
  // the scrolled list reads; and Control+K in the query field.
  const Id list = list_id(popup);
  std::optional<std::size_t> asked;
  if (const auto memory = ctx.list_scrolls.find(list); memory != ctx.list_scrolls.end())
    for (const auto& [item, offset] : memory->second.rows) {
      const auto record = ctx.responses.find(ui_id_number(list, item));
      if (record != ctx.responses.end() && record->second.context_click) {
        asked = item;
        break;
      }
    }
  bool control_k = false;
  if ((ctx.modifiers & kModifierControl) != 0)
    if (const auto record = ctx.responses.find(query_field_id(popup)); record != ctx.responses.end())
      std::erase_if(record->second.events, [&](const UiEvent& event) {
        const auto* key = std::get_if<event::Key>(&event);
        const auto* typed = key ? std::get_if<std::string>(&key->key) : nullptr;
        if (!typed || (*typed != "k" && *typed != "K")) return false;
        control_k = true;
        return true;
      });

  // 3-4. The list.
  const std::optional<Rect> root = ui_last_rect(ctx, kRootId);
  const float width = root ? std::clamp(root->x1 - root->x0 - 32, 140.0f, 560.0f) : 140.0f;
  const std::optional<FilterChoice> choice =
      ui_filter_list(ctx, popup, access_role::Dialog, {placement_kind::Centered, {}}, modes, placeholder, width, 26);
  if (choice) return {PaletteOutcomeKind::Chosen, *choice};

  // 5. The actions of a row.
  PopupEntry& entry = ui_open_popup_entry(ctx, popup);
  if (asked) entry.highlighted = asked;
  if (!asked && !(control_k && entry.highlighted)) return {};
  const std::size_t mode = filter_mode_of(modes, entry.query);
  const std::optional<std::size_t> item = entry.highlighted;
  if (!item || *item >= modes[mode].items.size() || modes[mode].items[*item].heading) return {};
  ui_open_sub_popup(ctx, ui_palette_actions_id(popup), popup, ui_id_number(list, *item));
  return {PaletteOutcomeKind::Actions, {mode, *item}};
}

void ui_open_filter_popup(UiContext& ctx, Id popup, std::string_view query) {
  ui_open_popup(ctx, popup);
  PopupEntry& entry = ui_open_popup_entry(ctx, popup);
  entry.query = std::string(query);
  entry.highlighted.reset();
  constexpr std::uint64_t past = std::numeric_limits<std::uint64_t>::max();
  ui_touch_state(ctx, filter_list_detail::query_field_id(popup)).edit.pending_selection = std::pair{past, past};
}

std::optional<std::string> ui_popup_query(const UiContext& ctx, Id popup) {
  const std::optional<std::size_t> index = popup_index(ctx, popup);
  if (!index) return std::nullopt;
  return ctx.popups[*index].query;
}

}  // namespace ui
