#include "onestore/op/apply_entries.hpp"

#include "onestore/edit/formatting.hpp"
#include "onestore/edit/outline.hpp"
#include "onestore/edit/text.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/working.hpp"

namespace onestore {

Expected<WorkingRevision*, OpFailure> working_revision_for(const PageOpContext& context) {
  auto working = working_revision(context.section, context.space);
  if (!working) return std::unexpected(OpFailure(working.error()));
  return *working;
}

OpResult apply_changes(const PageOpContext& context, ObjectChanges changes) {
  if (auto applied = apply_object_changes(context.section, context.space, {}, std::move(changes)); !applied) {
    return bare(applied.error());
  }
  return {};
}

OpResult apply_own_properties(const PageOpContext& context, const ExGuid& target,
                              std::span<const std::uint32_t> removed, std::span<const PropertyUpdate> values) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  auto updated = updated_object(**working, target, removed, values);
  if (!updated) return bare(updated.error());
  ObjectChanges changes;
  changes.emplace(target, std::move(*updated));
  return apply_changes(context, std::move(changes));
}

OpResult apply_text_op(const PageOpContext& context, const ExGuid& text, const Utf16Range& range, std::string_view with) {
  return apply_command(context, [&](const WorkingRevision& working) {
    return replace_stored_text(working, text, range.start, range.end, with, false);
  });
}

OpResult apply_format_op(const PageOpContext& context, const ExGuid& text, const Utf16Range& range,
                         std::span<const FormatValue> set, std::span<const FormatAttribute> clear) {
  return apply_command(context, [&](const WorkingRevision& working) {
    return format_text(working, text, range.start, range.end, set, clear, false);
  });
}

OpResult apply_date_field_op(const PageOpContext& context, const ExGuid& field, std::string_view text) {
  return apply_command(context, [&](const WorkingRevision& working) {
    return set_title_date_text(working, field, text);
  });
}

OpResult apply_split_op(const PageOpContext& context, const SplitRequest& request, const ExGuid& paragraph,
                        const ExGuid& right, std::span<const ExGuid> lists) {
  return apply_command(context, [&](const WorkingRevision& working) {
    return split_paragraph(request, working, paragraph, right, lists);
  });
}

OpResult apply_join_op(const PageOpContext& context, const JoinRequest& request) {
  return apply_command(context, [&](const WorkingRevision& working) { return join_paragraphs(request, working); });
}

OpResult apply_delete_op(const PageOpContext& context, const TreeEditRequest& request) {
  return apply_command(context, [&](const WorkingRevision& working) { return edit_tree(request, working); });
}

OpResult apply_outline_op(const PageOpContext& context, const OutlineEdit& edit, const ExGuid& outline) {
  return apply_command(context, [&](const WorkingRevision& working) { return edit_outline(edit, working, outline); });
}

OpResult apply_page_date_op(const PageOpContext& context, std::uint64_t created) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const DecodedRevision& decoded = (*working)->view.decoded;
  const auto root = decoded.roots.find(2);
  const DocumentObject* metadata = nullptr;
  if (root != decoded.roots.end()) {
    if (auto found = decoded.objects.find(root->second); found != decoded.objects.end()) metadata = &found->second;
  }
  if (!metadata || !kind_of<kind::Metadata>(*metadata)) return bare(Error{0, "The page has no metadata to date"});
  const PropertyUpdate value{kPageCreatedPid, le_value(created, 8)};
  return apply_own_properties(context, root->second, {}, std::span(&value, 1));
}

OpResult apply_unstyle_op(const PageOpContext& context, const ExGuid& text, std::span<const std::uint32_t> styled) {
  std::vector<std::uint32_t> removed{kParagraphStylePid};
  removed.insert(removed.end(), styled.begin(), styled.end());
  return apply_own_properties(context, text, removed, {});
}

OpResult apply_outline_indents_op(const PageOpContext& context, const ExGuid& outline,
                                  std::span<const std::uint8_t> indents) {
  const PropertyUpdate value{kIndentsPid, {indents.begin(), indents.end()}};
  return apply_own_properties(context, outline, {}, std::span(&value, 1));
}

}  // namespace onestore
