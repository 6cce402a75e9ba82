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
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "canvas/editor/queries.hpp"
#include "canvas/editor/records.hpp"
#include "canvas/gpu/page/picture/page_pictures.hpp"
#include "canvas/layout/contrast.hpp"
#include "canvas/outline/queries.hpp"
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
// Bytes [start, end) of a laid-out text.
struct TextBytes {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
// A text primitive's glyph source over a laid-out text, walked by walk_text_glyph_runs, without the
// glyphs of clusters that lie wholly inside a hidden range (the text an equation's box stands for,
// which is still shaped, at 0.01 points, so that offsets and carets stay where they are).
class PageText final : public draw::GlyphSource {
 public:
  explicit PageText(TextLayout layout, std::vector<TextBytes> hidden = {})
      : layout_(std::move(layout)), hidden_(std::move(hidden)) {}
  static constexpr draw::TypeIdentity kTypeIdentity{0x6361'6e76'6173'0002ull, 0x5061'6765'5465'7874ull};
  draw::TypeIdentity type_identity() const override { return kTypeIdentity; }
  [[nodiscard]] std::expected<void, draw::RenderError> walk_runs(const draw::GlyphRunVisitor& visit) const override;
  const TextLayout& layout() const { return layout_; }

 private:
  TextLayout layout_;
  std::vector<TextBytes> hidden_;
};
// A text primitive of the layout at `at`, in the colour, drawing nothing of the hidden ranges.
draw::primitive::Text text_primitive(const TextLayout& layout, draw::Point at, draw::LinearRgba colour,
                                     std::vector<TextBytes> hidden = {});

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

// A picture's resize handle: the direction of each axis, −1, 0 or 1.
struct PictureHandle {
  std::int8_t x = 0;
  std::int8_t y = 0;
  friend bool operator==(const PictureHandle&, const PictureHandle&) = default;
};

// What lies under a page point; the variant's index is the kind the pointer cursor and the gestures
// read (0 to 9).
namespace page_hit {
struct DateTime {  // 0: the page title's date or time line
  onestore::DateField which = onestore::DateField::Date;
};
struct WidthHandle {  // 1
  ExGuid outline;
  float grab = 0;  // the point's x less the outline's laid-out right edge
};
struct ColumnBorder {  // 2
  ExGuid outline;
  canvas::ColumnBorder border;
};
struct Text {  // 3: the point relative to the outline's position
  ExGuid outline;
  draw::Point point;
};
struct GrabBar {  // 4
  ExGuid outline;
  draw::Point point;
};
struct Placeholder {  // 5: among the page's placeholders, in list order
  std::uint64_t index = 0;
};
struct CheckBox {  // 6: a to-do check box of a paragraph's note tag
  ExGuid outline;
  CheckboxHit box;
};
struct Picture {  // 7: inline or on the page, with the resize handle under the point
  ExGuid object;
  std::optional<PictureHandle> handle;
};
struct File {  // 8
  ExGuid object;
};
struct ObjectCheckBox {  // 9: the to-do check box of a note tag on a picture or file
  ExGuid object;
};
}  // namespace page_hit
using PageHit = std::variant<page_hit::DateTime, page_hit::WidthHandle, page_hit::ColumnBorder, page_hit::Text,
                             page_hit::GrabBar, page_hit::Placeholder, page_hit::CheckBox, page_hit::Picture,
                             page_hit::File, page_hit::ObjectCheckBox>;

// The zones of one editable outline at its stored place, for one of the three passes: 0 the precise
// zones (width handle, grab bar, tag check boxes, then the inner zones within its laid-out bounds),
// 1 the inner zones alone (column borders, inline pictures and files, the frame's body), 2 the 27
// points below its text. px is one logical pixel in points.
std::optional<PageHit> outline_hit(const EditableOutline& outline, draw::Point point, std::uint8_t pass, float px);

// The picture set's hit test over its object list (or the editor's), the top-most first: in pass 0 the
// check boxes of tagged free pictures and files, then, from the last object to the first, pictures,
// files, placeholders, the date lines and the zones of the outlines the list refers to; in passes 1
// and 2 only those outlines' zones. The point is relative to the set's drawing origin.
std::optional<PageHit> hit_test_canvas_objects(const std::vector<CanvasObject>& objects, const Definitions& definitions,
                                               const PageEditor* editor, draw::Point point, std::uint8_t pass,
                                               float px);

// The handle of a picture's rectangle under the point: the rectangle grown by 5 px, the eight handles at
// its corners and edge middles, each hit within 5 px on both axes, the corners first.
std::optional<PictureHandle> picture_handle_at(draw::Rectangle picture, draw::Point point, float px);

struct DateLine {
  onestore::DateField field;
  draw::Rectangle rect;
};
std::vector<DateLine> page_date_lines(const PageView& view, const PageEditor& editor);
std::vector<DateLine> page_date_lines(std::span<const CanvasObject> objects, const PageEditor& editor);

}  // namespace canvas
