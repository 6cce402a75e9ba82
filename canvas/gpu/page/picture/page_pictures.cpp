// Stand-ins until pictures are loaded: the page opens with an empty picture set.
#include "canvas/gpu/page/picture/page_pictures.hpp"

#include "canvas/editor/open.hpp"

namespace canvas {

std::expected<OpenedPage, PageError> open_page_view(onestore::Page page, const LayoutContext& context) {
  auto editor = open_page(std::move(page), context);
  if (!editor) return std::unexpected(PageError{page_error::Editor{editor.error()}});
  return OpenedPage{PagePictures{}, std::move(*editor)};
}

std::expected<PagePictures, PageError> load_page_pictures(std::span<const CanvasObject>, const PageEditor*) {
  return PagePictures{};
}

std::expected<void, PageError> refresh_page_pictures(PagePictures&, PageEditor&, const LayoutContext&) { return {}; }

std::expected<void, EditorError> prepare_page_objects(const PagePictures&, std::vector<CanvasObject>&,
                                                      const LayoutContext&) {
  return {};
}

}  // namespace canvas
