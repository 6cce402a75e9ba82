// Base64 with the standard alphabet and "=" padding (RFC 4648), as data URLs carry pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace draw {

// 4 × ⌈n / 3⌉ characters, padded.
std::string base64_encode(std::span<const std::uint8_t> bytes);
// Only the canonical form is read: whole groups of four, padding only at the end, no other character
// (whitespace included) and no stray bits in the last group. Anything else is nothing.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace draw
