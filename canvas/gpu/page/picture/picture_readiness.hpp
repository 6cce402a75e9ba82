// Readiness of a page's picture set: waiting until every picture is decoded and all template art is
// rendered, making sure every picture and file preview of the editor has its record, and how much
// memory the decoded pictures take.
#pragma once

#include <cstdint>
#include <expected>

#include "canvas/gpu/page/picture/picture_jobs.hpp"

namespace canvas {

// Repeats the request pass over the whole plane at `scale`, with a wake handle that does nothing,
// sleeping 1 ms between passes, until one answers that everything is ready. The colours choose the
// template art's theme (light by default, as printing wants it).
void wait_for_pictures(PagePictures& pictures, const PageEditor* editor, float scale,
                       draw::LinearRgba background = {1, 1, 1, 1}, draw::LinearRgba text = {0, 0, 0, 1},
                       const PicturePass& pass = {});

// Every picture of the editor's object list in the set's pictures or template art, every file with a
// preview in its pictures, and every picture or file inside an outline whose bytes give a size in its
// pictures; at the first one missing the set is refreshed (`refresh_page_pictures`) and
// that is the result. Nothing missing: success, nothing changed.
[[nodiscard]] std::expected<void, PageError> find_missing_object_data(PagePictures& pictures, PageEditor& editor,
                                                                      const LayoutContext& context);

// Four bytes a pixel over the decoded images of the set; saturates rather than wraps.
std::uint64_t picture_set_bytes(const PagePictures& pictures);

}  // namespace canvas
