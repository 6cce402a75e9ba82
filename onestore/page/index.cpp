#include "onestore/page/index.hpp"

#include <algorithm>
#include <span>

namespace onestore {

namespace {

// One walk over the page in document order, gathering the entries of every map unsorted and checking
// repeats and parents against identity tables as it goes, so that the first fault in document order is
// the one reported.
class Indexer {
 public:
  Indexer(PageModelIndex& index, std::size_t paragraphs) : index_(index) {
    paragraph_ids_.reserve(paragraphs);
    keys_.reserve(paragraphs + 16);
    paragraphs_.reserve(paragraphs);
    parents_.reserve(paragraphs);
    children_.reserve(paragraphs + 16);
  }

  Result<void> outline(const Outline& outline) {
    if (!outline_ids_.emplace(outline.id, true).second) return fail("The page model repeats an outline identity", 0);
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
    for (const PageParagraph& p : list) {
      const ExGuid effective = p.parent.value_or(container);
      if (p.parent && !paragraph_ids_.contains(*p.parent)) {
        if (!index_.outside_parents_allowed || own.contains(*p.parent)) {
          return fail("A paragraph's parent must precede it in its container", 0);
        }
        if (std::ranges::find(index_.outside_parents, *p.parent) == index_.outside_parents.end()) {
          index_.outside_parents.push_back(*p.parent);
        }
      }
      if (!paragraph_ids_.emplace(p.id, true).second) return fail("The page model repeats a paragraph identity", 0);
      paragraphs_.emplace_back(p.id, &p);
      children_[child_list(effective)].second.push_back(p.id);
      (void)child_list(p.id);
      parents_.emplace_back(p.id, effective);
      if (const auto* table = std::get_if<Table>(&p.content)) {
        for (const TableRow& row : table->rows) {
          for (const TableCell& cell : row.cells) {
            if (keys_.contains(cell.id)) return fail("The page model repeats a cell identity", 0);
            (void)child_list(cell.id);
            if (auto r = paragraphs(cell.id, cell.paragraphs); !r) return r;
          }
        }
      }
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
  // The entry of `id` among the children lists, made empty when it has none yet.
  std::size_t child_list(const ExGuid& id) {
    const auto [held, fresh] = keys_.emplace(id, static_cast<std::uint32_t>(children_.size()));
    if (fresh) children_.emplace_back(id, std::vector<ExGuid>{});
    return *held;
  }

  PageModelIndex& index_;
  IdentityTable<bool> outline_ids_;
  IdentityTable<bool> paragraph_ids_;
  IdentityTable<std::uint32_t> keys_;  // of the children lists: outlines, cells and paragraphs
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
