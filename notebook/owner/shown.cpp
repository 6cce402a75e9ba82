// The page shown and the working page are compared once; only when they differ are both indexed and the
// edit's operations carried one after another, the hunks following each as the queue's rebase has them.
#include "notebook/owner/shown.hpp"

#include <mutex>
#include <utility>
#include <variant>

#include "notebook/merge/page_ops.hpp"
#include "onestore/page/open.hpp"
#include "onestore/page/text/text.hpp"

namespace notebook {

namespace po = onestore::page_op;

namespace {

// Where a caret goes that the other writer's insertion at its very place makes ambiguous: in front of
// it when the writer's caret stands right there in the working text (`own` is where the writer's
// latest keystroke left it), else behind it.
Tie tie_for(ChangedPage& page, const po::Text& text, const std::optional<std::uint32_t>& own) {
  if (text.range.start != text.range.end) return Tie::InFront;
  const TextChange change = text_hunks_for(page, text.text);
  auto* const* hunks = std::get_if<std::vector<TextHunk>*>(&change);
  if (!hunks) return Tie::InFront;
  const auto front = map_range_through_hunks(**hunks, text.range.start, text.range.end, Tie::InFront);
  const auto behind = map_range_through_hunks(**hunks, text.range.start, text.range.end, Tie::Behind);
  if (!front || !behind || *front == *behind) return Tie::InFront;
  return own && *own == front->start ? Tie::InFront : Tie::Behind;
}

// The working text's value, from the page's index.
const std::string* indexed_text(const PageIndex& index, const onestore::ExGuid& text) {
  const auto found = index.entries.find(text);
  if (found == index.entries.end()) return nullptr;
  const auto* shell = std::get_if<shell::Text>(&found->second.shell);
  return shell ? &shell->text.text : nullptr;
}

}  // namespace

onestore::Edit carry_from_shown_page(Typing& typing, const onestore::OpenSection& working, std::string_view author,
                                     const std::optional<ShownPage>& shown, onestore::Edit edit) {
  if (!shown) return edit;
  auto model = onestore::open_page_model(working, shown->page);
  if (!model || *model == shown->model) return edit;
  ChangedPage page{index_page(shown->model), index_page(*model), {}, {}};
  // Where the writer's caret stands in the working text, for each text this edit types into: first where
  // its latest keystroke left it, then behind each operation of this edit.
  std::optional<std::pair<onestore::ExGuid, std::uint32_t>> caret;
  {
    const std::lock_guard lock(typing.mutex);
    const auto known = typing.carets.find(author);
    if (known != typing.carets.end()) {
      const std::string* now = indexed_text(page.remote, known->second.text);
      const auto carried = now ? carried_caret(known->second.seen, *now, known->second.caret) : std::nullopt;
      if (carried) caret.emplace(known->second.text, *carried);
    }
  }
  std::vector<onestore::Op> ops;
  ops.reserve(edit.ops.size());
  for (onestore::Op& op : edit.ops) {
    auto* on_page = std::get_if<onestore::op::Page>(&op);
    if (!on_page || on_page->space != shown->page) {
      ops.push_back(std::move(op));
      continue;
    }
    auto* text = std::get_if<po::Text>(&on_page->op);
    std::optional<std::uint32_t> own;
    if (text && caret && caret->first == text->text) own = caret->second;
    const Tie tie = text ? tie_for(page, *text, own) : Tie::InFront;
    onestore::PageOp moved = on_page->op;
    const Verdict verdict = rebase_page_op(page, moved, tie);
    if (verdict == Verdict::Drop) continue;
    if (verdict == Verdict::Apply) on_page->op = std::move(moved);
    if (const auto* typed = std::get_if<po::Text>(&on_page->op)) {
      auto written = onestore::utf16_units(typed->with);
      if (written) caret.emplace(typed->text, typed->range.start + *written);
    }
    ops.push_back(std::move(op));
  }
  edit.ops = std::move(ops);
  return edit;
}

}  // namespace notebook
