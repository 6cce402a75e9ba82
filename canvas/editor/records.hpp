// The page editor's state and the records its operations hand each other: the editor of one open page,
// its editable outlines, the page's other objects as the canvas holds them, selections, the inverse of
// one applied change, object positions, the open pre-edit change and the entries of the undo and redo
// journals.
//
// Invariants the editor keeps:
//   1. every ExGuid among the outlines, their documents' paragraphs, the title block and the objects is
//      unique on the page (open_page refuses a page that breaks it);
//   2. a Listed active outline's index is below the length of `outlines`;
//   3. a present PageBase holds a complete copy of a stored page and every page operation handed to the
//      store since it was taken; its replayed page, when present, is that page with those operations
//      applied.
// Journal entries own their bulky parts through owning pointers, so entries are moved, never copied.
// Selections, carets and findings name text by element index and UTF-16 offset.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/date/date.hpp"
#include "canvas/document/document.hpp"
#include "canvas/layout/errors.hpp"
#include "canvas/layout/text_layout.hpp"
#include "canvas/outline/outline.hpp"
#include "canvas/outline/paragraph.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// Success of an editor operation; a failure is the two-byte EditorError (kind, detail).
using EditorStatus = std::expected<void, EditorError>;

// --- Selections, positions, inverses ---

struct OutlineSelection {
  std::uint64_t anchor_element = 0;
  std::uint32_t anchor_offset = 0;
  std::uint64_t focus_element = 0;
  std::uint32_t focus_offset = 0;
  std::uint8_t anchor_affinity = 0;  // at a wrap position, which of the two lines the end belongs to
  std::uint8_t focus_affinity = 0;
  bool collapsed() const { return anchor_element == focus_element && anchor_offset == focus_offset; }
  friend bool operator==(const OutlineSelection&, const OutlineSelection&) = default;
};

// One object's place on the page: an editable outline or a page object. An unset coordinate stays unset
// when applied.
struct ObjectPosition {
  std::optional<float> x;
  std::optional<float> y;
  ExGuid identity;
  friend bool operator==(const ObjectPosition&, const ObjectPosition&) = default;
};

// What undoes one applied change of the active outline.
struct InverseEdit {
  DocumentSplice splice;
  std::vector<ObjectPosition> positions;  // the places moved objects had before the change
  OutlineSelection selection;             // the selection before the change
  friend bool operator==(const InverseEdit&, const InverseEdit&) = default;
};

// The open input-method pre-edit change: its undo, the start of the range it replaced and the end of the
// inserted pre-edit text.
struct ProvisionalEdit {
  InverseEdit undo;
  TextPosition start;
  TextPosition end;
};

// --- Outlines ---

struct EditableOutline {
  OutlineDocument document;
  std::vector<float> indents;
  OutlineLayout layout;
  std::optional<float> min_width;
  OutlineSelection selection;
  std::optional<float> x;
  std::optional<float> y;
  std::optional<float> max_width;
  std::optional<float> max_height;
  std::optional<float> reserved_width;
  bool width_set_by_user = false;
  ExGuid identity;
  bool title = false;  // moves, resizes and outline selections skip or refuse the page title
};

// The width an outline lays out at: its reserved width, else its maximum width, else 468 points.
inline float outline_layout_width(const EditableOutline& outline) {
  if (outline.reserved_width) return *outline.reserved_width;
  if (outline.max_width) return *outline.max_width;
  return 468.0f;
}

// --- The page's other objects ---

// The page's date and time block under its title, and the editable title text it hangs under.
struct TitleBlock {
  DateLayout date;  // its outline (identity and document), layout and the page's creation time
  std::optional<ExGuid> anchor;
};

namespace canvas_object {
// The page's date line; the laid-out block is the editor's title block.
struct Date {
  std::optional<ExGuid> anchor;
};
// An outline or title text shown read-only; a title text's y is relative to its anchor's bottom.
struct ReadOnlyOutline {
  onestore::Outline content;
  std::optional<float> x;
  std::optional<float> y;
  std::optional<ExGuid> anchor;
  OutlineLayout layout;
  float width = 0;
  float height = 0;
};
struct Picture {
  onestore::Image image;
};
struct File {
  onestore::Attachment attachment;
  AttachmentParts drawable;
};
struct Drawing {
  onestore::Ink ink;
};
// An editable outline of the editor's outline list, by identity; the outline lives in that list.
struct OutlineRef {
  ExGuid outline;
};
// A read-only label that keeps an object the canvas cannot show in its place; `box.object` is that
// object. A placeholder for a title carries the page's margin origin as its offset.
struct Placeholder {
  PlaceholderBox box;
  std::optional<onestore::Point> offset;
};
}  // namespace canvas_object
using CanvasObject = std::variant<canvas_object::Date, canvas_object::ReadOnlyOutline, canvas_object::Picture,
                                  canvas_object::File, canvas_object::Drawing, canvas_object::OutlineRef,
                                  canvas_object::Placeholder>;

// One Title object of the stored page: its identity, date outline, layout and its outlines' stored
// places, so that the page model built from the editor regroups them.
struct TitleRecord {
  ExGuid id;
  std::optional<ExGuid> date;
  onestore::Layout layout;
  std::map<ExGuid, std::pair<std::optional<float>, std::optional<float>>> outline_places;
};

// A paragraph the editor's outline holds and the stored outline lacks; sent once recorded.
struct DeferredParagraph {
  PageParagraph paragraph;
  bool sent = false;
};

// --- Journal ---

struct EditorJournalEntry;
using JournalEntry = EditorJournalEntry;

// What becomes the active outline after an outline is removed.
namespace next_active {
struct New {
  std::uint64_t index = 0;
  std::unique_ptr<onestore::Outline> outline;
  OutlineSelection selection;
};
struct Listed {
  ExGuid outline;
};
}  // namespace next_active
using NextActive = std::variant<next_active::New, next_active::Listed>;

// The records split_outline returns for join_outlines: one per paragraph that became a root of the
// second outline, with the paragraph it hung under before (none for one that was a root already).
struct SplitRecord {
  ExGuid paragraph;
  std::uint64_t value = 0;
  std::optional<ExGuid> parent;
};

namespace journal {
struct PageTitle {
  std::unique_ptr<TitleBlock> title;
};
struct PageBackground {
  std::optional<std::uint32_t> color;  // COLORREF 0x00BBGGRR as the page model holds it
  std::optional<onestore::RuleLines> rule_lines;
};
struct OutlineVersion {
  std::uint64_t index = 0;
  std::unique_ptr<std::pair<EditableOutline, EditableOutline>> versions;  // first, second
  std::unique_ptr<onestore::Outline> snapshot;  // a working copy's content before the edit
  OutlineSelection selection;
  bool use_first = true;
};
struct InverseEdit {
  std::unique_ptr<canvas::InverseEdit> edit;
  ExGuid outline;
};
struct ObjectPosition {
  canvas::ObjectPosition position;
};
struct SplitOutline {
  std::uint64_t paragraph = 0;
  std::uint64_t value = 0;  // handed through to split_outline
  ExGuid outline;           // A
  ExGuid new_outline;       // B
  // Where B stood before it was joined, and whether the split had cut paragraphs from their parents;
  // a redo splits the same way again.
  std::optional<onestore::Point> position;
  bool cut_families = false;
};
struct JoinOutlines {
  std::vector<SplitRecord> records;
  ExGuid outline;  // A
  ExGuid joined;   // B
};
struct OutlinePlacement {
  onestore::Layout layout;
  ExGuid outline;
};
struct PicturePlacement {
  onestore::Layout layout;
  ExGuid picture;
};
struct Picture {
  std::uint64_t index = 0;
  std::unique_ptr<onestore::Image> image;  // absent: remove the picture at the index
};
struct Attachment {
  std::uint64_t index = 0;
  std::unique_ptr<CanvasObject> attachment;
};
struct InkObject {
  std::uint64_t index = 0;
  std::unique_ptr<onestore::Ink> ink;
};
struct ObjectTags {
  std::vector<onestore::Tag> tags;
  ExGuid object;
};
struct InkStrokes {
  std::vector<onestore::InkStroke> strokes;
  ExGuid ink;
};
struct RemoveOutline {
  NextActive next;
  ExGuid outline;
};
struct InsertOutline {
  std::uint64_t index = 0;
  std::unique_ptr<EditableOutline> outline;
  NextActive next;
};
struct RestoreOutline {
  std::uint64_t index = 0;
  std::unique_ptr<onestore::Outline> outline;
  NextActive next;
  OutlineSelection selection;
};
struct Group {
  std::vector<EditorJournalEntry> entries;  // never groups themselves
  bool page_wide = false;
};
}  // namespace journal

// The 18 kinds, in their order.
using JournalKind =
    std::variant<journal::PageTitle, journal::PageBackground, journal::OutlineVersion, journal::InverseEdit,
                 journal::ObjectPosition, journal::SplitOutline, journal::JoinOutlines, journal::OutlinePlacement,
                 journal::PicturePlacement, journal::Picture, journal::Attachment, journal::InkObject,
                 journal::ObjectTags, journal::InkStrokes, journal::RemoveOutline, journal::InsertOutline,
                 journal::RestoreOutline, journal::Group>;

struct EditorJournalEntry {
  JournalKind kind;
};

// --- The editor ---

namespace active_outline_kind {
struct Listed {
  std::uint64_t index = 0;
};
// An owned copy standing for the list entry at `index`; it replaces the entry when the edit under way is
// applied.
struct WorkingCopy {
  std::uint64_t index = 0;
  std::unique_ptr<EditableOutline> outline;
};
// An outline not yet on the page; it enters the list at `index` when it first receives content.
struct New {
  std::uint64_t index = 0;
  std::unique_ptr<EditableOutline> outline;
};
}  // namespace active_outline_kind
using ActiveOutline =
    std::variant<active_outline_kind::Listed, active_outline_kind::WorkingCopy, active_outline_kind::New>;

namespace pending_changes {
struct Ok {
  std::vector<onestore::PageOp> ops;
  // The page as the store held it, as far as the editor knows, right before these operations: what their
  // positions refer to. Set when they are taken; none without a stored base.
  std::optional<onestore::Page> against = {};
};
struct Failed {
  std::string message;
};
}  // namespace pending_changes
using PendingPageChanges = std::variant<pending_changes::Ok, pending_changes::Failed>;

// Consecutive typing at this place joins one undo step.
struct TypingRun {
  ExGuid outline;
  std::uint64_t element = 0;
  std::uint32_t offset = 0;
  std::uint64_t journal_length = 0;
};

// The format text typed at exactly this place takes; the next committed edit clears it.
struct TypingFormat {
  ExGuid outline;
  std::uint64_t element = 0;
  std::uint32_t offset = 0;
  onestore::Format format;
};

enum class WholeSelectionMode : std::uint8_t { Outline, Page };

struct PageWideSelection {
  WholeSelectionMode mode = WholeSelectionMode::Outline;
  ExGuid outline;
  OutlineSelection selection;
};

// The stored page the editor was opened from or last merged with, and the operations handed to the store
// since.
struct PageBase {
  onestore::Page page;
  std::vector<onestore::PageOp> ops;
  // `page` with `ops` replayed, kept up as operations are taken; none while `ops` is empty (then `page`
  // is it) or once one of them did not replay.
  std::optional<onestore::Page> replayed = {};
};

// An audio or video recording under way.
struct RecordingState {
  std::chrono::steady_clock::time_point started;
  std::optional<std::chrono::steady_clock::time_point> paused;
  onestore::Guid recording;
  ExGuid anchor;  // the recording paragraph placed on the page
};

// Selected drawings being dragged: drawn at the offset (points) until the drag ends; the page itself is
// unchanged meanwhile.
struct DrawingDrag {
  std::vector<ExGuid> drawings;
  float dx = 0;
  float dy = 0;
  friend bool operator==(const DrawingDrag&, const DrawingDrag&) = default;
};

// The font new text gets when nothing else decides it; the members hold their built-in values.
struct DefaultFont {
  std::string face = "Calibri";
  std::optional<std::uint32_t> color;  // none: the default style takes the automatic colour
  float size = 11.0f;                  // points
  friend bool operator==(const DefaultFont&, const DefaultFont&) = default;
};
// The built-in default font.
DefaultFont default_font();

struct PageEditor {
  // The page header, moved from the page model.
  std::optional<onestore::Guid> page_identity;
  std::string page_title;
  std::optional<std::uint64_t> created;
  onestore::Point margin_origin{36.0f, 14.4f};
  bool rtl = false;
  std::optional<std::uint32_t> color;
  std::optional<onestore::RuleLines> rule_lines;

  std::vector<TitleRecord> titles;
  PendingPageChanges pending = pending_changes::Ok{};
  std::optional<TypingRun> typing_run;
  ActiveOutline active = active_outline_kind::Listed{0};
  std::optional<PageBase> base;
  std::vector<CanvasObject> objects;
  std::vector<EditableOutline> outlines;
  std::vector<JournalEntry> undo;
  std::vector<JournalEntry> redo;
  DefaultFont default_font;
  std::optional<TitleBlock> title_block;
  std::optional<ProvisionalEdit> provisional;
  std::optional<TypingFormat> typing_format;
  std::optional<float> goal_x;
  std::optional<PageWideSelection> page_wide_selection;
  Definitions definitions;
  std::map<ExGuid, DeferredParagraph> deferred_paragraphs;
  std::map<std::string, onestore::Definition> paragraph_styles;
  std::optional<RecordingState> recording;
  std::optional<DrawingDrag> drawing_drag;
};

// The active outline: the owned outline of a working copy or a new outline, else the list entry. A
// Listed index past the list ends the program.
EditableOutline& active_outline(PageEditor& editor);
const EditableOutline& active_outline(const PageEditor& editor);

// The recorded select-all mode while it is still current: the active outline is the recorded one, its
// selection equals the recorded copy and no provisional edit is open.
std::optional<WholeSelectionMode> whole_selection_mode(const PageEditor& editor);

}  // namespace canvas
