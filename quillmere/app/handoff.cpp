// Clipboard hand-off and attachments; see the header.
//
// Index: the clipboard hand-off; the private copies folder; copies for opening; activating, saving and
// playing; removing protected sections' copies.
#include "quillmere/app/handoff.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "quillmere/app/app_state.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/watch/replace_file.hpp"

namespace quillmere {
namespace handoff_detail {

constexpr const char* kMissingTitle = "Couldn't open the file";
constexpr const char* kMissingText = "Open this page in another notebook app to open or save the file.";

std::string system_error(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// An open descriptor closed at scope end.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The folder opened without following a link, and only when it is a folder the user owns that nobody
// else can write into.
std::expected<void, std::string> check_own_folder(const std::filesystem::path& path, bool tighten) {
  Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.fd < 0) return std::unexpected(system_error("Cannot open the folder", path, errno));
  struct stat info {};
  if (::fstat(folder.fd, &info) != 0) return std::unexpected(system_error("Cannot read the folder", path, errno));
  if (info.st_uid != ::geteuid())
    return std::unexpected("The folder " + path.string() + " belongs to another user");
  if ((info.st_mode & 077) != 0) {
    if (!tighten || ::fchmod(folder.fd, 0700) != 0)
      return std::unexpected("The folder " + path.string() + " can be read by other users");
  }
  return {};
}

void write_all(int fd, onestore::ByteView bytes, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return;
    }
    done += static_cast<std::size_t>(wrote);
  }
}

// The folder of the section shown, as its copies are recorded.
std::string shown_section(const AppState& state) {
  return state.section_view ? state.section_view->path : std::string();
}

}  // namespace handoff_detail

using namespace handoff_detail;

// ---- The clipboard hand-off ----

std::expected<HandoffResult, std::string> send_clipboard_text(AppState& state, std::string text) {
  if (state.loop == nullptr || state.clipboard.kind() == ClipboardReader::Kind::Unavailable) {
    state.handoff.pending = std::move(text);
    return HandoffResult::Pending;
  }
  if (auto set = set_clipboard_text(*state.loop, text); !set) {
    state.handoff.pending = std::move(text);
    return std::unexpected(set.error());
  }
  state.handoff.pending.reset();
  return HandoffResult::Delivered;
}

std::expected<void, std::string> connect_clipboard_handoff(AppState& state) {
  if (!state.handoff.pending) return {};
  std::string text = std::move(*state.handoff.pending);
  state.handoff.pending.reset();
  auto sent = send_clipboard_text(state, std::move(text));
  if (!sent) return std::unexpected(sent.error());
  return {};
}

// ---- The private copies folder ----

std::expected<std::filesystem::path, std::string> attachment_copies_folder() {
  std::filesystem::path parent;
  auto absolute = [](const char* value) { return value != nullptr && value[0] == '/'; };
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (absolute(runtime) && check_own_folder(runtime, false)) {
    parent = runtime;
  } else if (const char* cache = std::getenv("XDG_CACHE_HOME"); absolute(cache)) {
    parent = cache;
  } else if (const char* home = std::getenv("HOME"); absolute(home)) {
    parent = std::filesystem::path(home) / ".cache";
  } else {
    return std::unexpected(std::string("No private folder is known for copies of attached files"));
  }
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return std::unexpected("Cannot make the folder " + parent.string() + ": " + error.message());
  const std::filesystem::path base = parent / "Quillmere Attachments";
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(system_error("Cannot make the folder", base, errno));
  if (auto own = check_own_folder(base, true); !own) return std::unexpected(own.error());
  return base;
}

std::expected<std::string, std::string> attachment_copy_name(std::string_view filename) {
  std::string_view name = filename;
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  if (const auto cut = name.find_last_of("/\\"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
    return std::unexpected("The attached file's name \"" + std::string(filename) + "\" can't be used for a copy");
  return std::string(name);
}

// ---- Copies for opening ----

std::expected<std::optional<std::filesystem::path>, std::string> open_attachment_file(
    const onestore::Attachment& object, const std::filesystem::path& folder) {
  if (!object.bytes) {
    show_message_detached(MessageKind::Warning, std::string(kMissingTitle), std::string(kMissingText));
    return std::nullopt;
  }
  auto name = attachment_copy_name(object.filename);
  if (!name) return std::unexpected(name.error());
  Fd base(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (base.fd < 0) return std::unexpected(system_error("Cannot open the folder", folder, errno));
  for (int i = 0; i < 1000; ++i) {
    const std::string number = std::to_string(i);
    if (::mkdirat(base.fd, number.c_str(), 0700) != 0) continue;
    Fd numbered(::openat(base.fd, number.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::filesystem::path path = folder / number / *name;
    if (numbered.fd < 0) return std::unexpected(system_error("Cannot open the folder", folder / number, errno));
    Fd file(::openat(numbered.fd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0) return std::unexpected(system_error("Cannot write", path, errno));
    int error = 0;
    write_all(file.fd, object.bytes->view(), error);
    if (error == 0 && ::fsync(file.fd) != 0) error = errno;
    if (error != 0) {
      (void)::unlinkat(numbered.fd, name->c_str(), 0);  // half a file is no copy
      return std::unexpected(system_error("Cannot write", path, error));
    }
    return path;
  }
  return std::unexpected(std::string("No folder is free for a copy of the file"));
}

// ---- Activating, saving and playing ----

std::expected<void, std::string> activate_attachment(AppState& state, const canvas::canvas_object::File& object) {
  return activate_attachment(state, object.attachment);
}

std::expected<void, std::string> activate_attachment(AppState& state, const onestore::Attachment& object) {
  if (object.recording) return play_recording(state, object);
  auto folder = attachment_copies_folder();
  if (!folder) return std::unexpected(folder.error());
  auto copy = open_attachment_file(object, *folder);
  if (!copy) return std::unexpected(copy.error());
  if (!*copy) return {};
  const std::string section = shown_section(state);
  state.handoff.copies.push_back({(*copy)->parent_path(), section});
  // A protected section's copy is decrypted content: it goes when the section locks or the program ends.
  if (state.library && section_is_protected(*state.library, library_section_path(*state.library, section)))
    note_protected_section(state.handoff, section);
  return desktop_open((*copy)->string());
}

std::expected<void, std::string> save_attachment_as(AppState&, const canvas::canvas_object::File& object) {
  return save_attachment_as(object.attachment);
}

std::expected<void, std::string> save_attachment_as(const onestore::Attachment& object) {
  if (!object.bytes) {
    show_message_detached(MessageKind::Warning, std::string(kMissingTitle), std::string(kMissingText));
    return {};
  }
  const auto chosen = choose_save_path("Save As", object.filename, "Save", {});
  if (!chosen) return {};
  // A failed write leaves a file the user chose to replace as it was.
  const onestore::ByteView bytes = object.bytes->view();
  std::filesystem::path partial = *chosen;
  partial += ".partial";
  if (auto replaced = replace_file(*chosen, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, partial);
      !replaced)
    return std::unexpected("Cannot write " + chosen->string() + ": " + replaced.error());
  return {};
}

std::expected<void, std::string> play_recording(AppState&, const onestore::Attachment&) {
  // The transport plays what a recorder's player gives it; no player is made for a stored recording yet.
  return std::unexpected(std::string("Playing recordings is not available yet"));
}

// ---- Removing protected sections' copies ----

void note_protected_section(HandoffState& handoff, std::string section) {
  handoff.protected_sections.insert(std::move(section));
}

void remove_protected_attachment_copies(HandoffState& handoff, std::optional<std::string_view> section) {
  std::erase_if(handoff.copies, [&](const AttachmentCopy& copy) {
    const bool chosen = section ? copy.section == *section : handoff.protected_sections.contains(copy.section);
    if (!chosen) return false;
    std::error_code error;
    std::filesystem::remove_all(copy.folder, error);
    if (error) std::fprintf(stderr, "Cannot remove %s: %s\n", copy.folder.c_str(), error.message().c_str());
    return true;
  });
}

}  // namespace quillmere
