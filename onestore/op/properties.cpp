#include "onestore/op/properties.hpp"

#include <cmath>

#include "onestore/edit/edit.hpp"
#include "onestore/edit/paragraph.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {

std::vector<std::uint8_t> utf16le_value(std::string_view text) {
  std::vector<std::uint8_t> bytes = utf16le_bytes(text);
  bytes.resize(bytes.size() - 2);  // utf16le_bytes ends with one zero unit
  return bytes;
}

std::vector<std::uint8_t> half_inch_value(float points) { return float_value(points / 36.0f); }

std::uint16_t font_size_half_points(float points) {
  const double half = std::round(static_cast<double>(points) * 2.0);  // halves away from zero
  if (std::isnan(half) || half <= 0) return 0;
  if (half >= 65535.0) return 65535;
  return static_cast<std::uint16_t>(half);
}

std::vector<PropertyUpdate> encode_character_format(const Format& format) {
  std::vector<PropertyUpdate> out;
  const auto flag = [&](const std::optional<bool>& value, std::uint32_t id) {
    if (value) out.push_back({*value ? (id | 0x80000000u) : (id & 0x7FFFFFFFu), {}});
  };
  flag(format.bold, kBoldPid);
  flag(format.italic, kItalicPid);
  flag(format.underline, kUnderlinePid);
  flag(format.strike, kStrikePid);
  flag(format.superscript, kSuperscriptPid);
  flag(format.subscript, kSubscriptPid);
  flag(format.hidden, kHiddenPid);
  flag(format.hyperlink, kHyperlinkPid);
  flag(format.hyperlink_label, kHyperlinkLabelPid);
  flag(format.math, kMathPid);
  flag(format.embedded_object, kEmbeddedObjectPid);
  if (format.font) out.push_back({kFontPid, utf16le_value(*format.font)});
  if (format.font_size) out.push_back({kFontSizePid, le_value(font_size_half_points(*format.font_size), 2)});
  if (format.color) out.push_back({kFontColorPid, le_value(*format.color, 4)});
  if (format.highlight) out.push_back({kHighlightPid, le_value(*format.highlight, 4)});
  if (format.language) out.push_back({kLanguagePid, le_value(*format.language, 4)});
  return out;
}

Result<std::uint32_t> edit_stamp() {
  auto now = edit_time_now();
  if (!now) return std::unexpected(now.error());
  return now->time32;
}

Result<EditableObject> updated_object(const WorkingRevision& working, const ExGuid& target,
                                      std::span<const std::uint32_t> removed,
                                      std::span<const PropertyUpdate> values) {
  const auto& objects = working.objects.revision.objects;
  const auto stored = objects.find(target);
  if (stored == objects.end()) return fail("Page content is unavailable", 0);
  auto editable = editable_properties(stored->second);
  if (!editable) return std::unexpected(editable.error());
  if (!removed.empty()) {
    if (auto dropped = replace_properties(editable->bytes, removed); !dropped) {
      return std::unexpected(dropped.error());
    }
  }
  if (!values.empty()) {
    const auto views = property_update_views(values);
    if (auto patched = patch_properties(editable->bytes, views); !patched) return std::unexpected(patched.error());
  }
  return editable;
}

Result<void> add_new_object(const ExGuid& identity, std::uint32_t jcid, std::span<const PropertyUpdate> values,
                            ObjectChanges& changes) {
  auto bytes = encode_property_set(values);
  if (!bytes) return std::unexpected(bytes.error());
  EditableObject object{std::move(*bytes), std::make_shared<const GlobalIdTable>(), jcid};
  if (auto own = compact_id_for(object, identity); !own) return std::unexpected(own.error());
  changes.insert_or_assign(identity, std::move(object));
  return {};
}

Result<void> stamp_with_ancestors(const WorkingRevision& working, const ExGuid& target, std::uint32_t stamp,
                                  ObjectChanges& changes) {
  const auto own = changes.find(target);
  if (own == changes.end()) end_on_broken("stamp steps", "the stamped object has no change");
  if (auto stamped = stamp_modified(own->second, stamp); !stamped) return stamped;
  return update_object_properties(working.objects.revision.objects, working.view.parents, target, stamp, changes);
}

std::vector<PropertyUpdate> default_text_properties() {
  return {
      {kLanguagePid, le_value(1033, 4)},
      {kFontPid, utf16le_value("Calibri")},
      {kFontSizePid, le_value(22, 2)},
  };
}

}  // namespace onestore
