#include "onestore/edit/edit.hpp"

#include <algorithm>
#include <set>
#include <span>

#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr const char* kAbsent = "Object is absent from the active revision";

}  // namespace

Result<void> editable_in(const WorkingRevision& working, const ExGuid& target) {
  return editable_page_of(working.view.decoded, working.view.parents, working.view.roots, target);
}

const DocumentObject* decoded_object(const WorkingRevision& working, const ExGuid& id) {
  auto found = working.view.decoded.objects.find(id);
  return found == working.view.decoded.objects.end() ? nullptr : &found->second;
}

const StoredObject* stored_object(const WorkingRevision& working, const ExGuid& id) {
  auto found = working.objects.revision.objects.find(id);
  return found == working.objects.revision.objects.end() ? nullptr : &found->second;
}

Result<EditableObject> editable_copy(const WorkingRevision& working, const ExGuid& id) {
  const StoredObject* stored = stored_object(working, id);
  if (!stored) return fail(kAbsent, 0);
  return editable_properties(*stored);
}

Result<bool> stored_holds(const WorkingRevision& working, const ExGuid& id, std::uint32_t pid) {
  const StoredObject* stored = stored_object(working, id);
  if (!stored) return fail(kAbsent, 0);
  const auto* plain = std::get_if<object_data::Plain>(&stored->data);
  if (!plain) return fail("Object does not contain editable properties", 0);
  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());
  for (const PropertyEntry& entry : parsed->sets.front()) {
    if (property_key(entry.id) == property_key(pid)) return true;
  }
  return false;
}

std::vector<std::uint8_t> utf16z_bytes(std::string_view text) { return utf16le_bytes(text); }

std::optional<std::size_t> utf16_byte_offset(std::string_view text, std::uint64_t units) {
  std::uint64_t count = 0;
  std::size_t at = 0;
  while (count < units) {
    if (at >= text.size()) return std::nullopt;
    const Utf8Character c = utf8_character(text, at);
    at += c.bytes;
    count += c.units;
  }
  if (count != units) return std::nullopt;
  return at;
}

std::vector<std::uint8_t> time32_bytes(std::uint32_t time) {
  std::vector<std::uint8_t> bytes;
  append_u32(bytes, time);
  return bytes;
}

Result<std::uint32_t> edit_time32() {
  auto now = edit_time_now();
  if (!now) return std::unexpected(now.error());
  return now->time32;
}

Result<void> update_object_properties(const std::map<ExGuid, StoredObject>& objects, const Referrers& referrers,
                                      const ExGuid& start, std::uint32_t time, ObjectChanges& changes) {
  auto up = referrers.find(start);
  if (up == referrers.end()) return {};
  const std::vector<std::uint8_t> stamp = time32_bytes(time);
  const PropertyUpdateView update(kModifiedPid, stamp);
  std::vector<ExGuid> stack(up->second.begin(), up->second.end());
  std::set<ExGuid> visited;
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    auto stored = objects.find(id);
    if (stored == objects.end()) return fail(kAbsent, 0);
    auto copy = editable_properties(stored->second);
    if (!copy) return std::unexpected(copy.error());
    if (auto patched = patch_properties(copy->bytes, std::span(&update, 1)); !patched) {
      return std::unexpected(patched.error());
    }
    changes.insert_or_assign(id, std::move(*copy));
    if (auto next = referrers.find(id); next != referrers.end()) stack.insert(stack.end(), next->second.begin(), next->second.end());
  }
  return {};
}

}  // namespace onestore
