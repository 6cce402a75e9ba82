#include "canvas/outline/relayout.hpp"

#include <algorithm>
#include <cmath>

#include "canvas/document/queries.hpp"
#include "canvas/outline/queries.hpp"
#include "canvas/outline/walker.hpp"

namespace canvas {
namespace relayout_detail {

constexpr std::uint32_t kNoLevel = 4294967295u;

// The identities among paragraphs [first, last) of the list that hide their descendants, by their records.
std::set<ExGuid> hiding_ids(std::span<const onestore::PageParagraph> paragraphs,
                            std::span<const ElementRecord> records, std::uint64_t first, std::uint64_t last) {
  std::set<ExGuid> out;
  const ParagraphRun run = {paragraphs.subspan(first, last - first), {}, {}};
  for (const auto& [id, hides] : element_hidden_flags(run, records.subspan(first))) {
    if (hides) out.insert(id);
  }
  return out;
}

// The height a following record advances the walk by.
float advance_of(const OutlineLayout& layout, std::uint64_t r, const onestore::PageParagraph& paragraph) {
  const ElementRecord& record = layout.elements[r];
  if (std::holds_alternative<onestore::Attachment>(paragraph.content) &&
      record.objects_before < layout.objects.size()) {
    const ObjectLayout& object = layout.objects[record.objects_before];
    const auto& label = std::get<object_kind::Attachment>(object.kind).label;
    return 6 + record.height + 10.5f + last_line_bottom(label.text_layout) + 9;
  }
  return record.height;
}

}  // namespace relayout_detail

float edit_relayout_width(const onestore::Layout& layout) {
  if (layout.reserved_width) return *layout.reserved_width;
  if (layout.max_width) return *layout.max_width;
  return 468.0f;
}

std::expected<OutlineLayout, LayoutError> lay_out_new_outline(std::span<const onestore::PageParagraph> paragraphs,
                                                              const LayoutContext& context, float width) {
  static const Definitions kNone;
  static constexpr float kIndents[] = {18, 0, 27, 27};
  const auto* only = paragraphs.size() == 1 ? text_object(paragraphs[0]) : nullptr;
  const bool fixed = !(only && only->text.text.empty());
  const WalkInputs inputs{context, kNone, {}};
  return walk_outline(plain_runs(paragraphs), kIndents, fixed, 0, inputs, width);
}

float outline_width_for(const OutlineLayout& layout, float asked) {
  for (const TableLayout& table : layout.tables) {
    if (!table.cells.empty()) asked = std::max(asked, table.cells.back().right + 1.77f);
  }
  return asked;
}

std::expected<OutlineLayout, LayoutError> measure_spliced_outline(std::span<const onestore::PageParagraph> paragraphs,
                                                                  const DocumentSplice& splice,
                                                                  std::span<const float> indents,
                                                                  const LayoutContext& context,
                                                                  const Definitions& definitions) {
  const WalkInputs inputs{context, definitions, {ParagraphStrategy::LayOut, nullptr, &splice}};
  return walk_outline(spliced_paragraphs(paragraphs, container::Top{}, &splice), indents, false, 1, inputs, 65535);
}

std::expected<OutlineLayout, LayoutError> relayout_outline(OutlineLayout previous, const Relayout& change,
                                                           const LayoutContext& context,
                                                           const Definitions& definitions,
                                                           ParagraphStrategy strategy) {
  auto piece = relayout_piece(previous, change, context, definitions, strategy);
  if (!piece) return std::unexpected(piece.error());
  apply_relayout(previous, std::move(*piece));
  return previous;
}

void apply_relayout(OutlineLayout& layout, RelayoutPiece piece) {
  splice_outline_layout(layout, std::move(piece.partial));
  layout.content_width = piece.content_width;
  layout.text_right = piece.text_right;
  for (const TableLayout& table : layout.tables) {
    if (!table.cells.empty()) layout.width = std::max(layout.width, table.cells.back().right + 1.77f);
  }
}

bool piece_lays_out(const OutlineLayout& previous, const RelayoutPiece& piece, const ExGuid& paragraph,
                    std::uint64_t hint) {
  const auto& fresh = piece.partial.layout.paragraphs;
  if (std::any_of(fresh.begin(), fresh.end(), [&](const ParagraphLayout& laid) { return laid.id == paragraph; })) {
    return true;
  }
  const auto& records = previous.elements;
  const auto& kept = previous.paragraphs;
  const std::uint64_t p0 = piece.partial.start < records.size() ? records[piece.partial.start].paragraphs_before : kept.size();
  const std::uint64_t p1 = piece.partial.end < records.size() ? records[piece.partial.end].paragraphs_before : kept.size();
  auto outside = [&](std::uint64_t p) { return (p < p0 || p >= p1) && kept[p].id == paragraph; };
  if (hint < kept.size() && outside(hint)) return true;
  for (std::uint64_t p = 0; p < kept.size(); ++p) {
    if (outside(p)) return true;
  }
  return false;
}

std::expected<RelayoutPiece, LayoutError> relayout_piece(const OutlineLayout& previous, const Relayout& change,
                                                         const LayoutContext& context, const Definitions& definitions,
                                                         ParagraphStrategy strategy) {
  using namespace relayout_detail;
  const auto old = change.paragraphs;
  const std::uint64_t n_old = old.size();
  // The list after the splice.
  std::vector<const onestore::PageParagraph*> now;
  const DocumentSplice* top_splice =
      change.splice && std::holds_alternative<container::Top>(change.splice->container) ? change.splice : nullptr;
  const DocumentSplice* cell_splice = change.splice && !top_splice ? change.splice : nullptr;
  std::int64_t delta = 0;
  {
    const SplicedRuns runs = spliced_paragraphs(old, container::Top{}, top_splice);
    for (const auto& run : runs) {
      for (const onestore::PageParagraph& p : run) now.push_back(&p);
    }
    delta = static_cast<std::int64_t>(now.size()) - static_cast<std::int64_t>(n_old);
  }
  if (previous.elements.size() != n_old) {
    return std::unexpected(LayoutError::UnsupportedContent);
  }
  std::uint64_t first = std::min(change.first, n_old);
  std::uint64_t last = std::clamp(change.last, first, n_old);

  // Touched tables outside the changed range: everything is laid out again.
  {
    std::uint64_t found = 0;
    ElementWalk walk = paragraph_elements(old.subspan(first, last - first));
    for (const ExGuid& table : table_ids(walk)) found += change.touched_tables.count(table);
    if (found != change.touched_tables.size()) {
      first = 0;
      last = n_old;
    }
  }

  for (;;) {
    // Previous layouts of the range's text paragraphs, by identity.
    PreviousLayouts reusable;
    {
      std::map<ExGuid, const onestore::PageParagraph*> elements;
      ElementWalk walk = paragraph_elements(old.subspan(first, last - first));
      while (auto element = next_element(walk)) {
        if (std::holds_alternative<onestore::TextObject>(element->paragraph->content)) {
          elements.emplace(element->paragraph->id, element->paragraph);
        }
      }
      const std::uint64_t p0 = first < n_old ? previous.elements[first].paragraphs_before : previous.paragraphs.size();
      const std::uint64_t p1 = last < n_old ? previous.elements[last].paragraphs_before : previous.paragraphs.size();
      for (std::uint64_t p = p0; p < p1; ++p) {
        const ParagraphLayout& layout = previous.paragraphs[p];
        if (const auto e = elements.find(layout.id); e != elements.end()) {
          reusable.emplace(layout.id, std::pair{e->second, &layout});
        }
      }
    }

    const WalkInputs inputs{context, definitions, {strategy, &reusable, cell_splice}};
    OutlineWalker walker(change.indents, 0, inputs, change.width);
    if (!std::isfinite(change.width) || !(change.width > 0)) return std::unexpected(LayoutError::InvalidWidth);
    if (first > 0) {
      const ElementRecord& before = previous.elements[first - 1];
      walker.y = before.y_after;
      walker.shown_any = before.shown_precedes != 0;
      walker.previous_space_after = before.carried_space_after;
    }
    walker.hidden = hiding_ids(old, previous.elements, 0, first);
    {
      std::uint32_t below = kNoLevel;
      // Nothing lies below level 1, so the scan ends there.
      for (std::uint64_t i = first; i-- > 0 && below > 1;) {
        if (old[i].level < below) {
          below = old[i].level;
          walker.levels.emplace_back(old[i].level, previous.elements[i].list_state);
        }
      }
      std::reverse(walker.levels.begin(), walker.levels.end());
    }
    const std::uint64_t new_first = first;
    const std::uint64_t new_last = static_cast<std::uint64_t>(static_cast<std::int64_t>(last) + delta);
    for (std::uint64_t j = new_first; j < new_last; ++j) {
      auto stepped = walker.step(*now[j]);
      if (!stepped) return std::unexpected(stepped.error());
    }

    // Hiding check: the same paragraphs of the range hide their descendants as before.
    const bool whole = first == 0 && last == n_old;
    if (!whole) {
      const std::set<ExGuid> before = hiding_ids(old, previous.elements, first, last);
      std::set<ExGuid> after;
      for (std::uint64_t j = new_first; j < new_last; ++j) {
        if (walker.hidden.contains(now[j]->id)) after.insert(now[j]->id);
      }
      if (before != after) {
        first = 0;
        last = n_old;
        continue;
      }
    }

    // Numbering check over the following paragraphs.
    std::optional<std::uint64_t> last_mismatch;
    {
      auto levels = walker.levels;
      for (std::uint64_t r = last; r < n_old; ++r) {
        const onestore::PageParagraph& paragraph = old[r];
        const ElementRecord& record = previous.elements[r];
        while (!levels.empty() && levels.back().first > paragraph.level) levels.pop_back();
        std::optional<ListCounter> found;
        if (!levels.empty() && levels.back().first == paragraph.level) {
          found = std::move(levels.back().second);
          levels.pop_back();
        }
        std::optional<ListCounter> left;
        const auto* text = std::get_if<onestore::TextObject>(&paragraph.content);
        if (record.shown && text && record.paragraphs_before < previous.paragraphs.size()) {
          const ListCounter& kept = previous.paragraphs[record.paragraphs_before].list_state;
          if (kept.origin == CounterOrigin::Restart) {
            left = kept;
          } else if (kept.origin == CounterOrigin::Counted) {
            left = ListCounter{kept.format,
                               next_list_number(found ? &*found : nullptr, kept.format ? *kept.format : ""),
                               CounterOrigin::Counted};
          }
        }
        std::optional<ListCounter> carried = carry_list_state(left, found, text && !text->text.text.empty());
        const bool matches = carried == record.list_state;
        if (!matches) last_mismatch = r;
        levels.emplace_back(paragraph.level, std::move(carried));
        if (matches && paragraph.level <= 1) break;
      }
    }
    if (last_mismatch) {
      last = *last_mismatch + 1;
      continue;
    }

    // The following paragraphs move until the walk's state equals the previous pass's.
    PartialLayout partial;
    partial.start = first;
    partial.end = last;
    double y = walker.y;
    bool shown_any = walker.shown_any;
    float space_after = walker.previous_space_after;
    bool converged = false;
    for (std::uint64_t r = last; r < n_old; ++r) {
      const double was_y = r > 0 ? previous.elements[r - 1].y_after : 0.0;
      const bool was_shown = r > 0 && previous.elements[r - 1].shown_precedes != 0;
      const float was_space = r > 0 ? previous.elements[r - 1].carried_space_after : 0.0f;
      if (y == was_y && shown_any == was_shown && space_after == was_space) {
        partial.positions.push_back({0, 0, 2, 0});
        converged = true;
        break;
      }
      const ElementRecord& record = previous.elements[r];
      float top = 0;
      if (record.shown) {
        if (shown_any) y += std::max(space_after, record.space_before);
        top = static_cast<float>(y);
        y += advance_of(previous, r, old[r]);
        space_after = record.space_after;
        shown_any = true;
        if (!std::isfinite(static_cast<float>(y))) return std::unexpected(LayoutError::InvalidSpacing);
      }
      partial.positions.push_back({top, y, shown_any ? 1u : 0u, space_after});
    }
    if (!converged && last == n_old && y == (n_old > 0 ? previous.elements[n_old - 1].y_after : 0.0)) converged = true;

    const float content_width = std::max(
        36.0f, outline_extent_after_splice(previous, first, last, walker.layout.elements, ExtentMeasure::ContentWidth));
    const float text_right =
        outline_extent_after_splice(previous, first, last, walker.layout.elements, ExtentMeasure::TextRight);
    partial.height = converged ? previous.height : static_cast<float>(y);
    partial.width = change.fixed_width ? change.width : content_width;
    partial.layout = std::move(walker.layout);
    return RelayoutPiece{std::move(partial), content_width, text_right};
  }
}

}  // namespace canvas
