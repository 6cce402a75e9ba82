// Queries over the editor's outlines, each read as the editor holds it now (the active outline's working
// copy in its list entry's place): recordings (the play button beside a paragraph written during one, the
// paragraph reached during playback), table column borders, the outlines' origins and their entries in a
// map by outline identity, and the next spelling finding of an outline after the caret.
//
// Nothing here changes the editor. Answers that point into the editor are valid while it does not change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/document/walk.hpp"
#include "canvas/editor/records.hpp"
#include "canvas/editor/widening.hpp"

namespace canvas {

// The editor's outlines in its order; an outline not yet on the page is not among them.
std::vector<const EditableOutline*> editor_outlines(const PageEditor& editor);

// --- Recordings and column borders ---

struct PlayButton {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  onestore::Guid recording;
  std::uint32_t start = 0;  // milliseconds
  friend bool operator==(const PlayButton&, const PlayButton&) = default;
};

struct PlaybackParagraph {
  std::uint32_t time = 0;
  ExGuid paragraph;
  friend bool operator==(const PlaybackParagraph&, const PlaybackParagraph&) = default;
};

struct ColumnBorder {
  std::uint64_t column = 0;
  ExGuid table;
  float width = 0;
  friend bool operator==(const ColumnBorder&, const ColumnBorder&) = default;
};

const onestore::Attachment* attachment_with_recording(std::span<const EditableOutline* const> outlines,
                                                      const onestore::Guid& recording);
std::optional<PlaybackParagraph> first_playback_paragraph(std::span<const EditableOutline* const> outlines,
                                                          const onestore::Guid& recording, std::uint32_t position);
std::optional<PlaybackParagraph> latest_playback_paragraph(std::span<const EditableOutline* const> outlines,
                                                           const onestore::Guid& recording, std::uint32_t position,
                                                           std::optional<PlaybackParagraph> answer);
// The paragraph written last, during the recording, before or at the position.
std::optional<PlaybackParagraph> paragraph_at_playback(const PageEditor& editor, const onestore::Guid& recording,
                                                       std::uint32_t position);

// The play button beside the paragraph or attached recording at the page point, in the first outline
// whose frame (widened left by the buttons' band) holds the point.
std::optional<PlayButton> recording_button_at(const PageEditor& editor, draw::Point point);

// `point` relative to the outline's top-left corner.
std::optional<ColumnBorder> table_column_border_at(const EditableOutline& outline, draw::Point point,
                                                   float tolerance);

// --- Outlines by identity ---

// The first outline in list order, not the page title, whose bounds (outline_bounds) start at least 10.8
// points below the band's top and above its bottom and reach over the whole span [left, right].
struct OutlineBelow {
  const EditableOutline* outline = nullptr;
  ExGuid identity;
  PageRect bounds;
};
std::optional<OutlineBelow> outline_below(std::span<const EditableOutline* const> outlines, float band_top,
                                          float band_bottom, float left, float right);
// Whether a rectangle starts at least 10.8 points below the line, above the limit, and reaches over the
// whole span [left, right].
bool starts_below_line(const PageRect& bounds, float line, float limit, float left, float right);
// The smallest top edge (in total order; `start` when none is smaller) of the outlines, not the page
// title, and the placed objects (placed_object_bounds) that start below the line.
float next_top_below(std::span<const EditableOutline* const> outlines, std::span<const CanvasObject> objects,
                     float line, float limit, float left, float right, float start);
// How far the page's stored content reaches down: the largest of `start`, the bottoms of the outlines
// that are not the page title, and y + max_height of the pictures, files, drawings and placeholders whose
// stored layout keeps both (a picture behind the page does not count); a NaN never replaces a number.
float content_bottom(std::span<const EditableOutline* const> outlines, std::span<const CanvasObject> objects,
                     float start);

// --- Text ranges and collapsed gaps ---

// Items stacked one after another, each gap collapsing with its neighbour's: an item of kind 1 followed
// by a flagged item is apart from it by the larger of its trailing and that item's leading gap.
struct CollapsedItem {
  bool flagged = false;
  float leading = 0;
  double position = 0;
  std::uint8_t kind = 0;
  float trailing = 0;
};
struct CollapsedOffset {
  bool flagged = false;
  double offset = 0;   // the running position, gap included
  float position = 0;  // the item's own position
  friend bool operator==(const CollapsedOffset&, const CollapsedOffset&) = default;
};
// From `start`, with the kind and trailing gap of the item before the first (a NaN gap counts as the
// other one); an unflagged item opens no gap, its offset is where the item before it ends. The space
// tool finds an outline's top-level paragraph tops with it.
std::vector<CollapsedOffset> collapsed_offsets(double start, std::uint8_t previous_kind, float previous_trailing,
                                               std::span<const CollapsedItem> items);

// Each outline but the title's, with its stored position plus the offset.
std::vector<std::pair<ExGuid, draw::Point>> outline_origins(std::span<const EditableOutline* const> outlines,
                                                            draw::Point offset);

struct OutlineEntry {
  ExGuid outline;
  std::uint64_t value = 0;
  const EditableOutline* editable = nullptr;
};
// The outlines the map holds, in the editor's order, with their values.
std::vector<OutlineEntry> outlines_with_entries(std::span<const EditableOutline* const> outlines,
                                                const std::map<ExGuid, std::uint64_t>& values);

// --- Spelling ---

// The kinds of spelling finding the check stores; the drawing stops at a kind 2 and the lookups pass over
// it, so the kinds the check makes stay below it.
inline constexpr std::uint8_t kMisspelledWord = 0;
inline constexpr std::uint8_t kRepeatedWord = 1;

// A stored spelling finding of a paragraph text: its bytes and kind.
struct SpellingMark {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const SpellingMark&, const SpellingMark&) = default;
};
// The spelling state's findings of a paragraph text, read under the state's lock (a text not yet checked
// has none).
using ParagraphFindings = std::function<std::vector<SpellingMark>(const FormattedText& text)>;

// An outline's spelling findings in reading order: the findings of each text paragraph that is laid out
// (matched in order to the laid-out paragraphs, as laid_out_paragraphs_in_range matches them), asked for
// when the walk reaches the paragraph. The outline must outlive the walk and stay as it is.
class MisspellingWalk {
 public:
  MisspellingWalk(const EditableOutline& outline, std::uint64_t outline_index, ParagraphFindings findings);
  // The next finding `search` accepts (next_finding_after); the walk goes on after it on the next call.
  std::optional<Finding> next(FindingSearch& search);

 private:
  const EditableOutline* outline_;
  std::uint64_t outline_index_;
  ParagraphFindings findings_;
  ElementWalk elements_;
  std::uint64_t laid_out_ = 0;  // the next laid-out paragraph to match
  std::uint64_t element_ = 0;   // the element index of the next text paragraph
  std::vector<SpellingMark> marks_;  // of the paragraph before `element_`, from `next_mark_` on
  std::size_t next_mark_ = 0;
};
inline std::optional<Finding> next_misspelling(MisspellingWalk& walk, FindingSearch& search) {
  return walk.next(search);
}

}  // namespace canvas
