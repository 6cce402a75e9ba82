// The element walk: depth-first over a paragraph list in document order, each table paragraph before
// the paragraphs of its cells (rows in order, cells left to right). It keeps its own stack of frames, so
// nested tables do not recurse. With a pending splice the walk sees the document as if the splice were
// applied: the spliced container's frame walks up to three runs (the paragraphs before `start`, the new
// paragraphs, the paragraphs from `end` on) and positions count through them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "canvas/document/document.hpp"

namespace canvas {

// A container's list as the walk sees it: up to three consecutive runs.
using SplicedRuns = std::array<std::span<const PageParagraph>, 3>;

// The list as three runs when `pending` names this container (a splice that must lie within it), else
// the whole list as one run.
SplicedRuns spliced_paragraphs(std::span<const PageParagraph> paragraphs, const Container& container,
                               const DocumentSplice* pending);

class ElementWalk {
 public:
  ElementWalk(const SplicedRuns& runs, Container container, const DocumentSplice* pending);
  std::optional<ElementRef> next();

 private:
  struct Frame {
    Container container;
    SplicedRuns runs;
    std::size_t run = 0;
    std::size_t index = 0;
    std::uint64_t next_position = 0;
  };
  Frame current_;
  std::vector<Frame> suspended_;
  const DocumentSplice* pending_;
};

ElementWalk outline_elements(const OutlineDocument& document, const DocumentSplice* pending = nullptr);
// Any list, walked as the top-level container.
ElementWalk paragraph_elements(std::span<const PageParagraph> paragraphs, const DocumentSplice* pending = nullptr);
inline std::optional<ElementRef> next_element(ElementWalk& walk) { return walk.next(); }

}  // namespace canvas
