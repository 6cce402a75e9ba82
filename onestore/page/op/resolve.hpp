// Resolving page operations on a page model: each operation finds the objects it names, checks what must
// hold for it, and changes the model in place, or is refused with a fixed message (a store error at byte
// 0). A refused operation stops where it was refused; what it changed before stays changed, so callers
// that need all or nothing work on a copy. After a successful operation the definitions no paragraph or
// object refers to any more are dropped.
//
// Paragraph containers: every page outline, every title outline and every table cell below them holds a
// list of paragraphs. Document order: page objects in order; a title's outlines in order; after each
// outline the cells of the tables in its paragraphs, depth first. Lookups search in that order; the first
// match wins.
//
// A PageResolver keeps, beside the page it changes, where each container, paragraph and content object
// was last found: a lookup checks that the place still holds the identity and searches the page again only
// when it does not; operations that change the page's structure forget every place, except an insertion
// that can bring them up to date itself. A lookup of a container indexes the containers alone. It also knows
// when the definitions have been pruned and no operation since could have changed what refers to them.
// So an operation on one paragraph costs that paragraph, not the page; resolve_page_op is the same on a
// resolver of its own.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "onestore/page/index.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// --- Paragraph containers ---

struct CellStep {
  std::size_t paragraph = 0;
  std::size_t row = 0;
  std::size_t cell = 0;
  friend bool operator==(const CellStep&, const CellStep&) = default;
};

// Where a container lies: a page outline (object_index alone), the outline `title_outline` of a title, and
// for a table cell the steps from that outline down to the cell.
struct ContainerPlace {
  std::size_t object_index = 0;
  std::optional<std::size_t> title_outline;
  std::vector<CellStep> path;
  friend bool operator==(const ContainerPlace&, const ContainerPlace&) = default;
};

struct ParagraphContainer {
  ContainerPlace place;
  ExGuid identity;  // the outline's or the cell's
  std::vector<PageParagraph>* paragraphs = nullptr;
};

std::vector<ParagraphContainer> paragraph_containers(Page& page);
// The paragraphs of the container at `place`, or null when the place does not resolve in `page`.
std::vector<PageParagraph>* container_paragraphs_mut(Page& page, const ContainerPlace& place);
// The identity of the container at `place`, or null when the place does not resolve.
const ExGuid* container_identity(Page& page, const ContainerPlace& place);

// --- Queries ---

// Every identity the paragraphs hold: the paragraph's, its content's (a table's rows and cells with the
// cells' paragraphs, an ink's strokes), then its lists.
std::vector<ExGuid> paragraph_object_ids(std::span<const PageParagraph> paragraphs);
bool outline_holds_object(const Page& page, const ExGuid& id);
const PageParagraph* find_paragraph(const Page& page, const ExGuid& id);
const TextObject* text_of(const Page& page, const ExGuid& id);
const Table* table_of(const Page& page, const ExGuid& id);
bool list_in_use(const Page& page, const ExGuid& id);
// Sorted, without repeats.
std::vector<ExGuid> container_ids(const Page& page);
// The level of the first paragraph with the identity; 0 when there is none.
std::uint32_t paragraph_level(const Page& page, const ExGuid& id);

// --- Text rebuilders ---

// Failures: "Text exceeds the UTF-16 offset range", "The edit range exceeds the text", and the range
// message for an offset inside a surrogate pair.
Result<Paragraph> replace_text(const Paragraph& text, std::uint32_t start, std::uint32_t end, std::string_view with);
// A reversed range is refused with the range message, like one that splits a pair or passes the end.
Result<Paragraph> apply_format_to_range(const Paragraph& text, std::uint32_t start, std::uint32_t end,
                                        std::span<const FormatValue> set, std::span<const FormatAttribute> clear,
                                        const Format& style);
Paragraph copy_paragraph_attributes(const Paragraph& text, const Format& format);
Paragraph uniform_paragraph_attributes(const Paragraph& text);
// The runs with the store's language (1033) where they have none, as an inserted paragraph's take it.
Paragraph resolved_languages(const Paragraph& text);
// The text an Equation operation leaves in a paragraph: each run of `math` laid over `base` (the
// paragraph's style format under its own format) by overlay_style_format, with the paragraph attributes
// of `first`, the paragraph's first run before the operation.
Paragraph equation_paragraph_text(const Paragraph& math, const Format& base, const Format& first);
Paragraph restyle_runs(const Paragraph& text, const Format& old_style, const Format& new_style);
// The text a Paragraph operation leaves: its attributes set on every run (apply_paragraph_properties).
Paragraph with_paragraph_properties(const Paragraph& text, const page_op::Paragraph& properties);
ExGuid intern_definition(Page& page, const ExGuid& key, const Definition& definition);
// Drops the definitions no paragraph, content object, picture or file of the page refers to.
void drop_unreferenced_definitions(Page& page);
void refresh_page_title(Page& page, const std::optional<ExGuid>& changed);

// --- Paragraph hierarchy ---

struct IndexRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};
IndexRange subtree_range(std::span<const PageParagraph> paragraphs, std::size_t i);
IndexRange set_subtree_level(std::span<PageParagraph> paragraphs, std::size_t i, std::uint32_t level);
// The index of the first object `before`, else of the first title, else the end.
Result<std::size_t> anchor_index(std::span<const PageObject> objects, const std::optional<ExGuid>& before);
PageParagraph normalize_inserted_paragraph(const PageParagraph& paragraph);
Ink normalized_ink(const Ink& ink);
InkStroke normalized_stroke(const InkStroke& stroke);
// The default indentation of a new table cell.
std::vector<float> default_cell_indents();

// --- Links ---

// The Text and Format operations on text object `text` that make [start, end) a link to `target`, or
// remove the link there when `target` is absent.
Result<std::vector<PageOp>> build_link_ops(const Paragraph& text, const ExGuid& id, std::uint32_t start,
                                          std::uint32_t end, const std::optional<std::string>& target);

// --- Resolving ---

class PageResolver {
 public:
  explicit PageResolver(Page& page) : page_(page) {}

  // The operation, then the pruning of definitions.
  Result<void> resolve(const PageOp& op);
  // The operation alone.
  Result<void> resolve_targets(const PageOp& op);

  Page& page() { return page_; }

  // Lookups, in document order (see above).
  Result<TextObject*> text_object_mut(const ExGuid& id);
  Result<PageParagraph*> paragraph_mut(const ExGuid& id);
  Result<Table*> table_mut(const ExGuid& id);
  Result<Image*> picture_mut(const ExGuid& id);
  Result<Attachment*> attachment_mut(const ExGuid& id);

  struct ParagraphPlace {
    std::vector<PageParagraph>* paragraphs = nullptr;
    std::size_t index = 0;
    ExGuid container;  // the container's identity
    PageParagraph& paragraph() const { return (*paragraphs)[index]; }
  };
  std::optional<ParagraphPlace> locate_text_paragraph(const ExGuid& id);
  std::optional<ParagraphPlace> locate_paragraph(const ExGuid& id);
  // The container with that identity (index unset), else the one holding a paragraph with it.
  struct ContainerMatch {
    std::vector<PageParagraph>* paragraphs = nullptr;
    std::optional<std::size_t> paragraph;
    std::uint32_t container = 0;  // where the resolver keeps the container's place
  };
  std::optional<ContainerMatch> find_container(const ExGuid& id);

  // True when the places known before the insertion still hold, those of the inserted paragraphs and of
  // the ones they pushed along included; else the places are forgotten.
  Result<bool> insert_paragraphs(const ExGuid& container, const std::optional<ExGuid>& before,
                                 std::vector<PageParagraph> paragraphs);

 private:
  // What a place is recorded for: a container by its identity, a paragraph by its id, a content object of
  // one kind by its id.
  enum class Key : std::uint8_t { Container, Paragraph, Text, Table, Image, Attachment, Ink };
  static constexpr std::size_t kKeys = 7;
  struct Place {
    // Narrow, so that a table slot is 32 bytes: on a long page the tables outgrow the caches.
    std::uint32_t container = 0;  // into containers_
    std::uint32_t index = 0;      // of the paragraph; unused for a container
  };

  // How much of the page the places cover: nothing, the containers, or the containers with every
  // paragraph and content object.
  enum class Indexed : std::uint8_t { Nothing, Containers, Everything };
  void build_index(Indexed level);
  void forget_places() { indexed_ = Indexed::Nothing; }
  // After `count` paragraphs went into the container at `at`: the places brought up to date, or false
  // when that takes a new index (a table among the paragraphs moved or inserted, an identity met again).
  bool note_inserted(std::uint32_t container, std::size_t at, std::size_t count);
  static Key content_key(const ParagraphContent& content);
  // The place first recorded for `id` under `key`, checked against the page; the page is searched again
  // once when the place no longer holds it.
  std::optional<Place> lookup(Key key, const ExGuid& id);
  bool holds(Key key, const Place& place, const ExGuid& id);
  std::vector<PageParagraph>* container_list(std::uint32_t container);
  void prune_definitions();

  // The operations of the text family.
  Result<void> text(const page_op::Text& op);
  Result<void> format(const page_op::Format& op);
  Result<void> link(const page_op::Link& op);
  Result<void> equation(const page_op::Equation& op);
  Result<void> date(const page_op::Date& op);
  Result<void> paragraph(const page_op::Paragraph& op);
  Result<void> style(const page_op::Style& op);
  Result<void> unstyle(const page_op::Unstyle& op);
  Result<void> restyle(const page_op::Restyle& op);
  Result<void> media(const page_op::Media& op);
  Result<void> list(const page_op::List& op);
  Result<void> tags(const page_op::Tags& op);
  // The structural operations.
  Result<void> insert(const page_op::Insert& op);
  Result<void> split(const page_op::Split& op);
  Result<void> join(const page_op::Join& op);
  Result<void> move(const page_op::Move& op);
  Result<void> remove(const page_op::Delete& op);
  Result<void> level(const page_op::Level& op);
  Result<void> outline(const page_op::Outline& op);
  Result<void> add(const page_op::Add& op);
  Result<void> picture(const page_op::Picture& op);
  Result<void> attachment(const page_op::Attachment& op);
  Result<void> strokes(const page_op::Strokes& op);
  Result<void> table(const page_op::Table& op);
  void drop_empty_outlines();
  const Format& style_format_of(const PageParagraph& paragraph) const;

  Page& page_;
  Indexed indexed_ = Indexed::Nothing;
  bool places_kept_ = false;  // the operation just resolved kept the places up to date itself
  bool pruned_ = false;       // the definitions hold only what is referred to
  std::vector<ContainerPlace> containers_;
  std::vector<ExGuid> container_ids_;
  // First places in document order, by identity: one probe sequence per lookup, so that finding a
  // paragraph of a large page touches little beyond the paragraph.
  using PlaceTable = IdentityTable<Place>;
  std::array<PlaceTable, kKeys> places_;
};

Result<void> resolve_page_op(Page& page, const PageOp& op);
Result<void> resolve_op_targets(Page& page, const PageOp& op);

}  // namespace onestore
