// The fuzzy scorer. A word is first found greedily from the label's start; the match is then pulled
// tight by searching backwards from where it ended, and only that stretch is scored: 16 per matched
// character, the character's bonus (twice for the word's first character), −3 for the first skipped
// character of a gap and −1 for each further one. A character earns a bonus by what stands before it:
// 10 after white space or at the start, 9 after a path-like delimiter, 8 after other punctuation, 7
// at a lower-to-upper change or the first digit after a non-digit. In an unbroken run a character
// keeps at least the bonus that started the run, and at least 4.
#include "ui/popup/fuzzy.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <type_traits>

namespace ui {

namespace fuzzy_detail {

enum CharClass : std::uint8_t { White, NonWord, Delimiter, Lower, Upper, Letter, Number };

constexpr std::int32_t kMatch = 16;
constexpr std::int32_t kGapStart = -3;
constexpr std::int32_t kGapExtension = -1;
constexpr std::int32_t kBonusWhite = 10;
constexpr std::int32_t kBonusDelimiter = 9;
constexpr std::int32_t kBonusBoundary = 8;
constexpr std::int32_t kBonusCamel = 7;
constexpr std::int32_t kBonusConsecutive = 4;

constexpr CharClass ascii_class(char32_t c) {
  if (c >= 'a' && c <= 'z') return Lower;
  if (c >= 'A' && c <= 'Z') return Upper;
  if (c >= '0' && c <= '9') return Number;
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return White;
  if (c == '/' || c == ',' || c == ':' || c == ';' || c == '|' || c == '-' || c == '_' || c == '.') return Delimiter;
  return NonWord;
}

// The classes of the ASCII characters, looked up rather than worked out in the scoring loop.
constexpr std::array<CharClass, 128> kAsciiClasses = [] {
  std::array<CharClass, 128> classes{};
  for (char32_t c = 0; c < 128; ++c) classes[c] = ascii_class(c);
  return classes;
}();

CharClass char_class(char32_t c) {
  if (c < 0x80) return ascii_class(c);
  const auto cp = static_cast<UChar32>(c);
  if (u_isUWhiteSpace(cp)) return White;
  if (u_isULowercase(cp)) return Lower;
  if (u_isUUppercase(cp) || u_istitle(cp)) return Upper;
  if (u_isdigit(cp)) return Number;
  if (u_isUAlphabetic(cp) || u_getCombiningClass(cp) != 0 || u_charType(cp) == U_NON_SPACING_MARK) return Letter;
  return NonWord;
}

constexpr char32_t ascii_fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

char32_t fold(char32_t c) {
  return c < 0x80 ? ascii_fold(c) : static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

bool is_mark(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  return u_getCombiningClass(cp) != 0 || u_charType(cp) == U_NON_SPACING_MARK;
}

// The letter without its accents: the first character of its canonical decomposition; absent for a
// combining mark, which goes altogether.
std::optional<char32_t> base_letter(char32_t c) {
  if (c < 0x80) return c;
  if (is_mark(c)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposition;
  if (U_FAILURE(status) || !nfd->getDecomposition(static_cast<UChar32>(c), decomposition)) return c;
  return static_cast<char32_t>(decomposition.char32At(0));
}

// A label folded one way: its characters and their classes, index by index.
struct FoldedText {
  std::vector<char32_t> chars;
  std::vector<CharClass> classes;
  void clear() {
    chars.clear();
    classes.clear();
  }
};

// What folding makes of one character, kept for the two-byte characters (U+0080 to U+07FF, the
// accented Latin, Greek and Cyrillic letters of most labels), which would otherwise ask ICU each time.
struct FoldedChar {
  char32_t plain = 0;  // folded without accents
  char32_t exact = 0;  // folded with them
  CharClass cls = NonWord;
  bool dropped = false;  // a combining mark: gone from the plain form
  bool known = false;
};

constexpr char32_t kCachedFirst = 0x80;
constexpr char32_t kCachedEnd = 0x800;

struct Scratch {
  FoldedText plain;   // accents taken off
  FoldedText exact;   // accents kept
  std::vector<FoldedChar> two_byte = std::vector<FoldedChar>(kCachedEnd - kCachedFirst);
  bool busy = false;
};

Scratch& scratch() {
  thread_local Scratch buffers;
  return buffers;
}

template <typename Each>
void each_code_point(std::string_view text, Each&& each) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    if (bytes[i] < 0x80) {
      each(static_cast<char32_t>(bytes[i++]));
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    each(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
}

FoldedChar fold_char(char32_t c) {
  const std::optional<char32_t> base = base_letter(c);
  return {base ? fold(*base) : 0, fold(c), char_class(c), !base, true};
}

void fold_label(std::string_view label, bool want_plain, bool want_exact, Scratch& s) {
  s.plain.clear();
  s.exact.clear();
  each_code_point(label, [&](char32_t c) {
    FoldedChar folded;
    if (c < kCachedFirst) {
      folded = {ascii_fold(c), ascii_fold(c), kAsciiClasses[c], false, true};
    } else if (c < kCachedEnd) {
      FoldedChar& cached = s.two_byte[c - kCachedFirst];
      if (!cached.known) cached = fold_char(c);
      folded = cached;
    } else {
      folded = fold_char(c);
    }
    if (want_exact) {
      s.exact.chars.push_back(folded.exact);
      s.exact.classes.push_back(folded.cls);
    }
    if (want_plain && !folded.dropped) {
      s.plain.chars.push_back(folded.plain);
      s.plain.classes.push_back(folded.cls);
    }
  });
}

std::int32_t bonus_for(CharClass previous, CharClass current) {
  if (current == White) return 0;
  if (previous == White) return kBonusWhite;
  if (previous == Delimiter) return kBonusDelimiter;
  if (previous == NonWord) return kBonusBoundary;
  if (previous == Lower && current == Upper) return kBonusCamel;
  if (previous != Number && current == Number) return kBonusCamel;
  return 0;
}

// A label as the scorer reads it: its folded characters and their classes.
struct FoldedView {
  const FoldedText& text;
  std::size_t size() const { return text.chars.size(); }
  char32_t at(std::size_t i) const { return text.chars[i]; }
  CharClass class_at(std::size_t i) const { return text.classes[i]; }
};

// An ASCII label read in place: folding and classes need no copy.
struct AsciiView {
  std::string_view text;
  std::size_t size() const { return text.size(); }
  char32_t at(std::size_t i) const { return ascii_fold(static_cast<unsigned char>(text[i])); }
  CharClass class_at(std::size_t i) const { return kAsciiClasses[static_cast<unsigned char>(text[i]) & 0x7F]; }
};

template <typename View>
std::optional<std::int32_t> score_atom(std::span<const char32_t> word, const View& text, bool* needs_folding = nullptr) {
  const std::size_t n = text.size();
  if (word.empty()) return 0;
  if (word.size() > n) return std::nullopt;
  // Forward: the earliest end of a subsequence match.
  std::size_t w = 0;
  std::size_t end = 0;
  if constexpr (std::is_same_v<View, AsciiView>) {
    // Bytes in place: a letter matches with its case bit set, and one byte at or above 0x80 met on
    // the way (the OR of all of them) sends the label to folding.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.text.data());
    unsigned seen = 0;
    char32_t want = word[0];
    unsigned mask = want >= 'a' && want <= 'z' ? 0x20u : 0u;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned b = bytes[i];
      seen |= b;
      if ((b | mask) != want) continue;
      if (++w == word.size()) {
        end = i + 1;
        break;
      }
      want = word[w];
      mask = want >= 'a' && want <= 'z' ? 0x20u : 0u;
    }
    if (seen & 0x80u) {
      *needs_folding = true;
      return std::nullopt;
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      if (text.at(i) != word[w]) continue;
      if (++w == word.size()) {
        end = i + 1;
        break;
      }
    }
  }
  if (w < word.size()) return std::nullopt;
  // Backward from that end: the latest start, which makes the stretch as short as greed allows.
  std::size_t start = end;
  w = word.size();
  while (w > 0) {
    --start;
    if (text.at(start) == word[w - 1]) --w;
  }

  std::int32_t score = 0;
  std::int32_t first_bonus = 0;
  std::size_t consecutive = 0;
  bool in_gap = false;
  CharClass previous = start > 0 ? text.class_at(start - 1) : White;
  w = 0;
  for (std::size_t i = start; i < end; ++i) {
    const CharClass current = text.class_at(i);
    if (w < word.size() && text.at(i) == word[w]) {
      std::int32_t bonus = bonus_for(previous, current);
      if (consecutive == 0) {
        first_bonus = bonus;
      } else {
        if (bonus >= kBonusBoundary && bonus > first_bonus) first_bonus = bonus;
        bonus = std::max({bonus, first_bonus, kBonusConsecutive});
      }
      score += kMatch + (w == 0 ? 2 * bonus : bonus);
      in_gap = false;
      ++consecutive;
      ++w;
    } else {
      score += in_gap ? kGapExtension : kGapStart;
      in_gap = true;
      consecutive = 0;
      first_bonus = 0;
    }
    previous = current;
  }
  return score;
}

template <typename ViewOf>
std::optional<std::int64_t> score_pattern(const FuzzyPattern& pattern, ViewOf&& view_of) {
  std::int64_t total = 0;
  for (const FuzzyAtom& atom : pattern.atoms) {
    const std::optional<std::int32_t> score = view_of(atom);
    if (!score) return std::nullopt;
    total += *score;
  }
  return total;
}

}  // namespace fuzzy_detail

FuzzyPattern fuzzy_pattern(std::string_view search) {
  using namespace fuzzy_detail;
  FuzzyPattern pattern;
  std::string word;
  const auto flush = [&] {
    if (word.empty()) return;
    FuzzyAtom atom;
    each_code_point(word, [&](char32_t c) {
      const std::optional<char32_t> base = base_letter(c);
      if (!base || *base != c) atom.exact = true;
      atom.folded.push_back(fold(c));
    });
    pattern.atoms.push_back(std::move(atom));
    word.clear();
  };
  for (std::size_t i = 0; i < search.size(); ++i) {
    if (search[i] == '\\' && i + 1 < search.size() && search[i + 1] == ' ') {
      word.push_back(' ');
      ++i;
    } else if (search[i] == ' ') {
      flush();
    } else {
      word.push_back(search[i]);
    }
  }
  flush();
  return pattern;
}

std::optional<std::int64_t> fuzzy_score(const FuzzyPattern& pattern, std::string_view label) {
  using namespace fuzzy_detail;
  if (pattern.empty()) return 0;
  // An ASCII label folds the same with accents or without, so it is read where it lies; only a label
  // with a longer character before a word was decided is folded.
  bool needs_folding = false;
  const std::optional<std::int64_t> ascii = score_pattern(pattern, [&](const FuzzyAtom& atom) {
    return score_atom(atom.folded, AsciiView{label}, &needs_folding);
  });
  if (!needs_folding) return ascii;
  Scratch& s = scratch();
  if (s.busy) {
    std::fputs("The fuzzy matcher's scratch memory is used by one caller at a time on a thread\n", stderr);
    std::abort();
  }
  s.busy = true;
  bool want_plain = false;
  bool want_exact = false;
  for (const FuzzyAtom& atom : pattern.atoms) (atom.exact ? want_exact : want_plain) = true;
  fold_label(label, want_plain, want_exact, s);
  const std::optional<std::int64_t> total = score_pattern(pattern, [&](const FuzzyAtom& atom) {
    return score_atom(atom.folded, FoldedView{atom.exact ? s.exact : s.plain});
  });
  s.busy = false;
  return total;
}

}  // namespace ui
