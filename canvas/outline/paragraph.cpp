#include "canvas/outline/paragraph.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/outline/numbering.hpp"
#include "canvas/outline/symbols.hpp"

namespace canvas {
namespace paragraph_detail {

constexpr float kLevelStep = 27.0f;
constexpr float kDefaultListSpacing = 7.2f;
constexpr float kMarkerGap = 3.9f;
constexpr float kTagGap = 8.25f;
constexpr float kTagMarkerGap = 0.9f;
constexpr std::uint32_t kEmptyNumberGrey = 0x808080;  // RGB (128, 128, 128)
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool finite_non_negative(float v) { return std::isfinite(v) && v >= 0; }

// The marker of one list reference, with the counter it leaves (unchanged for a bullet).
struct Marker {
  ListMarker marker;
  std::optional<ListCounter> counter;
};

std::expected<Marker, LayoutError> lay_out_marker(const LayoutContext& context, const onestore::ExGuid& list_id,
                                                  const ListCounter* previous, const onestore::Format& first,
                                                  bool empty_text, const Definitions& definitions, float width) {
  const auto found = definitions.find(list_id);
  if (found == definitions.end()) return std::unexpected(LayoutError::InvalidList);
  const auto* list = std::get_if<onestore::kind::List>(&found->second.kind);
  if (list == nullptr || !list->format) return std::unexpected(LayoutError::InvalidList);
  const onestore::Format& own = found->second.format;
  Marker out;
  std::string text;
  const bool numbered = list->format->find(kReplacement) != std::string::npos;
  if (numbered) {
    const std::uint32_t number = list->restart ? *list->restart : next_list_number(previous, *list->format);
    auto marker_text = list_number_text(*list->format, number);
    if (!marker_text) return std::unexpected(marker_text.error());
    text = std::move(*marker_text);
    out.counter = ListCounter{std::make_shared<const std::string>(*list->format), number,
                              list->restart ? CounterOrigin::Restart : CounterOrigin::Counted};
  } else {
    text = *list->format;
  }
  if (text.find(kReplacement) != std::string::npos) return std::unexpected(LayoutError::UnsupportedContent);
  const std::optional<std::string>& font = list->font ? list->font : own.font ? own.font : first.font;
  if (font) text = displayed_font_text(context.fonts, *font, text);
  onestore::Format format;
  format.font = font;
  format.font_size = own.font_size ? own.font_size : first.font_size;
  format.color = numbered && empty_text ? std::optional<std::uint32_t>(kEmptyNumberGrey) : own.color;
  auto layout = lay_out_text(context.fonts, onestore::rich_text_with_format(std::move(text), std::move(format)), {},
                             width);
  if (!layout) return std::unexpected(layout.error());
  if (layout->lines.size() != 1) return std::unexpected(LayoutError::InvalidList);
  out.marker.width = text_width(*layout);
  out.marker.laid_out_for = width;
  out.marker.layout = std::move(*layout);
  return out;
}

}  // namespace paragraph_detail

std::optional<ResolvedTag> resolve_note_tag(const onestore::Tag& tag, const Definitions& definitions) {
  ResolvedTag out;
  out.tag = tag;
  if (tag.status & 4) {
    out.own_shape = true;
    out.shape = tag.shape;
    return out;
  }
  if (!tag.definition) return std::nullopt;
  const auto found = definitions.find(*tag.definition);
  if (found == definitions.end()) return std::nullopt;
  const auto* definition = std::get_if<onestore::kind::TagDefinition>(&found->second.kind);
  if (definition == nullptr) return std::nullopt;
  out.label = definition->label.value_or("");
  out.shape = definition->shape;
  out.color = definition->color;
  out.highlight = definition->highlight;
  return out;
}

float tag_size_for(std::optional<float> font_size) {
  const float size = font_size.value_or(11.0f);
  if (size >= 24) return 24;
  if (size >= 18) return 18;
  if (size < 10) return 9;
  return 12;
}

std::string displayed_font_text(CanvasFonts& fonts, std::string_view font, std::string_view text) {
  // Only a Wingdings font's absence changes what is drawn, so no other family is looked up.
  const bool present = !wingdings_font(font) || context_has_family(fonts, font);
  return displayed_symbol_font_text(font, text, present);
}

std::uint32_t next_list_number(const ListCounter* previous, std::string_view format) {
  if (previous == nullptr || previous->origin == CounterOrigin::None || !previous->format ||
      *previous->format != format) {
    return 1;
  }
  return previous->number == std::numeric_limits<std::uint32_t>::max() ? previous->number : previous->number + 1;
}

std::expected<float, LayoutError> level_indent(std::span<const float> indents, std::uint32_t level) {
  if (level < 1) return std::unexpected(LayoutError::InvalidIndentation);
  for (float v : indents) {
    if (!paragraph_detail::finite_non_negative(v)) return std::unexpected(LayoutError::InvalidIndentation);
  }
  const std::uint64_t k = indents.size() <= 1 ? 0 : std::min<std::uint64_t>(level, indents.size() - 1);
  double sum = 0;
  for (std::uint64_t i = 1; i <= k; ++i) sum += indents[i];
  sum += static_cast<double>(level - k) * paragraph_detail::kLevelStep;
  const auto indent = static_cast<float>(sum);
  if (!std::isfinite(indent)) return std::unexpected(LayoutError::InvalidIndentation);
  return indent;
}

std::expected<void, LayoutError> apply_line_spacing(std::vector<TextLine>& lines, float minimum) {
  if (!paragraph_detail::finite_non_negative(minimum)) return std::unexpected(LayoutError::InvalidSpacing);
  if (minimum == 0 || lines.empty()) return {};
  double total = 0;
  for (TextLine& line : lines) {
    const float ascent = line.baseline - line.top;
    line.top = static_cast<float>(total);
    line.baseline = line.top + ascent;
    line.height = std::max(line.height, minimum);
    total += line.height;
    if (!std::isfinite(static_cast<float>(total))) return std::unexpected(LayoutError::InvalidSpacing);
  }
  return {};
}

float text_width(const TextLayout& layout) { return layout.layout ? layout.layout->shaped().width() : 0.0f; }

float last_line_bottom(const TextLayout& layout) {
  if (layout.lines.empty()) return 0;
  return layout.lines.back().top + layout.lines.back().height;
}

std::expected<ParagraphLayout, LayoutError> lay_out_paragraph(const LayoutContext& context,
                                                              const onestore::PageParagraph& paragraph,
                                                              const ListCounter* previous,
                                                              std::span<const float> indents,
                                                              const Definitions& definitions, float width) {
  using namespace paragraph_detail;
  if (!std::isfinite(width) || !(width > 0)) return std::unexpected(LayoutError::InvalidWidth);
  auto indent = level_indent(indents, paragraph.level);
  if (!indent) return std::unexpected(indent.error());
  if (!(*indent < width)) return std::unexpected(LayoutError::InvalidIndentation);
  const auto* object = std::get_if<onestore::TextObject>(&paragraph.content);
  if (object == nullptr) return std::unexpected(LayoutError::UnsupportedContent);

  ParagraphLayout out;
  auto shown = onestore::format_text_range(object->text);
  if (!shown || shown->text.spans.empty()) return std::unexpected(LayoutError::InvalidSourceRange);
  out.text = std::move(*shown);
  // A reference, not a copy: `out.text` stays as it is until `out` is returned.
  const onestore::Format& first = out.text.text.spans.front().format;
  const float list_spacing = first.list_spacing.value_or(kDefaultListSpacing);
  if (!finite_non_negative(list_spacing)) return std::unexpected(LayoutError::InvalidSpacing);

  std::vector<ResolvedTag> tags;
  for (const auto* list : {&paragraph.tags, &object->tags}) {
    for (const onestore::Tag& tag : *list) {
      if (auto resolved = resolve_note_tag(tag, definitions)) tags.push_back(std::move(*resolved));
    }
  }
  std::reverse(tags.begin(), tags.end());

  std::vector<RestyleSpan> spans;
  if (context.inline_content != nullptr) {
    spans = context.inline_content->ranges(out.text.text);
    for (const RestyleSpan& span : spans) {
      if (span.kind != SpanKind::Equation) continue;
      if (span.start > span.end || span.end > out.text.text.text.size() ||
          !onestore::utf16_offset(out.text.text.text, span.start) ||
          !onestore::utf16_offset(out.text.text.text, span.end)) {
        return std::unexpected(LayoutError::InvalidSourceRange);
      }
      auto equation = context.inline_content->lay_out_equation(context.fonts, out.text.text, span);
      if (!equation) continue;
      out.inline_boxes.push_back({span.start, equation->width, equation->ascent, equation->descent});
      out.equations.push_back(std::move(*equation));
    }
    // A range whose layout failed is no equation: its text stays as it is.
    std::erase_if(spans, [&](const RestyleSpan& span) {
      return span.kind == SpanKind::Equation &&
             std::ranges::none_of(out.equations, [&](const EquationLayout& e) { return e.range == span; });
    });
  }

  // Tags in stored order give the text colour and highlight: the first that has one.
  std::optional<std::uint32_t> tag_color, tag_highlight;
  for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag) {
    if (!tag_color) tag_color = tag->color;
    if (!tag_highlight) tag_highlight = tag->highlight;
  }
  const float text_width_available = static_cast<float>(static_cast<double>(width) - *indent);
  std::expected<TextLayout, LayoutError> laid_out;
  if (!tag_color && !tag_highlight && spans.empty()) {
    laid_out = lay_out_text(context.fonts, out.text.text, {}, text_width_available);
  } else {
    const auto pieces = restyle_runs(out.text.text, spans, tag_color, tag_highlight);
    laid_out = lay_out_text(context.fonts, text_from_pieces(pieces), out.inline_boxes, text_width_available);
  }
  if (!laid_out) return std::unexpected(laid_out.error());
  out.text_layout = std::move(*laid_out);
  out.laid_out_for = text_width_available;
  const float first_baseline = out.text_layout.lines.empty() ? 0 : out.text_layout.lines.front().baseline;

  const bool empty_text = out.text.text.text.empty();
  double right = static_cast<double>(*indent) - kMarkerGap;
  std::optional<ListCounter> counter;
  for (auto list = paragraph.lists.rbegin(); list != paragraph.lists.rend(); ++list) {
    auto marker = lay_out_marker(context, *list, previous, first, empty_text, definitions, width);
    if (!marker) return std::unexpected(marker.error());
    const double left = right - (static_cast<double>(list_spacing) + marker->marker.width);
    marker->marker.x = static_cast<float>(left);
    if (!std::isfinite(marker->marker.x)) return std::unexpected(LayoutError::InvalidSpacing);
    const float marker_baseline = marker->marker.layout.lines.front().baseline;
    marker->marker.y = first_baseline - marker_baseline;
    if (marker->counter) counter = std::move(marker->counter);
    out.markers.push_back(std::move(marker->marker));
    right = left;
  }
  if (counter) out.list_state = std::move(*counter);

  auto spaced = apply_line_spacing(out.text_layout.lines, first.line_spacing.value_or(0.0f));
  if (!spaced) return std::unexpected(spaced.error());

  const float baseline = out.text_layout.lines.empty() ? 0 : out.text_layout.lines.front().baseline;
  const float size = tag_size_for(first.font_size);
  float bound = *indent - kTagGap;
  if (!out.markers.empty()) {
    float leftmost = out.markers.front().x;
    for (const ListMarker& marker : out.markers) leftmost = std::min(leftmost, marker.x);
    bound = std::min(bound, leftmost - kTagMarkerGap);
  }
  std::uint32_t i = 0;
  for (const ResolvedTag& tag : tags) {
    TagIcon icon;
    if (tag.own_shape) {
      icon.own_shape = 1;
      icon.shape = tag.shape.value_or(0);
    } else {
      icon.shape = tag.shape.value_or(0);
      if (icon.shape == 0) continue;
      icon.ticked = (tag.tag.status & 1) && is_checkbox_shape(icon.shape) ? 1 : 0;
    }
    icon.label = tag.label;
    icon.size = size;
    icon.y = baseline - 0.357f * first.font_size.value_or(11.0f) + 0.2f - size / 2;
    icon.x = bound - size + static_cast<float>(i) * size;
    icon.dimmed = (tag.tag.status & 2) ? 1 : 0;
    out.tags.push_back(std::move(icon));
    ++i;
  }

  out.parent = paragraph.parent;
  out.highlight = paragraph.format.highlight;
  out.x = *indent;
  out.y = 0;
  out.id = paragraph.id;
  return out;
}

}  // namespace canvas
