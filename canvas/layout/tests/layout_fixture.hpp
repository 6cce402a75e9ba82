// The canvas fonts the layout tests share: made once per test binary (the built-in faces are copied
// into the collection), under the pinned fontconfig setup of the toolkit's text tests, which has none
// of the four substituted families, so every built-in face is registered.
#pragma once

#include <string>
#include <vector>

#include "canvas/layout/fonts.hpp"
#include "canvas/layout/text_layout.hpp"

namespace canvas::testing {

inline CanvasFonts& shared_fonts() {
  static CanvasFonts fonts = register_font_substitutes();
  return fonts;
}

// One run of the whole text in the format.
inline FormattedText plain(std::string text, onestore::Format format = {}) {
  return onestore::rich_text_with_format(std::move(text), std::move(format));
}

inline onestore::Format font(std::string name, float size) {
  onestore::Format format;
  format.font = std::move(name);
  format.font_size = size;
  return format;
}

// Texts, each with its format, one run each.
inline FormattedText runs(const std::vector<std::pair<std::string, onestore::Format>>& texts) {
  FormattedText out;
  for (const auto& [text, format] : texts) {
    out.text += text;
    out.spans.push_back({out.text.size(), format});
  }
  return out;
}

}  // namespace canvas::testing
