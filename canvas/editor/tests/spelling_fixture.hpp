// Spelling findings for the drawing tests, without a spelling checker.
#pragma once

#include <string>
#include <vector>

#include "canvas/editor/queries.hpp"

namespace canvas::testing {

// Spelling findings that mark the first place of each of the words in a paragraph's text.
inline ParagraphFindings words_misspelt(std::vector<std::string> words) {
  return [words = std::move(words)](const FormattedText& text) {
    std::vector<SpellingMark> marks;
    for (const std::string& word : words) {
      if (const std::size_t at = text.text.find(word); at != std::string::npos) marks.push_back({at, at + word.size(), 0});
    }
    return marks;
  };
}

}  // namespace canvas::testing
