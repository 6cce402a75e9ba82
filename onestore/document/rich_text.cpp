// Rich text resolved into styled runs, and the format merges that resolution uses. A run's effective
// format is its style's format over the object's own format over its paragraph style's format. A hidden
// run flagged as a hyperlink is the field code U+FDDF "HYPERLINK \"target\"" that gives the target of
// the visible link-label runs after it.
//
// A run's data set may describe a math object: kMathKindPid (u32, required for one), kMathArgumentsPid
// (u32), kMathColumnsPid (its first byte) and up to three kMathSymbolPids (one UTF-16 unit each, not a
// surrogate), read from the properties no reader took.
#include "onestore/document/rich_text.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/read/schema.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

// Applies `f` to a pointer to each of the 23 fields of Format.
template <class F>
void for_each_format_field(F&& f) {
  f(&Format::bold);
  f(&Format::italic);
  f(&Format::underline);
  f(&Format::strike);
  f(&Format::superscript);
  f(&Format::subscript);
  f(&Format::hidden);
  f(&Format::hyperlink);
  f(&Format::hyperlink_label);
  f(&Format::math);
  f(&Format::embedded_object);
  f(&Format::font);
  f(&Format::font_size);
  f(&Format::color);
  f(&Format::highlight);
  f(&Format::language);
  f(&Format::alignment);
  f(&Format::rtl);
  f(&Format::space_before);
  f(&Format::space_after);
  f(&Format::line_spacing);
  f(&Format::list_spacing);
  f(&Format::math_object);
}

// The bytes of the first leftover with the id (bit 31 ignored) that holds bytes.
std::optional<ByteView> leftover_bytes(std::span<const ExtraProperty> properties, std::uint32_t id) {
  for (const ExtraProperty& property : properties) {
    if (property_key(property.id) != property_key(id)) continue;
    if (const auto* bytes = std::get_if<extra_value::Bytes>(&property.value)) return bytes->bytes;
  }
  return std::nullopt;
}

// The math object a run's data set describes; nothing when the set holds no math kind.
Result<std::optional<MathObject>> read_math_object(std::span<const ExtraProperty> data) {
  auto kind = leftover_bytes(data, kMathKindPid);
  if (!kind) return std::nullopt;
  if (kind->size() != 4) return fail("Math object type has an invalid length", 0);
  MathObject math;
  math.kind = load_u32(kind->data());
  if (auto arguments = leftover_bytes(data, kMathArgumentsPid)) {
    if (arguments->size() != 4) return fail("Math argument count has an invalid length", 0);
    math.arguments = load_u32(arguments->data());
  }
  if (auto columns = leftover_bytes(data, kMathColumnsPid); columns && !columns->empty()) {
    math.columns = (*columns)[0];
  }
  for (std::uint32_t id : kMathSymbolPids) {
    auto symbol = leftover_bytes(data, id);
    if (!symbol) continue;
    if (symbol->size() != 2) return fail("Math symbol is not a character", 0);
    const std::uint16_t unit = load_u16(symbol->data());
    if (unit >= 0xD800 && unit <= 0xDFFF) return fail("Math symbol is not a character", 0);
    math.symbols.push_back(static_cast<char32_t>(unit));
  }
  return math;
}

// The field code of a hyperlink: U+FDDF, HYPERLINK, a space and the opening quotation mark.
constexpr std::string_view kHyperlinkFieldCode = "\xEF\xB7\x9FHYPERLINK \"";

std::optional<std::string_view> field_code_target(std::string_view text) {
  if (text.size() <= kHyperlinkFieldCode.size() || !text.starts_with(kHyperlinkFieldCode) || !text.ends_with('"')) {
    return std::nullopt;
  }
  return text.substr(kHyperlinkFieldCode.size(), text.size() - kHyperlinkFieldCode.size() - 1);
}

Result<const Format*> style_format(const DocumentRevision& revision, const ExGuid& id) {
  auto found = revision.objects.find(id);
  if (found == revision.objects.end()) return fail("Missing text style", 0);
  if (!kind_of<kind::Style>(found->second)) return fail("Text formatting does not reference a style", 0);
  return &found->second.format;
}

}  // namespace

Format merge_format(const Format& a, const Format& b) {
  Format merged;
  for_each_format_field([&](auto field) { merged.*field = (a.*field) ? a.*field : b.*field; });
  return merged;
}

Format format_difference(const Format& a, const Format& b) {
  Format difference;
  for_each_format_field([&](auto field) {
    const auto& mine = a.*field;
    const auto& theirs = b.*field;
    // Compared with == so that a NaN, equal to nothing, is always kept.
    if (mine && !(theirs && *mine == *theirs)) difference.*field = mine;
  });
  return difference;
}

Result<std::vector<StyledRun>> decode_rich_text(const DocumentRevision& revision, const ExGuid& id) {
  auto found = revision.objects.find(id);
  if (found == revision.objects.end()) return fail("Missing text object", 0);
  const DocumentObject& object = found->second;
  const auto* rich = kind_of<kind::RichText>(object);
  if (!rich) return fail("Expected a rich-text object", 0);

  static const Format kNoFormat;
  const Format* inherited = &kNoFormat;
  if (rich->paragraph_style) {
    auto style = style_format(revision, *rich->paragraph_style);
    if (!style) return std::unexpected(style.error());
    inherited = *style;
  }
  const Format base = merge_format(object.format, *inherited);

  const std::string_view text = rich->text;
  std::vector<StyledRun> runs;
  runs.reserve(rich->runs.size());
  std::uint64_t position = 0;  // UTF-16 units
  std::size_t at = 0;          // bytes
  std::optional<std::string_view> pending_target;
  for (const TextRun& run : rich->runs) {
    if (run.start != position || run.end < run.start) return fail("Text runs do not partition the text", 0);
    const std::size_t run_begin = at;
    while (position < run.end) {
      if (at == text.size()) return fail("Text run exceeds text", 0);
      const Utf8Character c = utf8_character(text, at);
      at += c.bytes;
      position += c.units;
      if (position > std::numeric_limits<std::uint32_t>::max()) return fail("Text exceeds UTF-16 offset range", 0);
      if (position > run.end) return fail("Text-run boundary splits a surrogate pair", 0);
    }

    StyledRun styled{base, text.substr(run_begin, at - run_begin), std::nullopt};
    if (run.format) {
      auto style = style_format(revision, *run.format);
      if (!style) return std::unexpected(style.error());
      styled.format = merge_format(**style, base);
    }
    if (run.extra_set && *run.extra_set < object.extra.size()) {
      auto math = read_math_object(object.extra[*run.extra_set]);
      if (!math) return std::unexpected(math.error());
      if (*math) styled.format.math_object = std::move(**math);
    }

    if (styled.format.hyperlink == true) {
      if (styled.format.hidden == true) {
        pending_target = field_code_target(styled.text);
      } else {
        styled.link = styled.format.hyperlink_label == true ? pending_target : styled.text;
      }
    } else {
      pending_target.reset();
    }
    runs.push_back(std::move(styled));
  }
  if (at != text.size()) return fail("Text runs do not cover the text", 0);
  return runs;
}

}  // namespace onestore
