// A stored page opened for the view: its editor and its picture set. Opening reads only the header of
// each picture for its pixel size; the picture thread decodes later, at the size the view needs. The
// set's records share the canvas objects' picture bytes, never copy them.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <vector>

#include "canvas/editor/records.hpp"
#include "canvas/gpu/page/background/art.hpp"
#include "canvas/gpu/page/background/result_cell.hpp"
#include "draw/model/rgba_image.hpp"

namespace canvas {

// What a decode job leaves in its cell: the image, absent when decoding failed, and its pixel size.
struct DecodedPicture {
  std::optional<draw::RgbaImage> image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PagePicture {
  struct Decoded {
    draw::RgbaImage image;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  struct Pending {
    ResultCellRef<DecodedPicture> cell;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  std::chrono::steady_clock::time_point loaded_at;  // last wanted; eviction's time of last use
  onestore::SharedBytes bytes;
  std::uint32_t width = 0;  // pixels, as the header states
  std::uint32_t height = 0;
  std::optional<Decoded> decoded;
  std::optional<Pending> pending;
  bool failed = false;  // a decode came back without an image: never asked for again
};

struct PagePictures {
  std::optional<std::vector<CanvasObject>> objects;  // absent: the editor's object list
  Definitions definitions;
  std::map<ExGuid, PagePicture> pictures;
  std::map<ExGuid, TemplateArtEntry> template_art;
};

struct OpenedPage {
  PagePictures pictures;
  PageEditor editor;
};

// An editor failure as opening a page reports it: InvalidGeometry stays itself, an edit or layout
// failure is the page error Editor carrying it unchanged.
PageError page_error_from(const EditorError& error);

[[nodiscard]] std::expected<OpenedPage, PageError> open_page_view(onestore::Page page, const LayoutContext& context);
// With an editor, the pictures of the outlines the objects refer to and of its outlines begun since.
[[nodiscard]] std::expected<PagePictures, PageError> load_page_pictures(std::span<const CanvasObject> objects,
                                                                        const PageEditor* editor);
[[nodiscard]] std::expected<void, PageError> refresh_page_pictures(PagePictures& pictures, PageEditor& editor,
                                                                   const LayoutContext& context);
[[nodiscard]] std::expected<void, EditorError> prepare_page_objects(const PagePictures& pictures,
                                                                    std::vector<CanvasObject>& objects,
                                                                    const LayoutContext& context);

}  // namespace canvas
