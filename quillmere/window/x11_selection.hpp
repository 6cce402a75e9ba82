// Reading the X11 clipboard selection (never the primary one) through a connection and a hidden window
// of our own, so that SDL's connection and its events are left alone.
//
// A read asks the selection's owner to convert it to a target into a property of our window, waits for
// the answer, and takes the property. Large contents come in chunks (INCR): the owner first puts a
// property of type INCR, then after each deletion of ours a further chunk, ending with an empty one.
// Each wait lasts at most a second; an owner that sends nothing for that long fails the read. While
// waiting, `pump` is called every few milliseconds: when this process's own window owns the
// clipboard, the window library answers only while its events are pumped.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/window/selection_source.hpp"

namespace quillmere::clipboard_detail {

// The name of the server an Xlib Display* (as void*) is connected to, for a connection of our own to it.
std::string display_name(void* display);

class X11Selection final : public SelectionSource {
 public:
  // `display_name` as XOpenDisplay takes it.
  [[nodiscard]] static std::expected<std::unique_ptr<X11Selection>, std::string> open(const std::string& display_name);
  ~X11Selection() override;
  X11Selection(const X11Selection&) = delete;
  X11Selection& operator=(const X11Selection&) = delete;

  [[nodiscard]] std::expected<std::vector<std::string_view>, std::string> offered(
      std::span<const std::string_view> wanted, const std::function<void()>& pump) override;
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read(
      std::string_view target, const std::function<void()>& pump) override;

  struct Connection;  // Xlib's, in the source file alone

 private:
  explicit X11Selection(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> c_;
};

}  // namespace quillmere::clipboard_detail
