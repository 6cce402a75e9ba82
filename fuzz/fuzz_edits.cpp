// Feeds damaged writer-made sections to the whole reading path. A few sections are made once per
// process through the commit driver (full and dependent revisions, several spaces in one transaction, a
// new object space, an embedded payload, roots and references that change, objects that fall out of
// reach); the input picks one and damages a copy of it:
//
//   byte 0        which image (modulo their count)
//   then 5 bytes  per edit: offset u32 little-endian (modulo the image size), the byte to store there
//
// (a shorter tail is ignored). The copy is then parsed, its revisions read, the references between its
// object spaces checked, every revision loaded, and the store decoded as a document with its page list
// and the styled runs of every rich text. Every outcome must be a value or a store error; a crash, a
// sanitizer report or a hang is a fault of the reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "onestore/write/create.hpp"
#include "onestore/document/document.hpp"
#include "onestore/support/error.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/tests/commit_driver.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace {

using namespace onestore;
using testing::CommitDriver;
using testing::PropertySpec;
using testing::SpaceChange;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kModified = 0x14001D7A;     // LastModifiedTime
constexpr std::uint32_t kTextUnicode = 0x1C001C22;  // RichEditTextUnicode
constexpr std::uint32_t kSectionColor = 0x14001CBE;
constexpr std::uint32_t kRefs = 0x24001C20;  // ElementChildNodes
constexpr std::uint32_t kValue = 0x14003A01;
constexpr std::uint32_t kPlainJcid = 0x00020001;

// Keeps results observable without printing them.
volatile std::size_t sink = 0;

[[noreturn]] void give_up(const char* what, const Error& error) {
  std::fprintf(stderr, "fuzz_edits: %s: %s\n", what, to_string(error).c_str());
  std::abort();
}

Bytes u32_bytes(std::uint32_t v) { return testing::ByteWriter().u32(v).data; }

void commit(CommitDriver& driver, std::vector<SpaceChange> changes, std::span<const FilePayload> payloads = {}) {
  auto outcome = driver.commit(changes, payloads);
  if (!outcome) give_up("commit", outcome.error());
  if (!outcome->committed) give_up("commit", Error{0, "an edit was dropped as unchanged"});
}

SpaceChange property_edit(const ExGuid& space, const ExGuid& object, std::uint32_t property, const Bytes& value) {
  SpaceChange change;
  change.space = space;
  change.edits.push_back(ObjectEdit{{PropertyUpdateView(property, value)}, {}, object});
  return change;
}

std::unique_ptr<CommitDriver> open(Bytes image) {
  auto driver = CommitDriver::open(std::move(image));
  if (!driver) give_up("open", driver.error());
  return std::move(*driver);
}

// A fixture section whose pages were edited: dependent revisions, two pages in one transaction, a longer
// title text, and a payload.
Bytes edited_fixture_section() {
  const testing::SectionStore section = testing::build_section(testing::varied_section_spec(3));
  auto driver = open(section.image);
  const testing::PageIds& first = section.pages[0];
  const testing::PageIds& second = section.pages[2];  // holds a picture: its file-data object is declared again
  const Bytes times[] = {u32_bytes(0x60000001), u32_bytes(0x60000002), u32_bytes(0x60000003)};
  commit(*driver, {property_edit(first.space, first.page, kModified, times[0])});
  commit(*driver, {property_edit(first.space, first.page, kModified, times[1])});
  commit(*driver, {property_edit(first.space, first.page, kModified, times[2]),
                   property_edit(second.space, second.page, kModified, times[2])});
  const Bytes title = testing::utf16le("A title written again, longer than before");
  commit(*driver, {property_edit(second.space, second.title_text, kTextUnicode, title)});
  const Bytes payload{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7};
  const std::vector<FilePayload> payloads{{testing::test_guid(0x3E, 7), payload}};
  commit(*driver, {property_edit(first.space, first.page, kModified, times[0])}, payloads);
  return Bytes(driver->image().begin(), driver->image().end());
}

// A new section from the writer, its colour changed twice, with a new object space of plain objects.
Bytes new_section_with_a_space() {
  auto created = create_section_image("Fuzzed.one", 0x00FF8000);
  if (!created) give_up("create_section_image", created.error());
  auto driver = open(std::move(*created));
  const ExGuid root_space = driver->spaces().front();
  const ExGuid metadata = driver->revision(root_space).roots.at(2);
  const Bytes colors[] = {u32_bytes(0x000000FF), u32_bytes(0x0000FF00)};
  commit(*driver, {property_edit(root_space, metadata, kSectionColor, colors[0])});
  commit(*driver, {property_edit(root_space, metadata, kSectionColor, colors[1])});

  const ExGuid space = testing::test_ex_guid(0x90);
  const ExGuid root = testing::test_ex_guid(0x91, 1);
  const ExGuid leaf = testing::test_ex_guid(0x91, 2);
  const auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, root.guid}});
  const testing::CompactIdMap ids{{root.guid, 0}};
  SpaceChange added;
  added.space = space;
  added.roots = std::map<std::uint32_t, ExGuid>{{1, root}};
  added.objects.emplace(root, EditableObject{testing::encode_property_set({{PropertySpec::objects(kRefs, {leaf})}}, ids),
                                             table, kPlainJcid});
  added.objects.emplace(leaf, EditableObject{testing::encode_property_set({{PropertySpec::u32(kValue, 1)}}, ids), table,
                                             kPlainJcid});
  commit(*driver, {added, property_edit(root_space, metadata, kSectionColor, colors[0])});
  return Bytes(driver->image().begin(), driver->image().end());
}

// A small graph whose references change, with a second role's root from the start: A -> B, C (role 2 E);
// then A -> C, D (B out of reach, D new); then C changed; then B back in reach.
Bytes changing_graph() {
  const ExGuid space = testing::test_ex_guid(0x50);
  const ExGuid a = testing::test_ex_guid(0xA1);
  const ExGuid b = testing::test_ex_guid(0xB1);
  const ExGuid c = testing::test_ex_guid(0xC1);
  const ExGuid d = testing::test_ex_guid(0xD1);
  const ExGuid e = testing::test_ex_guid(0xE1);
  testing::RevisionSpec first;
  first.rid = testing::test_ex_guid(0x60);
  first.objects.push_back(testing::ObjectSpec{.id = a, .properties = {{PropertySpec::objects(kRefs, {b, c})}}});
  first.objects.push_back(testing::ObjectSpec{.id = b, .properties = {{PropertySpec::u32(kValue, 2)}}});
  first.objects.push_back(testing::ObjectSpec{.id = c, .properties = {{PropertySpec::u32(kValue, 3)}}});
  first.objects.push_back(testing::ObjectSpec{.id = e, .properties = {{PropertySpec::u32(kValue, 5)}}});
  first.roots = {{1, a}, {2, e}};
  testing::StoreSpec spec;
  spec.spaces.push_back(testing::SpaceSpec{.gosid = space, .revisions = {first}});
  auto driver = open(testing::build_store(spec));

  // Objects given whole name all four identities through one new table; the writer narrows it.
  const auto table = std::make_shared<const GlobalIdTable>(
      std::vector<GlobalIdTable::Entry>{{0, a.guid}, {1, b.guid}, {2, c.guid}, {3, d.guid}});
  const testing::CompactIdMap ids{{a.guid, 0}, {b.guid, 1}, {c.guid, 2}, {d.guid, 3}};
  const auto whole = [&](const testing::PropertySetSpec& properties) {
    return EditableObject{testing::encode_property_set(properties, ids), table, kPlainJcid};
  };
  const auto change = [&](std::vector<std::pair<ExGuid, testing::PropertySetSpec>> objects) {
    SpaceChange c1;
    c1.space = space;
    for (auto& [id, properties] : objects) c1.objects.emplace(id, whole(properties));
    return c1;
  };
  commit(*driver, {change({{a, {{PropertySpec::objects(kRefs, {b, c}), PropertySpec::u32(kValue, 1)}}}})});
  commit(*driver, {change({{a, {{PropertySpec::objects(kRefs, {c, d})}}}, {d, {{PropertySpec::u32(kValue, 4)}}}})});
  commit(*driver, {change({{c, {{PropertySpec::u32(kValue, 30)}}}})});
  commit(*driver, {change({{a, {{PropertySpec::objects(kRefs, {b, c})}}}, {b, {{PropertySpec::u32(kValue, 2)}}}})});
  return Bytes(driver->image().begin(), driver->image().end());
}

void read_all(ByteView image) {
  auto store = parse_store(image);
  if (!store) return;
  auto revisions = read_revisions(*store);
  if (!revisions) return;
  (void)resolve_object_spaces(*revisions);
  for (const auto& [space_id, space] : revisions->object_spaces) {
    for (const auto& [revision_id, manifest] : space.revisions) {
      if (auto loaded = load_revision(*revisions, space_id, revision_id)) sink = sink + loaded->objects.size();
    }
  }
  auto document = decode_document(*revisions);
  if (!document) return;
  if (auto pages = section_pages(*document)) sink = sink + pages->size();
  for (const auto& [space_id, space] : document->spaces) {
    for (const auto& [revision_id, revision] : space.revisions) {
      for (const auto& [object_id, object] : revision.objects) {
        if (!std::holds_alternative<kind::RichText>(object.kind)) continue;
        if (auto runs = decode_rich_text(revision, object_id)) sink = sink + runs->size();
      }
    }
  }
}

// The undamaged images must read through to the document, or the fuzzer would be damaging noise.
void check_sound(const Bytes& image, const char* what) {
  auto store = parse_store(image);
  if (!store) give_up(what, store.error());
  if (!store->crc_mismatches.empty()) give_up(what, Error{store->crc_mismatches.front(), "log checksum mismatch"});
  auto revisions = read_revisions(*store);
  if (!revisions) give_up(what, revisions.error());
  if (auto checked = resolve_object_spaces(*revisions); !checked) give_up(what, checked.error());
  for (const auto& [space_id, space] : revisions->object_spaces) {
    for (const auto& [revision_id, manifest] : space.revisions) {
      if (auto loaded = load_revision(*revisions, space_id, revision_id); !loaded) give_up(what, loaded.error());
    }
  }
  if (auto document = decode_document(*revisions); !document) give_up(what, document.error());
}

const std::vector<Bytes>& images() {
  static const std::vector<Bytes>* made = [] {
    auto* list = new std::vector<Bytes>{edited_fixture_section(), new_section_with_a_space(), changing_graph()};
    const char* names[] = {"edited fixture section", "new section with a space", "changing graph"};
    for (std::size_t i = 0; i < list->size(); ++i) {
      check_sound((*list)[i], names[i]);
      std::fprintf(stderr, "fuzz_edits: image %zu, %s: %zu bytes\n", i, names[i], (*list)[i].size());
    }
    return list;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)images();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<Bytes>& all = images();
  const Bytes& original = all[data[0] % all.size()];
  Bytes image = original;
  for (std::size_t at = 1; at + 5 <= size; at += 5) {
    const std::uint32_t offset = static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
                                 static_cast<std::uint32_t>(data[at + 2]) << 16 |
                                 static_cast<std::uint32_t>(data[at + 3]) << 24;
    image[offset % image.size()] = data[at + 4];
  }
  read_all(image);
  return 0;
}
