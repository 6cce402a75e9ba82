// The records of the folder-listing cache: for each entry name of a listed folder, what reading the file
// found last time, so that an unchanged file need not be read again.
//
//   Read         {"listed", "header" (hex of the first 1024 bytes, or null), "length", "held"}
//   Listed       {"size", "modified"}
//   Held         {"Section": {"name" (text or null), "color" (u32 or null), "document" (16 GUID bytes)}},
//                "Locked", or {"Toc": {"unresolved" (TocReference list), "color" (u32 or null)}}
//   TocReference {"filename" (text or null), "file" (16 GUID bytes), "order"}
// The cache is one compact object from entry name to Read, keys in byte order; a name given twice keeps
// the later record. A header is two hex digits
// a byte; one read back that is not exactly 1024 bytes of hex pairs (either case) leaves the entry without
// a header rather than failing the cache: a header is only a hint, and the file is then read again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "onestore/support/identity.hpp"
#include "onestore/support/json.hpp"

namespace notebook {

inline constexpr std::size_t kListingHeaderBytes = 1024;

struct Listed {
  std::uint64_t size = 0;
  std::uint64_t modified = 0;
  friend bool operator==(const Listed&, const Listed&) = default;
};

struct TocReference {
  std::optional<std::string> filename;
  onestore::Guid file;
  std::uint32_t order = 0;
  friend bool operator==(const TocReference&, const TocReference&) = default;
};

namespace held {
struct Section {
  std::optional<std::string> name;
  std::optional<std::uint32_t> color;
  onestore::Guid document;
  friend bool operator==(const Section&, const Section&) = default;
};
struct Locked {
  friend bool operator==(const Locked&, const Locked&) = default;
};
struct Toc {
  std::vector<TocReference> unresolved;
  std::optional<std::uint32_t> color;
  friend bool operator==(const Toc&, const Toc&) = default;
};
}  // namespace held
// What a listed file holds: a section, a section that could not be read without its password, or a
// table of contents with the references it could not resolve.
using Held = std::variant<held::Section, held::Locked, held::Toc>;

struct Read {
  Listed listed;
  std::optional<std::vector<std::uint8_t>> header;
  std::uint64_t length = 0;
  Held held;
  friend bool operator==(const Read&, const Read&) = default;
};

using FolderListing = std::map<std::string, Read>;

// Two lower-case hex digits a byte, in byte order.
std::string hex_lower(std::span<const std::uint8_t> bytes);
// Exactly kListingHeaderBytes bytes from hex pairs of either case; none for anything else.
std::optional<std::vector<std::uint8_t>> listing_header_from_hex(std::string_view text);

}  // namespace notebook

namespace onestore::json {

// A header as hex text, or null; read back leniently (see above).
struct ListingHeader {
  using Type = std::optional<std::vector<std::uint8_t>>;
  static Value write(const Type& header, WriteFault&) {
    if (!header) return nullptr;
    return notebook::hex_lower(*header);
  }
  static JsonResult<Type> read(const Value& v) {
    if (!v.is_string()) return Type{};
    return notebook::listing_header_from_hex(v.get_ref<const std::string&>());
  }
  static bool parse(TextReader& in, Type& out);
  static void emit(const Type& header, TextWriter& out) {
    if (!header) return out.null();
    out.string(notebook::hex_lower(*header));
  }
};

template <>
struct Fields<notebook::Listed> {
  static constexpr std::string_view name = "Listed";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("size", k.size, U64{});
    v.required("modified", k.modified, U64{});
  }
};

template <>
struct Fields<notebook::TocReference> {
  static constexpr std::string_view name = "TocReference";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("filename", k.filename, Text{});
    v.required("file", k.file, Guid16{});
    v.required("order", k.order, U32{});
  }
};

template <>
struct Fields<notebook::held::Section> {
  static constexpr std::string_view enumeration = "Held";
  static constexpr std::string_view name = "Section";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, Text{});
    v.optional("color", k.color, U32{});
    v.required("document", k.document, Guid16{});
  }
};

template <>
struct Fields<notebook::held::Toc> {
  static constexpr std::string_view enumeration = "Held";
  static constexpr std::string_view name = "Toc";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("unresolved", k.unresolved, List<Record<notebook::TocReference>>{});
    v.optional("color", k.color, U32{});
  }
};

template <>
struct Variants<notebook::Held> {
  static constexpr std::array<std::string_view, 3> names = {"Section", "Locked", "Toc"};
  using Payloads = std::tuple<StructPayload, Unit, StructPayload>;
};

template <>
struct Fields<notebook::Read> {
  static constexpr std::string_view name = "Read";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("listed", k.listed, Record<notebook::Listed>{});
    v.defaulted("header", k.header, ListingHeader{});
    v.required("length", k.length, U64{});
    v.required("held", k.held, Enum<notebook::Held>{});
  }
};

}  // namespace onestore::json

namespace notebook {

// The cache as compact JSON text, and read back by the byte reader (strings checked to be UTF-8).
onestore::json::JsonResult<std::string> listing_to_json(const FolderListing& listing);
onestore::json::JsonResult<FolderListing> read_listing(std::span<const std::uint8_t> bytes);

}  // namespace notebook
