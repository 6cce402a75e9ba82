// The open page as renderer primitives: its objects in page order (the date block, read-only and
// editable outlines, pictures, attached files, ink drawings and placeholders) with the note-tag pictures
// of free pictures and files drawn over them, for the screen and, without an editor or gesture
// previews, for one printed page; and what lies under a page point. Coordinates are page points; the
// renderer applies scroll and zoom. Fixed colours are 8-bit sRGB adapted to the theme pair: with P the
// page background and I the ink colour, c becomes c × P + (1 − (c.r + c.g + c.b) / 3) × I channel by
// channel, so they stay themselves on a white page with black ink and darken on a dark theme.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "canvas/editor/records.hpp"
#include "canvas/gpu/page/picture/page_pictures.hpp"
#include "canvas/layout/contrast.hpp"
#include "draw/model/frame.hpp"

namespace canvas {

// An object being moved or resized, in page points.
struct DragPreview {
  ExGuid object;
  draw::Rectangle rect;
};
// Selected ink drawings being dragged.
struct InkMovePreview {
  std::vector<ExGuid> drawings;
  float dx = 0;
  float dy = 0;
};

// What the drawing reads of the page besides the editor. `objects` absent: the editor's list. The
// definitions resolve the tags of free pictures and files; without an own object list and with an
// editor the editor's definitions are used. The picture set gives the decoded images (a picture without
// a record, or failed, shows its placeholder frame; one still decoding shows nothing) and the template
// art's ready renders, light or dark as the theme is.
struct PageView {
  std::optional<std::vector<CanvasObject>> objects;
  const PagePictures* pictures = nullptr;
  Definitions definitions;
  std::optional<InkMovePreview> ink_move;
};

// A failure of the screen drawing, shared with whoever keeps the frame: the page's own error or the
// editable outline drawing's.
using PageDrawFailure = std::variant<PageError, EditorError>;
using PageDrawError = std::shared_ptr<const PageDrawFailure>;
std::string display_text(const PageDrawFailure& failure);

// Draws one editable outline of the editor (its selection, text, marks and embedded objects) at the
// offset; the canvas supplies it.
using EditableOutlineDrawing = std::function<std::expected<void, PageDrawError>(
    const EditableOutline& outline, draw::Point offset, std::vector<draw::RenderPrimitive>& out)>;

[[nodiscard]] std::expected<void, PageDrawError> draw_page_content(const PageView& view,
                                                                   std::vector<draw::RenderPrimitive>& out,
                                                                   draw::Point offset, const PageEditor* editor,
                                                                   const std::optional<DragPreview>& drag,
                                                                   const ThemeColors& theme,
                                                                   const EditableOutlineDrawing& outline_drawing);
// One printed page: its own object list, no editor and no previews; a date block, an editable outline or
// an anchored read-only outline is MissingOutline.
[[nodiscard]] std::expected<void, PageError> draw_print_content(const PageView& page,
                                                                std::vector<draw::RenderPrimitive>& out,
                                                                draw::Point offset, const ThemeColors& theme);

// An outline's laid-out content between two page heights (relative to the origin's outline): table
// borders, object tags, highlights and paragraph text with list markers, embedded objects and paragraph
// tags. The outline blocks of the page draw it for every item; the screen's editable outlines for the
// visible ones.
void draw_outline_block(const PageView& view, const OutlineLayout& layout, draw::Point origin,
                        const ThemeColors& theme, float visible_top, float visible_bottom,
                        std::vector<draw::RenderPrimitive>& out);
// The editable outline drawing of a viewport: the outline block of the paragraphs within
// [visible_top, visible_bottom] (page points), with the page view's pictures.
EditableOutlineDrawing viewport_outline_drawing(const PageView& view, const ThemeColors& theme, float visible_top,
                                                float visible_bottom);

// A drawable object: a picture, an attached file, an ink drawing or an unsupported object, free or
// embedded in an outline; its rectangle and caption offset are relative to the origin.
struct DrawableObject {
  enum class Kind : std::uint8_t { Picture, Attachment, Ink, Unsupported };
  Kind kind = Kind::Unsupported;
  ExGuid id;
  draw::Rectangle rect;
  const std::vector<onestore::InkStroke>* strokes = nullptr;
  const std::vector<onestore::Ink>* groups = nullptr;
  const TextLayout* caption = nullptr;
  draw::Point caption_offset;
};
// The drawable form of an object of a laid-out outline.
DrawableObject drawable_of(const ObjectLayout& object);

void draw_object(const PageView& view, const DrawableObject& object, draw::Point origin,
                 const std::optional<DragPreview>& drag, const ThemeColors& theme,
                 std::vector<draw::RenderPrimitive>& out);
void draw_ink(const std::vector<onestore::InkStroke>& strokes, const std::vector<onestore::Ink>& groups,
              draw::Point origin, draw::LinearRgba default_colour, std::vector<draw::RenderPrimitive>& out);
// A 1-point border in (214, 221, 228) around a fill of (243, 247, 250); only the border colour when the
// inset rectangle would be empty.
void draw_placeholder_frame(draw::Rectangle rect, const ThemeColors& theme, std::vector<draw::RenderPrimitive>& out);

// A fixed sRGB colour adapted to the theme pair.
draw::LinearRgba theme_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, const ThemeColors& theme);

// The runs of a laid-out text with its own colours, except that a run coloured 0 (black) or without a
// colour takes the text primitive's colour, so black text follows the theme's ink.
[[nodiscard]] std::expected<void, draw::RenderError> walk_text_glyph_runs(const TextLayout& layout,
                                                                          const draw::GlyphRunVisitor& visit);
// A text primitive's glyph source over a laid-out text, walked by walk_text_glyph_runs.
class PageText final : public draw::GlyphSource {
 public:
  explicit PageText(TextLayout layout) : layout_(std::move(layout)) {}
  static constexpr draw::TypeIdentity kTypeIdentity{0x6361'6e76'6173'0002ull, 0x5061'6765'5465'7874ull};
  draw::TypeIdentity type_identity() const override { return kTypeIdentity; }
  [[nodiscard]] std::expected<void, draw::RenderError> walk_runs(const draw::GlyphRunVisitor& visit) const override {
    return walk_text_glyph_runs(layout_, visit);
  }
  const TextLayout& layout() const { return layout_; }

 private:
  TextLayout layout_;
};
// A text primitive of the layout at `at`, in the colour.
draw::primitive::Text text_primitive(const TextLayout& layout, draw::Point at, draw::LinearRgba colour);

// The built-in document icon of attached files (16 × 16).
const std::string& document_icon_svg();

// The rows of tag icons of free pictures and files: icon i of n sits at left − 12.75 − 12 × (n − i), the
// first icon for the object's last tag.
struct ObjectTagIcon {
  TagIcon icon;
  std::uint32_t code = 0;
  ExGuid object;
};
std::vector<ObjectTagIcon> object_tag_icons(const Definitions& definitions, const std::vector<CanvasObject>& objects,
                                            draw::Point offset, const std::optional<DragPreview>& drag);

// --- What lies under a page point ---

namespace page_target {
struct CheckBox {
  ExGuid object;
};
struct Picture {
  ExGuid object;
};
struct Attachment {
  ExGuid object;
};
struct DateLine {
  onestore::DateField field;
};
struct Placeholder {
  std::uint64_t index = 0;  // among the page's placeholders, in list order
};
// An editable outline's body or the band of 27 points below its content.
struct Outline {
  ExGuid outline;
  bool below_content = false;
};
}  // namespace page_target
using PageTarget = std::variant<page_target::CheckBox, page_target::Picture, page_target::Attachment,
                                page_target::DateLine, page_target::Placeholder, page_target::Outline>;

std::optional<PageTarget> page_target_at(const PageView& view, draw::Point point, const PageEditor* editor);

struct DateLine {
  onestore::DateField field;
  draw::Rectangle rect;
};
std::vector<DateLine> page_date_lines(const PageView& view, const PageEditor& editor);

}  // namespace canvas
