// Encodes the property sets of new objects (layout in create.hpp) and the text and measurement values
// they hold.
//
// The encoder measures every stream and rgData first and then writes each byte once into an image
// reserved at its final size, so a set costs one allocation however many properties it has. Every image it returns
// has passed parse_property_set, so what the writer stores is what the reader accepts.
#include "onestore/create.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "onestore/identity.hpp"
#include "onestore/properties.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kMaxStreamCount = 0x00FFFFFF;
constexpr std::size_t kMaxLengthPrefixed = 0x3FFFFFFF;
constexpr std::size_t kMaxProperties = 0xFFFF;

[[noreturn]] void broken_precondition(const char* what) {
  std::fprintf(stderr, "onestore: encode_property_set precondition broken: %s\n", what);
  std::abort();
}

void append_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
void append(std::vector<std::uint8_t>& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void put_unit(std::vector<std::uint8_t>& out, std::uint32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

void put_code_point(std::vector<std::uint8_t>& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    put_unit(out, cp);
    return;
  }
  cp -= 0x10000;
  put_unit(out, 0xD800 | (cp >> 10));
  put_unit(out, 0xDC00 | (cp & 0x3FF));
}

}  // namespace

std::vector<PropertyUpdateView> property_update_views(std::span<const PropertyUpdate> updates) {
  return std::vector<PropertyUpdateView>(updates.begin(), updates.end());
}

Result<std::vector<std::uint8_t>> encode_property_set(std::span<const PropertyUpdate> properties) {
  if (properties.size() > kMaxProperties) broken_precondition("at most 65,535 properties");

  // Measure: references per stream (0 OIDs, 1 OSIDs, 2 ContextIDs) and the rgData length.
  std::array<std::size_t, 3> references{};
  std::size_t data_length = 0;
  for (const PropertyUpdate& p : properties) {
    const std::uint32_t type = property_type(p.id);
    const std::size_t size = p.value.size();
    switch (type) {
      case 0x1:
      case 0x2:
        if (size != 0) broken_precondition("NoData and Bool values are empty");
        break;
      case 0x3:
      case 0x4:
      case 0x5:
      case 0x6:
        if (size != (std::size_t{1} << (type - 3))) broken_precondition("fixed-size values have exactly their size");
        data_length += size;
        break;
      case 0x7:
        if (size > kMaxLengthPrefixed) return fail("Property data exceeds the format length limit", 0);
        data_length += 4 + size;
        break;
      case 0x8:
      case 0xA:
      case 0xC:
        if (size != 4) broken_precondition("single references are exactly 4 bytes");
        references[(type - 8) / 2] += 1;
        break;
      case 0x9:
      case 0xB:
      case 0xD:
        if (size % 4 != 0) broken_precondition("reference arrays are a multiple of 4 bytes");
        references[(type - 8) / 2] += size / 4;
        data_length += 4;
        break;
      default:
        broken_precondition("property types 0x1 to 0xD only");
    }
  }
  for (std::size_t count : references) {
    if (count > kMaxStreamCount) broken_precondition("at most 0xFFFFFF references per stream");
  }

  const bool contexts = references[2] > 0;
  const bool object_spaces = contexts || references[1] > 0;
  std::uint32_t oids_header = static_cast<std::uint32_t>(references[0]);
  std::uint32_t osids_header = static_cast<std::uint32_t>(references[1]);
  if (contexts) {
    oids_header |= kExtendedStreamsPresent;
    osids_header |= kExtendedStreamsPresent;
  } else if (!object_spaces) {
    oids_header |= kOsidStreamNotPresent;
  }

  // Each part is appended in image order (a pass over the list per stream), so every byte is written
  // once and large values are copied as whole runs.
  const std::size_t unpadded = 4 * (1 + references[0]) + (object_spaces ? 4 * (1 + references[1]) : 0) +
                               (contexts ? 4 * (1 + references[2]) : 0) + 2 + 4 * properties.size() +
                               data_length;
  std::vector<std::uint8_t> image;
  image.reserve((unpadded + 7) & ~std::size_t{7});
  auto stream = [&](std::size_t which, std::uint32_t header) {
    append_u32(image, header);
    for (const PropertyUpdate& p : properties) {
      const std::uint32_t type = property_type(p.id);
      if (type >= 0x8 && (type - 8) / 2 == which) append(image, p.value);
    }
  };
  stream(0, oids_header);
  if (object_spaces) stream(1, osids_header);
  if (contexts) stream(2, static_cast<std::uint32_t>(references[2]));
  append_u16(image, static_cast<std::uint16_t>(properties.size()));
  for (const PropertyUpdate& p : properties) append_u32(image, p.id);
  for (const PropertyUpdate& p : properties) {
    const std::uint32_t type = property_type(p.id);
    if (type == 0x7 || (type >= 0x8 && (type & 1))) {
      append_u32(image, static_cast<std::uint32_t>(type == 0x7 ? p.value.size() : p.value.size() / 4));
    }
    if (type >= 0x3 && type <= 0x7) append(image, p.value);
  }
  image.resize((image.size() + 7) & ~std::size_t{7}, 0);

  auto parsed = parse_property_set(image);
  if (!parsed) return std::unexpected(parsed.error());
  return image;
}

std::vector<std::uint8_t> utf16le_bytes(std::string_view text) {
  // No UTF-8 sequence yields more UTF-16 units than it has bytes.
  std::vector<std::uint8_t> out;
  out.reserve(2 * (text.size() + 1));
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t lead = s[i];
    if (lead < 0x80) {
      put_unit(out, lead);
      ++i;
      continue;
    }
    // Length of the sequence and the range its second byte must lie in (the well-formed sequences of
    // UTF-8, which exclude overlong forms, surrogates and code points above U+10FFFF).
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    std::uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0) {  // a continuation byte or a lead that no well-formed sequence starts with
      put_unit(out, 0xFFFD);
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < length && i + k < n; ++k) {
      const std::uint8_t b = s[i + k];
      if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (k < length) {  // the bytes read so far form one ill-formed subpart
      put_unit(out, 0xFFFD);
      i += k;
      continue;
    }
    put_code_point(out, cp);
    i += length;
  }
  put_unit(out, 0);
  return out;
}

std::vector<PropertyUpdate> author_properties(std::string_view name) {
  std::vector<PropertyUpdate> out;
  out.reserve(2);
  out.push_back(PropertyUpdate{kAuthorInitialsProperty, utf16le_bytes(author_initials(name))});
  out.push_back(PropertyUpdate{kAuthorNameProperty, utf16le_bytes(name)});
  return out;
}

std::vector<std::uint8_t> measurement_bytes(std::span<const MeasurementPoint> points) {
  std::vector<std::uint8_t> out(8 * points.size());
  std::uint8_t* p = out.data();
  for (const MeasurementPoint& point : points) {
    for (float coordinate : {point.first, point.second}) {
      const float half_inches = coordinate / 36.0f;
      std::uint32_t bits;
      std::memcpy(&bits, &half_inches, 4);
      for (int k = 0; k < 4; ++k) *p++ = static_cast<std::uint8_t>(bits >> (8 * k));
    }
  }
  return out;
}

}  // namespace onestore
