#include "onestore/page/selection.hpp"

#include "onestore/document/rich_text.hpp"

namespace onestore {

namespace {

// The one parent of `id`, or `message`.
Result<ExGuid> single_parent(const ParentsIndex& parents, const ExGuid& id, const char* message) {
  auto found = parents.find(id);
  if (found == parents.end() || found->second.size() != 1) return fail(message, 0);
  return found->second.front();
}

const Format& own_format(const DecodedRevision& revision, const ExGuid& id) {
  static const Format kNoFormat;
  auto found = revision.objects.find(id);
  return found == revision.objects.end() ? kNoFormat : found->second.format;
}

// The own format of the style object `style` names, when it exists (whatever its kind).
const Format& style_format(const DecodedRevision& revision, const std::optional<ExGuid>& style) {
  static const Format kNoFormat;
  return style ? own_format(revision, *style) : kNoFormat;
}

}  // namespace

Result<Format> inherited_format(const DecodedRevision& revision, const ParentsIndex& parents, const ExGuid& id) {
  // The chain is followed upward iteratively; formats collect from the object outward and are laid over
  // one another at the end, innermost on top.
  std::vector<Format> layers;
  ExGuid at = id;
  while (true) {
    // Every step climbs to another object; a chain longer than the revision has objects runs in a
    // circle, which a damaged file can hold, and has no one outline above it.
    if (layers.size() > revision.objects.size()) return fail("Page content must have one parent", 0);
    auto found = revision.objects.find(at);
    if (found == revision.objects.end()) return fail("Missing canvas outline object", 0);
    const DocumentObject& object = found->second;
    if (kind_of<kind::Outline>(object)) {
      layers.push_back(object.format);
      break;
    }
    if (const auto* paragraph = kind_of<kind::Paragraph>(object)) {
      layers.push_back(merge_format(object.format, style_format(revision, paragraph->paragraph_style)));
      auto parent = single_parent(parents, at, "Page content must have one parent");
      if (!parent) return std::unexpected(parent.error());
      at = *parent;
    } else if (kind_of<kind::OutlineGroup>(object)) {
      layers.push_back(object.format);
      auto parent = single_parent(parents, at, "Page content must have one parent");
      if (!parent) return std::unexpected(parent.error());
      at = *parent;
    } else if (kind_of<kind::Cell>(object)) {
      auto row = single_parent(parents, at, "Page content must have one parent");
      if (!row) return std::unexpected(row.error());
      auto table = single_parent(parents, *row, "A table row must have one table");
      if (!table) return std::unexpected(table.error());
      auto holder = single_parent(parents, *table, "A table must have one paragraph");
      if (!holder) return std::unexpected(holder.error());
      layers.push_back(object.format);
      layers.push_back(own_format(revision, *table));
      at = *holder;
    } else {
      layers.emplace_back();
      break;
    }
  }
  Format result = std::move(layers.back());
  for (std::size_t i = layers.size() - 1; i-- > 0;) result = merge_format(layers[i], result);
  return result;
}

Result<Paragraph> resolve_text_selection(const DecodedRevision& revision, const ParentsIndex& parents, const ExGuid& id) {
  auto holder = single_parent(parents, id, "Select text belonging to one paragraph");
  if (!holder) return std::unexpected(holder.error());
  auto paragraph_format = inherited_format(revision, parents, *holder);
  if (!paragraph_format) return std::unexpected(paragraph_format.error());
  auto found = revision.objects.find(id);
  if (found == revision.objects.end()) return fail("Missing text object", 0);
  const auto* rich = kind_of<kind::RichText>(found->second);
  if (!rich) return fail("Select a rich-text object", 0);
  auto runs = decode_rich_text(revision, id);
  if (!runs) return std::unexpected(runs.error());
  if (!runs->empty()) {
    PieceBuilder builder;
    for (const StyledRun& run : *runs) builder.add(run.text, merge_format(run.format, *paragraph_format));
    return std::move(builder).finish();
  }
  const Format base = merge_format(found->second.format, style_format(revision, rich->paragraph_style));
  return rich_text_with_format(std::string(), merge_format(base, *paragraph_format));
}

}  // namespace onestore
