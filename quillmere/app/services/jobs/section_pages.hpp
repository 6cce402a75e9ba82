// Two steps the section-opening jobs share, both run on the caller's thread and both blocking while the
// section's owner thread answers: loading an opened section for the window (its place among its group's
// sections, its page list, the page to show and the states shown beside it), and deleting pages from a
// section, optionally putting one into another section first.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/state/section_view.hpp"
#include "quillmere/library/open_section.hpp"

namespace quillmere {

inline constexpr const char* kSectionNotInNotebook = "The section is not in its notebook";
inline constexpr const char* kSectionHasNoPages = "The section has no pages";
// Said for a section whose file the reader refuses; what it refused is for standard error.
inline constexpr const char* kSectionUnreadable = "Quillmere can\u2019t read this section. The file may be damaged.";

// A loaded section and the stored page of its chosen page.
struct LoadedPage {
  std::unique_ptr<LoadedSection> section;
  onestore::Page page;
};

// The group a section path lies in: everything before its last "/", the empty text at the top.
std::string_view section_group(std::string_view section_path);

// Loads `section`, listed in `library` at `section_path`, with no page chosen: its place among its group's
// sections, its page list (which may be empty) and the states shown beside it. Every failure releases the
// handles given.
[[nodiscard]] std::expected<std::unique_ptr<LoadedSection>, std::string> load_section(
    std::shared_ptr<notebook::Section> section, LibraryHandle library, std::string section_path);
// The loaded section with `wanted` chosen when it lists it, else its first page, and that page's stored
// page; "The section has no pages" for an empty page list.
[[nodiscard]] std::expected<LoadedPage, std::string> load_chosen_page(std::unique_ptr<LoadedSection> loaded,
                                                                    std::optional<onestore::ExGuid> wanted);
// `load_section` and then `load_chosen_page`: `section`, listed in `library` at `section_path`, choosing `wanted` when the section lists it and
// else its first page. Every failure releases the handles given.
[[nodiscard]] std::expected<LoadedPage, std::string> load_section_pages(std::shared_ptr<notebook::Section> section,
                                                                      LibraryHandle library, std::string section_path,
                                                                      std::optional<onestore::ExGuid> wanted);

// What `delete_pages_in_section` removes.
namespace page_removal {
struct Pages {
  std::vector<onestore::ExGuid> pages;
};
// `page` put into the section at `target` first; with `into_open_target` the page also stays here.
struct Move {
  std::string target;
  onestore::ExGuid page;
  bool into_open_target = false;
};
}  // namespace page_removal
using PageRemoval = std::variant<page_removal::Pages, page_removal::Move>;

// Removes pages from `section` (a section of `library`) as `removal` says, each edit stamped with the
// current FILETIME; `ops` are applied to a moved page's copy, and the target is opened with `events` and
// closed again once the page is in. A failure leaves the section as it was (a move that failed after
// the target took the page leaves the page in both).
[[nodiscard]] std::expected<void, std::string> delete_pages_in_section(const Library& library,
                                                                     const notebook::Section& section,
                                                                     const PageRemoval& removal,
                                                                     std::vector<onestore::PageOp> ops,
                                                                     SectionEvents events);

}  // namespace quillmere
