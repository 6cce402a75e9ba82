// Widget identities. An `Id` is a 64-bit SipHash-1-3 (both key words 0) of the parent's `Id` (8 bytes,
// little-endian) followed by the key's bytes: a text is its UTF-8 bytes and one 0xFF byte (no length),
// a number or index 8 bytes little-endian. The root of every frame is `Id` 0 and the application's
// top-level widgets derive from it. The same key under the same parent is the same widget in every
// frame, which is what lets the toolkit keep state for it. Pure functions of their arguments.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ui {

using Id = std::uint64_t;

inline constexpr Id kRootId = 0;

// SipHash-1-3 fed in pieces; `finish` may be called once.
class IdHasher {
 public:
  IdHasher();
  void bytes(std::span<const std::uint8_t> data);
  // 8 bytes, little-endian on every machine.
  void number(std::uint64_t value);
  // The text's bytes and the 0xFF that ends every text.
  void text(std::string_view value);
  std::uint64_t finish();

 private:
  void absorb(std::uint64_t word);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;  // bytes not yet absorbed, lowest first
  unsigned tail_length_ = 0;
  std::uint64_t length_ = 0;
};

Id ui_id_with(Id parent, std::string_view text);
Id ui_id_indexed(Id parent, std::string_view text, std::uint64_t index);
Id ui_id_pair_with(Id parent, std::string_view first, std::string_view second);
Id ui_id_number(Id parent, std::uint64_t number);

// A child key of one of the three forms `ui_leaf` takes.
struct IdKey {
  enum class Form : std::uint8_t { Text, Indexed, Pair };
  Form form = Form::Text;
  std::string_view text;
  std::string_view second;  // Pair only
  std::uint64_t index = 0;  // Indexed only

  static IdKey of(std::string_view text) { return {Form::Text, text, {}, 0}; }
  static IdKey indexed(std::string_view text, std::uint64_t index) { return {Form::Indexed, text, {}, index}; }
  static IdKey pair(std::string_view first, std::string_view second) { return {Form::Pair, first, second, 0}; }
};

Id ui_id_of(Id parent, const IdKey& key);

}  // namespace ui
