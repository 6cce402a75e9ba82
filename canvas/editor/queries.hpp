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
#include <utility>
#include <vector>

#include "canvas/editor/records.hpp"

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

}  // namespace canvas
