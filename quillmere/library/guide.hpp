// The guide notebook the program carries: a table of contents and five sections of short pages, written
// by the store library's writer with fixed file identities, so that links between the guide's pages keep
// working in every copy, and one custom tag picture of its own.
//
// The guide is written whole into a staging folder beside its place ("Quillmere Guide.partial") and
// renamed into place last, so the guide folder either does not exist or holds the complete guide. A
// staging folder left by an interrupted run is removed first, never merged. An existing guide folder is
// the user's own copy: it is never written over (the rename refuses a folder that is not empty).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"

namespace quillmere {

inline constexpr std::string_view kGuideFolderName = "Quillmere Guide";
inline constexpr std::string_view kGuideStagingSuffix = ".partial";
inline constexpr std::string_view kGuideTocName = "Open Notebook.onetoc2";

// A section of the guide: its file name, its file identity and its pages' titles, in order.
struct GuideSection {
  std::string_view file;
  std::string_view identity;  // braced GUID text
  std::vector<std::string_view> pages;
};
// The five sections in their order.
std::span<const GuideSection> guide_sections();
// The table of contents' file identity.
inline constexpr std::string_view kGuideTocIdentity = "{3CADCD01-1079-4E97-A0C0-76133D28D337}";

// The guide's own tag: its label, shape and a 16 × 16 SVG drawing.
inline constexpr std::string_view kGuideTagLabel = "Guide tip";
inline constexpr std::uint16_t kGuideTagShape = 34;
std::string_view guide_tag_svg();

// One file of the guide folder.
struct GuideFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// A failure with its display text.
struct GuideError {
  std::string message;
  friend bool operator==(const GuideError&, const GuideError&) = default;
};

// The six files, the table of contents first, their pages authored by `author`.
[[nodiscard]] std::expected<std::vector<GuideFile>, GuideError> guide_files(std::string_view author);

// Writes the guide into `folder` (whose parent must exist) as above, pages by `author`.
[[nodiscard]] std::expected<void, GuideError> write_guide_notebook(const std::filesystem::path& folder,
                                                                  std::string_view author);

}  // namespace quillmere
