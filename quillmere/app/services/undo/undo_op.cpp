// Carrying out a change of a section's pages; see the header.
//
// Index
//   reading and queueing
//   pages leaving and coming back
//   the steps, one a variant
#include "quillmere/app/services/undo/undo_op.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "quillmere/app/services/themes/restyle.hpp"
#include "quillmere/app/services/undo/filetime.hpp"

namespace quillmere {

namespace undo_op_detail {

namespace so = onestore::section_op;
using onestore::ExGuid;
using PageList = std::vector<onestore::PageListEntry>;
using Step = std::expected<std::optional<HistoryJobResult>, std::string>;

[[noreturn]] void broken(const char* invariant) {
  std::fprintf(stderr, "internal error: entered unreachable code: %s\n", invariant);
  std::abort();
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// --- Reading and queueing ---

std::expected<PageList, std::string> page_list(const notebook::Section& section) {
  auto pages = notebook::list_section_pages(section);
  if (!pages) return std::unexpected(notebook::to_string(pages.error()));
  return std::move(*pages);
}

std::expected<onestore::Page, std::string> read_page(const notebook::Section& section, const ExGuid& page) {
  auto stored = notebook::load_page(section, page);
  if (!stored) return std::unexpected(notebook::to_string(stored.error()));
  return std::move(*stored);
}

std::expected<onestore::Page, std::string> read_page_version(const notebook::Section& section, const ExGuid& page,
                                                             const ExGuid& version) {
  auto stored = notebook::load_page_version(section, page, version);
  if (!stored) return std::unexpected(notebook::to_string(stored.error()));
  return std::move(*stored);
}

const onestore::PageListEntry* listed(const PageList& list, const ExGuid& page) {
  auto found = std::ranges::find(list, page, &onestore::PageListEntry::page);
  return found == list.end() ? nullptr : &*found;
}

bool contains(std::span<const ExGuid> pages, const ExGuid& page) { return std::ranges::find(pages, page) != pages.end(); }

std::expected<void, std::string> store_failure(const onestore::Error& error) {
  return std::unexpected(onestore::to_string(error));
}

// --- Pages leaving and coming back ---

// Each leaving page's record: its stored page, its level, and the first later page that stays.
std::vector<DeletedPage> collect_deleted_pages(const PageList& list, std::span<const ExGuid> leaving,
                                               std::vector<onestore::Page> stored) {
  std::vector<DeletedPage> records;
  for (std::size_t i = 0; i < leaving.size(); ++i) {
    auto at = std::ranges::find(list, leaving[i], &onestore::PageListEntry::page);
    if (at == list.end()) broken("listed");
    DeletedPage record{std::move(stored[i]), std::nullopt, at->level};
    for (auto later = std::next(at); later != list.end(); ++later) {
      if (contains(leaving, later->page)) continue;
      record.anchor = later->page;
      break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

struct AfterRemoval {
  ExGuid show;
  std::optional<ExGuid> fallback;  // the blank page made to stand in, when one was
};

// The page shown once `leaving` are gone: the fallback while it stays, else the first page after the
// first leaving one that stays, else the last before it; with none left, a new blank page.
AfterRemoval page_after_removal(const PageList& list, std::span<const ExGuid> leaving,
                                const std::optional<ExGuid>& fallback, const onestore::PageCreation& blank,
                                std::vector<onestore::SectionOp>& ops) {
  if (fallback && !contains(leaving, *fallback) && listed(list, *fallback)) return {*fallback, std::nullopt};
  if (const std::optional<ExGuid> near = page_staying_near(list, leaving)) return {*near, std::nullopt};
  ops.emplace_back(so::Create{blank});
  const ExGuid made{blank.guid, 1};
  return {made, made};
}

// The stand-in page deleted once the pages are back, when it is still listed and still blank.
void remove_placeholder_page(const notebook::Section& section, const PageList& list,
                             const std::optional<ExGuid>& fallback, std::vector<onestore::SectionOp>& ops) {
  if (!fallback || !listed(list, *fallback)) return;
  auto page = read_page(section, *fallback);
  if (page && is_blank_page(*page)) ops.emplace_back(so::Delete{{*fallback}});
}

// The new title a copy is created with: the page's own when it has a title object.
std::optional<std::string> creation_title(const onestore::Page& page) {
  const bool titled = std::ranges::any_of(
      page.objects, [](const onestore::PageObject& object) { return std::holds_alternative<onestore::Title>(object); });
  if (!titled) return std::nullopt;
  return page.title;
}

}  // namespace undo_op_detail

std::expected<TitleTarget, std::string> rename_page_target(const onestore::Page& page, const onestore::ExGuid& id,
                                                           std::string title) {
  for (const onestore::PageObject& object : page.objects) {
    const auto* heading = std::get_if<onestore::Title>(&object);
    if (heading == nullptr) continue;
    for (const onestore::Outline& outline : heading->outlines) {
      if (heading->date && outline.id == *heading->date) continue;  // the date is never the title's text
      for (const onestore::PageParagraph& paragraph : outline.paragraphs) {
        const auto* text = std::get_if<onestore::TextObject>(&paragraph.content);
        if (text == nullptr) continue;
        const std::uint64_t length = onestore::utf16_length(text->text.text);
        if (length > 0xFFFFFFFFu) return std::unexpected(std::string("The page's title is too long to rename"));
        return TitleTarget{id, text->id, {0, static_cast<std::uint32_t>(length)}, std::move(title)};
      }
    }
  }
  return std::unexpected(std::string("The page has no title to rename"));
}

std::expected<std::vector<onestore::PageOp>, std::string> retitle_ops(const onestore::Page& page, std::string title) {
  auto target = rename_page_target(page, {}, std::move(title));
  if (!target) return std::unexpected(target.error());
  return std::vector<onestore::PageOp>{onestore::page_op::Text{target->text, target->range, std::move(target->title)}};
}

namespace undo_op_detail {

// --- The steps, one a variant ---

Step pages_leave(const HistoryJobInputs& in, const PageList& list, const undo_op::PagesCreated& op) {
  std::vector<ExGuid> kept;
  for (const ExGuid& page : op.pages)
    if (listed(list, page)) kept.push_back(page);
  if (kept.empty()) return std::nullopt;
  std::vector<onestore::Page> stored;
  for (const ExGuid& page : kept) {
    auto read = read_page(*in.section, page);
    if (!read) return std::unexpected(read.error());
    stored.push_back(std::move(*read));
  }
  // A new page written on since is no longer the user's to take back in one step.
  if (op.blank && !std::ranges::all_of(stored, is_blank_page)) return std::nullopt;
  std::vector<DeletedPage> records = collect_deleted_pages(list, kept, std::move(stored));
  std::vector<onestore::SectionOp> ops;
  ops.emplace_back(so::Delete{kept});
  const AfterRemoval after = page_after_removal(list, kept, op.fallback, in.blank_page, ops);
  // The copies go into the recycle bin before the pages leave.
  if (in.notebook.add_to_recycle_bin && !op.blank)
    if (auto binned = in.notebook.add_to_recycle_bin(records, in.author); !binned)
      return std::unexpected(binned.error());
  if (auto submitted = submit_section_ops(*in.section, in.author, std::move(ops)); !submitted)
    return std::unexpected(submitted.error());
  return HistoryJobResult{kept, undo_op::PagesDeleted{std::move(records), after.fallback, op.blank}, after.show};
}

// Whether the record's page is back: a listed page of its title reads back with its identifying key.
bool already_back(const notebook::Section& section, const PageList& list, const DeletedPage& record) {
  if (!record.stored_page.identity) return false;
  for (const onestore::PageListEntry& entry : list) {
    if (entry.title != record.stored_page.title) continue;
    auto page = read_page(section, entry.page);
    if (page && page->identity == record.stored_page.identity) return true;
  }
  return false;
}

Step pages_return(const HistoryJobInputs& in, const PageList& list, const undo_op::PagesDeleted& op) {
  std::vector<onestore::SectionOp> ops;
  std::vector<ExGuid> made;
  std::vector<onestore::Guid> keys;
  for (const DeletedPage& record : op.pages) {
    if (already_back(*in.section, list, record)) continue;
    const std::optional<ExGuid> anchor =
        record.anchor && listed(list, *record.anchor) ? record.anchor : std::optional<ExGuid>();
    auto recreated = recreation_ops(record.stored_page, in.author, anchor, record.level);
    if (!recreated) return std::unexpected(recreated.error());
    for (onestore::SectionOp& one : recreated->second) ops.push_back(std::move(one));
    made.push_back(recreated->first);
    if (record.stored_page.identity) keys.push_back(*record.stored_page.identity);
  }
  if (made.empty()) return std::nullopt;
  remove_placeholder_page(*in.section, list, op.fallback, ops);
  if (auto submitted = submit_section_ops(*in.section, in.author, std::move(ops)); !submitted)
    return std::unexpected(submitted.error());
  // The bin gives its copies up only once the pages are back.
  if (in.notebook.remove_from_recycle_bin && !op.blank)
    if (auto unbinned = in.notebook.remove_from_recycle_bin(keys); !unbinned) return std::unexpected(unbinned.error());
  const ExGuid show = made.front();
  return HistoryJobResult{made, undo_op::PagesCreated{std::move(made), in.shown, op.blank}, show};
}

Step reorder(const HistoryJobInputs& in, const PageList& list, const undo_op::PageOrder& op) {
  std::vector<onestore::PageEdit> placements;
  for (std::size_t i = 0; i < op.before.size(); ++i) {
    const auto& [page, level] = op.before[i];
    if (!contains(op.moved, page) || !listed(list, page)) continue;
    std::optional<ExGuid> anchor;
    for (std::size_t j = i + 1; j < op.before.size() && !anchor; ++j)
      if (!contains(op.moved, op.before[j].first) && listed(list, op.before[j].first)) anchor = op.before[j].first;
    auto placed = onestore::page_placement_near(page, anchor, level);
    if (!placed) return std::unexpected(onestore::to_string(placed.error()));
    placements.push_back(std::move(*placed));
  }
  if (placements.empty()) return std::nullopt;
  const ExGuid show = placements.front().space;
  std::vector<onestore::SectionOp> ops;
  ops.emplace_back(so::Pages{std::move(placements)});
  if (auto submitted = submit_section_ops(*in.section, in.author, std::move(ops)); !submitted)
    return std::unexpected(submitted.error());
  undo_op::PageOrder inverse{{}, op.moved};
  for (const onestore::PageListEntry& entry : list) inverse.before.emplace_back(entry.page, entry.level);
  return HistoryJobResult{{}, std::move(inverse), show};
}

Step retitle(const HistoryJobInputs& in, const PageList& list, const undo_op::PageRetitled& op) {
  const onestore::PageListEntry* entry = listed(list, op.page);
  if (entry == nullptr || trimmed(entry->title) != trimmed(op.title)) return std::nullopt;
  auto page = read_page(*in.section, op.page);
  if (!page) return std::unexpected(page.error());
  auto ops = retitle_ops(*page, op.previous);
  if (!ops) return std::unexpected(ops.error());
  onestore::Edit edit;
  edit.at = filetime_now();
  for (onestore::PageOp& one : *ops) edit.ops.emplace_back(onestore::op::Page{op.page, std::move(one)});
  if (auto submitted = notebook::submit_edit(*in.section, in.author, std::move(edit)); !submitted)
    return std::unexpected(notebook::to_string(submitted.error()));
  return HistoryJobResult{{}, undo_op::PageRetitled{op.previous, op.title, op.page}, op.page};
}

// The other section of a move, opened through the notebook; none when there is no such section.
std::expected<std::shared_ptr<notebook::Section>, std::string> other_section(const HistoryJobInputs& in,
                                                                             const LibrarySectionKey& key) {
  if (!in.notebook.open_section) return nullptr;
  auto opened = in.notebook.open_section(key);
  if (!opened) return std::unexpected(opened.error());
  return opened->value_or(nullptr);
}

// The operations handed to the other section as one edit, and in its file before the caller goes on: the
// page leaves its own section, or the bin its copy, only once it is in the other one.
std::expected<void, std::string> submit_other_section_ops(const HistoryJobInputs& in, notebook::Section& other,
                                                          std::vector<onestore::SectionOp> ops) {
  if (auto submitted = submit_section_ops(other, in.author, std::move(ops)); !submitted) return submitted;
  if (in.notebook.published) return in.notebook.published(other);
  return {};
}

// A page of the other section, with that section and its page list.
struct OtherPage {
  std::shared_ptr<notebook::Section> section;
  PageList list;
  onestore::Page page;
};
// None when the notebook reaches no such section or the section lists no such page.
std::expected<std::optional<OtherPage>, std::string> other_page(const HistoryJobInputs& in,
                                                                const LibrarySectionKey& key, const ExGuid& page) {
  auto other = other_section(in, key);
  if (!other) return std::unexpected(other.error());
  if (*other == nullptr) return std::nullopt;
  auto there = page_list(**other);
  if (!there) return std::unexpected(there.error());
  if (!listed(*there, page)) return std::nullopt;
  auto stored = read_page(**other, page);
  if (!stored) return std::unexpected(stored.error());
  return OtherPage{std::move(*other), std::move(*there), std::move(*stored)};
}

Step move_out(const HistoryJobInputs& in, const PageList& list, const undo_op::PageMovedIn& op) {
  const onestore::PageListEntry* entry = listed(list, op.page);
  if (entry == nullptr || !in.notebook.open_section) return std::nullopt;
  auto other = other_section(in, op.other_section);
  if (!other) return std::unexpected(other.error());
  if (*other == nullptr) return std::nullopt;
  auto page = read_page(*in.section, op.page);
  if (!page) return std::unexpected(page.error());
  auto at = std::ranges::find(list, op.page, &onestore::PageListEntry::page);
  const std::optional<ExGuid> anchor = std::next(at) == list.end() ? std::nullopt : std::optional(std::next(at)->page);
  const std::uint32_t level = entry->level;
  auto recreated = recreation_ops(*page, in.author, std::nullopt, level);
  if (!recreated) return std::unexpected(recreated.error());
  std::vector<onestore::SectionOp> here;
  here.emplace_back(so::Delete{{op.page}});
  const ExGuid leaving[] = {op.page};
  const AfterRemoval after = page_after_removal(list, leaving, std::nullopt, in.blank_page, here);
  // The page is created in its destination before it leaves here.
  if (auto there = submit_other_section_ops(in, **other, std::move(recreated->second)); !there)
    return std::unexpected(there.error());
  if (auto submitted = submit_section_ops(*in.section, in.author, std::move(here)); !submitted)
    return std::unexpected(submitted.error());
  return HistoryJobResult{{op.page},
                          undo_op::PageMovedOut{anchor, after.fallback, recreated->first, op.other_section, level},
                          after.show};
}

Step move_back(const HistoryJobInputs& in, const PageList& list, const undo_op::PageMovedOut& op) {
  auto found = other_page(in, op.other_section, op.page);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::nullopt;
  notebook::Section& other = *(*found)->section;
  const std::optional<ExGuid> anchor = op.anchor && listed(list, *op.anchor) ? op.anchor : std::optional<ExGuid>();
  auto recreated = recreation_ops((*found)->page, in.author, anchor, op.level);
  if (!recreated) return std::unexpected(recreated.error());
  remove_placeholder_page(*in.section, list, op.fallback, recreated->second);
  if (auto submitted = submit_section_ops(*in.section, in.author, std::move(recreated->second)); !submitted)
    return std::unexpected(submitted.error());
  std::vector<onestore::SectionOp> gone;
  gone.emplace_back(so::Delete{{op.page}});
  if (auto removed = submit_other_section_ops(in, other, std::move(gone)); !removed)
    return std::unexpected(removed.error());
  return HistoryJobResult{{op.page}, undo_op::PageMovedIn{op.other_section, recreated->first}, recreated->first};
}

// The copy made in the other section at its end: afresh from the page, or back from the recycle bin as it
// left (its identifying key kept, so the bin gives that copy up).
Step copy_in(const HistoryJobInputs& in, const PageList& list, const undo_op::PageCopyGone& op) {
  if (!in.notebook.open_section) return std::nullopt;
  auto other = other_section(in, op.other_section);
  if (!other) return std::unexpected(other.error());
  if (*other == nullptr) return std::nullopt;
  std::expected<std::pair<ExGuid, std::vector<onestore::SectionOp>>, std::string> made;
  if (op.copy) {
    auto there = page_list(**other);
    if (!there) return std::unexpected(there.error());
    if (already_back(**other, *there, *op.copy)) return std::nullopt;
    made = recreation_ops(op.copy->stored_page, in.author, std::nullopt, op.copy->level);
  } else {
    const onestore::PageListEntry* entry = listed(list, op.listed_as.value_or(op.page));
    if (entry == nullptr) return std::nullopt;
    auto page = op.version ? read_page_version(*in.section, op.page, *op.version) : read_page(*in.section, op.page);
    if (!page) return std::unexpected(page.error());
    made = copy_ops(*page, in.author, entry->level);
  }
  if (!made) return std::unexpected(made.error());
  if (auto there = submit_other_section_ops(in, **other, std::move(made->second)); !there)
    return std::unexpected(there.error());
  if (op.copy && op.copy->stored_page.identity && in.notebook.remove_from_recycle_bin)
    if (auto unbinned = in.notebook.remove_from_recycle_bin(std::span(&*op.copy->stored_page.identity, 1)); !unbinned)
      return std::unexpected(unbinned.error());
  return HistoryJobResult{{}, undo_op::PageCopied{op.other_section, op.page, made->first}, in.shown.value_or(op.page)};
}

// The copy taken out of the other section, into the recycle bin first: whatever was written in it since
// can still be had.
Step copy_out(const HistoryJobInputs& in, const undo_op::PageCopied& op) {
  auto found = other_page(in, op.other_section, op.copy);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::nullopt;
  OtherPage& other = **found;
  const ExGuid leaving[] = {op.copy};
  std::vector<onestore::Page> stored;
  stored.push_back(std::move(other.page));
  std::vector<DeletedPage> records = collect_deleted_pages(other.list, leaving, std::move(stored));
  std::vector<onestore::SectionOp> ops;
  ops.emplace_back(so::Delete{{op.copy}});
  // A section whose other pages went since keeps a blank one.
  (void)page_after_removal(other.list, leaving, std::nullopt, in.blank_page, ops);
  if (in.notebook.add_to_recycle_bin)
    if (auto binned = in.notebook.add_to_recycle_bin(records, in.author); !binned)
      return std::unexpected(binned.error());
  if (auto submitted = submit_other_section_ops(in, *other.section, std::move(ops)); !submitted)
    return std::unexpected(submitted.error());
  return HistoryJobResult{
      {op.copy},
      undo_op::PageCopyGone{op.other_section, op.page, std::move(records.front()), std::nullopt, std::nullopt},
      in.shown.value_or(op.page)};
}

// The page's styles of those names brought to the recorded definitions; the inverse records the ones
// they replace. Nothing when the page is gone or its styles already hold them.
Step restyle(const HistoryJobInputs& in, const PageList& list, const undo_op::PageRestyled& op) {
  if (listed(list, op.page) == nullptr) return std::nullopt;
  auto page = read_page(*in.section, op.page);
  if (!page) return std::unexpected(page.error());
  undo_op::PageRestyled inverse{op.page, restyled_from(*page, op.styles)};
  auto ops = restyle_ops(*page, op.styles);
  if (!ops) return std::unexpected(std::string(onestore::message(ops.error())));
  if (ops->empty()) return std::nullopt;
  onestore::Edit edit;
  edit.at = filetime_now();
  for (onestore::PageOp& one : *ops) edit.ops.emplace_back(onestore::op::Page{op.page, std::move(one)});
  if (auto submitted = notebook::submit_edit(*in.section, in.author, std::move(edit)); !submitted)
    return std::unexpected(notebook::to_string(submitted.error()));
  return HistoryJobResult{{}, std::move(inverse), op.page};
}

}  // namespace undo_op_detail

std::map<std::string, onestore::Definition> restyled_from(const onestore::Page& page,
                                                          const std::map<std::string, onestore::Definition>& styles) {
  std::map<std::string, onestore::Definition> before;
  for (const auto& [identity, stored] : page.definitions) {
    const auto* style = std::get_if<onestore::kind::Style>(&stored.kind);
    if (!style || !style->name) continue;
    const auto wanted = styles.find(*style->name);
    if (wanted == styles.end() || definition_holds(stored, wanted->second)) continue;
    before.try_emplace(*style->name, stored);
  }
  return before;
}

std::expected<void, std::string> submit_section_ops(const notebook::Section& section, std::string_view author,
                                                    std::vector<onestore::SectionOp> ops) {
  onestore::Edit edit;
  edit.at = filetime_now();
  for (onestore::SectionOp& op : ops) edit.ops.emplace_back(onestore::op::Section{std::move(op)});
  auto submitted = notebook::submit_edit(section, author, std::move(edit));
  if (!submitted) return std::unexpected(notebook::to_string(submitted.error()));
  return {};
}

std::optional<onestore::ExGuid> page_staying_near(std::span<const onestore::PageListEntry> list,
                                                  std::span<const onestore::ExGuid> leaving) {
  using undo_op_detail::contains;
  auto first = std::ranges::find_if(list, [&](const onestore::PageListEntry& e) { return contains(leaving, e.page); });
  for (auto later = first; later != list.end(); ++later)
    if (!contains(leaving, later->page)) return later->page;
  for (auto earlier = first; earlier != list.begin();) {
    --earlier;
    if (!contains(leaving, earlier->page)) return earlier->page;
  }
  return std::nullopt;
}

using namespace undo_op_detail;

std::expected<void, std::string> add_pages_to_recycle_bin(notebook::Notebook& notebook,
                                                          std::span<const DeletedPage> pages, std::string_view author) {
  std::vector<onestore::Page> copies;
  for (const DeletedPage& page : pages) copies.push_back(page.stored_page);
  if (auto moved = notebook::move_pages_to_deleted_pages(notebook, copies, author); !moved)
    return std::unexpected(notebook::to_string(moved.error()));
  return {};
}

std::expected<void, std::string> remove_pages_from_recycle_bin(notebook::Notebook& notebook,
                                                               std::span<const onestore::Guid> keys) {
  if (auto removed = notebook::remove_deleted_pages(notebook, keys); !removed)
    return std::unexpected(notebook::to_string(removed.error()));
  return {};
}

bool is_blank_page(const onestore::Page& page) {
  return trimmed(page.title).empty() && std::ranges::all_of(page.objects, [](const onestore::PageObject& object) {
           return std::holds_alternative<onestore::Title>(object);
         });
}

namespace undo_op_detail {

// A page made from `page` before `anchor` at `level`: the same page again (`keep_identity`), or a copy.
std::expected<std::pair<onestore::ExGuid, std::vector<onestore::SectionOp>>, std::string> made_from(
    const onestore::Page& page, std::string author, const std::optional<onestore::ExGuid>& anchor,
    std::uint32_t level, bool keep_identity) {
  auto creation = onestore::new_page_creation(anchor, creation_title(page), std::move(author));
  if (creation && keep_identity && page.identity && page.created)
    creation = onestore::keep_page_identity(std::move(*creation), *page.identity, *page.created);
  if (creation)
    if (auto date = onestore::page_date_texts(page))
      creation = onestore::set_page_date(std::move(*creation), std::move(date->first), std::move(date->second));
  if (!creation) return std::unexpected(onestore::to_string(creation.error()));
  auto copy = onestore::copy_page(page);
  if (!copy) return std::unexpected(onestore::to_string(copy.error()));
  const onestore::ExGuid made{creation->guid, 1};
  auto placed = onestore::page_placement_near(made, anchor, level);
  if (!placed) return std::unexpected(onestore::to_string(placed.error()));
  std::vector<onestore::SectionOp> ops;
  ops.emplace_back(so::Import{std::move(*creation), std::move(*copy)});
  ops.emplace_back(so::Pages{{std::move(*placed)}});
  return std::pair{made, std::move(ops)};
}

}  // namespace undo_op_detail

std::expected<std::pair<onestore::ExGuid, std::vector<onestore::SectionOp>>, std::string> recreation_ops(
    const onestore::Page& page, std::string author, const std::optional<onestore::ExGuid>& anchor,
    std::uint32_t level) {
  return made_from(page, std::move(author), anchor, level, true);
}

std::expected<std::pair<onestore::ExGuid, std::vector<onestore::SectionOp>>, std::string> copy_ops(
    const onestore::Page& page, std::string author, std::uint32_t level) {
  return made_from(page, std::move(author), std::nullopt, level, false);
}

std::expected<std::optional<HistoryJobResult>, std::string> carry_out_section_entry(const HistoryJobInputs& inputs,
                                                                                   const UndoOp& op) {
  auto list = page_list(*inputs.section);
  if (!list) return std::unexpected(list.error());
  return std::visit(
      onestore::overloaded{
          [&](const undo_op::PagesCreated& o) { return pages_leave(inputs, *list, o); },
          [&](const undo_op::PagesDeleted& o) { return pages_return(inputs, *list, o); },
          [&](const undo_op::PageOrder& o) { return reorder(inputs, *list, o); },
          [&](const undo_op::PageRetitled& o) { return retitle(inputs, *list, o); },
          [&](const undo_op::PageMovedIn& o) { return move_out(inputs, *list, o); },
          [&](const undo_op::PageMovedOut& o) { return move_back(inputs, *list, o); },
          [&](const undo_op::PageCopied& o) { return copy_out(inputs, o); },
          [&](const undo_op::PageCopyGone& o) { return copy_in(inputs, *list, o); },
          [&](const undo_op::PageRestyled& o) { return restyle(inputs, *list, o); },
          [](const undo_op::SectionEntry&) -> Step { broken("a section's own change is the notebook's"); },
          [](const undo_op::GroupEntry&) -> Step { broken("a section's own change is the notebook's"); },
      },
      op);
}

}  // namespace quillmere
