// The main window's accessibility: the dump's lines, and the requests of assistive technology carried
// to the toolkit and, through the canvas's node map, to the page.
#include "quillmere/app/accessibility.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "quillmere/app/tests/page_window.hpp"

namespace {
namespace accessibility_test {

using quillmere::AccessForest;
using quillmere::AccessRequest;
using quillmere::AccessRequestKind;
namespace role = ui::access_role;

ui::AccessNode node(std::uint8_t role, std::optional<std::string> label, std::vector<ui::Id> children = {}) {
  ui::AccessNode n;
  n.role = role;
  n.label = std::move(label);
  n.children = std::move(children);
  return n;
}

// The window with one child; the window itself holds the focus unless `focus` names the child (1).
std::string dumped(ui::AccessNode child, ui::Id focus = 0) {
  ui::AccessUpdate update;
  update.tree_root = 0;
  update.focus = focus;
  update.nodes.emplace_back(0, node(role::Window, "Notes", {1}));
  update.nodes.emplace_back(1, std::move(child));
  AccessForest forest;
  forest.merge(0, update);
  return quillmere::accessibility_dump_text(forest);
}

TEST(AccessibilityDump, EachNodeIsOneLineOfItsRoleTextsAndStates) {
  struct Case {
    const char* name;
    ui::AccessNode child;
    ui::Id focus;
    const char* line;
  };
  ui::AccessNode checked = node(role::CheckBox, "Bold");
  checked.toggled = true;
  ui::AccessNode unchecked = node(role::CheckBox, "Italic");
  unchecked.toggled = false;
  ui::AccessNode value = node(role::TextInput, std::nullopt);
  value.value = "12";
  ui::AccessNode everything = node(role::Button, "Font");
  everything.value = "Calibri";
  everything.keyboard_shortcut = "Ctrl+Shift+F";
  everything.description = "The font of the selection";
  everything.toggled = false;
  everything.expanded = true;
  everything.selected = true;
  everything.disabled = true;
  ui::AccessNode closed = node(role::MenuItem, "More");
  closed.expanded = false;
  closed.selected = false;
  ui::AccessNode lines = node(role::MultilineTextInput, std::nullopt);
  lines.value = "First\nSecond";
  const std::vector<Case> cases = {
      {"checked and focused", checked, 1, "  check box Bold [toggled] [on] [focused]\n"},
      {"not checked", unchecked, 0, "  check box Italic [toggled]\n"},
      {"a value without a label", value, 0, "  entry = 12\n"},
      {"every part in order", everything, 1,
       "  push button Font = Calibri keys Ctrl+Shift+F -- The font of the selection [toggled] [expanded] [selected] [disabled] "
       "[focused]\n"},
      {"states that are off", closed, 0, "  menu item More\n"},
      {"a value of two lines", lines, 0, "  text = First Second\n"},
      {"an empty label", node(role::Label, ""), 0, "  label \n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dumped(c.child, c.focus),
              std::string(c.focus == 0 ? "frame Notes [focused]\n" : "frame Notes\n") + c.line)
        << c.name;
}

TEST(AccessibilityDump, ThePageHangsUnderItsNodeAndTheWholeTreeIsWritten) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"Seeds to order"}));
  window.frame();
  window.frame();
  const std::string text = quillmere::accessibility_dump_text(quillmere::accessibility_forest(window.state));
  // The page node, then the canvas's root and its outline further in, with the page's text.
  const auto page =
      text.find("\n  panel\n    grouping Page\n      panel\n        text Text outline 1 = Seeds to order");
  EXPECT_NE(page, std::string::npos) << text;

  const auto file = std::filesystem::temp_directory_path() / ("quillmere-access-dump-" + std::to_string(::getpid()) + ".txt");
  ASSERT_TRUE(quillmere::dump_accessibility(window.state, file).has_value());
  std::ifstream in(file);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text);
  std::filesystem::remove(file);
  EXPECT_FALSE(quillmere::dump_accessibility(window.state, "/nonexistent-folder/dump.txt").has_value());
}

// The first outline's node in the page's map.
std::uint64_t outline_node(quillmere::AppState& state) {
  auto built = quillmere::build_page_access(state);
  EXPECT_TRUE(built.has_value() && built->has_value());
  EXPECT_FALSE(state.accessibility.page.outlines.empty());
  return state.accessibility.page.outlines.empty() ? 0 : state.accessibility.page.outlines.front().id;
}

// The value of the page's first outline, as the dump shows it.
std::string page_text(quillmere::AppState& state) {
  const std::string text = quillmere::accessibility_dump_text(quillmere::accessibility_forest(state));
  const auto line = text.find("  text Text outline 1 = ");
  if (line == std::string::npos) return "";
  const auto at = text.find(" = ", line) + 3;
  const auto end = text.find_first_of("[\n", at);
  std::string value = text.substr(at, end - at);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

TEST(AccessibilityActions, ToolkitNodesGetTheirRequestsAsInput) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"Line"}));
  window.frame();
  struct Case {
    AccessRequest request;
    std::optional<ui::event::Access> queued;
  };
  const std::vector<Case> cases = {
      {{{0, 42}, AccessRequestKind::Click, std::nullopt, std::nullopt},
       ui::event::Access{ui::event::AccessAction::Click, 42, std::nullopt}},
      {{{0, 42}, AccessRequestKind::Focus, std::nullopt, std::nullopt},
       ui::event::Access{ui::event::AccessAction::Focus, 42, std::nullopt}},
      {{{0, 42}, AccessRequestKind::SetValue, "7", std::nullopt},
       ui::event::Access{ui::event::AccessAction::SetValue, 42, "7"}},
      // Without its text, and kinds the toolkit does not take: nothing.
      {{{0, 42}, AccessRequestKind::SetValue, std::nullopt, std::nullopt}, std::nullopt},
      {{{0, 42}, AccessRequestKind::ReplaceSelectedText, "x", std::nullopt}, std::nullopt},
      // A tree the window does not have.
      {{{9, 42}, AccessRequestKind::Click, std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    window.state.ui.input_queue.clear();
    ASSERT_TRUE(quillmere::handle_accessibility_action(window.state, c.request).has_value());
    if (!c.queued) {
      EXPECT_TRUE(window.state.ui.input_queue.empty()) << quillmere::access_request_text(c.request);
      continue;
    }
    ASSERT_EQ(window.state.ui.input_queue.size(), 1u) << quillmere::access_request_text(c.request);
    EXPECT_EQ(std::get<ui::event::Access>(window.state.ui.input_queue.front()), *c.queued);
  }
}

TEST(AccessibilityActions, AClickOnAMenuOwnerOpensItsPopupInTheNextFrame) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"Line"}));
  window.size = {1180, 760};
  window.frame();
  window.frame();
  std::optional<ui::Id> owner;
  for (const auto& [id, node] : ui::ui_access_tree(window.state.ui, "Notes", 1).nodes)
    if (node.has_popup_menu && (node.actions & ui::kAccessClick) != 0 && node.bounds) owner = id;
  ASSERT_TRUE(owner.has_value());
  ASSERT_TRUE(window.state.ui.popups.empty());
  ASSERT_TRUE(quillmere::handle_accessibility_action(
                  window.state, {{0, *owner}, AccessRequestKind::Click, std::nullopt, std::nullopt})
                  .has_value());
  window.frame();
  EXPECT_FALSE(window.state.ui.popups.empty());
}

TEST(AccessibilityActions, PageNodesActThroughTheCanvasNodeMap) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"Old words"}));
  window.frame();
  window.frame();
  const std::uint64_t outline = outline_node(window.state);
  ASSERT_NE(outline, 0u);
  const auto ask = [&](AccessRequestKind kind, std::optional<std::string> text) {
    auto done = quillmere::handle_accessibility_action(
        window.state, {{quillmere::kPageAccessTree, outline}, kind, text, std::nullopt});
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error());
    window.frame();
  };
  // A SetValue without its text changes nothing.
  ask(AccessRequestKind::SetValue, std::nullopt);
  EXPECT_EQ(page_text(window.state), "Old words");
  // With it, the outline's text is replaced and the page holds the keyboard focus.
  ask(AccessRequestKind::SetValue, "New words");
  EXPECT_EQ(page_text(window.state), "New words");
  EXPECT_EQ(window.state.ui.focused, quillmere::page_node_id());
  // Typed at the caret, which the new value left at its end.
  ask(AccessRequestKind::ReplaceSelectedText, " typed");
  EXPECT_EQ(page_text(window.state), "New words typed");
  // An identity the map never gave out is passed over.
  EXPECT_TRUE(
      quillmere::handle_accessibility_action(
          window.state, {{quillmere::kPageAccessTree, 999'999}, AccessRequestKind::Focus, std::nullopt, std::nullopt})
          .has_value());
}

TEST(AccessibilityActions, AFocusForAPageNodeWhileThePageIsHiddenIsIgnored) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"Kept"}));
  window.frame();
  window.frame();
  const std::uint64_t outline = outline_node(window.state);
  window.state.accessibility.page_nodes = true;
  // A frame without the page area: the map is emptied.
  ui::ui_begin_frame(window.state.ui, window.size, std::chrono::steady_clock::now(), 1);
  ui::ui_end_frame(window.state.ui);
  ASSERT_TRUE(quillmere::update_accessibility(window.state, false).has_value());
  EXPECT_FALSE(window.state.accessibility.page_nodes);
  const std::optional<ui::Id> focus_before = window.state.ui.focused;
  ASSERT_TRUE(
      quillmere::handle_accessibility_action(
          window.state, {{quillmere::kPageAccessTree, outline}, AccessRequestKind::Focus, std::nullopt, std::nullopt})
          .has_value());
  EXPECT_EQ(window.state.ui.focused, focus_before);
  EXPECT_TRUE(window.state.outcomes.empty());
}

}  // namespace accessibility_test
}  // namespace
