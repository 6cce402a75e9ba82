// Paste: the clipboard's best content put at the page's selection, taken in the order files, HTML with
// pictures, text, picture; the first kind the clipboard holds is the one pasted.
//
// - Files go in as dropped files do (pictures as pictures, other files attached), in the list's order;
//   the first that fails ends the paste.
// - HTML is pasted only when it holds a picture ("<img" in any case); without one the text beside it,
//   which programs that set HTML also set, serves better. Its text and its pictures go in where the HTML
//   has them: a picture written into the HTML (a data: address) at once, in the same undo step as the
//   text; one from the web or a file of this machine is left a place and fetched on a thread of its
//   own, then put at its place.
// - Text is pasted as lines in the user's language; empty text falls through to the picture.
// - Without a clipboard (snapshots, replays) the text last copied, which waits for one, is pasted.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/services/paste/html_fragment.hpp"
#include "quillmere/net/download.hpp"

namespace quillmere {

struct AppState;

// What a paste reads of the clipboard, kind by kind. Each read fails (with a display text) when the
// clipboard holds nothing of its kind; the paste takes that as nothing and goes on to the next kind.
class ClipboardSource {
 public:
  virtual ~ClipboardSource() = default;
  // Whether a clipboard is connected at all.
  virtual bool connected() const = 0;
  virtual std::expected<std::vector<std::filesystem::path>, std::string> files() = 0;
  virtual std::expected<std::string, std::string> html() = 0;
  virtual std::expected<std::string, std::string> text() = 0;
  // PNG bytes.
  virtual std::expected<std::vector<std::uint8_t>, std::string> picture() = 0;
};

// The window's clipboard (AppState::clipboard), for the UI thread.
class WindowClipboard final : public ClipboardSource {
 public:
  explicit WindowClipboard(const AppState& state) : state_(state) {}
  bool connected() const override;
  std::expected<std::vector<std::filesystem::path>, std::string> files() override;
  std::expected<std::string, std::string> html() override;
  std::expected<std::string, std::string> text() override;
  std::expected<std::vector<std::uint8_t>, std::string> picture() override;

 private:
  const AppState& state_;
};

// The failure is the canvas's refusal, or the first pasted file's failure.
[[nodiscard]] std::expected<void, std::string> paste_into_page(AppState& state, ClipboardSource& clipboard);
[[nodiscard]] std::expected<void, std::string> paste_into_page(AppState& state);

// The user's language as a tag ("en-US") from LC_ALL, LC_MESSAGES or LANG, the first that is set; "en-US"
// when none is, or for the C locale.
[[nodiscard]] std::string user_language_tag();

// A picture ready for the page: its encoded bytes and its size in points.
struct PastedPicture {
  onestore::SharedBytes bytes;
  PictureSize size;
};

// Whether a pasted picture's address is one fetched later: "http://", "https://" or "file://", in
// these letters' case.
[[nodiscard]] bool fetchable_picture_source(std::string_view source);

// The caps on fetching one picture: 64 MiB and 10 s for the whole request, 10 redirects, over HTTP or
// HTTPS; a file: source under the same byte cap, and only when it names a regular file of this machine.
[[nodiscard]] DownloadLimits pasted_picture_limits();

// A picture for a place a paste left, fetched from where its address says within `limits`, at the size
// the HTML asks for. Runs on the fetching thread; each refusal says why.
[[nodiscard]] std::expected<PastedPicture, std::string> fetch_pasted_picture(
    const RemotePicture& picture, const DownloadLimits& limits = pasted_picture_limits());

// The fetched picture (or its failure) taken in on the UI thread: put at its place when the page shown
// is still `page`; nothing when the page changed or the place is gone. The failure is the fetch's, or
// the canvas's refusal.
[[nodiscard]] std::expected<void, std::string> finish_pasted_picture(
    AppState& state, const std::optional<onestore::ExGuid>& page, const canvas::PicturePlace& place,
    std::expected<PastedPicture, std::string> fetched);

}  // namespace quillmere
