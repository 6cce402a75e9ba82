#include "quillmere/app/services/templates/page_template.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "canvas/canvas.hpp"
#include "quillmere/app/services/templates/template_text.hpp"

namespace quillmere {

namespace page_template_detail {

using onestore::Definition;
using onestore::ExGuid;
using onestore::Page;

enum class Line : std::uint8_t { Numbered, Bullet, ToDo, Plain };

struct TemplateLine {
  std::string_view text;
  Line kind;
};
struct Heading {
  std::string_view text;
  std::span<const TemplateLine> lines;
};
struct TemplateOutline {
  float x, y, width;
  std::array<float, 4> indents;
  std::span<const Heading> headings;
};

constexpr TemplateLine kNumbered[] = {{"", Line::Numbered}};
constexpr TemplateLine kToDo[] = {{"", Line::ToDo}};
constexpr TemplateLine kBullet[] = {{"", Line::Bullet}};
constexpr TemplateLine kDetails[] = {
    {"Date and Time:", Line::Bullet}, {"Location:", Line::Bullet}, {"Attendees:", Line::Bullet}};
constexpr TemplateLine kSummary[] = {{"", Line::Bullet}, {"", Line::Plain}};
constexpr TemplateLine kNext[] = {{"Date and Time:", Line::Bullet},
                                  {"Location:", Line::Bullet},
                                  {"Agenda:", Line::Bullet},
                                  {"Notes:", Line::Bullet}};

constexpr Heading kAgenda[] = {{"Agenda", kNumbered}};
constexpr Heading kActions[] = {{"Action Items", kToDo}};
constexpr Heading kDates[] = {{"Important Dates", kBullet}};
constexpr Heading kMeeting[] = {{"Meeting Details", kDetails}, {"Announcements", kBullet}, {"Discussion", kBullet},
                                {"Summary", kSummary},         {"Next Meeting", kNext}};

constexpr TemplateOutline kOutlines[] = {
    {36, 77.4f, 141.75f, {18, 0, 21.6f, 36}, kAgenda},
    {234, 77.4f, 137.25f, {18, 0, 18, 36}, kActions},
    {423, 77.4f, 136.5f, {18, 0, 21.6f, 36}, kDates},
    {36, 221.4f, 529.5f, {18, 0, 36, 36}, kMeeting},
};

constexpr std::uint32_t kEnglish = 1033;

onestore::Format text_format(bool bold) {
  onestore::Format format;
  format.font = std::string(kTemplateFont);
  format.font_size = kTemplateFontSize;
  format.language = kEnglish;
  format.color = canvas::kAutomaticColor;
  format.highlight = canvas::kAutomaticColor;
  format.space_before = 0.0f;
  format.space_after = 0.0f;
  format.bold = bold;
  format.italic = false;
  format.underline = false;
  format.strike = false;
  format.superscript = false;
  format.subscript = false;
  return format;
}

std::expected<ExGuid, onestore::Error> fresh() {
  auto id = onestore::new_ex_guid();
  if (!id) return std::unexpected(onestore::store_error(id.error()));
  return *id;
}

// The page's own definition equal to `wanted`, else a new one added to the page.
std::expected<ExGuid, onestore::Error> definition_for(Page& page, const Definition& wanted) {
  const auto held = std::ranges::find_if(page.definitions, [&](const auto& entry) { return entry.second == wanted; });
  if (held != page.definitions.end()) return held->first;
  auto id = fresh();
  if (!id) return id;
  page.definitions.emplace(*id, wanted);
  return *id;
}

// The bullet row of the ribbon's table that the template's bullets use, so that the list commands know it.
canvas::ListChoice template_bullet() {
  const auto& bullets = canvas::format_gallery::kBullets;
  const auto row = std::ranges::find_if(bullets, [](const auto& entry) {
    return entry.font == "Wingdings 3" && entry.text == "}";
  });
  return canvas::bullet_style(static_cast<std::uint64_t>(row - bullets.begin()));
}

struct TemplateDefinitions {
  ExGuid style, numbered, bullet, to_do;
};

std::expected<TemplateDefinitions, onestore::Error> template_definitions(Page& page) {
  const onestore::Format line = text_format(false);
  onestore::Format style_format;
  style_format.font = std::string(kTemplateFont);
  style_format.font_size = kTemplateFontSize;
  const canvas::NoteTag to_do = canvas::default_note_tags().front();  // "To Do", the list's first
  const std::array<Definition, 4> wanted{
      Definition{onestore::kind::Style{std::string("p"), std::nullopt}, std::move(style_format)},
      canvas::list_definition(canvas::numbering_style(0), line),  // "1."
      canvas::list_definition(template_bullet(), line),
      canvas::tag_definition_for(to_do, 0),
  };
  std::array<ExGuid, 4> ids{};
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    auto id = definition_for(page, wanted[i]);
    if (!id) return std::unexpected(id.error());
    ids[i] = *id;
  }
  return TemplateDefinitions{ids[0], ids[1], ids[2], ids[3]};
}

std::expected<onestore::PageParagraph, onestore::Error> paragraph(std::string_view text, bool heading,
                                                                 const ExGuid& style) {
  auto id = fresh();
  if (!id) return std::unexpected(id.error());
  auto content = template_text_object(std::string(text), text_format(heading));
  if (!content) return std::unexpected(std::move(content.error()));
  onestore::PageParagraph made;
  made.id = *id;
  made.level = 1;
  made.style = style;
  made.content = std::move(*content);
  return made;
}

// The first object in page order that is neither a title nor an outline marked as one.
std::optional<ExGuid> first_content_object(const Page& page) {
  for (const onestore::PageObject& object : page.objects) {
    if (std::holds_alternative<onestore::Title>(object)) continue;
    if (const auto* outline = std::get_if<onestore::Outline>(&object); outline && outline->title) continue;
    return onestore::page_object_id(object);
  }
  return std::nullopt;
}

}  // namespace page_template_detail

std::expected<void, onestore::Error> add_meeting_notes(onestore::Page& page, std::uint32_t now) {
  using namespace page_template_detail;
  auto definitions = template_definitions(page);
  if (!definitions) return std::unexpected(definitions.error());
  for (const TemplateOutline& shape : kOutlines) {
    auto id = fresh();
    if (!id) return std::unexpected(id.error());
    onestore::Outline outline;
    outline.id = *id;
    outline.layout.x = shape.x;
    outline.layout.y = shape.y;
    outline.layout.max_width = shape.width;
    outline.indents.assign(shape.indents.begin(), shape.indents.end());
    for (const Heading& heading : shape.headings) {
      auto head = paragraph(heading.text, true, definitions->style);
      if (!head) return std::unexpected(head.error());
      outline.paragraphs.push_back(std::move(*head));
      for (const TemplateLine& line : heading.lines) {
        auto made = paragraph(line.text, false, definitions->style);
        if (!made) return std::unexpected(made.error());
        switch (line.kind) {
          case Line::Numbered:
            made->lists.push_back(definitions->numbered);
            break;
          case Line::Bullet:
            made->lists.push_back(definitions->bullet);
            break;
          case Line::ToDo:
            made->tags.push_back(canvas::new_tag_record(definitions->to_do, canvas::default_note_tags().front().shape, now));
            break;
          case Line::Plain:
            break;
        }
        outline.paragraphs.push_back(std::move(*made));
      }
    }
    page.objects.emplace_back(std::move(outline));
  }
  return {};
}

std::expected<std::vector<onestore::PageOp>, onestore::Error> apply_page_template(
    const onestore::Page& page, const TemplateChoice& choice, std::vector<onestore::PageObject> objects) {
  using namespace page_template_detail;
  const auto* named = std::get_if<template_choice::Design>(&choice);
  const auto* colour = std::get_if<template_choice::PageColor>(&choice);
  std::vector<onestore::PageOp> ops;
  if (!named && !colour) return ops;
  add_object_ops(ops, std::move(objects), first_content_object(page));
  if (colour) {
    if (colour->index >= std::size(kPageColors)) return std::unexpected(onestore::Error{0, "No such page colour"});
    ops.emplace_back(onestore::page_op::Color{kPageColors[colour->index].colorref});
    return ops;
  }
  if (page.color) ops.emplace_back(onestore::page_op::Color{std::nullopt});
  // Byte for byte: another letter case is another template, which brings nothing of its own.
  if (named->name != kMeetingNotesTemplate) return ops;
  // One time for the whole template.
  auto now = onestore::edit_time_now();
  if (!now) return std::unexpected(now.error());
  Page after = page;
  if (auto added = add_meeting_notes(after, now->time32); !added) return std::unexpected(added.error());
  auto lowered = onestore::lower_page_change(page, after);
  if (!lowered) return std::unexpected(lowered.error());
  for (onestore::PageOp& op : *lowered) ops.push_back(std::move(op));
  return ops;
}

}  // namespace quillmere
