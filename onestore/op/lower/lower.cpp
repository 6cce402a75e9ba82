#include "onestore/op/lower/lower.hpp"

#include <bit>
#include <cstdio>

#include "onestore/edit/routines.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/op/lower/accept.hpp"
#include "onestore/op/lower/page_properties.hpp"
#include "onestore/op/lower/paragraph_properties.hpp"
#include "onestore/op/lower/removals.hpp"
#include "onestore/op/lower/split_join.hpp"
#include "onestore/op/lower/structure.hpp"
#include "onestore/op/lower/tags.hpp"
#include "onestore/op/lower/text.hpp"
#include "onestore/op/lower/top_level.hpp"
#include "onestore/page/error.hpp"
#include "onestore/page/identity.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

Result<void> push_page_op(LoweringContext& context, PageOp op) {
  // The working page would take what the stored page never will; refused here, a queued edit would fail
  // on every publish.
  if (const char* refusal = op_text_refusal(op)) return fail(refusal, 0);
  auto applied = resolve_page_op(context.page, op);
  if (!applied) return std::unexpected(applied.error());
  context.ops.push_back(std::move(op));
  return {};
}

void collect_paragraphs_deep(std::span<const PageParagraph> paragraphs, std::vector<const PageParagraph*>& out) {
  for (const auto& paragraph : paragraphs) {
    out.push_back(&paragraph);
    const auto* table = std::get_if<Table>(&paragraph.content);
    if (!table) continue;
    for (const auto& row : table->rows)
      for (const auto& cell : row.cells) collect_paragraphs_deep(cell.paragraphs, out);
  }
}

PageParagraph bare_paragraph(const PageParagraph& paragraph) {
  PageParagraph bare = paragraph;
  bare.lists.clear();
  bare.tags.clear();
  bare.media = MediaIndex{};
  bare.style.reset();
  bare.collapsed = false;
  std::visit(overloaded{
                 [](TextObject& text) { text.tags.clear(); },
                 [](Table& table) {
                   table.tags.clear();
                   for (auto& row : table.rows)
                     for (auto& cell : row.cells)
                       for (auto& inner : cell.paragraphs) inner = bare_paragraph(inner);
                 },
                 [](Image& image) { image.tags.clear(); },
                 [](Attachment& attachment) { attachment.tags.clear(); },
                 [](Ink&) {},
                 [](Unsupported&) {},
             },
             bare.content);
  return bare;
}

namespace {

// Floats by their bits, so that two renderings are equal exactly when the values are identical.
void put_float(std::string& out, const std::optional<float>& value) {
  char buffer[16];
  if (!value) {
    out += "-,";
    return;
  }
  // The two zeros compare equal, so they must render alike.
  const float v = *value == 0.0f ? 0.0f : *value;
  std::snprintf(buffer, sizeof buffer, "%08x,", std::bit_cast<std::uint32_t>(v));
  out += buffer;
}

void put_layout(std::string& out, const Layout& layout) {
  put_float(out, layout.x);
  put_float(out, layout.y);
  put_float(out, layout.max_width);
  out += !layout.width_set_by_user ? "-," : *layout.width_set_by_user ? "1," : "0,";
  put_float(out, layout.max_height);
  put_float(out, layout.reserved_width);
}

}  // namespace

std::optional<std::string> frozen_object_fingerprint(const PageObject& object) {
  if (const auto* title = std::get_if<Title>(&object)) {
    std::string out = "title " + ex_guid_text(title->id) + " " + (title->date ? ex_guid_text(*title->date) : "-") +
                      " ";
    put_layout(out, title->layout);
    for (const auto& outline : title->outlines) out += " " + ex_guid_text(outline.id);
    return out;
  }
  if (const auto* unsupported = std::get_if<Unsupported>(&object)) {
    std::string out = "unsupported " + ex_guid_text(unsupported->id) + " " + std::to_string(unsupported->jcid) + " ";
    put_layout(out, unsupported->layout);
    return out;
  }
  return std::nullopt;
}

Result<ExGuid> lowering_identity() {
  auto id = new_ex_guid();
  if (!id) return std::unexpected(store_error(id.error()));
  return *id;
}

Result<std::vector<PageOp>> lower_page_edits(LoweringContext context, const Page& before, const Page& after,
                                             const IndexedPage& before_index, const IndexedPage& after_index) {
  if (auto r = check_page_change(before, after, before_index, after_index); !r)
    return std::unexpected(r.error());
  ChildrenMap children = before_index.children;
  std::set<ExGuid> joined;
  if (auto r = detect_splits(context, before_index, after_index, children); !r) return std::unexpected(r.error());
  if (auto r = detect_joins(context, before_index, after_index, children, joined); !r)
    return std::unexpected(r.error());
  if (auto r = lower_existing_objects(context, before, after, before_index, after_index); !r)
    return std::unexpected(r.error());
  if (auto r = lower_object_order(context, before_index, after_index); !r) return std::unexpected(r.error());
  if (auto r = lower_structural_edits(context, before_index, after_index, children); !r)
    return std::unexpected(r.error());
  if (auto r = lower_removals(context, before_index, after_index, joined); !r) return std::unexpected(r.error());
  if (auto r = lower_paragraph_levels(context, after_index); !r) return std::unexpected(r.error());
  if (auto r = lower_equations(context, after_index); !r) return std::unexpected(r.error());
  if (auto r = lower_page_properties(context, before, after); !r) return std::unexpected(r.error());
  if (auto r = lower_text_changes(context, after_index); !r) return std::unexpected(r.error());
  if (auto r = lower_paragraph_styles(context, after.definitions, after_index); !r)
    return std::unexpected(r.error());
  if (auto r = lower_paragraph_lists(context, after.definitions, after_index); !r)
    return std::unexpected(r.error());
  if (auto r = lower_paragraph_tags(context, after.definitions, after_index); !r)
    return std::unexpected(r.error());
  if (auto r = lower_paragraph_media(context, after_index); !r) return std::unexpected(r.error());
  if (auto r = lower_paragraph_formats(context, after_index); !r) return std::unexpected(r.error());
  if (auto r = lower_text_formatting(context, before_index, after_index); !r) return std::unexpected(r.error());
  if (auto r = lower_outline_states(context, before_index.outlines, after_index); !r)
    return std::unexpected(r.error());
  return std::move(context.ops);
}

Result<std::vector<PageOp>> lower_page_change(const Page& before, const Page& after) {
  auto before_index = index_page_model(before, false);
  if (!before_index) return std::unexpected(before_index.error());
  auto after_index = index_page_model(after, false);
  if (!after_index) return std::unexpected(after_index.error());
  LoweringContext context;
  context.page = before;
  return lower_page_edits(std::move(context), before, after, *before_index, *after_index);
}

Result<std::vector<PageOp>> lower_outline_change(const ExGuid& outline, std::span<const PageParagraph> before,
                                                 std::span<const PageParagraph> after,
                                                 const PageParagraph* anchor,
                                                 const std::map<ExGuid, Definition>& definitions) {
  const Page before_page = single_outline_page(outline, definitions, before);
  const Page after_page = single_outline_page(outline, definitions, after);
  auto before_index = index_page_model(before_page, true);
  if (!before_index) return std::unexpected(before_index.error());
  auto after_index = index_page_model(after_page, true);
  if (!after_index) return std::unexpected(after_index.error());
  LoweringContext context;
  context.page = before_page;
  if (anchor) context.anchor = LoweringAnchor{anchor->parent.value_or(outline), anchor->id};
  return lower_page_edits(std::move(context), before_page, after_page, *before_index, *after_index);
}

}  // namespace onestore
