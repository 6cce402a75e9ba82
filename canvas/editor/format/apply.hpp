// The formatting commands: the ribbon's character, style, list, indent, alignment and tag commands, the
// Format Painter's pasted format, and the check boxes of check-box tags.
//
// A command changes the selected paragraphs of the active outline as one journaled edit (perform_edit),
// built on a copy of the paragraphs between the range's first and last positions of its container; a
// copy equal to what it replaces records nothing. A character command at a caret changes no document: it
// sets the editor's typing format, which the next text typed at exactly that place takes. With the whole
// page selected, a command goes to every body outline as one undo step (toggles, lists and tags go on
// where an outline lacks them, and come off only when every outline has them).
//
// A style reference naming no paragraph style fails character, style and alignment commands with
// InvalidStructure before anything changes. Tags whose definitions are missing never equal anything.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/editor/format/commands.hpp"
#include "canvas/editor/format/state.hpp"
#include "canvas/editor/records.hpp"

namespace canvas {

// --- Applying ---

// The command over the active outline's selection, or over every body outline when the whole page is
// selected. Success whether or not anything changed.
[[nodiscard]] EditorStatus apply_format(PageEditor& editor, const LayoutContext& context, FormatCommand command);

// A tag command for the focused picture, file or drawing: true when applied, false when the command is no
// tag command or no object has the identity.
[[nodiscard]] std::expected<bool, EditorError> tag_focused_object(PageEditor& editor, const LayoutContext& context,
                                                                  const ExGuid& object, FormatCommand command);

// --- Check boxes ---

// The tag's definition is a tag definition with a check-box shape.
bool is_checkbox_tag(const onestore::Tag& tag, const Definitions& definitions);
// Over the check-box tags among `tags`: when one is not done, every not-done one is marked done now;
// otherwise every done one is marked not done with completion time 0. Other tags are not touched.
void toggle_checkbox_tags(const Definitions& definitions, std::span<onestore::Tag* const> tags);
// The check box of a paragraph's tags clicked: one journaled edit of that paragraph, the outline's
// selection kept. False when no outline or paragraph has the identity.
[[nodiscard]] std::expected<bool, EditorError> toggle_paragraph_checkboxes(PageEditor& editor,
                                                                           const LayoutContext& context,
                                                                           const ExGuid& outline,
                                                                           const ExGuid& paragraph);
// The check box of a free picture's or file's tags clicked; false when no such object has the identity.
bool toggle_object_checkboxes(PageEditor& editor, const ExGuid& object);

// --- Parts of the commands ---

// Per selected paragraph, the bytes of its text the range covers: from the range's start in the first
// paragraph (0 in the others) to its end in the last (the text's length in the others).
std::map<ExGuid, std::pair<std::uint64_t, std::uint64_t>> selected_byte_ranges(
    const ResolvedRange& range, std::span<const PageParagraph* const> paragraphs);
// Every selected paragraph's innermost list is bulleted (Bullets) or numbered (Numbering).
bool lists_already_match(std::span<const PageParagraph* const> paragraphs, const FormatCommand& command,
                         const Definitions& definitions);
// The tag definition a tag command stands for.
onestore::kind::TagDefinition tag_definition_of(const TagCommand& tag);
// The note tag a tag command adds, created `now` (a Time32; none when the clock cannot give one).
onestore::Tag new_tag_record(const ExGuid& definition, std::uint16_t shape, std::optional<std::uint32_t> now);
// Seconds since 1980-01-01 UTC; none before 1980 or past 32 bits.
std::optional<std::uint32_t> current_time32();

}  // namespace canvas
