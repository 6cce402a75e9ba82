// The page the table tests edit: one outline holding a text paragraph ("Before") and a paragraph holding a
// table of two columns (72 and 108 points) and two rows ("a" "b", "c" "d"), every cell indented by one
// zero distance, borders shown; with what the tests read back from its working revision.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/working.hpp"

namespace onestore::testing {

struct TableFixture {
  SectionStore built;
  OpenSection section;
  PageIds page;
  ExGuid before;   // the text paragraph
  ExGuid holder;   // the paragraph holding the table
  TableIds table;

  explicit TableFixture(std::optional<std::uint32_t> header_shading = std::nullopt) {
    SectionSpec spec;
    spec.authors = {"Ann"};
    PageSpec& page_spec = spec.pages.emplace_back();
    page_spec.title = "Table";
    OutlineSpec& outline = page_spec.outlines.emplace_back();
    outline.paragraphs.emplace_back().runs.push_back({"Before", {}, {}});
    outline.paragraphs.emplace_back().table = TableSpec{{2.0f, 3.0f}, {{"a", "b"}, {"c", "d"}}, true, header_shading};
    built = build_section(spec);
    section = open_or_fail(built.image);
    page = built.pages[0];
    before = page.elements[0][0].element;
    holder = page.elements[0][1].element;
    table = *page.elements[0][1].table;
  }

  const WorkingRevision& working() {
    auto found = working_revision(section, page.space);
    if (!found) ADD_FAILURE() << to_string(found.error());
    return **found;
  }
  const DocumentObject& object(const ExGuid& id) { return working().view.decoded.objects.at(id); }
  bool holds(const ExGuid& id) { return working().view.decoded.objects.contains(id); }
  std::optional<StoredProperty> property(const ExGuid& id, std::uint32_t pid) {
    const auto& plain = std::get<object_data::Plain>(working().objects.revision.objects.at(id).data);
    return property_in(plain.bytes, pid);
  }
  std::map<ExGuid, std::vector<std::uint8_t>> stored_bytes() {
    std::map<ExGuid, std::vector<std::uint8_t>> out;
    for (const auto& [id, object] : working().objects.revision.objects) {
      if (const auto* plain = std::get_if<object_data::Plain>(&object.data)) out[id].assign(plain->bytes.begin(), plain->bytes.end());
    }
    return out;
  }
  PageOpContext context() { return PageOpContext{section, "Ann", page.space}; }
};

// The paragraphs of the fixture's outline in the page model `section` gives of the page; none, with a
// failure, when the model cannot be read.
inline std::vector<PageParagraph> outline_paragraphs(const OpenSection& section, const TableFixture& f) {
  auto page = open_page_model(section, f.page.space);
  if (!page) {
    ADD_FAILURE() << to_string(page.error());
    return {};
  }
  for (const PageObject& object : page->objects) {
    const auto* outline = std::get_if<Outline>(&object);
    if (outline && outline->id == f.page.outlines[0]) return outline->paragraphs;
  }
  ADD_FAILURE() << "the outline is not in the page model";
  return {};
}

inline std::vector<std::uint8_t> f32_bytes(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out;
  for (float v : values) {
    const auto bytes = le32(std::bit_cast<std::uint32_t>(v));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// A header of `header` bytes whose first is the count, then the values as stored.
inline std::vector<std::uint8_t> measurement_value(std::size_t header, std::initializer_list<float> half_inches) {
  std::vector<std::uint8_t> out(header, 0);
  out[0] = static_cast<std::uint8_t>(half_inches.size());
  const auto values = f32_bytes(half_inches);
  out.insert(out.end(), values.begin(), values.end());
  return out;
}

inline std::string failure_message(const OpFailure& failure) {
  if (const auto* error = std::get_if<Error>(&failure)) return error->message;
  return to_string(std::get<PageEditError>(failure));
}

// A new identity of the tests' own.
inline ExGuid new_id(std::uint32_t n) {
  Guid g;
  g.bytes[0] = 0x7A;
  g.bytes[15] = 0xB1;
  return ExGuid{g, n};
}

// A top paragraph (level 1) of plain text.
inline PageParagraph text_paragraph(const ExGuid& id, const ExGuid& text, std::string content) {
  PageParagraph p;
  p.id = id;
  p.level = 1;
  const std::uint64_t end = content.size();
  p.content = TextObject{text, std::nullopt, Paragraph{std::move(content), {Span{end, Format{}}}}, {}};
  return p;
}

// A new cell holding one paragraph of `content`, its identities taken from `n` on (cell, paragraph, text).
inline TableCell text_cell(std::uint32_t n, std::string content, std::vector<float> indents = {},
                           std::optional<std::uint32_t> shading = std::nullopt) {
  TableCell cell;
  cell.id = new_id(n);
  cell.indents = std::move(indents);
  cell.shading = shading;
  cell.paragraphs.push_back(text_paragraph(new_id(n + 1), new_id(n + 2), std::move(content)));
  return cell;
}

}  // namespace onestore::testing
