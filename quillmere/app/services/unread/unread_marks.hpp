// The unread marks in the window: each frame, before the window is declared, the open notebooks'
// sections registered and the shown page followed; the changed pages of the shown section taken in; the
// four commands of the File menu (Mark as Read, Mark Notebook as Read, Show Unread Changes, Next Unread)
// with their menu states; the page list's unread pages; and the snapshots of a newly open notebook's
// sections, read on a thread and taken in on the UI thread: what changed while the notebook was closed.
#pragma once

#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/unread/unread_rules.hpp"

namespace quillmere {

// The shown page as the read state records it; none without a section of the open notebook, a page,
// a key, or for a section in the recycle bin.
[[nodiscard]] std::optional<ReadPlace> shown_read_place(const AppState& state);
// Registration and the shown page, each frame.
void follow_unread_marks(AppState& state);
// Pages of the shown section another program changed.
void note_changed_pages(AppState& state, std::span<const onestore::ExGuid> pages);

// The unread pages of the shown section (the page list draws their titles in bold).
[[nodiscard]] std::set<onestore::ExGuid> section_unread_pages(const AppState& state);
// The shown page is unread.
[[nodiscard]] bool current_page_unread(const AppState& state);
// The open notebook at this path has an unread page (Mark Notebook as Read and Next Unread enabled).
[[nodiscard]] bool notebook_has_unread(const AppState& state, std::string_view notebook);

// Mark as Read, Mark Notebook as Read, Next Unread on the window's state.
void mark_shown_page_read(AppState& state);
// Mark Notebook as Read for the open notebook at `notebook`, the current one when none is named.
void mark_open_notebook_read(AppState& state, std::optional<std::string_view> notebook = std::nullopt);
std::expected<void, std::string> go_to_next_unread(AppState& state);

// The snapshots of the sections at `paths` read (read_section_snapshots), then posted through `proxy` as
// one continuation that takes them into the unread marks of the notebook on the UI thread; nothing is
// posted for a library that is not a notebook of section groups. The body of a thread of its own;
// `begun` is when it was started (pages changed later are this run's own).
void run_unread_snapshot_job(EventProxy proxy, LibraryHandle library, std::vector<std::string> paths,
                             std::optional<std::uint32_t> begun = std::nullopt);
// The continuation's work: the pages changed since each section was last seen, and before `begun`,
// become unread.
void apply_unread_snapshots(AppState& state, std::span<const SectionSnapshot> snapshots, const std::string& notebook,
                            std::optional<std::uint32_t> begun = std::nullopt);
// Once a run for each notebook the window opens: its sections read for unread pages on a thread.
void spawn_unread_snapshots(AppState& state);

}  // namespace quillmere
