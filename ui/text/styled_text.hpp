// A paragraph's text in several styles, shaped in one pass so that letters join and kerning and
// contextual forms apply across a change of style: the styles (a family list, size, weight, slant), the
// spans of the text that take them, and OpenType features for every run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct TextStyle {
  // Asked in order before the default families ("system-ui", "sans-serif") and the fallback; empty:
  // the default families alone.
  std::vector<std::string> families;
  float size = 0;  // points
  bool bold = false;
  bool italic = false;
};

// The bytes from the previous span's end (0 for the first) to `end`, in one style.
struct StyledSpan {
  std::uint32_t end = 0;
  std::uint32_t style = 0;  // index into the styles
};

// An OpenType feature set for the whole text: {font_feature_tag("kern"), 0} turns kerning off.
struct FontFeature {
  std::uint32_t tag = 0;
  std::uint32_t value = 0;
};

constexpr std::uint32_t font_feature_tag(std::string_view tag) {
  std::uint32_t out = 0;
  for (std::size_t i = 0; i < 4; ++i) out = out << 8 | static_cast<unsigned char>(i < tag.size() ? tag[i] : ' ');
  return out;
}

struct StyledText {
  std::string_view text;
  std::span<const TextStyle> styles;  // none: the default families at no size
  // Ascending ends; text past the last span (all of it when there is none) belongs to the first span,
  // or takes the first style when there are no spans. A span naming no style takes the first.
  std::span<const StyledSpan> spans;
  std::span<const FontFeature> features;
  // Every paragraph's direction; absent, each paragraph's first strong character sets it.
  std::optional<bool> right_to_left;
};

// The identity of a styled text in the cache of styled shapings: every field of it, sizes by their bit
// pattern, texts byte for byte. Looked up by a `StyledText` without a copy.
struct StyledKey {
  std::string text;
  std::vector<TextStyle> styles;
  std::vector<StyledSpan> spans;
  std::vector<FontFeature> features;
  std::optional<bool> right_to_left;

  explicit StyledKey(const StyledText& styled);
  StyledText view() const { return {text, styles, spans, features, right_to_left}; }
};

struct StyledKeyHash {
  using is_transparent = void;
  std::size_t operator()(const StyledText& styled) const;
  std::size_t operator()(const StyledKey& key) const { return (*this)(key.view()); }
};

struct StyledKeyEqual {
  using is_transparent = void;
  static bool same(const StyledText& a, const StyledText& b);
  bool operator()(const StyledKey& a, const StyledKey& b) const { return same(a.view(), b.view()); }
  bool operator()(const StyledKey& a, const StyledText& b) const { return same(a.view(), b); }
  bool operator()(const StyledText& a, const StyledKey& b) const { return same(a, b.view()); }
};

}  // namespace ui
