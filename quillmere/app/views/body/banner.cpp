#include "quillmere/app/views/body/banner.hpp"

#include <algorithm>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/commands/versions.hpp"
#include "quillmere/app/views/body/version_menu.hpp"
#include "quillmere/app/services/library/library.hpp"

namespace quillmere {

namespace banner_detail {


// The menus hang under the "action" text as it was laid out last.
ui::Placement menu_anchor(const ui::UiContext& ui, ui::Id action) {
  return {ui::placement_kind::Below, ui::ui_last_rect(ui, action).value_or(ui::Rect{})};
}

void conflict_menus(AppState& state, ui::Id action) {
  ui::UiContext& ui = state.ui;
  const ui::Placement anchor = menu_anchor(ui, action);
  const PageStanding& standing = *state.page_standing;
  const std::size_t sections = state.library ? state.library->sections.size() : 0;
  const std::array<bool, 5> enabled =
      conflict_menu_enabled(sections, standing.conflicting_changes.size(), standing.selected_change);
  static constexpr std::string_view kLabels[5] = {
      "Delete Conflict Page", "Copy Page To\xE2\x80\xA6", "Select Previous Conflicting Change",
      "Select Next Conflicting Change", "Collapse Conflict Pages"};
  std::array<ui::MenuItem, 5> items{};
  for (std::size_t i = 0; i < 5; ++i) {
    items[i].label = kLabels[i];
    items[i].disabled = !enabled[i];
  }
  if (const std::optional<std::size_t> row = ui::ui_menu_popup(ui, banner_menu_id(), anchor, items)) {
    switch (*row) {
      case 0:
        state.outcomes.emplace_back(action::Conflict{conflict_action::DeleteConflictPage{}});
        break;
      case 1:
        ui::ui_open_popup(ui, copy_targets_id());
        break;
      case 2:
      case 3:
        state.outcomes.emplace_back(action::Conflict{conflict_action::SelectChange{*row == 3}});
        break;
      default:
        state.outcomes.emplace_back(action::Conflict{conflict_action::CollapseConflicts{}});
        break;
    }
  }
  if (!state.library) return;
  // The sections the tab row shows: the recycle bin's only while one of them is shown.
  const std::vector<std::size_t> listed = shown_side_sections(*state.library);
  std::vector<std::string> names;
  for (const std::size_t i : listed) names.push_back(state.library->sections[i].name);
  if (const std::optional<std::size_t> row = copy_target_popup(ui, anchor, names))
    state.outcomes.emplace_back(
        action::Conflict{conflict_action::CopyConflictPage{state.library->sections[listed[*row]].path}});
}

PageKey key_of(const onestore::ExGuid& page) {
  PageKey key;
  key.guid = page.guid.bytes;
  key.n = page.n;
  return key;
}

}  // namespace banner_detail

std::optional<PageStanding> page_standing_of(const AppState& state) {
  if (!state.section_view || !state.section_view->current_page) return std::nullopt;
  const onestore::ExGuid& open = *state.section_view->current_page;
  PageStanding standing;
  standing.open = banner_detail::key_of(open);
  const PageVariants& variants = state.page_variants;
  if (variants.section != state.section_view->path) return standing;
  if (const onestore::PageConflicts* owner = conflicts_owning(variants, open))
    for (const onestore::ConflictPage& copy : owner->conflicts)
      standing.conflicts.push_back(banner_detail::key_of(copy.space));
  if (const onestore::PageVersions* listed = listed_page_versions(state, open))
    for (const onestore::PageVersion& version : listed->versions)
      standing.versions.push_back(banner_detail::key_of(version.version));
  if (listed(standing.conflicts, standing.open)) {
    const std::size_t changes = conflict_change_ranges(state).size();
    for (std::size_t i = 0; i < changes; ++i) standing.conflicting_changes.push_back(static_cast<std::uint32_t>(i));
    if (variants.changes_of == open) standing.selected_change = variants.selected_change;
  }
  return standing;
}

void follow_page_standing(AppState& state) {
  state.page_standing = page_standing_of(state);
  const onestore::PageConflicts* owner =
      state.section_view && state.section_view->current_page && state.page_variants.section == state.section_view->path
          ? conflicts_owning(state.page_variants, *state.section_view->current_page)
          : nullptr;
  state.conflicts_expanded = owner != nullptr && state.page_variants.showing_conflicts == owner->page;
}

std::optional<std::size_t> copy_target_popup(ui::UiContext& ui, const ui::Placement& anchor,
                                             std::span<const std::string> names) {
  std::vector<ui::MenuItem> items(names.size());
  for (std::size_t i = 0; i < items.size(); ++i) items[i].label = names[i];
  return ui::ui_menu_popup(ui, copy_targets_id(), anchor, items);
}

BannerTexts banner_texts(BannerKind kind, bool expanded) {
  switch (kind) {
    case BannerKind::Version:
      return {"This is an earlier version of the page. It will be deleted over time.",
              "Click here to restore or delete this version."};
    case BannerKind::PrimaryWithConflicts:
      return {"This page has changes that could not be merged during synchronization.",
              expanded ? "Click here to hide versions of the page with unmerged changes."
                       : "Click here to show versions of the page with unmerged changes."};
    case BannerKind::ConflictPage:
      return {"Conflicting changes are highlighted in red. This page cannot be edited, but you can copy changes "
              "to the primary page.",
              "Click here for more options."};
    case BannerKind::None:
      break;
  }
  return {};
}

std::array<bool, 5> conflict_menu_enabled(std::size_t sections, std::size_t changes,
                                          std::optional<std::size_t> selected) {
  const bool previous = selected && *selected > 0;
  const bool next = selected ? *selected + 1 < changes : changes > 0;
  return {true, sections > 0, previous, next, true};
}

void build_conflict_banner(AppState& state, const FramePalette& palette) {
  (void)palette;
  const bool version = stored_version_shown(state);
  if (!state.page_standing && !version) return;
  const BannerKind kind = version ? BannerKind::Version : banner_kind(*state.page_standing);
  ui::UiContext& ui = state.ui;
  const ui::Id action = ui::ui_id_with(ui::ui_id_with(ui::ui_id(ui, "conflict"), "message"), "action");
  if (kind == BannerKind::ConflictPage) banner_detail::conflict_menus(state, action);
  if (kind == BannerKind::Version) build_version_menu(state, banner_detail::menu_anchor(ui, action));
  if (kind == BannerKind::None) return;

  const ui::Rgba text = draw::srgb8_to_linear(32, 32, 32);
  const BannerTexts texts = banner_texts(kind, state.conflicts_expanded);
  ui::NodeStyle banner;
  banner.width = ui::SizeSpec::fill(1);
  banner.height = ui::SizeSpec::fit_children();
  banner.padding = {12, 6};
  banner.gap = 8;
  banner.direction = ui::kDirectionColumn;
  banner.background = draw::srgb8_to_linear(255, 238, 194);
  banner.hover_background = draw::srgb8_to_linear(255, 228, 166);
  banner.role = ui::access_role::Button;
  banner.flags = ui::node_flag::clickable;
  const ui::Id id = ui::ui_id(ui, "conflict");
  ui::ui_add_node(ui, id, banner);
  if (kind != BannerKind::Version) {
    ui::NodeStyle icon;
    icon.icon = draw::icons::kWarning;
    icon.width = ui::SizeSpec::content();
    icon.height = ui::SizeSpec::fixed(16);
    icon.text_color = draw::srgb8_to_linear(192, 72, 32);
    (void)ui::ui_leaf(ui, ui::IdKey::of("icon"), icon);
  }
  ui::NodeStyle message;
  message.width = ui::SizeSpec::fill(1);
  message.height = ui::SizeSpec::fit_children();
  message.direction = ui::kDirectionColumn;
  ui::ui_add_node(ui, ui::ui_id(ui, "message"), message);
  bool clicked = false;
  for (const auto& [key, words] : {std::pair{"said", texts.said}, std::pair{"action", texts.action}}) {
    ui::NodeStyle line;
    line.text = words;
    line.text_color = text;
    line.width = ui::SizeSpec::fill(1);
    line.height = ui::SizeSpec::content();
    line.wrap = ui::WrapMode::Wrap;
    line.flags = ui::node_flag::clickable;
    clicked = ui::ui_leaf(ui, ui::IdKey::of(key), line).clicked || clicked;
  }
  ui::ui_pop(ui);
  ui::ui_pop(ui);
  clicked = ui::ui_response(ui, id).clicked || clicked;
  if (!clicked) return;
  if (kind == BannerKind::PrimaryWithConflicts) {
    state.outcomes.emplace_back(action::Conflict{conflict_action::ShowConflicts{!state.conflicts_expanded}});
    return;
  }
  if (kind == BannerKind::ConflictPage) ui::ui_open_popup(ui, banner_menu_id());
  if (kind == BannerKind::Version) ui::ui_open_popup(ui, version_menu_id());
}

}  // namespace quillmere
