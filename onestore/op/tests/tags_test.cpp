// Note tags, list nodes and recording links written into a writer-made page: the stored states and
// definitions with their refusals, the list nodes and the paragraph's references to them, the recording
// properties, the dispatcher's checks, and a tagged paragraph committed and read back as a page model.
#include "onestore/op/tags.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/op/tests/page_op_fixture.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace tags_test {

using testing::kEditFiletime;
using testing::kEditTime32;
using testing::le32;
using testing::TextPage;

using testing::Values;

using testing::message_of;

std::vector<std::uint8_t> u16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }

// The element sets of the object's note-tag array, each property with its stored identifier and bytes.
std::vector<Values> tag_states(const EditableObject& object) {
  std::vector<Values> out;
  auto parsed = parse_property_set(object.bytes);
  EXPECT_TRUE(parsed) << to_string(parsed.error());
  if (!parsed) return out;
  for (const PropertyEntry& entry : parsed->sets.front()) {
    if (property_key(entry.id) != kNoteTagsPid) continue;
    const auto& sets = std::get<property_value::Sets>(entry.value);
    for (std::uint32_t i = sets.first; i < sets.end; ++i) {
      Values& state = out.emplace_back();
      for (const PropertyEntry& p : parsed->sets[i]) {
        std::vector<std::uint8_t> bytes;
        if (const auto* b = std::get_if<property_value::Bytes>(&p.value)) bytes.assign(b->bytes.begin(), b->bytes.end());
        if (const auto* r = std::get_if<property_value::References>(&p.value)) bytes.assign(r->ids.begin(), r->ids.end());
        state.emplace_back(p.id, std::move(bytes));
      }
    }
  }
  return out;
}

const ExGuid kDefinition{testing::fixture_guid(1), 180};
const ExGuid kOtherDefinition{testing::fixture_guid(1), 181};

Definition tag_definition(std::optional<std::string> label, std::optional<std::uint16_t> action_type,
                          std::optional<std::uint16_t> shape) {
  return Definition{kind::TagDefinition{std::move(label), action_type, shape, std::nullopt, std::nullopt}, {}};
}

Tag tag_of(const ExGuid& definition, std::uint16_t status = 0) {
  Tag tag;
  tag.definition = definition;
  tag.status = status;
  return tag;
}

struct TagCase {
  std::string name;
  std::vector<Tag> tags;
  std::vector<DefinitionEntry> definitions;
  std::string error;
  // Checks the changes on success.
  std::function<void(const TextPage&, const ObjectChanges&)> check;
};

TEST(WriteNoteTags, StatesAndDefinitionsOrARefusal) {
  const auto reference_to = [](const ExGuid& id) { return le32(testing::fixture_compact_id(id)); };
  Tag task;
  task.action_type = 7;
  task.shape = 3;
  task.property_status = 9;
  task.status = 4 | 1;
  task.created = 100;
  task.due = 300;
  task.task_id = testing::fixture_guid(9);
  Tag incomplete_task = task;
  incomplete_task.shape.reset();
  Tag dated = tag_of(kDefinition, 1);
  dated.action_type = 2;
  dated.completed = 500;
  dated.created = 400;
  const std::vector<TagCase> cases = {
      {"a new definition with a label and icon 3",
       {dated},
       {{kDefinition, tag_definition("To Do", 2, 3)}},
       "",
       [&](const TextPage& p, const ObjectChanges& changes) {
         const EditableObject& made = changes.at(kDefinition);
         EXPECT_EQ(made.jcid, kTagDefinitionJcid);
         EXPECT_EQ(testing::property_in(made, kActionItemSchemaVersionPid)->value, std::vector<std::uint8_t>{0});
         EXPECT_EQ(testing::property_in(made, kNoteTagActionTypePid)->value, u16(2));
         EXPECT_EQ(testing::property_in(made, kNoteTagShapePid)->value, u16(3));
         EXPECT_EQ(testing::property_in(made, kNoteTagPropertyStatusPid)->value, le32(9));
         EXPECT_EQ(testing::property_in(made, kNoteTagLabelPid)->value, utf16le_value("To Do"));
         EXPECT_FALSE(testing::property_in(made, kNoteTagColorPid));
         const std::vector<Values> states = tag_states(changes.at(p.paragraph));
         ASSERT_EQ(states.size(), 1u);
         const Values expected = {{kNoteTagDefinitionPid, reference_to(kDefinition)},
                                  {kNoteTagActionTypePid, u16(2)},
                                  {kNoteTagCreatedPid, le32(400)},
                                  {kNoteTagCompletedPid, le32(500)},
                                  {kNoteTagStatusPid, u16(1)}};
         EXPECT_EQ(states[0], expected);
       }},
      {"icon 0 sets only the label bit",
       {tag_of(kDefinition)},
       {{kDefinition, tag_definition("Idea", std::nullopt, 0)}},
       "",
       [](const TextPage&, const ObjectChanges& changes) {
         EXPECT_EQ(testing::property_in(changes.at(kDefinition), kNoteTagPropertyStatusPid)->value, le32(1));
         EXPECT_EQ(testing::property_in(changes.at(kDefinition), kNoteTagActionTypePid)->value, u16(0));
       }},
      {"two tags of one new definition",
       {tag_of(kDefinition), tag_of(kDefinition, 1)},
       {{kDefinition, tag_definition("A", 1, 0)}},
       "An element holds one note tag per action type",
       nullptr},
      {"two new definitions",
       {tag_of(kDefinition), tag_of(kOtherDefinition)},
       {{kDefinition, tag_definition("A", 1, 0)}, {kOtherDefinition, tag_definition("B", 2, 0)}},
       "",
       [](const TextPage& p, const ObjectChanges& changes) {
         EXPECT_TRUE(changes.contains(kDefinition));
         EXPECT_TRUE(changes.contains(kOtherDefinition));
         EXPECT_EQ(tag_states(changes.at(p.paragraph)).size(), 2u);
       }},
      {"two definitions without action type",
       {tag_of(kDefinition), tag_of(kOtherDefinition)},
       {{kDefinition, tag_definition("A", std::nullopt, 0)}, {kOtherDefinition, tag_definition("B", std::nullopt, 0)}},
       "An element holds one note tag per action type",
       nullptr},
      {"a task tag",
       {task},
       {},
       "",
       [&](const TextPage& p, const ObjectChanges& changes) {
         const std::vector<Values> states = tag_states(changes.at(p.paragraph));
         ASSERT_EQ(states.size(), 1u);
         const Values expected = {{kActionItemSchemaVersionPid, {0}},
                                  {kNoteTagActionTypePid, u16(7)},
                                  {kNoteTagShapePid, u16(3)},
                                  {kNoteTagPropertyStatusPid, le32(9)},
                                  {kNoteTagTaskIdPid, {task.task_id->bytes.begin(), task.task_id->bytes.end()}},
                                  {kNoteTagDuePid, le32(300)},
                                  {kNoteTagCreatedPid, le32(100)},
                                  {kNoteTagStatusPid, u16(5)}};
         EXPECT_EQ(states[0], expected);
         EXPECT_EQ(changes.size(), 3u);  // the element and what lies above it
       }},
      {"a task tag without its icon", {incomplete_task}, {}, "A task tag stores its action type, icon and property status",
       nullptr},
      {"ten tags, one more than an element holds",
       std::vector<Tag>(10, task),
       {},
       "An element has more than nine note tags",
       nullptr},
      {"a tag without definition", {Tag{}}, {}, "A note tag must reference a tag definition", nullptr},
      {"a definition the operation does not carry", {tag_of(kDefinition)}, {}, "A note tag must reference a tag definition",
       nullptr},
      {"a definition of another kind",
       {tag_of(kDefinition)},
       {{kDefinition, Definition{kind::List{}, {}}}},
       "A note tag must reference a tag definition",
       nullptr},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPage page;
    auto s = page.open();
    ASSERT_TRUE(s);
    ScopedEditTimeOverride time(kEditFiletime);
    const std::vector<TagPair> pairs = pair_tag_definitions(c.tags, c.definitions);
    auto changes = write_note_tags(*s->working, page.paragraph, pairs);
    if (!c.error.empty()) {
      ASSERT_FALSE(changes);
      EXPECT_STREQ(changes.error().message, c.error.c_str());
      continue;
    }
    ASSERT_TRUE(changes) << to_string(changes.error());
    for (const ExGuid& id : {page.paragraph, page.outline, page.page}) {
      EXPECT_EQ(testing::value_in(*changes, id, kModifiedPid), le32(kEditTime32)) << ex_guid_text(id);
    }
    c.check(page, *changes);
  }
}

TEST(WriteNoteTags, StoredDefinitionsAreReferencedAndNoTagsRemoveTheArray) {
  TextPage page;
  const ExGuid stored = page.layout.add(kTagDefinitionJcid, {testing::u32_of(kNoteTagPropertyStatusPid, 1)});
  page.layout.set(page.title_element, testing::refs(kNoteTagDefinitionPid, {stored}));  // stored only when referred to
  auto s = page.open();
  ASSERT_TRUE(s);
  ScopedEditTimeOverride time(kEditFiletime);
  const std::vector<Tag> tags{tag_of(stored)};
  const std::vector<DefinitionEntry> definitions{{stored, tag_definition("Other", 4, 2)}};
  auto changes = write_note_tags(*s->working, page.text, pair_tag_definitions(tags, definitions));
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_FALSE(changes->contains(stored));
  s->apply(std::move(*changes));
  const DocumentObject& tagged = s->working->view.decoded.objects.at(page.text);
  ASSERT_EQ(tagged.tags.size(), 1u);
  EXPECT_EQ(tagged.tags[0].definition, stored);

  auto cleared = write_note_tags(*s->working, page.text, {});
  ASSERT_TRUE(cleared) << to_string(cleared.error());
  EXPECT_TRUE(tag_states(cleared->at(page.text)).empty());
  EXPECT_FALSE(testing::property_in(*cleared, page.text, kNoteTagsPid));
  EXPECT_EQ(testing::value_in(*cleared, page.page, kModifiedPid), le32(kEditTime32));

  // A stored object of another kind cannot serve as a definition.
  const std::vector<Tag> misnamed{tag_of(page.style_a)};
  const std::vector<DefinitionEntry> carried{{page.style_a, tag_definition("X", 1, 0)}};
  auto refused = write_note_tags(*s->working, page.text, pair_tag_definitions(misnamed, carried));
  ASSERT_FALSE(refused);
  EXPECT_STREQ(refused.error().message, "A note tag must reference a tag definition");
}

const ExGuid kNode1{testing::fixture_guid(1), 190};
const ExGuid kNode2{testing::fixture_guid(1), 191};

TEST(WriteParagraphLists, NodesAndTheirReferences) {
  const std::vector<PropertyUpdate> numbered{{kListFormatPid, {1, 0, 0x31, 0}}, {kListRestartPid, le32(3)}};
  struct Case {
    std::string name;
    std::function<void(TextPage&)> layout;
    std::function<std::vector<ListEntry>(const TextPage&)> entries;
    std::vector<ExGuid> references;  // none: ListNodes absent
    std::string error;
  };
  const std::vector<Case> cases = {
      {"two new nodes", [](TextPage&) {},
       [&](const TextPage&) { return std::vector<ListEntry>{{kNode1, numbered}, {kNode2, {}}}; }, {kNode1, kNode2}, ""},
      {"one node twice", [](TextPage&) {},
       [&](const TextPage&) { return std::vector<ListEntry>{{kNode1, numbered}, {kNode1, numbered}}; },
       {kNode1, kNode1}, ""},
      {"no entries", [](TextPage& p) { p.layout.set(p.paragraph, testing::refs(kListsPid, {p.style_a})); },
       [](const TextPage&) { return std::vector<ListEntry>{}; }, {}, ""},
      {"a paragraph for a node", [](TextPage&) {},
       [&](const TextPage& p) { return std::vector<ListEntry>{{p.paragraph, numbered}}; }, {},
       "A list definition identity belongs to another object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextPage page;
    c.layout(page);
    auto s = page.open();
    ASSERT_TRUE(s);
    ScopedEditTimeOverride time(kEditFiletime);
    const std::vector<ListEntry> entries = c.entries(page);
    auto changes = write_paragraph_lists(*s->working, page.paragraph, entries);
    if (!c.error.empty()) {
      ASSERT_FALSE(changes);
      EXPECT_STREQ(changes.error().message, c.error.c_str());
      continue;
    }
    ASSERT_TRUE(changes) << to_string(changes.error());
    const auto stored = testing::property_in(*changes, page.paragraph, kListsPid);
    if (c.references.empty()) {
      EXPECT_FALSE(stored);
    } else {
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->value.size(), 4 * c.references.size());
      EXPECT_EQ(testing::references_in(changes->at(page.paragraph), kListsPid), c.references);
    }
    for (const ListEntry& entry : entries) {
      const EditableObject& node = changes->at(entry.node);
      EXPECT_EQ(node.jcid, kListJcid);
      EXPECT_EQ(testing::property_in(node, kModifiedPid)->value, le32(kEditTime32));
      for (const PropertyUpdate& v : entry.values) EXPECT_EQ(testing::property_in(node, v.id)->value, v.value);
    }
    EXPECT_EQ(testing::value_in(*changes, page.paragraph, kModifiedPid), le32(kEditTime32));
    EXPECT_EQ(testing::value_in(*changes, page.outline, kModifiedPid), le32(kEditTime32));
  }
}

TEST(WriteParagraphLists, AStoredNodeLosesItsOldListProperties) {
  TextPage page;
  const ExGuid node = page.layout.add(kListJcid, {testing::text_of(kFontPid, "Symbol"), testing::u32_of(kListRestartPid, 4),
                                                  testing::u32_of(kLayoutXPid, 9)});
  page.layout.set(page.paragraph, testing::refs(kListsPid, {node}));
  auto s = page.open();
  ASSERT_TRUE(s);
  ScopedEditTimeOverride time(kEditFiletime);
  const ListEntry entry{node, {{kListFormatPid, {1, 0, 0x2A, 0}}}};
  auto changes = write_paragraph_lists(*s->working, page.paragraph, std::span(&entry, 1));
  ASSERT_TRUE(changes) << to_string(changes.error());
  const EditableObject& written = changes->at(node);
  EXPECT_FALSE(testing::property_in(written, kFontPid));
  EXPECT_FALSE(testing::property_in(written, kListRestartPid));
  EXPECT_EQ(testing::property_in(written, kLayoutXPid)->value, le32(9));  // not a list property: kept
  EXPECT_EQ(testing::property_in(written, kListFormatPid)->value, (std::vector<std::uint8_t>{1, 0, 0x2A, 0}));
}

TEST(WriteMediaLink, LinksAndUnlinks) {
  TextPage page;
  const Guid g1 = testing::fixture_guid(7), g2 = testing::fixture_guid(8);
  auto s = page.open();
  ASSERT_TRUE(s);
  ScopedEditTimeOverride time(kEditFiletime);
  auto linked = write_media_link(*s->working, page.text, MediaIndex{{g1, g2}, 1500});
  ASSERT_TRUE(linked) << to_string(linked.error());
  std::vector<std::uint8_t> guids(g1.bytes.begin(), g1.bytes.end());
  guids.insert(guids.end(), g2.bytes.begin(), g2.bytes.end());
  EXPECT_EQ(testing::value_in(*linked, page.text, kMediaPid), guids);
  EXPECT_EQ(testing::value_in(*linked, page.text, kMediaTimePid), le32(1500));
  EXPECT_EQ(testing::value_in(*linked, page.page, kModifiedPid), le32(kEditTime32));
  s->apply(std::move(*linked));
  EXPECT_EQ(s->working->view.decoded.objects.at(page.text).media_time, 1500u);

  auto unlinked = write_media_link(*s->working, page.text, MediaIndex{{g1}, std::nullopt});
  ASSERT_TRUE(unlinked) << to_string(unlinked.error());
  EXPECT_FALSE(testing::property_in(*unlinked, page.text, kMediaPid));
  EXPECT_FALSE(testing::property_in(*unlinked, page.text, kMediaTimePid));
  EXPECT_EQ(testing::value_in(*unlinked, page.text, kModifiedPid), le32(kEditTime32));
}

TEST(TagOperations, TheDispatchersChecksChangeNothing) {
  TextPage page;
  const ExGuid shared = page.layout.add(kListJcid, {});
  page.layout.set(page.title_element, testing::refs(kListsPid, {shared}));
  struct Case {
    std::string name;
    std::function<PageOp(const TextPage&)> op;
    std::string error;
  };
  const Guid g = testing::fixture_guid(7);
  const std::vector<Case> cases = {
      {"a recording link on an outline", [&](const TextPage& p) { return page_op::Media{p.outline, {{g}, 0}}; },
       "Link a paragraph of text or a file to a recording"},
      {"a moment without recordings", [](const TextPage& p) { return page_op::Media{p.paragraph, {{}, 0}}; },
       "A recording link names recordings and a moment in them"},
      {"recordings without a moment", [&](const TextPage& p) { return page_op::Media{p.paragraph, {{g}, std::nullopt}}; },
       "A recording link names recordings and a moment in them"},
      {"a list node of another paragraph",
       [&](const TextPage& p) {
         return page_op::List{p.paragraph, {{shared, Definition{kind::List{std::nullopt, "1.", std::nullopt, std::nullopt}, {}}}}};
       },
       "A list node belongs to one paragraph"},
      {"a list of a tag definition",
       [&](const TextPage& p) { return page_op::List{p.paragraph, {{kNode1, tag_definition("A", 1, 0)}}}; },
       "A paragraph list must reference a list definition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = page.open();
    ASSERT_TRUE(s);
    const auto before = s->stored_bytes();
    const PageOpContext context{s->section, "Ann", testing::PageLayout::space()};
    auto applied = apply_page_op(context, c.op(page));
    ASSERT_FALSE(applied);
    EXPECT_EQ(message_of(applied.error()), c.error);
    auto working = working_revision(s->section, testing::PageLayout::space());
    ASSERT_TRUE(working);
    s->working = *working;
    EXPECT_EQ(s->stored_bytes(), before);
  }
}

TEST(TagOperations, TagsListsAndALinkReadBackFromTheCommittedPage) {
  const testing::SectionStore built = testing::one_outline_section({testing::text_paragraph("Body")});
  const testing::PageIds& ids = built.pages[0];
  const ExGuid element = ids.elements[0][0].element;
  const ExGuid definition{ids.space.guid, 200};
  const ExGuid node{ids.space.guid, 201};
  const Guid recording = testing::fixture_guid(7);
  Tag tag = tag_of(definition, 1);
  tag.completed = 1234;
  const testing::ReadBackPage read = testing::applied_and_read_back(
      built, kEditFiletime,
      {page_op::Tags{element, {tag}, {{definition, tag_definition("Done", 3, 2)}}},
       page_op::List{element, {{node, Definition{kind::List{std::nullopt, "1.", 1, std::nullopt}, {}}}}},
       page_op::Media{element, {{recording}, 2500}}});
  ASSERT_TRUE(read.outline);
  const PageParagraph* paragraph = &read.outline->paragraphs.front();
  ASSERT_EQ(paragraph->tags.size(), 1u);
  EXPECT_EQ(paragraph->tags[0].definition, definition);
  EXPECT_EQ(paragraph->tags[0].completed, 1234u);
  EXPECT_EQ(paragraph->tags[0].status, 1u);
  const auto* look = std::get_if<kind::TagDefinition>(&read.model.definitions.at(definition).kind);
  ASSERT_TRUE(look);
  EXPECT_EQ(look->label, "Done");
  EXPECT_EQ(look->action_type, 3u);
  EXPECT_EQ(look->shape, 2u);
  EXPECT_EQ(paragraph->lists, std::vector<ExGuid>{node});
  const auto* list = std::get_if<kind::List>(&read.model.definitions.at(node).kind);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->format, "1.");
  EXPECT_EQ(list->restart, 1u);
  EXPECT_EQ(paragraph->media, (MediaIndex{{recording}, 2500}));
}


// The tags of the page's first paragraph and the definitions they name, as the page model reads them.
struct ReadTags {
  std::vector<Tag> tags;
  std::vector<DefinitionEntry> definitions;
};
ReadTags tags_read(const OpenSection& section, const ExGuid& space) {
  ReadTags out;
  auto model = open_page_model(section, space);
  EXPECT_TRUE(model) << to_string(model.error());
  if (!model) return out;
  for (const PageObject& object : model->objects) {
    const auto* outline = std::get_if<Outline>(&object);
    if (!outline || outline->paragraphs.empty() || !out.tags.empty()) continue;
    out.tags = outline->paragraphs.front().tags;
  }
  for (const Tag& tag : out.tags) {
    if (tag.definition) out.definitions.emplace_back(*tag.definition, model->definitions.at(*tag.definition));
  }
  return out;
}

// A task tag read from a section, in each form a file or our writer gives it, is written back with the
// paragraph's text edited and read again as it was.
TEST(WriteNoteTags, TaskTagsReadFromASectionAreWrittenBackAsRead) {
  const ExGuid carried{testing::fixture_guid(1), 200};
  const auto task_of = [](std::optional<ExGuid> definition, std::optional<std::uint16_t> shape,
                          std::optional<std::uint32_t> property_status, std::uint16_t status) {
    Tag tag;
    tag.definition = definition;
    tag.action_type = 7;
    tag.shape = shape;
    tag.property_status = property_status;
    tag.status = status;
    tag.created = 100;
    return tag;
  };
  Tag dated = task_of(std::nullopt, 3, 9, 4);
  dated.start = 200;
  dated.due = 300;
  dated.task_id = testing::fixture_guid(9);
  struct Case {
    std::string name;
    std::vector<testing::NoteTagSpec> in_file;  // the paragraph's tags as the section is built
    std::vector<Tag> written;          // or as our writer writes them first
    bool shape;                        // whether the tag reads with an icon and a property status
  };
  const std::vector<Case> cases = {
      {"a definition and no icon, as files hold it", {testing::NoteTagSpec{"Call", 5, 2, false, true}}, {}, false},
      {"a completed one as files hold it", {testing::NoteTagSpec{"Call", 5, 2, true, true}}, {}, false},
      {"its own icon and property status, no definition", {}, {dated}, true},
      {"its own icon and a definition", {}, {task_of(carried, 3, 9, 5)}, true},
      {"a definition and no icon, by our writer", {}, {task_of(carried, std::nullopt, std::nullopt, 4)}, false},
      {"a definition and an icon without property status", {}, {task_of(carried, 4, std::nullopt, 4)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ParagraphSpec paragraph = testing::text_paragraph("Body");
    paragraph.tags = c.in_file;
    const testing::SectionStore built = testing::one_outline_section({paragraph});
    const testing::PageIds& ids = built.pages[0];
    const ExGuid& element = ids.elements[0][0].element;
    OpenSection section = testing::open_or_fail(built.image);
    ScopedEditTimeOverride time(kEditFiletime);
    if (!c.written.empty()) {
      const Edit edit{kEditFiletime, {testing::on_page(ids.space, page_op::Tags{element, c.written, {{carried, tag_definition("Call", 5, 2)}}})}};
      auto applied = apply_ops(section, "Ann", edit);
      ASSERT_TRUE(applied) << to_string(applied.error());
      section = testing::committed_and_reopened(section);
    }
    const ReadTags read = tags_read(section, ids.space);
    ASSERT_EQ(read.tags.size(), 1u);
    EXPECT_EQ(read.tags[0].status & 4, 4);
    EXPECT_EQ(read.tags[0].shape.has_value() && read.tags[0].property_status.has_value(), c.shape);
    if (!c.written.empty()) {
      EXPECT_EQ(read.tags, c.written);
    }

    const Edit edit{kEditFiletime,
                    {testing::on_page(ids.space, page_op::Text{*ids.elements[0][0].text, {0, 0}, "Edited "}),
                     testing::on_page(ids.space, page_op::Tags{element, read.tags, read.definitions})}};
    auto applied = apply_ops(section, "Ann", edit);
    ASSERT_TRUE(applied) << to_string(applied.error());
    OpenSection reopened = testing::committed_and_reopened(section);
    const ReadTags again = tags_read(reopened, ids.space);
    EXPECT_EQ(again.tags, read.tags);
    EXPECT_EQ(again.definitions, read.definitions);
  }
}

}  // namespace tags_test
}  // namespace
}  // namespace onestore
