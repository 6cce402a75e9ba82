// Replacing a text range. The plain path works inside one list: the start leaf keeps the text before the
// range and takes the first text, each further text becomes a paragraph (the last one the end leaf's copy
// when the range spans paragraphs), the text after the range joins the last, and the paragraphs that
// followed a removed or moved paragraph as its children move under the last one. The structured path
// cuts the range out of the top-level paragraphs it touches (recursively inside tables), builds a
// temporary document of the result and runs the plain path there at the range's start, so insertion
// across structure needs no second algorithm; the start and end leaves stay separate paragraphs.
#include <algorithm>
#include <utility>

#include "canvas/document/edits.hpp"
#include "canvas/document/splice.hpp"
#include "canvas/document/walk.hpp"

namespace canvas {

namespace replace_detail {

constexpr std::string_view kObjectMark = "\xEF\xBF\xBC";        // U+FFFC
constexpr std::string_view kFieldStart = "\xEF\xB7\x9F";        // U+FDDF
constexpr std::string_view kEquationOpen = "\xEF\xB7\x90";      // U+FDD0
constexpr std::string_view kEquationClose = "\xEF\xB7\xAF";     // U+FDEF

bool is_set(const std::optional<bool>& flag) { return flag.value_or(false); }

// The run holding the byte at `position` (which must be below the text's length).
const onestore::Span& run_holding(const FormattedText& text, std::uint64_t position) {
  auto found = std::upper_bound(text.spans.begin(), text.spans.end(), position,
                                [](std::uint64_t p, const onestore::Span& span) { return p < span.end; });
  if (found == text.spans.end()) onestore::end_on_broken("formatted text invariant", "a span reaches every byte");
  return *found;
}

std::size_t occurrences(std::string_view text, std::string_view mark) {
  std::size_t count = 0;
  for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + mark.size())) ++count;
  return count;
}

// Both characters around the byte position lie in hidden runs.
bool inside_hidden(const FormattedText& text, std::uint64_t position) {
  if (position == 0 || position >= text.text.size()) return false;
  return is_set(run_holding(text, position - 1).format.hidden) && is_set(run_holding(text, position).format.hidden);
}

EditResult<FormattedText> cut_text(const FormattedText& text, std::uint32_t from, std::optional<std::uint32_t> to) {
  std::uint32_t end = 0;
  if (to) {
    end = *to;
  } else {
    auto length = onestore::utf16_units(text.text);
    if (!length) return std::unexpected(length.error());
    end = *length;
  }
  auto cut = onestore::text_range_bytes(text, from, end);
  if (!cut) return std::unexpected(cut.error());
  return std::move(*cut);
}

FormattedText& text_of(PageParagraph& paragraph) { return text_object(paragraph)->text; }

EditResult<DocumentSplice> replace_plain(const OutlineDocument& document, const TextRange& range,
                                         std::vector<FormattedText> texts, const Format& start_style) {
  auto start = find_element(document, range.start.element);
  auto end = find_element(document, range.end.element);
  if (!start || !end) return std::unexpected(EditError::InvalidRange);
  auto container = container_paragraphs(document, start->container);
  if (!container) return std::unexpected(container.error());
  const std::span<const PageParagraph> list = container->paragraphs;
  const std::uint64_t i = start->position;
  const std::uint64_t j = end->position;
  const PageParagraph& s = list[i];
  const PageParagraph& e = list[j];
  const FormattedText& s_text = leaf_text(s);
  const FormattedText& e_text = leaf_text(e);

  if (i != j || texts.size() >= 2) {
    auto cuts = range_cuts_object(s_text, range.start.offset, e_text, range.end.offset);
    if (!cuts) return std::unexpected(cuts.error());
    if (*cuts) return std::unexpected(EditError::UnsupportedContent);
    if (texts.size() >= 2) {
      auto at_start = splits_hyperlink(s_text, range.start.offset);
      if (!at_start) return std::unexpected(at_start.error());
      auto at_end = splits_hyperlink(e_text, range.end.offset);
      if (!at_end) return std::unexpected(at_end.error());
      if (*at_start || *at_end) return std::unexpected(EditError::UnsupportedContent);
    }
  }
  auto head = cut_text(s_text, 0, range.start.offset);
  if (!head) return std::unexpected(head.error());
  auto tail = cut_text(e_text, range.end.offset, std::nullopt);
  if (!tail) return std::unexpected(tail.error());
  if (texts.empty()) return std::unexpected(EditError::InvalidRange);

  std::vector<PageParagraph> result;
  result.reserve(texts.size());
  result.push_back(s);
  text_of(result.back()) = std::move(*head);
  if (auto appended = onestore::append_text(text_of(result.back()), std::move(texts[0])); !appended) {
    return std::unexpected(appended.error());
  }
  const std::size_t k = texts.size() - 1;
  const bool last_is_end = i != j && k >= 1;
  for (std::size_t m = 1; m <= k; ++m) {
    if (m == k && last_is_end) {
      result.push_back(e);
      text_of(result.back()) = std::move(texts[m]);
    } else {
      auto fresh = with_new_identity(std::move(texts[m]), s.format);
      if (!fresh) return std::unexpected(fresh.error());
      fresh->style = s.style;
      fresh->lists = s.lists;
      result.push_back(std::move(*fresh));
    }
    result.back().level = s.level;
    result.back().parent = s.parent;
  }
  if (result.size() > 1) {
    result.back().collapsed = result.front().collapsed;
    result.front().collapsed = false;
  }
  if (!tail->text.empty()) {
    FormattedText& joined = text_of(result.back());
    const bool had_text = !joined.text.empty();
    // The end paragraph's rest continues the start paragraph, under the start paragraph's style.
    if (had_text && i != j && !last_is_end) *tail = joined_runs(*tail, start_style);
    if (auto appended = onestore::append_text(joined, std::move(*tail)); !appended) {
      return std::unexpected(appended.error());
    }
    // The store joins a paragraph's rest on with the paragraph attributes of the first run; so does this.
    if (had_text && i != j) joined = onestore::copy_paragraph_attributes(joined, joined.spans.front().format);
  }

  const PageParagraph* adopter = &result.back();
  std::map<ExGuid, const PageParagraph*> adopters;
  const std::uint64_t removed_end = last_is_end ? j : j + 1;
  for (std::uint64_t p = i + 1; p < removed_end; ++p) adopters.emplace(list[p].id, adopter);
  if (result.size() > 1 && !last_is_end) adopters.emplace(s.id, adopter);
  std::map<ExGuid, std::int64_t> shifts;
  if (last_is_end) shifts.emplace(e.id, std::int64_t{s.level} - std::int64_t{e.level});
  auto followers = reparent_followers(list, j + 1, adopters, std::move(shifts));
  if (!followers) return std::unexpected(followers.error());
  const std::uint64_t f = followers->size();
  result.insert(result.end(), std::make_move_iterator(followers->begin()), std::make_move_iterator(followers->end()));
  return DocumentSplice{std::move(result), start->container, i, j + 1 + f, {}};
}

struct Cut {
  std::vector<PageParagraph> remaining;
  bool none_remains = false;
};

struct CutRange {
  TextPosition start;
  TextPosition end;
};

EditResult<Cut> cut_range(std::span<const PageParagraph> run, std::uint64_t& counter, const CutRange& range);

// The cell's first text leaf in walk order, cut to the empty text at its start.
EditResult<PageParagraph> empty_cell_fallback(const onestore::TableCell& cell) {
  ElementWalk walk = paragraph_elements(cell.paragraphs);
  while (auto element = walk.next()) {
    if (!text_object(*element->paragraph)) continue;
    PageParagraph copy = *element->paragraph;
    auto empty = onestore::text_range_bytes(text_of(copy), 0, 0);
    if (!empty) return std::unexpected(empty.error());
    text_of(copy) = std::move(*empty);
    return copy;
  }
  return std::unexpected(EditError::InvalidStructure);
}

// The table with each cell cut; none when the range covers every row of it and runs past it.
EditResult<std::optional<onestore::Table>> cut_table(const onestore::Table& table, std::uint64_t& counter,
                                                     const CutRange& range) {
  onestore::Table out = table;
  std::vector<bool> row_empty(out.rows.size(), true);
  for (std::size_t r = 0; r < out.rows.size(); ++r) {
    for (onestore::TableCell& cell : out.rows[r].cells) {
      auto cut = cut_range(cell.paragraphs, counter, range);
      if (!cut) return std::unexpected(cut.error());
      if (cut->none_remains) {
        auto fallback = empty_cell_fallback(cell);
        if (!fallback) return std::unexpected(fallback.error());
        cell.paragraphs = {std::move(*fallback)};
      } else {
        cell.paragraphs = std::move(cut->remaining);
        row_empty[r] = false;
      }
    }
  }
  if (range.end.element < counter) return std::optional<onestore::Table>(std::move(out));
  std::vector<onestore::TableRow> rows;
  for (std::size_t r = 0; r < out.rows.size(); ++r) {
    if (!row_empty[r]) rows.push_back(std::move(out.rows[r]));
  }
  if (rows.empty()) return std::optional<onestore::Table>();
  out.rows = std::move(rows);
  return std::optional<onestore::Table>(std::move(out));
}

EditResult<Cut> cut_range(std::span<const PageParagraph> run, std::uint64_t& counter, const CutRange& range) {
  const std::uint64_t a = range.start.element;
  const std::uint64_t b = range.end.element;
  Cut out;
  std::map<ExGuid, std::optional<ExGuid>> removed;  // identity -> its parent
  for (const PageParagraph& paragraph : run) {
    if (const onestore::TextObject* text = text_object(paragraph)) {
      const std::uint64_t x = counter++;
      if (x == a || x == b) {
        auto kept = x == a ? cut_text(text->text, 0, range.start.offset) : cut_text(text->text, range.end.offset, std::nullopt);
        if (!kept) return std::unexpected(kept.error());
        out.remaining.push_back(paragraph);
        text_of(out.remaining.back()) = std::move(*kept);
      } else if (a < x && x < b) {
        removed.emplace(paragraph.id, paragraph.parent);
      } else {
        out.remaining.push_back(paragraph);
      }
    } else if (const onestore::Table* table = table_of(paragraph)) {
      auto cut = cut_table(*table, counter, range);
      if (!cut) return std::unexpected(cut.error());
      if (!*cut) {
        removed.emplace(paragraph.id, paragraph.parent);
      } else {
        out.remaining.push_back(paragraph);
        out.remaining.back().content = std::move(**cut);
      }
    } else if (a < counter && counter <= b) {
      removed.emplace(paragraph.id, paragraph.parent);
    } else {
      out.remaining.push_back(paragraph);
    }
  }
  for (PageParagraph& paragraph : out.remaining) {
    while (paragraph.parent) {
      auto gone = removed.find(*paragraph.parent);
      if (gone == removed.end()) break;
      paragraph.parent = gone->second;
    }
  }
  out.none_remains = out.remaining.empty();
  return out;
}

EditResult<void> check_not_inside_hidden(const OutlineDocument& document, const TextPosition& position) {
  const FormattedText* text = paragraph_text(document, position.element);
  if (!text) return std::unexpected(EditError::InvalidRange);
  auto at = onestore::byte_offset(text->text, position.offset);
  if (!at) return std::unexpected(at.error());
  if (inside_hidden(*text, *at)) return std::unexpected(EditError::InvalidRange);
  return {};
}

// The top-level position holding an element: the greatest whose leaf start is at most it.
std::uint64_t top_level_holding(const OutlineDocument& document, std::uint64_t element) {
  auto after = std::upper_bound(document.leaf_starts.begin(), document.leaf_starts.end(), element);
  return static_cast<std::uint64_t>(after - document.leaf_starts.begin()) - 1;
}

EditResult<DocumentSplice> replace_structured(const OutlineDocument& document, const TextRange& range,
                                              std::vector<FormattedText> texts, const Format& start_style) {
  for (const TextPosition& end : {range.start, range.end}) {
    if (auto checked = check_not_inside_hidden(document, end); !checked) return std::unexpected(checked.error());
  }
  const std::uint64_t s = top_level_holding(document, range.start.element);
  const std::uint64_t e = top_level_holding(document, range.end.element) + 1;
  const auto& all = document.paragraphs;
  std::uint64_t counter = document.leaf_starts[s];
  auto cut = cut_range(std::span<const PageParagraph>(all).subspan(s, e - s), counter, CutRange{range.start, range.end});
  if (!cut) return std::unexpected(cut.error());

  std::vector<PageParagraph> joined(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(s));
  joined.insert(joined.end(), std::make_move_iterator(cut->remaining.begin()),
                std::make_move_iterator(cut->remaining.end()));
  joined.insert(joined.end(), all.begin() + static_cast<std::ptrdiff_t>(e), all.end());
  auto temporary = build_outline_document(std::move(joined));
  if (!temporary) return std::unexpected(temporary.error());
  auto inner = replace_in_document(*temporary, TextRange{range.start, range.start}, std::move(texts), start_style);
  if (!inner) return std::unexpected(inner.error());
  if (auto applied = apply_document_ops(*temporary, std::move(*inner)); !applied) {
    return std::unexpected(applied.error());
  }
  auto& result = temporary->paragraphs;
  const std::size_t keep_end = result.size() - (all.size() - e);
  std::vector<PageParagraph> paragraphs(std::make_move_iterator(result.begin() + static_cast<std::ptrdiff_t>(s)),
                                        std::make_move_iterator(result.begin() + static_cast<std::ptrdiff_t>(keep_end)));
  return DocumentSplice{std::move(paragraphs), container::Top{}, s, e, {}};
}

}  // namespace replace_detail

EditResult<DocumentSplice> replace_in_document(const OutlineDocument& document, const TextRange& range,
                                               std::vector<FormattedText> texts, const Format& start_style) {
  if (range.end < range.start) return std::unexpected(EditError::InvalidRange);
  auto crosses = range_crosses_structure(document, range);
  if (!crosses) return std::unexpected(crosses.error());
  if (*crosses) return replace_detail::replace_structured(document, range, std::move(texts), start_style);
  return replace_detail::replace_plain(document, range, std::move(texts), start_style);
}

EditResult<std::vector<PageParagraph>> reparent_followers(std::span<const PageParagraph> paragraphs, std::uint64_t from,
                                                          const std::map<ExGuid, const PageParagraph*>& adopters,
                                                          std::map<ExGuid, std::int64_t> shifts) {
  std::vector<PageParagraph> copies;
  std::size_t changed = 0;
  for (std::uint64_t p = from; p < paragraphs.size(); ++p) {
    const PageParagraph& follower = paragraphs[p];
    if (!follower.parent) break;
    PageParagraph copy = follower;
    std::int64_t level = 0;
    if (auto adopter = adopters.find(*follower.parent); adopter != adopters.end()) {
      copy.parent = adopter->second->id;
      level = std::int64_t{adopter->second->level} + 1;
    } else if (auto shift = shifts.find(*follower.parent); shift != shifts.end()) {
      level = std::int64_t{follower.level} + shift->second;
    } else {
      break;
    }
    if (level < 0 || level > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
      return std::unexpected(EditError::InvalidStructure);
    }
    copy.level = static_cast<std::uint32_t>(level);
    // Unchanged ones are recorded too (shift 0), so that a later child of a removed paragraph is reached.
    shifts[follower.id] = level - std::int64_t{follower.level};
    const bool moved = copy.parent != follower.parent || copy.level != follower.level;
    copies.push_back(std::move(copy));
    if (moved) changed = copies.size();
  }
  copies.resize(changed);
  return copies;
}

EditResult<bool> splits_hyperlink(const FormattedText& text, std::uint32_t offset) {
  using namespace replace_detail;
  auto at = onestore::byte_offset(text.text, offset);
  if (!at) return std::unexpected(EditError::InvalidRange);
  if (*at == 0 || *at >= text.text.size()) return false;
  if (!is_set(run_holding(text, *at - 1).format.hyperlink)) return false;
  if (!is_set(run_holding(text, *at).format.hyperlink)) return false;
  // Another link's field may begin right here.
  return !std::string_view(text.text).substr(*at).starts_with(kFieldStart);
}

EditResult<bool> range_cuts_object(const FormattedText& start_text, std::uint32_t start_offset,
                                   const FormattedText& end_text, std::uint32_t end_offset) {
  using namespace replace_detail;
  auto b0 = onestore::byte_offset(start_text.text, start_offset);
  auto b1 = onestore::byte_offset(end_text.text, end_offset);
  if (!b0 || !b1) return std::unexpected(EditError::InvalidRange);
  const std::string_view before = std::string_view(start_text.text).substr(0, *b0);
  const std::string_view after = std::string_view(end_text.text).substr(*b1);
  if (before.ends_with(kObjectMark)) return true;
  if (after.find(kObjectMark) != std::string_view::npos) return true;
  if (*b0 == 0 || after.empty()) return false;
  if (!is_set(run_holding(start_text, *b0 - 1).format.math) || !is_set(run_holding(end_text, *b1).format.math)) {
    return false;
  }
  const auto inside_equation = [](std::string_view text) {
    return occurrences(text, kEquationOpen) > occurrences(text, kEquationClose);
  };
  return inside_equation(before) || inside_equation(std::string_view(end_text.text).substr(0, *b1));
}

}  // namespace canvas
