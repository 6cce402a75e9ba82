// The spell-check backend: the spelling library's dictionaries, named by language tags, behind a small
// interface (a fake in tests, the system's enchant library loaded at run time in the program), and the
// checker over it that the spelling service calls from two threads.
//
// The checker holds one lock for each whole operation, so the library is entered by one thread at a
// time. It chooses a dictionary once per language identifier it meets (`choose_dictionary` over the
// installed tags, each tag listed once in the library's order) and keeps the answer, a language without
// a dictionary too, for the life of the checker: words of such a language are never misspelled.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/search/spelling_words.hpp"

namespace canvas {

// The spelling library. A dictionary is named by one of the installed tags; `open` is asked before any
// other use of a tag and tells whether that dictionary can be had.
class SpellingBackend {
 public:
  virtual ~SpellingBackend() = default;
  // The installed dictionaries' tags, in the library's order (a tag may come more than once).
  virtual std::vector<std::string> dictionary_tags() = 0;
  virtual bool open(std::string_view tag) = 0;
  virtual bool misspelled(std::string_view tag, std::string_view word) = 0;
  virtual std::vector<std::string> suggestions(std::string_view tag, std::string_view word) = 0;
  // Into the dictionary's personal word list, which the library keeps.
  virtual void add_word(std::string_view tag, std::string_view word) = 0;
};

class SpellChecker {
 public:
  explicit SpellChecker(std::unique_ptr<SpellingBackend> backend);

  // One flag per word, 1 for a misspelled word: the `WordCheck` of `spell_check_text`.
  std::vector<std::uint8_t> check_words(std::span<const CheckedWord> words);
  // Replacements for a word in a language, in the library's order; none without a dictionary.
  std::vector<std::string> suggest(std::string_view word, std::uint32_t language);
  // Added to the dictionary of every language met so far that has one; later languages get nothing.
  void add_word(std::string_view word);

  // The installed tags, each once.
  std::vector<std::string> tags() const;

 private:
  // The chosen and opened dictionary of a language, under the lock.
  const std::optional<std::string>& dictionary(std::uint32_t language);

  mutable std::mutex mutex_;
  std::unique_ptr<SpellingBackend> backend_;
  std::vector<std::string> tags_;
  std::unordered_map<std::uint32_t, std::optional<std::string>> dictionaries_;
};

// The system's enchant library (version 2, else 1) through the few entry points the backend needs; none
// when the library, one of its entry points or its broker is missing, and spelling is then off.
std::unique_ptr<SpellingBackend> load_enchant();

}  // namespace canvas
