// The open notebook as the window body sees it: where it is, what kind of thing was opened, its sections
// in the notebook's order with their names and colours, which of them is shown and which is about to
// be. A section file opened on its own is a library of one section.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/library_paths.hpp"
#include "quillmere/app/state/library_state.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

// The notebook folder's sections, a group's sections before its groups' (as the notebook lists them).
[[nodiscard]] std::expected<ShownLibrary, std::string> read_notebook_library(const std::string& folder,
                                                                        const std::filesystem::path& cache_dir);
// A section file shown on its own.
ShownLibrary loose_section_library(const std::string& file);
// The body's listing of an open notebook: each group's sections before its groups' sections, depth
// first; a single-section library lists its file. `path` is what the window names the notebook by.
ShownLibrary shown_library_of(const Library& library, std::string path);

// The section a tab stands for: the pending one when it is in range, else the current one.
std::size_t shown_section_index(const ShownLibrary& library);
// The index of the section at `path` (relative for a notebook), if it is listed.
std::optional<std::size_t> section_index(const ShownLibrary& library, std::string_view path);
// The folder part of a section path ("" for a section directly in the notebook).
std::string parent_path(std::string_view path);
// A stored colour (0x00BBGGRR, the order the files keep) as 0xRRGGBB.
std::uint32_t stored_color_to_rgb(std::uint32_t stored);

// The section "Back to the Notebook" leads to from the recycle bin: the first one outside it.
std::optional<std::size_t> first_section_outside_recycle_bin(const ShownLibrary& library);
// The sections the tab row shows, as indices into `sections` in their order: those outside the
// recycle bin, or the bin's while the section at `shown` is in it, so that the one shown keeps its tab.
std::vector<std::size_t> tab_row_sections(const ShownLibrary& library, std::size_t shown);
// The same for the section the tabs stand for: what the window's other section lists offer (the palette,
// the conflict page's copy menu).
std::vector<std::size_t> shown_side_sections(const ShownLibrary& library);
// The section at `from` given the path a rename gave it (and the name that goes with it); false when
// no section is at `from`.
bool rename_library_section(ShownLibrary& library, std::string_view from, std::string_view to);

// Moves the section at `from` to `to` and keeps `current` on the section that was current before;
// false when nothing moves (the same index, or one out of range).
bool move_section(ShownLibrary& library, std::size_t from, std::size_t to);

}  // namespace quillmere

