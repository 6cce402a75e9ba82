#include "canvas/search/matching.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "onestore/onestore.hpp"

namespace canvas {
namespace search_matching_detail {

bool dropped_mark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

const icu::Normalizer2& nfd() {
  static const icu::Normalizer2* const normalizer = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* found = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || found == nullptr) {
      std::fputs("invariant broken: the NFD normaliser of ICU is unavailable\n", stderr);
      std::abort();
    }
    return found;
  }();
  return *normalizer;
}

void append_kept(UChar32 c, std::string& out) {
  if (!dropped_mark(static_cast<char32_t>(c))) onestore::append_utf8(out, static_cast<std::uint32_t>(c));
}

// The full lower-case mapping (one to three characters, root locale; alone, a capital sigma is never
// final), then each character's canonical decomposition, marks of the five blocks dropped.
void fold_other(char32_t c, std::string& out) {
  UChar source[2];
  int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, static_cast<UChar32>(c));
  UChar lower[8];
  UErrorCode status = U_ZERO_ERROR;
  int32_t lower_length = u_strToLower(lower, 8, source, source_length, "", &status);
  if (U_FAILURE(status)) {
    std::copy(source, source + source_length, lower);
    lower_length = source_length;
  }
  const icu::Normalizer2& normalizer = nfd();
  icu::UnicodeString parts;
  for (int32_t i = 0; i < lower_length;) {
    UChar32 one = 0;
    U16_NEXT_UNSAFE(lower, i, one);
    if (!normalizer.getDecomposition(one, parts)) {
      append_kept(one, out);
      continue;
    }
    for (int32_t j = 0; j < parts.length();) {
      const UChar32 part = parts.char32At(j);
      j += U16_LENGTH(part);
      append_kept(part, out);
    }
  }
}

// ASCII folds to one byte: the capitals lower-cased, the white space other than the line feed a space.
inline char fold_ascii(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c == 0x09 || c == 0x0B || c == 0x0C || c == 0x0D) return ' ';
  return static_cast<char>(c);
}

bool is_cjk(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  const auto code = static_cast<UChar32>(c);
  constexpr std::uint32_t kNumeric = U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK;
  return u_hasBinaryProperty(code, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(code) & kNumeric) != 0;
}

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The character that ends at `offset` (> 0, on a boundary); U+FFFD when those bytes end no sequence.
char32_t character_before(std::string_view text, std::size_t offset) {
  std::size_t start = offset - 1;
  while (start > 0 && offset - start < 4 && is_continuation(text[start])) --start;
  const onestore::Utf8Character one = onestore::utf8_character(text, start);
  return start + one.bytes == offset ? one.code_point : onestore::kReplacementCharacter;
}

// Whitespace-separated words of folded text.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> found;
  std::size_t at = 0;
  std::optional<std::size_t> word;
  while (at < text.size()) {
    const onestore::Utf8Character one = onestore::utf8_character(text, at);
    if (is_search_white_space(one.code_point)) {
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

}  // namespace search_matching_detail

namespace match_detail = search_matching_detail;

bool is_search_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

void fold_char(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(match_detail::fold_ascii(static_cast<unsigned char>(c)));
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
  if (c > 0x84 && is_search_white_space(c)) {
    out.push_back(' ');
    return;
  }
  match_detail::fold_other(c, out);
}

std::string fold_text(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      folded.push_back(match_detail::fold_ascii(lead));
      ++at;
      continue;
    }
    const onestore::Utf8Character one = onestore::multibyte_utf8_character(text, at);
    fold_char(one.code_point, folded);
    at += one.bytes;
  }
  return folded;
}

FoldedText fold_with_positions(std::string_view text) {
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
    const std::vector<std::string> words = match_detail::words(fold_text(segment));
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

MatchRange source_byte_range(std::string_view source, std::span<const std::uint64_t> positions, std::uint64_t start,
                             std::uint64_t end) {
  if (start >= positions.size() || end < 1 || end > positions.size()) {
    onestore::end_on_broken("folded range bounds", "a folded range lies within its position map");
  }
  const std::uint64_t last = positions[end - 1];
  if (last >= source.size()) return {positions[start], last};
  return {positions[start], last + onestore::utf8_character(source, static_cast<std::size_t>(last)).bytes};
}

std::vector<MatchRange> find_folded_matches(std::span<const std::string> terms, std::string_view folded) {
  std::vector<MatchRange> occurrences;
  for (const std::string& term : terms) {
    if (term.empty()) continue;
    for (std::size_t at = folded.find(term); at != std::string_view::npos; at = folded.find(term, at + term.size())) {
      // A snippet's line holds a few matches: room for them at once rather than a growth for each.
      if (occurrences.capacity() == 0) occurrences.reserve(4);
      occurrences.push_back({at, at + term.size()});
    }
  }
  std::ranges::sort(occurrences, {}, [](const MatchRange& r) { return std::pair(r.start, r.end); });
  // Merged in place: the merged list never runs ahead of the sorted one.
  std::size_t merged = 0;
  for (const MatchRange& occurrence : occurrences) {
    if (merged != 0 && occurrence.start <= occurrences[merged - 1].end) {
      occurrences[merged - 1].end = std::max(occurrences[merged - 1].end, occurrence.end);
    } else {
      occurrences[merged++] = occurrence;
    }
  }
  occurrences.resize(merged);
  return occurrences;
}

std::optional<std::uint64_t> first_folded_match(std::span<const std::string> terms, std::string_view folded) {
  std::optional<std::uint64_t> first;
  for (const std::string& term : terms) {
    if (term.empty()) continue;
    const std::size_t at = folded.find(term);
    if (at != std::string_view::npos && (!first || at < *first)) first = at;
  }
  return first;
}

std::vector<MatchRange> find_text_matches(std::span<const std::string> terms, std::string_view text) {
  if (terms.empty() || text.empty()) return {};
  const FoldedText folded = fold_with_positions(text);
  std::vector<MatchRange> ranges = find_folded_matches(terms, folded.text);
  for (MatchRange& range : ranges) range = source_byte_range(text, folded.source, range.start, range.end);
  return ranges;
}

std::vector<MatchRange> find_text_matches(std::span<const std::string> terms, std::string_view text,
                                          std::string_view folded) {
  if (terms.empty() || text.empty()) return {};
  std::vector<MatchRange> ranges = find_folded_matches(terms, folded);
  // The text and its fold walked side by side, as source_byte_range maps them: a range starts at the
  // character whose fold holds its first byte and ends after the one whose fold holds its last. The
  // merged ranges are sorted and apart, so each is mapped in turn; ASCII folds to one byte.
  // Lines repeat their few characters beyond ASCII, and each one's fold is costly: the length of the
  // fold is remembered by character, in a small table indexed by its low bits that the thread keeps
  // from call to call (a results list asks for snippet after snippet). A fold depends on nothing but
  // its character, so what is remembered never goes stale.
  struct FoldLength {
    char32_t c = 0;  // never a character beyond ASCII: nothing remembered
    std::size_t length = 0;
  };
  thread_local std::array<FoldLength, 64> fold_lengths{};
  thread_local std::string one_fold;
  std::size_t next = 0;
  bool started = false;
  for (std::size_t at = 0, fold_start = 0; at < text.size() && next < ranges.size();) {
    const onestore::Utf8Character one = onestore::utf8_character(text, at);
    std::size_t length = 1;
    if (one.code_point >= 0x80) {
      FoldLength& known = fold_lengths[one.code_point % fold_lengths.size()];
      if (known.c != one.code_point) {
        one_fold.clear();
        fold_char(one.code_point, one_fold);
        known = {one.code_point, one_fold.size()};
      }
      length = known.length;
    }
    const std::size_t fold_end = fold_start + length;
    while (next < ranges.size()) {
      MatchRange& range = ranges[next];
      if (!started) {
        if (range.start >= fold_end) break;
        range.start = at;
        started = true;
      }
      if (range.end > fold_end) break;
      range.end = at + one.bytes;
      started = false;
      ++next;
    }
    at += one.bytes;
    fold_start = fold_end;
  }
  if (next != ranges.size()) {
    onestore::end_on_broken("folded text of a line", "the folded text given is the fold of the text");
  }
  return ranges;
}

bool starts_at_word_boundary(std::string_view text, std::size_t offset) {
  if (offset > text.size() || (offset < text.size() && match_detail::is_continuation(text[offset]))) {
    onestore::end_on_broken("word start bounds", "a word start is asked on a character boundary of the text");
  }
  if (offset == 0) return true;
  const char32_t before = match_detail::character_before(text, offset);
  if (!match_detail::is_alphanumeric(before) || match_detail::is_cjk(before)) return true;
  if (offset == text.size()) return false;
  return match_detail::is_cjk(onestore::utf8_character(text, offset).code_point);
}

bool contains_at_word_start(std::string_view word, std::string_view folded) {
  const std::size_t step = std::max<std::size_t>(word.size(), 1);
  for (std::size_t at = folded.find(word); at != std::string_view::npos; at = folded.find(word, at + step)) {
    // A word that does not begin a character (never one folded from text) cannot start one either.
    if (at < folded.size() && match_detail::is_continuation(folded[at])) continue;
    if (starts_at_word_boundary(folded, at)) return true;
  }
  return false;
}

bool contains_all_terms(std::span<const std::string> terms, std::string_view text) {
  if (terms.empty()) return true;
  const std::string folded = fold_text(text);
  return std::ranges::all_of(terms, [&](const std::string& term) { return contains_at_word_start(term, folded); });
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

}  // namespace canvas
