// A spelling backend for the tests: it knows "teh" as wrong, with the suggestions "the" and "ten", and
// keeps the words added to it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.hpp"

namespace quillmere::testing {

class SmallDictionary final : public canvas::SpellingBackend {
 public:
  explicit SmallDictionary(std::shared_ptr<std::vector<std::string>> added = std::make_shared<std::vector<std::string>>())
      : added_(std::move(added)) {}
  std::vector<std::string> dictionary_tags() override { return {"en_US"}; }
  bool open(std::string_view) override { return true; }
  bool misspelled(std::string_view, std::string_view word) override { return word == "teh"; }
  std::vector<std::string> suggestions(std::string_view, std::string_view word) override {
    if (word == "teh") return {"the", "ten"};
    return {};
  }
  void add_word(std::string_view, std::string_view word) override { added_->emplace_back(word); }

 private:
  std::shared_ptr<std::vector<std::string>> added_;
};

// A handle over the dictionary with every paragraph of the canvas's page checked already.
inline canvas::SpellingHandle checked_page_spelling(const canvas::PageCanvas& page,
                                                    std::shared_ptr<std::vector<std::string>> added =
                                                        std::make_shared<std::vector<std::string>>()) {
  canvas::SpellingHandle handle{canvas::SpellingSender(),
                                std::make_shared<canvas::SpellingState>(
                                    std::make_unique<canvas::SpellChecker>(std::make_unique<SmallDictionary>(std::move(added))))};
  for (const canvas::EditableOutline* outline : canvas::editor_outlines(page.editor))
    for (const onestore::PageParagraph& paragraph : outline->document.paragraphs)
      if (const onestore::TextObject* text = canvas::text_object(paragraph)) (void)canvas::findings_now(handle, text->text);
  return handle;
}

}  // namespace quillmere::testing
