// The changes one formatting run goes through: following a change of its paragraph's style, and one
// character formatting command; and the paragraph style "p" that the default font makes.
//
// The format at the selection that a character command reads is the style format of the run's
// paragraph (every field unset without a style): clearing a toggle writes false only where that format
// sets the toggle, and clearing a colour writes the automatic colour only where it sets one, so the
// paragraph style cannot show through.
#pragma once

#include "canvas/editor/format/commands.hpp"
#include "canvas/editor/records.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// A plain run takes the new style's font, size, colours, spacing and toggles and keeps the rest; a math
// run or an embedded object changes only the fields that followed the previous style (or were unset).
void restyle_run_format(const onestore::Format& previous, const onestore::Format& next, onestore::Format& run);

// One character command on one run; `on` is the toggle's new state, decided over the whole selection.
void apply_character_command(const FormatCommand& command, bool on, const onestore::Format& selection,
                             onestore::Format& run);

// Whether the command is one apply_character_command carries out.
bool is_character_command(const FormatCommand& command);

// The paragraph style "p" (no next style) in the default font, automatic colours, no spacing, toggles off.
onestore::Definition default_style_definition(const DefaultFont& font);

}  // namespace canvas
