// The records of a notebook's theme and tag files (themes.json, tags.json): a theme's paragraph styles,
// the theme, what it is assigned to, and a tag's mapping to its shape and art.
//
//   ThemeStyle  {"font", "size", "bold", "italic", "color" (text or null), "before", "after"}
//   Theme       {"id", "name", "styles" (an object keyed by style key, in byte order), "modified" (0 when
//               missing), "deleted" (false when missing)}
//   Scope       "notebook", {"section": text} or {"page": text}
//   Assignment  {"scope", "theme" (text or null), "assigned"}
//   TagMapping  {"name", "shape", "art", "mapped"}
// The files are parsed whole into a value tree by the byte reader (onestore::json::parse_value_bytes) and
// the records read from it, in the object form or as arrays of their values (one value too many fails with
// "invalid length <n>, expected fewer elements in array"). The compact text of a Theme or an Assignment is
// also the theme store's comparison key for copies with equal stamps: it depends on nothing but the values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "onestore/support/json.hpp"

namespace notebook {

struct ThemeStyle {
  std::string font;
  float size = 0;
  bool bold = false;
  bool italic = false;
  std::optional<std::string> color;
  float before = 0;
  float after = 0;
  friend bool operator==(const ThemeStyle&, const ThemeStyle&) = default;
};

struct Theme {
  std::string id;
  std::string name;
  std::map<std::string, ThemeStyle> styles;
  std::uint64_t modified = 0;
  bool deleted = false;
  friend bool operator==(const Theme&, const Theme&) = default;
};

namespace scope {
struct Notebook {
  friend bool operator==(const Notebook&, const Notebook&) = default;
};
struct Section {
  std::string name;
  friend bool operator==(const Section&, const Section&) = default;
};
struct Page {
  std::string name;
  friend bool operator==(const Page&, const Page&) = default;
};
}  // namespace scope
using Scope = std::variant<scope::Notebook, scope::Section, scope::Page>;

struct Assignment {
  Scope scope;
  std::optional<std::string> theme;
  std::uint64_t assigned = 0;
  friend bool operator==(const Assignment&, const Assignment&) = default;
};

struct TagMapping {
  std::string name;
  std::uint16_t shape = 0;
  std::string art;
  std::uint64_t mapped = 0;
  friend bool operator==(const TagMapping&, const TagMapping&) = default;
};

// The whole of themes.json.
struct ThemesFile {
  std::vector<Theme> themes;
  std::vector<Assignment> assignments;
  friend bool operator==(const ThemesFile&, const ThemesFile&) = default;
};

}  // namespace notebook

namespace onestore::json {

template <>
struct Fields<notebook::ThemesFile> {
  static constexpr std::string_view name = "ThemesFile";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("themes", k.themes, List<Record<notebook::Theme>>{});
    v.required("assignments", k.assignments, List<Record<notebook::Assignment>>{});
  }
};


template <>
struct Fields<notebook::ThemeStyle> {
  static constexpr std::string_view name = "ThemeStyle";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("font", k.font, Text{});
    v.required("size", k.size, F32{});
    v.required("bold", k.bold, Bool{});
    v.required("italic", k.italic, Bool{});
    v.optional("color", k.color, Text{});
    v.required("before", k.before, F32{});
    v.required("after", k.after, F32{});
  }
};

template <>
struct Fields<notebook::Theme> {
  static constexpr std::string_view name = "Theme";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, Text{});
    v.required("name", k.name, Text{});
    v.required("styles", k.styles, TextMap<Record<notebook::ThemeStyle>>{});
    v.defaulted("modified", k.modified, U64{});
    v.defaulted("deleted", k.deleted, Bool{});
  }
};

template <>
struct Variants<notebook::Scope> {
  static constexpr std::array<std::string_view, 3> names = {"notebook", "section", "page"};
  using Payloads = std::tuple<Unit, Newtype<&notebook::scope::Section::name, Text>,
                              Newtype<&notebook::scope::Page::name, Text>>;
};

template <>
struct Fields<notebook::Assignment> {
  static constexpr std::string_view name = "Assignment";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("scope", k.scope, Enum<notebook::Scope>{});
    v.optional("theme", k.theme, Text{});
    v.required("assigned", k.assigned, U64{});
  }
};

template <>
struct Fields<notebook::TagMapping> {
  static constexpr std::string_view name = "TagMapping";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("name", k.name, Text{});
    v.required("shape", k.shape, U16{});
    v.required("art", k.art, Text{});
    v.required("mapped", k.mapped, U64{});
  }
};

}  // namespace onestore::json

namespace notebook {

// The compact text of each record (a float that is not finite has no form here: the write fails).
onestore::json::JsonResult<std::string> theme_to_json(const Theme& theme);
onestore::json::JsonResult<std::string> assignment_to_json(const Assignment& assignment);
onestore::json::JsonResult<std::string> tag_mapping_to_json(const TagMapping& mapping);

// The indented layout of a compact text (themes.json): every key and every array element on a line of its
// own, indented by `indent` once per level, ": " between a key and its value; an empty object or array
// stays "{}" or "[]".
std::string indent_json(std::string_view compact, std::string_view indent);

// The files as written: two spaces per level for people to read.
onestore::json::JsonResult<std::string> themes_file_text(const ThemesFile& file);
onestore::json::JsonResult<std::string> tag_mappings_file_text(const std::vector<TagMapping>& mappings);
// The files read: parsed whole by the byte reader, then read from the tree.
onestore::json::JsonResult<ThemesFile> read_themes_file(std::span<const std::uint8_t> bytes);
onestore::json::JsonResult<std::vector<TagMapping>> read_tag_mappings_file(std::span<const std::uint8_t> bytes);

// The records from the value tree of a file, in either form.
onestore::json::JsonResult<Theme> read_theme(const onestore::json::Value& value);
onestore::json::JsonResult<Assignment> read_assignment(const onestore::json::Value& value);
onestore::json::JsonResult<TagMapping> read_tag_mapping(const onestore::json::Value& value);
onestore::json::JsonResult<ThemeStyle> read_theme_style(const onestore::json::Value& value);

}  // namespace notebook
