#include "onestore/page/op/restyle.hpp"

#include "onestore/page/identity.hpp"
#include "onestore/page/op/format.hpp"

namespace onestore {

namespace {

template <class T>
bool holds(const std::optional<T>& stored, const std::optional<T>& wanted) {
  return !wanted || stored == wanted;
}

bool holds_length(const std::optional<float>& stored, const std::optional<float>& wanted) {
  return !wanted || (stored && *stored == half_inch_round_trip(*wanted));
}

}  // namespace

bool definition_holds(const Definition& stored, const Definition& wanted) {
  if (stored.kind != wanted.kind) return false;
  const Format& s = stored.format;
  const Format& w = wanted.format;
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

Expected<std::vector<PageOp>, PageModelError> restyle_ops(const Page& page,
                                                          const std::map<std::string, Definition>& named) {
  std::vector<PageOp> ops;
  for (const auto& [identity, stored] : page.definitions) {
    const auto* style = std::get_if<kind::Style>(&stored.kind);
    if (!style || !style->name) continue;
    const auto wanted = named.find(*style->name);
    if (wanted == named.end() || definition_holds(stored, wanted->second)) continue;
    auto into = new_ex_guid();
    if (!into) return std::unexpected(into.error());
    ops.emplace_back(page_op::Restyle{identity, *into, wanted->second});
  }
  return ops;
}

}  // namespace onestore
