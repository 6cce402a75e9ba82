// Queries over laid-out outlines: which paragraphs are hidden, which laid-out paragraphs a range of
// element indices has, the end of the nearest laid-out paragraph, the check-box tag under the pointer and
// the hidden parents after a point; and the editor's small format, list and spelling-word queries. The
// queries over the editor's own outlines are the editor's (canvas/editor/queries.hpp).
#pragma once

#include <cstdint>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/document/document.hpp"
#include "canvas/document/queries.hpp"
#include "canvas/outline/outline.hpp"

namespace canvas {

// Each element with whether it hides its descendants: its record says it was not laid out, or it is
// collapsed. Pairs stop at the shorter list.
std::vector<std::pair<ExGuid, bool>> element_hidden_flags(const ParagraphRun& run, std::span<const ElementRecord> records);

struct LaidOutParagraph {
  std::uint64_t position = 0;  // in the layout's paragraphs
  std::uint64_t element = 0;   // the element index
  const ParagraphLayout* layout = nullptr;
  const PageParagraph* paragraph = nullptr;  // the text paragraph the walk found there
};
// Text paragraphs with element indices in [low, high] matched in order to the laid-out paragraphs.
std::vector<LaidOutParagraph> laid_out_paragraphs_in_range(const OutlineDocument& document, const OutlineLayout& layout,
                                                           std::uint64_t low, std::uint64_t high);

// From b - 1 down to a, the first text paragraph that is laid out: its index and its UTF-16 length.
std::optional<std::pair<std::uint64_t, std::uint32_t>> previous_paragraph_end(const OutlineDocument& document,
                                                                              const OutlineLayout& layout,
                                                                              std::uint64_t a, std::uint64_t b);

// A to-do check box: a check-box shape on a tag that is not a mail task.
bool is_checkbox_icon(const TagIcon& tag);
// Whether the icon's square, its top-left corner at `corner`, holds the point; its edges count as inside.
bool tag_square_holds(const TagIcon& tag, draw::Point corner, draw::Point point);

struct CheckboxHit {
  float x = 0;
  float y = 0;
  ExGuid owner;
  TagIcon tag;
};
std::optional<CheckboxHit> checkbox_tag_at(std::span<const TagIcon> tags, const ExGuid& owner, draw::Point origin,
                                           const OutlineLayout& layout, draw::Point point);

// --- The editor's format queries ---

// Whether any paragraph's innermost list has another number style (or none).
bool any_other_number_style(std::span<const PageParagraph* const> paragraphs, const Definitions& definitions,
                            std::uint32_t style);
bool any_other_paragraph_style(std::span<const PageParagraph* const> paragraphs, const Definitions& definitions,
                               std::string_view name);
// A run without a font counts as "Arial".
bool any_other_font(std::span<const onestore::Format* const> runs, std::string_view font);
std::vector<FormattedText> formatted_texts_from(std::span<const std::string> texts, const onestore::Format& format);
// The plain text of each, or the first failure.
[[nodiscard]] EditResult<std::vector<std::string>> plain_texts(std::span<const FormattedText> texts);
// The value of each key by binary search in a table sorted by key; none when a key is missing.
template <class V>
std::optional<std::vector<V>> lookup_all_sorted(std::span<const std::uint64_t> keys,
                                                std::span<const std::pair<std::uint64_t, V>> table) {
  std::vector<V> out;
  out.reserve(keys.size());
  for (std::uint64_t key : keys) {
    const auto at = std::lower_bound(table.begin(), table.end(), key,
                                     [](const std::pair<std::uint64_t, V>& e, std::uint64_t k) { return e.first < k; });
    if (at == table.end() || at->first != key) return std::nullopt;
    out.push_back(at->second);
  }
  return out;
}
// One entry per element in key order, each flag cleared.
void element_records_from_map(std::map<ExGuid, PageParagraph> elements, std::vector<ElementEntry>& out);

// Whether the innermost list of a text paragraph is bulleted or numbered (a number format holds U+FFFD).
enum class ListKind : std::uint8_t { Bulleted, Numbered };
bool paragraph_list_matches(const PageParagraph& paragraph, const Definitions& definitions, ListKind wanted);
// Whether the style `style_of(definition)` gives the innermost list equals `wanted`. A paragraph without
// lists, or whose list is not defined, has no style (and matches an absent wanted style); a definition that
// is not a list matches nothing.
template <class Style, class StyleOf>
bool paragraph_list_matches(const PageParagraph& paragraph, const Definitions& definitions,
                            const std::optional<Style>& wanted, StyleOf&& style_of) {
  if (paragraph.lists.empty()) return !wanted;
  const auto found = definitions.find(paragraph.lists.back());
  if (found == definitions.end()) return !wanted;
  if (!std::holds_alternative<onestore::kind::List>(found->second.kind)) return false;
  const std::optional<Style> style = style_of(found->second);
  return style == wanted;
}

// --- Spelling words ---

// A word of a paragraph text, by bytes.
struct WordRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const WordRange&, const WordRange&) = default;
};
// The spelling check's comparison of two words.
using SameWord = std::function<bool(std::string_view a, std::string_view b)>;

// 1 for a word that only Unicode white space (or nothing) separates from the word before it and that is the
// same word, else 0; the first word is never repeated. Ranges outside the text, running backwards or ending
// inside a character are a broken invariant. The spelling check's comparison is `same_word`
// (canvas/search/spelling_words.hpp).
std::vector<std::uint8_t> repeated_words(std::string_view text, std::span<const WordRange> words,
                                         const SameWord& same_word);

// --- Hidden parents after a point ---

// The identities `hidden_parent` gives for the paragraphs of a run after `skip` of them, one at a time,
// looking at no more than `count` paragraphs in all. A paragraph's position is its place in the run.
class HiddenParentsAfter {
 public:
  HiddenParentsAfter(const ParagraphRun& run, std::uint64_t skip, std::uint64_t count, const std::set<ExGuid>& hidden,
                     std::span<const PageParagraph> elements, std::span<const ElementRecord> records);
  std::optional<ExGuid> next();

 private:
  ParagraphRun run_;
  std::uint64_t position_;
  std::uint64_t left_;
  const std::set<ExGuid>* hidden_;
  std::span<const PageParagraph> elements_;
  std::span<const ElementRecord> records_;
};
// The first of them.
std::optional<ExGuid> first_identity_after(const ParagraphRun& run, std::uint64_t skip, std::uint64_t count,
                                           const std::set<ExGuid>& hidden, std::span<const PageParagraph> elements,
                                           std::span<const ElementRecord> records);

// The tag pictures of the outline's tables, then of its objects, each with the identity of the table or
// object that carries it, in layout order.
struct OwnedTagIcon {
  ExGuid owner;
  const TagIcon* icon = nullptr;
};
std::vector<OwnedTagIcon> object_tag_icons(const OutlineLayout& layout);

}  // namespace canvas
