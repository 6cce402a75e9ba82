// The small builders the window's menus and lists are filled from every frame: combo rows with the
// current name marked, the font size texts, the font menu's rows and labels, the section tabs' and
// section lists' colours, and the file names of cached SVG pictures. Each is a pure function of its
// inputs; rows borrow their texts from the inputs, which must outlive them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/state/section_colour.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// One row per name, labelled with it; the row whose name equals `current` byte for byte is checked
// and highlighted, the others unchecked.
std::vector<ui::MenuItem> combo_entries(std::span<const std::string_view> names, std::string_view current);
std::vector<ui::MenuItem> combo_entries(std::span<const std::string> names, std::string_view current);

// The sizes of the default-font size list, in points.
std::span<const float> standard_font_sizes();
// A size in its shortest decimal form ("11", "10.5").
std::string size_text(float size);
// Each size in the shortest decimal text that reads back as the same float ("11", "10.5").
std::vector<std::string> font_size_texts(std::span<const float> sizes);
// The texts of the standard sizes.
std::vector<std::string> font_size_texts();

// A font menu entry: the face its label is previewed in, or none for a heading.
struct FontMenuRecord {
  std::optional<std::string> face;
  std::string label;
  bool separator_before = false;
};
// One row per record: its label previewed in its face, no check box, highlighted when the face is
// `current`; a record without a face is a heading that cannot be chosen.
std::vector<ui::MenuItem> font_menu_rows(std::span<const FontMenuRecord> records, std::string_view current);

// The families the font list always offers, before the recent ones.
std::span<const std::string_view> builtin_font_families();
// A font list's families: `first` in order, then each family of `more` (lists in order) that is not
// listed yet, every family once and no empty name. The font lists start with their own families and end
// with the installed ones the state holds (`AppState::font_families`).
std::vector<std::string> font_list_families(std::span<const std::string_view> first,
                                            std::initializer_list<std::span<const std::string>> more);

// A standard font and what the menu calls it.
struct FontLabel {
  std::string_view name;
  std::string label;
  friend bool operator==(const FontLabel&, const FontLabel&) = default;
};
// The four standard fonts in order; a font the layout context stands a family in for reads
// "Name (Substitute)". Without a context, the plain names.
std::vector<FontLabel> font_menu_labels(const canvas::CanvasFonts* fonts);

// The cache's file name of each SVG text: the lowercase hexadecimal SHA-256 of the text and ".svg".
std::vector<std::string> svg_cache_names(std::span<const std::string_view> svgs);

}  // namespace quillmere
