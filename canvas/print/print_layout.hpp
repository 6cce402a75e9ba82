// Printed sheets and PDF export: each stored page is prepared for drawing without an editor, measured,
// cut into paper-sized slices that avoid cutting through a line of text or an object when they can, and
// every slice becomes one sheet with a footer, handed to the PDF writer.
//
// Page points, y downwards. A sheet shows the page from 72 points left of its margin origin (x0), at a
// scale s <= 1 that fits the content's width when asked, starting 36 points below the paper's top; the
// slice height h = (H - 72) / s leaves 72 points of top and bottom margin. Breaks are the page heights
// at which sheets begin: a break that would cut a line or an object moves up to that span's top unless
// the span is taller than a sheet or would leave the sheet (nearly) empty.
//
// Each page is drawn once; its sheets share the primitive list and differ only in translation and
// scissor. Every sheet's paper layer carries the page colour and the rule lines of its own band, drawn
// as the screen draws them at 100 % and mirrored against the white of `kPrintTheme`; its footer is one
// line that names the page's group, centred on the placement point, its baseline on it. The first failing page, footer or PDF step
// ends the job and nothing else is returned.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/editor/records.hpp"
#include "canvas/gpu/page/page_drawing.hpp"
#include "canvas/gpu/page/picture/picture_jobs.hpp"
#include "canvas/layout/errors.hpp"
#include "canvas/layout/text_layout.hpp"
#include "draw/model/frame.hpp"
#include "draw/model/render_error.hpp"
#include "draw/render/pdf/pdf.hpp"

namespace canvas {

struct PrintOptions {
  float width = 612;  // paper, points
  float height = 792;
  std::uint8_t footer = 0;  // 0 group name and sheet number, 1 sheet number, 2 group name, anything else none
  bool fit_width = false;   // shrink content wider than the paper
};

// A page made ready for drawing without an editor: its objects with outlines laid out read-only (a
// picture the set cannot hold shown as its placeholder), its picture set, what resolves their tags, and
// the header fields the sheets read.
struct PrintablePage {
  std::vector<CanvasObject> objects;
  PagePictures pictures;
  Definitions definitions;
  onestore::Point margin_origin{36.0f, 14.4f};
  std::optional<std::uint32_t> color;
  std::optional<onestore::RuleLines> rule_lines;
  std::string title;
};

struct PrintSpan {
  float top = 0;
  float bottom = 0;
  friend bool operator==(const PrintSpan&, const PrintSpan&) = default;
};

// The content box starts inverted and infinite, so an empty page keeps infinite values.
struct PrintExtent {
  PageRect box{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
               -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  std::vector<PrintSpan> spans;  // what a break should not cut: text lines and objects
};

struct PrintPlan {
  std::vector<float> breaks;  // ascending, at least one: the page y at which each sheet begins
  float scale = 1;            // s, 0 < s <= 1
  float left = 0;             // x0, the page x at the sheet's left edge
  float slice_height = 0;     // h, the page height one sheet shows
};

struct PrintPage {
  std::string name;  // of the group (a section's), which its sheets' footers carry
  std::vector<onestore::Page> pages;
};

namespace print_error {
struct PageLayout {
  PageError error;
  friend bool operator==(const PageLayout&, const PageLayout&) = default;
};
struct FooterLayout {
  LayoutError error;
  friend bool operator==(const FooterLayout&, const FooterLayout&) = default;
};
struct Pdf {
  draw::RenderError error;
  friend bool operator==(const Pdf&, const Pdf&) = default;
};
}  // namespace print_error
using PrintError = std::variant<print_error::PageLayout, print_error::FooterLayout, print_error::Pdf>;

// 19 for PageLayout, 20 for FooterLayout, the writer's own kind for its errors.
std::uint8_t print_error_kind(const PrintError& error);
std::string display_text(const PrintError& error);

// Draws one printable page's content at scale 1 into the list; the page drawing supplies it.
using PrintContentDrawing =
    std::function<std::expected<void, PageError>(const PrintablePage& page, std::vector<draw::RenderPrimitive>& out)>;

// Each page's pictures are decoded at 300 dots per inch before it is measured (`wait_for_pictures`).
inline constexpr float kPrintPictureScale = 300.0f / 72.0f;

// Sheets are printed in the light theme whatever the screen's: a white page and black ink.
inline constexpr ThemeColors kPrintTheme{{1, 1, 1, 1}, {0, 0, 0, 1}};
// Rule lines on a sheet are as thick as on the screen at 100 %, where a logical pixel is 0.75 points.
inline constexpr float kPrintRulePixel = 0.75f;

// The page drawing's print twin over the printable page's own objects and picture set, at scale 1 and
// no offset.
PrintContentDrawing print_content_drawing(const ThemeColors& theme = kPrintTheme);

[[nodiscard]] std::expected<PrintablePage, PageError> prepare_printable_page(onestore::Page page,
                                                                             const LayoutContext& context);

// MissingOutline for an object that needs an editor (an editable outline's reference or the date block).
// A picture kept as template art measures at the art's size.
[[nodiscard]] std::expected<PrintExtent, PageError> print_extent(const PrintablePage& page);

// The slices of one page. Geometry that cannot give a positive, finite scale and slice height (a margin
// origin right of the content, paper no taller than its margins, non-finite sizes) is InvalidGeometry,
// never a plan: breaks of such a slice height would never reach the bottom.
[[nodiscard]] std::expected<PrintPlan, PageError> plan_print_page(const PrintExtent& extent,
                                                                  onestore::Point margin_origin,
                                                                  const PrintOptions& options);

// The footer of sheet `number` (counted over the whole job from 1) of a page of the group `name`; none
// when the choice shows none.
std::optional<std::string> footer_text(std::uint8_t footer, std::string_view name, std::uint64_t number);

// The rule lines of each sheet of the plan, in sheet order: those of the page inside the sheet's band,
// from the plan's left edge across paper_width / scale and from the sheet's top down one slice height,
// against the white of `kPrintTheme`. An empty list for each sheet of a page without rule lines.
std::vector<std::vector<draw::RenderPrimitive>> sheet_rule_lines(const PrintablePage& page, const PrintPlan& plan,
                                                                 float paper_width);

// One glyph run a laid-out footer, in black: its first line centred on x = 0, its baseline on y = 0, so
// that the layer's translation to the footer's place centres it there. A footer laid out without a
// line ends the program ("A laid-out footer has a line").
std::vector<draw::RenderPrimitive> footer_primitives(std::span<const TextLayout> footers);

// Every sheet of the job in order.
[[nodiscard]] std::expected<std::vector<draw::PdfPage>, PrintError> print_sheets(std::vector<PrintPage> groups,
                                                                                 const LayoutContext& context,
                                                                                 const PrintOptions& options,
                                                                                 const PrintContentDrawing& drawing,
                                                                                 const PicturePass& pictures = {});

// The PDF document of the job, titled after the first page of the first group that has pages.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, PrintError> lay_out_print_pages(
    std::vector<PrintPage> groups, const LayoutContext& context, const PrintOptions& options,
    const PrintContentDrawing& drawing, const PicturePass& pictures = {});

}  // namespace canvas
