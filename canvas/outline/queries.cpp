#include "canvas/outline/queries.hpp"

#include <algorithm>
#include <cmath>

#include "canvas/outline/numbering.hpp"
#include "canvas/outline/update.hpp"
#include "ui/text/lines.hpp"

namespace canvas {
namespace outline_queries_detail {

constexpr float kButton = 10.5f;
constexpr float kButtonGap = 24.0f;
constexpr std::uint32_t kLeadIn = 5000;

const onestore::Attachment* recorded(const PageParagraph& p, const onestore::Guid& recording) {
  const auto* attachment = std::get_if<onestore::Attachment>(&p.content);
  if (attachment && attachment->recording && attachment->recording->id == recording) return attachment;
  return nullptr;
}

// The paragraph's time when it was written during the recording, before or at the position.
std::optional<std::uint32_t> playback_time(const PageParagraph& p, const onestore::Guid& recording,
                                           std::uint32_t position) {
  if (!text_object(p) || p.media.recordings.empty() || p.media.recordings.front() != recording) return std::nullopt;
  if (!p.media.time_ms || *p.media.time_ms - 1 >= position) return std::nullopt;
  return p.media.time_ms;
}

const PageParagraph* element_by_id(const OutlineDocument& document, const ExGuid& id) {
  ElementWalk walk = outline_elements(document);
  while (auto element = next_element(walk)) {
    if (element->paragraph->id == id) return element->paragraph;
  }
  return nullptr;
}

}  // namespace outline_queries_detail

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
      if (element >= low && element <= high) out.push_back({next, element, &layout.paragraphs[next]});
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

std::optional<CheckboxHit> checkbox_tag_at(std::span<const TagIcon> tags, const ExGuid& owner, draw::Point origin,
                                           const OutlineLayout& layout, draw::Point point) {
  const float shift = [&] {
    float k = 0;
    const auto overflow = [](const std::vector<TagIcon>& t) {
      float sum = 0;
      for (std::size_t i = 1; i < t.size(); ++i) sum += t[i].size;
      return sum;
    };
    for (const ParagraphLayout& p : layout.paragraphs) k = std::max(k, overflow(p.tags));
    for (const TableLayout& t : layout.tables) k = std::max(k, t.tags ? overflow(t.tags->icons) : 0.0f);
    for (const ObjectLayout& o : layout.objects) k = std::max(k, o.tags ? overflow(o.tags->icons) : 0.0f);
    return -k;
  }();
  for (const TagIcon& tag : tags) {
    if (tag.own_shape || !is_checkbox_shape(tag.shape)) continue;
    const float left = origin.x + shift + tag.x;
    const float top = origin.y + tag.y;
    if (point.x >= left && point.x <= left + tag.size && point.y >= top && point.y <= top + tag.size) {
      return CheckboxHit{tag.x, tag.y, owner, tag};
    }
  }
  return std::nullopt;
}

std::pair<float, float> outline_bounds(const EditableOutlineView& outline) {
  float width = 468, height = 72;
  if (outline.layout) {
    width = std::max(outline.layout->width, 36.0f);
    height = std::max(outline.layout->height, 0.0f);
  }
  if (outline.min_width) width = std::max(width, *outline.min_width);
  return {width, height};
}

const onestore::Attachment* attachment_with_recording(std::span<const EditableOutlineView> outlines,
                                                      const onestore::Guid& recording) {
  for (const EditableOutlineView& outline : outlines) {
    if (!outline.document) continue;
    ElementWalk walk = outline_elements(*outline.document);
    while (auto element = next_element(walk)) {
      if (const auto* found = outline_queries_detail::recorded(*element->paragraph, recording)) return found;
    }
  }
  return nullptr;
}

const onestore::Attachment* find_recording(std::span<const onestore::PageObject> objects,
                                           std::span<const EditableOutlineView> outlines,
                                           const onestore::Guid& recording) {
  for (const onestore::PageObject& object : objects) {
    const auto* attachment = std::get_if<onestore::Attachment>(&object);
    if (attachment && attachment->recording && attachment->recording->id == recording) return attachment;
  }
  return attachment_with_recording(outlines, recording);
}

std::optional<PlaybackParagraph> first_playback_paragraph(std::span<const EditableOutlineView> outlines,
                                                          const onestore::Guid& recording, std::uint32_t position) {
  for (const EditableOutlineView& outline : outlines) {
    if (!outline.document) continue;
    ElementWalk walk = outline_elements(*outline.document);
    while (auto element = next_element(walk)) {
      if (auto time = outline_queries_detail::playback_time(*element->paragraph, recording, position)) {
        return PlaybackParagraph{*time, element->paragraph->id};
      }
    }
  }
  return std::nullopt;
}

std::optional<PlaybackParagraph> latest_playback_paragraph(std::span<const EditableOutlineView> outlines,
                                                           const onestore::Guid& recording, std::uint32_t position,
                                                           std::optional<PlaybackParagraph> answer) {
  for (const EditableOutlineView& outline : outlines) {
    if (!outline.document) continue;
    ElementWalk walk = outline_elements(*outline.document);
    while (auto element = next_element(walk)) {
      auto time = outline_queries_detail::playback_time(*element->paragraph, recording, position);
      if (time && (!answer || *time >= answer->time)) answer = PlaybackParagraph{*time, element->paragraph->id};
    }
  }
  return answer;
}

std::optional<PlaybackParagraph> paragraph_at_playback(std::span<const EditableOutlineView> outlines,
                                                       const onestore::Guid& recording, std::uint32_t position) {
  auto first = first_playback_paragraph(outlines, recording, position);
  if (!first) return std::nullopt;
  return latest_playback_paragraph(outlines, recording, position, first);
}

std::optional<PlayButton> recording_button_at(std::span<const onestore::PageObject> objects,
                                              std::span<const EditableOutlineView> outlines, draw::Point point) {
  using namespace outline_queries_detail;
  const EditableOutlineView* hit = nullptr;
  for (const EditableOutlineView& outline : outlines) {
    const float x = outline.x.value_or(0), y = outline.y.value_or(0);
    const auto [bw, bh] = outline_bounds(outline);
    const float w = std::max(bw, outline.min_width.value_or(0));
    if (x - (kButtonGap + kButton) <= point.x && point.x <= x + w && y <= point.y && point.y <= y + bh) {
      hit = &outline;
      break;
    }
  }
  if (!hit || !hit->layout || !hit->document) return std::nullopt;
  const float x = hit->x.value_or(0), y = hit->y.value_or(0);
  std::optional<PlayButton> out;
  float left_edge = 0;
  for (const ParagraphLayout& p : hit->layout->paragraphs) {
    const float top = y + p.y;
    const float bottom = top + last_line_bottom(p.text_layout);
    if (!(top <= point.y && point.y <= bottom)) continue;
    const PageParagraph* element = element_by_id(*hit->document, p.id);
    if (!element || element->media.recordings.empty() || !element->media.time_ms) return std::nullopt;
    const std::uint32_t time = *element->media.time_ms;
    const float line = p.text_layout.lines.empty() ? last_line_bottom(p.text_layout) : p.text_layout.lines[0].height;
    out = PlayButton{0, top + (line - kButton) * 0.5f, 0, 0, element->media.recordings.front(),
                     time >= kLeadIn ? time - kLeadIn : 0};
    left_edge = p.x;
    break;
  }
  if (!out) {
    for (const ObjectLayout& object : hit->layout->objects) {
      if (!std::holds_alternative<object_kind::Attachment>(object.kind)) continue;
      if (!(y + object.box.top <= point.y && point.y <= y + object.bottom)) continue;
      const onestore::Attachment* attachment = nullptr;
      for (const onestore::PageObject& page_object : objects) {
        const auto* a = std::get_if<onestore::Attachment>(&page_object);
        if (a && a->id == object.id) attachment = a;
      }
      for (std::size_t i = 0; !attachment && i < outlines.size(); ++i) {
        if (!outlines[i].document) continue;
        ElementWalk walk = outline_elements(*outlines[i].document);
        while (auto element = next_element(walk)) {
          const auto* a = std::get_if<onestore::Attachment>(&element->paragraph->content);
          if (a && a->id == object.id) attachment = a;
        }
      }
      if (!attachment || !attachment->recording) return std::nullopt;
      out = PlayButton{0, y + object.box.top + (object.box.bottom - object.box.top - kButton) * 0.5f, 0, 0,
                       attachment->recording->id, 0};
      left_edge = object.box.left;
      break;
    }
  }
  if (!out || !find_recording(objects, outlines, out->recording)) return std::nullopt;
  out->right = x + left_edge - kButtonGap;
  out->left = out->right - kButton;
  out->bottom = out->top + kButton;
  return out;
}

std::optional<ColumnBorder> table_column_border_at(const EditableOutlineView& outline, draw::Point point,
                                                   float tolerance) {
  if (!outline.document || !outline.layout) return std::nullopt;
  std::map<ExGuid, std::uint64_t> columns;
  {
    ElementWalk walk = outline_elements(*outline.document);
    for (auto& [id, count] : table_column_counts(walk)) columns[id] = count;
  }
  const auto& tables = outline.layout->tables;
  for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
    if (table->cells.empty() || point.y < table->cells.front().top || point.y > table->cells.back().bottom) continue;
    const auto found = columns.find(table->id);
    if (found == columns.end() || found->second == 0 || found->second > table->cells.size()) continue;
    for (std::uint64_t c = 0; c < found->second; ++c) {
      const CellBox& cell = table->cells[c];
      if (std::abs(point.x - cell.right) <= tolerance) {
        return ColumnBorder{c, table->id, cell.right - cell.left - 4.98f};
      }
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

void append_hex(std::span<const std::uint8_t> bytes, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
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

EditResult<std::vector<onestore::TableCell>> single_element_cells(std::span<const PageParagraph> elements,
                                                                  std::span<const float> indents) {
  std::vector<onestore::TableCell> out;
  out.reserve(elements.size());
  for (const PageParagraph& element : elements) {
    auto id = onestore::new_ex_guid();
    if (!id) return std::unexpected(id.error());
    onestore::TableCell cell;
    cell.id = *id;
    cell.indents.assign(indents.begin(), indents.end());
    cell.paragraphs.push_back(element);
    out.push_back(std::move(cell));
  }
  return out;
}

void element_records_from_map(std::map<ExGuid, PageParagraph> elements, std::vector<ElementEntry>& out) {
  for (auto& [id, element] : elements) out.push_back({id, std::move(element), false});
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
    if (w.start > w.end || w.end > text.size()) onestore::end_on_broken("spelling word ranges", "a range outside its text");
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

std::vector<SpellingWords> spelling_words_of(std::span<const PageParagraph* const> paragraphs,
                                             const SpellingWordScanner& scan, const SameWord& same_word) {
  std::vector<SpellingWords> out;
  out.reserve(paragraphs.size());
  for (const PageParagraph* p : paragraphs) {
    SpellingWords words;
    if (const onestore::TextObject* object = text_object(*p)) {
      words.words = scan(object->text);
      words.repeated = repeated_words(object->text.text, words.words, same_word);
    }
    out.push_back(std::move(words));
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

std::vector<std::pair<ExGuid, draw::Point>> outline_origins(std::span<const EditableOutlineView> outlines,
                                                            draw::Point offset) {
  std::vector<std::pair<ExGuid, draw::Point>> out;
  for (const EditableOutlineView& outline : outlines) {
    if (outline.title) continue;
    out.emplace_back(outline.id, draw::Point{outline.x.value_or(0) + offset.x, outline.y.value_or(0) + offset.y});
  }
  return out;
}

}  // namespace canvas
