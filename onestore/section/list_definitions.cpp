#include "onestore/section/list_definitions.hpp"

#include <cmath>

#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kTrue = 0x80000000u;

}  // namespace

Result<std::vector<PropertyUpdate>> list_definition_updates(const Definition& definition) {
  const auto* list = std::get_if<kind::List>(&definition.kind);
  if (!list) return fail("A paragraph list must reference a list definition", 0);
  if (list->bullet && (!list->format || !list->font)) return fail("A bullet definition names its glyph and font", 0);
  const Format& format = definition.format;
  std::vector<PropertyUpdate> updates;
  if (list->format) {
    std::vector<std::uint8_t> units = utf16le_bytes(*list->format);
    units.resize(units.size() - 2);  // no terminator: the count says where the text ends
    const std::size_t count = units.size() / 2;
    if (count > 0xFFFF) return fail("List format exceeds the document range", 0);
    std::vector<std::uint8_t> value = le_value(count, 2);
    value.insert(value.end(), units.begin(), units.end());
    updates.push_back({kListFormatPid, std::move(value)});
  }
  if (list->font) updates.push_back({kListFontPid, utf16le_bytes(*list->font)});
  if (list->restart) updates.push_back({kListRestartPid, le_value(*list->restart, 4)});
  if (list->bullet) {
    updates.push_back({kListBulletPid, le_value(*list->bullet, 2)});
    updates.push_back({kListBulletFlagsPid, {0}});
  }
  if (format.font) updates.push_back({kFontPid, utf16le_bytes(*format.font)});
  if (format.font_size) {
    const double half_points = std::round(static_cast<double>(*format.font_size) * 2.0);
    // Not a number fails both comparisons' negation; -0.0 (a size rounding to zero from below) passes.
    if (!(half_points >= 0.0 && half_points <= 65535.0)) return fail("List font size is outside the document range", 0);
    updates.push_back({kFontSizePid, le_value(static_cast<std::uint64_t>(half_points), 2)});
  }
  if (format.color) updates.push_back({kFontColorPid, le_value(*format.color, 4)});
  if (format.language) updates.push_back({kLanguagePid, le_value(*format.language, 4)});
  if (format.bold) updates.push_back({*format.bold ? kBoldPid | kTrue : kBoldPid, {}});
  if (format.italic) updates.push_back({*format.italic ? kItalicPid | kTrue : kItalicPid, {}});
  return updates;
}

}  // namespace onestore
