// The theme file: what reads leniently and how, the merge rule, and saves that land whole whatever other
// writers do, or fail without writing.
#include "notebook/commands/themes.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <regex>
#include <set>

#include "notebook/cache/schema.hpp"
#include "notebook/commands/shared_files.hpp"
#include "notebook/commands/tests/lib_support.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {
namespace {

using testing::bytes_of;
using testing::outcome;

// A set in short: "id@modified" per theme (a "!" for deleted, the name after ":" when not the id), then
// "|" and "scope=theme@assigned" per assignment ("-" for no theme).
std::string summary(const ThemeSet& set) {
  std::string out;
  for (const Theme& t : set.themes) {
    out += t.id + (t.name != t.id ? ":" + t.name : "") + "@" + std::to_string(t.modified) + (t.deleted ? "!" : "") + " ";
  }
  out += "|";
  for (const Assignment& a : set.assignments) {
    const std::string scope = std::visit(
        onestore::overloaded{[](const scope::Notebook&) { return std::string("notebook"); },
                             [](const scope::Section& s) { return "section:" + s.name; },
                             [](const scope::Page& p) { return "page:" + p.name; }},
        a.scope);
    out += " " + scope + "=" + a.theme.value_or("-") + "@" + std::to_string(a.assigned);
  }
  return out;
}

ThemeStyle plain_style() { return ThemeStyle{"Calibri", 11.0f, false, false, std::nullopt, 0.0f, 0.0f}; }

Theme theme(std::string id, std::uint64_t modified, std::string name = {}) {
  Theme t;
  t.name = name.empty() ? id : std::move(name);
  t.id = std::move(id);
  t.modified = modified;
  t.styles.emplace("p", plain_style());
  return t;
}

constexpr const char* kStyle = R"({"font":"F","size":11,"bold":false,"italic":false,"before":0,"after":0})";

std::string theme_text(const std::string& id, const std::string& name, const std::string& stamp) {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","styles":{"p":)" + kStyle + R"(},"modified":)" + stamp + "}";
}

TEST(ThemeFile, ReadsLeniently) {
  const std::string a5 = theme_text("a", "five", "5"), a7 = theme_text("a", "seven", "7");
  const std::string b = theme_text("b", "b", "1");
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"{}", "|"},
      {"[]", "|"},
      {"not json at all", "|"},
      {"{\"themes\": 5, \"assignments\": {}}", "|"},
      {"[" + a5 + "]", "|"},
      // Invalid UTF-8 anywhere makes the file not JSON.
      {"{\"themes\": [" + theme_text("a", "\xC3\x28", "1") + "]}", "|"},
      // A duplicate id keeps the later stamp in the first one's place.
      {"{\"themes\": [" + a5 + "," + b + "," + a7 + "]}", "a:seven@7 b@1 |"},
      {"{\"themes\": [" + a7 + "," + b + "," + a5 + "]}", "a:seven@7 b@1 |"},
      // Equal stamps: the greater compact text, whichever came first.
      {"{\"themes\": [" + theme_text("a", "x", "3") + "," + theme_text("a", "y", "3") + "]}", "a:y@3 |"},
      {"{\"themes\": [" + theme_text("a", "y", "3") + "," + theme_text("a", "x", "3") + "]}", "a:y@3 |"},
      // Missing "modified" and "deleted"; unknown keys anywhere; the array form.
      {R"({"themes": [{"id":"a","name":"a","styles":{},"extra":[1,{"x":2}]}], "other": 1})", "a@0 |"},
      {R"({"themes": [["a","n",{"p":["F",11,false,false,null,0,0]},4,true]]})", "a:n@4! |"},
      // A key given twice counts with its later value, at the top level and within records.
      {"{\"themes\": [" + a5 + "], \"themes\": [" + b + "]}", "b@1 |"},
      {R"({"themes": [{"id":"a","name":"first","name":"second","styles":{}}]})", "a:second@0 |"},
      // Broken themes are skipped, the rest stay.
      {"{\"themes\": [" + theme_text("modern", "m", "1") + "," + b + "]}", "b@1 |"},
      {"{\"themes\": [" + theme_text("a", "a", "-1") + "," + theme_text("c", "c", "1.5") + "," + b + "]}", "b@1 |"},
      {R"({"themes": [{"id":"a","styles":{}}, {"id":"c","name":"c","styles":{"p":{"font":"F"}}}]})", "|"},
      // A number no 32-bit float holds could never be written back: the theme is skipped.
      {R"({"themes": [{"id":"a","name":"a","styles":{"p":{"font":"F","size":1e39,"bold":false,"italic":false,"before":0,"after":0}}}]})",
       "|"},
      {R"({"themes": [{"id":"a","name":"a","styles":{"p":{"font":"F","size":1e300,"bold":false,"italic":false,"before":0,"after":0}}}]})",
       "|"},
      // Assignments: the three scopes, {"notebook": null}, a null or missing theme.
      {R"({"assignments": [{"scope":"notebook","theme":"t","assigned":5},{"scope":{"section":"s"},"assigned":2},)"
       R"({"scope":{"page":"p"},"theme":null,"assigned":3}]})",
       "| notebook=t@5 section:s=-@2 page:p=-@3"},
      {R"({"assignments": [{"scope":{"notebook":null},"theme":"t","assigned":1}]})", "| notebook=t@1"},
      {R"({"assignments": [[{"page":"p"},"t",1]]})", "| page:p=t@1"},
      {R"({"assignments": [{"scope":{"section":"s","page":"p"},"theme":"t","assigned":1},)"
       R"({"scope":{},"theme":"t","assigned":1},{"scope":{"chapter":"c"},"theme":"t","assigned":1},)"
       R"({"scope":"book","theme":"t","assigned":1},{"scope":{"section":5},"theme":"t","assigned":1},)"
       R"({"scope":"notebook","theme":"t"},{"scope":{"page":"p"},"theme":"t","assigned":9}]})",
       "| page:p=t@9"},
      // Equal scopes collapse by stamp, then compact text.
      {R"({"assignments": [{"scope":"notebook","theme":"a","assigned":5},{"scope":"notebook","theme":"b","assigned":4},)"
       R"({"scope":{"page":"p"},"theme":"a","assigned":1},{"scope":{"page":"p"},"theme":"b","assigned":1}]})",
       "| notebook=a@5 page:p=b@1"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(themes_from_bytes(bytes_of(c.text))), c.expected) << c.text;
}

TEST(ThemeFile, MergeReplacesInPlaceAndKeepsNewerRecords) {
  ThemeSet held{{theme("a", 5), theme("b", 5)}, {{scope::Notebook{}, "a", 5}, {scope::Page{"p"}, "b", 5}}};
  Theme deleted = theme("b", 6);
  deleted.deleted = true;
  const ThemeSet incoming{{theme("a", 4, "older"), deleted, theme("c", 1)},
                          {{scope::Page{"p"}, std::nullopt, 6}, {scope::Notebook{}, "c", 4}, {scope::Section{"p"}, "c", 1}}};
  merge_themes(held, incoming);
  EXPECT_EQ(summary(held), "a@5 b@6! c@1 | notebook=a@5 page:p=-@6 section:p=c@1");
  // Merging again changes nothing: that is how a save tells that its changes are in the file.
  ThemeSet again = held;
  merge_themes(again, incoming);
  EXPECT_EQ(again, held);
}

// Themes that are written back exactly as the file format says.
TEST(ThemeFile, WrittenBackInTheFileLayout) {
  const std::string text =
      R"({"themes": [{"id":"a","name":"A","styles":{"p":{"font":"F","size":10.5,"bold":true,"italic":false,"before":6,"after":0}}}],)"
      R"("assignments": [{"scope":{"section":"s"},"assigned":2}]})";
  auto written = themes_file_text(themes_from_bytes(bytes_of(text)));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written,
            "{\n  \"themes\": [\n    {\n      \"id\": \"a\",\n      \"name\": \"A\",\n      \"styles\": {\n"
            "        \"p\": {\n          \"font\": \"F\",\n          \"size\": 10.5,\n          \"bold\": true,\n"
            "          \"italic\": false,\n          \"color\": null,\n          \"before\": 6.0,\n"
            "          \"after\": 0.0\n        }\n      },\n      \"modified\": 0,\n      \"deleted\": false\n"
            "    }\n  ],\n  \"assignments\": [\n    {\n      \"scope\": {\n        \"section\": \"s\"\n      },\n"
            "      \"theme\": null,\n      \"assigned\": 2\n    }\n  ]\n}");
}

TEST(TempFilePath, FreshNamesBesideTheTarget) {
  const std::regex form(R"(\.quillmere/themes\.json\.[0-9a-f]{16}\.tmp)");
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = temp_file_path(kThemesPath);
    EXPECT_TRUE(std::regex_match(name, form)) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 1000u);
}

class ThemeSave : public testing::NotebookFolder {};

TEST_F(ThemeSave, NoFileReadsEmptyAndTheFirstSaveMakesFolderAndFile) {
  auto empty = read_themes(storage_);
  ASSERT_TRUE(empty) << outcome(empty);
  EXPECT_EQ(summary(*empty), "|");
  storage_.calls.clear();

  auto saved = save_themes(storage_, ThemeSet{{theme("a", 1)}, {{scope::Notebook{}, "a", 1}}});
  ASSERT_TRUE(saved) << outcome(saved);
  EXPECT_EQ(summary(*saved), "a@1 | notebook=a@1");
  // The temporary file and the lock's token are fresh names: shown here by their form.
  std::vector<std::string> calls;
  for (const std::string& call : storage_.calls) {
    calls.push_back(std::regex_replace(call, std::regex(R"(\.[0-9a-f]{16}\.tmp)"), ".TEMP"));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "create_folder .quillmere",
                       "hide .quillmere",
                       "create_new .quillmere/themes.json.lock",
                       "read_limited .quillmere/themes.json",
                       "create_new .quillmere/themes.json.TEMP",
                       "rename_replacing .quillmere/themes.json.TEMP .quillmere/themes.json",
                       "read_limited .quillmere/themes.json",
                       "read_limited .quillmere/themes.json.lock",
                       "remove .quillmere/themes.json.lock",
                   }));
  EXPECT_EQ(read(kThemesPath), *themes_file_text(*saved));
  EXPECT_EQ(names(".quillmere"), std::vector<std::string>{"themes.json"});

  // The folder being there already is no failure; the file gains the new records.
  auto second = save_themes(storage_, ThemeSet{{theme("b", 2)}, {}});
  ASSERT_TRUE(second) << outcome(second);
  EXPECT_EQ(summary(*second), "a@1 b@2 | notebook=a@1");
  EXPECT_EQ(summary(*read_themes(storage_)), "a@1 b@2 | notebook=a@1");
}

TEST_F(ThemeSave, OlderChangesLeaveTheStoredRecords) {
  ASSERT_TRUE(save_themes(storage_, ThemeSet{{theme("a", 7, "new")}, {{scope::Notebook{}, "a", 7}}}));
  auto saved = save_themes(storage_, ThemeSet{{theme("a", 3, "old")}, {{scope::Notebook{}, std::nullopt, 2}}});
  ASSERT_TRUE(saved) << outcome(saved);
  EXPECT_EQ(summary(*saved), "a:new@7 | notebook=a@7");
}

TEST_F(ThemeSave, RefusedChangesTouchNothing) {
  write(kThemesPath, "{\"themes\": []}");
  Theme not_finite = theme("a", 1);
  not_finite.styles["p"].size = std::numeric_limits<float>::infinity();
  Theme not_text = theme("a", 1, "\xC3\x28");
  const struct {
    ThemeSet changes;
    std::string expected;
  } cases[] = {
      {{{theme("b", 1), theme("classic", 1)}, {}}, "invalid input parameter|invalid input parameter"},
      {{{not_finite}, {}},
       "invalid input parameter|A theme or assignment holds a number that is not finite or a text that is not UTF-8"},
      {{{not_text}, {}},
       "invalid input parameter|A theme or assignment holds a number that is not finite or a text that is not UTF-8"},
      {{{}, {{scope::Page{"\xFF"}, "a", 1}}},
       "invalid input parameter|A theme or assignment holds a number that is not finite or a text that is not UTF-8"},
  };
  for (const auto& c : cases) {
    storage_.calls.clear();
    EXPECT_EQ(outcome(save_themes(storage_, c.changes)), c.expected) << summary(c.changes);
    EXPECT_TRUE(storage_.calls.empty());
  }
  EXPECT_EQ(read(kThemesPath), "{\"themes\": []}");
}

TEST_F(ThemeSave, StorageFailuresComeBackAtOnce) {
  const struct {
    const char* operation;
    IoErrorKind kind;
    std::string expected;
    std::size_t calls;
  } cases[] = {
      {"create_folder", IoErrorKind::PermissionDenied, "permission denied|permission denied", 1},
      {"hide", IoErrorKind::PermissionDenied, "permission denied|permission denied", 2},
      {"read_limited", IoErrorKind::FileTooLarge, "file too large|file too large", 6},
      {"create_new", IoErrorKind::StorageFull, "no storage space|no storage space", 7},
      // The temporary file is removed again.
      {"rename_replacing", IoErrorKind::PermissionDenied, "permission denied|permission denied", 9},
  };
  for (const auto& c : cases) {
    storage_.calls.clear();
    // The lock's own operations go through, so that it is released after each failure.
    storage_.fail = [&c](std::string_view operation, std::string_view path) -> std::optional<NotebookError> {
      if (operation == c.operation && !path.ends_with(".lock")) return NotebookError(IoError(c.kind));
      return std::nullopt;
    };
    EXPECT_EQ(outcome(save_themes(storage_, ThemeSet{{theme("a", 1)}, {}})), c.expected) << c.operation;
    EXPECT_EQ(storage_.calls.size(), c.calls) << c.operation;
    if (std::filesystem::exists(at(".quillmere"))) {
      EXPECT_TRUE(names(".quillmere").empty()) << c.operation;
    }
  }
  // An existing folder is no failure, every other failure to make it is.
  storage_.fail = [](std::string_view operation, std::string_view) -> std::optional<NotebookError> {
    if (operation == "create_folder") return NotebookError(IoError(IoErrorKind::AlreadyExists));
    return std::nullopt;
  };
  std::filesystem::create_directory(at(".quillmere"));
  EXPECT_EQ(outcome(save_themes(storage_, ThemeSet{{theme("a", 1)}, {}})), "ok");
}

TEST_F(ThemeSave, WritersTakeTurnsAndAStaleLockIsBroken) {
  const std::string lock = std::string(kThemesPath) + ".lock";
  // The waits between tries are counted, not spent.
  std::vector<std::chrono::milliseconds> waits;
  storage_.pause = [&](std::chrono::milliseconds wait) { waits.push_back(wait); };
  // A lock taken a moment ago: the save waits for it, then gives up.
  const std::string fresh = std::to_string(next_filetime()) + "\nanother writer";
  write(lock, fresh);
  EXPECT_EQ(outcome(save_themes(storage_, ThemeSet{{theme("a", 1)}, {}})),
            "resource busy|Another writer is saving .quillmere/themes.json");
  EXPECT_FALSE(std::filesystem::exists(at(kThemesPath)));
  EXPECT_EQ(read(lock), fresh);
  EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(kLockTries, std::chrono::milliseconds(kLockWaitMilliseconds)));
  waits.clear();

  // One left by a writer that ended mid-save, long ago or without its stamp: broken, and the save lands.
  for (const std::string& held : {std::string("1\nlong ago"), std::string()}) {
    write(lock, held);
    auto saved = save_themes(storage_, ThemeSet{{theme("a", 1)}, {}});
    ASSERT_TRUE(saved) << outcome(saved);
    EXPECT_EQ(names(".quillmere"), std::vector<std::string>{"themes.json"});
  }
  // The unstamped one is taken for half-written until half the tries have passed.
  EXPECT_EQ(waits.size(), static_cast<std::size_t>(kLockTries / 2));
}

TEST_F(ThemeSave, TheTooLargeFileIsNeverPutInPlace) {
  ASSERT_TRUE(save_themes(storage_, ThemeSet{{theme("a", 1)}, {}}));
  const std::string before = read(kThemesPath);
  // Every reader refuses a file over 1 MiB: one in place would end every later read and save.
  auto saved = save_themes(storage_, ThemeSet{{theme("b", 1, std::string(kSharedFileLimit, 'x'))}, {}});
  EXPECT_EQ(outcome(saved),
            "file too large|The shared file .quillmere/themes.json would be larger than any reader takes (1 MiB)");
  EXPECT_EQ(read(kThemesPath), before);
  EXPECT_EQ(names(".quillmere"), std::vector<std::string>{"themes.json"});
}

TEST_F(ThemeSave, AnotherWriterAfterEveryRenameMakesItResourceBusy) {
  const std::string other = "{\"themes\": [" + theme_text("z", "z", "9") + "]}";
  int renames = 0;
  storage_.after_rename = [&](std::string_view, std::string_view to) {
    ++renames;
    write(to, other);
  };
  EXPECT_EQ(outcome(save_themes(storage_, ThemeSet{{theme("a", 1)}, {}})), "resource busy|resource busy");
  EXPECT_EQ(renames, 3);
  EXPECT_EQ(read(kThemesPath), other);

  // A writer that gets in only once: the second attempt merges onto its file and lands.
  renames = 0;
  storage_.after_rename = [&](std::string_view, std::string_view to) {
    if (++renames == 1) write(to, "{\"themes\": [" + theme_text("y", "y", "9") + "]}");
  };
  auto saved = save_themes(storage_, ThemeSet{{theme("a", 1)}, {}});
  ASSERT_TRUE(saved) << outcome(saved);
  EXPECT_EQ(summary(*saved), "y@9 a@1 |");
  EXPECT_EQ(renames, 2);
}

// Two processes saving at once, each its own themes many times over: every one lands in the file.
TEST_F(ThemeSave, TwoProcessesSavesBothLand) {
  constexpr int kSaves = 15;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      char go = 0;
      if (::read(start[0], &go, 1) != 1) ::_exit(2);
      LocalFolder storage(folder_.path().string());
      for (int i = 0; i < kSaves; ++i) {
        const ThemeSet changes{{theme("p" + std::to_string(child) + "-" + std::to_string(i), 1)},
                               {{scope::Page{std::to_string(child * 100 + i)}, "x", 1}}};
        // Losing the race three times over is ResourceBusy, which the caller answers by trying again.
        NotebookResult<ThemeSet> saved = save_themes(storage, changes);
        while (!saved && testing::io_of(saved.error()).starts_with("resource busy")) saved = save_themes(storage, changes);
        if (!saved) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  ASSERT_EQ(::write(start[1], "gg", 2), 2);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ::close(start[0]);
  ::close(start[1]);
  auto read_back = read_themes(storage_);
  ASSERT_TRUE(read_back) << outcome(read_back);
  std::set<std::string> ids, scopes;
  for (const Theme& t : read_back->themes) ids.insert(t.id);
  for (const Assignment& a : read_back->assignments) scopes.insert(std::get<scope::Page>(a.scope).name);
  EXPECT_EQ(ids.size(), 2u * kSaves);
  EXPECT_EQ(scopes.size(), 2u * kSaves);
  for (const std::string& name : names(".quillmere")) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

}  // namespace
}  // namespace notebook
