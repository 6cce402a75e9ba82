// The page shown and the working page are compared once; only when they differ are both indexed and the
// edit's operations carried one after another, the hunks following each as the queue's rebase has them.
// An edit that goes on typing behind the window's latest keystroke indexes the working page alone (and
// the window's two pages when it took one up since). The working page is decoded and indexed once for
// the carry and the typing note together (WorkingPages), and the pages kept for the window's next edit
// are the shown page and the working model themselves, moved rather than copied.
#include "notebook/owner/shown.hpp"

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <variant>

#include "notebook/merge/page_ops.hpp"
#include "onestore/page/op/resolve.hpp"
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

// The text's value in the indexed page, if it holds the text.
const onestore::Paragraph* paragraph_of(const PageIndex& index, const onestore::ExGuid& text) {
  const auto found = index.entries.find(text);
  if (found == index.entries.end()) return nullptr;
  const auto* shell = std::get_if<shell::Text>(&found->second.shell);
  return shell ? &shell->text : nullptr;
}

const std::string* indexed_text(const PageIndex& index, const onestore::ExGuid& text) {
  const onestore::Paragraph* paragraph = paragraph_of(index, text);
  return paragraph ? &paragraph->text : nullptr;
}

// The hunks that turn text `text` of `from` into that of `to`: none when either lacks it or both hold it
// alike.
std::vector<TextHunk> compared_hunks(const PageIndex& from, const PageIndex& to, const onestore::ExGuid& text) {
  const onestore::Paragraph* a = paragraph_of(from, text);
  const onestore::Paragraph* b = paragraph_of(to, text);
  if (!a || !b || *a == *b) return {};
  return diff_text_hunks(*a, *b);
}

// `page` behind the edit's operations on page `id`, as a window makes it; none when one of them does not
// resolve on it.
std::optional<onestore::Page> page_behind(onestore::Page page, const onestore::ExGuid& id, const onestore::Edit& edit) {
  for (const onestore::Op& op : edit.ops) {
    const auto* on_page = std::get_if<onestore::op::Page>(&op);
    if (!on_page || on_page->space != id) continue;
    if (!onestore::resolve_page_op(page, on_page->op)) return std::nullopt;
  }
  return page;
}

// Where the window's caret stands behind the edit's text operations on the shown page, in the window's
// offsets; none when the edit types into no text there.
std::optional<std::pair<onestore::ExGuid, std::uint32_t>> window_caret(const onestore::ExGuid& page,
                                                                       const onestore::Edit& edit) {
  std::optional<std::pair<onestore::ExGuid, std::uint32_t>> caret;
  for (const onestore::Op& op : edit.ops) {
    const auto* on_page = std::get_if<onestore::op::Page>(&op);
    const auto* text = on_page && on_page->space == page ? std::get_if<po::Text>(&on_page->op) : nullptr;
    if (!text) continue;
    const auto written = onestore::utf16_units(text->with);
    if (!written) return std::nullopt;
    caret.emplace(text->text, text->range.start + *written);
  }
  return caret;
}

// The edit when it goes on typing right behind the window's latest keystroke: every operation on the
// shown page an insertion at the window's caret there, as the window carried it over what it took up
// since (the window carries a caret as carried_caret does). Each then goes behind the writer's latest
// keystroke as the working text holds it: the window's own comparison of two texts cannot tell an equal
// text the other writer inserted right in front of its own from its own, the owner can. None otherwise.
std::optional<onestore::Edit> continued_typing(const WindowCarry& last, const ShownPage& shown, const TypedCaret& own,
                                               const PageIndex& index, const onestore::Edit& edit) {
  if (!last.caret || last.caret->first != own.text) return std::nullopt;
  const onestore::ExGuid& text = own.text;
  std::optional<std::uint32_t> expected = last.caret->second;
  if (!(last.shown == shown.model)) {
    const PageIndex before = index_page(last.shown);
    const PageIndex after = index_page(shown.model);
    const std::string* was = indexed_text(before, text);
    const std::string* now = indexed_text(after, text);
    expected = was && now ? carried_caret(*was, *now, *expected) : std::nullopt;
  }
  const std::string* value = indexed_text(index, text);
  std::optional<std::uint32_t> at = value ? carried_caret(own.seen, *value, own.caret) : std::nullopt;
  if (!expected || !at) return std::nullopt;
  onestore::Edit continued = edit;
  bool typed = false;
  for (onestore::Op& op : continued.ops) {
    auto* on_page = std::get_if<onestore::op::Page>(&op);
    if (!on_page || on_page->space != shown.page) continue;
    auto* insertion = std::get_if<po::Text>(&on_page->op);
    if (!insertion || insertion->text != text || insertion->range.start != *expected ||
        insertion->range.end != *expected) {
      return std::nullopt;
    }
    const auto written = onestore::utf16_units(insertion->with);
    if (!written) return std::nullopt;
    insertion->range = {*at, *at};
    *expected += *written;
    *at += *written;
    typed = true;
  }
  if (!typed) return std::nullopt;
  return continued;
}

}  // namespace

onestore::Edit carry_from_shown_page(Typing& typing, WorkingPages& working, std::string_view author,
                                     std::optional<ShownPage> shown, onestore::Edit edit) {
  if (!shown) return edit;
  const onestore::Page* model = working.model(shown->page);
  const auto typed_to = window_caret(shown->page, edit);
  std::optional<WindowCarry>& last = working.replaced;
  std::optional<TypedCaret> own;
  {
    const std::lock_guard lock(typing.mutex);
    if (const auto window = typing.windows.find(author); window != typing.windows.end()) {
      last = std::move(window->second);
      typing.windows.erase(window);
    }
    if (const auto known = typing.carets.find(author); known != typing.carets.end()) own = known->second;
  }
  if (!model) return edit;
  // The window's page behind the edit as the window made it, from the edit as it came; the shown page
  // itself is not read after this.
  const auto shown_behind = [&] { return page_behind(std::move(shown->model), shown->page, edit); };
  // The window's page and the working page behind the edit, and the places known between them. The
  // working page's model goes into what is kept: nothing reads it after this.
  const auto keep = [&](onestore::Edit carried, std::map<onestore::ExGuid, std::vector<TextHunk>> hunks,
                        std::optional<onestore::Page> behind) {
    std::optional<onestore::Page> working_behind;
    if (behind) {
      if (auto taken = working.take(shown->page)) working_behind = page_behind(std::move(*taken), shown->page, carried);
    }
    if (working_behind) {
      const std::lock_guard lock(typing.mutex);
      typing.windows.insert_or_assign(std::string(author),
                                      WindowCarry{shown->page, std::move(*behind), std::move(*working_behind),
                                                  std::move(hunks), false, typed_to});
    }
    return carried;
  };
  const bool known_window = last && last->settled && last->page == shown->page;
  if (known_window && own) {
    if (const PageIndex* index = working.index(shown->page)) {
      if (auto continued = continued_typing(*last, *shown, *own, *index, edit)) {
        return keep(std::move(*continued), {}, shown_behind());
      }
    }
  }
  if (*model == shown->model) {
    std::optional<onestore::Page> behind = shown_behind();
    return keep(std::move(edit), {}, std::move(behind));
  }
  // The places known since the window's latest edit, when it still shows the page behind that edit and
  // the working page is the one that edit left, moved by rebases only.
  std::map<onestore::ExGuid, std::vector<TextHunk>> places;
  if (known_window && last->working == *model && last->shown == shown->model) places = std::move(last->hunks);
  ChangedPage page{index_page(shown->model), index_page(*model), std::move(places), {}};
  std::optional<onestore::Page> behind = shown_behind();
  // Where the writer's caret stands in the working text, for each text this edit types into: first where
  // its latest keystroke left it, then behind each operation of this edit.
  std::optional<std::pair<onestore::ExGuid, std::uint32_t>> caret;
  if (own) {
    const std::string* now = indexed_text(page.remote, own->text);
    const auto carried = now ? carried_caret(own->seen, *now, own->caret) : std::nullopt;
    if (carried) caret.emplace(own->text, *carried);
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
    std::optional<std::uint32_t> at;
    if (text && caret && caret->first == text->text) at = caret->second;
    const Tie tie = text ? tie_for(page, *text, at) : Tie::InFront;
    onestore::PageOp moved = on_page->op;
    const Verdict verdict = rebase_page_op(page, moved, tie);
    if (verdict != Verdict::Apply) behind.reset();  // the hunks did not follow it
    if (verdict == Verdict::Drop) continue;
    if (verdict == Verdict::Apply) on_page->op = std::move(moved);
    if (const auto* typed = std::get_if<po::Text>(&on_page->op)) {
      auto written = onestore::utf16_units(typed->with);
      if (written) caret.emplace(typed->text, typed->range.start + *written);
    }
    ops.push_back(std::move(op));
  }
  edit.ops = std::move(ops);
  return keep(std::move(edit), std::move(page.hunks), std::move(behind));
}

void note_window_edit(Typing& typing, const onestore::OpenSection& working, std::string_view author,
                      const onestore::Edit& edit, bool applied) {
  std::set<onestore::ExGuid> pages;
  for (const onestore::Op& op : edit.ops) {
    if (const auto* on_page = std::get_if<onestore::op::Page>(&op)) {
      pages.insert(on_page->space);
    } else {
      pages.insert(working.root);  // a section operation: no window's places are sure any more
    }
  }
  const std::lock_guard lock(typing.mutex);
  for (auto window = typing.windows.begin(); window != typing.windows.end();) {
    WindowCarry& carry = window->second;
    const bool own = window->first == author && !carry.settled;
    if (own && applied) {
      carry.settled = true;
      ++window;
      continue;
    }
    if (own || pages.contains(carry.page) || pages.contains(working.root)) {
      window = typing.windows.erase(window);
    } else {
      ++window;
    }
  }
}

void carry_typing_over_rebase(Typing& typing, const onestore::OpenSection& merged, const MergeOutcome& outcome) {
  std::map<onestore::ExGuid, std::optional<onestore::Page>> models;
  const auto merged_page = [&](const onestore::ExGuid& page) -> const std::optional<onestore::Page>& {
    auto found = models.find(page);
    if (found == models.end()) {
      auto model = onestore::open_page_model(merged, page);
      found = models.emplace(page, model ? std::optional<onestore::Page>(std::move(*model)) : std::nullopt).first;
    }
    return found->second;
  };
  const std::lock_guard lock(typing.mutex);
  for (auto window = typing.windows.begin(); window != typing.windows.end();) {
    WindowCarry& carry = window->second;
    const std::optional<onestore::Page>& now = merged_page(carry.page);
    if (!carry.settled || !now || outcome.conflicts.contains(carry.page)) {
      window = typing.windows.erase(window);
      continue;
    }
    if (*now == carry.working) {
      ++window;
      continue;
    }
    // Each text of the working page: the window's places in it, then what the rebase did to it, by the
    // merge's own hunks where it moved queued operations, else by comparing the working text before and
    // after.
    const auto carried = outcome.carried.find(carry.page);
    const PageIndex shown = index_page(carry.shown);
    const PageIndex before = index_page(carry.working);
    const PageIndex after = index_page(*now);
    std::map<onestore::ExGuid, std::vector<TextHunk>> hunks;
    for (const auto& [id, entry] : before.entries) {
      if (!std::holds_alternative<shell::Text>(entry.shell) || !paragraph_of(after, id)) continue;
      const auto known = carry.hunks.find(id);
      const std::vector<TextHunk> first = known != carry.hunks.end() ? known->second : compared_hunks(shown, before, id);
      const std::vector<TextHunk>* moved = nullptr;
      if (carried != outcome.carried.end()) {
        const auto listed = carried->second.find(id);
        if (listed != carried->second.end()) moved = &listed->second;
      }
      const std::vector<TextHunk> then = moved ? *moved : compared_hunks(before, after, id);
      if (first.empty() && then.empty()) continue;
      hunks.emplace(id, compose_hunks(first, then));
    }
    carry.hunks = std::move(hunks);
    carry.working = *now;
    ++window;
  }
  // A writer's caret in a text whose queued operations the merge moved goes where they went, in front
  // of what the other writer inserted right behind it.
  for (auto caret = typing.carets.begin(); caret != typing.carets.end();) {
    const std::vector<TextHunk>* moved = nullptr;
    onestore::ExGuid page;
    for (const auto& [id, texts] : outcome.carried) {
      const auto listed = texts.find(caret->second.text);
      if (listed == texts.end()) continue;
      moved = &listed->second;
      page = id;
    }
    if (!moved) {
      ++caret;
      continue;
    }
    const std::optional<onestore::Page>& now = merged_page(page);
    const PageIndex index = now ? index_page(*now) : PageIndex{};
    const std::string* value = indexed_text(index, caret->second.text);
    const auto placed = map_range_through_hunks(*moved, caret->second.caret, caret->second.caret, Tie::InFront);
    if (!value || !placed) {
      caret = typing.carets.erase(caret);
      continue;
    }
    caret->second.seen = *value;
    caret->second.caret = placed->start;
    ++caret;
  }
}

}  // namespace notebook
