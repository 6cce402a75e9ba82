#include "canvas/search/page_text.hpp"

#include <unicode/uchar.h>

#include "canvas/document/walk.hpp"

namespace canvas {
namespace search_page_text_detail {

bool on_boundary(std::string_view text, std::uint64_t at) {
  if (at > text.size()) return false;
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

bool blank(std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    const onestore::Utf8Character one = onestore::utf8_character(line, at);
    if (u_isUWhiteSpace(static_cast<UChar32>(one.code_point)) == 0) return false;
    at += one.bytes;
  }
  return true;
}

// The text's lines that are not blank, each after a line feed unless it is the first of the page's.
void append_lines(std::string_view text, std::string& joined) {
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!blank(line)) {
      if (!joined.empty()) joined.push_back('\n');
      joined += line;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace search_page_text_detail

namespace text_detail = search_page_text_detail;

std::string_view display_text(SearchTextError error) {
  switch (error) {
    case SearchTextError::RunsOutOfOrder:
      return "A paragraph's formatting ends before the formatting ahead of it.";
    case SearchTextError::RunOffCharacter:
      return "A paragraph's formatting ends inside a character or past its text.";
    case SearchTextError::NotAParagraph:
      return "An outline names no text paragraph at the place its layout shows one.";
  }
  return "A paragraph's text cannot be read.";
}

std::expected<void, SearchTextError> paragraph_search_text(const FormattedText& text, std::string& out,
                                                           std::vector<std::uint64_t>* offsets) {
  const std::size_t kept = out.size();
  const std::size_t kept_offsets = offsets ? offsets->size() : 0;
  const auto refuse = [&](SearchTextError error) -> std::expected<void, SearchTextError> {
    out.resize(kept);
    if (offsets) offsets->resize(kept_offsets);
    return std::unexpected(error);
  };
  std::uint64_t previous = 0;
  for (const onestore::Span& run : text.spans) {
    if (run.end < previous) return refuse(SearchTextError::RunsOutOfOrder);
    if (!text_detail::on_boundary(text.text, run.end)) return refuse(SearchTextError::RunOffCharacter);
    if (!run.format.hidden.value_or(false)) {
      out.append(text.text, static_cast<std::size_t>(previous), static_cast<std::size_t>(run.end - previous));
      if (offsets) {
        for (std::uint64_t at = previous; at < run.end; ++at) offsets->push_back(at);
      }
    }
    previous = run.end;
  }
  return {};
}

PageSearchText page_text(const onestore::Page& page) {
  PageSearchText out;
  std::string paragraph;
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (outline == nullptr) continue;
    ElementWalk walk = paragraph_elements(outline->paragraphs);
    while (const std::optional<ElementRef> ref = next_element(walk)) {
      const onestore::TextObject* leaf = text_object(*ref->paragraph);
      if (leaf == nullptr) continue;
      paragraph.clear();
      if (auto read = paragraph_search_text(leaf->text, paragraph); !read) {
        out.skipped.push_back({ref->paragraph->id, read.error()});
        continue;
      }
      text_detail::append_lines(paragraph, out.text);
    }
  }
  for (const onestore::PageObject& object : page.objects) {
    if (const auto* file = std::get_if<onestore::Attachment>(&object)) {
      text_detail::append_lines(file->filename, out.text);
    } else if (const auto* picture = std::get_if<onestore::Image>(&object); picture && picture->text) {
      text_detail::append_lines(picture->text->text, out.text);
    }
  }
  return out;
}

}  // namespace canvas
