// A spelling backend for tests: dictionaries by tag, each with the words it calls misspelled, and a
// record of every call the checker made of it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas/search/spell_checker.hpp"
#include "canvas/search/spelling_service.hpp"

namespace canvas::testing {

struct FakeDictionary {
  std::string tag;
  std::set<std::string> misspelt;
  std::vector<std::string> suggestions;  // for every word
  bool opens = true;
};

// What the checker asked for, shared with the test.
struct SpellingCalls {
  std::vector<std::string> opened;
  std::vector<std::string> checked;  // the words, in order
  std::vector<std::pair<std::string, std::string>> added;  // tag, word
};

class FakeBackend final : public SpellingBackend {
 public:
  FakeBackend(std::vector<FakeDictionary> dictionaries, std::shared_ptr<SpellingCalls> calls)
      : dictionaries_(std::move(dictionaries)), calls_(std::move(calls)) {}

  std::vector<std::string> dictionary_tags() override {
    std::vector<std::string> tags;
    for (const FakeDictionary& d : dictionaries_) tags.push_back(d.tag);
    return tags;
  }
  bool open(std::string_view tag) override {
    calls_->opened.emplace_back(tag);
    const FakeDictionary* d = find(tag);
    return d && d->opens;
  }
  bool misspelled(std::string_view tag, std::string_view word) override {
    calls_->checked.emplace_back(word);
    const FakeDictionary* d = find(tag);
    return d && d->misspelt.contains(std::string(word));
  }
  std::vector<std::string> suggestions(std::string_view tag, std::string_view) override {
    const FakeDictionary* d = find(tag);
    return d ? d->suggestions : std::vector<std::string>{};
  }
  void add_word(std::string_view tag, std::string_view word) override { calls_->added.emplace_back(tag, word); }

 private:
  const FakeDictionary* find(std::string_view tag) const {
    for (const FakeDictionary& d : dictionaries_) {
      if (d.tag == tag) return &d;
    }
    return nullptr;
  }

  std::vector<FakeDictionary> dictionaries_;
  std::shared_ptr<SpellingCalls> calls_;
};

inline std::unique_ptr<SpellChecker> fake_checker(std::vector<FakeDictionary> dictionaries,
                                                  std::shared_ptr<SpellingCalls> calls = std::make_shared<SpellingCalls>()) {
  return std::make_unique<SpellChecker>(std::make_unique<FakeBackend>(std::move(dictionaries), std::move(calls)));
}

// A US English dictionary that calls the given words misspelled.
inline std::unique_ptr<SpellChecker> english_checker(std::set<std::string> misspelt,
                                                     std::shared_ptr<SpellingCalls> calls = std::make_shared<SpellingCalls>()) {
  return fake_checker({{"en_US", std::move(misspelt), {}, true}}, std::move(calls));
}

}  // namespace canvas::testing
