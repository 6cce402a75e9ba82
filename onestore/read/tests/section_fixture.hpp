// Test-side sections: whole section stores built with build_store from a small description of their pages,
// laid out as a notebook application lays a section out, with the object types and property ids that the
// document decoder reads. Tests, benchmarks and the sample stores use it; it scales to thousands of pages.
//
// Layout of a built section:
//   section space (S, 1), one revision, role 1 root the section node (S, 2) (0x00060007)
//     section node      ElementChildNodes 0x24001C20 -> the page series, in page-list order
//     page series       (G, 2) of its first page (0x00060008): ChildGraphSpaceElementNodes 0x2C001D63 -> the
//                       page spaces of a top-level page and the subpages after it; MetaDataObjectsAboveGraphSpace
//                       0x24003442 -> their metadata copies (M, 1), M = G with its bytes XORed with a constant
//   page space (G, 1) of each page, one revision (and one more per edit, each depending on the one before)
//     role 1 root       page manifest (G, 10) (0x00060037): ContentChildNodes 0x24001C1F -> the page (G, 12)
//     role 2 root       page metadata (G, 11) (0x00020030): title, level, the page GUID
//     page (G, 12)      StructureElementChildNodes 0x24001D5F -> the title (G, 13); ElementChildNodes -> outlines
//     title             (G, 13) title node -> (G, 14) outline -> (G, 15) outline element -> (G, 16) rich text,
//                       styled by (G, 18) "PageTitle" and the run format (G, 19); (G, 17) the page's author
//     content           from (G, 20) on: outlines of outline elements (nested by level; each holder's child
//                       level says how much deeper its children lie, deeper runs of children sitting in outline
//                       groups), each element holding a
//                       rich text (runs formatted by paragraph-style objects, a paragraph style by name), a
//                       table (rows of cells of elements), a picture or an attachment (naming a file-data
//                       object whose FileDataStoreObject holds the bytes), or ink (ink data, strokes, their
//                       style); note tags on elements name tag definitions; lists name list nodes. Past n = 255
//                       identities move to further GUIDs derived from the page's.
// Styles, tag definitions and authors are shared within a page revision (one object per distinct value).
// Texts are stored as UTF-16LE with a terminating zero unit. Every identity is derived from the seed, so the
// same description always gives the same image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "onestore/support/identity.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore::testing {

// The character formatting a run's style object stores. Sizes are half points, as stored.
struct RunStyle {
  std::optional<bool> bold{};
  std::optional<bool> italic{};
  std::optional<bool> underline{};
  std::optional<std::string> font{};
  std::optional<std::uint16_t> font_size{};
  std::optional<std::uint32_t> color{};
  std::optional<std::uint32_t> language{};
  friend auto operator<=>(const RunStyle&, const RunStyle&) = default;
};

// One run of text. A run with a link becomes two stored runs: the hidden field code naming the target,
// then the visible label.
struct TextRunSpec {
  std::string text;  // UTF-8
  RunStyle style;
  std::optional<std::string> link;
};

struct NoteTagSpec {
  std::string label;
  std::uint16_t action_type = 0;
  std::uint16_t shape = 0;
  bool completed = false;
  bool task = false;  // a task tag carries its own action type (status bit 2)
};

// Measurements are half inches, as stored.
struct TableSpec {
  std::vector<float> column_widths;  // one per column
  std::vector<std::vector<std::string>> rows;  // cell texts; every row has one per column
  bool borders = true;
  std::optional<std::uint32_t> header_shading;  // the first row's cells
};

struct PictureSpec {
  std::string filename;
  std::string extension;  // ".png"
  std::vector<std::uint8_t> bytes;
  std::string alt;
  float width = 4.0f;
  float height = 3.0f;
};

struct AttachmentSpec {
  std::string filename;
  std::string extension;
  std::vector<std::uint8_t> bytes;
  std::string source_path;
};

// The ink's style stores the free-hand X and Y dimension records, which the strokes' packets cover.
struct InkSpec {
  std::vector<std::vector<std::uint8_t>> strokes;  // each stroke's path bytes, as stored
  std::uint32_t color = 0;
  float pen_width = 0.5f;
  float pen_height = 0.5f;
  std::array<std::int32_t, 4> bounds{};
};

enum class ListKind { None, Bullet, Number };

// One outline element. Its contents, in this order: the rich text (when it has runs), the table, the
// picture, the attachment, the ink. The page model reads an element of one content object only (an
// element of several is refused). An element whose level is above the one before it becomes that one's
// child.
struct ParagraphSpec {
  std::vector<TextRunSpec> runs;
  std::string style = "p";  // the paragraph style's name (ParagraphStyleId)
  std::uint8_t level = 1;
  ListKind list = ListKind::None;
  std::vector<NoteTagSpec> tags;  // action types must differ within one element
  std::optional<std::size_t> author;  // default: the page's
  std::optional<TableSpec> table;
  std::optional<PictureSpec> picture;
  std::optional<AttachmentSpec> attachment;
  std::optional<InkSpec> ink;
};

struct OutlineSpec {
  float x = 1.0f;  // half inches from the page's origin
  float y = 2.0f;
  float width = 12.0f;
  std::vector<ParagraphSpec> paragraphs;
  // Optional properties another writer may leave out: false stores no child level of 1 on the outline,
  // its elements and its groups (a deeper one stays), and no position of the outline.
  bool child_levels = true;
  bool positioned = true;
};

struct PageSpec {
  std::string title;
  std::uint32_t level = 1;  // 1 starts a page series; 2 and 3 are subpages joining the series before
  std::size_t author = 0;   // index into SectionSpec::authors
  std::vector<OutlineSpec> outlines;
  // Later revisions, each depending on the one before: the k-th appends " (edit k)" to the last run of
  // the first outline's first element and redeclares the objects on the path from the manifest to it.
  std::uint32_t edits = 0;
  // Each revision before the last kept as a version: a version-history revision whose root lists one
  // proxy per earlier revision, newest first, each naming a context the store assigns that revision to;
  // every revision names its time and the page's author in revision metadata (role 4).
  bool versions = false;
};

struct SectionSpec {
  std::uint64_t seed = 1;
  std::vector<std::string> authors;  // empty: objects name no author
  std::vector<PageSpec> pages;
  std::uint32_t created = 0x5F3A0000;  // Time32 of the first page; later pages a minute apart each
};

// --- What was built, by identity ---

struct PictureIds {
  ExGuid image;
  ExGuid file;
  Guid payload;  // the FileDataStoreObject's GUID
};

struct AttachmentIds {
  ExGuid attachment;
  ExGuid file;
  Guid payload;
};

struct TableIds {
  ExGuid table;
  std::vector<ExGuid> rows;
  std::vector<ExGuid> cells;       // row-major
  std::vector<ExGuid> cell_texts;  // row-major, the rich text of each cell's element
};

struct InkIds {
  ExGuid ink;
  ExGuid data;
  std::vector<ExGuid> strokes;
  ExGuid style;
};

struct ElementIds {
  ExGuid element;
  std::optional<ExGuid> text;
  std::optional<ExGuid> list;
  std::vector<ExGuid> tag_definitions;  // one per tag, in tag order (zero for a task tag)
  std::optional<TableIds> table;
  std::optional<PictureIds> picture;
  std::optional<AttachmentIds> attachment;
  std::optional<InkIds> ink;
};

struct PageIds {
  ExGuid space;
  ExGuid series;  // the series the page belongs to (in the section space)
  ExGuid metadata_copy;
  ExGuid manifest;
  ExGuid metadata;
  ExGuid page;
  ExGuid title;
  ExGuid title_outline;
  ExGuid title_element;
  ExGuid title_text;
  ExGuid title_style;
  std::vector<ExGuid> outlines;
  std::vector<std::vector<ElementIds>> elements;  // per outline, in description order
  std::map<std::string, ExGuid> paragraph_styles;  // by name
  std::map<std::size_t, ExGuid> authors;          // by index into SectionSpec::authors
  ExGuid revision;                                 // the last revision of the page space
  std::vector<ExGuid> versions;                    // with PageSpec::versions: their contexts, newest first
  std::size_t objects = 0;                         // declared in the page space, over all revisions
};

struct SectionStore {
  std::vector<std::uint8_t> image;
  ExGuid space;    // the section's (root) object space
  ExGuid section;  // the section node
  std::vector<ExGuid> series;
  std::vector<PageIds> pages;  // in description order, which is page-list order
  std::size_t objects = 0;     // every declaration of the store
};

SectionStore build_section(const SectionSpec& spec);

// A deterministic section of `pages` pages with every kind of content: titles, subpages, outlines of
// styled paragraphs with links, lists and note tags, tables, pictures, attachments and ink, each object
// in a paragraph of its own, so that every page opens in the page model.
SectionSpec varied_section_spec(std::size_t pages, std::uint64_t seed = 1);

// A page "Notes" (of the author "Ann Lee") edited twice after it was written, its two earlier states kept
// as versions, and a page "Other" without versions after it.
SectionSpec versioned_section_spec();

// The text of a run list as the decoder gives it (link field codes included).
std::string stored_text(const std::vector<TextRunSpec>& runs);

}  // namespace onestore::testing
