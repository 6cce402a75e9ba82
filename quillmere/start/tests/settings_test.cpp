// The settings file: where it is, every key read and written back byte for byte in its indented layout,
// what a file may leave out or add, what refuses it whole (with the reader's line and column), a refused
// file kept aside, and writing that makes its folders and never leaves half a file.
#include "quillmere/start/settings.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <limits>

#include "quillmere/start/tests/start_fixture.hpp"
#include "quillmere/watch/replace_file.hpp"

namespace {
namespace settings_test {

using namespace quillmere;
using namespace quillmere::testing;

TEST(Settings, FilePath) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::optional<fs::path> path;
  };
  const std::vector<Case> cases = {
      {"the home's config folder", {{"HOME", "/home/ann"}}, "/home/ann/.config/quillmere/settings.json"},
      {"XDG_CONFIG_HOME", {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/quillmere/settings.json"},
      {"XDG_CONFIG_HOME without a home", {{"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/quillmere/settings.json"},
      {"a relative XDG_CONFIG_HOME",
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}},
       "/home/ann/.config/quillmere/settings.json"},
      {"no home", {}, std::nullopt},
      {"an empty home", {{"HOME", ""}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settings_file_path(env_of(c.env)), c.path);
    // The recovery exports share the settings' folder.
    const std::optional<fs::path> recovery = c.path ? std::optional(c.path->parent_path() / "Recovery") : std::nullopt;
    EXPECT_EQ(recovery_export_dir(env_of(c.env)), recovery);
  }
}

// The defaults as written: every key, nested records on their own lines, no final line feed.
constexpr const char* kDefaultsText = R"({
  "notebooks": [],
  "current": null,
  "sidebar": false,
  "recent_fonts": [],
  "toolbar": {
    "highlight": 65535,
    "font_color": 255,
    "bullets": [],
    "numbering": [],
    "pen": 0
  },
  "user_name": null,
  "color_scheme": "system",
  "light_pages": false,
  "hide_spelling": false,
  "search_scope": "All",
  "tags": null,
  "manual_updates": false,
  "ignore_pen_pressure": false,
  "ignore_grid": false,
  "default_font": {
    "face": "Calibri",
    "color": null,
    "size": 11.0
  },
  "page_tabs_left": false,
  "navigation_bar_right": false,
  "servers": [],
  "keys": {},
  "recent": [],
  "passwords": {
    "lock_after": 10,
    "lock_on_leave": false
  },
  "window": {
    "width": 1180.0,
    "height": 760.0,
    "maximized": false
  }
})";

// Every key away from its default: nested records, nulls where defaults are numbers, escapes, a tag with
// and one without its picture, an empty override, two places.
constexpr const char* kEveryKeyText = R"json({
  "notebooks": [
    "/home/ann/Notes",
    "smb://nas/share/Work"
  ],
  "current": "/home/ann/Notes",
  "sidebar": true,
  "recent_fonts": [
    "Carlito",
    "Arial"
  ],
  "toolbar": {
    "highlight": null,
    "font_color": 16711680,
    "bullets": [
      3,
      1
    ],
    "numbering": [
      18446744073709551615
    ],
    "pen": 7
  },
  "user_name": "Ann \"Q\"\tJos\u0001é",
  "color_scheme": "dark",
  "light_pages": true,
  "hide_spelling": true,
  "search_scope": "Group",
  "tags": [
    {
      "label": "To Do",
      "shape": 3,
      "color": null,
      "highlight": null,
      "art": null
    },
    {
      "label": "Drawn",
      "shape": 65535,
      "color": 255,
      "highlight": 4294967295,
      "art": "0a1b.png"
    }
  ],
  "manual_updates": true,
  "ignore_pen_pressure": true,
  "ignore_grid": true,
  "default_font": {
    "face": "Tinos",
    "color": 0,
    "size": 10.5
  },
  "page_tabs_left": true,
  "navigation_bar_right": true,
  "servers": [
    "smb://work;ann@files:445"
  ],
  "keys": {
    "Find": [],
    "Toggle(Bold)": [
      "Command+B",
      "Shift+Command+B"
    ]
  },
  "recent": [
    {
      "notebook": "/home/ann/Notes",
      "section": "Work/Plans.one",
      "page": "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},3"
    },
    {
      "notebook": "/home/ann/Loose.one",
      "section": "",
      "page": "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9},4294967295"
    }
  ],
  "passwords": {
    "lock_after": null,
    "lock_on_leave": true
  },
  "window": {
    "width": 900.5,
    "height": 600.0,
    "maximized": true
  }
})json";

TEST(Settings, DefaultsAreWrittenWithEveryKey) {
  auto text = settings_text(Settings{});
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, kDefaultsText);
}

TEST(Settings, FilesComeBackByteForByte) {
  const std::string empty_tags = [] {
    std::string text = kDefaultsText;
    text.replace(text.find("\"tags\": null"), 12, "\"tags\": []");
    return text;
  }();
  for (const std::string& text : {std::string(kDefaultsText), std::string(kEveryKeyText), empty_tags}) {
    auto settings = parse_settings(text);
    ASSERT_TRUE(settings) << settings.error();
    auto written = settings_text(*settings);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, text);
  }
}

TEST(Settings, ReadsEveryKeyIntoItsField) {
  auto settings = parse_settings(kEveryKeyText);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->notebooks, (std::vector<std::string>{"/home/ann/Notes", "smb://nas/share/Work"}));
  EXPECT_EQ(settings->current, "/home/ann/Notes");
  EXPECT_TRUE(settings->sidebar);
  EXPECT_EQ(settings->toolbar,
            (ToolbarChoices{std::nullopt, 0xFF0000u, {3, 1}, {18446744073709551615ull}, 7}));
  EXPECT_EQ(settings->user_name, "Ann \"Q\"\tJos\x01\xC3\xA9");
  EXPECT_EQ(settings->color_scheme, ColorScheme::Dark);
  EXPECT_EQ(settings->search_scope, 1u);
  const std::vector<canvas::NoteTag> tags = {{"To Do", 3, {}, {}, {}}, {"Drawn", 65535, 255u, 0xFFFFFFFFu, "0a1b.png"}};
  EXPECT_EQ(settings->tags, tags);
  EXPECT_EQ(user_tags(*settings), tags);
  EXPECT_TRUE(settings->manual_updates && settings->ignore_pen_pressure && settings->ignore_grid);
  EXPECT_EQ(settings->default_font, (DefaultFont{"Tinos", 0u, 10.5f}));
  EXPECT_TRUE(settings->page_tabs_left && settings->navigation_bar_right);
  EXPECT_EQ(settings->keys, (StoredKeys{{"Find", {}}, {"Toggle(Bold)", {"Command+B", "Shift+Command+B"}}}));
  ASSERT_EQ(settings->recent.size(), 2u);
  EXPECT_EQ(settings->recent[1].page,
            (onestore::ExGuid{onestore::guid_constant("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"), 0xFFFFFFFFu}));
  EXPECT_EQ(settings->passwords, (PasswordSettings{std::nullopt, true}));
  EXPECT_EQ(settings->window, (WindowPlacement{900.5f, 600, true}));
}

// Objects nested `depth` levels deep, each holding the next under the key "a", then a list.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a": )";
  text += "[1, null]";
  text.append(depth, '}');
  return text;
}

// What a file may leave out, add or spell otherwise and still be read: each case changes the defaults
// as `expect` does.
TEST(Settings, MissingKeysTakeDefaultsAndUnknownOnesAreSkipped) {
  struct Case {
    std::string text;
    std::function<void(Settings&)> expect;
  };
  const std::vector<Case> cases = {
      {"{}", [](Settings&) {}},
      {"[]", [](Settings&) {}},
      {"  {}\n\n", [](Settings&) {}},
      {R"({"passwords": {}})", [](Settings&) {}},
      {R"({"window": {"maximized": true}})", [](Settings& s) { s.window.maximized = true; }},
      {R"({"passwords": {"lock_after": null}})", [](Settings& s) { s.passwords.lock_after.reset(); }},
      {R"({"toolbar": {"pen": 2}})", [](Settings& s) { s.toolbar.pen = 2; }},
      {R"({"toolbar": {"highlight": null}})", [](Settings& s) { s.toolbar.highlight.reset(); }},
      {R"({"default_font": {"size": 10.5}})", [](Settings& s) { s.default_font.size = 10.5f; }},
      {R"({"default_font": {"size": 10}})", [](Settings& s) { s.default_font.size = 10; }},
      {R"({"current": null, "tags": null, "user_name": null})", [](Settings&) {}},
      {R"({"color_scheme": {"light": null}})", [](Settings& s) { s.color_scheme = ColorScheme::Light; }},
      {R"({"\u0073idebar": true})", [](Settings& s) { s.sidebar = true; }},
      {R"([["/a"], null, true])",
       [](Settings& s) {
         s.notebooks = {"/a"};
         s.sidebar = true;
       }},
      {R"({"tags": [["T", 1, null, 5]]})", [](Settings& s) { s.tags = {{{"T", 1, {}, 5u, {}}}}; }},
      {R"({"recent": [["/n", "S.one", "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1"]]})",
       [](Settings& s) {
         s.recent = {{"/n", "S.one", {onestore::guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}"), 1}}};
       }},
      // Unknown keys at every level, whatever they hold.
      {R"({"later": [1, {"a": [[]]}], "sidebar": true, "toolbar": {"old": {}, "pen": 1},
          "passwords": {"x": null}, "default_font": {"family": "Carlito"},
          "tags": [{"label": "L", "shape": 2, "sound": "ding"}],
          "recent": [{"notebook": "/n", "section": "S", "page": "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1", "at": 5}]})",
       [](Settings& s) {
         s.sidebar = true;
         s.toolbar.pen = 1;
         s.tags = {{{"L", 2, {}, {}, {}}}};
         s.recent = {{"/n", "S", {onestore::guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}"), 1}}};
       }},
      // An unknown value nested deeper than any record, beside known keys.
      {R"({"sidebar": true, "later": )" + std::string(200, '[') + std::string(200, ']') + R"(, "toolbar": {"pen": 3}})",
       [](Settings& s) {
         s.sidebar = true;
         s.toolbar.pen = 3;
       }},
      {R"({"toolbar": {"old": )" + nested_objects(100000) + R"(, "pen": 4}, "light_pages": true})",
       [](Settings& s) {
         s.toolbar.pen = 4;
         s.light_pages = true;
       }},
      // In a map a name given twice keeps the later value.
      {R"({"keys": {"Find": ["A"], "Find": ["B"]}})", [](Settings& s) { s.keys = {{"Find", {"B"}}}; }},
      {R"({"tags": [{"label": "L", "shape": 2, "art": null}, ["M", 3, null, null, "m.svg"]]})",
       [](Settings& s) { s.tags = {{{"L", 2, {}, {}, {}}, {"M", 3, {}, {}, "m.svg"}}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto settings = parse_settings(c.text);
    ASSERT_TRUE(settings) << settings.error();
    Settings expected;
    c.expect(expected);
    EXPECT_EQ(*settings, expected);
  }
}

// The size of new text is clamped to what the page's text takes, on reading and on writing, so that no
// size (one past a float's range among them) refuses the file or a save.
TEST(Settings, TheFontSizeIsClampedNotRefused) {
  struct Case {
    const char* stored;
    float size;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"10.5", 10.5f, "10.5"},     {"10", 10.0f, "10.0"},      {"6", 6.0f, "6.0"},        {"130", 130.0f, "130.0"},
      {"130.5", 130.0f, "130.0"},  {"5.99", 6.0f, "6.0"},      {"0", 6.0f, "6.0"},        {"-0.0", 6.0f, "6.0"},
      {"-11", 6.0f, "6.0"},        {"1e300", 130.0f, "130.0"}, {"-1e300", 6.0f, "6.0"},   {"1e-300", 6.0f, "6.0"},
      {"4e38", 130.0f, "130.0"},   {"11.000000001", 11.0f, "11.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    auto settings = parse_settings(std::string(R"({"default_font": {"size": )") + c.stored + "}}");
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(settings->default_font.size, c.size);
    auto text = settings_text(*settings);
    ASSERT_TRUE(text) << text.error();
    EXPECT_NE(text->find(std::string("\"size\": ") + c.written + "\n"), std::string::npos) << *text;
  }
  // Sizes that no file gives but memory might hold.
  const std::vector<std::pair<float, const char*>> held = {
      {std::numeric_limits<float>::infinity(), "130.0"},
      {-std::numeric_limits<float>::infinity(), "6.0"},
      {std::numeric_limits<float>::quiet_NaN(), "11.0"},
      {1000.0f, "130.0"},
  };
  for (const auto& [size, written] : held) {
    Settings settings;
    settings.default_font.size = size;
    auto text = settings_text(settings);
    ASSERT_TRUE(text) << text.error();
    EXPECT_NE(text->find(std::string("\"size\": ") + written + "\n"), std::string::npos) << *text;
    auto back = parse_settings(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*parse_settings(*settings_text(*back)), *back) << "stable after one save";
  }
}

// A window side past a float's range, or below nothing, is held to what a window can have rather than
// refusing the file or the next save.
TEST(Settings, TheWindowsSidesAreHeldNotRefused) {
  const std::vector<std::pair<const char*, float>> cases = {
      {"900", 900.0f}, {"-5", 0.0f}, {"1e300", 32768.0f}, {"4e38", 32768.0f}, {"-1e300", 0.0f},
  };
  for (const auto& [stored, side] : cases) {
    SCOPED_TRACE(stored);
    auto settings = parse_settings(std::string(R"({"window": {"width": )") + stored + "}}");
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(settings->window.width, side);
    auto text = settings_text(*settings);
    ASSERT_TRUE(text) << text.error();
  }
  Settings held;
  held.window.height = std::numeric_limits<float>::infinity();
  auto text = settings_text(held);
  ASSERT_TRUE(text) << text.error();
  EXPECT_NE(text->find("\"height\": 32768.0,\n"), std::string::npos) << *text;
}

TEST(Settings, UnknownKeysAreDroppedOnSave) {
  auto settings = parse_settings(R"({"later": 1, "toolbar": {"old": 2}, "tags": [{"label": "L", "shape": 2, "x": 3}]})");
  ASSERT_TRUE(settings) << settings.error();
  auto text = settings_text(*settings);
  ASSERT_TRUE(text) << text.error();
  for (const char* key : {"\"later\"", "\"old\"", "\"x\""}) EXPECT_EQ(text->find(key), std::string::npos) << key;
}

TEST(Settings, RefusesTheWholeFileWithWhereReadingStopped) {
  struct Case {
    std::string text;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"null", "invalid type: null, expected struct Settings at line 1 column 1"},
      {"{\n  \"sidebar\": true,\n  \"notebooks\": [],\n  \"sidebar\": false\n}",
       "duplicate field `sidebar` at line 4 column 13"},
      {R"({"toolbar": {"pen": 1, "pen": 2}})", "duplicate field `pen` at line 1 column 30"},
      {R"({"sidebar": null})", "invalid type: null, expected a boolean at line 1 column 13"},
      {R"({"color_scheme": "Dark"})",
       "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 18"},
      {R"({"color_scheme": {"dark": 1}})", "invalid type: integer `1`, expected unit at line 1 column 27"},
      {R"({"search_scope": "all"})",
       "unknown variant `all`, expected one of `Section`, `Group`, `Notebook`, `All` at line 1 column 18"},
      {R"({"passwords": {"lock_after": -1}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 30"},
      {R"({"passwords": {"lock_after": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 30"},
      {R"({"toolbar": {"pen": 1.0}})", "invalid type: floating point `1.0`, expected u64 at line 1 column 21"},
      {R"({"default_font": {"size": "10"}})", "invalid type: string \"10\", expected f32 at line 1 column 27"},
      {R"({"toolbar": {"pen": 18446744073709551616}})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 21"},
      {R"({"tags": [{"label": "T", "shape": -70000}]})",
       "invalid value: integer `-70000`, expected u16 at line 1 column 35"},
      {R"({"tags": [["To Do", 1, null]]})", "invalid length 3, expected struct NoteTag with 5 elements at line 1 column 29"},
      {R"({"default_font": {"size": null}})", "invalid type: null, expected f32 at line 1 column 27"},
      {R"({"tags": [{"label": "To Do"}]})", "missing field `shape` at line 1 column 29"},
      {R"({"tags": [{"label": "To Do", "shape": 70000}]})",
       "invalid value: integer `70000`, expected u16 at line 1 column 39"},
      {R"({"tags": [["To Do", 1]]})", "invalid length 2, expected struct NoteTag with 5 elements at line 1 column 23"},
      {R"({"recent": [{"notebook": "/a", "section": "S.one"}]})", "missing field `page` at line 1 column 51"},
      {R"({"recent": [{"notebook": "/a", "section": "S.one", "page": "page 1"}]})",
       "Invalid extended GUID at line 1 column 60"},
      {R"({"notebooks": ["/a", 2]})", "invalid type: integer `2`, expected a string at line 1 column 22"},
      {"{} x", "trailing characters at line 1 column 4"},
      {R"(["/a"])", "invalid type: string \"/a\", expected a sequence at line 1 column 2"},
      {R"({"tags": [{"label": "L", "shape": 1, "art": 5}]})", "invalid type: integer `5`, expected a string at line 1 column 45"},
      {R"({"recent": [["/n", "S.one"]]})", "invalid length 2, expected struct Place with 3 elements at line 1 column 28"},
      {R"([[], null, false, [], {}, null, "system", false, false, "All", null, false, false, false, {}, false,
          false, [], {}, [], {}, {}, 1])",
       "trailing characters at line 2 column 38"},
      {"{\"user_name\": \"\xFF\"}", "invalid unicode code point at line 1 column 16"},
      // A skipped value is read for its syntax however deep it goes.
      {R"({"skipped": )" + std::string(200, '[') + "}", "expected value at line 1 column 213"},
      {R"({"skipped": )" + std::string(100000, '['), "EOF while parsing a list at line 1 column 100013"},
      {R"({"skipped": [{"a": [1, {"b": }]}]})", "expected value at line 1 column 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto settings = parse_settings(c.text);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error(), c.failure);
  }
}

TEST(Settings, LoadingNeverFailsAndKeepsARefusedFile) {
  TempFolder folder;
  std::vector<std::string> reports;
  const Report report = [&](const std::string& line) { reports.push_back(line); };

  EXPECT_EQ(load_settings(folder / "missing.json", report), Settings{});
  EXPECT_TRUE(reports.empty()) << "a missing file is quiet";

  const std::string refused = "{\"notebooks\": [\"/a\"], \"color_scheme\": \"Dark\"}";
  const fs::path bad = folder.file("settings.json", refused);
  folder.file("settings.json.bad", "an older refused file");
  EXPECT_EQ(load_settings(bad, report), Settings{});
  EXPECT_EQ(slurp(folder / "settings.json.bad"), refused) << "the newest refused file is kept";
  EXPECT_EQ(slurp(bad), refused) << "the file itself is left until the next save";
  // A save then overwrites the file, but not what was kept.
  ASSERT_TRUE(write_settings(bad, Settings{}));
  EXPECT_EQ(slurp(folder / "settings.json.bad"), refused);

  const fs::path dir = folder.folder("dir.json");
  EXPECT_EQ(load_settings(dir, report), Settings{});
  EXPECT_FALSE(fs::exists(folder / "dir.json.bad")) << "only a file refused for its content is kept";
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "Ignoring the settings in " + bad.string() +
                             ": unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 39"
                             "; the file is kept as " + bad.string() + ".bad",
                         "Ignoring the settings in " + dir.string() + ": Is a directory",
                     }));
}

TEST(Settings, WrittenFileReadsBackAndReplacesBadText) {
  TempFolder folder;
  const fs::path path = folder / "settings.json";
  Settings settings = *parse_settings(kEveryKeyText);
  ASSERT_TRUE(write_settings(path, settings));
  EXPECT_EQ(slurp(path), kEveryKeyText);
  EXPECT_FALSE(fs::exists(folder / "settings.partial"));
  EXPECT_EQ(load_settings(path, [](const std::string& line) { ADD_FAILURE() << line; }), settings);

  // A text that is not UTF-8 is written with its bad bytes replaced rather than losing the whole file.
  settings.notebooks = {"/a", "/b\xFF"};
  ASSERT_TRUE(write_settings(path, settings));
  EXPECT_EQ(load_settings(path).notebooks, (std::vector<std::string>{"/a", "/b\xEF\xBF\xBD"}));
}

TEST(Settings, WritingMakesPrivateFoldersAndNeverLeavesHalfAFile) {
  TempFolder folder;
  const fs::path path = folder / "config/quillmere/settings.json";
  Settings settings;
  settings.user_name = "Ann";
  ASSERT_TRUE(write_settings(path, settings));
  for (const fs::path& made : {folder / "config", folder / "config/quillmere"}) {
    struct stat status {};
    ASSERT_EQ(::stat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << made;
  }
  // A folder that exists keeps its mode.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  ASSERT_TRUE(write_settings(folder / "settings.json", settings));
  struct stat status {};
  ASSERT_EQ(::stat(folder.path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);

  // A partial name that cannot be cleared: the old file stays whole.
  const std::string before = slurp(path);
  const fs::path blocked = folder / "config/quillmere/settings.partial";
  fs::create_directory(blocked);
  fs::create_directory(blocked / "inside");
  auto failed = write_settings(path, settings);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Cannot save the settings in " + path.string() + ": ")) << failed.error();
  EXPECT_EQ(slurp(path), before);

  // The settings path names a folder: the rename fails and the folder is left as it was.
  const fs::path named = folder.folder("named/settings.json");
  folder.file("named/settings.json/inside", "kept");
  ASSERT_FALSE(write_settings(named, settings));
  EXPECT_EQ(slurp(named / "inside"), "kept");

  // A file where a folder should be.
  folder.file("plain", "");
  auto no_folder = write_settings(folder / "plain/settings.json", settings);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), "Cannot save the settings in " + (folder / "plain/settings.json").string() + ": " +
                                   (folder / "plain").string() + ": Not a directory");
}

// The step at which a saving child kills itself.
ReplaceStep g_kill_at = ReplaceStep::Written;
void kill_at_step(ReplaceStep step, const std::filesystem::path&) {
  if (step == g_kill_at) ::raise(SIGKILL);
}

TEST(Settings, AProcessKilledWhileSavingLeavesTheOldOrTheNewSettings) {
  TempFolder folder;
  const fs::path path = folder / "settings.json";
  Settings old_settings;
  old_settings.notebooks = {"/old"};
  const Settings new_settings = *parse_settings(kEveryKeyText);
  for (const ReplaceStep step :
       {ReplaceStep::Written, ReplaceStep::Synced, ReplaceStep::Renamed, ReplaceStep::FolderSynced}) {
    const int at = static_cast<int>(step);
    ASSERT_TRUE(write_settings(path, old_settings));
    g_kill_at = step;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      set_replace_hook(&kill_at_step);
      (void)write_settings(path, new_settings);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << at;
    const Settings read = load_settings(path, [&](const std::string& line) { ADD_FAILURE() << at << ": " << line; });
    EXPECT_EQ(read, step < ReplaceStep::Renamed ? old_settings : new_settings) << "step " << at;
  }
}

}  // namespace settings_test
}  // namespace
