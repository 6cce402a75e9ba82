#include "canvas/document/walk.hpp"

#include <utility>

namespace canvas {

SplicedRuns spliced_paragraphs(std::span<const PageParagraph> paragraphs, const Container& container,
                               const DocumentSplice* pending) {
  if (pending && pending->container == container) {
    return {paragraphs.subspan(0, pending->start), std::span<const PageParagraph>(pending->paragraphs),
            paragraphs.subspan(pending->end)};
  }
  return {std::span<const PageParagraph>(), std::span<const PageParagraph>(), paragraphs};
}

ElementWalk::ElementWalk(const SplicedRuns& runs, Container container, const DocumentSplice* pending)
    : current_{std::move(container), runs}, pending_(pending) {}

std::optional<ElementRef> ElementWalk::next() {
  for (;;) {
    while (current_.run < current_.runs.size() && current_.index >= current_.runs[current_.run].size()) {
      ++current_.run;
      current_.index = 0;
    }
    if (current_.run < current_.runs.size()) break;
    if (suspended_.empty()) return std::nullopt;
    current_ = std::move(suspended_.back());
    suspended_.pop_back();
  }
  const PageParagraph& paragraph = current_.runs[current_.run][current_.index++];
  ElementRef found{current_.container, current_.next_position++, &paragraph};
  if (const onestore::Table* table = table_of(paragraph)) {
    suspended_.push_back(std::move(current_));
    // Pushed last cell first, so that the first cell of the first row is walked first.
    for (auto row = table->rows.rbegin(); row != table->rows.rend(); ++row) {
      for (auto cell = row->cells.rbegin(); cell != row->cells.rend(); ++cell) {
        Container inside = container::Cell{cell->id};
        SplicedRuns runs = spliced_paragraphs(cell->paragraphs, inside, pending_);
        suspended_.push_back(Frame{std::move(inside), runs});
      }
    }
    current_ = std::move(suspended_.back());
    suspended_.pop_back();
  }
  return found;
}

ElementWalk outline_elements(const OutlineDocument& document, const DocumentSplice* pending) {
  Container top = container::Top{};
  return ElementWalk(spliced_paragraphs(document.paragraphs, top, pending), top, pending);
}

ElementWalk paragraph_elements(std::span<const PageParagraph> paragraphs, const DocumentSplice* pending) {
  Container top = container::Top{};
  return ElementWalk(spliced_paragraphs(paragraphs, top, pending), top, pending);
}

}  // namespace canvas
