// Equations typed in linear form (a/(b+c), x^2_i, √(3&x)): backslash keywords expanded into their symbols,
// then the characters parsed into math nodes. Parsing never fails: malformed input degrades into
// Character nodes or empty arguments. In strict mode a character that would open an object whose operand
// comes out empty stays a plain Character; lenient mode builds the object with an empty argument.
//
// Objects made (kind, symbols, arguments): 10 accent (the mark; base), 11 box (□; operand), 12 boxed
// formula (▭; operand), 13 brackets (opening, closing; content), 15 equation array (█; a row each), 16
// fraction (/; numerator, denominator), 19 lower limit (_ or ┬; base, limit), 20 matrix (■; cells row by
// row, `columns` the widest row's count when below 256), 21 n-ary (the operator; lower, upper, operand),
// 23 overbar (¯; operand), 25 radical (√; degree, radicand), 29 subscript (_; base, script), 30 subscript
// and superscript (_; base, subscript, superscript), 31 superscript (^; base, script), 33 upper limit (┴;
// base, limit). The equation array's `columns` is 1; every other kind has none.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/page/math/math.hpp"

namespace onestore {

std::vector<char32_t> expand_math_keywords(std::string_view text);

struct LinearParser {
  std::vector<char32_t> chars;
  std::size_t pos = 0;
  bool strict = false;
};

std::vector<MathNode> parse_linear_math(LinearParser& parser, std::span<const char32_t> terminators);
MathNode parse_math_atom(LinearParser& parser);
MathArgument parse_math_argument(LinearParser& parser);
// The script step for ^ or _ (not yet consumed), taking its base from the end of `sequence`.
void parse_math_script(LinearParser& parser, std::vector<MathNode>& sequence);
// A lone parenthesis group yields its content; anything else is returned as it is.
std::vector<MathNode> unwrap_parentheses(std::vector<MathNode> nodes);

// The two entry points: keywords expanded, then the whole text parsed without terminators.
std::vector<MathNode> parse_linear_equation(std::string_view text, bool strict);

// The linear writer of whole node lists, which the operations provide; it reports whether it succeeded.
using LinearWriter = std::function<bool(std::span<const MathNode>, std::string&)>;
// Whether an argument is written bare; every other one goes between parentheses.
bool bare_linear_argument(std::span<const MathNode> argument);
bool write_linear_argument(std::span<const MathNode> argument, std::string& out, const LinearWriter& writer);

}  // namespace onestore
