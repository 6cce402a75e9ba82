// The accessibility bridge: its merged trees and the changes it emits, and the
// bridge read back by a screen reader's library on a private accessibility bus.
#include "quillmere/desktop/access_bridge.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "quillmere/desktop/tests/private_bus.hpp"

namespace {
namespace access_bridge_test {

using namespace std::chrono_literals;
using quillmere::AccessChange;
using quillmere::AccessForest;
using quillmere::AccessRequest;
using quillmere::AccessRequestKind;
using quillmere::AccessTarget;
namespace role = ui::access_role;

ui::AccessNode node(std::uint8_t role, std::optional<std::string> label, std::vector<ui::Id> children = {},
                    std::array<double, 4> bounds = {0, 0, 10, 10}) {
  ui::AccessNode n;
  n.role = role;
  n.label = std::move(label);
  n.children = std::move(children);
  n.bounds = bounds;
  return n;
}

// The window "Notes" with a tool bar (Save, Bold) and the page, which grafts
// tree 1.
ui::AccessUpdate window_tree(std::string save_label = "Save", bool bold = true, ui::Id focus = 4) {
  ui::AccessUpdate u;
  u.tree_root = 0;
  u.focus = focus;
  u.nodes.emplace_back(0, node(role::Window, "Notes", {2, 5}, {0, 0, 800, 600}));
  u.nodes.emplace_back(2, node(role::Toolbar, std::nullopt, {3, 4}, {0, 0, 800, 40}));
  ui::AccessNode save = node(role::Button, save_label, {}, {10, 5, 90, 35});
  save.actions = ui::kAccessClick | ui::kAccessFocus;
  u.nodes.emplace_back(3, save);
  ui::AccessNode check = node(role::CheckBox, "Bold", {}, {100, 5, 160, 35});
  check.toggled = bold;
  check.actions = ui::kAccessClick | ui::kAccessFocus;
  u.nodes.emplace_back(4, check);
  ui::AccessNode page = node(role::Canvas, std::nullopt, {}, {0, 40, 800, 600});
  page.grafted_tree = std::array<std::uint64_t, 2>{1, 0};
  u.nodes.emplace_back(5, page);
  return u;
}

ui::AccessUpdate page_tree(std::string text = "Hello") {
  ui::AccessUpdate u;
  u.tree_root = 0;
  u.focus = 7;
  u.nodes.emplace_back(0, node(role::Pane, "Page", {7}, {0, 40, 800, 600}));
  ui::AccessNode outline = node(role::MultilineTextInput, std::nullopt, {}, {50, 80, 400, 120});
  outline.value = std::move(text);
  outline.actions = ui::kAccessFocus | ui::kAccessSetValue;
  u.nodes.emplace_back(7, outline);
  return u;
}

TEST(AccessForest, AGraftedTreeHangsUnderItsNodeAndTakesTheFocusItCarries) {
  AccessForest forest;
  forest.merge(1,
               page_tree());  // before the window: kept until a node carries it
  forest.merge(0, window_tree("Save", true, 5));
  EXPECT_EQ(forest.children({0, 5}), (std::vector<AccessTarget>{{1, 0}}));
  EXPECT_EQ(forest.parent({1, 7}), (AccessTarget{1, 0}));
  EXPECT_EQ(forest.parent({1, 0}), (AccessTarget{0, 5}));
  EXPECT_EQ(forest.focus(), (AccessTarget{1, 7}));
  std::vector<std::pair<AccessTarget, int>> expected = {{{0, 0}, 0}, {{0, 2}, 1}, {{0, 3}, 2}, {{0, 4}, 2},
                                                        {{0, 5}, 1}, {{1, 0}, 2}, {{1, 7}, 3}};
  EXPECT_EQ(forest.walk(), expected);
  // Focus elsewhere in the window stays there.
  forest.merge(0, window_tree("Save", true, 3));
  EXPECT_EQ(forest.focus(), (AccessTarget{0, 3}));
}

TEST(AccessForest, AnUpdateReplacesItsNodesAndDropsWhatNoLongerHangsInTheWindow) {
  AccessForest forest;
  forest.merge(0, window_tree());
  ui::AccessUpdate change;
  change.focus = 4;
  change.nodes.emplace_back(2, node(role::Toolbar, std::nullopt, {4}));
  forest.merge(0, change);
  EXPECT_EQ(forest.find({0, 3}), nullptr);
  ASSERT_NE(forest.find({0, 4}), nullptr);
  EXPECT_EQ(forest.find({0, 4})->label, "Bold");
}

AccessChange state(AccessTarget at, const char *detail, int on) {
  return {at, "StateChanged", detail, on, std::nullopt, std::nullopt};
}

TEST(AccessChanges, EachDifferenceBecomesItsEvent) {
  struct Case {
    const char *name;
    ui::AccessUpdate window;
    std::vector<AccessChange> expected;
  };
  ui::AccessUpdate without_save = window_tree();
  std::erase_if(without_save.nodes, [](const auto &e) { return e.first == 3; });
  without_save.nodes[1].second.children = {4};
  const std::vector<Case> cases = {
      {"nothing", window_tree(), {}},
      {"a name", window_tree("Saved"), {{{0, 3}, "PropertyChange", "accessible-name", 0, std::nullopt, "Saved"}}},
      {"a toggle", window_tree("Save", false), {state({0, 4}, "checked", 0)}},
      {"the focus",
       window_tree("Save", true, 3),
       {state({0, 4}, "focused", 0),
        state({0, 3}, "focused", 1),
        {{0, 3}, "Focus", "", 0, std::nullopt, std::nullopt}}},
      {"a child gone", without_save, {{{0, 2}, "ChildrenChanged", "remove", 0, AccessTarget{0, 3}, std::nullopt}}},
  };
  for (const Case &c : cases) {
    AccessForest before, after;
    before.merge(0, window_tree());
    after.merge(0, window_tree());
    after.merge(0, c.window);
    EXPECT_EQ(quillmere::access_changes(before, after), c.expected) << c.name;
  }
  // And the other way round, a child that comes.
  AccessForest before, after;
  before.merge(0, without_save);
  after.merge(0, window_tree());
  EXPECT_EQ(quillmere::access_changes(before, after),
            (std::vector<AccessChange>{{{0, 2}, "ChildrenChanged", "add", 0, AccessTarget{0, 3}, std::nullopt}}));
}

TEST(AccessRequests, ReadAsTheirKindNodeAndData) {
  const std::vector<std::pair<AccessRequest, std::string>> cases = {
      {{{0, 12}, AccessRequestKind::Click, std::nullopt, std::nullopt}, "Click 0/12"},
      {{{1, 7}, AccessRequestKind::SetValue, "Hi", std::nullopt}, "SetValue 1/7 \"Hi\""},
      {{{1, 7},
        AccessRequestKind::SetTextSelection,
        std::nullopt,
        std::pair{quillmere::AccessSelectionEnd{{1, 8}, 2}, quillmere::AccessSelectionEnd{{1, 9}, 0}}},
       "SetTextSelection 1/7 1/8:2 1/9:0"},
  };
  for (const auto &[request, text] : cases) EXPECT_EQ(quillmere::access_request_text(request), text);
  EXPECT_EQ(quillmere::access_role_name(role::Button), "push button");
  EXPECT_EQ(quillmere::access_platform_role(role::Button), 43u);
  EXPECT_EQ(quillmere::access_role_name(200), "unknown");
}

TEST(AccessBridgeBus, WithoutABusConnectingFailsAtOnce) {
  const auto folder = quillmere::desktop_testing::make_temporary_folder();
  const auto env = quillmere::desktop_testing::environment(
      {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "none").string()}});
  const auto start = std::chrono::steady_clock::now();
  auto bridge = quillmere::AccessBridge::connect(env, "Quillmere", [](AccessRequest) {});
  EXPECT_FALSE(bridge.has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  std::filesystem::remove_all(folder);
}

// Runs the client's steps against the application "Quillmere"; its output, or a
// failure with its complaint.
std::string run_client(const quillmere::desktop_testing::AccessibilityBus &a11y, const std::string &steps) {
  const auto err = std::filesystem::temp_directory_path() / ("quillmere-access-client-" + std::to_string(::getpid()) + ".err");
  const std::string command = a11y.client_environment() + "/usr/bin/python3 " QUILLMERE_ACCESS_CLIENT " Quillmere " +
                              steps + " 2>" + err.string();
  std::FILE *pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  std::ifstream complaint(err);
  const std::string why((std::istreambuf_iterator<char>(complaint)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << why;
  return out;
}

// A private accessibility bus with a bridge on it; the requests the bridge hands on are kept, and
// `answer` (when set) runs for each first, as the application would answer it.
class BusBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!quillmere::desktop_testing::AccessibilityBus::available()) GTEST_SKIP() << "no at-spi2-core or python3";
    bus_.emplace();
    a11y_.emplace(*bus_);
    auto bridge = quillmere::AccessBridge::connect(bus_->env(), "Quillmere", [this](AccessRequest request) {
      const std::lock_guard lock(mutex_);
      if (answer_) answer_(*bridge_, request);
      requests_.push_back(std::move(request));
    });
    ASSERT_TRUE(bridge.has_value()) << bridge.error();
    const std::lock_guard lock(mutex_);
    bridge_ = std::move(*bridge);
  }
  void TearDown() override {
    bridge_.reset();
    a11y_.reset();
    bus_.reset();
  }
  std::vector<AccessRequest> requests() {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

  std::optional<quillmere::desktop_testing::PrivateBus> bus_;
  std::optional<quillmere::desktop_testing::AccessibilityBus> a11y_;
  std::mutex mutex_;
  std::vector<AccessRequest> requests_;
  std::function<void(quillmere::AccessBridge &, const AccessRequest &)> answer_;
  std::unique_ptr<quillmere::AccessBridge> bridge_;
};

TEST_F(BusBridge, AClientReadsTheTreeSeesAnUpdateAndClicksAButton) {
  {
    const std::lock_guard lock(mutex_);
    // The application's answer to the click: the button's new name in the next frame.
    answer_ = [](quillmere::AccessBridge &bridge, const AccessRequest &request) {
      if (request.kind == AccessRequestKind::Click && request.target == AccessTarget{0, 3})
        bridge.update(0, window_tree("Saved"));
    };
  }
  bridge_->update(0, window_tree());
  bridge_->update(1, page_tree());

  const std::string first = run_client(*a11y_, "tree do:Save:click wait:Saved extents:Saved focus:Bold");
  const std::string tree =
      "application 'Quillmere' []\n"
      "  frame 'Notes' [active,enabled,sensitive,showing,visible] (0,0,800,600)\n"
      "    tool bar '' [enabled,sensitive,showing,visible] (0,0,800,40)\n"
      "      push button 'Save' [enabled,focusable,sensitive,showing,visible] (10,5,80,30)\n"
      "      check box 'Bold' [checkable,checked,enabled,focusable,focused,sensitive,showing,visible] (100,5,60,30)\n"
      "    canvas '' [enabled,sensitive,showing,visible] (0,40,800,560)\n"
      "      panel 'Page' [enabled,sensitive,showing,visible] (0,40,800,560)\n"
      "        text '' [editable,enabled,focusable,multi-line,sensitive,showing,visible] (50,80,350,40)\n";
  EXPECT_EQ(first, tree + "Saved 10 5 80 30\n");
  const std::vector<AccessRequest> expected = {
      {{0, 3}, AccessRequestKind::Click, std::nullopt, std::nullopt},
      {{0, 4}, AccessRequestKind::Focus, std::nullopt, std::nullopt},
  };
  EXPECT_EQ(requests(), expected);
}

TEST_F(BusBridge, APageTextIsReplacedAndThePageComesAndGoes) {
  bridge_->update(0, window_tree());
  ui::AccessUpdate page = page_tree();
  page.nodes[1].second.label = "Outline";
  bridge_->update(1, page);
  (void)run_client(*a11y_, "wait:Outline set:Outline:Bye");
  bridge_->drop(1);
  (void)run_client(*a11y_, "gone:Outline");
  bridge_->update(1, page);
  (void)run_client(*a11y_, "wait:Outline");
  const std::vector<AccessRequest> expected = {{{1, 7}, AccessRequestKind::SetValue, "Bye", std::nullopt}};
  EXPECT_EQ(requests(), expected);
}

}  // namespace access_bridge_test
}  // namespace
