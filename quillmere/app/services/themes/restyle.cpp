#include "quillmere/app/services/themes/restyle.hpp"

namespace quillmere {

namespace {

template <class T>
bool holds(const std::optional<T>& stored, const std::optional<T>& wanted) {
  return !wanted || stored == wanted;
}

// Lengths pass the store's half-inch unit on the way in: two separate float steps, as the store takes them.
float half_inch_round_trip(float v) {
  const float half_inches = v / 36.0f;
  return half_inches * 36.0f;
}

bool holds_length(const std::optional<float>& stored, const std::optional<float>& wanted) {
  return !wanted || (stored && *stored == half_inch_round_trip(*wanted));
}

}  // namespace

bool definition_holds(const onestore::Definition& stored, const onestore::Definition& wanted) {
  if (stored.kind != wanted.kind) return false;
  const onestore::Format& s = stored.format;
  const onestore::Format& w = wanted.format;
  return holds(s.bold, w.bold) && holds(s.italic, w.italic) && holds(s.underline, w.underline) &&
         holds(s.strike, w.strike) && holds(s.superscript, w.superscript) && holds(s.subscript, w.subscript) &&
         holds(s.hidden, w.hidden) && holds(s.hyperlink, w.hyperlink) && holds(s.hyperlink_label, w.hyperlink_label) &&
         holds(s.math, w.math) && holds(s.embedded_object, w.embedded_object) && holds(s.font, w.font) &&
         holds(s.font_size, w.font_size) && holds(s.color, w.color) && holds(s.highlight, w.highlight) &&
         holds(s.language, w.language) && holds(s.alignment, w.alignment) && holds(s.rtl, w.rtl) &&
         holds_length(s.space_before, w.space_before) && holds_length(s.space_after, w.space_after) &&
         holds_length(s.line_spacing, w.line_spacing) && holds(s.list_spacing, w.list_spacing) &&
         holds(s.math_object, w.math_object);
}

onestore::Expected<std::vector<onestore::PageOp>, onestore::PageModelError> restyle_ops(
    const onestore::Page& page, const std::map<std::string, onestore::Definition>& themed) {
  std::vector<onestore::PageOp> ops;
  for (const auto& [identity, stored] : page.definitions) {
    const auto* style = std::get_if<onestore::kind::Style>(&stored.kind);
    if (!style || !style->name) continue;
    const auto wanted = themed.find(*style->name);
    if (wanted == themed.end() || definition_holds(stored, wanted->second)) continue;
    auto into = onestore::new_ex_guid();
    if (!into) return std::unexpected(into.error());
    ops.emplace_back(onestore::page_op::Restyle{identity, *into, wanted->second});
  }
  return ops;
}

}  // namespace quillmere
