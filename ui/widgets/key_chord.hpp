// The key-chord chips of the shortcut editor: one small rounded chip per chord bound to a command,
// and a "+" chip that adds one. A chip's `Id` is the row's child under a number and a one-byte tag
// (chord chips tag 0 with the chord's index, the add chip tag 1 with the number of chords).
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/lib/context.hpp"

namespace ui {

// The child of the current parent under (number, tag): SipHash-1-3 over the parent's 8 bytes, the
// number's 8 bytes, little-endian, and the tag byte. Touches no state.
Id ui_id_number_tag(const UiContext& ctx, std::uint64_t number, std::uint8_t tag);
Id ui_id_number_tag_with(Id parent, std::uint64_t number, std::uint8_t tag);

// Declares one chip under the current parent (the command's row) and returns whether it was clicked
// this frame, by the pointer, by Enter or Space while focused, or by an assistive technology. A
// selected chip (capturing a chord) shows an accent border and accent text.
bool key_chord_button(UiContext& ctx, float height, Rgba accent, Rgba text_color, Rgba fill, std::uint64_t number,
                      std::uint8_t tag, std::string_view text, bool selected);

inline constexpr std::string_view kTypeShortcut = "Type shortcut\u2026";

}  // namespace ui
