#include "draw/render/pdf/pdf_objects.hpp"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace draw::pdf {

void append_number(std::string& out, float value) {
  if (value == 0) value = 0;  // no "-0"
  char buffer[96];
  const float whole = std::trunc(value);
  if (whole == value && std::fabs(value) < 1e15f) {
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    out.append(buffer, end);
    return;
  }
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) {
    out += '0';
    return;
  }
  out.append(buffer, end);
}

std::string pdf_number(float value) {
  std::string out;
  append_number(out, value);
  return out;
}

namespace pdf_objects_detail {

// The code points of UTF-8 text, an invalid or cut sequence reading as U+FFFD.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1f : length == 3 ? b & 0x0f : b & 0x07;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 2) valid = false;
      c = c << 6 | (next & 0x3f);
    }
    if (valid) {
      const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      if (c < least[length] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) valid = false;
    }
    out.push_back(valid ? c : U'\ufffd');
    i += valid ? length : 1;
  }
  return out;
}

}  // namespace pdf_objects_detail

std::vector<std::uint16_t> utf16_units(std::string_view utf8) {
  std::vector<std::uint16_t> out;
  for (const char32_t c : pdf_objects_detail::code_points(utf8)) {
    if (c < 0x10000) {
      out.push_back(static_cast<std::uint16_t>(c));
    } else {
      out.push_back(static_cast<std::uint16_t>(0xd800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xdc00 + ((c - 0x10000) & 0x3ff)));
    }
  }
  return out;
}

std::string pdf_hex_string(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "<";
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out + ">";
}

std::string pdf_text_string(std::string_view utf8) {
  const bool printable = std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
  if (printable) {
    std::string out = "(";
    for (const char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ")";
  }
  std::vector<std::uint8_t> bytes = {0xfe, 0xff};
  for (const std::uint16_t unit : utf16_units(utf8)) {
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    bytes.push_back(static_cast<std::uint8_t>(unit));
  }
  return pdf_hex_string(bytes);
}

std::vector<std::uint8_t> deflate6(std::span<const std::uint8_t> bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  // Only out of memory fails with a buffer of the bound's size.
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 6) != Z_OK) std::abort();
  out.resize(size);
  return out;
}

PdfObjectWriter::PdfObjectWriter() {
  append("%PDF-1.7\n%\x80\x80\x80\x80\n\n");
}

void PdfObjectWriter::append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

void PdfObjectWriter::object(std::int32_t number, std::string_view body) {
  if (offsets_.size() <= static_cast<std::size_t>(number)) offsets_.resize(static_cast<std::size_t>(number) + 1);
  offsets_[static_cast<std::size_t>(number)] = bytes_.size();
  append(std::to_string(number) + " 0 obj\n");
  append(body);
  append("\nendobj\n");
}

void PdfObjectWriter::stream(std::int32_t number, std::string_view dictionary, std::span<const std::uint8_t> data) {
  if (offsets_.size() <= static_cast<std::size_t>(number)) offsets_.resize(static_cast<std::size_t>(number) + 1);
  offsets_[static_cast<std::size_t>(number)] = bytes_.size();
  append(std::to_string(number) + " 0 obj\n<<" + std::string(dictionary) + " /Length " +
         std::to_string(data.size()) + ">>\nstream\n");
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  append("\nendstream\nendobj\n");
}

std::vector<std::uint8_t> PdfObjectWriter::finish(std::int32_t size, std::int32_t info) && {
  offsets_.resize(static_cast<std::size_t>(size));
  const std::uint64_t xref = bytes_.size();
  append("xref\n0 " + std::to_string(size) + "\n");
  char line[32];
  for (std::size_t n = 0; n < offsets_.size(); ++n) {
    if (n == 0 || offsets_[n] == 0) {
      append("0000000000 65535 f\r\n");
    } else {
      std::snprintf(line, sizeof line, "%010llu 00000 n\r\n", static_cast<unsigned long long>(offsets_[n]));
      append(line);
    }
  }
  append("trailer\n<</Size " + std::to_string(size) + " /Root 1 0 R /Info " + std::to_string(info) +
         " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  return std::move(bytes_);
}

}  // namespace draw::pdf
