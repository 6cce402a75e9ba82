// The page's accessibility subtree, built incrementally from frame to frame.
//
//   1. Identities and small helpers
//   2. Text runs of one paragraph
//   3. Selection ends placed in runs
//   4. Outlines
//   5. Placeholders, date fields, the page and the root
//   6. Lookups
#include "canvas/interaction/accessibility/accessibility.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <map>

#include "canvas/document/document.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/note_tags.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/gpu/page/page_drawing.hpp"
#include "canvas/outline/queries.hpp"
#include "canvas/outline/update.hpp"

namespace canvas {

namespace accessibility_detail {

// ---- 1. Identities and small helpers -------------------------------------------------------------------

constexpr std::size_t kRunCharacters = 256;
constexpr std::size_t kLongestCluster = 255;  // bytes; a longer cluster is listed character by character
constexpr float kLineFeedWidth = 4.0f;

AccessNodeId take_id(PageAccessibility& state) {
  if (state.next_id == std::numeric_limits<AccessNodeId>::max()) {
    std::fputs("Accessibility node IDs exhausted\n", stderr);
    std::abort();
  }
  return state.next_id++;
}

std::array<double, 6> translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

struct Update {
  std::vector<std::pair<ui::Id, ui::AccessNode>> nodes;
  void add(AccessNodeId id, const ui::AccessNode& node) { nodes.emplace_back(id, node); }
  // Sends the node when it is new or differs from what was published.
  void add_changed(AccessNodeId id, const ui::AccessNode& node, const ui::AccessNode* previous) {
    if (!previous || !(*previous == node)) add(id, node);
  }
};

// ---- 2. Text runs of one paragraph --------------------------------------------------------------------

struct Character {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  float advance = 0;
  bool word_start = false;
};

struct BuiltRun {
  ui::AccessNode node;
  std::vector<std::uint32_t> offsets;
};

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  return 4;
}

class ParagraphRuns {
 public:
  explicit ParagraphRuns(const ParagraphLayout& paragraph)
      : paragraph_(paragraph), table_(onestore::display_positions(paragraph.text)) {
    const ui::ShapedParagraphs& shaped = paragraph.text_layout.layout->shaped().shaped();
    for (std::size_t i = 0; i + 1 < shaped.words.size(); ++i) {
      if (shaped.words[i + 1].ends_word) word_starts_.push_back(shaped.words[i].offset);
    }
  }

  std::expected<std::vector<BuiltRun>, EditError> build(bool last_paragraph) {
    const TextLayout& layout = paragraph_.text_layout;
    const LaidOutText& laid = *layout.layout;
    const ui::ShapedText& shaped = laid.shaped();
    std::vector<BuiltRun> runs;
    for (std::size_t l = 0; l < layout.lines.size(); ++l) {
      const TextLine& line = layout.lines[l];
      const std::size_t first = runs.size();
      if (l < shaped.lines().size()) {
        auto added = line_runs(shaped, laid.styles(), shaped.lines()[l], line, runs);
        if (!added) return std::unexpected(added.error());
      }
      if (runs.size() == first) {
        auto offset = offset_of(line.start);
        if (!offset) return std::unexpected(offset.error());
        BuiltRun empty;
        empty.node.role = ui::access_role::TextRun;
        empty.node.value = "";
        empty.node.right_to_left = false;
        empty.node.bounds = std::array<double, 4>{0, line.top, 0, line.top + line.height};
        empty.offsets = {*offset};
        runs.push_back(std::move(empty));
      }
    }
    if (!last_paragraph) {
      ui::AccessNode& node = runs.back().node;
      const std::array<double, 4>& b = *node.bounds;
      *node.value += '\n';
      node.character_lengths.push_back(1);
      node.character_positions.push_back(static_cast<float>(b[2] - b[0]));
      node.character_widths.push_back(kLineFeedWidth);
    }
    if (!paragraph_.tags.empty()) {
      std::string description;
      for (const std::string& tag : describe_tags(paragraph_.tags)) {
        if (!description.empty()) description += "; ";
        description += tag;
      }
      runs.front().node.description = std::move(description);
    }
    return runs;
  }

 private:
  // The stored offset of each layout byte; InvalidRange when one of them starts no displayed character.
  std::expected<std::vector<std::uint32_t>, EditError> offsets_of(std::span<const std::uint64_t> bytes) const {
    auto found = lookup_all_sorted<std::uint32_t>(bytes, table_);
    if (!found) return std::unexpected(EditError::InvalidRange);
    return std::move(*found);
  }
  std::expected<std::uint32_t, EditError> offset_of(std::uint64_t byte) const {
    auto found = offsets_of(std::span(&byte, 1));
    if (!found) return std::unexpected(found.error());
    return found->front();
  }

  bool starts_word(std::uint64_t byte) const {
    return std::binary_search(word_starts_.begin(), word_starts_.end(), static_cast<std::uint32_t>(byte));
  }

  // The characters of one line piece in text order, a cluster longer than 255 bytes split into its
  // characters (the first keeping the cluster's advance and word start).
  std::vector<Character> piece_characters(const ui::ShapedRun& run, const ui::LinePiece& piece) const {
    const std::string& text = *paragraph_.text_layout.text;
    std::vector<Character> characters;
    std::uint32_t glyph = piece.first_glyph;
    for (std::uint32_t c = piece.first_cluster; c < piece.first_cluster + piece.cluster_count; ++c) {
      const draw::GlyphCluster& cluster = run.clusters[c];
      float advance = 0;
      for (std::uint32_t g = 0; g < cluster.glyph_count && glyph + g < run.advances.size(); ++g) {
        advance += run.advances[glyph + g];
      }
      glyph += cluster.glyph_count;
      const std::uint64_t start = cluster.text_start, end = cluster.text_end;
      if (end - start <= kLongestCluster) {
        characters.push_back({start, end, advance, starts_word(start)});
        continue;
      }
      for (std::uint64_t at = start; at < end;) {
        const std::uint64_t next = std::min<std::uint64_t>(end, at + utf8_length(static_cast<unsigned char>(text[at])));
        characters.push_back({at, next, at == start ? advance : 0.0f, at == start && starts_word(start)});
        at = next;
      }
    }
    std::stable_sort(characters.begin(), characters.end(),
                     [](const Character& a, const Character& b) { return a.start < b.start; });
    return characters;
  }

  std::expected<void, EditError> line_runs(const ui::ShapedText& shaped, const std::vector<RunStyle>& styles,
                                           const ui::TextLine& shaped_line, const TextLine& line,
                                           std::vector<BuiltRun>& out) const {
    const std::string& text = *paragraph_.text_layout.text;
    struct Piece {
      const ui::LinePiece* piece;
      std::vector<Character> characters;
    };
    std::vector<Piece> pieces;
    for (const ui::LinePiece& piece : shaped_line.pieces) {
      const ui::ShapedRun& run = shaped.shaped().runs[piece.run];
      const RunStyle& style = styles[piece.run];
      // Inline boxes and hard breaks show no text of their own.
      if (style.box || style.line_break || run.font == nullptr || piece.cluster_count == 0) continue;
      pieces.push_back({&piece, piece_characters(run, piece)});
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
      return a.characters.front().start < b.characters.front().start;
    });
    for (const Piece& p : pieces) {
      const ui::ShapedRun& run = shaped.shaped().runs[p.piece->run];
      const bool rtl = run.level % 2 == 1;
      float run_advance = 0;
      for (const Character& c : p.characters) run_advance += c.advance;
      float before = 0;
      for (std::size_t from = 0; from < p.characters.size(); from += kRunCharacters) {
        const std::size_t to = std::min(p.characters.size(), from + kRunCharacters);
        BuiltRun built;
        ui::AccessNode& node = built.node;
        node.role = ui::access_role::TextRun;
        const std::uint64_t start = p.characters[from].start, end = p.characters[to - 1].end;
        node.value = text.substr(start, end - start);
        float position = 0;
        std::vector<std::uint64_t> bytes;
        bytes.reserve(to - from + 1);
        for (std::size_t i = from; i < to; ++i) {
          const Character& c = p.characters[i];
          node.character_lengths.push_back(static_cast<std::uint8_t>(c.end - c.start));
          node.character_positions.push_back(position);
          node.character_widths.push_back(c.advance);
          if (c.word_start) node.word_starts.push_back(static_cast<std::uint8_t>(i - from));
          position += c.advance;
          bytes.push_back(c.start);
        }
        bytes.push_back(end);
        auto offsets = offsets_of(bytes);
        if (!offsets) return std::unexpected(offsets.error());
        built.offsets = std::move(*offsets);
        node.font_size = run.size;
        node.right_to_left = rtl;
        // A right-to-left run's chunks are mirrored inside it: its first characters stand at its right.
        const double x0 = rtl ? p.piece->x + run_advance - before - position : p.piece->x + before;
        node.bounds = std::array<double, 4>{x0, line.top, x0 + position, line.top + line.height};
        before += position;
        out.push_back(std::move(built));
      }
    }
    return {};
  }

  const ParagraphLayout& paragraph_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> table_;  // (layout byte, stored offset), by byte
  std::vector<std::uint32_t> word_starts_;
};

// Links runs on one line (bounds sharing their top, or both without bounds) to their neighbours.
void link_lines(std::vector<TextRunAccessEntry>& runs) {
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    ui::AccessNode& a = runs[i].node;
    ui::AccessNode& b = runs[i + 1].node;
    const bool same_line = (!a.bounds && !b.bounds) || (a.bounds && b.bounds && (*a.bounds)[1] == (*b.bounds)[1]);
    if (!same_line) continue;
    a.next_on_line = runs[i + 1].id;
    b.previous_on_line = runs[i].id;
  }
}

ui::AccessNode paragraph_node(const ParagraphAccessEntry& entry) {
  ui::AccessNode node;
  node.role = ui::access_role::GenericContainer;
  node.transform = translation(entry.origin.x, entry.origin.y);
  for (const TextRunAccessEntry& run : entry.runs) node.children.push_back(run.id);
  return node;
}

// The changed paragraph's entry, its runs keeping the identities of equal runs at the same place.
std::expected<ParagraphAccessEntry, EditError> build_paragraph(PageAccessibility& state, const LaidOutParagraph& p,
                                                               bool last_paragraph,
                                                               const ParagraphAccessEntry* previous,
                                                               AccessNodeId id, Update& update) {
  auto built = ParagraphRuns(*p.layout).build(last_paragraph);
  if (!built) return std::unexpected(built.error());
  ParagraphAccessEntry entry;
  entry.id = id;
  entry.layout_id = p.layout->text_layout.identity;
  entry.element = p.element;
  entry.origin = {p.layout->x, p.layout->y};
  for (std::size_t i = 0; i < built->size(); ++i) {
    BuiltRun& run = (*built)[i];
    const TextRunAccessEntry* old = previous && i < previous->runs.size() ? &previous->runs[i] : nullptr;
    const bool same = old && old->node.value == run.node.value && old->offsets == run.offsets;
    entry.text_len += run.node.value->size();
    entry.runs.push_back({std::move(run.node), std::move(run.offsets), same ? old->id : take_id(state)});
  }
  link_lines(entry.runs);
  for (std::size_t i = 0; i < entry.runs.size(); ++i) {
    const TextRunAccessEntry& run = entry.runs[i];
    const TextRunAccessEntry* old = previous && i < previous->runs.size() ? &previous->runs[i] : nullptr;
    update.add_changed(run.id, run.node, old && old->id == run.id ? &old->node : nullptr);
  }
  entry.node = paragraph_node(entry);
  update.add(entry.id, entry.node);
  return entry;
}

// ---- 3. Selection ends placed in runs -----------------------------------------------------------------

struct RunPlace {
  AccessNodeId run = 0;
  std::uint64_t index = 0;
};

// A text position of the outline as a run and a character index: the upstream side of an offset two
// runs share is the earlier run's end, the downstream side the later run's start.
// `laid_out` pairs with the entry's paragraphs one to one.
std::expected<RunPlace, EditError> place_position(const OutlineAccessEntry& entry,
                                                  std::span<const LaidOutParagraph> laid_out, std::uint64_t element,
                                                  std::uint32_t offset, std::uint8_t affinity) {
  const auto& paragraphs = entry.paragraphs;
  const auto found = std::lower_bound(paragraphs.begin(), paragraphs.end(), element,
                                      [](const ParagraphAccessEntry& p, std::uint64_t e) { return p.element < e; });
  if (found == paragraphs.end() || found->element != element) return std::unexpected(EditError::InvalidRange);
  const ParagraphLayout& paragraph = *laid_out[static_cast<std::size_t>(found - paragraphs.begin())].layout;
  // A position inside a cluster moves to the cluster's start. The caret keeps its own affinity: which of
  // two runs sharing the offset holds it is read from that.
  auto cluster = cluster_at_text_position(paragraph.text, paragraph.text_layout, offset, affinity);
  if (!cluster) return std::unexpected(cluster.error());
  const bool upstream = affinity == 1;
  const ui::TextPosition position{static_cast<std::uint32_t>(cluster->first),
                                  upstream ? ui::Affinity::Upstream : ui::Affinity::Downstream};
  auto stored = stored_position(paragraph, position);
  if (!stored) return std::unexpected(stored.error());
  const double top = text_layout_caret(paragraph.text_layout, position.offset, upstream, 0).y0;
  const auto holds = [&](const TextRunAccessEntry& run) -> std::optional<RunPlace> {
    if (!run.node.bounds || (*run.node.bounds)[1] != top) return std::nullopt;
    const auto at = std::find(run.offsets.begin(), run.offsets.end(), stored->offset);
    if (at == run.offsets.end()) return std::nullopt;
    return RunPlace{run.id, static_cast<std::uint64_t>(at - run.offsets.begin())};
  };
  if (upstream) {
    for (const TextRunAccessEntry& run : found->runs) {
      if (auto place = holds(run)) return *place;
    }
  } else {
    for (auto run = found->runs.rbegin(); run != found->runs.rend(); ++run) {
      if (auto place = holds(*run)) return *place;
    }
  }
  return std::unexpected(EditError::InvalidRange);
}

// ---- 4. Outlines --------------------------------------------------------------------------------------

struct VisitedOutline {
  const EditableOutline* outline = nullptr;
  bool is_new = false;
};

// The editable outlines in list order, the active working copy in its entry's place, and an outline not
// yet on the page last.
std::vector<VisitedOutline> visiting_order(const PageEditor& editor) {
  std::vector<VisitedOutline> order;
  for (const EditableOutline* outline : editor_outlines(editor)) order.push_back({outline, false});
  if (const auto* added = std::get_if<active_outline_kind::New>(&editor.active); added && added->outline) {
    order.push_back({added->outline.get(), true});
  }
  return order;
}

std::string outline_label(const VisitedOutline& visited, std::size_t index) {
  if (visited.outline->title) return "Page title";
  if (visited.is_new) return "Text input";
  return "Text outline " + std::to_string(index + 1);
}

bool unchanged(const ParagraphAccessEntry& old, const LaidOutParagraph& now, bool old_last, bool now_last) {
  return old.layout_id == now.layout->text_layout.identity && old_last == now_last;
}

std::expected<OutlineAccessEntry, EditError> build_outline(PageAccessibility& state, const PageCanvas& canvas,
                                                           const VisitedOutline& visited, std::size_t index,
                                                           std::optional<OutlineAccessEntry> previous,
                                                           const std::optional<OutlineDragPlace>& drag,
                                                           Update& update, bool& focused) {
  const EditableOutline& outline = *visited.outline;
  OutlineAccessEntry entry;
  entry.identity = outline.identity;
  entry.id = previous ? previous->id : take_id(state);
  // Every laid-out paragraph of the outline: the whole range of flat indices.
  const std::vector<LaidOutParagraph> now = laid_out_paragraphs_in_range(
      outline.document, outline.layout, 0, std::numeric_limits<std::uint64_t>::max());
  // Kept entries are moved over, so an unchanged page costs no copies of its runs.
  std::vector<ParagraphAccessEntry> old;
  if (previous) old = std::move(previous->paragraphs);

  // The unchanged prefix and suffix keep their entries; the suffix never overlaps the prefix.
  std::size_t prefix = 0;
  while (prefix < old.size() && prefix < now.size() &&
         unchanged(old[prefix], now[prefix], prefix + 1 == old.size(), prefix + 1 == now.size())) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
         unchanged(old[old.size() - 1 - suffix], now[now.size() - 1 - suffix], suffix == 0, suffix == 0)) {
    ++suffix;
  }

  const std::string old_value = previous && previous->node.value ? *previous->node.value : std::string();
  std::uint64_t prefix_bytes = 0, suffix_bytes = 0;
  for (std::size_t i = 0; i < prefix; ++i) prefix_bytes += old[i].text_len;
  for (std::size_t i = old.size() - suffix; i < old.size(); ++i) suffix_bytes += old[i].text_len;
  std::string value = old_value.substr(0, prefix_bytes);

  // A kept paragraph may still have moved inside its outline or changed its flat index.
  const auto keep = [&](ParagraphAccessEntry& kept, const LaidOutParagraph& p) {
    const draw::Point was = kept.origin;
    ParagraphAccessEntry moved = std::move(kept);
    moved.element = p.element;
    moved.origin = {p.layout->x, p.layout->y};
    if (moved.origin.x != was.x || moved.origin.y != was.y) {
      moved.node = paragraph_node(moved);
      update.add(moved.id, moved.node);
    }
    return moved;
  };
  for (std::size_t i = 0; i < prefix; ++i) entry.paragraphs.push_back(keep(old[i], now[i]));
  std::size_t reuse = prefix;  // the next previous paragraph between prefix and suffix
  for (std::size_t i = prefix; i < now.size() - suffix; ++i) {
    const ParagraphAccessEntry* before = reuse < old.size() - suffix ? &old[reuse++] : nullptr;
    const AccessNodeId id = before ? before->id : take_id(state);
    auto built = build_paragraph(state, now[i], i + 1 == now.size(), before, id, update);
    if (!built) return std::unexpected(built.error());
    for (const TextRunAccessEntry& run : built->runs) value += *run.node.value;
    entry.paragraphs.push_back(std::move(*built));
  }
  for (std::size_t i = now.size() - suffix; i < now.size(); ++i) {
    entry.paragraphs.push_back(keep(old[old.size() - (now.size() - i)], now[i]));
  }
  value += old_value.substr(old_value.size() - std::min<std::uint64_t>(suffix_bytes, old_value.size()));

  ui::AccessNode& node = entry.node;
  node.role = ui::access_role::MultilineTextInput;
  node.label = outline_label(visited, index);
  node.value = std::move(value);
  node.actions = ui::kAccessFocus | ui::kAccessReplaceSelectedText | ui::kAccessSetTextSelection | ui::kAccessSetValue;
  for (const ParagraphAccessEntry& p : entry.paragraphs) node.children.push_back(p.id);
  const bool dragged = drag && drag->outline == outline.identity;
  node.transform = dragged ? translation(drag->position.x, drag->position.y)
                           : translation(outline.x.value_or(0.0f), outline.y.value_or(0.0f));
  const PageRect b = outline_bounds(outline);
  node.bounds = std::array<double, 4>{0, 0, b.x1 - b.x0, b.y1 - b.y0};
  if (&outline == &active_outline(canvas.editor)) {
    const OutlineSelection& s = outline.selection;
    auto anchor = place_position(entry, now, s.anchor_element, s.anchor_offset, s.anchor_affinity);
    if (!anchor) return std::unexpected(anchor.error());
    auto focus = place_position(entry, now, s.focus_element, s.focus_offset, s.focus_affinity);
    if (!focus) return std::unexpected(focus.error());
    node.text_selection = ui::AccessTextSelection{anchor->run, anchor->index, focus->run, focus->index};
    focused = true;
  }
  update.add_changed(entry.id, node, previous ? &previous->node : nullptr);
  return entry;
}

// ---- 5. Placeholders, date fields, the page and the root ----------------------------------------------

std::array<double, 4> box(const draw::Rectangle& r, draw::Point origin) {
  return {r.x0 + origin.x, r.y0 + origin.y, r.x1 + origin.x, r.y1 + origin.y};
}

void build_objects(PageAccessibility& state, const PageCanvas& canvas, std::vector<ObjectAccessEntry> previous,
                   Update& update, std::optional<AccessNodeId>& focus) {
  const draw::Point origin = canvas.pictures->origin;
  const auto* focused = std::get_if<object_focus::Placeholder>(&canvas.focus);
  for (const CanvasObject& object : canvas_objects(canvas)) {
    const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object);
    if (!placeholder) continue;
    const std::size_t i = state.objects.size();
    ui::AccessNode node;
    node.role = ui::access_role::Label;
    node.value = placeholder->box.caption;
    node.actions = ui::kAccessFocus;
    node.read_only = true;
    node.bounds = box(placeholder_bounds(placeholder->box), origin);
    const ObjectAccessEntry* old = i < previous.size() ? &previous[i] : nullptr;
    const AccessNodeId id = old ? old->id : take_id(state);
    update.add_changed(id, node, old ? &old->node : nullptr);
    if (focused && focused->index == i) focus = id;
    state.objects.push_back({id, std::move(node)});
  }
}

void build_dates(PageAccessibility& state, const PageCanvas& canvas, std::vector<DateAccessEntry> previous,
                 Update& update) {
  const PageEditor& editor = canvas.editor;
  if (!editor.title_block) return;
  PageView view;
  const std::vector<CanvasObject>& objects = canvas_objects(canvas);
  if (&objects != &editor.objects) view.objects = objects;
  const auto& paragraphs = editor.title_block->date.outline.paragraphs;
  const std::vector<DateLine> lines = page_date_lines(view, editor);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const onestore::TextObject* text = i < paragraphs.size() ? text_object(paragraphs[i]) : nullptr;
    if (!text) onestore::end_on_broken("page date block", "every date or time field is a text paragraph");
    ui::AccessNode node;
    node.role = ui::access_role::Button;
    node.label = lines[i].field == onestore::DateField::Date ? "Page date" : "Page time";
    node.value = text->text.text;
    node.actions = ui::kAccessClick;
    node.bounds = box(lines[i].rect, canvas.pictures->origin);
    const DateAccessEntry* old = i < previous.size() ? &previous[i] : nullptr;
    const AccessNodeId id = old ? old->id : take_id(state);
    update.add_changed(id, node, old ? &old->node : nullptr);
    state.dates.push_back({id, lines[i].field, std::move(node)});
  }
}

ui::AccessNode root_node(std::string_view label) {
  ui::AccessNode root;
  root.role = ui::access_role::Group;
  root.label = std::string(label);
  return root;
}

}  // namespace accessibility_detail

std::expected<ui::AccessUpdate, EditError> build_accessibility_tree(PageAccessibility& state, const PageCanvas& canvas,
                                                                    const AccessView& view,
                                                                    std::string_view root_label) {
  using namespace accessibility_detail;
  std::map<ExGuid, OutlineAccessEntry> previous;
  for (OutlineAccessEntry& entry : state.outlines) {
    const ExGuid identity = entry.identity;
    previous.emplace(identity, std::move(entry));
  }
  state.outlines.clear();
  std::vector<ObjectAccessEntry> previous_objects = std::move(state.objects);
  std::vector<DateAccessEntry> previous_dates = std::move(state.dates);
  state.objects.clear();
  state.dates.clear();

  Update update;
  std::optional<AccessNodeId> focus;
  const std::optional<OutlineDragPlace> drag = drag_preview(canvas);
  const std::vector<VisitedOutline> order = visiting_order(canvas.editor);
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::optional<OutlineAccessEntry> old;
    if (auto found = previous.find(order[i].outline->identity); found != previous.end()) {
      old = std::move(found->second);
      previous.erase(found);
    }
    bool focused = false;
    auto entry = build_outline(state, canvas, order[i], i, std::move(old), drag, update, focused);
    if (!entry) return std::unexpected(entry.error());
    if (focused) focus = entry->id;
    state.outlines.push_back(std::move(*entry));
  }
  if (canvas.pictures) {
    build_objects(state, canvas, std::move(previous_objects), update, focus);
    build_dates(state, canvas, std::move(previous_dates), update);
  }

  ui::AccessNode page;
  page.role = ui::access_role::GenericContainer;
  page.transform = std::array<double, 6>{view.scale, 0, 0, view.scale, view.translation.x, view.translation.y};
  for (const OutlineAccessEntry& entry : state.outlines) page.children.push_back(entry.id);
  for (const ObjectAccessEntry& entry : state.objects) page.children.push_back(entry.id);
  for (const DateAccessEntry& entry : state.dates) page.children.push_back(entry.id);
  update.add(kAccessPageNode, page);
  ui::AccessNode root = root_node(root_label);
  root.children = {kAccessPageNode};
  root.bounds = std::array<double, 4>{0, 0, static_cast<double>(view.viewport.width),
                                      static_cast<double>(view.viewport.height)};
  update.add(kAccessPageRoot, root);

  ui::AccessUpdate out;
  out.nodes = std::move(update.nodes);
  out.focus = focus.value_or(kAccessPageRoot);
  return out;
}

void reset_accessibility_nodes(PageAccessibility& state) {
  state.outlines.clear();
  state.objects.clear();
  state.dates.clear();
}

ui::AccessUpdate lone_access_root(std::string_view root_label) {
  ui::AccessUpdate out;
  out.nodes.emplace_back(kAccessPageRoot, accessibility_detail::root_node(root_label));
  out.focus = kAccessPageRoot;
  return out;
}

// ---- 6. Lookups ---------------------------------------------------------------------------------------

std::optional<onestore::DateField> access_date_field(const PageAccessibility& state, AccessNodeId id) {
  for (const DateAccessEntry& entry : state.dates) {
    if (entry.id == id) return entry.field;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> access_object_index(const PageAccessibility& state, AccessNodeId id) {
  for (std::size_t i = 0; i < state.objects.size(); ++i) {
    if (state.objects[i].id == id) return i;
  }
  return std::nullopt;
}

std::optional<ExGuid> access_outline_identity(const PageAccessibility& state, AccessNodeId id) {
  for (const OutlineAccessEntry& entry : state.outlines) {
    if (entry.id == id) return entry.identity;
  }
  return std::nullopt;
}

namespace accessibility_detail {

struct TextSide {
  std::uint64_t element = 0;
  std::uint32_t offset = 0;
  bool upstream = false;
};

std::optional<TextSide> side_of(const OutlineAccessEntry& entry, AccessNodeId run_id, std::uint64_t index) {
  const auto& paragraphs = entry.paragraphs;
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    const auto& runs = paragraphs[p].runs;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (runs[r].id != run_id) continue;
      const std::size_t count = runs[r].offsets.size();
      // The last run of a paragraph but the outline's last holds one more index, after its line feed.
      const bool line_feed = r + 1 == runs.size() && p + 1 < paragraphs.size();
      const std::size_t last = count - 1 + (line_feed ? 1 : 0);
      if (index > last) return std::nullopt;
      const bool upstream = index != 0 && index == last;
      if (index == count) return TextSide{paragraphs[p + 1].element, 0, upstream};
      return TextSide{paragraphs[p].element, runs[r].offsets[index], upstream};
    }
  }
  return std::nullopt;
}

}  // namespace accessibility_detail

std::optional<TextSelectionTarget> selection_from_access(const PageAccessibility& state, const ExGuid& outline,
                                                         AccessNodeId anchor, std::uint64_t anchor_index,
                                                         AccessNodeId focus, std::uint64_t focus_index) {
  using namespace accessibility_detail;
  const auto entry = std::find_if(state.outlines.begin(), state.outlines.end(),
                                  [&](const OutlineAccessEntry& e) { return e.identity == outline; });
  if (entry == state.outlines.end()) return std::nullopt;
  const std::optional<TextSide> a = side_of(*entry, anchor, anchor_index);
  const std::optional<TextSide> f = side_of(*entry, focus, focus_index);
  if (!a || !f) return std::nullopt;
  return TextSelectionTarget{a->element, a->offset, f->element, f->offset, a->upstream, f->upstream};
}

}  // namespace canvas
