#include "canvas/document/note_tags.hpp"

#include <algorithm>
#include <array>

namespace canvas {
namespace note_tags_detail {

// The list the application offers before the user makes one; only the two highlighters have no icon.
constexpr std::array<NoteTagRow, 29> kBuiltInRows{{
    {"To Do", 3, std::nullopt},
    {"Important", 13, std::nullopt},
    {"Question", 15, std::nullopt},
    {"Remember for later", 0, 0x00FFFF},
    {"Definition", 0, 0x00FF00},
    {"Highlight", 136, std::nullopt},
    {"Contact", 118, std::nullopt},
    {"Address", 23, std::nullopt},
    {"Phone number", 18, std::nullopt},
    {"Web site to visit", 125, std::nullopt},
    {"Idea", 21, std::nullopt},
    {"Password", 131, std::nullopt},
    {"Critical", 17, std::nullopt},
    {"Project A", 100, std::nullopt},
    {"Project B", 101, std::nullopt},
    {"Movie to see", 122, std::nullopt},
    {"Book to read", 132, std::nullopt},
    {"Music to listen to", 121, std::nullopt},
    {"Source for article", 125, std::nullopt},
    {"Remember for blog", 24, std::nullopt},
    {"Discuss with <Person A>", 94, std::nullopt},
    {"Discuss with <Person B>", 94, std::nullopt},
    {"Discuss with manager", 95, std::nullopt},
    {"Send in e-mail", 106, std::nullopt},
    {"Schedule meeting", 12, std::nullopt},
    {"Call back", 12, std::nullopt},
    {"To Do priority 1", 28, std::nullopt},
    {"To Do priority 2", 71, std::nullopt},
    {"Client request", 8, std::nullopt},
}};

constexpr std::array<std::uint16_t, 9> kCheckBoxSingles{28, 30, 32, 48, 50, 52, 69, 71, 73};

}  // namespace note_tags_detail

std::vector<NoteTag> default_note_tag_records(std::span<const NoteTagRow> rows) {
  std::vector<NoteTag> out;
  out.reserve(rows.size());
  for (const NoteTagRow& row : rows) {
    NoteTag tag;
    tag.label = std::string(row.label);
    tag.shape = row.shape;
    tag.highlight = row.highlight;
    if (row.highlight) tag.color = 0x000000;
    out.push_back(std::move(tag));
  }
  return out;
}

std::span<const NoteTagRow> built_in_note_tag_rows() { return note_tags_detail::kBuiltInRows; }

std::vector<NoteTag> default_note_tags() { return default_note_tag_records(built_in_note_tag_rows()); }

onestore::Definition tag_definition_for(const NoteTag& tag, std::uint16_t action_type) {
  return onestore::Definition{onestore::kind::TagDefinition{tag.label, action_type, tag.shape, tag.color, tag.highlight},
                              onestore::Format{}};
}

NoteTag note_tag_without_art(const NoteTag& tag) {
  NoteTag out = tag;
  out.art.reset();
  return out;
}

bool is_checkbox_shape(std::uint16_t shape) {
  using note_tags_detail::kCheckBoxSingles;
  return (shape >= 1 && shape <= 12) || (shape >= 89 && shape <= 99) ||
         std::find(kCheckBoxSingles.begin(), kCheckBoxSingles.end(), shape) != kCheckBoxSingles.end();
}

}  // namespace canvas
