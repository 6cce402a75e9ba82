// Run restyling: a paragraph's runs cut into styled pieces where note tags colour the text, links mark
// it and equations hide their source text (at 0.01 points, never raised or lowered: the equation is
// drawn in its inline box). The pieces spell the text exactly, in order.
//
// Preconditions: the runs partition the text in order and every run end and span offset lies on a
// character boundary.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "onestore/onestore.hpp"

namespace canvas {

enum class SpanKind : std::uint8_t { Link, Equation };

struct RestyleSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  SpanKind kind = SpanKind::Link;
  friend bool operator==(const RestyleSpan&, const RestyleSpan&) = default;
};

struct StyledPiece {
  std::string text;
  onestore::Format format;
  friend bool operator==(const StyledPiece&, const StyledPiece&) = default;
};

// The restyling of a paragraph's runs, one run at a time; it reads `text` and `spans`, which must outlive it.
class RunRestyling {
 public:
  RunRestyling(const onestore::Paragraph& text, std::span<const RestyleSpan> spans,
               std::optional<std::uint32_t> tag_color, std::optional<std::uint32_t> tag_highlight);
  // Appends the next run's pieces; false once every run is done. A run's pieces may be empty texts where a
  // span meets its edge.
  bool next_run(std::vector<StyledPiece>& out);

 private:
  const onestore::Paragraph* text_;
  std::span<const RestyleSpan> spans_;
  std::optional<std::uint32_t> tag_color_;
  std::optional<std::uint32_t> tag_highlight_;
  std::size_t run_ = 0;
  std::uint64_t cursor_ = 0;
};

// Every piece of the runs still to come, in run order.
std::vector<StyledPiece> restyled_pieces(RunRestyling& restyling);

// Every run's pieces in run order.
std::vector<StyledPiece> restyle_runs(const onestore::Paragraph& text, std::span<const RestyleSpan> spans,
                                      std::optional<std::uint32_t> tag_color,
                                      std::optional<std::uint32_t> tag_highlight);

// The pieces as one formatted text for the text layout, equal neighbours merged.
onestore::Paragraph text_from_pieces(std::span<const StyledPiece> pieces);

}  // namespace canvas
