// The compact JSON text of the cache: a writer that appends straight into a text, and one reader over a
// text in two modes (stored text taken as UTF-8 as it is; bytes whose every string, keys included, is
// checked to be UTF-8). Nothing is built but what the caller reads: a value the caller passes over is
// checked for its syntax, its nesting and (bytes) its UTF-8, and dropped.
//
// Grammar (RFC 8259): whitespace is space, tab, line feed and carriage return; strings take every JSON
// escape, "\u" pairs of surrogates included, and refuse unescaped control characters and lone
// surrogates; numbers are -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?. Objects and arrays nest at most
// kMaxDepth levels: the (kMaxDepth + 1)th opening bracket fails with "recursion limit exceeded", which is
// why the writer refuses to write deeper than that. A reader told to lift the limit follows any depth: a
// value passed over is walked without recursion, so its depth costs no stack.
//
// Numbers: an integer without fraction or exponent is held exactly (u64, or i64 when negative; "-0" is
// the unsigned 0; beyond both it is a big integer, the wrong type for every integer field, as a float is);
// any other number is a float, read into a 32-bit float from its digits (nearest value), never via double.
//
// Failures: the reader keeps the first failure only, with the line (from 1) and the column (from 1, in
// bytes) of the byte at which reading stopped; every later call is a no-op returning false, so callers
// need only pass `false` up. Syntax messages: "EOF while parsing a value" (an object, a list, a string),
// "expected value", "expected `:`", "expected `,` or `}`", "expected `,` or `]`", "key must be a string",
// "trailing comma", "trailing characters", "expected ident", "invalid number", "invalid escape",
// "control character (\u0000-\u001F) found while parsing a string", "lone surrogate in hex escape",
// "invalid unicode code point", "recursion limit exceeded".
//
// Buffered mode. A value whose reading depends on a key that may come last (a Kind tagged by "type") is
// read twice: once to find the key, then again in buffered mode, in which the forms read as from a held
// value: an array with elements left over fails with "invalid length <n>, expected <k> elements in
// sequence" (counting them), an enumeration takes only a string or an object of exactly one key
// ("invalid value: map, expected map with a single key", other values "invalid type ..., expected string
// or map") and a variant without data also takes {} for its null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace onestore::json {

struct JsonError;
class WriteFault;

// The deepest nesting of objects and arrays the reader follows, and so the writer writes.
inline constexpr std::size_t kMaxDepth = 127;

// Whether a value starting with this byte is a number.
inline bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

// One number token as read.
struct Number {
  enum class Kind : std::uint8_t { Unsigned, Negative, BigInteger, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;  // Unsigned
  std::int64_t i = 0;   // Negative
  std::string_view text;  // the token, valid until the reader moves on
};

class TextReader {
 public:
  TextReader(std::string_view text, bool check_utf8) : text_(text), check_utf8_(check_utf8) {}

  // The next byte after whitespace, or -1 at the end (whitespace is consumed).
  int peek() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++pos_;
    }
    return -1;
  }
  std::size_t position() const { return pos_; }
  void rewind(std::size_t position) { pos_ = position; }

  bool ok() const { return !failed_; }
  // Nesting of any depth is followed from here on (for callers whose own records are shallow, so only
  // skipped values go deep).
  void lift_nesting_limit() { limited_ = false; }
  // Records a failure at the current position (or at `at`) when none is held; returns false.
  bool fail(std::string message);
  bool fail_at(std::size_t at, std::string message);
  bool fail(JsonError error);
  bool fail_at(std::size_t at, JsonError error);
  JsonError take_error();

  // An object or array opened at the cursor ('{' or '['): counts a level.
  bool enter();
  // After '{' was entered: 1 when a key follows (read into `key`, its colon consumed), 0 when the
  // object closed ('}' consumed, level left), -1 on failure. `first` tracks the comma.
  int next_key(std::string_view& key, bool& first);
  // After '[' was entered: 1 when an element follows, 0 when the array closed, -1 on failure.
  int next_element(bool& first);
  // After the last expected element of an array of `count`: the closing bracket. Anything else fails
  // ("trailing characters", or in buffered mode the invalid length counting the elements).
  bool end_array(std::size_t count, bool first);
  // After the payload of a one-key object: its closing brace ("expected value" for anything else).
  bool end_single_key_object();

  // A string at the cursor ('"'); the view is valid until the next string is read.
  bool string(std::string_view& out);
  // A number at the cursor ('-' or a digit).
  bool number(Number& out);
  // The literal word at the cursor (true, false, null).
  bool literal(std::string_view word);
  // Reads and drops one whole value.
  bool skip_value();
  // Only whitespace is left.
  bool finish();

  // Fails with "invalid type: <the value at the cursor>, expected <expected>": a scalar is read to be
  // named, an array or object is named without being read.
  bool invalid_type(std::string_view expected);
  bool invalid_value_number(const Number& n, std::size_t at, std::string_view expected);
  bool invalid_type_number(const Number& n, std::size_t at, std::string_view expected);
  // "expected value" (or "EOF while parsing a value" at the end) for the byte at the cursor.
  bool expected_value();

  bool buffered() const { return buffered_; }
  // Sets buffered mode; returns the mode before.
  bool set_buffered(bool on) {
    const bool before = buffered_;
    buffered_ = on;
    return before;
  }
  // In buffered mode: the number of members of the object at the cursor, the cursor left in place.
  bool count_members(std::size_t& out);

 private:
  // Before an object's key or a list's element: 0 when `close` ends the container (consumed, level
  // left), 1 when another member follows its comma (or is the first), -1 on failure.
  int next_member(char close, const char* eof, const char* expected, bool first);
  // A string, number or literal at the cursor, whose first byte is `c`.
  bool skip_scalar(int c);
  bool string_slow(std::size_t start, std::string_view& out);
  bool check_string(std::size_t at, std::string_view s);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  bool limited_ = true;
  bool check_utf8_;
  bool buffered_ = false;
  bool failed_ = false;
  std::string scratch_;
  std::string message_;
  std::size_t fault_at_ = 0;
};

class TextWriter {
 public:
  explicit TextWriter(WriteFault& fault) : fault_(fault) {}
  std::string& text() { return out_; }
  WriteFault& fault() { return fault_; }

  // '{' or '['; nesting past kMaxDepth is refused, since no reader could take it back.
  void open(char bracket);
  void close(char bracket) {
    --depth_;
    out_ += bracket;
  }
  // The comma before every key but the first, the key and its colon.
  void key(std::string_view name, bool& first) {
    if (!first) out_ += ',';
    first = false;
    string(name);
    out_ += ':';
  }
  void comma(bool& first) {
    if (!first) out_ += ',';
    first = false;
  }
  // A string, escaped; one that is not well-formed UTF-8 is refused (text_not_utf8), since the byte
  // reader would refuse it.
  void string(std::string_view s);
  void u64(std::uint64_t n);
  void i64(std::int64_t n);
  // The shortest digits that read back as the same float; whole values with ".0". A caller writes null
  // for what is not finite.
  void f32(float f);
  void boolean(bool b) { out_ += b ? "true" : "false"; }
  void null() { out_ += "null"; }
  void raw(std::string_view s) { out_ += s; }

 private:
  std::string out_;
  WriteFault& fault_;
  std::size_t depth_ = 0;
};

// The float's layout as the writer writes it.
std::string f32_text(float f);
// The decimal layout above of a number's scientific text ("-d.ddde+XX", as std::to_chars gives it).
std::string decimal_layout(std::string_view scientific);

}  // namespace onestore::json
