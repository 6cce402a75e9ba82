// Joining two paragraphs and changing the indentation of selected ones; both keep subtrees whole: the
// children of a paragraph that goes away move under the one that takes its place, and a paragraph that
// moves a level takes its descendants along.
#include <algorithm>
#include <utility>

#include "canvas/document/edits.hpp"
#include "canvas/document/spans.hpp"

namespace canvas {

namespace structure_detail {

bool is_set(const std::optional<bool>& flag) { return flag.value_or(false); }

// What the style sets, undone: its flags false, its colours automatic, the alignment left.
Format neutral_style_format(const Format& style) {
  Format f;
  for (auto flag : {&Format::bold, &Format::italic, &Format::underline, &Format::strike, &Format::superscript,
                    &Format::subscript, &Format::hidden, &Format::hyperlink, &Format::math}) {
    if (is_set(style.*flag)) f.*flag = false;
  }
  constexpr std::uint32_t kAutomatic = 0xFF000000;
  if (style.color) f.color = kAutomatic;
  if (style.highlight) f.highlight = kAutomatic;
  f.alignment = 0;
  return f;
}

}  // namespace structure_detail

FormattedText joined_runs(const FormattedText& rest, const Format& style) {
  return text_from_paragraph_runs(rest, structure_detail::neutral_style_format(style));
}

std::uint64_t subtree_end(std::span<const PageParagraph> paragraphs, std::uint64_t position) {
  return onestore::subtree_range(paragraphs, position).end;
}

std::optional<std::uint64_t> previous_sibling(std::span<const PageParagraph> paragraphs, std::uint64_t position,
                                              const std::set<ExGuid>& excluded) {
  const PageParagraph& self = paragraphs[position];
  std::optional<std::uint64_t> candidate;
  for (std::uint64_t q = position; q-- > 0;) {
    const PageParagraph& p = paragraphs[q];
    if (p.level > self.level) continue;
    if (p.level < self.level) return std::nullopt;
    if (excluded.contains(p.id)) continue;
    candidate = q;
    break;
  }
  if (!candidate || paragraphs[*candidate].parent != self.parent) return std::nullopt;
  std::set<ExGuid> descendants{paragraphs[*candidate].id};
  for (std::uint64_t q = *candidate + 1; q < position; ++q) {
    const PageParagraph& p = paragraphs[q];
    if (p.parent && descendants.contains(*p.parent)) {
      descendants.insert(p.id);
    } else if (!excluded.contains(p.id)) {
      return std::nullopt;
    }
  }
  return candidate;
}

EditResult<MaybeSplice> join_paragraphs(const OutlineDocument& document, std::uint64_t first, std::uint64_t second,
                                        const Format& style) {
  auto a = find_element(document, first);
  auto b = find_element(document, second);
  if (!a || !b) return std::unexpected(EditError::InvalidRange);
  auto container = container_paragraphs(document, a->container);
  if (!container) return std::unexpected(container.error());
  const std::span<const PageParagraph> list = container->paragraphs;
  const PageParagraph& one = *a->paragraph;
  const PageParagraph& two = *b->paragraph;
  const bool adjacent = b->position == a->position + 1 ||
                        (one.collapsed && b->position == subtree_end(list, a->position));
  if (b->container != a->container || b->position <= a->position || !adjacent) return MaybeSplice{};

  const FormattedText& one_text = leaf_text(one);
  const FormattedText& two_text = leaf_text(two);
  auto length = onestore::utf16_units(one_text.text);
  if (!length) return std::unexpected(length.error());
  auto cuts = range_cuts_object(one_text, *length, two_text, 0);
  if (!cuts) return std::unexpected(cuts.error());
  if (*cuts) return MaybeSplice{};

  std::vector<PageParagraph> result{one};
  PageParagraph& joined = result.front();
  FormattedText& text = text_object(joined)->text;
  if (one_text.text.empty()) {
    text = two_text;
    joined.style = two.style;
    joined.media = two.media;
  } else {
    if (auto appended = onestore::append_text(text, joined_runs(two_text, style)); !appended) {
      return std::unexpected(appended.error());
    }
  }
  const std::map<ExGuid, const PageParagraph*> adopters{{two.id, &joined}};
  auto followers = reparent_followers(list, b->position + 1, adopters, {});
  if (!followers) return std::unexpected(followers.error());
  const std::uint64_t f = followers->size();
  result.insert(result.end(), list.begin() + static_cast<std::ptrdiff_t>(a->position + 1),
                list.begin() + static_cast<std::ptrdiff_t>(b->position));
  result.insert(result.end(), std::make_move_iterator(followers->begin()), std::make_move_iterator(followers->end()));
  return MaybeSplice{DocumentSplice{std::move(result), a->container, a->position, b->position + 1 + f, {}}};
}

MaybeSplice change_indentation(std::span<const PageParagraph> paragraphs, const Container& container,
                               std::uint64_t start, std::uint64_t end, bool deeper) {
  if (start >= end || end > paragraphs.size()) return std::nullopt;
  std::set<ExGuid> selected;
  for (std::uint64_t p = start; p < end; ++p) selected.insert(paragraphs[p].id);
  std::uint64_t span_end = end;
  struct Move {
    std::optional<ExGuid> parent;
    std::int64_t shift = 0;
  };
  std::map<ExGuid, Move> moves;
  for (std::uint64_t p = start; p < end; ++p) {
    const PageParagraph& root = paragraphs[p];
    if (root.parent && selected.contains(*root.parent)) continue;
    span_end = std::max(span_end, subtree_end(paragraphs, p));
    if (deeper) {
      if (root.level == std::numeric_limits<std::uint32_t>::max()) continue;
      std::optional<ExGuid> parent = root.parent;
      if (auto sibling = previous_sibling(paragraphs, p, selected)) parent = paragraphs[*sibling].id;
      moves.emplace(root.id, Move{parent, 1});
      continue;
    }
    if (root.level <= 1) continue;
    std::optional<ExGuid> parent = root.parent;
    if (root.parent) {
      for (std::uint64_t q = p; q-- > 0;) {
        if (paragraphs[q].id != *root.parent) continue;
        if (paragraphs[q].level + 1 == root.level) {
          parent = paragraphs[q].parent;
          span_end = std::max(span_end, subtree_end(paragraphs, q));
        }
        break;
      }
    }
    moves.emplace(root.id, Move{parent, -1});
  }
  if (moves.empty()) return std::nullopt;

  std::vector<PageParagraph> copies(paragraphs.begin() + static_cast<std::ptrdiff_t>(start),
                                    paragraphs.begin() + static_cast<std::ptrdiff_t>(span_end));
  std::map<ExGuid, std::int64_t> shifts;
  for (PageParagraph& p : copies) {
    if (auto move = moves.find(p.id); move != moves.end()) {
      p.parent = move->second.parent;
      p.level = static_cast<std::uint32_t>(std::int64_t{p.level} + move->second.shift);
      shifts.emplace(p.id, move->second.shift);
    } else if (p.parent) {
      if (auto shift = shifts.find(*p.parent); shift != shifts.end()) {
        p.level = static_cast<std::uint32_t>(std::int64_t{p.level} + shift->second);
        shifts.emplace(p.id, shift->second);
      }
    }
  }
  return DocumentSplice{std::move(copies), container, start, span_end, {}};
}

}  // namespace canvas
