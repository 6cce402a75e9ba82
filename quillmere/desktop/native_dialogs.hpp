// The desktop's own small windows and its opener, reached through programs the desktop provides:
// zenity, else kdialog, for message, question and file dialogs, and xdg-open for addresses and files.
//
// Every program runs from an argument vector, never through a shell, so no title, text or address can
// change what runs. The program is looked up on PATH (QUILLMERE_DIALOG_PROGRAM names one to use instead,
// for tests and for desktops that want another). A dialog blocks the calling (UI) thread until the
// program ends.
//
// Without any dialog program the dialogs answer as a user who saw nothing would: a message is written to
// standard error, a question keeps the safe side (Cancel), a file choice is cancelled.
//
// The program's options: kdialog's when the program's file name is "kdialog", zenity's otherwise:
//   message   zenity --info|--warning|--error --title=T --text=X --no-markup
//             kdialog --title T --msgbox|--sorry|--error X
//   question  zenity --question --title=T --text=X --no-markup --cancel-label=C --ok-label=O
//             kdialog --title T --warningcontinuecancel X --cancel-label C --continue-label O
//   save      zenity --file-selection --save --confirm-overwrite --title=T --filename=N
//                    [--file-filter=NAME | *.a *.b]...
//             kdialog --title T --getsavefilename N ["NAME (*.a *.b)" lines]
//   open      zenity --file-selection --title=T [--file-filter=...]...
//             kdialog --title T --getopenfilename . ["NAME (*.a *.b)" lines]
// A question is answered Continue by exit status 0 and Cancel by any other; a save path is the first
// line of standard output under exit status 0, and so is an opened file's. Standard input is /dev/null.
//
// A stand-in program for tests (testdata/desktop/dialog-standin, named in QUILLMERE_DIALOG_PROGRAM, or
// linked as "xdg-open" into a folder put first on PATH) is given zenity's options. It appends its
// arguments to the file $QUILLMERE_STANDIN_LOG (each ended by a NUL byte, the call ended by the byte
// 036 and a NUL; `read_standin_log` splits it), prints $QUILLMERE_STANDIN_ANSWER and a line feed when
// that is set (the save path), and exits with $QUILLMERE_STANDIN_STATUS (0 when unset: OK, Continue).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

enum class MessageLevel : std::uint8_t { Info, Warning, Error };

// Shows the message and waits until it is dismissed.
void show_message_dialog(MessageLevel level, std::string_view title, std::string_view text);
// Shows the message from a thread of its own and returns at once, so the window goes on drawing while
// the message waits to be dismissed.
void show_message_detached(MessageLevel level, std::string title, std::string text);

enum class QuestionAnswer : std::uint8_t { Cancel, Continue };
// A warning question with two buttons; closing the dialog is Cancel.
[[nodiscard]] QuestionAnswer ask_question(std::string_view title, std::string_view text,
                                          std::string_view cancel_label, std::string_view continue_label);

// A file-name filter: its name and glob patterns ("*.one").
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};
// A password asked for (zenity --password --title=T; kdialog --title T --password X): the text typed, or
// none when the dialog was cancelled or no program could ask. It travels through a pipe, never an
// argument, and is not logged.
[[nodiscard]] std::optional<std::string> ask_password(std::string_view title, std::string_view text);

// A day picked in a calendar opened at `shown` (zenity --calendar --title=T --text= --day=D --month=M
// --year=Y --date-format=%Y-%m-%d; kdialog --title T --dateformat yyyy-MM-dd --calendar T): none when
// the dialog was cancelled, no program could ask, or what came back is no day.
struct CalendarDay {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};
[[nodiscard]] std::optional<CalendarDay> ask_calendar_day(std::string_view title, CalendarDay shown);
// A line of text asked for, `initial` filled in (zenity --entry --title=T --text=X --entry-text=I;
// kdialog --title T --inputbox X I): what was typed, or none when cancelled or no program could ask.
[[nodiscard]] std::optional<std::string> ask_text_line(std::string_view title, std::string_view text,
                                                       std::string_view initial);

// The save dialog: a path the user chose, or none when it was cancelled (or no program could ask).
[[nodiscard]] std::optional<std::filesystem::path> choose_save_path(std::string_view title,
                                                                    std::string_view proposed_name,
                                                                    std::string_view button,
                                                                    const std::vector<FileFilter>& filters);

// The open dialog for one existing file: its path, or none when cancelled (or no program could ask).
[[nodiscard]] std::optional<std::filesystem::path> choose_open_path(std::string_view title,
                                                                    const std::vector<FileFilter>& filters);

// Hands a file path or an address to the desktop's opener ("xdg-open" with it as its one argument), not
// waiting for the opened program. Fails when the opener cannot be started.
[[nodiscard]] std::expected<void, std::string> desktop_open(std::string_view target);

// What following an address from a page may do without asking: web and mail addresses open; file
// links, "\\server\share" paths, smb addresses and every other scheme are asked about first; an
// executable file or a ".desktop" file is never opened.
enum class AddressPolicy : std::uint8_t { Open, Ask, Refuse };
[[nodiscard]] AddressPolicy address_policy(std::string_view address);

// Follows an address from a page under address_policy: opens it, asks first ("Open this link?" naming
// the target), or refuses with a warning. Failures of the opener are the error.
[[nodiscard]] std::expected<void, std::string> open_page_address(std::string_view address);

// The address handed to the opener for one from a page: white space trimmed, a "\\server\share" path
// as "smb://server/share", a path beginning with "-" as "./-…" (never taken for an option).
[[nodiscard]] std::string normalize_open_address(std::string_view address);

// The calls a stand-in program recorded in its log, each as its argument vector (empty when the log is
// missing).
[[nodiscard]] std::vector<std::vector<std::string>> read_standin_log(const std::filesystem::path& log);

// A program run to its end from an argument vector (argv[0] is the program's path), without a shell:
// its exit status (-1 when it died of a signal) and its standard output. Fails when it cannot start.
struct ProgramResult {
  int status = 0;
  std::string output;
};
[[nodiscard]] std::expected<ProgramResult, std::string> run_program(const std::vector<std::string>& argv);
// A program started from an argument vector (argv[0] is its path), without a shell, with this process's
// standard streams and no signal blocked; it is not waited for. Fails when it cannot start.
[[nodiscard]] std::expected<void, std::string> start_program(const std::vector<std::string>& argv);
// The program's path found on PATH (a name with a "/" is taken as it is), or none.
[[nodiscard]] std::optional<std::filesystem::path> find_program(std::string_view name);

}  // namespace quillmere
