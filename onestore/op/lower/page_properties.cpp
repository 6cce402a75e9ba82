#include "onestore/op/lower/page_properties.hpp"

#include "onestore/page/op/resolve.hpp"

namespace onestore {

namespace {

constexpr const char* kDateKept = "A page date cannot be removed";

// The text paragraphs of the outline a title shows its date and time in, as (text object, text).
std::vector<DateText> date_fields(const Page& page) {
  std::vector<DateText> fields;
  for (const PageObject& object : page.objects) {
    const auto* title = std::get_if<Title>(&object);
    if (!title || !title->date) continue;
    for (const Outline& outline : title->outlines) {
      if (outline.id != *title->date) continue;
      for (const PageParagraph& paragraph : outline.paragraphs)
        if (const auto* text = std::get_if<TextObject>(&paragraph.content))
          fields.emplace_back(text->id, text->text.text);
    }
  }
  return fields;
}

bool fields_unchanged(const Page& working, std::span<const DateText> fields) {
  for (const auto& [id, words] : fields) {
    const TextObject* text = text_of(working, id);
    if (!text || text->text.text != words) return false;
  }
  return true;
}

}  // namespace

Result<void> lower_page_properties(LoweringContext& context, const Page& before, const Page& after) {
  std::vector<DateText> fields = date_fields(after);
  const bool unchanged = fields_unchanged(context.page, fields);
  if (before.color != after.color) {
    if (auto r = push_page_op(context, page_op::Color{after.color}); !r) return r;
  }
  if (before.rule_lines != after.rule_lines) {
    if (auto r = push_page_op(context, page_op::RuleLines{after.rule_lines}); !r) return r;
  }
  if (!after.created) {
    if (before.created || !unchanged) return fail(kDateKept, 0);
    return {};
  }
  if (before.created == after.created && unchanged) return {};
  return push_page_op(context, page_op::Date{*after.created, std::move(fields)});
}

}  // namespace onestore
