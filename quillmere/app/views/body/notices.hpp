// The notices that stand in place of the page: a notebook without sections (or whose sections are
// still arriving), a section without pages, and a locked section that waits for its password.
#pragma once

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"

namespace quillmere {

struct NoticeCard {
  float x = 0;
  float y = 0;
  float width = 0;
};
// The locked notice's card in a column of that size.
NoticeCard notice_card_place(float column_width, float column_height);

// The empty-notebook notice, when a sectionless notebook is held and no section is shown.
bool shows_no_sections(const AppState& state);
void build_no_sections(AppState& state, const FramePalette& palette);
// The empty-section notice, when the shown section has no pages.
bool shows_no_pages(const AppState& state);
void build_no_pages(AppState& state, const FramePalette& palette);
// The locked-section notice, when a locked section waits and no section is shown; while an opening is
// under way (the section just unlocked being read) the page area stands in, with its placeholder.
bool shows_locked_notice(const AppState& state);
void build_locked_notice(AppState& state, const FramePalette& palette);

}  // namespace quillmere
