// Test-side page spaces: the objects of one page laid out by hand, each given by its JCID and its
// properties, committed through the section's commit (the commit driver) into a section that the section
// fixture made, in place of one of its pages. Every identity shares one GUID, so one global ID table entry
// serves every reference. Tests and the page model benchmark use it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/tests/commit_driver.hpp"
#include "onestore/write/write.hpp"

namespace onestore::testing {

inline std::vector<std::uint8_t> utf16z(std::string_view text) {
  std::vector<std::uint8_t> bytes = utf16le(text);
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

inline PropertySpec text_property(std::uint32_t id, std::string_view text) { return PropertySpec::blob(id, utf16z(text)); }
inline PropertySpec float_property(std::uint32_t id, float v) { return PropertySpec::u32(id, std::bit_cast<std::uint32_t>(v)); }

inline std::vector<std::uint8_t> float_bytes(std::initializer_list<float> values) {
  ByteWriter w;
  for (float v : values) w.u32(std::bit_cast<std::uint32_t>(v));
  return w.data;
}

class PageSpace {
 public:
  explicit PageSpace(Guid guid) : guid_(guid) {}

  ExGuid reserve() { return ExGuid{guid_, next_++}; }
  ExGuid add(std::uint32_t jcid, std::vector<PropertySpec> properties) { return add_as(reserve(), jcid, std::move(properties)); }
  ExGuid add_as(ExGuid id, std::uint32_t jcid, std::vector<PropertySpec> properties) {
    objects_.push_back(Object{id, jcid, PropertySetSpec{std::move(properties)}});
    return id;
  }
  // A file-data object holding `bytes`.
  ExGuid file(std::vector<std::uint8_t> bytes, std::string_view extension) {
    const ExGuid id = reserve();
    const Guid payload = seeded_guid(0x5000 + id.n);
    files_.push_back(File{id, payload, std::string(extension)});
    payloads_.push_back(std::make_unique<std::vector<std::uint8_t>>(std::move(bytes)));
    return id;
  }

  // The commit of these objects as the whole content of `space`, with the roots given. A space the
  // section already holds keeps the identities of its root objects: the objects given as its roots are
  // written under those identities, replacing the stored roots, and everything else they reached drops
  // out of the revision.
  Result<CommitOutcome> commit(CommitDriver& driver, const ExGuid& space, std::map<std::uint32_t, ExGuid> roots) const {
    std::map<ExGuid, ExGuid> stored_root;  // laid-out root -> the identity it is written under
    const std::vector<ExGuid> held = driver.spaces();
    if (std::ranges::find(held, space) != held.end()) {
      for (const auto& [role, root] : driver.revision(space).roots) {
        if (auto given = roots.find(role); given != roots.end()) stored_root.emplace(given->second, root);
      }
    }
    const auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, guid_}});
    const CompactIdMap ids{{guid_, 0}};
    SpaceChange change;
    change.space = space;
    if (stored_root.empty()) change.roots = std::move(roots);
    for (const Object& o : objects_) {
      auto renamed = stored_root.find(o.id);
      if (renamed == stored_root.end()) {
        change.objects.emplace(o.id, EditableObject{encode_property_set(o.properties, ids), table, o.jcid});
        continue;
      }
      // The stored root's own GUID joins its table beside the one every laid-out object shares.
      const Guid own = renamed->second.guid;
      auto own_table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, guid_}, {1, own}});
      change.objects.emplace(renamed->second,
                             EditableObject{encode_property_set(o.properties, CompactIdMap{{guid_, 0}, {own, 1}}),
                                            std::move(own_table), o.jcid});
    }
    std::vector<FilePayload> payloads;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      auto declared = file_data_reference_property(guid_, "<ifndf>" + guid_text(files_[i].payload), files_[i].extension);
      if (!declared) return std::unexpected(declared.error());
      change.objects.emplace(files_[i].id, std::move(*declared));
      payloads.push_back(FilePayload{files_[i].payload, *payloads_[i]});
    }
    return driver.commit(std::vector<SpaceChange>{change}, payloads);
  }

 private:
  struct Object {
    ExGuid id;
    std::uint32_t jcid;
    PropertySetSpec properties;
  };
  struct File {
    ExGuid id;
    Guid payload;
    std::string extension;
  };
  Guid guid_;
  std::uint32_t next_ = 1;
  std::vector<Object> objects_;
  std::vector<File> files_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> payloads_;
};

// A parsed, decoded image that keeps the bytes it views.
struct ReadSection {
  std::vector<std::uint8_t> image;
  RevisionStore store;
  Revisions revisions;
  Document document;
};

inline Result<std::unique_ptr<ReadSection>> read_section(ByteView image) {
  auto read = std::make_unique<ReadSection>();
  read->image.assign(image.begin(), image.end());
  auto store = parse_store(read->image);
  if (!store) return std::unexpected(store.error());
  read->store = std::move(*store);
  auto revisions = read_revisions(read->store);
  if (!revisions) return std::unexpected(revisions.error());
  read->revisions = std::move(*revisions);
  auto document = decode_document(read->revisions);
  if (!document) return std::unexpected(document.error());
  read->document = std::move(*document);
  return read;
}

}  // namespace onestore::testing
