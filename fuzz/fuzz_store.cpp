// Feeds arbitrary bytes to the whole reading path: the input is read as a property set on its own and
// as a store image, whose revisions are all loaded and whose plain objects have their property sets
// parsed and their references resolved; the store is then decoded as a document, with its page list
// and the styled runs of every rich text. Every outcome must be a value or a store error; a crash, a
// sanitizer report or a hang is a fault of the reader.
#include <cstddef>
#include <cstdint>
#include <variant>

#include "onestore/document/document.hpp"
#include "onestore/support/error.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

namespace {

using namespace onestore;

// Keeps results observable without printing them.
volatile std::size_t sink = 0;

void read_object(const RevisionStore& store, const StoredObject& object) {
  if (const auto* plain = std::get_if<object_data::Plain>(&object.data)) {
    if (auto set = parse_property_set(plain->bytes)) sink = sink + set->sets.size();
    if (auto refs = resolve_property_references(object)) sink = sink + refs->objects.size();
    return;
  }
  // File data: the reference text and, for data inside the file, the chunk it names.
  auto reference = decode_file_data_reference(object);
  if (!reference || !*reference) return;
  if (const auto* internal = std::get_if<file_data_reference::Internal>(&**reference)) {
    if (auto data = find_file_data_object(store, internal->guid)) sink = sink + data->size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView input(data, size);
  if (auto set = parse_property_set(input)) sink = sink + set->sets.size();

  auto store = parse_store(input);
  if (!store) return 0;
  auto revisions = read_revisions(*store);
  if (!revisions) return 0;
  (void)resolve_object_spaces(*revisions);
  for (const auto& [space_id, space] : revisions->object_spaces) {
    for (const auto& [revision_id, manifest] : space.revisions) {
      auto loaded = load_revision(*revisions, space_id, revision_id);
      if (!loaded) continue;
      for (const auto& [object_id, object] : loaded->objects) read_object(*store, object);
    }
  }
  auto document = decode_document(*revisions);
  if (!document) return 0;
  if (auto pages = section_pages(*document)) sink = sink + pages->size();
  for (const auto& [space_id, space] : document->spaces) {
    for (const auto& [revision_id, revision] : space.revisions) {
      for (const auto& [object_id, object] : revision.objects) {
        if (!std::holds_alternative<kind::RichText>(object.kind)) continue;
        if (auto runs = decode_rich_text(revision, object_id)) sink = sink + runs->size();
      }
    }
  }
  return 0;
}
