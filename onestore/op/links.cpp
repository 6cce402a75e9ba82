#include "onestore/op/links.hpp"

#include <variant>

#include "onestore/op/apply_entries.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/page/selection.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

OpResult check_new_paragraph(const PageParagraph& paragraph) {
  const auto* text = std::get_if<TextObject>(&paragraph.content);
  if (paragraph.style || !paragraph.lists.empty() || !paragraph.tags.empty() || paragraph.collapsed ||
      (text && !text->tags.empty())) {
    return refuse("Set styles, lists, tags and collapse state with their own ops");
  }
  if (!paragraph.media.recordings.empty() || paragraph.media.time_ms) {
    return refuse("Link a paragraph to a recording with its own op");
  }
  return std::visit(overloaded{
                        [](const TextObject& t) -> OpResult {
                          if (t.date_field) return refuse("New paragraphs contain plain text without fields");
                          return {};
                        },
                        [](const Table& table) -> OpResult {
                          if (!table.tags.empty()) return refuse("Set a table's tags with their own op");
                          for (const TableRow& row : table.rows) {
                            for (const TableCell& cell : row.cells) {
                              for (const PageParagraph& inner : cell.paragraphs) {
                                if (auto checked = check_new_paragraph(inner); !checked) return checked;
                              }
                            }
                          }
                          return {};
                        },
                        [](const auto&) -> OpResult { return {}; },
                    },
                    paragraph.content);
}

OpResult apply_link(const PageOpContext& context, const page_op::Link& op) {
  std::vector<PageOp> ops;
  {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    auto text = resolve_text_selection((*working)->view.decoded, (*working)->view.parents, op.text);
    if (!text) return bare(text.error());
    auto built = build_link_ops(*text, op.text, op.range.start, op.range.end, op.target);
    if (!built) return bare(built.error());
    ops = std::move(*built);
  }
  // Each operation obtains the working revision anew: the one before may have replaced it.
  for (const PageOp& expanded : ops) {
    if (auto applied = apply_page_op(context, expanded); !applied) return applied;
  }
  return {};
}

}  // namespace onestore
