// Note tags with their definitions, list nodes and recording links of paragraphs.
//
// Note tags. An element's tags are the array 0x40003489 of element sets 0x44000811, one per tag state:
//   0x20003488  the state's tag definition, one reference (absent for a task tag)
//   0x0C003473  schema version, 1 byte, always 0 (task tags only)
//   0x10003463  action type, u16;  0x10003464 icon (task tags only), u16
//   0x14003467  which of label, colours and icon the tag sets, u32 (task tags only)
//   0x1400346E  created, 0x1400346F completed, 0x1400346A start, 0x1400346B due: Time32 each
//   0x10003470  status, u16 (bit 2 set: a task tag)
//   0x1C003469  task identity, 16 bytes
// An ordinary state carries its action type, times, status and task identity in that order; a task
// state schema version, action type, icon and property status, then task identity, start, due, created,
// completed and status. A tag definition (JCID 0x00120043) holds schema version 0, action type and icon
// (0 when not given), the property status (bit 0 label, bit 1 text colour, bit 2 highlight, bit 3 an
// icon other than 0), then the label 0x1C003468 (UTF-16LE), text colour 0x14003466 and highlight
// 0x14003465 when given. An element holds one tag per action type (a definition without one counts as 0).
//
// Lists. A paragraph names its list nodes (JCID 0x00060012) in 0x24001C26, one reference each, in order.
// A stored node written again first loses its list and character properties (list format, list font,
// restart, bullet and its flags, font, size, colour, language, bold, italic), so that only the new
// definition's remain; every node written is stamped.
//
// Recording links. A paragraph's text or file linked to a moment of recordings holds their GUIDs one
// after another in 0x1C001C98 and the moment in milliseconds in 0x14001C99; an unlinked one holds
// neither. The link lives on the paragraph's content, where the page model reads it.
#pragma once

#include <span>
#include <vector>

#include "onestore/document/definition.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/section/section.hpp"

namespace onestore {

// A tag with the definition the operation carries for it, if any; both borrowed.
struct TagPair {
  const Tag* tag = nullptr;
  const Definition* definition = nullptr;
};

// Each tag with the member of `definitions` named by its definition identity (the first such), or none.
std::vector<TagPair> pair_tag_definitions(std::span<const Tag> tags, std::span<const DefinitionEntry> definitions);

// A list node and the property values of its list definition.
struct ListEntry {
  ExGuid node;
  std::vector<PropertyUpdate> values;
};

// Writes an element's tag states (none: the array removed), creating the definitions the page does not
// store yet (each once), and stamps the element and everything above it. Failures at 0: "A task tag
// stores its action type, icon and property status", "An element holds one note tag per action type", "A
// note tag must reference a tag definition" (also for a stored object that is not one), and those of
// editable_page_of, the edit stamp and the property editors.
Result<ObjectChanges> write_note_tags(const WorkingRevision& working, const ExGuid& element,
                                      std::span<const TagPair> tags);

// Writes a paragraph's list nodes and its references to them (none: the references removed), stamping
// the nodes, the paragraph and everything above it. Failures at 0: "A list definition identity belongs
// to another object", "Object does not contain editable properties", and those of editable_page_of, the
// edit stamp and the property editors.
Result<ObjectChanges> write_paragraph_lists(const WorkingRevision& working, const ExGuid& paragraph,
                                            std::span<const ListEntry> lists);

// Links a paragraph's content (its text or file) to a moment of recordings, or unlinks it when the moment
// is absent, and stamps it and everything above it.
Result<ObjectChanges> write_media_link(const WorkingRevision& working, const ExGuid& content, const MediaIndex& media);

OpResult apply_media_op(const PageOpContext& context, const ExGuid& content, const MediaIndex& media);
OpResult apply_list_op(const PageOpContext& context, const ExGuid& paragraph, std::span<const ListEntry> lists);
OpResult apply_tags_op(const PageOpContext& context, const ExGuid& target, std::span<const TagPair> tags);

// "Link a paragraph of text or a file to a recording" unless the paragraph holds one text or file; "A
// recording link names recordings and a moment in them" unless it names both or neither.
OpResult apply_media(const PageOpContext& context, const page_op::Media& op);
// "A list node belongs to one paragraph" for a list node another paragraph of the page refers to.
OpResult apply_list(const PageOpContext& context, const page_op::List& op);
OpResult apply_tags(const PageOpContext& context, const page_op::Tags& op);

}  // namespace onestore
