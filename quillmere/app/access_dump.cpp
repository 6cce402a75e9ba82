#include "quillmere/app/access_dump.hpp"

#include <cstdio>
#include <functional>
#include <unordered_map>

namespace quillmere {

std::string access_tree_text(const ui::AccessUpdate& tree) {
  std::unordered_map<ui::Id, const ui::AccessNode*> nodes;
  for (const auto& [id, node] : tree.nodes) nodes.emplace(id, &node);
  std::string text;
  const std::function<void(ui::Id, int)> visit = [&](ui::Id id, int depth) {
    const auto found = nodes.find(id);
    if (found == nodes.end()) return;
    const ui::AccessNode& node = *found->second;
    text.append(static_cast<std::size_t>(depth) * 2, ' ');
    text += std::to_string(node.role);
    if (node.bounds) {
      char rect[96];
      std::snprintf(rect, sizeof rect, " %.1f %.1f %.1f %.1f", (*node.bounds)[0], (*node.bounds)[1], (*node.bounds)[2],
                    (*node.bounds)[3]);
      text += rect;
    } else {
      text += " - - - -";
    }
    text += ' ';
    for (char c : node.label.value_or("")) text += c == '\n' || c == '\r' ? ' ' : c;
    if (node.toggled.value_or(false)) text += " [toggled]";
    if (node.expanded.value_or(false)) text += " [expanded]";
    if (node.selected.value_or(false)) text += " [selected]";
    if (node.disabled) text += " [disabled]";
    if (node.has_popup_menu) text += " [popup]";
    text += '\n';
    for (ui::Id child : node.children) visit(child, depth + 1);
  };
  visit(tree.tree_root.value_or(0), 0);
  return text;
}

}  // namespace quillmere
