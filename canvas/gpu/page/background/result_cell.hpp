// A slot in which a job on another thread leaves its result, and the handle through which it wakes
// whoever waits for it. The requester holds the only strong reference to the cell and the job a weak
// one, so dropping the cell cancels a job that has not started yet.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace canvas {

template <typename T>
struct ResultCell {
  std::mutex mutex;
  std::optional<T> value;
};
template <typename T>
using ResultCellRef = std::shared_ptr<ResultCell<T>>;

// Wakes the frame loop once. A default handle does nothing (a synchronous waiter's).
class WakeHandle {
 public:
  WakeHandle() = default;
  explicit WakeHandle(std::function<void()> wake) : wake_(std::make_shared<const std::function<void()>>(std::move(wake))) {}

  [[nodiscard]] WakeHandle clone() const { return *this; }
  // Consumes the handle.
  void wake() && {
    auto wake = std::exchange(wake_, nullptr);
    if (wake && *wake) (*wake)();
  }

 private:
  std::shared_ptr<const std::function<void()>> wake_;
};

}  // namespace canvas
