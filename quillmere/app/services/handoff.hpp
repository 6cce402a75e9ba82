// Texts handed to the clipboard, and attached files opened and saved.
//
// The window's clipboard can be missing (snapshots, replays, a window system without one): a text
// handed off then waits as the pending one, and the answer says it was not delivered, so that a caller
// that must not lose it keeps it elsewhere. When the clipboard connects it takes the pending text.
//
// Copies for opening are private to the user: a folder "Quillmere Attachments" of mode 0700 in the
// user's runtime folder (XDG_RUNTIME_DIR), else the cache folder (XDG_CACHE_HOME, else ~/.cache); it
// must be a real folder the user owns. Each opening gets a fresh numbered folder in it (0 to 999), the
// file made there without following links and only when new, under the last component of the
// attachment's name. Copies of a protected section's files are removed when the section is locked and
// when the program ends.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/state/handoff_state.hpp"

namespace quillmere {

struct AppState;

// Fails when the clipboard refused the text; the text is then kept as the pending one.
[[nodiscard]] std::expected<HandoffResult, std::string> send_clipboard_text(AppState& state, std::string text);
// The clipboard has connected: the pending text goes to it (and stays pending if it is refused).
[[nodiscard]] std::expected<void, std::string> connect_clipboard_handoff(AppState& state);

// A recording is played; a file is copied into the user's private attachments folder and opened with
// the desktop's opener. A file whose bytes are not loaded shows its warning and answers success.
[[nodiscard]] std::expected<void, std::string> activate_attachment(AppState& state,
                                                                   const canvas::canvas_object::File& object);
[[nodiscard]] std::expected<void, std::string> activate_attachment(AppState& state,
                                                                   const onestore::Attachment& object);
// The file saved where the user chooses; a cancelled choice is success.
[[nodiscard]] std::expected<void, std::string> save_attachment_as(AppState& state,
                                                                  const canvas::canvas_object::File& object);
[[nodiscard]] std::expected<void, std::string> save_attachment_as(const onestore::Attachment& object);

// The copy written for opening: its path, or none after the missing-bytes warning was shown. `folder`
// is the private attachments folder (`attachment_copies_folder`).
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, std::string> open_attachment_file(
    const onestore::Attachment& object, const std::filesystem::path& folder);
// The private attachments folder, made when missing; fails when it cannot be made or is not the user's own.
[[nodiscard]] std::expected<std::filesystem::path, std::string> attachment_copies_folder();
// The attachment's name as a copy's file name: its last component; fails for ".", ".." and empty names.
[[nodiscard]] std::expected<std::string, std::string> attachment_copy_name(std::string_view filename);


// The section (its path, as `SectionView::path`) is protected: copies made of its files are removed when
// it is locked and when the program ends.
void note_protected_section(HandoffState& handoff, std::string section);
// Removes the copies made of the section's files (the section is being locked), or with none those of
// every protected section (the program ends). Removal failures are written to standard error.
void remove_protected_attachment_copies(HandoffState& handoff, std::optional<std::string_view> section);

}  // namespace quillmere
