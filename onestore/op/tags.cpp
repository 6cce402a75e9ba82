#include "onestore/op/tags.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "onestore/document/tag_limit.hpp"
#include "onestore/edit/edit.hpp"
#include "onestore/edit/paragraph.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/list_definitions.hpp"
#include "onestore/section/pages/stored.hpp"

namespace onestore {

namespace {

constexpr const char* kOneTagPerActionType = "An element holds one note tag per action type";

constexpr std::uint32_t kClearedListProperties[] = {
    kListFormatPid, kListFontPid, kListRestartPid, kListBulletPid, kListBulletFlagsPid, kFontPid,
    kFontSizePid,   kFontColorPid, kLanguagePid,   kBoldPid,      kItalicPid,
};

std::vector<std::uint8_t> u16_value(std::uint16_t v) { return le_value(v, 2); }
std::vector<std::uint8_t> u32_value(std::uint32_t v) { return le_value(v, 4); }

// A definition to write: its identity and, for one the page does not store yet, its values.
struct DefinitionToWrite {
  ExGuid id;
  std::optional<std::vector<PropertyUpdate>> values;
};

// A state: its definition (none for a task tag) and its values.
struct TagState {
  std::optional<ExGuid> definition;
  std::vector<PropertyUpdate> values;
};

std::vector<PropertyUpdate> new_definition_values(const kind::TagDefinition& d) {
  const std::uint16_t shape = d.shape.value_or(0);
  const std::uint32_t status = (d.label ? 1u : 0u) | (d.color ? 2u : 0u) | (d.highlight ? 4u : 0u) |
                               (shape != 0 ? 8u : 0u);
  std::vector<PropertyUpdate> values{
      {kActionItemSchemaVersionPid, {0}},
      {kNoteTagActionTypePid, u16_value(d.action_type.value_or(0))},
      {kNoteTagShapePid, u16_value(shape)},
      {kNoteTagPropertyStatusPid, u32_value(status)},
  };
  if (d.label) values.push_back({kNoteTagLabelPid, utf16le_value(*d.label)});
  if (d.color) values.push_back({kNoteTagColorPid, u32_value(*d.color)});
  if (d.highlight) values.push_back({kNoteTagHighlightPid, u32_value(*d.highlight)});
  return values;
}

// The tag's times that are given, in the order of `order` (the four time properties, each once).
void add_times(std::vector<PropertyUpdate>& values, const Tag& tag, std::initializer_list<std::uint32_t> order) {
  for (const std::uint32_t pid : order) {
    const std::optional<std::uint32_t>& time = pid == kNoteTagStartPid     ? tag.start
                                               : pid == kNoteTagDuePid     ? tag.due
                                               : pid == kNoteTagCreatedPid ? tag.created
                                                                           : tag.completed;
    if (time) values.push_back({pid, u32_value(*time)});
  }
}

TagState definition_state(const Tag& tag) {
  TagState state{tag.definition, {}};
  auto& v = state.values;
  if (tag.action_type) v.push_back({kNoteTagActionTypePid, u16_value(*tag.action_type)});
  add_times(v, tag, {kNoteTagCreatedPid, kNoteTagCompletedPid, kNoteTagStartPid, kNoteTagDuePid});
  v.push_back({kNoteTagStatusPid, u16_value(tag.status)});
  if (tag.task_id) v.push_back({kNoteTagTaskIdPid, guid_value(*tag.task_id)});
  return state;
}

// A task tag stores its own icon and property status, or names a definition it takes them from (as the
// files read here do); it is written in the form it was read in, its definition kept where it names one.
Result<TagState> task_state(const Tag& tag) {
  const bool own_look = tag.shape && tag.property_status;
  if (!tag.action_type || (!own_look && !tag.definition)) {
    return fail("A task tag stores its action type, icon and property status", 0);
  }
  if (!own_look) {
    TagState state = definition_state(tag);
    if (tag.shape) state.values.push_back({kNoteTagShapePid, u16_value(*tag.shape)});
    if (tag.property_status) state.values.push_back({kNoteTagPropertyStatusPid, u32_value(*tag.property_status)});
    return state;
  }
  TagState state{tag.definition, {}};
  auto& v = state.values;
  v.push_back({kActionItemSchemaVersionPid, {0}});
  v.push_back({kNoteTagActionTypePid, u16_value(*tag.action_type)});
  v.push_back({kNoteTagShapePid, u16_value(*tag.shape)});
  v.push_back({kNoteTagPropertyStatusPid, u32_value(*tag.property_status)});
  if (tag.task_id) v.push_back({kNoteTagTaskIdPid, guid_value(*tag.task_id)});
  add_times(v, tag, {kNoteTagStartPid, kNoteTagDuePid, kNoteTagCreatedPid, kNoteTagCompletedPid});
  v.push_back({kNoteTagStatusPid, u16_value(tag.status)});
  return state;
}

// The object changes of one element's own property edit, stamped with everything above it.
template <class Edit>
Result<ObjectChanges> edit_stamped(const WorkingRevision& working, const ExGuid& target, Edit&& edit) {
  if (auto editable = editable_in(working, target); !editable) return std::unexpected(editable.error());
  auto stamp = edit_stamp();
  if (!stamp) return std::unexpected(stamp.error());
  auto copy = updated_object(working, target, {}, {});
  if (!copy) return std::unexpected(copy.error());
  ObjectChanges changes;
  if (auto edited = edit(*copy, *stamp, changes); !edited) return std::unexpected(edited.error());
  changes.insert_or_assign(target, std::move(*copy));
  if (auto stamped = stamp_with_ancestors(working, target, *stamp, changes); !stamped) {
    return std::unexpected(stamped.error());
  }
  return changes;
}

}  // namespace

std::vector<TagPair> pair_tag_definitions(std::span<const Tag> tags, std::span<const DefinitionEntry> definitions) {
  std::vector<TagPair> out;
  out.reserve(tags.size());
  for (const Tag& tag : tags) {
    TagPair pair{&tag, nullptr};
    if (tag.definition) {
      const auto found = std::ranges::find_if(definitions, [&](const DefinitionEntry& d) { return d.first == *tag.definition; });
      if (found != definitions.end()) pair.definition = &found->second;
    }
    out.push_back(pair);
  }
  return out;
}

Result<ObjectChanges> write_note_tags(const WorkingRevision& working, const ExGuid& element,
                                      std::span<const TagPair> tags) {
  const auto& objects = working.objects.revision.objects;
  std::set<std::uint16_t> action_types;
  std::vector<DefinitionToWrite> definitions;
  std::vector<TagState> states;
  if (tags.size() > kMaxNoteTags) return fail(kTooManyNoteTags, 0);
  // The tag's definition among those to write: as stored when the section holds it, else made from the
  // one the operation carries.
  const auto add_definition = [&](const TagPair& pair) -> Result<void> {
    const auto* defined = pair.definition ? std::get_if<kind::TagDefinition>(&pair.definition->kind) : nullptr;
    const ExGuid& id = *pair.tag->definition;
    const auto stored = objects.find(id);
    // A state naming any other object would leave the tag without its look.
    if (stored != objects.end() && stored->second.jcid != kTagDefinitionJcid) {
      return fail("A note tag must reference a tag definition", 0);
    }
    if (stored == objects.end() && !defined) return fail("A note tag must reference a tag definition", 0);
    if (std::ranges::none_of(definitions, [&](const DefinitionToWrite& d) { return d.id == id; })) {
      if (stored != objects.end()) {
        definitions.push_back({id, std::nullopt});
      } else {
        definitions.push_back({id, new_definition_values(*defined)});
      }
    }
    return {};
  };
  for (const TagPair& pair : tags) {
    const Tag& tag = *pair.tag;
    if (tag.status & 0x4) {
      auto state = task_state(tag);
      if (!state) return std::unexpected(state.error());
      if (!action_types.insert(*tag.action_type).second) return fail(kOneTagPerActionType, 0);
      if (tag.definition) {
        if (auto added = add_definition(pair); !added) return std::unexpected(added.error());
      }
      states.push_back(std::move(*state));
      continue;
    }
    const auto* defined = pair.definition ? std::get_if<kind::TagDefinition>(&pair.definition->kind) : nullptr;
    if (!tag.definition || !defined) return fail("A note tag must reference a tag definition", 0);
    if (!action_types.insert(defined->action_type.value_or(0)).second) return fail(kOneTagPerActionType, 0);
    if (auto added = add_definition(pair); !added) return std::unexpected(added.error());
    states.push_back(definition_state(tag));
  }

  return edit_stamped(working, element, [&](EditableObject& copy, std::uint32_t, ObjectChanges& changes) -> Result<void> {
    for (const DefinitionToWrite& d : definitions) {
      if (!d.values) continue;
      if (auto added = add_new_object(d.id, kTagDefinitionJcid, *d.values, changes); !added) return added;
    }
    // References first, each element's values borrowed from the states and the references below.
    std::vector<std::vector<std::uint8_t>> references(states.size());
    std::vector<std::vector<PropertyUpdateView>> elements(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (states[i].definition) {
        auto reference = compact_id_for(copy, *states[i].definition);
        if (!reference) return std::unexpected(reference.error());
        references[i] = u32_value(*reference);
        elements[i].emplace_back(kNoteTagDefinitionPid, references[i]);
      }
      for (const PropertyUpdate& value : states[i].values) elements[i].emplace_back(value);
    }
    return encode_property_array(copy.bytes, kNoteTagsPid, kNoteTagStatePid, elements);
  });
}

Result<ObjectChanges> write_paragraph_lists(const WorkingRevision& working, const ExGuid& paragraph,
                                            std::span<const ListEntry> lists) {
  const auto& objects = working.objects.revision.objects;
  return edit_stamped(working, paragraph, [&](EditableObject& copy, std::uint32_t stamp, ObjectChanges& changes) -> Result<void> {
    const std::vector<std::uint8_t> time = u32_value(stamp);
    std::vector<std::uint8_t> references;
    for (const ListEntry& entry : lists) {
      EditableObject node;
      if (const auto stored = objects.find(entry.node); stored != objects.end()) {
        if (stored->second.jcid != kListJcid) return fail("A list definition identity belongs to another object", 0);
        auto editable = editable_properties(stored->second);
        if (!editable) return std::unexpected(editable.error());
        node = std::move(*editable);
        if (auto removed = replace_properties(node.bytes, kClearedListProperties); !removed) return removed;
      } else {
        auto bytes = encode_property_set({});
        if (!bytes) return std::unexpected(bytes.error());
        node = EditableObject{std::move(*bytes), std::make_shared<const GlobalIdTable>(), kListJcid};
      }
      std::vector<PropertyUpdateView> updates = property_update_views(entry.values);
      if (auto patched = patch_properties(node.bytes, updates); !patched) return patched;
      const PropertyUpdateView modified(kModifiedPid, time);
      if (auto patched = patch_properties(node.bytes, std::span(&modified, 1)); !patched) return patched;
      if (auto own = compact_id_for(node, entry.node); !own) return std::unexpected(own.error());
      auto reference = compact_id_for(copy, entry.node);
      if (!reference) return std::unexpected(reference.error());
      append_u32(references, *reference);
      changes.insert_or_assign(entry.node, std::move(node));
    }
    if (lists.empty()) {
      const std::uint32_t removed = kListsPid;
      return replace_properties(copy.bytes, std::span(&removed, 1));
    }
    const PropertyUpdateView update(kListsPid, references);
    return patch_properties(copy.bytes, std::span(&update, 1));
  });
}

Result<ObjectChanges> write_media_link(const WorkingRevision& working, const ExGuid& content, const MediaIndex& media) {
  return edit_stamped(working, content, [&](EditableObject& copy, std::uint32_t, ObjectChanges&) -> Result<void> {
    if (!media.time_ms) {
      constexpr std::uint32_t kLink[] = {kMediaPid, kMediaTimePid};
      return replace_properties(copy.bytes, kLink);
    }
    std::vector<std::uint8_t> recordings;
    for (const Guid& guid : media.recordings) recordings.insert(recordings.end(), guid.bytes.begin(), guid.bytes.end());
    const std::vector<std::uint8_t> moment = u32_value(*media.time_ms);
    const PropertyUpdateView updates[] = {{kMediaPid, recordings}, {kMediaTimePid, moment}};
    return patch_properties(copy.bytes, updates);
  });
}

OpResult apply_media_op(const PageOpContext& context, const ExGuid& content, const MediaIndex& media) {
  return apply_command(context, [&](const WorkingRevision& working) { return write_media_link(working, content, media); });
}

OpResult apply_list_op(const PageOpContext& context, const ExGuid& paragraph, std::span<const ListEntry> lists) {
  return apply_command(context,
                       [&](const WorkingRevision& working) { return write_paragraph_lists(working, paragraph, lists); });
}

OpResult apply_tags_op(const PageOpContext& context, const ExGuid& target, std::span<const TagPair> tags) {
  return apply_command(context, [&](const WorkingRevision& working) { return write_note_tags(working, target, tags); });
}

OpResult apply_media(const PageOpContext& context, const page_op::Media& op) {
  std::optional<ExGuid> content;
  {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    const auto& decoded = (*working)->view.decoded.objects;
    const auto found = decoded.find(op.paragraph);
    if (found != decoded.end() && found->second.contents.size() == 1) {
      const ExGuid& id = found->second.contents.front();
      if (kind_of<kind::RichText>(decoded, id) || kind_of<kind::Attachment>(decoded, id)) content = id;
    }
    if (!content) return refuse("Link a paragraph of text or a file to a recording");
  }
  if (op.media.recordings.empty() != !op.media.time_ms) {
    return refuse("A recording link names recordings and a moment in them");
  }
  return apply_media_op(context, *content, op.media);
}

OpResult apply_list(const PageOpContext& context, const page_op::List& op) {
  {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    // List nodes are not page structure, so their referrers are the active paragraphs naming them.
    const ActiveView& view = (*working)->view;
    for (const auto& [node, definition] : op.lists) {
      for (const auto& [id, object] : view.decoded.objects) {
        const auto* paragraph = kind_of<kind::Paragraph>(object);
        if (id == op.paragraph || !paragraph || !view.parents.contains(id)) continue;
        if (std::ranges::find(paragraph->lists, node) != paragraph->lists.end()) {
          return refuse("A list node belongs to one paragraph");
        }
      }
    }
  }
  std::vector<ListEntry> entries;
  entries.reserve(op.lists.size());
  for (const auto& [node, definition] : op.lists) {
    auto values = list_definition_updates(definition);
    if (!values) return bare(values.error());
    entries.push_back({node, std::move(*values)});
  }
  return apply_list_op(context, op.paragraph, entries);
}

OpResult apply_tags(const PageOpContext& context, const page_op::Tags& op) {
  const std::vector<TagPair> pairs = pair_tag_definitions(op.tags, op.definitions);
  return apply_tags_op(context, op.target, pairs);
}

}  // namespace onestore
