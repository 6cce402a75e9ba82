// Printing a PDF through the desktop: the file is written into the program's print folder and handed to
// the desktop's print dialog through the print portal; when the portal cannot print, the desktop's PDF
// viewer opens the file instead, so that the user can print from there.
//
// The exchange with the portal, on a connection of its own and with no time-out on its calls (the
// dialog stays open as long as the user likes):
//   1. subscribe to "Response" of org.freedesktop.portal.Request at the request path the portal will
//      answer on: /org/freedesktop/portal/desktop/request/<sender>/<token>, the sender being the
//      connection's unique name without its ':' and with '_' for every '.';
//   2. PreparePrint("", title, {}, {}, {handle_token: token}) opens the print dialog;
//   3. the first Response gives a code (0: the user chose to print) and {token: u};
//   4. Print("", title, fd, {token: u}) hands over the open file.
// Every request carries a token of its own (the process id and a count of the process's requests), so
// that two prints under way never listen on one request path.
//
// What stays true about the print folder: a PDF, which may hold pages of protected sections in the
// clear, is there only while something still needs it. It is removed once the portal holds its open
// file (or the user cancelled the dialog); when the viewer was started instead, it stays until the
// program ends (`remove_print_files_left`), as the viewer reads it by name.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/desktop/session_bus.hpp"

namespace quillmere {

// The handle token of the next portal request of this process: "quillmere", the process id, '_' and
// the request's number counted from 1.
[[nodiscard]] std::string next_print_token();

// The object path on which the portal answers the request of the connection `unique_name` (":1.42")
// made with `token`.
[[nodiscard]] std::string portal_request_path(std::string_view unique_name, std::string_view token);

enum class PortalPrint : std::uint8_t { Printed, Cancelled };

// The exchange above on a new connection to the session bus that `env` names. Printed once "Print"
// returned; Cancelled when the dialog answered with a code other than 0. Fails with a sentence naming
// what went wrong ("No D-Bus name", "The print dialog did not answer", "The print dialog gave no
// token", the bus's or the system's message).
[[nodiscard]] std::expected<PortalPrint, std::string> portal_print(const std::filesystem::path& pdf,
                                                                  const std::string& title, const EnvLookup& env);

// The print thread's work: `portal_print`, and the file removed once the portal has it or the dialog
// was cancelled. On failure one line on standard error, "The print portal failed, opening the PDF
// instead: " and the failure, and the file opened with the desktop's opener; it stays until the
// program ends, unless the opener could not start (then it goes at once).
void run_print_thread(const std::filesystem::path& pdf, const std::string& title, const EnvLookup& env);

// A path in `folder` for the PDF of a print, noted for removal: `stem` with ".pdf", or while an
// earlier print of this run still holds that name, " (2)", " (3)"… before the extension.
[[nodiscard]] std::filesystem::path claim_print_file(const std::filesystem::path& folder, std::string_view stem);

// `run_print_thread` on a thread of its own, not waited for, on the session bus the process's
// environment names now. Fails when the thread cannot start (the file is removed then).
[[nodiscard]] std::expected<void, std::string> start_print_thread(std::filesystem::path pdf, std::string title);

// The PDFs claimed for printing that are still in the print folder, oldest first.
[[nodiscard]] std::vector<std::filesystem::path> print_files_left();
// Removes one of them (a file already gone is no failure) and forgets it.
void remove_print_file(const std::filesystem::path& pdf);
// Removes every one of them; the program calls it as it ends.
void remove_print_files_left();

// PDFs an earlier run left in the print folder (it ended before it could remove them) may hold
// protected pages in the clear. Removes from `folder` every regular file named "*.pdf" of this user's
// not changed for `age`; a folder that is missing holds none. Nothing is followed: the folder must be a
// folder of its own (not a link) that belongs to the user with mode 0700, and entries that are links,
// folders or another user's are left alone. Answers how many went; fails, naming the folder, when it is
// not private to the user, cannot be read, or a file could not be removed (the rest are still tried).
[[nodiscard]] std::expected<std::size_t, std::string> remove_stale_print_files(const std::filesystem::path& folder,
                                                                               std::chrono::seconds age);

}  // namespace quillmere
