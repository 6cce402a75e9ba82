#include "onestore/page/index.hpp"

#include <algorithm>
#include <span>

namespace onestore {

namespace {

// What an identity was met as during the walk, one bit each.
constexpr std::uint8_t kOutline = 1;
constexpr std::uint8_t kParagraph = 2;
constexpr std::uint8_t kOther = 4;  // a page object, a paragraph's content, a row, a cell, a stroke

// One walk over the page in document order, gathering the entries of every map unsorted and checking
// repeats and parents against identity tables as it goes, so that the first fault in document order is
// the one reported.
class Indexer {
 public:
  Indexer(PageModelIndex& index, std::size_t paragraphs) : index_(index) {
    named_.reserve(2 * paragraphs + 16);
    keys_.reserve(paragraphs + 16);
    paragraphs_.reserve(paragraphs);
    parents_.reserve(paragraphs);
    children_.reserve(paragraphs + 16);
  }

  // Notes that `id` names something of kind `as`; returns the kinds it named before.
  std::uint8_t name(const ExGuid& id, std::uint8_t as) {
    std::uint8_t* kinds = named_.emplace(id, 0).first;
    const std::uint8_t before = *kinds;
    if (before) index_.identities_repeat = true;
    *kinds |= as;
    return before;
  }

  void page_object(const PageObject& object) {
    if (std::holds_alternative<Outline>(object)) return;  // named as an outline
    name(page_object_id(object), kOther);
    if (const auto* ink = std::get_if<Ink>(&object)) ink_strokes(*ink);
  }

  Result<void> outline(const Outline& outline) {
    if (name(outline.id, kOutline) & kOutline) return fail("The page model repeats an outline identity", 0);
    outlines_.emplace_back(outline.id, &outline);
    (void)child_list(outline.id);  // an outline is a key even without paragraphs
    return paragraphs(outline.id, outline.paragraphs);
  }

  Result<void> paragraphs(const ExGuid& container, const std::vector<PageParagraph>& list) {
    IdentityTable<bool> own;
    if (index_.outside_parents_allowed) {
      own.reserve(list.size());
      for (const PageParagraph& p : list) own.emplace(p.id, true);
    }
    // Most paragraphs hang under the container or under the paragraph just before them: their children
    // lists are found without a lookup.
    const std::size_t own_list = child_list(container);
    const PageParagraph* previous = nullptr;
    std::size_t previous_list = 0;
    for (const PageParagraph& p : list) {
      const ExGuid effective = p.parent.value_or(container);
      const bool under_previous = previous && p.parent == previous->id;
      if (p.parent && !under_previous && !is_paragraph(*p.parent)) {
        if (!index_.outside_parents_allowed || own.contains(*p.parent)) {
          return fail("A paragraph's parent must precede it in its container", 0);
        }
        if (std::ranges::find(index_.outside_parents, *p.parent) == index_.outside_parents.end()) {
          index_.outside_parents.push_back(*p.parent);
        }
      }
      if (name(p.id, kParagraph) & kParagraph) return fail("The page model repeats a paragraph identity", 0);
      paragraphs_.emplace_back(p.id, &p);
      const std::size_t holder = !p.parent ? own_list : under_previous ? previous_list : child_list(effective);
      children_[holder].second.push_back(p.id);
      previous = &p;
      previous_list = child_list(p.id);
      parents_.emplace_back(p.id, effective);
      if (auto r = content(p.content); !r) return r;
    }
    return {};
  }

  void finish() {
    index_.outlines = SortedMap<ExGuid, const Outline*>(std::move(outlines_));
    index_.paragraphs = SortedMap<ExGuid, const PageParagraph*>(std::move(paragraphs_));
    index_.children = SortedMap<ExGuid, std::vector<ExGuid>>(std::move(children_));
    index_.parents = SortedMap<ExGuid, ExGuid>(std::move(parents_));
  }

 private:
  bool is_paragraph(const ExGuid& id) const {
    const std::uint8_t* kinds = named_.find(id);
    return kinds && (*kinds & kParagraph);
  }

  Result<void> content(const ParagraphContent& content) {
    name(std::visit([](const auto& record) -> const ExGuid& { return record.id; }, content), kOther);
    if (const auto* ink = std::get_if<Ink>(&content)) ink_strokes(*ink);
    const auto* table = std::get_if<Table>(&content);
    if (!table) return {};
    for (const TableRow& row : table->rows) {
      name(row.id, kOther);
      for (const TableCell& cell : row.cells) {
        if (keys_.contains(cell.id)) return fail("The page model repeats a cell identity", 0);
        name(cell.id, kOther);
        (void)child_list(cell.id);
        if (auto r = paragraphs(cell.id, cell.paragraphs); !r) return r;
      }
    }
    return {};
  }

  void ink_strokes(const Ink& ink) {
    for (const InkStroke& stroke : ink.strokes) name(stroke.id, kOther);
  }

  // The entry of `id` among the children lists, made empty when it has none yet.
  std::size_t child_list(const ExGuid& id) {
    const auto [held, fresh] = keys_.emplace(id, static_cast<std::uint32_t>(children_.size()));
    if (fresh) children_.emplace_back(id, std::vector<ExGuid>{});
    return *held;
  }

  PageModelIndex& index_;
  IdentityTable<std::uint8_t> named_;  // every identity met, with the kinds it was met as
  IdentityTable<std::uint32_t> keys_;  // of the children lists: outlines, cells, paragraphs, outside parents
  std::vector<std::pair<ExGuid, const Outline*>> outlines_;
  std::vector<std::pair<ExGuid, const PageParagraph*>> paragraphs_;
  std::vector<std::pair<ExGuid, std::vector<ExGuid>>> children_;
  std::vector<std::pair<ExGuid, ExGuid>> parents_;
};

std::size_t paragraph_count(std::span<const PageParagraph> paragraphs) {
  std::size_t count = paragraphs.size();
  for (const PageParagraph& p : paragraphs) {
    if (const auto* table = std::get_if<Table>(&p.content)) {
      for (const TableRow& row : table->rows) {
        for (const TableCell& cell : row.cells) count += paragraph_count(cell.paragraphs);
      }
    }
  }
  return count;
}

}  // namespace

Result<PageModelIndex> index_page_model(const Page& page, bool outside_parents_allowed) {
  PageModelIndex index;
  index.page = &page;
  index.outside_parents_allowed = outside_parents_allowed;
  std::size_t count = 0;
  for (const PageObject& object : page.objects) {
    if (const auto* outline = std::get_if<Outline>(&object)) {
      count += paragraph_count(outline->paragraphs);
    } else if (const auto* title = std::get_if<Title>(&object)) {
      for (const Outline& o : title->outlines) count += paragraph_count(o.paragraphs);
    }
  }
  Indexer indexer(index, count);
  for (const PageObject& object : page.objects) {
    index.objects.push_back(page_object_id(object));
    indexer.page_object(object);
    if (const auto* outline = std::get_if<Outline>(&object)) {
      if (auto r = indexer.outline(*outline); !r) return std::unexpected(r.error());
    } else if (const auto* title = std::get_if<Title>(&object)) {
      for (const Outline& o : title->outlines) {
        index.title_outlines.insert(o.id);
        if (auto r = indexer.outline(o); !r) return std::unexpected(r.error());
      }
    }
  }
  indexer.finish();
  return index;
}

}  // namespace onestore
