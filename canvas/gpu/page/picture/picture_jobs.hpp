// The pictures of the area in and around the view, decoded at the zoom's scale level on the "page
// pictures" thread within a 32 MiB budget, least recently used first out; and the page's template art
// kept rendered at that level for the view's colours.
#pragma once

#include <array>

#include "canvas/gpu/page/picture/page_pictures.hpp"

namespace canvas {

struct PageArea {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // page points
};

// One request pass, every frame before the page is drawn: true when every visible picture has its image
// at the wanted size and every template-art entry shows a render for this level and theme.
bool picture_jobs(PagePictures& pictures, const PageEditor* editor, PageArea visible, draw::LinearRgba background,
                  draw::LinearRgba text, const WakeHandle& wake, float zoom);

}  // namespace canvas
