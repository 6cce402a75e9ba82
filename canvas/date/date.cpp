#include "canvas/date/date.hpp"

#include <variant>

#include "canvas/document/document.hpp"

namespace canvas {
namespace date_detail {

constexpr float kDateWidth = 468.0f;

EditorError unsupported() { return editor_error::Edit{EditError::UnsupportedContent}; }

bool plain_line(const onestore::PageParagraph& p) {
  const auto* text = std::get_if<onestore::TextObject>(&p.content);
  return text && p.lists.empty() && p.tags.empty() && !p.collapsed && !p.parent && text->tags.empty() &&
         text->text.spans.size() == 1;
}

std::optional<bool> marked(const onestore::PageParagraph& p) {
  const auto& field = std::get<onestore::TextObject>(p.content).date_field;
  if (!field) return std::nullopt;
  return *field == onestore::DateField::Time;
}

}  // namespace date_detail

std::expected<DateLayout, EditorError> lay_out_page_date(std::uint64_t created, onestore::Outline outline,
                                                         const LayoutContext& context,
                                                         const Definitions& definitions) {
  using namespace date_detail;
  const auto& lines = outline.paragraphs;
  if (outline.title || lines.empty() || lines.size() > 2) return std::unexpected(unsupported());
  if (auto document = build_outline_document(lines); !document) {
    return std::unexpected(editor_error::Edit{document.error()});
  }
  for (const onestore::PageParagraph& p : lines) {
    if (!plain_line(p)) return std::unexpected(unsupported());
  }
  auto layout = lay_out_outline(outline, context, definitions, kDateWidth);
  if (!layout) return std::unexpected(editor_error::Layout{layout.error()});
  const bool swapped = marked(lines[0]) == true || (lines.size() == 2 && marked(lines[1]) == false);
  std::optional<bool> roles[2];
  for (std::size_t i = 0; i < lines.size(); ++i) roles[i] = marked(lines[i]).value_or(i == 0 ? swapped : !swapped);
  if (lines.size() == 2 && roles[0] == roles[1]) return std::unexpected(unsupported());
  return DateLayout{std::move(outline), std::move(*layout), created};
}

std::vector<onestore::DateText> date_fields(std::span<const onestore::PageParagraph> paragraphs) {
  std::vector<onestore::DateText> out;
  out.reserve(paragraphs.size());
  for (const onestore::PageParagraph& p : paragraphs) {
    const auto* text = std::get_if<onestore::TextObject>(&p.content);
    if (text == nullptr) onestore::end_on_broken("every line of a date block is text", "a line of another kind");
    out.emplace_back(text->id, text->text.text);
  }
  return out;
}

std::vector<onestore::PageOp> page_date_ops(const std::optional<DateLayout>& block) {
  std::vector<onestore::PageOp> out;
  if (!block) return out;
  out.emplace_back(onestore::page_op::Date{block->created, date_fields(block->outline.paragraphs)});
  return out;
}

}  // namespace canvas
