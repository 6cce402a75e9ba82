// The clipboard pasted into the page; see the header.
#include "quillmere/app/paste/paste.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "draw/draw.hpp"
#include "quillmere/app/app_state.hpp"
#include "quillmere/app/dropped.hpp"
#include "quillmere/app/failure_text.hpp"
#include "quillmere/app/user_event.hpp"
#include "quillmere/library/library.hpp"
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

std::optional<PastedPicture> png_picture(std::vector<std::uint8_t> png) {
  onestore::SharedBytes bytes(std::move(png));
  const auto dimensions = draw::image_dimensions(bytes.view());
  if (!dimensions) return std::nullopt;
  return PastedPicture{std::move(bytes), dimensions->width, dimensions->height};
}

constexpr const char* kNotAPictureAddress = "The pasted picture's address is not fetched";

// The path of a file: address on this machine ("file:///p", "file://localhost/p", "file:/p"),
// percent-decoded; none for another host, a relative path or a NUL byte.
std::optional<std::string> file_address_path(std::string_view address) {
  std::string_view rest = address.substr(5);  // past "file:"
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      c = static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    path += c;
  }
  return path;
}

// A regular file's bytes, at most `cap`; a device, a pipe or a folder is refused before anything is read.
std::expected<std::vector<std::uint8_t>, std::string> file_address_bytes(std::string_view address, std::uint64_t cap) {
  const std::optional<std::string> path = file_address_path(address);
  if (!path) return std::unexpected(std::string(kNotAPictureAddress));
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected("Couldn't read the pasted picture's file " + *path);
  struct stat about {};
  std::vector<std::uint8_t> bytes;
  std::string failed;
  if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
    failed = "The pasted picture's file " + *path + " is not a regular file";
  } else if (static_cast<std::uint64_t>(about.st_size) > cap) {
    failed = "The pasted picture's file " + *path + " is too large";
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
void start_fetch(AppState& state, PictureReference reference, canvas::PicturePlace place) {
  const std::optional<onestore::ExGuid> page =
      state.section_view ? state.section_view->current_page : std::optional<onestore::ExGuid>{};
  spawn_detached([proxy = state.proxy, reference = std::move(reference), place, page]() mutable {
    auto fetched = std::make_shared<std::expected<PastedPicture, std::string>>(fetch_pasted_picture(reference));
    (void)proxy.post(user_event::JobDone{[fetched, place, page](AppState& app) {
      return finish_pasted_picture(app, page, place, std::move(*fetched));
    }});
  });
}

Result paste_html(AppState& state, std::string_view html, ClipboardSource& clipboard) {
  HtmlFragment fragment = paste_html_fragment(html);
  const auto references = std::ranges::count_if(
      fragment.pieces, [](const HtmlPiece& piece) { return std::holds_alternative<PictureReference>(piece); });
  std::vector<canvas::ClipboardPiece> pieces;
  std::vector<PictureReference> pending;
  // Text after text (an alternative text between two runs) joins the run before, a space apart as the
  // words were where the picture stood.
  const auto put_text = [&pieces](std::string text) {
    if (text.empty()) return;
    auto* last = pieces.empty() ? nullptr : std::get_if<canvas::clipboard_piece::Text>(&pieces.back());
    if (last == nullptr) {
      pieces.emplace_back(canvas::clipboard_piece::Text{std::move(text)});
      return;
    }
    const bool spaced = last->text.empty() || last->text.back() == ' ' || last->text.back() == '\n' ||
                        text.front() == ' ' || text.front() == '\n';
    last->text += spaced ? text : " " + text;
  };
  for (HtmlPiece& piece : fragment.pieces) {
    if (auto* text = std::get_if<std::string>(&piece)) {
      put_text(std::move(*text));
      continue;
    }
    PictureReference& reference = std::get<PictureReference>(piece);
    std::optional<PastedPicture> at_hand = inline_picture(reference);
    if (!at_hand && references == 1) {
      if (auto picture = clipboard.picture()) {
        if ((at_hand = png_picture(std::move(*picture)))) {
          const auto [width, height] = html_picture_size(reference, at_hand->width, at_hand->height);
          at_hand->width = width;
          at_hand->height = height;
        }
      }
    }
    if (!at_hand && !fetchable_picture_source(reference.source)) {
      // Nothing to fetch it from: its alternative text stands in its place.
      put_text(std::move(reference.alternative));
      continue;
    }
    if (at_hand) {
      pieces.emplace_back(canvas::clipboard_piece::Picture{std::move(at_hand->bytes), at_hand->width, at_hand->height});
    } else {
      pieces.emplace_back(canvas::clipboard_piece::PendingPicture{});
      pending.push_back(std::move(reference));
    }
  }
  canvas::PasteOutcome pasted = canvas::paste_content(*state.canvas, std::move(pieces), language());
  if (auto taken = recorded(state, pasted.outcome); !taken) return taken;
  const std::size_t pairs = std::min(pending.size(), pasted.places.size());
  for (std::size_t i = 0; i < pairs; ++i) start_fetch(state, std::move(pending[i]), pasted.places[i]);
  return {};
}

// A data: URL's content when it is base64 ("data:TYPE;base64,..."), whitespace inside it dropped.
std::optional<std::vector<std::uint8_t>> data_url_bytes(std::string_view source) {
  std::size_t start = 0;
  while (start < source.size() && (source[start] == ' ' || source[start] == '\t' || source[start] == '\n')) ++start;
  source.remove_prefix(start);
  if (source.size() < 5) return std::nullopt;
  std::string scheme(source.substr(0, 5));
  std::ranges::transform(scheme, scheme.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  if (scheme != "data:") return std::nullopt;
  const std::size_t comma = source.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string head(source.substr(5, comma - 5));
  std::ranges::transform(head, head.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  if (!head.ends_with(";base64")) return std::nullopt;
  std::string body;
  for (const char c : source.substr(comma + 1))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') body += c;
  return draw::base64_decode(body);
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
  if (auto html = clipboard.html(); html && html_has_picture(*html)) return pd::paste_html(state, *html, clipboard);
  if (auto text = clipboard.text(); text && !text->empty()) return pd::paste_plain_text(state, *text);
  if (auto png = clipboard.picture()) return insert_picture_file(state, onestore::SharedBytes(std::move(*png)));
  return {};
}

std::expected<void, std::string> paste_into_page(AppState& state) {
  WindowClipboard clipboard(state);
  return paste_into_page(state, clipboard);
}

std::pair<std::uint32_t, std::uint32_t> html_picture_size(const PictureReference& reference, std::uint32_t width,
                                                          std::uint32_t height) {
  const auto scaled = [](std::uint32_t side, std::uint32_t to, std::uint32_t from) {
    if (from == 0) return side;
    const double value = std::round(static_cast<double>(side) * to / from);
    return static_cast<std::uint32_t>(std::clamp(value, 1.0, 4294967295.0));
  };
  const std::uint32_t asked_width = reference.width.value_or(0);
  const std::uint32_t asked_height = reference.height.value_or(0);
  if (asked_width > 0 && asked_height > 0) return {asked_width, asked_height};
  if (asked_width > 0) return {asked_width, scaled(height, asked_width, width)};
  if (asked_height > 0) return {scaled(width, asked_height, height), asked_height};
  return {width, height};
}

std::optional<PastedPicture> inline_picture(const PictureReference& reference) {
  std::optional<std::vector<std::uint8_t>> bytes = pd::data_url_bytes(reference.source);
  if (!bytes) return std::nullopt;
  std::optional<PastedPicture> picture = pd::png_picture(std::move(*bytes));
  if (!picture) return std::nullopt;
  const auto [width, height] = html_picture_size(reference, picture->width, picture->height);
  picture->width = width;
  picture->height = height;
  return picture;
}

bool fetchable_picture_source(std::string_view source) {
  const std::string scheme = address_scheme(source);
  return scheme == "http" || scheme == "https" || scheme == "file";
}

DownloadLimits pasted_picture_limits() { return DownloadLimits{}; }

std::expected<PastedPicture, std::string> fetch_pasted_picture(const PictureReference& reference,
                                                               const DownloadLimits& limits) {
  if (std::optional<PastedPicture> picture = inline_picture(reference)) return std::move(*picture);
  std::expected<std::vector<std::uint8_t>, std::string> bytes = std::unexpected(std::string(pd::kNotAPictureAddress));
  if (address_scheme(reference.source) == "file") {
    bytes = pd::file_address_bytes(reference.source, limits.max_bytes);
  } else if (fetchable_picture_source(reference.source)) {
    auto fetched = download(reference.source, limits);
    if (fetched) bytes = std::move(*fetched);
    else bytes = std::unexpected(std::move(fetched.error().text));
  }
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::optional<PastedPicture> picture = pd::png_picture(std::move(*bytes));
  if (!picture) return std::unexpected(std::string("The pasted picture's file is not a picture"));
  const auto [width, height] = html_picture_size(reference, picture->width, picture->height);
  picture->width = width;
  picture->height = height;
  return std::move(*picture);
}

std::expected<void, std::string> finish_pasted_picture(AppState& state, const std::optional<onestore::ExGuid>& page,
                                                       const canvas::PicturePlace& place,
                                                       std::expected<PastedPicture, std::string> fetched) {
  if (!fetched) return std::unexpected("Couldn't put in the pasted picture: " + fetched.error());
  if (!state.canvas) return {};
  const std::optional<onestore::ExGuid> shown =
      state.section_view ? state.section_view->current_page : std::optional<onestore::ExGuid>{};
  if (shown != page) return {};
  return pd::recorded(state, canvas::insert_picture_at(*state.canvas, place, std::move(fetched->bytes),
                                                       fetched->width, fetched->height));
}

}  // namespace quillmere
