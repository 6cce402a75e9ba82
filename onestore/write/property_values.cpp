// Encodes the property sets of new objects and the text, author and measurement values they hold.
//
// The encoder measures every stream and rgData first and then writes each byte once into an image
// reserved at its final size, so a set costs one allocation however many properties it has. Every image
// it returns has passed parse_property_set, so what the writer stores is what the reader accepts.
#include "onestore/write/property_values.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <cstring>

#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {

namespace {

[[noreturn]] void broken_encoding(const char* what) { end_on_broken("encode_property_set precondition", what); }

// `c` is always a scalar value here: decoding gives U+FFFD for ill-formed input and case mapping keeps
// text well formed.
void append_utf8(std::string& out, UChar32 c) {
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, c);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// The full upper-case mapping of one character in the root locale (ß gives SS, ŉ gives ʼN).
void append_upper(std::string& out, UChar32 c) {
  UChar source[U16_MAX_LENGTH];
  std::int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, c);
  // Full mappings give at most three characters; room for three supplementary ones.
  UChar upper[8];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t upper_length = u_strToUpper(upper, 8, source, source_length, "", &status);
  if (U_FAILURE(status) || upper_length > 8) {
    append_utf8(out, c);  // cannot happen with a well-formed character; keep it as it is
    return;
  }
  for (std::int32_t i = 0; i < upper_length;) {
    UChar32 u;
    U16_NEXT(upper, i, upper_length, u);
    append_utf8(out, u);
  }
}

}  // namespace

std::vector<PropertyUpdateView> property_update_views(std::span<const PropertyUpdate> updates) {
  return std::vector<PropertyUpdateView>(updates.begin(), updates.end());
}

Result<std::vector<std::uint8_t>> encode_property_set(std::span<const PropertyUpdate> properties) {
  if (properties.size() > kMaxSetProperties) broken_encoding("at most 65,535 properties");

  // Measure: references per stream (0 OIDs, 1 OSIDs, 2 ContextIDs) and the rgData length.
  std::array<std::size_t, 3> references{};
  std::size_t data_length = 0;
  for (const PropertyUpdate& p : properties) {
    const PropertyType type = property_type(p.id);
    const std::size_t size = p.value.size();
    switch (type) {
      case PropertyType::NoData:
      case PropertyType::Bool:
        if (size != 0) broken_encoding("NoData and Bool values are empty");
        break;
      case PropertyType::OneByte:
      case PropertyType::TwoBytes:
      case PropertyType::FourBytes:
      case PropertyType::EightBytes:
        if (size != fixed_value_size(type)) broken_encoding("fixed-size values have exactly their size");
        data_length += size;
        break;
      case PropertyType::LengthPrefixed:
        if (size > kMaxLengthPrefixed) return fail("Property data exceeds the format length limit", 0);
        data_length += 4 + size;
        break;
      case PropertyType::ObjectId:
      case PropertyType::ObjectSpaceId:
      case PropertyType::ContextId:
        if (size != 4) broken_encoding("single references are exactly 4 bytes");
        references[reference_stream_index(type)] += 1;
        break;
      case PropertyType::ObjectIds:
      case PropertyType::ObjectSpaceIds:
      case PropertyType::ContextIds:
        if (size % 4 != 0) broken_encoding("reference arrays are a multiple of 4 bytes");
        references[reference_stream_index(type)] += size / 4;
        data_length += 4;
        break;
      default:
        broken_encoding("property types 0x1 to 0xD only");
    }
  }
  for (std::size_t count : references) {
    if (count > kStreamCountMask) broken_encoding("at most 0xFFFFFF references per stream");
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
      const PropertyType type = property_type(p.id);
      if (is_reference_type(type) && reference_stream_index(type) == which) append_bytes(image, p.value);
    }
  };
  stream(0, oids_header);
  if (object_spaces) stream(1, osids_header);
  if (contexts) stream(2, static_cast<std::uint32_t>(references[2]));
  append_u16(image, static_cast<std::uint16_t>(properties.size()));
  for (const PropertyUpdate& p : properties) append_u32(image, p.id);
  for (const PropertyUpdate& p : properties) {
    const PropertyType type = property_type(p.id);
    const bool length_prefixed = type == PropertyType::LengthPrefixed;
    if (length_prefixed || is_reference_array(type)) {
      append_u32(image, static_cast<std::uint32_t>(length_prefixed ? p.value.size() : p.value.size() / 4));
    }
    if (length_prefixed || fixed_value_size(type) > 0) append_bytes(image, p.value);
  }
  image.resize((image.size() + 7) & ~std::size_t{7}, 0);

  auto parsed = parse_property_set(image);
  if (!parsed) return std::unexpected(parsed.error());
  return image;
}

std::vector<PropertyUpdate> author_properties(std::string_view name) {
  std::vector<PropertyUpdate> out;
  out.reserve(2);
  out.push_back(PropertyUpdate{kAuthorInitialsPid, utf16le_bytes(author_initials(name))});
  out.push_back(PropertyUpdate{kAuthorNamePid, utf16le_bytes(name)});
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

std::string author_initials(std::string_view name) {
  std::string initials;
  const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
  const std::size_t length = name.size();
  bool in_word = false;
  for (std::size_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT_OR_FFFD(s, i, length, c);
    if (u_isUWhiteSpace(c)) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      append_upper(initials, c);
    }
  }
  return initials;
}

}  // namespace onestore
