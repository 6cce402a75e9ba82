#include "onestore/op/lower/paragraph_properties.hpp"

#include <algorithm>

#include "onestore/page/op/resolve.hpp"

namespace onestore {

namespace {

constexpr const char* kMissingAfterText = "A paragraph is missing after text edits";

// A definition by identity, null when the map has none.
const Definition* definition_of(const std::map<ExGuid, Definition>& definitions, const ExGuid& id) {
  auto found = definitions.find(id);
  return found == definitions.end() ? nullptr : &found->second;
}

// The same identities in the same order, each defined alike on both pages (or on neither).
bool same_lists(std::span<const ExGuid> after, std::span<const ExGuid> now,
                const std::map<ExGuid, Definition>& after_definitions,
                const std::map<ExGuid, Definition>& working_definitions) {
  if (!std::ranges::equal(after, now)) return false;
  return std::ranges::all_of(after, [&](const ExGuid& id) {
    const Definition* a = definition_of(after_definitions, id);
    const Definition* w = definition_of(working_definitions, id);
    return a && w ? *a == *w : !a && !w;
  });
}

// The run holding the first character; an empty text's last run.
const Format& reference_format(const Paragraph& text) {
  auto first = std::ranges::find_if(text.spans, [](const Span& span) { return span.end != 0; });
  return first != text.spans.end() ? first->format : text.spans.back().format;
}

template <class T>
void settle_attribute(const Paragraph& current, const Paragraph& target, const Format& reference,
                      std::optional<T> Format::*field, T absent, std::optional<T>& change) {
  const T value = (reference.*field).value_or(absent);
  const auto holds = [&](const Span& span) { return (span.format.*field).value_or(absent) == value; };
  if (std::ranges::all_of(target.spans, holds) && !std::ranges::all_of(current.spans, holds)) change = value;
}

}  // namespace

Result<void> lower_paragraph_levels(LoweringContext& context, const IndexedPage& after) {
  WorkingLookup working(context);
  std::vector<const PageParagraph*> paragraphs;
  for (const auto& [id, outline] : after.outlines) {
    if (settled_outline(context, id)) continue;
    paragraphs.clear();
    collect_paragraphs_deep(outline->paragraphs, paragraphs);
    // In document order, so that a parent's new level has moved its subtree before its children compare.
    for (const PageParagraph* paragraph : paragraphs) {
      const PageParagraph* now = working.paragraph(paragraph->id);
      if (!now) return fail("A paragraph is missing after structural edits", 0);
      if (now->level == paragraph->level) continue;
      if (auto r = push_page_op(context, page_op::Level{paragraph->id, paragraph->level}); !r) return r;
    }
  }
  return {};
}

Result<void> lower_paragraph_styles(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                    const IndexedPage& after) {
  WorkingLookup working(context);
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const PageParagraph* now = working.paragraph(id);
    if (!now) return fail(kMissingAfterText, 0);
    if (!paragraph->style) {
      if (!now->style) continue;
      if (auto r = push_page_op(context, page_op::Unstyle{id}); !r) return r;
      continue;
    }
    // The identity decides; a changed definition of a kept style is the acceptance checks' to refuse.
    if (now->style == paragraph->style) continue;
    if (!std::holds_alternative<TextObject>(paragraph->content)) {
      return fail("Only text paragraphs take a paragraph style", 0);
    }
    const Definition* definition = definition_of(definitions, *paragraph->style);
    if (!definition) return fail("A paragraph references a missing style definition", 0);
    if (auto r = push_page_op(context, page_op::Style{id, *paragraph->style, *definition}); !r) return r;
  }
  return {};
}

Result<void> lower_paragraph_lists(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                   const IndexedPage& after) {
  WorkingLookup working(context);
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const PageParagraph* now = working.paragraph(id);
    if (!now) return fail(kMissingAfterText, 0);
    if (same_lists(paragraph->lists, now->lists, definitions, context.page.definitions)) continue;
    std::vector<DefinitionEntry> lists;
    for (const ExGuid& list : paragraph->lists) {
      const Definition* definition = definition_of(definitions, list);
      if (!definition) return fail("A paragraph references a missing list definition", 0);
      // A stored list node belongs to one paragraph: one another paragraph already uses is copied.
      ExGuid key = list;
      if (std::ranges::find(now->lists, list) == now->lists.end() && list_in_use(context.page, list)) {
        auto fresh = lowering_identity();
        if (!fresh) return std::unexpected(fresh.error());
        key = *fresh;
      }
      lists.emplace_back(key, *definition);
    }
    if (auto r = push_page_op(context, page_op::List{id, std::move(lists)}); !r) return r;
  }
  return {};
}

Result<void> lower_paragraph_media(LoweringContext& context, const IndexedPage& after) {
  WorkingLookup working(context);
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const PageParagraph* now = working.paragraph(id);
    if (!now) return fail(kMissingAfterText, 0);
    if (now->media == paragraph->media) continue;
    if (auto r = push_page_op(context, page_op::Media{id, paragraph->media}); !r) return r;
  }
  return {};
}

Result<void> lower_paragraph_formats(LoweringContext& context, const IndexedPage& after) {
  WorkingLookup working(context);
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const auto* text = std::get_if<TextObject>(&paragraph->content);
    if (!text) continue;
    const PageParagraph* now = working.paragraph(id);
    const auto* now_text = now ? std::get_if<TextObject>(&now->content) : nullptr;
    if (!now_text) return fail(kMissingAfterText, 0);
    page_op::Paragraph change = paragraph_format_change(now_text->text, text->text);
    if (!sets_paragraph_format(change)) continue;
    if (text->date_field) return fail("Generated title fields cannot be formatted as ordinary text", 0);
    change.paragraph = id;
    if (auto r = push_page_op(context, std::move(change)); !r) return r;
  }
  return {};
}

page_op::Paragraph paragraph_format_change(const Paragraph& current, const Paragraph& target) {
  page_op::Paragraph change;
  if (target.spans.empty()) return change;  // no runs to agree on
  const Format& reference = reference_format(target);
  settle_attribute(current, target, reference, &Format::alignment, std::uint8_t{0}, change.alignment);
  settle_attribute(current, target, reference, &Format::rtl, false, change.rtl);
  settle_attribute(current, target, reference, &Format::space_before, 0.0f, change.space_before);
  settle_attribute(current, target, reference, &Format::space_after, 0.0f, change.space_after);
  settle_attribute(current, target, reference, &Format::line_spacing, 0.0f, change.line_spacing);
  if (reference.language) {
    const auto holds = [&](const Span& span) { return span.format.language == reference.language; };
    if (std::ranges::all_of(target.spans, holds) && !std::ranges::all_of(current.spans, holds)) {
      change.language = reference.language;
    }
  }
  return change;
}

bool sets_paragraph_format(const page_op::Paragraph& change) {
  return change.alignment || change.rtl || change.space_before || change.space_after || change.line_spacing ||
         change.language;
}

}  // namespace onestore
