// The stored page's objects as the canvas holds them. Each object is judged on its own: what the canvas
// cannot show becomes a placeholder that keeps it in its place, and only geometry that is not finite (or
// a second date line) and layout failures other than unsupported content fail the page. The title's
// texts are stacked one below the other; the page title's own text is editable, the date block becomes
// the page's date line and the other texts are shown read-only, hanging under the title's text.
#include "canvas/editor/page_objects.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "canvas/document/walk.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/outline/update.hpp"

namespace canvas {

namespace page_objects_detail {

constexpr float kTitleTextGap = 3.6f;
constexpr float kDefaultTitleWidth = 468.0f;

bool finite(std::optional<float> v) { return !v || std::isfinite(*v); }

PageError page_error_of(const EditorError& error) {
  return std::visit(onestore::overloaded{
                        [](const editor_error::Layout& e) -> PageError { return page_error::Layout{e.error}; },
                        [](const editor_error::InvalidGeometry&) -> PageError { return page_error::InvalidGeometry{}; },
                        [&](const editor_error::Edit&) -> PageError { return page_error::Editor{error}; },
                    },
                    error);
}

bool is_unsupported(const EditorError& error) {
  if (const auto* layout = std::get_if<editor_error::Layout>(&error)) {
    return layout->error == LayoutError::UnsupportedContent;
  }
  if (const auto* edit = std::get_if<editor_error::Edit>(&error)) return edit->error == EditError::UnsupportedContent;
  return false;
}

bool has_text_paragraph(std::span<const PageParagraph> paragraphs) {
  ElementWalk walk = paragraph_elements(paragraphs);
  while (const std::optional<ElementRef> element = next_element(walk)) {
    if (text_object(*element->paragraph)) return true;
  }
  return false;
}

class Builder {
 public:
  Builder(const onestore::Page& page, const LayoutContext& context, bool editable)
      : page_(page), context_(context), editable_(editable) {}

  std::expected<void, PageError> add(onestore::PageObject object) {
    return std::visit([&](auto& o) { return add_object(std::move(o)); }, object);
  }

  PageObjects take() { return std::move(out_); }

 private:
  using Status = std::expected<void, PageError>;

  Status placeholder(const onestore::PageObject& object, std::string_view caption,
                     std::optional<onestore::Point> offset = std::nullopt) {
    auto made = make_placeholder(object, caption, offset, context_);
    if (!made) return std::unexpected(page_error_of(made.error()));
    out_.objects.push_back(std::move(*made));
    return {};
  }

  Status add_object(onestore::Outline outline) {
    if (!finite(outline.layout.x) || !finite(outline.layout.y)) return std::unexpected(page_error::InvalidGeometry{});
    if (editable_) {
      const bool synthetic = !has_text_paragraph(outline.paragraphs);
      if (synthetic) {
        auto paragraph = with_new_identity(onestore::rich_text_with_format("", Format{}), Format{});
        if (!paragraph) return std::unexpected(page_error::Editor{editor_error::Edit{paragraph.error()}});
        out_.synthetic_paragraphs[outline.id] = DeferredParagraph{*paragraph, false};
        outline.paragraphs.push_back(std::move(*paragraph));
      }
      auto editable = make_editable_outline(context_, outline, page_.definitions);
      if (editable) {
        out_.objects.push_back(canvas_object::OutlineRef{editable->identity});
        out_.outlines.push_back(std::move(*editable));
        return {};
      }
      if (!is_unsupported(editable.error())) return std::unexpected(page_error_of(editable.error()));
      if (synthetic) {
        out_.synthetic_paragraphs.erase(outline.id);
        outline.paragraphs.pop_back();
      }
    }
    const onestore::Layout& layout = outline.layout;
    const std::optional<float> width = layout.reserved_width ? layout.reserved_width : layout.max_width;
    if (!width) return std::unexpected(page_error::Layout{LayoutError::InvalidWidth});
    auto laid_out = lay_out_outline(outline, context_, page_.definitions, *width);
    if (!laid_out) {
      if (laid_out.error() != LayoutError::UnsupportedContent) {
        return std::unexpected(page_error::Layout{laid_out.error()});
      }
      return placeholder(std::move(outline), kUnsupportedCaption);
    }
    canvas_object::ReadOnlyOutline shown;
    shown.x = layout.x;
    shown.y = layout.y;
    shown.width = laid_out->width;
    shown.height = laid_out->height;
    shown.layout = std::move(*laid_out);
    shown.content = std::move(outline);
    out_.objects.push_back(std::move(shown));
    return {};
  }

  Status add_object(onestore::Title title) {
    auto stacked = stack_title_outlines(title, context_, page_.definitions);
    if (!stacked) {
      if (stacked.error() != LayoutError::UnsupportedContent) {
        return std::unexpected(page_error::Layout{stacked.error()});
      }
      return placeholder(std::move(title), kUnsupportedCaption, page_.margin_origin);
    }
    PageTitle laid_title;
    TitleRecord record{title.id, title.date, title.layout, {}};
    for (std::size_t i = 0; i < title.outlines.size(); ++i) {
      const onestore::Outline& text = title.outlines[i];
      const StackedOutline& item = (*stacked)[i];
      laid_title.texts[text.id] = Box{item.x, item.y, item.x + item.layout.width, item.y + item.layout.height};
      record.outline_places[text.id] = {text.layout.x, text.layout.y};
      place_sub_layout(laid_title.layout, item.layout, item.x, item.y);
    }
    laid_title.layout.width = 0;
    laid_title.layout.height = 0;
    for (const auto& [id, box] : laid_title.texts) {
      laid_title.layout.width = std::max(laid_title.layout.width, box.right);
      laid_title.layout.height = std::max(laid_title.layout.height, box.bottom);
    }
    out_.titles.push_back(std::move(laid_title));
    out_.title_records.push_back(std::move(record));

    const float origin_x = page_.margin_origin.first + title.layout.x.value_or(0.0f);
    const float origin_y = page_.margin_origin.second + title.layout.y.value_or(0.0f);
    // The bottom the other texts' y values count from, and the text they hang under.
    float reference_bottom = 0.0f;
    std::optional<ExGuid> reference;
    if (editable_) {
      for (std::size_t i = 0; i < title.outlines.size(); ++i) {
        const onestore::Outline& text = title.outlines[i];
        if (!text.title) continue;
        const StackedOutline& item = (*stacked)[i];
        reference_bottom =
            origin_y + item.y + std::max(item.layout.height, text.layout.max_height.value_or(0.0f));
        reference = text.id;
        break;
      }
    }
    for (std::size_t i = 0; i < title.outlines.size(); ++i) {
      onestore::Outline& text = title.outlines[i];
      StackedOutline& item = (*stacked)[i];
      const float x = origin_x + item.x;
      const float y = origin_y + item.y;
      if (!std::isfinite(x) || !std::isfinite(y)) return std::unexpected(page_error::InvalidGeometry{});
      if (text.title && editable_) {
        text.layout.x = x;
        text.layout.y = y;
        auto editable = make_editable_outline(context_, text, page_.definitions);
        if (!editable) return std::unexpected(page_error_of(editable.error()));
        reference_bottom = outline_bounds(*editable).y1;
        out_.objects.push_back(canvas_object::OutlineRef{editable->identity});
        out_.outlines.push_back(std::move(*editable));
        continue;
      }
      if (editable_ && title.date == text.id && page_.created) {
        onestore::Outline block = text;
        block.layout.x = x;
        block.layout.y = y - reference_bottom;
        auto date = lay_out_page_date(*page_.created, std::move(block), context_, page_.definitions);
        if (date) {
          if (out_.date) return std::unexpected(page_error::InvalidGeometry{});
          out_.date = TitleBlock{std::move(*date), reference};
          out_.objects.push_back(canvas_object::Date{reference});
          continue;
        }
        const auto* edit = std::get_if<editor_error::Edit>(&date.error());
        if (!edit || edit->error != EditError::UnsupportedContent) return std::unexpected(page_error_of(date.error()));
      }
      canvas_object::ReadOnlyOutline shown;
      shown.x = x;
      shown.y = y - reference_bottom;
      shown.anchor = reference;
      shown.width = item.layout.width;
      shown.height = item.layout.height;
      shown.layout = std::move(item.layout);
      shown.content = std::move(text);
      out_.objects.push_back(std::move(shown));
    }
    return {};
  }

  Status add_object(onestore::Image image) {
    const std::optional<float> own_width = image.size ? std::optional<float>(image.size->first) : std::nullopt;
    const std::optional<float> own_height = image.size ? std::optional<float>(image.size->second) : std::nullopt;
    const std::optional<float> width = image.layout.max_width ? image.layout.max_width : own_width;
    const std::optional<float> height = image.layout.max_height ? image.layout.max_height : own_height;
    const auto usable = [](std::optional<float> v) { return v && std::isfinite(*v) && *v > 0; };
    if (!usable(width) || !usable(height) || !image.bytes) {
      return placeholder(std::move(image), kImageUnavailableCaption);
    }
    const float x = image.layout.x.value_or(0.0f);
    const float y = image.layout.y.value_or(0.0f);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(x + *width) || !std::isfinite(y + *height)) {
      return std::unexpected(page_error::InvalidGeometry{});
    }
    out_.objects.push_back(canvas_object::Picture{std::move(image)});
    return {};
  }

  Status add_object(onestore::Attachment attachment) {
    if (!finite(attachment.layout.x) || !finite(attachment.layout.y)) {
      return std::unexpected(page_error::InvalidGeometry{});
    }
    auto drawable = lay_out_page_attachment(context_, page_.definitions, attachment);
    if (!drawable) return std::unexpected(page_error::Layout{drawable.error()});
    out_.objects.push_back(canvas_object::File{std::move(attachment), std::move(*drawable)});
    return {};
  }

  Status add_object(onestore::Ink ink) {
    if (const std::optional<PageRect> extent = rect_union(drawing_extent(ink))) {
      const float x = ink.layout.x.value_or(0.0f);
      const float y = ink.layout.y.value_or(0.0f);
      if (!std::isfinite(extent->x0 + x) || !std::isfinite(extent->x1 + x) || !std::isfinite(extent->y0 + y) ||
          !std::isfinite(extent->y1 + y)) {
        return std::unexpected(page_error::InvalidGeometry{});
      }
    }
    out_.objects.push_back(canvas_object::Drawing{std::move(ink)});
    return {};
  }

  Status add_object(onestore::Unsupported object) { return placeholder(object, kUnsupportedCaption); }

  const onestore::Page& page_;
  const LayoutContext& context_;
  bool editable_;
  PageObjects out_;
};

}  // namespace page_objects_detail

std::expected<canvas_object::Placeholder, EditorError> make_placeholder(const onestore::PageObject& object,
                                                                       std::string_view caption,
                                                                       std::optional<onestore::Point> offset,
                                                                       const LayoutContext& context) {
  const onestore::Layout placement = std::visit([](const auto& o) { return o.layout; }, object);
  const onestore::Point anchor = offset.value_or(onestore::Point{0.0f, 0.0f});
  auto box = build_text_layout(context.fonts, object, placement, anchor.first, anchor.second, std::string(caption));
  if (!box) return std::unexpected(box.error());
  return canvas_object::Placeholder{std::move(*box), offset};
}

std::expected<std::vector<StackedOutline>, LayoutError> stack_title_outlines(const onestore::Title& title,
                                                                             const LayoutContext& context,
                                                                             const Definitions& definitions) {
  using namespace page_objects_detail;
  if (!finite(title.layout.x) || !finite(title.layout.y)) return std::unexpected(LayoutError::InvalidSpacing);
  std::vector<StackedOutline> out;
  float offset = 0.0f;
  for (const onestore::Outline& outline : title.outlines) {
    const onestore::Layout& layout = outline.layout;
    const float width = layout.reserved_width.value_or(layout.max_width.value_or(kDefaultTitleWidth));
    auto laid_out = lay_out_outline(outline, context, definitions, width);
    if (!laid_out) return std::unexpected(laid_out.error());
    const float x = layout.x.value_or(0.0f);
    const float y = offset + layout.y.value_or(0.0f);
    if (!std::isfinite(x) || !std::isfinite(y) ||
        (layout.max_height && !(std::isfinite(*layout.max_height) && *layout.max_height >= 0.0f))) {
      return std::unexpected(LayoutError::InvalidSpacing);
    }
    offset = y + std::max(laid_out->height, layout.max_height.value_or(0.0f)) + (outline.title ? kTitleTextGap : 0.0f);
    if (!std::isfinite(offset)) return std::unexpected(LayoutError::InvalidSpacing);
    out.push_back(StackedOutline{x, y, std::move(*laid_out)});
  }
  return out;
}

std::expected<PageObjects, PageError> page_objects(onestore::Page& page, const LayoutContext& context,
                                                   bool editable) {
  if (!std::isfinite(page.margin_origin.first) || !std::isfinite(page.margin_origin.second)) {
    return std::unexpected(page_error::InvalidGeometry{});
  }
  std::vector<onestore::PageObject> objects = std::move(page.objects);
  page.objects.clear();
  page_objects_detail::Builder builder(page, context, editable);
  for (onestore::PageObject& object : objects) {
    if (auto added = builder.add(std::move(object)); !added) return std::unexpected(added.error());
  }
  return builder.take();
}

void element_picture_sources(std::span<const PageParagraph> paragraphs, std::vector<PictureSource>& sources) {
  for (const PageParagraph& paragraph : paragraphs) {
    std::visit(onestore::overloaded{
                   [&](const onestore::Table& table) {
                     for (const onestore::TableRow& row : table.rows) {
                       for (const onestore::TableCell& cell : row.cells) {
                         element_picture_sources(cell.paragraphs, sources);
                       }
                     }
                   },
                   [&](const onestore::Image& image) {
                     sources.push_back(PictureSource{image.id, image.bytes, image.display});
                   },
                   [&](const onestore::Attachment& attachment) {
                     sources.push_back(PictureSource{attachment.id, attachment.preview, std::nullopt});
                   },
                   [](const auto&) {},
               },
               paragraph.content);
  }
}

}  // namespace canvas
