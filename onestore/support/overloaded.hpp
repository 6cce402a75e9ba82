// The one visitor helper for std::visit: a set of lambdas, one per alternative. Dispatch lists every
// alternative, so a new one fails to build where it is not handled.
#pragma once

namespace onestore {

template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
// Clang before 17 does not deduce an aggregate's template arguments from its initializers.
template <class... F>
overloaded(F...) -> overloaded<F...>;

}  // namespace onestore
