// What a path given on the command line (or dropped, or sent by a second start) names: a notebook
// folder, optionally with a section inside it; a section file in no notebook; or a notebook package.
// Also the two small text forms the command line builds from paths and text files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/onestore.hpp"

namespace quillmere {

namespace open_target {
struct NotebookFolder {
  std::filesystem::path folder;
  std::optional<std::string> section;  // the section file's path inside the folder, components joined by "/"
  friend bool operator==(const NotebookFolder&, const NotebookFolder&) = default;
};
struct LooseSection {
  std::filesystem::path path;
  friend bool operator==(const LooseSection&, const LooseSection&) = default;
};
struct NotebookPackage {
  std::filesystem::path path;
  friend bool operator==(const NotebookPackage&, const NotebookPackage&) = default;
};
}  // namespace open_target

using OpenTarget = std::variant<open_target::NotebookFolder, open_target::LooseSection, open_target::NotebookPackage>;

// The refusal of an empty path where a folder is to be made absolute.
inline constexpr const char* kEmptyPathNotAbsolute = "cannot make an empty path absolute";

// An existing folder is a notebook folder whatever its name. By extension, in any ASCII case: ".one" is
// a section of the highest notebook folder reached by climbing parent folders that each hold a
// ".onetoc2" entry, else a loose section; ".onetoc2" names its folder as a notebook; ".onepkg" is a
// package. Anything else is none: a text file or a width. The climb is over the path's own components,
// so a relative path stops at its first component.
[[nodiscard]] std::optional<OpenTarget> classify_open_path(const std::filesystem::path& path);

// The components joined by "/" (a root as "/"), each converted lossily to UTF-8.
std::string section_path_text(const std::filesystem::path& relative);

// One paragraph of the default format per line of `text`, split at every line feed: empty lines, and the
// empty line after a final line feed, are kept; a carriage return stays in its line.
std::vector<onestore::Paragraph> paragraphs_from_lines(std::string_view text);

}  // namespace quillmere
