// Writes the sample stores of testdata/: a section with several object spaces, a notebook section laid
// out as the document model reads it (page series, page manifests and every kind of page content), a
// table of contents, and small variants that seed the fuzzer (lists and a log cut into many fragments,
// objects declared in object groups). Every image goes through the whole reading path before it is written, so a sample
// that the reader refuses is caught here rather than in a later test.
//
// Usage: make_sample_stores [DIRECTORY]   (default: the source tree's testdata/)
#include <cstdio>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/support/error.hpp"
#include "onestore/read/files.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace {

using namespace onestore;
using namespace onestore::testing;

// Object types and properties of the document model, so that the samples read as notebooks do.
constexpr std::uint32_t kJcidSection = 0x00060007;
constexpr std::uint32_t kJcidPageSeries = 0x00060008;
constexpr std::uint32_t kJcidPage = 0x0006000B;
constexpr std::uint32_t kJcidOutline = 0x0006000C;
constexpr std::uint32_t kJcidParagraph = 0x0006000D;
constexpr std::uint32_t kJcidImage = 0x00060011;
constexpr std::uint32_t kJcidAuthor = 0x00120001;  // read-only
constexpr std::uint32_t kJcidToc = 0x00020001;
constexpr std::uint32_t kJcidFileData = 0x00080036;
constexpr std::uint32_t kJcidText = 0x00060500;  // a type the document model does not know
constexpr std::uint32_t kJcidStyle = 0x00020501;

constexpr std::uint32_t kChildren = 0x24001C20;
constexpr std::uint32_t kContents = 0x24001C1F;
constexpr std::uint32_t kChildSpaces = 0x2C001D63;
constexpr std::uint32_t kCreated = 0x14001D09;
constexpr std::uint32_t kModified = 0x14001D7A;
constexpr std::uint32_t kStamp = 0x18001D77;
constexpr std::uint32_t kAuthorOriginal = 0x20001D78;
constexpr std::uint32_t kAuthorName = 0x1C001D75;
constexpr std::uint32_t kTocEntries = 0x24001CF6;
constexpr std::uint32_t kTocFilename = 0x1C001D6B;
constexpr std::uint32_t kTocIdentity = 0x1C001D94;
constexpr std::uint32_t kTocOrder = 0x14001CB9;
constexpr std::uint32_t kTocColor = 0x14001CBE;
// Private properties, outside the ids the document model reads.
std::uint32_t own(std::uint32_t n, std::uint32_t type) { return pid(0x3A40 + n, type); }

ExGuid id(const char* guid, std::uint32_t n = 1) { return ExGuid{guid_constant(guid), n}; }

// Identities: one GUID per object space for its objects (n counts them), as stores hand them out.
const char* const kRootGuid = "{6E2B0C1A-95D4-4F0B-8A3E-2C41D7A95B10}";
const char* const kPage1Guid = "{B3F1A8C2-47E9-4D26-9C05-71E2D8B4A6F3}";
const char* const kPage2Guid = "{0D9C6E47-2B18-4A7F-B3D1-E85C4F207A69}";
const char* const kPage3Guid = "{F27A4D91-C063-4E5B-87A2-3D9B1E6C05F8}";
const char* const kTocGuid = "{8A41E3D7-6C2F-4B90-A5E8-17D3C9B42F06}";
const char* const kContextGuid = "{4C7E92A5-0B3D-4F61-9E28-A6D15B3C7E94}";

ExGuid space_id(const char* guid) { return id(guid, 200); }
ExGuid revision_id(const char* guid, std::uint32_t n) { return id(guid, 100 + n); }

PropertySpec text(std::uint32_t property, std::string_view value) { return PropertySpec::blob(property, utf16le(value)); }

PropertySetSpec stamps(std::uint32_t version) {
  PropertySetSpec p;
  p.properties.push_back(PropertySpec::u32(kCreated, 0x5F3A0000));
  p.properties.push_back(PropertySpec::u32(kModified, 0x5F3A0000 + version));
  p.properties.push_back(PropertySpec::u64(kStamp, 0x01D9A00000000000ull + version));
  return p;
}

PropertySetSpec with(PropertySetSpec base, std::vector<PropertySpec> more) {
  for (auto& p : more) base.properties.push_back(std::move(p));
  return base;
}

ObjectSpec object(ExGuid identity, std::uint32_t jcid, PropertySetSpec properties) {
  ObjectSpec o;
  o.id = identity;
  o.jcid = jcid;
  o.properties = std::move(properties);
  return o;
}

// A paragraph whose text object holds the words with a run of formatting per word group.
std::vector<ObjectSpec> paragraph(ExGuid para, ExGuid body, std::string_view words, std::uint32_t version) {
  std::vector<PropertySetSpec> runs;
  for (std::uint32_t i = 0; i < 3; ++i) {
    PropertySetSpec run;
    run.properties.push_back(PropertySpec::u32(own(1, 0x5), static_cast<std::uint32_t>(words.size() * i / 3)));
    run.properties.push_back(PropertySpec::boolean(own(2, 0x2), i == 1));
    run.properties.push_back(PropertySpec::u16(own(3, 0x4), 22));
    runs.push_back(std::move(run));
  }
  PropertySetSpec font;
  font.properties.push_back(text(own(4, 0x7), "Calibri"));
  font.properties.push_back(PropertySpec::u32(own(5, 0x5), 0x000000));
  return {object(para, kJcidParagraph, with(stamps(version), {PropertySpec::objects(kContents, {body})})),
          object(body, kJcidText,
                 with(stamps(version), {text(own(6, 0x7), words), PropertySpec::array(own(7, 0x10), std::move(runs)),
                                        PropertySpec::set(own(8, 0x11), std::move(font)),
                                        PropertySpec::array(own(9, 0x10), {}), PropertySpec::empty(own(10, 0x1))}))};
}

void append(std::vector<ObjectSpec>& to, std::vector<ObjectSpec> objects) {
  for (auto& o : objects) to.push_back(std::move(o));
}

PropertySetSpec page_properties(std::string_view title, std::vector<ExGuid> children, std::uint32_t version) {
  PropertySetSpec size;
  size.properties.push_back(PropertySpec::u32(own(20, 0x5), 0x44190000));  // 612 points as f32
  size.properties.push_back(PropertySpec::u32(own(21, 0x5), 0x44460000));  // 792 points as f32
  return with(stamps(version), {text(own(22, 0x7), title), PropertySpec::set(own(23, 0x11), std::move(size)),
                                PropertySpec::objects(kChildren, std::move(children))});
}

// --- The section ---

// Root space: the section, its page series naming the page spaces, and the author. A second revision
// changes the section object only.
SpaceSpec root_space() {
  const ExGuid section = id(kRootGuid, 1), series = id(kRootGuid, 2), author = id(kRootGuid, 3);
  const std::vector<ExGuid> pages = {space_id(kPage1Guid), space_id(kPage2Guid), space_id(kPage3Guid)};
  std::vector<PropertySetSpec> entries;
  for (std::uint32_t i = 0; i < pages.size(); ++i) {
    PropertySetSpec entry;
    entry.properties.push_back(PropertySpec::object_space(own(30, 0xA), pages[i]));
    entry.properties.push_back(PropertySpec::u32(own(31, 0x5), i));
    entries.push_back(std::move(entry));
  }
  auto section_object = [&](std::uint32_t version, std::string_view name) {
    return object(section, kJcidSection,
                  with(stamps(version), {text(own(32, 0x7), name), PropertySpec::objects(kChildren, {series}),
                                         PropertySpec::object(kAuthorOriginal, author),
                                         PropertySpec::u32(own(33, 0x5), 0x00B0A0F0)}));
  };
  ObjectSpec author_object = object(author, kJcidAuthor, PropertySetSpec{{text(kAuthorName, "Sample Author")}});
  author_object.read_only = true;

  RevisionSpec first;
  first.rid = revision_id(kRootGuid, 1);
  first.objects = {section_object(1, "Sample section"),
                   object(series, kJcidPageSeries,
                          with(stamps(1), {PropertySpec::object_spaces(kChildSpaces, pages),
                                           PropertySpec::array(own(34, 0x10), std::move(entries))})),
                   author_object};
  RevisionSpec second;
  second.rid = revision_id(kRootGuid, 2);
  second.dependency = first.rid;
  second.objects = {section_object(2, "Sample section (renamed)")};
  return SpaceSpec{space_id(kRootGuid), {first, second}, {}};
}

// First page: a picture with its file data, three revisions in a chain, a context that a role
// declaration names and the last revision's page refers to.
SpaceSpec page_with_picture(const Guid& file) {
  const char* g = kPage1Guid;
  const ExGuid page = id(g, 1), outline = id(g, 2), image = id(g, 7), data = id(g, 8);
  const ExGuid context = id(kContextGuid, 1);

  RevisionSpec r1;
  r1.rid = revision_id(g, 1);
  r1.objects.push_back(object(page, kJcidPage, page_properties("Picture page", {outline}, 1)));
  r1.objects.push_back(object(outline, kJcidOutline, with(stamps(1), {PropertySpec::objects(kChildren, {id(g, 3), id(g, 5), image})})));
  append(r1.objects, paragraph(id(g, 3), id(g, 4), "A paragraph above the picture.", 1));
  append(r1.objects, paragraph(id(g, 5), id(g, 6), "A second paragraph.", 1));
  r1.objects.push_back(object(image, kJcidImage,
                              with(stamps(1), {PropertySpec::objects(kContents, {data}), text(own(40, 0x7), "dot.png"),
                                               PropertySpec::u32(own(41, 0x5), 0x41800000)})));
  ObjectSpec file_object;
  file_object.id = data;
  file_object.jcid = kJcidFileData;
  file_object.file_reference = "<ifndf>" + guid_text(file);
  file_object.file_extension = ".png";
  r1.objects.push_back(std::move(file_object));

  // r2 appends a paragraph to the outline.
  RevisionSpec r2;
  r2.rid = revision_id(g, 2);
  r2.dependency = r1.rid;
  r2.objects.push_back(object(page, kJcidPage, page_properties("Picture page", {outline}, 2)));
  r2.objects.push_back(object(outline, kJcidOutline, with(stamps(2), {PropertySpec::objects(kChildren, {id(g, 3), id(g, 5), image, id(g, 9)})})));
  append(r2.objects, paragraph(id(g, 9), id(g, 10), "Added in the second revision.", 2));

  // r3 rewrites the first paragraph's text, along the path from the page down.
  RevisionSpec r3;
  r3.rid = revision_id(g, 3);
  r3.dependency = r2.rid;
  r3.objects.push_back(object(page, kJcidPage,
                              with(page_properties("Picture page, edited", {outline}, 3),
                                   {PropertySpec::context(own(42, 0xC), context)})));
  r3.objects.push_back(object(outline, kJcidOutline, with(stamps(3), {PropertySpec::objects(kChildren, {id(g, 3), id(g, 5), image, id(g, 9)})})));
  append(r3.objects, paragraph(id(g, 3), id(g, 4), "A paragraph above the picture, edited.", 3));

  return SpaceSpec{space_id(g), {r1, r2, r3}, {{r2.rid, 1, context}, {r1.rid, 2, ExGuid{}}}};
}

// Second page: a later revision under a context of its own (a start node with a context).
SpaceSpec page_with_context_revision() {
  const char* g = kPage2Guid;
  const ExGuid page = id(g, 1), outline = id(g, 2);
  const ExGuid context = id(kContextGuid, 2);

  RevisionSpec r1;
  r1.rid = revision_id(g, 1);
  r1.objects.push_back(object(page, kJcidPage, page_properties("Context page", {outline}, 1)));
  r1.objects.push_back(object(outline, kJcidOutline, with(stamps(1), {PropertySpec::objects(kChildren, {id(g, 3)})})));
  append(r1.objects, paragraph(id(g, 3), id(g, 4), "Text of the default revision.", 1));

  RevisionSpec r2;
  r2.rid = revision_id(g, 2);
  r2.dependency = r1.rid;
  r2.context = context;
  r2.objects.push_back(object(page, kJcidPage,
                              with(page_properties("Context page, other version", {outline}, 2),
                                   {PropertySpec::contexts(own(43, 0xD), {context})})));
  return SpaceSpec{space_id(g), {r1, r2}, {}};
}

// Third page: objects declared inside an object group, and a style that one object refers to 300
// times, so its declaration needs a 32-bit reference count.
SpaceSpec page_in_object_group() {
  const char* g = kPage3Guid;
  const ExGuid page = id(g, 1), outline = id(g, 2), style = id(g, 5);

  RevisionSpec r1;
  r1.rid = revision_id(g, 1);
  r1.in_object_group = true;
  r1.objects.push_back(object(page, kJcidPage, page_properties("Grouped page", {outline}, 1)));
  r1.objects.push_back(object(outline, kJcidOutline,
                              with(stamps(1), {PropertySpec::objects(kChildren, {id(g, 3)}),
                                               PropertySpec::objects(own(50, 0x9), std::vector<ExGuid>(300, style))})));
  append(r1.objects, paragraph(id(g, 3), id(g, 4), "Declared in an object group.", 1));
  r1.objects.push_back(object(style, kJcidStyle, PropertySetSpec{{text(own(51, 0x7), "Normal")}}));

  RevisionSpec r2;
  r2.rid = revision_id(g, 2);
  r2.dependency = r1.rid;
  r2.objects.push_back(object(page, kJcidPage, page_properties("Grouped page, retitled", {outline}, 2)));
  return SpaceSpec{space_id(g), {r1, r2}, {}};
}

std::vector<std::uint8_t> sample_section() {
  const Guid file = guid_constant("{2F8D6B13-A4C7-4E29-B051-9C3E7A18D64B}");
  // An 8 by 8 white PNG is not needed to read the store; a PNG signature and a few bytes stand for it.
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R', 0, 0, 0, 8, 0, 0, 0, 8};
  StoreSpec spec;
  spec.spaces = {root_space(), page_with_picture(file), page_with_context_revision(), page_in_object_group()};
  spec.files = {FileDataSpec{file, png}};
  return build_store(spec);
}

// --- The notebook section ---

// Six pages in three series with titles, styled text, links, lists, note tags, a table, a picture, an
// attachment and ink; the last page edited once. Kept under the fuzzer's 64 KiB input limit.
std::vector<std::uint8_t> sample_notebook_section() {
  SectionSpec spec = varied_section_spec(6, 0x5A3D);
  spec.pages.back().edits = 1;
  return build_section(spec).image;
}

// The notebook sample must also read as a document whose page list resolves.
Result<void> read_back_document(ByteView image) {
  auto store = parse_store(image);
  if (!store) return std::unexpected(store.error());
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  auto document = decode_document(*revisions);
  if (!document) return std::unexpected(document.error());
  auto pages = section_pages(*document);
  if (!pages) return std::unexpected(pages.error());
  return {};
}

// --- The table of contents ---

std::vector<std::uint8_t> sample_toc() {
  const char* g = kTocGuid;
  auto entry = [&](std::uint32_t n, std::string_view filename, std::uint32_t order, std::uint32_t color) {
    ByteWriter identity;
    identity.guid(Guid{{static_cast<std::uint8_t>(0x40 + n), 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                        0xAA, 0xBB, 0xCC, 0xDD, 0xEE, static_cast<std::uint8_t>(n)}});
    return object(id(g, n), kJcidToc,
                  PropertySetSpec{{text(kTocFilename, filename), PropertySpec::blob(kTocIdentity, identity.data),
                                   PropertySpec::u32(kTocOrder, order), PropertySpec::u32(kTocColor, color)}});
  };
  auto root = [&](std::vector<ExGuid> entries) {
    return object(id(g, 1), kJcidToc, PropertySetSpec{{PropertySpec::objects(kTocEntries, std::move(entries))}});
  };

  RevisionSpec r1;
  r1.rid = revision_id(g, 1);
  r1.objects = {root({id(g, 2), id(g, 3), id(g, 4)}), entry(2, "Sample section.one", 0, 0x00F0B000),
                entry(3, "Meetings.one", 1, 0x00A0C0F0), entry(4, "Archive", 2, 0xFFFFFFFF)};
  RevisionSpec r2;
  r2.rid = revision_id(g, 2);
  r2.dependency = r1.rid;
  r2.objects = {root({id(g, 2), id(g, 3), id(g, 4), id(g, 5)}), entry(5, "Ideas.one", 3, 0x00C0F0A0)};

  StoreSpec spec;
  spec.toc = true;
  spec.spaces = {SpaceSpec{space_id(g), {r1, r2}, {}}};
  return build_store(spec);
}

// --- Seeds ---

// One object space whose lists are cut into several fragments (with terminators, padding and scaled
// references), a transaction log of several fragments holding two committed transactions and an
// uncommitted third one that claims nodes which were never written.
std::vector<std::uint8_t> sample_fragments() {
  const char* g = kPage1Guid;
  const ExGuid gosid = space_id(g);
  ImageBuilder image(false);

  RevisionSpec r1;
  r1.rid = revision_id(g, 1);
  r1.objects.push_back(object(id(g, 1), kJcidPage, page_properties("Fragmented page", {id(g, 2)}, 1)));
  append(r1.objects, paragraph(id(g, 2), id(g, 3), "First.", 1));
  RevisionSpec r2;
  r2.rid = revision_id(g, 2);
  r2.dependency = r1.rid;
  r2.objects.push_back(object(id(g, 1), kJcidPage, page_properties("Fragmented page", {id(g, 2), id(g, 4)}, 2)));
  append(r2.objects, paragraph(id(g, 4), id(g, 5), "Second.", 2));

  std::vector<NodeSpec> revisions;
  revisions.push_back(NodeSpec::plain(0x014, ByteWriter().ex_guid(gosid).u32(0).data));
  auto add_revision = [&](const RevisionSpec& r) {
    std::vector<NodeSpec> content = revision_content(image, r);
    revisions.push_back(NodeSpec::plain(0x01E, ByteWriter().ex_guid(r.rid).ex_guid(r.dependency).u32(r.role).u16(0).data));
    revisions.insert(revisions.end(), content.begin(), content.end());
    revisions.push_back(NodeSpec::plain(0x01C));
  };
  add_revision(r1);
  const auto first_count = static_cast<std::uint32_t>(revisions.size());
  add_revision(r2);
  const auto all_count = static_cast<std::uint32_t>(revisions.size());

  const std::uint32_t revision_list = image.next_list_id();
  ListOptions cut;
  cut.split = {3, 4, 2};
  cut.slack = 12;
  cut.terminate = true;
  NodeSpec to_revisions = NodeSpec::list(0x010, image.add_list(revision_list, revisions, cut));
  to_revisions.stp_format = 3;  // u32 scaled by 8; list fragments start 8-aligned
  const std::uint32_t manifest_list = image.next_list_id();
  NodeSpec to_manifest =
      NodeSpec::list(0x008, image.add_list(manifest_list, {NodeSpec::plain(0x00C, ByteWriter().ex_guid(gosid).data), to_revisions}),
                     ByteWriter().ex_guid(gosid).data);
  to_manifest.stp_format = 1;
  to_manifest.cb_format = 1;
  const std::uint32_t root_list = image.next_list_id();
  ListOptions split_root;
  split_root.split = {1};
  image.set_root(image.add_list(root_list, {to_manifest, NodeSpec::plain(0x004, ByteWriter().ex_guid(gosid).data)}, split_root));

  image.write_log({{revision_list, first_count}, {manifest_list, 2}, {root_list, 2}, {1, 0, true},
                   {revision_list, all_count}, {1, 0, true},
                   {revision_list, all_count + 9}, {1, 0, true}},
                  {36, 28, 36});
  image.header.transactions = 2;
  return image.finish();
}

// Two revisions that both declare their objects inside object groups.
std::vector<std::uint8_t> sample_groups() {
  const char* g = kPage3Guid;
  RevisionSpec r1;
  r1.rid = revision_id(g, 1);
  r1.in_object_group = true;
  r1.objects.push_back(object(id(g, 1), kJcidPage, page_properties("Groups", {id(g, 2)}, 1)));
  append(r1.objects, paragraph(id(g, 2), id(g, 3), "Grouped.", 1));
  RevisionSpec r2;
  r2.rid = revision_id(g, 2);
  r2.dependency = r1.rid;
  r2.in_object_group = true;
  r2.objects.push_back(object(id(g, 1), kJcidPage, page_properties("Groups", {id(g, 2)}, 2)));
  append(r2.objects, paragraph(id(g, 2), id(g, 3), "Grouped, edited.", 2));
  StoreSpec spec;
  spec.spaces = {SpaceSpec{space_id(g), {r1, r2}, {}}};
  return build_store(spec);
}

// --- Checking and writing ---

// The reading path of the application, plus the property sets and file data of every loaded object.
Result<void> read_back(ByteView image) {
  auto store = parse_store(image);
  if (!store) return std::unexpected(store.error());
  if (!store->crc_mismatches.empty()) return fail("Sample has a transaction log checksum mismatch", store->crc_mismatches[0]);
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  if (auto checked = resolve_object_spaces(*revisions); !checked) return checked;
  for (const auto& [space_id, space] : revisions->object_spaces) {
    for (const auto& [revision_id, manifest] : space.revisions) {
      auto loaded = load_revision(*revisions, space_id, revision_id);
      if (!loaded) return std::unexpected(loaded.error());
      for (const auto& [object_id, object] : loaded->objects) {
        if (auto refs = resolve_property_references(object); !refs) return std::unexpected(refs.error());
        auto reference = decode_file_data_reference(object);
        if (!reference) return std::unexpected(reference.error());
        if (!*reference) continue;
        if (const auto* internal = std::get_if<file_data_reference::Internal>(&**reference)) {
          if (auto data = find_file_data_object(*store, internal->guid); !data) return std::unexpected(data.error());
        }
      }
    }
  }
  return {};
}

bool write_sample(const std::string& directory, const char* name, const std::vector<std::uint8_t>& image) {
  const std::string path = directory + "/" + name;
  if (auto read = read_back(image); !read) {
    std::fprintf(stderr, "%s does not read back: %s\n", name, to_string(read.error()).c_str());
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "Couldn't write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %zu bytes\n", path.c_str(), image.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "Usage: make_sample_stores [DIRECTORY]\n");
    return 2;
  }
  const std::string directory = argc == 2 ? argv[1] : QUILLMERE_TESTDATA;
  bool ok = write_sample(directory, "sample-section.one", sample_section());
  const std::vector<std::uint8_t> notebook = sample_notebook_section();
  if (auto read = read_back_document(notebook); !read) {
    std::fprintf(stderr, "sample-notebook-section.one does not decode: %s\n", to_string(read.error()).c_str());
    ok = false;
  } else {
    ok = write_sample(directory, "sample-notebook-section.one", notebook) && ok;
  }
  ok = write_sample(directory, "sample-toc.onetoc2", sample_toc()) && ok;
  ok = write_sample(directory, "sample-fragments.one", sample_fragments()) && ok;
  ok = write_sample(directory, "sample-groups.one", sample_groups()) && ok;
  return ok ? 0 : 1;
}
