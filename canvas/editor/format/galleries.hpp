// The list galleries the ribbon offers: the bullet table and the numbering presets, in their order. The
// formatting state classifies a list definition by them; the list commands make definitions from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "onestore/onestore.hpp"

namespace canvas::format_gallery {

inline constexpr std::string_view kNumberPlace = "\xEF\xBF\xBD";  // U+FFFD, where a list number stands

struct BulletEntry {
  std::string_view font;
  std::string_view text;
  std::uint16_t code;
};

inline constexpr std::array<BulletEntry, 34> kBullets{{
    {"Wingdings", "l", 3},           {"Symbol", "\u00B7", 1},        {"Calibri", "\u2022", 1},
    {"Courier New", "\u25CB", 4},    {"Wingdings 2", "\u009D", 6},   {"Wingdings 2", "\u009C", 5},
    {"Wingdings", "\u00B2", 13},     {"Tahoma", "\u25CA", 14},       {"Wingdings", "w", 15},
    {"Wingdings 2", "\u00AE", 34},   {"Wingdings", "v", 16},         {"Arial", "\u25AA", 7},
    {"Verdana", "\u25AB", 8},        {"Wingdings", "\u00A7", 9},     {"Arial", "\u25A1", 10},
    {"Wingdings 3", "}", 11},        {"Arial", "\u25BA", 12},        {"Arial", "\u2192", 21},
    {"Symbol", "\u00DE", 22},        {"Arial", ">", 20},             {"Wingdings", "\u00D8", 23},
    {"Arial", "*", 24},              {"Wingdings", "\u00AD", 17},    {"Wingdings", "\u00AE", 19},
    {"Wingdings", "\u00AF", 18},     {"Arial", "-", 25},             {"Arial", "\u2013", 26},
    {"Arial", "\u2014", 27},         {"Wingdings", "J", 28},         {"Wingdings", "K", 29},
    {"Wingdings", "L", 30},          {"Wingdings", "\u00FC", 31},    {"Wingdings", "(", 32},
    {"Wingdings", "*", 33},
}};

// The ribbon's Bullets button: U+2022 in Calibri.
inline constexpr std::uint64_t kDefaultBullet = 2;

struct NumberingEntry {
  bool parenthesized;  // "(" before the number and ")" after it
  char type;           // the sequence type that follows U+FFFD
  char suffix;
};

inline constexpr std::array<NumberingEntry, 19> kNumberings{{
    {false, 0, '.'}, {false, 5, '.'}, {false, 4, '.'}, {false, 3, '.'}, {false, 2, '.'},
    {false, 1, '.'}, {false, 0, ')'}, {false, 4, ')'}, {false, 3, ')'}, {false, 2, ')'},
    {false, 1, ')'}, {true, 0, ')'},  {true, 3, ')'},  {true, 4, ')'},  {true, 2, ')'},
    {true, 1, ')'},  {false, 6, '.'}, {false, 7, '.'}, {false, 0, '-'},
}};

// The number text of a preset: "(" when parenthesized, U+FFFD, the sequence type, the suffix.
inline std::string numbering_text(const NumberingEntry& entry) {
  std::string out;
  if (entry.parenthesized) out += '(';
  out += kNumberPlace;
  out += entry.type;
  out += entry.suffix;
  return out;
}

}  // namespace canvas::format_gallery
