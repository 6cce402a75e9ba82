// What the equation layout tests share: a context over the layout tests' fonts, and the items of a box
// by kind.
#pragma once

#include <string>
#include <vector>

#include "canvas/layout/tests/layout_fixture.hpp"
#include "canvas/math/math_layout.hpp"

namespace canvas::testing {

inline MathContext math_context() { return {shared_fonts(), std::nullopt}; }

template <typename T>
std::vector<T> items_of(const MathBox& box) {
  std::vector<T> out;
  for (const MathItem& item : box.items)
    if (const auto* found = std::get_if<T>(&item)) out.push_back(*found);
  return out;
}

inline std::string text_of(const math_item::Glyphs& glyphs) {
  return glyphs.text ? *glyphs.text->text : std::string();
}

}  // namespace canvas::testing
