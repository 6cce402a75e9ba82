#include "onestore/op/equation.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "onestore/edit/edit.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/page/linear/linear.hpp"
#include "onestore/page/text/text.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

namespace {

constexpr std::string_view kEquationObjectReplacement = "\xEF\xBF\xBC";  // U+FFFC

bool same_values(std::span<const PropertyUpdate> a, std::span<const PropertyUpdate> b) {
  return std::ranges::equal(a, b, [](const PropertyUpdate& x, const PropertyUpdate& y) {
    return x.id == y.id && x.value == y.value;
  });
}

// The run data element of a math object; a symbol that is not one UTF-16 unit cannot be stored.
Result<std::vector<PropertyUpdate>> math_values(const MathObject& math) {
  std::vector<PropertyUpdate> values{{kMathKindPid, le_value(math.kind, 4)}};
  if (math.arguments) values.push_back({kMathArgumentsPid, le_value(*math.arguments, 4)});
  if (math.columns) values.push_back({kMathColumnsPid, {*math.columns}});
  const std::size_t stored = std::min(math.symbols.size(), std::size(kMathSymbolPids));
  for (std::size_t i = 0; i < stored; ++i) {
    const char32_t symbol = math.symbols[i];
    // A surrogate is no character either, and the reader refuses it.
    if (symbol > 0xFFFF || (symbol >= 0xD800 && symbol <= 0xDFFF)) {
      return fail("Math symbols are single UTF-16 units", 0);
    }
    values.push_back({kMathSymbolPids[i], le_value(symbol, 2)});
  }
  return values;
}

struct EncodedRun {
  std::vector<PropertyUpdate> format;
  std::vector<PropertyUpdate> math;  // empty without a math object
};

}  // namespace

Result<ObjectChanges> write_equation_text(const WorkingRevision& working, const ExGuid& text, const Paragraph& math,
                                          const RandomSource& random) {
  if (math.text.find(kEquationObjectReplacement) != std::string::npos) {
    return fail("Equations cannot hold embedded objects", 0);
  }
  const std::vector<std::uint8_t> units = utf16le_value(math.text);

  std::vector<std::uint8_t> run_index;
  std::vector<EncodedRun> runs;
  runs.reserve(math.spans.size());
  bool any_math = false;
  std::uint64_t previous_end = 0;
  for (const Span& span : math.spans) {
    auto end = utf16_offset(math.text, span.end);
    if (!end) return std::unexpected(store_error(end.error()));
    // A run ending before the one ahead of it would store run ends the reader refuses.
    if (span.end < previous_end) return fail("Equation runs end in text order", 0);
    previous_end = span.end;
    const std::vector<std::uint8_t> end_bytes = le_value(*end, 4);
    run_index.insert(run_index.end(), end_bytes.begin(), end_bytes.end());

    Format format = span.format;
    if (!format.language) format.language = kRunDefaultLanguage;
    EncodedRun run{encode_character_format(format), {}};
    if (format.math_object) {
      auto values = math_values(*format.math_object);
      if (!values) return std::unexpected(values.error());
      run.math = std::move(*values);
      any_math = true;
    }
    runs.push_back(std::move(run));
  }
  if (!run_index.empty()) run_index.resize(run_index.size() - 4);  // the last run covers the rest

  auto stamp = edit_stamp();
  if (!stamp) return std::unexpected(stamp.error());
  const std::uint32_t dropped[] = {kTextAsciiPid, kTextRunDataPid};
  auto copy = updated_object(working, text, dropped, {});
  if (!copy) return std::unexpected(copy.error());

  ObjectChanges changes;
  std::vector<std::pair<const std::vector<PropertyUpdate>*, ExGuid>> made;
  std::vector<std::uint8_t> formats;
  for (const EncodedRun& run : runs) {
    auto known = std::ranges::find_if(made, [&](const auto& m) { return same_values(*m.first, run.format); });
    ExGuid object;
    if (known != made.end()) {
      object = known->second;
    } else {
      auto guid = random();
      if (!guid) return std::unexpected(guid.error());
      object = ExGuid{*guid, 1};
      if (auto added = add_new_object(object, kStyleJcid, run.format, changes); !added) {
        return std::unexpected(added.error());
      }
      made.emplace_back(&run.format, object);
    }
    auto compact = compact_id_for(*copy, object);
    if (!compact) return std::unexpected(compact.error());
    const std::vector<std::uint8_t> reference = le_value(*compact, 4);
    formats.insert(formats.end(), reference.begin(), reference.end());
  }

  const std::vector<std::uint8_t> time = le_value(*stamp, 4);
  const PropertyUpdateView values[] = {
      {kTextUnicodePid, units}, {kTextRunIndexPid, run_index}, {kTextRunFormattingPid, formats}, {kModifiedPid, time}};
  if (auto patched = patch_properties(copy->bytes, values); !patched) return std::unexpected(patched.error());

  if (any_math) {
    std::vector<std::vector<PropertyUpdateView>> elements;
    elements.reserve(runs.size());
    for (const EncodedRun& run : runs) elements.push_back(property_update_views(run.math));
    if (auto encoded = encode_property_array(copy->bytes, kTextRunDataPid, kTextRunDataElementPid, elements);
        !encoded) {
      return std::unexpected(encoded.error());
    }
  }

  if (std::ranges::all_of(math.spans, [](const Span& span) { return span.format.math == true; })) {
    const std::vector<std::uint8_t> language = le_value(kMathTextLanguage, 2);
    const std::vector<std::uint8_t> alignment = le_value(kMathLayoutAlignment, 4);
    const PropertyUpdateView layout[] = {
        {kTextLanguagePid, language}, {kAlignmentInParentPid, alignment}, {kAlignmentSelfPid, alignment}};
    if (auto patched = patch_properties(copy->bytes, layout); !patched) return std::unexpected(patched.error());
  }

  changes.insert_or_assign(text, std::move(*copy));
  return changes;
}

OpResult apply_equation_op(const PageOpContext& context, const ExGuid& text, const Paragraph& math) {
  return apply_command(context, [&](const WorkingRevision& working) -> Result<ObjectChanges> {
    // The target check leaves any object of the page; only an editable rich text takes an equation.
    const DocumentObject* object = decoded_object(working, text);
    if (!object || !kind_of<kind::RichText>(*object)) return fail("Select a rich-text object", 0);
    if (auto editable = editable_in(working, text); !editable) return std::unexpected(editable.error());
    return write_equation_text(working, text, math);
  });
}

OpResult add_equation_content(const PageOpContext& context, const ExGuid& text, const TextObject& content) {
  return insert_equation_op(context, text, content.text);
}

OpResult apply_equation(const PageOpContext& context, const page_op::Equation& op) {
  return apply_equation_op(context, op.text, op.math);
}

// --- The linear form ---

namespace {

constexpr char32_t kNoBreakSpace = 0x00A0;
constexpr char32_t kBox = 0x25A1;
constexpr char32_t kRect = 0x25AD;
constexpr char32_t kArray = 0x2588;
constexpr char32_t kRowBreak = 0x0040;
constexpr char32_t kBelow = 0x252C;
constexpr char32_t kAbove = 0x2534;
constexpr char32_t kMatrix = 0x25A0;
constexpr char32_t kSum = 0x2211;
constexpr char32_t kNaryAnd = 0x2592;
constexpr char32_t kGroupOpen = 0x3016;
constexpr char32_t kGroupClose = 0x3017;
constexpr char32_t kOverbar = 0x00AF;
constexpr char32_t kRoot = 0x221A;
constexpr char32_t kCubeRoot = 0x221B;
constexpr char32_t kFourthRoot = 0x221C;

const LinearWriter kWriter = [](std::span<const MathNode> nodes, std::string& out) {
  return write_linear_math(nodes, out);
};

// G: the group rule of the page layer.
bool group(std::span<const MathNode> argument, std::string& out) {
  return write_linear_argument(argument, out, kWriter);
}

bool symbols_are(const math_node::Object& o, std::initializer_list<char32_t> expected) {
  return std::ranges::equal(o.symbols, expected);
}

bool single_number(std::span<const MathNode> nodes, std::string_view digits) {
  if (nodes.size() != 1) return false;
  const auto* number = std::get_if<math_node::Number>(&nodes.front().value);
  return number && number->digits == digits;
}

// The structures that take the whole of a fraction operand with them unless it is parenthesized.
bool binds_in_fraction(const MathNode& node) {
  if (std::holds_alternative<math_node::Character>(node.value)) return true;
  const auto* o = std::get_if<math_node::Object>(&node.value);
  if (!o) return false;
  return o->kind == 10 || o->kind == 16 || o->kind == 19 || o->kind == 21 || o->kind > 32;
}

bool write_structure(const math_node::Object& o, std::string& out) {
  const auto& args = o.arguments;
  const auto count_is = [&](std::size_t n) { return args.size() == n; };
  switch (o.kind) {
    case 10:  // accent
      if (!count_is(1) || o.symbols.empty()) return false;
      if (!group(args[0], out)) return false;
      append_utf8(out, kNoBreakSpace);
      append_utf8(out, o.symbols.front());
      return true;
    case 11:  // box
    case 12:  // boxed formula
    case 23: {  // overbar
      const char32_t mark = o.kind == 11 ? kBox : o.kind == 12 ? kRect : kOverbar;
      if (!count_is(1) || !symbols_are(o, {mark})) return false;
      append_utf8(out, mark);
      return group(args[0], out);
    }
    case 13:  // brackets
      if (!count_is(1)) return false;
      append_utf8(out, o.symbols.empty() ? U'(' : o.symbols[0]);
      if (!write_linear_math(args[0], out)) return false;
      append_utf8(out, o.symbols.size() < 2 ? U')' : o.symbols[1]);
      return true;
    case 15:  // equation array
      append_utf8(out, kArray);
      out.push_back('(');
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) append_utf8(out, kRowBreak);
        if (!write_linear_math(args[i], out)) return false;
      }
      out.push_back(')');
      return true;
    case 16:  // fraction
      if (!count_is(2) || !write_fraction_operand(args[0], out)) return false;
      out.push_back('/');
      return write_fraction_operand(args[1], out);
    case 19:  // lower limit
      if (!count_is(2) || !group(args[0], out)) return false;
      if (symbols_are(o, {U'_'})) {
        out.push_back('_');
      } else {
        append_utf8(out, kBelow);
      }
      return group(args[1], out);
    case 20: {  // matrix
      if (!o.columns) return false;
      const std::size_t columns = *o.columns == 0 ? 1 : *o.columns;
      append_utf8(out, kMatrix);
      out.push_back('(');
      for (std::size_t k = 0; k < args.size(); ++k) {
        if (k > 0) {
          if (k % columns == 0) {
            append_utf8(out, kRowBreak);
          } else {
            out.push_back('&');
          }
        }
        if (!write_linear_math(args[k], out)) return false;
      }
      out.push_back(')');
      return true;
    }
    case 21: {  // n-ary: lower limit, upper limit, body
      if (!count_is(3)) return false;
      append_utf8(out, o.symbols.empty() ? kSum : o.symbols.front());
      if (!args[0].empty()) {
        out.push_back('_');
        if (!group(args[0], out)) return false;
      }
      if (!args[1].empty()) {
        out.push_back('^');
        if (!group(args[1], out)) return false;
      }
      append_utf8(out, kNaryAnd);
      const auto& body = args[2];
      const bool single = body.size() == 1 && (std::holds_alternative<math_node::Letter>(body.front().value) ||
                                               std::holds_alternative<math_node::Number>(body.front().value));
      if (single) return write_linear_math(body, out);
      append_utf8(out, kGroupOpen);
      if (!write_linear_math(body, out)) return false;
      append_utf8(out, kGroupClose);
      return true;
    }
    case 25: {  // radical: degree, radicand
      if (!count_is(2)) return false;
      const auto& degree = args[0];
      if (degree.empty() || single_number(degree, "3") || single_number(degree, "4")) {
        append_utf8(out, degree.empty() ? kRoot : single_number(degree, "3") ? kCubeRoot : kFourthRoot);
        return group(args[1], out);
      }
      append_utf8(out, kRoot);
      out.push_back('(');
      if (!write_linear_math(degree, out)) return false;
      out.push_back('&');
      if (!write_linear_math(args[1], out)) return false;
      out.push_back(')');
      return true;
    }
    case 29:  // subscript
    case 31:  // superscript
      if (!count_is(2) || !group(args[0], out)) return false;
      out.push_back(o.kind == 29 ? '_' : '^');
      return group(args[1], out);
    case 30:  // subscript and superscript
      if (!count_is(3) || !group(args[0], out)) return false;
      out.push_back('_');
      if (!group(args[1], out)) return false;
      out.push_back('^');
      return group(args[2], out);
    case 33:  // upper limit
      if (!count_is(2) || !group(args[0], out)) return false;
      append_utf8(out, kAbove);
      return group(args[1], out);
    default:
      return false;
  }
}

}  // namespace

Format linear_math_format(const Format& base) {
  Format format = math_format(base);
  format.math_object = MathObject{kMathTextKind, std::nullopt, std::nullopt, {}};
  return format;
}

bool write_linear_math(std::span<const MathNode> nodes, std::string& out) {
  bool after_structure = false;
  for (const MathNode& node : nodes) {
    const bool written = std::visit(
        overloaded{
            [&](const math_node::Letter& n) {
              append_utf8(out, stored_math_letter(n.c));
              return true;
            },
            [&](const math_node::Word& n) {
              out += n.text;
              return true;
            },
            [&](const math_node::Number& n) {
              out += n.digits;
              return true;
            },
            [&](const math_node::Character& n) {
              // The parser takes one space after a structure as its end, so a space meant to stay is doubled.
              if (n.c == U' ' && after_structure) out.push_back(' ');
              append_utf8(out, n.c);
              return true;
            },
            [&](const math_node::Object& n) { return write_structure(n, out); },
        },
        node.value);
    if (!written) return false;
    after_structure = std::holds_alternative<math_node::Object>(node.value);
  }
  return true;
}

bool write_fraction_operand(std::span<const MathNode> nodes, std::string& out) {
  const auto* lone = nodes.size() == 1 ? std::get_if<math_node::Object>(&nodes.front().value) : nullptr;
  const bool parenthesized = nodes.empty() || (lone && lone->kind == 13 && symbols_are(*lone, {U'(', U')'})) ||
                             std::ranges::any_of(nodes, binds_in_fraction);
  if (!parenthesized) return write_linear_math(nodes, out);
  out.push_back('(');
  const bool written = write_linear_math(nodes, out);
  out.push_back(')');
  return written;
}

std::optional<std::string> write_linear_equation(std::span<const MathNode> nodes) {
  std::string out;
  if (!write_linear_math(nodes, out)) return std::nullopt;
  return out;
}

std::optional<Paragraph> linear_equation_runs(std::span<const MathNode> nodes, const Format& base) {
  auto text = write_linear_equation(nodes);
  if (!text) return std::nullopt;
  return rich_text_with_format(std::move(*text), linear_math_format(base));
}

}  // namespace onestore
