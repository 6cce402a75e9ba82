// Clipboard hand-off and attachments; see the header.
//
// Index: the clipboard hand-off; the private copies folder; copies for opening; activating, saving and
// playing; removing protected sections' copies.
#include "quillmere/app/services/handoff.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/page/recorder.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/private_folder.hpp"
#include "quillmere/watch/replace_file.hpp"

namespace quillmere {
namespace handoff_detail {

constexpr const char* kMissingTitle = "Couldn't open the file";
constexpr const char* kMissingText = "Open this page in another notebook app to open or save the file.";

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
  return private_folder("Quillmere Attachments");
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
  OwnedFd base(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (base.fd < 0) return std::unexpected(system_error_text("Cannot open the folder", folder, errno));
  for (int i = 0; i < 1000; ++i) {
    const std::string number = std::to_string(i);
    if (::mkdirat(base.fd, number.c_str(), 0700) != 0) continue;
    OwnedFd numbered(::openat(base.fd, number.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::filesystem::path path = folder / number / *name;
    if (numbered.fd < 0) return std::unexpected(system_error_text("Cannot open the folder", folder / number, errno));
    OwnedFd file(::openat(numbered.fd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0) return std::unexpected(system_error_text("Cannot write", path, errno));
    int error = 0;
    write_all(file.fd, object.bytes->view(), error);
    if (error == 0 && ::fsync(file.fd) != 0) error = errno;
    if (error != 0) {
      (void)::unlinkat(numbered.fd, name->c_str(), 0);  // half a file is no copy
      return std::unexpected(system_error_text("Cannot write", path, error));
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
  if (object.recording) return play_recording(state, object, 0);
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
