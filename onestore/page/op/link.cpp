// Links in a paragraph's text: a hidden field code (U+FDDF, HYPERLINK, a space and the quoted target,
// formatted hidden, hyperlink and hyperlink label) placed just before the visible label (hyperlink and
// hyperlink label). A field code is recognized before a label at byte o as the first span that ends at o,
// is hidden and a hyperlink, and whose text starts with U+FDDF.
#include <algorithm>

#include "onestore/page/op/resolve.hpp"

namespace onestore {

namespace {

constexpr std::string_view kPlaceholder = "\xEF\xB7\x9F";  // U+FDDF

bool is_set(const std::optional<bool>& v) { return v == true; }

bool valid_target(std::string_view target) {
  if (target.empty()) return false;
  if (target.find_first_of(std::string_view("\0\n\r\"", 4)) != std::string_view::npos) return false;
  return target.find(kPlaceholder) == std::string_view::npos;
}

}  // namespace

Result<std::vector<PageOp>> build_link_ops(const Paragraph& text, const ExGuid& id, std::uint32_t start,
                                          std::uint32_t end, const std::optional<std::string>& target) {
  if (start >= end) return fail("A link needs a label", 0);
  auto o = byte_offset(text.text, start);
  if (!o) return std::unexpected(store_error(PageModelError::InvalidRange));

  std::vector<PageOp> ops;
  std::uint32_t s = start, e = end;
  std::optional<std::size_t> code;
  for (std::size_t i = 0; i < text.spans.size(); ++i) {
    const Span& span = text.spans[i];
    if (span.end != *o || !is_set(span.format.hidden) || !is_set(span.format.hyperlink)) continue;
    if (!span_text(text, i).starts_with(kPlaceholder)) continue;
    code = i;
    break;
  }
  if (code) {
    const std::uint64_t h = *code == 0 ? 0 : text.spans[*code - 1].end;
    auto from = utf16_offset(text.text, h);
    if (!from) return std::unexpected(store_error(from.error()));
    auto to = utf16_offset(text.text, *o);
    if (!to) return std::unexpected(store_error(to.error()));
    ops.push_back(page_op::Text{id, Utf16Range{*from, *to}, std::string()});
    const std::uint32_t removed = *to - *from;
    s = start - removed;
    e = end - removed;
  }
  auto first = run_at(text, start);
  if (!first) return std::unexpected(store_error(first.error()));
  // The label's format is that of the span covering byte o: the span after a boundary, not before it.
  const Format* label = &(*first)->format;
  for (const Span& span : text.spans) {
    if (span.end > *o) {
      label = &span.format;
      break;
    }
  }
  if (!target) {
    if (!code) return fail("The range is no link", 0);
    ops.push_back(page_op::Format{id, Utf16Range{s, e}, {}, {FormatAttribute::Hyperlink, FormatAttribute::HyperlinkLabel}});
    return ops;
  }
  if (!valid_target(*target)) return fail("Choose a link target without quotes or line breaks", 0);
  const std::string field = std::string(kPlaceholder) + "HYPERLINK \"" + *target + "\"";
  auto q = utf16_units(field);
  if (!q) return std::unexpected(store_error(q.error()));
  ops.push_back(page_op::Text{id, Utf16Range{s, s}, field});
  if (!is_set(label->hidden)) {
    ops.push_back(page_op::Format{id,
                                  Utf16Range{s, s + *q},
                                  {format_value::Hyperlink{true}, format_value::HyperlinkLabel{true}, format_value::Hidden{true}},
                                  {}});
  }
  std::vector<FormatValue> set;
  if (!is_set(label->hyperlink)) set.push_back(format_value::Hyperlink{true});
  if (!is_set(label->hyperlink_label)) set.push_back(format_value::HyperlinkLabel{true});
  if (is_set(label->hidden) || !set.empty()) ops.push_back(page_op::Format{id, Utf16Range{s + *q, e + *q}, std::move(set), {}});
  return ops;
}

}  // namespace onestore
