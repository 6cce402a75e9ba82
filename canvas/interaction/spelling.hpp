// The canvas's reading of the spelling check's findings: the next finding after the selection in the
// page's reading order (wrapping to the top), the finding under a text position and the one that holds
// the whole selection. They take what the spelling service knows (`request_findings`), as the drawing
// does: a paragraph not checked yet is sent to the spelling thread once and has none. Without a spelling
// handle there are none. Everything here runs on the UI thread.
//
// Reading order of the page's outlines: by stored y, then stored x (an absent coordinate counts as 0, the
// values compared in a total order), the editor's order kept for equal places.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/editor/queries.hpp"
#include "canvas/interaction/page_canvas.hpp"

namespace canvas {

// One finding as the spelling pane and the context menu show it.
struct FindingContext {
  std::string word;                // the text of the range
  std::uint32_t language = 1033;   // of the text run at the finding's start
  std::uint32_t start = 0;         // UTF-16 offsets of the element's text
  std::uint32_t end = 0;
  ExGuid outline;
  std::uint64_t element = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const FindingContext&, const FindingContext&) = default;
};

// The editor's outlines (the active working copy in its entry's place) in reading order.
std::vector<const EditableOutline*> outlines_in_reading_order(const PageEditor& editor);

// The finding of an outline's element described; none when the element is not a text or the range does
// not lie on its character boundaries.
std::optional<FindingContext> finding_context(const EditableOutline& outline, std::uint64_t element,
                                              const SpellingMark& finding);

enum class FindingError : std::uint8_t { UnmarkedWord, MissingParagraph };
std::string display_text(FindingError error);
using FindingFailure = std::variant<FindingError, CanvasFailure>;

struct FindingSelected {
  CanvasOutcome outcome;
  FindingContext context;
};

// The next-spelling-error command: selects the first finding, in reading order, that does not lie before
// the later end of the active outline's selection (one the selection's end lies strictly inside counts,
// one ending exactly there does not), else the page's first finding. None without a spelling handle or
// without a finding on the page. A selection refused leaves the finding's outline active; a failed reveal
// leaves the finding selected.
[[nodiscard]] std::expected<std::optional<FindingSelected>, FindingFailure> select_next_finding(PageCanvas& canvas);

// The finding (of a kind other than 2) of the active outline's element that holds the UTF-16 offset, both
// ends included; every obstacle gives none.
std::optional<FindingContext> spelling_finding_at(const PageCanvas& canvas, std::uint64_t element,
                                                  std::uint32_t offset);
// The finding under a page point (points) in the active outline, where a click there would put the caret.
std::optional<FindingContext> spelling_finding_at_point(const PageCanvas& canvas, draw::Point point);
// The finding that holds the whole selection: the one at its earlier end, kept only when the later end
// lies in that same finding.
std::optional<FindingContext> spelling_finding_at_selection(const PageCanvas& canvas);

}  // namespace canvas
