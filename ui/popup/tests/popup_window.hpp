// A window with one list popup open from the first frame, declared every frame by `show`, which
// returns what was chosen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/lib/popup.hpp"
#include "ui/popup/rows.hpp"
#include "ui/shell/tests/test_window.hpp"

namespace ui::popup_testing {

struct PopupWindow {
  Id popup = ui_id_with(kRootId, "popup");
  bool open_first = true;
  std::function<void(ui::testing::TestWindow&)> show;
  ui::testing::TestWindow window;

  explicit PopupWindow(std::function<void(ui::testing::TestWindow&)> s, WindowSize size = {400, 600})
      : show(std::move(s)) {
    window.size = size;
    window.declare = [this](ui::testing::TestWindow& w) {
      if (open_first) {
        ui_open_popup(w.ctx, popup);
        open_first = false;
      }
      show(w);
    };
    window.frame();
    window.frame();
  }
  bool open() const { return ui_popup_is_open(window.ctx, popup); }
  const UiNode* node(Id id) const {
    for (const UiNode& n : window.ctx.nodes)
      if (n.id == id) return &n;
    return nullptr;
  }
  std::optional<std::size_t> highlighted() {
    const PopupEntry* entry = ui_popup_entry(window.ctx, popup);
    return entry ? entry->highlighted : std::nullopt;
  }
  // The items of the rows declared this frame, top first.
  std::vector<std::size_t> rows() const {
    std::vector<std::size_t> out;
    const auto memory = window.ctx.list_scrolls.find(ui_id_with(popup, "rows"));
    if (memory == window.ctx.list_scrolls.end()) return out;
    for (const auto& [item, offset] : memory->second.rows) out.push_back(item);
    return out;
  }
};

// Items with the labels given, nothing else set.
inline std::vector<MenuItem> items_of(const std::vector<std::string>& labels) {
  std::vector<MenuItem> items;
  for (const std::string& label : labels) items.push_back(MenuItem{.label = label});
  return items;
}

}  // namespace ui::popup_testing
