#include "onestore/edit/formatting.hpp"

#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "onestore/document/rich_text.hpp"
#include "onestore/document/strings.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kValueBit = 0x80000000u;
constexpr std::uint32_t kDefaultLanguage = 0x0409;
constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";  // U+FFFC

// The property of each clearable attribute, in FormatAttribute order.
constexpr std::uint32_t kClearedPid[] = {kBoldPid, kItalicPid, kUnderlinePid, kStrikePid, kSuperscriptPid,
                                         kSubscriptPid, kHiddenPid, kHyperlinkPid, kHyperlinkLabelPid, kMathPid,
                                         kFontPid, kFontSizePid, kFontColorPid, kHighlightPid};

std::uint32_t boolean(std::uint32_t pid, bool value) { return value ? pid | kValueBit : pid; }

std::vector<std::uint8_t> colour_bytes(const std::optional<Rgb>& rgb) {
  if (!rgb) return {0, 0, 0, 0xFF};
  return {(*rgb)[0], (*rgb)[1], (*rgb)[2], 0};
}

// One attribute as its stored property, or the refusal of its value.
Result<PropertyUpdate> stored_attribute(const FormatValue& value) {
  using namespace format_value;
  return std::visit(
      overloaded{
          [](const Bold& v) -> Result<PropertyUpdate> { return PropertyUpdate{boolean(kBoldPid, v.value), {}}; },
          [](const Italic& v) -> Result<PropertyUpdate> { return PropertyUpdate{boolean(kItalicPid, v.value), {}}; },
          [](const Underline& v) -> Result<PropertyUpdate> { return PropertyUpdate{boolean(kUnderlinePid, v.value), {}}; },
          [](const Strike& v) -> Result<PropertyUpdate> { return PropertyUpdate{boolean(kStrikePid, v.value), {}}; },
          [](const Superscript& v) -> Result<PropertyUpdate> { return PropertyUpdate{boolean(kSuperscriptPid, v.value), {}}; },
          [](const Subscript& v) -> Result<PropertyUpdate> { return PropertyUpdate{boolean(kSubscriptPid, v.value), {}}; },
          [](const Hidden& v) -> Result<PropertyUpdate> { return PropertyUpdate{boolean(kHiddenPid, v.value), {}}; },
          [](const Hyperlink& v) -> Result<PropertyUpdate> { return PropertyUpdate{boolean(kHyperlinkPid, v.value), {}}; },
          [](const HyperlinkLabel& v) -> Result<PropertyUpdate> {
            return PropertyUpdate{boolean(kHyperlinkLabelPid, v.value), {}};
          },
          [](const Math& v) -> Result<PropertyUpdate> {
            if (v.value) return fail("Equations are written through the page model", 0);
            return PropertyUpdate{kMathPid, {}};
          },
          [](const Font& v) -> Result<PropertyUpdate> {
            if (v.value.empty() || v.value.find('\0') != std::string::npos) {
              return fail("Font names must be nonempty and contain no NUL", 0);
            }
            return PropertyUpdate{kFontPid, utf16z_bytes(v.value)};
          },
          [](const FontSize& v) -> Result<PropertyUpdate> {
            const float doubled = v.value * 2.0f;
            if (!std::isfinite(v.value) || v.value < 6.0f || v.value > 130.0f || doubled != std::floor(doubled)) {
              return fail("Font size must be 6 to 130 points in half-point increments", 0);
            }
            const auto half_points = static_cast<std::uint16_t>(doubled);
            return PropertyUpdate{kFontSizePid, {static_cast<std::uint8_t>(half_points), static_cast<std::uint8_t>(half_points >> 8)}};
          },
          [](const Color& v) -> Result<PropertyUpdate> { return PropertyUpdate{kFontColorPid, colour_bytes(v.value)}; },
          [](const Highlight& v) -> Result<PropertyUpdate> { return PropertyUpdate{kHighlightPid, colour_bytes(v.value)}; },
          [](const Language& v) -> Result<PropertyUpdate> { return PropertyUpdate{kLanguagePid, time32_bytes(v.value)}; },
      },
      value);
}

bool holds(const PropertySet& parsed, std::uint32_t pid) {
  for (const PropertyEntry& e : parsed.sets.front()) {
    if (property_key(e.id) == property_key(pid)) return true;
  }
  return false;
}

struct Boundary {
  std::size_t run = 0;
  std::uint32_t end = 0;
  bool inside = false;
};

}  // namespace

Result<ObjectChanges> format_text(const WorkingRevision& revision, const ExGuid& target, std::uint32_t start,
                                  std::uint32_t end, std::span<const FormatValue> set,
                                  std::span<const FormatAttribute> clear, bool override_fields) {
  if (start > end || (set.empty() && clear.empty())) return fail("Select a text range and at least one formatting attribute", 0);

  std::vector<PropertyUpdate> updates;
  std::set<std::uint32_t> seen;
  bool gives_superscript = false, gives_subscript = false;
  for (const FormatValue& value : set) {
    auto update = stored_attribute(value);
    if (!update) return std::unexpected(update.error());
    if (!seen.insert(property_key(update->id)).second) return fail("Specify each formatting attribute once", 0);
    gives_superscript |= std::holds_alternative<format_value::Superscript>(value);
    gives_subscript |= std::holds_alternative<format_value::Subscript>(value);
    updates.push_back(std::move(*update));
  }
  const auto listed = [&](std::uint32_t full_id) {
    return std::ranges::any_of(updates, [&](const PropertyUpdate& u) { return u.id == full_id; });
  };
  if (listed(kSuperscriptPid | kValueBit) && listed(kSubscriptPid | kValueBit)) {
    return fail("Text cannot be both superscript and subscript", 0);
  }
  if (listed(kSuperscriptPid | kValueBit) && !gives_subscript) updates.push_back(PropertyUpdate{kSubscriptPid, {}});
  if (listed(kSubscriptPid | kValueBit) && !gives_superscript) updates.push_back(PropertyUpdate{kSuperscriptPid, {}});
  std::vector<std::uint32_t> cleared;
  for (FormatAttribute kind : clear) cleared.push_back(kClearedPid[static_cast<std::size_t>(kind)]);
  const std::vector<PropertyUpdateView> update_views = property_update_views(updates);

  if (auto editable = editable_in(revision, target); !editable) return std::unexpected(editable.error());
  const DocumentObject* object = decoded_object(revision, target);
  const auto* rich = object ? kind_of<kind::RichText>(*object) : nullptr;
  if (!rich) return fail("Select a rich-text object", 0);
  if (rich->boilerplate) return fail("Generated title fields cannot be formatted as ordinary text", 0);
  if (!utf16_byte_offset(rich->text, start) || !utf16_byte_offset(rich->text, end)) {
    return fail("The format range splits a surrogate pair or exceeds the text", 0);
  }
  if (start == end && !rich->text.empty()) return fail("Select characters, or an empty paragraph's insertion style", 0);

  auto styled = decode_rich_text(revision.view.decoded, target);
  if (!styled) return std::unexpected(styled.error());
  const std::vector<TextRun>& runs = rich->runs;
  if (styled->size() != runs.size()) return fail("Text runs do not partition the text", 0);

  std::vector<Boundary> boundaries;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TextRun& run = runs[i];
    if (!rich->text.empty() && (run.start >= end || start >= run.end)) {
      boundaries.push_back({i, run.end, false});
      continue;
    }
    const StyledRun& decoded = (*styled)[i];
    if (!override_fields && (decoded.format.math == true || decoded.format.embedded_object == true ||
                             decoded.text.find(kObjectReplacement) != std::string_view::npos)) {
      return fail("This format range contains a field or embedded data", 0);
    }
    if (run.start < start) boundaries.push_back({i, start, false});
    boundaries.push_back({i, std::min(end, run.end), true});
    if (end < run.end) boundaries.push_back({i, run.end, false});
  }

  auto time = edit_time32();
  if (!time) return std::unexpected(time.error());

  auto text_object = editable_copy(revision, target);
  if (!text_object) return std::unexpected(text_object.error());
  {
    auto parsed = parse_property_set(text_object->bytes);
    if (!parsed) return std::unexpected(parsed.error());
    if (holds(*parsed, kTextRunDataObjectPid)) return fail("This text object contains associated run objects", 0);
    if (boundaries.size() != runs.size() && holds(*parsed, kTextRunDataPid)) {
      return fail("Formatting boundaries cannot split preserved run data", 0);
    }
  }

  ObjectChanges changes;
  std::map<std::pair<std::optional<ExGuid>, bool>, ExGuid> cache;
  std::vector<std::uint8_t> style_list, end_list;
  bool changed = false;
  for (const Boundary& b : boundaries) {
    const std::optional<ExGuid>& old = runs[b.run].format;
    ExGuid style{};
    if (auto cached = cache.find({old, b.inside}); cached != cache.end()) {
      style = cached->second;
    } else if (old && !b.inside) {
      style = *old;
    } else {
      EditableObject properties;
      if (old) {
        const StoredObject* stored = stored_object(revision, *old);
        if (!stored) return fail("Missing text style", 0);
        auto copy = editable_properties(*stored);
        if (!copy) return std::unexpected(copy.error());
        properties = std::move(*copy);
      } else {
        auto empty = encode_property_set({});
        if (!empty) return std::unexpected(empty.error());
        properties = EditableObject{std::move(*empty), std::make_shared<const GlobalIdTable>(), kStyleJcid};
      }
      if (b.inside) {
        if (auto patched = patch_properties(properties.bytes, update_views); !patched) return std::unexpected(patched.error());
        if (auto removed = replace_properties(properties.bytes, cleared); !removed) return std::unexpected(removed.error());
      }
      const auto* plain = old ? std::get_if<object_data::Plain>(&stored_object(revision, *old)->data) : nullptr;
      if (plain && std::ranges::equal(plain->bytes, properties.bytes)) {
        style = *old;
      } else {
        auto parsed = parse_property_set(properties.bytes);
        if (!parsed) return std::unexpected(parsed.error());
        if (!holds(*parsed, kLanguagePid)) {
          const std::vector<std::uint8_t> language = time32_bytes((*styled)[b.run].format.language.value_or(kDefaultLanguage));
          const PropertyUpdateView fallback(kLanguagePid, language);
          if (auto patched = patch_properties(properties.bytes, std::span(&fallback, 1)); !patched) {
            return std::unexpected(patched.error());
          }
        }
        auto guid = random_guid();
        if (!guid) return std::unexpected(guid.error());
        style = ExGuid{*guid, 1};
        if (auto own = compact_id_for(properties, style); !own) return std::unexpected(own.error());
        changes.insert_or_assign(style, std::move(properties));
      }
      cache.emplace(std::pair{old, b.inside}, style);
    }
    if (b.inside && (!old || style != *old)) changed = true;
    auto reference = compact_id_for(*text_object, style);
    if (!reference) return std::unexpected(reference.error());
    append_u32(style_list, *reference);
    append_u32(end_list, b.end);
  }
  if (!changed) return ObjectChanges{};

  end_list.resize(end_list.size() - 4);
  const std::vector<std::uint8_t> stamp = time32_bytes(*time);
  const PropertyUpdateView text_updates[] = {{kTextRunFormattingPid, style_list}, {kTextRunIndexPid, end_list}, {kModifiedPid, stamp}};
  if (auto patched = patch_properties(text_object->bytes, text_updates); !patched) return std::unexpected(patched.error());
  changes.insert_or_assign(target, std::move(*text_object));
  if (auto stamped = update_object_properties(revision.objects.revision.objects, revision.view.parents, target, *time, changes);
      !stamped) {
    return std::unexpected(stamped.error());
  }
  return changes;
}

}  // namespace onestore
