// Reading the Wayland clipboard (the seat's selection, never the primary one) on the window library's
// own display connection, through a data device of ours on an event queue of ours, so that the
// library's objects and events are left alone. The compositor tells a client the selection only while
// one of its surfaces has the keyboard focus.
//
// The data device lives as long as the reader: the compositor may be sending it a new offer at any
// moment, and an offer sent to a device already let go would break the connection's numbering of
// objects (libwayland then fails the whole connection). Each read first takes the events sent since
// the last one, then takes the content through a pipe the owner writes into and closes. A wait for the owner lasts at
// most a second without a byte; while waiting, `pump` is called every few milliseconds, so that the
// window library answers when this process owns the clipboard.
#pragma once

#include <memory>

#include "quillmere/window/selection_source.hpp"

namespace quillmere::clipboard_detail {

class WaylandSelection final : public SelectionSource {
 public:
  // `display` is the window library's wl_display*.
  [[nodiscard]] static std::expected<std::unique_ptr<WaylandSelection>, std::string> open(void* display);
  ~WaylandSelection() override;
  WaylandSelection(const WaylandSelection&) = delete;
  WaylandSelection& operator=(const WaylandSelection&) = delete;

  [[nodiscard]] std::expected<std::vector<std::string_view>, std::string> offered(
      std::span<const std::string_view> wanted, const std::function<void()>& pump) override;
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read(
      std::string_view target, const std::function<void()>& pump) override;

  struct State;  // libwayland's, in the source file alone

 private:
  explicit WaylandSelection(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace quillmere::clipboard_detail
