#include "onestore/op/add.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "onestore/op/apply_entries.hpp"
#include "onestore/op/attachment.hpp"
#include "onestore/op/ink.hpp"
#include "onestore/op/insertion.hpp"
#include "onestore/op/levels.hpp"
#include "onestore/op/picture.hpp"
#include "onestore/op/structure.hpp"
#include "onestore/section/edits.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

constexpr float kDefaultOutlineWidth = 468.0f;
constexpr float kDefaultIndents[] = {18.0f, 0.0f, 27.0f, 27.0f};

// The level the paragraph of `id` has among `paragraphs`; 0 for the outline itself.
std::uint32_t level_among(std::span<const PageParagraph> paragraphs, const ExGuid& id) {
  const auto found = std::ranges::find(paragraphs, id, &PageParagraph::id);
  return found == paragraphs.end() ? 0 : found->level;
}

OpResult add_outline(const PageOpContext& context, const Outline& outline) {
  if (!outline.layout.x || !outline.layout.y) return refuse("A new outline needs a position");
  const std::vector<PageParagraph>& paragraphs = outline.paragraphs;
  if (paragraphs.empty()) return refuse("A new outline needs a paragraph");
  std::set<ExGuid> seen{outline.id};
  if (auto checked = check_new_paragraphs(context, paragraphs, seen); !checked) return checked;
  if (paragraphs.front().parent) return refuse("An outline's first paragraph has no parent");
  // Every parent is the outline or a paragraph before its child, so that nothing lands outside the new
  // outline; the levels too are checked before anything is written.
  for (std::size_t i = 1; i < paragraphs.size(); ++i) {
    const PageParagraph& paragraph = paragraphs[i];
    const std::span<const PageParagraph> earlier(paragraphs.data(), i);
    const ExGuid parent = paragraph.parent.value_or(outline.id);
    if (parent != outline.id && std::ranges::find(earlier, parent, &PageParagraph::id) == earlier.end()) {
      return refuse("An inserted paragraph's parent precedes it among them");
    }
    if (paragraph.level <= level_among(earlier, parent)) return refuse("A paragraph lies deeper than its parent");
  }

  const NewOutline placed{outline.id, *outline.layout.x, *outline.layout.y};
  if (auto inserted = insert_at_anchor(context, ExGuid{}, insert_anchor::AtEnd{}, paragraphs.front(), placed, false);
      !inserted) {
    return inserted;
  }
  if (paragraphs.size() > 1 || paragraphs.front().level != 1) {
    std::vector<std::pair<ExGuid, std::uint32_t>> depths{{paragraphs.front().id, paragraphs.front().level}};
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
      const PageParagraph& paragraph = paragraphs[i];
      const ExGuid parent = paragraph.parent.value_or(outline.id);
      const std::uint32_t depth = paragraph.level - level_among(std::span(paragraphs.data(), i), parent);
      if (auto inserted = insert_at_anchor(context, parent, insert_anchor::AtEnd{}, paragraph, std::nullopt, false);
          !inserted) {
        return inserted;
      }
      if (parent == outline.id) {
        depths.emplace_back(paragraph.id, depth);
        continue;
      }
      const std::pair<ExGuid, std::uint32_t> one{paragraph.id, depth};
      if (auto set = set_child_levels(context, parent, std::span(&one, 1)); !set) return set;
    }
    if (auto set = set_child_levels(context, outline.id, depths); !set) return set;
  }
  if (auto refreshed = refresh_title_after_insertion(context); !refreshed) return refreshed;

  const Layout& layout = outline.layout;
  if (layout.max_width && (*layout.max_width != kDefaultOutlineWidth || layout.width_set_by_user)) {
    const OutlineEdit width = outline_edit::Width{*layout.max_width, layout.width_set_by_user.value_or(false)};
    if (auto edited = apply_outline_op(context, width, outline.id); !edited) return edited;
  }
  if (!outline.indents.empty() && !std::ranges::equal(outline.indents, kDefaultIndents)) {
    auto indents = encode_measurements(outline.indents, 4);
    if (!indents) return bare(indents.error());
    if (auto written = apply_outline_indents_op(context, outline.id, *indents); !written) return written;
  }
  return {};
}

}  // namespace

OpResult apply_add(const PageOpContext& context, const page_op::Add& op) {
  const ExGuid& id = page_object_id(op.object);
  if (auto fresh = require_new_identity(context, id); !fresh) return fresh;
  auto added = std::visit(overloaded{
                              [](const Title&) -> OpResult { return refuse("Titles and unsupported objects cannot be added"); },
                              [](const Unsupported&) -> OpResult {
                                return refuse("Titles and unsupported objects cannot be added");
                              },
                              [&](const Image& image) -> OpResult {
                                if (!image.layout.x || !image.layout.y) {
                                  return refuse("A new page-level picture needs a position");
                                }
                                return add_picture(context, image, std::nullopt);
                              },
                              [&](const Attachment& file) { return add_attachment(context, file, std::nullopt); },
                              [&](const Ink& ink) { return add_ink(context, ink, std::nullopt); },
                              [&](const Outline& outline) { return add_outline(context, outline); },
                          },
                          op.object);
  if (!added) return added;
  if (op.before) return move_content(context, id, std::nullopt, *op.before);
  return {};
}

}  // namespace onestore
