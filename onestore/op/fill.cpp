#include "onestore/op/fill.hpp"

#include <algorithm>
#include <map>
#include <type_traits>
#include <utility>

#include "onestore/op/lower/lower.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/new_page.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/spaces.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/declare.hpp"
#include "onestore/write/edit.hpp"

namespace onestore {

namespace {

// The objects a page's creation makes for its title, by the n of their identities in the page space.
constexpr std::uint32_t kPageNode = 12;
constexpr std::uint32_t kTitleObject = 13;
constexpr std::uint32_t kTitleOutline = 14;
constexpr std::uint32_t kTitleParagraph = 15;
constexpr std::uint32_t kTitleText = 16;

constexpr std::uint32_t kPageNodeFlags[] = {kReadOnlyFlag, kDeletableFlag, kConflictPageMarkFlag};
constexpr std::uint32_t kChangeFlags[] = {kConflictShownFlag, kConflictingChangeFlag};
constexpr std::uint32_t kTableChangeFlags[] = {kConflictingChangeFlag};

constexpr const char* kPageContentUnavailable = "Page content is unavailable";

// Sets the Boolean `flags` on `target`, on top of its change already held in `changes` when there is one,
// so that flags set for the same object earlier stay.
Result<void> flag_object(const WorkingRevision& working, const ExGuid& target, std::span<const std::uint32_t> flags,
                         ObjectChanges& changes) {
  std::vector<PropertyUpdate> values;
  for (const std::uint32_t flag : flags) values.push_back(PropertyUpdate{flag, {}});
  if (auto held = changes.find(target); held != changes.end()) {
    const auto views = property_update_views(values);
    return patch_properties(held->second.bytes, views);
  }
  auto updated = updated_object(working, target, {}, values);
  if (!updated) return std::unexpected(updated.error());
  changes.insert_or_assign(target, std::move(*updated));
  return {};
}

// The model's identities of the title objects, translated into the identities the creation gave them.
std::map<ExGuid, ExGuid> title_identities(const Page& model, const Guid& g) {
  std::map<ExGuid, ExGuid> map;
  for (const PageObject& object : model.objects) {
    const auto* title = std::get_if<Title>(&object);
    if (!title) continue;
    map.insert_or_assign(title->id, ExGuid{g, kTitleObject});
    if (title->outlines.empty()) continue;
    const Outline& outline = title->outlines.front();
    map.insert_or_assign(outline.id, ExGuid{g, kTitleOutline});
    if (outline.paragraphs.empty()) continue;
    const PageParagraph& paragraph = outline.paragraphs.front();
    map.insert_or_assign(paragraph.id, ExGuid{g, kTitleParagraph});
    // A text edit names the text itself: a title edited on both sides marks the title's text.
    if (const auto* text = std::get_if<TextObject>(&paragraph.content)) {
      map.insert_or_assign(text->id, ExGuid{g, kTitleText});
    }
  }
  return map;
}

Result<const WorkingRevision*> working_of(OpenSection& section, const ExGuid& space) {
  auto working = working_revision(section, space);
  if (!working) return std::unexpected(working.error());
  return *working;
}

// The role-1 root of a page space, with its decoded object.
struct PageRoot {
  ExGuid id;
  const DocumentObject* object = nullptr;
};

Result<PageRoot> page_root(const WorkingRevision& working) {
  const auto& roots = working.view.decoded.roots;
  const auto root = roots.find(1);
  if (root == roots.end()) return fail(kPageContentUnavailable, 0);
  const auto object = working.view.decoded.objects.find(root->second);
  if (object == working.view.decoded.objects.end()) return fail(kPageContentUnavailable, 0);
  return PageRoot{root->second, &object->second};
}

// Sets the reference list `id` of `object`, or removes the property when the list is empty.
Result<void> put_reference_list(EditableObject& object, std::uint32_t id, std::span<const ExGuid> targets) {
  if (!targets.empty()) return set_reference_list(object, id, targets);
  return replace_properties(object.bytes, std::span(&id, 1));
}

// The first title's first paragraph, when it holds text.
template <class Model, class Paragraph = std::conditional_t<std::is_const_v<Model>, const PageParagraph, PageParagraph>>
Paragraph* title_paragraph(Model& page) {
  for (auto& object : page.objects) {
    auto* title = std::get_if<Title>(&object);
    if (!title || title->outlines.empty() || title->outlines.front().paragraphs.empty()) continue;
    auto& paragraph = title->outlines.front().paragraphs.front();
    if (std::holds_alternative<TextObject>(paragraph.content)) return &paragraph;
    return nullptr;
  }
  return nullptr;
}

// Calls `each` with every field of a title's look: its emphasis, font, size, colour and highlight.
template <class Each>
void for_each_look_field(Each each) {
  each(&Format::bold);
  each(&Format::italic);
  each(&Format::underline);
  each(&Format::strike);
  each(&Format::font);
  each(&Format::font_size);
  each(&Format::color);
  each(&Format::highlight);
}

// What a title run is drawn in, field by field: the run's own formatting, else its paragraph's, else
// that of the paragraph's style.
Format shown_title_look(const Page& page, const PageParagraph& paragraph, const Format& run) {
  const Format* style = nullptr;
  if (paragraph.style) {
    if (const auto found = page.definitions.find(*paragraph.style); found != page.definitions.end()) {
      style = &found->second.format;
    }
  }
  Format look;
  for_each_look_field([&](auto field) {
    for (const Format* from : {&run, &paragraph.format, style}) {
      if (from && (from->*field)) {
        look.*field = from->*field;
        return;
      }
    }
  });
  return look;
}

// `base` with every field `look` gives set to it.
Format overlaid(Format base, const Format& look) {
  for_each_look_field([&](auto field) {
    if (look.*field) base.*field = look.*field;
  });
  return base;
}

// The kept title's text takes the look the source's title is drawn in as its runs' own formatting: run by
// run where the two texts are the same, else the look of the source's first run over the whole text.
void carry_title_look(Page& target, const Page& source) {
  const PageParagraph* from = title_paragraph(source);
  PageParagraph* to = title_paragraph(target);
  if (!from || !to) return;
  const Paragraph& shown = std::get<TextObject>(from->content).text;
  Paragraph& kept = std::get<TextObject>(to->content).text;
  if (kept.text.empty()) return;
  const Format base = kept.spans.empty() ? Format{} : kept.spans.front().format;
  std::vector<Span> spans;
  if (shown.text == kept.text && !shown.spans.empty()) {
    for (const Span& span : shown.spans) {
      spans.push_back(Span{span.end, overlaid(base, shown_title_look(source, *from, span.format))});
    }
  } else {
    const Format first = shown.spans.empty() ? Format{} : shown.spans.front().format;
    spans.push_back(Span{kept.text.size(), overlaid(base, shown_title_look(source, *from, first))});
  }
  kept.spans = std::move(spans);
}

}  // namespace

std::vector<ExGuid> object_reference_list(const DocumentObject& object, std::uint32_t id) {
  if (object.extra.empty()) return {};
  for (const ExtraProperty& property : object.extra.front()) {
    if ((property.id & 0x7FFFFFFFu) != (id & 0x7FFFFFFFu)) continue;
    if (const auto* ids = std::get_if<extra_value::ObjectIds>(&property.value)) return ids->ids;
  }
  return {};
}

Page fill_target_model(const Page& before, const Page& source) {
  Page target = source;
  std::erase_if(target.objects, [](const PageObject& object) { return std::holds_alternative<Title>(object); });
  for (PageObject& object : target.objects) {
    if (auto* ink = std::get_if<Ink>(&object)) ink->layout = Layout{};
  }
  std::vector<PageObject> titles;
  for (const PageObject& object : before.objects) {
    if (std::holds_alternative<Title>(object)) titles.push_back(object);
  }
  // Last, where the filled page keeps them: every object the filling adds goes in before the first title.
  target.objects.insert(target.objects.end(), titles.begin(), titles.end());
  // The title objects keep their styles; what only the source's titles referred to goes with them.
  target.definitions.insert(before.definitions.begin(), before.definitions.end());
  drop_unreferenced_definitions(target);
  carry_title_look(target, source);
  target.title = before.title;
  target.identity = before.identity;
  target.created = before.created;
  target.margin_origin = before.margin_origin;
  return target;
}

OpResult fill_page_from_model(OpenSection& section, std::string_view author, const ExGuid& space,
                              const Page& source) {
  auto before = open_page_model(section, space);
  if (!before) return bare(before.error());
  const Page target = fill_target_model(*before, source);
  auto ops = lower_page_change(*before, target);
  if (!ops) return bare(ops.error());
  const PageOpContext context{section, author, space};
  for (const PageOp& op : *ops) {
    if (auto done = apply_page_op(context, op); !done) return done;
  }
  return {};
}

OpResult mark_conflict_page(OpenSection& section, const ExGuid& space, const Page& model,
                            std::span<const ExGuid> conflicting) {
  const std::map<ExGuid, ExGuid> titles = title_identities(model, space.guid);
  auto working = working_of(section, space);
  if (!working) return bare(working.error());
  const auto& stored = (*working)->objects.revision.objects;
  ObjectChanges changes;
  if (auto flagged = flag_object(**working, ExGuid{space.guid, kPageNode}, kPageNodeFlags, changes); !flagged) {
    return bare(flagged.error());
  }
  for (const ExGuid& named : conflicting) {
    const auto title = titles.find(named);
    const ExGuid id = title == titles.end() ? named : title->second;
    const auto object = stored.find(id);
    if (object == stored.end()) return not_on_page(id);
    const std::span<const std::uint32_t> flags =
        object->second.jcid == kTableJcid ? std::span<const std::uint32_t>(kTableChangeFlags) : kChangeFlags;
    if (auto flagged = flag_object(**working, id, flags, changes); !flagged) return bare(flagged.error());
  }
  return changes_applied(apply_object_changes(section, space, {}, std::move(changes)));
}

OpResult attach_conflict_page(OpenSection& section, const ExGuid& of, const ExGuid& space,
                              EditableObject metadata_record) {
  auto working = working_of(section, of);
  if (!working) return bare(working.error());
  auto root = page_root(**working);
  if (!root) return bare(root.error());
  std::vector<ExGuid> spaces = root->object->child_spaces;
  spaces.push_back(space);
  std::vector<ExGuid> metadata = object_reference_list(*root->object, kMetadataCopiesPid);
  const ExGuid metadata_id = metadata_copy_identity(space.guid);
  metadata.push_back(metadata_id);
  if (auto own = compact_id_for(metadata_record, metadata_id); !own) return bare(own.error());
  auto editable = updated_object(**working, root->id, {}, {});
  if (!editable) return bare(editable.error());
  if (auto set = set_reference_list(*editable, kChildSpacesPid, spaces); !set) return bare(set.error());
  if (auto set = set_reference_list(*editable, kMetadataCopiesPid, metadata); !set) return bare(set.error());
  ObjectChanges changes;
  changes.emplace(root->id, std::move(*editable));
  changes.emplace(metadata_id, std::move(metadata_record));
  if (auto done = changes_applied(apply_object_changes(section, of, {}, std::move(changes))); !done) return done;
  if (auto flagged = set_page_metadata_flag(section, of, kConflictPagesFlag, true); !flagged) {
    return bare(flagged.error());
  }
  return {};
}

namespace {

// Whether the page of `of` records the page of `space` among its conflict pages.
// Where it cannot be read, it does not: the creation then says what is wrong.
bool records_conflict_page(OpenSection& section, const ExGuid& of, const ExGuid& space) {
  if (!section.spaces.contains(space)) return false;
  auto working = working_of(section, of);
  if (!working) return false;
  auto root = page_root(**working);
  if (!root) return false;
  return std::ranges::find(root->object->child_spaces, space) != root->object->child_spaces.end();
}

// The conflict page of `space` given the content of `model` in place: its page node's read-only flag is
// lifted for the filling alone (the window's edits stay refused by it), then the page is flagged again,
// at the objects `conflicting` names too.
OpResult refill_conflict_page(OpenSection& section, std::string_view author, const ExGuid& space, const Page& model,
                              std::span<const ExGuid> conflicting) {
  auto working = working_of(section, space);
  if (!working) return bare(working.error());
  const ExGuid node{space.guid, kPageNode};
  const std::uint32_t lifted = kReadOnlyFlag;
  auto editable = updated_object(**working, node, std::span(&lifted, 1), {});
  if (!editable) return bare(editable.error());
  ObjectChanges changes;
  changes.emplace(node, std::move(*editable));
  if (auto done = changes_applied(apply_object_changes(section, space, {}, std::move(changes))); !done) return done;
  if (auto filled = fill_page_from_model(section, author, space, model); !filled) return filled;
  return mark_conflict_page(section, space, model, conflicting);
}

}  // namespace

OpResult record_conflict_page(OpenSection& section, std::string_view author, const section_op::Conflict& op) {
  const ExGuid held{op.creation.guid, 1};
  if (records_conflict_page(section, op.of, held)) {
    return refill_conflict_page(section, author, held, op.page, op.objects);
  }
  auto pages = list_pages(section);
  if (!pages) return bare(pages.error());
  const auto listed = std::ranges::find(*pages, op.of, &PageListEntry::page);
  if (listed == pages->end()) return not_on_page(op.of);
  auto page = insert_conflict_page(section, op.creation, op.page.title, listed->level);
  if (!page) return bare(page.error());
  const ExGuid space{op.creation.guid, 1};
  // The conflict page's metadata, recorded on the conflicted page as well.
  const auto metadata = page->roles.find(2);
  if (metadata == page->roles.end() || !page->page_objects.contains(metadata->second)) {
    return bare(Error{0, kPageContentUnavailable});
  }
  EditableObject metadata_record = page->page_objects.at(metadata->second);
  if (auto added = add_object_space(section, space, page->roles, std::move(page->page_objects)); !added) {
    return bare(added.error());
  }
  if (auto filled = fill_page_from_model(section, author, space, op.page); !filled) return filled;
  if (auto marked = mark_conflict_page(section, space, op.page, op.objects); !marked) return marked;
  return attach_conflict_page(section, op.of, space, std::move(metadata_record));
}

OpResult remove_conflict_page(OpenSection& section, const ExGuid& page, const ExGuid& conflict) {
  auto working = working_of(section, page);
  if (!working) return bare(working.error());
  auto root = page_root(**working);
  if (!root) return bare(root.error());
  const std::vector<ExGuid>& spaces = root->object->child_spaces;
  const std::vector<ExGuid> metadata = object_reference_list(*root->object, kMetadataCopiesPid);
  // The metadata list is read in step with the space list when the two are as long; a list out of step
  // loses the removed page's metadata identity wherever it stands.
  const bool parallel = metadata.size() == spaces.size();
  const ExGuid removed_metadata = metadata_copy_identity(conflict.guid);
  std::vector<ExGuid> remaining_spaces, remaining_metadata;
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    if (spaces[i] == conflict) continue;
    remaining_spaces.push_back(spaces[i]);
    if (parallel) remaining_metadata.push_back(metadata[i]);
  }
  if (!parallel) {
    std::ranges::copy_if(metadata, std::back_inserter(remaining_metadata),
                         [&](const ExGuid& id) { return id != removed_metadata; });
  }
  if (remaining_spaces.empty()) remaining_metadata.clear();
  auto editable = updated_object(**working, root->id, {}, {});
  if (!editable) return bare(editable.error());
  if (auto set = put_reference_list(*editable, kChildSpacesPid, remaining_spaces); !set) return bare(set.error());
  if (auto set = put_reference_list(*editable, kMetadataCopiesPid, remaining_metadata); !set) {
    return bare(set.error());
  }
  ObjectChanges changes;
  changes.emplace(root->id, std::move(*editable));
  if (auto done = changes_applied(apply_object_changes(section, page, {}, std::move(changes))); !done) return done;
  if (remaining_spaces.empty()) {
    if (auto flagged = set_page_metadata_flag(section, page, kConflictPagesFlag, false); !flagged) {
      return bare(flagged.error());
    }
  }
  return {};
}

}  // namespace onestore
