// write_pdf_document: pages of RenderLayers to one PDF 1.7 file, built in memory.
//
// The file: the header "%PDF-1.7" and a comment of four bytes 0x80; object 1 the catalog, 2 the flat
// page tree; then, numbered in the order they are first needed, for each page its page dictionary and
// content stream, and while its content is written each new image XObject (a soft mask before its
// image), ExtGState and font (its Type0 dictionary, or a Type 3 font for each new chunk of 255 codes);
// after all pages the information dictionary
// ("Title", "Producer" "Quillmere"); then four numbers per embedded Type0 font (CIDFont, descriptor,
// font file, ToUnicode), the TrueType faces' glyph maps, and for each Type 3 font its CharProcs,
// ToUnicode and one glyph procedure a glyph in code order. A classic cross-reference table lists
// numbers never written (the fonts without outlines, whose text is drawn as images) as free. Every
// stream is compressed with zlib at level 6.
//
// Fonts with outlines are subset with HarfBuzz. A TrueType face keeps its glyph numbers; the content
// shows each glyph by its number in the document's order of first use (glyph 0 first), mapped to the
// font's glyph by a CIDToGIDMap stream, and "W" lists those widths from 0. A CFF face also keeps its
// glyph numbers, but a CFF CIDFont maps codes to glyphs by identity, so its codes are the glyph
// numbers themselves and "W" lists each used glyph alone.
//
// A face without sfnt tables (Type 1) cannot be subset: its glyphs, in the document's order of first
// use, fill Type 3 fonts of 255 one-byte codes each (codes 0 to 254; the content changes font where
// a glyph lies in the next), named "F<font>" and "F<font>.<chunk>" after the first. A glyph procedure
// is "<advance> 0 d0" and FreeType's unhinted outline in font units as m, l, c and h, filled by the
// face's rule (f or f*); the FontMatrix is 1 / units per em, "Widths" are the advances, and the
// Differences name glyph g<number>. Synthetic bold of such a face is a font entry of its own whose
// procedures also stroke 1/24 em wide (B or B*), as no viewer can be relied on to apply a rendering
// mode to Type 3 glyphs.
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
