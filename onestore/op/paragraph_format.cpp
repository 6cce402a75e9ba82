#include "onestore/op/paragraph_format.hpp"

#include <bit>
#include <cmath>
#include <optional>
#include <utility>

#include "onestore/edit/edit.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"

namespace onestore {

namespace {

constexpr const char* kMissingStyle = "A paragraph references a missing style definition";
constexpr const char* kNotAStyle = "A paragraph style must be a style definition";

constexpr std::uint32_t kPropertyNumberMask = 0x03FFFFFF;  // the property without its type

// 1,000,000 points in half inches, as the nearest single-precision value.
constexpr float kMaxSpacing = 27777.77734375f;

std::vector<std::uint8_t> half_inches(float points) { return float_value(points / 36.0f); }

bool spacing_accepted(float points) {
  const float stored = points / 36.0f;
  return std::isfinite(stored) && stored >= 0.0f && stored <= kMaxSpacing;
}

std::uint32_t boolean_id(std::uint32_t id, bool value) { return value ? (id | 0x80000000u) : (id & 0x7FFFFFFFu); }

// The stored layout alignment `id` of the set, with its horizontal alignment replaced.
Result<void> align_layout(EditableObject& copy, std::uint32_t id, std::uint8_t alignment) {
  auto parsed = parse_property_set(copy.bytes);
  if (!parsed) return std::unexpected(parsed.error());
  std::uint32_t old = 0;
  for (const PropertyEntry& entry : parsed->sets.front()) {
    // The same property stored with another type counts as well: it is the one to refuse.
    if ((entry.id & kPropertyNumberMask) != (id & kPropertyNumberMask)) continue;
    const auto* bytes = std::get_if<property_value::Bytes>(&entry.value);
    if (property_type(entry.id) != PropertyType::FourBytes || !bytes || bytes->bytes.size() != 4) {
      return fail("Invalid paragraph layout alignment", 0);
    }
    const ByteView v = bytes->bytes;
    old = (v[0] | (v[1] << 8) | (v[2] << 16) | (std::uint32_t{v[3]} << 24)) & ~std::uint32_t{7};
    break;
  }
  // Masked, so that an alignment out of range never reaches the other layout settings.
  const std::vector<std::uint8_t> value = le_value(old | ((alignment + 1u) & 7u), 4);
  const PropertyUpdateView update(id, value);
  return patch_properties(copy.bytes, std::span(&update, 1));
}

}  // namespace

Result<std::vector<PropertyUpdate>> encode_paragraph_format(const page_op::Paragraph& fields) {
  std::vector<PropertyUpdate> out;
  if (fields.alignment) {
    if (*fields.alignment > 2) return fail("Paragraph alignment must be left, center or right", 0);
    out.push_back({kAlignmentPid, {*fields.alignment}});
  }
  if (fields.rtl) out.push_back({boolean_id(kRtlPid, *fields.rtl), {}});
  for (const auto& [value, id] : {std::pair{fields.space_before, kSpaceBeforePid},
                                  std::pair{fields.space_after, kSpaceAfterPid},
                                  std::pair{fields.line_spacing, kLineSpacingPid}}) {
    if (!value) continue;
    if (!spacing_accepted(*value)) return fail("Paragraph spacing is outside the document range", 0);
    out.push_back({id, half_inches(*value)});
  }
  if (fields.language) out.push_back({kLanguagePid, le_value(*fields.language, 4)});
  return out;
}

Result<ObjectChanges> write_paragraph_format(const WorkingRevision& working, const ExGuid& text,
                                             std::span<const PropertyUpdate> values) {
  if (auto editable = editable_in(working, text); !editable) return std::unexpected(editable.error());
  auto stamp = edit_stamp();
  if (!stamp) return std::unexpected(stamp.error());
  auto copy = updated_object(working, text, {}, values);
  if (!copy) return std::unexpected(copy.error());
  const auto alignment = std::ranges::find_if(
      values, [](const PropertyUpdate& v) { return property_key(v.id) == property_key(kAlignmentPid); });
  if (alignment != values.end() && !alignment->value.empty()) {
    for (const std::uint32_t id : {kAlignmentInParentPid, kAlignmentSelfPid}) {
      if (auto aligned = align_layout(*copy, id, alignment->value.front()); !aligned) {
        return std::unexpected(aligned.error());
      }
    }
  }
  ObjectChanges changes;
  changes.emplace(text, std::move(*copy));
  if (auto stamped = stamp_with_ancestors(working, text, *stamp, changes); !stamped) {
    return std::unexpected(stamped.error());
  }
  return changes;
}

Result<std::vector<PropertyUpdate>> encode_style_definition(const Definition& definition) {
  const auto* style = std::get_if<kind::Style>(&definition.kind);
  if (!style) return fail(kNotAStyle, 0);
  const Format& format = definition.format;
  std::vector<PropertyUpdate> out;
  if (style->next) out.push_back({kNextStyleIdPid, utf16le_value(*style->next)});
  std::vector<PropertyUpdate> character = encode_character_format(format);
  std::ranges::move(character, std::back_inserter(out));
  if (style->name) out.push_back({kStyleIdPid, utf16le_value(*style->name)});
  if (format.alignment) out.push_back({kAlignmentPid, {*format.alignment}});
  if (format.space_before) out.push_back({kSpaceBeforePid, half_inches(*format.space_before)});
  if (format.space_after) out.push_back({kSpaceAfterPid, half_inches(*format.space_after)});
  if (format.line_spacing) out.push_back({kLineSpacingPid, half_inches(*format.line_spacing)});
  return out;
}

Result<ObjectChanges> set_paragraph_style(const WorkingRevision& working, const ExGuid& text, const ExGuid& style,
                                          const Definition* definition) {
  ObjectChanges changes;
  const auto& objects = working.objects.revision.objects;
  if (const auto stored = objects.find(style); stored != objects.end()) {
    // A reference to any other object would make the text's style unreadable.
    if (stored->second.jcid != kStyleJcid) return fail(kNotAStyle, 0);
  } else {
    if (!definition) return fail(kMissingStyle, 0);
    auto values = encode_style_definition(*definition);
    if (!values) return std::unexpected(values.error());
    if (auto added = add_new_object(style, kStyleJcid, *values, changes); !added) return std::unexpected(added.error());
  }
  auto copy = updated_object(working, text, {}, {});
  if (!copy) return std::unexpected(copy.error());
  auto reference = compact_id_for(*copy, style);
  if (!reference) return std::unexpected(reference.error());
  const std::vector<std::uint8_t> value = le_value(*reference, 4);
  const PropertyUpdateView update(kParagraphStylePid, value);
  if (auto patched = patch_properties(copy->bytes, std::span(&update, 1)); !patched) {
    return std::unexpected(patched.error());
  }
  changes.insert_or_assign(text, std::move(*copy));
  return changes;
}

Result<ObjectChanges> restyle_paragraphs(const WorkingRevision& working, const ExGuid& from, const ExGuid& into,
                                         const Definition& definition,
                                         std::span<const StyledParagraphProperties> kept) {
  ObjectChanges out;
  for (const auto& [id, object] : working.view.decoded.objects) {
    const auto* text = kind_of<kind::RichText>(object);
    if (!text || text->paragraph_style != from) continue;
    auto changes = set_paragraph_style(working, id, into, &definition);
    if (!changes) return std::unexpected(changes.error());
    auto own = changes->extract(id);
    if (own.empty()) end_on_broken("restyle", "the text is restyled");
    const auto record =
        std::ranges::find_if(kept, [&](const StyledParagraphProperties& k) { return k.object == id; });
    if (record != kept.end()) {
      if (auto removed = replace_properties(own.mapped().bytes, record->ids); !removed) {
        return std::unexpected(removed.error());
      }
    }
    out.insert_or_assign(id, std::move(own.mapped()));
    for (auto& [other, change] : *changes) out.insert_or_assign(other, std::move(change));
  }
  return out;
}

Result<std::map<std::uint32_t, PropertyEntry>> style_properties(const std::map<ExGuid, StoredObject>& objects,
                                                                const ExGuid& style) {
  const auto stored = objects.find(style);
  if (stored == objects.end()) return fail(kMissingStyle, 0);
  const auto* plain = std::get_if<object_data::Plain>(&stored->second.data);
  if (!plain) return fail("A style holds no properties", 0);
  return root_properties(plain->bytes);
}

Result<std::map<std::uint32_t, PropertyEntry>> root_properties(ByteView bytes) {
  auto parsed = parse_property_set(bytes);
  if (!parsed) return std::unexpected(parsed.error());
  std::map<std::uint32_t, PropertyEntry> out;
  for (const PropertyEntry& entry : parsed->sets.front()) out.emplace(property_key(entry.id), entry);
  return out;
}

OpResult apply_paragraph_op(const PageOpContext& context, const ExGuid& text, std::span<const PropertyUpdate> values) {
  return apply_command(context,
                       [&](const WorkingRevision& working) { return write_paragraph_format(working, text, values); });
}

OpResult apply_paragraph_format(const PageOpContext& context, const page_op::Paragraph& op) {
  auto text = paragraph_text_object(context, op.paragraph);
  if (!text) return std::unexpected(text.error());
  auto values = encode_paragraph_format(op);
  if (!values) return bare(values.error());
  if (values->empty()) return {};
  return apply_paragraph_op(context, *text, *values);
}

}  // namespace onestore
