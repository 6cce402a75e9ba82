#include "onestore/page/math/math.hpp"

#include <algorithm>
#include <limits>

#include "onestore/page/text/unicode.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr char32_t kObjectStart = 0xFDD0;
constexpr char32_t kArgumentEnd = 0xFDEE;
constexpr char32_t kObjectEnd = 0xFDEF;
constexpr std::uint32_t kPlainKind = 0x90000000;

bool math_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool math_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

char32_t stored_math_letter(char32_t c) {
  if (c >= 'A' && c <= 'Z') return 0x1D434 + (c - 'A');
  if (c == 'h') return 0x210E;
  if (c >= 'a' && c <= 'z') return 0x1D44E + (c - 'a');
  if (c >= 0x03B1 && c <= 0x03C9) return 0x1D6FC + (c - 0x03B1);
  return c;
}

char32_t plain_math_letter(char32_t c) {
  if (c >= 0x1D434 && c <= 0x1D44D) return 'A' + (c - 0x1D434);
  if (c >= 0x1D44E && c <= 0x1D467) return 'a' + (c - 0x1D44E);
  if (c == 0x210E) return 'h';
  return c;
}

Result<std::vector<MathNode>> equation_objects(const Paragraph& text) {
  struct Open {
    std::uint32_t kind;
    std::optional<std::uint8_t> columns;
    std::vector<char32_t> symbols;
    std::vector<MathArgument> arguments;
  };
  std::vector<Open> open;
  std::vector<std::vector<MathNode>> lists(1);
  std::string digits, letters;
  const auto emit_digits = [&] {
    if (digits.empty()) return;
    lists.back().push_back(MathNode{math_node::Number{std::move(digits)}});
    digits.clear();
  };
  const auto emit_letters = [&] {
    if (letters.empty()) return;
    lists.back().push_back(MathNode{math_node::Word{std::move(letters)}});
    letters.clear();
  };
  const std::string_view all = text.text;
  std::uint64_t offset = 0;  // UTF-16 offset of the character
  for (std::size_t at = 0; at < all.size();) {
    const Utf8Character d = utf8_character(all, at);
    at += d.bytes;
    const char32_t c = d.code_point;
    const std::uint64_t next = offset + d.units;
    if (math_digit(c)) {
      emit_letters();
      digits.push_back(static_cast<char>(c));
    } else if (math_letter(c)) {
      emit_digits();
      letters.push_back(static_cast<char>(c));
    } else {
      emit_digits();
      emit_letters();
      if (c == kObjectStart) {
        if (next > std::numeric_limits<std::uint32_t>::max()) return fail("An equation object has no run data", 0);
        auto run = run_at(text, static_cast<std::uint32_t>(next));
        if (!run || !(*run)->format.math_object) return fail("An equation object has no run data", 0);
        const MathObject& math = *(*run)->format.math_object;
        open.push_back(Open{math.kind, math.columns, math.symbols, {}});
        lists.emplace_back();
      } else if (c == kArgumentEnd) {
        if (open.empty()) return fail("An equation argument separator has no object", 0);
        open.back().arguments.push_back(std::move(lists.back()));
        lists.back().clear();
      } else if (c == kObjectEnd) {
        if (open.empty()) return fail("An equation object ends before it starts", 0);
        open.back().arguments.push_back(std::move(lists.back()));
        lists.pop_back();
        Open done = std::move(open.back());
        open.pop_back();
        lists.back().push_back(MathNode{math_node::Object{done.kind, std::move(done.arguments), done.columns,
                                                          std::move(done.symbols)}});
      } else if (is_white_space(c)) {
        lists.back().push_back(MathNode{math_node::Character{U' '}});
      } else if (c >= 0x80 && is_alphabetic(c)) {
        lists.back().push_back(MathNode{math_node::Letter{plain_math_letter(c)}});
      } else {
        lists.back().push_back(MathNode{math_node::Character{c}});
      }
    }
    offset = next;
  }
  emit_digits();
  emit_letters();
  if (!open.empty()) return fail("An equation object never ends", 0);
  return std::move(lists.front());
}

namespace {

class PieceWriter {
 public:
  explicit PieceWriter(std::vector<MathPiece>& out) : out_(out), first_(out.size()) {}

  void write(const std::vector<MathNode>& nodes, bool in_object, std::uint32_t parent_kind) {
    const std::uint32_t kind = in_object ? parent_kind : kPlainKind;
    std::string buffer;
    const auto flush = [&] {
      if (buffer.empty()) return;
      push(MathPiece{std::move(buffer), MathObject{kind, std::nullopt, std::nullopt, {}}, false});
      buffer.clear();
    };
    for (const MathNode& node : nodes) {
      std::visit(overloaded{
                     [&](const math_node::Letter& n) { append_utf8(buffer, stored_math_letter(n.c)); },
                     [&](const math_node::Number& n) { buffer += n.digits; },
                     [&](const math_node::Character& n) { append_utf8(buffer, n.c); },
                     [&](const math_node::Word& n) {
                       flush();
                       push(MathPiece{n.text, MathObject{kind, std::nullopt, std::nullopt, {}}, true});
                     },
                     [&](const math_node::Object& n) {
                       flush();
                       write_object(n);
                     },
                 },
                 node.value);
    }
    flush();
  }

 private:
  void push(MathPiece piece) {
    out_.push_back(std::move(piece));
    marked_.push_back(false);
  }

  void write_object(const math_node::Object& object) {
    static const MathArgument kEmpty;
    const std::size_t count = object.arguments.empty() ? 1 : object.arguments.size();
    std::string start;
    append_utf8(start, kObjectStart);
    push(MathPiece{std::move(start),
                   MathObject{object.kind, static_cast<std::uint32_t>(count), object.columns, object.symbols}, false});
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t before = out_.size();
      write(object.arguments.empty() ? kEmpty : object.arguments[i], true, object.kind);
      std::string marker;
      append_utf8(marker, i + 1 == count ? kObjectEnd : kArgumentEnd);
      MathObject math{object.kind, i > 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(i)) : std::nullopt,
                      std::nullopt, {}};
      const MathObject plain{object.kind, std::nullopt, std::nullopt, {}};
      const std::size_t last = out_.size() - 1;
      if (out_.size() > before && !out_[last].upright && !marked_[last - first_] && out_[last].math_object == plain) {
        out_[last].text += marker;
        out_[last].math_object = std::move(math);
        marked_[last - first_] = true;
      } else {
        push(MathPiece{std::move(marker), std::move(math), false});
        marked_.back() = true;
      }
    }
  }

  std::vector<MathPiece>& out_;
  std::size_t first_;         // pieces before this writer's are not its own
  std::vector<bool> marked_;  // per own piece: it carries a marker
};

}  // namespace

void equation_pieces(const std::vector<MathNode>& nodes, bool in_object, std::uint32_t parent_kind,
                     std::vector<MathPiece>& out) {
  PieceWriter(out).write(nodes, in_object, parent_kind);
}

bool is_equation_text(const Paragraph& text) {
  return text.text.find("\xEF\xB7\x90") != std::string::npos ||  // U+FDD0
         std::ranges::any_of(text.spans, [](const Span& span) { return span.format.math == true; });
}

Format math_format(const Format& base) {
  Format f = base;
  f.font = "Cambria Math";
  f.italic = true;
  f.hidden = false;
  f.hyperlink = false;
  f.hyperlink_label.reset();
  f.math = true;
  f.embedded_object = true;
  f.language = 0x1007F;
  return f;
}

Paragraph equation_text(const std::vector<MathNode>& nodes, const Format& base) {
  const Format format = math_format(base);
  std::vector<MathPiece> pieces;
  equation_pieces(nodes, false, 0, pieces);
  PieceBuilder builder;
  for (MathPiece& piece : pieces) {
    Format f = format;
    f.math_object = std::move(piece.math_object);
    if (piece.upright) f.italic = false;
    builder.add(piece.text, std::move(f));
  }
  return std::move(builder).finish();
}

}  // namespace onestore
