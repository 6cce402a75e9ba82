#include "ui/layout/layout.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "ui/lib/lib.hpp"

namespace ui {
namespace {
namespace layout_test {

using std::chrono::milliseconds;

NodeStyle fixed(float w, float h, float rigidity = 1) {
  return NodeStyle{.width = SizeSpec::fixed(w, rigidity), .height = SizeSpec::fixed(h, rigidity)};
}
NodeStyle row(NodeStyle s) {
  s.direction = kDirectionRow;
  return s;
}
NodeStyle column(NodeStyle s) {
  s.direction = kDirectionColumn;
  return s;
}

// Declares a tree and lays it out: `open` declares a node and keeps it as the parent until `close`.
struct Tree {
  UiContext ctx = ui_new(theme_dark(), milliseconds(400));
  std::uint64_t next = 1;

  explicit Tree(float w = 400, float h = 300) { ui_begin_frame(ctx, {w, h}, ctx.now, 1); }
  std::size_t open(const NodeStyle& style) {
    ui_add_node(ctx, next++, style);
    return ctx.nodes.size() - 1;
  }
  void close() { ui_pop(ctx); }
  std::size_t leaf(const NodeStyle& style) {
    const std::size_t index = open(style);
    close();
    return index;
  }
  void lay_out(float scale = 1) { ui_layout_pass(ctx.nodes, ctx.states, ctx.text, ctx.frame, scale); }
  const UiNode& operator[](std::size_t i) const { return ctx.nodes[i]; }
  float w(std::size_t i) const { return ctx.nodes[i].size[0]; }
  float h(std::size_t i) const { return ctx.nodes[i].size[1]; }
};

TEST(NaturalWidth, RowsSumWithGapsColumnsTakeTheWidest) {
  struct Case {
    const char* name;
    std::uint8_t direction;
    float want;
  };
  const Case cases[] = {{"row", kDirectionRow, 78}, {"column", kDirectionColumn, 40}};
  for (const Case& c : cases) {
    Tree t;
    NodeStyle parent = fixed(10, 10);
    parent.direction = c.direction;
    parent.gap = 4;
    parent.padding = {5, 5};
    const std::size_t p = t.open(parent);
    t.leaf(fixed(10, 5));
    t.leaf(fixed(20, 5));
    t.leaf(fixed(30, 5));
    t.leaf(NodeStyle{.width = SizeSpec::fixed(500), .height = SizeSpec::fixed(5), .flags = node_flag::overlay});
    t.leaf(NodeStyle{.width = SizeSpec::fixed(500), .height = SizeSpec::fixed(5), .placement = {placement_kind::Below, {}}});
    t.close();
    EXPECT_EQ(ui_natural_width(t.ctx, t[p].id), c.want) << c.name;
  }
  Tree t;
  EXPECT_FALSE(ui_natural_width(t.ctx, 999));
}

TEST(NaturalWidth, MinimumWidthsByKind) {
  Tree t;
  const std::size_t soft = t.leaf(fixed(40, 10, 0.25f));
  const std::size_t icon = t.leaf(NodeStyle{.icon = "<svg/>", .width = SizeSpec::content(0.5f),
                                            .height = SizeSpec::content(), .padding = {2, 2}});
  NodeStyle folding = row(fixed(100, 10));
  folding.collapse = 1u;
  folding.padding = {3, 0};
  const std::size_t fold = t.open(folding);
  t.leaf(fixed(80, 10));
  t.leaf(fixed(24, 10));
  t.close();
  NodeStyle fit{.width = SizeSpec::fit_children(), .height = SizeSpec::fit_children(), .padding = {1, 0}, .gap = 2};
  const std::size_t parent = t.open(fit);
  t.leaf(fixed(10, 10));
  t.leaf(fixed(10, 10, 0.5f));
  t.close();
  EXPECT_EQ(node_min_width(t.ctx.nodes, soft), 10);
  EXPECT_EQ(node_min_width(t.ctx.nodes, icon), 10) << "(16 + 4) × 0.5";
  EXPECT_EQ(node_min_width(t.ctx.nodes, fold), 30) << "the compact form plus padding";
  EXPECT_EQ(node_min_width(t.ctx.nodes, parent), 19) << "10 + 2 + 5 + 2 × 1";
}

TEST(Layout, FillSharesOfARow) {
  struct Case {
    const char* name;
    std::vector<float> fractions;
    std::vector<float> rigidity;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"three whole fills share 300", {1, 1, 1}, {0, 0, 0}, {100, 100, 100}},
      {"halves fit without shrinking", {0.5f, 0.5f}, {0, 0}, {150, 150}},
      {"a rigid fill keeps its part", {1, 1}, {0.5f, 0}, {200, 100}},
  };
  for (const Case& c : cases) {
    Tree t;
    t.open(row(fixed(300, 20)));
    std::vector<std::size_t> kids;
    for (std::size_t i = 0; i < c.fractions.size(); ++i)
      kids.push_back(t.leaf(NodeStyle{.width = SizeSpec::fill(c.fractions[i], c.rigidity[i]), .height = SizeSpec::fill()}));
    t.close();
    t.lay_out();
    for (std::size_t i = 0; i < kids.size(); ++i) {
      EXPECT_FLOAT_EQ(t.w(kids[i]), c.want[i]) << c.name << " child " << i;
      EXPECT_EQ(t.h(kids[i]), 20) << c.name;
    }
  }
}

TEST(Layout, FillAcrossAFitChildrenColumnStretchesToTheWidest) {
  Tree t;
  NodeStyle col = column(NodeStyle{.width = SizeSpec::fit_children(), .height = SizeSpec::fit_children(), .padding = {5, 5}});
  const std::size_t c = t.open(col);
  const std::size_t wide = t.leaf(fixed(80, 10));
  const std::size_t fill = t.leaf(NodeStyle{.width = SizeSpec::fill(0.5f), .height = SizeSpec::fixed(10)});
  t.close();
  t.lay_out();
  EXPECT_EQ(t.w(c), 90);
  EXPECT_EQ(t.h(c), 30);
  EXPECT_EQ(t.w(wide), 80);
  EXPECT_EQ(t.w(fill), 40);
  EXPECT_EQ(t[fill].rect, (Rect{5, 15, 45, 25}));
}

TEST(Layout, CollapseLowestPriorityFirstThenShrinkFills) {
  struct Child {
    std::optional<std::uint32_t> priority;  // absent: a plain fill
  };
  struct Case {
    const char* name;
    float row_width;
    std::vector<Child> children;
    std::vector<float> widths;
    std::vector<bool> compact;
  };
  const Case cases[] = {
      {"one collapse is enough", 100, {{2}, {1}}, {60, 20}, {false, true}},
      {"both collapse, lower first", 50, {{2}, {1}}, {20, 20}, {true, true}},
      {"ties fold the earlier child", 100, {{1}, {1}}, {20, 60}, {true, false}},
      {"no collapse while the fill can give way", 100, {{}, {1}}, {40, 60}, {false, false}},
      {"collapse until the fill can take the rest", 60, {{}, {1}, {2}}, {20, 20, 20}, {false, true, true}},
  };
  for (const Case& c : cases) {
    Tree t;
    t.open(row(fixed(c.row_width, 20)));
    std::vector<std::size_t> kids;
    for (const Child& child : c.children) {
      if (!child.priority) {
        kids.push_back(t.leaf(NodeStyle{.width = SizeSpec::fill(), .height = SizeSpec::fill()}));
        continue;
      }
      NodeStyle folding = row(NodeStyle{.width = SizeSpec::fit_children(), .height = SizeSpec::fit_children()});
      folding.collapse = child.priority;
      kids.push_back(t.open(folding));
      t.leaf(fixed(60, 20));
      t.leaf(fixed(20, 20));
      t.close();
    }
    t.close();
    t.lay_out();
    for (std::size_t i = 0; i < kids.size(); ++i) {
      EXPECT_FLOAT_EQ(t.w(kids[i]), c.widths[i]) << c.name << " child " << i;
      if (!c.children[i].priority) continue;
      const UiNode& n = t[kids[i]];
      EXPECT_EQ(t[n.children[0]].hidden, c.compact[i]) << c.name << " child " << i;
      EXPECT_EQ(t[n.children[1]].hidden, !c.compact[i]) << c.name << " child " << i;
    }
  }
}

TEST(Layout, ShrinkByRigidityTiers) {
  struct Case {
    const char* name;
    float row_width;
    std::vector<std::pair<float, float>> children;  // width, rigidity
    std::vector<float> want;
  };
  const Case cases[] = {
      {"the softest tier gives first", 100, {{60, 0.5f}, {60, 0}}, {60, 40}},
      {"then the next tier", 20, {{40, 0.5f}, {40, 0}}, {20, 0}},
      {"one tier shares by size", 70, {{60, 0}, {20, 0}}, {52.5f, 17.5f}},
      {"rigid children never shrink", 50, {{40, 1}, {40, 1}}, {40, 40}},
      {"rigidity is clamped", 60, {{40, -3}, {40, 7}}, {20, 40}},
  };
  for (const Case& c : cases) {
    Tree t;
    t.open(row(fixed(c.row_width, 20)));
    std::vector<std::size_t> kids;
    for (auto [w, r] : c.children) kids.push_back(t.leaf(fixed(w, 10, r)));
    t.close();
    t.lay_out();
    for (std::size_t i = 0; i < kids.size(); ++i) EXPECT_FLOAT_EQ(t.w(kids[i]), c.want[i]) << c.name << " child " << i;
  }
}

TEST(Layout, CrossAxisOverflowShrinksByRigidity) {
  Tree t;
  t.open(row(fixed(100, 20)));
  const std::size_t soft = t.leaf(fixed(10, 60, 0.25f));
  const std::size_t hard = t.leaf(fixed(10, 60, 1));
  t.close();
  t.lay_out();
  EXPECT_FLOAT_EQ(t.h(soft), 30);
  EXPECT_FLOAT_EQ(t.h(hard), 60);
}

TEST(Placement, FloatingPositions) {
  struct Case {
    const char* name;
    std::int32_t kind;
    Rect anchor;
    int axis;
    float size, current, window, want;
  };
  const Case cases[] = {
      {"below: under the anchor", placement_kind::Below, {10, 20, 50, 40}, 1, 100, 100, 300, 40},
      {"below near the bottom opens above", placement_kind::Below, {10, 250, 50, 270}, 1, 100, 100, 300, 150},
      {"below, room on neither side: 4 from the edge", placement_kind::Below, {10, 120, 50, 140}, 1, 200, 200, 300, 96},
      {"below, x from the anchor's start", placement_kind::Below, {10, 0, 50, 0}, 0, 100, 100, 300, 10},
      {"below, x past the right edge ends on the anchor's end", placement_kind::Below, {250, 0, 290, 0}, 0, 100, 100, 300, 190},
      {"never nearer the edge than 4", placement_kind::Below, {1, 0, 2, 0}, 0, 50, 50, 300, 4},
      {"beside: right of the anchor", placement_kind::Beside, {10, 20, 50, 40}, 0, 100, 100, 300, 50},
      {"beside: y from the anchor's top", placement_kind::Beside, {10, 20, 50, 40}, 1, 100, 100, 300, 20},
      {"beside, no room right: left of the anchor", placement_kind::Beside, {150, 20, 250, 40}, 0, 100, 100, 300, 50},
      {"at a point", placement_kind::AtPoint, {30, 60, 0, 0}, 1, 50, 50, 300, 60},
      {"at a point near the bottom: above it", placement_kind::AtPoint, {30, 280, 0, 0}, 1, 50, 50, 300, 230},
      {"dropdown covers its anchor", placement_kind::Dropdown, {10, 20, 50, 40}, 1, 100, 100, 300, 20},
      {"dropdown growing keeps its far edge", placement_kind::Dropdown, {10, 250, 50, 270}, 1, 100, 40, 300, 230},
      {"modal centred across", placement_kind::Modal, {}, 0, 100, 100, 300, 100},
      {"modal an eighth down", placement_kind::Modal, {}, 1, 100, 100, 400, 50},
      {"centred, too wide: limited, 4 from the edge", placement_kind::Centered, {}, 0, 500, 500, 300, 4},
      {"an unknown kind is centred", 9, {}, 0, 100, 100, 300, 100},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(place_floating({c.kind, c.anchor}, c.axis, c.size, c.current, c.window), c.want) << c.name;
}

TEST(Layout, FloatingNodesAreLimitedToTheWindow) {
  struct Case {
    const char* name;
    std::int32_t kind;
    SizeSpec height;
    float want;
    bool cut;
  };
  const Case cases[] = {
      {"a fixed popup taller than the window", placement_kind::Below, SizeSpec::fixed(500), 292, true},
      {"a short popup keeps its height", placement_kind::Below, SizeSpec::fixed(100), 100, false},
      {"a soft modal settles at three quarters", placement_kind::Modal, SizeSpec::fit_children(0), 225, false},
      {"a rigid modal is cut at the window", placement_kind::Modal, SizeSpec::fit_children(1), 292, true},
  };
  for (const Case& c : cases) {
    Tree t(400, 300);
    const std::size_t popup = t.open(column(NodeStyle{.width = SizeSpec::fixed(100), .height = c.height,
                                                      .placement = {c.kind, {10, 10, 20, 20}}}));
    t.leaf(fixed(100, 400));
    t.close();
    t.lay_out();
    EXPECT_FLOAT_EQ(t.h(popup), c.want) << c.name;
    EXPECT_EQ(t[popup].has(node_flag::scrollable), c.cut) << c.name;
    EXPECT_EQ(t[popup].has(node_flag::clip_children), c.cut) << c.name;
  }
}

TEST(Layout, DropdownGrowsFromItsAnchorWidth) {
  Tree t(400, 300);
  NodeStyle list = column(NodeStyle{.width = SizeSpec::fixed(120), .height = SizeSpec::fixed(60),
                                    .padding = {4, 0}, .placement = {placement_kind::Dropdown, {20, 30, 60, 50}}});
  const std::size_t d = t.open(list);
  const std::size_t row_fill = t.leaf(NodeStyle{.width = SizeSpec::fill(), .height = SizeSpec::fixed(10)});
  t.close();
  t.ctx.nodes[d].progress = 0.25f;
  t.lay_out();
  EXPECT_FLOAT_EQ(t.w(d), 40 + 0.25f * 80);
  // Its content is laid out at the opened width, where the opened popup will have it.
  EXPECT_FLOAT_EQ(t.w(row_fill), 112);
  EXPECT_EQ(t[d].rect, (Rect{20, 30, 80, 90}));
  EXPECT_EQ(t[row_fill].rect, (Rect{24, 30, 136, 40}));
}

TEST(Layout, ScrollingShiftsChildrenAndMeasuresTheContent) {
  Tree t;
  const std::size_t box = t.open(column(NodeStyle{.width = SizeSpec::fixed(100), .height = SizeSpec::fixed(100),
                                                  .padding = {0, 5}, .flags = node_flag::scrollable}));
  const std::size_t first = t.leaf(fixed(100, 200));
  const std::size_t second = t.leaf(fixed(100, 300));
  const std::size_t badge = t.leaf(NodeStyle{.width = SizeSpec::fixed(10), .height = SizeSpec::fixed(10),
                                             .overlay_offset = {80, 2}, .flags = node_flag::overlay});
  t.close();
  ui_node_state(t.ctx, t[box].id).scroll = 30;
  t.lay_out();
  EXPECT_EQ(t[box].content_extent, 510);
  EXPECT_EQ(t.h(second), 300) << "content of a scrolling node keeps its height";
  EXPECT_EQ(t[first].rect, (Rect{0, -25, 100, 175}));
  EXPECT_EQ(t[second].rect, (Rect{0, 175, 100, 475}));
  EXPECT_EQ(t[badge].rect, (Rect{80, 2, 90, 12})) << "overlays do not scroll";
}

// The box 1, 100 high at the top, over `extent` points of content scrolled by `scroll` and going to
// `going`; the target 2, 20 high, laid out at `target_y0`; nothing animating.
void scrolled_box(Tree& t, float extent, float scroll, float going, float target_y0) {
  NodeState& box = ui_node_state(t.ctx, 1);
  box.rect = {0, 0, 100, 100};
  box.content_extent = extent;
  box.scroll = scroll;
  box.scroll_target = going;
  ui_node_state(t.ctx, 2).rect = {0, target_y0, 100, target_y0 + 20};
  t.ctx.animating = false;
}

TEST(Layout, ScrollToBringsTheTargetToTheTop) {
  struct Case {
    const char* name;
    float target_y0, extent, scroll, want;
  };
  const Case cases[] = {
      {"down to the target", 150, 500, 0, 150},
      {"counts the present scroll", 20, 500, 100, 120},
      {"clamped to the content", 480, 500, 0, 400},
      {"content shorter than the box", 50, 60, 0, 0},
  };
  for (const Case& c : cases) {
    Tree t;
    scrolled_box(t, c.extent, c.scroll, 0, c.target_y0);
    ui_scroll_to(t.ctx, 1, 2);
    EXPECT_EQ(ui_node_state(t.ctx, 1).scroll_target, c.want) << c.name;
    EXPECT_EQ(t.ctx.animating, c.want != c.scroll) << c.name;
  }
  Tree t;
  ui_scroll_to(t.ctx, 1, 2);
  EXPECT_TRUE(t.ctx.states.empty()) << "no state: nothing happens, nothing is created";
}

// A box 100 high over content 500 high; the target 20 high, shown with 2 points to spare.
TEST(Layout, ScrollToShowMovesNoFurtherThanItTakes) {
  struct Case {
    const char* name;
    float target_y0, scroll, target, want;  // the target's laid-out top, the scroll and where it was going
  };
  const Case cases[] = {
      {"shown already", 40, 0, 0, 0},
      {"below: its bottom to the box's", 150, 0, 0, 72},
      {"above: its top to the box's", -30, 100, 100, 68},
      {"against where the scroll is going", 40, 0, 50, 38},
      {"clamped to the content", 480, 0, 0, 400},
  };
  for (const Case& c : cases) {
    Tree t;
    scrolled_box(t, 500, c.scroll, c.target, c.target_y0);
    ui_scroll_to_show(t.ctx, 1, 2, 2);
    EXPECT_EQ(ui_node_state(t.ctx, 1).scroll_target, c.want) << c.name;
    EXPECT_EQ(t.ctx.animating, c.want != c.scroll) << c.name;
  }
}

TEST(Layout, SnappingToDevicePixels) {
  struct Case {
    float v, scale, want;
  };
  const Case cases[] = {
      {10.2f, 1, 10},       {10.5f, 1, 11},  {-10.5f, 1, -11}, {10.2f, 1.5f, 10},
      {0.3f, 1.5f, 0},      {1.0f / 3, 1.5f, 2.0f / 3}, {1, 1.5f, 4.0f / 3}, {0.25f, 2, 0.5f}, {-0.25f, 2, -0.5f}, {0.74f, 2, 0.5f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(snap_to_pixels(c.v, c.scale), c.want) << c.v << " at " << c.scale;

  // Right and bottom edges come from the unsnapped left and top.
  Tree t;
  const std::size_t n = t.leaf(NodeStyle{.width = SizeSpec::fixed(5.2f), .height = SizeSpec::fixed(5.3f), .offset = {10.2f, 0.3f}});
  t.lay_out(1.5f);
  EXPECT_EQ(t[n].rect, (Rect{10, 0, snap_to_pixels(15.4f, 1.5f), snap_to_pixels(5.6f, 1.5f)}));
  EXPECT_EQ(t[0].rect, (Rect{0, 0, 400, 300}));
}

TEST(Layout, HiddenSubtreesTakeTheirParentsRectangle) {
  Tree t;
  NodeStyle folding = row(NodeStyle{.width = SizeSpec::fit_children(), .height = SizeSpec::fit_children(), .offset = {7, 9}});
  folding.collapse = 1u;
  const std::size_t fold = t.open(folding);
  t.leaf(fixed(60, 20));
  const std::size_t compact = t.open(row(fixed(20, 20)));
  const std::size_t inner = t.leaf(fixed(5, 5));
  t.close();
  t.close();
  t.lay_out();
  EXPECT_TRUE(t[compact].hidden);
  EXPECT_TRUE(t[inner].hidden);
  EXPECT_EQ(t[compact].rect, t[fold].rect);
  EXPECT_EQ(t[inner].rect, t[fold].rect);
  EXPECT_EQ(t.w(inner), 5) << "hidden nodes still have sizes";
}

TEST(Layout, ContentSizeOfIconsAndPadding) {
  Tree t;
  const std::size_t icon = t.leaf(NodeStyle{.icon = "<svg/>", .width = SizeSpec::content(), .height = SizeSpec::content(),
                                            .padding = {3, 2}});
  const std::size_t empty = t.leaf(NodeStyle{.width = SizeSpec::content(), .height = SizeSpec::content(), .padding = {3, 2}});
  t.lay_out();
  EXPECT_EQ(t.w(icon), 22);
  EXPECT_EQ(t.h(icon), 20);
  EXPECT_EQ(t.w(empty), 6);
  EXPECT_EQ(t.h(empty), 4);
}

TEST(Layout, PositionsFlowAlongTheMainAxisWithGaps) {
  Tree t;
  const std::size_t r = t.open(row(NodeStyle{.width = SizeSpec::fixed(200), .height = SizeSpec::fixed(50),
                                             .padding = {5, 3}, .offset = {0, 10}, .gap = 4}));
  const std::size_t a = t.leaf(fixed(20, 10));
  const std::size_t b = t.leaf(fixed(30, 10));
  const std::size_t over = t.leaf(NodeStyle{.width = SizeSpec::fixed(8), .height = SizeSpec::fixed(8),
                                            .overlay_offset = {100, 1}, .flags = node_flag::overlay});
  const std::size_t c = t.leaf(fixed(10, 10));
  t.close();
  t.lay_out();
  EXPECT_EQ(t[r].rect, (Rect{0, 10, 200, 60}));
  EXPECT_EQ(t[a].rect, (Rect{5, 13, 25, 23}));
  EXPECT_EQ(t[b].rect, (Rect{29, 13, 59, 23}));
  EXPECT_EQ(t[over].rect, (Rect{100, 11, 108, 19}));
  EXPECT_EQ(t[c].rect, (Rect{63, 13, 73, 23}));
  EXPECT_EQ(t[r].content_extent, 16);
}

TEST(DropIndex, MidpointsBeforeThePointer) {
  const std::vector<DropItem> items = {{0, 100}, {100, 100}, {200, 100}};
  struct Case {
    std::size_t dragged;
    float x;
    std::size_t want;
  };
  const Case cases[] = {{0, 160, 1}, {0, 150, 0}, {0, 151, 1}, {0, 400, 2}, {2, 10, 0}, {1, 260, 2}, {1, -5, 0}};
  for (const Case& c : cases) EXPECT_EQ(ui_drop_index(items, c.dragged, c.x), c.want) << c.dragged << " to " << c.x;
}

TEST(TextFitting, WrapAndEllipsizeWhereTheTextIsTooWide) {
  const std::string_view words = "Hello world, a label too long for its box";
  struct Case {
    const char* name;
    WrapMode wrap;
    float width;
    bool icon;
    std::array<float, 4> inset;
  };
  const Case cases[] = {
      {"ellipsized", WrapMode::Ellipsize, 80, false, {}},
      {"ellipsized beside an icon", WrapMode::Ellipsize, 102, true, {}},
      {"ellipsized inside insets", WrapMode::Ellipsize, 90, false, {4, 0, 6, 0}},
      {"an unknown mode ellipsizes", static_cast<WrapMode>(7), 80, false, {}},
      {"wrapped", WrapMode::Wrap, 80, false, {}},
  };
  for (const Case& c : cases) {
    Tree t;
    const std::size_t n = t.leaf(NodeStyle{.text = words,
                                           .wrap = c.wrap,
                                           .icon = c.icon ? std::optional<std::string_view>("<svg/>") : std::nullopt,
                                           .width = SizeSpec::fixed(c.width),
                                           .height = SizeSpec::content(),
                                           .padding = {5, 2},
                                           .inset = c.inset});
    const float one_line = t[n].text->height();
    t.lay_out();
    const ShapedText& text = *t[n].text;
    if (c.wrap == WrapMode::Wrap) {
      EXPECT_EQ(text.width(), 70) << c.name;
      EXPECT_GT(text.lines().size(), 1u) << c.name;
      EXPECT_GT(text.height(), one_line) << c.name;
      EXPECT_EQ(t.h(n), text.height() + 4) << c.name << ": the height follows the wrapped lines";
    } else {
      EXPECT_TRUE(text.text().ends_with("\u2026")) << c.name << ": " << text.text();
      EXPECT_LE(text.width(), 70) << c.name;
      EXPECT_EQ(t.h(n), one_line + 4) << c.name;
    }
  }
}

TEST(TextFitting, TextThatFitsOrMayOverflowIsLeftAlone) {
  struct Case {
    const char* name;
    WrapMode wrap;
    float width;
  };
  const Case cases[] = {{"fits", WrapMode::Ellipsize, 400}, {"no wrap mode", WrapMode::None, 20}};
  for (const Case& c : cases) {
    Tree t;
    const std::size_t n =
        t.leaf(NodeStyle{.text = "Hello world", .wrap = c.wrap, .width = SizeSpec::fixed(c.width), .height = SizeSpec::content()});
    const ShapedText* before = t[n].text.get();
    t.lay_out();
    EXPECT_EQ(t[n].text.get(), before) << c.name;
  }
}

TEST(TextFitting, ContentWidthIsTheTextPlusIconAndPadding) {
  Tree t;
  const std::size_t plain = t.leaf(NodeStyle{.text = "Hello", .width = SizeSpec::content(), .height = SizeSpec::content(),
                                             .padding = {4, 1}});
  const std::size_t icon = t.leaf(NodeStyle{.text = "Hello", .icon = "<svg/>", .width = SizeSpec::content(),
                                            .height = SizeSpec::content(), .padding = {4, 1}});
  const float tw = t[plain].text->width();
  t.lay_out();
  EXPECT_GT(tw, 0);
  EXPECT_FLOAT_EQ(t.w(plain), tw + 8);
  EXPECT_FLOAT_EQ(t.w(icon), tw + 22 + 8);
  EXPECT_FLOAT_EQ(t.h(icon), std::max(t[icon].text->height(), 16.0f) + 2);
}

TEST(LayoutFrame, ResultsAreKeptPerIdentity) {
  Tree t(200, 100);
  const std::size_t box = t.open(column(NodeStyle{.width = SizeSpec::fixed(100), .height = SizeSpec::fixed(50),
                                                  .hover_background = Rgba{1, 1, 1, 1}, .flags = node_flag::scrollable}));
  const std::size_t inner = t.leaf(fixed(100, 80));
  t.close();
  NodeState& state = ui_node_state(t.ctx, t[box].id);
  state.scroll = 45;
  state.scroll_target = 60;
  ui_layout_frame(t.ctx);
  const NodeState& after = *ui_find_state(t.ctx, t[box].id);
  EXPECT_EQ(after.rect, (Rect{0, 0, 100, 50}));
  EXPECT_EQ(after.content_extent, 80);
  EXPECT_EQ(after.scroll, 30) << "clamped to 80 - 50";
  EXPECT_EQ(after.scroll_target, 30);
  EXPECT_TRUE(after.animate_hover);
  EXPECT_FALSE(ui_find_state(t.ctx, t[inner].id)->animate_hover);
  EXPECT_EQ(ui_last_rect(t.ctx, t[inner].id), (Rect{0, -45, 100, 35})) << "laid out at the old scroll";
  EXPECT_EQ(ui_last_rect(t.ctx, kRootId), (Rect{0, 0, 200, 100}));
  EXPECT_EQ(ui_find_state(t.ctx, kRootId)->last_seen, 0u) << "the root is never declared";
}

}  // namespace layout_test
}  // namespace
}  // namespace ui
