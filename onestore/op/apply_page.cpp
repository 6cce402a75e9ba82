// The page-operation dispatcher: per variant, the working revision, the target check on the operation's
// first field (all but Date, Color, RuleLines and Add), the variant's own checks, then the work: done here
// (page colour, rule lines, page date), handed to one entry (apply_entries.hpp) or editing command, or to
// the applier of its content family (links, structure, levels, paragraph formats, styles, tags, added
// objects, pictures, attachments, ink, equations and tables, each in its own module).
#include <algorithm>
#include <bit>

#include "onestore/edit/outline.hpp"
#include "onestore/edit/paragraph.hpp"
#include "onestore/edit/text.hpp"
#include "onestore/edit/tree.hpp"
#include "onestore/op/add.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/op/attachment.hpp"
#include "onestore/op/equation.hpp"
#include "onestore/op/ink.hpp"
#include "onestore/op/levels.hpp"
#include "onestore/op/links.hpp"
#include "onestore/op/paragraph_format.hpp"
#include "onestore/op/picture.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/op/structure.hpp"
#include "onestore/op/styles.hpp"
#include "onestore/op/table.hpp"
#include "onestore/op/tags.hpp"
#include "onestore/page/json/texts.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

bool holds_any(std::string_view text, std::initializer_list<std::string_view> forbidden) {
  return std::ranges::any_of(forbidden, [&](std::string_view f) { return text.find(f) != std::string_view::npos; });
}

constexpr std::string_view kNul{"\0", 1};
constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";

// The page node: the one object of the role-1 manifest's contents that the revision holds.
std::optional<ExGuid> page_node(const WorkingRevision& working) {
  const DecodedRevision& decoded = working.view.decoded;
  const auto root = decoded.roots.find(1);
  if (root == decoded.roots.end()) return std::nullopt;
  const auto manifest = decoded.objects.find(root->second);
  if (manifest == decoded.objects.end() || !kind_of<kind::Manifest>(manifest->second)) return std::nullopt;
  std::optional<ExGuid> found;
  for (const ExGuid& child : manifest->second.contents) {
    if (!working.objects.revision.objects.contains(child)) continue;
    if (found) return std::nullopt;
    found = child;
  }
  return found;
}

// 0xRRGGBB as stored: 0xFFBBGGRR.
std::uint32_t stored_rule_color(std::uint32_t rgb) {
  const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return 0xFF000000u | (b << 16) | (g << 8) | r;
}

constexpr std::uint32_t kRuleLineProperties[] = {kRuleLinesColorPid,   kRuleLinesHorizontalPid,
                                                 kRuleLinesSpacingPid, kRuleLinesVerticalPid,
                                                 kRuleLinesVerticalSpacingPid, kRuleLinesVerticalColorPid};

// The page node's last-modified time, written after the operation's own values: a page whose colour,
// rule lines or date another writer changed reads as changed, like one whose text changed.
Result<PropertyUpdate> page_node_stamp() {
  auto stamp = edit_stamp();
  if (!stamp) return std::unexpected(stamp.error());
  return PropertyUpdate{kModifiedPid, le_value(*stamp, 4)};
}

OpResult apply_page_color(const PageOpContext& context, const page_op::Color& op) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const auto node = page_node(**working);
  if (!node) return bare(Error{0, "The page has no page node to color"});
  auto stamp = page_node_stamp();
  if (!stamp) return bare(stamp.error());
  if (!op.value) {
    const std::uint32_t removed = kPageColorPid;
    return apply_own_properties(context, *node, std::span(&removed, 1), std::span(&*stamp, 1));
  }
  const PropertyUpdate values[] = {{kPageColorPid, le_value(*op.value, 4)}, std::move(*stamp)};
  return apply_own_properties(context, *node, {}, values);
}

OpResult apply_rule_lines(const PageOpContext& context, const page_op::RuleLines& op) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const auto node = page_node(**working);
  if (!node) return bare(Error{0, "The page has no page node to rule"});
  auto stamp = page_node_stamp();
  if (!stamp) return bare(stamp.error());
  if (!op.value) return apply_own_properties(context, *node, kRuleLineProperties, std::span(&*stamp, 1));
  const RuleLines& rules = *op.value;
  const auto u32 = [](std::uint32_t v) { return le_value(v, 4); };
  const auto f32 = [](float v) { return le_value(std::bit_cast<std::uint32_t>(v), 4); };
  const bool grid = std::holds_alternative<vertical_rule::Grid>(rules.vertical);
  const std::vector<std::uint8_t> vertical_spacing =
      grid ? f32(std::get<vertical_rule::Grid>(rules.vertical).spacing) : u32(0);
  const std::uint32_t vertical_color = grid ? std::get<vertical_rule::Grid>(rules.vertical).color
                                            : std::get<vertical_rule::Margin>(rules.vertical).color;
  const std::vector<PropertyUpdate> values{
      {kRuleLinesColorPid, u32(stored_rule_color(rules.color))},
      {kRuleLinesHorizontalPid, u32(grid ? 1 : 2)},
      {kRuleLinesSpacingPid, f32(rules.spacing)},
      {kRuleLinesVerticalPid, u32(grid ? 1 : 3)},
      {kRuleLinesVerticalSpacingPid, vertical_spacing},
      {kRuleLinesVerticalColorPid, u32(stored_rule_color(vertical_color))},
      std::move(*stamp),
  };
  return apply_own_properties(context, *node, {}, values);
}

OpResult apply_date(const PageOpContext& context, const page_op::Date& op) {
  for (const auto& [object, text] : op.fields) {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    if (auto on_page = require_on_page(**working, object); !on_page) return on_page;
    if (const char* refusal = date_text_refusal(text)) return refuse(refusal);
    if (auto set = apply_date_field_op(context, object, text); !set) return set;
  }
  if (auto dated = apply_page_date_op(context, op.created); !dated) return dated;
  // The date lives in the page's metadata, so the page node is stamped as a colour change stamps it.
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const auto node = page_node(**working);
  if (!node) return {};  // nothing holds the page's change time
  auto stamp = page_node_stamp();
  if (!stamp) return bare(stamp.error());
  return apply_own_properties(context, *node, {}, std::span(&*stamp, 1));
}

OpResult apply_split(const PageOpContext& context, const page_op::Split& op) {
  if (auto fresh = require_new_identity(context, op.paragraph); !fresh) return fresh;
  if (auto fresh = require_new_identity(context, op.right); !fresh) return fresh;
  for (const ExGuid& list : op.lists) {
    if (auto fresh = require_new_identity(context, list); !fresh) return fresh;
  }
  auto request = prepare_split(op.text, op.at, context.author);
  if (!request) return bare(request.error());
  return apply_split_op(context, *request, op.paragraph, op.right, op.lists);
}

OpResult apply_join(const PageOpContext& context, const page_op::Join& op) {
  {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    if (auto on_page = require_on_page(**working, op.right); !on_page) return on_page;
  }
  auto request = prepare_join(op.left, op.right, context.author);
  if (!request) return bare(request.error());
  return apply_join_op(context, *request);
}

OpResult apply_delete(const PageOpContext& context, const page_op::Delete& op) {
  auto request = prepare_tree_edit(op.object, std::nullopt, context.author);
  if (!request) return bare(request.error());
  return apply_delete_op(context, *request);
}

// The first field of each variant that names an object the page must hold; none for Date, Color,
// RuleLines and Add.
std::optional<ExGuid> target_of(const PageOp& op) {
  return std::visit(overloaded{
                        [](const page_op::Text& o) -> std::optional<ExGuid> { return o.text; },
                        [](const page_op::Format& o) -> std::optional<ExGuid> { return o.text; },
                        [](const page_op::Link& o) -> std::optional<ExGuid> { return o.text; },
                        [](const page_op::Equation& o) -> std::optional<ExGuid> { return o.text; },
                        [](const page_op::Date&) -> std::optional<ExGuid> { return std::nullopt; },
                        [](const page_op::Color&) -> std::optional<ExGuid> { return std::nullopt; },
                        [](const page_op::RuleLines&) -> std::optional<ExGuid> { return std::nullopt; },
                        [](const page_op::Insert& o) -> std::optional<ExGuid> { return o.container; },
                        [](const page_op::Split& o) -> std::optional<ExGuid> { return o.text; },
                        [](const page_op::Join& o) -> std::optional<ExGuid> { return o.left; },
                        [](const page_op::Move& o) -> std::optional<ExGuid> { return o.object; },
                        [](const page_op::Delete& o) -> std::optional<ExGuid> { return o.object; },
                        [](const page_op::Level& o) -> std::optional<ExGuid> { return o.paragraph; },
                        [](const page_op::Outline& o) -> std::optional<ExGuid> { return o.object; },
                        [](const page_op::Paragraph& o) -> std::optional<ExGuid> { return o.paragraph; },
                        [](const page_op::Style& o) -> std::optional<ExGuid> { return o.paragraph; },
                        [](const page_op::Unstyle& o) -> std::optional<ExGuid> { return o.paragraph; },
                        [](const page_op::Restyle& o) -> std::optional<ExGuid> { return o.style; },
                        [](const page_op::Media& o) -> std::optional<ExGuid> { return o.paragraph; },
                        [](const page_op::List& o) -> std::optional<ExGuid> { return o.paragraph; },
                        [](const page_op::Tags& o) -> std::optional<ExGuid> { return o.target; },
                        [](const page_op::Add&) -> std::optional<ExGuid> { return std::nullopt; },
                        [](const page_op::Picture& o) -> std::optional<ExGuid> { return o.picture; },
                        [](const page_op::Attachment& o) -> std::optional<ExGuid> { return o.attachment; },
                        [](const page_op::Strokes& o) -> std::optional<ExGuid> { return o.ink; },
                        [](const page_op::Table& o) -> std::optional<ExGuid> { return o.table; },
                    },
                    op);
}

}  // namespace

const char* paragraph_text_refusal(std::string_view text) {
  if (!is_valid_utf8(text)) return kTextNotUtf8;
  return holds_any(text, {kNul, "\n", kObjectReplacement}) ? "Use ordinary paragraph text" : nullptr;
}

const char* date_text_refusal(std::string_view text) {
  if (!is_valid_utf8(text)) return kTextNotUtf8;
  return holds_any(text, {kNul, "\n", "\r", kObjectReplacement}) ? "Use a date as one line of text" : nullptr;
}

const char* op_text_refusal(const PageOp& op) {
  if (!texts_are_utf8(op)) return kTextNotUtf8;
  if (const auto* text = std::get_if<page_op::Text>(&op)) return paragraph_text_refusal(text->with);
  if (const auto* date = std::get_if<page_op::Date>(&op)) {
    for (const auto& field : date->fields)
      if (const char* refusal = date_text_refusal(field.second)) return refusal;
  }
  return nullptr;
}

const char* op_text_refusal(const SectionOp& op) { return texts_are_utf8(op) ? nullptr : kTextNotUtf8; }

OpResult apply_page_op(const PageOpContext& context, const PageOp& op) {
  if (const auto target = target_of(op)) {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    if (auto on_page = require_on_page(**working, *target); !on_page) return on_page;
  }
  return std::visit(
      overloaded{
          [&](const page_op::Text& o) -> OpResult {
            if (const char* refusal = paragraph_text_refusal(o.with)) return refuse(refusal);
            return apply_text_op(context, o.text, o.range, o.with);
          },
          [&](const page_op::Format& o) { return apply_format_op(context, o.text, o.range, o.set, o.clear); },
          [&](const page_op::Link& o) { return apply_link(context, o); },
          [&](const page_op::Equation& o) { return apply_equation(context, o); },
          [&](const page_op::Date& o) { return apply_date(context, o); },
          [&](const page_op::Color& o) { return apply_page_color(context, o); },
          [&](const page_op::RuleLines& o) { return apply_rule_lines(context, o); },
          [&](const page_op::Insert& o) { return insert_paragraphs(context, o.container, o.before, o.paragraphs); },
          [&](const page_op::Split& o) { return apply_split(context, o); },
          [&](const page_op::Join& o) { return apply_join(context, o); },
          [&](const page_op::Move& o) { return move_content(context, o.object, o.parent, o.before); },
          [&](const page_op::Delete& o) { return apply_delete(context, o); },
          [&](const page_op::Level& o) { return apply_level(context, o); },
          [&](const page_op::Outline& o) { return apply_outline_op(context, o.edit, o.object); },
          [&](const page_op::Paragraph& o) { return apply_paragraph_format(context, o); },
          [&](const page_op::Style& o) { return apply_style(context, o); },
          [&](const page_op::Unstyle& o) { return apply_unstyle(context, o); },
          [&](const page_op::Restyle& o) { return apply_restyle(context, o); },
          [&](const page_op::Media& o) { return apply_media(context, o); },
          [&](const page_op::List& o) { return apply_list(context, o); },
          [&](const page_op::Tags& o) { return apply_tags(context, o); },
          [&](const page_op::Add& o) { return apply_add(context, o); },
          [&](const page_op::Picture& o) { return apply_picture(context, o); },
          [&](const page_op::Attachment& o) { return apply_attachment(context, o); },
          [&](const page_op::Strokes& o) { return apply_strokes(context, o); },
          [&](const page_op::Table& o) { return apply_table(context, o); },
      },
      op);
}

}  // namespace onestore
