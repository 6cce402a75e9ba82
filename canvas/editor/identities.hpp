// Paragraphs, tables and outlines indexed by identity, and identities picked from lists. Each answer
// keeps walk or list order; callers make ordered maps or sets of them. Nothing here changes what it reads
// but tint_paragraphs, which changes only the tints.
#pragma once

#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "canvas/document/walk.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// Every text paragraph of the walk with its identity.
std::vector<std::pair<ExGuid, const PageParagraph*>> paragraph_entries(ElementWalk& walk);
// Every table of the walk by the table's own identity, with the element that holds it.
std::vector<std::pair<ExGuid, const PageParagraph*>> table_entries(ElementWalk& walk);
// Every outline of the page's outline objects and titles, in page order, then those of `more`.
std::vector<std::pair<ExGuid, const onestore::Outline*>> page_outline_entries(
    std::span<const onestore::PageObject> objects, std::span<const onestore::Outline> more);
// Every text paragraph whose identity, or whose text object's identity, is listed takes the tint (any
// tint it had is replaced), those of table cells at any depth included; other elements are left alone.
void tint_paragraphs(OutlineDocument& document, std::span<const ExGuid> identities, std::uint32_t tint);
// The identities of the elements that are indented under no paragraph.
std::vector<ExGuid> unparented_identities(std::span<const PageParagraph> elements);

// The identities of `first`'s records that no record of `second` carries, in order.
template <class A, class B, class IdA, class IdB>
std::vector<ExGuid> identities_not_in(std::span<const A> first, std::span<const B> second, IdA id_a, IdB id_b) {
  std::vector<ExGuid> out;
  for (const A& record : first) {
    const ExGuid& id = std::invoke(id_a, record);
    if (std::ranges::none_of(second, [&](const B& other) { return std::invoke(id_b, other) == id; })) out.push_back(id);
  }
  return out;
}

}  // namespace canvas
