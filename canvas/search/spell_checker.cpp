#include "canvas/search/spell_checker.hpp"

#include <algorithm>
#include <utility>

namespace canvas {

SpellChecker::SpellChecker(std::unique_ptr<SpellingBackend> backend) : backend_(std::move(backend)) {
  for (std::string& tag : backend_->dictionary_tags()) {
    if (std::find(tags_.begin(), tags_.end(), tag) == tags_.end()) tags_.push_back(std::move(tag));
  }
}

const std::optional<std::string>& SpellChecker::dictionary(std::uint32_t language) {
  if (const auto found = dictionaries_.find(language); found != dictionaries_.end()) return found->second;
  std::optional<std::string> chosen = choose_dictionary(language, tags_);
  if (chosen && !backend_->open(*chosen)) chosen.reset();
  return dictionaries_.emplace(language, std::move(chosen)).first->second;
}

std::vector<std::uint8_t> SpellChecker::check_words(std::span<const CheckedWord> words) {
  const std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> out;
  out.reserve(words.size());
  for (const CheckedWord& word : words) {
    const std::optional<std::string>& tag = dictionary(word.tag);
    out.push_back(tag && backend_->misspelled(*tag, word.text) ? 1 : 0);
  }
  return out;
}

std::vector<std::string> SpellChecker::suggest(std::string_view word, std::uint32_t language) {
  const std::lock_guard lock(mutex_);
  const std::optional<std::string>& tag = dictionary(language);
  if (!tag) return {};
  return backend_->suggestions(*tag, word);
}

void SpellChecker::add_word(std::string_view word) {
  const std::lock_guard lock(mutex_);
  // Two languages may share a dictionary; it takes the word once.
  std::vector<std::string_view> done;
  for (const auto& [language, tag] : dictionaries_) {
    if (!tag || std::find(done.begin(), done.end(), *tag) != done.end()) continue;
    backend_->add_word(*tag, word);
    done.push_back(*tag);
  }
}

std::vector<std::string> SpellChecker::tags() const {
  const std::lock_guard lock(mutex_);
  return tags_;
}

}  // namespace canvas
