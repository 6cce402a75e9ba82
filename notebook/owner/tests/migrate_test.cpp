// Schema-14 caches converted when they are opened. The files come from a test-side writer of the old
// tables that works as the old program did: each queued change is made on its own copy of the section,
// recorded as the old operation (a page change as the page before and after it), and the section with
// every change is cached as a difference from the base. Converted caches are then opened by their owner.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/cache/migrate.hpp"
#include "notebook/cache/queue.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/json/cache_json.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/tests/owner_fixture.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/section/wire.hpp"
#include "onestore/support/error.hpp"

namespace notebook::testing {
namespace {
namespace migrate_test {

using onestore::ExGuid;
namespace so = onestore::section_op;

constexpr std::uint64_t kOldTime = 132670944000000000ull;

void put_u64(Bytes& out, std::uint64_t value) { onestore::push_le(out, value, 8); }

// The old working column: the length, then one patch per run of bytes that differ from base.
Bytes working_difference(const Bytes& base, const Bytes& working) {
  Bytes out;
  put_u64(out, working.size());
  const auto same = [&](std::size_t i) { return i < base.size() && base[i] == working[i]; };
  for (std::size_t i = 0; i < working.size();) {
    if (same(i)) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < working.size() && !same(i)) ++i;
    put_u64(out, start);
    put_u64(out, i - start);
    out.insert(out.end(), working.begin() + static_cast<std::ptrdiff_t>(start),
               working.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return out;
}

std::string json_or_fail(const onestore::json::JsonResult<std::string>& text) {
  if (!text) {
    ADD_FAILURE() << onestore::json::to_string(text.error());
    return "null";
  }
  return *text;
}

std::string id_json(const ExGuid& id) { return "\"" + onestore::ex_guid_text(id) + "\""; }

struct OldEdit {
  std::int64_t id = 0;
  std::string space;
  std::string operation;
};

// The old program: a section with every queued change applied, and the rows it would have written.
class OldProgram {
 public:
  explicit OldProgram(const Bytes& base) : base_(base) {
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), base);
    if (!section) ADD_FAILURE() << onestore::to_string(section.error());
    section_.emplace(std::move(*section));
  }

  // A change of one page, made through today's operations and recorded as the page before and after.
  void change_page(std::int64_t id, const ExGuid& space, std::vector<onestore::Op> ops, const std::string& author) {
    const onestore::Page before = model(space);
    apply(author, std::move(ops));
    const onestore::Page after = model(space);
    queue(id, space,
          R"({"Page":{"before":)" + json_or_fail(page_to_cache_json(before)) + R"(,"after":)" +
              json_or_fail(page_to_cache_json(after)) + R"(,"author":")" + author + "\"}}");
  }
  // A change kept as a conflict page: the old program left the page itself alone.
  void conflicting_change(std::int64_t id, const ExGuid& space, const onestore::Page& after) {
    const std::string page = json_or_fail(page_to_cache_json(after));
    queue(id, space, R"({"Page":{"before":)" + page + R"(,"after":)" + page + R"(,"author":"Bob"}})");
  }
  ExGuid create_page(std::int64_t id, const std::string& title) {
    auto creation = onestore::new_page_creation(std::nullopt, title, "Ann");
    EXPECT_TRUE(creation);
    apply("", {onestore::op::Section{so::Create{*creation}}});
    const ExGuid space{creation->guid, 1};
    queue(id, space, R"({"CreatePage":)" + json_or_fail(to_cache_json(*creation)) + "}");
    return space;
  }
  void move_page(std::int64_t id, const ExGuid& page, const std::optional<ExGuid>& before, std::uint32_t level) {
    auto placement = onestore::page_placement_near(page, before, level);
    EXPECT_TRUE(placement);
    apply("", {onestore::op::Section{so::Pages{{*placement}}}});
    queue(id, page, R"({"Pages":{"edits":[)" + json_or_fail(to_cache_json(*placement)) + R"(],"observed":[]}})");
  }
  void delete_page(std::int64_t id, const ExGuid& page, bool applied = true) {
    if (applied) apply("", {onestore::op::Section{so::Delete{{page}}}});
    queue(id, page, R"({"DeletePages":[)" + id_json(page) + "]}");
  }
  void queue(std::int64_t id, const ExGuid& space, std::string operation) {
    edits.push_back({id, onestore::ex_guid_text(space), std::move(operation)});
  }

  onestore::Page model(const ExGuid& space) {
    auto page = onestore::open_page_model(*section_, space);
    if (!page) ADD_FAILURE() << onestore::to_string(page.error());
    return page ? std::move(*page) : onestore::Page{};
  }

  // The working column of the section as the changes left it.
  Bytes working() {
    auto committed = onestore::commit_section(*section_);
    if (!committed) ADD_FAILURE() << onestore::to_string(committed.error());
    return working_difference(base_, onestore::current_image(*section_));
  }

  std::vector<OldEdit> edits;

 private:
  void apply(const std::string& author, std::vector<onestore::Op> ops) {
    auto applied = onestore::apply_ops(*section_, author, onestore::Edit{kOldTime, std::move(ops)});
    if (!applied) ADD_FAILURE() << onestore::to_string(applied.error());
  }

  Bytes base_;
  std::optional<onestore::OpenSection> section_;
};

// The rows of a schema-14 file.
struct OldCache {
  Bytes base = text_section().image;
  Bytes working;
  std::optional<std::pair<std::int64_t, std::string>> attempt;
  std::vector<std::int64_t> conflicts;
  std::vector<OldEdit> edits;
  std::string outcomes;  // SQL run last: receipts, archived, the old sequence
};

constexpr const char* kOldTables = R"(
    PRAGMA application_id=1330529615;
    PRAGMA user_version=14;
    CREATE TABLE replica (id INTEGER PRIMARY KEY, base BLOB NOT NULL, working BLOB NOT NULL) STRICT;
    CREATE TABLE attempt (edit_id INTEGER NOT NULL, revisions TEXT NOT NULL) STRICT;
    CREATE TABLE conflicts (edit_id INTEGER PRIMARY KEY) STRICT;
    CREATE TABLE edits (id INTEGER PRIMARY KEY AUTOINCREMENT, space TEXT NOT NULL, operation TEXT NOT NULL) STRICT;
    CREATE TABLE receipts (edit_id INTEGER PRIMARY KEY CHECK(edit_id>0), revision TEXT NOT NULL) STRICT;
    CREATE TABLE archived (edit_id INTEGER PRIMARY KEY CHECK(edit_id>0), archive TEXT NOT NULL) STRICT;
    CREATE TABLE assets (
        name TEXT PRIMARY KEY NOT NULL,
        data BLOB NOT NULL,
        sha256 BLOB NOT NULL CHECK(length(sha256)=32)
    ) STRICT;
    INSERT INTO assets VALUES ('theme.json', x'7b7d', zeroblob(32));
)";

void run_bound(Connection& db, const char* sql, const std::function<void(Statement&)>& bind) {
  auto statement = db.prepare(sql);
  ASSERT_TRUE(statement) << sql;
  bind(*statement);
  auto ran = statement->run();
  ASSERT_TRUE(ran) << sql << ": " << to_string(ran.error());
}

void write_old_cache(const std::string& path, const OldCache& old) {
  auto db = raw_connection(path);
  exec_or_fail(db, kOldTables);
  run_bound(db, "INSERT INTO replica(id, base, working) VALUES (1, ?1, ?2)", [&](Statement& s) {
    EXPECT_TRUE(s.bind(1, std::span<const std::uint8_t>(old.base)));
    EXPECT_TRUE(s.bind(2, std::span<const std::uint8_t>(old.working)));
  });
  if (old.attempt) {
    run_bound(db, "INSERT INTO attempt(edit_id, revisions) VALUES (?1, ?2)", [&](Statement& s) {
      EXPECT_TRUE(s.bind(1, old.attempt->first));
      EXPECT_TRUE(s.bind_text(2, old.attempt->second));
    });
  }
  for (const std::int64_t id : old.conflicts) {
    run_bound(db, "INSERT INTO conflicts(edit_id) VALUES (?1)", [&](Statement& s) { EXPECT_TRUE(s.bind(1, id)); });
  }
  for (const OldEdit& edit : old.edits) {
    run_bound(db, "INSERT INTO edits(id, space, operation) VALUES (?1, ?2, ?3)", [&](Statement& s) {
      EXPECT_TRUE(s.bind(1, edit.id));
      EXPECT_TRUE(s.bind_text(2, edit.space));
      EXPECT_TRUE(s.bind_text(3, edit.operation));
    });
  }
  exec_or_fail(db, old.outcomes.c_str());
}

const ExGuid& space_of(std::size_t page) { return text_page(page).space; }

onestore::Op typed(std::size_t page, std::string text) {
  const auto& ids = text_page(page);
  return onestore::op::Page{ids.space, onestore::page_op::Text{*ids.elements[0][0].text, {0, 0}, std::move(text)}};
}

std::string first_text(const onestore::Page& page) {
  for (const auto& object : page.objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) {
      return std::get<onestore::TextObject>(outline->paragraphs.at(0).content).text.text;
    }
  }
  return "no outline";
}

// The kinds of an edit's operations, as "Page/Text" or "Section/Create".
std::vector<std::string> op_kinds(const onestore::Edit& edit) {
  static const char* const kPageOps[] = {"Text", "Format", "Link", "Equation", "Date", "Color", "RuleLines",
                                         "Insert", "Split", "Join", "Move", "Delete", "Level", "Outline",
                                         "Paragraph", "Style", "Unstyle", "Restyle", "Media", "List", "Tags",
                                         "Add", "Picture", "Attachment", "Strokes", "Table"};
  static const char* const kSectionOps[] = {"Create", "Import", "Conflict", "Pages",
                                            "Delete", "Color", "RestoreVersion", "DeleteVersions"};
  std::vector<std::string> kinds;
  for (const onestore::Op& op : edit.ops) {
    if (const auto* page = std::get_if<onestore::op::Page>(&op)) {
      kinds.push_back(std::string("Page/") + kPageOps[page->op.index()]);
    } else {
      kinds.push_back(std::string("Section/") + kSectionOps[std::get<onestore::op::Section>(op).op.index()]);
    }
  }
  return kinds;
}

class V14Conversion : public ::testing::Test {
 protected:
  std::string path() const { return folder_.file("section.cache"); }
  std::string recovery() const { return path() + kV14RecoverySuffix; }

  NotebookResult<Connection> convert(const OldCache& old) {
    write_old_cache(path(), old);
    return open_cache_database(path());
  }
  Connection convert_or_fail(const OldCache& old) {
    auto db = convert(old);
    if (!db) {
      ADD_FAILURE() << "open_cache_database: " << to_string(db.error());
      return {};
    }
    return std::move(*db);
  }

  // One row of the converted edits: id, batch.
  std::vector<std::pair<std::int64_t, std::int64_t>> edit_rows(Connection& db) {
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    auto select = db.prepare("SELECT id, batch FROM edits ORDER BY id");
    EXPECT_TRUE(select);
    while (select && select->step().value_or(false)) {
      rows.emplace_back(*select->column_int64(0), *select->column_int64(1));
    }
    return rows;
  }

  TempFolder folder_;
};

TEST_F(V14Conversion, AnEmptyQueueKeepsItsHighWaterMark) {
  const struct {
    const char* name;
    const char* outcomes;
    std::int64_t mark;
  } cases[] = {
      {"receipts above the sequence",
       "INSERT INTO edits(id, space, operation) VALUES (6, '', ''); DELETE FROM edits;"
       "INSERT INTO receipts VALUES (9, 'r'); INSERT INTO archived VALUES (4, 'a');",
       9},
      {"the sequence above receipts and archived",
       "INSERT INTO edits(id, space, operation) VALUES (12, '', ''); DELETE FROM edits;"
       "INSERT INTO receipts VALUES (3, 'r'); INSERT INTO archived VALUES (11, 'a');",
       12},
      {"archived alone", "INSERT INTO archived VALUES (5, 'a');", 5},
      {"never an edit", "SELECT 1;", 0},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string path = folder.file("section.cache");
    OldCache old;
    old.outcomes = c.outcomes;
    write_old_cache(path, old);
    auto db = open_cache_database(path);
    ASSERT_TRUE(db) << c.name << ": " << to_string(db.error());
    EXPECT_EQ(int_or_fail(*db, "PRAGMA user_version"), 16) << c.name;
    EXPECT_EQ(int_or_fail(*db, "SELECT count(*) FROM batches"), 0) << c.name;
    EXPECT_EQ(int_or_fail(*db, "SELECT count(*) FROM edits"), 0) << c.name;
    EXPECT_EQ(int_or_fail(*db, "SELECT seq FROM sqlite_sequence WHERE name='edits'"), c.mark) << c.name;
    EXPECT_EQ(int_or_fail(*db, "SELECT count(*) FROM sqlite_sequence WHERE name='edits'"), 1) << c.name;
    EXPECT_EQ(int_or_fail(*db, "SELECT count(*) FROM sqlite_schema WHERE name IN ('replica','attempt','conflicts')"), 0)
        << c.name;
    // The base is the old base; the kept tables keep their rows.
    auto base = read_base_image(*db);
    ASSERT_TRUE(base) << c.name;
    EXPECT_EQ(*base, text_section().image) << c.name;
    EXPECT_EQ(int_or_fail(*db, "SELECT count(*) FROM assets"), 1) << c.name;
    EXPECT_EQ(text_or_fail(*db, "PRAGMA quick_check"), "ok") << c.name;
    EXPECT_EQ(int_or_fail(*db, "SELECT EXISTS(SELECT 1 FROM pragma_foreign_key_check)"), 0) << c.name;
  }
}

TEST_F(V14Conversion, TheRecoveryCopyHoldsTheOldFile) {
  OldProgram program(text_section().image);
  program.change_page(3, space_of(0), {typed(0, "x")}, "Ann");
  OldCache old;
  old.working = program.working();
  old.edits = program.edits;
  auto db = convert_or_fail(old);
  ASSERT_TRUE(db.is_open());

  auto copy = raw_connection(recovery());
  EXPECT_EQ(int_or_fail(copy, "PRAGMA application_id"), kRecoveryApplicationId);
  EXPECT_EQ(int_or_fail(copy, "PRAGMA user_version"), 14);
  EXPECT_EQ(text_or_fail(copy, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(int_or_fail(copy, "SELECT count(*) FROM edits"), 1);
  EXPECT_EQ(int_or_fail(copy, "SELECT length(working) FROM replica"), static_cast<std::int64_t>(old.working.size()));
}

TEST_F(V14Conversion, AnAttemptOnTheFirstOfThreeEditsGivesTwoBatches) {
  OldProgram program(text_section().image);
  program.change_page(4, space_of(0), {typed(0, "a")}, "Ann");
  program.change_page(7, space_of(1), {typed(1, "b")}, "Bob");
  program.change_page(9, space_of(0), {typed(0, "c")}, "Cid");
  OldCache old;
  old.working = program.working();
  old.edits = program.edits;
  const std::string evidence = "{\"" + onestore::ex_guid_text(space_of(0)) + "\":\"" +
                               onestore::ex_guid_text(ExGuid{onestore::testing::seeded_guid(77), 1}) + "\"}";
  old.attempt = {4, evidence};
  old.outcomes = "INSERT INTO receipts VALUES (15, 'r');";

  {
    auto db = convert_or_fail(old);
    ASSERT_TRUE(db.is_open());
    EXPECT_EQ(edit_rows(db), (std::vector<std::pair<std::int64_t, std::int64_t>>{{4, 1}, {7, 2}, {9, 2}}));
    EXPECT_EQ(int_or_fail(db, "SELECT attempted FROM batches WHERE id=1"), 1);
    EXPECT_EQ(text_or_fail(db, "SELECT revisions FROM batches WHERE id=1"), evidence);
    EXPECT_EQ(int_or_fail(db, "SELECT count(*) FROM batches WHERE id=2 AND sealed IS NULL AND attempted=0"), 1);
    EXPECT_EQ(int_or_fail(db, "SELECT count(*) FROM batches"), 2);
    // The sealed transaction publishes the first edit onto the base.
    auto sealed = onestore::read_transaction_json(text_or_fail(db, "SELECT sealed FROM batches WHERE id=1"));
    ASSERT_TRUE(sealed) << onestore::json::to_string(sealed.error());
    ASSERT_TRUE(sealed->has_value());
    EXPECT_EQ((*sealed)->length, text_section().image.size());
    EXPECT_TRUE(std::equal((*sealed)->base.begin(), (*sealed)->base.end(), text_section().image.begin()));

    auto queued = read_queued_edits(db, std::nullopt, std::nullopt);
    ASSERT_TRUE(queued) << to_string(queued.error());
    ASSERT_EQ(queued->size(), 3u);
    EXPECT_EQ((*queued)[0].author, "Ann");
    EXPECT_EQ((*queued)[1].author, "Bob");
    EXPECT_EQ((*queued)[2].author, "Cid");
    for (const QueuedEdit& edit : *queued) {
      EXPECT_EQ(op_kinds(edit.edit), std::vector<std::string>{"Page/Text"}) << edit.id;
      EXPECT_EQ(edit.edit.at, (*queued)[0].edit.at);
    }
    EXPECT_EQ(int_or_fail(db, "SELECT seq FROM sqlite_sequence WHERE name='edits'"), 15);
    EXPECT_EQ(int_or_fail(db, "SELECT count(*) FROM sqlite_sequence WHERE name='edits'"), 1);
  }

  // The owner's working section is what the old program had cached; the next edit takes id 16.
  auto cache = open_cache(path(), std::nullopt);
  ASSERT_TRUE(cache) << to_string(cache.error());
  for (const std::size_t page : {0u, 1u}) {
    auto model = query_section_object(*cache, space_of(page));
    ASSERT_TRUE(model) << to_string(model.error());
    EXPECT_EQ(*model, program.model(space_of(page))) << page;
  }
  EXPECT_EQ(first_text(program.model(space_of(0))), "caalpha beta");
  auto id = submit_section_edit(*cache, "Ann", typing(1, "d"));
  ASSERT_TRUE(id) << to_string(id.error());
  EXPECT_EQ(*id, 16);
  stop_section_owner(*cache->shared);
}

TEST_F(V14Conversion, EveryOldOperationBecomesTodaysEdit) {
  OldProgram program(text_section().image);
  const ExGuid created = program.create_page(1, "Fresh");
  program.move_page(2, created, space_of(0), 1);
  program.change_page(3, space_of(1), {typed(1, "q")}, "Ann");
  program.delete_page(5, space_of(1));
  // The kept page as another writer left it: the first paragraph retyped.
  OldProgram other(text_section().image);
  other.change_page(99, space_of(0), {typed(0, "theirs ")}, "Bob");
  program.conflicting_change(6, space_of(0), other.model(space_of(0)));
  OldCache old;
  old.working = program.working();
  old.edits = program.edits;
  old.conflicts = {6};
  old.attempt = {42, "{}"};  // names no queued edit: ignored

  auto db = convert_or_fail(old);
  ASSERT_TRUE(db.is_open());
  EXPECT_EQ(edit_rows(db),
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 1}}));
  EXPECT_EQ(int_or_fail(db, "SELECT count(*) FROM batches WHERE sealed IS NULL"), 1);
  auto queued = read_queued_edits(db, std::nullopt, std::nullopt);
  ASSERT_TRUE(queued) << to_string(queued.error());
  ASSERT_EQ(queued->size(), 5u);
  const std::vector<std::vector<std::string>> kinds = {{"Section/Create"}, {"Section/Pages"}, {"Page/Text"},
                                                       {"Section/Delete"}, {"Section/Conflict"}};
  const std::vector<std::string> authors = {"", "", "Ann", "", "Bob"};
  for (std::size_t i = 0; i < queued->size(); ++i) {
    EXPECT_EQ(op_kinds((*queued)[i].edit), kinds[i]) << i;
    EXPECT_EQ((*queued)[i].author, authors[i]) << i;
  }
  const auto& conflict = std::get<so::Conflict>(std::get<onestore::op::Section>((*queued)[4].edit.ops[0]).op);
  EXPECT_EQ(conflict.of, space_of(0));
  EXPECT_EQ(conflict.creation.title, "Plans");
  EXPECT_EQ(conflict.creation.author, "Bob");
  EXPECT_EQ(first_text(conflict.page), "theirs alpha beta");
  // Every page object of the other version is still on the page: the title and the outline.
  EXPECT_EQ(conflict.objects.size(), 2u);
  db = Connection();

  auto cache = open_cache(path(), std::nullopt);
  ASSERT_TRUE(cache) << to_string(cache.error());
  auto pages = query_section_state(*cache);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].title, "Fresh");
  EXPECT_EQ((*pages)[1].title, "Plans");
  auto conflicts = query_section_metadata(*cache);
  ASSERT_TRUE(conflicts) << to_string(conflicts.error());
  ASSERT_EQ(conflicts->size(), 1u);
  EXPECT_EQ((*conflicts)[0].page, space_of(0));
  stop_section_owner(*cache->shared);
}

TEST_F(V14Conversion, FailuresLeaveTheFileAtSchema14AndNameTheRecoveryCopy) {
  struct Case {
    const char* name;
    std::function<void(OldCache&)> make;
    std::string failure;
  };
  const auto one_change = [](OldCache& old) {
    OldProgram program(old.base);
    program.change_page(3, space_of(0), {typed(0, "x")}, "Ann");
    program.change_page(5, space_of(1), {typed(1, "y")}, "Ann");
    old.working = program.working();
    old.edits = program.edits;
  };
  const Case cases[] = {
      {"a working value of 5 bytes", [](OldCache& old) { old.working = Bytes(5, 0); }, "Damaged working image"},
      {"an attempt on the second edit",
       [&](OldCache& old) {
         one_change(old);
         old.attempt = {5, "{}"};
       },
       "Only the oldest queued edit can hold an attempt"},
      {"an unreadable operation",
       [](OldCache& old) { old.edits.push_back({3, onestore::ex_guid_text(space_of(0)), R"({"Move":[]})"}); },
       "Queued edit 3 is unreadable: unknown variant `Move`, expected one of `Page`, `CreatePage`, `Pages`, "
       "`DeletePages` at line 1 column 2"},
      {"an unreadable operation of a negative id",
       [](OldCache& old) { old.edits.push_back({-7, onestore::ex_guid_text(space_of(0)), R"({"Move":[]})"}); },
       "Queued edit -7 is unreadable: unknown variant `Move`, expected one of `Page`, `CreatePage`, `Pages`, "
       "`DeletePages` at line 1 column 2"},
      {"a space that is no identity",
       [](OldCache& old) { old.edits.push_back({3, "page one", R"({"DeletePages":[]})"}); },
       "Invalid extended GUID at byte 0"},
      {"a deletion the cache does not show",
       [](OldCache& old) {
         OldProgram program(old.base);
         program.delete_page(2, space_of(1), false);
         old.working = program.working();
         old.edits = program.edits;
       },
       "The converted page list differs from the cached one"},
      {"a working image that is no section",
       [](OldCache& old) { old.working = working_difference(old.base, Bytes(2048, 0)); },
       "Unrecognized revision-store file type at byte 0"},
      {"a page change the cache does not show",
       [](OldCache& old) {
         OldProgram program(old.base);
         program.change_page(8, space_of(0), {typed(0, "x")}, "Ann");
         old.edits = program.edits;  // the working value stays empty: the base
       },
       "Queued edit 8 converts to a page that differs from the cached page"},
      {"a refused edit",
       [](OldCache& old) {
         old.edits.push_back({3, onestore::ex_guid_text(space_of(0)),
                              R"({"DeletePages":[)" + id_json(ExGuid{onestore::testing::seeded_guid(55), 1}) + "]}"});
       },
       "The selected page is no longer in the section"},
      {"an id below zero",
       [&](OldCache& old) {
         OldProgram program(old.base);
         program.delete_page(-2, space_of(1));
         old.working = program.working();
         old.edits = program.edits;
       },
       "invalid data"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.file("section.cache");
    OldCache old;
    c.make(old);
    write_old_cache(path, old);
    const Bytes before = read_file(path);
    auto db = open_cache_database(path);
    ASSERT_FALSE(db) << c.name;
    const std::string text = io_of(db.error());
    const std::string lead = "invalid data|The schema-14 cache could not be converted (";
    const std::string tail = "); it is unchanged and archived at " + path + ".v14-recovery";
    ASSERT_TRUE(text.starts_with(lead) && text.ends_with(tail)) << c.name << ": " << text;
    const std::string inner = text.substr(lead.size(), text.size() - lead.size() - tail.size());
    EXPECT_EQ(inner, c.failure) << c.name;
    EXPECT_EQ(read_file(path), before) << c.name;
    EXPECT_TRUE(std::filesystem::exists(path + ".v14-recovery")) << c.name;
    auto raw = raw_connection(path);
    EXPECT_EQ(int_or_fail(raw, "PRAGMA user_version"), 14) << c.name;
    EXPECT_EQ(int_or_fail(raw, "SELECT count(*) FROM replica"), 1) << c.name;
  }
}

TEST_F(V14Conversion, ALaterAttemptReplacesTheRecoveryCopy) {
  OldCache old;
  old.working = Bytes(5, 0);
  write_old_cache(path(), old);
  ASSERT_FALSE(open_cache_database(path()));
  {
    auto raw = raw_connection(path());
    exec_or_fail(raw, "UPDATE replica SET working=x''");
  }
  auto db = open_cache_database(path());
  ASSERT_TRUE(db) << to_string(db.error());
  auto copy = raw_connection(recovery());
  EXPECT_EQ(int_or_fail(copy, "SELECT length(working) FROM replica"), 0);
}

TEST_F(V14Conversion, NothingIsConvertedWithoutTheRecoveryCopy) {
  OldCache old;
  write_old_cache(path(), old);
  const Bytes before = read_file(path());
  // A folder with something in it cannot be replaced by the copy.
  std::filesystem::create_directory(recovery());
  write_file(recovery() + "/kept", Bytes{1});
  auto db = open_cache_database(path());
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind(), NotebookErrorKind::Io);
  EXPECT_FALSE(to_string(db.error()).starts_with("The schema-14 cache could not be converted"))
      << to_string(db.error());
  EXPECT_EQ(read_file(path()), before);
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"section.cache", "section.cache.v14-recovery"}));
}

TEST(V14PageLists, MissingPagesAreExplainedByTheBaseAndTheEdits) {
  const auto p = [](std::uint32_t n) { return ExGuid{onestore::testing::seeded_guid(n), 1}; };
  using Pages = std::set<ExGuid>;
  struct Case {
    const char* name;
    Pages candidates, other, base, changed;  // changed: created pages for a drop, deleted ones otherwise
    bool dropped, unexpected;
  };
  for (const Case& c : std::vector<Case>{
           {"no candidates", {}, {p(1)}, {p(1)}, {p(1)}, false, false},
           {"every candidate listed", {p(1), p(2)}, {p(2), p(1)}, {p(1)}, {p(2)}, false, false},
           {"missing, neither base nor changed", {p(1), p(3)}, {p(1)}, {p(1)}, {p(2)}, false, true},
           {"missing, a base page", {p(1), p(3)}, {p(1)}, {p(3)}, {}, true, false},
           {"missing, a base page it changed", {p(3)}, {}, {p(3)}, {p(3)}, true, true},
           {"missing, changed only", {p(3)}, {p(1)}, {p(1)}, {p(3)}, true, true},
       }) {
    EXPECT_EQ(any_dropped_page(c.candidates, c.other, c.base, c.changed), c.dropped) << c.name;
    EXPECT_EQ(any_unexpected_page(c.candidates, c.other, c.base, c.changed), c.unexpected) << c.name;
  }
}

TEST(WorkingImage, TheDifferenceIsReadAsLaidOut) {
  const Bytes base = {1, 2, 3, 4, 5, 6};
  const auto value = [](std::uint64_t length, std::vector<std::pair<std::uint64_t, Bytes>> patches, Bytes tail = {}) {
    Bytes out;
    put_u64(out, length);
    for (const auto& [offset, bytes] : patches) {
      put_u64(out, offset);
      put_u64(out, bytes.size());
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  Bytes header_past_end;
  put_u64(header_past_end, 6);
  put_u64(header_past_end, 0);
  put_u64(header_past_end, 4);
  header_past_end.push_back(9);  // 3 of the 4 bytes missing
  const struct {
    const char* name;
    Bytes difference;
    std::optional<Bytes> image;
  } cases[] = {
      {"empty: the base", {}, base},
      {"a length alone cuts", value(3, {}), Bytes{1, 2, 3}},
      {"a length alone extends with zeros", value(8, {}), Bytes{1, 2, 3, 4, 5, 6, 0, 0}},
      {"patches in order", value(7, {{1, {9, 9}}, {2, {8}}, {6, {7}}}), Bytes{1, 9, 8, 4, 5, 6, 7}},
      {"a patch at the very end", value(6, {{6, {}}}), base},
      {"1 byte", Bytes{6}, std::nullopt},
      {"7 bytes", Bytes(7, 0), std::nullopt},
      {"a length past both", value(6 + 8 + 1, {}), std::nullopt},
      {"a length of both", value(6 + 8, {}), Bytes{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a patch header cut short", value(6, {}, Bytes(15, 0)), std::nullopt},
      {"1 byte after the last patch", value(6, {{0, {9}}}, Bytes{0}), std::nullopt},
      {"patch bytes past the value", header_past_end, std::nullopt},
      {"an offset past the length", value(6, {{7, {}}}), std::nullopt},
      {"bytes past the length", value(6, {{5, {1, 2}}}), std::nullopt},
  };
  for (const auto& c : cases) {
    auto image = rebuild_working_image(base, c.difference);
    if (c.image) {
      ASSERT_TRUE(image) << c.name << ": " << to_string(image.error());
      EXPECT_EQ(*image, *c.image) << c.name;
    } else {
      ASSERT_FALSE(image) << c.name;
      EXPECT_EQ(io_of(image.error()), "invalid data|Damaged working image") << c.name;
    }
  }
}

}  // namespace migrate_test
}  // namespace
}  // namespace notebook::testing
