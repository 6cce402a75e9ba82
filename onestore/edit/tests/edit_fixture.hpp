// Test-side pages for the editing commands: a page laid out object by object and written by the store's
// own writer (build_store_image) as the second object space of a new section, then opened for editing.
//
// Identities: the GUID of global ID table index i is fixture_guid(i) (the writer draws the table from the
// fixture's random source in index order). Index 0 names the section space and its two objects, index 1
// the page space ({fixture_guid(1), 1}) and every object of the page, numbered from 2. References are
// written as CompactIDs of that table.
//
// text_page() lays out the page the tests edit:
//   manifest (role 1) -> page; metadata (role 2) with the cached title
//   page        structure -> title node; children -> outline; modified; cached title 00 00
//   title node  -> title outline -> title element -> title text (flagged as title text, style `title_style`)
//   outline     -> paragraph -> body text "abcdef", runs 0..3 with `style_a` and 3..6 with `style_b`
// Every object but the rich texts' styles carries the last-modified time kLayoutTime.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/section.hpp"
#include "onestore/section/working.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/write.hpp"

namespace onestore::testing {

using Changes = std::map<ExGuid, EditableObject>;

inline constexpr std::uint32_t kLayoutTime = 0x5F3A0000;
// An edit time (FILETIME) of a whole second and its Time32.
inline constexpr std::uint64_t kEditFiletime = 132670944000000000ull;  // 2021-06-02 08:00 UTC
inline constexpr std::uint32_t kEditTime32 = static_cast<std::uint32_t>(kEditFiletime / 10000000 - 11644473600 - 315532800);

inline Guid fixture_guid(std::uint32_t index) {
  Guid g;
  g.bytes[0] = 0xE0;
  g.bytes[1] = static_cast<std::uint8_t>(index);
  g.bytes[15] = 0x5A;
  return g;
}

inline std::vector<std::uint8_t> le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}
// UTF-16LE and one zero unit, as stored texts end.
inline std::vector<std::uint8_t> utf16z(std::string_view text) { return utf16le_bytes(text); }
// The CompactID of a fixture identity.
inline std::uint32_t fixture_compact_id(const ExGuid& id) { return (std::uint32_t{id.guid.bytes[1]} << 8) | id.n; }

inline PropertyUpdate refs(std::uint32_t pid, std::initializer_list<ExGuid> ids) {
  PropertyUpdate p{pid, {}};
  for (const ExGuid& id : ids) {
    const auto bytes = le32(fixture_compact_id(id));
    p.value.insert(p.value.end(), bytes.begin(), bytes.end());
  }
  return p;
}
inline PropertyUpdate text_of(std::uint32_t pid, std::string_view text) { return {pid, utf16z(text)}; }
inline PropertyUpdate u32_of(std::uint32_t pid, std::uint32_t v) { return {pid, le32(v)}; }
inline PropertyUpdate f32_of(std::uint32_t pid, float v) { return {pid, le32(std::bit_cast<std::uint32_t>(v))}; }
inline PropertyUpdate flag(std::uint32_t full_id) { return {full_id, {}}; }
inline PropertyUpdate run_ends(std::initializer_list<std::uint32_t> ends) {
  PropertyUpdate p{kTextRunIndexPid, {}};
  for (std::uint32_t e : ends) {
    const auto bytes = le32(e);
    p.value.insert(p.value.end(), bytes.begin(), bytes.end());
  }
  return p;
}

// The objects of one page, by identity, each with its JCID and properties in stored order.
class PageLayout {
 public:
  static ExGuid space() { return ExGuid{fixture_guid(1), 1}; }

  ExGuid add(std::uint32_t jcid, std::vector<PropertyUpdate> properties) {
    const ExGuid id{fixture_guid(1), next_++};
    objects_[id] = Laid{jcid, std::move(properties)};
    return id;
  }
  void root(std::uint32_t role, const ExGuid& id) { roots_[role] = id; }
  // Replaces the property with the same identifier (bit 31 ignored) or adds it.
  void set(const ExGuid& id, PropertyUpdate property) {
    auto& list = objects_.at(id).properties;
    for (PropertyUpdate& p : list) {
      if (property_key(p.id) == property_key(property.id)) {
        p = std::move(property);
        return;
      }
    }
    list.push_back(std::move(property));
  }
  void remove(const ExGuid& id, std::uint32_t pid) {
    std::erase_if(objects_.at(id).properties, [&](const PropertyUpdate& p) { return property_key(p.id) == property_key(pid); });
  }
  void set_jcid(const ExGuid& id, std::uint32_t jcid) { objects_.at(id).jcid = jcid; }

  // The section image the writer makes of the layout.
  Result<std::vector<std::uint8_t>> image() const {
    NewObjectSpace section;
    section.identity = 0x01;
    Guid entity;
    entity.bytes[0] = 0x5E;
    section.objects.push_back(NewObject{{{kEntityGuidPid, {entity.bytes.begin(), entity.bytes.end()}},
                                         {kSectionCreatedPid, std::vector<std::uint8_t>(8, 0)}},
                                        0x02,
                                        kSectionJcid});
    section.objects.push_back(NewObject{{u32_of(kSectionColorPid, kNoSectionColor)}, 0x03, kSectionMetadataJcid});
    section.roots = {{1, 0x02}, {2, 0x03}};
    NewObjectSpace page;
    page.identity = fixture_compact_id(space());
    for (const auto& [id, laid] : objects_) page.objects.push_back(NewObject{laid.properties, fixture_compact_id(id), laid.jcid});
    for (const auto& [role, id] : roots_) page.roots.emplace_back(role, fixture_compact_id(id));
    const std::vector<NewObjectSpace> spaces{section, page};
    auto drawn = std::make_shared<std::uint32_t>(0);
    const RandomSource random = [drawn]() -> Result<Guid> {
      Guid g = fixture_guid((*drawn)++);
      if (*drawn > 2) g.bytes[2] = 0xAA;  // header identities: never a table GUID
      return g;
    };
    return build_store_image("Edits.one", false, spaces, random);
  }

 private:
  struct Laid {
    std::uint32_t jcid = 0;
    std::vector<PropertyUpdate> properties;
  };
  std::uint32_t next_ = 2;
  std::map<ExGuid, Laid> objects_;
  std::map<std::uint32_t, ExGuid> roots_;
};

// A section opened from a layout, with the page space's working revision.
struct EditSection {
  OpenSection section;
  WorkingRevision* working = nullptr;

  static std::unique_ptr<EditSection> open(const PageLayout& layout) {
    auto out = std::make_unique<EditSection>();
    auto image = layout.image();
    if (!image) {
      ADD_FAILURE() << "layout image: " << to_string(image.error());
      return nullptr;
    }
    auto section = open_section_image(std::make_shared<ClearArena>(), std::move(*image));
    if (!section) {
      ADD_FAILURE() << "open_section_image: " << to_string(section.error());
      return nullptr;
    }
    out->section = std::move(*section);
    auto working = working_revision(out->section, PageLayout::space());
    if (!working) {
      ADD_FAILURE() << "working_revision: " << to_string(working.error());
      return nullptr;
    }
    out->working = *working;
    return out;
  }

  // Applies a command's changes to the page space and refreshes the working revision pointer.
  void apply(Changes changes) {
    auto applied = apply_object_changes(section, PageLayout::space(), {}, std::move(changes));
    ASSERT_TRUE(applied) << to_string(applied.error());
    auto again = working_revision(section, PageLayout::space());
    ASSERT_TRUE(again) << to_string(again.error());
    working = *again;
  }

  // The property-set bytes of every stored object of the page, to show that a refused command left
  // everything as it was.
  std::map<ExGuid, std::vector<std::uint8_t>> stored_bytes() const {
    std::map<ExGuid, std::vector<std::uint8_t>> out;
    for (const auto& [id, object] : working->objects.revision.objects) {
      if (const auto* plain = std::get_if<object_data::Plain>(&object.data)) out[id].assign(plain->bytes.begin(), plain->bytes.end());
    }
    return out;
  }
};

// Gives `text` preserved run data (0x40003499): one empty property set per run, applied to the working
// revision, as a stored text may carry it.
inline void add_preserved_run_data(EditSection& edit, const ExGuid& text, std::size_t runs) {
  auto copy = editable_properties(edit.working->objects.revision.objects.at(text));
  ASSERT_TRUE(copy) << to_string(copy.error());
  const std::vector<std::vector<PropertyUpdateView>> elements(runs);
  auto encoded = encode_property_array(copy->bytes, kTextRunDataPid, 0x44003499, elements);
  ASSERT_TRUE(encoded) << to_string(encoded.error());
  Changes changes;
  changes.emplace(text, std::move(*copy));
  edit.apply(std::move(changes));
}

// One stored property of a property set: its identifier as stored (a Boolean's value in bit 31) and its
// value bytes (CompactIDs for references).
struct StoredProperty {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> value;
};

inline std::optional<StoredProperty> property_in(ByteView bytes, std::uint32_t pid) {
  auto parsed = parse_property_set(bytes);
  if (!parsed) {
    ADD_FAILURE() << "parse_property_set: " << to_string(parsed.error());
    return std::nullopt;
  }
  for (const PropertyEntry& entry : parsed->sets.front()) {
    if (property_key(entry.id) != property_key(pid)) continue;
    StoredProperty out{entry.id, {}};
    if (const auto* b = std::get_if<property_value::Bytes>(&entry.value)) out.value.assign(b->bytes.begin(), b->bytes.end());
    if (const auto* r = std::get_if<property_value::References>(&entry.value)) out.value.assign(r->ids.begin(), r->ids.end());
    return out;
  }
  return std::nullopt;
}
inline std::optional<StoredProperty> property_in(const EditableObject& object, std::uint32_t pid) {
  return property_in(ByteView(object.bytes), pid);
}
inline std::optional<StoredProperty> property_in(const Changes& changes, const ExGuid& id, std::uint32_t pid) {
  auto found = changes.find(id);
  if (found == changes.end()) {
    ADD_FAILURE() << "no change of " << ex_guid_text(id);
    return std::nullopt;
  }
  return property_in(found->second, pid);
}
// The value bytes of a property, or nothing when it is absent.
inline std::optional<std::vector<std::uint8_t>> value_in(const Changes& changes, const ExGuid& id, std::uint32_t pid) {
  auto p = property_in(changes, id, pid);
  if (!p) return std::nullopt;
  return p->value;
}
// The identities a reference property of a changed object names, through the object's own table.
inline std::vector<ExGuid> references_in(const EditableObject& object, std::uint32_t pid) {
  std::vector<ExGuid> out;
  auto p = property_in(object, pid);
  if (!p) return out;
  for (std::size_t at = 0; at + 4 <= p->value.size(); at += 4) {
    const std::uint32_t cid = p->value[at] | (p->value[at + 1] << 8) | (p->value[at + 2] << 16) |
                              (std::uint32_t{p->value[at + 3]} << 24);
    auto id = resolve_compact_id(cid, *object.global_ids, 0);
    if (!id) {
      ADD_FAILURE() << to_string(id.error());
      return out;
    }
    out.push_back(*id);
  }
  return out;
}

// The page the editing tests share (see the top of this file).
struct TextPage {
  PageLayout layout;
  ExGuid manifest, metadata, page, title_node, title_outline, title_element, title_text, title_style;
  ExGuid outline, paragraph, text, style_a, style_b;

  TextPage() {
    const auto stamp = u32_of(kModifiedPid, kLayoutTime);
    // Identities first, so that references can name objects laid out later.
    manifest = layout.add(kManifestJcid, {});
    metadata = layout.add(kMetadataJcid, {text_of(kTitlePid, "Title"), stamp});
    page = layout.add(kPageJcid, {});
    title_node = layout.add(kTitleJcid, {});
    title_outline = layout.add(kOutlineJcid, {});
    title_element = layout.add(kParagraphJcid, {});
    title_style = layout.add(kStyleJcid, {u32_of(kLanguagePid, 1033)});
    title_text = layout.add(kRichTextJcid, {});
    outline = layout.add(kOutlineJcid, {});
    paragraph = layout.add(kParagraphJcid, {});
    style_a = layout.add(kStyleJcid, {u32_of(kLanguagePid, 1033)});
    style_b = layout.add(kStyleJcid, {flag(kBoldPid | 0x80000000u), u32_of(kLanguagePid, 1033)});
    text = layout.add(kRichTextJcid, {});

    layout.set(manifest, refs(kContentsPid, {page}));
    for (PropertyUpdate p : {refs(kStructurePid, {title_node}), refs(kChildrenPid, {outline}), stamp,
                             PropertyUpdate{kAlternateTitlePid, {0, 0}}}) {
      layout.set(page, std::move(p));
    }
    for (PropertyUpdate p : {refs(kChildrenPid, {title_outline}), f32_of(kLayoutXPid, 1.0f), f32_of(kLayoutYPid, 0.5f), stamp}) {
      layout.set(title_node, std::move(p));
    }
    layout.set(title_outline, refs(kChildrenPid, {title_element}));
    layout.set(title_outline, stamp);
    layout.set(title_element, refs(kContentsPid, {title_text}));
    layout.set(title_element, stamp);
    for (PropertyUpdate p : {text_of(kTextUnicodePid, "Title"), refs(kTextRunFormattingPid, {title_style}),
                             flag(kTitleTextFlag), stamp}) {
      layout.set(title_text, std::move(p));
    }
    for (PropertyUpdate p : {refs(kChildrenPid, {paragraph}), f32_of(kLayoutXPid, 1.0f), f32_of(kLayoutYPid, 2.0f), stamp}) {
      layout.set(outline, std::move(p));
    }
    layout.set(paragraph, refs(kContentsPid, {text}));
    layout.set(paragraph, stamp);
    for (PropertyUpdate p : {text_of(kTextUnicodePid, "abcdef"), run_ends({3}), refs(kTextRunFormattingPid, {style_a, style_b}), stamp}) {
      layout.set(text, std::move(p));
    }
    layout.root(1, manifest);
    layout.root(2, metadata);
  }

  std::unique_ptr<EditSection> open() const { return EditSection::open(layout); }
};

}  // namespace onestore::testing
