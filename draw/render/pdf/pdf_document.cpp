// The document: pages written in order, then the page dictionaries, page tree, catalog, information
// dictionary and fonts, then the cross-reference table (see pdf_writer.hpp for the numbering).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "draw/render/pdf/pdf_state.hpp"

namespace draw {

namespace pdf {

std::int32_t PdfWriterState::take_number() {
  if (next_ <= 0 || next_ == std::numeric_limits<std::int32_t>::max()) {
    std::fputs("indirect reference out of valid range\n", stderr);
    std::abort();
  }
  return next_++;
}

std::uint16_t EmbeddedFont::code_of(std::uint16_t old_id) {
  const auto [found, added] = new_ids.try_emplace(old_id, static_cast<std::uint16_t>(old_ids.size()));
  if (added) old_ids.push_back(old_id);
  return form == FontForm::Cff ? old_id : found->second;
}

std::string font_resource_name(const FontUse& use) {
  return "F" + std::to_string(use.font) + (use.chunk == 0 ? "" : "." + std::to_string(use.chunk));
}

namespace pdf_document_detail {

std::string reference(std::int32_t number) { return std::to_string(number) + " 0 R"; }

std::string page_dictionary(const PdfWriterState& state, const PdfPage& page, const PageResources& resources) {
  std::string out = "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdf_number(page.width) + " " +
                    pdf_number(page.height) + "] /Contents " + reference(resources.content_number) +
                    " /Resources <</Font <<";
  for (const FontUse& use : resources.fonts) {
    out += "/" + font_resource_name(use) + " " + reference(state.fonts[use.font].numbers.at(use.chunk)) + " ";
  }
  out += ">> /XObject <<";
  for (const std::int32_t image : resources.images) out += "/I" + std::to_string(image) + " " + reference(image) + " ";
  out += ">> /ExtGState <<";
  for (const std::int32_t g : resources.graphics_states) out += "/G" + std::to_string(g) + " " + reference(g) + " ";
  return out + ">>>>>>";
}

}  // namespace pdf_document_detail

}  // namespace pdf

std::expected<std::vector<std::uint8_t>, RenderError> write_pdf_document(std::string_view title,
                                                                        std::span<const PdfPage> pages) {
  using namespace pdf;
  using namespace pdf_document_detail;
  PdfWriterState state;
  std::vector<PageResources> resources;
  for (const PdfPage& page : pages) {
    if (!std::isfinite(page.width) || !std::isfinite(page.height) || !(page.width > 0) || !(page.height > 0)) {
      return std::unexpected(render_error(RenderErrorKind::InvalidLayer));
    }
    const std::int32_t page_number = state.take_number();
    const std::int32_t content_number = state.take_number();
    auto written = write_pdf_page_content(state, page, page_number, content_number);
    if (!written) return std::unexpected(written.error());
    resources.push_back(std::move(*written));
  }
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    state.writer.object(resources[i].page_number, page_dictionary(state, pages[i], resources[i]));
    kids += (i == 0 ? "" : " ") + reference(resources[i].page_number);
  }
  state.writer.object(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + ">>");
  state.writer.object(1, "<</Type /Catalog /Pages 2 0 R>>");
  const std::int32_t info = state.take_number();
  state.writer.object(info, "<</Title " + pdf_text_string(title) + " /Producer (Quillmere)>>");
  // Four numbers a Type0 font in list order, then the glyph maps of the TrueType faces after them all,
  // so the fonts' numbers do not depend on their outline kinds; then the Type 3 faces' objects.
  auto type0 = [](const EmbeddedFont& font) { return font.form == FontForm::TrueType || font.form == FontForm::Cff; };
  std::vector<std::int32_t> first;
  for (const EmbeddedFont& font : state.fonts) {
    first.push_back(type0(font) ? state.take_number() : 0);
    if (type0(font)) {
      for (int i = 0; i < 3; ++i) (void)state.take_number();  // consecutive with the first
    }
  }
  for (std::size_t i = 0; i < state.fonts.size(); ++i) {
    const EmbeddedFont& font = state.fonts[i];
    if (!type0(font)) continue;
    const std::int32_t map_number = font.form == FontForm::Cff ? 0 : state.take_number();
    if (auto embedded = embed_pdf_font(state, font, first[i], map_number); !embedded) {
      return std::unexpected(embedded.error());
    }
  }
  for (const EmbeddedFont& font : state.fonts) {
    if (font.form == FontForm::Type3) embed_type3_font(state, font);
  }
  const std::int32_t size = state.numbers_taken_end();
  return std::move(state.writer).finish(size, info);
}

}  // namespace draw
