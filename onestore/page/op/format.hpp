// The rules that compute a span's new format when an operation changes character or paragraph
// formatting, or a style: pure functions of the span's format and of the operation's or style's values.
// The resolver rebuilds a text from its spans with them, so that spans that become equal merge.
#pragma once

#include <optional>
#include <span>

#include "onestore/document/kinds.hpp"
#include "onestore/page/op/edit.hpp"

namespace onestore {

// Lengths an operation brings into the model pass the store's half-inch unit: (v / 36) × 36, each step in
// 32-bit floats. Whole numbers of points come back unchanged.
float half_inch_round_trip(float v);

// `set` in order (Superscript and Subscript exclude each other), then `clear`, then laid over `style`; an
// unset language becomes 1033.
Format apply_format_change(const Format& base, std::span<const FormatValue> set, std::span<const FormatAttribute> clear,
                           const Format& style);
// With `active`, the switches, colour and highlight the span leaves unset but `reference` sets become
// false (0xFF000000 for the colours).
Format settle_unset_attributes(const Format& span, const Format& reference, bool active);

// The six optional values of a Paragraph operation on a span: alignment and direction replaced, spacing
// through the half-inch round trip, the language only where the span leaves it unset.
Format apply_paragraph_properties(const Format& span, const page_op::Paragraph& properties);
// Language 1033 when unset, then laid over `style`.
Format overlay_style_format(const Format& span, const Format& style);

}  // namespace onestore
