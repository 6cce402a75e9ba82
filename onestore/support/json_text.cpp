// The cache JSON text reader and writer; the grammar and the failure texts are in json_text.hpp.
#include "onestore/support/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "onestore/support/json_value.hpp"
#include "onestore/support/text.hpp"

namespace onestore::json {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool valid_utf8(std::string_view s) {
  std::size_t at = 0;
  while (at < s.size()) {
    // Eight ASCII bytes at a time.
    while (s.size() - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + at, 8);
      if (word & 0x8080808080808080ULL) break;
      at += 8;
    }
    if (at == s.size()) break;
    if (!next_utf8_code_point(s, at)) return false;
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string elements_in_sequence(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

}  // namespace

// --- Failures ---

bool TextReader::fail(std::string message) { return fail_at(pos_, std::move(message)); }

bool TextReader::fail_at(std::size_t at, std::string message) {
  if (!failed_) {
    failed_ = true;
    message_ = std::move(message);
    fault_at_ = at;
  }
  return false;
}

bool TextReader::fail(JsonError error) { return fail(std::move(error.message)); }
bool TextReader::fail_at(std::size_t at, JsonError error) { return fail_at(at, std::move(error.message)); }

JsonError TextReader::take_error() {
  JsonError error{std::move(message_)};
  const std::size_t at = std::min(fault_at_, text_.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  error.line = line;
  error.column = at - line_start + 1;
  return error;
}

bool TextReader::expected_value() {
  if (peek() < 0) return fail("EOF while parsing a value");
  return fail("expected value");
}

bool TextReader::invalid_type(std::string_view expected) {
  const int c = peek();
  const std::size_t at = pos_;
  Value found;
  switch (c) {
    case '[': found = Value::array(); break;
    case '{': found = Value::object(); break;
    case '"': {
      std::string_view s;
      if (!string(s)) return false;
      found = std::string(s);
      break;
    }
    case 't':
      if (!literal("true")) return false;
      found = true;
      break;
    case 'f':
      if (!literal("false")) return false;
      found = false;
      break;
    case 'n':
      if (!literal("null")) return false;
      found = nullptr;
      break;
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!number(n)) return false;
        return invalid_type_number(n, at, expected);
      }
      return expected_value();
  }
  return fail_at(at, json::invalid_type(found, expected));
}

namespace {

Value number_value(const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned: return n.u;
    case Number::Kind::Negative: return n.i;
    case Number::Kind::BigInteger:
    case Number::Kind::Float: break;
  }
  // Error texts only, as the value tree holds such a number: strtod gives the nearest double (and the
  // infinities and zeros of out-of-range digits).
  return std::strtod(std::string(n.text).c_str(), nullptr);
}

std::string number_found(const Number& n, std::string_view kind_text, std::string_view expected) {
  const Value v = number_value(n);
  return kind_text == "invalid type" ? json::invalid_type(v, expected).message : json::invalid_value(v, expected).message;
}

}  // namespace

bool TextReader::invalid_type_number(const Number& n, std::size_t at, std::string_view expected) {
  return fail_at(at, number_found(n, "invalid type", expected));
}

bool TextReader::invalid_value_number(const Number& n, std::size_t at, std::string_view expected) {
  return fail_at(at, number_found(n, "invalid value", expected));
}

// --- Structure ---

bool TextReader::enter() {
  if (limited_ && depth_ == kMaxDepth) return fail("recursion limit exceeded");
  ++depth_;
  ++pos_;
  return true;
}

int TextReader::next_member(char close, const char* eof, const char* expected, bool first) {
  int c = peek();
  if (c == close) {
    ++pos_;
    --depth_;
    return 0;
  }
  if (!first) {
    if (c == ',') {
      ++pos_;
      c = peek();
      if (c == close) return fail("trailing comma"), -1;
    } else if (c < 0) {
      return fail(eof), -1;
    } else {
      return fail(expected), -1;
    }
  }
  if (c < 0) return fail(eof), -1;
  return 1;
}

int TextReader::next_key(std::string_view& key, bool& first) {
  if (failed_) return -1;
  static constexpr const char* kEof = "EOF while parsing an object";
  if (const int step = next_member('}', kEof, "expected `,` or `}`", first); step != 1) return step;
  if (peek() != '"') return fail("key must be a string"), -1;
  if (!string(key)) return -1;
  const int c = peek();
  if (c != ':') return fail(c < 0 ? kEof : "expected `:`"), -1;
  ++pos_;
  first = false;
  return 1;
}

int TextReader::next_element(bool& first) {
  if (failed_) return -1;
  if (const int step = next_member(']', "EOF while parsing a list", "expected `,` or `]`", first); step != 1) {
    return step;
  }
  first = false;
  return 1;
}

bool TextReader::end_array(std::size_t count, bool first) {
  if (failed_) return false;
  const std::size_t at = pos_;
  if (buffered_) {
    // Count what is left, then refuse it all at once.
    std::size_t total = count;
    for (;;) {
      const int r = next_element(first);
      if (r < 0) return false;
      if (r == 0) break;
      if (!skip_value()) return false;
      ++total;
    }
    if (total == count) return true;
    return fail_at(at, json::invalid_length(total, elements_in_sequence(count)));
  }
  const int c = peek();
  if (c == ']') {
    ++pos_;
    --depth_;
    return true;
  }
  if (c == ',' && !first) {
    ++pos_;
    if (peek() == ']') return fail("trailing comma");
    return fail("trailing characters");
  }
  if (c < 0) return fail("EOF while parsing a list");
  return fail("expected `,` or `]`");
}

bool TextReader::end_single_key_object() {
  if (failed_) return false;
  const int c = peek();
  if (c == '}') {
    ++pos_;
    --depth_;
    return true;
  }
  if (c < 0) return fail("EOF while parsing an object");
  return fail("expected value");
}

bool TextReader::count_members(std::size_t& out) {
  const std::size_t start = pos_;
  const std::size_t depth = depth_;
  out = 0;
  if (!enter()) return false;
  bool first = true;
  std::string_view key;
  for (;;) {
    const int r = next_key(key, first);
    if (r < 0) return false;
    if (r == 0) break;
    if (!skip_value()) return false;
    ++out;
  }
  pos_ = start;
  depth_ = depth;
  return true;
}

// --- Tokens ---

bool TextReader::string(std::string_view& out) {
  const std::size_t start = ++pos_;  // past the quote
  const char* data = text_.data();
  const std::size_t n = text_.size();
  std::size_t i = start;
  while (i < n) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c == '"') {
      out = text_.substr(start, i - start);
      pos_ = i + 1;
      return !check_utf8_ || check_string(start, out);
    }
    if (c == '\\') {
      pos_ = i;
      return string_slow(start, out);
    }
    if (c < 0x20) {
      pos_ = i;
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    ++i;
  }
  pos_ = n;
  return fail("EOF while parsing a string");
}

bool TextReader::check_string(std::size_t at, std::string_view s) {
  if (valid_utf8(s)) return true;
  return fail_at(at, "invalid unicode code point");
}

bool TextReader::string_slow(std::size_t start, std::string_view& out) {
  scratch_.assign(text_.data() + start, pos_ - start);
  const std::size_t n = text_.size();
  // Each run of unescaped bytes is checked as it is copied; escapes make only well-formed UTF-8.
  std::size_t run = start;
  const auto flush = [&](std::size_t end) {
    if (check_utf8_ && !valid_utf8(text_.substr(run, end - run))) return fail_at(start, "invalid unicode code point");
    return true;
  };
  const auto hex4 = [&](std::uint32_t& value) {
    if (n - pos_ < 4) {
      pos_ = n;
      return fail("EOF while parsing a string");
    }
    value = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = hex_digit(text_[pos_]);
      if (d < 0) return fail("invalid escape");
      value = value << 4 | static_cast<std::uint32_t>(d);
      ++pos_;
    }
    return true;
  };
  while (pos_ < n) {
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      if (!flush(pos_)) return false;
      ++pos_;
      out = scratch_;
      return true;
    }
    if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string");
    if (c != '\\') {
      scratch_ += static_cast<char>(c);
      ++pos_;
      continue;
    }
    if (!flush(pos_)) return false;
    ++pos_;
    if (pos_ == n) return fail("EOF while parsing a string");
    const char e = text_[pos_++];
    switch (e) {
      case '"': scratch_ += '"'; break;
      case '\\': scratch_ += '\\'; break;
      case '/': scratch_ += '/'; break;
      case 'b': scratch_ += '\b'; break;
      case 'f': scratch_ += '\f'; break;
      case 'n': scratch_ += '\n'; break;
      case 'r': scratch_ += '\r'; break;
      case 't': scratch_ += '\t'; break;
      case 'u': {
        std::uint32_t unit = 0;
        if (!hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone surrogate in hex escape");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (n - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return fail("lone surrogate in hex escape");
          pos_ += 2;
          std::uint32_t low = 0;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("lone surrogate in hex escape");
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(scratch_, unit);
        break;
      }
      default: --pos_; return fail("invalid escape");
    }
    run = pos_;
  }
  return fail("EOF while parsing a string");
}

bool TextReader::number(Number& out) {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  bool negative = false;
  if (text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ == n) return fail("EOF while parsing a value");
  if (!is_digit(text_[pos_])) return fail("invalid number");
  std::uint64_t value = 0;
  bool overflow = false;
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < n && is_digit(text_[pos_])) return fail("invalid number");
  } else {
    while (pos_ < n && is_digit(text_[pos_])) {
      const auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (value > (UINT64_MAX - d) / 10) overflow = true;
      value = value * 10 + d;
      ++pos_;
    }
  }
  bool is_float = false;
  if (pos_ < n && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ == n || !is_digit(text_[pos_])) return fail(pos_ == n ? "EOF while parsing a value" : "invalid number");
    while (pos_ < n && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ == n || !is_digit(text_[pos_])) return fail(pos_ == n ? "EOF while parsing a value" : "invalid number");
    while (pos_ < n && is_digit(text_[pos_])) ++pos_;
  }
  out.text = text_.substr(start, pos_ - start);
  if (is_float) {
    out.kind = Number::Kind::Float;
  } else if (overflow) {
    out.kind = Number::Kind::BigInteger;
  } else if (!negative || value == 0) {
    out.kind = Number::Kind::Unsigned;
    out.u = value;
  } else if (value <= std::uint64_t{1} << 63) {
    out.kind = Number::Kind::Negative;
    out.i = static_cast<std::int64_t>(0 - value);
  } else {
    out.kind = Number::Kind::BigInteger;
  }
  return true;
}

bool TextReader::literal(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) {
    // Stop at the first byte that differs.
    std::size_t k = 0;
    while (pos_ + k < text_.size() && k < word.size() && text_[pos_ + k] == word[k]) ++k;
    pos_ += k;
    return fail(pos_ == text_.size() ? "EOF while parsing a value" : "expected ident");
  }
  pos_ += word.size();
  return true;
}

bool TextReader::skip_value() {
  // Without recursion: the open levels' closing brackets, innermost last (held in place while few).
  std::string closes;
  bool first = false;
  for (;;) {
    const int c = peek();
    if (c == '{' || c == '[') {
      if (!enter()) return false;
      closes += c == '{' ? '}' : ']';
      first = true;
    } else {
      if (!skip_scalar(c)) return false;
      if (closes.empty()) return true;
      first = false;
    }
    // Close the levels that end here, up to the next member's value.
    for (;;) {
      std::string_view key;
      const int r = closes.back() == '}' ? next_key(key, first) : next_element(first);
      if (r < 0) return false;
      if (r == 1) break;
      closes.pop_back();
      if (closes.empty()) return true;
      first = false;
    }
  }
}

bool TextReader::skip_scalar(int c) {
  switch (c) {
    case '"': {
      std::string_view s;
      return string(s);
    }
    case 't': return literal("true");
    case 'f': return literal("false");
    case 'n': return literal("null");
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        return number(n);
      }
      return expected_value();
  }
}

bool TextReader::finish() {
  if (failed_) return false;
  if (peek() >= 0) return fail("trailing characters");
  return true;
}

// --- Writer ---

void TextWriter::open(char bracket) {
  if (++depth_ > kMaxDepth) {
    fault_.refuse(custom("a value nested deeper than " + std::to_string(kMaxDepth) +
                         " levels cannot be read back"));
  }
  out_ += bracket;
}

void TextWriter::string(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  std::size_t run = 0;
  unsigned char seen = 0;  // the bits of the bytes passed as they are: above 0x7F only in UTF-8 sequences
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      seen |= c;
      continue;
    }
    out_.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xF];
    }
  }
  out_.append(s.data() + run, s.size() - run);
  out_ += '"';
  if ((seen & 0x80) != 0 && !is_valid_utf8(s)) fault_.refuse(text_not_utf8());
}

void TextWriter::u64(std::uint64_t n) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  (void)ec;  // 24 bytes hold every u64
  out_.append(buffer, end);
}

void TextWriter::i64(std::int64_t n) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  (void)ec;  // 24 bytes hold every i64
  out_.append(buffer, end);
}

void TextWriter::f32(float f) { out_ += f32_text(f); }

// Shortest round-trip digits of the float, laid out as decimal text for decimal exponents -5 to 15 and
// in exponent form beyond ("1e16", "1.5e-7"); a whole value gets ".0".
std::string f32_text(float f) {
  char buffer[48];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::scientific);
  return decimal_layout(std::string_view(buffer, ec == std::errc() ? end : buffer));
}

std::string decimal_layout(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    out += '-';
    ++i;
  }
  std::string digits;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  int exponent = 0;
  if (i + 1 < text.size()) {
    std::from_chars(text.data() + i + 1 + (text[i + 1] == '+'), text.data() + text.size(), exponent);
  }
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // value = 0.digits x 10^point
  if (length <= point && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (0 < point && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (-5 < point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

}  // namespace onestore::json
