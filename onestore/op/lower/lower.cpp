#include "onestore/op/lower/lower.hpp"

#include <algorithm>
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
  auto applied = context.resolver ? context.resolver->resolve(op) : resolve_page_op(context.page, op);
  if (!applied) return std::unexpected(applied.error());
  context.ops.push_back(std::move(op));
  return {};
}

PageParagraph* WorkingLookup::paragraph(const ExGuid& id) {
  auto found = resolver_.paragraph_mut(id);
  return found ? *found : nullptr;
}

const Table* WorkingLookup::table(const ExGuid& id) {
  auto found = resolver_.table_mut(id);
  return found ? *found : nullptr;
}

const UnsettledPart::Side* unsettled_side(const LoweringContext& context, const IndexedPage& index) {
  if (!context.unsettled) return nullptr;
  if (index.page == context.unsettled->before.page) return &context.unsettled->before;
  if (index.page == context.unsettled->after.page) return &context.unsettled->after;
  return nullptr;
}

std::span<const IndexedParagraph> compared_paragraphs(const LoweringContext& context, const IndexedPage& index) {
  if (const UnsettledPart::Side* side = unsettled_side(context, index)) return side->paragraphs;
  return {index.paragraphs.begin(), index.paragraphs.end()};
}

bool settled_outline(const LoweringContext& context, const ExGuid& outline) {
  return context.unsettled && context.unsettled->settled.contains(outline);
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

namespace {

// Every definition the paragraphs refer to, at any depth: styles, lists and the definitions of tags.
void add_definition_references(std::span<const PageParagraph> paragraphs, std::vector<ExGuid>& out) {
  const auto add_tags = [&](const std::vector<Tag>& tags) {
    for (const Tag& tag : tags) {
      if (tag.definition) out.push_back(*tag.definition);
    }
  };
  for (const PageParagraph& paragraph : paragraphs) {
    if (paragraph.style) out.push_back(*paragraph.style);
    out.insert(out.end(), paragraph.lists.begin(), paragraph.lists.end());
    add_tags(paragraph.tags);
    std::visit(overloaded{
                   [&](const TextObject& text) { add_tags(text.tags); },
                   [&](const Table& table) {
                     add_tags(table.tags);
                     for (const TableRow& row : table.rows)
                       for (const TableCell& cell : row.cells) add_definition_references(cell.paragraphs, out);
                   },
                   [&](const Image& image) { add_tags(image.tags); },
                   [&](const Attachment& attachment) { add_tags(attachment.tags); },
                   [](const Ink&) {},
                   [](const Unsupported&) {},
               },
               paragraph.content);
  }
}

// Defined alike on both pages, or on neither.
bool same_definition(const std::map<ExGuid, Definition>& a, const std::map<ExGuid, Definition>& b,
                     const ExGuid& id) {
  const auto x = a.find(id);
  const auto y = b.find(id);
  if (x == a.end() || y == b.end()) return x == a.end() && y == b.end();
  return x->second == y->second;
}

UnsettledPart::Side unsettled_side_of(const IndexedPage& index, const std::set<ExGuid>& settled) {
  UnsettledPart::Side side;
  side.page = index.page;
  std::vector<const PageParagraph*> deep;
  for (const auto& [id, outline] : index.outlines) {
    if (settled.contains(id)) continue;
    side.holders.push_back(id);
    deep.clear();
    collect_paragraphs_deep(outline->paragraphs, deep);
    for (const PageParagraph* paragraph : deep) {
      side.paragraphs.emplace_back(paragraph->id, paragraph);
      side.holders.push_back(paragraph->id);
      if (const auto* table = std::get_if<Table>(&paragraph->content)) {
        for (const TableRow& row : table->rows)
          for (const TableCell& cell : row.cells) side.holders.push_back(cell.id);
      }
    }
  }
  std::ranges::sort(side.paragraphs, {}, &IndexedParagraph::first);
  std::ranges::sort(side.holders);
  return side;
}

// The outlines the phases can leave alone, and what is left. None on a page whose identities repeat,
// where an operation aimed at one object could land on another of the same identity, and none in lenient
// mode, whose parents stand outside the outline. Title outlines are never settled: a changed page date
// rewrites the title's date fields.
std::optional<UnsettledPart> unsettled_part(const IndexedPage& before, const IndexedPage& after) {
  if (before.outside_parents_allowed || after.outside_parents_allowed) return std::nullopt;
  if (before.identities_repeat || after.identities_repeat) return std::nullopt;
  UnsettledPart part;
  std::vector<ExGuid> referred;
  for (const auto& [id, outline] : after.outlines) {
    if (after.title_outlines.contains(id) || before.title_outlines.contains(id)) continue;
    const auto was = before.outlines.find(id);
    if (was == before.outlines.end() || !(*was->second == *outline)) continue;
    referred.clear();
    add_definition_references(outline->paragraphs, referred);
    // Most paragraphs of an outline share a few styles and lists.
    std::ranges::sort(referred);
    referred.erase(std::ranges::unique(referred).begin(), referred.end());
    const bool alike = std::ranges::all_of(referred, [&](const ExGuid& definition) {
      return same_definition(before.page->definitions, after.page->definitions, definition);
    });
    if (alike) part.settled.insert(id);
  }
  part.before = unsettled_side_of(before, part.settled);
  part.after = unsettled_side_of(after, part.settled);
  return part;
}

// A paragraph of a settled outline as the working page holds it: everything but its text's characters
// and runs (a table's cells hold such paragraphs too), which are most of what a copy costs. Every field
// is named, so that one added to the records shows up here as a warning. Converted into its place in a
// list (emplace_back(ThinParagraph{...})), it is built there, not moved there.
struct ThinParagraph {
  const PageParagraph& of;

  operator PageParagraph() const {
    return PageParagraph{of.id,    of.parent, of.level, of.style, of.format, content(of.content),
                         of.lists, of.tags,   of.media, of.collapsed};
  }

  static std::vector<PageParagraph> list(const std::vector<PageParagraph>& paragraphs) {
    std::vector<PageParagraph> thin;
    thin.reserve(paragraphs.size());
    for (const PageParagraph& paragraph : paragraphs) thin.emplace_back(ThinParagraph{paragraph});
    return thin;
  }

  static ParagraphContent content(const ParagraphContent& from) {
    return std::visit(
        overloaded{
            [](const TextObject& text) -> ParagraphContent {
              return TextObject{text.id, text.date_field, Paragraph{}, text.tags};
            },
            [](const Table& table) -> ParagraphContent {
              Table thin{table.id, table.columns, {}, table.borders, table.layout, table.tags};
              thin.rows.reserve(table.rows.size());
              for (const TableRow& row : table.rows) {
                TableRow& r = thin.rows.emplace_back(TableRow{row.id, {}});
                r.cells.reserve(row.cells.size());
                for (const TableCell& cell : row.cells) {
                  r.cells.push_back(TableCell{cell.id, cell.layout, cell.indents, cell.shading, list(cell.paragraphs),
                                              cell.unsupported});
                }
              }
              return thin;
            },
            [](const auto& other) -> ParagraphContent { return other; },
        },
        from);
  }
};

// The page the run starts from: the page before, its settled outlines thinned. No operation reaches into
// a settled outline, and what reads the whole working page (the definitions still referred to, the
// identities and lists it holds, outline positions and widths) reads nothing a thin paragraph leaves out;
// only the working page's own title, which no phase reads, may come out otherwise.
Page working_page(const Page& before, const std::optional<UnsettledPart>& unsettled) {
  if (!unsettled || unsettled->settled.empty()) return before;
  Page page{before.title,      before.identity, before.created, before.margin_origin, before.rtl,
            before.color,      before.rule_lines, {},            before.definitions};
  page.objects.reserve(before.objects.size());
  for (const PageObject& object : before.objects) {
    const auto* outline = std::get_if<Outline>(&object);
    if (!outline || !unsettled->settled.contains(outline->id)) {
      page.objects.push_back(object);
      continue;
    }
    page.objects.emplace_back(Outline{outline->id, outline->title, outline->min_width, outline->layout,
                                      outline->indents, ThinParagraph::list(outline->paragraphs),
                                      outline->unsupported});
  }
  return page;
}

}  // namespace

Result<ExGuid> lowering_identity() {
  auto id = new_ex_guid();
  if (!id) return std::unexpected(store_error(id.error()));
  return *id;
}

Result<std::vector<PageOp>> lower_page_edits(LoweringContext context, const Page& before, const Page& after,
                                             const IndexedPage& before_index, const IndexedPage& after_index) {
  context.unsettled = unsettled_part(before_index, after_index);
  context.page = working_page(before, context.unsettled);
  // Made here, where the working page stays put for the whole run.
  context.resolver = std::make_unique<PageResolver>(context.page);
  if (auto r = check_page_change(context, before, after, before_index, after_index); !r)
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
  return lower_page_edits(LoweringContext{}, before, after, *before_index, *after_index);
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
  if (anchor) context.anchor = LoweringAnchor{anchor->parent.value_or(outline), anchor->id};
  return lower_page_edits(std::move(context), before_page, after_page, *before_index, *after_index);
}

}  // namespace onestore
