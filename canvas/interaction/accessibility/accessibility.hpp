// The page's accessibility subtree: the editable outlines (each a multi-line text input of paragraph
// containers holding text runs), the read-only placeholders and the page's date and time fields, built
// each frame in the toolkit's node records and grafted by the application under its window tree.
//
// Identities: 0 is the page root, 1 the page node; every other node takes the next value of a counter
// that only grows, so an identity is never handed out twice (running out ends the program with
// "Accessibility node IDs exhausted"). An outline node follows its outline's identity from build to
// build; paragraphs and runs follow unchanged paragraph layouts; placeholder and date nodes are matched
// by position. A build reports only the nodes that are new or changed (the root and the page node
// always), since the bridge keeps the last version of every node.
//
// A text run holds at most 256 characters, so that character indices fit in 8 bits. Its `offsets` give
// for each character the stored UTF-16 offset at which it starts in its paragraph (the units of the
// outline's selection), then the offset at which its last character ends.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "canvas/interaction/page_canvas.hpp"
#include "ui/access/access.hpp"
#include "ui/access/role.hpp"
#include "ui/lib/records.hpp"

namespace canvas {

using AccessNodeId = std::uint64_t;

struct TextRunAccessEntry {
  ui::AccessNode node;
  std::vector<std::uint32_t> offsets;
  AccessNodeId id = 0;
};

struct ParagraphAccessEntry {
  std::vector<TextRunAccessEntry> runs;
  AccessNodeId id = 0;
  std::uint64_t layout_id = 0;  // the text layout the runs were made from
  std::uint64_t element = 0;    // the paragraph's flat index
  draw::Point origin;           // the paragraph's offset inside its outline
  std::uint64_t text_len = 0;   // bytes this paragraph gives the outline's value
  ui::AccessNode node;          // as last published
};

struct OutlineAccessEntry {
  ui::AccessNode node;
  std::vector<ParagraphAccessEntry> paragraphs;
  AccessNodeId id = 0;
  ExGuid identity;
};

struct ObjectAccessEntry {
  AccessNodeId id = 0;
  ui::AccessNode node;
};

struct DateAccessEntry {
  AccessNodeId id = 0;
  onestore::DateField field = onestore::DateField::Date;
  ui::AccessNode node;
};

// Owned by the application, one per window, and handed to every build.
struct PageAccessibility {
  std::vector<OutlineAccessEntry> outlines;
  std::vector<ObjectAccessEntry> objects;
  std::vector<DateAccessEntry> dates;
  AccessNodeId next_id = 2;
};

inline constexpr AccessNodeId kAccessPageRoot = 0;
inline constexpr AccessNodeId kAccessPageNode = 1;

// The application's view of the canvas widget, in window pixels: the viewport, and the page node's
// translation and scale (a page point p lands at p × scale + translation).
struct AccessView {
  ViewportSize viewport;
  draw::Point translation;
  float scale = 1;
};

// Builds the page subtree and replaces the state's lists with this build's entries. The object list and
// the date fields come from the canvas's picture set; without one the page holds the outlines only. The
// focus and the dragged outline's place are the canvas's. A character or selection end that cannot be
// placed fails with the text position error; the state is then half rebuilt, and the application resets
// it and publishes `lone_access_root` for that frame.
[[nodiscard]] std::expected<ui::AccessUpdate, EditError> build_accessibility_tree(PageAccessibility& state,
                                                                                  const PageCanvas& canvas,
                                                                                  const AccessView& view,
                                                                                  std::string_view root_label);

// Forgets every node but keeps the counter, so identities are not reused.
void reset_accessibility_nodes(PageAccessibility& state);

// What the bridge publishes for a frame whose build failed: the root alone, labelled, focused.
ui::AccessUpdate lone_access_root(std::string_view root_label);

// The lookups for the actions assistive technology asks for, over the last build.
std::optional<onestore::DateField> access_date_field(const PageAccessibility& state, AccessNodeId id);
std::optional<std::uint64_t> access_object_index(const PageAccessibility& state, AccessNodeId id);
std::optional<ExGuid> access_outline_identity(const PageAccessibility& state, AccessNodeId id);

struct TextSelectionTarget {
  std::uint64_t anchor_element = 0;
  std::uint32_t anchor_offset = 0;
  std::uint64_t focus_element = 0;
  std::uint32_t focus_offset = 0;
  bool anchor_upstream = false;
  bool focus_upstream = false;
  friend bool operator==(const TextSelectionTarget&, const TextSelectionTarget&) = default;
};

// A selection given as (text run, character index) ends, as text positions of the outline. The index
// after a paragraph's line feed is offset 0 of the next paragraph; an end at its run's last index (but
// not 0) is upstream.
std::optional<TextSelectionTarget> selection_from_access(const PageAccessibility& state, const ExGuid& outline,
                                                         AccessNodeId anchor, std::uint64_t anchor_index,
                                                         AccessNodeId focus, std::uint64_t focus_index);

}  // namespace canvas
