// Which pages are unread and when they become read again, over the read state alone (no window): a
// notebook's sections registered when it opens, the page shown followed, the pages another program
// changed and a scan's page times taken in, the toggles of the File menu, and the lookups of the page
// list and the menu. Each rule that changes the state writes the file once, on the UI thread.
//
// A page becomes read when it is left, not when it is shown: opening A then B marks A read and B stays
// unread until the user moves on. A page marked unread while shown stays unread when it is left.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/services/read_state.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

// --- Rules ---

// When the open notebooks (by identity, in order) are not the ones registered last: every section of
// every group of each (the recycle bin's too) gets a state, a new one counting everything up to `now` as
// seen. The file is written when an entry was made.
void register_open_notebooks(ReadState& state, std::span<const std::shared_ptr<Library>> open, std::uint32_t now);

// The page now shown (none: no section, no page, no key, or a section of the recycle bin). When it is
// another than the one recorded, the recorded page becomes read (unless it was marked unread while
// shown) and, when its section is left, the section's watermark moves up to `now`.
void follow_shown_place(ReadState& state, const std::optional<ReadPlace>& shown, std::uint32_t now);

// The program ends: the shown section is seen up to `now`, so that what the user changed in it is no
// news on the next start; the shown page keeps its mark (it was not left).
void see_shown_section(ReadState& state, std::uint32_t now);

// Pages the notebook library reports changed in a section: unread.
void mark_pages_changed(ReadState& state, const std::string& notebook, const ReadSectionKey& section,
                        std::span<const onestore::ExGuid> pages, std::uint32_t now);

// A scan's result: per section, its pages with their last-modified times (Time32), if stored.
struct ScannedPage {
  onestore::ExGuid page;
  std::optional<std::uint32_t> time;
};
struct ScannedSection {
  ReadSectionKey section{};
  std::vector<ScannedPage> pages;
};
struct UnreadBatch {
  std::string notebook;
  std::vector<ScannedSection> sections;
  // When the reading began, if known: a page changed since then was changed in this run (the user's own
  // edits among them; another program's reach the marks through the notebook's change reports).
  std::optional<std::uint32_t> begun;
};
// Each section's pages changed after its watermark (and before the batch was begun) become unread; the
// watermark moves to the latest of itself, `now` (when the clock could be read) and every page time.
void apply_unread_batch(ReadState& state, const UnreadBatch& batch, std::optional<std::uint32_t> now);

// Mark as Read on the recorded page: unread → read; read → unread, kept so while shown and when left.
// Nothing without a recorded page.
void toggle_page_read(ReadState& state, std::uint32_t now);
// Every section of the notebook emptied of unread pages (a hidden one too); false, nothing written, when
// the notebook has no entry.
bool mark_notebook_read(ReadState& state, const std::string& notebook);

// --- Lookups ---

// The recorded page is unread (never for a hidden notebook).
[[nodiscard]] bool current_page_unread(const ReadState& state);
// The unread pages of a section; empty without a key, a state, or for a hidden notebook.
[[nodiscard]] std::set<onestore::ExGuid> section_unread_pages(const ReadState& state, std::string_view notebook,
                                                              const std::optional<ReadSectionKey>& section);
// Some section of some group has an unread page; never for a single section, an empty or hidden notebook.
[[nodiscard]] bool notebook_has_unread(const ReadState& state, const Library& library);
// Every section path of a notebook in group order: the groups breadth first (the recycle bin's too), each
// group's sections in their order.
[[nodiscard]] std::vector<std::string> notebook_section_paths(const Library& library);

// Where Next Unread goes: a page of the current section, or another section opened on a page.
namespace unread_target {
struct Page {
  onestore::ExGuid page;
  friend bool operator==(const Page&, const Page&) = default;
};
struct Section {
  std::string section;  // its path in the notebook
  onestore::ExGuid page;
  friend bool operator==(const Section&, const Section&) = default;
};
}  // namespace unread_target
using UnreadTarget = std::variant<unread_target::Page, unread_target::Section>;
// The next unread page after `current` in the section's list (`pages`, display order); else, walking
// the notebook's sections after the current one and round to it again, the first section with an unread
// page and its smallest identity. None when nothing is unread.
[[nodiscard]] std::optional<UnreadTarget> next_unread_target(const ReadState& state, const Library& library,
                                                             std::string_view section,
                                                             std::span<const onestore::ExGuid> pages,
                                                             const std::optional<onestore::ExGuid>& current);

// --- The snapshots ---

// A section's pages as its file stands, read without opening the section.
struct SectionSnapshot {
  ReadSectionKey section{};
  std::vector<notebook::PageSummary> pages;
};
// The snapshots of the listed sections of a notebook, in the list's order: a section in the recycle bin,
// one the notebook does not list and one whose file cannot be read or parsed are left out, without a
// message (the next read tries them again). None when the library is not a notebook of section groups.
[[nodiscard]] std::optional<std::vector<SectionSnapshot>> read_section_snapshots(const Library& library,
                                                                               std::span<const std::string> paths);
// Each snapshot's pages as the unread rules take them: each page by its object space, with its change time.
[[nodiscard]] UnreadBatch unread_batch_of(std::string notebook, std::span<const SectionSnapshot> snapshots);

}  // namespace quillmere
