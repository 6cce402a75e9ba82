// The result of everything that can fail: a value or one error. It is a std::expected that may not be
// dropped: a call whose result is discarded does not build. Where a result really is not needed, the
// caller says so with (void) and a comment why.
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

namespace onestore {

template <class T, class E>
class [[nodiscard]] Expected : public std::expected<T, E> {
 public:
  using std::expected<T, E>::expected;
  Expected(const std::expected<T, E>& other) : std::expected<T, E>(other) {}
  Expected(std::expected<T, E>&& other) : std::expected<T, E>(std::move(other)) {}

  // Exact matches, so that comparisons never reach std::expected's value comparison with a Expected.
  friend bool operator==(const Expected& a, const Expected& b) {
    return static_cast<const std::expected<T, E>&>(a) == static_cast<const std::expected<T, E>&>(b);
  }
  friend bool operator==(const Expected& a, const std::unexpected<E>& b) {
    return static_cast<const std::expected<T, E>&>(a) == b;
  }
  template <class U>
    requires(!std::is_void_v<T> && !std::is_base_of_v<std::expected<T, E>, U>)
  friend bool operator==(const Expected& a, const U& value) {
    return a.has_value() && *a == value;
  }
};

}  // namespace onestore
