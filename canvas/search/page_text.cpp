#include "canvas/search/page_text.hpp"

#include <cstring>
#include <utility>

#include "canvas/document/walk.hpp"
#include "canvas/search/matching.hpp"

namespace canvas {
namespace search_page_text_detail {

bool on_boundary(std::string_view text, std::uint64_t at) {
  if (at > text.size()) return false;
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

bool blank(std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    const onestore::Utf8Character one = onestore::utf8_character(line, at);
    if (!is_search_white_space(one.code_point)) return false;
    at += one.bytes;
  }
  return true;
}

// Drops the blank lines of what was appended to `joined` from `from` on: a line feed (unless nothing
// came before) and then one paragraph's text. What stays is each line that is not blank, after a line
// feed unless it is the first of the whole text. Lines only move towards the front, so in place.
void keep_lines(std::string& joined, std::size_t from) {
  std::size_t write = from;
  std::size_t at = from == 0 ? 0 : from + 1;
  while (true) {
    const std::size_t feed = joined.find('\n', at);
    const std::size_t end = feed == std::string::npos ? joined.size() : feed;
    if (!blank(std::string_view(joined).substr(at, end - at))) {
      if (write != 0) joined[write++] = '\n';
      if (write != at) std::memmove(joined.data() + write, joined.data() + at, end - at);
      write += end - at;
    }
    if (feed == std::string::npos) break;
    at = feed + 1;
  }
  joined.resize(write);
}

// Appends the lines of a text that are not blank.
void append_lines(std::string_view text, std::string& joined) {
  const std::size_t from = joined.size();
  if (from != 0) joined.push_back('\n');
  joined += text;
  keep_lines(joined, from);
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

PageSearchText page_text(const onestore::Page& page, const ParagraphTextVisit& visit) {
  PageSearchText out;
  out.skipped = page_text_into(page, out.text, visit);
  return out;
}

std::vector<SkippedParagraph> page_text_into(const onestore::Page& page, std::string& text,
                                             const ParagraphTextVisit& visit) {
  text.clear();
  struct {
    std::string& text;
    std::vector<SkippedParagraph> skipped;
  } out{text, {}};
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (outline == nullptr) continue;
    // Each paragraph's text and runs lie apart on the heap, and the walk would wait on each fetch in
    // turn: they are all asked for first, so that the fetches overlap. Runs are read at their starts.
    for (const PageParagraph& paragraph : outline->paragraphs) {
      const auto* leaf = std::get_if<onestore::TextObject>(&paragraph.content);
      if (leaf == nullptr) continue;
      __builtin_prefetch(leaf->text.text.data());
      for (const onestore::Span& run : leaf->text.spans) __builtin_prefetch(&run);
    }
    ElementWalk walk = paragraph_elements(outline->paragraphs);
    while (const std::optional<ElementRef> ref = next_element(walk)) {
      const onestore::TextObject* leaf = text_object(*ref->paragraph);
      if (leaf == nullptr) {
        if (visit) visit(*ref->paragraph, {});
        continue;
      }
      // The paragraph's text goes straight to the end of the page's, after a line feed, and its blank
      // lines are dropped there.
      const std::size_t from = out.text.size();
      if (from != 0) out.text.push_back('\n');
      const std::size_t start = out.text.size();
      if (auto read = paragraph_search_text(leaf->text, out.text); !read) {
        out.text.resize(from);
        out.skipped.push_back({ref->paragraph->id, read.error()});
        if (visit) visit(*ref->paragraph, {});
        continue;
      }
      if (visit) visit(*ref->paragraph, std::string_view(out.text).substr(start));
      text_detail::keep_lines(out.text, from);
    }
  }
  for (const onestore::PageObject& object : page.objects) {
    if (const auto* file = std::get_if<onestore::Attachment>(&object)) {
      text_detail::append_lines(file->filename, out.text);
    } else if (const auto* picture = std::get_if<onestore::Image>(&object); picture && picture->text) {
      text_detail::append_lines(picture->text->text, out.text);
    }
  }
  return std::move(out.skipped);
}

}  // namespace canvas
