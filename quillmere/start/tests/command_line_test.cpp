// The command line read into a start request: every option's missing-argument message, the checks after
// the options, the page read by --page and --reference (with bad section files refused by name), the
// text layout's width, the cache folder and the settings found, and the paths to open.
#include "quillmere/start/command_line.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quillmere/start/tests/start_fixture.hpp"

namespace {
namespace command_line_test {

using namespace quillmere;
using namespace quillmere::testing;

constexpr std::uint64_t kHugeLength = std::uint64_t{4} << 30;

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    section = folder.file("Notes.one", section_with_pages({"Alpha", "Beta", "Twin", "Twin"})).string();
    notes = folder.file("notes.txt", "first\nsecond\n").string();
    home = folder.folder("home").string();
  }

  std::expected<CommandLine, StartFailure> parse(std::vector<std::string> arguments) const {
    return parse_command_line(arguments, env_of({{"HOME", home}}),
                              [&](const std::string& line) { reports.push_back(line); });
  }

  TempFolder folder;
  std::string section;
  std::string notes;
  std::string home;
  mutable std::vector<std::string> reports;
};

StartFailure quoted(std::string text) { return {std::move(text), true}; }
StartFailure as_is(std::string text) { return {std::move(text), false}; }

struct FailureCase {
  const char* name;
  std::vector<std::string> arguments;
  StartFailure failure;
};

TEST_F(CommandLineTest, RefusesWhatItCannotStartWith) {
  const std::string missing = (folder / "missing.one").string();
  const std::string bad_utf8_text = folder.file("latin1.txt", "caf\xE9\n").string();
  const std::string nb = folder.folder("NB").string();
  const std::string fifo = (folder / "text-fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string use_one = "Use one of --notebook, --page or --section, without a text file or width.";
  const std::vector<FailureCase> cases = {
      {"--cache without a directory", {"--cache"}, quoted("Provide a directory after --cache.")},
      {"--settings without a file", {"--settings"}, quoted("Provide a settings file after --settings.")},
      {"--notebook without a folder", {"--notebook"}, quoted("Provide a notebook folder after --notebook.")},
      {"--screenshot without a prefix", {"--screenshot"}, quoted("Provide a PNG path prefix after --screenshot.")},
      {"--substitute-font without a file",
       {"--substitute-font"},
       quoted("Provide a font file after --substitute-font.")},
      {"--page without a section", {"--page"}, quoted("Provide a section file and page title after the page option.")},
      {"--reference without a section",
       {"--reference"},
       quoted("Provide a section file and page title after the page option.")},
      {"--page without a title", {"--page", section}, quoted("Provide a page title after the section file.")},
      {"--section without a section", {"--section"}, quoted("Provide a section file and page title after --section.")},
      {"--section without a title", {"--section", section}, quoted("Provide a page title after the section file.")},
      {"--section with a title that is not UTF-8",
       {"--section", section, "\xFF"},
       quoted("The page title must be valid Unicode.")},
      {"--page with a title that is not UTF-8",
       {"--page", section, "\xFF"},
       quoted("The page title must be valid Unicode.")},
      {"--page with a title no page has",
       {"--page", section, "Nobody"},
       quoted("No active page has the requested title")},
      {"--page with a title two pages have",
       {"--page", section, "Twin"},
       quoted("More than one active page has the requested title")},
      {"two pages", {"--page", section, "Alpha", "--page", section, "Beta"}, quoted("Only one page can be opened.")},
      // The first page is read before the second is refused, and the second is never read.
      {"the first of two pages unreadable",
       {"--page", missing, "Alpha", "--page", section, "Beta"},
       as_is("Couldn't read " + missing + ": No such file or directory")},
      {"the second of two pages unreadable",
       {"--page", section, "Alpha", "--page", missing, "Beta"},
       quoted("Only one page can be opened.")},
      {"a reference and a page",
       {"--reference", section, "Alpha", "--page", section, "Beta"},
       quoted("Only one page can be opened.")},
      {"a page and then a section",
       {"--page", section, "Alpha", "--section", section, "Beta"},
       quoted("Only one page can be opened.")},
      {"two sections",
       {"--section", section, "Alpha", "--section", section, "Beta"},
       quoted("Only one page can be opened.")},
      {"a notebook and a text file", {"--notebook", nb, notes}, quoted(use_one)},
      {"a notebook and a section", {"--notebook", nb, "--section", section, "Alpha"}, quoted(use_one)},
      {"a notebook and a reference page", {"--notebook", nb, "--reference", section, "Alpha"}, quoted(use_one)},
      {"a section and a text file", {"--section", section, "Alpha", notes}, quoted(use_one)},
      {"a single page and a width", {"--page", section, "Alpha", "300"}, quoted(use_one)},
      {"three plain arguments", {notes, "500", "extra"}, quoted(kUsage)},
      {"a missing text file",
       {(folder / "missing.txt").string()},
       as_is("Couldn't read " + (folder / "missing.txt").string() + ": No such file or directory")},
      {"a FIFO as the text file", {fifo}, as_is("Couldn't read " + fifo + ": Not a regular file")},
      {"a text file that is not UTF-8",
       {bad_utf8_text},
       as_is("Couldn't read " + bad_utf8_text + ": Not valid UTF-8 text")},
      {"a width that is not a number", {notes, "wide"}, as_is("The width \"wide\" is not a number")},
      {"a width with a unit", {notes, "300pt"}, as_is("The width \"300pt\" is not a number")},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(c.arguments);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.failure);
  }
}

TEST_F(CommandLineTest, TheDiagnosticQuotesOnlyTheProgramsOwnMessages) {
  EXPECT_EQ(diagnostic(quoted("Provide a directory after --cache.")), "\"Provide a directory after --cache.\"");
  EXPECT_EQ(diagnostic(as_is("Couldn't read x.one: Is a directory")), "Couldn't read x.one: Is a directory");
}

TEST_F(CommandLineTest, AStartWithoutAHomeNeedsACacheFolder) {
  const std::vector<std::string> none;
  auto parsed = parse_command_line(none, env_of({}), [](const std::string&) {});
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), quoted("HOME is not set."));
  auto empty_home = parse_command_line(none, env_of({{"HOME", ""}}), [](const std::string&) {});
  ASSERT_FALSE(empty_home);
  EXPECT_EQ(empty_home.error(), quoted("HOME is not set."));

  const std::vector<std::string> with_cache{"--cache", "/somewhere"};
  auto cached = parse_command_line(with_cache, env_of({}), [](const std::string&) {});
  ASSERT_TRUE(cached) << cached.error().text;
  EXPECT_EQ(cached->cache_dir, "/somewhere");
  // Without a home there is no settings file to read or to write back.
  EXPECT_FALSE(cached->settings_path);
  EXPECT_EQ(cached->settings, Settings{});
}

// A bad section file given to --page is refused before anything else, naming the file; nothing blocks
// on a FIFO and nothing endless or huge is read whole.
TEST_F(CommandLineTest, RefusesSectionFilesThatAreNotReadableStores) {
  const std::string store = slurp(section);
  ASSERT_GT(store.size(), 2048u);
  const auto couldnt_read = [](const std::string& path, const std::string& reason) {
    return as_is("Couldn't read " + path + ": " + reason);
  };
  const std::string dir = folder.folder("a-directory.one").string();
  const std::string fifo = (folder / "a-fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket = (folder / "a-socket").string();
  leave_stale_socket(socket);
  const std::string empty = folder.file("empty.one", "").string();
  const std::string one_byte = folder.file("one-byte.one", "\xE4").string();
  const std::string short_text = folder.file("short.one", "not a store\n").string();
  const std::string long_text = folder.file("long.one", std::string(2000, 'x')).string();
  const std::string sparse_zeros = folder.file("zeros.one", "").string();
  ASSERT_EQ(::truncate(sparse_zeros.c_str(), static_cast<off_t>(kHugeLength)), 0) << std::strerror(errno);
  const std::string truncated = folder.file("truncated.one", store.substr(0, 2048)).string();
  std::string agreeing = store.substr(0, 2048);
  onestore::put_le(reinterpret_cast<std::uint8_t*>(agreeing.data()) + onestore::header_offset::cbExpectedFileLength,
                   2048, 8);
  const std::string cut_short = folder.file("cut-short.one", agreeing).string();
  const std::string missing = (folder / "missing.one").string();

  struct Case {
    std::string name;
    std::string path;
    StartFailure failure;
    bool prefix = false;  // only the failure's start is known
  };
  std::vector<Case> cases = {
      {"directory", dir, couldnt_read(dir, "Is a directory")},
      {"FIFO without a writer", fifo, couldnt_read(fifo, "Not a regular file")},
      {"socket", socket, couldnt_read(socket, "Not a regular file")},
      {"endless device", "/dev/zero", couldnt_read("/dev/zero", "Not a regular file")},
      {"missing path", missing, couldnt_read(missing, "No such file or directory")},
      {"empty file", empty, as_is(empty + ": Truncated structure at byte 0")},
      {"one byte", one_byte, as_is(one_byte + ": Truncated structure at byte 0")},
      {"short text", short_text, as_is(short_text + ": Truncated structure at byte 0")},
      {"text longer than a header", long_text, as_is(long_text + ": Unrecognized revision-store file type at byte 0")},
      {"4 GiB sparse file of zeros", sparse_zeros,
       as_is(sparse_zeros + ": Unrecognized revision-store file type at byte 0")},
      {"store cut short", truncated, as_is(truncated + ": "), true},
      {"store cut short with a header that agrees", cut_short, as_is(cut_short + ": "), true},
  };
  // Root reads a file whatever its permissions.
  if (::geteuid() != 0) {
    const std::string unreadable = folder.file("unreadable.one", store).string();
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    cases.push_back({"no read permission", unreadable, couldnt_read(unreadable, "Permission denied")});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse({"--page", c.path, "Alpha"});
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().quoted, c.failure.quoted);
    if (c.prefix) {
      EXPECT_TRUE(parsed.error().text.starts_with(c.failure.text)) << parsed.error().text;
      EXPECT_GT(parsed.error().text.size(), c.failure.text.size());
    } else {
      EXPECT_EQ(parsed.error().text, c.failure.text);
    }
  }

  // The header's expected length is not checked against the file's, as in the store itself.
  const std::string extended = folder.file("extended.one", store + '\0').string();
  auto read = parse({"--page", extended, "Alpha"});
  ASSERT_TRUE(read) << read.error().text;
  ASSERT_TRUE(std::holds_alternative<SinglePageStart>(read->start));
  EXPECT_EQ(std::get<SinglePageStart>(read->start).page.title, "Alpha");
}

std::size_t paragraph_count(const StartState& start) {
  return std::get<TextLayoutStart>(start).document.paragraphs.size();
}

TEST_F(CommandLineTest, DecidesWhatToShow) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(const StartState&)> check;
  };
  const auto text_layout = [](float width, std::optional<std::string> reference, std::size_t paragraphs) {
    return [=](const StartState& start) {
      ASSERT_TRUE(std::holds_alternative<TextLayoutStart>(start));
      const auto& layout = std::get<TextLayoutStart>(start);
      EXPECT_EQ(layout.width, width);
      EXPECT_EQ(layout.reference.has_value(), reference.has_value());
      if (layout.reference && reference) {
        EXPECT_EQ(layout.reference->title, *reference);
      }
      EXPECT_EQ(paragraph_count(start), paragraphs);
    };
  };
  const std::vector<Case> cases = {
      // "first", "second" and the empty line after the final line feed.
      {"a text file alone", {notes}, text_layout(480, std::nullopt, 3)},
      {"a text file beside a reference page", {"--reference", section, "Alpha", notes}, text_layout(468, "Alpha", 3)},
      {"a text file and a width", {notes, "300"}, text_layout(300, std::nullopt, 3)},
      {"a width with a sign and a fraction", {notes, "+250.5"}, text_layout(250.5, std::nullopt, 3)},
      {"a reference page alone", {"--reference", section, "Beta"}, text_layout(468, "Beta", 1)},
      {"a page alone",
       {"--page", section, "Beta"},
       [](const StartState& start) {
         ASSERT_TRUE(std::holds_alternative<SinglePageStart>(start));
         EXPECT_EQ(std::get<SinglePageStart>(start).page.title, "Beta");
       }},
      // The page is read, and the section page still wins.
      {"a section page before a page",
       {"--section", section, "Alpha", "--page", section, "Beta"},
       [&](const StartState& start) {
         ASSERT_TRUE(std::holds_alternative<SectionPageStart>(start));
         EXPECT_EQ(std::get<SectionPageStart>(start).section, section);
         EXPECT_EQ(std::get<SectionPageStart>(start).title, "Alpha");
       }},
      // --section reads nothing yet: a title no page has is the window's to report.
      {"a section page not yet read",
       {"--section", section, "Nobody"},
       [](const StartState& start) { EXPECT_TRUE(std::holds_alternative<SectionPageStart>(start)); }},
      {"nothing",
       {},
       [](const StartState& start) {
         ASSERT_TRUE(std::holds_alternative<NotebookListStart>(start));
         EXPECT_TRUE(std::get<NotebookListStart>(start).notebooks.empty());
         EXPECT_FALSE(std::get<NotebookListStart>(start).current);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(c.arguments);
    ASSERT_TRUE(parsed) << parsed.error().text;
    c.check(parsed->start);
  }
}

TEST_F(CommandLineTest, AnEmptyTextFileIsOneEmptyParagraph) {
  const std::string empty = folder.file("empty.txt", "").string();
  auto parsed = parse({empty});
  ASSERT_TRUE(parsed) << parsed.error().text;
  const auto& document = std::get<TextLayoutStart>(parsed->start).document;
  ASSERT_EQ(document.paragraphs.size(), 1u);
}

TEST_F(CommandLineTest, ANotebookFolderIsRememberedInTheSettingsList) {
  const std::string settings_file =
      folder.file("settings.json", R"({"notebooks": ["/books/One", "/books/Two"], "current": "/books/One"})").string();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> notebooks;
    std::optional<std::string> current;
  };
  const std::string added = folder.folder("Three").string();
  const std::vector<Case> cases = {
      {"the list as it is", {"--settings", settings_file}, {"/books/One", "/books/Two"}, "/books/One"},
      {"a new folder appended and made current",
       {"--settings", settings_file, "--notebook", added},
       {"/books/One", "/books/Two", added},
       added},
      {"a folder in the list made current, not added twice",
       {"--settings", settings_file, "--notebook", "/books/./Two"},
       {"/books/One", "/books/Two"},
       "/books/Two"},
      {"the later --notebook counts",
       {"--settings", settings_file, "--notebook", "/books/One", "--notebook", "/books/Two"},
       {"/books/One", "/books/Two"},
       "/books/Two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(c.arguments);
    ASSERT_TRUE(parsed) << parsed.error().text;
    ASSERT_TRUE(std::holds_alternative<NotebookListStart>(parsed->start));
    const auto& list = std::get<NotebookListStart>(parsed->start);
    EXPECT_EQ(list.notebooks, c.notebooks);
    EXPECT_EQ(list.current, c.current);
    // The settings themselves are not changed by the start request.
    EXPECT_EQ(parsed->settings.notebooks, (std::vector<std::string>{"/books/One", "/books/Two"}));
  }
  // An empty path is refused and the list left as it was.
  StartState start = NotebookListStart{{"/books/One"}, "/books/One"};
  auto empty = remember_path(start, "");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().text, "cannot make an empty path absolute");
  EXPECT_EQ(std::get<NotebookListStart>(start).notebooks, (std::vector<std::string>{"/books/One"}));
  EXPECT_EQ(std::get<NotebookListStart>(start).current, "/books/One");
}

TEST_F(CommandLineTest, FindsTheCacheFolderAndTheSettings) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> env;
    std::string cache;
    std::optional<std::string> settings;
  };
  const std::string cache_home = folder.folder("cache-home").string();
  const std::string config_home = folder.folder("config-home").string();
  const std::vector<Case> cases = {
      {"the home's folders",
       {},
       {{"HOME", home}},
       home + "/.cache/quillmere",
       home + "/.config/quillmere/settings.json"},
      {"the XDG folders",
       {},
       {{"HOME", home}, {"XDG_CACHE_HOME", cache_home}, {"XDG_CONFIG_HOME", config_home}},
       cache_home + "/quillmere",
       config_home + "/quillmere/settings.json"},
      {"relative XDG folders are passed over",
       {},
       {{"HOME", home}, {"XDG_CACHE_HOME", "cache"}, {"XDG_CONFIG_HOME", "config"}},
       home + "/.cache/quillmere",
       home + "/.config/quillmere/settings.json"},
      {"empty XDG folders are passed over",
       {},
       {{"HOME", home}, {"XDG_CACHE_HOME", ""}, {"XDG_CONFIG_HOME", ""}},
       home + "/.cache/quillmere",
       home + "/.config/quillmere/settings.json"},
      {"the later of two --cache and --settings",
       {"--cache", "/c1", "--settings", "/s1", "--cache", "/c2", "--settings", "/s2"},
       {{"HOME", home}},
       "/c2",
       "/s2"},
      {"a cache folder is taken as given",
       {"--cache", "relative/cache"},
       {{"HOME", home}},
       "relative/cache",
       home + "/.config/quillmere/settings.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_command_line(c.arguments, env_of(c.env), [](const std::string&) {});
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(parsed->cache_dir, c.cache);
    ASSERT_TRUE(parsed->settings_path);
    EXPECT_EQ(*parsed->settings_path, *c.settings);
  }
}

TEST_F(CommandLineTest, LoadsTheSettingsAndReportsABadFile) {
  const std::string good = folder.file("good.json", R"({"user_name": "Ann", "color_scheme": "dark"})").string();
  auto parsed = parse({"--settings", good});
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->settings.user_name, "Ann");
  EXPECT_EQ(parsed->settings.color_scheme, ColorScheme::Dark);
  EXPECT_TRUE(reports.empty());

  const std::string bad = folder.file("bad.json", "{").string();
  auto ignored = parse({"--settings", bad});
  ASSERT_TRUE(ignored) << ignored.error().text;
  EXPECT_EQ(ignored->settings, Settings{});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Ignoring the settings in " + bad + ": EOF while parsing an object at line 1 column 2"
                        "; the file is kept as " + bad + ".bad");
}

TEST_F(CommandLineTest, CollectsPathsFontsAndTheSnapshotPrefix) {
  folder.file("NB/Book.onetoc2", "");
  folder.file("NB/Group/Book.onetoc2", "");
  const std::string in_notebook = folder.file("NB/Group/sect.one", "").string();
  const std::string loose = folder.file("Loose.one", "").string();
  const std::string package = (folder / "Pack.onepkg").string();
  const std::string notebook = folder.folder("Books").string();
  auto parsed = parse({notebook, "--substitute-font", "/f/b.ttf", in_notebook, "--screenshot", "/tmp/a", loose,
                       "--substitute-font", "/f/a.ttf", package, "--screenshot", "/tmp/shot"});
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->open_paths, (std::vector<fs::path>{notebook, in_notebook, loose, package}));
  EXPECT_EQ(parsed->substitute_fonts, (std::vector<fs::path>{"/f/b.ttf", "/f/a.ttf"}));
  EXPECT_EQ(parsed->screenshot_prefix, "/tmp/shot");
  // Paths to open are no text file: the start is still the notebook list.
  EXPECT_TRUE(std::holds_alternative<NotebookListStart>(parsed->start));
}

// A place on a server is kept as given, for the window's sign-in; one it cannot read too, so that the
// window says what an address looks like rather than the start reading it as a text file.
TEST_F(CommandLineTest, KeepsServerPlacesAsGiven) {
  const std::string notebook = "smb://ann@files.example:4455/notes/Team%20Notebook";
  const std::string in_notebook = "smb://files.example/notes/Team%20Notebook/Plans.one";
  const std::string unreadable = "smb://";
  auto parsed = parse({notebook, in_notebook, unreadable});
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->open_paths, (std::vector<fs::path>{notebook, in_notebook, unreadable}));
  EXPECT_TRUE(std::holds_alternative<NotebookListStart>(parsed->start));
}

// Relative paths to open are made absolute against the current folder, "." components dropped.
TEST_F(CommandLineTest, MakesPathsToOpenAbsolute) {
  folder.file("NB/Book.onetoc2", "");
  folder.file("NB/sect.one", "");
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  auto parsed = parse({"./NB/./sect.one", "NB/Book.ONETOC2", "NB/", notes});
  fs::current_path(before);
  ASSERT_TRUE(parsed) << parsed.error().text;
  // The file need not exist: its extension names it.
  EXPECT_EQ(parsed->open_paths,
            (std::vector<fs::path>{folder / "NB/sect.one", folder / "NB/Book.ONETOC2", folder / "NB"}));
  EXPECT_TRUE(std::holds_alternative<TextLayoutStart>(parsed->start));
}

TEST_F(CommandLineTest, HandsAnUpdateOverUnread) {
  auto parsed = parse({"--finish-update", "123", "/staged", "/installed", "--page"});
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_TRUE(parsed->finish_update);
  EXPECT_EQ(parsed->finish_arguments, (std::vector<std::string>{"123", "/staged", "/installed", "--page"}));

  // Only as the first argument.
  auto later = parse({notes, "--finish-update"});
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), as_is("The width \"--finish-update\" is not a number"));
}

}  // namespace command_line_test
}  // namespace
