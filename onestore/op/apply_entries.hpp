// The per-operation entries: each runs one command against the page's working revision and applies the
// changes it returns in one batch, so the dispatcher stays a sequence of checks and the insertion
// command applies its content the same way. An entry obtains the working revision anew every time, since
// the batch before may have replaced it. A failed entry has applied nothing, unless the batch itself
// stopped half-way (the section's failed-edit flag, apply.hpp).
#pragma once

#include <cstdint>
#include <span>

#include "onestore/edit/paragraph.hpp"
#include "onestore/edit/tree.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/section/section.hpp"

namespace onestore {

// The page's working revision; a failure is bare.
Expected<WorkingRevision*, OpFailure> working_revision_for(const PageOpContext& context);

// Applies `changes` to the page's working revision; a failure is bare.
OpResult apply_changes(const PageOpContext& context, ObjectChanges changes);

// The pattern: the working revision, the command on it, its changes applied. The command returns
// Result<ObjectChanges>; every failure is bare.
template <class Command>
OpResult apply_command(const PageOpContext& context, Command&& command) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  auto changes = command(**working);
  if (!changes) return bare(changes.error());
  return apply_changes(context, std::move(*changes));
}

// Edits an object's own properties and applies the result: `removed` dropped, then `values` written.
// "Object does not contain editable properties" for a read-only object; the editors' failures.
OpResult apply_own_properties(const PageOpContext& context, const ExGuid& target,
                              std::span<const std::uint32_t> removed, std::span<const PropertyUpdate> values);

// Replaces `range` of a text object with `with`, as ordinary text (not a title date or time).
OpResult apply_text_op(const PageOpContext& context, const ExGuid& text, const Utf16Range& range, std::string_view with);

// Sets and clears character attributes over `range` of a text object (no field override).
OpResult apply_format_op(const PageOpContext& context, const ExGuid& text, const Utf16Range& range,
                         std::span<const FormatValue> set, std::span<const FormatAttribute> clear);

// Replaces the whole text of a title's date or time field.
OpResult apply_date_field_op(const PageOpContext& context, const ExGuid& field, std::string_view text);

// Splits a paragraph as `request` says, the right part under the new identities.
OpResult apply_split_op(const PageOpContext& context, const SplitRequest& request, const ExGuid& paragraph,
                        const ExGuid& right, std::span<const ExGuid> lists);

// Joins a paragraph's text to the paragraph before it.
OpResult apply_join_op(const PageOpContext& context, const JoinRequest& request);

// Removes a subtree (a tree edit without destination).
OpResult apply_delete_op(const PageOpContext& context, const TreeEditRequest& request);

// An outline's position, width or saved expansion state.
OpResult apply_outline_op(const PageOpContext& context, const OutlineEdit& edit, const ExGuid& outline);

// The page's creation time (a FILETIME) into its metadata, the role-2 root: "The page has no metadata to
// date" when that root is missing or not page metadata.
OpResult apply_page_date_op(const PageOpContext& context, std::uint64_t created);

// Drops a rich text's paragraph style reference, then every property of `styled`, in order.
OpResult apply_unstyle_op(const PageOpContext& context, const ExGuid& text, std::span<const std::uint32_t> styled);

// A new outline's indent distances (an encoded measurement array) into 0x1C001C12.
OpResult apply_outline_indents_op(const PageOpContext& context, const ExGuid& outline,
                                  std::span<const std::uint8_t> indents);

}  // namespace onestore
