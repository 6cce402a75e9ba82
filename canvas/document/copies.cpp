#include "canvas/document/copies.hpp"

#include <algorithm>
#include <limits>

namespace canvas {
namespace copies_detail {

onestore::Outline identity_only(const onestore::Outline& outline) {
  onestore::Outline out;
  out.id = outline.id;
  return out;
}

}  // namespace copies_detail

void rebase_paragraphs(std::span<const PageParagraph> run, const std::map<ExGuid, Rebase>& instructions,
                       const std::set<ExGuid>& keep_parent, const std::map<ExGuid, ExGuid>& substitutions,
                       std::map<ExGuid, std::int32_t>& shifts, std::vector<PageParagraph>& out) {
  for (const PageParagraph& paragraph : run) {
    PageParagraph copy = paragraph;
    std::int32_t shift = 0;
    if (const auto instruction = instructions.find(paragraph.id); instruction != instructions.end()) {
      copy.parent = instruction->second.parent;
      shift = instruction->second.shift;
    } else if (paragraph.parent) {
      const auto substitute = substitutions.find(*paragraph.parent);
      if (!keep_parent.contains(paragraph.id) && substitute != substitutions.end()) {
        copy.parent = substitute->second;
      } else if (const auto recorded = shifts.find(*paragraph.parent); recorded != shifts.end()) {
        shift = recorded->second;
      }
    }
    const std::int64_t level = static_cast<std::int64_t>(paragraph.level) + shift;
    copy.level = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(level, 1, std::numeric_limits<std::uint32_t>::max()));
    shifts[paragraph.id] = shift;
    out.push_back(std::move(copy));
  }
}

void reparent_paragraphs(std::span<const PageParagraph> run, const std::map<ExGuid, std::optional<ExGuid>>& parents,
                         std::vector<PageParagraph>& out) {
  for (const PageParagraph& paragraph : run) {
    PageParagraph copy = paragraph;
    if (const auto found = parents.find(paragraph.id); found != parents.end()) copy.parent = found->second;
    out.push_back(std::move(copy));
  }
}

void object_skeletons(std::span<const onestore::PageObject> objects, std::vector<onestore::PageObject>& out) {
  for (const onestore::PageObject& object : objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) {
      out.emplace_back(copies_detail::identity_only(*outline));
    } else if (const auto* title = std::get_if<onestore::Title>(&object)) {
      onestore::Title copy;
      copy.id = title->id;
      copy.date = title->date;
      copy.layout = title->layout;
      for (const onestore::Outline& o : title->outlines) copy.outlines.push_back(copies_detail::identity_only(o));
      out.emplace_back(std::move(copy));
    } else {
      out.push_back(object);
    }
  }
}

}  // namespace canvas
