#include "onestore/op/lower/text.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "onestore/document/rich_text.hpp"
#include "onestore/op/lower/paragraph_properties.hpp"
#include "onestore/page/error.hpp"
#include "onestore/page/math/math.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kNoColour = 0xFF000000;

std::unexpected<Error> range_error() { return std::unexpected(store_error(PageModelError::InvalidRange)); }
std::unexpected<Error> too_long_error() { return std::unexpected(store_error(PageModelError::TextTooLong)); }

// The text object of the working paragraph `id`, or null when the paragraph is not there or holds no text.
TextObject* working_text(WorkingLookup& working, const ExGuid& id) {
  PageParagraph* paragraph = working.paragraph(id);
  return paragraph ? std::get_if<TextObject>(&paragraph->content) : nullptr;
}

// --- Offsets ---

bool continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// A walk over a text a character at a time, counting UTF-16 units; conversions are one walk each.
struct CharacterWalk {
  std::string_view text;
  std::size_t at = 0;
  std::uint64_t units = 0;

  void step() {
    const Utf8Character c = utf8_character(text, at);
    at += c.bytes;
    units += c.units;
  }
};

// The UTF-16 offsets of the ascending byte positions; a position inside a character or past the text is
// out of range.
Result<std::vector<std::uint32_t>> utf16_positions(std::string_view text, std::span<const std::uint64_t> positions) {
  std::vector<std::uint32_t> out;
  out.reserve(positions.size());
  CharacterWalk walk{text};
  for (const std::uint64_t position : positions) {
    if (position > text.size()) return range_error();
    while (walk.at < position) walk.step();
    if (walk.at != position) return range_error();
    if (walk.units > kMaxOffset) return too_long_error();
    out.push_back(static_cast<std::uint32_t>(walk.units));
  }
  return out;
}

// The byte positions of the ascending UTF-16 offsets; each must fall on a character start or on the end
// of the text.
Result<std::vector<std::uint64_t>> byte_positions(std::string_view text, std::span<const std::uint32_t> offsets) {
  std::vector<std::uint64_t> out;
  out.reserve(offsets.size());
  CharacterWalk walk{text};
  for (const std::uint32_t offset : offsets) {
    while (walk.units < offset && walk.at < text.size()) walk.step();
    if (walk.units != offset) return range_error();
    out.push_back(walk.at);
  }
  return out;
}

// The run covering byte `position`: the first ending after it, else the last. Bisects the run ends.
const Format& run_covering(const Paragraph& text, std::uint64_t position) {
  const auto it = std::ranges::upper_bound(text.spans, position, std::ranges::less{}, &Span::end);
  return it == text.spans.end() ? text.spans.back().format : it->format;
}

// The run ends of `text` as UTF-16 offsets, appended to `out`.
Result<void> run_ends(const Paragraph& text, std::vector<std::uint32_t>& out) {
  std::vector<std::uint64_t> ends;
  ends.reserve(text.spans.size());
  for (const Span& span : text.spans) ends.push_back(span.end);
  std::ranges::sort(ends);
  auto offsets = utf16_positions(text.text, ends);
  if (!offsets) return std::unexpected(offsets.error());
  out.insert(out.end(), offsets->begin(), offsets->end());
  return {};
}

// --- Attributes ---

std::optional<Rgb> rgb_of(std::uint32_t colour) {
  if (colour == kNoColour) return std::nullopt;
  return Rgb{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
             static_cast<std::uint8_t>(colour >> 16)};
}

// One attribute of the table: set to the value after when it differs or was unset, cleared when it goes.
template <class T, class Make>
void compare_attribute(const std::optional<T>& before, const std::optional<T>& after, FormatAttribute attribute,
                       Make make, FormatDelta& out) {
  if (after) {
    if (!before || *before != *after) out.set.push_back(make(*after));
  } else if (before) {
    out.clear.push_back(attribute);
  }
}

template <class Value>
void compare_flag(const std::optional<bool>& before, const std::optional<bool>& after, FormatAttribute attribute,
                  FormatDelta& out) {
  compare_attribute(before, after, attribute, [](bool v) -> FormatValue { return Value{v}; }, out);
}

bool paragraph_attributes_agree(const Format& a, const Format& b) {
  const auto same_float = [](const std::optional<float>& x, const std::optional<float>& y) {
    return x.value_or(0.0f) == y.value_or(0.0f);
  };
  return a.embedded_object.value_or(false) == b.embedded_object.value_or(false) &&
         a.rtl.value_or(false) == b.rtl.value_or(false) && a.alignment.value_or(0) == b.alignment.value_or(0) &&
         same_float(a.space_before, b.space_before) && same_float(a.space_after, b.space_after) &&
         same_float(a.line_spacing, b.line_spacing) && same_float(a.list_spacing, b.list_spacing);
}

// --- The text difference ---

// Where the working text and the text after part: the common prefix, then the common suffix, which never
// reaches into the prefix of either; compared a character at a time.
struct TextSplice {
  std::size_t prefix = 0;        // bytes, in both
  std::size_t working_end = 0;   // end of the working text's middle
  std::size_t after_end = 0;     // end of the middle of the text after
  std::uint64_t prefix_units = 0;
};

TextSplice text_splice(std::string_view working, std::string_view after) {
  TextSplice splice;
  std::size_t& p = splice.prefix;
  while (p < working.size() && p < after.size()) {
    const Utf8Character w = utf8_character(working, p);
    if (w.bytes != utf8_character(after, p).bytes || working.substr(p, w.bytes) != after.substr(p, w.bytes)) break;
    p += w.bytes;
    splice.prefix_units += w.units;
  }
  // The start of the character ending at `end`, not below the prefix.
  const auto character_start = [p](std::string_view text, std::size_t end) {
    std::size_t at = end - 1;
    while (at > p && continuation(static_cast<unsigned char>(text[at]))) --at;
    return at;
  };
  std::size_t w = working.size();
  std::size_t a = after.size();
  while (w > p && a > p) {
    const std::size_t ws = character_start(working, w);
    const std::size_t as = character_start(after, a);
    if (w - ws != a - as || working.substr(ws, w - ws) != after.substr(as, a - as)) break;
    w = ws;
    a = as;
  }
  splice.working_end = w;
  splice.after_end = a;
  return splice;
}

// Whether format_ranges has nothing to record, found in one walk: equal nonempty strings whose run ends
// are the same on both, rise strictly from above 0 and fall on character starts (or the end), within
// the offset range, and whose runs, paired in order, differ only in what format_delta leaves alone.
// Those are the stretches the general comparison makes of them; when this says no, it decides.
bool runs_agree(const Paragraph& current, const Paragraph& target, bool new_text) {
  if (current.spans.empty() || current.spans.size() != target.spans.size()) return false;
  if (current.text.empty() || current.text != target.text) return false;
  CharacterWalk walk{current.text};
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < current.spans.size(); ++i) {
    const std::uint64_t end = current.spans[i].end;
    if (end != target.spans[i].end || end <= last || end > current.text.size()) return false;
    while (walk.at < end) walk.step();
    if (walk.at != end || walk.units > kMaxOffset) return false;
    last = end;
  }
  for (std::size_t i = 0; i < current.spans.size(); ++i) {
    auto delta = format_delta(current.spans[i].format, target.spans[i].format, new_text);
    if (!delta || !delta->set.empty() || !delta->clear.empty()) return false;
  }
  return true;
}

}  // namespace

// --- Formatting services ---

Result<Format> format_at(const Paragraph& text, std::uint32_t offset) {
  if (text.spans.empty()) return range_error();
  auto position = byte_offset(text.text, offset);
  if (!position) return std::unexpected(store_error(position.error()));
  return run_covering(text, *position);
}

Result<FormatDelta> format_delta(const Format& before, const Format& after, bool new_text) {
  namespace fv = format_value;
  using A = FormatAttribute;
  FormatDelta out;
  compare_flag<fv::Bold>(before.bold, after.bold, A::Bold, out);
  compare_flag<fv::Italic>(before.italic, after.italic, A::Italic, out);
  compare_flag<fv::Underline>(before.underline, after.underline, A::Underline, out);
  compare_flag<fv::Strike>(before.strike, after.strike, A::Strike, out);
  compare_flag<fv::Superscript>(before.superscript, after.superscript, A::Superscript, out);
  compare_flag<fv::Subscript>(before.subscript, after.subscript, A::Subscript, out);
  compare_flag<fv::Hidden>(before.hidden, after.hidden, A::Hidden, out);
  compare_flag<fv::Hyperlink>(before.hyperlink, after.hyperlink, A::Hyperlink, out);
  compare_flag<fv::HyperlinkLabel>(before.hyperlink_label, after.hyperlink_label, A::HyperlinkLabel, out);
  compare_flag<fv::Math>(before.math, after.math, A::Math, out);
  compare_attribute(before.font, after.font, A::Font, [](const std::string& v) -> FormatValue { return fv::Font{v}; },
                    out);
  compare_attribute(before.font_size, after.font_size, A::FontSize,
                    [](float v) -> FormatValue { return fv::FontSize{v}; }, out);
  compare_attribute(before.color, after.color, A::Color,
                    [](std::uint32_t v) -> FormatValue { return fv::Color{rgb_of(v)}; }, out);
  compare_attribute(before.highlight, after.highlight, A::Highlight,
                    [](std::uint32_t v) -> FormatValue { return fv::Highlight{rgb_of(v)}; }, out);
  if (after.language) {
    if (!before.language || *before.language != *after.language) out.set.emplace_back(fv::Language{*after.language});
  } else if (before.language && !new_text) {
    // No operation removes a language; only a text that never had one may go without.
    return fail("Inherited character formatting cannot be restored", 0);
  }
  if (!paragraph_attributes_agree(before, after)) {
    return fail("Fields and paragraph spacing cannot be edited through the page model", 0);
  }
  return out;
}

Result<std::vector<FormatRange>> format_ranges(const Paragraph& current, const Paragraph& target, bool new_text) {
  if (current.spans.empty() || target.spans.empty()) return range_error();
  // The common case of runs that line up, as pasted text has them, without the conversions.
  if (runs_agree(current, target, new_text)) return std::vector<FormatRange>{};
  std::vector<std::uint32_t> boundaries{0};
  if (auto r = run_ends(current, boundaries); !r) return std::unexpected(r.error());
  if (auto r = run_ends(target, boundaries); !r) return std::unexpected(r.error());
  std::ranges::sort(boundaries);
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

  std::vector<FormatRange> out;
  if (target.text.empty()) {
    auto was = format_at(current, 0);
    if (!was) return std::unexpected(was.error());
    auto now = format_at(target, 0);
    if (!now) return std::unexpected(now.error());
    auto delta = format_delta(*was, *now, new_text);
    if (!delta) return std::unexpected(delta.error());
    if (!delta->set.empty() || !delta->clear.empty()) {
      out.push_back(FormatRange{std::move(delta->set), {0, 0}, std::move(delta->clear)});
    }
    return out;
  }

  const std::span<const std::uint32_t> starts(boundaries.data(), boundaries.size() - 1);
  auto current_bytes = byte_positions(current.text, starts);
  if (!current_bytes) return std::unexpected(current_bytes.error());
  auto target_bytes = byte_positions(target.text, starts);
  if (!target_bytes) return std::unexpected(target_bytes.error());

  std::optional<FormatRange> pending;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    auto delta = format_delta(run_covering(current, (*current_bytes)[i]), run_covering(target, (*target_bytes)[i]),
                              new_text);
    if (!delta) return std::unexpected(delta.error());
    const Utf16Range range{boundaries[i], boundaries[i + 1]};
    if (pending && pending->set == delta->set && pending->clear == delta->clear) {
      pending->range.end = range.end;
      continue;
    }
    if (pending) out.push_back(std::move(*pending));
    pending = FormatRange{std::move(delta->set), range, std::move(delta->clear)};
  }
  if (pending) out.push_back(std::move(*pending));
  std::erase_if(out, [](const FormatRange& r) { return r.set.empty() && r.clear.empty(); });
  return out;
}

Result<std::optional<page_op::Text>> text_difference(const ExGuid& text, std::string_view was, std::string_view now) {
  if (was == now) return std::nullopt;
  const TextSplice splice = text_splice(was, now);
  const std::uint64_t start = splice.prefix_units;
  const std::uint64_t end = start + utf16_length(was.substr(splice.prefix, splice.working_end - splice.prefix));
  if (start > kMaxOffset || end > kMaxOffset) return fail("Text exceeds UTF-16 offset range", 0);
  return page_op::Text{text,
                       {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)},
                       std::string(now.substr(splice.prefix, splice.after_end - splice.prefix))};
}

namespace lower_text_detail {

// `b` with each stretch's format f(format of `a` there, format of `b` there); the two have equal strings.
template <class F>
Paragraph combined_runs(const Paragraph& a, const Paragraph& b, F&& f) {
  if (b.text.empty()) return rich_text_with_format(std::string(), f(a.spans.front().format, b.spans.front().format));
  PieceBuilder builder;
  const std::string_view all = b.text;
  std::uint64_t at = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  while (at < all.size() && i < a.spans.size() && j < b.spans.size()) {
    const std::uint64_t end = std::min(a.spans[i].end, b.spans[j].end);
    if (end > at) builder.add(all.substr(at, end - at), f(a.spans[i].format, b.spans[j].format));
    at = std::max(at, end);
    if (a.spans[i].end == end) ++i;
    if (b.spans[j].end == end) ++j;
  }
  return std::move(builder).finish();
}

// `target` with the language of `current` wherever it has none and `current` has one: no operation takes
// a language away.
Paragraph languages_kept(const Paragraph& current, const Paragraph& target) {
  return combined_runs(current, target, [](const Format& was, const Format& now) {
    Format f = now;
    if (!f.language) f.language = was.language;
    return f;
  });
}

const Format& style_of(const PageParagraph& paragraph, const std::map<ExGuid, Definition>& definitions) {
  static const Format kNoStyle;
  if (!paragraph.style) return kNoStyle;
  const auto found = definitions.find(*paragraph.style);
  return found == definitions.end() ? kNoStyle : found->second.format;
}

}  // namespace lower_text_detail

Result<Paragraph> stored_paragraph_text(const PageParagraph& before, const PageParagraph& after,
                                        const std::map<ExGuid, Definition>& definitions, bool open_languages) {
  using lower_text_detail::combined_runs;
  using lower_text_detail::languages_kept;
  using lower_text_detail::style_of;
  const auto* was = std::get_if<TextObject>(&before.content);
  const auto* now = std::get_if<TextObject>(&after.content);
  if (!was || !now) return fail("Paragraph formatting belongs to text", 0);
  if (was->text == now->text) return now->text;
  const Format& old_style = style_of(before, definitions);
  // The equation phase writes the paragraph whole, under the style and format it had.
  if (is_equation_text(now->text) || is_equation_text(was->text)) {
    return equation_paragraph_text(now->text, merge_format(old_style, before.format), was->text.spans.front().format);
  }
  auto op = text_difference(was->id, was->text.text, now->text.text);
  if (!op) return std::unexpected(op.error());
  Paragraph current = was->text;
  if (*op) {
    auto replaced = replace_text(current, (*op)->range.start, (*op)->range.end, (*op)->with);
    if (!replaced) return std::unexpected(replaced.error());
    current = std::move(*replaced);
  }
  const Format& style = style_of(after, definitions);
  if (before.style != after.style) current = restyle_runs(current, old_style, style);
  // The paragraph-attribute phase, which reads an attribute left unset as its zero.
  if (const page_op::Paragraph change = paragraph_format_change(current, now->text); sets_paragraph_format(change)) {
    current = with_paragraph_properties(current, change);
  }
  if (current.spans == now->text.spans) return current;
  const Paragraph target = languages_kept(current, now->text);
  auto ranges = format_ranges(current, target, false);
  if (!ranges) return std::unexpected(ranges.error());
  // Each range was found on the text before any of them applied, as the Format operations are.
  for (const FormatRange& range : *ranges) {
    auto formatted = apply_format_to_range(current, range.range.start, range.range.end, range.set, range.clear, style);
    if (!formatted) return std::unexpected(formatted.error());
    current = std::move(*formatted);
  }
  if (!open_languages) return current;
  return combined_runs(target, current, [](const Format& wanted, const Format& kept) {
    Format f = kept;
    if (!wanted.language) f.language.reset();
    return f;
  });
}

// --- The phases ---

Result<void> lower_equations(LoweringContext& context, const IndexedPage& after) {
  WorkingLookup working(context);
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const auto* target = std::get_if<TextObject>(&paragraph->content);
    if (!target) continue;
    const TextObject* current = working_text(working, id);
    // Told apart by a scan of the text and its runs, cheaper than comparing every run's format.
    const bool equation = is_equation_text(target->text) || (current && is_equation_text(current->text));
    if (!equation) continue;
    if (!current) return fail("An equation paragraph is missing after placement", 0);
    if (current->text == target->text) continue;
    if (auto r = push_page_op(context, page_op::Equation{current->id, target->text}); !r) return r;
  }
  return {};
}

Result<void> lower_text_changes(LoweringContext& context, const IndexedPage& after) {
  WorkingLookup working(context);
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const auto* target = std::get_if<TextObject>(&paragraph->content);
    if (!target) continue;
    const TextObject* current = working_text(working, id);
    if (!current) return fail("A paragraph is missing after structural edits", 0);
    if (current->id != target->id) return fail("Text object identities cannot change", 0);
    auto op = text_difference(current->id, current->text.text, target->text.text);
    if (!op) return std::unexpected(op.error());
    if (!*op) continue;
    if (auto r = push_page_op(context, std::move(**op)); !r) return r;
  }
  return {};
}

Result<void> lower_text_formatting(LoweringContext& context, const IndexedPage& before, const IndexedPage& after) {
  WorkingLookup working(context);
  // The text objects of the page before, gathered only once some text needs formatting.
  std::optional<std::vector<ExGuid>> existing;
  const auto existed = [&](const ExGuid& text) {
    if (!existing) {
      existing.emplace();
      for (const auto& [_, paragraph] : before.paragraphs) {
        if (const auto* t = std::get_if<TextObject>(&paragraph->content)) existing->push_back(t->id);
      }
      std::ranges::sort(*existing);
    }
    return std::ranges::binary_search(*existing, text);
  };
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const auto* target = std::get_if<TextObject>(&paragraph->content);
    if (!target) continue;
    const TextObject* current = working_text(working, id);
    if (!current) return fail("A paragraph is missing after text edits", 0);
    if (current->text.text != target->text.text) return fail("Text edits did not converge on the model", 0);
    if (current->text.spans == target->text.spans) continue;
    // Computed on the text as it stands, before its own operations change it.
    auto ranges = format_ranges(current->text, target->text, !existed(target->id));
    if (!ranges) return std::unexpected(ranges.error());
    const ExGuid text = current->id;
    for (FormatRange& range : *ranges) {
      if (auto r = push_page_op(context, page_op::Format{text, range.range, std::move(range.set), std::move(range.clear)});
          !r) {
        return r;
      }
    }
  }
  return {};
}

}  // namespace onestore
