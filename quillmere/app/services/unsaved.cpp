// A change that failed to save; see the header.
#include "quillmere/app/services/unsaved.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {
namespace unsaved_detail {

bool only_white_space(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

// Every element's text in walk order, so that the paragraphs of table cells are kept too; an element
// without text gives an empty line.
std::string outline_text(const canvas::EditableOutline& outline) {
  std::string text;
  bool first = true;
  canvas::ElementWalk walk = canvas::outline_elements(outline.document);
  while (const std::optional<canvas::ElementRef> element = canvas::next_element(walk)) {
    const auto* words = std::get_if<onestore::TextObject>(&element->paragraph->content);
    if (!first) text += '\n';
    first = false;
    if (words) text += words->text.text;
  }
  return text;
}

// A file name of the section's name and the local time, with nothing a folder would take apart.
std::string recovery_name(std::string_view section, int attempt) {
  std::string stem = recording_file_name(std::filesystem::path(std::string(section)).stem().string());
  if (stem.empty() || stem == "." || stem == "..") stem = "Page";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "";
  if (localtime_r(&now, &local) != nullptr) (void)std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  return stem + " " + stamp + (attempt > 0 ? " (" + std::to_string(attempt + 1) + ")" : "") + ".txt";
}

std::expected<std::filesystem::path, std::string> write_new_file(const std::filesystem::path& folder,
                                                                 std::string_view section, std::string_view text) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected("Cannot make " + folder.string() + ": " + error.message());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = folder / recovery_name(section, attempt);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return std::unexpected("Cannot write " + path.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    int failed = 0;
    while (done < text.size()) {
      const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) {
        failed = errno;
        break;
      }
      done += static_cast<std::size_t>(wrote);
    }
    if (failed == 0 && ::fsync(fd) != 0) failed = errno;
    ::close(fd);
    if (failed != 0) {
      ::unlink(path.c_str());
      return std::unexpected("Cannot write " + path.string() + ": " + std::strerror(failed));
    }
    return path;
  }
  return std::unexpected("Cannot write a new file in " + folder.string());
}

}  // namespace unsaved_detail

using namespace unsaved_detail;

Walk<std::string> next_text_block(const canvas::PageEditor& editor) {
  return walk_each(canvas::editor_outlines(editor), [](const canvas::EditableOutline* outline) -> std::optional<std::string> {
    if (outline->title) return std::nullopt;
    std::string text = outline_text(*outline);
    if (only_white_space(text)) return std::nullopt;
    return text;
  });
}

std::string page_texts(const canvas::PageEditor& editor) {
  std::string joined;
  for (const std::string& text : next_text_block(editor)) {
    if (!joined.empty()) joined += "\n\n";
    joined += text;
  }
  return joined;
}

std::expected<std::filesystem::path, std::string> keep_recovered_text(const std::filesystem::path& cache_dir,
                                                                      std::string_view section, std::string_view text) {
  std::vector<std::filesystem::path> folders;
  if (!cache_dir.empty()) folders.push_back(cache_dir / "Recovered changes");
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    folders.push_back(std::filesystem::path(data) / "Quillmere" / "Recovered changes");
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folders.push_back(std::filesystem::path(home) / ".local" / "share" / "Quillmere" / "Recovered changes");
  }
  std::string failures;
  for (const std::filesystem::path& folder : folders) {
    auto written = write_new_file(folder, section, text);
    if (written) return written;
    failures += (failures.empty() ? "" : "; ") + written.error();
  }
  return std::unexpected(failures.empty() ? std::string("No folder is known for the text") : failures);
}

namespace unsaved_detail {

std::expected<void, std::string> keep_unsaved_change(AppState& state) {
  const std::string text = page_texts(state.canvas->editor);
  const auto sent = send_clipboard_text(state, text);
  std::string told = "The page now shows what was last saved. Your text is on the clipboard to paste back.";
  if (!sent || *sent != HandoffResult::Delivered) {
    // The clipboard has not taken it: the text is kept in a file, or the page stays as it is.
    const std::string section = state.section_view ? state.section_view->path : std::string();
    auto kept = keep_recovered_text(state.cache_dir, section, text);
    if (!kept) {
      return std::unexpected("The change could not be saved, and its text could not be kept: " + kept.error() +
                             "; the page still shows it");
    }
    told = "The page now shows what was last saved. Your text could not be put on the clipboard; it is kept in " +
           kept->string() + ".";
  }
  (void)canvas::take_page_changes(*state.canvas);  // the changes the section did not take are given up
  if (auto reverted = canvas::revert_provisional_edit(state.canvas->editor, state.canvas->layout); !reverted)
    return std::unexpected(failure_text(canvas::CanvasFailure(reverted.error())));
  if (auto shown = show_saved_page(state); !shown) return shown;
  show_message_detached(MessageKind::Warning, "Change not saved", told);
  return {};
}

}  // namespace unsaved_detail

std::expected<void, std::string> report_unsaved_change(AppState& state, std::string_view message) {
  std::fprintf(stderr, "Saving failed: %.*s\n", static_cast<int>(message.size()), message.data());
  auto kept = unsaved_detail::keep_unsaved_change(state);
  // The page still shows the change, which is nowhere else: the user must hear that it is not saved.
  // Said once, as a section that refuses edits refuses every keystroke.
  if (!kept) tell_failure_once(state, "Change not saved", kept.error());
  return kept;
}

}  // namespace quillmere
