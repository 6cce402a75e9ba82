#include "onestore/op/lower/tags.hpp"

#include <algorithm>
#include <vector>

#include "onestore/op/lower/paragraph_properties.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

// One object whose tags are compared: its identity, its tags after the edit and a copy of the working
// page's, taken before any of the paragraph's operations is pushed.
struct TagTarget {
  ExGuid target;
  std::span<const Tag> after;
  std::vector<Tag> before;
};

// The content object of `after` with its tags, when `now` holds content of the same kind.
std::optional<TagTarget> content_tags(const ParagraphContent& after, const ParagraphContent& now) {
  if (after.index() != now.index()) return std::nullopt;
  return std::visit(
      overloaded{
          [&](const TextObject& a) -> std::optional<TagTarget> {
            return TagTarget{a.id, a.tags, std::get<TextObject>(now).tags};
          },
          [&](const Table& a) -> std::optional<TagTarget> { return TagTarget{a.id, a.tags, std::get<Table>(now).tags}; },
          [&](const Image& a) -> std::optional<TagTarget> { return TagTarget{a.id, a.tags, std::get<Image>(now).tags}; },
          [&](const Attachment& a) -> std::optional<TagTarget> {
            return TagTarget{a.id, a.tags, std::get<Attachment>(now).tags};
          },
          [](const Ink&) -> std::optional<TagTarget> { return std::nullopt; },
          [](const Unsupported&) -> std::optional<TagTarget> { return std::nullopt; },
      },
      after);
}

// The position and width of one outline kept from the page before, `now` being the working page's.
Result<void> lower_outline_geometry(LoweringContext& context, const ExGuid& id, const Layout& now,
                                    const Layout& after) {
  // All of them first: the working layout changes with the position.
  auto ops = outline_geometry_ops(id, now, after);
  if (!ops) return std::unexpected(std::move(ops.error()));
  for (PageOp& op : *ops) {
    if (auto r = push_page_op(context, std::move(op)); !r) return r;
  }
  return {};
}

}  // namespace

Result<std::vector<PageOp>> outline_geometry_ops(const ExGuid& outline, const Layout& previous,
                                                 const Layout& present) {
  std::vector<PageOp> ops;
  // Floats compare exactly; an unset value differs from every set one.
  if (previous.x != present.x || previous.y != present.y) {
    if (!present.x || !present.y) return fail("An outline position needs both coordinates", 0);
    ops.emplace_back(page_op::Outline{outline, outline_edit::Position{*present.x, *present.y}});
  }
  if (previous.max_width != present.max_width || previous.width_set_by_user != present.width_set_by_user) {
    if (!present.max_width) return fail("An outline width cannot be removed", 0);
    ops.emplace_back(
        page_op::Outline{outline, outline_edit::Width{*present.max_width, present.width_set_by_user.value_or(false)}});
  }
  return ops;
}

Result<void> lower_tags(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                        const ExGuid& target, std::span<const Tag> after, std::span<const Tag> before) {
  if (std::ranges::equal(after, before)) return {};
  std::vector<DefinitionEntry> referred;
  for (const Tag& tag : after) {
    if (!tag.definition) continue;
    auto found = definitions.find(*tag.definition);
    if (found == definitions.end()) continue;
    if (std::ranges::any_of(referred, [&](const DefinitionEntry& entry) { return entry.first == found->first; })) {
      continue;
    }
    referred.emplace_back(found->first, found->second);
  }
  return push_page_op(context, page_op::Tags{target, std::vector<Tag>(after.begin(), after.end()), std::move(referred)});
}

Result<void> lower_paragraph_tags(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                  const IndexedPage& after) {
  WorkingLookup working(context);
  std::vector<TagTarget> targets;
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const PageParagraph* now = working.paragraph(id);
    if (!now) return fail("A paragraph is missing after text edits", 0);
    targets.clear();
    targets.push_back(TagTarget{id, paragraph->tags, now->tags});
    if (auto content = content_tags(paragraph->content, now->content)) targets.push_back(std::move(*content));
    for (const TagTarget& t : targets) {
      if (auto r = lower_tags(context, definitions, t.target, t.after, t.before); !r) return r;
    }
  }
  return {};
}

Result<void> lower_outline_states(LoweringContext& context, const SortedMap<ExGuid, const Outline*>& before,
                                  const IndexedPage& after) {
  WorkingLookup working(context);
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const PageParagraph* now = working.paragraph(id);
    if (!now) return fail("A paragraph is missing after text edits", 0);
    if (now->collapsed == paragraph->collapsed) continue;
    if (auto r = push_page_op(context, page_op::Outline{id, outline_edit::Collapsed{paragraph->collapsed}}); !r) {
      return r;
    }
  }
  // The working page's outlines by identity, as places in its object list, which these operations keep.
  std::map<ExGuid, std::size_t> outlines;
  for (std::size_t i = 0; i < context.page.objects.size(); ++i) {
    if (const auto* outline = std::get_if<Outline>(&context.page.objects[i])) outlines.try_emplace(outline->id, i);
  }
  for (const auto& [id, outline] : after.outlines) {
    if (after.title_outlines.contains(id) || !before.contains(id)) continue;
    auto found = outlines.find(id);
    if (found == outlines.end()) return fail("An outline is missing after text edits", 0);
    const Layout now = std::get<Outline>(context.page.objects[found->second]).layout;
    if (auto r = lower_outline_geometry(context, id, now, outline->layout); !r) return r;
  }
  return {};
}

}  // namespace onestore
