#include "canvas/gpu/page/picture/picture_readiness.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <thread>

#include "canvas/document/queries.hpp"
#include "canvas/editor/page_objects.hpp"
#include "draw/picture/decoder.hpp"

namespace canvas {

void wait_for_pictures(PagePictures& pictures, const PageEditor* editor, float scale, draw::LinearRgba background,
                       draw::LinearRgba text, const PicturePass& pass) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const PageArea everywhere{-inf, -inf, inf, inf};
  const WakeHandle nobody;
  while (!picture_jobs(pictures, editor, everywhere, background, text, nobody, scale, pass)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::expected<void, PageError> find_missing_object_data(PagePictures& pictures, PageEditor& editor,
                                                        const LayoutContext& context) {
  const auto missing = [&](const CanvasObject& object) {
    if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
      const ExGuid& id = picture->image.id;
      return !pictures.pictures.contains(id) && !pictures.template_art.contains(id);
    }
    if (const auto* file = std::get_if<canvas_object::File>(&object)) {
      return file->attachment.preview && !pictures.pictures.contains(file->attachment.id);
    }
    return false;
  };
  // A picture or file inside an outline has a record too, once its header gives a size.
  const auto missing_inside = [&](const EditableOutline& outline) {
    std::vector<PictureSource> sources;
    element_picture_sources(outline.document.paragraphs, sources);
    return std::ranges::any_of(sources, [&](const PictureSource& source) {
      if (pictures.pictures.contains(source.id)) return false;
      const auto readable = [](const std::optional<onestore::SharedBytes>& bytes) {
        return bytes && draw::image_dimensions(bytes->view()).has_value();
      };
      return readable(source.bytes) || readable(source.display);
    });
  };
  if (std::ranges::none_of(editor.objects, missing) && std::ranges::none_of(editor.outlines, missing_inside)) {
    return {};
  }
  return refresh_page_pictures(pictures, editor, context);
}

std::uint64_t picture_set_bytes(const PagePictures& pictures) {
  return decoded_picture_bytes(pictures.pictures, 0, [](const PagePicture& picture) {
    std::array<std::optional<PixelSize>, 2> images;
    if (picture.decoded) images[0] = PixelSize{picture.decoded->width, picture.decoded->height};
    return images;
  });
}

}  // namespace canvas
