// The visitor helper for dispatch over the toolkit's variants.
#pragma once

namespace ui {

template <class... Fs>
struct overloaded : Fs... {
  using Fs::operator()...;
};

}  // namespace ui
