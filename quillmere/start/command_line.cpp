#include "quillmere/start/command_line.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "quillmere/start/open_target.hpp"
#include "quillmere/start/store_file.hpp"

namespace quillmere {

namespace command_line_detail {

namespace fs = std::filesystem;

std::unexpected<StartFailure> message(std::string text) { return std::unexpected(StartFailure{std::move(text), true}); }
std::unexpected<StartFailure> plain(std::string text) { return std::unexpected(StartFailure{std::move(text), false}); }

constexpr const char* kOnlyOnePage = "Only one page can be opened.";
constexpr const char* kTitleNotUnicode = "The page title must be valid Unicode.";
constexpr const char* kTitleMissing = "Provide a page title after the section file.";
constexpr const char* kOneStartKind = "Use one of --notebook, --page or --section, without a text file or width.";

std::unexpected<StartFailure> store_failure(const std::string& path, const onestore::Error& error) {
  return plain(describe_failure(path, StoreFileError{error}));
}

// The page of that title in the section file, read through the store's whole reading path.
std::expected<onestore::Page, StartFailure> read_page(const std::string& section, const std::string& title) {
  auto image = read_store_file(section.c_str());
  if (!image) return plain(describe_failure(section, image.error()));
  auto store = onestore::parse_store(image->bytes());
  if (!store) return store_failure(section, store.error());
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return store_failure(section, revisions.error());
  auto document = onestore::decode_document(*revisions);
  if (!document) return store_failure(section, document.error());
  if (!onestore::is_valid_utf8(title)) return message(kTitleNotUnicode);
  auto page = onestore::page_model_by_title(*document, title, &*revisions);
  if (!page) {
    // The two failures of the title itself are messages of their own; any other is the store's.
    const std::string_view what = page.error().message;
    if (what == "No active page has the requested title" ||
        what == "More than one active page has the requested title") {
      return message(std::string(what));
    }
    return store_failure(section, page.error());
  }
  return std::move(*page);
}

// What the option loop gathers before the checks.
struct Options {
  std::optional<fs::path> cache;
  std::optional<fs::path> settings;
  std::optional<fs::path> notebook;
  std::optional<std::pair<fs::path, std::string>> section;
  std::optional<onestore::Page> page;  // read by --page or --reference
  bool single_page = false;
  std::optional<std::string> screenshot;
  std::vector<fs::path> substitute_fonts;
  std::vector<fs::path> open_paths;
  std::vector<std::string> plain;
};

class ArgumentReader {
 public:
  explicit ArgumentReader(std::span<const std::string> arguments) : arguments_(arguments) {}
  bool done() const { return at_ == arguments_.size(); }
  const std::string* next() { return done() ? nullptr : &arguments_[at_++]; }
  std::expected<std::string, StartFailure> value(const char* missing) {
    if (const std::string* argument = next()) return *argument;
    return message(missing);
  }

 private:
  std::span<const std::string> arguments_;
  std::size_t at_ = 0;
};

// The options that take one value: a later one replaces an earlier one, except the fonts, which add up.
struct ValueOption {
  std::string_view name;
  const char* missing;
  void (*store)(Options&, std::string value);
};

const ValueOption* value_option(std::string_view argument) {
  static constexpr ValueOption kOptions[] = {
      {"--cache", "Provide a directory after --cache.",
       [](Options& o, std::string v) { o.cache = fs::path(std::move(v)); }},
      {"--settings", "Provide a settings file after --settings.",
       [](Options& o, std::string v) { o.settings = fs::path(std::move(v)); }},
      {"--notebook", "Provide a notebook folder after --notebook.",
       [](Options& o, std::string v) { o.notebook = fs::path(std::move(v)); }},
      {"--screenshot", "Provide a PNG path prefix after --screenshot.",
       [](Options& o, std::string v) { o.screenshot = std::move(v); }},
      {"--substitute-font", "Provide a font file after --substitute-font.",
       [](Options& o, std::string v) { o.substitute_fonts.emplace_back(std::move(v)); }},
  };
  for (const ValueOption& option : kOptions) {
    if (option.name == argument) return &option;
  }
  return nullptr;
}

std::expected<void, StartFailure> read_options(std::span<const std::string> arguments, Options& options) {
  ArgumentReader reader(arguments);
  while (const std::string* argument = reader.next()) {
    if (*argument == "--page" || *argument == "--reference") {
      auto section = reader.value("Provide a section file and page title after the page option.");
      if (!section) return std::unexpected(section.error());
      auto title = reader.value(kTitleMissing);
      if (!title) return std::unexpected(title.error());
      if (options.page) return message(kOnlyOnePage);
      auto page = read_page(*section, *title);
      if (!page) return std::unexpected(page.error());
      options.page = std::move(*page);
      options.single_page = *argument == "--page";
    } else if (*argument == "--section") {
      auto section = reader.value("Provide a section file and page title after --section.");
      if (!section) return std::unexpected(section.error());
      auto title = reader.value(kTitleMissing);
      if (!title) return std::unexpected(title.error());
      if (options.page || options.section) return message(kOnlyOnePage);
      if (!onestore::is_valid_utf8(*title)) return message(kTitleNotUnicode);
      options.section.emplace(fs::path(*section), std::move(*title));
    } else if (const ValueOption* option = value_option(*argument)) {
      auto value = reader.value(option->missing);
      if (!value) return std::unexpected(value.error());
      option->store(options, std::move(*value));
    } else if (argument->starts_with("smb://")) {
      // A place on a server, kept as typed: the window reaches it through its sign-in, or says why not.
      options.open_paths.emplace_back(*argument);
    } else if (classify_open_path(*argument)) {
      auto absolute = absolute_path(*argument);
      if (!absolute) return std::unexpected(absolute.error());
      options.open_paths.push_back(std::move(*absolute));
    } else {
      options.plain.push_back(*argument);
    }
  }
  return {};
}

// The text file and the width, after the checks that they may be given at all.
struct TextArguments {
  std::string text;
  std::optional<float> width;
};

std::expected<TextArguments, StartFailure> read_text_arguments(const Options& options) {
  const bool text_given = !options.plain.empty();
  if (options.notebook && (text_given || options.section || options.page)) return message(kOneStartKind);
  if ((options.section || options.single_page) && text_given) return message(kOneStartKind);
  if (options.plain.size() > 2) return message(kUsage);
  TextArguments read;
  if (text_given) {
    auto text = read_text_file(options.plain[0]);
    if (!text) return std::unexpected(text.error());
    read.text = std::move(*text);
  }
  if (options.plain.size() == 2) {
    const std::string width = lossy_utf8(options.plain[1]);
    read.width = parse_float(width);
    if (!read.width) return plain("The width \"" + width + "\" is not a number");
  }
  return read;
}

std::expected<StartState, StartFailure> start_request(Options& options, TextArguments text, const Settings& settings) {
  if (options.section) return SectionPageStart{std::move(options.section->first), std::move(options.section->second)};
  if (options.single_page) return SinglePageStart{std::move(*options.page)};
  if (options.plain.empty() && !options.page) {
    StartState start = NotebookListStart{settings.notebooks, settings.current};
    if (options.notebook) {
      if (auto remembered = remember_path(start, *options.notebook); !remembered) {
        return std::unexpected(remembered.error());
      }
    }
    return start;
  }
  auto document = canvas::document_from_texts(paragraphs_from_lines(text.text));
  if (!document) return plain(std::string("The text cannot be laid out: ") + onestore::message(document.error()));
  const float width = text.width.value_or(options.page ? 468.0f : 480.0f);
  return TextLayoutStart{std::move(options.page), std::move(*document), width};
}

}  // namespace command_line_detail

using namespace command_line_detail;

std::expected<std::string, StartFailure> read_text_file(const std::string& path) {
  auto text = read_regular_file(path.c_str());
  if (!text) return plain(describe_failure(path, StoreFileError{text.error()}));
  if (!onestore::is_valid_utf8(*text)) return plain("Couldn't read " + path + ": Not valid UTF-8 text");
  return std::move(*text);
}

std::expected<fs::path, StartFailure> absolute_path(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return plain("Couldn't make " + path.string() + " absolute: " + error.message());
  fs::path cleaned;
  for (const fs::path& component : absolute) {
    if (component.empty() || component == ".") continue;
    cleaned /= component;
  }
  return cleaned;
}

std::expected<void, StartFailure> remember_path(StartState& start, const fs::path& folder) {
  auto* list = std::get_if<NotebookListStart>(&start);
  if (!list) return {};
  if (folder.empty()) return plain(kEmptyPathNotAbsolute);
  auto absolute = absolute_path(folder);
  if (!absolute) return std::unexpected(absolute.error());
  std::string text = lossy_path_text(*absolute);
  if (std::find(list->notebooks.begin(), list->notebooks.end(), text) == list->notebooks.end()) {
    list->notebooks.push_back(text);
  }
  list->current = std::move(text);
  return {};
}

std::expected<CommandLine, StartFailure> parse_command_line(std::span<const std::string> arguments,
                                                            const EnvLookup& env, const Report& report) {
  CommandLine line;
  if (!arguments.empty() && arguments.front() == "--finish-update") {
    line.finish_update = true;
    line.finish_arguments.assign(arguments.begin() + 1, arguments.end());
    return line;
  }
  Options options;
  if (auto read = read_options(arguments, options); !read) return std::unexpected(read.error());
  auto text = read_text_arguments(options);
  if (!text) return std::unexpected(text.error());

  if (options.cache) {
    line.cache_dir = *options.cache;
  } else if (std::optional<fs::path> base = xdg_dir(env, "XDG_CACHE_HOME", ".cache")) {
    line.cache_dir = *base / "quillmere";
  } else {
    return message("HOME is not set.");
  }
  line.settings_path = options.settings ? options.settings : settings_file_path(env);
  if (line.settings_path) line.settings = load_settings(*line.settings_path, report);

  auto start = start_request(options, std::move(*text), line.settings);
  if (!start) return std::unexpected(start.error());
  line.start = std::move(*start);
  line.screenshot_prefix = std::move(options.screenshot);
  line.substitute_fonts = std::move(options.substitute_fonts);
  line.open_paths = std::move(options.open_paths);
  return line;
}

}  // namespace quillmere
