// Fuzzy matching of filter-list labels: a query is split into words and each word must appear in a
// label as a subsequence of its characters, case ignored. Accents are taken off the label's letters
// unless the word itself holds an accented letter, so "cafe" finds "Café" while "café" finds only
// "café". A better match scores higher: matched characters at word starts, after separators, at
// lower-to-upper case changes and in unbroken runs earn bonuses, and gaps cost a little.
//
// Words are folded once when the pattern is made; each label is folded into scratch buffers that
// belong to the calling thread and keep their capacity between frames, so scoring a list allocates
// nothing once the buffers have grown. Case folding and decomposition are ICU's; ASCII takes a path
// of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// One word of a query, folded.
struct FuzzyAtom {
  std::u32string folded;
  bool exact = false;  // holds a letter with an accent: labels keep their accents
  friend bool operator==(const FuzzyAtom&, const FuzzyAtom&) = default;
};

struct FuzzyPattern {
  std::vector<FuzzyAtom> atoms;  // none: the query has no words
  bool empty() const { return atoms.empty(); }
};

// Splits the search text at spaces (a backslash before a space keeps the space in the word); empty
// words are dropped.
FuzzyPattern fuzzy_pattern(std::string_view search);

// The label's score against every word (their sum), or absent when some word does not match. A
// pattern without words matches everything with 0. Not reentrant on one thread.
std::optional<std::int64_t> fuzzy_score(const FuzzyPattern& pattern, std::string_view label);

}  // namespace ui
