// The document string encodings (see strings.hpp).
#include "onestore/document/strings.hpp"

#include <algorithm>
#include <vector>

namespace onestore {

namespace {

constexpr bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16LE code units (`bytes` of even length) as UTF-8, strictly: nothing for an unpaired surrogate.
// Most text is ASCII, and runs of it are taken eight units at a time. Text that is ASCII throughout is
// written straight into its string; any other is converted once into a per-thread buffer of the most it
// can take (three bytes a unit) and copied out at its length, which measuring first and converting after
// did in two passes over each unit.
std::optional<std::string> units_to_utf8(ByteView bytes) {
  const std::uint8_t* in = bytes.data();
  const std::size_t count = bytes.size() / 2;
  const auto unit = [in](std::size_t i) -> std::uint32_t { return load_u16(in + 2 * i); };
  constexpr std::uint64_t kNonAscii = 0xFF80FF80FF80FF80u;
  const auto ascii_eight = [in, count](std::size_t i) {
    return i + 8 <= count && ((load_u64(in + 2 * i) | load_u64(in + 2 * i + 8)) & kNonAscii) == 0;
  };
  const auto narrow = [in](char* out, std::size_t from, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<char>(in[2 * (from + k)]);
  };

  // The ASCII units before the first eight that are not all ASCII, and then the tail.
  std::size_t prefix = 0;
  while (ascii_eight(prefix)) prefix += 8;
  if (prefix + 8 > count) {
    std::size_t tail = prefix;
    while (tail < count && unit(tail) < 0x80) ++tail;
    if (tail == count) {
      std::string text;
      text.resize_and_overwrite(count, [&](char* out, std::size_t) {
        narrow(out, 0, count);
        return count;
      });
      return text;
    }
  }

  // Kept per thread; one grown by a very long text is let go.
  thread_local std::vector<char> buffer;
  if (buffer.capacity() > (std::size_t{1} << 20)) buffer = {};
  const std::size_t most = prefix + 3 * (count - prefix);
  if (buffer.size() < most) buffer.resize(most);
  char* const first = buffer.data();
  char* out = first;
  const auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte); };
  narrow(out, 0, prefix);
  out += prefix;
  for (std::size_t i = prefix; i < count;) {
    if (ascii_eight(i)) {
      narrow(out, i, 8);
      out += 8;
      i += 8;
      continue;
    }
    // Where eight units are not all ASCII, those eight go one by one before the next test: testing
    // again at every unit met each non-ASCII unit up to eight times.
    for (const std::size_t stop = std::min(count, i + 8); i < stop; ++i) {
      std::uint32_t cp = unit(i);
      if (cp < 0x80) {
        put(cp);
        continue;
      }
      if (is_low_surrogate(cp)) return std::nullopt;
      if (is_high_surrogate(cp)) {
        if (i + 1 == count || !is_low_surrogate(unit(i + 1))) return std::nullopt;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(++i) - 0xDC00);
      }
      if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
      } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
      } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
      }
      put(0x80 | (cp & 0x3F));
    }
  }
  return std::string(first, out);
}

}  // namespace

Result<std::string> utf16_to_string(ByteView bytes) {
  if (bytes.size() % 2 != 0) return fail("Odd UTF-16 document string length", 0);
  // One terminating zero unit is dropped.
  if (bytes.size() >= 2 && bytes[bytes.size() - 2] == 0 && bytes[bytes.size() - 1] == 0) {
    bytes = bytes.first(bytes.size() - 2);
  }
  auto text = units_to_utf8(bytes);
  if (!text) return fail("Invalid UTF-16 document string", 0);
  return std::move(*text);
}

std::string latin1_to_string(ByteView bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (b < 0x80) {
      text.push_back(static_cast<char>(b));
    } else {
      text.push_back(static_cast<char>(0xC0 | (b >> 6)));
      text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> string_to_latin1(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
      bytes.push_back(b);
      continue;
    }
    // U+0080 to U+00FF are exactly the two-byte sequences led by C2 or C3; anything else is either
    // above U+00FF or not UTF-8.
    if ((b != 0xC2 && b != 0xC3) || i + 1 == text.size()) return std::nullopt;
    const auto next = static_cast<std::uint8_t>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(((b & 0x1F) << 6) | (next & 0x3F)));
    ++i;
  }
  return bytes;
}

Result<std::string> list_format_to_string(ByteView bytes) {
  if (bytes.size() < 2 || bytes.size() != 2 + 2 * std::size_t{load_u16(bytes.data())}) {
    return fail("List format has an invalid length", 0);
  }
  auto text = units_to_utf8(bytes.subspan(2));
  if (!text) return fail("Invalid UTF-16 list format", 0);
  return std::move(*text);
}

}  // namespace onestore
