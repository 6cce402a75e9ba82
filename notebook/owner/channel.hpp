// The two channels the section owner is reached through: an unbounded first-in first-out channel with
// any number of senders and one receiver, and a channel with room for one value.
//
// What stays true: a send never blocks. A FIFO closes for its receiver once every sender is gone and the
// queue is drained; a send to a FIFO whose receiver is gone hands the value back. A one-slot channel holds
// at most one value; its receiver learns when the sender went without sending (disconnected), and a value
// sent after the receiver went is dropped. Values are destroyed outside the channels' mutexes, since a
// value may itself hold channel ends whose destruction wakes someone else.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace notebook {

namespace channel_detail {

template <class T>
struct FifoState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver = true;
};

template <class T>
struct SlotState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool sender = true;
  bool receiver = true;
};

}  // namespace channel_detail

template <class T>
class FifoSender {
 public:
  explicit FifoSender(std::shared_ptr<channel_detail::FifoState<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  FifoSender(const FifoSender& other) : FifoSender(other.state_) {}
  FifoSender(FifoSender&& other) noexcept = default;
  FifoSender& operator=(const FifoSender&) = delete;
  FifoSender& operator=(FifoSender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~FifoSender() { release(); }

  // The value back when the receiver is gone.
  std::optional<T> send(T value) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver) {
      lock.unlock();
      return std::optional<T>(std::move(value));
    }
    state_->queue.push_back(std::move(value));
    state_->ready.notify_one();
    return std::nullopt;
  }

 private:
  void release() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) state_->ready.notify_all();
    }
    state_.reset();
  }

  std::shared_ptr<channel_detail::FifoState<T>> state_;
};

template <class T>
class FifoReceiver {
 public:
  FifoReceiver() = default;
  explicit FifoReceiver(std::shared_ptr<channel_detail::FifoState<T>> state) : state_(std::move(state)) {}
  FifoReceiver(FifoReceiver&& other) noexcept = default;
  FifoReceiver& operator=(FifoReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  FifoReceiver(const FifoReceiver&) = delete;
  FifoReceiver& operator=(const FifoReceiver&) = delete;
  ~FifoReceiver() { close(); }

  explicit operator bool() const { return state_ != nullptr; }

  // The next value, waiting for one; none once every sender is gone and nothing is queued.
  std::optional<T> receive() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(lock);
  }
  // The next value when one is queued, without waiting.
  std::optional<T> try_receive() {
    std::unique_lock lock(state_->mutex);
    return take(lock);
  }

 private:
  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return value;
  }
  // Queued values are dropped with the receiver: their reply ends disconnect their requesters.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver = false;
      dropped.swap(state_->queue);
    }
    state_.reset();
  }

  std::shared_ptr<channel_detail::FifoState<T>> state_;
};

template <class T>
std::pair<FifoSender<T>, FifoReceiver<T>> fifo_channel() {
  auto state = std::make_shared<channel_detail::FifoState<T>>();
  return {FifoSender<T>(state), FifoReceiver<T>(state)};
}

template <class T>
class SlotSender {
 public:
  explicit SlotSender(std::shared_ptr<channel_detail::SlotState<T>> state) : state_(std::move(state)) {}
  SlotSender(SlotSender&& other) noexcept = default;
  SlotSender& operator=(SlotSender&& other) noexcept {
    if (this != &other) {
      disconnect();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  SlotSender(const SlotSender&) = delete;
  SlotSender& operator=(const SlotSender&) = delete;
  ~SlotSender() { disconnect(); }

  // Sends and gives up the sending end. False, with the value dropped, when the receiver is gone.
  bool send(T value) && {
    std::optional<T> dropped;
    bool delivered = false;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receiver) {
        state_->value.emplace(std::move(value));
        delivered = true;
      } else {
        dropped.emplace(std::move(value));
      }
      state_->sender = false;
      state_->ready.notify_all();
    }
    state_.reset();
    return delivered;
  }

 private:
  void disconnect() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender = false;
      state_->ready.notify_all();
    }
    state_.reset();
  }

  std::shared_ptr<channel_detail::SlotState<T>> state_;
};

template <class T>
class SlotReceiver {
 public:
  explicit SlotReceiver(std::shared_ptr<channel_detail::SlotState<T>> state) : state_(std::move(state)) {}
  SlotReceiver(SlotReceiver&& other) noexcept = default;
  SlotReceiver& operator=(SlotReceiver&&) = delete;
  SlotReceiver(const SlotReceiver&) = delete;
  SlotReceiver& operator=(const SlotReceiver&) = delete;
  ~SlotReceiver() {
    if (!state_) return;
    std::optional<T> dropped;
    std::lock_guard lock(state_->mutex);
    state_->receiver = false;
    dropped.swap(state_->value);
  }

  // Whether receive() would return at once: the value is there, or the sender went without one.
  bool ready() const {
    std::lock_guard lock(state_->mutex);
    return state_->value.has_value() || !state_->sender;
  }
  // The value, waiting for it; none when the sender went without sending.
  std::optional<T> receive() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return state_->value.has_value() || !state_->sender; });
    std::optional<T> value;
    value.swap(state_->value);
    return value;
  }

 private:
  std::shared_ptr<channel_detail::SlotState<T>> state_;
};

template <class T>
std::pair<SlotSender<T>, SlotReceiver<T>> slot_channel() {
  auto state = std::make_shared<channel_detail::SlotState<T>>();
  return {SlotSender<T>(state), SlotReceiver<T>(state)};
}

}  // namespace notebook
