// Lowering: the difference between two page models, the page before and after an edit, as the list of
// page operations that turns the one into the other.
//
// Nothing here touches a section. Every operation a phase produces is first carried out on the working
// page (a copy of the page before, but for the texts of outlines no phase walks) through the page-model
// resolver, and is recorded only when that succeeds; so each phase compares the page after with the
// working page as the earlier phases left it, and the recorded list applies cleanly to a page equal to
// the page before. The phases run in a fixed order (lower_page_edits): structure first, so that the
// property phases find every paragraph in place; equations before the text difference; the text
// difference before character formatting, whose phase is also the check that every text edit converged.
// A failed lowering returns one error and no operations.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "onestore/page/index.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/result.hpp"

namespace onestore {

// The read-only index of a page model every phase looks things up in; `parents` is each paragraph's owner
// (its parent paragraph, else its outline or cell).
using IndexedPage = PageModelIndex;

// Owner identity to its child paragraphs in order, as the split and join detection leave the page before's.
using ChildrenMap = SortedMap<ExGuid, std::vector<ExGuid>>;

// A paragraph of the edited outline and its parent (or the outline when it has none).
struct LoweringAnchor {
  ExGuid parent;
  ExGuid paragraph;
};

// One paragraph of an index: its identity and where it stands on its page.
using IndexedParagraph = std::pair<ExGuid, const PageParagraph*>;

// What the driver found before the phases run: the outlines that are equal on both pages, as is every
// definition their paragraphs refer to, and what is left outside them. No operation of any phase reaches
// into a settled outline (each is recorded for a difference, and a settled outline has none, on the
// working page too, which no operation elsewhere changes), so the phases walk only what is left. The
// checks of whole pages (identities, tables, empty outlines) still see everything.
struct UnsettledPart {
  // Of each page: the paragraphs outside settled outlines and the keys of its children map outside them
  // (outlines, cells, paragraphs), both in identity order.
  struct Side {
    const Page* page = nullptr;
    std::vector<IndexedParagraph> paragraphs;
    std::vector<ExGuid> holders;
  };
  std::set<ExGuid> settled;  // outline identities
  Side before;
  Side after;
};

struct LoweringContext {
  // The working page: the page before with every recorded op applied; in a driver's run, the settled
  // outlines hold their paragraphs without their texts, which nothing of the run reads.
  Page page;
  std::vector<PageOp> ops;              // recorded, in order
  std::set<ExGuid> created;             // identities the lowering brought onto the working page as new
  std::optional<LoweringAnchor> anchor; // set only when lowering the change of one outline
  // Set by the driver for its run: the resolver over `page` that every operation is carried out by,
  // keeping where it found things from one operation to the next. Without it each operation is resolved
  // on its own and each phase looks things up through a resolver of its own.
  std::unique_ptr<PageResolver> resolver;
  // Set by the driver: what the phases need to walk. Without it they walk every paragraph.
  std::optional<UnsettledPart> unsettled;
};

// The working page as a phase looks things up in it: through the context's resolver when it has one,
// else through one of the phase's own.
class WorkingLookup {
 public:
  explicit WorkingLookup(LoweringContext& context)
      : resolver_(context.resolver ? *context.resolver : own_.emplace(context.page)) {}
  WorkingLookup(const WorkingLookup&) = delete;
  WorkingLookup& operator=(const WorkingLookup&) = delete;

  // The first paragraph in document order with the identity, null when there is none.
  PageParagraph* paragraph(const ExGuid& id);
  const Table* table(const ExGuid& id);

 private:
  std::optional<PageResolver> own_;
  PageResolver& resolver_;
};

// The paragraphs of an indexed page (the page before or after), each with its identity, in identity
// order, that the phases compare: those outside the settled outlines when the driver found some, else all.
std::span<const IndexedParagraph> compared_paragraphs(const LoweringContext& context, const IndexedPage& index);
// Calls f(holder, children) for the entries of the index's children map the phases compare, the same way,
// in identity order, until f fails.
template <class F>
Result<void> for_each_compared_holder(const LoweringContext& context, const IndexedPage& index, F&& f);
// Whether the phases leave the outline alone.
bool settled_outline(const LoweringContext& context, const ExGuid& outline);

// The two entry points. `lower_outline_change` lowers an edit confined to the paragraphs of one outline,
// in lenient mode (a paragraph's parent may stand outside the list).
Result<std::vector<PageOp>> lower_page_change(const Page& before, const Page& after);
Result<std::vector<PageOp>> lower_outline_change(const ExGuid& outline, std::span<const PageParagraph> before,
                                                 std::span<const PageParagraph> after,
                                                 const PageParagraph* anchor,
                                                 const std::map<ExGuid, Definition>& definitions);

// The geometry of an outline (or of another object that moves as one) from `previous` to `present`: a
// Position when x or y differ, with both set, then a Width when the maximum width or the user-set flag
// differ, with a width set; else "An outline position needs both coordinates" or "An outline width cannot
// be removed" and no operation. Other layout fields make none.
Result<std::vector<PageOp>> outline_geometry_ops(const ExGuid& outline, const Layout& previous,
                                                 const Layout& present);

// The text a paragraph holds once the phases turned `before` into `after` (the same paragraph, its text
// object kept): an equation written whole under the style and format it had (the equation phase); else
// the Text operation of the changed middle (the inserted text takes the run at its start), the style
// change, then the Format operations that make the runs agree, each laid over the paragraph's style with
// an unset language made 1033. A language `after` leaves unset where the text has one stays, since no
// operation takes one away. `definitions` holds the styles of both. With `open_languages`, a run of
// plain text keeps no language where neither text gave it one, for a caller that reads such a run as the
// store's, whose 1033 the Format operations only defaulted. Paragraph attributes come before the Format
// operations, set as the paragraph-attribute phase sets them (paragraph_format_change).
Result<Paragraph> stored_paragraph_text(const PageParagraph& before, const PageParagraph& after,
                                        const std::map<ExGuid, Definition>& definitions, bool open_languages);

// Whether the lowering takes `added`, a new text paragraph standing right after `left` (a text paragraph
// of the page before, `left_now` the same paragraph after the change), as split off it rather than
// inserted: `left` keeps its text object and its style is `added`'s, it holds plain text outside a title
// (`title`), the cut leaves `left_now` the first part and `added` the rest (an empty rest only under a
// style), outside a link, and `left` has no more lists than a split copies. An inserted paragraph takes
// the store's inserted form (normalize_inserted_paragraph), a split-off one keeps its runs. A text of
// `left` that cannot be measured is a failure.
Result<bool> lowered_as_split(const PageParagraph& left, const PageParagraph& left_now, const PageParagraph& added,
                              bool title);

// The phases in their order; consumes the context, whose working page it makes of `before`.
Result<std::vector<PageOp>> lower_page_edits(LoweringContext context, const Page& before, const Page& after,
                                             const IndexedPage& before_index, const IndexedPage& after_index);

// The only way a phase records an operation: applied to the working page first, dropped when refused.
Result<void> push_page_op(LoweringContext& context, PageOp op);

// Each paragraph in order, each table paragraph followed by its cells' paragraphs, row by row, cell by
// cell, depth first.
void collect_paragraphs_deep(std::span<const PageParagraph> paragraphs, std::vector<const PageParagraph*>& out);

// A copy of a paragraph without what later phases set through their own operations: lists, tags (its
// own and its content's), media, style, collapse state; cells of a table hold bare copies too.
PageParagraph bare_paragraph(const PageParagraph& paragraph);

// A text that is equal for two titles (identity, date, layout, outline identities) or two unsupported
// objects (identity, JCID, layout) exactly when those fields are; none for every other object.
std::optional<std::string> frozen_object_fingerprint(const PageObject& object);

// A fresh identity for a phase, failing as a store error.
Result<ExGuid> lowering_identity();

// The side of the unsettled part that describes `index`'s page, null when there is none.
const UnsettledPart::Side* unsettled_side(const LoweringContext& context, const IndexedPage& index);

template <class F>
Result<void> for_each_compared_holder(const LoweringContext& context, const IndexedPage& index, F&& f) {
  if (const UnsettledPart::Side* side = unsettled_side(context, index)) {
    for (const ExGuid& holder : side->holders) {
      const auto found = index.children.find(holder);
      if (found == index.children.end()) continue;
      if (auto r = f(found->first, found->second); !r) return r;
    }
    return {};
  }
  for (const auto& [holder, children] : index.children) {
    if (auto r = f(holder, children); !r) return r;
  }
  return {};
}

}  // namespace onestore
