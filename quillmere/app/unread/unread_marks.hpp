// The unread marks in the window: each frame, before the window is declared, the open notebooks'
// sections registered and the shown page followed; the changed pages of the shown section taken in; the
// four commands of the File menu (Mark as Read, Mark Notebook as Read, Show Unread Changes, Next Unread)
// with their menu states; the page list's unread pages; and the one-shot scan whose result is applied on
// the UI thread.
#pragma once

#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "onestore/onestore.hpp"
#include "quillmere/app/app_state.hpp"
#include "quillmere/app/unread/unread_rules.hpp"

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
void mark_open_notebook_read(AppState& state);
std::expected<void, std::string> go_to_next_unread(AppState& state);

// Reads the notebook's sections on a thread of its own and applies what it found on the UI thread.
void spawn_unread_scan(AppState& state, LibraryHandle library, PageTimesReader reader);

}  // namespace quillmere
