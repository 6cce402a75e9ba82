// List styles: recognising, building and stepping through the rows of the bullet and numbering tables.
#include "canvas/editor/format/lists.hpp"

#include <algorithm>
#include <string>

#include "canvas/editor/format/galleries.hpp"

namespace canvas {

namespace format_lists_detail {

using format_gallery::kBullets;
using format_gallery::kNumberings;

std::span<const std::uint64_t> cycle_of(ListChoiceKind kind) {
  if (kind == ListChoiceKind::Bullet) return kBulletCycle;
  return kNumberingCycle;
}

// The list kind of a row, its restart left open.
onestore::kind::List list_kind_of(const ListChoice& style) {
  onestore::kind::List list;
  if (style.kind == ListChoiceKind::Numbering) {
    if (style.index >= kNumberings.size()) onestore::end_on_broken("numbering row", "a numbering row lies in its table");
    list.format = format_gallery::numbering_text(kNumberings[style.index]);
    return list;
  }
  if (style.kind != ListChoiceKind::Bullet || style.index >= kBullets.size()) {
    onestore::end_on_broken("bullet row", "a bullet row lies in its table");
  }
  const format_gallery::BulletEntry& entry = kBullets[style.index];
  list.font = std::string(entry.font);
  list.format = std::string(entry.text);
  list.bullet = entry.code;
  return list;
}

}  // namespace format_lists_detail

namespace fld = format_lists_detail;

ListChoice list_style_of(const onestore::Kind& kind) {
  const auto* list = std::get_if<onestore::kind::List>(&kind);
  if (!list || !list->format) return ListChoice{};
  const std::string& text = *list->format;
  if (!list->bullet) {
    for (std::size_t row = 0; row < fld::kNumberings.size(); ++row) {
      if (format_gallery::numbering_text(fld::kNumberings[row]) == text) return numbering_style(row);
    }
    return ListChoice{};
  }
  if (!list->font) return ListChoice{};
  for (std::size_t row = 0; row < fld::kBullets.size(); ++row) {
    const format_gallery::BulletEntry& entry = fld::kBullets[row];
    if (entry.font == *list->font && entry.text == text && entry.code == *list->bullet) return bullet_style(row);
  }
  return ListChoice{};
}

onestore::Definition list_definition(const ListChoice& style, const onestore::Format& format) {
  onestore::Format marker;
  marker.font_size = format.font_size.value_or(11.0f);
  marker.color = kAutomaticColor;
  if (style.kind == ListChoiceKind::Numbering) {
    marker.font = format.font;
    marker.language = format.language;
    marker.bold = false;
    marker.italic = false;
  }
  return onestore::Definition{fld::list_kind_of(style), std::move(marker)};
}

std::optional<std::pair<ExGuid, onestore::Definition>> paragraph_list_definition(const ListChoice& style,
                                                                               const PageParagraph& paragraph) {
  if (style.kind == ListChoiceKind::None) return std::nullopt;
  const FormattedText& text = leaf_text(paragraph);
  if (text.spans.empty()) onestore::end_on_broken("formatted text invariant", "a text has at least one run");
  return std::pair{paragraph.id, list_definition(style, text.spans.front().format)};
}

std::vector<std::pair<ExGuid, onestore::Definition>> list_definitions_in_range(
    std::span<const PageParagraph* const> paragraphs, const ListChoice& style, bool skip,
    const std::function<bool(const PageParagraph&)>& has_style) {
  std::vector<std::pair<ExGuid, onestore::Definition>> out;
  if (skip) return out;
  for (const PageParagraph* paragraph : paragraphs) {
    if (has_style(*paragraph)) continue;
    if (auto made = paragraph_list_definition(style, *paragraph)) out.push_back(std::move(*made));
  }
  return out;
}

std::optional<onestore::Definition> cycle_list_style(const onestore::Definition& definition,
                                                     CycleDirection direction) {
  const auto* list = std::get_if<onestore::kind::List>(&definition.kind);
  if (!list) return std::nullopt;
  const ListChoice style = list_style_of(definition.kind);
  if (style.kind == ListChoiceKind::None) return std::nullopt;
  const std::span<const std::uint64_t> cycle = fld::cycle_of(style.kind);
  const auto at = std::ranges::find(cycle, style.index);
  if (at == cycle.end()) return std::nullopt;
  const auto place = static_cast<std::size_t>(at - cycle.begin());
  std::uint64_t row = 0;
  if (direction == CycleDirection::Forward) {
    row = cycle[(place + 1) % cycle.size()];
  } else {
    if (place == 0) return std::nullopt;
    row = cycle[place - 1];
  }
  onestore::kind::List stepped = fld::list_kind_of(ListChoice{style.kind, row});
  stepped.restart = list->restart;
  return onestore::Definition{std::move(stepped), definition.format};
}

}  // namespace canvas
