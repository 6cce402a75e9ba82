#include "onestore/page/ink/ink.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "onestore/read/schema.hpp"

namespace onestore {

namespace {

constexpr std::size_t kRecordSize = 32;
constexpr std::size_t kReserveLimit = std::size_t{1} << 20;

const Guid& x_dimension() {
  static const Guid g = guid_constant(kInkDimensionXGuid);
  return g;
}
const Guid& y_dimension() {
  static const Guid g = guid_constant(kInkDimensionYGuid);
  return g;
}
const Guid& pressure_dimension() {
  static const Guid g = guid_constant(kInkDimensionPressureGuid);
  return g;
}

float to_points(float himetric) { return himetric * 72.0f / 2540.0f; }

float load_float(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// The first record naming `dimension`.
std::optional<std::size_t> find_dimension(ByteView table, const Guid& dimension) {
  for (std::size_t i = 0; i * kRecordSize < table.size(); ++i) {
    if (guid_from_bytes(table.subspan(i * kRecordSize, 16)) == dimension) return i;
  }
  return std::nullopt;
}

// The signed values of a stroke packet.
Result<std::vector<std::int64_t>> packet_values(ByteView packet) {
  std::size_t at = 0;
  auto count = read_unsigned_leb128(packet, at);
  if (!count) return fail("Ink stroke packet is malformed", 0);
  const std::uint64_t n = *count >> 1;
  std::vector<std::int64_t> values;
  values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, kReserveLimit)));
  for (std::uint64_t i = 0; i < n; ++i) {
    auto v = read_unsigned_leb128(packet, at);
    if (!v) return fail("Ink stroke packet is malformed", 0);
    const auto magnitude = static_cast<std::int64_t>(*v >> 1);
    values.push_back((*v & 1) ? -magnitude : magnitude);
  }
  if (at != packet.size()) return fail("Ink stroke packet is malformed", 0);
  return values;
}

Result<InkStroke> decode_stroke(const DocumentObjects& objects, const ExGuid& id, float scale_x,
                                float scale_y) {
  auto found = objects.find(id);
  if (found == objects.end()) return fail("Missing ink stroke", 0);
  const auto* stroke = kind_of<kind::InkStroke>(found->second);
  if (!stroke) return fail("Ink stroke has the wrong type", 0);
  if (!stroke->style) return fail("Missing ink stroke style", 0);
  auto style_object = objects.find(*stroke->style);
  if (style_object == objects.end()) return fail("Missing ink stroke style", 0);
  const auto* style = kind_of<kind::InkStyle>(style_object->second);
  if (!style) return fail("Ink stroke style has the wrong type", 0);
  const ByteView table = style->dimensions;
  if (table.empty() || table.size() % kRecordSize != 0) return fail("Ink dimension table has an invalid length", 0);
  const auto xi = find_dimension(table, x_dimension());
  const auto yi = find_dimension(table, y_dimension());
  if (!xi || !yi) return fail("Ink dimension table lacks X and Y", 0);

  auto values = packet_values(stroke->path);
  if (!values) return std::unexpected(values.error());
  const std::size_t dimensions = table.size() / kRecordSize;
  if (values->size() % dimensions != 0) return fail("Ink stroke packet does not cover its dimensions", 0);
  const std::size_t points = values->size() / dimensions;

  // The pressure record's index, or none (the table's size) when pressure is not read.
  std::size_t pi = dimensions;
  float minimum = 0, maximum = 0;
  if (style->ignore_pressure != true) {
    if (const auto record = find_dimension(table, pressure_dimension())) {
      std::tie(minimum, maximum) = ink_dimension_range(table, *record);
      if (minimum < maximum) pi = *record;
    }
  }
  const bool pressure = pi < dimensions;

  InkStroke out;
  out.id = id;
  out.points.reserve(points);
  if (pressure) out.pressure.reserve(points);
  // Running sums wrap rather than overflow: a damaged packet gives odd points, never undefined ones.
  std::uint64_t sx = 0, sy = 0, sp = 0;
  for (std::size_t i = 0; i < points; ++i) {
    sx += static_cast<std::uint64_t>((*values)[*xi * points + i]);
    sy += static_cast<std::uint64_t>((*values)[*yi * points + i]);
    const float x = static_cast<float>(static_cast<std::int64_t>(sx)) * scale_x * 72.0f / 2540.0f;
    const float y = static_cast<float>(static_cast<std::int64_t>(sy)) * scale_y * 72.0f / 2540.0f;
    out.points.emplace_back(x, y);
    if (pressure) {
      sp += static_cast<std::uint64_t>((*values)[pi * points + i]);
      out.pressure.push_back((static_cast<float>(static_cast<std::int64_t>(sp)) - minimum) / (maximum - minimum));
    }
  }
  out.width = style->width ? to_points(*style->width) : 0.0f;
  out.height = style->height ? to_points(*style->height) : 0.0f;
  out.color = style->color;
  out.transparency = style->transparency;
  out.pen_tip = style->pen_tip;
  out.raster_operation = style->raster_operation;
  return out;
}

std::optional<InkShape> stored_shape(const kind::Ink& ink) {
  if (!ink.shape_kind) return std::nullopt;
  std::optional<InkShape> shape;
  if (*ink.shape_kind == 11 && ink.line && ink.line->size() == 16) {
    const std::uint8_t* p = ink.line->data();
    shape = ink_shape::Line{{load_float(p) * 36.0f, load_float(p + 4) * 36.0f},
                            {load_float(p + 8) * 36.0f, load_float(p + 12) * 36.0f}};
  } else if (*ink.shape_kind == 12 && ink.anchors && ink.anchors->size() >= 24 && ink.anchors->size() % 8 == 0) {
    const std::vector<std::uint8_t>& bytes = *ink.anchors;
    ink_shape::Closed closed;
    for (std::size_t i = 0; i < 6; ++i) closed.transform[i] = load_float(bytes.data() + 4 * i) * 36.0f;
    for (std::size_t at = 24; at < bytes.size(); at += 8) {
      closed.anchors.emplace_back(load_float(bytes.data() + at), load_float(bytes.data() + at + 4));
    }
    shape = std::move(closed);
  }
  return finite_ink_shape(shape);
}

// The strokes of one ink object; its groups are left to the caller.
Result<Ink> decode_strokes(const DocumentObjects& objects, const ExGuid& id,
                           const DocumentObject& object) {
  const auto* ink = kind_of<kind::Ink>(object);
  if (!ink) end_on_broken("ink decoding precondition", "the object decoded as ink is an Ink");
  Ink out;
  out.id = id;
  out.layout = object.layout;
  const float scale_x = ink->scale_x.value_or(1.0f);
  const float scale_y = ink->scale_y.value_or(1.0f);
  if (ink->data) {
    auto data_object = objects.find(*ink->data);
    if (data_object == objects.end()) return fail("Missing ink data", 0);
    const auto* data = kind_of<kind::InkData>(data_object->second);
    if (!data) return fail("Ink data has the wrong type", 0);
    out.strokes.reserve(data->strokes.size());
    for (const ExGuid& stroke_id : data->strokes) {
      auto stroke = decode_stroke(objects, stroke_id, scale_x, scale_y);
      if (!stroke) return std::unexpected(stroke.error());
      out.strokes.push_back(std::move(*stroke));
    }
  }
  return out;
}

}  // namespace

Result<Ink> decode_ink(const DocumentObjects& objects, const ExGuid& id,
                       const DocumentObject& object) {
  // Groups are decoded with an explicit stack, so that a long chain of nested drawings in a damaged file
  // cannot exhaust the call stack; `open` holds the drawings being decoded, so a child leading back to one
  // of them is refused instead of decoded without end.
  struct Frame {
    const DocumentObject* object;
    Ink ink;
    std::size_t next_child = 0;
  };
  std::vector<Frame> stack;
  std::set<ExGuid> open;
  auto root = decode_strokes(objects, id, object);
  if (!root) return std::unexpected(root.error());
  stack.push_back(Frame{&object, std::move(*root)});
  open.insert(id);
  while (true) {
    Frame& top = stack.back();
    if (top.next_child < top.object->children.size()) {
      const ExGuid& child_id = top.object->children[top.next_child++];
      auto child = objects.find(child_id);
      if (child == objects.end()) return fail("Missing nested ink", 0);
      if (!kind_of<kind::Ink>(child->second)) continue;
      if (open.contains(child_id)) return fail("Nested ink leads back to its own drawing", 0);
      auto group = decode_strokes(objects, child_id, child->second);
      if (!group) return std::unexpected(group.error());
      open.insert(child_id);
      stack.push_back(Frame{&child->second, std::move(*group)});
      continue;
    }
    top.ink.shape = stored_shape(*kind_of<kind::Ink>(*top.object));
    Ink done = std::move(top.ink);
    open.erase(done.id);
    stack.pop_back();
    if (stack.empty()) return done;
    stack.back().ink.groups.push_back(std::move(done));
  }
}

std::optional<InkRect> ink_bounds(const Ink& ink) {
  bool any = false;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  const auto visit = [&](float x, float y) {
    if (!any) {
      min_x = max_x = x;
      min_y = max_y = y;
      any = true;
      return;
    }
    min_x = std::fmin(min_x, x);
    min_y = std::fmin(min_y, y);
    max_x = std::fmax(max_x, x);
    max_y = std::fmax(max_y, y);
  };
  for (const InkStroke& stroke : ink.strokes) {
    for (const Point& p : stroke.points) visit(p.first, p.second);
  }
  for (const Ink& group : ink.groups) {
    if (auto bounds = ink_bounds(group)) {
      visit(bounds->x, bounds->y);
      visit(bounds->x + bounds->width, bounds->y + bounds->height);
    }
  }
  if (!any) return std::nullopt;
  return InkRect{min_x, min_y, max_x - min_x, max_y - min_y};
}

std::vector<std::int64_t> ink_units_from_points(std::span<const Point> points, int axis) {
  if (axis != 0 && axis != 1) end_on_broken("ink unit conversion precondition", "the axis is 0 or 1");
  std::vector<std::int64_t> out;
  out.reserve(points.size());
  for (const Point& p : points) {
    const float v = axis == 0 ? p.first : p.second;
    const float r = std::round(v * 2540.0f / 72.0f);
    if (std::isnan(r)) {
      out.push_back(0);
    } else if (r >= 9223372036854775808.0f) {
      out.push_back(std::numeric_limits<std::int64_t>::max());
    } else if (r < -9223372036854775808.0f) {
      out.push_back(std::numeric_limits<std::int64_t>::min());
    } else {
      out.push_back(static_cast<std::int64_t>(r));
    }
  }
  return out;
}

std::optional<std::uint64_t> read_unsigned_leb128(ByteView bytes, std::size_t& at) {
  std::uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    if (at >= bytes.size()) return std::nullopt;
    const std::uint8_t b = bytes[at++];
    if (i == 9) {
      // Only bit 63 is left to fill: a tenth byte with more is a number out of range.
      if (b & ~0x01u) return std::nullopt;
      return value | (std::uint64_t{b} << 63);
    }
    value |= std::uint64_t{b & 0x7Fu} << (7 * i);
    if (!(b & 0x80)) return value;
  }
  return std::nullopt;
}

std::optional<InkShape> finite_ink_shape(const std::optional<InkShape>& shape) {
  if (!shape) return std::nullopt;
  const auto finite = [](const Point& p) { return std::isfinite(p.first) && std::isfinite(p.second); };
  if (const auto* line = std::get_if<ink_shape::Line>(&*shape)) {
    if (!finite(line->from) || !finite(line->to)) return std::nullopt;
  } else {
    const auto& closed = std::get<ink_shape::Closed>(*shape);
    for (float v : closed.transform) {
      if (!std::isfinite(v)) return std::nullopt;
    }
    for (const Point& p : closed.anchors) {
      if (!finite(p)) return std::nullopt;
    }
  }
  return shape;
}

std::pair<float, float> ink_dimension_range(ByteView records, std::size_t index) {
  if ((index + 1) * kRecordSize > records.size()) end_on_broken("ink dimension precondition", "the record exists");
  const std::uint8_t* p = records.data() + index * kRecordSize;
  return {static_cast<float>(static_cast<std::int32_t>(load_u32(p + 16))),
          static_cast<float>(static_cast<std::int32_t>(load_u32(p + 20)))};
}

namespace {

void append_record(std::vector<std::uint8_t>& out, const Guid& dimension, std::int32_t minimum,
                   std::int32_t maximum, std::uint32_t units, std::uint32_t resolution) {
  out.insert(out.end(), dimension.bytes.begin(), dimension.bytes.end());
  append_u32(out, static_cast<std::uint32_t>(minimum));
  append_u32(out, static_cast<std::uint32_t>(maximum));
  append_u32(out, units);
  append_u32(out, resolution);
}

// Each value as its difference from the one before, the first from zero. Values stay within
// kInkCoordinateLimit (or the pressure levels), so no difference overflows.
void append_differences(std::vector<std::int64_t>& out, std::span<const std::int64_t> values) {
  std::int64_t previous = 0;
  for (const std::int64_t v : values) {
    out.push_back(v - previous);
    previous = v;
  }
}

}  // namespace

void append_signed_leb128(std::vector<std::uint8_t>& out, std::int64_t value) {
  if (value <= std::numeric_limits<std::int64_t>::min() / 2 || value >= std::numeric_limits<std::int64_t>::max() / 2) {
    end_on_broken("ink packet value precondition", "the value's magnitude fits in 62 bits");
  }
  std::uint64_t u = (static_cast<std::uint64_t>(value < 0 ? -value : value) << 1) | (value < 0 ? 1u : 0u);
  while (u >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(u | 0x80));
    u >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(u));
}

std::vector<std::uint8_t> encode_ink_path(const InkStroke& stroke) {
  const bool pressure = !stroke.pressure.empty();
  if (pressure && stroke.pressure.size() != stroke.points.size()) {
    end_on_broken("ink path precondition", "a stroke has one pressure level per point or none");
  }
  const std::vector<std::int64_t> xs = ink_units_from_points(stroke.points, 0);
  const std::vector<std::int64_t> ys = ink_units_from_points(stroke.points, 1);
  const auto within = [](std::int64_t v) { return v >= -kInkCoordinateLimit && v <= kInkCoordinateLimit; };
  if (!std::ranges::all_of(xs, within) || !std::ranges::all_of(ys, within)) {
    end_on_broken("ink path precondition", "stroke coordinates lie within the dimension range");
  }
  std::vector<std::int64_t> levels;
  levels.reserve(stroke.pressure.size());
  for (const float p : stroke.pressure) {
    if (std::isnan(p)) end_on_broken("ink path precondition", "pressure levels are numbers");
    const float clamped = std::clamp(p, 0.0f, 1.0f);
    levels.push_back(static_cast<std::int64_t>(std::round(clamped * static_cast<float>(kInkPressureLevels))));
  }
  std::vector<std::int64_t> values;
  values.reserve(xs.size() + ys.size() + levels.size());
  append_differences(values, xs);
  append_differences(values, ys);
  append_differences(values, levels);
  std::vector<std::uint8_t> out;
  append_signed_leb128(out, static_cast<std::int64_t>(values.size()));
  for (const std::int64_t v : values) append_signed_leb128(out, v);
  return out;
}

std::vector<std::uint8_t> ink_dimension_table(bool shape, bool pressure) {
  std::vector<std::uint8_t> out;
  if (shape) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    append_record(out, x_dimension(), kMin, kMax, kInkUnitsCentimetres, kInkShapeResolution);
    append_record(out, y_dimension(), kMin, kMax, kInkUnitsCentimetres, kInkShapeResolution);
  } else {
    append_record(out, x_dimension(), 0, kInkFreehandMaxX, kInkUnitsCentimetres, kInkFreehandResolutionX);
    append_record(out, y_dimension(), 0, kInkFreehandMaxY, kInkUnitsCentimetres, kInkFreehandResolutionY);
  }
  if (pressure) append_record(out, pressure_dimension(), 0, kInkPressureLevels, kInkUnitsNone, kInkPressureResolution);
  return out;
}

}  // namespace onestore
