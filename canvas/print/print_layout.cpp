// Index: errors; preparing, drawing and measuring a page; the slices of a page; rule lines and footers;
// sheets and the document.
#include "canvas/print/print_layout.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/page_objects.hpp"
#include "canvas/gpu/page/picture/picture_readiness.hpp"
#include "canvas/gpu/page/rule_lines.hpp"
#include "canvas/outline/paragraph.hpp"
#include "draw/model/colour.hpp"

namespace canvas {
namespace print_layout_detail {

constexpr float kLeftOfMargin = 72;  // page points left of the margin origin a sheet shows
constexpr float kPaperMargins = 72;  // top and bottom paper margins together
constexpr float kTopMargin = 36;     // paper points above the slice
constexpr float kFitSlack = 9;       // points right of the content kept when fitting the width
constexpr float kLeastSlice = 1;     // a break never moves to within this below the previous one
constexpr float kFooterBottom = 2;   // footer placement: H - 2 - 16 × (1 - s)
constexpr float kFooterRise = 16;
constexpr float kFooterSize = 10;
// Wide enough that no footer wraps; the text layout wants a finite width.
constexpr float kUnlimitedWidth = 1.0e6f;

void widen(PageRect& box, const PageRect& by) {
  box.x0 = std::fmin(box.x0, by.x0);
  box.y0 = std::fmin(box.y0, by.y0);
  box.x1 = std::fmax(box.x1, by.x1);
  box.y1 = std::fmax(box.y1, by.y1);
}

void measure_outline(const canvas_object::ReadOnlyOutline& outline, PrintExtent& extent) {
  const float x = outline.x.value_or(0.0f);
  const float y = outline.y.value_or(0.0f);
  float right = x + outline.width;
  for (const ParagraphLayout& paragraph : outline.layout.paragraphs) {
    right = std::fmax(right, x + paragraph.x + text_width(paragraph.text_layout));
  }
  widen(extent.box, {x, y, right, y + outline.height});
  for (const ParagraphLayout& paragraph : outline.layout.paragraphs) {
    for (const TextLine& line : paragraph.text_layout.lines) {
      const float top = y + paragraph.y + line.top;
      extent.spans.push_back({top, top + line.height});
    }
  }
  for (const ObjectLayout& object : outline.layout.objects) {
    extent.spans.push_back({y + object.box.top, y + object.bottom});
  }
}

bool finite_positive(float value) { return std::isfinite(value) && value > 0; }

// A picture kept as template art stands at the art's size, as it is drawn; the rest as the editor
// bounds them.
std::optional<PageRect> object_rect(const PagePictures& pictures, const CanvasObject& object) {
  if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
    if (auto art = pictures.template_art.find(picture->image.id); art != pictures.template_art.end()) {
      const float x = picture->image.layout.x.value_or(0.0f), y = picture->image.layout.y.value_or(0.0f);
      return PageRect{x, y, x + art->second.width, y + art->second.height};
    }
  }
  return free_object_bounds(object);
}

draw::LinearRgba page_colour(const std::optional<std::uint32_t>& color) {
  const std::uint32_t packed = color.value_or(0xFF000000u);
  if (packed == 0xFF000000u) return {1, 1, 1, 1};
  return draw::srgb8_to_linear(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

struct PlannedPage {
  PrintablePage page;
  PrintPlan plan;
  std::string group;  // the name its sheets' footers carry
};

std::expected<std::optional<TextLayout>, LayoutError> lay_out_footer(const LayoutContext& context,
                                                                     const std::optional<std::string>& text) {
  if (!text) return std::optional<TextLayout>{};
  onestore::Format format;
  format.font = "Times New Roman";
  format.font_size = kFooterSize;
  auto laid = lay_out_text(context.fonts, onestore::rich_text_with_format(*text, format), {}, kUnlimitedWidth);
  if (!laid) return std::unexpected(laid.error());
  return std::optional<TextLayout>{std::move(*laid)};
}

}  // namespace print_layout_detail

namespace detail = print_layout_detail;

// --- Errors ---

std::uint8_t print_error_kind(const PrintError& error) {
  return std::visit(onestore::overloaded{
                        [](const print_error::PageLayout&) -> std::uint8_t { return 19; },
                        [](const print_error::FooterLayout&) -> std::uint8_t { return 20; },
                        [](const print_error::Pdf& e) { return static_cast<std::uint8_t>(e.error.kind); },
                    },
                    error);
}

std::string display_text(const PrintError& error) {
  return std::visit(
      onestore::overloaded{
          [](const print_error::PageLayout& e) { return "The page could not be laid out: " + display_text(e.error); },
          [](const print_error::FooterLayout& e) {
            return "The footer could not be laid out: " + display_text(e.error);
          },
          [](const print_error::Pdf& e) { return "The PDF could not be written: " + draw::to_string(e.error); },
      },
      error);
}

// --- Preparing, drawing and measuring a page ---

PrintContentDrawing print_content_drawing(const ThemeColors& theme) {
  return [theme](const PrintablePage& page, std::vector<draw::RenderPrimitive>& out) {
    PageView view;
    view.objects = page.objects;
    view.pictures = &page.pictures;
    view.definitions = page.definitions;
    return draw_print_content(view, out, {0, 0}, theme);
  };
}

std::expected<PrintablePage, PageError> prepare_printable_page(onestore::Page page, const LayoutContext& context) {
  PrintablePage printable;
  printable.definitions = page.definitions;
  printable.margin_origin = page.margin_origin;
  printable.color = page.color;
  printable.rule_lines = page.rule_lines;
  printable.title = page.title;
  auto objects = page_objects(page, context, false);
  if (!objects) return std::unexpected(objects.error());
  printable.objects = std::move(objects->objects);
  auto pictures = load_page_pictures(printable.objects, nullptr);
  if (!pictures) return std::unexpected(pictures.error());
  printable.pictures = std::move(*pictures);
  if (auto prepared = prepare_page_objects(printable.pictures, printable.objects, context); !prepared) {
    return std::unexpected(page_error_from(prepared.error()));
  }
  return printable;
}

std::expected<PrintExtent, PageError> print_extent(const PrintablePage& page) {
  PrintExtent extent;
  for (const CanvasObject& object : page.objects) {
    if (std::holds_alternative<canvas_object::OutlineRef>(object) ||
        std::holds_alternative<canvas_object::Date>(object)) {
      return std::unexpected(page_error::MissingOutline{});
    }
    if (const auto* outline = std::get_if<canvas_object::ReadOnlyOutline>(&object)) {
      if (outline->anchor) return std::unexpected(page_error::MissingOutline{});
      detail::measure_outline(*outline, extent);
      continue;
    }
    const auto* picture = std::get_if<canvas_object::Picture>(&object);
    const std::optional<PageRect> bounds = detail::object_rect(page.pictures, object);
    if (!bounds) continue;
    detail::widen(extent.box, *bounds);
    const bool background = picture && picture->image.background;
    if (!std::holds_alternative<canvas_object::Drawing>(object) && !background) {
      extent.spans.push_back({bounds->y0, bounds->y1});
    }
  }
  return extent;
}

// --- The slices of a page ---

std::expected<PrintPlan, PageError> plan_print_page(const PrintExtent& extent, onestore::Point margin_origin,
                                                    const PrintOptions& options) {
  const float width = options.width;
  const float height = options.height;
  if (!detail::finite_positive(width) || !detail::finite_positive(height)) {
    return std::unexpected(page_error::InvalidGeometry{});
  }
  PrintPlan plan;
  plan.left = margin_origin.first - detail::kLeftOfMargin;
  if (options.fit_width && std::isfinite(extent.box.x1)) {
    plan.scale = std::min(width / (extent.box.x1 - plan.left + detail::kFitSlack), 1.0f);
  }
  plan.slice_height = (height - detail::kPaperMargins) / plan.scale;
  float top = margin_origin.second;
  if (std::isfinite(extent.box.y0) && extent.box.y0 < top) top = extent.box.y0;
  const float bottom = std::fmax(extent.box.y1, top);
  if (!std::isfinite(plan.left) || !std::isfinite(top) || !detail::finite_positive(plan.scale) ||
      !detail::finite_positive(plan.slice_height)) {
    return std::unexpected(page_error::InvalidGeometry{});
  }
  const float h = plan.slice_height;
  plan.breaks.push_back(top);
  float c = top + h;
  while (c < bottom) {
    const float b = plan.breaks.back();
    // A slice too thin for the page's coordinates would never reach the bottom.
    if (!(c > b)) return std::unexpected(page_error::InvalidGeometry{});
    const auto straddling = std::ranges::find_if(extent.spans, [&](const PrintSpan& span) {
      return b + detail::kLeastSlice < span.top && span.top < c && c < span.bottom && span.bottom - span.top <= h;
    });
    if (straddling != extent.spans.end()) {
      c = straddling->top;
      continue;
    }
    plan.breaks.push_back(c);
    c += h;
  }
  return plan;
}

// --- Footers ---

std::optional<std::string> footer_text(std::uint8_t footer, std::string_view name, std::uint64_t number) {
  const std::string page = "Page " + std::to_string(number);
  switch (footer) {
    case 0:
      return name.empty() ? page : std::string(name) + " " + page;
    case 1:
      return page;
    case 2:
      return std::string(name);
    default:
      return std::nullopt;
  }
}

// --- Rule lines and footers ---

std::vector<std::vector<draw::RenderPrimitive>> sheet_rule_lines(const PrintablePage& page, const PrintPlan& plan,
                                                                 float paper_width) {
  std::vector<std::vector<draw::RenderPrimitive>> sheets;
  sheets.reserve(plan.breaks.size());
  const float x0 = plan.left;
  const float x1 = x0 + paper_width / plan.scale;
  for (const float top : plan.breaks) {
    std::vector<draw::RenderPrimitive>& lines = sheets.emplace_back();
    rule_line_primitives(lines, page.rule_lines, page.margin_origin, {x0, top, x1, top + plan.slice_height},
                         kPrintRulePixel, kPrintTheme.page);
  }
  return sheets;
}

std::vector<draw::RenderPrimitive> footer_primitives(std::span<const TextLayout> footers) {
  std::vector<draw::RenderPrimitive> out;
  for (const TextLayout& footer : footers) {
    if (footer.lines.empty() || !footer.layout) {
      onestore::end_on_broken("A laid-out footer has a line", "the footer's layout holds none");
    }
    const std::span<const ui::TextLine> shaped = footer.layout->shaped().lines();
    const float width = shaped.empty() ? 0.0f : shaped.front().advance;
    out.push_back(draw::primitive::Text{
        footer.layout, {-width / 2, -footer.lines.front().baseline}, kPrintTheme.ink, std::nullopt});
  }
  return out;
}

// --- Sheets and the document ---

std::expected<std::vector<draw::PdfPage>, PrintError> print_sheets(std::vector<PrintPage> groups,
                                                                   const LayoutContext& context,
                                                                   const PrintOptions& options,
                                                                   const PrintContentDrawing& drawing,
                                                                   const PicturePass& pictures) {
  std::vector<detail::PlannedPage> planned;
  for (PrintPage& group : groups) {
    for (onestore::Page& page : group.pages) {
      auto printable = prepare_printable_page(std::move(page), context);
      if (!printable) return std::unexpected(print_error::PageLayout{printable.error()});
      // Without an editor the pass finds the pictures in the set's own object list, lent to it meanwhile.
      printable->pictures.objects = std::move(printable->objects);
      wait_for_pictures(printable->pictures, nullptr, kPrintPictureScale, kPrintTheme.page, kPrintTheme.ink, pictures);
      printable->objects = std::move(*printable->pictures.objects);
      printable->pictures.objects.reset();
      const auto extent = print_extent(*printable);
      if (!extent) return std::unexpected(print_error::PageLayout{extent.error()});
      const auto plan = plan_print_page(*extent, printable->margin_origin, options);
      if (!plan) return std::unexpected(print_error::PageLayout{plan.error()});
      planned.push_back({std::move(*printable), *plan, group.name});
    }
  }
  std::vector<std::vector<draw::RenderPrimitive>> contents(planned.size());
  for (std::size_t i = 0; i < planned.size(); ++i) {
    if (auto drawn = drawing(planned[i].page, contents[i]); !drawn) {
      return std::unexpected(print_error::PageLayout{drawn.error()});
    }
  }
  const float width = options.width;
  const float height = options.height;
  std::vector<draw::PdfPage> sheets;
  std::uint64_t number = 1;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const PrintPlan& plan = planned[i].plan;
    const float s = plan.scale;
    const float h = plan.slice_height;
    const float x0 = plan.left;
    std::vector<std::vector<draw::RenderPrimitive>> rules = sheet_rule_lines(planned[i].page, plan, width);
    for (std::size_t b = 0; b < plan.breaks.size(); ++b, ++number) {
      const float t = plan.breaks[b];
      const float next = b + 1 < plan.breaks.size() ? plan.breaks[b + 1] : t + h;
      const draw::Point translation{-x0 * s, detail::kTopMargin - s * t};
      draw::PdfPage sheet;
      sheet.width = width;
      sheet.height = height;

      draw::RenderLayer paper;
      paper.primitives.push_back(
          draw::primitive::Rect{{x0, t, x0 + width / s, t + h}, detail::page_colour(planned[i].page.color)});
      std::ranges::move(rules[b], std::back_inserter(paper.primitives));
      paper.translation = translation;
      paper.scissor = draw::Rectangle{0, detail::kTopMargin, width, detail::kTopMargin + s * h};
      paper.scale = s;
      sheet.layers.push_back(std::move(paper));

      draw::RenderLayer content;
      content.primitives = contents[i];
      content.translation = translation;
      // Content below the next break is the next sheet's.
      content.scissor = draw::Rectangle{0, detail::kTopMargin, width, detail::kTopMargin + s * (next - t)};
      content.scale = s;
      sheet.layers.push_back(std::move(content));

      auto footer = detail::lay_out_footer(context, footer_text(options.footer, planned[i].group, number));
      if (!footer) return std::unexpected(print_error::FooterLayout{footer.error()});
      if (*footer) {
        draw::RenderLayer text;
        text.primitives = footer_primitives({&**footer, 1});
        text.translation = {s * width / 2, height - detail::kFooterBottom - detail::kFooterRise * (1 - s)};
        text.scale = s;
        sheet.layers.push_back(std::move(text));
      }
      sheets.push_back(std::move(sheet));
    }
  }
  return sheets;
}

std::expected<std::vector<std::uint8_t>, PrintError> lay_out_print_pages(std::vector<PrintPage> groups,
                                                                         const LayoutContext& context,
                                                                         const PrintOptions& options,
                                                                         const PrintContentDrawing& drawing,
                                                                         const PicturePass& pictures) {
  std::string title;
  for (const PrintPage& group : groups) {
    if (group.pages.empty()) continue;
    title = group.pages.front().title;
    break;
  }
  auto sheets = print_sheets(std::move(groups), context, options, drawing, pictures);
  if (!sheets) return std::unexpected(sheets.error());
  auto document = draw::write_pdf_document(title, *sheets);
  if (!document) return std::unexpected(print_error::Pdf{document.error()});
  return std::move(*document);
}

}  // namespace canvas
