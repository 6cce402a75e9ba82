#include "onestore/page/copy.hpp"

#include <utility>
#include <variant>

#include "onestore/page/identity.hpp"
#include "onestore/page/json/page.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

// The mapping's new identity for `id`, a fresh one entered first when it has none.
class Renewal {
 public:
  explicit Renewal(std::map<ExGuid, ExGuid>& mapping) : mapping_(mapping) {}
  Result<void> operator()(ExGuid& id) {
    auto found = mapping_.find(id);
    if (found == mapping_.end()) {
      auto fresh = new_ex_guid();
      if (!fresh) return std::unexpected(store_error(fresh.error()));
      found = mapping_.emplace(id, *fresh).first;
    }
    id = found->second;
    return {};
  }

 private:
  std::map<ExGuid, ExGuid>& mapping_;
};

bool paragraphs_outside(const std::vector<PageParagraph>& paragraphs);

bool container_outside(const std::vector<PageParagraph>& paragraphs, const std::vector<Unsupported>& unsupported) {
  return !unsupported.empty() || paragraphs_outside(paragraphs);
}

bool paragraphs_outside(const std::vector<PageParagraph>& paragraphs) {
  for (const PageParagraph& paragraph : paragraphs) {
    if (std::holds_alternative<Unsupported>(paragraph.content)) return true;
    if (const auto* table = std::get_if<Table>(&paragraph.content)) {
      for (const TableRow& row : table->rows) {
        for (const TableCell& cell : row.cells) {
          if (container_outside(cell.paragraphs, cell.unsupported)) return true;
        }
      }
    }
  }
  return false;
}

// Anything the page holds that the page model does not represent.
bool outside_model(const Page& page) {
  for (const PageObject& object : page.objects) {
    const bool outside = std::visit(overloaded{
                                        [](const Outline& o) { return container_outside(o.paragraphs, o.unsupported); },
                                        [](const Title& t) {
                                          for (const Outline& o : t.outlines) {
                                            if (container_outside(o.paragraphs, o.unsupported)) return true;
                                          }
                                          return false;
                                        },
                                        [](const Image&) { return false; },
                                        [](const Attachment&) { return false; },
                                        [](const Ink&) { return false; },
                                        [](const Unsupported&) { return true; },
                                    },
                                    object);
    if (outside) return true;
  }
  return false;
}

bool holds_encrypted(const Page& page) {
  for (const auto& [key, definition] : page.definitions) {
    if (std::holds_alternative<kind::Encrypted>(definition.kind)) return true;
  }
  return false;
}

// Every paragraph one level below its parent, a top one at level 1, one whose parent is not in the list at
// level 0; the cells of tables the same, each cell a list of its own. The levels are mapped from the whole
// list first (a later paragraph of an equal id wins), and the parent's level plus one wraps as unsigned.
bool levels_nest(const std::vector<PageParagraph>& paragraphs) {
  std::map<ExGuid, std::uint32_t> levels;
  for (const PageParagraph& paragraph : paragraphs) levels[paragraph.id] = paragraph.level;
  for (const PageParagraph& paragraph : paragraphs) {
    std::uint32_t expected = 1;
    if (paragraph.parent) {
      auto parent = levels.find(*paragraph.parent);
      expected = parent == levels.end() ? 0 : parent->second + 1;
    }
    if (paragraph.level != expected) return false;
    if (const auto* table = std::get_if<Table>(&paragraph.content)) {
      for (const TableRow& row : table->rows) {
        for (const TableCell& cell : row.cells) {
          if (!levels_nest(cell.paragraphs)) return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

Result<void> renew_identities(Page& page, std::map<ExGuid, ExGuid>& mapping) {
  Renewal renewal(mapping);
  return json::Record<Page>::identities(page, renewal);
}

Result<Page> copy_page(const Page& page) {
  std::vector<ExGuid> none;
  return copy_page_with(page, none);
}

Result<Page> copy_page_with(const Page& page, std::vector<ExGuid>& identities) {
  if (holds_encrypted(page)) return fail("Encrypted definitions cannot be copied", 0);
  if (outside_model(page)) return fail("Content outside the page model cannot be copied", 0);

  auto written = page_to_value(page);
  if (!written) return fail("Page is not serializable", 0);
  json::Value tree = json::Value::array();
  tree.push_back(std::move(*written));
  tree.push_back(ex_guids_to_value(identities));
  auto copy = read_page(tree[0]);
  auto renewed = read_ex_guids(tree[1]);
  if (!copy || !renewed) return fail("Page copy does not deserialize", 0);

  std::map<ExGuid, ExGuid> mapping;
  if (auto r = renew_identities(*copy, mapping); !r) return std::unexpected(r.error());
  Renewal renewal(mapping);
  for (ExGuid& id : *renewed) {
    if (auto r = renewal(id); !r) return std::unexpected(r.error());
  }
  identities = std::move(*renewed);

  auto guid = random_guid();
  if (!guid) return std::unexpected(guid.error());
  copy->identity = *guid;
  for (const PageObject& object : copy->objects) {
    if (const auto* outline = std::get_if<Outline>(&object); outline && !levels_nest(outline->paragraphs)) {
      return fail("Outline groups cannot be copied", 0);
    }
  }
  return std::move(*copy);
}

}  // namespace onestore
