// The banner over an open page that is no ordinary page: an earlier version, a conflict page, or a page
// that has conflict pages. It says so and opens what can be done about it.
#pragma once

#include <array>
#include <string_view>

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/body/frame_palette.hpp"

namespace quillmere {

enum class BannerKind : std::uint8_t { None, Version, ConflictPage, PrimaryWithConflicts };

BannerKind banner_kind(const PageStanding& standing);

struct BannerTexts {
  std::string_view said;
  std::string_view action;
};
BannerTexts banner_texts(BannerKind kind, bool expanded);

// Which rows of the conflict page's menu are enabled: delete, copy to, previous, next, collapse.
std::array<bool, 5> conflict_menu_enabled(std::size_t sections, std::size_t changes,
                                          std::optional<std::size_t> selected);

// Declares the banner (when the open page needs one) and its menus.
void build_conflict_banner(AppState& state, const FramePalette& palette);

}  // namespace quillmere
