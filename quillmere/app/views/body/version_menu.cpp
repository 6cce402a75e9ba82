#include "quillmere/app/views/body/version_menu.hpp"

#include <string>
#include <vector>

#include "quillmere/app/views/body/banner.hpp"
#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/commands/versions.hpp"

namespace quillmere {

ui::Id version_menu_id() { return banner_menu_id(); }

void build_version_menu(AppState& state, const ui::Placement& anchor) {
  // The rows of `version_menu_rows` by place.
  constexpr std::size_t kCopy = 2, kDeleteInSection = 3, kHide = 6;
  const std::vector<VersionMenuRow> rows = version_menu_rows(state);
  std::vector<ui::MenuItem> items(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    items[i].label = rows[i].label;
    items[i].disabled = !rows[i].enabled;
  }
  items[kDeleteInSection].separator_before = true;
  items[kHide].separator_before = true;
  const std::optional<std::size_t> row = ui::ui_menu_popup(state.ui, version_menu_id(), anchor, items);
  const std::optional<ShownVersion> shown = shown_stored_version(state);
  // The copy targets hang at the menu's place; they show only while open.
  const std::vector<CopyTarget> targets = version_copy_targets(state);
  std::vector<std::string> names;
  for (const CopyTarget& target : targets) names.push_back(target.name);
  if (const std::optional<std::size_t> picked = copy_target_popup(state.ui, anchor, names); picked && shown) {
    state.outcomes.emplace_back(
        action::Versions{version_action::Copy{shown->page, shown->version, targets[*picked].path}});
    request_redraw(state);
  }
  if (!row || !state.section_view || !state.section_view->current_page) return;
  const onestore::ExGuid page = *state.section_view->current_page;
  switch (*row) {
    case 0:
      if (shown) state.outcomes.emplace_back(action::Versions{version_action::Restore{page, shown->version}});
      break;
    case 1:
      if (shown) state.outcomes.emplace_back(action::Versions{version_action::Delete{page, shown->version}});
      break;
    case kCopy:
      ui::ui_open_popup(state.ui, copy_targets_id());
      break;
    case kDeleteInSection:
    case kDeleteInSection + 1:
    case kDeleteInSection + 2:
      state.outcomes.emplace_back(
          action::Versions{version_action::DeleteAll{static_cast<VersionScope>(*row - kDeleteInSection)}});
      break;
    default:
      state.outcomes.emplace_back(action::ShowPageVersions{page, false});
      break;
  }
  request_redraw(state);
}

}  // namespace quillmere
