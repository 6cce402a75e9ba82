// Inserting a paragraph at an anchor (the objects written are laid out in insertion.hpp).
#include "onestore/op/insertion.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/edit/edit.hpp"
#include "onestore/edit/formatting.hpp"
#include "onestore/edit/paragraph.hpp"
#include "onestore/edit/title.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/op/attachment.hpp"
#include "onestore/op/equation.hpp"
#include "onestore/op/ink.hpp"
#include "onestore/op/paragraph_format.hpp"
#include "onestore/op/picture.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/op/table.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/edits.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/titles.hpp"
#include "onestore/section/working.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/declare.hpp"

namespace onestore {

namespace {

template <class... K>
bool is_any(const DocumentObject& object) {
  return (kind_of<K>(object) || ...);
}

OpResult check_paragraphs(const std::vector<PageParagraph>& paragraphs) {
  for (const PageParagraph& paragraph : paragraphs) {
    if (auto checked = check_insertable_content(paragraph); !checked) return checked;
  }
  return {};
}

// The table's shape, then what its cells hold.
OpResult check_table_content(const Table& table) {
  if (auto message = check_table(table)) return refuse(*message);
  for (const TableRow& row : table.rows) {
    for (const TableCell& cell : row.cells) {
      if (cell.paragraphs.empty()) return refuse(kCellNeedsParagraph);
      if (auto checked = check_paragraphs(cell.paragraphs); !checked) return checked;
    }
  }
  return {};
}

bool is_equation(const TextObject& text) { return is_equation_text(text.text); }

std::vector<std::uint8_t> bytes_of(const std::array<std::uint8_t, 4>& compact) { return {compact.begin(), compact.end()}; }

// The character attributes a span sets beyond the default style.
std::vector<FormatValue> span_format_values(const Format& format) {
  namespace fv = format_value;
  std::vector<FormatValue> set;
  if (format.bold) set.emplace_back(fv::Bold{*format.bold});
  if (format.italic) set.emplace_back(fv::Italic{*format.italic});
  if (format.underline) set.emplace_back(fv::Underline{*format.underline});
  if (format.strike) set.emplace_back(fv::Strike{*format.strike});
  if (format.superscript) set.emplace_back(fv::Superscript{*format.superscript});
  if (format.subscript) set.emplace_back(fv::Subscript{*format.subscript});
  if (format.font && *format.font != "Calibri") set.emplace_back(fv::Font{*format.font});
  if (format.font_size && *format.font_size != 11.0f) set.emplace_back(fv::FontSize{*format.font_size});
  const auto colour = [](std::uint32_t value) -> std::optional<Rgb> {
    if (value == 0xFF000000u) return std::nullopt;
    return Rgb{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value >> 16)};
  };
  if (format.color) set.emplace_back(fv::Color{colour(*format.color)});
  if (format.highlight) set.emplace_back(fv::Highlight{colour(*format.highlight)});
  if (format.language && *format.language != 1033) set.emplace_back(fv::Language{*format.language});
  if (format.hidden) set.emplace_back(fv::Hidden{*format.hidden});
  if (format.hyperlink) set.emplace_back(fv::Hyperlink{*format.hyperlink});
  if (format.hyperlink_label) set.emplace_back(fv::HyperlinkLabel{*format.hyperlink_label});
  return set;
}

// The paragraph properties of a new text: its first span's, else the paragraph's own.
std::vector<PropertyUpdate> paragraph_properties_of(const PageParagraph& paragraph, const TextObject& text) {
  const Format* first = text.text.spans.empty() ? nullptr : &text.text.spans.front().format;
  const auto pick = [&](auto Format::*field) {
    if (first && (first->*field)) return first->*field;
    return paragraph.format.*field;
  };
  std::vector<PropertyUpdate> out;
  if (auto alignment = pick(&Format::alignment)) out.push_back({kAlignmentPid, {*alignment}});
  if (auto rtl = pick(&Format::rtl)) out.push_back({(kRtlPid & 0x7FFFFFFFu) | (*rtl ? 0x80000000u : 0u), {}});
  if (auto before = pick(&Format::space_before)) out.push_back({kSpaceBeforePid, half_inch_value(*before)});
  if (auto after = pick(&Format::space_after)) out.push_back({kSpaceAfterPid, half_inch_value(*after)});
  if (auto line = pick(&Format::line_spacing)) out.push_back({kLineSpacingPid, half_inch_value(*line)});
  return out;
}

// The new text brought to the paragraph's own formatting: paragraph properties, then one range per span.
OpResult format_new_text(const PageOpContext& context, const PageParagraph& paragraph, const TextObject& text) {
  const std::vector<PropertyUpdate> properties = paragraph_properties_of(paragraph, text);
  if (!properties.empty()) {
    if (auto written = apply_paragraph_op(context, text.id, properties); !written) return written;
  }
  const std::string& content = text.text.text;
  std::uint64_t start_byte = 0;
  std::uint32_t start = 0;
  for (const Span& span : text.text.spans) {
    const std::uint64_t end_byte = std::min<std::uint64_t>(span.end, content.size());
    if (end_byte < start_byte) continue;
    const auto end = static_cast<std::uint32_t>(
        start + utf16_length(std::string_view(content).substr(start_byte, end_byte - start_byte)));
    const std::vector<FormatValue> set = span_format_values(span.format);
    // An empty paragraph takes its insertion style from its one span.
    const bool empty_paragraph = content.empty();
    if (!set.empty() && (start < end || empty_paragraph)) {
      auto applied = apply_command(context, [&](const WorkingRevision& working) {
        return format_text(working, text.id, start, end, set, {}, false);
      });
      if (!applied) return applied;
    }
    start_byte = end_byte;
    start = end;
  }
  return {};
}

// The GUIDs of the shared table of new objects, each once, in order.
SharedGlobalIdTable shared_table(std::initializer_list<Guid> guids) {
  std::vector<GlobalIdTable::Entry> entries;
  for (const Guid& guid : guids) {
    if (std::ranges::none_of(entries, [&](const auto& e) { return e.second == guid; })) {
      entries.emplace_back(static_cast<std::uint32_t>(entries.size()), guid);
    }
  }
  return std::make_shared<const GlobalIdTable>(std::move(entries));
}

}  // namespace

OpResult check_insertable_content(const PageParagraph& paragraph) {
  return std::visit(overloaded{
                        [](const TextObject&) -> OpResult { return {}; },
                        [](const Table& table) -> OpResult { return check_table_content(table); },
                        [](const Image& image) -> OpResult {
                          if (image.layout.x || image.layout.y) return refuse(kPicturePosition);
                          return {};
                        },
                        [](const Attachment&) -> OpResult { return {}; },
                        [](const Ink& ink) { return check_new_ink(ink); },
                        [](const Unsupported&) -> OpResult { return refuse(kUnsupportedInsert); },
                    },
                    paragraph.content);
}

OpResult refresh_title_after_insertion(const PageOpContext& context) {
  auto working = working_revision(context.section, context.space);
  if (!working) return bare(working.error());
  const auto& roots = (*working)->view.roots;
  if (roots.size() != 1) return bare(Error{0, "Insertion requires a single active page"});
  ObjectChanges changes;
  auto page = change_entry(changes, **working, roots.front());
  if (!page) return bare(page.error());
  const std::vector<std::uint8_t> before = (*page)->bytes;
  if (auto refreshed = refresh_cached_title(**working, changes); !refreshed) return bare(refreshed.error());
  if (changes.size() == 1 && changes.begin()->second.bytes == before) return {};
  return apply_changes(context, std::move(changes));
}

OpResult insert_at_anchor(const PageOpContext& context, const ExGuid& parent_in, const InsertAnchor& anchor_in,
                          const PageParagraph& paragraph, const std::optional<NewOutline>& new_outline,
                          bool refresh_title) {
  // Every refusal of the content comes before anything is written.
  if (auto checked = check_insertable_content(paragraph); !checked) return checked;
  const auto* text_content = std::get_if<TextObject>(&paragraph.content);

  ExGuid text_id;
  std::string text;
  if (text_content) {
    text_id = text_content->id;
    text = text_content->text.text;
  } else {
    auto guid = random_guid();
    if (!guid) return bare(guid.error());
    text_id = ExGuid{*guid, 1};
  }

  ExGuid parent = parent_in;
  InsertAnchor anchor = anchor_in;
  if (new_outline) {
    auto working = working_revision(context.section, context.space);
    if (!working) return bare(working.error());
    parent = (*working)->view.roots.empty() ? ExGuid{} : (*working)->view.roots.front();
    anchor = insert_anchor::AtPoint{new_outline->x, new_outline->y};
  }
  auto request = new_paragraph_record(parent, anchor, text, context.author);
  if (!request) return bare(request.error());

  auto working_result = working_revision(context.section, context.space);
  if (!working_result) return bare(working_result.error());
  const WorkingRevision& working = **working_result;
  const auto& view = working.view;
  if (view.roots.size() != 1) return bare(Error{0, "Insertion requires a single active page"});
  const ExGuid page = view.roots.front();
  if (auto editable = editable_page_of(view.decoded, view.parents, std::span(&page, 1), parent); !editable) {
    return bare(editable.error());
  }
  const DocumentObject* parent_object = decoded_object(working, parent);
  if (!parent_object) return bare(Error{0, "Page content is unavailable"});
  std::size_t index = 0;
  if (std::holds_alternative<insert_anchor::AtPoint>(anchor)) {
    if (parent != page || !kind_of<kind::Page>(*parent_object)) return bare(Error{0, "Select an active page for the new outline"});
    index = parent_object->children.size();
  } else {
    if (!is_any<kind::Outline, kind::Paragraph, kind::OutlineGroup, kind::Cell>(*parent_object)) {
      return bare(Error{0, "Select an outline, paragraph, outline group or table cell"});
    }
    index = parent_object->children.size();
    if (const auto* before = std::get_if<insert_anchor::BeforeChild>(&anchor)) {
      auto at = std::ranges::find(parent_object->children, before->child);
      if (at == parent_object->children.end()) return bare(Error{0, "The insertion anchor is no longer a direct child"});
      index = static_cast<std::size_t>(at - parent_object->children.begin());
    }
  }

  std::set<ExGuid> above;
  {
    std::vector<ExGuid> stack{parent};
    while (!stack.empty()) {
      const ExGuid id = stack.back();
      stack.pop_back();
      if (!above.insert(id).second) continue;
      const DocumentObject* object = decoded_object(working, id);
      if (!object) return bare(Error{0, "Page content is unavailable"});
      if (kind_of<kind::Title>(*object)) return bare(Error{0, "Title containers do not accept ordinary paragraphs"});
      for (const ExGuid& up : referrers_of(working, id)) stack.push_back(up);
    }
  }

  auto now = edit_stamp();
  if (!now) return bare(now.error());
  const std::vector<std::uint8_t> time = le_value(*now, 4);
  const Guid& g = request->guid;
  const ExGuid author_id{g, 4};
  const ExGuid style_id{g, 5};
  const ExGuid inserted = new_outline ? new_outline->id : paragraph.id;
  const SharedGlobalIdTable table = shared_table({g, inserted.guid, paragraph.id.guid, text_id.guid});

  const auto compact = [&](const ExGuid& id) -> Result<std::vector<std::uint8_t>> {
    auto bytes = compact_id_bytes(*table, id.guid, id.n);
    if (!bytes) return std::unexpected(bytes.error());
    return bytes_of(*bytes);
  };
  auto text_ref = compact(text_id);
  if (!text_ref) return bare(text_ref.error());
  auto author_ref = compact(author_id);
  if (!author_ref) return bare(author_ref.error());
  auto style_ref = compact(style_id);
  if (!style_ref) return bare(style_ref.error());

  ObjectChanges changes;
  const auto add = [&](const ExGuid& id, std::uint32_t jcid, const std::vector<PropertyUpdate>& properties) -> Result<void> {
    auto bytes = encode_property_set(properties);
    if (!bytes) return std::unexpected(bytes.error());
    changes.insert_or_assign(id, EditableObject{std::move(*bytes), table, jcid});
    return {};
  };
  if (auto added = add(paragraph.id, kParagraphJcid,
                       {{kModifiedPid, time},
                        {kCreatedPid, le_value(request->time, 4)},
                        {kLevelPid, {1}},
                        {kContentsPid, *text_ref},
                        {kAuthorOriginalPid, *author_ref},
                        {kAuthorMostRecentPid, *author_ref}});
      !added) {
    return bare(added.error());
  }
  if (auto added = add(text_id, kRichTextJcid,
                       {{kModifiedPid, time},
                        {kTextUnicodePid, utf16le_bytes(text)},
                        {kTextRunFormattingPid, *style_ref},
                        {kTextLanguagePid, le_value(0x0409, 2)}});
      !added) {
    return bare(added.error());
  }
  if (auto added = add(author_id, kAuthorJcid, author_properties(request->author)); !added) return bare(added.error());
  if (auto added = add(style_id, kStyleJcid, default_text_properties()); !added) return bare(added.error());
  if (new_outline) {
    auto element_ref = compact(paragraph.id);
    if (!element_ref) return bare(element_ref.error());
    static constexpr float kIndents[] = {18, 0, 27, 27};
    // The count and three reserved bytes, as the document reader takes outline and cell indents.
    auto indents = encode_measurements(kIndents, 4);
    if (!indents) return bare(indents.error());
    if (auto added = add(new_outline->id, kOutlineJcid,
                         {{kModifiedPid, time},
                          {kChildrenPid, *element_ref},
                          {kLevelPid, {1}},
                          {kIndentsPid, *indents},
                          {kLayoutXPid, half_inch_value(new_outline->x)},
                          {kLayoutYPid, half_inch_value(new_outline->y)},
                          {kMaxWidthPid, float_value(13.0f)},
                          {kMaxHeightPid, float_value(0.6f)}});
        !added) {
      return bare(added.error());
    }
  }

  for (const ExGuid& id : above) {
    auto entry = change_entry(changes, working, id);
    if (!entry) return bare(entry.error());
    if (auto stamped = stamp_modified(**entry, *now); !stamped) return bare(stamped.error());
  }
  {
    EditableObject& holder = changes.at(parent);
    auto parsed = parse_property_set(holder.bytes);
    if (!parsed) return bare(parsed.error());
    std::vector<std::uint8_t> list;
    bool present = false;
    for (const PropertyEntry& entry : parsed->sets.front()) {
      if (property_key(entry.id) != property_key(kChildrenPid)) continue;
      const auto* refs = std::get_if<property_value::References>(&entry.value);
      if (property_type(entry.id) != PropertyType::ObjectIds || !refs) {
        return bare(Error{0, "The parent has an invalid child list"});
      }
      list.assign(refs->ids.begin(), refs->ids.end());
      present = true;
    }
    (void)present;  // an absent list counts as empty
    if (index > list.size() / 4) return bare(Error{0, "The parent has an invalid child list"});
    auto entered = compact_id_for(holder, inserted);
    if (!entered) return bare(entered.error());
    std::vector<std::uint8_t> value = le_value(*entered, 4);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(4 * index), value.begin(), value.end());
    std::vector<PropertyUpdateView> updates{{kChildrenPid, list}};
    const std::vector<std::uint8_t> one{1};
    if (!new_outline && !parent_object->level) updates.emplace_back(kLevelPid, one);
    if (auto patched = patch_properties(holder.bytes, updates); !patched) return bare(patched.error());
  }
  if (refresh_title) {
    if (auto refreshed = refresh_cached_title(working, changes); !refreshed) return bare(refreshed.error());
  }
  if (auto applied = apply_changes(context, std::move(changes)); !applied) return applied;

  // The content, each writer applying its own changes to the shell.
  return std::visit(overloaded{
                        [&](const TextObject& content) -> OpResult {
                          if (is_equation(content)) return add_equation_content(context, text_id, content);
                          return format_new_text(context, paragraph, content);
                        },
                        [&](const Table& content) { return add_table_content(context, content, paragraph.id); },
                        [&](const Image& image) { return add_picture(context, image, paragraph.id); },
                        [&](const Attachment& file) { return add_attachment(context, file, paragraph.id); },
                        [&](const Ink& ink) { return add_ink(context, ink, paragraph.id); },
                        [](const Unsupported&) -> OpResult { return refuse(kUnsupportedInsert); },
                    },
                    paragraph.content);
}

}  // namespace onestore
