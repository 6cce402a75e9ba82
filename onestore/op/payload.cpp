#include "onestore/op/payload.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "onestore/edit/edit.hpp"
#include "onestore/edit/paragraph.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/working.hpp"

namespace onestore {

bool file_begins_with(ByteView bytes, std::string_view signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
}

Result<NewFile> new_file(const SharedBytes& bytes) {
  auto container = random_guid();
  if (!container) return std::unexpected(container.error());
  auto data = random_guid();
  if (!data) return std::unexpected(data.error());
  // A copy of the handle shares the buffer; the payload views it through the copy it owns.
  auto owner = std::make_shared<const SharedBytes>(bytes);
  const ByteView view = owner->view();
  return NewFile{ExGuid{*container, 1}, FilePayload{*data, view, std::move(owner)}};
}

std::string internal_file_data_reference(const Guid& guid) {
  // kInternalFileReference ends with the brace that guid_text writes.
  std::string text(kInternalFileReference.substr(0, kInternalFileReference.size() - 1));
  text += guid_text(guid);
  return text;
}

Result<void> add_file_container(const NewFile& file, std::string_view extension, std::uint32_t jcid,
                                EditableObject& holder, std::uint32_t pid, ObjectChanges& changes) {
  auto container = file_data_reference_property(file.container.guid,
                                                internal_file_data_reference(file.payload.guid), extension);
  if (!container) return std::unexpected(container.error());
  container->jcid = jcid;
  changes.insert_or_assign(file.container, std::move(*container));
  auto reference = references_value(holder, std::span(&file.container, 1));
  if (!reference) return std::unexpected(reference.error());
  const PropertyUpdateView update{pid, *reference};
  return patch_properties(holder.bytes, std::span(&update, 1));
}

OpResult apply_changes_with_files(const PageOpContext& context, std::span<const FilePayload> files,
                                  ObjectChanges changes) {
  auto applied = apply_object_changes(context.section, context.space, files, std::move(changes));
  if (!applied) return bare(applied.error());
  return {};
}

Result<void> attach_new_object(const WorkingRevision& working, ObjectChanges& changes, const ExGuid& object,
                               const std::optional<ExGuid>& container, std::uint32_t time32) {
  const std::vector<std::uint8_t> time = u32_bytes(time32);
  if (container) {
    auto parent = change_entry(changes, working, *container);
    if (!parent) return std::unexpected(parent.error());
    auto content = references_value(**parent, std::span(&object, 1));
    if (!content) return std::unexpected(content.error());
    const std::vector<PropertyUpdateView> updates{{kContentsPid, *content}, {kModifiedPid, time}};
    return patch_properties((*parent)->bytes, updates);
  }

  if (working.view.roots.size() != 1) return fail("Choose an object space containing one active page", 0);
  auto page = change_entry(changes, working, working.view.roots.front());
  if (!page) return std::unexpected(page.error());
  auto parsed = parse_property_set((*page)->bytes);
  if (!parsed) return std::unexpected(parsed.error());
  std::vector<std::uint8_t> children;  // absent: no children yet
  for (const PropertyEntry& entry : parsed->sets.front()) {
    if (property_key(entry.id) != property_key(kChildrenPid)) continue;
    const auto* refs = std::get_if<property_value::References>(&entry.value);
    if (property_type(entry.id) != PropertyType::ObjectIds || !refs) {
      return fail("The page has an invalid child list", 0);
    }
    children.assign(refs->ids.begin(), refs->ids.end());
    break;
  }
  auto appended = references_value(**page, std::span(&object, 1));
  if (!appended) return std::unexpected(appended.error());
  children.insert(children.end(), appended->begin(), appended->end());
  const std::vector<PropertyUpdateView> updates{{kChildrenPid, children}, {kModifiedPid, time}};
  return patch_properties((*page)->bytes, updates);
}

}  // namespace onestore
