// The clipboard of one window system as the clipboard reads see it: the kinds of content its owner
// offers (by MIME type or X11 target name) and the content in one of them.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::clipboard_detail {

// The most a read takes: a larger content fails rather than filling memory.
inline constexpr std::size_t kMaxSelectionBytes = std::size_t{256} << 20;

// The clipboard of one window system, as the reads see it.
class SelectionSource {
 public:
  virtual ~SelectionSource() = default;
  // Those of `wanted` the owner offers, in `wanted`'s order; none when the clipboard is empty.
  [[nodiscard]] virtual std::expected<std::vector<std::string_view>, std::string> offered(
      std::span<const std::string_view> wanted, const std::function<void()>& pump) = 0;
  // The clipboard's content as `target`; empty when the owner refused it.
  [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, std::string> read(
      std::string_view target, const std::function<void()>& pump) = 0;
};

}  // namespace quillmere::clipboard_detail
