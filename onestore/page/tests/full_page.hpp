// A page with every kind of object and every field of the page model set somewhere, for the JSON and copy
// tests: a title with its date outline, an outline whose paragraphs hold a formatted text, a nested text
// that spells an identity of the page, a table, a picture, a file recording and a drawing; and a picture, a
// file and a drawing on the page. Every definition is referred to.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "onestore/page/page.hpp"
#include "onestore/page/text/text.hpp"

namespace onestore::testing {

inline ExGuid page_id(std::uint32_t n) { return ExGuid{guid_constant("{11111111-2222-3333-4444-555555555555}"), n}; }

inline Guid numbered_guid(std::uint8_t first) {
  Guid g;
  for (std::uint8_t i = 0; i < 16; ++i) g.bytes[i] = static_cast<std::uint8_t>(first + i);
  return g;
}

// The identities of the page below that the tests name.
inline const ExGuid kFullOutline = page_id(1), kFullParagraph = page_id(2), kFullText = page_id(3),
                    kFullNested = page_id(4), kFullNestedText = page_id(5), kFullTitle = page_id(30),
                    kFullDateOutline = page_id(31), kFullList = page_id(40), kFullStyle = page_id(41),
                    kFullTagDefinition = page_id(42);

inline Layout full_layout(float x) {
  Layout layout;
  layout.x = x;
  layout.y = -2.5f;
  layout.max_width = 300.0f;
  layout.width_set_by_user = true;
  layout.max_height = 0.0f;
  layout.reserved_width = 12.25f;
  return layout;
}

inline Format full_format() {
  Format f;
  f.bold = true;
  f.italic = false;
  f.underline = true;
  f.strike = false;
  f.superscript = true;
  f.subscript = false;
  f.hidden = false;
  f.hyperlink = true;
  f.hyperlink_label = false;
  f.math = true;
  f.embedded_object = false;
  f.font = "Cambria \"Math\"";
  f.font_size = 11.5f;
  f.color = 0xFFFFFFFFu;
  f.highlight = 0x00FFFF;
  f.language = 1033;
  f.alignment = 255;
  f.rtl = false;
  f.space_before = 6.0f;
  f.space_after = 0.1f;
  f.line_spacing = 1e-30f;
  f.list_spacing = 3.0e38f;
  f.math_object = MathObject{5, 2, 255, {U'\u2211', U'x', U'\U0001D400'}};
  return f;
}

inline Tag full_tag(ExGuid definition) {
  Tag tag;
  tag.definition = definition;
  tag.action_type = 65535;
  tag.shape = 3;
  tag.property_status = 4294967295u;
  tag.status = 5;
  tag.created = 1;
  tag.completed = 2;
  tag.start = 3;
  tag.due = 4;
  tag.task_id = numbered_guid(100);
  tag.extra_set = std::numeric_limits<std::uint64_t>::max();
  return tag;
}

inline PageParagraph text_paragraph_of(ExGuid paragraph, ExGuid text, std::string words) {
  PageParagraph p;
  p.id = paragraph;
  p.level = 1;
  p.content = TextObject{text, std::nullopt, rich_text_with_format(std::move(words), Format{}), {}};
  return p;
}

inline Image full_image(ExGuid id) {
  Image image;
  image.id = id;
  image.layout = full_layout(1.0f);
  image.size = Point{640.0f, 480.5f};
  image.bytes = SharedBytes(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0, 255});
  image.display = SharedBytes();  // present and empty
  image.alt = "A \"quoted\" picture";
  image.background = true;
  image.printout = Printout{7, {{0x14001DF9, {7, 0, 0, 0}}, {0x88001CB5, {}}}};
  image.tags = {full_tag(kFullTagDefinition)};
  image.link = "https://example.org/picture";
  image.text = Recognized{"recognized text", {{0x1C001C22, {'a', 0}}}};
  return image;
}

inline Attachment full_attachment(ExGuid id) {
  Attachment attachment;
  attachment.id = id;
  attachment.filename = "talk.wav";
  attachment.source_path = "/home/user/talk.wav";
  attachment.size = Point{32.0f, 32.0f};
  attachment.layout = full_layout(2.0f);
  attachment.bytes = SharedBytes(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'});
  attachment.preview = SharedBytes(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  attachment.recording = Recording{numbered_guid(50), 1, 61000};
  attachment.tags = {full_tag(kFullTagDefinition)};
  return attachment;
}

inline InkStroke full_stroke(ExGuid id) {
  InkStroke stroke;
  stroke.id = id;
  stroke.points = {{0.0f, 0.0f}, {10.5f, -3.25f}};
  stroke.width = 2.0f;
  stroke.height = 2.5f;
  stroke.color = 0xFF0000;
  stroke.transparency = 128;
  stroke.pen_tip = 1;
  stroke.raster_operation = 13;
  stroke.pressure = {0.0f, 1.0f};
  return stroke;
}

inline Ink full_ink(std::uint32_t base, InkShape shape) {
  Ink inner;
  inner.id = page_id(base + 2);
  inner.strokes = {full_stroke(page_id(base + 3))};
  Ink ink;
  ink.id = page_id(base);
  ink.layout = full_layout(3.0f);
  ink.strokes = {full_stroke(page_id(base + 1))};
  ink.groups = {inner};
  ink.shape = std::move(shape);
  return ink;
}

inline Table full_table() {
  Table table;
  table.id = page_id(10);
  table.columns = {{72.0f, true}, {36.5f, false}};
  TableCell first;
  first.id = page_id(12);
  first.layout = full_layout(4.0f);
  first.indents = {1.0f, 2.0f};
  first.shading = 0xDDEEFF;
  first.paragraphs = {text_paragraph_of(page_id(13), page_id(14), "cell")};
  TableCell second;
  second.id = page_id(15);
  second.paragraphs = {text_paragraph_of(page_id(16), page_id(17), "two")};
  table.rows = {TableRow{page_id(11), {first, second}}};
  table.borders = true;
  table.layout = full_layout(5.0f);
  table.tags = {full_tag(kFullTagDefinition)};
  return table;
}

inline Page full_page() {
  Page page;
  page.title = "Ünïcode title";
  page.identity = numbered_guid(200);
  page.created = std::numeric_limits<std::uint64_t>::max();
  page.margin_origin = {36.0f, 14.4f};
  page.rtl = true;
  page.color = 0x123456;
  page.rule_lines = RuleLines{24.0f, 0xAABBCC, vertical_rule::Grid{12.0f, 0x010203}};

  Title title;
  title.id = kFullTitle;
  title.date = kFullDateOutline;
  title.layout = full_layout(6.0f);
  Outline title_outline;
  title_outline.id = page_id(32);
  title_outline.title = true;
  title_outline.paragraphs = {text_paragraph_of(page_id(33), page_id(34), "Ünïcode title")};
  Outline date_outline;
  date_outline.id = kFullDateOutline;
  date_outline.paragraphs = {text_paragraph_of(page_id(35), page_id(36), "Monday, 1 May"),
                             text_paragraph_of(page_id(37), page_id(38), "09:00")};
  std::get<TextObject>(date_outline.paragraphs[0].content).date_field = DateField::Date;
  std::get<TextObject>(date_outline.paragraphs[1].content).date_field = DateField::Time;
  title.outlines = {title_outline, date_outline};
  page.objects.push_back(title);

  Outline outline;
  outline.id = kFullOutline;
  outline.min_width = 100.0f;
  outline.layout = full_layout(7.0f);
  outline.indents = {0.0f, 18.0f};
  PageParagraph first = text_paragraph_of(kFullParagraph, kFullText, "");
  auto& text = std::get<TextObject>(first.content);
  text.text.text = "Bold then math \u2211";
  text.text.spans = {Span{10, full_format()}, Span{18, Format{}}};
  text.tags = {full_tag(kFullTagDefinition)};
  first.style = kFullStyle;
  first.format = full_format();
  first.lists = {kFullList};
  first.tags = {full_tag(kFullTagDefinition)};
  first.media = MediaIndex{{numbered_guid(50), numbered_guid(60)}, 1500};
  first.collapsed = true;
  // Text that spells identities of the page, as a user may type it.
  PageParagraph nested =
      text_paragraph_of(kFullNested, kFullNestedText, ex_guid_text(kFullParagraph) + " and " + ex_guid_text(page_id(999)));
  nested.parent = kFullParagraph;
  nested.level = 2;
  PageParagraph table;
  table.id = page_id(9);
  table.level = 1;
  table.content = full_table();
  PageParagraph picture;
  picture.id = page_id(18);
  picture.level = 1;
  picture.content = full_image(page_id(19));
  PageParagraph file;
  file.id = page_id(20);
  file.level = 1;
  file.content = full_attachment(page_id(21));
  PageParagraph drawing;
  drawing.id = page_id(22);
  drawing.level = 1;
  drawing.content = full_ink(23, ink_shape::Line{{0.0f, 0.0f}, {10.0f, 5.0f}});
  outline.paragraphs = {first, nested, table, picture, file, drawing};
  page.objects.push_back(outline);

  page.objects.push_back(full_image(page_id(50)));
  page.objects.push_back(full_attachment(page_id(51)));
  page.objects.push_back(full_ink(52, ink_shape::Closed{{1.0f, 0.0f, 0.0f, 1.0f, 5.0f, 6.0f}, {{0.0f, 0.0f}, {1.0f, 1.0f}}}));

  kind::List list;
  list.font = "Symbol";
  list.format = "\u2022";
  list.restart = 1;
  list.bullet = 183;
  kind::Style style;
  style.name = "Heading 1";
  style.next = "Normal";
  kind::TagDefinition tag_definition;
  tag_definition.label = "To Do";
  tag_definition.action_type = 0;
  tag_definition.shape = 3;
  tag_definition.color = 0;
  tag_definition.highlight = 0xFFFF00;
  page.definitions = {{kFullList, Definition{list, full_format()}},
                      {kFullStyle, Definition{style, Format{}}},
                      {kFullTagDefinition, Definition{tag_definition, Format{}}}};
  return page;
}

}  // namespace onestore::testing
