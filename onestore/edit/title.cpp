#include "onestore/edit/title.hpp"

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "onestore/document/decode.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {

Result<void> refresh_cached_title(const WorkingRevision& revision, ObjectChanges& changes) {
  // The page as the changes leave it: every changed object decoded again over the revision's.
  DecodedRevision decoded = revision.view.decoded;
  DocumentObjects rewritten;
  const PayloadSource no_payloads = PayloadSource::refusing("Page edits only produce property objects");
  for (const auto& [id, object] : changes) {
    const StoredObject stored{object_data::Plain{ByteView(object.bytes)}, object.global_ids, object.jcid, 0};
    auto fresh = decode_kind(stored, false, no_payloads);
    if (!fresh) return std::unexpected(fresh.error());
    decoded.objects.insert_or_assign(id, *fresh);
    rewritten.emplace(id, std::move(*fresh));
  }
  const std::span<const ExGuid> roots = revision.view.roots;
  auto referrers = reachable_objects_from(decoded, roots);
  if (!referrers) return std::unexpected(referrers.error());

  const TitleView view{decoded, *referrers, roots};
  std::optional<TitleCandidate> candidate;
  for (const auto& [id, object] : decoded.objects) {
    auto found = title_text_candidate(view, {}, id);
    if (!found) continue;
    if (candidate) return fail("Title editing requires a single title text object", 0);
    candidate = std::move(found);
  }
  if (candidate && !without_leading_white_space(std::string_view(candidate->text).substr(0, candidate->text.find('\r'))).empty()) {
    return {};
  }
  if (roots.size() != 1) return fail("Title editing requires a single active page", 0);
  // With no title text the title is the page's first line of content; page_title_change finds it.
  auto title = page_title_change(view, {}, rewritten, roots.front(), std::nullopt);
  if (!title) return std::unexpected(title.error());
  const std::string text = *title ? (*title)->title : std::string();

  auto role = revision.objects.revision.roots.find(2);
  const StoredObject* metadata = role == revision.objects.revision.roots.end() ? nullptr : stored_object(revision, role->second);
  if (!metadata || (metadata->jcid & ~0x8u) != kMetadataJcid) return fail("Page title metadata is unavailable", 0);
  auto page = changes.find(roots.front());
  if (page == changes.end()) return fail("Object is absent from the active revision", 0);
  auto metadata_copy = editable_properties(*metadata);
  if (!metadata_copy) return std::unexpected(metadata_copy.error());
  const std::vector<std::uint8_t> encoded = utf16z_bytes(text);
  const PropertyUpdateView cached(kTitlePid, encoded);
  if (auto patched = patch_properties(metadata_copy->bytes, std::span(&cached, 1)); !patched) {
    return std::unexpected(patched.error());
  }
  std::vector<std::uint8_t> page_bytes = page->second.bytes;
  const PropertyUpdateView copy(kAlternateTitlePid, encoded);
  if (auto patched = patch_properties(page_bytes, std::span(&copy, 1)); !patched) return std::unexpected(patched.error());
  page->second.bytes = std::move(page_bytes);
  changes.insert_or_assign(role->second, std::move(*metadata_copy));
  return {};
}

}  // namespace onestore
