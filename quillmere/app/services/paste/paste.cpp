// The clipboard pasted into the page; see the header.
#include "quillmere/app/services/paste/paste.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "draw/draw.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/dropped.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/profile.hpp"
#include "quillmere/app/state/user_event.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/watch/file_address.hpp"
#include "quillmere/window/clipboard.hpp"

namespace quillmere {
namespace paste_detail {

using Result = std::expected<void, std::string>;

std::uint32_t language() { return canvas::language_id_for_tag(user_language_tag()); }

// The outcome of a canvas call taken into the state; its failure is the paste's.
Result recorded(AppState& state, const canvas::CanvasOutcome& outcome) {
  if (const canvas::CanvasFailure* failure = outcome.failure()) return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  return {};
}

Result paste_plain_text(AppState& state, std::string_view text) {
  return recorded(state, canvas::paste_text(*state.canvas, text, language()));
}

constexpr const char* kNotAPictureAddress = "The pasted picture's address is not fetched";

// A regular file's bytes, at most `cap`; a device, a pipe or a folder is refused before anything is read.
// The address comes from whatever put HTML on the clipboard, so it may name /dev/zero or a pipe that never
// ends: the kind is checked before the file is opened (a device is never opened), and again on what was
// opened, without blocking, in case the name changed in between.
std::expected<std::vector<std::uint8_t>, std::string> file_address_bytes(std::string_view address, std::uint64_t cap) {
  const std::optional<std::string> path = local_file_path(address);
  if (!path) return std::unexpected(std::string(kNotAPictureAddress));
  const std::string not_regular = "The pasted picture's file " + *path + " is not a regular file";
  const std::string too_large = "The pasted picture's file " + *path + " is too large";
  struct stat named {};
  if (::stat(path->c_str(), &named) != 0) return std::unexpected("Couldn't read the pasted picture's file " + *path);
  if (!S_ISREG(named.st_mode)) return std::unexpected(not_regular);
  if (static_cast<std::uint64_t>(named.st_size) > cap) return std::unexpected(too_large);
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected("Couldn't read the pasted picture's file " + *path);
  struct stat about {};
  std::vector<std::uint8_t> bytes;
  std::string failed;
  if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
    failed = not_regular;
  } else if (static_cast<std::uint64_t>(about.st_size) > cap) {
    failed = too_large;
  } else {
    bytes.resize(static_cast<std::size_t>(about.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got != bytes.size()) failed = "Couldn't read the pasted picture's file " + *path;
  }
  ::close(fd);
  if (!failed.empty()) return std::unexpected(std::move(failed));
  return bytes;
}

// The fetch of the picture for a place the paste left, on a thread of its own; what it brings is taken
// in by the UI thread.
void start_fetch(AppState& state, RemotePicture picture, canvas::PicturePlace place) {
  const std::optional<onestore::ExGuid> page =
      state.section_view ? state.section_view->current_page : std::optional<onestore::ExGuid>{};
  spawn_detached([proxy = state.proxy, picture = std::move(picture), place, page]() mutable {
    auto fetched = std::make_shared<std::expected<PastedPicture, std::string>>(fetch_pasted_picture(picture));
    (void)proxy.post(user_event::JobDone{[fetched, place, page](AppState& app) {
      return finish_pasted_picture(app, page, place, std::move(*fetched));
    }});
  });
}

Result paste_html(AppState& state, std::string_view html) {
  std::vector<RemotePicture> remote;
  std::vector<PastePiece> read = paste_html_fragment(html, remote);
  std::vector<canvas::ClipboardPiece> pieces;
  pieces.reserve(read.size());
  for (PastePiece& piece : read) {
    std::visit(onestore::overloaded{
                   [&](paste_piece::Text& text) { pieces.emplace_back(canvas::clipboard_piece::Text{std::move(text.text)}); },
                   [&](paste_piece::Picture& picture) {
                     pieces.emplace_back(canvas::clipboard_piece::Picture{std::move(picture.bytes), picture.size.width,
                                                                          picture.size.height});
                   },
                   [&](paste_piece::PendingPicture&) { pieces.emplace_back(canvas::clipboard_piece::PendingPicture{}); },
               },
               piece);
  }
  canvas::PasteOutcome pasted = canvas::paste_content(*state.canvas, std::move(pieces), language());
  if (auto taken = recorded(state, pasted.outcome); !taken) return taken;
  const std::size_t pairs = std::min(remote.size(), pasted.places.size());
  for (std::size_t i = 0; i < pairs; ++i) start_fetch(state, std::move(remote[i]), pasted.places[i]);
  return {};
}

}  // namespace paste_detail

namespace pd = paste_detail;

bool WindowClipboard::connected() const { return state_.clipboard.kind() != ClipboardReader::Kind::Unavailable; }

std::expected<std::vector<std::filesystem::path>, std::string> WindowClipboard::files() {
  return read_clipboard_files(state_.clipboard);
}
std::expected<std::string, std::string> WindowClipboard::html() { return read_clipboard_html(state_.clipboard); }
std::expected<std::string, std::string> WindowClipboard::text() {
  return read_clipboard_text(state_.clipboard, *state_.loop);
}
std::expected<std::vector<std::uint8_t>, std::string> WindowClipboard::picture() {
  return read_clipboard_image(state_.clipboard);
}

std::string user_language_tag() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0) continue;
    std::string tag(value);
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX") break;
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
  }
  return "en-US";
}

std::expected<void, std::string> paste_into_page(AppState& state, ClipboardSource& clipboard) {
  if (!state.canvas) return {};
  const Instant start = Clock::now();
  if (!clipboard.connected()) {
    if (!state.handoff.pending || state.handoff.pending->empty()) return {};
    const std::string text = *state.handoff.pending;
    return pd::paste_plain_text(state, text);
  }
  if (auto files = clipboard.files(); files && !files->empty()) {
    for (const std::filesystem::path& file : *files)
      if (auto put = insert_dropped_file(state, file); !put) return put;
    return {};
  }
  if (auto html = clipboard.html(); html && html_has_picture(*html)) return pd::paste_html(state, *html);
  if (auto text = clipboard.text(); text && !text->empty()) {
    profile_log("paste read", start);
    auto pasted = pd::paste_plain_text(state, *text);
    profile_log("paste", start);
    return pasted;
  }
  if (auto png = clipboard.picture()) return insert_picture_file(state, onestore::SharedBytes(std::move(*png)));
  return {};
}

std::expected<void, std::string> paste_into_page(AppState& state) {
  WindowClipboard clipboard(state);
  return paste_into_page(state, clipboard);
}

bool fetchable_picture_source(std::string_view source) {
  return source.starts_with("https://") || source.starts_with("http://") || source.starts_with("file://");
}

DownloadLimits pasted_picture_limits() {
  DownloadLimits limits;
  limits.max_bytes = 64ull << 20;
  limits.max_time = std::chrono::seconds(10);
  return limits;
}

std::expected<PastedPicture, std::string> fetch_pasted_picture(const RemotePicture& picture,
                                                               const DownloadLimits& limits) {
  std::expected<std::vector<std::uint8_t>, std::string> bytes = std::unexpected(std::string(pd::kNotAPictureAddress));
  if (picture.address.starts_with("file://")) {
    bytes = pd::file_address_bytes(picture.address, limits.max_bytes);
  } else if (fetchable_picture_source(picture.address)) {
    auto fetched = download(picture.address, limits);
    if (fetched) bytes = std::move(*fetched);
    else bytes = std::unexpected(std::move(fetched.error().text));
  }
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const std::optional<PictureSize> size = pasted_picture_size(*bytes, picture.requested);
  if (!size) return std::unexpected(std::string("The pasted picture's file is not a picture"));
  return PastedPicture{onestore::SharedBytes(std::move(*bytes)), *size};
}

std::expected<void, std::string> finish_pasted_picture(AppState& state, const std::optional<onestore::ExGuid>& page,
                                                       const canvas::PicturePlace& place,
                                                       std::expected<PastedPicture, std::string> fetched) {
  if (!fetched) {
    // Said once for each reason: a paste of many pictures from one unreachable site fails alike for each.
    tell_failure_once(state, "Couldn't paste the picture", fetched.error());
    return std::unexpected("Couldn't put in the pasted picture: " + fetched.error());
  }
  if (!state.canvas) return {};
  const std::optional<onestore::ExGuid> shown =
      state.section_view ? state.section_view->current_page : std::optional<onestore::ExGuid>{};
  if (shown != page) return {};
  return pd::recorded(state, canvas::insert_picture_at(*state.canvas, place, std::move(fetched->bytes),
                                                       fetched->size.width, fetched->size.height));
}

}  // namespace quillmere
