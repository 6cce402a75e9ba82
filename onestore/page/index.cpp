#include "onestore/page/index.hpp"

#include <algorithm>

namespace onestore {

namespace {

class Indexer {
 public:
  explicit Indexer(PageModelIndex& index) : index_(index) {}

  Result<void> outline(const Outline& outline) {
    if (index_.outlines.contains(outline.id)) return fail("The page model repeats an outline identity", 0);
    index_.outlines.emplace(outline.id, &outline);
    index_.children.try_emplace(outline.id);
    return paragraphs(outline.id, outline.paragraphs);
  }

  Result<void> paragraphs(const ExGuid& container, const std::vector<PageParagraph>& list) {
    std::set<ExGuid> own;
    if (index_.outside_parents_allowed) {
      for (const PageParagraph& p : list) own.insert(p.id);
    }
    for (const PageParagraph& p : list) {
      const ExGuid effective = p.parent.value_or(container);
      if (p.parent && !index_.paragraphs.contains(*p.parent)) {
        if (!index_.outside_parents_allowed || own.contains(*p.parent)) {
          return fail("A paragraph's parent must precede it in its container", 0);
        }
        if (std::ranges::find(index_.outside_parents, *p.parent) == index_.outside_parents.end()) {
          index_.outside_parents.push_back(*p.parent);
        }
      }
      if (index_.paragraphs.contains(p.id)) return fail("The page model repeats a paragraph identity", 0);
      index_.paragraphs.emplace(p.id, &p);
      index_.children[effective].push_back(p.id);
      index_.children.try_emplace(p.id);
      index_.parents[p.id] = effective;
      if (const auto* table = std::get_if<Table>(&p.content)) {
        for (const TableRow& row : table->rows) {
          for (const TableCell& cell : row.cells) {
            if (index_.children.contains(cell.id)) return fail("The page model repeats a cell identity", 0);
            index_.children.try_emplace(cell.id);
            if (auto r = paragraphs(cell.id, cell.paragraphs); !r) return r;
          }
        }
      }
    }
    return {};
  }

 private:
  PageModelIndex& index_;
};

}  // namespace

Result<PageModelIndex> index_page_model(const Page& page, bool outside_parents_allowed) {
  PageModelIndex index;
  index.page = &page;
  index.outside_parents_allowed = outside_parents_allowed;
  Indexer indexer(index);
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
  return index;
}

}  // namespace onestore
