// Formatted text of the page model: UTF-8 text with formatting spans whose ends are byte offsets, read,
// cut and spliced through UTF-16 offsets, the unit positions are counted in everywhere else.
//
// Invariant of every Paragraph made here (1 and 2 are preconditions of every operation):
//   1. `spans` is not empty;
//   2. span ends increase strictly, lie on character boundaries, and the last is the text's byte length;
//   3. the only empty span is the one span of an empty text;
//   4. neighbouring spans have unequal formats.
// A UTF-16 offset is valid when it is at most the text's UTF-16 length and not between the two units of a
// surrogate pair. Every length or sum that could pass 2^32 - 1 fails with TextTooLong instead of wrapping.
// Conversions scan from the start of the text and allocate nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/page/error.hpp"
#include "onestore/support/result.hpp"

namespace onestore {

struct Span {
  std::uint64_t end = 0;  // byte offset, exclusive
  Format format;
  friend bool operator==(const Span&, const Span&) = default;
};

struct Paragraph {
  std::string text;
  std::vector<Span> spans;
  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

struct Utf16Range {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

// One splice: the request, and the record that undoes it.
struct TextReplacement {
  Utf16Range range;
  Paragraph with;
  friend bool operator==(const TextReplacement&, const TextReplacement&) = default;
};

template <class T>
using TextResult = Expected<T, PageModelError>;

TextResult<std::uint64_t> byte_offset(std::string_view text, std::uint32_t offset);
TextResult<std::uint32_t> utf16_offset(std::string_view text, std::uint64_t position);
// The UTF-16 length; TextTooLong past 32 bits.
TextResult<std::uint32_t> utf16_units(std::string_view text);

Paragraph rich_text_with_format(std::string text, Format format);
// The span in effect at the offset; at a boundary the one ending there.
TextResult<const Span*> run_at(const Paragraph& text, std::uint32_t offset);
TextResult<Paragraph> text_range_bytes(const Paragraph& text, std::uint32_t start, std::uint32_t end);
// Changes `target` only on success; returns the replacement that undoes it.
TextResult<TextReplacement> replace_text_range(Paragraph& target, TextReplacement replacement);
TextResult<TextReplacement> append_text(Paragraph& target, Paragraph with);

// The normalizing builder: pieces appended in order, neighbours of equal format merged, empty pieces
// dropped once there is text; no piece at all gives one empty span of the all-unset format.
class PieceBuilder {
 public:
  void add(std::string_view text, const Format& format);
  void add(std::string_view text, Format&& format);
  Paragraph finish() &&;

 private:
  template <class F>
  void add_piece(std::string_view text, F&& format);
  Paragraph out_;
};

struct TextPiece {
  std::string_view text;
  Format format;
};

Paragraph formatted_text_from_pieces(std::span<const TextPiece> pieces);

// `target` with its bytes [b0, b1) replaced by `with` (positions on character boundaries, b0 <= b1), spans
// kept on both sides and equal neighbours merged. The splice of replace_text_range, without its record.
Paragraph spliced_text(const Paragraph& target, std::uint64_t b0, std::uint64_t b1, const Paragraph& with);

// The text of span i of `text`.
std::string_view span_text(const Paragraph& text, std::size_t i);

}  // namespace onestore
