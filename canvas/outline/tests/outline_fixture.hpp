// Page models for the outline layout's tests: the document tests' paragraphs, list and tag definitions,
// and the shared canvas fonts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas/document/tests/fixture.hpp"
#include "canvas/layout/tests/layout_fixture.hpp"
#include "canvas/outline/outline.hpp"

namespace canvas::testing {

inline const std::string kFffd = "\xEF\xBF\xBD";

inline LayoutContext& shared_context() {
  static LayoutContext context{shared_fonts(), nullptr};
  return context;
}

inline ExGuid add_list(Ids& ids, Definitions& definitions, std::string format,
                       std::optional<std::uint32_t> restart = std::nullopt, onestore::Format own = {},
                       std::optional<std::string> font = std::nullopt) {
  const ExGuid id = ids.next();
  onestore::kind::List list;
  list.format = std::move(format);
  list.restart = restart;
  list.font = std::move(font);
  definitions[id] = onestore::Definition{list, std::move(own)};
  return id;
}

inline ExGuid add_tag(Ids& ids, Definitions& definitions, std::optional<std::uint16_t> shape,
                      std::optional<std::uint32_t> color = std::nullopt, std::string label = "Tag") {
  const ExGuid id = ids.next();
  onestore::kind::TagDefinition tag;
  tag.shape = shape;
  tag.color = color;
  tag.label = std::move(label);
  definitions[id] = onestore::Definition{tag, {}};
  return id;
}

inline onestore::Tag tag_of(const ExGuid& definition, std::uint16_t status = 0) {
  onestore::Tag tag;
  tag.definition = definition;
  tag.status = status;
  return tag;
}

inline onestore::Format text_format(std::optional<float> size) {
  onestore::Format format;
  format.font = "Arial";
  format.font_size = size;
  return format;
}

inline PageParagraph sized_text(Ids& ids, std::string text, onestore::Format format, std::uint32_t level = 1) {
  return text_paragraph(ids, onestore::rich_text_with_format(std::move(text), std::move(format)), level);
}

inline onestore::Outline outline_of(std::vector<PageParagraph> paragraphs, std::vector<float> indents = {}) {
  onestore::Outline outline;
  outline.paragraphs = std::move(paragraphs);
  outline.indents = std::move(indents);
  return outline;
}

// The layout of the whole outline, failing the test when it fails.
inline OutlineLayout laid_out(const onestore::Outline& outline, const Definitions& definitions = {},
                              float width = 400) {
  auto layout = lay_out_outline(outline, shared_context(), definitions, width);
  if (!layout) {
    ADD_FAILURE() << "the outline does not lay out: " << layout_error_name(layout.error());
    return {};
  }
  return std::move(*layout);
}

// Every number of a layout is finite.
inline bool all_finite(const OutlineLayout& layout) {
  const auto ok = [](float v) { return std::isfinite(v); };
  for (const ParagraphLayout& p : layout.paragraphs) {
    if (!ok(p.x) || !ok(p.y)) return false;
    for (const ListMarker& m : p.markers) {
      if (!ok(m.x) || !ok(m.y)) return false;
    }
    for (const TagIcon& t : p.tags) {
      if (!ok(t.x) || !ok(t.y)) return false;
    }
  }
  for (const TableLayout& t : layout.tables) {
    for (const CellBox& c : t.cells) {
      if (!ok(c.left) || !ok(c.top) || !ok(c.right) || !ok(c.bottom)) return false;
    }
  }
  for (const ObjectLayout& o : layout.objects) {
    if (!ok(o.box.left) || !ok(o.box.top) || !ok(o.box.right) || !ok(o.box.bottom) || !ok(o.bottom)) return false;
  }
  return ok(layout.width) && ok(layout.height) && ok(layout.content_width);
}

inline float round2(float v) { return std::round(v * 100.0f) / 100.0f; }

}  // namespace canvas::testing
