// Equations: a rich text's equation stored with its math runs, and the linear (typed) form of math nodes.
//
// The rich text's layout is the document reader's (document/content.cpp, the run math data in
// document/rich_text.cpp). What write_equation_text leaves on the rich text R:
//   the whole text (UTF-16LE, no terminator), the end of every run but the last, and a run-format object
//   per run; run data, one element (0x44000811) per run holding its math object and empty for a run
//   without one, only when some run has a math object, else none; no 8-bit copy of the text; the edit
//   time; and, only when every run is math, text language 0x007F and both layout alignments 1.
// Only the first three symbols of a math object are stored. A run-format object is a new style object
// holding the run's character format (a run without a language gets 0x0409), under a fresh random GUID
// with n 1; runs of equal character formats share one. Nothing above R is stamped.
//
// The linear form, for the canvas: letters as mathematical italics, texts and numbers as they are,
// operators as they are (a space right after a structure doubled, since the parser takes one space there
// as the structure's end), and each structure in the notation the linear parser reads (page/linear).
// Display text and parsing are the page layer's equation_text and parse_linear_equation.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/math/math.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// The changes that store `math` as the whole text of the rich text `text`: the rich text's new copy and
// its new run-format objects. The caller has made sure `text` is on the page and applies the changes.
// Failures: "Equations cannot hold embedded objects" (U+FFFC in the text), "Text range is outside the
// paragraph or splits a surrogate pair" (a run end past the text or inside a character), "Equation runs
// end in text order" (a run end before the one of the run ahead of it), "Text exceeds the UTF-16 offset
// range", "Math symbols are single UTF-16 units" (one of the first three symbols beyond U+FFFF or a
// surrogate), "Object does not contain editable properties", the edit-time failures, "System random
// source failed" and the failures of the property encoders.
Result<ObjectChanges> write_equation_text(const WorkingRevision& working, const ExGuid& text, const Paragraph& math,
                                          const RandomSource& random = random_guid);

// Writes `math` into the rich text `text` and applies it. Besides write_equation_text's: "Select a
// rich-text object" when `text` is not one, and the failures of editable_page_of.
OpResult apply_equation_op(const PageOpContext& context, const ExGuid& text, const Paragraph& math);

// The insertion command's entry: the same path as apply_equation_op.
inline OpResult insert_equation_op(const PageOpContext& context, const ExGuid& text, const Paragraph& math) {
  return apply_equation_op(context, text, math);
}

// Writes the equation of `content` into the new rich text `text`.
OpResult add_equation_content(const PageOpContext& context, const ExGuid& text, const TextObject& content);

OpResult apply_equation(const PageOpContext& context, const page_op::Equation& op);

// The format of linear equation text: math_format of `base` with the plain-text math kind and no
// arguments, columns or symbols.
Format linear_math_format(const Format& base);

// Appends the linear form of `nodes` to `out`; false when a node cannot be written (a structure of a
// kind without linear form, or without the arguments or symbols its kind needs), `out` then unusable.
bool write_linear_math(std::span<const MathNode> nodes, std::string& out);

// The same for one operand of a fraction: between parentheses when it is empty, a lone "(...)" bracket,
// or holds an operator or a structure that would otherwise bind to the slash (accent, fraction, lower
// limit, n-ary, kinds above 32).
bool write_fraction_operand(std::span<const MathNode> nodes, std::string& out);

// The linear text of `nodes`, or nothing when a node cannot be written.
std::optional<std::string> write_linear_equation(std::span<const MathNode> nodes);

// The linear text of `nodes` as one run in linear_math_format(base), or nothing when a node cannot be
// written.
std::optional<Paragraph> linear_equation_runs(std::span<const MathNode> nodes, const Format& base);

}  // namespace onestore
