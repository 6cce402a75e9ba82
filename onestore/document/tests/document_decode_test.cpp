// Revision decoding with its cross-object checks, whole-store and protected-store decoding, the page list
// of a section and styled rich text: over stores made by the image builder, revisions made from encoded
// property sets, and documents made by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/parsed_store.hpp"
#include "onestore/support/text.hpp"

namespace onestore {
namespace {
namespace document_decode_test {

namespace tb = onestore::testing;
using tb::PropertySetSpec;
using tb::PropertySpec;

constexpr std::uint32_t kTocJcid = 0x00020001;
constexpr std::uint32_t kUnknownJcid = 0x00020099;
constexpr std::uint32_t kFileJcid = 0x00080001;

constexpr std::uint32_t kChildren = 0x24001C20;
constexpr std::uint32_t kContents = 0x24001C1F;
constexpr std::uint32_t kChildSpaces = 0x2C001D63;
constexpr std::uint32_t kContextNodes = 0x3400347B;  // a manifest's history, a version proxy's context
constexpr std::uint32_t kNoteTags = 0x40003489;
constexpr std::uint32_t kTagDefinitionRef = 0x20003488;
constexpr std::uint32_t kActionType = 0x10003463;
constexpr std::uint32_t kTagStatus = 0x10003470;
constexpr std::uint32_t kRichEditText = 0x1C001C22;
constexpr std::uint32_t kTextRunIndex = 0x1C001E12;
constexpr std::uint32_t kTextRunFormatting = 0x24001E13;
constexpr std::uint32_t kTextRunData = 0x40003499;
constexpr std::uint32_t kParagraphStyle = 0x2000342C;
constexpr std::uint32_t kBold = 0x08001C04;
constexpr std::uint32_t kItalic = 0x08001C05;
constexpr std::uint32_t kMathKind = 0x1400344F;
constexpr std::uint32_t kMathArguments = 0x14003450;
constexpr std::uint32_t kMathColumns = 0x0C003451;
constexpr std::uint32_t kMathSymbol1 = 0x10003453;
constexpr std::uint32_t kMathSymbol2 = 0x10003454;
// Properties no reader takes, left in `extra` with their references resolved.
const std::uint32_t kSomeObjects = tb::pid(0x0F01, 0x9);
const std::uint32_t kSomeSpaces = tb::pid(0x0F02, 0xB);
const std::uint32_t kSomeContexts = tb::pid(0x0F03, 0xD);

ExGuid id(std::uint8_t a) { return tb::test_ex_guid(a); }

const ExGuid kZero{};
const ExGuid kStray = id(0xEE);  // declared nowhere

PropertySpec children(std::vector<ExGuid> ids) { return PropertySpec::objects(kChildren, std::move(ids)); }
PropertySpec contents(std::vector<ExGuid> ids) { return PropertySpec::objects(kContents, std::move(ids)); }
PropertySpec child_spaces(std::vector<ExGuid> ids) { return PropertySpec::object_spaces(kChildSpaces, std::move(ids)); }
PropertySpec context_nodes(ExGuid context) { return PropertySpec::contexts(kContextNodes, {context}); }
PropertySpec text(std::string_view utf8) { return PropertySpec::blob(kRichEditText, tb::utf16le(utf8)); }

PropertySpec run_index(std::vector<std::uint32_t> indices) {
  tb::ByteWriter w;
  for (std::uint32_t i : indices) w.u32(i);
  return PropertySpec::blob(kTextRunIndex, w.data);
}

// One note tag's property set; status bit 2 marks a task tag.
PropertySetSpec tag(std::optional<ExGuid> definition, std::optional<std::uint16_t> action, std::uint16_t status = 0) {
  PropertySetSpec set;
  if (definition) set.properties.push_back(PropertySpec::object(kTagDefinitionRef, *definition));
  if (action) set.properties.push_back(PropertySpec::u16(kActionType, *action));
  set.properties.push_back(PropertySpec::u16(kTagStatus, status));
  return set;
}
PropertySpec tags(std::vector<PropertySetSpec> sets) { return PropertySpec::array(kNoteTags, std::move(sets)); }

// --- Revisions made from encoded property sets ---

// Declarations by identity; build() encodes them under one table holding every GUID they name and gives
// each the reference count of the reachable graph, so that the revision's own reachability check passes
// unless a case breaks the graph on purpose.
class HandRevision {
 public:
  HandRevision& plain(ExGuid object, std::uint32_t jcid, std::vector<PropertySpec> properties = {}) {
    decls_.insert_or_assign(object, Decl{Decl::Plain, jcid, {std::move(properties)}, {}});
    return *this;
  }
  HandRevision& encrypted(ExGuid object, std::uint32_t jcid = kPageJcid) {
    decls_.insert_or_assign(object, Decl{Decl::Encrypted, jcid, {}, {}});
    return *this;
  }
  HandRevision& file(ExGuid object, std::string reference) {
    decls_.insert_or_assign(object, Decl{Decl::File, kFileJcid, {}, std::move(reference)});
    return *this;
  }
  HandRevision& root(std::uint32_t role, ExGuid object) {
    roots_[role] = object;
    return *this;
  }
  HandRevision& no_roots() {
    roots_.clear();
    return *this;
  }

  LoadedRevision build() {
    std::vector<GlobalIdTable::Entry> entries;
    tb::CompactIdMap ids;
    auto add = [&](const Guid& g) {
      if (ids.emplace(g, static_cast<std::uint32_t>(entries.size())).second) {
        entries.emplace_back(static_cast<std::uint32_t>(entries.size()), g);
      }
    };
    for (const auto& [object, decl] : decls_) {
      add(object.guid);
      std::vector<ExGuid> refs;
      tb::collect_references(decl.properties, refs);
      for (const ExGuid& r : refs) add(r.guid);
    }
    for (const auto& [role, object] : roots_) add(object.guid);
    table = std::make_shared<const GlobalIdTable>(std::move(entries));

    LoadedRevision revision;
    revision.roots = roots_;
    for (const auto& [object, decl] : decls_) {
      StoredObject stored{object_data::Plain{}, table, decl.jcid, 0};
      switch (decl.form) {
        case Decl::Plain:
          stored.data = object_data::Plain{keep(tb::encode_property_set(decl.properties, ids))};
          break;
        case Decl::Encrypted:
          stored.data = object_data::Encrypted{keep(std::vector<std::uint8_t>(24, 0xEE))};
          break;
        case Decl::File:
          stored.data = object_data::FileData{keep(tb::utf16le(decl.reference)), keep(tb::utf16le(".bin"))};
          break;
      }
      revision.objects.emplace(object, std::move(stored));
    }
    set_reference_counts(revision);
    return revision;
  }

  ByteView keep(std::vector<std::uint8_t> bytes) { return storage_.emplace_back(std::move(bytes)); }

  SharedGlobalIdTable table;

 private:
  struct Decl {
    enum Form { Plain, Encrypted, File } form;
    std::uint32_t jcid;
    PropertySetSpec properties;
    std::string reference;
  };

  static void set_reference_counts(LoadedRevision& revision) {
    std::map<ExGuid, std::uint32_t> counts;
    std::vector<ExGuid> stack;
    for (const auto& [role, object] : revision.roots) {
      ++counts[object];
      stack.push_back(object);
    }
    std::set<ExGuid> visited;
    while (!stack.empty()) {
      const ExGuid object = stack.back();
      stack.pop_back();
      if (!visited.insert(object).second) continue;
      auto found = revision.objects.find(object);
      if (found == revision.objects.end()) continue;
      auto refs = resolve_property_references(found->second);
      if (!refs) continue;
      for (const ExGuid& r : refs->objects) {
        ++counts[r];
        stack.push_back(r);
      }
    }
    for (auto& [object, stored] : revision.objects) stored.ref_count = counts[object];
  }

  std::map<ExGuid, Decl> decls_;
  std::map<std::uint32_t, ExGuid> roots_;
  std::deque<std::vector<std::uint8_t>> storage_;
};

const PayloadSource& no_payloads() {
  static const PayloadSource source = PayloadSource::refusing("Page metadata holds no payload");
  return source;
}

const ExGuid kSpace = id(0x01);
const ExGuid kOtherSpace = id(0x02);
const ExGuid kContextA = id(0x03);
const ExGuid kContextB = id(0x04);

const ExGuid kPageObject = id(0x30);
const ExGuid kPara1 = id(0x31);
const ExGuid kPara2 = id(0x32);
const ExGuid kText = id(0x33);
const ExGuid kText2 = id(0x34);
const ExGuid kStyleA = id(0x35);
const ExGuid kStyleB = id(0x36);
const ExGuid kDef1 = id(0x37);  // action type 3
const ExGuid kDef2 = id(0x38);  // action type 3
const ExGuid kDef3 = id(0x39);  // action type 5
const ExGuid kDefNone = id(0x3A);
const ExGuid kUnreached = id(0x3B);

// A page whose two paragraphs carry note tags from two definitions of the same action type (accepted:
// they are on different elements), one paragraph holding text in two runs with styles.
HandRevision tagged_page() {
  HandRevision r;
  r.plain(kPageObject, kPageJcid, {children({kPara1, kPara2})})
      .plain(kPara1, kParagraphJcid, {children({kText}), tags({tag(kDef1, std::nullopt), tag(kDef3, std::nullopt)})})
      .plain(kPara2, kParagraphJcid, {tags({tag(kDef2, std::nullopt)})})
      .plain(kText, kRichTextJcid,
             {text("Hello"), run_index({2}), PropertySpec::objects(kTextRunFormatting, {kStyleA, kStyleB}),
              PropertySpec::object(kParagraphStyle, kStyleA)})
      .plain(kText2, kRichTextJcid)
      .plain(kStyleA, kStyleJcid, {PropertySpec::boolean(kBold, true)})
      .plain(kStyleB, kStyleJcid)
      .plain(kDef1, kTagDefinitionJcid, {PropertySpec::u16(kActionType, 3)})
      .plain(kDef2, kTagDefinitionJcid, {PropertySpec::u16(kActionType, 3)})
      .plain(kDef3, kTagDefinitionJcid, {PropertySpec::u16(kActionType, 5)})
      .plain(kDefNone, kTagDefinitionJcid)
      .plain(kUnreached, kStyleJcid)
      .root(1, kPageObject);
  return r;
}

std::vector<ExGuid> keys_of(const DocumentObjects& objects) {
  std::vector<ExGuid> keys;
  for (const auto& [object, decoded] : objects) keys.push_back(object);
  return keys;
}

TEST(DocumentDecodeRevision, DecodesWhatTheRootsReach) {
  HandRevision hand = tagged_page();
  const LoadedRevision loaded = hand.build();
  auto decoded = decode_revision(kSpace, loaded, false, no_payloads());
  ASSERT_TRUE(decoded) << decoded.error();
  // Unreferenced declarations (kText2, kDefNone, kUnreached) are left out.
  EXPECT_EQ(keys_of(decoded->objects),
            (std::vector<ExGuid>{kPageObject, kPara1, kPara2, kText, kStyleA, kStyleB, kDef1, kDef2, kDef3}));
  EXPECT_EQ(decoded->roots, loaded.roots);
  EXPECT_TRUE(decoded->space_references.empty());
  const auto* rich = std::get_if<kind::RichText>(&decoded->objects.at(kText).kind);
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(rich->text, "Hello");
  ASSERT_EQ(decoded->objects.at(kPara1).tags.size(), 2u);
}

TEST(DocumentDecodeRevision, NoRootsDecodeToNothing) {
  HandRevision hand = tagged_page();
  auto decoded = decode_revision(kSpace, hand.no_roots().build(), false, no_payloads());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_TRUE(decoded->roots.empty());
  EXPECT_TRUE(decoded->objects.empty());
  EXPECT_TRUE(decoded->space_references.empty());
}

// Per object in ascending order: its object-space references with the zero context, then its context
// references with the space being decoded. An object reached twice contributes once.
TEST(DocumentDecodeRevision, ListsSpaceReferencesInObjectOrder) {
  const ExGuid low = id(0x20), high = id(0x21), root = id(0x22);
  HandRevision hand;
  hand.plain(root, kUnknownJcid, {PropertySpec::objects(kSomeObjects, {high, low, high})})
      .plain(
          low, kUnknownJcid,
          {PropertySpec::contexts(kSomeContexts, {kContextA}), PropertySpec::object_spaces(kSomeSpaces, {kOtherSpace})})
      .plain(high, kUnknownJcid, {PropertySpec::contexts(kSomeContexts, {kContextB, kContextB})})
      .root(1, root);
  auto decoded = decode_revision(kSpace, hand.build(), false, no_payloads());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->objects.size(), 3u);
  EXPECT_EQ(decoded->space_references, (std::vector<std::pair<ExGuid, ExGuid>>{
                                           {kOtherSpace, kZero},
                                           {kSpace, kContextA},
                                           {kSpace, kContextB},
                                           {kSpace, kContextB},
                                       }));
}

// The walk stops at an encrypted object and the revision's reachability check is not run: two roles
// sharing one root would fail it.
TEST(DocumentDecodeRevision, EncryptedObjectsAreNotFollowed) {
  const ExGuid root = id(0x20), sealed = id(0x21);
  HandRevision hand;
  hand.plain(root, kUnknownJcid, {children({sealed}), PropertySpec::object_spaces(kSomeSpaces, {kOtherSpace})})
      .encrypted(sealed, kParagraphJcid)
      .root(1, root)
      .root(2, root);
  const LoadedRevision loaded = hand.build();
  ASSERT_FALSE(reachable_object_ids(loaded));
  auto decoded = decode_revision(kSpace, loaded, false, no_payloads());
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(keys_of(decoded->objects), (std::vector<ExGuid>{root, sealed}));
  const DocumentObject& object = decoded->objects.at(sealed);
  const auto* encrypted = std::get_if<kind::Encrypted>(&object.kind);
  ASSERT_NE(encrypted, nullptr);
  EXPECT_EQ(encrypted->ciphertext.size(), 24u);
  EXPECT_EQ(object.jcid, kParagraphJcid);
  EXPECT_EQ(decoded->space_references, (std::vector<std::pair<ExGuid, ExGuid>>{{kOtherSpace, kZero}}));
}

TEST(DocumentDecodeRevision, PassesTheTocFlagToEachObject) {
  HandRevision hand;
  hand.plain(id(0x20), kTocJcid, {PropertySpec::objects(0x24001CF6, {id(0x21)})})
      .plain(id(0x21), kTocJcid)
      .root(1, id(0x20));
  const LoadedRevision loaded = hand.build();
  auto as_toc = decode_revision(kSpace, loaded, true, no_payloads());
  ASSERT_TRUE(as_toc) << as_toc.error();
  const auto* toc = std::get_if<kind::Toc>(&as_toc->objects.at(id(0x20)).kind);
  ASSERT_NE(toc, nullptr);
  EXPECT_EQ(toc->entries, std::vector<ExGuid>{id(0x21)});
  auto as_section = decode_revision(kSpace, loaded, false, no_payloads());
  ASSERT_TRUE(as_section) << as_section.error();
  EXPECT_TRUE(std::holds_alternative<kind::Unknown>(as_section->objects.at(id(0x20)).kind));
}

// A task tag takes its own action type and needs no definition.
TEST(DocumentDecodeRevision, TaskTagsNeedNoDefinition) {
  HandRevision hand = tagged_page();
  hand.plain(kPara2, kParagraphJcid, {tags({tag(std::nullopt, 3, 4), tag(kDef3, std::nullopt)})});
  auto decoded = decode_revision(kSpace, hand.build(), false, no_payloads());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->objects.at(kPara2).tags.size(), 2u);
}

TEST(DocumentDecodeRevision, RefusesBrokenRevisions) {
  struct Case {
    const char* name;
    std::function<void(HandRevision&)> change;
    std::function<void(HandRevision&, LoadedRevision&)> after_build;
    Error expected;
  };
  const std::vector<Case> cases = {
      {"root without declaration",
       [](HandRevision& r) { r.no_roots().root(1, kStray); },
       {},
       {0, "Document object has no declaration"}},
      {"reference without declaration",
       [](HandRevision& r) { r.plain(kPara2, kParagraphJcid, {children({kStray})}); },
       {},
       {0, "Document object has no declaration"}},
      {"reference that does not resolve",
       {},
       [](HandRevision& r, LoadedRevision& loaded) {
         // The second CompactID names table index 250, which the table does not hold.
         tb::CompactIdMap ids{{kStray.guid, 250}};
         for (const auto& [index, guid] : r.table->entries()) ids.emplace(guid, index);
         loaded.objects.at(kPara2).data = object_data::Plain{
             r.keep(tb::encode_property_set({{PropertySpec::objects(kSomeObjects, {kText, kStray})}}, ids))};
       },
       {4, "Compact ID refers to a missing global ID"}},
      {"reference cycle",
       [](HandRevision& r) { r.plain(kPara2, kParagraphJcid, {children({kPageObject})}); },
       {},
       {0, "Object references form a cycle"}},
      {"one root for two roles",
       [](HandRevision& r) { r.root(2, kPageObject); },
       {},
       {0, "Object is the root of multiple roles"}},
      {"object that does not decode",
       [](HandRevision& r) {
         r.plain(kPara2, kParagraphJcid, {children({id(0x40)})}).plain(id(0x40), kVersionProxyJcid);
       },
       {},
       {0, "Version proxy requires one context"}},
      {"file payload from the caller's source",
       [](HandRevision& r) {
         r.plain(kPara2, kParagraphJcid, {children({id(0x40)})})
             .file(id(0x40), "<ifndf>" + guid_text(tb::test_guid(0x60)));
       },
       {},
       {0, "Page metadata holds no payload"}},
      {"run format naming rich text",
       [](HandRevision& r) {
         r.plain(kText, kRichTextJcid,
                 {text("Hello"), run_index({2}), PropertySpec::objects(kTextRunFormatting, {kStyleA, kText2})});
       },
       {},
       {0, "Text formatting does not reference a style"}},
      {"paragraph style naming a tag definition",
       [](HandRevision& r) {
         r.plain(kText, kRichTextJcid, {text("Hello"), PropertySpec::object(kParagraphStyle, kDef1)});
       },
       {},
       {0, "Text formatting does not reference a style"}},
      {"tag without definition",
       [](HandRevision& r) { r.plain(kPara2, kParagraphJcid, {tags({tag(std::nullopt, 3)})}); },
       {},
       {0, "Note tag does not reference a tag definition"}},
      {"tag naming a style",
       [](HandRevision& r) { r.plain(kPara2, kParagraphJcid, {tags({tag(kStyleB, std::nullopt)})}); },
       {},
       {0, "Note tag does not reference a tag definition"}},
      {"task tag without its own action type",
       [](HandRevision& r) { r.plain(kPara2, kParagraphJcid, {tags({tag(kDef1, std::nullopt, 4)})}); },
       {},
       {0, "Note tag has no action type"}},
      {"definition without action type",
       [](HandRevision& r) { r.plain(kPara2, kParagraphJcid, {tags({tag(kDefNone, 7)})}); },
       {},
       {0, "Note tag has no action type"}},
      {"two definitions of one action type on one element",
       [](HandRevision& r) {
         r.plain(kPara2, kParagraphJcid, {tags({tag(kDef2, std::nullopt), tag(kDef1, std::nullopt)})});
       },
       {},
       {0, "Repeated note tag action type"}},
      {"task tag and definition of one action type",
       [](HandRevision& r) {
         r.plain(kPara2, kParagraphJcid, {tags({tag(std::nullopt, 3, 4), tag(kDef2, std::nullopt)})});
       },
       {},
       {0, "Repeated note tag action type"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandRevision hand = tagged_page();
    if (c.change) c.change(hand);
    LoadedRevision loaded = hand.build();
    if (c.after_build) c.after_build(hand, loaded);
    auto decoded = decode_revision(kSpace, loaded, false, no_payloads());
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.expected);
  }
}

// --- Whole stores ---

// A store parsed through its revisions, from its bytes or its description.
class Parsed : public tb::ParsedStore {
 public:
  explicit Parsed(std::vector<std::uint8_t> image) : ParsedStore(std::move(image)) {}
  explicit Parsed(const tb::StoreSpec& spec) : ParsedStore(tb::build_store(spec)) {}
};

tb::ObjectSpec object(ExGuid object_id, std::uint32_t jcid, std::vector<PropertySpec> properties = {}) {
  tb::ObjectSpec o;
  o.id = object_id;
  o.jcid = jcid;
  o.properties.properties = std::move(properties);
  o.read_only = (jcid & kJcidIsReadOnly) != 0;  // styles and tag definitions
  return o;
}

tb::ObjectSpec file_object(ExGuid object_id, const Guid& file) {
  tb::ObjectSpec o;
  o.id = object_id;
  o.jcid = kFileJcid;
  o.file_reference = "<ifndf>" + guid_text(file);
  o.file_extension = ".png";
  return o;
}

tb::RevisionSpec revision(ExGuid rid, std::vector<tb::ObjectSpec> objects, ExGuid context = {}) {
  tb::RevisionSpec r;
  r.rid = rid;
  r.context = context;
  r.objects = std::move(objects);
  return r;
}

tb::ObjectSpec& find_object(tb::StoreSpec& spec, const ExGuid& object_id) {
  for (auto& space : spec.spaces) {
    for (auto& r : space.revisions) {
      for (auto& o : r.objects) {
        if (o.id == object_id) return o;
      }
    }
  }
  ADD_FAILURE() << "no object " << object_id;
  std::abort();
}

tb::SpaceSpec& find_space(tb::StoreSpec& spec, const ExGuid& gosid) {
  for (auto& space : spec.spaces) {
    if (space.gosid == gosid) return space;
  }
  ADD_FAILURE() << "no space " << gosid;
  std::abort();
}

const ExGuid kSectionSpace = id(0x10);
const ExGuid kSpaceA = id(0x11);
const ExGuid kSpaceB = id(0x12);
const ExGuid kStraySpace = id(0x13);
const ExGuid kSectionRev = id(0x20);
const ExGuid kRevA = id(0x21);
const ExGuid kRevHistoryA = id(0x22);
const ExGuid kRevOldA = id(0x23);
const ExGuid kRevB = id(0x24);
const ExGuid kVersionContext = id(0x28);  // the context of page A's one older version
const ExGuid kSpareContext = id(0x29);

const ExGuid kSection = id(0x30);
const ExGuid kSeries = id(0x31);
const ExGuid kManifestA = id(0x40);
const ExGuid kPageA = id(0x41);
const ExGuid kTextA = id(0x42);
const ExGuid kStyle = id(0x43);
const ExGuid kFileA = id(0x44);
const ExGuid kHistoryA = id(0x45);
const ExGuid kProxyA = id(0x46);
const ExGuid kOldManifestA = id(0x47);
const ExGuid kOldPageA = id(0x48);
const ExGuid kManifestB = id(0x50);
const ExGuid kPageB = id(0x51);

const Guid kImageFile = tb::test_guid(0x60);
const std::vector<std::uint8_t> kImageBytes = {0x89, 'P', 'N', 'G', 1, 2, 3};

// A section of two pages; page A holds styled text with an equation run and a picture file, and has a
// version history with one older version.
tb::StoreSpec section_store() {
  tb::StoreSpec spec;
  spec.spaces.push_back(
      tb::SpaceSpec{kSectionSpace,
                    {revision(kSectionRev, {object(kSection, kSectionJcid, {children({kSeries})}),
                                            object(kSeries, kPageSeriesJcid, {child_spaces({kSpaceB, kSpaceA})})})}});
  PropertySetSpec plain_run;
  PropertySetSpec math_run{{PropertySpec::u32(kMathKind, 7), PropertySpec::u32(kMathArguments, 2)}};
  spec.spaces.push_back(tb::SpaceSpec{
      kSpaceA,
      {revision(kRevA,
                {object(kManifestA, kManifestJcid, {contents({kPageA}), context_nodes(version_history_context())}),
                 object(kPageA, kPageJcid, {children({kTextA, kFileA})}),
                 object(kTextA, kRichTextJcid,
                        {text("ab"), run_index({1}), PropertySpec::objects(kTextRunFormatting, {kStyle, kStyle}),
                         PropertySpec::array(kTextRunData, {plain_run, math_run}),
                         PropertySpec::object(kParagraphStyle, kStyle), PropertySpec::boolean(kItalic, true)}),
                 object(kStyle, kStyleJcid, {PropertySpec::boolean(kBold, true)}), file_object(kFileA, kImageFile)}),
       revision(kRevHistoryA,
                {object(kHistoryA, kVersionHistoryJcid, {children({kProxyA})}),
                 object(kProxyA, kVersionProxyJcid, {context_nodes(kVersionContext)})},
                version_history_context()),
       revision(kRevOldA, {object(kOldManifestA, kManifestJcid, {contents({kOldPageA})}), object(kOldPageA, kPageJcid)},
                kVersionContext)}});
  spec.spaces.push_back(tb::SpaceSpec{
      kSpaceB,
      {revision(kRevB, {object(kManifestB, kManifestJcid, {contents({kPageB})}), object(kPageB, kPageJcid)})}});
  spec.files.push_back(tb::FileDataSpec{kImageFile, kImageBytes});
  return spec;
}

std::map<ExGuid, ExGuid> contexts_of(const Document& document, const ExGuid& space) {
  return document.spaces.at(space).contexts;
}

TEST(DocumentDecodeStore, DecodesEveryReachedSpaceAndContext) {
  Parsed parsed(section_store());
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  auto document = decode_document(parsed.revisions());
  ASSERT_TRUE(document) << document.error();

  EXPECT_EQ(document->file_id, tb::test_guid(0xF1));
  EXPECT_EQ(document->root, kSectionSpace);
  ASSERT_EQ(document->spaces.size(), 3u);
  EXPECT_EQ(contexts_of(*document, kSectionSpace), (std::map<ExGuid, ExGuid>{{kZero, kSectionRev}}));
  EXPECT_EQ(contexts_of(*document, kSpaceA),
            (std::map<ExGuid, ExGuid>{
                {kZero, kRevA}, {kVersionContext, kRevOldA}, {version_history_context(), kRevHistoryA}}));
  EXPECT_EQ(contexts_of(*document, kSpaceB), (std::map<ExGuid, ExGuid>{{kZero, kRevB}}));
  EXPECT_EQ(document->spaces.at(kSpaceA).revisions.size(), 3u);

  const DocumentRevision& section = document->spaces.at(kSectionSpace).revisions.at(kSectionRev);
  EXPECT_EQ(section.space_references, (std::vector<std::pair<ExGuid, ExGuid>>{{kSpaceB, kZero}, {kSpaceA, kZero}}));

  // The store's payload source gives the picture's bytes.
  const DocumentRevision& page = document->spaces.at(kSpaceA).revisions.at(kRevA);
  const auto* file = std::get_if<kind::File>(&page.objects.at(kFileA).kind);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->payload);
  EXPECT_TRUE(std::ranges::equal(*file->payload, kImageBytes));

  auto pages = section_pages(*document);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(*pages, (std::vector<SectionPage>{{kSpaceB, kPageB}, {kSpaceA, kPageA}}));
}

// The run data of a stored rich-text object reaches decode_rich_text through the object's leftovers.
TEST(DocumentDecodeStore, RichTextOfADecodedPage) {
  Parsed parsed(section_store());
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  auto document = decode_document(parsed.revisions());
  ASSERT_TRUE(document) << document.error();
  auto page = active_root_object(*document, kSpaceA);
  ASSERT_TRUE(page) << page.error();
  auto runs = decode_rich_text(**page, kTextA);
  ASSERT_TRUE(runs) << runs.error();
  ASSERT_EQ(runs->size(), 2u);
  EXPECT_EQ((*runs)[0].text, "a");
  EXPECT_EQ((*runs)[1].text, "b");
  EXPECT_EQ((*runs)[0].format.bold, true);
  EXPECT_EQ((*runs)[0].format.italic, true);
  EXPECT_FALSE((*runs)[0].format.math_object);
  EXPECT_EQ((*runs)[1].format.math_object, (MathObject{7, 2, std::nullopt, {}}));
}

TEST(DocumentDecodeStore, TablesOfContentsDecodeTheirEntries) {
  for (bool toc : {false, true}) {
    SCOPED_TRACE(toc ? ".onetoc2" : ".one");
    tb::StoreSpec spec;
    spec.toc = toc;
    spec.spaces.push_back(tb::SpaceSpec{kSectionSpace, {revision(kSectionRev, {object(kSection, kTocJcid)})}});
    Parsed parsed(spec);
    ASSERT_FALSE(parsed.error()) << *parsed.error();
    auto document = decode_document(parsed.revisions());
    ASSERT_TRUE(document) << document.error();
    const Kind& decoded = document->spaces.at(kSectionSpace).revisions.at(kSectionRev).objects.at(kSection).kind;
    EXPECT_EQ(std::holds_alternative<kind::Toc>(decoded), toc);
  }
}

// A page without stored versions names the version-history context all the same.
TEST(DocumentDecodeStore, SkipsAVersionHistoryContextWithoutRevision) {
  tb::StoreSpec spec = section_store();
  find_space(spec, kSpaceA).revisions.resize(1);
  Parsed parsed(spec);
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  auto document = decode_document(parsed.revisions());
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(contexts_of(*document, kSpaceA), (std::map<ExGuid, ExGuid>{{kZero, kRevA}}));
}

TEST(DocumentDecodeStore, DecodesARevisionOnceForAllItsContexts) {
  tb::StoreSpec spec = section_store();
  find_space(spec, kSpaceB).declarations.push_back(tb::RoleDeclaration{kRevB, 1, kSpareContext});
  find_object(spec, kPageB).properties.properties.push_back(PropertySpec::contexts(kSomeContexts, {kSpareContext}));
  Parsed parsed(spec);
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  auto document = decode_document(parsed.revisions());
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(contexts_of(*document, kSpaceB), (std::map<ExGuid, ExGuid>{{kZero, kRevB}, {kSpareContext, kRevB}}));
  EXPECT_EQ(document->spaces.at(kSpaceB).revisions.size(), 1u);
}

// Changes the value of the log's commit sentinel, leaving its checksum unsound.
std::vector<std::uint8_t> with_damaged_log(std::vector<std::uint8_t> image) {
  auto store = parse_store(image);
  if (!store) {
    ADD_FAILURE() << store.error();
    return image;
  }
  for (const LogFragment& fragment : store->log) {
    for (std::size_t at = 0; at + 8 <= fragment.entries.size(); at += 8) {
      if (load_u32(fragment.entries.data() + at) != 1) continue;
      const std::size_t offset = static_cast<std::size_t>(fragment.entries.data() - store->image.data()) + at + 4;
      image[offset] ^= 0x01;
      return image;
    }
  }
  ADD_FAILURE() << "no sentinel";
  return image;
}

TEST(DocumentDecodeStore, RefusesBrokenStores) {
  struct Case {
    const char* name;
    std::function<void(tb::StoreSpec&)> change;
    bool damage_log;
    Error expected;
  };
  const std::vector<Case> cases = {
      {"transaction checksum mismatch", {}, true, {0, "Document transaction checksum mismatch"}},
      {"history context without revision",
       [](tb::StoreSpec& s) {
         find_object(s, kManifestB).properties.properties.push_back(context_nodes(kSpareContext));
       },
       false,
       {0, "Document context has no revision"}},
      {"page space not in the store",
       [](tb::StoreSpec& s) {
         find_object(s, kSeries).properties.properties = {child_spaces({kSpaceB, kSpaceA, kStraySpace})};
       },
       false,
       {0, "Document context has no revision"}},
      {"object of a page without declaration",
       [](tb::StoreSpec& s) { find_object(s, kPageB).properties.properties = {children({kStray})}; },
       false,
       {0, "Document object has no declaration"}},
      {"note tag of a page without definition",
       [](tb::StoreSpec& s) { find_object(s, kPageB).properties.properties = {tags({tag(std::nullopt, 3)})}; },
       false,
       {0, "Note tag does not reference a tag definition"}},
      {"history context resolving to a page",
       [](tb::StoreSpec& s) { find_object(s, kHistoryA).jcid = kPageJcid; },
       false,
       {0, "History context does not resolve to version history"}},
      {"version context resolving to a page",
       [](tb::StoreSpec& s) { find_object(s, kOldManifestA).jcid = kPageJcid; },
       false,
       {0, "Version context does not resolve to a historical page"}},
      {"version context resolving to the current page",
       [](tb::StoreSpec& s) {
         find_space(s, kSpaceA).declarations.push_back(tb::RoleDeclaration{kRevA, 1, kVersionContext});
       },
       false,
       {0, "Version context does not resolve to a historical page"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::StoreSpec spec = section_store();
    if (c.change) c.change(spec);
    std::vector<std::uint8_t> image = tb::build_store(spec);
    if (c.damage_log) image = with_damaged_log(std::move(image));
    Parsed parsed(std::move(image));
    ASSERT_FALSE(parsed.error()) << *parsed.error();
    if (c.damage_log) {
      ASSERT_FALSE(parsed.store().crc_mismatches.empty());
    }
    auto document = decode_document(parsed.revisions());
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error(), c.expected);
  }
}

// --- Protected stores ---

const ExGuid kSealedSection = id(0x70);
const ExGuid kSealedSeries = id(0x71);
const ExGuid kSealedManifest = id(0x72);
const ExGuid kSealedPage = id(0x73);
const ExGuid kSealedFile = id(0x74);
const ExGuid kSealedSpare = id(0x75);  // declared, reached by nothing
const std::vector<std::uint8_t> kCiphertext(32, 0xC5);
const std::vector<std::uint8_t> kClearImage = {'c', 'l', 'e', 'a', 'r'};

// What the clear objects of the protected section hold, by identity.
std::map<ExGuid, std::pair<std::uint32_t, PropertySetSpec>> clear_properties() {
  return {
      {kSealedSection, {kSectionJcid, {{children({kSealedSeries})}}}},
      {kSealedSeries, {kPageSeriesJcid, {{child_spaces({kSpaceA})}}}},
      {kSealedManifest, {kManifestJcid, {{contents({kSealedPage})}}}},
      {kSealedPage, {kPageJcid, {{children({kSealedFile})}}}},
      {kSealedSpare, {kPageJcid, {}}},
  };
}

// Every space encrypted; the stored bytes are opaque. The table still holds every GUID the clear
// objects name, and reference counts are those of the clear graph.
tb::StoreSpec protected_store() {
  auto sealed = [](ExGuid object_id, std::uint32_t ref_count = 1) {
    auto [jcid, properties] = clear_properties().at(object_id);
    tb::ObjectSpec o = object(object_id, jcid);
    o.properties = properties;  // for the table only: raw data is what is stored
    o.raw_data = kCiphertext;
    o.ref_count = ref_count;
    return o;
  };
  auto encrypted = [](tb::RevisionSpec r) {
    r.encrypted = true;
    r.key = std::vector<std::uint8_t>{1, 2, 3, 4};
    return r;
  };
  tb::ObjectSpec file = file_object(kSealedFile, kImageFile);
  file.ref_count = 1;
  tb::StoreSpec spec;
  spec.spaces.push_back(tb::SpaceSpec{
      kSectionSpace,
      {encrypted(revision(kSectionRev, {sealed(kSealedSection), sealed(kSealedSeries), sealed(kSealedSpare, 0)}))}});
  spec.spaces.push_back(
      tb::SpaceSpec{kSpaceA, {encrypted(revision(kRevA, {sealed(kSealedManifest), sealed(kSealedPage), file}))}});
  spec.files.push_back(tb::FileDataSpec{kImageFile, kCiphertext});
  return spec;
}

// The clear counterpart of every encrypted object, as the protection services would supply it.
class Protection {
 public:
  explicit Protection(const Revisions& revisions) {
    state.files = std::make_shared<const std::map<Guid, ByteView>>(std::map<Guid, ByteView>{{kImageFile, kClearImage}});
    for (auto [space, rid] : {std::pair{kSectionSpace, kSectionRev}, std::pair{kSpaceA, kRevA}}) {
      auto loaded = load_revision(revisions, space, rid);
      if (!loaded) {
        ADD_FAILURE() << loaded.error();
        continue;
      }
      for (const auto& [object_id, stored] : loaded->objects) {
        if (!std::holds_alternative<object_data::Encrypted>(stored.data)) continue;
        tb::CompactIdMap ids;
        for (const auto& [index, guid] : stored.global_ids->entries()) ids.emplace(guid, index);
        const auto& kept = storage_.emplace_back(tb::encode_property_set(clear_properties().at(object_id).second, ids));
        const auto at = std::pair{space, std::get<object_data::Encrypted>(stored.data).bytes.data()};
        state.properties.emplace(at, kept);
        where_.emplace(object_id, at);
      }
    }
  }

  // Drops the clear form of the object's payload.
  void forget(const ExGuid& object_id) { state.properties.erase(where_.at(object_id)); }

  ProtectionState state;

 private:
  std::deque<std::vector<std::uint8_t>> storage_;
  std::map<ExGuid, std::pair<ExGuid, const std::uint8_t*>> where_;
};

TEST(DocumentDecodeProtected, WithoutClearObjectsTheSectionIsSealed) {
  Parsed parsed(protected_store());
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  auto document = decode_document(parsed.revisions());
  ASSERT_TRUE(document) << document.error();
  // The encrypted root is not followed, so no page space is reached.
  ASSERT_EQ(document->spaces.size(), 1u);
  const DocumentRevision& section = document->spaces.at(kSectionSpace).revisions.at(kSectionRev);
  EXPECT_EQ(keys_of(section.objects), std::vector<ExGuid>{kSealedSection});
  auto pages = section_pages(*document);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_TRUE(pages->empty());
}

TEST(DocumentDecodeProtected, DecodesFromTheClearObjectsAndFiles) {
  Parsed parsed(protected_store());
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  Protection protection(parsed.revisions());
  auto document = decode_protected_document(parsed.revisions(), protection.state);
  ASSERT_TRUE(document) << document.error();
  auto pages = section_pages(*document);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(*pages, (std::vector<SectionPage>{{kSpaceA, kSealedPage}}));
  const DocumentRevision& page = document->spaces.at(kSpaceA).revisions.at(kRevA);
  const auto* file = std::get_if<kind::File>(&page.objects.at(kSealedFile).kind);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->payload);
  EXPECT_TRUE(std::ranges::equal(*file->payload, kClearImage));
}

TEST(DocumentDecodeProtected, ReplacesOnlyEncryptedObjects) {
  Parsed parsed(protected_store());
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  Protection protection(parsed.revisions());
  auto loaded = load_protected_revision(protection.state, parsed.revisions(), kSpaceA, kRevA);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_TRUE(std::holds_alternative<object_data::Plain>(loaded->objects.at(kSealedPage).data));
  EXPECT_TRUE(std::holds_alternative<object_data::FileData>(loaded->objects.at(kSealedFile).data));
  EXPECT_EQ(loaded->roots, (std::map<std::uint32_t, ExGuid>{{1, kSealedManifest}}));
}

// A clear form belongs to one stored payload (its place in the image) met in one object space, not to
// an object identity, which two revisions may store differently: another space's entry for the same
// place is not taken for it.
TEST(DocumentDecodeProtected, PayloadsAreNamedBySpaceAndPlace) {
  Parsed parsed(protected_store());
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  auto loaded = load_revision(parsed.revisions(), kSpaceA, kRevA);
  ASSERT_TRUE(loaded) << loaded.error();
  const std::uint8_t* page_at = std::get<object_data::Encrypted>(loaded->objects.at(kSealedPage).data).bytes.data();
  const std::vector<std::uint8_t> first = {1, 0, 0, 0};
  const std::vector<std::uint8_t> elsewhere = {2, 0, 0, 0};
  ProtectionState state;
  state.properties.emplace(std::pair{kSpaceA, page_at}, first);
  state.properties.emplace(std::pair{kSectionSpace, page_at}, elsewhere);
  for (const auto& [object_id, object] : loaded->objects) {
    if (object_id == kSealedPage) continue;
    if (const auto* e = std::get_if<object_data::Encrypted>(&object.data)) state.properties.emplace(std::pair{kSpaceA, e->bytes.data()}, first);
  }
  auto clear = load_protected_revision(state, parsed.revisions(), kSpaceA, kRevA);
  ASSERT_TRUE(clear) << clear.error();
  EXPECT_EQ(std::get<object_data::Plain>(clear->objects.at(kSealedPage).data).bytes.data(), first.data());
  EXPECT_EQ(clear->objects.at(kSealedPage).jcid, loaded->objects.at(kSealedPage).jcid);
  state.properties.erase(std::pair{kSpaceA, page_at});
  EXPECT_EQ(load_protected_revision(state, parsed.revisions(), kSpaceA, kRevA).error(),
            (Error{0, "Protected object was not decoded"}));
}

TEST(DocumentDecodeProtected, RefusesWhatWasNotDecrypted) {
  struct Case {
    const char* name;
    std::function<void(Protection&)> change;
    Error expected;
  };
  const std::vector<Case> cases = {
      {"object without clear counterpart",
       [](Protection& p) { p.forget(kSealedManifest); },
       {0, "Protected object was not decoded"}},
      {"unreachable object without clear counterpart",
       [](Protection& p) { p.forget(kSealedSpare); },
       {0, "Protected object was not decoded"}},
      {"file without clear bytes",
       [](Protection& p) { p.state.files = std::make_shared<const std::map<Guid, ByteView>>(); },
       {0, "Protected file payload was not decoded"}},
  };
  Parsed parsed(protected_store());
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Protection protection(parsed.revisions());
    c.change(protection);
    auto document = decode_protected_document(parsed.revisions(), protection.state);
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error(), c.expected);
  }
}

// --- Documents made by hand ---

DocumentObject node(Kind kind, std::vector<ExGuid> child_list = {}, std::vector<ExGuid> content_list = {},
                    std::vector<ExGuid> spaces = {}) {
  DocumentObject o;
  o.kind = std::move(kind);
  o.children = std::move(child_list);
  o.contents = std::move(content_list);
  o.child_spaces = std::move(spaces);
  return o;
}

// Adds a space whose default context resolves to one revision with `root` as role 1.
DocumentRevision& add_space(Document& document, const ExGuid& space, const ExGuid& rid, const ExGuid& root,
                            DocumentObjects objects) {
  DocumentSpace& entry = document.spaces[space];
  entry.contexts[kZero] = rid;
  DocumentRevision& r = entry.revisions[rid];
  r.roots = {{1, root}};
  r.objects = std::move(objects);
  return r;
}

const ExGuid kSeries2 = id(0x32);
const ExGuid kPageB2 = id(0x52);

// Two page series: the first lists space A, the second space B, whose manifest lists two pages.
Document hand_section() {
  Document document;
  document.root = kSectionSpace;
  add_space(document, kSectionSpace, kSectionRev, kSection,
            {{kSection, node(kind::Section{}, {kSeries, kSeries2})},
             {kSeries, node(kind::PageSeries{}, {}, {}, {kSpaceA})},
             {kSeries2, node(kind::PageSeries{}, {}, {}, {kSpaceB})}});
  add_space(document, kSpaceA, kRevA, kManifestA,
            {{kManifestA, node(kind::Manifest{}, {}, {kPageA})}, {kPageA, node(kind::Page{})}});
  add_space(document, kSpaceB, kRevB, kManifestB,
            {{kManifestB, node(kind::Manifest{}, {}, {kPageB, kPageB2})},
             {kPageB, node(kind::Page{})},
             {kPageB2, node(kind::Page{})}});
  return document;
}

DocumentRevision& revision_of(Document& document, const ExGuid& space) {
  return document.spaces.at(space).revisions.begin()->second;
}
DocumentObject& object_of(Document& document, const ExGuid& space, const ExGuid& object_id) {
  return revision_of(document, space).objects.at(object_id);
}

TEST(DocumentDecodePages, ListsPagesInSeriesSpaceAndContentOrder) {
  auto pages = section_pages(hand_section());
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(*pages, (std::vector<SectionPage>{{kSpaceA, kPageA}, {kSpaceB, kPageB}, {kSpaceB, kPageB2}}));
}

TEST(DocumentDecodePages, EmptySectionsAndSealedRoots) {
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
  };
  const std::vector<Case> cases = {
      {"encrypted root", [](Document& d) { object_of(d, kSectionSpace, kSection).kind = kind::Encrypted{}; }},
      {"no page series", [](Document& d) { object_of(d, kSectionSpace, kSection).children.clear(); }},
      {"series without spaces",
       [](Document& d) {
         object_of(d, kSectionSpace, kSeries).child_spaces.clear();
         object_of(d, kSectionSpace, kSeries2).child_spaces.clear();
       }},
      {"manifests without content",
       [](Document& d) {
         object_of(d, kSpaceA, kManifestA).contents.clear();
         object_of(d, kSpaceB, kManifestB).contents.clear();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document document = hand_section();
    c.change(document);
    auto pages = section_pages(document);
    ASSERT_TRUE(pages) << pages.error();
    EXPECT_TRUE(pages->empty());
  }
}

TEST(DocumentDecodePages, RefusesBrokenSections) {
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"root space not decoded", [](Document& d) { d.root = kStraySpace; }, "Object space has no active revision"},
      {"page space not decoded", [](Document& d) { object_of(d, kSectionSpace, kSeries).child_spaces = {kStraySpace}; },
       "Object space has no active revision"},
      {"page space without default context", [](Document& d) { d.spaces.at(kSpaceB).contexts.clear(); },
       "Object space has no active revision"},
      {"root revision without role 1",
       [](Document& d) {
         revision_of(d, kSectionSpace).roots = {{2, kSection}};
       },
       "Section root is unavailable"},
      {"root object missing", [](Document& d) { revision_of(d, kSectionSpace).objects.erase(kSection); },
       "Section root is unavailable"},
      {"root not a section", [](Document& d) { object_of(d, kSectionSpace, kSection).kind = kind::Page{}; },
       "Expected a section document"},
      {"series missing", [](Document& d) { object_of(d, kSectionSpace, kSection).children.push_back(kStray); },
       "Page series is unavailable"},
      {"child not a series", [](Document& d) { object_of(d, kSectionSpace, kSeries2).kind = kind::Page{}; },
       "Section child is not a page series"},
      {"manifest missing", [](Document& d) { revision_of(d, kSpaceB).objects.erase(kManifestB); },
       "Page manifest is unavailable"},
      {"page space root not a manifest", [](Document& d) { object_of(d, kSpaceA, kManifestA).kind = kind::Page{}; },
       "Page space has no manifest"},
      {"page missing", [](Document& d) { object_of(d, kSpaceA, kManifestA).contents = {kStray}; },
       "Section page is missing, duplicated or has the wrong type"},
      {"content not a page", [](Document& d) { object_of(d, kSpaceA, kManifestA).contents = {kManifestA}; },
       "Section page is missing, duplicated or has the wrong type"},
      {"page listed twice",
       [](Document& d) {
         object_of(d, kSpaceB, kManifestB).contents = {kPageB, kPageB};
       },
       "Section page is missing, duplicated or has the wrong type"},
      {"page space listed twice",
       [](Document& d) {
         object_of(d, kSectionSpace, kSeries2).child_spaces = {kSpaceB, kSpaceA};
       },
       "Section page is missing, duplicated or has the wrong type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document document = hand_section();
    c.change(document);
    auto pages = section_pages(document);
    ASSERT_FALSE(pages);
    EXPECT_EQ(pages.error(), (Error{0, c.expected}));
  }
}

TEST(DocumentDecodePages, ActiveRootObjectFollowsTheDefaultContext) {
  Document document = hand_section();
  document.spaces.at(kSpaceA).contexts[kContextA] = kRevB;  // a context other than the default one
  auto active = active_root_object(document, kSpaceA);
  ASSERT_TRUE(active) << active.error();
  EXPECT_EQ(*active, &document.spaces.at(kSpaceA).revisions.at(kRevA));

  document.spaces.at(kSpaceA).contexts.erase(kZero);
  EXPECT_EQ(active_root_object(document, kSpaceA).error(), (Error{0, "Object space has no active revision"}));
  document.spaces.at(kSpaceB).contexts[kZero] = kRevA;  // names a revision the space does not hold
  EXPECT_EQ(active_root_object(document, kSpaceB).error(), (Error{0, "Object space has no active revision"}));
}

// Parents are listed once per reference, through children, contents and structure; child spaces are not
// followed and the starting objects are keys only when referenced.
TEST(DocumentDecodePages, ReachableObjectsListTheirParents) {
  const ExGuid a = id(0x20), b = id(0x21), c = id(0x22), d = id(0x23);
  DocumentRevision r;
  r.objects.emplace(a, node(kind::Outline{}, {b, b}, {c}, {kSpaceA}));
  r.objects.emplace(b, node(kind::Paragraph{}, {}, {c}));
  DocumentObject with_structure = node(kind::Title{});
  with_structure.structure = {d};
  r.objects.emplace(c, std::move(with_structure));
  r.objects.emplace(d, node(kind::RichText{}));
  const std::vector<ExGuid> from{a};
  auto parents = reachable_objects_from(r, from);
  ASSERT_TRUE(parents) << parents.error();
  EXPECT_EQ(*parents, (std::map<ExGuid, std::vector<ExGuid>>{{b, {a, a}}, {c, {a, b}}, {d, {c}}}));

  r.objects.at(d).children = {kStray};
  auto missing = reachable_objects_from(r, from);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (Error{0, "Page content is unavailable"}));
}

// --- Rich text ---

DocumentObject rich_text(std::string content, std::vector<TextRun> runs, std::optional<ExGuid> style = {},
                         Format own = {}) {
  DocumentObject o;
  o.kind = kind::RichText{std::move(content), std::move(runs), style, false};
  o.format = std::move(own);
  return o;
}

DocumentObject style_object(Format format) {
  DocumentObject o;
  o.kind = kind::Style{};
  o.format = std::move(format);
  return o;
}

TextRun run(std::uint32_t start, std::uint32_t end, std::optional<ExGuid> format = {},
            std::optional<std::uint64_t> data = {}) {
  return TextRun{start, end, format, data};
}

const ExGuid kRich = id(0x20);
const ExGuid kParagraphStyleId = id(0x21);
const ExGuid kRunStyle = id(0x22);
const ExGuid kLinkStyle = id(0x23);       // visible link text that is its own target
const ExGuid kLabelStyle = id(0x24);      // visible link text whose target comes from a field code
const ExGuid kFieldCodeStyle = id(0x25);  // the hidden field code

DocumentRevision text_revision(DocumentObject text_object) {
  DocumentRevision r;
  Format paragraph;
  paragraph.bold = true;
  paragraph.font_size = 12;
  Format italic;
  italic.italic = true;
  Format link;
  link.hyperlink = true;
  Format label = link;
  label.hyperlink_label = true;
  Format field_code = link;
  field_code.hidden = true;
  r.objects.emplace(kRich, std::move(text_object));
  r.objects.emplace(kParagraphStyleId, style_object(paragraph));
  r.objects.emplace(kRunStyle, style_object(italic));
  r.objects.emplace(kLinkStyle, style_object(link));
  r.objects.emplace(kLabelStyle, style_object(label));
  r.objects.emplace(kFieldCodeStyle, style_object(field_code));
  return r;
}

TEST(DocumentDecodeRichText, RunFormatOverOwnFormatOverParagraphStyle) {
  Format own;
  own.font_size = 10;
  auto revision = text_revision(rich_text("abcdef", {run(0, 2), run(2, 6, kRunStyle)}, kParagraphStyleId, own));
  auto runs = decode_rich_text(revision, kRich);
  ASSERT_TRUE(runs) << runs.error();
  ASSERT_EQ(runs->size(), 2u);
  Format base;
  base.bold = true;
  base.font_size = 10;
  EXPECT_EQ((*runs)[0].format, base);
  EXPECT_EQ((*runs)[0].text, "ab");
  Format styled = base;
  styled.italic = true;
  EXPECT_EQ((*runs)[1].format, styled);
  EXPECT_EQ((*runs)[1].text, "cdef");
  EXPECT_FALSE((*runs)[1].link);
}

TEST(DocumentDecodeRichText, RunsCutTheTextInUtf16Units) {
  const std::string face = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
  struct Case {
    const char* name;
    std::string content;
    std::vector<TextRun> runs;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"empty text without runs", "", {}, {}},
      {"character beyond the basic plane", face, {run(0, 2)}, {face}},
      {"mixed widths", "a" + face + "\xC3\xA9", {run(0, 1), run(1, 3), run(3, 4)}, {"a", face, "\xC3\xA9"}},
      {"empty runs", "ab", {run(0, 0), run(0, 2), run(2, 2)}, {"", "ab", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto revision = text_revision(rich_text(c.content, c.runs));
    auto runs = decode_rich_text(revision, kRich);
    ASSERT_TRUE(runs) << runs.error();
    std::vector<std::string> texts;
    for (const StyledRun& r : *runs) texts.emplace_back(r.text);
    EXPECT_EQ(texts, c.expected);
  }
}

// The hidden field code U+FDDF HYPERLINK "target" gives the target of the label runs after it.
TEST(DocumentDecodeRichText, HyperlinkTargets) {
  const std::string code = "\xEF\xB7\x9FHYPERLINK \"";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, ExGuid>> pieces;  // text and run style
    std::vector<std::optional<std::string>> expected;
  };
  const std::vector<Case> cases = {
      {"label after a field code",
       {{code + "https://x.test/\"", kFieldCodeStyle}, {"site", kLabelStyle}, {"more", kLabelStyle}},
       {std::nullopt, "https://x.test/", "https://x.test/"}},
      {"field code that is only the prefix",
       {{code, kFieldCodeStyle}, {"site", kLabelStyle}},
       {std::nullopt, std::nullopt}},
      {"field code without closing quotation mark",
       {{code + "x", kFieldCodeStyle}, {"site", kLabelStyle}},
       {std::nullopt, std::nullopt}},
      {"empty target", {{code + "\"", kFieldCodeStyle}, {"site", kLabelStyle}}, {std::nullopt, ""}},
      {"link text is its own target", {{"www.x.test", kLinkStyle}}, {"www.x.test"}},
      {"plain text clears the target",
       {{code + "t\"", kFieldCodeStyle}, {"gap", kRunStyle}, {"site", kLabelStyle}},
       {std::nullopt, std::nullopt, std::nullopt}},
      {"link text keeps the target",
       {{code + "t\"", kFieldCodeStyle}, {"own", kLinkStyle}, {"site", kLabelStyle}},
       {std::nullopt, "own", "t"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content;
    std::vector<TextRun> runs;
    std::uint32_t at = 0;
    for (const auto& [piece, format] : c.pieces) {
      const auto units = static_cast<std::uint32_t>(utf16_length(piece));
      runs.push_back(run(at, at + units, format));
      at += units;
      content += piece;
    }
    auto revision = text_revision(rich_text(content, runs));
    auto styled = decode_rich_text(revision, kRich);
    ASSERT_TRUE(styled) << styled.error();
    std::vector<std::optional<std::string>> links;
    for (const StyledRun& r : *styled) {
      links.push_back(r.link ? std::optional<std::string>(*r.link) : std::nullopt);
    }
    EXPECT_EQ(links, c.expected);
  }
}

// Leftover bytes of run data sets, as decode_kind leaves them.
struct MathBytes {
  std::vector<std::uint8_t> kind{7, 0, 0, 0};
  std::vector<std::uint8_t> arguments{2, 0, 0, 0};
  std::vector<std::uint8_t> columns{3, 9};
  std::vector<std::uint8_t> symbol1{0x11, 0x22};
  std::vector<std::uint8_t> symbol2{0x3B, 0x00};
};

std::vector<ExtraProperty> math_set(const MathBytes& m) {
  return {
      ExtraProperty{kMathColumns, extra_value::Bytes{m.columns}},
      ExtraProperty{kMathSymbol2, extra_value::Bytes{m.symbol2}},
      ExtraProperty{kMathKind, extra_value::Empty{}},  // not bytes: passed over
      ExtraProperty{kMathKind, extra_value::Bytes{m.kind}},
      ExtraProperty{kMathArguments, extra_value::Bytes{m.arguments}},
      ExtraProperty{kMathSymbol1, extra_value::Bytes{m.symbol1}},
  };
}

TEST(DocumentDecodeRichText, MathObjectsFromRunData) {
  const MathBytes bytes;
  DocumentObject text_object = rich_text("abc", {run(0, 1, {}, 1), run(1, 2, {}, 2), run(2, 3, {}, 7)});
  text_object.extra = {{}, math_set(bytes), {ExtraProperty{kMathArguments, extra_value::Bytes{bytes.arguments}}}};
  auto revision = text_revision(std::move(text_object));
  auto runs = decode_rich_text(revision, kRich);
  ASSERT_TRUE(runs) << runs.error();
  ASSERT_EQ(runs->size(), 3u);
  EXPECT_EQ((*runs)[0].format.math_object, (MathObject{7, 2, 3, {U'\x2211', U';'}}));
  EXPECT_FALSE((*runs)[1].format.math_object);  // a data set without a math kind
  EXPECT_FALSE((*runs)[2].format.math_object);  // a data set index beyond the object's sets
}

TEST(DocumentDecodeRichText, RefusesBrokenText) {
  static const MathBytes good;
  static const std::vector<std::uint8_t> two{1, 0}, three{1, 0, 0}, surrogate{0x00, 0xD8};
  auto with_math = [](std::vector<ExtraProperty> set) {
    DocumentObject o = rich_text("a", {run(0, 1, {}, 1)});
    o.extra = {{}, std::move(set)};
    return o;
  };
  struct Case {
    const char* name;
    DocumentObject object;
    ExGuid target;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"no such object", rich_text("", {}), kStray, "Missing text object"},
      {"not rich text", rich_text("", {}), kRunStyle, "Expected a rich-text object"},
      {"missing paragraph style", rich_text("a", {run(0, 1)}, kStray), kRich, "Missing text style"},
      {"paragraph style not a style", rich_text("a", {run(0, 1)}, kRich), kRich,
       "Text formatting does not reference a style"},
      {"missing run style", rich_text("a", {run(0, 1, kStray)}), kRich, "Missing text style"},
      {"run style not a style", rich_text("a", {run(0, 1, kRich)}), kRich,
       "Text formatting does not reference a style"},
      {"gap between runs", rich_text("abc", {run(0, 1), run(2, 3)}), kRich, "Text runs do not partition the text"},
      {"first run not at 0", rich_text("abc", {run(1, 3)}), kRich, "Text runs do not partition the text"},
      {"run ending before it starts", rich_text("abc", {run(0, 2), run(2, 1)}), kRich,
       "Text runs do not partition the text"},
      {"run beyond the text", rich_text("abc", {run(0, 4)}), kRich, "Text run exceeds text"},
      {"boundary inside a surrogate pair", rich_text("\xF0\x9F\x98\x80", {run(0, 1), run(1, 2)}), kRich,
       "Text-run boundary splits a surrogate pair"},
      {"runs ending early", rich_text("abc", {run(0, 2)}), kRich, "Text runs do not cover the text"},
      {"text without runs", rich_text("abc", {}), kRich, "Text runs do not cover the text"},
      {"math kind of two bytes", with_math({ExtraProperty{kMathKind, extra_value::Bytes{two}}}), kRich,
       "Math object type has an invalid length"},
      {"math arguments of three bytes",
       with_math({ExtraProperty{kMathKind, extra_value::Bytes{good.kind}},
                  ExtraProperty{kMathArguments, extra_value::Bytes{three}}}),
       kRich, "Math argument count has an invalid length"},
      {"math symbol of three bytes",
       with_math({ExtraProperty{kMathKind, extra_value::Bytes{good.kind}},
                  ExtraProperty{kMathSymbol2, extra_value::Bytes{three}}}),
       kRich, "Math symbol is not a character"},
      {"math symbol that is a surrogate",
       with_math({ExtraProperty{kMathKind, extra_value::Bytes{good.kind}},
                  ExtraProperty{kMathSymbol1, extra_value::Bytes{surrogate}}}),
       kRich, "Math symbol is not a character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto revision = text_revision(c.object);
    auto runs = decode_rich_text(revision, c.target);
    ASSERT_FALSE(runs);
    EXPECT_EQ(runs.error(), (Error{0, c.expected}));
  }
}

// --- Format merging ---

Format full_format() {
  Format f;
  f.bold = false;
  f.underline = true;
  f.font = "Calibri";
  f.font_size = 11;
  f.color = 0x102030;
  f.alignment = 2;
  f.space_before = 3.5f;
  f.math_object = MathObject{1, 2, 3, {U'x'}};
  return f;
}

TEST(DocumentDecodeFormat, MergeTakesTheOverridingFieldsWhole) {
  Format inherited = full_format();
  inherited.bold = true;
  inherited.italic = true;
  Format over;
  over.bold = false;  // an explicit false overrides
  over.font = "Arial";
  over.math_object = MathObject{9, std::nullopt, std::nullopt, {}};

  const Format merged = merge_format(over, inherited);
  EXPECT_EQ(merged.bold, false);
  EXPECT_EQ(merged.italic, true);
  EXPECT_EQ(merged.font, "Arial");
  EXPECT_EQ(merged.font_size, 11.0f);
  EXPECT_EQ(merged.math_object, (MathObject{9, std::nullopt, std::nullopt, {}}));  // no merge inside
  EXPECT_EQ(merge_format(Format{}, inherited), inherited);
  EXPECT_EQ(merge_format(inherited, Format{}), inherited);
}

TEST(DocumentDecodeFormat, DifferenceKeepsWhatDiffers) {
  const Format a = full_format();
  EXPECT_EQ(format_difference(a, a), Format{});
  EXPECT_EQ(format_difference(a, Format{}), a);
  EXPECT_EQ(format_difference(Format{}, a), Format{});

  Format b = a;
  b.bold = true;
  b.font = "Calibri Light";
  b.math_object->symbols = {U'y'};
  b.italic = true;  // unset in a: stays unset
  Format expected;
  expected.bold = false;
  expected.font = "Calibri";
  expected.math_object = a.math_object;
  EXPECT_EQ(format_difference(a, b), expected);

  Format nan;
  nan.space_after = std::numeric_limits<float>::quiet_NaN();
  const Format kept = format_difference(nan, nan);
  ASSERT_TRUE(kept.space_after);
  EXPECT_TRUE(std::isnan(*kept.space_after));
  // Merging it back over the other side restores a.
  EXPECT_EQ(merge_format(format_difference(a, b), b).bold, a.bold);
}

}  // namespace document_decode_test
}  // namespace
}  // namespace onestore
