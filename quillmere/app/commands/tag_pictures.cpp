#include "quillmere/app/commands/tag_pictures.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "quillmere/app/services/page/small_commands.hpp"
#include "quillmere/app/views/shell/tag_icons.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace tag_pictures_detail {

TagPictureFault unusable_picture() { return {"Couldn't use the picture", "Choose a PNG or SVG picture."}; }
TagPictureFault unkept_picture(std::string reason) { return {"Couldn't keep the picture", std::move(reason)}; }
std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// `bytes` as the new file `file`: written to a sibling of a name of its own, then renamed into place,
// so that the name never shows part of a picture. A file already there is left as it is.
std::expected<void, std::string> create_new_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) return {};
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path partial =
      file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) + "." +
                            std::to_string(serial.fetch_add(1)) + ".partial");
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return std::unexpected(errno_text(errno));
  std::size_t written = 0;
  int failure = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(partial.c_str(), file.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(partial.c_str());
    return std::unexpected(errno_text(failure));
  }
  return {};
}

}  // namespace tag_pictures_detail

std::expected<std::string, TagPictureFault> store_tag_picture(const std::optional<std::filesystem::path>& folder,
                                                              std::span<const std::uint8_t> file) {
  using namespace tag_pictures_detail;
  const std::optional<canvas::StoredTagPicture> prepared = canvas::import_tag_picture(file);
  if (!prepared) return std::unexpected(unusable_picture());
  if (prepared->bytes.size() > kTagPictureLimit)
    return std::unexpected(TagPictureFault{"Couldn't use the picture", "Choose an SVG of 1 MB or less."});
  if (!folder) return std::unexpected(unkept_picture("There is no configuration folder to keep it in."));
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (error) return std::unexpected(unkept_picture(error.message()));
  std::string name = notebook::sha256_hex_key(prepared->bytes, prepared->extension);
  if (auto created = create_new_file(*folder / name, prepared->bytes); !created)
    return std::unexpected(unkept_picture(created.error()));
  (void)remember_tag_picture(name, prepared->bytes);
  return name;
}

std::expected<std::string, TagPictureFault> store_tag_picture_file(const std::optional<std::filesystem::path>& folder,
                                                                   const std::filesystem::path& file) {
  using namespace tag_pictures_detail;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::unexpected(unusable_picture());
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > kTagPictureFileLimit) return std::unexpected(unusable_picture());
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(unusable_picture());
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() > kTagPictureFileLimit) return std::unexpected(unusable_picture());
  return store_tag_picture(folder, bytes);
}

void take_tag_picture(TagEditorState& editor, std::string name) {
  editor.tag.art = std::move(name);
  if (editor.tag.shape == 0) editor.tag.shape = kPictureFallbackShape;
}

std::expected<void, std::string> import_tag_picture(AppState& state) {
  const auto editing = [&] {
    return state.dialogs.customize_tags && state.dialogs.customize_tags->editor.mode != TagEditorMode::None;
  };
  if (!editing()) return {};
  static constexpr std::string_view kPictures[] = {"png", "svg"};
  const std::optional<std::filesystem::path> chosen = choose_file_to_open("Custom Image", kPictures);
  if (!chosen) return {};
  std::expected<std::string, TagPictureFault> stored = store_tag_picture_file(tag_art_folder(state), *chosen);
  if (!stored) {
    show_message_detached(MessageKind::Warning, stored.error().title, stored.error().text);
    return {};
  }
  // The file dialog waited for the user; the editor may have gone meanwhile, the picture stays kept.
  if (!editing()) return {};
  take_tag_picture(state.dialogs.customize_tags->editor, std::move(*stored));
  request_redraw(state);
  return {};
}

}  // namespace quillmere
