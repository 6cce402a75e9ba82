// The banner over an open page that is no ordinary page: an earlier version, a conflict page, or a page
// that has conflict pages. It says so and opens what can be done about it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

// The open page against the open section's lists: its versions, the conflict copies of the page it is
// or is a copy of, and, on a copy, its conflicting changes. None with no page open.
[[nodiscard]] std::optional<PageStanding> page_standing_of(const AppState& state);
// The standing read again for this frame, and whether the open page's conflict copies are listed.
void follow_page_standing(AppState& state);

struct BannerTexts {
  std::string_view said;
  std::string_view action;
};
BannerTexts banner_texts(BannerKind kind, bool expanded);

// Which rows of the conflict page's menu are enabled: delete, copy to, previous, next, collapse.
std::array<bool, 5> conflict_menu_enabled(std::size_t sections, std::size_t changes,
                                          std::optional<std::size_t> selected);

// Declares the copy-target list below `anchor`, one row a section name; the row picked, if one was.
std::optional<std::size_t> copy_target_popup(ui::UiContext& ui, const ui::Placement& anchor,
                                             std::span<const std::string> names);

// Declares the banner (when the open page needs one) and its menus.
void build_conflict_banner(AppState& state, const FramePalette& palette);

}  // namespace quillmere
