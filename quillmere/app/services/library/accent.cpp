#include "quillmere/app/services/library/accent.hpp"

#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/state/section_colour.hpp"

namespace quillmere {

ui::Rgba frame_accent(const AppState& state) {
  if (state.library && state.library->current < state.library->sections.size()) {
    const ShownSection& section = state.library->sections[state.library->current];
    return rgb_to_rgba(section_tab_colour(shown_section_colour(*state.library->open, section.path, section.color)));
  }
  return rgb_to_rgba(kDefaultSectionColour);
}

}  // namespace quillmere
