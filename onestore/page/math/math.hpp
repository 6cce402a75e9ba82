// Equations: paragraph text in which U+FDD0 opens a math object (the run covering it carries the object's
// MathObject), U+FDEE ends one argument of the innermost open object and starts the next, and U+FDEF ends
// its last argument and the object. Read into a tree of math nodes and written back as pieces of text,
// each with the MathObject its run must carry.
//
// Letters are stored as mathematical italics: A..Z as U+1D434.., a..z as U+1D44E.. except h, which is
// U+210E; Greek α..ω are written as U+1D6FC.. and read back as those code points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/page/text/text.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

struct MathNode;
using MathArgument = std::vector<MathNode>;

namespace math_node {
struct Letter {
  char32_t c = 0;
  friend bool operator==(const Letter&, const Letter&) = default;
};
struct Word {
  std::string text;  // ASCII letters, written upright
  friend bool operator==(const Word&, const Word&) = default;
};
struct Number {
  std::string digits;
  friend bool operator==(const Number&, const Number&) = default;
};
struct Character {
  char32_t c = 0;  // white space is held as U+0020
  friend bool operator==(const Character&, const Character&) = default;
};
struct Object {
  std::uint32_t kind = 0;
  std::vector<MathArgument> arguments;
  std::optional<std::uint8_t> columns;
  std::vector<char32_t> symbols;
  friend bool operator==(const Object& a, const Object& b);
};
}  // namespace math_node

struct MathNode {
  std::variant<math_node::Letter, math_node::Word, math_node::Number, math_node::Character, math_node::Object> value;
  friend bool operator==(const MathNode&, const MathNode&) = default;
};

namespace math_node {
inline bool operator==(const Object& a, const Object& b) {
  return a.kind == b.kind && a.arguments == b.arguments && a.columns == b.columns && a.symbols == b.symbols;
}
}  // namespace math_node

struct MathPiece {
  std::string text;
  MathObject math_object;
  bool upright = false;  // written with italic false
  friend bool operator==(const MathPiece&, const MathPiece&) = default;
};

// Whether the text is an equation: it holds U+FDD0 or one of its runs is math.
bool is_equation_text(const Paragraph& text);

// Failures: "An equation object has no run data", "An equation argument separator has no object", "An
// equation object ends before it starts", "An equation object never ends".
Result<std::vector<MathNode>> equation_objects(const Paragraph& text);
// Appends the pieces of `nodes`; `in_object` with the parent object's kind for an argument. An object
// without arguments is written with one empty argument, so that it reads back.
void equation_pieces(const std::vector<MathNode>& nodes, bool in_object, std::uint32_t parent_kind,
                     std::vector<MathPiece>& out);
// The base with the equation font, italic, math and embedded object set, hidden and hyperlink false, no
// hyperlink label, language 0x1007F.
Format math_format(const Format& base);
// The formatted text of an equation: its pieces in math_format(base), each with its math object.
Paragraph equation_text(const std::vector<MathNode>& nodes, const Format& base);

// The stored character of a letter, and the letter of a stored mathematical italic.
char32_t stored_math_letter(char32_t letter);
char32_t plain_math_letter(char32_t stored);

}  // namespace onestore
