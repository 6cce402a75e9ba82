// Structural changes of pages, sections and groups as reversible records. Carrying one out yields its
// inverse, which goes onto the other stack; deleting pages and moving a page elsewhere are themselves
// run as the undo of the opposite change.
//
// What stays true when a change is carried out:
// - A page's copy is written before the page leaves where it was: a deletion fills the recycle bin
//   before it deletes, a restore re-creates before it empties the bin, a move creates the page in its
//   destination before it deletes it from its source. A failure in between leaves the page in both
//   places, never in neither.
// - A step whose pages are gone, whose title changed since, or whose blank page has been written on
//   does nothing; the caller moves on to the next entry.
// - A page re-created from its copy keeps its identifying key and gets a new page identity (a fresh GUID,
//   number 1); inverses name the new identity.
// The carrying out runs on a worker thread and reaches sections only through their handles.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/state/undo_state.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

// What a step did: the pages whose content or place it replaced, its inverse and the page to show.
struct HistoryJobResult {
  std::vector<onestore::ExGuid> pages;
  UndoOp inverse;
  onestore::ExGuid show;
};

// What a step reaches beyond its own section. Empty members: a section file on its own, with no other
// sections and no recycle bin.
struct NotebookReach {
  // Another section of the notebook by key; none when the notebook has no such section.
  std::function<std::expected<std::optional<std::shared_ptr<notebook::Section>>, std::string>(
      const LibrarySectionKey&)>
      open_section;
  // Copies of the pages added to the notebook's recycle bin, by `author`.
  std::function<std::expected<void, std::string>(std::span<const DeletedPage>, std::string_view author)>
      add_to_recycle_bin;
  // The copies with these identifying keys taken out of the recycle bin.
  std::function<std::expected<void, std::string>(std::span<const onestore::Guid>)> remove_from_recycle_bin;
  // Returns once the edits handed to another section are in its file. A section opened for one step is
  // let go when the step ends, which stops its worker: what it had not published would reach the file
  // only when the section is next opened. Empty: nothing to wait for.
  std::function<std::expected<void, std::string>(notebook::Section&)> published;
};

// The notebook's recycle bin: copies of the pages added by `author`; the copies of these identifying keys
// taken out.
[[nodiscard]] std::expected<void, std::string> add_pages_to_recycle_bin(notebook::Notebook& notebook,
                                                                        std::span<const DeletedPage> pages,
                                                                        std::string_view author);
[[nodiscard]] std::expected<void, std::string> remove_pages_from_recycle_bin(notebook::Notebook& notebook,
                                                                             std::span<const onestore::Guid> keys);

struct HistoryJobInputs {
  std::shared_ptr<notebook::Section> section;
  NotebookReach notebook;
  std::string author;
  // A new blank page for the section, used only when a step would leave it without pages.
  onestore::PageCreation blank_page;
  // The page shown when the job was made.
  std::optional<onestore::ExGuid> shown;
};

// Carries out a change of a section's pages: none when there is nothing to do, else what it did.
// Changes of the notebook's sections and groups never come here (the program ends on one).
[[nodiscard]] std::expected<std::optional<HistoryJobResult>, std::string> carry_out_section_entry(
    const HistoryJobInputs& inputs, const UndoOp& op);

// For each of the names whose style `restyle_ops` would change on `page`, the page's definition it would
// replace (the first in the page's order of definitions): what undoes the restyle.
[[nodiscard]] std::map<std::string, onestore::Definition> restyled_from(
    const onestore::Page& page, const std::map<std::string, onestore::Definition>& styles);

// The operations handed to the section as one edit by `author`, stamped now.
[[nodiscard]] std::expected<void, std::string> submit_section_ops(const notebook::Section& section,
                                                                  std::string_view author,
                                                                  std::vector<onestore::SectionOp> ops);

// The page that stands nearest `leaving` once they are gone: the first page after the first leaving one
// that stays, else the nearest before it that stays; none when no page stays.
[[nodiscard]] std::optional<onestore::ExGuid> page_staying_near(std::span<const onestore::PageListEntry> list,
                                                                std::span<const onestore::ExGuid> leaving);

// A blank page: its title, trimmed of white space, is empty, and every object is a title.
[[nodiscard]] bool is_blank_page(const onestore::Page& page);

// The operations that put a copy of `page` into a section before `anchor` (none: at the end) at
// `level`, keeping its identifying key; and the new page's identity.
[[nodiscard]] std::expected<std::pair<onestore::ExGuid, std::vector<onestore::SectionOp>>, std::string>
recreation_ops(const onestore::Page& page, std::string author, const std::optional<onestore::ExGuid>& anchor,
               std::uint32_t level);

// The same for a copy of `page` that is a page of its own: fresh identities, its own identifying key.
[[nodiscard]] std::expected<std::pair<onestore::ExGuid, std::vector<onestore::SectionOp>>, std::string> copy_ops(
    const onestore::Page& page, std::string author, std::uint32_t level);

// Where a new page name goes: the page, the title's text object, the range of its present text (UTF-16
// units from 0 to its length) and the new text.
struct TitleTarget {
  onestore::ExGuid page;
  onestore::ExGuid text;
  onestore::Utf16Range range;
  std::string title;
  friend bool operator==(const TitleTarget&, const TitleTarget&) = default;
};
// The first text of the page's title outlines, the date's left out. "The page has no title to rename";
// "The page's title is too long to rename" past 32-bit offsets.
[[nodiscard]] std::expected<TitleTarget, std::string> rename_page_target(const onestore::Page& page,
                                                                       const onestore::ExGuid& id, std::string title);

// The operations setting the stored page's title to `title`, at `rename_page_target`.
[[nodiscard]] std::expected<std::vector<onestore::PageOp>, std::string> retitle_ops(const onestore::Page& page,
                                                                                  std::string title);

}  // namespace quillmere
