#include "canvas/search/index.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace canvas {
namespace search_index_detail {

// The snippet's window around the first match: this many characters may stand before it, and the
// window holds this many characters from its earliest start.
constexpr std::size_t kLeadCharacters = 24;
constexpr std::size_t kWindowCharacters = 90;
constexpr std::string_view kEllipsis = "\u2026";

void append_tag(std::vector<TagIndexEntry>& tags, const PageIndexEntry& entry, const onestore::Page& page,
                const onestore::Tag& tag, const PageParagraph& paragraph, std::string_view paragraph_text) {
  if (!tag.definition) return;
  const auto found = page.definitions.find(*tag.definition);
  if (found == page.definitions.end()) return;
  const auto* definition = std::get_if<onestore::kind::TagDefinition>(&found->second.kind);
  if (definition == nullptr || !definition->label) return;
  tags.push_back({
      .key = entry.key,
      .page_title = entry.title,
      .label = *definition->label,
      .paragraph_text = std::string(paragraph_text),
      .time = tag.created ? *tag.created : entry.time,
      .page = entry.page,
      .paragraph = paragraph.id,
      .shape = definition->shape.value_or(0),
      .completed = (tag.status & 1u) != 0,
  });
}

void append_paragraph_tags(std::vector<TagIndexEntry>& tags, const PageIndexEntry& entry, const onestore::Page& page,
                           const PageParagraph& paragraph, std::string_view search_text) {
  if (const onestore::TextObject* leaf = text_object(paragraph)) {
    for (auto tag = leaf->tags.rbegin(); tag != leaf->tags.rend(); ++tag) {
      append_tag(tags, entry, page, *tag, paragraph, search_text);
    }
  }
  for (auto tag = paragraph.tags.rbegin(); tag != paragraph.tags.rend(); ++tag) {
    append_tag(tags, entry, page, *tag, paragraph, search_text);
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
  PageIndexing out;
  out.entry.key = std::string(key);
  out.entry.title = page.title;
  out.entry.time = time;
  out.entry.page = page_identity;
  // One walk gives the text and the tagged paragraphs' texts; a skipped paragraph's tags keep their
  // entries, with no text.
  // The text is written into one buffer per thread that keeps its capacity, so that the entry's copy
  // is one allocation at its size rather than the growth of a new string for every page.
  thread_local std::string written;
  // So are the tag entries, which the entry then takes at their number: one allocation, not a growth.
  thread_local std::vector<TagIndexEntry> tags;
  tags.clear();
  out.skipped = page_text_into(page, written, [&](const PageParagraph& paragraph, std::string_view search_text) {
    index_detail::append_paragraph_tags(tags, out.entry, page, paragraph, search_text);
  });
  out.entry.tags.assign(std::make_move_iterator(tags.begin()), std::make_move_iterator(tags.end()));
  out.entry.folded_title = fold_text(page.title);
  out.entry.folded_text = fold_text(written);
  out.entry.text = written;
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
  const std::optional<std::uint64_t> folded = first_folded_match(terms, entry.folded_text);
  const auto folded_start = static_cast<std::ptrdiff_t>(folded.value_or(0));
  const auto number =
      static_cast<std::size_t>(std::count(entry.folded_text.begin(), entry.folded_text.begin() + folded_start, '\n'));
  const std::string_view line = index_detail::line_of(entry.text, number);
  // Without a match in the text there is none in any of its lines. The line's fold is the folded
  // text's line that holds the match, so it is not folded again.
  std::vector<MatchRange> matches;
  if (folded) {
    const std::size_t folded_line = entry.folded_text.rfind('\n', folded_start == 0 ? 0 : folded_start - 1) + 1;
    const std::string_view folded_text(entry.folded_text);
    const std::size_t folded_end = folded_text.find('\n', folded_line);
    matches = find_text_matches(terms, line, folded_text.substr(folded_line, folded_end - folded_line));
  }

  // The characters before the first match, and from where the window may start on, their starts and
  // whether each is white space: the window only ever looks at these.
  std::size_t before = 0;
  if (!matches.empty()) {
    for (std::size_t at = 0; at < matches.front().start; at += onestore::utf8_character(line, at).bytes) ++before;
  }
  const std::size_t base = before > index_detail::kLeadCharacters ? before - index_detail::kLeadCharacters : 0;
  const std::size_t limit = base + index_detail::kWindowCharacters;
  std::array<std::size_t, index_detail::kWindowCharacters + 1> starts{};  // characters base to limit
  std::array<bool, index_detail::kWindowCharacters + 1> spaces{};
  std::size_t count = base;  // characters of the line seen, up to limit + 1
  std::size_t at = 0;
  for (std::size_t c = 0; at < line.size() && c <= limit; ++c) {
    const onestore::Utf8Character one = onestore::utf8_character(line, at);
    if (c >= base) {
      starts[c - base] = at;
      spaces[c - base] = is_search_white_space(one.code_point);
      count = c + 1;
    }
    at += one.bytes;
  }
  const bool longer = count > limit;  // the line has more than `limit` characters
  if (!longer) starts[count - base] = line.size();

  std::size_t first = base;
  if (before > index_detail::kLeadCharacters) {
    for (std::size_t c = base; c < before; ++c) {
      if (spaces[c - base]) {
        first = c + 1;
        break;
      }
    }
  }
  std::size_t last = longer ? limit : count;
  if (longer) {
    for (std::size_t c = limit; c-- > before;) {
      if (spaces[c - base]) {
        last = c;
        break;
      }
    }
  }

  std::size_t body_end = last;
  while (body_end > first && spaces[body_end - 1 - base]) --body_end;
  const std::size_t window_start = starts[first - base];
  const std::size_t window_end = starts[last - base];
  SearchSnippet snippet;
  const bool cut_before = first > 0;
  const std::string_view body = line.substr(window_start, starts[body_end - base] - window_start);
  // Sized once: a snippet is made for every result in view.
  snippet.text.reserve((cut_before ? index_detail::kEllipsis.size() : 0) + body.size() +
                       (longer ? index_detail::kEllipsis.size() : 0));
  if (cut_before) snippet.text = index_detail::kEllipsis;
  snippet.text.append(body);
  if (longer) snippet.text.append(index_detail::kEllipsis);
  if (!matches.empty()) snippet.highlights.reserve(matches.size());
  const std::uint64_t shift = cut_before ? index_detail::kEllipsis.size() : 0;
  for (const MatchRange& match : matches) {
    if (match.start < window_start || match.end > window_end) continue;
    const MatchRange moved{match.start - window_start + shift, match.end - window_start + shift};
    if (moved.end <= snippet.text.size()) snippet.highlights.push_back(moved);
  }
  return snippet;
}

}  // namespace canvas
