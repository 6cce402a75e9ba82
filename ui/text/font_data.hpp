// Font files as the toolkit holds them: shared, read-only bytes with an identity that tells files apart
// in the renderer's caches, and the failure of registering bytes that hold no readable face. Bytes are
// either owned (a shared vector) or live for the whole program (read-only data linked into it), which
// are held without a copy.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draw/model/glyph_source.hpp"

namespace ui {

// One font file (possibly a collection of faces). Every FontData made in a process has an identity of
// its own, so two with the same identity are the same object and hold the same bytes.
using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A view of font bytes with what keeps them alive: owned bytes keep their vector, lifelong bytes nothing.
class FontView {
 public:
  FontView() = default;
  // Owned bytes are one kind of view; a null vector is an empty view.
  FontView(FontBytes bytes)  // NOLINT(google-explicit-constructor)
      : bytes_(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>()),
        owner_(std::move(bytes)) {}
  // Bytes that stay where they are until the program ends: nothing is copied and nothing owned.
  static FontView lifelong(std::span<const std::uint8_t> bytes) {
    FontView view;
    view.bytes_ = bytes;
    return view;
  }
  // Bytes kept where they are by `owner` (a file's mapping, say) for as long as a view of them lives.
  static FontView held(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> owner) {
    FontView view;
    view.bytes_ = bytes;
    view.owner_ = std::move(owner);
    return view;
  }

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::shared_ptr<const void> owner_;
};

class FontData final : public draw::FontHandle {
 public:
  // `family` names the file for people reading test output and logs: the registered family name, or
  // the family fontconfig reports for a system font; `path` is empty for fonts registered from memory.
  // The bytes are shared, not copied: an application's font bytes are held once however many faces,
  // shaped texts and renderer caches refer to them. `bytes` is not null.
  FontData(FontView bytes, std::string family, std::string path = {});
  FontData(FontBytes bytes, std::string family, std::string path = {})
      : FontData(FontView(std::move(bytes)), std::move(family), std::move(path)) {}
  FontData(std::vector<std::uint8_t> bytes, std::string family, std::string path = {})
      : FontData(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), std::move(family),
                 std::move(path)) {}

  std::span<const std::uint8_t> bytes() const override { return bytes_.bytes(); }
  std::uint64_t identity() const override { return identity_; }
  const std::string& family() const { return family_; }
  const std::string& path() const { return path_; }

 private:
  FontView bytes_;
  std::string family_;
  std::string path_;
  std::uint64_t identity_;
};

enum class FontErrorKind {
  Empty,       // no bytes at all
  Unreadable,  // FreeType found no face in the bytes
};

struct FontError {
  FontErrorKind kind = FontErrorKind::Unreadable;
  std::string message;
  friend bool operator==(const FontError&, const FontError&) = default;
};

}  // namespace ui
