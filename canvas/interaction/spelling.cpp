// Moving between spelling findings and looking one up at a text position.
#include "canvas/interaction/spelling.hpp"

#include <algorithm>
#include <compare>
#include <functional>

#include "canvas/document/document.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/interaction/view.hpp"

namespace canvas {

namespace spelling_detail {

// The later end of a selection, by element, then offset.
std::pair<std::uint64_t, std::uint32_t> later_end(const OutlineSelection& s) {
  const auto anchor = std::pair{s.anchor_element, s.anchor_offset};
  const auto focus = std::pair{s.focus_element, s.focus_offset};
  return std::max(anchor, focus);
}

std::pair<std::uint64_t, std::uint32_t> earlier_end(const OutlineSelection& s) {
  const auto anchor = std::pair{s.anchor_element, s.anchor_offset};
  const auto focus = std::pair{s.focus_element, s.focus_offset};
  return std::min(anchor, focus);
}

const onestore::TextObject* element_text(const EditableOutline& outline, std::uint64_t element) {
  const std::optional<ElementRef> found = find_element(outline.document, element);
  return found ? text_object(*found->paragraph) : nullptr;
}

}  // namespace spelling_detail

std::vector<const EditableOutline*> outlines_in_reading_order(const PageEditor& editor) {
  std::vector<const EditableOutline*> order = editor_outlines(editor);
  std::stable_sort(order.begin(), order.end(), [](const EditableOutline* a, const EditableOutline* b) {
    const auto by_y = std::strong_order(a->y.value_or(0.0f), b->y.value_or(0.0f));
    if (by_y != 0) return by_y < 0;
    return std::strong_order(a->x.value_or(0.0f), b->x.value_or(0.0f)) < 0;
  });
  return order;
}

std::optional<FindingContext> finding_context(const EditableOutline& outline, std::uint64_t element,
                                              const SpellingMark& finding) {
  const onestore::TextObject* object = spelling_detail::element_text(outline, element);
  if (!object || finding.start > finding.end) return std::nullopt;
  const FormattedText& text = object->text;
  const auto start = onestore::utf16_offset(text.text, finding.start);
  const auto end = onestore::utf16_offset(text.text, finding.end);
  if (!start || !end) return std::nullopt;
  FindingContext context;
  context.word = text.text.substr(finding.start, finding.end - finding.start);
  for (const onestore::Span& span : text.spans) {
    if (span.end > finding.start) {
      context.language = span.format.language.value_or(1033);
      break;
    }
  }
  context.start = *start;
  context.end = *end;
  context.outline = outline.identity;
  context.element = element;
  context.kind = finding.kind;
  return context;
}

std::string display_text(FindingError error) {
  switch (error) {
    case FindingError::UnmarkedWord:
      return "Unmarked word";
    case FindingError::MissingParagraph:
      return "Missing paragraph";
  }
  return "Unmarked word";
}

std::expected<std::optional<FindingSelected>, FindingFailure> select_next_finding(PageCanvas& canvas) {
  using namespace spelling_detail;
  if (!canvas.spelling || !canvas.spelling->state) return std::nullopt;
  const SpellingHandle& handle = *canvas.spelling;
  const std::vector<const EditableOutline*> order = outlines_in_reading_order(canvas.editor);
  const EditableOutline& active = active_outline(canvas.editor);

  FindingSearch search;
  for (std::uint64_t k = 0; k < order.size(); ++k) {
    if (order[k]->identity != active.identity) continue;
    const auto [element, offset] = later_end(active.selection);
    search.caret = FindingCaret{k, element, offset};
    break;
  }
  const ParagraphFindings findings = [&handle](const FormattedText& text) { return request_findings(handle, text); };
  std::optional<Finding> next;
  for (std::uint64_t i = 0; i < order.size() && !next; ++i) {
    MisspellingWalk walk(*order[i], i, findings);
    next = next_misspelling(walk, search);
  }
  // Past the last finding the search wraps to the first one of the page.
  if (!next) next = search.first;
  if (!next) return std::nullopt;

  const EditableOutline& outline = *order[next->outline];
  const ExGuid identity = outline.identity;
  const std::optional<FindingContext> context =
      finding_context(outline, next->element, {next->start, next->end, next->kind});
  if (!context) return std::unexpected(FindingError::UnmarkedWord);
  const onestore::TextObject* object = element_text(outline, next->element);
  if (!object) return std::unexpected(FindingError::MissingParagraph);
  const auto start = onestore::utf16_offset(object->text.text, next->start);
  if (!start) return std::unexpected(CanvasFailure{start.error()});
  const auto end = onestore::utf16_offset(object->text.text, next->end);
  if (!end) return std::unexpected(CanvasFailure{end.error()});

  if (!focus_outline(canvas.editor, identity)) return std::unexpected(CanvasFailure{EditError::InvalidRange});
  OutlineSelection selection;
  selection.anchor_element = selection.focus_element = next->element;
  selection.anchor_offset = *start;
  selection.focus_offset = *end;
  if (!set_selection(canvas.editor, selection)) return std::unexpected(CanvasFailure{EditError::InvalidRange});
  CanvasOutcome outcome = reveal_selection(canvas);
  if (const CanvasFailure* failure = outcome.failure()) return std::unexpected(*failure);
  return FindingSelected{std::move(outcome), *context};
}

std::optional<FindingContext> spelling_finding_at(const PageCanvas& canvas, std::uint64_t element,
                                                  std::uint32_t offset) {
  if (!canvas.spelling || !canvas.spelling->state) return std::nullopt;
  const EditableOutline& outline = active_outline(canvas.editor);
  const onestore::TextObject* object = spelling_detail::element_text(outline, element);
  if (!object) return std::nullopt;
  const auto position = onestore::byte_offset(object->text.text, offset);
  if (!position) return std::nullopt;
  for (const SpellingMark& mark : request_findings(*canvas.spelling, object->text)) {
    if (mark.kind == 2 || mark.start > *position || *position > mark.end) continue;
    return finding_context(outline, element, mark);
  }
  return std::nullopt;
}

std::optional<FindingContext> spelling_finding_at_point(const PageCanvas& canvas, draw::Point point) {
  if (!canvas.spelling) return std::nullopt;
  const EditableOutline& outline = active_outline(canvas.editor);
  const auto hit = hit_test_point(canvas.editor, ClickMode::Caret, point.x - outline.x.value_or(0.0f),
                                  point.y - outline.y.value_or(0.0f));
  if (!hit) return std::nullopt;
  return spelling_finding_at(canvas, hit->focus_element, hit->focus_offset);
}

std::optional<FindingContext> spelling_finding_at_selection(const PageCanvas& canvas) {
  const OutlineSelection& selection = active_outline(canvas.editor).selection;
  const auto [element, offset] = spelling_detail::earlier_end(selection);
  std::optional<FindingContext> found = spelling_finding_at(canvas, element, offset);
  if (!found || selection.collapsed()) return found;
  const auto [last_element, last_offset] = spelling_detail::later_end(selection);
  if (spelling_finding_at(canvas, last_element, last_offset) != found) return std::nullopt;
  return found;
}

}  // namespace canvas
