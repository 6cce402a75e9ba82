#include "onestore/op/styles.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "onestore/edit/formatting.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {

namespace {

// The character attributes a style puts into runs, and where a format object stores each.
constexpr std::array<std::pair<FormatAttribute, std::uint32_t>, 10> kStyleAttributes{{
    {FormatAttribute::Bold, kBoldPid},
    {FormatAttribute::Italic, kItalicPid},
    {FormatAttribute::Underline, kUnderlinePid},
    {FormatAttribute::Strike, kStrikePid},
    {FormatAttribute::Superscript, kSuperscriptPid},
    {FormatAttribute::Subscript, kSubscriptPid},
    {FormatAttribute::Font, kFontPid},
    {FormatAttribute::FontSize, kFontSizePid},
    {FormatAttribute::Color, kFontColorPid},
    {FormatAttribute::Highlight, kHighlightPid},
}};

constexpr std::array<std::uint32_t, 4> kStyleParagraphProperties{kAlignmentPid, kSpaceBeforePid, kSpaceAfterPid,
                                                                  kLineSpacingPid};

using RootProperties = std::map<std::uint32_t, PropertyEntry>;

ByteView value_bytes(const PropertyEntry& entry) {
  if (const auto* bytes = std::get_if<property_value::Bytes>(&entry.value)) return bytes->bytes;
  if (const auto* refs = std::get_if<property_value::References>(&entry.value)) return refs->ids;
  return {};
}

// A text's content: style objects store names without a terminator, run formats with one.
ByteView text_content(ByteView bytes) {
  if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0) {
    return bytes.first(bytes.size() - 2);
  }
  return bytes;
}

// Whether both sets hold the property with the same value; a Boolean's value is bit 31 of its identifier.
bool same_value(const RootProperties& a, const RootProperties& b, std::uint32_t pid) {
  const auto x = a.find(property_key(pid));
  const auto y = b.find(property_key(pid));
  if (x == a.end() || y == b.end() || x->second.id != y->second.id) return false;
  ByteView u = value_bytes(x->second), v = value_bytes(y->second);
  if (property_type(pid) == PropertyType::LengthPrefixed) {
    u = text_content(u);
    v = text_content(v);
  }
  return std::ranges::equal(u, v);
}

Result<RootProperties> stored_root_properties(const WorkingRevision& working, const ExGuid& id) {
  const auto& objects = working.objects.revision.objects;
  const auto stored = objects.find(id);
  if (stored == objects.end()) return fail("Page content is unavailable", 0);
  const auto* plain = std::get_if<object_data::Plain>(&stored->second.data);
  if (!plain) return fail("Object does not contain editable properties", 0);
  return root_properties(plain->bytes);
}

// The ranges of one rich text, runs with equal lists that touch merged, empty lists dropped.
Result<std::vector<StyleRange>> text_ranges(const WorkingRevision& working, const ExGuid& id,
                                            const kind::RichText& text, const RootProperties& style) {
  std::vector<StyleRange> ranges;
  for (const TextRun& run : text.runs) {
    StyleRange range{id, text.text.empty() ? 0 : run.start, text.text.empty() ? 0 : run.end, {}};
    if (run.format) {
      auto format = style_properties(working.objects.revision.objects, *run.format);
      if (!format) return std::unexpected(format.error());
      for (const auto& [attribute, pid] : kStyleAttributes) {
        if (same_value(*format, style, pid)) range.clear.push_back(attribute);
      }
    }
    if (!ranges.empty() && ranges.back().clear == range.clear && ranges.back().end == range.start) {
      ranges.back().end = range.end;
    } else {
      ranges.push_back(std::move(range));
    }
  }
  std::erase_if(ranges, [](const StyleRange& r) { return r.clear.empty(); });
  return ranges;
}

}  // namespace

Result<StyleFormatting> style_ranges(const WorkingRevision& working, const ExGuid& style,
                                     const std::optional<ExGuid>& text) {
  auto stored_style = style_properties(working.objects.revision.objects, style);
  if (!stored_style) return std::unexpected(stored_style.error());
  StyleFormatting out;
  const auto& decoded = working.view.decoded.objects;
  const auto look_at = [&](const ExGuid& id, const DocumentObject& object) -> Result<void> {
    const auto* rich = kind_of<kind::RichText>(object);
    if (!rich || rich->paragraph_style != style || rich->boilerplate) return {};
    auto own = stored_root_properties(working, id);
    if (!own) return std::unexpected(own.error());
    if (own->contains(property_key(kTextRunDataObjectPid))) return {};
    StyledParagraphProperties kept{id, {}};
    for (const std::uint32_t pid : kStyleParagraphProperties) {
      if (same_value(*own, *stored_style, pid)) kept.ids.push_back(pid);
    }
    if (!kept.ids.empty()) out.properties.push_back(std::move(kept));
    auto ranges = text_ranges(working, id, *rich, *stored_style);
    if (!ranges) return std::unexpected(ranges.error());
    std::ranges::move(*ranges, std::back_inserter(out.ranges));
    return {};
  };
  if (text) {
    if (const auto found = decoded.find(*text); found != decoded.end()) {
      if (auto looked = look_at(found->first, found->second); !looked) return std::unexpected(looked.error());
    }
    return out;
  }
  for (const auto& [id, object] : decoded) {
    if (auto looked = look_at(id, object); !looked) return std::unexpected(looked.error());
  }
  return out;
}

OpResult restyle_text(const PageOpContext& context, std::span<const StyleRange> ranges) {
  for (const StyleRange& range : ranges) {
    auto cleared = apply_command(context, [&](const WorkingRevision& working) {
      return format_text(working, range.object, range.start, range.end, {}, range.clear, true);
    });
    if (!cleared) return cleared;
  }
  return {};
}

OpResult apply_style_op(const PageOpContext& context, const ExGuid& text, const ExGuid& style,
                        const Definition& definition, const std::optional<StyledParagraphProperties>& held) {
  return apply_command(context, [&](const WorkingRevision& working) -> Result<ObjectChanges> {
    auto changes = set_paragraph_style(working, text, style, &definition);
    if (!changes || !held) return changes;
    const auto own = changes->find(text);
    if (own == changes->end()) end_on_broken("style", "the text is restyled");
    if (auto removed = replace_properties(own->second.bytes, held->ids); !removed) {
      return std::unexpected(removed.error());
    }
    return changes;
  });
}

OpResult apply_restyle_op(const PageOpContext& context, const ExGuid& style, const ExGuid& into,
                          const Definition& definition, std::span<const StyledParagraphProperties> kept) {
  return apply_command(context, [&](const WorkingRevision& working) {
    return restyle_paragraphs(working, style, into, definition, kept);
  });
}

OpResult apply_style(const PageOpContext& context, const page_op::Style& op) {
  auto text = paragraph_text_object(context, op.paragraph);
  if (!text) return std::unexpected(text.error());
  std::optional<ExGuid> old_style;
  {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    if (const auto* rich = kind_of<kind::RichText>((*working)->view.decoded.objects, *text)) {
      old_style = rich->paragraph_style;
    }
  }
  std::optional<StyledParagraphProperties> held;
  // Applying the style a text has already clears nothing: its formatting stays the style's.
  if (old_style && *old_style != op.style) {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    auto found = style_ranges(**working, *old_style, *text);
    if (!found) return bare(found.error());
    if (auto cleared = restyle_text(context, found->ranges); !cleared) return cleared;
    if (!found->properties.empty()) held = std::move(found->properties.front());
  }
  return apply_style_op(context, *text, op.style, op.definition, held);
}

OpResult apply_unstyle(const PageOpContext& context, const page_op::Unstyle& op) {
  auto text = paragraph_text_object(context, op.paragraph);
  if (!text) return std::unexpected(text.error());
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const auto* rich = kind_of<kind::RichText>((*working)->view.decoded.objects, *text);
  if (!rich || !rich->paragraph_style) return {};
  auto found = style_ranges(**working, *rich->paragraph_style, *text);
  if (!found) return bare(found.error());
  if (auto cleared = restyle_text(context, found->ranges); !cleared) return cleared;
  std::vector<std::uint32_t> styled;
  for (const StyledParagraphProperties& kept : found->properties) {
    styled.insert(styled.end(), kept.ids.begin(), kept.ids.end());
  }
  return apply_unstyle_op(context, *text, styled);
}

OpResult apply_restyle(const PageOpContext& context, const page_op::Restyle& op) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const auto* stored = kind_of<kind::Style>((*working)->view.decoded.objects, op.style);
  const auto* defined = std::get_if<kind::Style>(&op.definition.kind);
  if (!stored || !defined) return refuse("Restyle a paragraph style");
  if (!stored->name || !defined->name || *stored->name != *defined->name) {
    return refuse("A restyled paragraph style keeps its name");
  }
  const auto& objects = (*working)->objects.revision.objects;
  if (const auto existing = objects.find(op.into); existing != objects.end()) {
    // An existing identity serves only when it already is this very definition.
    auto copy = editable_properties(existing->second);
    if (!copy) return already_exists(op.into);
    auto values = encode_style_definition(op.definition);
    if (!values) return bare(values.error());
    auto bytes = encode_property_set(*values);
    if (!bytes) return bare(bytes.error());
    if (*bytes != copy->bytes) return already_exists(op.into);
  } else if (op.into.guid.is_zero()) {
    return already_exists(op.into);
  }
  auto found = style_ranges(**working, op.style, std::nullopt);
  if (!found) return bare(found.error());
  if (auto cleared = restyle_text(context, found->ranges); !cleared) return cleared;
  return apply_restyle_op(context, op.style, op.into, op.definition, found->properties);
}

}  // namespace onestore
