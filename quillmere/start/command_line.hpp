// The command line read into what the process is to show (the start request), with the cache folder and
// the settings found. Nothing is shown or listened on here; the caller does that with the result.
//
//   quillmere [NOTEBOOK_FOLDER | SECTION.one | TOC.onetoc2 | smb://SERVER/SHARE/NOTEBOOK[/SECTION.one]]...
//             [TEXT_FILE] [WIDTH_POINTS]
//             [--reference SECTION PAGE_TITLE | --page SECTION PAGE_TITLE | --section SECTION PAGE_TITLE
//              | --notebook FOLDER] [--cache DIR] [--settings FILE] [--screenshot PNG_PREFIX]
//             [--substitute-font FONT_FILE]...
//   quillmere --finish-update PID STAGED INSTALL [ARGUMENT]...
//
// A page named by --page or --reference is read while the options are read, so a bad section file stops
// the start before anything else. A failure is printed after "Error: ": one of the program's own
// messages in double quotes; a failure of the system, a store or a number as it is, naming its file or
// argument.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/start/environment.hpp"
#include "quillmere/start/settings.hpp"
#include "quillmere/start/start_failure.hpp"

namespace quillmere {

// A text laid out at a width, beside a reference page when one was read.
struct TextLayoutStart {
  std::optional<onestore::Page> reference;
  canvas::OutlineDocument document;
  float width = 480;
};
// The page read by --page, shown alone.
struct SinglePageStart {
  onestore::Page page;
};
// The page of that title in the section, opened through the notebook library when the window opens.
struct SectionPageStart {
  std::filesystem::path section;
  std::string title;
};
// The notebook library, from the settings.
struct NotebookListStart {
  std::vector<std::string> notebooks;
  std::optional<std::string> current;
};
using StartState = std::variant<TextLayoutStart, SinglePageStart, SectionPageStart, NotebookListStart>;

struct CommandLine {
  // "--finish-update" came first: the rest of the arguments are the update installer's, and nothing
  // else below is filled.
  bool finish_update = false;
  std::vector<std::string> finish_arguments;
  std::filesystem::path cache_dir;
  std::optional<std::filesystem::path> settings_path;  // where the settings are written back
  Settings settings;
  StartState start;
  std::optional<std::string> screenshot_prefix;
  std::vector<std::filesystem::path> substitute_fonts;
  std::vector<std::filesystem::path> open_paths;  // absolute (an "smb://" place as given), in the order given
};

inline constexpr const char* kUsage =
    "Usage: quillmere [NOTEBOOK_FOLDER | SECTION.one | TOC.onetoc2]... [TEXT_FILE] [WIDTH_POINTS] "
    "[--reference SECTION PAGE_TITLE | --page SECTION PAGE_TITLE | --section SECTION PAGE_TITLE | --notebook "
    "FOLDER] [--cache DIR] [--settings FILE] [--screenshot PNG_PREFIX] [--substitute-font FONT_FILE]...";

// `report` takes the settings' warning when the settings file cannot be used.
[[nodiscard]] std::expected<CommandLine, StartFailure> parse_command_line(
    std::span<const std::string> arguments_after_program, const EnvLookup& env,
    const Report& report = report_to_stderr);

// A whole file as UTF-8 text (the text to lay out, the replay script), refused like a section file when
// it is not a regular file: "Couldn't read PATH: why", unquoted.
[[nodiscard]] std::expected<std::string, StartFailure> read_text_file(const std::string& path);

// The path made absolute against the current folder with its "." components dropped ("..", which may
// cross a link, is kept).
[[nodiscard]] std::expected<std::filesystem::path, StartFailure> absolute_path(const std::filesystem::path& path);

// For a notebook-list start only: the folder made absolute, added to the list unless it is there, and
// made current.
[[nodiscard]] std::expected<void, StartFailure> remember_path(StartState& start, const std::filesystem::path& folder);

}  // namespace quillmere
