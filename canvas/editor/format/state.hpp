// The formatting state of the selection, as the ribbon reads it, and the format that text typed at a
// caret takes. Everything here only reads the editor.
//
// A selection resolves into ordered ends: the earlier end first (by element index, then offset), and an
// end at offset 0 of a later element moved back to the end of the element before it, so that a paragraph
// the selection merely touches at its start is not part of it. The range lies in one container: the cell
// holding both ends when they share one, else the top level, where an end inside a table stands for the
// whole table. The selected paragraphs are the text leaves from the first end's paragraph through the
// last end's, in document order. Gathered formats and paragraphs are references into the document, valid
// while it does not change.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "canvas/editor/format/commands.hpp"
#include "canvas/editor/format/lists.hpp"
#include "canvas/editor/records.hpp"
#include "canvas/outline/queries.hpp"

namespace canvas {

// --- Records ---

// A tag definition as the tag gallery shows it.
struct TagChoice {
  std::string label;  // empty when the definition has none
  std::optional<std::uint32_t> color;
  std::optional<std::uint32_t> highlight;
  std::uint16_t shape = 0;
  std::uint16_t action_type = 0;
  friend bool operator==(const TagChoice&, const TagChoice&) = default;
};

struct SelectionFormat {
  ListChoice list;
  std::vector<FormatToggle> toggles;  // on in every gathered format
  std::vector<TagChoice> tags;        // shared by every selected paragraph, by action type
  std::optional<std::string> font;    // an unset family counts as "Arial"
  std::optional<std::string> style;
  bool size_uniform = false;
  float size = 11.0f;
  bool bulleted = false;
  bool numbered = false;
  std::uint8_t alignment = 255;  // 0 left, 1 centre, 2 right; 255 when they differ
  friend bool operator==(const SelectionFormat&, const SelectionFormat&) = default;
};

struct ResolvedRange {
  TextPosition start;
  TextPosition end;
  Container container;
  std::uint64_t first = 0;  // positions first..last_end of the spanned paragraphs in the container's list
  std::uint64_t last_end = 0;
  ExGuid first_paragraph;
  ExGuid last_paragraph;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  bool empty = false;  // start and end are the same text position
};

// --- The state ---

// The state over the active outline's selection.
[[nodiscard]] std::expected<SelectionFormat, EditorError> selection_format(const PageEditor& editor);
[[nodiscard]] std::expected<SelectionFormat, EditorError> formatting_at(const PageEditor& editor,
                                                                        const EditableOutline& outline,
                                                                        const OutlineSelection& selection);

// The character format text typed at this caret of the active outline takes: the recorded typing format
// when it was recorded for exactly this place, else the run's format there without link flags after or
// inside a link's address, as equation typing format in equation text.
[[nodiscard]] std::expected<onestore::Format, EditorError> typing_format_at(const PageEditor& editor,
                                                                           std::uint64_t element,
                                                                           std::uint32_t offset);
// typing_format_at for a caret of any editable outline.
[[nodiscard]] std::expected<onestore::Format, EditorError> typing_format_in(const PageEditor& editor,
                                                                           const EditableOutline& outline,
                                                                           std::uint64_t element,
                                                                           std::uint32_t offset);

// The one format describing the active outline's selection: its first visible run, or the typing format
// at its earlier end when it is a caret or covers nothing visible.
[[nodiscard]] std::expected<onestore::Format, EditorError> command_format_state(const PageEditor& editor);

// The format text typed inside an equation takes: the math form of `format` with an empty math object.
onestore::Format equation_typing_format(const onestore::Format& format);

// --- Parts of the state, for the formatting commands ---

[[nodiscard]] std::expected<ResolvedRange, EditError> resolve_selection_range(const OutlineDocument& document,
                                                                             const OutlineSelection& selection);
// The text leaves among `spanned` from the range's first paragraph through its last, by identity.
std::vector<const PageParagraph*> paragraphs_in_range(const ResolvedRange& range,
                                                      std::span<const PageParagraph> spanned);
// The formats of the visible runs overlapping the range in each selected paragraph; when there are none,
// the first run of every selected paragraph whose text is empty.
std::vector<const onestore::Format*> run_formats_in_range(const ResolvedRange& range,
                                                          std::span<const PageParagraph* const> paragraphs);

// Every toggle, in the ribbon's order.
inline constexpr std::array<FormatToggle, kFormatToggleCount> kAllToggles{
    FormatToggle::Bold,          FormatToggle::Italic,    FormatToggle::Underline,
    FormatToggle::Strikethrough, FormatToggle::Subscript, FormatToggle::Superscript};
// The toggles of `wanted`, in its order, that are on (set to true) in every format.
std::vector<FormatToggle> active_toggles(std::span<const onestore::Format* const> formats,
                                         std::span<const FormatToggle> wanted = kAllToggles);
bool toggle_is_on(const onestore::Format& format, FormatToggle toggle);
std::optional<std::string> common_font(std::span<const onestore::Format* const> formats);
std::uint8_t common_alignment(std::span<const PageParagraph* const> paragraphs);
// Every paragraph's innermost list is a list definition, numbered or bulleted as asked.
bool paragraphs_in_list_kind(std::span<const PageParagraph* const> paragraphs, const Definitions& definitions,
                             ListKind wanted);
ListChoice common_list_choice(std::span<const PageParagraph* const> paragraphs, const Definitions& definitions);
std::optional<std::string> common_paragraph_style(std::span<const PageParagraph* const> paragraphs,
                                                  const Definitions& definitions);

// The style format of every paragraph (every field unset without a style), in order; InvalidStructure
// for a reference naming no style definition.
[[nodiscard]] std::expected<std::vector<std::pair<ExGuid, onestore::Format>>, EditError> paragraph_style_formats(
    std::span<const PageParagraph* const> paragraphs, const Definitions& definitions);

// The tag definition a choice stands for.
onestore::kind::TagDefinition tag_definition_of(const TagChoice& choice);
// Some tag of the paragraph (its own, then its text's) names a definition equal to `definition`.
bool paragraph_has_tag(const PageParagraph& paragraph, const onestore::kind::TagDefinition& definition,
                       const Definitions& definitions);
bool all_paragraphs_have_tag(const TagChoice& choice, std::span<const PageParagraph* const> paragraphs,
                             const Definitions& definitions);
// The first paragraph's tags that every selected paragraph carries, sorted by action type (stable).
std::vector<TagChoice> common_tags(const Definitions& definitions, const PageParagraph& first,
                                   std::span<const PageParagraph* const> paragraphs);
bool tag_choice_listed(const TagChoice& choice, std::span<const TagChoice> choices);
// Every paragraph carries the note tag as given with that action type (its art takes no part).
bool paragraphs_carry_note_tag(std::span<const PageParagraph* const> paragraphs, const NoteTag& tag,
                               std::uint16_t action_type, const Definitions& definitions);
// Some paragraph carries no tag (its own, then its text's) whose definition has that kind.
bool range_lacks_definition(std::span<const PageParagraph* const> paragraphs, const onestore::Kind& kind,
                            const Definitions& definitions);

// --- The format at a selection's start ---

// What typing, pasting lines, Enter, an object paragraph, an equation begun at a caret and a recording's
// start give the text they put in place of the selection.
struct StartFormat {
  onestore::Format format;  // the format typed text takes there
  TextPosition position;    // the earlier of anchor and focus
};
[[nodiscard]] std::expected<StartFormat, EditorError> format_at_selection_start(const PageEditor& editor,
                                                                                const OutlineSelection& selection);

}  // namespace canvas
