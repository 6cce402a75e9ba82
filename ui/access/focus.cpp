#include "ui/access/focus.hpp"

#include <algorithm>
#include <compare>
#include <vector>

#include "ui/access/role.hpp"
#include "ui/lib/input.hpp"

namespace ui {

namespace focus_detail {

struct Walk {
  UiContext& ctx;
  std::vector<FocusEntry> order;

  struct Group {
    Id id = 0;
    std::uint8_t role = 255;
    Orientation orientation = Orientation::None;
  };

  void visit(std::size_t index, std::optional<Id> scope, Group group) {
    const UiNode& node = ctx.nodes[index];
    const bool clipped_away =
        node.has(node_flag::clip_children) && !(node.rect.x0 < node.rect.x1 && node.rect.y0 < node.rect.y1);
    if (node.hidden || clipped_away) return;
    if (node.floating()) scope = node.id;
    if (node.access) {
      const AccessNode& access = *node.access;
      if (access.role == access_role::Menu || access.role == access_role::ListBox) return;
      const Orientation orientation = group_orientation(access);
      if (orientation != Orientation::None) {
        group = {node.id, access.role, orientation};
      } else if (node.has(node_flag::clickable | node_flag::focusable) && !access.disabled &&
                 (!is_container_role(access.role) || node.has(node_flag::surface))) {
        order.push_back({scope, group.id, group.role, group.orientation, node.id, node.rect,
                         access.selected.value_or(false), node.has(node_flag::focusable | node_flag::surface),
                         node.has(node_flag::surface)});
        // A tree item is one member of its tree: the controls inside it (a fold arrow) are reached
        // through the item's own keys, never as members between it and the next item.
        if (access.role == access_role::TreeItem) return;
      }
    }
    for (const std::size_t child : node.children) visit(child, scope, group);
  }
};

bool in_group(const FocusEntry& e) { return e.group_orientation != Orientation::None; }
// Entries of one group form one stop.
Id key_of(const FocusEntry& e) { return in_group(e) ? e.group : e.id; }

const FocusEntry* entry_of(const UiContext& ctx, std::optional<Id> id) {
  if (!id) return nullptr;
  for (const FocusEntry& e : ctx.focus_order) {
    if (e.id == *id) return &e;
  }
  return nullptr;
}

std::optional<Id> top_popup(const UiContext& ctx) {
  if (ctx.popups.empty()) return std::nullopt;
  return ctx.popups.back().id;
}

// Positions in `focus_order` of the stops among the candidates in scope: a group gives one stop, its
// selected member when it has one (the last selected one), else its first.
std::vector<std::size_t> stops(const UiContext& ctx, std::optional<Id> scope) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < ctx.focus_order.size(); ++i) {
    const FocusEntry& e = ctx.focus_order[i];
    if (e.scope != scope) continue;
    if (!out.empty() && key_of(ctx.focus_order[out.back()]) == key_of(e)) {
      if (e.selected) out.back() = i;
      continue;
    }
    out.push_back(i);
  }
  return out;
}

// The stop to move to from the current entry (position `current` in the order, when usable).
std::size_t choose(const UiContext& ctx, const std::vector<std::size_t>& stops, std::optional<std::size_t> current,
                   bool shift) {
  const std::size_t n = stops.size();
  if (!current) return shift ? stops[n - 1] : stops[0];
  const Id key = key_of(ctx.focus_order[*current]);
  for (std::size_t i = 0; i < n; ++i) {
    if (key_of(ctx.focus_order[stops[i]]) == key) return shift ? stops[(i + n - 1) % n] : stops[(i + 1) % n];
  }
  const auto k = static_cast<std::size_t>(
      std::count_if(stops.begin(), stops.end(), [&](std::size_t s) { return s <= *current; }));
  return shift ? stops[(k + n - 1) % n] : stops[k % n];
}

std::optional<std::size_t> position_of(const UiContext& ctx, const FocusEntry* e) {
  if (e == nullptr) return std::nullopt;
  return static_cast<std::size_t>(e - ctx.focus_order.data());
}

// Keyboard navigation moves the focus; leaving a surface or a focus without an entry remembers it for
// Escape.
bool move_focus(UiContext& ctx, Id target) {
  const FocusEntry* current = entry_of(ctx, ctx.focused);
  if (current == nullptr || current->surface) ctx.saved_focus = ctx.focused;
  ctx.focused = target;
  ctx.focus_visible = true;
  return true;
}

bool tab(UiContext& ctx, bool shift) {
  const std::optional<Id> popup = top_popup(ctx);
  const FocusEntry* current = entry_of(ctx, ctx.focused);
  const bool on_popup = ctx.focused && ctx.focused == popup;
  // A surface and a focus without an entry handle Tab themselves.
  if (ctx.focused && !on_popup && (current == nullptr || current->surface)) return false;
  const std::vector<std::size_t> found = stops(ctx, popup);
  if (found.empty()) return false;
  const std::optional<std::size_t> usable = on_popup ? std::nullopt : position_of(ctx, current);
  return move_focus(ctx, ctx.focus_order[choose(ctx, found, usable, shift)].id);
}

bool region(UiContext& ctx, bool shift) {
  if (!ctx.popups.empty()) return false;
  std::vector<std::size_t> found = stops(ctx, std::nullopt);
  std::erase_if(found, [&](std::size_t i) {
    const FocusEntry& e = ctx.focus_order[i];
    return !in_group(e) && !e.surface;
  });
  if (found.empty()) return false;
  const std::optional<std::size_t> usable = position_of(ctx, entry_of(ctx, ctx.focused));
  return move_focus(ctx, ctx.focus_order[choose(ctx, found, usable, shift)].id);
}

bool within_group(UiContext& ctx, const FocusEntry& current, NavigationKey key) {
  std::vector<const FocusEntry*> members;
  for (const FocusEntry& e : ctx.focus_order) {
    if (in_group(e) && e.group == current.group) members.push_back(&e);
  }
  const bool horizontal = current.group_orientation == Orientation::Horizontal;
  std::stable_sort(members.begin(), members.end(), [&](const FocusEntry* a, const FocusEntry* b) {
    return std::strong_order(horizontal ? a->rect.x0 : a->rect.y0, horizontal ? b->rect.x0 : b->rect.y0) < 0;
  });
  const std::size_t m = members.size();
  const std::size_t i = static_cast<std::size_t>(std::find(members.begin(), members.end(), &current) - members.begin());
  const NavigationKey back = horizontal ? NavigationKey::Left : NavigationKey::Up;
  const NavigationKey on = horizontal ? NavigationKey::Right : NavigationKey::Down;
  std::size_t target = 0;
  if (key == NavigationKey::Home) {
    target = 0;
  } else if (key == NavigationKey::End) {
    target = m - 1;
  } else if (key == back) {
    target = (i + m - 1) % m;
  } else if (key == on) {
    target = (i + 1) % m;
  } else {
    return false;
  }
  return move_focus(ctx, members[target]->id);
}

}  // namespace focus_detail

void ui_build_focus_order(UiContext& ctx) {
  focus_detail::Walk walk{ctx, {}};
  if (!ctx.nodes.empty()) walk.visit(0, std::nullopt, {});
  ctx.focus_order = std::move(walk.order);
}

void ui_move_focus(UiContext& ctx, Id target) { (void)focus_detail::move_focus(ctx, target); }

bool ui_navigate(UiContext& ctx, NavigationKey key, bool shift) {
  using namespace focus_detail;
  const FocusEntry* focused = entry_of(ctx, ctx.focused);
  const bool non_capturing = focused != nullptr && !focused->keys_captured;
  switch (key) {
    case NavigationKey::Escape:
      // With a popup open the popup stack closes the topmost one.
      if (!ctx.popups.empty() || !non_capturing) return false;
      ctx.focused = ctx.saved_focus;
      ctx.saved_focus.reset();
      ctx.focus_visible = false;
      return true;
    case NavigationKey::Enter:
    case NavigationKey::Space: {
      if (!non_capturing) return false;
      ResponseRecord& record = ctx.responses[*ctx.focused];
      record.press_began = true;
      record.clicked = true;
      return true;
    }
    case NavigationKey::Tab: return tab(ctx, shift);
    case NavigationKey::F6: return region(ctx, shift);
    case NavigationKey::Left:
    case NavigationKey::Right:
    case NavigationKey::Up:
    case NavigationKey::Down:
    case NavigationKey::Home:
    case NavigationKey::End:
      if (!non_capturing || !in_group(*focused)) return false;
      return within_group(ctx, *focused, key);
  }
  return false;
}

std::optional<NavigationKey> navigation_key(const event::Key& press) {
  const NamedKey* named = std::get_if<NamedKey>(&press.key);
  if (named == nullptr) return std::nullopt;
  switch (*named) {
    case NamedKey::Escape: return NavigationKey::Escape;
    case NamedKey::Enter: return NavigationKey::Enter;
    case NamedKey::Space: return NavigationKey::Space;
    case NamedKey::Tab: return NavigationKey::Tab;
    case NamedKey::ArrowLeft: return NavigationKey::Left;
    case NamedKey::ArrowRight: return NavigationKey::Right;
    case NamedKey::ArrowUp: return NavigationKey::Up;
    case NamedKey::ArrowDown: return NavigationKey::Down;
    case NamedKey::Home: return NavigationKey::Home;
    case NamedKey::End: return NavigationKey::End;
    case NamedKey::F6: return NavigationKey::F6;
    default: return std::nullopt;
  }
}

void ui_apply_access_action(UiContext& ctx, const event::Access& request) {
  switch (request.action) {
    case event::AccessAction::Click: {
      if (!ctx.popups.empty()) {
        const std::size_t floor = std::min(ctx.pointer_floor, ctx.hit_records.size());
        const bool in_base = std::any_of(ctx.hit_records.begin(), ctx.hit_records.begin() + static_cast<std::ptrdiff_t>(floor),
                                         [&](const HitRecord& h) { return h.id == request.target; });
        if (in_base) cut_popups(ctx, 0);
      }
      ResponseRecord& record = ctx.responses[request.target];
      record.press_began = true;
      record.clicked = true;
      return;
    }
    case event::AccessAction::Focus: ctx.focused = request.target; return;
    case event::AccessAction::SetValue:
      if (!request.data) return;
      ui_focus(ctx, request.target);
      ctx.responses[request.target].events.push_back(
          event::InputMethod{event::InputMethodKind::Commit, *request.data, std::nullopt});
      return;
  }
}

bool FocusNavigation::consume_key(UiContext& ctx, const event::Key& key) {
  const std::optional<NavigationKey> nav = navigation_key(key);
  return nav && ui_navigate(ctx, *nav, (ctx.modifiers & kModifierShift) != 0);
}

void FocusNavigation::apply_access(UiContext& ctx, const event::Access& request) {
  ui_apply_access_action(ctx, request);
}

}  // namespace ui
