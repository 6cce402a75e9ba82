// Pages for the page drawing's tests: themes, a picture set that holds a drawn picture for every
// picture of an opened page, the primitives of a whole page or of one kind, and a page drawn headless
// through the renderer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/gpu/page/page_drawing.hpp"
#include "draw/render/tests/test_renderer.hpp"

namespace canvas::testing {

inline const ThemeColors kPageLight{{1, 1, 1, 1}, {0, 0, 0, 1}};
inline const ThemeColors kPageDark{{0.012f, 0.013f, 0.016f, 1}, {0.8f, 0.8f, 0.8f, 1}};

// A picture of diagonal colour bands, so that its placement and scaling show.
inline draw::RgbaImage banded_picture(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = (std::size_t{y} * width + x) * 4;
      const std::uint32_t band = (x + y) / 8 % 3;
      bytes[at] = band == 0 ? 230 : 60;
      bytes[at + 1] = band == 1 ? 170 : 90;
      bytes[at + 2] = band == 2 ? 220 : 80;
      bytes[at + 3] = 255;
    }
  }
  return draw::rgba_image_buffer(width, height, std::move(bytes)).value();
}

// A picture of the set as the drawing sees it: decoded (an image), still decoding (none), or failed.
inline PagePicture shown_picture(std::optional<draw::RgbaImage> image, bool failed = false) {
  PagePicture picture;
  picture.failed = failed;
  if (image) picture.decoded = PagePicture::Decoded{*image, image->width(), image->height()};
  return picture;
}
inline PagePictures picture_set(std::vector<std::pair<ExGuid, PagePicture>> pictures) {
  PagePictures set;
  for (auto& [id, picture] : pictures) set.pictures.insert_or_assign(id, std::move(picture));
  return set;
}

// A decoded picture for every free picture and every picture inside the editor's outlines.
inline PagePictures decoded_pictures(const PageEditor& editor) {
  PagePictures set;
  for (const CanvasObject& object : editor.objects) {
    if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
      set.pictures[picture->image.id] = shown_picture(banded_picture(64, 48));
    }
  }
  for (const EditableOutline* outline : editor_outlines(editor)) {
    for (const ObjectLayout& object : outline->layout.objects) {
      if (std::holds_alternative<object_kind::Image>(object.kind)) {
        set.pictures[object.id] = shown_picture(banded_picture(64, 48));
      }
    }
  }
  return set;
}

// The page's extent: the union of its outlines' rectangles and the origin.
inline PageRect page_drawing_extent(const PageEditor& editor) {
  PageRect r{0, 0, 0, 0};
  for (const EditableOutline* outline : editor_outlines(editor)) {
    const PageRect b = outline_bounds(*outline);
    r = {std::min(r.x0, b.x0), std::min(r.y0, b.y0), std::max(r.x1, b.x1), std::max(r.y1, b.y1)};
  }
  return r;
}

// The primitives of one kind, in order.
template <class T>
std::vector<T> all_of(const std::vector<draw::RenderPrimitive>& out) {
  std::vector<T> found;
  for (const auto& p : out) {
    if (const T* t = std::get_if<T>(&p)) found.push_back(*t);
  }
  return found;
}

struct DrawnPage {
  std::vector<draw::RenderPrimitive> primitives;
  std::expected<void, PageDrawError> result;
};

// Every object of the page, its editable outlines whole.
inline DrawnPage page_primitives(const PageEditor& editor, const PageView& view, const ThemeColors& theme,
                                 draw::Point offset = {0, 0}) {
  DrawnPage page;
  page.result = draw_page_content(view, page.primitives, offset, &editor, std::nullopt, theme,
                                  viewport_outline_drawing(view, theme, -INFINITY, INFINITY));
  return page;
}

}  // namespace canvas::testing
