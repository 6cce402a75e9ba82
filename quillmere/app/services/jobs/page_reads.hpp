// Pages read from sections one at a time, for printing and export: the open page as the editor holds
// it, the others as their sections store them, and whole sections of the notebook without their blank
// pages. Each walk sends its requests to a section's owner thread and waits for the answers, so it runs
// on a worker thread, never the UI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/services/walk.hpp"

namespace quillmere {

struct ReadPage {
  onestore::ExGuid id;
  onestore::Page page;
};

// The page already read for the open page, answering once for its own identity.
struct HeldPage {
  onestore::ExGuid id;
  std::shared_ptr<const onestore::Page> page;
};

// The pages in order: the held page the first time its identity comes, read from the section every
// other time. A failed read is stored and ends the walk.
[[nodiscard]] Walk<ReadPage, notebook::NotebookError> print_page_reads(
    std::vector<onestore::ExGuid> pages, std::shared_ptr<const notebook::Section> section, std::optional<HeldPage> held,
    std::optional<notebook::NotebookError>& failure);

// The pages read from the section in order; a page the section no longer lists is passed over. Any
// other failure is stored and ends the walk.
[[nodiscard]] Walk<ReadPage, notebook::NotebookError> read_pages(std::vector<onestore::ExGuid> pages,
                                                                  std::shared_ptr<const notebook::Section> section,
                                                                  std::optional<notebook::NotebookError>& failure);

// The pages that are not blank, in order.
[[nodiscard]] std::vector<ReadPage> nonblank_pages(std::vector<ReadPage> pages);

// One section as it prints: its path in the notebook and its pages that are not blank.
struct PrintedSection {
  std::string path;
  std::vector<ReadPage> pages;
};
// The open section: its path in the notebook and its handle.
struct OpenSectionHandle {
  std::string path;
  std::shared_ptr<const notebook::Section> section;
};

// The sections at `paths` in order: the open one through its own handle (the first time its path comes),
// every other opened through the library and kept for reuse after. A failure (the section cannot be
// opened, its pages listed or one read) is stored as its display text and ends the walk.
[[nodiscard]] Walk<PrintedSection, std::string> print_sections(std::vector<std::string> paths, LibraryHandle library,
                                                               std::optional<OpenSectionHandle> shown,
                                                               std::optional<std::string>& failure);

}  // namespace quillmere
