// A value behind a mutex that remembers a holder that unwound through it. C++ mutexes do not poison:
// a guard that is destroyed while an exception it did not see begin is in flight marks the value
// poisoned for good, since the holder may have left it half changed. Each user decides what a later
// locker does with a poisoned value; the guard gives it access either way.
#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace notebook {

template <class T>
class Poisonable {
 public:
  Poisonable() = default;
  explicit Poisonable(T value) : value_(std::move(value)) {}
  Poisonable(const Poisonable&) = delete;
  Poisonable& operator=(const Poisonable&) = delete;

  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(other.owner_), lock_(std::move(other.lock_)), unwinding_(other.unwinding_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > unwinding_) owner_->poisoned_ = true;
    }

    bool poisoned() const { return owner_->poisoned_; }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    friend class Poisonable;
    Guard(Poisonable& owner, std::unique_lock<std::mutex> lock)
        : owner_(&owner), lock_(std::move(lock)), unwinding_(std::uncaught_exceptions()) {}

    Poisonable* owner_;
    std::unique_lock<std::mutex> lock_;
    int unwinding_;  // exceptions in flight when the lock was taken
  };

  // Waits for the mutex.
  Guard lock() { return Guard(*this, std::unique_lock<std::mutex>(mutex_)); }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace notebook
