// The dialogs and the opener; see the header for the programs' arguments and the stand-in's contract.
//
// Index: programs run from an argument vector; the dialog programs and the answers they print; messages
// and questions; file choosers; dates and times; the opener and what an address from a page may do;
// the stand-in's log.
#include "quillmere/desktop/native_dialogs.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "quillmere/desktop/desktop_link.hpp"
#include "quillmere/watch/file_address.hpp"
#include "quillmere/desktop/desktop_time.hpp"
#include "quillmere/desktop/file_texts.hpp"

extern char** environ;

namespace quillmere {
namespace native_dialogs_detail {

// ---- Programs run from an argument vector ----

struct Spawned {
  pid_t pid = -1;
  int output = -1;  // the read end of the child's standard output, when captured
  int input = -1;   // the write end of the child's standard input, when fed
};

// How the child's standard streams are set up: a dialog that only shows something keeps ours; one that
// answers gets an empty input, its output captured and its complaints dropped; a fed program reads what
// the caller writes and has its output captured.
enum class Streams : std::uint8_t { Inherited, NoInput, Captured, Answering, Fed };

std::expected<Spawned, ProgramStartError> spawn(const std::vector<std::string>& argv, Streams streams) {
  if (argv.empty()) return std::unexpected(ProgramStartError{"", ENOENT});
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const bool capture = streams == Streams::Captured || streams == Streams::Answering || streams == Streams::Fed;
  const bool feed = streams == Streams::Fed;
  int output_fds[2] = {-1, -1};
  int input_fds[2] = {-1, -1};
  const auto close_all = [&] {
    for (int fd : {output_fds[0], output_fds[1], input_fds[0], input_fds[1]})
      if (fd >= 0) ::close(fd);
  };
  // Both ends close on exec; the child's own end is duplicated onto its stream, which keeps it open.
  if ((capture && ::pipe2(output_fds, O_CLOEXEC) != 0) || (feed && ::pipe2(input_fds, O_CLOEXEC) != 0)) {
    const int error = errno;
    close_all();
    return std::unexpected(ProgramStartError{argv[0], error});
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (feed) posix_spawn_file_actions_adddup2(&actions, input_fds[0], STDIN_FILENO);
  else if (streams != Streams::Inherited)
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (capture) posix_spawn_file_actions_adddup2(&actions, output_fds[1], STDOUT_FILENO);
  if (streams == Streams::Answering)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with no signal blocked, whatever the UI thread blocks.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    close_all();
    return std::unexpected(ProgramStartError{argv[0], failed});
  }
  if (capture) ::close(output_fds[1]);
  if (feed) {
    ::close(input_fds[0]);
    // A write takes what the pipe holds and returns, so the output is read in between.
    ::fcntl(input_fds[1], F_SETFL, ::fcntl(input_fds[1], F_GETFL) | O_NONBLOCK);
  }
  return Spawned{pid, capture ? output_fds[0] : -1, feed ? input_fds[1] : -1};
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes `input` to the child while reading its output, both to their ends, then waits for its exit.
// Writing and reading take turns as each pipe is ready, so a program that answers before it has read
// everything cannot stall either side. A program that leaves without reading must not end this one:
// SIGPIPE is held back on this thread, and any the write raised is taken before it is let go.
ProgramResult finish(Spawned spawned, std::string_view input = {}) {
  ProgramResult result;
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  const bool fed = spawned.input >= 0;
  if (fed) {
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    if (input.empty()) {
      ::close(spawned.input);
      spawned.input = -1;
    }
  }
  char buffer[4096];
  while (spawned.input >= 0 || spawned.output >= 0) {
    pollfd ready[2];
    nfds_t count = 0;
    if (spawned.input >= 0) ready[count++] = {spawned.input, POLLOUT, 0};
    if (spawned.output >= 0) ready[count++] = {spawned.output, POLLIN, 0};
    if (::poll(ready, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (ready[i].revents == 0) continue;
      if (ready[i].fd == spawned.input) {
        const ssize_t wrote = ::write(spawned.input, input.data(), input.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno == EAGAIN) continue;
        if (wrote < 0) result.input_error = errno;
        else input.remove_prefix(static_cast<std::size_t>(wrote));
        if (wrote < 0 || input.empty()) {
          ::close(spawned.input);
          spawned.input = -1;
        }
      } else {
        const ssize_t got = ::read(spawned.output, buffer, sizeof buffer);
        if (got > 0) {
          result.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          ::close(spawned.output);
          spawned.output = -1;
        }
      }
    }
  }
  if (spawned.input >= 0) ::close(spawned.input);
  if (spawned.output >= 0) ::close(spawned.output);
  if (result.input_error == EPIPE) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
  }
  if (fed) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  result.status = wait_for(spawned.pid);
  return result;
}

// ---- The dialog programs and the answers they print ----

struct DialogProgram {
  std::string name;  // looked up on PATH, or a path
  bool kdialog = false;
};

std::vector<DialogProgram> dialog_programs() {
  if (const char* named = std::getenv("QUILLMERE_DIALOG_PROGRAM"); named != nullptr && *named != '\0')
    return {{named, std::filesystem::path(named).filename() == "kdialog"}};
  return {{"zenity", false}, {"kdialog", true}};
}

// The first program that starts, run to its end with its own arguments; none when none could start.
std::optional<ProgramResult> run_dialog(const std::vector<std::string>& zenity, const std::vector<std::string>& kdialog,
                                        Streams streams) {
  for (const DialogProgram& program : dialog_programs()) {
    const std::optional<std::filesystem::path> path = find_program(program.name);
    if (!path) continue;
    std::vector<std::string> argv{path->string()};
    const std::vector<std::string>& arguments = program.kdialog ? kdialog : zenity;
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto spawned = spawn(argv, streams);
    if (!spawned) continue;
    return finish(*spawned);
  }
  return std::nullopt;
}

std::string option(std::string_view name, std::string_view value) {
  std::string text(name);
  text += '=';
  text += value;
  return text;
}

// A name kdialog reads after "--" and, for one that does not, never as an option either.
std::string kdialog_name(std::string_view name) {
  return name.starts_with('-') ? "./" + std::string(name) : std::string(name);
}

// A chooser's answer: the path, or none (cancelled, empty, or no program, which is said once).
std::optional<std::filesystem::path> chosen_path(const DialogAnswer& answer) {
  if (answer.end == DialogEnd::Unavailable) std::fprintf(stderr, "%s\n", std::string(kNoDialogProgram).c_str());
  if (answer.end != DialogEnd::Answered || answer.text.empty()) return std::nullopt;
  return std::filesystem::path(answer.text);
}

// The filters as zenity's options, one per filter.
void add_zenity_filters(std::vector<std::string>& arguments, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    std::string value = filter.name + " |";
    for (const std::string& pattern : filter.patterns) value += " " + pattern;
    arguments.push_back(option("--file-filter", value));
  }
}

// The filters as kdialog's one filter argument: a "NAME (patterns)" line each.
void add_kdialog_filters(std::vector<std::string>& arguments, const std::vector<FileFilter>& filters) {
  if (filters.empty()) return;
  std::string lines;
  for (const FileFilter& filter : filters) {
    if (!lines.empty()) lines += '\n';
    lines += filter.name + " (";
    for (std::size_t i = 0; i < filter.patterns.size(); ++i) lines += (i ? " " : "") + filter.patterns[i];
    lines += ')';
  }
  arguments.push_back(lines);
}

// zenity sizes a message to its text, and the window manager then cuts a longer title short ("Could…
// word"): the dialog asks to be wide enough for its title bar to show the title whole, about 9 pixels a
// character and the bar's own icon and buttons.
std::string title_width(std::string_view title) {
  constexpr std::size_t kPerCharacter = 9;
  constexpr std::size_t kTitleBar = 140;
  std::size_t characters = 0;
  for (const char c : title) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return option("--width", std::to_string(characters * kPerCharacter + kTitleBar));
}

// The message kind's option for each program.
struct MessageOptions {
  std::string_view zenity;
  std::string_view kdialog;
};
MessageOptions message_options(MessageKind kind) {
  switch (kind) {
    case MessageKind::Info: return {"--info", "--msgbox"};
    case MessageKind::Warning: return {"--warning", "--sorry"};
  }
  return {"--warning", "--sorry"};
}

// What the opener is given, and which addresses run a program rather than show something.

std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The address's scheme in lower case ("" for none). A single letter before ":" is a drive, not a scheme.
std::string scheme_of(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || colon < 2) return {};
  const std::string_view scheme = address.substr(0, colon);
  if (std::isalpha(static_cast<unsigned char>(scheme.front())) == 0) return {};
  for (char c : scheme) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') return {};
  }
  return lower(scheme);
}

// A path the opener would run rather than show: a desktop entry, or an executable regular file.
bool runs_a_program(const std::string& path) {
  if (path.empty()) return false;
  std::string name = lower(path);
  while (!name.empty() && name.back() == '/') name.pop_back();
  if (name.ends_with(".desktop")) return true;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// The local path of a "file:" address, with and without what follows "?" or "#".
std::vector<std::string> file_address_paths(std::string_view address) {
  std::string_view rest = address.substr(address.find(':') + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  std::vector<std::string> paths{percent_decode_bytes(rest)};
  if (const auto cut = rest.find_first_of("?#"); cut != std::string_view::npos)
    paths.push_back(percent_decode_bytes(rest.substr(0, cut)));
  return paths;
}

}  // namespace native_dialogs_detail

using namespace native_dialogs_detail;

std::optional<std::filesystem::path> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  auto runnable = [](const std::filesystem::path& p) {
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string_view::npos) {
    std::filesystem::path path(name);
    return runnable(path) ? std::optional(path) : std::nullopt;
  }
  const char* search = std::getenv("PATH");
  std::string_view folders = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (!folder.empty()) {
      std::filesystem::path path = std::filesystem::path(folder) / name;
      if (runnable(path)) return path;
    }
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::string ProgramStartError::text() const { return "Cannot run " + program + ": " + std::strerror(error_number); }

std::expected<void, std::string> start_program(const std::vector<std::string>& argv) {
  auto spawned = spawn(argv, Streams::Inherited);
  if (!spawned) return std::unexpected(spawned.error().text());
  return {};
}

std::expected<ProgramResult, std::string> run_program(const std::vector<std::string>& argv) {
  auto spawned = spawn(argv, Streams::Captured);
  if (!spawned) return std::unexpected(spawned.error().text());
  return finish(*spawned);
}

std::expected<int, std::string> run_program_quietly(const std::vector<std::string>& argv) {
  auto spawned = spawn(argv, Streams::Answering);
  if (!spawned) return std::unexpected(spawned.error().text());
  return finish(*spawned).status;
}

std::expected<ProgramResult, ProgramStartError> run_program_with_input(const std::vector<std::string>& argv,
                                                                       std::string_view input) {
  auto spawned = spawn(argv, Streams::Fed);
  if (!spawned) return std::unexpected(spawned.error());
  return finish(*spawned, input);
}

DialogAnswer run_dialog_program(const std::vector<std::string>& zenity, const std::vector<std::string>& kdialog) {
  const std::optional<ProgramResult> ran = run_dialog(zenity, kdialog, Streams::Answering);
  if (!ran) return {DialogEnd::Unavailable, {}};
  if (ran->status != 0) return {DialogEnd::Closed, {}};
  return {DialogEnd::Answered, std::string(trim_white_space(replace_invalid_utf8(ran->output)))};
}

// ---- Messages and questions ----

void show_message_dialog(MessageKind kind, std::string_view title, std::string_view text) {
  const MessageOptions options = message_options(kind);
  const std::vector<std::string> zenity{std::string(options.zenity), option("--title", title), option("--text", text),
                                        "--no-markup", title_width(title)};
  const std::vector<std::string> kdialog{std::string(options.kdialog), std::string(text), "--title", std::string(title)};
  if (run_dialog(zenity, kdialog, Streams::Inherited)) return;
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
               text.data());
}

void show_message_detached(MessageKind kind, std::string title, std::string text) {
  std::thread([kind, title = std::move(title), text = std::move(text)] { show_message_dialog(kind, title, text); })
      .detach();
}

bool ask_to_continue(std::string_view title, std::string_view text, std::string_view cancel_label,
                     std::string_view continue_label) {
  // kdialog's question keeps its own Cancel button.
  const std::vector<std::string> zenity{"--question",
                                        option("--title", title),
                                        option("--text", text),
                                        option("--ok-label", continue_label),
                                        option("--cancel-label", cancel_label),
                                        "--no-markup"};
  const std::vector<std::string> kdialog{"--warningcontinuecancel", std::string(text), "--title", std::string(title),
                                         "--continue-label", std::string(continue_label)};
  const std::optional<ProgramResult> ran = run_dialog(zenity, kdialog, Streams::Inherited);
  if (!ran) {
    std::fprintf(stderr, "Install zenity or kdialog to answer: %.*s\n", static_cast<int>(title.size()), title.data());
    return false;
  }
  return ran->status == 0;
}

QuestionAnswer ask_question(std::string_view title, std::string_view text, std::string_view cancel_label,
                            std::string_view continue_label) {
  return ask_to_continue(title, text, cancel_label, continue_label) ? QuestionAnswer::Continue
                                                                    : QuestionAnswer::Cancel;
}

std::optional<std::string> ask_password(std::string_view title, std::string_view text) {
  // zenity's password dialog has no text of its own: the title carries it.
  const std::vector<std::string> zenity{"--password", option("--title", text.empty() ? title : text)};
  const std::vector<std::string> kdialog{"--password", std::string(text), "--title", std::string(title)};
  const std::optional<ProgramResult> ran = run_dialog(zenity, kdialog, Streams::Answering);
  if (!ran || ran->status != 0) return std::nullopt;
  // Only the line feed ends the typed password: blanks may be part of it.
  std::string typed = ran->output;
  if (const auto end = typed.find('\n'); end != std::string::npos) typed.resize(end);
  return typed;
}

// ---- File choosers ----

std::optional<std::filesystem::path> choose_save_path(std::string_view title, std::string_view proposed_name,
                                                      std::string_view /*button*/,
                                                      const std::vector<FileFilter>& filters) {
  // Neither program lets the file dialog's button be named; both say "Save". zenity asks before a file
  // that exists is replaced.
  std::vector<std::string> zenity{"--file-selection", "--save", option("--title", title),
                                  option("--filename", proposed_name), "--confirm-overwrite"};
  add_zenity_filters(zenity, filters);
  std::vector<std::string> kdialog{"--getsavefilename", "--title", std::string(title), "--",
                                   kdialog_name(proposed_name)};
  add_kdialog_filters(kdialog, filters);
  return chosen_path(run_dialog_program(zenity, kdialog));
}

std::optional<std::filesystem::path> choose_open_path(std::string_view title, const std::vector<FileFilter>& filters) {
  std::vector<std::string> zenity{"--file-selection", option("--title", title)};
  add_zenity_filters(zenity, filters);
  std::vector<std::string> kdialog{"--getopenfilename", "--title", std::string(title), "--", "."};
  add_kdialog_filters(kdialog, filters);
  return chosen_path(run_dialog_program(zenity, kdialog));
}

std::optional<std::filesystem::path> choose_notebook_to_open(std::string_view title) {
  constexpr std::string_view kPatterns = "*.onetoc2 *.one *.onepkg";
  const std::vector<std::string> zenity{"--file-selection", option("--title", title),
                                        option("--file-filter", "Notebooks, sections and packages | " +
                                                                    std::string(kPatterns))};
  const std::vector<std::string> kdialog{"--getopenfilename", "--title", std::string(title), "--", ".",
                                         std::string(kPatterns)};
  return chosen_path(run_dialog_program(zenity, kdialog));
}

std::optional<std::filesystem::path> choose_file_to_open(std::string_view title,
                                                         std::span<const std::string_view> extensions) {
  std::string patterns;
  for (const std::string& pattern : extension_patterns(extensions)) patterns += (patterns.empty() ? "" : " ") + pattern;
  if (patterns.empty()) patterns = "*";
  const std::vector<std::string> zenity{"--file-selection", option("--title", title), option("--file-filter", patterns)};
  const std::vector<std::string> kdialog{"--getopenfilename", "--title", std::string(title), "--", ".", patterns};
  return chosen_path(run_dialog_program(zenity, kdialog));
}

// ---- Dates and times ----

namespace native_dialogs_detail {

constexpr std::string_view kTimePrompt = "Time, as hours and minutes:";

// Each maximal run of the digits 0-9 read as a signed 32-bit number; a run too large for that is left out.
std::vector<int> answer_numbers(std::string_view answer) {
  std::vector<int> numbers;
  for (std::size_t i = 0; i < answer.size();) {
    if (answer[i] < '0' || answer[i] > '9') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < answer.size() && answer[i] >= '0' && answer[i] <= '9') ++i;
    int value = 0;
    const auto [end, error] = std::from_chars(answer.data() + start, answer.data() + i, value);
    if (error == std::errc{}) numbers.push_back(value);
  }
  return numbers;
}

}  // namespace native_dialogs_detail

std::expected<DateTimeChoice, std::string> date_or_time_from_answer(std::uint64_t filetime, bool time_mode,
                                                                    std::string_view answer) {
  const auto another = [] { return std::unexpected(std::string(kChooseAnotherDateOrTime)); };
  std::optional<std::tm> local = filetime_local_tm(filetime);
  if (!local) return std::unexpected(std::string(kDateOutOfRange));
  const std::vector<int> numbers = answer_numbers(answer);
  if (time_mode) {
    if (numbers.size() != 2 || numbers[0] > 23 || numbers[1] > 59) return another();
    const std::string lowered = lower(answer);
    // An afternoon marker moves the morning hours on; a morning one changes nothing, so 12:30 am stays.
    local->tm_hour = numbers[0] < 12 && lowered.find("pm") != std::string::npos ? numbers[0] + 12 : numbers[0];
    local->tm_min = numbers[1];
  } else {
    if (numbers.size() != 3 || numbers[1] < 1 || numbers[1] > 12 || numbers[2] < 1 || numbers[2] > 31)
      return another();
    local->tm_year = numbers[0] - 1900;
    local->tm_mon = numbers[1] - 1;
    local->tm_mday = numbers[2];
  }
  local->tm_isdst = -1;
  // mktime also carries over what does not exist: the 31st of a 30-day month is the 1st of the next.
  errno = 0;
  const std::time_t seconds = std::mktime(&*local);
  if (seconds == static_cast<std::time_t>(-1) && errno == EOVERFLOW) return std::unexpected(std::string(kDateOutOfRange));
  std::int64_t since_1601 = 0;
  std::uint64_t units = 0;
  const std::uint64_t remainder = filetime % kFiletimeUnitsPerSecond;
  if (__builtin_add_overflow(static_cast<std::int64_t>(seconds), kFiletimeEpochSeconds, &since_1601) ||
      since_1601 < 0 ||
      __builtin_mul_overflow(static_cast<std::uint64_t>(since_1601), kFiletimeUnitsPerSecond, &units) ||
      __builtin_add_overflow(units, remainder, &units))
    return std::unexpected(std::string(kDateOutOfRange));
  return DateTimeChoice{units, format_time(*local, "%A, %B %-d, %Y"), format_time_of_day(*local)};
}

std::expected<std::optional<DateTimeChoice>, std::string> choose_date_or_time(std::uint64_t filetime, bool time_mode,
                                                                             std::string_view title) {
  const std::optional<std::tm> local = filetime_local_tm(filetime);
  if (!local) return std::unexpected(std::string(kDateOutOfRange));
  std::vector<std::string> zenity;
  std::vector<std::string> kdialog;
  if (time_mode) {
    const std::string shown = format_time(*local, "%H:%M");
    zenity = {"--entry", option("--title", title), option("--text", kTimePrompt), option("--entry-text", shown)};
    kdialog = {"--inputbox", std::string(kTimePrompt), shown};
  } else {
    zenity = {"--calendar",
              option("--title", title),
              "--text=",
              option("--day", std::to_string(local->tm_mday)),
              option("--month", std::to_string(local->tm_mon + 1)),
              option("--year", std::to_string(local->tm_year + 1900)),
              "--date-format=%Y-%m-%d"};
    kdialog = {"--calendar", std::string(title), "--dateformat", "yyyy-MM-dd"};
  }
  const DialogAnswer answer = run_dialog_program(zenity, kdialog);
  if (answer.end == DialogEnd::Unavailable) return std::unexpected(std::string(kNoDialogProgram));
  if (answer.end == DialogEnd::Closed) return std::optional<DateTimeChoice>();
  auto chosen = date_or_time_from_answer(filetime, time_mode, answer.text);
  if (!chosen) return std::unexpected(chosen.error());
  return std::optional<DateTimeChoice>(std::move(*chosen));
}

// ---- The opener and what an address from a page may do ----

std::expected<void, std::string> desktop_open(std::string_view target) {
  const auto opener = find_program("xdg-open");
  if (!opener) return std::unexpected(std::string("No program opens files on this desktop"));
  auto spawned = spawn({opener->string(), std::string(target)}, Streams::NoInput);
  if (!spawned) return std::unexpected(spawned.error().text());
  // The opened program may run for as long as the user likes; only its exit is collected.
  std::thread([pid = spawned->pid] { (void)wait_for(pid); }).detach();
  return {};
}

std::string normalize_open_address(std::string_view address) {
  std::string target = normalize_link_address(trimmed(address));
  // An address that still begins with "-" ("-x:y" names a scheme) would be read as an option.
  if (target.starts_with('-')) target.insert(0, "./");
  return target;
}

AddressPolicy address_policy(std::string_view address) {
  if (trimmed(address).empty()) return AddressPolicy::Refuse;
  // Judged as the opener would get it.
  const std::string target = normalize_open_address(address);
  const std::string_view text = target;
  if (text.starts_with("//")) return AddressPolicy::Ask;
  const std::string scheme = scheme_of(text);
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return AddressPolicy::Open;
  if (scheme == "file") {
    for (const std::string& path : file_address_paths(text)) {
      if (runs_a_program(path)) return AddressPolicy::Refuse;
    }
    return AddressPolicy::Ask;
  }
  if (!scheme.empty()) return AddressPolicy::Ask;
  // A path of this machine.
  std::string path(text);
  if (path.starts_with("~/")) {
    if (const char* home = std::getenv("HOME")) path = std::string(home) + path.substr(1);
  }
  return runs_a_program(path) ? AddressPolicy::Refuse : AddressPolicy::Ask;
}

std::expected<void, std::string> open_page_address(std::string_view address) {
  const std::string target = normalize_open_address(address);
  switch (address_policy(address)) {
    case AddressPolicy::Open: return desktop_open(target);
    case AddressPolicy::Ask:
      if (ask_question("Open this link?",
                       "This link leads outside the notebook:\n\n" + std::string(trimmed(address)) +
                           "\n\nOpen it only if you trust where it came from.",
                       "Cancel", "Open") == QuestionAnswer::Continue)
        return desktop_open(target);
      return {};
    case AddressPolicy::Refuse:
      show_message_dialog(MessageKind::Warning, "Couldn't open the link",
                          "This link starts a program, so it is not opened from a page:\n\n" +
                              std::string(trimmed(address)));
      return {};
  }
  return {};
}

// ---- The stand-in's log ----

std::vector<std::vector<std::string>> read_standin_log(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> call;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto end = bytes.find('\0', start);
    if (end == std::string::npos) break;
    std::string argument = bytes.substr(start, end - start);
    start = end + 1;
    if (argument == "\036") {
      calls.push_back(std::move(call));
      call.clear();
    } else {
      call.push_back(std::move(argument));
    }
  }
  return calls;
}

}  // namespace quillmere
