// The index of a page in both sections, the hunks of its texts and the rule of each page operation kind.
//
// Hunks are found unit by unit: a unit is one Unicode scalar with the format of the run that covers it.
// The common prefix and suffix are cut off first; the middles are then matched by a longest common
// subsequence over a table of (n+1) x (m+1) counts, unless n x m passes kHunkSearchCells, when both
// middles form one region. Each gap between matched units is one hunk.
#include "notebook/merge/page_ops.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "onestore/page/open.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"

namespace notebook {

using onestore::ExGuid;
namespace po = onestore::page_op;

namespace {

const ExGuid kTopLevel{};

// Paragraph formatting is kept in the text's runs, so a change of it shows in the paragraph's shell too.
shell::ParagraphFormat paragraph_format(const onestore::ParagraphContent& content) {
  const auto* text = std::get_if<onestore::TextObject>(&content);
  if (!text || text->text.spans.empty()) return {};
  const onestore::Format& format = text->text.spans.front().format;
  return shell::ParagraphFormat{format.alignment, format.rtl, format.space_before, format.space_after,
                                format.line_spacing};
}

class PageIndexer {
 public:
  explicit PageIndexer(PageIndex& index) : index_(index) {}

  void page_object(const onestore::PageObject& object) {
    std::visit(onestore::overloaded{
                   [&](const onestore::Outline& outline) { this->outline(outline, kTopLevel); },
                   [&](const onestore::Title& title) {
                     std::vector<ExGuid> outlines;
                     for (const onestore::Outline& outline : title.outlines) outlines.push_back(outline.id);
                     add(title.id, shell::Title{title.date, title.layout}, kTopLevel, std::move(outlines));
                     for (const onestore::Outline& outline : title.outlines) this->outline(outline, title.id);
                   },
                   [&](const onestore::Image& image) { add(image.id, image, kTopLevel); },
                   [&](const onestore::Attachment& file) { add(file.id, file, kTopLevel); },
                   [&](const onestore::Ink& ink) { add(ink.id, ink, kTopLevel); },
                   [&](const onestore::Unsupported& unsupported) { add(unsupported.id, unsupported, kTopLevel); },
               },
               object);
  }

  // Each nested paragraph joins its parent's children, in document order, once every paragraph is known
  // (a parent may sit outside the container that lists the child).
  void finish() {
    for (const auto& [parent, child] : nested_) {
      const auto found = index_.entries.find(parent);
      if (found != index_.entries.end()) found->second.children.push_back(child);
    }
  }

 private:
  void add(const ExGuid& id, ObjectShell shell, const ExGuid& parent, std::vector<ExGuid> children = {}) {
    index_.entries.emplace(id, IndexEntry{std::move(children), std::move(shell), parent});
  }

  void outline(const onestore::Outline& outline, const ExGuid& parent) {
    std::vector<ExGuid> children = paragraphs(outline.paragraphs, outline.id);
    for (const onestore::Unsupported& unsupported : outline.unsupported) {
      children.push_back(unsupported.id);
      add(unsupported.id, unsupported, outline.id);
    }
    add(outline.id, shell::Outline{outline.title, outline.min_width, outline.layout, outline.indents}, parent,
        std::move(children));
  }

  // The paragraphs of an outline or cell; gives those without a parent paragraph, in order.
  std::vector<ExGuid> paragraphs(const std::vector<onestore::PageParagraph>& list, const ExGuid& container) {
    std::vector<ExGuid> top;
    for (const onestore::PageParagraph& paragraph : list) {
      if (paragraph.parent) {
        nested_.emplace_back(*paragraph.parent, paragraph.id);
      } else {
        top.push_back(paragraph.id);
      }
      const ExGuid content_id = content(paragraph.content, paragraph.id);
      shell::ParagraphProperties properties{paragraph_format(paragraph.content), paragraph.style, paragraph.format,
                                            paragraph.lists, paragraph.tags, paragraph.media, paragraph.collapsed};
      add(paragraph.id, shell::Paragraph{std::move(properties), paragraph.level, content_id},
          paragraph.parent.value_or(container));
    }
    return top;
  }

  ExGuid content(const onestore::ParagraphContent& content, const ExGuid& paragraph) {
    return std::visit(
        onestore::overloaded{
            [&](const onestore::TextObject& text) {
              add(text.id, shell::Text{text.date_field, text.text, text.tags}, paragraph);
              return text.id;
            },
            [&](const onestore::Table& table) {
              std::vector<ExGuid> rows;
              for (const onestore::TableRow& row : table.rows) {
                rows.push_back(row.id);
                std::vector<ExGuid> cells;
                for (const onestore::TableCell& cell : row.cells) {
                  cells.push_back(cell.id);
                  std::vector<ExGuid> children = paragraphs(cell.paragraphs, cell.id);
                  for (const onestore::Unsupported& unsupported : cell.unsupported) {
                    children.push_back(unsupported.id);
                    add(unsupported.id, unsupported, cell.id);
                  }
                  add(cell.id, shell::Cell{cell.layout, cell.indents, cell.shading}, row.id, std::move(children));
                }
                add(row.id, shell::Row{}, table.id, std::move(cells));
              }
              add(table.id, shell::Table{table.columns, table.borders, table.layout, table.tags}, paragraph,
                  std::move(rows));
              return table.id;
            },
            [&](const onestore::Image& image) {
              add(image.id, image, paragraph);
              return image.id;
            },
            [&](const onestore::Attachment& file) {
              add(file.id, file, paragraph);
              return file.id;
            },
            [&](const onestore::Ink& ink) {
              add(ink.id, ink, paragraph);
              return ink.id;
            },
            [&](const onestore::Unsupported& unsupported) {
              add(unsupported.id, unsupported, paragraph);
              return unsupported.id;
            },
        },
        content);
  }

  PageIndex& index_;
  std::vector<std::pair<ExGuid, ExGuid>> nested_;  // (parent paragraph, child) in document order
};

// --- Text units ---

struct TextUnit {
  char32_t scalar = 0;
  std::uint32_t format = 0;  // the index of its format among the distinct formats of both texts
  std::uint32_t units = 1;   // its UTF-16 length
  bool operator==(const TextUnit& other) const { return scalar == other.scalar && format == other.format; }
};

class UnitReader {
 public:
  std::vector<TextUnit> units(const onestore::Paragraph& text) {
    std::vector<TextUnit> out;
    out.reserve(text.text.size());
    std::size_t span = 0;
    const std::string_view bytes = text.text;
    for (std::size_t at = 0; at < bytes.size();) {
      while (span < text.spans.size() && text.spans[span].end <= at) ++span;
      const onestore::Format& format = span < text.spans.size() ? text.spans[span].format : kUnformatted;
      const onestore::Utf8Character decoded = onestore::utf8_character(bytes, at);
      out.push_back(TextUnit{decoded.code_point, format_index(format), decoded.units});
      at += decoded.bytes;
    }
    return out;
  }

 private:
  std::uint32_t format_index(const onestore::Format& format) {
    if (last_ && (last_ == &format || *last_ == format)) return last_index_;
    auto found = std::ranges::find_if(formats_, [&](const onestore::Format* known) { return *known == format; });
    if (found == formats_.end()) found = formats_.insert(formats_.end(), &format);
    last_ = &format;
    last_index_ = static_cast<std::uint32_t>(found - formats_.begin());
    return last_index_;
  }

  static inline const onestore::Format kUnformatted{};
  std::vector<const onestore::Format*> formats_;
  const onestore::Format* last_ = nullptr;
  std::uint32_t last_index_ = 0;
};

std::int64_t utf16_length(std::span<const TextUnit> units) {
  std::int64_t length = 0;
  for (const TextUnit& unit : units) length += unit.units;
  return length;
}

// --- Lookups ---

const IndexEntry* entry_of(const PageIndex& index, const ExGuid& id) {
  const auto found = index.entries.find(id);
  return found == index.entries.end() ? nullptr : &found->second;
}

// The children of `parent` in an index: the page order for the top level.
const std::vector<ExGuid>* children_of(const PageIndex& index, const ExGuid& parent) {
  if (parent == kTopLevel) return &index.order;
  const IndexEntry* entry = entry_of(index, parent);
  return entry ? &entry->children : nullptr;
}

std::optional<std::size_t> position_in(const std::vector<ExGuid>& list, const ExGuid& id) {
  const auto found = std::ranges::find(list, id);
  if (found == list.end()) return std::nullopt;
  return static_cast<std::size_t>(found - list.begin());
}

std::uint32_t level_of(const IndexEntry& entry) {
  const auto* paragraph = std::get_if<shell::Paragraph>(&entry.shell);
  return paragraph ? paragraph->level : 0;
}

const std::vector<onestore::Tag>* tags_of(const IndexEntry& entry) {
  return std::visit(onestore::overloaded{
                        [](const shell::Paragraph& p) -> const std::vector<onestore::Tag>* { return &p.properties.tags; },
                        [](const shell::Text& t) -> const std::vector<onestore::Tag>* { return &t.tags; },
                        [](const shell::Table& t) -> const std::vector<onestore::Tag>* { return &t.tags; },
                        [](const onestore::Image& i) -> const std::vector<onestore::Tag>* { return &i.tags; },
                        [](const onestore::Attachment& a) -> const std::vector<onestore::Tag>* { return &a.tags; },
                        [](const auto&) -> const std::vector<onestore::Tag>* { return nullptr; },
                    },
                    entry.shell);
}

const onestore::Layout* positioned_layout(const ObjectShell& shell) {
  if (const auto* outline = std::get_if<shell::Outline>(&shell)) return &outline->layout;
  if (const auto* file = std::get_if<onestore::Attachment>(&shell)) return &file->layout;
  if (const auto* ink = std::get_if<onestore::Ink>(&shell)) return &ink->layout;
  return nullptr;
}

bool within(const std::optional<float>& value, float wanted) {
  return value && std::fabs(static_cast<double>(*value) - static_cast<double>(wanted)) <= 0.001;
}

// The object, when the base has it, must be in the remote with an equal shell.
Verdict shell_kept(const ChangedPage& page, const ExGuid& id) {
  const IndexEntry* base = entry_of(page.base, id);
  if (!base) return Verdict::Apply;
  const IndexEntry* remote = entry_of(page.remote, id);
  return remote && remote->shell == base->shell ? Verdict::Apply : Verdict::Conflict;
}

Verdict verdict_of(bool apply) { return apply ? Verdict::Apply : Verdict::Conflict; }

bool text_unchanged(ChangedPage& page, const ExGuid& text) {
  return std::holds_alternative<text_change::None>(text_hunks_for(page, text));
}

// Text and Format: the range moved through the text's hunks; gives the hunk list when there is one.
Verdict map_text_range(ChangedPage& page, const ExGuid& text, onestore::Utf16Range& range,
                       std::vector<TextHunk>*& hunks, Tie tie = Tie::InFront) {
  hunks = nullptr;
  const TextChange change = text_hunks_for(page, text);
  if (std::holds_alternative<text_change::Conflict>(change)) return Verdict::Conflict;
  if (std::holds_alternative<text_change::None>(change)) return Verdict::Apply;
  hunks = std::get<std::vector<TextHunk>*>(change);
  const auto mapped = map_range_through_hunks(*hunks, range.start, range.end, tie);
  if (!mapped) return Verdict::Conflict;
  range = *mapped;
  return Verdict::Apply;
}

Verdict rebase_text(ChangedPage& page, po::Text& op, Tie tie) {
  const onestore::Utf16Range queued = op.range;
  auto written = onestore::utf16_units(op.with);
  if (!written || queued.end < queued.start) return Verdict::Conflict;
  std::vector<TextHunk>* hunks = nullptr;
  if (const Verdict verdict = map_text_range(page, op.text, op.range, hunks, tie); verdict != Verdict::Apply) {
    return verdict;
  }
  if (hunks) {
    // Later operations count the replacement: what lies behind it moves by its change of length. A
    // remote insertion the caret went behind stays in front of it.
    const bool behind_tie = tie == Tie::Behind && queued.start == queued.end;
    const auto d = static_cast<std::uint32_t>(static_cast<std::int64_t>(*written) -
                                              static_cast<std::int64_t>(queued.end - queued.start));
    for (TextHunk& hunk : *hunks) {
      if (hunk.start < queued.end) continue;
      if (behind_tie && hunk.start == queued.end && hunk.end == queued.end) continue;
      hunk.start += d;
      hunk.end += d;
    }
  }
  return Verdict::Apply;
}

Verdict rebase_split(ChangedPage& page, po::Split& op) {
  if (const IndexEntry* text = entry_of(page.base, op.text); text && !paragraph_shell_unchanged(page, text->parent)) {
    return Verdict::Conflict;
  }
  const TextChange change = text_hunks_for(page, op.text);
  if (std::holds_alternative<text_change::Conflict>(change)) return Verdict::Conflict;
  if (std::holds_alternative<text_change::None>(change)) return Verdict::Apply;
  std::vector<TextHunk>* hunks = std::get<std::vector<TextHunk>*>(change);
  if (op.at == std::numeric_limits<std::uint32_t>::max()) return Verdict::Conflict;
  const auto mapped = map_range_through_hunks(*hunks, op.at, op.at + 1);
  if (!mapped) return Verdict::Conflict;
  std::vector<TextHunk> moved = split_hunks_at(*hunks, op.at);
  if (!moved.empty()) page.hunks.insert_or_assign(op.right, std::move(moved));
  op.at = mapped->start;
  return Verdict::Apply;
}

// The paragraph a join names through its text (a join names the two texts), or the identity itself.
ExGuid holding_paragraph(const PageIndex& index, const ExGuid& id) {
  const IndexEntry* entry = entry_of(index, id);
  if (!entry || !std::holds_alternative<shell::Text>(entry->shell)) return id;
  const IndexEntry* parent = entry_of(index, entry->parent);
  return parent && std::holds_alternative<shell::Paragraph>(parent->shell) ? entry->parent : id;
}

// The right paragraph goes whole into the left one: it must be as the base had it, its text without
// hunks that later operations would look for under it; the left text must still be there to receive it.
Verdict rebase_join(ChangedPage& page, const po::Join& op) {
  const ExGuid right_paragraph = holding_paragraph(page.base, op.right);
  if (!subtree_unchanged(page, right_paragraph)) return Verdict::Conflict;
  // A text split off earlier in the queue carries hunks too, though the base lacks it.
  if (page.hunks.contains(op.right)) return Verdict::Conflict;
  if (const IndexEntry* right = entry_of(page.base, right_paragraph)) {
    const auto* paragraph = std::get_if<shell::Paragraph>(&right->shell);
    if (paragraph && page.hunks.contains(paragraph->content)) return Verdict::Conflict;
  }
  if (const IndexEntry* left = entry_of(page.base, holding_paragraph(page.base, op.left))) {
    const auto* paragraph = std::get_if<shell::Paragraph>(&left->shell);
    if (paragraph && std::holds_alternative<text_change::Conflict>(text_hunks_for(page, paragraph->content))) {
      return Verdict::Conflict;
    }
  }
  return Verdict::Apply;
}

Verdict rebase_move(const ChangedPage& page, const po::Move& op) {
  const IndexEntry* base = entry_of(page.base, op.object);
  if (!base) return Verdict::Apply;
  const IndexEntry* remote = entry_of(page.remote, op.object);
  if (remote && remote->parent == base->parent) {
    const std::vector<ExGuid>* base_list = children_of(page.base, base->parent);
    const std::vector<ExGuid>* remote_list = children_of(page.remote, remote->parent);
    const auto base_at = base_list ? position_in(*base_list, op.object) : std::nullopt;
    const auto remote_at = remote_list ? position_in(*remote_list, op.object) : std::nullopt;
    if (base_at && remote_at) {
      // Plain copies: GCC 12 cannot follow the optionals into the loop in a release build.
      const std::size_t base_index = *base_at, remote_index = *remote_at;
      std::map<ExGuid, std::size_t> remote_positions;
      for (std::size_t i = 0; i < remote_list->size(); ++i) remote_positions.emplace((*remote_list)[i], i);
      bool same_sides = true;
      for (std::size_t i = 0; i < base_list->size() && same_sides; ++i) {
        if (i == base_index) continue;
        const auto there = remote_positions.find((*base_list)[i]);
        if (there == remote_positions.end()) continue;
        same_sides = (i < base_index) == (there->second < remote_index);
      }
      if (same_sides) return Verdict::Apply;
    }
  }
  return verdict_of(move_already_done(page, op.object, op.parent, op.before));
}

Verdict rebase_level(const ChangedPage& page, const po::Level& op) {
  const IndexEntry* base = entry_of(page.base, op.paragraph);
  if (!base) return Verdict::Apply;
  const IndexEntry* remote = entry_of(page.remote, op.paragraph);
  return verdict_of(remote && remote->parent == base->parent && level_of(*remote) == level_of(*base));
}

Verdict rebase_outline(const ChangedPage& page, const po::Outline& op) {
  if (!entry_of(page.base, op.object)) return Verdict::Apply;
  const auto base = object_geometry(page.base, op.object, op.edit);
  const auto remote = object_geometry(page.remote, op.object, op.edit);
  if (!base || !remote) return Verdict::Conflict;
  if (*base == *remote) return Verdict::Apply;
  const bool done = std::visit(
      onestore::overloaded{
          [&](const onestore::outline_edit::Position& position) {
            return within(remote->first, position.x) && within(remote->second, position.y);
          },
          [&](const onestore::outline_edit::Width& width) {
            return within(remote->first, width.points) && !remote->second && remote->flag == width.user_set;
          },
          [&](const onestore::outline_edit::Collapsed& collapsed) { return remote->flag == collapsed.value; },
      },
      op.edit);
  return done ? Verdict::Drop : Verdict::Conflict;
}

Verdict rebase_tags(const ChangedPage& page, const po::Tags& op) {
  const IndexEntry* base = entry_of(page.base, op.target);
  if (!base) return Verdict::Apply;
  const IndexEntry* remote = entry_of(page.remote, op.target);
  if (!remote) return Verdict::Conflict;
  const auto* before = tags_of(*base);
  const auto* now = tags_of(*remote);
  return verdict_of(before && now ? *before == *now : !before && !now);
}

Verdict rebase_table(const ChangedPage& page, const po::Table& op) {
  return std::visit(onestore::overloaded{
                        [&](const onestore::table_edit::DeleteRow& edit) {
                          return verdict_of(object_unchanged_or_new(page, op.table) && subtree_unchanged(page, edit.row));
                        },
                        [&](const onestore::table_edit::DeleteColumn&) {
                          return verdict_of(subtree_unchanged(page, op.table));
                        },
                        [&](const onestore::table_edit::Cell& edit) {
                          return verdict_of(object_unchanged_or_new(page, edit.cell) &&
                                            object_kept_if_in_base(page, edit.cell));
                        },
                        [&](const auto&) { return shell_kept(page, op.table); },
                    },
                    op.edit);
}

}  // namespace

PageIndex index_page(const onestore::Page& page) {
  PageIndex index;
  PageIndexer indexer(index);
  for (const onestore::PageObject& object : page.objects) {
    index.order.push_back(onestore::page_object_id(object));
    indexer.page_object(object);
  }
  indexer.finish();
  for (const auto& [id, definition] : page.definitions) index.definitions.insert(index.definitions.end(), id);
  return index;
}

std::vector<TextHunk> diff_text_hunks(const onestore::Paragraph& base, const onestore::Paragraph& remote) {
  UnitReader reader;
  const std::vector<TextUnit> a_units = reader.units(base);
  const std::vector<TextUnit> b_units = reader.units(remote);
  std::size_t prefix = 0;
  while (prefix < a_units.size() && prefix < b_units.size() && a_units[prefix] == b_units[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < a_units.size() - prefix && suffix < b_units.size() - prefix &&
         a_units[a_units.size() - 1 - suffix] == b_units[b_units.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::span<const TextUnit> a = std::span(a_units).subspan(prefix, a_units.size() - prefix - suffix);
  const std::span<const TextUnit> b = std::span(b_units).subspan(prefix, b_units.size() - prefix - suffix);
  const std::size_t n = a.size(), m = b.size();
  const std::int64_t start = utf16_length(std::span(a_units).first(prefix));

  std::vector<TextHunk> hunks;
  const auto push = [&](std::int64_t offset, std::span<const TextUnit> from, std::span<const TextUnit> to) {
    const std::int64_t removed = utf16_length(from);
    hunks.push_back(TextHunk{utf16_length(to) - removed, static_cast<std::uint32_t>(offset),
                             static_cast<std::uint32_t>(offset + removed)});
    return removed;
  };
  if (n == 0 && m == 0) return hunks;
  if (n == 0 || m == 0 || n > kHunkSearchCells / m) {
    push(start, a, b);
    return hunks;
  }

  // count(i, j): the longest common subsequence of a[i..] and b[j..].
  const std::size_t width = m + 1;
  std::vector<std::uint32_t> count((n + 1) * width, 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return count[i * width + j]; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (a[i] == b[j]) {
      pairs.emplace_back(i++, j++);
    } else if (at(i + 1, j) < at(i, j + 1)) {
      ++j;
    } else {
      ++i;
    }
  }
  pairs.emplace_back(n, m);

  std::int64_t offset = start;
  std::size_t next_a = 0, next_b = 0;
  for (const auto& [i, j] : pairs) {
    if (i > next_a || j > next_b) offset += push(offset, a.subspan(next_a, i - next_a), b.subspan(next_b, j - next_b));
    if (i == n && j == m) break;
    offset += a[i].units;
    next_a = i + 1;
    next_b = j + 1;
  }
  return hunks;
}

std::optional<onestore::Utf16Range> map_range_through_hunks(std::span<const TextHunk> hunks, std::uint32_t a,
                                                            std::uint32_t b, Tie tie) {
  if (a > b) return std::nullopt;
  std::int64_t sum = 0;
  for (const TextHunk& hunk : hunks) {
    if (a == b ? hunk.start > b : hunk.start >= b) break;
    // A caret where the remote inserted: two writers typing at one spot end side by side, and each one's
    // next keystrokes stay behind its own text.
    if (a == b && hunk.start == a && hunk.end == a) {
      if (tie == Tie::InFront) break;
      sum += hunk.delta;
      continue;
    }
    // A caret at the very end of a change, or a range reaching into one, is not placed.
    if (a == b ? hunk.end >= a : a < hunk.end) return std::nullopt;
    sum += hunk.delta;
  }
  const std::int64_t start = a + sum, end = b + sum;
  constexpr std::int64_t kLast = std::numeric_limits<std::uint32_t>::max();
  if (start < 0 || end < 0 || start > kLast || end > kLast) return std::nullopt;
  return onestore::Utf16Range{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
}

std::vector<TextHunk> compose_hunks(std::span<const TextHunk> first, std::span<const TextHunk> then) {
  // Every region in B's offsets, with the change of length it brings and whose it is; `first`'s before
  // `then`'s at one offset.
  struct Region {
    std::int64_t from = 0, to = 0, delta = 0;
    bool first = false;
  };
  std::vector<Region> regions;
  regions.reserve(first.size() + then.size());
  std::int64_t shift = 0;
  for (const TextHunk& hunk : first) {
    const std::int64_t from = hunk.start + shift;
    regions.push_back({from, from + (hunk.end - hunk.start) + hunk.delta, hunk.delta, true});
    shift += hunk.delta;
  }
  for (const TextHunk& hunk : then) regions.push_back({hunk.start, hunk.end, hunk.delta, false});
  std::ranges::stable_sort(regions, {}, &Region::from);

  std::vector<TextHunk> composed;
  std::int64_t first_before = 0;  // what `first`'s regions in front of the current group add
  for (std::size_t i = 0; i < regions.size();) {
    const std::int64_t from = regions[i].from;
    std::int64_t to = regions[i].to, first_in = 0, then_in = 0;
    do {
      to = std::max(to, regions[i].to);
      (regions[i].first ? first_in : then_in) += regions[i].delta;
      ++i;
    } while (i < regions.size() && regions[i].from < to);
    composed.push_back(TextHunk{first_in + then_in, static_cast<std::uint32_t>(from - first_before),
                                static_cast<std::uint32_t>(to - first_before - first_in)});
    first_before += first_in;
  }
  return composed;
}

std::vector<TextHunk> split_hunks_at(std::vector<TextHunk>& hunks, std::uint32_t offset) {
  std::vector<TextHunk> moved;
  std::vector<TextHunk> kept;
  for (const TextHunk& hunk : hunks) {
    if (hunk.end > offset) {
      moved.push_back(TextHunk{hunk.delta, hunk.start - offset, hunk.end - offset});
    } else {
      kept.push_back(hunk);
    }
  }
  hunks = std::move(kept);
  return moved;
}

NotebookResult<PageMergeState> page_merge_state(const onestore::OpenSection& base, const onestore::OpenSection& remote,
                                                const ExGuid& page, const std::map<ExGuid, ExGuid>& base_revisions,
                                                const std::map<ExGuid, ExGuid>& remote_revisions) {
  const auto before = base_revisions.find(page);
  const auto now = remote_revisions.find(page);
  if (before == base_revisions.end() || now == remote_revisions.end() || before->second == now->second) {
    return PageMergeState{};
  }
  auto base_model = onestore::open_page_model(base, page);
  if (!base_model) return notebook_fail(base_model.error());
  auto remote_model = onestore::open_page_model(remote, page);
  if (!remote_model) return notebook_fail(remote_model.error());
  return PageMergeState{ChangedPage{index_page(*base_model), index_page(*remote_model), {}, {}}};
}

TextChange text_hunks_for(ChangedPage& page, const ExGuid& text) {
  if (const auto listed = page.hunks.find(text); listed != page.hunks.end()) return &listed->second;
  const IndexEntry* base = entry_of(page.base, text);
  if (!base || page.unchanged_texts.contains(text)) return text_change::None{};
  const IndexEntry* remote = entry_of(page.remote, text);
  if (!remote) return text_change::Conflict{};
  const auto* before = std::get_if<shell::Text>(&base->shell);
  const auto* now = std::get_if<shell::Text>(&remote->shell);
  if (!before || !now) return text_change::Conflict{};
  if (before->text == now->text) {
    page.unchanged_texts.insert(text);
    return text_change::None{};
  }
  return &page.hunks.emplace(text, diff_text_hunks(before->text, now->text)).first->second;
}

bool object_unchanged_or_new(const ChangedPage& page, const ExGuid& id) {
  const IndexEntry* base = entry_of(page.base, id);
  if (!base) return true;
  const IndexEntry* remote = entry_of(page.remote, id);
  return remote && remote->shell == base->shell;
}

bool object_kept_if_in_base(const ChangedPage& page, const ExGuid& id) {
  return !entry_of(page.base, id) || entry_of(page.remote, id);
}

bool subtree_unchanged(const ChangedPage& page, const ExGuid& id) {
  const IndexEntry* base = entry_of(page.base, id);
  if (!base) return true;
  const IndexEntry* remote = entry_of(page.remote, id);
  if (!remote) return false;
  if (!(base->shell == remote->shell) || base->parent != remote->parent || base->children != remote->children) {
    return false;
  }
  if (const auto* paragraph = std::get_if<shell::Paragraph>(&base->shell)) {
    if (!subtree_unchanged(page, paragraph->content)) return false;
  }
  return std::ranges::all_of(base->children, [&](const ExGuid& child) { return subtree_unchanged(page, child); });
}

bool paragraph_shell_unchanged(const ChangedPage& page, const ExGuid& id) {
  const IndexEntry* base = entry_of(page.base, id);
  if (!base) return true;
  const IndexEntry* remote = entry_of(page.remote, id);
  if (!remote) return false;
  const auto* before = std::get_if<shell::Paragraph>(&base->shell);
  const auto* now = std::get_if<shell::Paragraph>(&remote->shell);
  if (before && now) return before->properties == now->properties;
  return !before && !now;
}

bool move_already_done(const ChangedPage& page, const ExGuid& object, const std::optional<ExGuid>& parent,
                       const std::optional<ExGuid>& before) {
  const IndexEntry* remote = entry_of(page.remote, object);
  const ExGuid wanted = parent.value_or(kTopLevel);
  if (!remote || remote->parent != wanted) return false;
  const std::vector<ExGuid>* list = children_of(page.remote, wanted);
  if (!list || list->empty()) return false;
  const auto at = position_in(*list, object);
  if (!at) return false;
  if (!before) return *at + 1 == list->size();
  return *at + 1 < list->size() && (*list)[*at + 1] == *before;
}

std::optional<Geometry> object_geometry(const PageIndex& index, const ExGuid& id, const onestore::OutlineEdit& edit) {
  const IndexEntry* entry = entry_of(index, id);
  if (!entry) return std::nullopt;
  Geometry geometry;
  std::visit(onestore::overloaded{
                 [&](const onestore::outline_edit::Position&) {
                   if (const onestore::Layout* layout = positioned_layout(entry->shell)) {
                     geometry.first = layout->x;
                     geometry.second = layout->y;
                   }
                 },
                 [&](const onestore::outline_edit::Width&) {
                   if (const auto* outline = std::get_if<shell::Outline>(&entry->shell)) {
                     geometry.first = outline->layout.max_width;
                     geometry.second = outline->layout.reserved_width;
                     geometry.flag = outline->layout.width_set_by_user;
                   }
                 },
                 [&](const onestore::outline_edit::Collapsed&) {
                   if (const auto* paragraph = std::get_if<shell::Paragraph>(&entry->shell)) {
                     geometry.flag = paragraph->properties.collapsed;
                   }
                 },
             },
             edit);
  return geometry;
}

Verdict rebase_page_op(ChangedPage& page, onestore::PageOp& op, Tie tie) {
  return std::visit(
      onestore::overloaded{
          [&](po::Text& text) { return rebase_text(page, text, tie); },
          [&](po::Format& format) {
            std::vector<TextHunk>* hunks = nullptr;
            return map_text_range(page, format.text, format.range, hunks);
          },
          [&](po::Link& link) { return verdict_of(text_unchanged(page, link.text)); },
          [&](po::Equation& equation) { return verdict_of(text_unchanged(page, equation.text)); },
          [&](po::Date& date) {
            return verdict_of(std::ranges::all_of(date.fields, [&](const onestore::DateText& field) {
              return text_unchanged(page, field.first);
            }));
          },
          [](po::Color&) { return Verdict::Apply; },
          [](po::RuleLines&) { return Verdict::Apply; },
          [](po::Insert&) { return Verdict::Apply; },
          [&](po::Split& split) { return rebase_split(page, split); },
          [&](po::Join& join) { return rebase_join(page, join); },
          [&](po::Move& move) { return rebase_move(page, move); },
          [&](po::Delete& removal) {
            if (entry_of(page.base, removal.object) && !entry_of(page.remote, removal.object)) return Verdict::Drop;
            return verdict_of(subtree_unchanged(page, removal.object));
          },
          [&](po::Level& level) { return rebase_level(page, level); },
          [&](po::Outline& outline) { return rebase_outline(page, outline); },
          [&](po::Paragraph& paragraph) { return shell_kept(page, paragraph.paragraph); },
          [&](po::Style& style) { return shell_kept(page, style.paragraph); },
          [&](po::Unstyle& unstyle) { return shell_kept(page, unstyle.paragraph); },
          [&](po::Restyle& restyle) {
            const bool removed = page.base.definitions.contains(restyle.style) &&
                                 !page.remote.definitions.contains(restyle.style);
            return removed ? Verdict::Drop : Verdict::Apply;
          },
          [&](po::Media& media) { return shell_kept(page, media.paragraph); },
          [&](po::List& list) { return shell_kept(page, list.paragraph); },
          [&](po::Tags& tags) { return rebase_tags(page, tags); },
          [](po::Add&) { return Verdict::Apply; },
          [&](po::Picture& picture) { return shell_kept(page, picture.picture); },
          [&](po::Attachment& file) { return shell_kept(page, file.attachment); },
          [&](po::Strokes& strokes) { return shell_kept(page, strokes.ink); },
          [&](po::Table& table) { return rebase_table(page, table); },
      },
      op);
}

}  // namespace notebook
