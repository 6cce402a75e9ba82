#include "onestore/page/linear/linear.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "onestore/page/text/unicode.hpp"

namespace onestore {

namespace {

struct Keyword {
  std::string_view name;
  char32_t symbol;
};

constexpr Keyword kKeywords[] = {
    {"alpha", 0x03B1},     {"beta", 0x03B2},     {"gamma", 0x03B3},   {"delta", 0x03B4},  {"epsilon", 0x03F5},
    {"varepsilon", 0x03B5}, {"zeta", 0x03B6},    {"eta", 0x03B7},     {"theta", 0x03B8},  {"vartheta", 0x03D1},
    {"iota", 0x03B9},      {"kappa", 0x03BA},    {"lambda", 0x03BB},  {"mu", 0x03BC},     {"nu", 0x03BD},
    {"xi", 0x03BE},        {"pi", 0x03C0},       {"rho", 0x03C1},     {"sigma", 0x03C3},  {"tau", 0x03C4},
    {"upsilon", 0x03C5},   {"phi", 0x03D5},      {"varphi", 0x03C6},  {"chi", 0x03C7},    {"psi", 0x03C8},
    {"omega", 0x03C9},     {"Gamma", 0x0393},    {"Delta", 0x0394},   {"Theta", 0x0398},  {"Lambda", 0x039B},
    {"Xi", 0x039E},        {"Pi", 0x03A0},       {"Sigma", 0x03A3},   {"Upsilon", 0x03A5}, {"Phi", 0x03A6},
    {"Psi", 0x03A8},       {"Omega", 0x03A9},    {"to", 0x2192},      {"rightarrow", 0x2192}, {"leftarrow", 0x2190},
    {"times", 0x00D7},     {"div", 0x00F7},      {"pm", 0x00B1},      {"mp", 0x2213},     {"infty", 0x221E},
    {"le", 0x2264},        {"ge", 0x2265},       {"ne", 0x2260},      {"approx", 0x2248}, {"equiv", 0x2261},
    {"sim", 0x223C},       {"propto", 0x221D},   {"cdot", 0x22C5},    {"partial", 0x2202}, {"nabla", 0x2207},
    {"in", 0x2208},        {"notin", 0x2209},    {"subset", 0x2282},  {"supset", 0x2283}, {"cup", 0x222A},
    {"cap", 0x2229},       {"forall", 0x2200},   {"exists", 0x2203},  {"ll", 0x226A},     {"gg", 0x226B},
    {"ldots", 0x2026},     {"cdots", 0x22EF},    {"sum", 0x2211},     {"prod", 0x220F},   {"coprod", 0x2210},
    {"int", 0x222B},       {"iint", 0x222C},     {"iiint", 0x222D},   {"oint", 0x222E},   {"bigcap", 0x22C2},
    {"bigcup", 0x22C3},    {"sqrt", 0x221A},     {"cbrt", 0x221B},    {"qdrt", 0x221C},   {"matrix", 0x25A0},
    {"eqarray", 0x2588},   {"box", 0x25A1},      {"rect", 0x25AD},    {"overline", 0x00AF}, {"above", 0x2534},
    {"below", 0x252C},     {"naryand", 0x2592},  {"hat", 0x0302},     {"tilde", 0x0303},  {"bar", 0x0305},
    {"dot", 0x0307},       {"ddot", 0x0308},     {"check", 0x030C},   {"vec", 0x20D7},
};
static_assert(std::size(kKeywords) == 94);

constexpr std::string_view kFunctions[] = {"ln",  "lim", "max", "min", "sup", "inf", "det", "gcd", "sin",  "cos",
                                           "tan", "sec", "csc", "cot", "log", "exp", "arg", "sinh", "cosh", "tanh"};
constexpr std::string_view kLimitWords[] = {"lim", "max", "min", "sup", "inf", "det", "gcd"};

constexpr char32_t kNary[] = {0x220F, 0x2210, 0x2211, 0x222B, 0x222C, 0x222D, 0x222E, 0x222F, 0x2230, 0x22C0,
                              0x22C1, 0x22C2, 0x22C3, 0x2A00, 0x2A01, 0x2A02, 0x2A04, 0x2A05, 0x2A06};

constexpr char32_t kNaryAnd = 0x2592;       // ▒
constexpr char32_t kBelow = 0x252C;         // ┬
constexpr char32_t kAbove = 0x2534;         // ┴
constexpr char32_t kGroupOpen = 0x3016;     // 〖
constexpr char32_t kGroupClose = 0x3017;    // 〗
constexpr char32_t kAngleOpen = 0x27E8;     // ⟨
constexpr char32_t kAngleClose = 0x27E9;    // ⟩
constexpr char32_t kOverbar = 0x00AF;       // ¯
constexpr char32_t kBox = 0x25A1;           // □
constexpr char32_t kRect = 0x25AD;          // ▭
constexpr char32_t kRoot = 0x221A;          // √
constexpr char32_t kCubeRoot = 0x221B;      // ∛
constexpr char32_t kFourthRoot = 0x221C;    // ∜
constexpr char32_t kMatrix = 0x25A0;        // ■
constexpr char32_t kArray = 0x2588;         // █
constexpr char32_t kRowBreak = 0x0040;      // @
constexpr char32_t kNoBreakSpace = 0x00A0;

bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool combining_mark(char32_t c) { return (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF); }
bool nary(char32_t c) { return std::ranges::find(kNary, c) != std::end(kNary); }
bool in(std::span<const char32_t> set, char32_t c) { return std::ranges::find(set, c) != set.end(); }

std::optional<char32_t> closing_of(char32_t c) {
  switch (c) {
    case '(': return U')';
    case '[': return U']';
    case '{': return U'}';
    case kAngleOpen: return kAngleClose;
    case kGroupOpen: return kGroupClose;
    default: return std::nullopt;
  }
}

bool starts_atom(char32_t c) {
  if (ascii_letter(c) || ascii_digit(c)) return true;
  if (c >= 0xAA && is_alphabetic(c)) return true;
  if (c >= 0xB2 && is_numeric(c)) return true;
  switch (c) {
    case '(': case '[': case '{': case kOverbar: case kRoot: case kCubeRoot: case kFourthRoot: case kArray:
    case kMatrix: case kBox: case kRect: case kAngleOpen: case kGroupOpen:
      return true;
    default:
      return false;
  }
}

MathNode object(std::uint32_t kind, std::vector<char32_t> symbols, std::vector<MathArgument> arguments,
                std::optional<std::uint8_t> columns = std::nullopt) {
  return MathNode{math_node::Object{kind, std::move(arguments), columns, std::move(symbols)}};
}

MathNode character(char32_t c) { return MathNode{math_node::Character{c}}; }

bool at_end(const LinearParser& p) { return p.pos >= p.chars.size(); }
char32_t peek(const LinearParser& p, std::size_t ahead = 0) {
  return p.pos + ahead < p.chars.size() ? p.chars[p.pos + ahead] : 0;
}
bool next_is(const LinearParser& p, char32_t c) { return !at_end(p) && p.chars[p.pos] == c; }
void consume_space(LinearParser& p) {
  if (next_is(p, U' ')) ++p.pos;
}

// The last node of the sequence taken out, as an argument; none gives the empty argument.
MathArgument take_last(std::vector<MathNode>& sequence) {
  MathArgument base;
  if (!sequence.empty()) {
    base.push_back(std::move(sequence.back()));
    sequence.pop_back();
  }
  return base;
}

bool is_object(const MathNode& node) { return std::holds_alternative<math_node::Object>(node.value); }

}  // namespace

std::vector<char32_t> expand_math_keywords(std::string_view text) {
  const std::vector<char32_t> in_chars = code_points(text);
  std::vector<char32_t> out;
  out.reserve(in_chars.size());
  for (std::size_t i = 0; i < in_chars.size(); ++i) {
    if (in_chars[i] != '\\') {
      out.push_back(in_chars[i]);
      continue;
    }
    std::size_t j = i + 1;
    std::string name;
    while (j < in_chars.size() && ascii_letter(in_chars[j])) name.push_back(static_cast<char>(in_chars[j++]));
    auto keyword = std::ranges::find_if(kKeywords, [&](const Keyword& k) { return k.name == name; });
    if (keyword == std::end(kKeywords)) {
      out.push_back('\\');
      continue;
    }
    out.push_back(keyword->symbol);
    i = j - 1;
    if (j < in_chars.size() && in_chars[j] == ' ') ++i;
  }
  return out;
}

std::vector<MathNode> unwrap_parentheses(std::vector<MathNode> nodes) {
  if (nodes.size() != 1) return nodes;
  const auto* object = std::get_if<math_node::Object>(&nodes.front().value);
  if (!object || object->kind != 13 || object->symbols != std::vector<char32_t>{U'(', U')'} ||
      object->arguments.size() != 1) {
    return nodes;
  }
  return object->arguments.front();
}

MathArgument parse_math_argument(LinearParser& p) {
  if (at_end(p) || next_is(p, U' ')) return {};
  const char32_t c = peek(p);
  if (c == '(' || c == kGroupOpen) {
    const std::size_t open = p.pos++;
    const char32_t close = c == '(' ? U')' : kGroupClose;
    const std::array<char32_t, 1> terminators{close};
    MathArgument content = parse_linear_math(p, terminators);
    if (next_is(p, close)) {
      ++p.pos;
      return content;
    }
    if (p.strict) {
      p.pos = open;
      return {};
    }
    return content;
  }
  return {parse_math_atom(p)};
}

void parse_math_script(LinearParser& p, std::vector<MathNode>& sequence) {
  const char32_t c = p.chars[p.pos++];
  MathArgument first = parse_math_argument(p);
  if (p.strict && first.empty()) {
    sequence.push_back(character(c));
    return;
  }
  MathArgument base = take_last(sequence);
  const char32_t other = c == '^' ? U'_' : U'^';
  if (next_is(p, other)) {
    ++p.pos;
    MathArgument second = parse_math_argument(p);
    MathArgument& sub = c == '_' ? first : second;
    MathArgument& sup = c == '_' ? second : first;
    sequence.push_back(object(30, {U'_'}, {std::move(base), std::move(sub), std::move(sup)}));
  } else {
    const auto* word = base.size() == 1 ? std::get_if<math_node::Word>(&base.front().value) : nullptr;
    if (c == '_' && word && std::ranges::find(kLimitWords, word->text) != std::end(kLimitWords)) {
      sequence.push_back(object(19, {U'_'}, {std::move(base), std::move(first)}));
    } else if (c == '^') {
      sequence.push_back(object(31, {U'^'}, {std::move(base), std::move(first)}));
    } else {
      sequence.push_back(object(29, {U'_'}, {std::move(base), std::move(first)}));
    }
  }
  consume_space(p);
}

MathNode parse_math_atom(LinearParser& p) {
  const char32_t c = p.chars[p.pos];
  if (ascii_digit(c)) {
    std::string digits;
    while (!at_end(p) && ascii_digit(peek(p))) digits.push_back(static_cast<char>(p.chars[p.pos++]));
    return MathNode{math_node::Number{std::move(digits)}};
  }
  if (ascii_letter(c)) {
    std::string run;
    for (std::size_t k = p.pos; k < p.chars.size() && ascii_letter(p.chars[k]); ++k) run.push_back(static_cast<char>(p.chars[k]));
    if (std::ranges::find(kFunctions, run) != std::end(kFunctions)) {
      p.pos += run.size();
      return MathNode{math_node::Word{std::move(run)}};
    }
    ++p.pos;
    return MathNode{math_node::Letter{c}};
  }
  if (c >= 0xAA && is_alphabetic(c)) {
    ++p.pos;
    return MathNode{math_node::Letter{plain_math_letter(c)}};
  }
  if (auto close = closing_of(c)) {
    const std::size_t open = p.pos++;
    const std::array<char32_t, 1> terminators{*close};
    MathArgument content = parse_linear_math(p, terminators);
    if (next_is(p, *close)) {
      ++p.pos;
      return object(13, {c, *close}, {std::move(content)});
    }
    p.pos = open + 1;
    return character(c);
  }
  if (c == kOverbar || c == kBox || c == kRect) {
    ++p.pos;
    MathArgument operand = parse_math_argument(p);
    if (p.strict && operand.empty()) return character(c);
    const std::uint32_t kind = c == kOverbar ? 23 : c == kBox ? 11 : 12;
    return object(kind, {c}, {std::move(operand)});
  }
  if (c == kRoot || c == kCubeRoot || c == kFourthRoot) {
    ++p.pos;
    MathArgument degree, radicand;
    if (c == kRoot && next_is(p, U'(')) {
      ++p.pos;
      const std::array<char32_t, 2> terminators{U')', U'&'};
      MathArgument content = parse_linear_math(p, terminators);
      if (next_is(p, U'&')) {
        ++p.pos;
        degree = std::move(content);
        const std::array<char32_t, 1> close{U')'};
        radicand = parse_linear_math(p, close);
      } else {
        radicand = std::move(content);
      }
      if (next_is(p, U')')) ++p.pos;
    } else {
      if (c != kRoot) degree.push_back(MathNode{math_node::Number{c == kCubeRoot ? "3" : "4"}});
      radicand = parse_math_argument(p);
    }
    if (p.strict && radicand.empty()) return character(c);
    return object(25, {kRoot}, {std::move(degree), std::move(radicand)});
  }
  if ((c == kMatrix || c == kArray) && peek(p, 1) == '(') {
    p.pos += 2;
    const bool matrix = c == kMatrix;
    std::vector<std::vector<MathArgument>> rows(1);
    while (true) {
      std::vector<char32_t> terminators{U')', kRowBreak};
      if (matrix) terminators.push_back(U'&');
      rows.back().push_back(parse_linear_math(p, terminators));
      if (at_end(p)) break;
      const char32_t ended = p.chars[p.pos++];
      if (ended == '&' && matrix) continue;
      if (ended == kRowBreak) {
        rows.emplace_back();
        continue;
      }
      break;
    }
    std::vector<MathArgument> arguments;
    if (!matrix) {
      for (auto& row : rows) arguments.push_back(std::move(row.front()));
      return object(15, {kArray}, std::move(arguments), 1);
    }
    std::size_t widest = 0;
    for (const auto& row : rows) widest = std::max(widest, row.size());
    for (auto& row : rows) {
      row.resize(widest);
      for (auto& cell : row) arguments.push_back(std::move(cell));
    }
    std::optional<std::uint8_t> columns;
    if (widest < 256) columns = static_cast<std::uint8_t>(widest);
    return object(20, {kMatrix}, std::move(arguments), columns);
  }
  ++p.pos;
  return character(c);
}

std::vector<MathNode> parse_linear_math(LinearParser& p, std::span<const char32_t> terminators) {
  std::vector<MathNode> sequence;
  while (!at_end(p)) {
    const char32_t c = peek(p);
    if (in(terminators, c)) break;
    if (c == '/') {
      ++p.pos;
      std::vector<MathNode> denominator;
      while (!at_end(p)) {
        const char32_t d = peek(p);
        if (in(terminators, d)) break;
        if ((d == '^' || d == '_') && !denominator.empty()) {
          parse_math_script(p, denominator);
          continue;
        }
        if (!starts_atom(d)) break;
        denominator.push_back(parse_math_atom(p));
      }
      denominator = unwrap_parentheses(std::move(denominator));
      if (p.strict && denominator.empty()) {
        sequence.push_back(character(U'/'));
        continue;
      }
      std::size_t from = 0;
      for (std::size_t k = sequence.size(); k-- > 0;) {
        if (std::holds_alternative<math_node::Character>(sequence[k].value)) {
          from = k + 1;
          break;
        }
      }
      std::vector<MathNode> numerator(std::make_move_iterator(sequence.begin() + static_cast<std::ptrdiff_t>(from)),
                                      std::make_move_iterator(sequence.end()));
      sequence.erase(sequence.begin() + static_cast<std::ptrdiff_t>(from), sequence.end());
      sequence.push_back(object(16, {U'/'}, {unwrap_parentheses(std::move(numerator)), std::move(denominator)}));
      consume_space(p);
      continue;
    }
    if (c == '^' || c == '_') {
      parse_math_script(p, sequence);
      continue;
    }
    if (c == kNoBreakSpace && combining_mark(peek(p, 1))) {
      ++p.pos;
      continue;
    }
    if (combining_mark(c)) {
      ++p.pos;
      if (!sequence.empty()) {
        const auto* last = std::get_if<math_node::Character>(&sequence.back().value);
        if (last && (last->c == U' ' || last->c == kNoBreakSpace)) sequence.pop_back();
      }
      MathArgument base = take_last(sequence);
      sequence.push_back(object(10, {c}, {unwrap_parentheses(std::move(base))}));
      consume_space(p);
      continue;
    }
    if (nary(c) && (peek(p, 1) == '^' || peek(p, 1) == '_' || peek(p, 1) == kNaryAnd)) {
      const std::size_t at = p.pos++;
      std::optional<MathArgument> lower, upper;
      bool empty_limit = false;
      while (next_is(p, U'^') || next_is(p, U'_')) {
        std::optional<MathArgument>& limit = peek(p) == '^' ? upper : lower;
        if (limit) break;
        ++p.pos;
        limit = parse_math_argument(p);
        empty_limit = empty_limit || limit->empty();
      }
      if (p.strict && empty_limit) {
        p.pos = at + 1;
        sequence.push_back(character(c));
        continue;
      }
      MathArgument operand;
      if (next_is(p, U' ')) {
        ++p.pos;
        operand = parse_linear_math(p, terminators);
      } else if (next_is(p, kNaryAnd)) {
        ++p.pos;
        operand = parse_math_argument(p);
      } else {
        operand = parse_linear_math(p, terminators);
      }
      sequence.push_back(object(21, {c}, {lower.value_or(MathArgument{}), upper.value_or(MathArgument{}), std::move(operand)}));
      continue;
    }
    if (c == kBelow || c == kAbove) {
      ++p.pos;
      MathArgument limit = parse_math_argument(p);
      if (p.strict && limit.empty()) {
        sequence.push_back(character(c));
        continue;
      }
      MathArgument base = take_last(sequence);
      sequence.push_back(object(c == kBelow ? 19 : 33, {c}, {std::move(base), std::move(limit)}));
      consume_space(p);
      continue;
    }
    if (c == kGroupOpen) {
      ++p.pos;
      const std::array<char32_t, 1> close{kGroupClose};
      std::vector<MathNode> group = parse_linear_math(p, close);
      if (next_is(p, kGroupClose)) ++p.pos;
      for (MathNode& node : group) sequence.push_back(std::move(node));
      continue;
    }
    MathNode node = parse_math_atom(p);
    const bool was_object = is_object(node);
    sequence.push_back(std::move(node));
    if (was_object) consume_space(p);
  }
  return sequence;
}

std::vector<MathNode> parse_linear_equation(std::string_view text, bool strict) {
  LinearParser parser{expand_math_keywords(text), 0, strict};
  return parse_linear_math(parser, {});
}

bool bare_linear_argument(std::span<const MathNode> argument) {
  if (argument.size() != 1) return false;
  const MathNode& node = argument.front();
  if (std::holds_alternative<math_node::Letter>(node.value) || std::holds_alternative<math_node::Word>(node.value) ||
      std::holds_alternative<math_node::Number>(node.value)) {
    return true;
  }
  const auto* object = std::get_if<math_node::Object>(&node.value);
  if (!object) return false;
  switch (object->kind) {
    case 11: case 12: case 15: case 20: case 23: case 25: return true;
    case 13: return object->symbols != std::vector<char32_t>{U'(', U')'};
    default: return false;
  }
}

bool write_linear_argument(std::span<const MathNode> argument, std::string& out, const LinearWriter& writer) {
  if (bare_linear_argument(argument)) return writer(argument, out);
  out.push_back('(');
  const bool written = writer(argument, out);
  out.push_back(')');
  return written;
}

}  // namespace onestore
