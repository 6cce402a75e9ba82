// SipHash-1-3 under the zero key, streamed so that a key's pieces need no buffer.
#include "ui/lib/id.hpp"

#include <bit>

namespace ui {

namespace id_detail {

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

}  // namespace id_detail

// The initial state for k0 = k1 = 0: the four constants alone.
IdHasher::IdHasher()
    : v0_(0x736f6d6570736575ull), v1_(0x646f72616e646f6dull), v2_(0x6c7967656e657261ull), v3_(0x7465646279746573ull) {}

void IdHasher::absorb(std::uint64_t word) {
  v3_ ^= word;
  id_detail::sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= word;
}

void IdHasher::bytes(std::span<const std::uint8_t> data) {
  for (std::uint8_t byte : data) {
    tail_ |= static_cast<std::uint64_t>(byte) << (8 * tail_length_);
    if (++tail_length_ == 8) {
      absorb(tail_);
      tail_ = 0;
      tail_length_ = 0;
    }
  }
  length_ += data.size();
}

void IdHasher::number(std::uint64_t value) {
  std::uint8_t le[8];
  for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(value >> (8 * i));
  bytes(le);
}

void IdHasher::text(std::string_view value) {
  bytes({reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
  const std::uint8_t end = 0xFF;
  bytes({&end, 1});
}

std::uint64_t IdHasher::finish() {
  absorb(tail_ | (length_ << 56));
  v2_ ^= 0xFF;
  for (int i = 0; i < 3; ++i) id_detail::sip_round(v0_, v1_, v2_, v3_);
  return v0_ ^ v1_ ^ v2_ ^ v3_;
}

namespace id_detail {

void feed(IdHasher& h, std::string_view text) { h.text(text); }
void feed(IdHasher& h, std::uint64_t number) { h.number(number); }

template <class... Parts>
Id derive(Id parent, const Parts&... parts) {
  IdHasher h;
  h.number(parent);
  (feed(h, parts), ...);
  return h.finish();
}

}  // namespace id_detail

Id ui_id_with(Id parent, std::string_view text) { return id_detail::derive(parent, text); }

Id ui_id_indexed(Id parent, std::string_view text, std::uint64_t index) {
  return id_detail::derive(parent, text, index);
}

Id ui_id_pair_with(Id parent, std::string_view first, std::string_view second) {
  return id_detail::derive(parent, first, second);
}

Id ui_id_number(Id parent, std::uint64_t number) { return id_detail::derive(parent, number); }

Id ui_id_of(Id parent, const IdKey& key) {
  switch (key.form) {
    case IdKey::Form::Text: return ui_id_with(parent, key.text);
    case IdKey::Form::Indexed: return ui_id_indexed(parent, key.text, key.index);
    case IdKey::Form::Pair: return ui_id_pair_with(parent, key.text, key.second);
  }
  return ui_id_with(parent, key.text);
}

}  // namespace ui
