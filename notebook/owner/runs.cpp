// Runs are looked up by page for every text operation of a submitted edit, so an edit of a page without a
// run costs one map lookup; the page models are read only for an edit that may join a run.
#include "notebook/owner/runs.hpp"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "notebook/merge/order.hpp"
#include "notebook/merge/page_copies.hpp"
#include "notebook/owner/typing.hpp"
#include "onestore/op/lower/text.hpp"
#include "onestore/page/open.hpp"
#include "onestore/page/text/text.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {

using onestore::ExGuid;
namespace po = onestore::page_op;
namespace so = onestore::section_op;

namespace {

// The texts of the page's outline paragraphs (not its title), in document order.
template <class Page, class Text = std::conditional_t<std::is_const_v<Page>, const onestore::TextObject, onestore::TextObject>>
std::vector<Text*> body_texts(Page& page) {
  std::vector<Text*> texts;
  for (auto& object : page.objects) {
    auto* outline = std::get_if<onestore::Outline>(&object);
    if (!outline) continue;
    for (auto& paragraph : outline->paragraphs) {
      if (auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) texts.push_back(text);
    }
  }
  return texts;
}

// The copy's page with the keystroke typed into it, or none when the run does not take the keystroke.
std::optional<onestore::Page> typed_into_copy(ConflictRun& run, onestore::OpenSection& working, const ExGuid& page,
                                              const po::Text& text) {
  if (text.range.start != text.range.end) return std::nullopt;
  // The copy may have been deleted since (by either writer): its space stays, but it takes nothing more.
  if (auto listed = lists_conflict_page(working, page, run.copy); !listed || !*listed) return std::nullopt;
  auto model = onestore::open_page_model(working, page);
  auto copy = onestore::open_page_model(working, run.copy);
  if (!model || !copy) return std::nullopt;
  const std::vector<const onestore::TextObject*> ours = body_texts(std::as_const(*model));
  const std::vector<onestore::TextObject*> kept = body_texts(*copy);
  if (ours.size() != kept.size()) return std::nullopt;
  const auto at = std::ranges::find(ours, text.text, &onestore::TextObject::id);
  if (at == ours.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(at - ours.begin());
  onestore::TextObject& target = *kept[index];
  if (!run.marked.contains(target.id)) return std::nullopt;
  const std::string& shown = (*at)->text.text;
  // The caret moves over the difference between the page's paragraph and the copy's as a window moves a
  // caret over a change of its text: kept before it, behind it when inside, shifted when after it. A
  // caret beyond the page's text stands at its end: the writer saw keystrokes of its own there that went
  // into the copy.
  auto length = onestore::utf16_units(shown);
  if (!length) return std::nullopt;
  std::uint32_t caret = std::min(text.range.start, *length);
  if (run.paragraph == index) {
    caret = run.caret;
  } else {
    const auto carried = carried_caret(shown, target.text.text, caret);
    if (!carried) return std::nullopt;
    caret = *carried;
  }
  auto into = onestore::byte_offset(target.text.text, caret);
  if (!into) return std::nullopt;
  onestore::Format format;
  if (auto span = onestore::run_at(target.text, caret); span && *span) format = (*span)->format;
  const onestore::Paragraph typed{text.with, {onestore::Span{text.with.size(), std::move(format)}}};
  target.text = onestore::spliced_text(target.text, *into, *into, typed);
  auto written = onestore::utf16_units(text.with);
  if (!written) return std::nullopt;
  run.paragraph = index;
  run.caret = caret + *written;
  return std::move(*copy);
}

}  // namespace

void start_conflict_runs(ConflictRuns& runs, const std::vector<std::pair<std::string, onestore::Edit>>& copies,
                         const std::map<ExGuid, std::uint64_t>& typed) {
  const std::lock_guard lock(runs.mutex);
  for (const auto& [author, edit] : copies) {
    for (const onestore::Op& op : edit.ops) {
      const auto* section = std::get_if<onestore::op::Section>(&op);
      const auto* conflict = section ? std::get_if<so::Conflict>(&section->op) : nullptr;
      if (!conflict) continue;
      const auto last = typed.find(conflict->of);
      runs.pages.insert_or_assign(conflict->of, ConflictRun{ExGuid{conflict->creation.guid, 1},
                                                            author,
                                                            {conflict->objects.begin(), conflict->objects.end()},
                                                            last == typed.end() ? edit.at : last->second,
                                                            std::nullopt,
                                                            0});
    }
  }
}

onestore::Edit carry_into_conflict_runs(ConflictRuns& runs, onestore::OpenSection& working, std::string_view author,
                                        onestore::Edit edit) {
  const std::lock_guard lock(runs.mutex);
  if (runs.pages.empty()) return edit;
  std::vector<onestore::Op> ops;
  for (onestore::Op& op : edit.ops) {
    const auto* page = std::get_if<onestore::op::Page>(&op);
    const auto* text = page ? std::get_if<po::Text>(&page->op) : nullptr;
    const auto run = text ? runs.pages.find(page->space) : runs.pages.end();
    if (run == runs.pages.end() || run->second.author != author) {
      ops.push_back(std::move(op));
      continue;
    }
    std::optional<onestore::Page> typed;
    if (edit.at <= run->second.last + kConflictRunGap) typed = typed_into_copy(run->second, working, page->space, *text);
    // The run's copy takes the keystroke in place: the page keeps one copy of the run, and the file only
    // what the keystroke changed in it.
    std::optional<onestore::SectionOp> refilled;
    if (typed) {
      if (auto made = conflict_refill_op(page->space, run->second.copy, *typed, std::string(author),
                                         {run->second.marked.begin(), run->second.marked.end()})) {
        refilled = std::move(*made);
      }
    }
    if (!refilled) {
      runs.pages.erase(run);
      ops.push_back(std::move(op));
      continue;
    }
    run->second.last = std::max(run->second.last, edit.at);
    ops.push_back(onestore::op::Section{std::move(*refilled)});
  }
  edit.ops = std::move(ops);
  return edit;
}

}  // namespace notebook
