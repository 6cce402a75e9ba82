#include "ui/access/access.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "ui/lib/id.hpp"
#include "ui/lib/popup.hpp"

namespace ui {

namespace access_detail {

UiNode* last_node_with(UiContext& ctx, Id id) {
  for (auto it = ctx.nodes.rbegin(); it != ctx.nodes.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

std::array<double, 4> bounds_of(const Rect& r, double scale) {
  return {static_cast<double>(r.x0) * scale, static_cast<double>(r.y0) * scale, static_cast<double>(r.x1) * scale,
          static_cast<double>(r.y1) * scale};
}

struct Entry {
  Id id = 0;
  Rect rect;  // points: children are ordered by these
};

// One build's shared lists; the receiving and gathering lists travel down the walk.
struct Builder {
  const UiContext& ctx;
  double scale;
  std::optional<Id> tooltip;
  std::unordered_set<Id> seen{0};
  std::vector<std::pair<Id, AccessNode>> output;

  void walk_children(const UiNode& parent, std::vector<Entry>& receiving, std::vector<std::string>* gathered) {
    for (const std::size_t child : parent.children) visit(ctx.nodes[child], receiving, gathered);
  }

  void visit(const UiNode& k, std::vector<Entry>& receiving, std::vector<std::string>* gathered) {
    const bool clipped_away = k.has(node_flag::clip_children) && !(k.rect.x0 < k.rect.x1 && k.rect.y0 < k.rect.y1);
    if (k.hidden || clipped_away || (tooltip && k.id == *tooltip) || seen.contains(k.id)) return;
    seen.insert(k.id);
    std::optional<std::string> text;
    if (k.text && !k.text->text().empty()) text = k.text->text();

    if (!k.access) {
      if (gathered) {
        if (text) gathered->push_back(*text);
      } else if (text) {
        AccessNode label;
        label.role = access_role::Label;
        label.value = text;
        label.bounds = bounds_of(k.rect, scale);
        receiving.push_back({k.id, k.rect});
        output.emplace_back(k.id, std::move(label));
      }
      walk_children(k, receiving, gathered);
      return;
    }

    AccessNode node = *k.access;
    node.bounds = bounds_of(k.rect, scale);
    receiving.push_back({k.id, k.rect});
    if (node.grafted_tree) {
      output.emplace_back(k.id, std::move(node));
      walk_children(k, receiving, gathered);
      return;
    }
    const bool container = is_container_role(node.role);
    std::vector<Entry> own;
    std::vector<std::string> own_texts;
    walk_children(k, own, container ? nullptr : &own_texts);

    if (!node.label && !is_text_entry_role(node.role) && (text || !own_texts.empty())) {
      std::string label = text.value_or("");
      for (const std::string& part : own_texts) {
        if (!label.empty()) label += ' ';
        label += part;
      }
      node.label = std::move(label);
    }
    const Orientation orientation = group_orientation(node);
    if (orientation != Orientation::None && own.size() >= 2) {
      const bool horizontal = orientation == Orientation::Horizontal;
      std::stable_sort(own.begin(), own.end(), [&](const Entry& a, const Entry& b) {
        const float ea = horizontal ? a.rect.x0 : a.rect.y0, eb = horizontal ? b.rect.x0 : b.rect.y0;
        return std::strong_order(ea, eb) < 0;
      });
    }
    node.children.clear();
    for (const Entry& e : own) node.children.push_back(e.id);
    node.actions = 0;
    if (!container && !node.disabled) {
      if (k.has(node_flag::focusable)) {
        node.actions = kAccessFocus | (is_text_entry_role(node.role) ? kAccessSetValue : 0);
      } else if (k.has(node_flag::clickable)) {
        node.actions = kAccessClick | kAccessFocus;
      }
    }
    output.emplace_back(k.id, std::move(node));
  }
};

// The frame's accessibility nodes (the window node last) and the focus.
AccessUpdate build(const UiContext& ctx, std::string_view title, double scale) {
  Builder builder{ctx, scale, std::nullopt, {0}, {}};
  if (ctx.tooltip_request.show != TooltipRequest::Show::None) {
    builder.tooltip = ui_id_with(ctx.tooltip_request.anchor, "tooltip");
  }
  const UiNode& root = ctx.nodes.front();
  std::vector<Entry> top;
  builder.walk_children(root, top, nullptr);
  AccessNode window;
  window.role = access_role::Window;
  window.label = std::string(title);
  window.bounds = bounds_of(root.rect, scale);
  for (const Entry& e : top) window.children.push_back(e.id);
  builder.output.emplace_back(0, std::move(window));

  AccessUpdate update;
  update.nodes = std::move(builder.output);
  if (ctx.focused && builder.seen.contains(*ctx.focused)) update.focus = *ctx.focused;
  return update;
}

}  // namespace access_detail

AccessNode* ui_node_access(UiContext& ctx, Id id) {
  UiNode* node = access_detail::last_node_with(ctx, id);
  if (node == nullptr) return nullptr;
  if (!node->access) {
    node->access.emplace();
    node->access->role = access_role::GenericContainer;
  }
  return &*node->access;
}

void ui_set_toggled(UiContext& ctx, Id id, std::optional<bool> state) {
  if (!state) return;
  if (AccessNode* node = ui_node_access(ctx, id)) node->toggled = *state;
}

void ui_set_popup_owner(UiContext& ctx, Id id, Id popup) {
  if (AccessNode* node = ui_node_access(ctx, id)) {
    node->has_popup_menu = true;
    node->expanded = ui_popup_is_open(ctx, popup);
  }
}

void ui_set_active_descendant(UiContext& ctx, Id id, std::optional<Id> descendant) {
  AccessNode* node = ui_node_access(ctx, id);
  if (node && descendant) node->active_descendant = *descendant;
}

AccessUpdate ui_access_update(UiContext& ctx, std::string_view title, double scale) {
  AccessUpdate built = access_detail::build(ctx, title, scale);
  AccessUpdate update;
  update.focus = built.focus;
  if (ctx.sent_access_nodes.empty()) update.tree_root = 0;
  std::unordered_map<Id, AccessNode> sent;
  sent.reserve(built.nodes.size());
  for (auto& [id, node] : built.nodes) {
    const auto before = ctx.sent_access_nodes.find(id);
    if (before == ctx.sent_access_nodes.end() || before->second != node) update.nodes.emplace_back(id, node);
    sent.emplace(id, std::move(node));
  }
  ctx.sent_access_nodes = std::move(sent);
  return update;
}

AccessUpdate ui_access_tree(const UiContext& ctx, std::string_view title, double scale) {
  AccessUpdate update = access_detail::build(ctx, title, scale);
  update.tree_root = 0;
  return update;
}

void ui_forget_access_nodes(UiContext& ctx) { ctx.sent_access_nodes.clear(); }

}  // namespace ui
