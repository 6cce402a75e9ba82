// The page's objects as the canvas works with them: editable outlines, read-only outlines and title
// texts, pictures, files, drawings and placeholders for what cannot be shown, with the page's titles and
// date line. Content that cannot be shown is not an error; only non-finite geometry and layout failures
// make the page fail.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// One Title object laid out: its texts stacked, and each text's rectangle by identity.
struct PageTitle {
  OutlineLayout layout;
  std::map<ExGuid, Box> texts;
};

struct PageObjects {
  std::vector<CanvasObject> objects;
  std::vector<EditableOutline> outlines;
  std::vector<PageTitle> titles;
  std::optional<TitleBlock> date;
  std::map<ExGuid, DeferredParagraph> synthetic_paragraphs;
  std::vector<TitleRecord> title_records;
};

inline constexpr std::string_view kUnsupportedCaption = "Unsupported content\nRead-only";
inline constexpr std::string_view kImageUnavailableCaption = "Image unavailable\nRead-only";

// One text of a page title laid out: its place from the title's origin (the title's own position not
// added) and its layout.
struct StackedOutline {
  float x = 0;
  float y = 0;
  OutlineLayout layout;
};

// The title's texts one below the other, in the title's order: each at its own y below the bottom of the
// one before (its laid-out height or its maximum height, and 3.6 more after the page title's own text).
// InvalidSpacing for a position or maximum height that cannot be used, else the outline layout's failure.
[[nodiscard]] std::expected<std::vector<StackedOutline>, LayoutError> stack_title_outlines(
    const onestore::Title& title, const LayoutContext& context, const Definitions& definitions);

// The read-only label that stands for `object` at its layout position (plus `offset`, the page's margin
// origin for a title): the caption in Arial 11 within the box width less 16, the box max(max_width, 160)
// wide and max(max_height or 42, caption height + 16) high. InvalidGeometry for a set maximum size that
// is not a finite number above 0, or a box that is not finite.
[[nodiscard]] std::expected<canvas_object::Placeholder, EditorError> make_placeholder(
    const onestore::PageObject& object, std::string_view caption, std::optional<onestore::Point> offset,
    const LayoutContext& context);

// The page's object list is moved out of `page`; the rest of it is only read.
[[nodiscard]] std::expected<PageObjects, PageError> page_objects(onestore::Page& page, const LayoutContext& context,
                                                                 bool editable);

struct PictureSource {
  ExGuid id;
  std::optional<onestore::SharedBytes> bytes;
  std::optional<onestore::SharedBytes> display;
};
// One entry per picture and file element, walking tables to any depth.
void element_picture_sources(std::span<const PageParagraph> paragraphs, std::vector<PictureSource>& sources);

}  // namespace canvas
