#include "canvas/search/index.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <utility>

#include "canvas/document/walk.hpp"

namespace canvas {
namespace search_index_detail {

// The snippet's window around the first match: this many characters may stand before it, and the
// window holds this many characters from its earliest start.
constexpr std::size_t kLeadCharacters = 24;
constexpr std::size_t kWindowCharacters = 90;
constexpr std::string_view kEllipsis = "\u2026";

bool white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

void append_tag(PageIndexing& indexing, const onestore::Page& page, const onestore::Tag& tag,
                const PageParagraph& paragraph, const std::string& paragraph_text) {
  if (!tag.definition) return;
  const auto found = page.definitions.find(*tag.definition);
  if (found == page.definitions.end()) return;
  const auto* definition = std::get_if<onestore::kind::TagDefinition>(&found->second.kind);
  if (definition == nullptr || !definition->label) return;
  const PageIndexEntry& entry = indexing.entry;
  indexing.entry.tags.push_back({
      .key = entry.key,
      .page_title = entry.title,
      .label = *definition->label,
      .paragraph_text = paragraph_text,
      .time = tag.created ? *tag.created : entry.time,
      .page = entry.page,
      .paragraph = paragraph.id,
      .shape = definition->shape.value_or(0),
      .completed = (tag.status & 1u) != 0,
  });
}

void append_paragraph_tags(PageIndexing& indexing, const onestore::Page& page, const PageParagraph& paragraph) {
  const onestore::TextObject* leaf = text_object(paragraph);
  const bool text_tags = leaf != nullptr && !leaf->tags.empty();
  if (!text_tags && paragraph.tags.empty()) return;
  // A paragraph whose text cannot be read is already among the skipped ones; its tags stay listed.
  std::string text;
  if (leaf != nullptr) (void)paragraph_search_text(leaf->text, text);
  if (leaf != nullptr) {
    for (auto tag = leaf->tags.rbegin(); tag != leaf->tags.rend(); ++tag) {
      append_tag(indexing, page, *tag, paragraph, text);
    }
  }
  for (auto tag = paragraph.tags.rbegin(); tag != paragraph.tags.rend(); ++tag) {
    append_tag(indexing, page, *tag, paragraph, text);
  }
}

// The line of `text` with that number (0 first): empty when the text has fewer lines.
std::string_view line_of(std::string_view text, std::size_t number) {
  std::size_t start = 0;
  for (std::size_t line = 0; line < number; ++line) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return {};
    start = feed + 1;
  }
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace search_index_detail

namespace index_detail = search_index_detail;

PageIndexing index_page(std::string_view key, const ExGuid& page_identity, const onestore::Page& page,
                        std::uint64_t time) {
  PageSearchText text = page_text(page);
  PageIndexing out;
  out.entry.key = std::string(key);
  out.entry.title = page.title;
  out.entry.folded_title = fold_text(page.title);
  out.entry.folded_text = fold_text(text.text);
  out.entry.text = std::move(text.text);
  out.entry.time = time;
  out.entry.page = page_identity;
  out.skipped = std::move(text.skipped);
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (outline == nullptr) continue;
    ElementWalk walk = paragraph_elements(outline->paragraphs);
    while (const std::optional<ElementRef> ref = next_element(walk)) {
      index_detail::append_paragraph_tags(out, page, *ref->paragraph);
    }
  }
  return out;
}

const PageIndexEntry* find_index_entry(std::span<const PageIndexEntry> entries, std::string_view key,
                                       const ExGuid& page) {
  const auto found =
      std::ranges::find_if(entries, [&](const PageIndexEntry& e) { return e.page == page && e.key == key; });
  return found == entries.end() ? nullptr : &*found;
}

void store_index_entry(std::vector<PageIndexEntry>& entries, PageIndexEntry entry) {
  const auto found = std::ranges::find_if(
      entries, [&](const PageIndexEntry& e) { return e.page == entry.page && e.key == entry.key; });
  if (found != entries.end()) {
    *found = std::move(entry);
  } else {
    entries.push_back(std::move(entry));
  }
}

SearchSnippet search_snippet(const PageIndexEntry& entry, std::span<const std::string> terms) {
  // Folding keeps every line feed and makes none, so the folded text's lines are the text's.
  const std::vector<MatchRange> folded = find_folded_matches(terms, entry.folded_text);
  const std::size_t number =
      folded.empty() ? 0
                     : static_cast<std::size_t>(std::count(
                           entry.folded_text.begin(),
                           entry.folded_text.begin() + static_cast<std::ptrdiff_t>(folded.front().start), '\n'));
  const std::string_view line = index_detail::line_of(entry.text, number);
  const std::vector<MatchRange> matches = find_text_matches(terms, line);

  // Character starts of the line, and one past its end.
  std::vector<std::size_t> starts;
  std::vector<bool> spaces;
  for (std::size_t at = 0; at < line.size();) {
    const onestore::Utf8Character one = onestore::utf8_character(line, at);
    starts.push_back(at);
    spaces.push_back(index_detail::white_space(one.code_point));
    at += one.bytes;
  }
  const std::size_t count = starts.size();
  starts.push_back(line.size());

  const std::size_t before =
      matches.empty()
          ? 0
          : static_cast<std::size_t>(std::ranges::lower_bound(starts, matches.front().start) - starts.begin());
  std::size_t first = 0;
  if (before > index_detail::kLeadCharacters) {
    first = before - index_detail::kLeadCharacters;
    for (std::size_t c = first; c < before; ++c) {
      if (spaces[c]) {
        first = c + 1;
        break;
      }
    }
  }
  const std::size_t limit = (before > index_detail::kLeadCharacters ? before - index_detail::kLeadCharacters : 0) +
                            index_detail::kWindowCharacters;
  std::size_t last = count;
  if (count > limit) {
    last = limit;
    for (std::size_t c = limit; c-- > before;) {
      if (spaces[c]) {
        last = c;
        break;
      }
    }
  }

  std::size_t body_end = last;
  while (body_end > first && spaces[body_end - 1]) --body_end;
  const std::size_t window_start = starts[first];
  const std::size_t window_end = starts[last];
  SearchSnippet snippet;
  const bool cut_before = first > 0;
  if (cut_before) snippet.text = index_detail::kEllipsis;
  snippet.text.append(line.substr(window_start, starts[body_end] - window_start));
  if (last < count) snippet.text.append(index_detail::kEllipsis);
  const std::uint64_t shift = cut_before ? index_detail::kEllipsis.size() : 0;
  for (const MatchRange& match : matches) {
    if (match.start < window_start || match.end > window_end) continue;
    const MatchRange moved{match.start - window_start + shift, match.end - window_start + shift};
    if (moved.end <= snippet.text.size()) snippet.highlights.push_back(moved);
  }
  return snippet;
}

}  // namespace canvas
