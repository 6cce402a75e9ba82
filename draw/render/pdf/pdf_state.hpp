// The writer's state for one document and the pieces the page content, text and image writers share.
// Everything here lives for one call of write_pdf_document.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "draw/font/glyph_raster.hpp"
#include "draw/model/frame.hpp"
#include "draw/render/pdf/pdf_objects.hpp"
#include "draw/render/pdf/pdf_writer.hpp"

namespace draw::pdf {

// A font dictionary a page shows text in: one of the document's fonts and, for a Type 3 face, which
// of its dictionaries of 255 codes.
struct FontUse {
  std::size_t font = 0;  // index into the document's fonts
  std::size_t chunk = 0;
  friend bool operator==(const FontUse&, const FontUse&) = default;
};

struct PageResources {
  std::int32_t page_number = 0;
  std::vector<FontUse> fonts;             // first use first
  std::vector<std::int32_t> images;       // XObject numbers
  std::vector<std::int32_t> graphics_states;
  std::int32_t content_number = 0;
};

// How a font's glyphs reach the file.
enum class FontForm : std::uint8_t {
  TrueType,  // a Type0 font over a TrueType subset; codes are new ids (glyph 0 first)
  Cff,       // a Type0 font over a CFF subset; codes are the glyph numbers themselves
  Type3,     // Type 3 fonts of the outlines FreeType reads, 255 new ids (from 0) to each
  Pictures,  // no outlines: every glyph an image
};

// The codes one Type 3 font dictionary holds; a code is one byte.
inline constexpr std::size_t kType3Codes = 255;

struct EmbeddedFont {
  std::vector<std::uint16_t> old_ids;                    // by new id; old_ids[0] == 0 but for Type 3
  std::unordered_map<std::uint16_t, std::uint16_t> new_ids;  // old id to new id
  std::shared_ptr<const FontHandle> font;
  std::uint64_t identity = 0;
  std::map<std::uint16_t, std::string> glyph_texts;  // by new id (a CFF face's by glyph number)
  // The font dictionaries, reserved at first use: the Type0 font, or a Type 3 face's one a chunk of
  // kType3Codes new ids. A face drawn as pictures keeps its one number free.
  std::vector<std::int32_t> numbers;
  std::uint32_t face_index = 0;
  FontForm form = FontForm::Pictures;
  bool bold = false;  // Type 3: its glyph procedures fill and stroke, as text of rendering mode 2 would
  std::uint32_t glyph_count = 0;
  std::uint32_t units_per_em = 1;
  std::vector<std::int32_t> advances;  // font units, by old glyph id; fonts drawn as text only
  std::unordered_map<std::uint16_t, GlyphOutline> outlines;  // Type 3: by old id, read at first use

  bool drawn_as_text() const { return form != FontForm::Pictures; }
  // The code the content shows for the glyph, registering it on first use: the new id (a CFF face's
  // glyph number); a Type 3 face's byte is this within its chunk.
  std::uint16_t code_of(std::uint16_t old_id);
};

// The XObject cache's key: a picture, an icon rendering or a bitmap glyph.
struct PictureImageKey {
  std::uint64_t picture = 0;
  friend bool operator==(const PictureImageKey&, const PictureImageKey&) = default;
};
struct IconImageKey {
  IconPalette palette;  // absent colours as black
  std::vector<std::string> layers;
  std::uint32_t size = 0;
  LinearRgb colour;
  friend bool operator==(const IconImageKey&, const IconImageKey&) = default;
};
struct GlyphImageKey {
  std::uint64_t font = 0;
  std::uint32_t face_index = 0;
  std::uint16_t glyph = 0;
  float size = 0;  // rasterized size: 4 × the font size
  LinearRgb colour;
  friend bool operator==(const GlyphImageKey&, const GlyphImageKey&) = default;
};
using XObjectKey = std::variant<PictureImageKey, IconImageKey, GlyphImageKey>;

class PdfWriterState {
 public:
  PdfObjectWriter writer;
  std::vector<EmbeddedFont> fonts;
  FontFaces faces;
  // Looked up by scanning: a document holds few distinct images, and no hash order can reach the output.
  std::vector<std::pair<XObjectKey, std::int32_t>> xobjects;
  std::map<std::pair<std::uint32_t, bool>, std::int32_t> graphics_states;
  // Where each bitmap glyph's image lies from its pen (pixels at 4 × the size), by XObject number.
  struct GlyphPlacement {
    std::int32_t left = 0, top = 0;
    std::uint32_t width = 0, height = 0;
  };
  std::map<std::int32_t, GlyphPlacement> glyph_placements;

  // The next indirect object number; past the largest i32 the program ends (an invariant: no document
  // comes near it).
  std::int32_t take_number();
  std::int32_t numbers_taken_end() const { return next_; }

 private:
  std::int32_t next_ = 3;
};

// The page content writers (pdf_content.cpp).
[[nodiscard]] std::expected<PageResources, RenderError> write_pdf_page_content(PdfWriterState& state,
                                                                              const PdfPage& page,
                                                                              std::int32_t page_number,
                                                                              std::int32_t content_number);
struct ClipBand {
  bool present = false;
  float top = 0, bottom = 0;
};
void set_pdf_colour(PdfWriterState& state, std::string& content, PageResources& resources, LinearRgba colour,
                    bool stroke);
void set_pdf_opacity(PdfWriterState& state, std::string& content, PageResources& resources, bool multiply,
                     float opacity);
void rounded_rect_path(std::string& content, Rectangle rect, float rx, float ry);
// Appends the numbers, each followed by a space, then the operator and a newline.
void operation(std::string& content, std::initializer_list<float> numbers, std::string_view op);
// The 8-bit sRGB quantization of a linear channel, as a fraction of 255.
float pdf_channel(float linear);

// Images (pdf_images.cpp).
std::array<std::uint8_t, 4> unpremultiply_srgba8(std::array<std::uint8_t, 4> pixel);
std::int32_t pdf_image_xobject(PdfWriterState& state, std::uint32_t width, std::uint32_t height,
                               std::span<const std::uint8_t> pixels, bool interpolate);
void draw_pdf_xobject(std::string& content, PageResources& resources, std::int32_t number, Rectangle rect);
std::optional<std::int32_t> cached_xobject(const PdfWriterState& state, const XObjectKey& key);
void write_pdf_picture(PdfWriterState& state, std::string& content, PageResources& resources,
                       const primitive::Picture& picture);
void write_pdf_icon(PdfWriterState& state, std::string& content, PageResources& resources, const primitive::Icon& icon);

// Text (pdf_text.cpp).
struct RunContext {
  PdfWriterState& state;
  std::string& content;
  PageResources& resources;
  Point origin;
  LinearRgba colour;
  ClipBand band;
};
[[nodiscard]] std::expected<void, RenderError> write_pdf_glyph_run(const RunContext& context, const GlyphRun& run);

// Fonts (pdf_fonts.cpp): the entry of the run's font, registered on first use; and the font objects.
[[nodiscard]] std::expected<std::size_t, RenderError> pdf_font_entry(PdfWriterState& state, const GlyphRun& run);
// Writes the Type0 font and the four objects from `first` (CIDFont, descriptor, font file, ToUnicode),
// and for a TrueType face its CIDToGIDMap as `map_number`.
[[nodiscard]] std::expected<void, RenderError> embed_pdf_font(PdfWriterState& state, const EmbeddedFont& font,
                                                              std::int32_t first, std::int32_t map_number);
// Writes each chunk's Type 3 font, taking the numbers of its CharProcs, ToUnicode and glyph procedures.
void embed_type3_font(PdfWriterState& state, const EmbeddedFont& font);
// A code as the content and the ToUnicode map write it: a hexadecimal string of `width` bytes (1 or 2).
std::string pdf_code_string(std::uint16_t code, std::size_t width);
// The resource name a page gives the font dictionary.
std::string font_resource_name(const FontUse& use);
// The six capital letters of a subset tag, from the font's Type0 number.
std::string subset_tag(std::int32_t type0_number);

}  // namespace draw::pdf
