// Queued page operations weighed against what the remote side changed on their page: an index of the page
// as the base and as the remote hold it, the changed regions (hunks) of every text an operation touches,
// and one rule per operation kind that applies the operation (its UTF-16 positions moved through the
// hunks where needed), drops it (the remote already did it, or made it moot) or calls it a conflict.
//
// What stays true:
//   - a page's state is built once per merge run, and only for a page whose revision differs between the
//     two sections; its indexes never change after that;
//   - hunk lists are in local offsets: the text as the queued operations see it at that point of the
//     queue. A Text operation moves the hunks behind the range it replaced by its length change, a Split
//     hands the hunks behind its point to the new text, so later operations map correctly;
//   - a hunk list is sorted by start and its regions do not overlap; start <= end, start == end being a
//     pure insertion;
//   - the rules never fail: every doubt is a conflict.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// An object's own properties, without its children and without its text.
namespace shell {
struct Outline {
  bool title = false;
  std::optional<float> min_width;
  onestore::Layout layout;
  std::vector<float> indents;
  friend bool operator==(const Outline&, const Outline&) = default;
};
struct Title {
  std::optional<onestore::ExGuid> date;
  onestore::Layout layout;
  friend bool operator==(const Title&, const Title&) = default;
};
// The paragraph formatting a paragraph's text carries in every run, as its first run has it.
struct ParagraphFormat {
  std::optional<std::uint8_t> alignment;
  std::optional<bool> rtl;
  std::optional<float> space_before;
  std::optional<float> space_after;
  std::optional<float> line_spacing;
  friend bool operator==(const ParagraphFormat&, const ParagraphFormat&) = default;
};
struct ParagraphProperties {
  ParagraphFormat text_format;
  std::optional<onestore::ExGuid> style;
  onestore::Format format;
  std::vector<onestore::ExGuid> lists;
  std::vector<onestore::Tag> tags;
  onestore::MediaIndex media;
  bool collapsed = false;
  friend bool operator==(const ParagraphProperties&, const ParagraphProperties&) = default;
};
struct Paragraph {
  ParagraphProperties properties;
  std::uint32_t level = 0;
  onestore::ExGuid content;
  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};
struct Text {
  std::optional<onestore::DateField> date_field;
  onestore::Paragraph text;
  std::vector<onestore::Tag> tags;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Table {
  std::vector<onestore::TableColumn> columns;
  std::optional<bool> borders;
  onestore::Layout layout;
  std::vector<onestore::Tag> tags;
  friend bool operator==(const Table&, const Table&) = default;
};
struct Row {
  friend bool operator==(const Row&, const Row&) = default;
};
struct Cell {
  onestore::Layout layout;
  std::vector<float> indents;
  std::optional<std::uint32_t> shading;
  friend bool operator==(const Cell&, const Cell&) = default;
};
}  // namespace shell

// Pictures, attachments, ink and unsupported objects hold no indexed children: their records are their
// shells.
using ObjectShell = std::variant<shell::Outline, shell::Title, shell::Paragraph, shell::Text, shell::Table,
                                 shell::Row, shell::Cell, onestore::Image, onestore::Attachment, onestore::Ink,
                                 onestore::Unsupported>;

struct IndexEntry {
  std::vector<onestore::ExGuid> children;  // in order; a paragraph's are its child paragraphs
  ObjectShell shell;
  onestore::ExGuid parent;  // the nil identity for a top-level object
};

// Every object of a page by identity: top-level objects, title outlines, paragraphs at any depth, their
// contents (a text is keyed by the text's own identity), table rows and cells. A paragraph's parent is
// its parent paragraph, else its outline or cell.
struct PageIndex {
  std::vector<onestore::ExGuid> order;  // the top-level objects, in page order
  std::map<onestore::ExGuid, IndexEntry> entries;
  std::set<onestore::ExGuid> definitions;
};

PageIndex index_page(const onestore::Page& page);

// A changed region of a text: [start, end) in local UTF-16 offsets, and how much longer the remote's
// region is.
struct TextHunk {
  std::int64_t delta = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const TextHunk&, const TextHunk&) = default;
};

// Middles whose product of unit counts passes this are one changed region, with no table built.
inline constexpr std::uint64_t kHunkSearchCells = 4'000'000;

// The hunks that turn text `base` into text `remote`, compared unit by unit (a scalar with its format,
// so a format change is a hunk too): the common prefix and suffix kept, the middles matched by a longest
// common subsequence.
std::vector<TextHunk> diff_text_hunks(const onestore::Paragraph& base, const onestore::Paragraph& remote);
// Where a caret goes when the remote inserted at the very same place. In front of the insertion when the
// caret continues text its writer just typed there (the writer's next keystrokes then stay behind its own
// text); behind it when the writer started typing there, behind text it did not type: what the remote
// added at that place continues the text in front of it, often another writer's unfinished word.
enum class Tie : std::uint8_t { InFront, Behind };

// The local range [a, b] (a position when a == b) moved through the hunks; none when a hunk overlaps it
// or the result leaves 32 bits. A position where the remote inserted goes as `tie` says.
std::optional<onestore::Utf16Range> map_range_through_hunks(std::span<const TextHunk> hunks, std::uint32_t a,
                                                            std::uint32_t b, Tie tie = Tie::InFront);
// The hunks that turn text A into text C, given `first` turning A into B and `then` turning B into C.
// Regions of the two that overlap in B become one; a region of `then` that only touches one of `first`
// stays a region of its own, behind it.
std::vector<TextHunk> compose_hunks(std::span<const TextHunk> first, std::span<const TextHunk> then);
// Takes the hunks that end beyond `offset` out of `hunks` and gives them back relative to it.
std::vector<TextHunk> split_hunks_at(std::vector<TextHunk>& hunks, std::uint32_t offset);

// A page the remote changed: both indexes and the hunk lists made so far.
struct ChangedPage {
  PageIndex base;
  PageIndex remote;
  std::map<onestore::ExGuid, std::vector<TextHunk>> hunks;
  std::set<onestore::ExGuid> unchanged_texts;  // texts already found equal on both sides
};

// One page's state in a merge run; no changed page when the page counts as unchanged remotely.
struct PageMergeState {
  std::optional<ChangedPage> changed;
};

// A page counts as unchanged remotely unless both sections record a revision for it and the two differ;
// only then are its two page models opened and indexed (a failure is Document).
NotebookResult<PageMergeState> page_merge_state(const onestore::OpenSection& base, const onestore::OpenSection& remote,
                                                const onestore::ExGuid& page,
                                                const std::map<onestore::ExGuid, onestore::ExGuid>& base_revisions,
                                                const std::map<onestore::ExGuid, onestore::ExGuid>& remote_revisions);

// The hunks of a text: a conflict (the remote lost it, or it is no text on one side), no change (a text
// the base lacks, or equal on both sides), or its hunk list, computed on first use and kept.
namespace text_change {
struct Conflict {};
struct None {};
}  // namespace text_change
using TextChange = std::variant<text_change::Conflict, text_change::None, std::vector<TextHunk>*>;
TextChange text_hunks_for(ChangedPage& page, const onestore::ExGuid& text);

bool object_unchanged_or_new(const ChangedPage& page, const onestore::ExGuid& id);
bool object_kept_if_in_base(const ChangedPage& page, const onestore::ExGuid& id);
bool subtree_unchanged(const ChangedPage& page, const onestore::ExGuid& id);
bool paragraph_shell_unchanged(const ChangedPage& page, const onestore::ExGuid& id);
// Whether the remote holds `object` under `parent` (absent or nil: the page's top level) directly in front
// of `before` (absent: last).
bool move_already_done(const ChangedPage& page, const onestore::ExGuid& object,
                       const std::optional<onestore::ExGuid>& parent, const std::optional<onestore::ExGuid>& before);

// What an outline edit reads of an object: x and y for Position (outlines, attachments, ink); the width, the
// reserved width and the user-set flag for Width (outlines); the collapsed state for Collapsed
// (paragraphs). Values another kind of object lacks are absent; none when the index lacks the object.
struct Geometry {
  std::optional<float> first;
  std::optional<float> second;
  std::optional<bool> flag;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};
std::optional<Geometry> object_geometry(const PageIndex& index, const onestore::ExGuid& id,
                                        const onestore::OutlineEdit& edit);

enum class Verdict : std::uint8_t { Apply, Drop, Conflict };

// The rule of the operation's kind on a page the remote changed; on Apply, `op` holds what to apply (its
// positions moved when the hunks ask). The page's hunk lists follow the operation as the rule says.
// `tie` places a typed caret where the remote inserted too.
Verdict rebase_page_op(ChangedPage& page, onestore::PageOp& op, Tie tie = Tie::InFront);

}  // namespace notebook
