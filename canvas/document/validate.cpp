#include "canvas/document/validate.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace canvas {

namespace validate_detail {

bool usable_length(const std::optional<float>& value) {
  return value && std::isfinite(*value) && *value > 0.0f;
}

EditResult<void> check_picture(const onestore::Image& image) {
  std::optional<float> width = image.layout.max_width;
  std::optional<float> height = image.layout.max_height;
  if (!width && image.size) width = image.size->first;
  if (!height && image.size) height = image.size->second;
  if (!usable_length(width) || !usable_length(height)) return std::unexpected(EditError::UnsupportedContent);
  return {};
}

struct Item {
  std::span<const PageParagraph> paragraphs;
  std::span<const PageParagraph> context;
  std::uint64_t depth = 0;
};

EditResult<void> check_table(const onestore::Table& table, std::uint64_t depth, std::vector<Item>& work) {
  if (table.rows.empty()) return std::unexpected(EditError::InvalidStructure);
  if (table.columns.empty() || table.columns.size() > kMaxColumns) return std::unexpected(EditError::InvalidStructure);
  for (const onestore::TableColumn& column : table.columns) {
    if (!std::isfinite(column.width) || column.width < kMinColumnWidth) {
      return std::unexpected(EditError::InvalidStructure);
    }
  }
  for (const onestore::TableRow& row : table.rows) {
    if (row.cells.size() != table.columns.size()) return std::unexpected(EditError::InvalidStructure);
  }
  for (const onestore::TableRow& row : table.rows) {
    for (const onestore::TableCell& cell : row.cells) {
      if (!cell.unsupported.empty()) return std::unexpected(EditError::UnsupportedContent);
      if (cell.paragraphs.empty()) return std::unexpected(EditError::InvalidRange);
      work.push_back(Item{cell.paragraphs, {}, depth + 1});
    }
  }
  return {};
}

std::optional<std::uint32_t> context_level(std::span<const PageParagraph> context, const ExGuid& id) {
  for (auto it = context.rbegin(); it != context.rend(); ++it) {
    if (it->id == id) return it->level;
  }
  return std::nullopt;
}

}  // namespace validate_detail

EditResult<void> validate_paragraphs(std::span<const PageParagraph> paragraphs,
                                     std::span<const PageParagraph> context, std::uint64_t depth,
                                     std::set<ExGuid>& seen) {
  using namespace validate_detail;
  std::vector<Item> work{Item{paragraphs, context, depth}};
  std::map<ExGuid, std::uint32_t> levels;
  while (!work.empty()) {
    const Item item = work.back();
    work.pop_back();
    if (item.depth > kMaxTableDepth) return std::unexpected(EditError::InvalidStructure);
    levels.clear();
    for (const PageParagraph& paragraph : item.paragraphs) {
      bool repeated = false;
      for_each_own_identity(paragraph, [&](const ExGuid& id) { repeated |= !seen.insert(id).second; });
      if (repeated) return std::unexpected(EditError::InvalidStructure);
      if (paragraph.level == 0) return std::unexpected(EditError::InvalidStructure);
      if (paragraph.parent) {
        std::optional<std::uint32_t> parent_level;
        if (auto found = levels.find(*paragraph.parent); found != levels.end()) {
          parent_level = found->second;
        } else {
          parent_level = context_level(item.context, *paragraph.parent);
        }
        if (!parent_level || *parent_level >= paragraph.level) return std::unexpected(EditError::InvalidStructure);
      }
      levels.emplace(paragraph.id, paragraph.level);
      if (const auto* image = std::get_if<onestore::Image>(&paragraph.content)) {
        if (auto checked = check_picture(*image); !checked) return checked;
      } else if (const onestore::Table* table = table_of(paragraph)) {
        if (auto checked = check_table(*table, item.depth, work); !checked) return checked;
      }
    }
  }
  return {};
}

}  // namespace canvas
