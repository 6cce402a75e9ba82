// The PDF object writer: the file's bytes as they grow, the byte offset of every indirect object for
// the cross-reference table, and the small syntax pieces every object is made of (numbers, names,
// strings, compressed streams).
//
// Numbers: a value that holds an integer is written without a fraction, any other as the shortest
// fixed-point decimal that reads back as the same f32 (PDF has no exponent form). Text strings are
// literal strings when they hold only printable ASCII (with "(", ")" and "\" escaped), otherwise
// UTF-16BE with its byte order mark as a hexadecimal string; no outside text reaches the file raw.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace draw::pdf {

// The shortest decimal of an f32 as PDF writes numbers; callers pass finite values.
std::string pdf_number(float value);
void append_number(std::string& out, float value);
// A text string (the title, ActualText): see above. Invalid UTF-8 reads as U+FFFD.
std::string pdf_text_string(std::string_view utf8);
// A byte string as a hexadecimal string: "<" two digits a byte ">".
std::string pdf_hex_string(std::span<const std::uint8_t> bytes);
// The UTF-16BE code units of UTF-8 text (invalid sequences as U+FFFD).
std::vector<std::uint16_t> utf16_units(std::string_view utf8);
// zlib at level 6.
std::vector<std::uint8_t> deflate6(std::span<const std::uint8_t> bytes);

class PdfObjectWriter {
 public:
  // Starts the file with its header and the binary marker comment.
  PdfObjectWriter();

  // Writes object `number` with the dictionary or other value `body` (without "obj" and "endobj").
  void object(std::int32_t number, std::string_view body);
  // Writes a stream object: `dictionary` holds the entries other than "Length", which is added.
  void stream(std::int32_t number, std::string_view dictionary, std::span<const std::uint8_t> data);
  // The cross-reference table (numbers never written are free, generation 65535), the trailer naming
  // the catalog 1 and the information dictionary `info`, and the end. `size` is one past the largest
  // number taken.
  std::vector<std::uint8_t> finish(std::int32_t size, std::int32_t info) &&;

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint64_t> offsets_;  // by object number; 0 for never written
  void append(std::string_view text);
};

}  // namespace draw::pdf
