// New ink and rewritten strokes (the objects written are laid out in ink.hpp).
#include "onestore/op/ink.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <span>
#include <variant>

#include "onestore/edit/edit.hpp"
#include "onestore/edit/outline.hpp"
#include "onestore/edit/paragraph.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/op/payload.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/ink/ink.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/working.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {

namespace {

float himetric(float points) { return points * 2540.0f / 72.0f; }

std::vector<std::uint8_t> half_inches(std::initializer_list<float> points) {
  std::vector<std::uint8_t> out;
  for (const float p : points) {
    const std::vector<std::uint8_t> one = half_inch_value(p);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

// What makes two strokes of one call share a style.
struct StyleKey {
  std::uint32_t width = 0;  // the HIMETRIC floats' bits
  std::uint32_t height = 0;
  bool shape = false;
  bool pressure = false;
  std::optional<std::uint32_t> color;
  std::optional<std::uint8_t> transparency;
  std::optional<std::uint8_t> pen_tip;
  std::optional<std::uint8_t> raster_operation;
  friend bool operator==(const StyleKey&, const StyleKey&) = default;
};

std::vector<PropertyUpdate> style_properties(const InkStroke& stroke, const StyleKey& key) {
  std::vector<PropertyUpdate> out{
      {kInkDimensionsPid, ink_dimension_table(key.shape, key.pressure)},
      {kInkHeightPid, le_value(key.height, 4)},
      {kInkWidthPid, le_value(key.width, 4)},
  };
  if (stroke.color) out.push_back({kInkColorPid, le_value(*stroke.color, 4)});
  if (stroke.transparency) out.push_back({kInkTransparencyPid, {*stroke.transparency}});
  if (stroke.pen_tip) out.push_back({kPenTipPid, {*stroke.pen_tip}});
  if (stroke.raster_operation) out.push_back({kRasterOperationPid, {*stroke.raster_operation}});
  if (!key.shape && !key.pressure) out.push_back({kIgnorePressurePid | 0x80000000u, {}});
  return out;
}

// The one larger than every index the page's strokes carry; 1 when none carries one.
std::uint32_t next_stroke_index(const WorkingRevision& working) {
  std::optional<std::uint32_t> largest;
  for (const auto& [id, object] : working.view.decoded.objects) {
    const auto* stroke = kind_of<kind::InkStroke>(object);
    if (stroke && stroke->index) largest = std::max(largest.value_or(0), *stroke->index);
  }
  return largest ? *largest + 1 : 1;
}

// Sets the reference property `pid` of `object` to `targets` (each entered in the object's table when it
// is not there yet), with `also` written beside it.
Result<void> set_references(EditableObject& object, std::uint32_t pid, std::span<const ExGuid> targets,
                            std::span<const PropertyUpdate> also = {}) {
  auto value = references_value(object, targets);
  if (!value) return std::unexpected(value.error());
  std::vector<PropertyUpdateView> updates{{pid, *value}};
  for (const PropertyUpdate& update : also) updates.emplace_back(update.id, update.value);
  return patch_properties(object.bytes, updates);
}

// Records a stroke object per stroke, and the styles they need, in `changes`.
Result<void> write_ink_strokes(const WorkingRevision& working, ObjectChanges& changes,
                               std::span<const InkStroke> strokes, bool shape, std::uint64_t filetime) {
  const std::uint32_t first_index = next_stroke_index(working);
  std::vector<std::pair<StyleKey, ExGuid>> styles;
  for (std::size_t k = 0; k < strokes.size(); ++k) {
    const InkStroke& stroke = strokes[k];
    auto path = stroke_path_property(stroke);
    if (!path) return std::unexpected(path.error());

    const StyleKey key{std::bit_cast<std::uint32_t>(himetric(stroke.width)),
                       std::bit_cast<std::uint32_t>(himetric(stroke.height)),
                       shape,
                       !stroke.pressure.empty(),
                       stroke.color,
                       stroke.transparency,
                       stroke.pen_tip,
                       stroke.raster_operation};
    auto shared = std::ranges::find(styles, key, &std::pair<StyleKey, ExGuid>::first);
    ExGuid style;
    if (shared != styles.end()) {
      style = shared->second;
    } else {
      auto guid = random_guid();
      if (!guid) return std::unexpected(guid.error());
      style = ExGuid{*guid, 1};
      if (auto added = add_new_object(style, kInkStyleJcid, style_properties(stroke, key), changes); !added) {
        return std::unexpected(added.error());
      }
      styles.emplace_back(key, style);
    }

    std::vector<PropertyUpdate> properties = std::move(*path);
    if (!shape) {
      auto identity = random_guid();
      if (!identity) return std::unexpected(identity.error());
      const auto smallest = [&](auto coordinate) {
        float v = coordinate(stroke.points.front());
        for (const Point& p : stroke.points) v = std::min(v, coordinate(p));
        return v;
      };
      const float x = smallest([](const Point& p) { return p.first; });
      const float y = smallest([](const Point& p) { return p.second; });
      const std::uint8_t bias =
          stroke.raster_operation == kHighlighterRasterOperation ? kHighlighterStrokeBias : std::uint8_t{0};
      properties.push_back({kStrokeIndexPid, le_value(first_index + static_cast<std::uint32_t>(k), 4)});
      properties.push_back({kStrokeLanguagePid, le_value(kStrokeLanguage, 2)});
      properties.push_back({kStrokeBiasPid, {bias}});
      properties.push_back({kStrokeIdentityPid, guid_value(*identity)});
      properties.push_back({kStrokeTimePid, le_value(filetime, 8)});
      properties.push_back({kStrokeOriginPid, half_inches({x - stroke.width / 2.0f, y - stroke.height / 2.0f})});
    }
    if (auto added = add_new_object(stroke.id, kInkStrokeJcid, properties, changes); !added) {
      return std::unexpected(added.error());
    }
    if (auto linked = set_references(changes.at(stroke.id), kStrokeStylePid, std::span(&style, 1)); !linked) {
      return linked;
    }
  }
  return {};
}

// Sets the ink data's stroke list to `strokes`, each entered in its table, and records it.
Result<void> list_strokes(ObjectChanges& changes, const ExGuid& data, EditableObject object,
                          std::span<const ExGuid> strokes) {
  if (auto listed = set_references(object, kInkStrokesPid, strokes); !listed) return listed;
  changes.insert_or_assign(data, std::move(object));
  return {};
}

// Strokes new to the page: not zero, not stored, not `taken` (identities this call gives other objects)
// and not repeated.
OpResult require_new_strokes(const PageOpContext& context, std::span<const InkStroke> strokes, std::set<ExGuid> taken) {
  for (const InkStroke& stroke : strokes) {
    if (auto fresh = require_new_identity(context, stroke.id); !fresh) return fresh;
    if (!taken.insert(stroke.id).second) return already_exists(stroke.id);
  }
  return {};
}

}  // namespace

Result<void> check_stroke(const InkStroke& stroke) {
  if (stroke.points.empty()) return fail(kStrokeWithoutPoints, 0);
  const auto positive = [](float v) { return std::isfinite(v) && v > 0.0f && std::isfinite(himetric(v)); };
  const bool finite_points = std::ranges::all_of(stroke.points, [](const Point& p) {
    return std::isfinite(p.first) && std::isfinite(p.second);
  });
  if (!finite_points || !positive(stroke.width) || !positive(stroke.height)) return fail(kStrokeNumbers, 0);
  const auto within = [](std::int64_t v) { return v >= -kInkCoordinateLimit && v <= kInkCoordinateLimit; };
  if (!std::ranges::all_of(ink_units_from_points(stroke.points, 0), within) ||
      !std::ranges::all_of(ink_units_from_points(stroke.points, 1), within)) {
    return fail(kStrokeRange, 0);
  }
  if (!stroke.pressure.empty()) {
    if (stroke.pressure.size() != stroke.points.size() ||
        !std::ranges::all_of(stroke.pressure, [](float p) { return std::isfinite(p); })) {
      return fail(kStrokePressure, 0);
    }
  }
  return {};
}

Result<std::vector<PropertyUpdate>> stroke_path_property(const InkStroke& stroke) {
  if (auto checked = check_stroke(stroke); !checked) return std::unexpected(checked.error());
  return std::vector<PropertyUpdate>{{kStrokePathPid, encode_ink_path(stroke)}};
}

OpResult check_new_ink(const Ink& ink) {
  if (!ink.groups.empty()) return bare(Error{0, kInkGroups});
  if (ink.strokes.empty()) return bare(Error{0, kInkWithoutStrokes});
  const Layout& layout = ink.layout;
  if (layout.max_width || layout.max_height || layout.reserved_width || layout.width_set_by_user) {
    return bare(Error{0, kInkSizes});
  }
  if (ink.shape && !finite_ink_shape(ink.shape)) return bare(Error{0, kInkShapeNumbers});
  for (const InkStroke& stroke : ink.strokes) {
    if (auto checked = check_stroke(stroke); !checked) return bare(checked.error());
  }
  // Checked before anything is written, so that a refused position leaves no ink behind.
  if (layout.x.has_value() != layout.y.has_value()) return refuse(kInkPosition);
  return {};
}

std::pair<std::uint8_t, PropertyUpdate> ink_shape_properties(const InkShape& shape) {
  return std::visit(overloaded{
                        [](const ink_shape::Line& line) {
                          return std::pair{kInkShapeLine,
                                           PropertyUpdate{kInkLinePid, half_inches({line.from.first, line.from.second,
                                                                                    line.to.first, line.to.second})}};
                        },
                        [](const ink_shape::Closed& closed) {
                          const auto& t = closed.transform;
                          std::vector<std::uint8_t> value = half_inches({t[0], t[1], t[2], t[3], t[4], t[5]});
                          // Anchors are unit-square numbers, stored as they are (the reader takes them so).
                          for (const Point& anchor : closed.anchors) {
                            append_u32(value, std::bit_cast<std::uint32_t>(anchor.first));
                            append_u32(value, std::bit_cast<std::uint32_t>(anchor.second));
                          }
                          return std::pair{kInkShapeClosed, PropertyUpdate{kInkAnchorsPid, std::move(value)}};
                        },
                    },
                    shape);
}

OpResult add_ink(const PageOpContext& context, const Ink& ink, const std::optional<ExGuid>& container) {
  if (auto fresh = require_new_identity(context, ink.id); !fresh) return fresh;
  if (auto fresh = require_new_strokes(context, ink.strokes, {ink.id}); !fresh) return fresh;
  if (auto checked = check_new_ink(ink); !checked) return checked;

  auto guid = random_guid();
  if (!guid) return bare(guid.error());
  const ExGuid data{*guid, 1};
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  auto now = edit_time_now();
  if (!now) return bare(now.error());

  ObjectChanges changes;
  const bool shape = ink.shape.has_value();
  if (auto written = write_ink_strokes(**working, changes, ink.strokes, shape, now->filetime); !written) {
    return bare(written.error());
  }
  if (auto added = add_new_object(data, kInkDataJcid, {}, changes); !added) return bare(added.error());
  std::vector<ExGuid> stroke_ids;
  for (const InkStroke& stroke : ink.strokes) stroke_ids.push_back(stroke.id);
  EditableObject data_object = changes.at(data);
  if (auto listed = list_strokes(changes, data, std::move(data_object), stroke_ids); !listed) {
    return bare(listed.error());
  }

  std::vector<PropertyUpdate> node{{kModifiedPid, le_value(now->time32, 4)}};
  if (ink.shape) {
    auto [kind, numbers] = ink_shape_properties(*ink.shape);
    node.push_back({kInkShapeKindPid, {kind}});
    node.push_back(std::move(numbers));
  }
  node.push_back({kInkKindPid, le_value(shape ? 2 : 1, 4)});
  if (auto added = add_new_object(ink.id, kInkJcid, node, changes); !added) return bare(added.error());
  if (auto linked = set_references(changes.at(ink.id), kInkDataPid, std::span(&data, 1)); !linked) {
    return bare(linked.error());
  }
  if (auto attached = attach_new_object(**working, changes, ink.id, container, now->time32); !attached) {
    return bare(attached.error());
  }
  if (auto applied = apply_changes(context, std::move(changes)); !applied) return applied;

  if (!ink.layout.x) return {};
  return apply_outline_op(context, outline_edit::Position{*ink.layout.x, *ink.layout.y}, ink.id);
}

OpResult apply_strokes(const PageOpContext& context, const page_op::Strokes& op) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const DocumentObject* object = decoded_object(**working, op.ink);
  if (!object) return not_on_page(op.ink);
  const auto* stored_ink = kind_of<kind::Ink>(*object);
  if (!stored_ink) return refuse(kSelectInk);
  auto model = decode_ink((*working)->view.decoded.objects, op.ink, *object);
  if (!model) return bare(model.error());
  if (!model->groups.empty()) return refuse(kGroupedInk);
  for (const ExGuid& removed : op.remove) {
    if (std::ranges::none_of(model->strokes, [&](const InkStroke& s) { return s.id == removed; })) {
      return not_on_page(removed);
    }
  }
  if (auto fresh = require_new_strokes(context, op.add, {}); !fresh) return fresh;
  std::vector<ExGuid> strokes;
  for (const InkStroke& stroke : model->strokes) {
    if (std::ranges::find(op.remove, stroke.id) == op.remove.end()) strokes.push_back(stroke.id);
  }
  for (const InkStroke& stroke : op.add) strokes.push_back(stroke.id);

  if (!stored_ink->data) return bare(Error{0, kInkWithoutData});
  const ExGuid data = *stored_ink->data;
  auto now = edit_time_now();
  if (!now) return bare(now.error());
  auto data_object = editable_copy(**working, data);
  if (!data_object) return bare(data_object.error());
  ObjectChanges changes;
  if (auto written = write_ink_strokes(**working, changes, op.add, stored_ink->shape_kind.has_value(), now->filetime);
      !written) {
    return bare(written.error());
  }
  if (auto listed = list_strokes(changes, data, std::move(*data_object), strokes); !listed) return bare(listed.error());
  const std::vector<PropertyUpdate> stamp{{kModifiedPid, le_value(now->time32, 4)}};
  auto node = updated_object(**working, op.ink, {}, stamp);
  if (!node) return bare(node.error());
  changes.insert_or_assign(op.ink, std::move(*node));
  return apply_changes(context, std::move(changes));
}

}  // namespace onestore
