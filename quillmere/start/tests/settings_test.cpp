// The settings file: where it is, what its keys read as, that a bad file is ignored with a line naming
// it, and that writing it back keeps what this program does not know and never leaves half a file.
#include "quillmere/start/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "quillmere/start/tests/start_fixture.hpp"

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
  }
}

TEST(Settings, ReadsItsKeys) {
  auto settings = parse_settings(R"({
    "notebooks": ["/a", "/b"], "current": "/b", "user_name": "Ann", "color_scheme": "light",
    "light_pages": true, "hide_spelling": true, "default_font": {"family": "Carlito", "size": 12.5},
    "keys": {"Ctrl+B": "bold"}, "sidebar": true, "servers": ["smb://nas", "smb://work;ann@files:445"]
  })");
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->notebooks, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(settings->current, "/b");
  EXPECT_EQ(settings->user_name, "Ann");
  EXPECT_EQ(settings->color_scheme, ColorScheme::Light);
  EXPECT_TRUE(settings->light_pages);
  EXPECT_TRUE(settings->hide_spelling);
  EXPECT_EQ(settings->default_font, (DefaultFont{"Carlito", 12.5f}));
  EXPECT_EQ(settings->raw["keys"]["Ctrl+B"], "bold");
  EXPECT_TRUE(settings->sidebar);
  EXPECT_EQ(settings->servers, (std::vector<std::string>{"smb://nas", "smb://work;ann@files:445"}));

  auto empty = parse_settings("{}");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->color_scheme, ColorScheme::System);
  EXPECT_FALSE(empty->sidebar);
  EXPECT_TRUE(empty->servers.empty());
  EXPECT_FALSE(empty->default_font);
}

TEST(Settings, ReadsTheRibbonsChoices) {
  auto settings = parse_settings(R"({
    "recent_fonts": ["Carlito", "Arial"],
    "tags": [{"label": "To Do", "shape": 3}, {"label": "Key", "shape": 0, "color": 0, "highlight": 65535,
              "art": "star"}],
    "toolbar": {"pen": 4, "font_color": null, "numbering": [2, 0]}
  })");
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->recent_fonts, (std::vector<std::string>{"Carlito", "Arial"}));
  const std::vector<canvas::NoteTag> tags = {{"To Do", 3, {}, {}, {}}, {"Key", 0, 0u, 0xFFFFu, "star"}};
  EXPECT_EQ(settings->tags, tags);
  EXPECT_EQ(user_tags(*settings), tags);
  // A toolbar without a highlight keeps yellow; a null font colour is automatic.
  EXPECT_EQ(settings->toolbar, (ToolbarChoices{0x00FFFF, std::nullopt, {}, {2, 0}, 4}));

  // Null or no list stands for the built-in tags.
  for (const char* text : {"{}", "{\"tags\": null}"}) {
    auto none = parse_settings(text);
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none->tags) << text;
    EXPECT_EQ(user_tags(*none), canvas::default_note_tags()) << text;
    EXPECT_EQ(none->toolbar, ToolbarChoices{}) << text;
  }
}

constexpr const char* kPasswordsShape =
    "\"passwords\" must be an object with an optional \"lock_after\" whole number of minutes and a "
    "\"lock_on_leave\" flag";

constexpr const char* kRecentShape =
    "\"recent\" must be an array of objects with \"notebook\", \"section\" and \"page\" strings, the page an identity";

TEST(Settings, RefusesKeysOfTheWrongShape) {
  struct Case {
    const char* text;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"", "not valid JSON"},
      {"{\"notebooks\": [\"/a\"]", "not valid JSON"},
      {"[]", "not a JSON object"},
      {"{\"notebooks\": \"/a\"}", "\"notebooks\" must be an array of strings"},
      {"{\"notebooks\": [\"/a\", 2]}", "\"notebooks\" must be an array of strings"},
      {"{\"current\": 1}", "\"current\" must be a string"},
      {"{\"user_name\": null}", "\"user_name\" must be a string"},
      {"{\"color_scheme\": \"blue\"}", "\"color_scheme\" must be \"system\", \"light\" or \"dark\""},
      {"{\"light_pages\": 1}", "\"light_pages\" must be true or false"},
      {"{\"hide_spelling\": \"yes\"}", "\"hide_spelling\" must be true or false"},
      {"{\"sidebar\": 1}", "\"sidebar\" must be true or false"},
      {"{\"servers\": \"smb://nas\"}", "\"servers\" must be an array of strings"},
      {"{\"servers\": [\"smb://nas\", null]}", "\"servers\" must be an array of strings"},
      {"{\"default_font\": {\"family\": \"Carlito\"}}",
       "\"default_font\" must be an object with a \"family\" string and a \"size\" number"},
      {"{\"recent_fonts\": [\"Arial\", 1]}", "\"recent_fonts\" must be an array of strings"},
      {"{\"tags\": {}}", "\"tags\" must be an array of tag objects or null"},
      {"{\"tags\": [{\"label\": \"To Do\"}]}",
       "\"tags\" must be an array of objects with a \"label\" string and a \"shape\" number"},
      {"{\"tags\": [{\"label\": \"To Do\", \"shape\": 70000}]}",
       "\"tags\" must be an array of objects with a \"label\" string and a \"shape\" number"},
      {"{\"tags\": [{\"label\": \"X\", \"shape\": 1, \"color\": \"red\"}]}", "\"tags\" must be a colour number or null"},
      {"{\"toolbar\": []}", "\"toolbar\" must be an object"},
      {"{\"toolbar\": {\"highlight\": -1}}", "\"toolbar\" must be a colour number or null"},
      {"{\"toolbar\": {\"bullets\": [1, \"2\"]}}", "\"toolbar\" must be an array of whole numbers"},
      {"{\"toolbar\": {\"pen\": 1.5}}", "\"toolbar\" must be an object whose \"pen\" is a whole number"},
      {"{\"passwords\": true}", kPasswordsShape},
      {"{\"passwords\": {\"lock_after\": -5}}", kPasswordsShape},
      {"{\"passwords\": {\"lock_after\": 4294967296}}", kPasswordsShape},
      {"{\"passwords\": {\"lock_on_leave\": 1}}", kPasswordsShape},
      {"{\"recent\": {}}", kRecentShape},
      {"{\"recent\": [{\"notebook\": \"/a\", \"section\": \"S.one\"}]}", kRecentShape},
      {"{\"recent\": [{\"notebook\": \"/a\", \"section\": \"S.one\", \"page\": \"page 1\"}]}", kRecentShape},
      {"{\"recent\": [{\"notebook\": 1, \"section\": \"S.one\", \"page\": \"{00000000-0000-0000-0000-000000000000},0\"}]}",
       kRecentShape},
      {"{\"manual_updates\": \"yes\"}", "\"manual_updates\" must be true or false"},
      {"{\"ignore_grid\": 0}", "\"ignore_grid\" must be true or false"},
      {"{\"search_scope\": \"everywhere\"}", "\"search_scope\" must be \"section\", \"group\", \"notebook\" or \"all\""},
      {"{\"search_scope\": 2}", "\"search_scope\" must be a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto settings = parse_settings(c.text);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error(), c.failure);
  }
}

TEST(Settings, LoadingNeverFails) {
  TempFolder folder;
  std::vector<std::string> reports;
  const Report report = [&](const std::string& line) { reports.push_back(line); };

  EXPECT_EQ(load_settings(folder / "missing.json", report), Settings{});
  EXPECT_TRUE(reports.empty()) << "a missing file is quiet";

  const fs::path bad = folder.file("bad.json", "{\"current\": 1}");
  Settings from_bad = load_settings(bad, report);
  EXPECT_EQ(from_bad.current, std::nullopt);
  EXPECT_EQ(from_bad.raw, nlohmann::json::parse("{\"current\": 1}")) << "its keys are kept for writing back";
  const fs::path dir = folder.folder("dir.json");
  EXPECT_EQ(load_settings(dir, report), Settings{});
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "Ignoring the settings in " + bad.string() + ": \"current\" must be a string",
                         "Ignoring the settings in " + dir.string() + ": Is a directory",
                     }));
}

TEST(Settings, WritingBackKeepsUnknownKeys) {
  TempFolder folder;
  const fs::path path =
      folder.file("settings.json", R"({"keys": {"Ctrl+B": "bold"}, "user_name": "Ann", "current": "/a"})");
  Settings settings = load_settings(path, [](const std::string& line) { ADD_FAILURE() << line; });
  settings.notebooks = {"/a", "/b\xFF"};
  settings.current.reset();
  settings.color_scheme = ColorScheme::Dark;
  settings.default_font = DefaultFont{"Tinos", 14};
  settings.sidebar = true;
  settings.servers = {"smb://nas"};
  settings.passwords = {15, true};
  ASSERT_TRUE(write_settings(path, settings));

  const nlohmann::json written = nlohmann::json::parse(slurp(path));
  EXPECT_EQ(written["keys"]["Ctrl+B"], "bold");
  EXPECT_FALSE(written.contains("current"));
  EXPECT_EQ(written["color_scheme"], "dark");
  Settings again = load_settings(path, [](const std::string& line) { ADD_FAILURE() << line; });
  EXPECT_EQ(again.user_name, "Ann");
  EXPECT_EQ(again.default_font, (DefaultFont{"Tinos", 14}));
  EXPECT_TRUE(again.sidebar);
  EXPECT_EQ(again.servers, (std::vector<std::string>{"smb://nas"}));
  EXPECT_EQ(again.passwords, (PasswordSettings{15, true}));
  // A text that is not UTF-8 is written with its bad bytes replaced rather than lost whole.
  EXPECT_EQ(again.notebooks, (std::vector<std::string>{"/a", "/b\xEF\xBF\xBD"}));
  EXPECT_FALSE(fs::exists(folder / "settings.partial"));

  // A file ignored for one bad value keeps its other keys when the defaults are written over it.
  const fs::path bad = folder.file("bad.json", R"({"keys": {"Ctrl+B": "bold"}, "light_pages": "yes"})");
  ASSERT_TRUE(write_settings(bad, load_settings(bad, [](const std::string&) {})));
  const nlohmann::json rewritten = nlohmann::json::parse(slurp(bad));
  EXPECT_EQ(rewritten["keys"]["Ctrl+B"], "bold");
  EXPECT_EQ(rewritten["light_pages"], false);
}

TEST(Settings, RecentPlacesAndWindowFlagsComeBackAsWritten) {
  TempFolder folder;
  const fs::path path = folder / "settings.json";
  Settings settings;
  const onestore::ExGuid first{onestore::guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}"), 3};
  const onestore::ExGuid second{onestore::guid_constant("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"), 0xFFFFFFFFu};
  settings.recent = {{"/home/ann/Notes", "Work/Plans.one", first}, {"/home/ann/Loose.one", "", second}};
  settings.page_tabs_left = true;
  settings.manual_updates = true;
  settings.ignore_grid = true;
  settings.search_scope = 1;
  ASSERT_TRUE(write_settings(path, settings));
  const nlohmann::json written = nlohmann::json::parse(slurp(path));
  EXPECT_EQ(written["recent"][0]["page"], "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},3");
  Settings again = load_settings(path, [](const std::string& line) { ADD_FAILURE() << line; });
  EXPECT_EQ(again.recent, settings.recent);
  EXPECT_TRUE(again.page_tabs_left);
  EXPECT_FALSE(again.navigation_bar_right);
  EXPECT_TRUE(again.manual_updates);
  EXPECT_FALSE(again.ignore_pen_pressure);
  EXPECT_TRUE(again.ignore_grid);
  EXPECT_EQ(written["search_scope"], "group");
  EXPECT_EQ(again.search_scope, 1u);
  EXPECT_EQ(Settings{}.search_scope, 3u) << "every notebook unless the file says otherwise";
  // An emptied list is written as one, not left as it was.
  again.recent.clear();
  ASSERT_TRUE(write_settings(path, again));
  EXPECT_TRUE(load_settings(path, [](const std::string& line) { ADD_FAILURE() << line; }).recent.empty());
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

  // A failed write leaves the old file whole.
  const std::string before = slurp(path);
  const fs::path blocked = folder / "config/quillmere/settings.partial";
  fs::create_directory(blocked);  // the partial file cannot be made
  fs::create_directory(blocked / "inside");
  auto failed = write_settings(path, settings);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Couldn't write the settings to " + path.string() + ": ")) << failed.error();
  EXPECT_EQ(slurp(path), before);

  // A file where a folder should be.
  folder.file("plain", "");
  auto no_folder = write_settings(folder / "plain/settings.json", settings);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), "Couldn't write the settings to " + (folder / "plain/settings.json").string() + ": " +
                                   (folder / "plain").string() + ": Not a directory");
}

}  // namespace settings_test
}  // namespace
