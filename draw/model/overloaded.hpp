// The visitor helper of the drawing library and the toolkit for std::visit: a set of lambdas, one per
// alternative. The store library keeps its own (onestore/support), which nothing here may include.
#pragma once

namespace draw {

template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
// Clang before 17 does not deduce an aggregate's template arguments from its initializers.
template <class... F>
overloaded(F...) -> overloaded<F...>;

}  // namespace draw
