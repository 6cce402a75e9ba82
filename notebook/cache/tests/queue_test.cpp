// The edit queue on a real cache file: payload lists in walk order, bytes stored once and kept while an
// edit names them, damaged lists and payloads, explicit and negative ids, ids that keep growing, the
// high-water mark, revision maps, the spaces an edit touches, and the sealed rows of a protected section.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "notebook/cache/queue.hpp"
#include "notebook/cache/seal.hpp"
#include "notebook/cache/tests/queue_support.hpp"
#include "notebook/json/edit.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/support/base64.hpp"

namespace notebook {
namespace {
namespace queue_test {

using testing::added;
using testing::attached_file;
using testing::Bytes;
using testing::edit_of;
using testing::picture;
using testing::queue_identity;
namespace po = onestore::page_op;
namespace so = onestore::section_op;
namespace te = onestore::table_edit;

const onestore::ExGuid kSpace = queue_identity(900);

std::string sha256_hex(const Bytes& bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
  std::string out;
  for (unsigned char b : digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

onestore::PageParagraph paragraph(std::uint32_t n, onestore::ParagraphContent content) {
  onestore::PageParagraph p;
  p.id = queue_identity(n);
  p.level = 1;
  p.content = std::move(content);
  return p;
}

onestore::TableCell cell(std::uint32_t n, std::vector<onestore::PageParagraph> paragraphs) {
  onestore::TableCell c;
  c.id = queue_identity(n);
  c.paragraphs = std::move(paragraphs);
  return c;
}

onestore::Op text_op() { return onestore::op::Page{kSpace, po::Text{queue_identity(1), {0, 0}, "x"}}; }

NotebookError bare(IoErrorKind kind) { return NotebookError(IoError(kind)); }

class Queue : public testing::QueueCache {
 protected:
  void SetUp() override { open(testing::small_section()); }
};

TEST_F(Queue, PayloadListForms) {
  const Bytes bytes{'a', 'b', 'c'};
  const std::string name = sha256_hex(bytes);
  // SHA-256 of "abc" (FIPS 180-4).
  EXPECT_EQ(name, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(queue_payload_name(std::nullopt, bytes), name);
  struct Case {
    const char* name;
    onestore::Edit edit;
    std::optional<std::string> list;
  };
  const std::vector<Case> cases{
      {"no payload slot", edit_of({text_op()}), std::nullopt},
      {"every slot empty", edit_of({added(kSpace, picture(2, std::nullopt)), added(kSpace, attached_file(3, std::nullopt))}),
       std::nullopt},
      {"a picture", edit_of({added(kSpace, picture(4, bytes))}), "[\"" + name + "\"]"},
      {"a file without preview", edit_of({added(kSpace, attached_file(5, bytes))}), "[\"" + name + "\",null]"},
      {"a preview without file", edit_of({added(kSpace, attached_file(6, std::nullopt, bytes))}), "[null,\"" + name + "\"]"},
  };
  const auto batch = new_batch();
  for (const Case& c : cases) {
    const auto id = insert(batch, c.edit);
    EXPECT_EQ(payload_list(id), c.list) << c.name;
  }
  EXPECT_EQ(count("payloads"), 1);
  EXPECT_EQ(testing::text_or_fail(db_, "SELECT hex(bytes) FROM payloads"), "616263");
  auto back = read(batch);
  ASSERT_TRUE(back) << to_string(back.error());
  ASSERT_EQ(back->size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ((*back)[i].edit, cases[i].edit) << cases[i].name;
    EXPECT_EQ((*back)[i].author, "Ann");
  }
}

// Every kind of slot, each with bytes of its own number: the list follows the walk order, the stored
// text keeps no slot's bytes, and reading puts every payload back into its own slot.
TEST_F(Queue, SlotsAreWalkedInOneOrder) {
  const auto b = [](std::uint8_t n) { return Bytes{n, 0xEE}; };
  onestore::Table table;
  table.id = queue_identity(30);
  table.columns = {{72, false}, {72, false}};
  table.rows.push_back({queue_identity(31),
                        {cell(32, {paragraph(33, attached_file(34, b(2), b(3)))}), cell(35, {paragraph(36, picture(37, b(4)))})}});
  onestore::Title title;
  title.id = queue_identity(40);
  title.outlines.resize(2);
  title.outlines[0].id = queue_identity(41);
  title.outlines[0].paragraphs = {paragraph(42, picture(43, b(6)))};
  title.outlines[1].id = queue_identity(44);
  title.outlines[1].paragraphs = {paragraph(45, picture(46, std::nullopt))};
  onestore::Page page;
  onestore::Outline outline;
  outline.id = queue_identity(50);
  outline.paragraphs = {paragraph(51, attached_file(52, b(12), b(13)))};
  page.objects = {picture(53, b(11)), outline, onestore::Ink{queue_identity(54), {}, {}, {}, std::nullopt}};
  onestore::Page conflict_page;
  conflict_page.objects = {picture(55, b(14))};
  onestore::Image shown_only = picture(56, std::nullopt);
  shown_only.display = onestore::SharedBytes(b(99));  // the display raster is not a payload slot

  const onestore::Edit edit = edit_of({
      onestore::op::Page{kSpace, po::Insert{queue_identity(20), std::nullopt,
                                            {paragraph(21, onestore::TextObject{}), paragraph(22, picture(23, b(1))),
                                             paragraph(24, table), paragraph(25, attached_file(26, std::nullopt, b(5)))}}},
      text_op(),
      added(kSpace, title),
      added(kSpace, attached_file(60, b(7))),
      onestore::op::Page{kSpace, po::Table{table.id, te::Rows{std::nullopt,
                                                              {{queue_identity(61), {cell(62, {paragraph(63, picture(64, b(8)))})}},
                                                               {queue_identity(65), {cell(66, {paragraph(67, picture(68, b(9)))})}}}}}},
      onestore::op::Page{kSpace, po::Table{table.id, te::Column{1, 72, {cell(70, {paragraph(71, picture(72, b(10)))}),
                                                                        cell(73, {paragraph(74, onestore::Ink{})})}}}},
      onestore::op::Page{kSpace, po::Table{table.id, te::DeleteRow{queue_identity(61)}}},
      onestore::op::Section{so::Import{{}, page}},
      onestore::op::Section{so::Conflict{kSpace, {}, conflict_page, {}}},
      onestore::op::Section{so::Create{}},
      added(kSpace, shown_only),
  });
  std::string expected = "[";
  for (int n : {1, 2, 3, 4, 0, 5, 6, 0, 7, 0, 8, 9, 10, 11, 12, 13, 14, 0}) {
    if (expected.size() > 1) expected += ",";
    expected += n ? "\"" + sha256_hex(b(static_cast<std::uint8_t>(n))) + "\"" : "null";
  }
  expected += "]";

  const auto id = insert(new_batch(), edit);
  EXPECT_EQ(payload_list(id), expected);
  EXPECT_EQ(count("payloads"), 14);
  const std::string text = testing::text_or_fail(db_, "SELECT edit FROM edits");
  auto stored = decode_queued_edit(std::nullopt, text);
  ASSERT_TRUE(stored) << to_string(stored.error());
  EXPECT_NE(*stored, edit);
  EXPECT_EQ(text.find(onestore::json::base64_encode(b(1))), std::string::npos);
  EXPECT_NE(text.find(onestore::json::base64_encode(b(99))), std::string::npos);
  auto back = read();
  ASSERT_TRUE(back) << to_string(back.error());
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ(back->front().id, id);
  EXPECT_EQ(back->front().edit, edit);
}

TEST_F(Queue, IdenticalBytesAreStoredOnceAndKeptWhileAnEditNamesThem) {
  const Bytes shared(5000, 0x42);
  const auto first = new_batch();
  insert(first, edit_of({added(kSpace, picture(1, shared)), added(kSpace, attached_file(2, Bytes{1, 2}))}));
  const auto second = new_batch();
  insert(second, edit_of({added(kSpace, attached_file(3, shared))}));
  EXPECT_EQ(count("payloads"), 2);

  auto none = collect_payload_garbage(db_);
  ASSERT_TRUE(none) << to_string(none.error());
  EXPECT_EQ(*none, 0);
  run("DELETE FROM batches WHERE id=" + std::to_string(first));
  auto one = collect_payload_garbage(db_);
  ASSERT_TRUE(one) << to_string(one.error());
  EXPECT_EQ(*one, 1);  // the bytes only the first edit named
  EXPECT_EQ(testing::text_or_fail(db_, "SELECT lower(hex(sha256)) FROM payloads"), sha256_hex(shared));
  auto back = read();
  ASSERT_TRUE(back) << to_string(back.error());
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ(back->front().edit, edit_of({added(kSpace, attached_file(3, shared))}));
  run("DELETE FROM batches");
  EXPECT_EQ(collect_payload_garbage(db_).value_or(-1), 1);
  EXPECT_EQ(count("payloads"), 0);
}

TEST_F(Queue, DamagedRowsEndTheRead) {
  struct Case {
    const char* name;
    std::string change;  // SQL run on the new row, ?ID standing for its id and ?NAME for its picture's name
    std::string failure;
  };
  const std::vector<Case> cases{
      {"one entry fewer", "UPDATE edits SET payloads='[\"?NAME\",\"?NAME\"]' WHERE id=?ID",
       "invalid data|A queued edit names fewer payloads than it holds"},
      {"one entry more", "UPDATE edits SET payloads='[\"?NAME\",null,null,null]' WHERE id=?ID",
       "invalid data|A queued edit names more payloads than it holds"},
      {"changed bytes", "UPDATE payloads SET bytes=x'00' WHERE lower(hex(sha256))='?NAME'",
       "invalid data|A queued payload is missing or damaged"},
      {"a payload row gone", "DELETE FROM payloads WHERE lower(hex(sha256))='?NAME'",
       "invalid data|A queued payload is missing or damaged"},
      {"a name that is no hex", "UPDATE edits SET payloads='[\"zz\",null,null]' WHERE id=?ID",
       "invalid data|A queued payload is missing or damaged"},
      {"a list that is no JSON", "UPDATE edits SET payloads='[\"?NAME\",' WHERE id=?ID",
       "invalid data|EOF while parsing a list at line 1 column 69"},
      {"a list of numbers", "UPDATE edits SET payloads='[1]' WHERE id=?ID",
       "invalid data|invalid type: integer `1`, expected a string at line 1 column 2"},
      {"an edit text that is no JSON", "UPDATE edits SET edit='{\"at\":' WHERE id=?ID",
       "invalid data|EOF while parsing a value at line 1 column 7"},
  };
  std::uint8_t seed = 0;
  for (const Case& c : cases) {
    const Bytes bytes{++seed, 7, 7};
    const auto batch = new_batch();
    const auto id = insert(batch, edit_of({added(kSpace, picture(1, bytes)), added(kSpace, attached_file(2, std::nullopt))}));
    std::string sql = c.change;
    for (std::size_t at; (at = sql.find("?ID")) != std::string::npos;) sql.replace(at, 3, std::to_string(id));
    for (std::size_t at; (at = sql.find("?NAME")) != std::string::npos;) sql.replace(at, 5, sha256_hex(bytes));
    run(sql);
    auto back = read(batch);
    ASSERT_FALSE(back) << c.name;
    EXPECT_EQ(testing::io_of(back.error()), c.failure) << c.name;
  }
}

TEST_F(Queue, ExplicitAndNegativeIds) {
  const auto batch = new_batch();
  const auto edit = edit_of({added(kSpace, picture(1, Bytes{9}))});
  auto negative = insert_queued_edit(db_, std::nullopt, -1, batch, "Ann", edit);
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error(), bare(IoErrorKind::InvalidInput));
  EXPECT_EQ(count("edits") + count("payloads"), 0);  // refused before anything is written

  auto chosen = insert_queued_edit(db_, std::nullopt, 10, batch, "Ann", edit);
  ASSERT_TRUE(chosen) << to_string(chosen.error());
  EXPECT_EQ(*chosen, 10);
  EXPECT_EQ(insert(batch, edit), 11);

  auto rewrite = rewrite_queued_edit(db_, std::nullopt, -3, edit_of({}));
  ASSERT_FALSE(rewrite);
  EXPECT_EQ(rewrite.error(), bare(IoErrorKind::InvalidInput));

  // The schema refuses such ids; a table without that check shows what the reader does with one.
  auto plain = testing::raw_connection(folder_.file("plain.db"));
  testing::exec_or_fail(plain, "CREATE TABLE edits(id INTEGER PRIMARY KEY, batch INTEGER, author TEXT, edit TEXT, payloads TEXT);"
                               "CREATE TABLE payloads(sha256 BLOB PRIMARY KEY, bytes BLOB);"
                               "INSERT INTO edits VALUES (-5, 1, 'Ann', '{\"at\":0,\"ops\":[]}', NULL)");
  auto read_back = read_queued_edits(plain, std::nullopt, std::nullopt);
  ASSERT_FALSE(read_back);
  EXPECT_EQ(read_back.error(), bare(IoErrorKind::InvalidData));
}

TEST_F(Queue, RewriteReplacesTextAndPayloads) {
  const auto batch = new_batch();
  const auto id = insert(batch, edit_of({added(kSpace, picture(1, Bytes{1}))}));
  const auto other = insert(batch, edit_of({text_op()}));
  const auto changed = edit_of({added(kSpace, attached_file(2, Bytes{2}, Bytes{3}))});
  auto rewritten = rewrite_queued_edit(db_, std::nullopt, id, changed);
  ASSERT_TRUE(rewritten) << to_string(rewritten.error());
  EXPECT_EQ(payload_list(id), "[\"" + sha256_hex(Bytes{2}) + "\",\"" + sha256_hex(Bytes{3}) + "\"]");
  auto none = rewrite_queued_edit(db_, std::nullopt, other, edit_of({text_op(), text_op()}));
  ASSERT_TRUE(none) << to_string(none.error());
  EXPECT_EQ(payload_list(other), std::nullopt);
  EXPECT_EQ(collect_payload_garbage(db_).value_or(-1), 1);
  auto back = read(batch);
  ASSERT_TRUE(back) << to_string(back.error());
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].edit, changed);
  EXPECT_EQ((*back)[1].edit, edit_of({text_op(), text_op()}));
}

TEST_F(Queue, AFailedPayloadWriteFailsTheWholeEdit) {
  run("CREATE TRIGGER refuse BEFORE INSERT ON payloads WHEN length(NEW.bytes)=3 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto batch = new_batch();
  auto inserted = insert_queued_edit(db_, std::nullopt, std::nullopt, batch, "Ann",
                                     edit_of({added(kSpace, picture(1, Bytes{1, 2, 3})), added(kSpace, picture(2, Bytes{4}))}));
  ASSERT_FALSE(inserted);
  EXPECT_EQ(inserted.error().kind(), NotebookErrorKind::Database);
  EXPECT_EQ(to_string(inserted.error()), "refused");
  EXPECT_EQ(count("edits"), 0);
}

TEST_F(Queue, EditIdsKeepGrowingAfterRowsAreGone) {
  const auto first = new_batch();
  EXPECT_EQ(insert(first, edit_of({})), 1);
  EXPECT_EQ(insert(first, edit_of({})), 2);
  run("DELETE FROM batches");
  EXPECT_EQ(count("edits"), 0);
  const auto second = new_batch();
  EXPECT_GT(second, first);
  EXPECT_EQ(insert(second, edit_of({})), 3);
}

TEST_F(Queue, HighWaterMarkCoversReceiptsAndArchived) {
  EXPECT_EQ(edit_id_high_water_mark(db_).value_or(-1), 0);
  const auto batch = new_batch();
  insert(batch, edit_of({}));
  insert(batch, edit_of({}));
  EXPECT_EQ(edit_id_high_water_mark(db_).value_or(-1), 2);
  run("INSERT INTO receipts(edit_id, revision) VALUES (40, 'r')");
  EXPECT_EQ(edit_id_high_water_mark(db_).value_or(-1), 40);
  run("INSERT INTO archived(edit_id, archive) VALUES (55, 'a')");
  EXPECT_EQ(edit_id_high_water_mark(db_).value_or(-1), 55);

  // A rebuilt cache takes the mark as its sequence: the next edit comes after every id ever used.
  testing::TempFolder other;
  testing::create_or_fail(other.file("new.cache"));
  auto fresh = open_cache_database(other.file("new.cache"));
  ASSERT_TRUE(fresh) << to_string(fresh.error());
  auto set = set_edit_sequence(*fresh, 55);
  ASSERT_TRUE(set) << to_string(set.error());
  testing::exec_or_fail(*fresh, "INSERT INTO batches DEFAULT VALUES");
  auto next = insert_queued_edit(*fresh, std::nullopt, std::nullopt, 1, "Ann", edit_of({}));
  ASSERT_TRUE(next) << to_string(next.error());
  EXPECT_EQ(*next, 56);
}

TEST_F(Queue, SealedAttemptedBatch) {
  const auto batch = new_batch();
  auto sealed = seal_batch_attempted(db_, "null", "{}", batch);
  ASSERT_TRUE(sealed) << to_string(sealed.error());
  EXPECT_EQ(testing::text_or_fail(db_, "SELECT sealed || '|' || revisions || '|' || attempted FROM batches"), "null|{}|1");
}

TEST(RevisionMaps, CompactInIdentityOrderAndRefusedWithoutIdentity) {
  onestore::Guid low, high;
  low.bytes[0] = 0x01;
  high.bytes[0] = 0xAB;
  high.bytes[15] = 0x0C;
  const RevisionMap map{{{high, 1}, {low, 7}}, {{low, 2}, {high, 3}}, {{low, 10}, {low, 4}}};
  const std::string text = revision_map_json(map);
  EXPECT_EQ(text,
            "{\"{00000001-0000-0000-0000-000000000000},2\":\"{000000AB-0000-0000-0000-00000000000C},3\","
            "\"{00000001-0000-0000-0000-000000000000},10\":\"{00000001-0000-0000-0000-000000000000},4\","
            "\"{000000AB-0000-0000-0000-00000000000C},1\":\"{00000001-0000-0000-0000-000000000000},7\"}");
  auto back = parse_revisions(text);
  ASSERT_TRUE(back) << to_string(back.error());
  EXPECT_EQ(*back, map);
  EXPECT_EQ(revision_map_json({}), "{}");

  const std::string zero = "{00000000-0000-0000-0000-000000000000}";
  const std::string one = "{00000001-0000-0000-0000-000000000000}";
  struct Case {
    std::string text;
    std::string failure;
  };
  const std::vector<Case> cases{
      {"{\"" + zero + ",0\":\"" + one + ",1\"}", "invalid data|Cached publication evidence is incomplete"},
      {"{\"" + zero + ",1\":\"" + one + ",1\"}", "invalid data|Invalid extended GUID at line 1 column 2"},
      {"{\"" + one + ",1\":\"" + zero + ",0\"}", "invalid data|Cached publication evidence is incomplete"},
      {"{\"" + one + ",1\":5}", "invalid data|invalid type: integer `5`, expected a string at line 1 column 45"},
      {"[", "invalid data|invalid type: sequence, expected a map at line 1 column 1"},
      {"{} x", "invalid data|trailing characters at line 1 column 4"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_revisions(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(testing::io_of(parsed.error()), c.failure) << c.text;
  }
}

TEST(SpacesOfEdit, EveryOperationNamesItsSpaces) {
  const onestore::ExGuid root = queue_identity(1), a = queue_identity(2), b = queue_identity(3);
  onestore::PageCreation creation;
  creation.guid.bytes[0] = 0x05;
  const onestore::ExGuid created{creation.guid, 1};
  onestore::PageEdit moved;
  moved.space = b;
  struct Case {
    const char* name;
    std::vector<onestore::Op> ops;
    std::vector<onestore::ExGuid> spaces;
  };
  const std::vector<Case> cases{
      {"a page operation", {onestore::op::Page{a, po::Delete{}}}, {a}},
      {"a new page", {onestore::op::Section{so::Create{creation}}}, {created, root}},
      {"an imported page", {onestore::op::Section{so::Import{creation, {}}}}, {created, root}},
      {"a conflict page", {onestore::op::Section{so::Conflict{a, creation, {}, {}}}}, {created, root, a}},
      {"moved pages", {onestore::op::Section{so::Pages{{moved, moved}}}}, {root, b}},
      {"deleted pages", {onestore::op::Section{so::Delete{{b, a, b}}}}, {root, a, b}},
      {"a section colour", {onestore::op::Section{so::Color{7}}}, {root}},
      {"a restored version", {onestore::op::Section{so::RestoreVersion{a, b, {}}}}, {root, a}},
      {"deleted versions", {onestore::op::Section{so::DeleteVersions{b, {a}}}}, {root, b}},
      {"several, sorted once", {onestore::op::Page{b, po::Delete{}}, onestore::op::Page{a, po::Delete{}},
                                onestore::op::Section{so::Color{}}, onestore::op::Page{b, po::Delete{}}},
       {root, a, b}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<onestore::ExGuid> expected = c.spaces;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(spaces_of_edit(edit_of(c.ops), root), expected) << c.name;
  }
}

// A protected section's queue: edit texts are base64 of a sealed "edit" row 28 bytes longer than the JSON,
// payloads are sealed "payload" rows under keyed names, and nothing opens under another key or kind.
class ProtectedQueue : public testing::QueueCache {
 protected:
  void SetUp() override {
    ASSERT_FALSE(fixture_.image.empty());
    open(fixture_.image, fixture_.protection);
  }
  const onestore::testing::ProtectedSectionFixture& fixture_ = onestore::testing::protected_section_fixture();
};

TEST_F(ProtectedQueue, RowsAreSealedAndReadBack) {
  const std::optional<SectionKey> key = fixture_.protection;
  const Bytes bytes{'s', 'e', 'c', 'r', 'e', 't'};
  const auto edit = edit_of({added(kSpace, attached_file(1, bytes)), text_op()});
  const auto batch = new_batch();
  const auto id = insert(batch, edit, key);

  const std::string name = payload_name(*key->key, bytes);
  EXPECT_NE(name, sha256_hex(bytes));
  EXPECT_EQ(queue_payload_name(key, bytes), name);
  EXPECT_EQ(payload_list(id), "[\"" + name + "\",null]");
  EXPECT_EQ(testing::text_or_fail(db_, "SELECT lower(hex(sha256)) FROM payloads"), name);
  EXPECT_EQ(testing::int_or_fail(db_, "SELECT length(bytes) FROM payloads"), static_cast<std::int64_t>(bytes.size() + 28));
  EXPECT_EQ(testing::int_or_fail(db_, "SELECT instr(bytes, 'secret') FROM payloads"), 0);

  onestore::Edit emptied = edit;
  std::get<onestore::Attachment>(std::get<po::Add>(std::get<onestore::op::Page>(emptied.ops[0]).op).object).bytes.reset();
  const std::string json = edit_to_json(emptied).value_or("");
  const std::string text = testing::text_or_fail(db_, "SELECT edit FROM edits");
  auto row = onestore::json::base64_decode(text);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->size(), json.size() + 28);
  auto opened = open_edit_text(*key->key, text);
  ASSERT_TRUE(opened) << to_string(opened.error());
  EXPECT_EQ(*opened, json);

  auto back = read(batch, key);
  ASSERT_TRUE(back) << to_string(back.error());
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ(back->front().edit, edit);
  // The same bytes under the same key keep their one row.
  insert(batch, edit, key);
  EXPECT_EQ(count("payloads"), 1);
}

TEST_F(ProtectedQueue, RowsDoNotOpenUnderAnotherKeyOrKind) {
  const std::optional<SectionKey> key = fixture_.protection;
  std::array<std::uint8_t, 16> other_bytes{};
  other_bytes.fill(0x33);
  const std::optional<SectionKey> other = onestore::make_section_protection({}, onestore::SectionKey(other_bytes, {}));
  const auto batch = new_batch();
  insert(batch, edit_of({added(kSpace, picture(1, Bytes{1, 2, 3}))}), key);
  constexpr const char* kNotOpened = "invalid data|A sealed queue row does not open under the section's key";

  auto foreign = read(batch, other);
  ASSERT_FALSE(foreign);
  EXPECT_EQ(testing::io_of(foreign.error()), kNotOpened);
  auto clear = read(batch, std::nullopt);
  ASSERT_FALSE(clear);
  EXPECT_EQ(clear.error().io()->kind, IoErrorKind::InvalidData);

  // The edit row's text keeps its list but holds the payload's sealed row instead of its own.
  const std::string edit_text = testing::text_or_fail(db_, "SELECT edit FROM edits");
  auto stmt = db_.prepare("SELECT bytes FROM payloads");
  ASSERT_TRUE(stmt && stmt->step().value_or(false));
  const auto sealed_payload = stmt->column_blob(0).value_or(std::nullopt);
  ASSERT_TRUE(sealed_payload);
  const std::string swapped = onestore::json::base64_encode(*sealed_payload);
  stmt = Statement{};
  run("UPDATE edits SET edit='" + swapped + "'");
  auto as_edit = read(batch, key);
  ASSERT_FALSE(as_edit);
  EXPECT_EQ(testing::io_of(as_edit.error()), kNotOpened);

  // And the edit's sealed row stored as the payload.
  run("UPDATE edits SET edit='" + edit_text + "'");
  auto row = onestore::json::base64_decode(edit_text);
  ASSERT_TRUE(row);
  auto update = db_.prepare("UPDATE payloads SET bytes=?1");
  ASSERT_TRUE(update && update->bind(1, *row) && update->run());
  auto as_payload = read(batch, key);
  ASSERT_FALSE(as_payload);
  EXPECT_EQ(testing::io_of(as_payload.error()), kNotOpened);

  for (const char* damaged : {"not base64!", "QUJD=", "QQ"}) {
    run(std::string("UPDATE edits SET edit='") + damaged + "'");
    auto failed = read(batch, key);
    ASSERT_FALSE(failed) << damaged;
    EXPECT_EQ(testing::io_of(failed.error()), "invalid data|A sealed queued edit is damaged") << damaged;
  }
}

}  // namespace queue_test
}  // namespace
}  // namespace notebook
