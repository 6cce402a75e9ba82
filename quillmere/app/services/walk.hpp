// A lazy walk: one item per request, its place kept between requests, over for good after its last item
// or after a failure. A walk that can fail stores the failure in a slot its caller supplied (replacing
// what was there) and ends; the caller looks at the slot once the walk has ended and reports it. The
// slot outlives the walk.
//
// Every walk of the window is one step function wrapped here, most of them `walk_each`: a list taken in
// order, each element turned into an item, passed over, or a failure.
#pragma once

#include <concepts>
#include <cstddef>
#include <expected>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillmere {

// The failure type of a walk that cannot fail.
struct NoFailure {};

template <class T, class E = NoFailure>
class Walk {
 public:
  // The next item, none when the walk is at its end, or the failure that ends it.
  using Step = std::move_only_function<std::expected<std::optional<T>, E>()>;

  Walk(Step step, std::optional<E>& failure) : step_(std::move(step)), failure_(&failure) {}
  explicit Walk(std::move_only_function<std::optional<T>()> step)
    requires std::same_as<E, NoFailure>
      : step_([step = std::move(step)]() mutable -> std::expected<std::optional<T>, E> { return step(); }) {}

  Walk(Walk&&) noexcept = default;
  Walk& operator=(Walk&&) noexcept = default;

  // The next item; none once the walk has ended, however often it is asked again.
  [[nodiscard]] std::optional<T> next() {
    if (ended_) return std::nullopt;
    std::expected<std::optional<T>, E> stepped = step_();
    if (!stepped) {
      ended_ = true;
      step_ = nullptr;  // what the step holds (sections, pages) is let go with the walk's end
      if (failure_ != nullptr) *failure_ = std::move(stepped.error());
      return std::nullopt;
    }
    if (!*stepped) {
      ended_ = true;
      step_ = nullptr;
      return std::nullopt;
    }
    return std::move(*stepped);
  }
  [[nodiscard]] bool ended() const { return ended_; }

  // The items left, taken to the end (a failure stops the list where it came).
  [[nodiscard]] std::vector<T> collect() {
    std::vector<T> items;
    while (std::optional<T> item = next()) items.push_back(std::move(*item));
    return items;
  }

  // For range-for: each iterator step asks for one item.
  class iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(Walk* walk) : walk_(walk) { ++*this; }
    T& operator*() const { return *current_; }
    iterator& operator++() {
      current_ = walk_->next();
      if (!current_) walk_ = nullptr;
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& it, std::default_sentinel_t) { return it.walk_ == nullptr; }

   private:
    Walk* walk_ = nullptr;
    mutable std::optional<T> current_;
  };
  iterator begin() { return iterator(this); }
  std::default_sentinel_t end() { return {}; }

 private:
  Step step_;
  std::optional<E>* failure_ = nullptr;
  bool ended_ = false;
};

namespace walk_detail {
template <class R>
struct StepOf;
template <class T, class E>
struct StepOf<std::expected<std::optional<T>, E>> {
  using Item = T;
  using Failure = E;
};
template <class T>
struct StepOf<std::optional<T>> {
  using Item = T;
  using Failure = NoFailure;
};
}  // namespace walk_detail

// The elements taken in order through `each`, which answers an item, none to pass the element over,
// or (for a walk that can fail) a failure. The list is moved into the walk; `each` runs on request only.
template <class In, class F, class R = std::invoke_result_t<F&, In&>, class Info = walk_detail::StepOf<R>>
  requires std::same_as<typename Info::Failure, NoFailure>
[[nodiscard]] Walk<typename Info::Item> walk_each(std::vector<In> list, F each) {
  using T = typename Info::Item;
  return Walk<T>([list = std::move(list), each = std::move(each), at = std::size_t{0}]() mutable -> std::optional<T> {
    while (at < list.size()) {
      if (std::optional<T> item = each(list[at++])) return item;
    }
    return std::nullopt;
  });
}

template <class In, class F, class R = std::invoke_result_t<F&, In&>, class Info = walk_detail::StepOf<R>>
  requires(!std::same_as<typename Info::Failure, NoFailure>)
[[nodiscard]] Walk<typename Info::Item, typename Info::Failure> walk_each(std::vector<In> list, F each,
                                                                            std::optional<typename Info::Failure>& failure) {
  using T = typename Info::Item;
  using E = typename Info::Failure;
  return Walk<T, E>(
      [list = std::move(list), each = std::move(each), at = std::size_t{0}]() mutable -> std::expected<std::optional<T>, E> {
        while (at < list.size()) {
          std::expected<std::optional<T>, E> stepped = each(list[at++]);
          if (!stepped || *stepped) return stepped;
        }
        return std::optional<T>{};
      },
      failure);
}

}  // namespace quillmere
