// The desktop's own small windows and its opener, reached through programs the desktop provides:
// zenity, else kdialog, for message, question, file, date and time dialogs, and xdg-open for addresses
// and files.
//
// Every program runs from an argument vector through posix_spawn, never through a shell, so no title,
// text or address can change what runs. zenity is started first; kdialog only when zenity cannot be
// started at all (a zenity that ran and failed is final). Both are looked up on PATH;
// QUILLMERE_DIALOG_PROGRAM names one program to use instead, for tests and for desktops that want
// another (kdialog's arguments when its file name is "kdialog", zenity's otherwise). A dialog blocks the
// calling (UI) thread until the program ends; an answer counts only under exit status 0.
//
// Without either program the dialogs answer as a user who saw nothing would: a message is written to
// standard error, a question keeps the safe side (Cancel), a choice is cancelled; each says on
// standard error that zenity or kdialog is wanted.
//
// The arguments (T title, X text, C continue label, N cancel label, S suggested name, P patterns):
//   message   zenity --warning|--info --title=T --text=X --no-markup
//             kdialog --sorry|--msgbox X --title T
//   question  zenity --question --title=T --text=X --ok-label=C --cancel-label=N --no-markup
//             kdialog --warningcontinuecancel X --title T --continue-label C
//   save      zenity --file-selection --save --title=T --filename=S --confirm-overwrite [--file-filter=NAME | P]...
//             kdialog --getsavefilename --title T -- S ["NAME (P)" lines]
//   open      zenity --file-selection --title=T [--file-filter=NAME | P]...   (or --file-filter=P)
//             kdialog --getopenfilename --title T -- . ["NAME (P)" lines, or P]
//   time      zenity --entry --title=T "--text=Time, as hours and minutes:" --entry-text=HH:MM
//             kdialog --inputbox "Time, as hours and minutes:" HH:MM
//   date      zenity --calendar --title=T --text= --day=D --month=M --year=Y --date-format=%Y-%m-%d
//             kdialog --calendar T --dateformat yyyy-MM-dd
// zenity reads its texts as markup unless told not to, and a title or name from a notebook is no markup.
// kdialog takes the argument after an option that wants a value as that value whatever it looks like,
// but reads the folder or name after --getsavefilename and --getopenfilename as an option when it
// starts with "-": those come after "--", and a suggested name starting with "-" is given as "./-…" too.
// A chosen path or typed answer is the program's output as UTF-8 (invalid sequences as U+FFFD),
// trimmed of white space; an empty path is no choice.
//
// A stand-in program for tests (testdata/desktop/dialog-standin, named in QUILLMERE_DIALOG_PROGRAM, or
// linked as "zenity", "kdialog" or "xdg-open" into a folder put first on PATH) appends its arguments
// to the file $QUILLMERE_STANDIN_LOG (each ended by a NUL byte, the call ended by the byte 036 and a
// NUL; `read_standin_log` splits it), prints $QUILLMERE_STANDIN_ANSWER and a line feed when that is
// set (the save path), and exits with $QUILLMERE_STANDIN_STATUS (0 when unset: OK, Continue).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// A message's icon: every failure and notice is a warning; only the confirmation that the program is in
// the application menu is an information.
enum class MessageKind : std::uint8_t { Warning, Info };

// Shows the message and waits until it is dismissed (for callers off the UI thread that must not go on
// before the user saw it, and for tests).
void show_message_dialog(MessageKind kind, std::string_view title, std::string_view text);
// Shows the message from a thread of its own and returns at once, so the window goes on drawing while
// the message waits to be dismissed. The UI thread's form: title and text are owned by the thread.
void show_message_detached(MessageKind kind, std::string title, std::string text);

// What a dialog program came to: the answer it printed (decoded and trimmed, possibly empty) under exit
// status 0; closed (any other status: cancelled, window closed, no display); or neither zenity nor
// kdialog could be started.
enum class DialogEnd : std::uint8_t { Answered, Closed, Unavailable };
struct DialogAnswer {
  DialogEnd end = DialogEnd::Closed;
  std::string text;
  friend bool operator==(const DialogAnswer&, const DialogAnswer&) = default;
};
inline constexpr std::string_view kNoDialogProgram = "Install zenity or kdialog for Quillmere's dialogs.";
// Runs zenity with its arguments, or kdialog with its own when zenity cannot be started, and reads the
// answer from its standard output (standard input empty, standard error ignored).
[[nodiscard]] DialogAnswer run_dialog_program(const std::vector<std::string>& zenity,
                                              const std::vector<std::string>& kdialog);

// A warning question with two buttons: true only when the user chose to continue (exit status 0).
[[nodiscard]] bool ask_to_continue(std::string_view title, std::string_view text, std::string_view cancel_label,
                                   std::string_view continue_label);
enum class QuestionAnswer : std::uint8_t { Cancel, Continue };
// ask_to_continue as an answer; closing the dialog is Cancel.
[[nodiscard]] QuestionAnswer ask_question(std::string_view title, std::string_view text,
                                          std::string_view cancel_label, std::string_view continue_label);

// A file-name filter: its name and glob patterns ("*.one").
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};
// A password asked for (zenity --password --title=T; kdialog --password X --title T): the first line typed, or
// none when the dialog was cancelled or no program could ask. It travels through a pipe, never an
// argument, and is not logged.
[[nodiscard]] std::optional<std::string> ask_password(std::string_view title, std::string_view text);

// The save dialog: a path the user chose, or none when it was cancelled (or no program could ask).
[[nodiscard]] std::optional<std::filesystem::path> choose_save_path(std::string_view title,
                                                                    std::string_view proposed_name,
                                                                    std::string_view button,
                                                                    const std::vector<FileFilter>& filters);

// The open dialog for one existing file: its path, or none when cancelled (or no program could ask).
[[nodiscard]] std::optional<std::filesystem::path> choose_open_path(std::string_view title,
                                                                    const std::vector<FileFilter>& filters);
// The open dialog for a notebook's table of contents, a section or a package.
[[nodiscard]] std::optional<std::filesystem::path> choose_notebook_to_open(std::string_view title);
// The open dialog for one file with one of the extensions (given without the dot; any file for none).
[[nodiscard]] std::optional<std::filesystem::path> choose_file_to_open(std::string_view title,
                                                                       std::span<const std::string_view> extensions);

// A new date (time_mode false) or time of day (true) for a stored FILETIME, asked in local time: the
// new FILETIME, whose other fields and sub-second part stay, with the date and time texts a page title
// shows for it. None when the dialog was cancelled; a failure text for an answer that gives no moment
// the notebook can keep, or when no program could ask.
struct DateTimeChoice {
  std::uint64_t filetime = 0;
  std::string date_text;
  std::string time_text;
  friend bool operator==(const DateTimeChoice&, const DateTimeChoice&) = default;
};
inline constexpr std::string_view kChooseAnotherDateOrTime = "Choose another date or time.";
inline constexpr std::string_view kDateOutOfRange = "This date is outside the notebook's supported range.";
[[nodiscard]] std::expected<std::optional<DateTimeChoice>, std::string> choose_date_or_time(std::uint64_t filetime,
                                                                                           bool time_mode,
                                                                                           std::string_view title);
// The moment a typed answer gives: a time "7:05 pm" (exactly two numbers; "pm" adds 12 hours below 12)
// or a date "2026-03-05" (exactly three: year, month, day; an overflowing day runs into the next month).
[[nodiscard]] std::expected<DateTimeChoice, std::string> date_or_time_from_answer(std::uint64_t filetime,
                                                                                  bool time_mode,
                                                                                  std::string_view answer);

// Hands a file path or an address to the desktop's opener ("xdg-open" with it as its one argument), not
// waiting for the opened program. Fails when the opener cannot be started.
[[nodiscard]] std::expected<void, std::string> desktop_open(std::string_view target);

// What following an address from a page may do without asking, judged on the address the opener gets
// (normalize_open_address): web and mail addresses open, which includes an address without a scheme;
// file links, "\\server\share" paths, smb addresses and every other scheme are asked about first; an
// executable file or a ".desktop" file is never opened.
enum class AddressPolicy : std::uint8_t { Open, Ask, Refuse };
[[nodiscard]] AddressPolicy address_policy(std::string_view address);

// Follows an address from a page under address_policy: opens it, asks first ("Open this link?" naming
// the target), or refuses with a warning. Failures of the opener are the error.
[[nodiscard]] std::expected<void, std::string> open_page_address(std::string_view address);

// The address handed to the opener for one from a page: white space trimmed, then normalize_link_address
// (a "\\server\share" path as "smb://server/share", an address without a scheme as "http://…"); one
// that still begins with "-" as "./-…" (never taken for an option).
[[nodiscard]] std::string normalize_open_address(std::string_view address);

// The calls a stand-in program recorded in its log, each as its argument vector (empty when the log is
// missing).
[[nodiscard]] std::vector<std::vector<std::string>> read_standin_log(const std::filesystem::path& log);

// A program run to its end from an argument vector (argv[0] is the program's path), without a shell:
// its exit status (-1 when it died of a signal) and its standard output. Fails when it cannot start.
struct ProgramResult {
  int status = 0;
  std::string output;
  // The system's error number when the program's standard input could not be written whole (EPIPE: it
  // left without reading all of it); 0 otherwise, and for a program that was given no input.
  int input_error = 0;
};
// What kept a program from starting: its path and the system's error number.
struct ProgramStartError {
  std::string program;
  int error_number = 0;
  // "Cannot run <program>: <the system's text>".
  [[nodiscard]] std::string text() const;
};
[[nodiscard]] std::expected<ProgramResult, std::string> run_program(const std::vector<std::string>& argv);
// run_program with `input` written to the program's standard input, which is then closed; its standard
// error is this process's. A secret handed over this way is on no command line. The input is written
// as the program reads it while its output is collected, so neither side waits on the other.
[[nodiscard]] std::expected<ProgramResult, ProgramStartError> run_program_with_input(
    const std::vector<std::string>& argv, std::string_view input);
// A program run to its end with no input and its output and complaints discarded: its exit status (-1
// when it died of a signal). Fails when it cannot start.
[[nodiscard]] std::expected<int, std::string> run_program_quietly(const std::vector<std::string>& argv);
// A program started from an argument vector (argv[0] is its path), without a shell, with this process's
// standard streams and no signal blocked; it is not waited for. Fails when it cannot start.
[[nodiscard]] std::expected<void, std::string> start_program(const std::vector<std::string>& argv);
// The program's path found on PATH (a name with a "/" is taken as it is), or none.
[[nodiscard]] std::optional<std::filesystem::path> find_program(std::string_view name);

}  // namespace quillmere
