#include "canvas/outline/queries.hpp"

#include <algorithm>
#include <iterator>

#include "canvas/outline/drawing.hpp"
#include "canvas/outline/numbering.hpp"
#include "canvas/outline/update.hpp"
#include "ui/text/lines.hpp"

namespace canvas {

std::vector<std::pair<ExGuid, bool>> element_hidden_flags(const ParagraphRun& run,
                                                          std::span<const ElementRecord> records) {
  std::vector<std::pair<ExGuid, bool>> out;
  std::size_t r = 0;
  for (const auto& list : run) {
    for (const PageParagraph& p : list) {
      if (r >= records.size()) return out;
      out.emplace_back(p.id, records[r].shown == 0 || p.collapsed);
      ++r;
    }
  }
  return out;
}

std::vector<LaidOutParagraph> laid_out_paragraphs_in_range(const OutlineDocument& document, const OutlineLayout& layout,
                                                           std::uint64_t low, std::uint64_t high) {
  std::vector<LaidOutParagraph> out;
  std::uint64_t next = 0, element = 0;
  ElementWalk walk = outline_elements(document);
  while (auto item = next_element(walk)) {
    if (!text_object(*item->paragraph)) continue;
    if (next < layout.paragraphs.size() && layout.paragraphs[next].id == item->paragraph->id) {
      if (element >= low && element <= high) out.push_back({next, element, &layout.paragraphs[next], item->paragraph});
      ++next;
    }
    ++element;
  }
  return out;
}

std::optional<std::pair<std::uint64_t, std::uint32_t>> previous_paragraph_end(const OutlineDocument& document,
                                                                              const OutlineLayout& layout,
                                                                              std::uint64_t a, std::uint64_t b) {
  if (layout.paragraphs.empty()) return std::nullopt;
  for (std::uint64_t e = b; e-- > a;) {
    const auto found = find_element(document, e);
    if (!found) continue;
    const ExGuid& id = found->paragraph->id;
    const bool laid_out =
        (e < layout.paragraphs.size() && layout.paragraphs[e].id == id) ||
        std::any_of(layout.paragraphs.begin(), layout.paragraphs.end(), [&](const ParagraphLayout& p) { return p.id == id; });
    if (!laid_out) continue;
    auto length = onestore::utf16_units(leaf_text(*found->paragraph).text);
    if (!length) return std::nullopt;
    return std::pair{e, *length};
  }
  return std::nullopt;
}

bool is_checkbox_icon(const TagIcon& tag) { return tag.own_shape == 0 && is_checkbox_shape(tag.shape); }

bool tag_square_holds(const TagIcon& tag, draw::Point corner, draw::Point point) {
  return point.x >= corner.x && point.x <= corner.x + tag.size && point.y >= corner.y && point.y <= corner.y + tag.size;
}

std::optional<CheckboxHit> checkbox_tag_at(std::span<const TagIcon> tags, const ExGuid& owner, draw::Point origin,
                                           const OutlineLayout& layout, draw::Point point) {
  // Tags are drawn the tag column's width left of their laid-out place, and hit where they are drawn.
  const float shift = tag_column_shift(layout);
  for (const TagIcon& tag : tags) {
    if (!is_checkbox_icon(tag)) continue;
    if (tag_square_holds(tag, {origin.x + shift + tag.x, origin.y + tag.y}, point)) {
      return CheckboxHit{tag.x, tag.y, owner, tag};
    }
  }
  return std::nullopt;
}

bool any_other_number_style(std::span<const PageParagraph* const> paragraphs, const Definitions& definitions,
                            std::uint32_t style) {
  for (const PageParagraph* p : paragraphs) {
    if (p->lists.empty()) return true;
    const auto found = definitions.find(p->lists.back());
    if (found == definitions.end()) return true;
    const auto* list = std::get_if<onestore::kind::List>(&found->second.kind);
    if (!list || !list->format) return true;
    const auto own = list_number_style(*list->format);
    if (!own || *own != style) return true;
  }
  return false;
}

bool any_other_paragraph_style(std::span<const PageParagraph* const> paragraphs, const Definitions& definitions,
                               std::string_view name) {
  for (const PageParagraph* p : paragraphs) {
    if (!p->style) return true;
    const auto found = definitions.find(*p->style);
    if (found == definitions.end()) return true;
    const auto* style = std::get_if<onestore::kind::Style>(&found->second.kind);
    if (!style || !style->name || *style->name != name) return true;
  }
  return false;
}

bool any_other_font(std::span<const onestore::Format* const> runs, std::string_view font) {
  for (const onestore::Format* run : runs) {
    if (std::string_view(run->font ? *run->font : std::string("Arial")) != font) return true;
  }
  return false;
}

std::vector<FormattedText> formatted_texts_from(std::span<const std::string> texts, const onestore::Format& format) {
  std::vector<FormattedText> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(onestore::rich_text_with_format(text, format));
  return out;
}

EditResult<std::vector<std::string>> plain_texts(std::span<const FormattedText> texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const FormattedText& text : texts) {
    auto shown = onestore::format_text_range(text);
    if (!shown) return std::unexpected(shown.error());
    out.push_back(std::move(shown->text.text));
  }
  return out;
}

void element_records_from_map(std::map<ExGuid, PageParagraph> elements, std::vector<ElementEntry>& out) {
  std::vector<ElementEntry> entries = paragraph_entries(std::move(elements));
  out.insert(out.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

bool paragraph_list_matches(const PageParagraph& paragraph, const Definitions& definitions, ListKind wanted) {
  if (paragraph.lists.empty()) return false;
  const auto found = definitions.find(paragraph.lists.back());
  if (found == definitions.end()) return false;
  const auto* list = std::get_if<onestore::kind::List>(&found->second.kind);
  if (!list) return false;
  const bool numbered = list->format && list->format->find("\xEF\xBF\xBD") != std::string::npos;
  return numbered == (wanted == ListKind::Numbered);
}

std::vector<std::uint8_t> repeated_words(std::string_view text, std::span<const WordRange> words,
                                         const SameWord& same_word) {
  std::vector<std::uint8_t> out;
  out.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const WordRange& w = words[i];
    if (w.start > w.end || w.end > text.size() || !character_boundary(text, w.start) ||
        !character_boundary(text, w.end)) {
      onestore::end_on_broken("spelling word ranges", "a range outside its text or inside a character");
    }
    if (i == 0) {
      out.push_back(0);
      continue;
    }
    const WordRange& before = words[i - 1];
    const bool gap_is_space =
        before.end <= w.start &&
        (before.end == w.start || ui::is_white_space(text.substr(before.end, w.start - before.end)));
    const bool same = gap_is_space && same_word(text.substr(before.start, before.end - before.start),
                                                text.substr(w.start, w.end - w.start));
    out.push_back(same ? 1 : 0);
  }
  return out;
}

HiddenParentsAfter::HiddenParentsAfter(const ParagraphRun& run, std::uint64_t skip, std::uint64_t count,
                                       const std::set<ExGuid>& hidden, std::span<const PageParagraph> elements,
                                       std::span<const ElementRecord> records)
    : run_(run), position_(skip), left_(count), hidden_(&hidden), elements_(elements), records_(records) {}

std::optional<ExGuid> HiddenParentsAfter::next() {
  while (left_ > 0) {
    std::uint64_t at = position_;
    const PageParagraph* paragraph = nullptr;
    for (const auto& list : run_) {
      if (at < list.size()) {
        paragraph = &list[at];
        break;
      }
      at -= list.size();
    }
    if (!paragraph) return std::nullopt;
    --left_;
    const std::uint64_t position = position_++;
    if (auto parent = hidden_parent(*paragraph, *hidden_, elements_, records_, position)) return parent;
  }
  return std::nullopt;
}

std::optional<ExGuid> first_identity_after(const ParagraphRun& run, std::uint64_t skip, std::uint64_t count,
                                           const std::set<ExGuid>& hidden, std::span<const PageParagraph> elements,
                                           std::span<const ElementRecord> records) {
  return HiddenParentsAfter(run, skip, count, hidden, elements, records).next();
}

std::vector<OwnedTagIcon> object_tag_icons(const OutlineLayout& layout) {
  std::vector<OwnedTagIcon> out;
  const auto collect = [&](const ExGuid& owner, const std::optional<ObjectTags>& tags) {
    if (!tags) return;
    for (const TagIcon& icon : tags->icons) out.push_back({owner, &icon});
  };
  for (const TableLayout& table : layout.tables) collect(table.id, table.tags);
  for (const ObjectLayout& object : layout.objects) collect(object.id, object.tags);
  return out;
}

}  // namespace canvas
