#include "onestore/op/structure.hpp"

#include "onestore/op/insertion.hpp"

namespace onestore {

// For now each paragraph goes under the container in list order, without levels.
OpResult insert_paragraphs(const PageOpContext& context, const ExGuid& container, const std::optional<ExGuid>& before,
                           std::span<const PageParagraph> paragraphs) {
  if (paragraphs.empty()) return refuse("Insert at least one paragraph");
  for (const PageParagraph& paragraph : paragraphs) {
    const InsertAnchor anchor = before ? InsertAnchor(insert_anchor::BeforeChild{*before}) : InsertAnchor(insert_anchor::AtEnd{});
    if (auto inserted = insert_at_anchor(context, container, anchor, paragraph, std::nullopt); !inserted) return inserted;
  }
  return {};
}

OpResult move_content(const PageOpContext&, const ExGuid&, const std::optional<ExGuid>&, const std::optional<ExGuid>&) {
  return refuse("Page content cannot be moved on a stored page yet");
}

Expected<ExGuid, OpFailure> single_parent(const PageOpContext&, const ExGuid&) {
  return refuse("Page content must have one parent");
}

Expected<ExGuid, OpFailure> content_parent(const PageOpContext&, const ExGuid&) {
  return refuse("Page content must have one parent");
}

}  // namespace onestore
