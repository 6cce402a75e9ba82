// Splits and joins. Written as a plain difference, Enter inside a paragraph would be a text deletion plus
// a new paragraph with new text, and deleting a break a text insertion plus a deleted paragraph; both lose
// the identity of the text that moved and everything attached to it. These two steps recognise the
// patterns first, so that the structural and removal phases see only what is really new or gone.
//
// Every mismatch only skips the pair; a skipped pair is later lowered as an insert and a deletion.
#include "onestore/op/lower/split_join.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/page/op/resolve.hpp"

namespace onestore {

namespace {

// A list node per paragraph is stored in a small count; a paragraph beyond it is not split.
constexpr std::size_t kMostSplitLists = 251;

constexpr std::string_view kSplitObjectReplacement = "\xEF\xBF\xBC";  // U+FFFC
constexpr std::string_view kObjectPlaceholder = "\xEF\xB7\x9F";  // U+FDDF

const PageParagraph* paragraph_in(const IndexedPage& index, const ExGuid& paragraph) {
  auto found = index.paragraphs.find(paragraph);
  return found == index.paragraphs.end() ? nullptr : found->second;
}

const TextObject* text_in(const PageParagraph* paragraph) {
  return paragraph ? std::get_if<TextObject>(&paragraph->content) : nullptr;
}

const TextObject* text_content(const IndexedPage& index, const ExGuid& paragraph) {
  return text_in(paragraph_in(index, paragraph));
}

// Text that moves whole between paragraphs: no generated date, no embedded object or equation.
bool plain_text(const TextObject& text) {
  if (text.date_field) return false;
  if (text.text.text.find(kSplitObjectReplacement) != std::string::npos) return false;
  return std::ranges::none_of(text.text.spans, [](const Span& span) {
    return span.format.math == true || span.format.embedded_object == true;
  });
}

// Runs count only where there is text: an empty text's one run carries no formatting anyone sees.
bool same_text(const Paragraph& a, const Paragraph& b) {
  return a.text == b.text && (a.text.empty() || a.spans == b.spans);
}

ExGuid split_root_owner(const IndexedPage& index, ExGuid id) {
  for (auto up = index.parents.find(id); up != index.parents.end(); up = index.parents.find(id)) id = up->second;
  return id;
}

bool in_title(const IndexedPage& index, const ExGuid& paragraph) {
  return index.title_outlines.contains(split_root_owner(index, paragraph));
}

Result<ExGuid> identity_unless_held(const LoweringContext& context, const ExGuid& wanted) {
  if (!outline_holds_object(context.page, wanted)) return wanted;
  return lowering_identity();
}

// A left paragraph's lengths in UTF-16 units on both pages.
struct LeftLengths {
  std::uint32_t after = 0;
  std::uint32_t before = 0;
};

// The checks of a split that look at the left paragraph alone, in their order: none when it cannot be
// split, else its lengths. A text the page before cannot measure is a failure.
Result<std::optional<LeftLengths>> splittable_left(bool title, const TextObject& was, const TextObject& now) {
  if (!plain_text(was)) return std::nullopt;
  if (title) return std::nullopt;
  auto a = utf16_units(now.text.text);
  if (!a) return std::nullopt;
  auto b = utf16_units(was.text.text);
  if (!b) return std::unexpected(store_error(b.error()));
  return LeftLengths{*a, *b};
}

// The checks of a split that look at the new paragraph, in their order, after the left one's: Enter at
// the very end leaves nothing to carry over, and only a style says the new paragraph came of it; the cut
// leaves the left paragraph its first part and the new one the rest, outside a link; a split copies only
// so many lists.
Result<bool> split_fits(const PageParagraph& left, const TextObject& was, const TextObject& now,
                        const PageParagraph& added, const TextObject& text, const LeftLengths& lengths) {
  const auto [a, b] = lengths;
  if (a == b && !added.style) return false;
  auto first = text_range_bytes(was.text, 0, a);
  auto rest = text_range_bytes(was.text, a, b);
  if (!first || !rest) return false;
  if (!same_text(*first, now.text) || !same_text(*rest, text.text)) return false;
  auto linked = position_in_hyperlink(was.text, a);
  if (!linked) return std::unexpected(linked.error());
  if (*linked) return false;
  return left.lists.size() <= kMostSplitLists;
}

struct SplitCandidate {
  ExGuid owner;
  std::optional<std::size_t> position;
  ExGuid left;
  ExGuid paragraph;
  // Owner, then position (none first), then the two paragraphs: the order candidates are tried in.
  friend auto operator<=>(const SplitCandidate&, const SplitCandidate&) = default;
};

// New paragraphs standing right after an existing text paragraph, in candidate order.
std::vector<SplitCandidate> split_candidates(const LoweringContext& context, const IndexedPage& before,
                                            const IndexedPage& after) {
  std::vector<SplitCandidate> candidates;
  // Positions among an owner's children, built once per owner that has a candidate.
  std::map<ExGuid, IdentityTable<std::size_t>> positions;
  const auto position_of = [&](const ExGuid& owner, const ExGuid& paragraph) -> std::optional<std::size_t> {
    auto [entry, fresh] = positions.try_emplace(owner);
    if (fresh) {
      if (auto list = after.children.find(owner); list != after.children.end()) {
        entry->second.reserve(list->second.size());
        for (std::size_t i = 0; i < list->second.size(); ++i) entry->second.emplace(list->second[i], i);
      }
    }
    const std::size_t* found = entry->second.find(paragraph);
    if (!found) return std::nullopt;
    return *found;
  };
  for (const auto& entry : after.outlines) {
    // A settled outline has no new paragraph.
    if (settled_outline(context, entry.first)) continue;
    std::vector<const PageParagraph*> paragraphs;
    collect_paragraphs_deep(entry.second->paragraphs, paragraphs);
    std::optional<ExGuid> open;
    for (const PageParagraph* p : paragraphs) {
      if (before.paragraphs.contains(p->id)) {
        open = std::holds_alternative<TextObject>(p->content) ? std::optional<ExGuid>(p->id) : std::nullopt;
        continue;
      }
      if (!open) continue;
      if (!before.children.contains(split_root_owner(after, p->id))) continue;
      const ExGuid owner = after.parents.at(p->id);
      candidates.push_back({owner, position_of(owner, p->id), *open, p->id});
    }
  }
  std::ranges::sort(candidates);
  return candidates;
}

// Where each entry of the working children map stands, where splits changed it.
class Holders {
 public:
  explicit Holders(const IndexedPage& before) : before_(before) {}
  ExGuid of(const ExGuid& id) const {
    if (auto moved = moved_.find(id); moved != moved_.end()) return moved->second;
    return before_.parents.at(id);
  }
  void set(const ExGuid& id, const ExGuid& holder) { moved_.insert_or_assign(id, holder); }

 private:
  const IndexedPage& before_;
  std::map<ExGuid, ExGuid> moved_;
};

}  // namespace

Result<bool> position_in_hyperlink(const Paragraph& text, std::uint32_t offset) {
  auto at = byte_offset(text.text, offset);
  if (!at) return std::unexpected(store_error(PageModelError::InvalidRange));
  const std::uint64_t c = *at;
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < text.spans.size(); ++i) {
    const Span& span = text.spans[i];
    if (start < c && c < span.end) return span.format.hyperlink == true;
    if (c == span.end && i + 1 < text.spans.size()) {
      const bool both = span.format.hyperlink == true && text.spans[i + 1].format.hyperlink == true;
      return both && !std::string_view(text.text).substr(c).starts_with(kObjectPlaceholder);
    }
    start = span.end;
  }
  return false;
}

Result<bool> lowered_as_split(const PageParagraph& left, const PageParagraph& left_now, const PageParagraph& added,
                              bool title) {
  const TextObject* was = text_in(&left);
  const TextObject* now = text_in(&left_now);
  const TextObject* text = text_in(&added);
  if (!was || !now || !text || was->id != now->id || added.style != left.style) return false;
  auto lengths = splittable_left(title, *was, *now);
  if (!lengths) return std::unexpected(lengths.error());
  if (!*lengths) return false;
  return split_fits(left, *was, *now, added, *text, **lengths);
}

Result<void> detect_splits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                           ChildrenMap& children) {
  std::set<ExGuid> split;
  Holders holders(before);
  // The left paragraph tried last, with what was found of it alone: a paste puts many new paragraphs
  // after one.
  struct Left {
    ExGuid id;
    const PageParagraph* paragraph = nullptr;  // on the page before
    const TextObject* was = nullptr;
    const TextObject* now = nullptr;
    std::optional<std::optional<LeftLengths>> lengths;  // once splittable_left has looked
  };
  std::optional<Left> last;
  for (const SplitCandidate& candidate : split_candidates(context, before, after)) {
    const ExGuid& l = candidate.left;
    const ExGuid& n = candidate.paragraph;
    if (!last || last->id != l) {
      const PageParagraph* paragraph = paragraph_in(before, l);
      last = Left{l, paragraph, text_in(paragraph), text_in(paragraph_in(after, l)), std::nullopt};
    }
    const PageParagraph* new_paragraph = paragraph_in(after, n);
    const TextObject* lb = last->was;
    const TextObject* la = last->now;
    const TextObject* na = text_in(new_paragraph);
    if (!lb || !la || !na) continue;
    if (split.contains(l)) continue;
    if (lb->id != la->id) continue;
    const PageParagraph& left_before = *last->paragraph;
    const PageParagraph& new_after = *new_paragraph;
    if (new_after.style != left_before.style) continue;
    if (!last->lengths) {
      auto lengths = splittable_left(in_title(before, l), *lb, *la);
      if (!lengths) return std::unexpected(lengths.error());
      last->lengths = *lengths;
    }
    if (!*last->lengths) continue;
    const std::uint32_t a = (**last->lengths).after;
    auto fits = split_fits(left_before, *lb, *la, new_after, *na, **last->lengths);
    if (!fits) return std::unexpected(fits.error());
    if (!*fits) continue;

    auto right_id = identity_unless_held(context, na->id);
    if (!right_id) return std::unexpected(right_id.error());
    std::vector<ExGuid> lists;
    lists.reserve(left_before.lists.size());
    const bool paired = new_after.lists.size() == left_before.lists.size();
    for (std::size_t k = 0; k < left_before.lists.size(); ++k) {
      auto list = paired ? identity_unless_held(context, new_after.lists[k]) : lowering_identity();
      if (!list) return std::unexpected(list.error());
      lists.push_back(*list);
    }
    if (auto pushed = push_page_op(context, page_op::Split{lb->id, a, n, *right_id, std::move(lists)}); !pushed)
      return pushed;
    context.created.insert(n);
    context.created.insert(*right_id);
    split.insert(l);

    // The new paragraph stands right after its source and takes over the source's children.
    const ExGuid holder = holders.of(l);
    auto& siblings = children[holder];
    auto at = std::ranges::find(siblings, l);
    if (at == siblings.end()) end_on_broken("split detection", "a split paragraph is missing from its container");
    siblings.insert(at + 1, n);
    std::vector<ExGuid> taken = std::exchange(children[l], {});
    for (const ExGuid& child : taken) holders.set(child, n);
    children.insert_or_assign(n, std::move(taken));
    holders.set(n, holder);
  }
  return {};
}

Result<void> detect_joins(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                          ChildrenMap& children, std::set<ExGuid>& joined) {
  return for_each_compared_holder(context, before, [&](const ExGuid& k, const std::vector<ExGuid>& v) -> Result<void> {
    if (v.size() < 2 || !after.children.contains(k)) return {};
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
      const ExGuid& a = v[i];
      const ExGuid& b = v[i + 1];
      // Cheapest first: on most pages nothing vanished.
      if (after.paragraphs.contains(b)) continue;
      const TextObject* ab = text_content(before, a);
      const TextObject* aa = text_content(after, a);
      const TextObject* bb = text_content(before, b);
      if (!ab || !aa || !bb) continue;
      if (!before.children.at(a).empty() || !before.children.at(b).empty()) continue;
      if (bb->text.text.empty()) continue;
      if (!plain_text(*ab) || !plain_text(*bb)) continue;
      if (in_title(before, a)) continue;
      Paragraph together = ab->text;
      if (!append_text(together, bb->text)) continue;
      if (!same_text(together, aa->text)) continue;
      // An empty left paragraph takes the right one's text object along with its text.
      if (aa->id != (ab->text.text.empty() ? bb->id : ab->id)) continue;
      if (auto pushed = push_page_op(context, page_op::Join{ab->id, bb->id}); !pushed) return pushed;
      joined.insert(b);
      if (auto list = children.find(k); list != children.end()) std::erase(list->second, b);
      children.erase(b);
    }
    return {};
  });
}

}  // namespace onestore
