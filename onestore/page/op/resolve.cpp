#include "onestore/page/op/resolve.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "onestore/document/rich_text.hpp"
#include "onestore/page/op/format.hpp"
#include "onestore/section/titles.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kResolvedLanguage = 1033;

// Calls f(place, identity, paragraphs) for every container in document order until it returns true.
template <class F>
bool visit_cells(std::vector<PageParagraph>& paragraphs, ContainerPlace& place, F& f) {
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    auto* table = std::get_if<Table>(&paragraphs[p].content);
    if (!table) continue;
    for (std::size_t r = 0; r < table->rows.size(); ++r) {
      for (std::size_t c = 0; c < table->rows[r].cells.size(); ++c) {
        TableCell& cell = table->rows[r].cells[c];
        place.path.push_back(CellStep{p, r, c});
        const bool stop = f(std::as_const(place), std::as_const(cell.id), cell.paragraphs) ||
                          visit_cells(cell.paragraphs, place, f);
        place.path.pop_back();
        if (stop) return true;
      }
    }
  }
  return false;
}

template <class F>
void visit_containers(Page& page, F&& f) {
  for (std::size_t i = 0; i < page.objects.size(); ++i) {
    if (auto* outline = std::get_if<Outline>(&page.objects[i])) {
      ContainerPlace place{i, std::nullopt, {}};
      if (f(std::as_const(place), std::as_const(outline->id), outline->paragraphs) ||
          visit_cells(outline->paragraphs, place, f)) {
        return;
      }
    } else if (auto* title = std::get_if<Title>(&page.objects[i])) {
      for (std::size_t j = 0; j < title->outlines.size(); ++j) {
        Outline& o = title->outlines[j];
        ContainerPlace place{i, j, {}};
        if (f(std::as_const(place), std::as_const(o.id), o.paragraphs) || visit_cells(o.paragraphs, place, f)) return;
      }
    }
  }
}

// Every paragraph of every container of a page that is not changed, in document order.
template <class F>
void visit_paragraphs(const Page& page, F&& f) {
  visit_containers(const_cast<Page&>(page), [&](const ContainerPlace&, const ExGuid&, std::vector<PageParagraph>& list) {
    for (const PageParagraph& paragraph : list) {
      if (f(paragraph)) return true;
    }
    return false;
  });
}

const ExGuid* content_id(const ParagraphContent& content) {
  return std::visit([](const auto& record) { return &record.id; }, content);
}

Error refusal(const char* message) { return Error{0, message}; }

template <class T>
Result<T> refused_resolution(const char* message) {
  return std::unexpected(refusal(message));
}

bool same_truth(const std::optional<bool>& v, bool as) { return v.value_or(false) == as; }

// Total order of floats: -0 before +0, NaNs by their bits at the ends.
std::int32_t float_order_key(float v) {
  auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

// The rebuild of a text from per-span formats.
template <class F>
Paragraph rebuild_spans(const Paragraph& text, F&& format_of) {
  PieceBuilder builder;
  if (text.spans.empty()) return std::move(builder).finish();
  std::uint64_t prev = 0;
  for (const Span& span : text.spans) {
    builder.add(std::string_view(text.text).substr(prev, span.end - prev), format_of(span.format));
    prev = span.end;
  }
  return std::move(builder).finish();
}

}  // namespace

// --- Containers ---

std::vector<ParagraphContainer> paragraph_containers(Page& page) {
  std::vector<ParagraphContainer> out;
  visit_containers(page, [&](const ContainerPlace& place, const ExGuid& id, std::vector<PageParagraph>& list) {
    out.push_back(ParagraphContainer{place, id, &list});
    return false;
  });
  return out;
}

std::vector<PageParagraph>* container_paragraphs_mut(Page& page, const ContainerPlace& place) {
  if (place.object_index >= page.objects.size()) return nullptr;
  std::vector<PageParagraph>* list = nullptr;
  PageObject& object = page.objects[place.object_index];
  if (place.title_outline) {
    auto* title = std::get_if<Title>(&object);
    if (!title || *place.title_outline >= title->outlines.size()) return nullptr;
    list = &title->outlines[*place.title_outline].paragraphs;
  } else {
    auto* outline = std::get_if<Outline>(&object);
    if (!outline) return nullptr;
    list = &outline->paragraphs;
  }
  for (const CellStep& step : place.path) {
    if (step.paragraph >= list->size()) return nullptr;
    auto* table = std::get_if<Table>(&(*list)[step.paragraph].content);
    if (!table || step.row >= table->rows.size() || step.cell >= table->rows[step.row].cells.size()) return nullptr;
    list = &table->rows[step.row].cells[step.cell].paragraphs;
  }
  return list;
}

const ExGuid* container_identity(Page& page, const ContainerPlace& place) {
  if (place.path.empty()) {
    if (place.object_index >= page.objects.size()) return nullptr;
    PageObject& object = page.objects[place.object_index];
    if (!place.title_outline) {
      auto* outline = std::get_if<Outline>(&object);
      return outline ? &outline->id : nullptr;
    }
    auto* title = std::get_if<Title>(&object);
    return title && *place.title_outline < title->outlines.size() ? &title->outlines[*place.title_outline].id : nullptr;
  }
  ContainerPlace above = place;
  const CellStep step = above.path.back();
  above.path.pop_back();
  std::vector<PageParagraph>* list = container_paragraphs_mut(page, above);
  if (!list || step.paragraph >= list->size()) return nullptr;
  auto* table = std::get_if<Table>(&(*list)[step.paragraph].content);
  if (!table || step.row >= table->rows.size() || step.cell >= table->rows[step.row].cells.size()) return nullptr;
  return &table->rows[step.row].cells[step.cell].id;
}

// --- Queries ---

namespace {

void append_paragraph_ids(const PageParagraph& paragraph, std::vector<ExGuid>& out);

void append_content_ids(const ParagraphContent& content, std::vector<ExGuid>& out) {
  std::visit(overloaded{
                 [&](const TextObject& text) { out.push_back(text.id); },
                 [&](const Table& table) {
                   out.push_back(table.id);
                   for (const TableRow& row : table.rows) {
                     out.push_back(row.id);
                     for (const TableCell& cell : row.cells) {
                       out.push_back(cell.id);
                       for (const PageParagraph& p : cell.paragraphs) append_paragraph_ids(p, out);
                     }
                   }
                 },
                 [&](const Image& image) { out.push_back(image.id); },
                 [&](const Attachment& attachment) { out.push_back(attachment.id); },
                 [&](const Ink& ink) {
                   out.push_back(ink.id);
                   for (const InkStroke& stroke : ink.strokes) out.push_back(stroke.id);
                 },
                 [&](const Unsupported& unsupported) { out.push_back(unsupported.id); },
             },
             content);
}

void append_paragraph_ids(const PageParagraph& paragraph, std::vector<ExGuid>& out) {
  out.push_back(paragraph.id);
  append_content_ids(paragraph.content, out);
  out.insert(out.end(), paragraph.lists.begin(), paragraph.lists.end());
}

}  // namespace

std::vector<ExGuid> paragraph_object_ids(std::span<const PageParagraph> paragraphs) {
  std::vector<ExGuid> out;
  for (const PageParagraph& paragraph : paragraphs) append_paragraph_ids(paragraph, out);
  return out;
}

bool outline_holds_object(const Page& page, const ExGuid& id) {
  const auto holds = [&](std::span<const PageParagraph> paragraphs) {
    const auto ids = paragraph_object_ids(paragraphs);
    return std::ranges::find(ids, id) != ids.end();
  };
  for (const PageObject& object : page.objects) {
    if (page_object_id(object) == id) return true;
    if (const auto* outline = std::get_if<Outline>(&object)) {
      if (holds(outline->paragraphs)) return true;
    } else if (const auto* title = std::get_if<Title>(&object)) {
      for (const Outline& o : title->outlines) {
        if (o.id == id || holds(o.paragraphs)) return true;
      }
    } else if (const auto* ink = std::get_if<Ink>(&object)) {
      for (const InkStroke& stroke : ink->strokes) {
        if (stroke.id == id) return true;
      }
    }
  }
  return false;
}

const PageParagraph* find_paragraph(const Page& page, const ExGuid& id) {
  const PageParagraph* found = nullptr;
  visit_paragraphs(page, [&](const PageParagraph& paragraph) {
    if (paragraph.id == id) found = &paragraph;
    return found != nullptr;
  });
  return found;
}

const TextObject* text_of(const Page& page, const ExGuid& id) {
  const TextObject* found = nullptr;
  visit_paragraphs(page, [&](const PageParagraph& paragraph) {
    const auto* text = std::get_if<TextObject>(&paragraph.content);
    if (text && text->id == id) found = text;
    return found != nullptr;
  });
  return found;
}

const Table* table_of(const Page& page, const ExGuid& id) {
  const Table* found = nullptr;
  visit_paragraphs(page, [&](const PageParagraph& paragraph) {
    const auto* table = std::get_if<Table>(&paragraph.content);
    if (table && table->id == id) found = table;
    return found != nullptr;
  });
  return found;
}

bool list_in_use(const Page& page, const ExGuid& id) {
  bool used = false;
  visit_paragraphs(page, [&](const PageParagraph& paragraph) {
    used = std::ranges::find(paragraph.lists, id) != paragraph.lists.end();
    return used;
  });
  return used;
}

std::vector<ExGuid> container_ids(const Page& page) {
  std::vector<ExGuid> ids;
  visit_containers(const_cast<Page&>(page), [&](const ContainerPlace&, const ExGuid& id, std::vector<PageParagraph>&) {
    ids.push_back(id);
    return false;
  });
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::uint32_t paragraph_level(const Page& page, const ExGuid& id) {
  const PageParagraph* paragraph = find_paragraph(page, id);
  return paragraph ? paragraph->level : 0;
}

// --- Text rebuilders ---

Result<Paragraph> replace_text(const Paragraph& text, std::uint32_t start, std::uint32_t end, std::string_view with) {
  auto length = utf16_units(text.text);
  if (!length) return std::unexpected(store_error(length.error()));
  if (end < start || end > *length) return refused_resolution<Paragraph>("The edit range exceeds the text");
  auto b0 = byte_offset(text.text, start);
  if (!b0) return std::unexpected(store_error(b0.error()));
  auto b1 = byte_offset(text.text, end);
  if (!b1) return std::unexpected(store_error(b1.error()));
  if (std::string_view(text.text).substr(*b0, *b1 - *b0) == with) return text;
  auto run = run_at(text, start);
  if (!run) return std::unexpected(store_error(run.error()));
  Format f = (*run)->format;
  if (with.empty() && start == 0 && end == *length) return rich_text_with_format(std::string(), text.spans.back().format);
  // The splice of replace_text_range (every check of it has passed above), without its undo record.
  if (std::uint64_t{*length} - (end - start) + utf16_length(with) > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(store_error(PageModelError::TextTooLong));
  }
  return spliced_text(text, *b0, *b1, rich_text_with_format(std::string(with), std::move(f)));
}

Result<Paragraph> apply_format_to_range(const Paragraph& text, std::uint32_t start, std::uint32_t end,
                                        std::span<const FormatValue> set, std::span<const FormatAttribute> clear,
                                        const Format& style) {
  auto p = byte_offset(text.text, start);
  if (!p) return std::unexpected(store_error(p.error()));
  auto q = byte_offset(text.text, end);
  if (!q) return std::unexpected(store_error(q.error()));
  // A reversed range would repeat the text between the two positions.
  if (start > end) return std::unexpected(store_error(PageModelError::InvalidRange));
  if (text.text.empty()) {
    return rich_text_with_format(std::string(), apply_format_change(text.spans.front().format, set, clear, style));
  }
  PieceBuilder builder;
  std::uint64_t s = 0;
  const std::string_view all = text.text;
  for (const Span& span : text.spans) {
    const std::uint64_t e = span.end;
    const std::uint64_t ps = std::clamp(*p, s, e);
    const std::uint64_t qs = std::clamp(*q, s, e);
    if (ps > s) builder.add(all.substr(s, ps - s), span.format);
    if (qs > ps) builder.add(all.substr(ps, qs - ps), apply_format_change(span.format, set, clear, style));
    if (e > qs) builder.add(all.substr(qs, e - qs), span.format);
    s = e;
  }
  return std::move(builder).finish();
}

Paragraph copy_paragraph_attributes(const Paragraph& text, const Format& format) {
  return rebuild_spans(text, [&](const Format& span) {
    Format f = span;
    f.alignment = format.alignment;
    f.rtl = format.rtl;
    f.space_before = format.space_before;
    f.space_after = format.space_after;
    f.line_spacing = format.line_spacing;
    return f;
  });
}

Paragraph equation_paragraph_text(const Paragraph& math, const Format& base, const Format& first) {
  const Paragraph laid = rebuild_spans(math, [&](const Format& span) { return overlay_style_format(span, base); });
  return copy_paragraph_attributes(laid, first);
}

Paragraph with_paragraph_properties(const Paragraph& text, const page_op::Paragraph& properties) {
  return rebuild_spans(text, [&](const Format& span) { return apply_paragraph_properties(span, properties); });
}

Paragraph resolved_languages(const Paragraph& text) {
  return rebuild_spans(text, [](const Format& span) {
    Format f = span;
    if (!f.language) f.language = kResolvedLanguage;
    return f;
  });
}

Paragraph uniform_paragraph_attributes(const Paragraph& text) {
  if (text.spans.empty()) return std::move(PieceBuilder()).finish();
  const auto& spans = text.spans;
  Format uniform;
  const std::uint8_t alignment = spans.front().format.alignment.value_or(0);
  if (alignment != 0 && std::ranges::all_of(spans, [&](const Span& s) { return s.format.alignment.value_or(0) == alignment; })) {
    uniform.alignment = alignment;
  }
  if (std::ranges::all_of(spans, [&](const Span& s) { return same_truth(s.format.rtl, true); })) uniform.rtl = true;
  for (auto field : {&Format::space_before, &Format::space_after, &Format::line_spacing}) {
    const float first = (spans.front().format.*field).value_or(0.0f);
    const bool same = std::ranges::all_of(spans, [&](const Span& s) { return (s.format.*field).value_or(0.0f) == first; });
    if (same && first != 0.0f) uniform.*field = half_inch_round_trip(first);
  }
  return rebuild_spans(text, [&](const Format& span) {
    Format f = span;
    f.alignment = uniform.alignment;
    f.rtl = uniform.rtl;
    f.space_before = uniform.space_before;
    f.space_after = uniform.space_after;
    f.line_spacing = uniform.line_spacing;
    if (!f.language) f.language = kResolvedLanguage;
    return f;
  });
}

Paragraph restyle_runs(const Paragraph& text, const Format& old_style, const Format& new_style) {
  return rebuild_spans(text, [&](const Format& span) {
    Format f = span;
    const auto restyle = [&](auto field) {
      const auto& mine = span.*field;
      const auto& old = old_style.*field;
      if (!mine || (old && *mine == *old)) f.*field = new_style.*field;
    };
    restyle(&Format::bold);
    restyle(&Format::italic);
    restyle(&Format::underline);
    restyle(&Format::strike);
    restyle(&Format::superscript);
    restyle(&Format::subscript);
    restyle(&Format::hidden);
    restyle(&Format::hyperlink);
    restyle(&Format::hyperlink_label);
    restyle(&Format::math);
    restyle(&Format::embedded_object);
    restyle(&Format::rtl);
    restyle(&Format::font);
    restyle(&Format::font_size);
    restyle(&Format::color);
    restyle(&Format::highlight);
    restyle(&Format::language);
    restyle(&Format::alignment);
    restyle(&Format::space_before);
    restyle(&Format::space_after);
    restyle(&Format::line_spacing);
    restyle(&Format::list_spacing);
    return f;
  });
}

ExGuid intern_definition(Page& page, const ExGuid& key, const Definition& definition) {
  if (page.definitions.contains(key)) return key;
  for (const auto& [stored_key, stored] : page.definitions) {
    if (stored == definition) return stored_key;
  }
  page.definitions.emplace(key, definition);
  return key;
}

namespace {

// The first text of the outlines, highest on the page first, whose title text is not empty.
void title_from_outlines(Page& page) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < page.objects.size(); ++i) {
    if (!std::holds_alternative<Title>(page.objects[i])) order.push_back(i);
  }
  const auto layout_of = [&](std::size_t i) -> const Layout& {
    return std::visit([](const auto& record) -> const Layout& { return record.layout; }, page.objects[i]);
  };
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    const Layout& la = layout_of(a);
    const Layout& lb = layout_of(b);
    const auto ya = float_order_key(la.y.value_or(0.0f)), yb = float_order_key(lb.y.value_or(0.0f));
    if (ya != yb) return ya < yb;
    return float_order_key(la.x.value_or(0.0f)) < float_order_key(lb.x.value_or(0.0f));
  });
  std::optional<std::string> found;
  const auto search = [&](auto& self, const std::vector<PageParagraph>& paragraphs) -> bool {
    for (const PageParagraph& paragraph : paragraphs) {
      if (const auto* text = std::get_if<TextObject>(&paragraph.content)) {
        std::string title = title_text(text->text.text);
        if (!title.empty()) {
          found = std::move(title);
          return true;
        }
      } else if (const auto* table = std::get_if<Table>(&paragraph.content)) {
        for (const TableRow& row : table->rows) {
          for (const TableCell& cell : row.cells) {
            if (self(self, cell.paragraphs)) return true;
          }
        }
      }
    }
    return false;
  };
  for (std::size_t i : order) {
    const auto* outline = std::get_if<Outline>(&page.objects[i]);
    if (outline && search(search, outline->paragraphs)) break;
  }
  page.title = found.value_or(std::string());
}

}  // namespace

void refresh_page_title(Page& page, const std::optional<ExGuid>& changed) {
  const TextObject* title_text_object = nullptr;
  for (auto object = page.objects.rbegin(); object != page.objects.rend() && !title_text_object; ++object) {
    const auto* title = std::get_if<Title>(&*object);
    if (!title) continue;
    for (auto outline = title->outlines.rbegin(); outline != title->outlines.rend() && !title_text_object; ++outline) {
      if (title->date && outline->id == *title->date) continue;
      for (auto p = outline->paragraphs.rbegin(); p != outline->paragraphs.rend(); ++p) {
        const auto* text = std::get_if<TextObject>(&p->content);
        if (text && !text->date_field) {
          title_text_object = text;
          break;
        }
      }
    }
  }
  if (!title_text_object) return title_from_outlines(page);
  const std::string_view characters = title_text_object->text.text;
  std::string visible = visible_text(characters.substr(0, characters.find('\r')));
  if (visible.empty()) return title_from_outlines(page);
  if (changed && *changed == title_text_object->id) page.title = std::move(visible);
}

// --- The resolver's places ---

PageResolver::Key PageResolver::content_key(const ParagraphContent& content) {
  return std::visit(overloaded{
                        [](const TextObject&) { return Key::Text; },
                        [](const Table&) { return Key::Table; },
                        [](const Image&) { return Key::Image; },
                        [](const Attachment&) { return Key::Attachment; },
                        [](const Ink&) { return Key::Ink; },
                        [](const Unsupported&) { return Key::Container; },  // not looked up
                    },
                    content);
}

void PageResolver::build_index(Indexed level) {
  containers_.clear();
  container_ids_.clear();
  for (auto& places : places_) places.clear();
  const bool everything = level == Indexed::Everything;
  if (everything) {
    // Sized once for the page: grown a slot at a time, the tables would be copied at every doubling.
    std::size_t count = 0;
    visit_containers(page_, [&](const ContainerPlace&, const ExGuid&, std::vector<PageParagraph>& list) {
      count += list.size();
      return false;
    });
    places_[static_cast<std::size_t>(Key::Paragraph)].reserve(count);
    places_[static_cast<std::size_t>(Key::Text)].reserve(count);
  }
  visit_containers(page_, [&](const ContainerPlace& place, const ExGuid& id, std::vector<PageParagraph>& list) {
    const auto container = static_cast<std::uint32_t>(containers_.size());
    containers_.push_back(place);
    container_ids_.push_back(id);
    places_[static_cast<std::size_t>(Key::Container)].emplace(id, Place{container, 0});
    if (!everything) return false;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const PageParagraph& paragraph = list[i];
      const Place at{container, static_cast<std::uint32_t>(i)};
      places_[static_cast<std::size_t>(Key::Paragraph)].emplace(paragraph.id, at);
      const Key key = content_key(paragraph.content);
      if (key != Key::Container) places_[static_cast<std::size_t>(key)].emplace(*content_id(paragraph.content), at);
    }
    return false;
  });
  indexed_ = level;
}

bool PageResolver::note_inserted(std::uint32_t container, std::size_t at, std::size_t count) {
  if (indexed_ == Indexed::Nothing) return true;
  std::vector<PageParagraph>* list = container_list(container);
  if (!list) return false;
  // The places of the cells of a table that moved along, and the cells a new table brings, are not kept.
  for (std::size_t i = at; i < list->size(); ++i) {
    if (std::holds_alternative<Table>((*list)[i].content)) return false;
  }
  if (indexed_ == Indexed::Containers) return true;
  auto& paragraphs = places_[static_cast<std::size_t>(Key::Paragraph)];
  const auto table_of_content = [&](const PageParagraph& paragraph) -> PlaceTable* {
    const Key key = content_key(paragraph.content);
    return key == Key::Container ? nullptr : &places_[static_cast<std::size_t>(key)];
  };
  // A new identity met elsewhere too would make the first place in document order a question of where.
  for (std::size_t i = at; i < at + count; ++i) {
    const PageParagraph& paragraph = (*list)[i];
    if (paragraphs.contains(paragraph.id)) return false;
    if (PlaceTable* contents = table_of_content(paragraph); contents && contents->contains(*content_id(paragraph.content))) {
      return false;
    }
  }
  for (std::size_t i = at; i < list->size(); ++i) {
    const PageParagraph& paragraph = (*list)[i];
    const Place now{container, static_cast<std::uint32_t>(i)};
    // A paragraph pushed along was recorded one `count` earlier, unless an earlier place of its identity
    // is the one recorded.
    const auto move_place = [&](PlaceTable& table, const ExGuid& id) {
      if (i < at + count) {
        table.emplace(id, now);
        return;
      }
      Place* recorded = table.find(id);
      if (!recorded) {
        table.emplace(id, now);
      } else if (recorded->container == container && recorded->index == i - count) {
        *recorded = now;
      }
    };
    move_place(paragraphs, paragraph.id);
    if (PlaceTable* contents = table_of_content(paragraph)) move_place(*contents, *content_id(paragraph.content));
  }
  return true;
}

std::vector<PageParagraph>* PageResolver::container_list(std::uint32_t container) {
  return container < containers_.size() ? container_paragraphs_mut(page_, containers_[container]) : nullptr;
}

bool PageResolver::holds(Key key, const Place& place, const ExGuid& id) {
  std::vector<PageParagraph>* list = container_list(place.container);
  if (!list) return false;
  if (key == Key::Container) {
    const ExGuid* current = container_identity(page_, containers_[place.container]);
    return current && *current == id;
  }
  if (place.index >= list->size()) return false;
  const PageParagraph& paragraph = (*list)[place.index];
  if (key == Key::Paragraph) return paragraph.id == id;
  const bool kind = std::visit(overloaded{
                                   [&](const TextObject&) { return key == Key::Text; },
                                   [&](const Table&) { return key == Key::Table; },
                                   [&](const Image&) { return key == Key::Image; },
                                   [&](const Attachment&) { return key == Key::Attachment; },
                                   [&](const Ink&) { return key == Key::Ink; },
                                   [&](const Unsupported&) { return false; },
                               },
                               paragraph.content);
  return kind && *content_id(paragraph.content) == id;
}

std::optional<PageResolver::Place> PageResolver::lookup(Key key, const ExGuid& id) {
  const Indexed needed = key == Key::Container ? Indexed::Containers : Indexed::Everything;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool fresh = indexed_ < needed;
    if (fresh) build_index(needed);
    const Place* found = places_[static_cast<std::size_t>(key)].find(id);
    if (found && holds(key, *found, id)) return *found;
    if (fresh) return std::nullopt;
    forget_places();
  }
  return std::nullopt;
}

Result<TextObject*> PageResolver::text_object_mut(const ExGuid& id) {
  auto place = lookup(Key::Text, id);
  if (!place) return refused_resolution<TextObject*>("Text is not on the page");
  return &std::get<TextObject>((*container_list(place->container))[place->index].content);
}

Result<PageParagraph*> PageResolver::paragraph_mut(const ExGuid& id) {
  auto place = lookup(Key::Paragraph, id);
  if (!place) return refused_resolution<PageParagraph*>("Paragraph is not on the page");
  return &(*container_list(place->container))[place->index];
}

Result<Table*> PageResolver::table_mut(const ExGuid& id) {
  auto place = lookup(Key::Table, id);
  if (!place) return refused_resolution<Table*>("Table is not on the page");
  return &std::get<Table>((*container_list(place->container))[place->index].content);
}

Result<Image*> PageResolver::picture_mut(const ExGuid& id) {
  for (PageObject& object : page_.objects) {
    if (page_object_id(object) != id) continue;
    if (auto* image = std::get_if<Image>(&object)) return image;
    return refused_resolution<Image*>("Select a picture");
  }
  auto place = lookup(Key::Image, id);
  if (!place) return refused_resolution<Image*>("The picture is not on the page");
  return &std::get<Image>((*container_list(place->container))[place->index].content);
}

Result<Attachment*> PageResolver::attachment_mut(const ExGuid& id) {
  for (PageObject& object : page_.objects) {
    if (page_object_id(object) != id) continue;
    if (auto* attachment = std::get_if<Attachment>(&object)) return attachment;
    return refused_resolution<Attachment*>("Select an attachment");
  }
  auto place = lookup(Key::Attachment, id);
  if (!place) return refused_resolution<Attachment*>("The attachment is not on the page");
  return &std::get<Attachment>((*container_list(place->container))[place->index].content);
}

std::optional<PageResolver::ParagraphPlace> PageResolver::locate_text_paragraph(const ExGuid& id) {
  auto place = lookup(Key::Text, id);
  if (!place) return std::nullopt;
  return ParagraphPlace{container_list(place->container), place->index, container_ids_[place->container]};
}

std::optional<PageResolver::ParagraphPlace> PageResolver::locate_paragraph(const ExGuid& id) {
  auto place = lookup(Key::Paragraph, id);
  if (!place) return std::nullopt;
  return ParagraphPlace{container_list(place->container), place->index, container_ids_[place->container]};
}

std::optional<PageResolver::ContainerMatch> PageResolver::find_container(const ExGuid& id) {
  if (auto place = lookup(Key::Container, id)) {
    return ContainerMatch{container_list(place->container), std::nullopt, place->container};
  }
  if (auto place = lookup(Key::Paragraph, id)) {
    return ContainerMatch{container_list(place->container), place->index, place->container};
  }
  return std::nullopt;
}

// --- Definitions ---

void drop_unreferenced_definitions(Page& page) {
  std::set<ExGuid> referred;
  const auto add_tags = [&](const std::vector<Tag>& tags) {
    for (const Tag& tag : tags) {
      if (tag.definition) referred.insert(*tag.definition);
    }
  };
  visit_paragraphs(page, [&](const PageParagraph& paragraph) {
    referred.insert(paragraph.lists.begin(), paragraph.lists.end());
    if (paragraph.style) referred.insert(*paragraph.style);
    add_tags(paragraph.tags);
    std::visit(overloaded{
                   [&](const TextObject& text) { add_tags(text.tags); },
                   [&](const Table& table) { add_tags(table.tags); },
                   [&](const Image& image) { add_tags(image.tags); },
                   [&](const Attachment& attachment) { add_tags(attachment.tags); },
                   [](const Ink&) {},
                   [](const Unsupported&) {},
               },
               paragraph.content);
    return false;
  });
  for (const PageObject& object : page.objects) {
    if (const auto* image = std::get_if<Image>(&object)) add_tags(image->tags);
    if (const auto* attachment = std::get_if<Attachment>(&object)) add_tags(attachment->tags);
  }
  std::erase_if(page.definitions, [&](const auto& entry) { return !referred.contains(entry.first); });
}

void PageResolver::prune_definitions() {
  drop_unreferenced_definitions(page_);
  pruned_ = true;
}

const Format& PageResolver::style_format_of(const PageParagraph& paragraph) const {
  static const Format kNoFormat;
  if (!paragraph.style) return kNoFormat;
  auto found = page_.definitions.find(*paragraph.style);
  return found == page_.definitions.end() ? kNoFormat : found->second.format;
}

// --- Dispatch ---

namespace {

// Operations after which what refers to a definition is as it was.
bool keeps_references(const PageOp& op) {
  return std::visit(overloaded{
                        [](const page_op::Text&) { return true; },
                        [](const page_op::Format&) { return true; },
                        [](const page_op::Link&) { return true; },
                        [](const page_op::Equation&) { return true; },
                        [](const page_op::Date&) { return true; },
                        [](const page_op::Color&) { return true; },
                        [](const page_op::RuleLines&) { return true; },
                        [](const page_op::Paragraph&) { return true; },
                        [](const page_op::Level&) { return true; },
                        [](const page_op::Outline&) { return true; },
                        [](const page_op::Media&) { return true; },
                        [](const page_op::Picture&) { return true; },
                        [](const page_op::Attachment&) { return true; },
                        [](const page_op::Strokes&) { return true; },
                        [](const auto&) { return false; },
                    },
                    op);
}

// Operations after which every paragraph and container is where it was.
bool keeps_places(const PageOp& op) {
  return std::visit(overloaded{
                        [](const page_op::Insert&) { return false; },
                        [](const page_op::Split&) { return false; },
                        [](const page_op::Join&) { return false; },
                        [](const page_op::Move&) { return false; },
                        [](const page_op::Delete&) { return false; },
                        [](const page_op::Add&) { return false; },
                        [](const page_op::Table&) { return false; },
                        [](const auto&) { return true; },
                    },
                    op);
}

}  // namespace

Result<void> PageResolver::resolve(const PageOp& op) {
  if (auto r = resolve_targets(op); !r) return r;
  if (!pruned_ || !keeps_references(op)) prune_definitions();
  return {};
}

Result<void> PageResolver::resolve_targets(const PageOp& op) {
  auto result = std::visit(overloaded{
                               [&](const page_op::Text& o) { return text(o); },
                               [&](const page_op::Format& o) { return format(o); },
                               [&](const page_op::Link& o) { return link(o); },
                               [&](const page_op::Equation& o) { return equation(o); },
                               [&](const page_op::Date& o) { return date(o); },
                               [&](const page_op::Color& o) -> Result<void> {
                                 page_.color = o.value;
                                 return {};
                               },
                               [&](const page_op::RuleLines& o) -> Result<void> {
                                 page_.rule_lines = o.value;
                                 return {};
                               },
                               [&](const page_op::Insert& o) { return insert(o); },
                               [&](const page_op::Split& o) { return split(o); },
                               [&](const page_op::Join& o) { return join(o); },
                               [&](const page_op::Move& o) { return move(o); },
                               [&](const page_op::Delete& o) { return remove(o); },
                               [&](const page_op::Level& o) { return level(o); },
                               [&](const page_op::Outline& o) { return outline(o); },
                               [&](const page_op::Paragraph& o) { return paragraph(o); },
                               [&](const page_op::Style& o) { return style(o); },
                               [&](const page_op::Unstyle& o) { return unstyle(o); },
                               [&](const page_op::Restyle& o) { return restyle(o); },
                               [&](const page_op::Media& o) { return media(o); },
                               [&](const page_op::List& o) { return list(o); },
                               [&](const page_op::Tags& o) { return tags(o); },
                               [&](const page_op::Add& o) { return add(o); },
                               [&](const page_op::Picture& o) { return picture(o); },
                               [&](const page_op::Attachment& o) { return attachment(o); },
                               [&](const page_op::Strokes& o) { return strokes(o); },
                               [&](const page_op::Table& o) { return table(o); },
                           },
                           op);
  const bool kept = std::exchange(places_kept_, false);
  if (!result || (!keeps_places(op) && !kept)) forget_places();
  if (!keeps_references(op) || !result) pruned_ = false;
  return result;
}

// --- The text family ---

Result<void> PageResolver::text(const page_op::Text& op) {
  auto text = text_object_mut(op.text);
  if (!text) return std::unexpected(text.error());
  auto replaced = replace_text((*text)->text, op.range.start, op.range.end, op.with);
  if (!replaced) return std::unexpected(replaced.error());
  (*text)->text = std::move(*replaced);
  refresh_page_title(page_, op.text);
  return {};
}

Result<void> PageResolver::format(const page_op::Format& op) {
  auto place = locate_text_paragraph(op.text);
  if (!place) return refused_resolution<void>("Text is not on the page");
  PageParagraph& paragraph = place->paragraph();
  auto& text = std::get<TextObject>(paragraph.content);
  auto changed = apply_format_to_range(text.text, op.range.start, op.range.end, op.set, op.clear,
                                       style_format_of(paragraph));
  if (!changed) return std::unexpected(changed.error());
  text.text = std::move(*changed);
  return {};
}

Result<void> PageResolver::link(const page_op::Link& op) {
  auto text = text_object_mut(op.text);
  if (!text) return std::unexpected(text.error());
  auto ops = build_link_ops((*text)->text, op.text, op.range.start, op.range.end, op.target);
  if (!ops) return std::unexpected(ops.error());
  for (const PageOp& expanded : *ops) {
    if (auto r = resolve_targets(expanded); !r) return r;
  }
  return {};
}

Result<void> PageResolver::equation(const page_op::Equation& op) {
  auto place = locate_text_paragraph(op.text);
  if (!place) return refused_resolution<void>("Text is not on the page");
  PageParagraph& paragraph = place->paragraph();
  auto& text = std::get<TextObject>(paragraph.content);
  const Format base = merge_format(style_format_of(paragraph), paragraph.format);
  text.text = equation_paragraph_text(op.math, base, text.text.spans.front().format);
  return {};
}

Result<void> PageResolver::date(const page_op::Date& op) {
  for (const auto& [id, words] : op.fields) {
    TextObject* field = nullptr;
    for (PageObject& object : page_.objects) {
      auto* title = std::get_if<Title>(&object);
      if (!title || !title->date) continue;
      for (Outline& outline : title->outlines) {
        if (outline.id != *title->date) continue;
        for (PageParagraph& paragraph : outline.paragraphs) {
          auto* text = std::get_if<TextObject>(&paragraph.content);
          if (text && text->id == id && !field) field = text;
        }
      }
    }
    if (!field) return refused_resolution<void>("Select the title's date or time");
    field->text = rich_text_with_format(words, field->text.spans.front().format);
  }
  page_.created = op.created;
  return {};
}

Result<void> PageResolver::paragraph(const page_op::Paragraph& op) {
  auto paragraph = paragraph_mut(op.paragraph);
  if (!paragraph) return std::unexpected(paragraph.error());
  auto* text = std::get_if<TextObject>(&(*paragraph)->content);
  if (!text) return refused_resolution<void>("Paragraph formatting belongs to text");
  text->text = with_paragraph_properties(text->text, op);
  return {};
}

Result<void> PageResolver::style(const page_op::Style& op) {
  auto paragraph = paragraph_mut(op.paragraph);
  if (!paragraph) return std::unexpected(paragraph.error());
  const Format old = style_format_of(**paragraph);
  const ExGuid key = intern_definition(page_, op.style, op.definition);
  const Format& now = page_.definitions.at(key).format;
  (*paragraph)->style = key;
  if (auto* text = std::get_if<TextObject>(&(*paragraph)->content)) text->text = restyle_runs(text->text, old, now);
  return {};
}

Result<void> PageResolver::unstyle(const page_op::Unstyle& op) {
  auto paragraph = paragraph_mut(op.paragraph);
  if (!paragraph) return std::unexpected(paragraph.error());
  const std::optional<ExGuid> former = std::exchange((*paragraph)->style, std::nullopt);
  if (!former) return {};
  auto definition = page_.definitions.find(*former);
  if (definition == page_.definitions.end()) return refused_resolution<void>("The page has no such paragraph style");
  if (auto* text = std::get_if<TextObject>(&(*paragraph)->content)) {
    text->text = restyle_runs(text->text, definition->second.format, Format{});
  }
  return {};
}

Result<void> PageResolver::restyle(const page_op::Restyle& op) {
  auto stored = page_.definitions.find(op.style);
  if (stored == page_.definitions.end()) return refused_resolution<void>("The page has no such paragraph style");
  const Format old = stored->second.format;
  Definition definition = op.definition;
  for (auto field : {&Format::space_before, &Format::space_after, &Format::line_spacing}) {
    if (auto& v = definition.format.*field) v = half_inch_round_trip(*v);
  }
  const Format now = definition.format;
  page_.definitions.try_emplace(op.into, std::move(definition));
  visit_containers(page_, [&](const ContainerPlace&, const ExGuid&, std::vector<PageParagraph>& list) {
    for (PageParagraph& paragraph : list) {
      if (paragraph.style != op.style) continue;
      paragraph.style = op.into;
      if (auto* text = std::get_if<TextObject>(&paragraph.content)) text->text = restyle_runs(text->text, old, now);
    }
    return false;
  });
  return {};
}

Result<void> PageResolver::media(const page_op::Media& op) {
  auto paragraph = paragraph_mut(op.paragraph);
  if (!paragraph) return std::unexpected(paragraph.error());
  const auto& content = (*paragraph)->content;
  if (!std::holds_alternative<TextObject>(content) && !std::holds_alternative<Attachment>(content)) {
    return refused_resolution<void>("Link a paragraph of text or a file to a recording");
  }
  if (op.media.recordings.empty() == op.media.time_ms.has_value()) {
    return refused_resolution<void>("A recording link names recordings and a moment in them");
  }
  (*paragraph)->media = op.media;
  return {};
}

Result<void> PageResolver::list(const page_op::List& op) {
  auto paragraph = paragraph_mut(op.paragraph);
  if (!paragraph) return std::unexpected(paragraph.error());
  (*paragraph)->lists.clear();
  for (const auto& [key, definition] : op.lists) (*paragraph)->lists.push_back(key);
  for (const auto& [key, definition] : op.lists) page_.definitions.insert_or_assign(key, definition);
  return {};
}

Result<void> PageResolver::tags(const page_op::Tags& op) {
  std::vector<Tag> tags = op.tags;
  for (Tag& tag : tags) {
    if (!tag.definition) continue;
    auto entry = std::ranges::find_if(op.definitions, [&](const DefinitionEntry& e) { return e.first == *tag.definition; });
    if (entry != op.definitions.end()) tag.definition = intern_definition(page_, entry->first, entry->second);
  }
  if (auto paragraph = paragraph_mut(op.target)) {
    (*paragraph)->tags = std::move(tags);
  } else if (auto text = text_object_mut(op.target)) {
    (*text)->tags = std::move(tags);
  } else if (auto table = table_mut(op.target)) {
    (*table)->tags = std::move(tags);
  } else if (auto picture = picture_mut(op.target)) {
    (*picture)->tags = std::move(tags);
  } else {
    auto attachment = attachment_mut(op.target);
    if (!attachment) return std::unexpected(attachment.error());
    (*attachment)->tags = std::move(tags);
  }
  return {};
}

Result<void> resolve_page_op(Page& page, const PageOp& op) { return PageResolver(page).resolve(op); }

Result<void> resolve_op_targets(Page& page, const PageOp& op) { return PageResolver(page).resolve_targets(op); }

}  // namespace onestore
