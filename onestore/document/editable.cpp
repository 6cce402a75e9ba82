#include "onestore/document/editable.hpp"

#include <utility>
#include <variant>

namespace onestore {

Result<EditableRevision> decode_document_definitions(const ExGuid& space, LoadedRevision revision,
                                                     std::uint32_t option, DecodingContext context) {
  if (!context) end_on_broken("page decoding precondition", "a decoding context is given");
  auto decoded = decode_revision(space, revision, option != 0, *context);
  if (!decoded) return std::unexpected(decoded.error());

  std::vector<ExGuid> page_roots;
  if (auto root = decoded->roots.find(1); root != decoded->roots.end()) {
    auto manifest = decoded->objects.find(root->second);
    if (manifest != decoded->objects.end() && std::holds_alternative<kind::Manifest>(manifest->second.kind)) {
      for (const ExGuid& child : manifest->second.contents) {
        if (decoded->objects.contains(child)) page_roots.push_back(child);
      }
    }
  }
  auto reachable = reachable_objects_from(*decoded, page_roots);
  if (!reachable) return std::unexpected(reachable.error());

  std::set<ExGuid> identities;
  for (const auto& [id, object] : decoded->objects) identities.insert(identities.end(), id);
  return EditableRevision{std::move(page_roots), {},       std::move(context),  std::move(revision),
                          std::move(*decoded),   std::move(*reachable), std::move(identities)};
}

}  // namespace onestore
