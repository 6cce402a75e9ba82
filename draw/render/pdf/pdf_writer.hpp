// write_pdf_document: pages of RenderLayers to one PDF 1.7 file, built in memory.
//
// The file: the header "%PDF-1.7" and a comment of four bytes 0x80; object 1 the catalog, 2 the flat
// page tree; then, numbered in the order they are first needed, for each page its page dictionary and
// content stream, and while its content is written each new image XObject (a soft mask before its
// image), ExtGState and font (its Type0 dictionary); after all pages the information dictionary
// ("Title", "Producer" "Quillmere"); then four numbers per embedded font (CIDFont, descriptor, font
// file, ToUnicode). A classic cross-reference table lists numbers never written (the fonts without
// outlines, whose text is drawn as images) as free. Every stream is compressed with zlib at level 6.
//
// Fonts with outlines are subset with HarfBuzz. A TrueType face keeps its glyph numbers; the content
// shows each glyph by its number in the document's order of first use (glyph 0 first), mapped to the
// font's glyph by a CIDToGIDMap stream, and "W" lists those widths from 0. A CFF face also keeps its
// glyph numbers, but a CFF CIDFont maps codes to glyphs by identity, so its codes are the glyph
// numbers themselves and "W" lists each used glyph alone.
//
// Two exports of the same pages give the same bytes. Nothing is written on failure: the first error
// of any page is the result.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "draw/model/frame.hpp"

namespace draw {

struct PdfPage {
  std::vector<RenderLayer> layers;
  float width = 0;   // points; the MediaBox
  float height = 0;  // points; the content flips y about it
};

// InvalidLayer for a bad layer (see validate_layer) or a page size that is not finite and positive;
// InvalidPrimitive for a primitive with a non-finite number or an inverted rectangle; UnreadableFont
// for a font that does not parse or cannot be subset; UnsupportedGlyph for a glyph id past its font's
// last glyph.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, RenderError> write_pdf_document(std::string_view title,
                                                                                      std::span<const PdfPage> pages);

}  // namespace draw
