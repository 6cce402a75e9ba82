// The dialogs and the opener; see the header for the programs' options and the stand-in's contract.
//
// Index: programs run from an argument vector; the dialog program and its options; the opener and
// what an address from a page may do; the stand-in's log.
#include "quillmere/desktop/native_dialogs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace quillmere {
namespace native_dialogs_detail {

// ---- Programs run from an argument vector ----

struct Spawned {
  pid_t pid = -1;
  int output = -1;  // the read end of the child's standard output, when captured
};

// Dialogs and openers read nothing from the program's own input; a started program keeps it.
enum class Input : std::uint8_t { Nothing, Inherited };

std::expected<Spawned, std::string> spawn(const std::vector<std::string>& argv, bool capture,
                                          Input input = Input::Nothing) {
  if (argv.empty()) return std::unexpected(std::string("No program to run"));
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  if (capture && ::pipe2(pipe_fds, O_CLOEXEC) != 0)
    return std::unexpected("Cannot run " + argv[0] + ": " + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input == Input::Nothing) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (capture) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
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
  if (capture) ::close(pipe_fds[1]);
  if (failed != 0) {
    if (capture) ::close(pipe_fds[0]);
    return std::unexpected("Cannot run " + argv[0] + ": " + std::strerror(failed));
  }
  return Spawned{pid, capture ? pipe_fds[0] : -1};
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- The dialog program and its options ----

struct DialogProgram {
  std::filesystem::path path;
  bool kdialog = false;
};

std::optional<DialogProgram> dialog_program() {
  if (const char* named = std::getenv("QUILLMERE_DIALOG_PROGRAM"); named != nullptr && *named != '\0') {
    std::filesystem::path path(named);
    return DialogProgram{path, path.filename() == "kdialog"};
  }
  if (auto zenity = find_program("zenity")) return DialogProgram{*zenity, false};
  if (auto kdialog = find_program("kdialog")) return DialogProgram{*kdialog, true};
  return std::nullopt;
}

std::string option(std::string_view name, std::string_view value) {
  std::string text(name);
  text += '=';
  text += value;
  return text;
}

// Runs the dialog; none when no program could be started.
std::optional<ProgramResult> run_dialog_program(const DialogProgram& program, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), program.path.string());
  auto result = run_program(arguments);
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().c_str());
    return std::nullopt;
  }
  return *result;
}

// ---- The opener and what an address from a page may do ----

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

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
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
  std::vector<std::string> paths{percent_decoded(rest)};
  if (const auto cut = rest.find_first_of("?#"); cut != std::string_view::npos)
    paths.push_back(percent_decoded(rest.substr(0, cut)));
  return paths;
}

// A file dialog's filters put after its arguments, run, and its answer: the first line of its output.
std::optional<std::filesystem::path> chosen_path(const DialogProgram& program, std::vector<std::string> arguments,
                                                 const std::vector<FileFilter>& filters) {
  if (program.kdialog && !filters.empty()) {
    std::string lines;
    for (const FileFilter& filter : filters) {
      if (!lines.empty()) lines += '\n';
      lines += filter.name + " (";
      for (std::size_t i = 0; i < filter.patterns.size(); ++i) lines += (i ? " " : "") + filter.patterns[i];
      lines += ')';
    }
    arguments.push_back(lines);
  }
  if (!program.kdialog) {
    for (const FileFilter& filter : filters) {
      std::string value = filter.name + " |";
      for (const std::string& pattern : filter.patterns) value += " " + pattern;
      arguments.push_back(option("--file-filter", value));
    }
  }
  const auto result = run_dialog_program(program, std::move(arguments));
  if (!result || result->status != 0) return std::nullopt;
  std::string_view path = result->output;
  if (const auto end = path.find('\n'); end != std::string_view::npos) path = path.substr(0, end);
  if (path.empty()) return std::nullopt;
  return std::filesystem::path(path);
}

std::string_view level_option(MessageLevel level) {
  switch (level) {
    case MessageLevel::Info: return "info";
    case MessageLevel::Warning: return "warning";
    case MessageLevel::Error: return "error";
  }
  return "info";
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

std::expected<void, std::string> start_program(const std::vector<std::string>& argv) {
  auto spawned = spawn(argv, false, Input::Inherited);
  if (!spawned) return std::unexpected(spawned.error());
  return {};
}

std::expected<ProgramResult, std::string> run_program(const std::vector<std::string>& argv) {
  auto spawned = spawn(argv, true);
  if (!spawned) return std::unexpected(spawned.error());
  ProgramResult result;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(spawned->output, buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(spawned->output);
  result.status = wait_for(spawned->pid);
  return result;
}

void show_message_dialog(MessageLevel level, std::string_view title, std::string_view text) {
  const auto program = dialog_program();
  if (program) {
    std::vector<std::string> arguments;
    if (program->kdialog) {
      const std::string_view kind = level == MessageLevel::Info      ? "--msgbox"
                                    : level == MessageLevel::Warning ? "--sorry"
                                                                     : "--error";
      arguments = {"--title", std::string(title), std::string(kind), std::string(text)};
    } else {
      arguments = {"--" + std::string(level_option(level)), option("--title", title), option("--text", text),
                   "--no-markup"};
    }
    if (run_dialog_program(*program, std::move(arguments))) return;
  }
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
               text.data());
}

void show_message_detached(MessageLevel level, std::string title, std::string text) {
  std::thread([level, title = std::move(title), text = std::move(text)] { show_message_dialog(level, title, text); })
      .detach();
}

QuestionAnswer ask_question(std::string_view title, std::string_view text, std::string_view cancel_label,
                            std::string_view continue_label) {
  const auto program = dialog_program();
  if (!program) return QuestionAnswer::Cancel;
  std::vector<std::string> arguments;
  if (program->kdialog) {
    arguments = {"--title",        std::string(title),        "--warningcontinuecancel", std::string(text),
                 "--cancel-label", std::string(cancel_label), "--continue-label",        std::string(continue_label)};
  } else {
    arguments = {"--question", option("--title", title), option("--text", text), "--no-markup",
                 option("--cancel-label", cancel_label), option("--ok-label", continue_label)};
  }
  const auto result = run_dialog_program(*program, std::move(arguments));
  return result && result->status == 0 ? QuestionAnswer::Continue : QuestionAnswer::Cancel;
}

namespace native_dialogs_detail {

// The program's first line of output after a zero exit status.
std::optional<std::string> answered_line(const DialogProgram& program, std::vector<std::string> arguments) {
  const auto result = run_dialog_program(program, std::move(arguments));
  if (!result || result->status != 0) return std::nullopt;
  std::string_view typed = result->output;
  if (const auto end = typed.find('\n'); end != std::string_view::npos) typed = typed.substr(0, end);
  return std::string(typed);
}

}  // namespace native_dialogs_detail

std::optional<CalendarDay> ask_calendar_day(std::string_view title, CalendarDay shown) {
  const auto program = dialog_program();
  if (!program) return std::nullopt;
  std::vector<std::string> arguments;
  if (program->kdialog) {
    arguments = {"--title", std::string(title), "--dateformat", "yyyy-MM-dd", "--calendar", std::string(title)};
  } else {
    arguments = {"--calendar",
                 option("--title", title),
                 "--text=",
                 option("--day", std::to_string(shown.day)),
                 option("--month", std::to_string(shown.month)),
                 option("--year", std::to_string(shown.year)),
                 "--date-format=%Y-%m-%d"};
  }
  const std::optional<std::string> answer = native_dialogs_detail::answered_line(*program, std::move(arguments));
  if (!answer) return std::nullopt;
  CalendarDay day;
  char dash1 = 0, dash2 = 0;
  int used = 0;
  if (std::sscanf(answer->c_str(), "%d%c%d%c%d%n", &day.year, &dash1, &day.month, &dash2, &day.day, &used) != 5 ||
      dash1 != '-' || dash2 != '-' || static_cast<std::size_t>(used) != answer->size() || day.month < 1 ||
      day.month > 12 || day.day < 1 || day.day > 31)
    return std::nullopt;
  return day;
}

std::optional<std::string> ask_text_line(std::string_view title, std::string_view text, std::string_view initial) {
  const auto program = dialog_program();
  if (!program) return std::nullopt;
  std::vector<std::string> arguments;
  if (program->kdialog) {
    arguments = {"--title", std::string(title), "--inputbox", std::string(text), std::string(initial)};
  } else {
    arguments = {"--entry", option("--title", title), option("--text", text), option("--entry-text", initial)};
  }
  return native_dialogs_detail::answered_line(*program, std::move(arguments));
}

std::optional<std::string> ask_password(std::string_view title, std::string_view text) {
  const auto program = dialog_program();
  if (!program) return std::nullopt;
  std::vector<std::string> arguments;
  if (program->kdialog) {
    arguments = {"--title", std::string(title), "--password", std::string(text)};
  } else {
    // zenity's password dialog has no text of its own: the title carries it.
    arguments = {"--password", option("--title", text.empty() ? title : text)};
  }
  return native_dialogs_detail::answered_line(*program, std::move(arguments));
}

std::optional<std::filesystem::path> choose_save_path(std::string_view title, std::string_view proposed_name,
                                                      std::string_view /*button*/,
                                                      const std::vector<FileFilter>& filters) {
  // Neither program lets the file dialog's button be named; both say "Save".
  const auto program = dialog_program();
  if (!program) return std::nullopt;
  std::vector<std::string> arguments;
  if (program->kdialog) {
    arguments = {"--title", std::string(title), "--getsavefilename", std::string(proposed_name)};
  } else {
    arguments = {"--file-selection", "--save", "--confirm-overwrite", option("--title", title),
                 option("--filename", proposed_name)};
  }
  return chosen_path(*program, std::move(arguments), filters);
}

std::optional<std::filesystem::path> choose_open_path(std::string_view title, const std::vector<FileFilter>& filters) {
  const auto program = dialog_program();
  if (!program) return std::nullopt;
  std::vector<std::string> arguments;
  if (program->kdialog) {
    arguments = {"--title", std::string(title), "--getopenfilename", "."};
  } else {
    arguments = {"--file-selection", option("--title", title)};
  }
  return chosen_path(*program, std::move(arguments), filters);
}

std::expected<void, std::string> desktop_open(std::string_view target) {
  const auto opener = find_program("xdg-open");
  if (!opener) return std::unexpected(std::string("No program opens files on this desktop"));
  auto spawned = spawn({opener->string(), std::string(target)}, false);
  if (!spawned) return std::unexpected(spawned.error());
  // The opened program may run for as long as the user likes; only its exit is collected.
  std::thread([pid = spawned->pid] { (void)wait_for(pid); }).detach();
  return {};
}

std::string normalize_open_address(std::string_view address) {
  const std::string_view text = trimmed(address);
  if (text.starts_with("\\\\")) {
    std::string out = "smb://";
    for (char c : text.substr(2)) out += c == '\\' ? '/' : c;
    return out;
  }
  if (text.starts_with('-')) return "./" + std::string(text);
  return std::string(text);
}

AddressPolicy address_policy(std::string_view address) {
  const std::string_view text = trimmed(address);
  if (text.empty()) return AddressPolicy::Refuse;
  if (text.starts_with("\\\\") || text.starts_with("//")) return AddressPolicy::Ask;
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
      show_message_dialog(MessageLevel::Warning, "Couldn't open the link",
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
