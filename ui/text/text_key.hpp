// The identity of a shaped text in the text layout cache: the text, size, weight, slant and family
// asked for. Sizes compare by their bit pattern, so 13.0 and 13.000001 are two keys, and so are 0.0 and
// -0.0; text and family compare byte for byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

struct TextKey {
  std::string text;  // as shaped (a masked field's bullets)
  float size = 0;    // points
  bool bold = false;
  bool italic = false;
  std::optional<std::string> family;  // absent: the default families

  friend bool operator==(const TextKey& a, const TextKey& b);
};

// A key that borrows its strings, so that a cache hit copies nothing.
struct TextKeyView {
  std::string_view text;
  float size = 0;
  bool bold = false;
  bool italic = false;
  std::optional<std::string_view> family;

  TextKeyView(std::string_view text_, float size_, bool bold_, bool italic_, std::optional<std::string_view> family_)
      : text(text_), size(size_), bold(bold_), italic(italic_), family(family_) {}
  TextKeyView(const TextKey& key)  // NOLINT(google-explicit-constructor): keys and views compare alike
      : text(key.text), size(key.size), bold(key.bold), italic(key.italic) {
    if (key.family) family = *key.family;
  }
};

struct TextKeyHash {
  using is_transparent = void;
  std::size_t operator()(const TextKeyView& key) const;
  std::size_t operator()(const TextKey& key) const { return (*this)(TextKeyView(key)); }
};

struct TextKeyEqual {
  using is_transparent = void;
  // The cheap fields first: most keys that share a bucket differ in their text.
  template <typename A, typename B>
  static bool same(const A& a, const B& b) {
    return std::bit_cast<std::uint32_t>(a.size) == std::bit_cast<std::uint32_t>(b.size) && a.bold == b.bold &&
           a.italic == b.italic && a.family.has_value() == b.family.has_value() &&
           std::string_view(a.text) == std::string_view(b.text) &&
           (!a.family || std::string_view(*a.family) == std::string_view(*b.family));
  }
  bool operator()(const TextKeyView& a, const TextKey& b) const { return same(a, b); }
  bool operator()(const TextKey& a, const TextKeyView& b) const { return same(a, b); }
  bool operator()(const TextKey& a, const TextKey& b) const { return same(a, b); }
  bool operator()(const TextKeyView& a, const TextKeyView& b) const { return same(a, b); }
};

inline bool operator==(const TextKey& a, const TextKey& b) { return TextKeyEqual{}(a, b); }

}  // namespace ui
