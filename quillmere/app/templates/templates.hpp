// The template offer of a blank page: a band of a few designs with a toggle for the page colours, and a
// gallery of every design (in the band's place, or on its own as "Backgrounds"). Each reports what the
// user chose this frame; the page area decides what the choice does to the offer, and
// `apply_template_choice` carries a chosen template out on the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"

#include "quillmere/app/body/frame_palette.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

namespace template_choice {
struct Design {
  std::string name;  // a display name of the design table
  friend bool operator==(const Design&, const Design&) = default;
};
struct PageColor {
  std::size_t index = 0;  // into kPageColors
  friend bool operator==(const PageColor&, const PageColor&) = default;
};
struct SolidColor {
  friend bool operator==(const SolidColor&, const SolidColor&) = default;
};
struct More {
  friend bool operator==(const More&, const More&) = default;
};
struct Dismiss {
  friend bool operator==(const Dismiss&, const Dismiss&) = default;
};
}  // namespace template_choice
// In the order of their kind numbers 0 to 4.
using TemplateChoice = std::variant<template_choice::Design, template_choice::PageColor, template_choice::SolidColor,
                                    template_choice::More, template_choice::Dismiss>;

// A template to put on the page: a design or a page colour.
bool is_template(const TemplateChoice& choice);

struct PageColorEntry {
  const char* name;
  std::uint32_t colorref;  // red in the low byte
};
inline constexpr PageColorEntry kPageColors[] = {
    {"Blue", 0xFEF5ED},   {"Red", 0xEFEEFF},    {"Lemon", 0xDDFDFD},       {"Apple", 0xE5F9EC},
    {"Blue Mist", 0xF3EDE5}, {"Magenta", 0xF6EDFB}, {"Yellow", 0xDFFAFF},   {"Green", 0xE5F0EC},
    {"Silver", 0xEDE9E9}, {"Purple", 0xFFE9F3},  {"Tan", 0xE7F4F9},         {"Cyan", 0xEBEFE5},
    {"Purple Mist", 0xEBE3E8}, {"Red Chalk", 0xDEDEEF}, {"Orange", 0xE1F2FB}, {"Teal", 0xF2F9D4},
};

// What the offer is drawn with: the page's two colours (background, then text) and whether the page is dark.
struct TemplateLook {
  ui::Rgba page{};
  ui::Rgba page_text{};
  bool dark = false;
};

// The band at `position` (window points), `width` wide; `colours` shows the page colour row.
std::optional<TemplateChoice> template_band(ui::UiContext& ui, const FramePalette& palette, const TemplateLook& look,
                                            ui::Point position, float width, bool colours);
// The gallery filling `size` at the current parent's origin; `alone` titles it "Backgrounds" and leaves
// the page colours out, else "Page Templates".
std::optional<TemplateChoice> template_gallery(ui::UiContext& ui, const FramePalette& palette,
                                               const TemplateLook& look, ui::Point size, bool alone);

// --- The lists behind the offer ---

// The deletions that take a page's background pictures off it, in page order: applying a template
// replaces them.
[[nodiscard]] std::vector<onestore::PageOp> background_image_deletes(std::span<const onestore::PageObject> objects);

// A design's art drawn for a preview: each picture at ((x + 72) × scale, (y + 40) × scale), sized as
// the renderer drew it times the scale. The renderer draws at scale × `factor` pixels a point, at the
// art's own size when it has none (its drawing's × 0.75); art it does not know is left out.
struct PlacedArt {
  draw::RgbaImage image;
  float x = 0, y = 0, width = 0, height = 0;  // preview units
};
[[nodiscard]] std::vector<PlacedArt> template_art_placements(std::span<const canvas::TemplateArt> art, float scale,
                                                             float factor, const TemplateLook& look);
inline constexpr float kPreviewMarginX = 72;
inline constexpr float kPreviewMarginY = 40;

// A cell of the template gallery: a design by its name, or a page colour by its place in the list.
enum class GalleryCellKind : std::uint8_t { Design, Colour };
struct TemplateGalleryCell {
  GalleryCellKind kind = GalleryCellKind::Design;
  std::string key;   // the design's name, or the colour's index from 0
  std::string name;  // shown
  friend bool operator==(const TemplateGalleryCell&, const TemplateGalleryCell&) = default;
};
// The designs in order, then, unless `backgrounds_only` (the "Backgrounds" gallery), the page colours.
[[nodiscard]] std::vector<TemplateGalleryCell> gallery_cells(std::span<const canvas::TemplateDesign> designs,
                                                             std::span<const PageColorEntry> colours,
                                                             bool backgrounds_only);

inline constexpr const char* kTemplateNotAvailable = "That template is not available";

// Puts the chosen page colour on the page as one edit; a chosen design's art is made by a job whose
// completion applies it to the page, when the page is still shown (template_art.hpp). The other choices
// do nothing.
[[nodiscard]] std::expected<void, std::string> apply_template_choice(AppState& state, const TemplateChoice& choice);

}  // namespace quillmere
