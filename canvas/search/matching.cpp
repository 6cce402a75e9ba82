#include "canvas/search/matching.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "canvas/document/walk.hpp"

namespace canvas {
namespace search_matching_detail {

bool dropped_mark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

const icu::Normalizer2& nfd() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) {
    std::fputs("invariant broken: the NFD normaliser of ICU is unavailable\n", stderr);
    std::abort();
  }
  return *normalizer;
}

// The full lower-case mapping (one to three characters), then each decomposed, marks dropped.
void fold_other(char32_t c, std::string& out) {
  UChar source[2];
  int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, static_cast<UChar32>(c));
  UChar lower[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t lower_length = u_strToLower(lower, 8, source, source_length, "", &status);
  icu::UnicodeString lowered;
  if (U_FAILURE(status)) {
    lowered.append(static_cast<UChar32>(c));
  } else {
    lowered.setTo(lower, lower_length);
  }
  const icu::Normalizer2& normalizer = nfd();
  for (int32_t i = 0; i < lowered.length();) {
    const UChar32 one = lowered.char32At(i);
    i += U16_LENGTH(one);
    status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = normalizer.normalize(icu::UnicodeString(one), status);
    const icu::UnicodeString& parts = U_FAILURE(status) ? icu::UnicodeString(one) : decomposed;
    for (int32_t j = 0; j < parts.length();) {
      const UChar32 part = parts.char32At(j);
      j += U16_LENGTH(part);
      if (!dropped_mark(static_cast<char32_t>(part))) onestore::append_utf8(out, static_cast<std::uint32_t>(part));
    }
  }
}

// The byte length of the character at `at`, as the fold stepped over it.
std::uint64_t character_length(std::string_view text, std::uint64_t at) {
  return onestore::utf8_character(text, static_cast<std::size_t>(at)).bytes;
}

bool letter_or_digit(char32_t c) { return u_isalnum(static_cast<UChar32>(c)) != 0; }

bool white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

// Whitespace-separated words of folded text.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> found;
  std::size_t at = 0;
  std::optional<std::size_t> word;
  while (at < text.size()) {
    const onestore::Utf8Character one = onestore::utf8_character(text, at);
    if (white_space(one.code_point)) {
      if (word) found.emplace_back(text.substr(*word, at - *word));
      word.reset();
    } else if (!word) {
      word = at;
    }
    at += one.bytes;
  }
  if (word) found.emplace_back(text.substr(*word));
  return found;
}

std::string_view trimmed(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size()) {
    const onestore::Utf8Character one = onestore::utf8_character(line, first);
    if (!white_space(one.code_point)) break;
    first += one.bytes;
  }
  std::size_t last = first;
  for (std::size_t at = first; at < line.size();) {
    const onestore::Utf8Character one = onestore::utf8_character(line, at);
    at += one.bytes;
    if (!white_space(one.code_point)) last = at;
  }
  return line.substr(first, last - first);
}

}  // namespace search_matching_detail

namespace detail = search_matching_detail;

void fold_char(char32_t c, std::string& out) {
  if (c < 0x80) {
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (c == 0x09 || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20) {
      out.push_back(' ');
    } else {
      out.push_back(static_cast<char>(c));
    }
    return;
  }
  switch (c) {
    case 0x00C6:
    case 0x00E6:
      out += "ae";
      return;
    case 0x00D8:
    case 0x00F8:
      out += "o";
      return;
    case 0x00DF:
      out += "ss";
      return;
    case 0x0110:
    case 0x0111:
      out += "d";
      return;
    case 0x0131:
      out += "i";
      return;
    case 0x0141:
    case 0x0142:
      out += "l";
      return;
    case 0x0152:
    case 0x0153:
      out += "oe";
      return;
    case 0x02BC:
    case 0x2018:
    case 0x2019:
      out += "'";
      return;
    case 0x201C:
    case 0x201D:
      out += "\"";
      return;
    default:
      break;
  }
  if (c > 0x84 && detail::white_space(c)) {
    out.push_back(' ');
    return;
  }
  detail::fold_other(c, out);
}

FoldedText fold_for_search(std::string_view text) {
  FoldedText folded;
  folded.text.reserve(text.size());
  folded.source.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const onestore::Utf8Character one = onestore::utf8_character(text, at);
    fold_char(one.code_point, folded.text);
    folded.source.resize(folded.text.size(), at);
    at += one.bytes;
  }
  return folded;
}

SearchTerms search_terms(std::string_view search) {
  SearchTerms terms;
  bool inside = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t quote = search.find('"', start);
    const std::string_view segment =
        search.substr(start, quote == std::string_view::npos ? search.npos : quote - start);
    const std::vector<std::string> words = detail::words(fold_for_search(segment).text);
    if (inside) {
      std::string phrase;
      for (const std::string& word : words) {
        if (!phrase.empty()) phrase.push_back(' ');
        phrase += word;
      }
      if (!phrase.empty()) terms.push_back(std::move(phrase));
    } else {
      terms.insert(terms.end(), words.begin(), words.end());
    }
    if (quote == std::string_view::npos) break;
    start = quote + 1;
    inside = !inside;
  }
  return terms;
}

std::vector<MatchRange> find_text_matches(const SearchTerms& terms, std::string_view text) {
  const FoldedText folded = fold_for_search(text);
  std::vector<MatchRange> occurrences;
  for (const std::string& term : terms) {
    if (term.empty()) continue;
    for (std::size_t at = folded.text.find(term); at != std::string::npos;
         at = folded.text.find(term, at + term.size())) {
      occurrences.push_back({at, at + term.size()});
    }
  }
  std::ranges::sort(occurrences, {}, [](const MatchRange& r) { return std::pair(r.start, r.end); });
  std::vector<MatchRange> merged;
  for (const MatchRange& occurrence : occurrences) {
    if (!merged.empty() && occurrence.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, occurrence.end);
    } else {
      merged.push_back(occurrence);
    }
  }
  for (MatchRange& range : merged) {
    const std::uint64_t last = folded.source[range.end - 1];
    range.start = folded.source[range.start];
    range.end = last + detail::character_length(text, last);
  }
  return merged;
}

bool is_word_start(std::string_view text, std::size_t offset) {
  if (offset == 0) return true;
  if (offset > text.size()) return false;
  std::size_t previous = offset - 1;
  while (previous > 0 && (static_cast<unsigned char>(text[previous]) & 0xC0) == 0x80) --previous;
  return !detail::letter_or_digit(onestore::utf8_character(text, previous).code_point);
}

bool contains_all_terms(const SearchTerms& terms, std::string_view text) {
  const std::string folded = fold_for_search(text).text;
  for (const std::string& term : terms) {
    bool found = false;
    for (std::size_t at = folded.find(term); at != std::string::npos; at = folded.find(term, at + 1)) {
      if (is_word_start(folded, at)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

std::vector<MatchRange> hits_in_full_text(std::span<const MatchRange> hits, std::uint64_t excerpt_length,
                                          std::uint64_t offset, std::uint64_t full_length) {
  std::vector<MatchRange> carried;
  for (const MatchRange& hit : hits) {
    if (hit.start > hit.end || hit.end > excerpt_length || hit.end + offset > full_length) continue;
    carried.push_back({hit.start + offset, hit.end + offset});
  }
  return carried;
}

std::optional<ParagraphSelection> paragraph_selection(const PageEditor& editor, const ExGuid& paragraph) {
  for (const EditableOutline& outline : editor.outlines) {
    ElementWalk walk = outline_elements(outline.document);
    std::uint64_t element = 0;
    while (const std::optional<ElementRef> ref = next_element(walk)) {
      const auto* text = std::get_if<onestore::TextObject>(&ref->paragraph->content);
      if (text == nullptr) continue;
      if (ref->paragraph->id == paragraph) {
        const std::uint64_t length = onestore::utf16_length(text->text.text);
        if (length > 0xFFFFFFFFu) return std::nullopt;
        OutlineSelection selection;
        selection.anchor_element = element;
        selection.focus_element = element;
        selection.focus_offset = static_cast<std::uint32_t>(length);
        return ParagraphSelection{outline.identity, selection};
      }
      ++element;
    }
  }
  return std::nullopt;
}

std::string page_search_text(const onestore::Page& page) {
  std::string joined;
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (outline == nullptr) continue;
    ElementWalk walk = paragraph_elements(outline->paragraphs);
    while (const std::optional<ElementRef> ref = next_element(walk)) {
      const auto* text = std::get_if<onestore::TextObject>(&ref->paragraph->content);
      if (text == nullptr) continue;
      std::string_view rest = text->text.text;
      while (true) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!detail::trimmed(line).empty()) {
          if (!joined.empty()) joined.push_back('\n');
          joined += line;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
      }
    }
  }
  return joined;
}

}  // namespace canvas
