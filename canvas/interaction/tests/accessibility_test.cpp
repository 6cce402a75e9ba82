// The page's accessibility subtree: its runs (line feeds, 256-character chunks, long clusters, empty
// lines), identities kept across builds while only changed nodes are sent, the selection mapped both
// ways, placeholders and date fields, the focus, the failed build and the exhausted counter.
#include "canvas/interaction/accessibility/accessibility.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/interaction/tests/canvas_fixture.hpp"

namespace {
namespace accessibility_test {

using namespace canvas;
using namespace canvas::testing;

const AccessView kView{{800, 600}, {10, 20}, 2.0f};

// The bridge's side: every node last sent, and the identities of the latest update.
struct Published {
  std::map<ui::Id, ui::AccessNode> nodes;
  std::set<ui::Id> sent;
  ui::Id focus = 0;

  const ui::AccessNode& at(ui::Id id) const {
    const auto found = nodes.find(id);
    if (found == nodes.end()) {
      ADD_FAILURE() << "no node " << id;
      static const ui::AccessNode none;
      return none;
    }
    return found->second;
  }
};

void publish(Published& bridge, PageAccessibility& state, const PageCanvas& canvas) {
  auto update = build_accessibility_tree(state, canvas, kView, "Page");
  ASSERT_TRUE(update) << "the build failed";
  bridge.sent.clear();
  for (const auto& [id, node] : update->nodes) {
    EXPECT_TRUE(bridge.sent.insert(id).second) << "node " << id << " sent twice";
    bridge.nodes[id] = node;
  }
  bridge.focus = update->focus;
}

// Every identity reachable from the root, depth first.
std::vector<ui::Id> reachable(const Published& bridge) {
  std::vector<ui::Id> out;
  std::vector<ui::Id> stack = {kAccessPageRoot};
  while (!stack.empty()) {
    const ui::Id id = stack.back();
    stack.pop_back();
    out.push_back(id);
    const auto& children = bridge.at(id).children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

const OutlineAccessEntry& outline_entry(const PageAccessibility& state, const ExGuid& identity) {
  for (const OutlineAccessEntry& entry : state.outlines) {
    if (entry.identity == identity) return entry;
  }
  ADD_FAILURE() << "no entry for the outline";
  return state.outlines.front();
}

// A page of one outline holding one paragraph, built once.
struct BuiltParagraph {
  std::optional<PageCanvas> canvas;
  PageAccessibility state;
  Published bridge;
  const std::vector<TextRunAccessEntry>& runs() const { return state.outlines.at(0).paragraphs.at(0).runs; }
};

BuiltParagraph built_paragraph(const std::string& text, float width = 400.0f) {
  Ids ids;
  BuiltParagraph built{canvas_of(page_of({text_outline(ids, {text}, 36.0f, 86.4f, width)})), {}, {}};
  if (built.canvas) publish(built.bridge, built.state, *built.canvas);
  return built;
}

TEST(AccessibilityTree, TwoParagraphsMakeOneValueJoinedByALineFeed) {
  Ids ids;
  auto canvas = canvas_of(page_of({text_outline(ids, {"ab", "cd"})}));
  ASSERT_TRUE(canvas);
  canvas->pictures.reset();
  PageAccessibility state;
  Published bridge;
  publish(bridge, state, *canvas);
  ASSERT_EQ(state.outlines.size(), 1u);
  const OutlineAccessEntry& outline = state.outlines[0];
  EXPECT_EQ(bridge.at(outline.id).value, "ab\ncd");
  EXPECT_EQ(bridge.at(outline.id).label, "Text outline 1");
  EXPECT_EQ(bridge.at(outline.id).role, ui::access_role::MultilineTextInput);
  ASSERT_EQ(outline.paragraphs.size(), 2u);
  const TextRunAccessEntry& first = outline.paragraphs[0].runs.at(0);
  EXPECT_EQ(first.node.value, "ab\n");
  EXPECT_EQ(first.node.character_lengths, (std::vector<std::uint8_t>{1, 1, 1}));
  ASSERT_EQ(first.node.character_widths.size(), 3u);
  EXPECT_EQ(first.node.character_widths[2], 4.0f);
  EXPECT_EQ(first.node.character_positions[2], (*first.node.bounds)[2] - (*first.node.bounds)[0]);
  EXPECT_EQ(first.offsets, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(first.node.word_starts, (std::vector<std::uint8_t>{0}));
  const TextRunAccessEntry& second = outline.paragraphs[1].runs.at(0);
  EXPECT_EQ(second.node.value, "cd");
  EXPECT_EQ(second.node.character_lengths, (std::vector<std::uint8_t>{1, 1}));
  // The page node scales and moves as the view says; without a picture set it holds the outlines only.
  const ui::AccessNode& page = bridge.at(kAccessPageNode);
  EXPECT_EQ(page.transform, (std::array<double, 6>{2, 0, 0, 2, 10, 20}));
  EXPECT_EQ(page.children, (std::vector<ui::Id>{state.outlines[0].id}));
  const ui::AccessNode& root = bridge.at(kAccessPageRoot);
  EXPECT_EQ(root.role, ui::access_role::Group);
  EXPECT_EQ(root.label, "Page");
  EXPECT_EQ(root.children, (std::vector<ui::Id>{kAccessPageNode}));
  EXPECT_EQ(root.bounds, (std::array<double, 4>{0, 0, 800, 600}));
  // Paragraph nodes carry their place in the outline; the outline its place on the page.
  EXPECT_EQ(bridge.at(outline.paragraphs[1].id).transform->at(5), canvas->editor.outlines[0].layout.paragraphs[1].y);
  EXPECT_EQ(bridge.at(outline.id).transform, (std::array<double, 6>{1, 0, 0, 1, 36.0, 86.4f}));
}

TEST(AccessibilityTree, RunsHoldAtMost256Characters) {
  const BuiltParagraph built = built_paragraph(std::string(600, 'x'), 20000.0f);
  ASSERT_TRUE(built.canvas);
  const auto& runs = built.runs();
  ASSERT_EQ(runs.size(), 3u);
  const std::size_t sizes[] = {256, 256, 88};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(runs[i].node.value->size(), sizes[i]);
    EXPECT_EQ(runs[i].node.character_lengths.size(), sizes[i]);
    EXPECT_EQ(runs[i].offsets.size(), sizes[i] + 1);
    EXPECT_EQ(runs[i].node.next_on_line, i + 1 < 3 ? std::optional{runs[i + 1].id} : std::nullopt);
    EXPECT_EQ(runs[i].node.previous_on_line, i > 0 ? std::optional{runs[i - 1].id} : std::nullopt);
  }
  // The chunks follow one another along the line.
  EXPECT_FLOAT_EQ((*runs[0].node.bounds)[2], (*runs[1].node.bounds)[0]);
  EXPECT_FLOAT_EQ((*runs[1].node.bounds)[2], (*runs[2].node.bounds)[0]);
  EXPECT_EQ(runs[2].offsets.back(), 600u);
}

TEST(AccessibilityTree, AnEmptyParagraphHasOneEmptyRunAsTallAsItsLine) {
  const BuiltParagraph built = built_paragraph("");
  ASSERT_TRUE(built.canvas);
  const auto& runs = built.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].node.value, "");
  EXPECT_TRUE(runs[0].node.character_lengths.empty());
  EXPECT_TRUE(runs[0].node.character_widths.empty());
  EXPECT_EQ(runs[0].offsets, (std::vector<std::uint32_t>{0}));
  const TextLine& line = built.canvas->editor.outlines[0].layout.paragraphs[0].text_layout.lines[0];
  EXPECT_EQ(runs[0].node.bounds, (std::array<double, 4>{0, line.top, 0, line.top + line.height}));
  EXPECT_GT(line.height, 0.0f);
}

TEST(AccessibilityTree, AClusterLongerThan255BytesIsListedByCharacter) {
  std::string cluster = "a";
  for (int i = 0; i < 150; ++i) cluster += "\xCC\x81";  // U+0301, combining acute accent
  ASSERT_EQ(cluster.size(), 301u);
  const BuiltParagraph built = built_paragraph(cluster);
  ASSERT_TRUE(built.canvas);
  std::vector<std::uint8_t> lengths;
  std::vector<float> widths;
  for (const TextRunAccessEntry& run : built.runs()) {
    lengths.insert(lengths.end(), run.node.character_lengths.begin(), run.node.character_lengths.end());
    widths.insert(widths.end(), run.node.character_widths.begin(), run.node.character_widths.end());
  }
  ASSERT_EQ(lengths.size(), 151u);
  EXPECT_EQ(lengths[0], 1u);
  EXPECT_EQ(std::count(lengths.begin() + 1, lengths.end(), 2), 150);
  EXPECT_GT(widths[0], 0.0f);
  EXPECT_EQ(std::count(widths.begin() + 1, widths.end(), 0.0f), 150);
  EXPECT_EQ(built.runs()[0].node.word_starts, (std::vector<std::uint8_t>{0}));
}

TEST(AccessibilityTree, RightToLeftChunksAreMirroredInsideTheirRun) {
  std::string hebrew;
  for (int i = 0; i < 300; ++i) hebrew += "\xD7\xA9";  // U+05E9
  const BuiltParagraph built = built_paragraph(hebrew, 20000.0f);
  ASSERT_TRUE(built.canvas);
  const auto& runs = built.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].node.right_to_left, true);
  EXPECT_EQ(runs[0].node.character_lengths.size(), 256u);
  EXPECT_EQ(runs[0].offsets.front(), 0u);
  // The logical start stands at the right: the second chunk ends where the first begins.
  EXPECT_FLOAT_EQ((*runs[1].node.bounds)[2], (*runs[0].node.bounds)[0]);
  EXPECT_LT((*runs[1].node.bounds)[0], (*runs[0].node.bounds)[0]);
}

TEST(AccessibilityTree, NoteTagsDescribeTheParagraphsFirstRun) {
  Ids ids;
  auto canvas = canvas_of(page_of({text_outline(ids, {"call the bank", "plain"})}));
  ASSERT_TRUE(canvas);
  auto& tags = canvas->editor.outlines[0].layout.paragraphs[0].tags;
  tags.push_back(TagIcon{"To Do", 0, 0, 0, 1, 1, 16, 0});
  tags.push_back(TagIcon{"Important", 0, 0, 0, 0, 13, 16, 1});
  PageAccessibility state;
  Published bridge;
  publish(bridge, state, *canvas);
  const auto& paragraphs = state.outlines.at(0).paragraphs;
  EXPECT_EQ(paragraphs[0].runs[0].node.description, "To Do, completed; Important, disabled");
  EXPECT_FALSE(paragraphs[1].runs[0].node.description);
}

TEST(AccessibilityTree, AnOutlineNotYetOnThePageComesLastAsTheTextInput) {
  Ids ids;
  auto canvas = canvas_of(page_of({title_object(ids, "Notes"), text_outline(ids, {"listed"})}));
  ASSERT_TRUE(canvas);
  auto typed = std::make_unique<EditableOutline>(canvas->editor.outlines[1]);
  typed->identity = ids.next();
  typed->x = 300.0f;
  typed->y = 500.0f;
  canvas->editor.active = active_outline_kind::New{canvas->editor.outlines.size(), std::move(typed)};
  PageAccessibility state;
  Published bridge;
  publish(bridge, state, *canvas);
  ASSERT_EQ(state.outlines.size(), 3u);
  EXPECT_EQ(bridge.at(state.outlines[1].id).label, "Text outline 2");
  EXPECT_EQ(bridge.at(state.outlines[2].id).label, "Text input");
  EXPECT_EQ(bridge.at(state.outlines[2].id).transform, (std::array<double, 6>{1, 0, 0, 1, 300, 500}));
  EXPECT_EQ(bridge.focus, state.outlines[2].id);
  EXPECT_FALSE(bridge.at(state.outlines[1].id).text_selection);
}

// ---- builds after edits --------------------------------------------------------------------------------

struct Snapshot {
  std::map<ExGuid, ui::Id> outlines;
  std::vector<std::vector<ui::Id>> paragraphs;  // per outline in state order: paragraph ids, then run ids
};

std::vector<ui::Id> ids_of(const OutlineAccessEntry& entry) {
  std::vector<ui::Id> out;
  for (const ParagraphAccessEntry& p : entry.paragraphs) {
    out.push_back(p.id);
    for (const TextRunAccessEntry& r : p.runs) out.push_back(r.id);
  }
  return out;
}

TEST(AccessibilityTree, EditsKeepTheIdentitiesOfWhatTheyDoNotChange) {
  Ids ids;
  const onestore::Page page = page_of({title_object(ids, "Notes"),
                                       text_outline(ids, {"alpha", "beta", "gamma", "delta", "epsilon"}),
                                       text_outline(ids, {"other outline"}, 36.0f, 400.0f)});
  struct Case {
    const char* name;
    std::function<void(PageCanvas&)> edit;
    // For each paragraph of outline 1: whether its paragraph node and runs keep their identities.
    std::vector<bool> kept;
    std::size_t paragraphs_after;
  };
  const auto type_at = [](std::uint64_t element, std::uint32_t offset, std::string text) {
    return [=](PageCanvas& canvas) {
      put_caret(canvas, element, offset);
      ASSERT_TRUE(insert_text_at_selection(canvas.editor, canvas.layout, text));
    };
  };
  const Case cases[] = {
      {"typing in the middle paragraph", type_at(2, 2, "xx"), {true, true, false, true, true}, 5},
      {"typing in the first paragraph", type_at(0, 0, "x"), {false, true, true, true, true}, 5},
      {"typing in the last paragraph", type_at(4, 7, "!"), {true, true, true, true, false}, 5},
      {"a new paragraph after the second", type_at(1, 4, "\n"), {true, true, false, true, true, true}, 6},
      {"the caret moved only", [](PageCanvas& canvas) { put_caret(canvas, 3, 1); }, {true, true, true, true, true}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto canvas = canvas_of(page);
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines[1].identity));
    put_caret(*canvas, 0, 0);
    PageAccessibility state;
    Published bridge;
    publish(bridge, state, *canvas);
    const ExGuid body = canvas->editor.outlines[1].identity;
    const ExGuid other = canvas->editor.outlines[2].identity;
    const OutlineAccessEntry before = outline_entry(state, body);
    const std::vector<ui::Id> other_before = ids_of(outline_entry(state, other));
    const ui::Id title_before = state.outlines[0].id;
    const AccessNodeId counter = state.next_id;

    c.edit(*canvas);
    publish(bridge, state, *canvas);
    const OutlineAccessEntry& after = outline_entry(state, body);
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(state.outlines[0].id, title_before);
    EXPECT_EQ(ids_of(outline_entry(state, other)), other_before);
    ASSERT_EQ(after.paragraphs.size(), c.paragraphs_after);
    std::set<ui::Id> expected_sent = {kAccessPageRoot, kAccessPageNode, after.id};
    for (std::size_t i = 0, old = 0; i < c.kept.size(); ++i) {
      const ParagraphAccessEntry& p = after.paragraphs[i];
      if (c.kept[i]) {
        // A paragraph that only moved down keeps its identities; its node is sent with its new place.
        while (old < before.paragraphs.size() && before.paragraphs[old].layout_id != p.layout_id) ++old;
        ASSERT_LT(old, before.paragraphs.size()) << "paragraph " << i;
        EXPECT_EQ(p.id, before.paragraphs[old].id) << "paragraph " << i;
        for (std::size_t r = 0; r < p.runs.size(); ++r) EXPECT_EQ(p.runs[r].id, before.paragraphs[old].runs[r].id);
        if (p.origin.y != before.paragraphs[old].origin.y) expected_sent.insert(p.id);
        ++old;
      } else {
        expected_sent.insert(p.id);
        for (const TextRunAccessEntry& r : p.runs) {
          if (r.id >= counter) expected_sent.insert(r.id);
        }
      }
    }
    // The new nodes come from the counter; nothing else of the page is sent again.
    for (ui::Id id : bridge.sent) {
      EXPECT_TRUE(expected_sent.count(id)) << "node " << id << " sent";
    }
    for (ui::Id id : expected_sent) {
      if (id != after.id) {
        EXPECT_TRUE(bridge.sent.count(id)) << "node " << id << " not sent";
      }
    }
    // The published tree holds the outline's value as the editor's text.
    std::string value;
    for (const ParagraphAccessEntry& p : after.paragraphs) {
      for (const TextRunAccessEntry& r : p.runs) value += *bridge.at(r.id).value;
    }
    EXPECT_EQ(bridge.at(after.id).value, value);
    // Every node of the tree is known to the bridge, each once.
    const std::vector<ui::Id> tree = reachable(bridge);
    EXPECT_EQ(std::set<ui::Id>(tree.begin(), tree.end()).size(), tree.size());
  }
}

TEST(AccessibilityTree, ANewOutlineAddsNodesAndAnUnchangedPageSendsOnlyRootAndPage) {
  // Pages built from fresh identity counters share the identities of what they have in common.
  Ids before_ids, after_ids;
  auto before = canvas_of(page_of({title_object(before_ids, "Notes"), text_outline(before_ids, {"first"})}));
  auto after = canvas_of(page_of({title_object(after_ids, "Notes"), text_outline(after_ids, {"first"}),
                                  text_outline(after_ids, {"second one", "and more"}, 36.0f, 300.0f)}));
  ASSERT_TRUE(before && after);
  PageAccessibility state;
  Published bridge;
  publish(bridge, state, *before);
  publish(bridge, state, *before);
  EXPECT_EQ(bridge.sent, (std::set<ui::Id>{kAccessPageRoot, kAccessPageNode}));
  const std::vector<ui::Id> first_tree = reachable(bridge);
  const std::vector<ui::Id> title = ids_of(state.outlines[0]), body = ids_of(state.outlines[1]);
  const AccessNodeId counter = state.next_id;

  publish(bridge, state, *after);
  ASSERT_EQ(state.outlines.size(), 3u);
  EXPECT_EQ(ids_of(state.outlines[0]), title);
  EXPECT_EQ(ids_of(state.outlines[1]), body);
  EXPECT_GE(state.outlines[2].id, counter);
  for (ui::Id id : ids_of(state.outlines[2])) EXPECT_GE(id, counter);
  // The page node holds the outlines, then the date block's two fields.
  ASSERT_EQ(bridge.at(kAccessPageNode).children.size(), 5u);
  EXPECT_EQ(bridge.at(kAccessPageNode).children[2], state.outlines[2].id);
  EXPECT_EQ(bridge.at(state.outlines[0].id).label, "Page title");
  EXPECT_EQ(bridge.at(state.outlines[2].id).label, "Text outline 3");
  EXPECT_EQ(bridge.at(state.outlines[2].id).value, "second one\nand more");
  // The tree grows by the outline node and its two paragraphs of one run each.
  EXPECT_EQ(reachable(bridge).size(), first_tree.size() + 5);
}

// ---- selections ----------------------------------------------------------------------------------------

TEST(AccessibilityTree, SelectionEndsAtAWrapFollowTheirAffinity) {
  Ids ids;
  auto canvas = canvas_of(page_of({text_outline(ids, {"one two three four five six seven eight nine ten"}, 36.0f,
                                                86.4f, 80.0f)}));
  ASSERT_TRUE(canvas);
  const ParagraphLayout& paragraph = canvas->editor.outlines[0].layout.paragraphs[0];
  ASSERT_GE(paragraph.text_layout.lines.size(), 2u);
  const std::uint32_t wrap = static_cast<std::uint32_t>(paragraph.text_layout.lines[1].start);
  PageAccessibility state;
  Published bridge;
  struct Case {
    std::uint8_t affinity;
    std::size_t line;  // the line whose run the end lands on: its last run, or the next line's first
    bool last_index;
  };
  for (const Case& c : {Case{1, 0, true}, Case{0, 1, false}}) {
    OutlineSelection caret;
    caret.anchor_element = caret.focus_element = 0;
    caret.anchor_offset = caret.focus_offset = wrap;
    caret.anchor_affinity = caret.focus_affinity = c.affinity;
    ASSERT_TRUE(set_selection(canvas->editor, caret));
    publish(bridge, state, *canvas);
    const auto& runs = state.outlines[0].paragraphs[0].runs;
    const double top = paragraph.text_layout.lines[c.line].top;
    std::vector<const TextRunAccessEntry*> on_line;
    for (const TextRunAccessEntry& run : runs) {
      if ((*run.node.bounds)[1] == top) on_line.push_back(&run);
    }
    ASSERT_FALSE(on_line.empty());
    const TextRunAccessEntry& expected = c.last_index ? *on_line.back() : *on_line.front();
    const ui::AccessNode& outline = bridge.at(state.outlines[0].id);
    ASSERT_TRUE(outline.text_selection);
    EXPECT_EQ(bridge.focus, state.outlines[0].id);
    EXPECT_EQ(outline.text_selection->focus_node, expected.id) << "affinity " << int(c.affinity);
    EXPECT_EQ(outline.text_selection->focus_character, c.last_index ? expected.offsets.size() - 1 : 0);
    EXPECT_EQ(outline.text_selection->anchor_node, outline.text_selection->focus_node);
    // And back: the same run and index give the same position with the same affinity.
    const auto target = selection_from_access(state, state.outlines[0].identity, expected.id,
                                              outline.text_selection->focus_character, expected.id,
                                              outline.text_selection->focus_character);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->focus_offset, wrap);
    EXPECT_EQ(target->focus_upstream, c.affinity == 1);
  }
}

TEST(AccessibilityTree, ACaretInsideAClusterStandsAtTheClustersStart) {
  // "e" and a combining acute accent (U+0301) make one cluster; stored offsets count the two apart, and
  // count two hidden characters before the shown text when there are some.
  const std::string shown = "ae\xCC\x81" "b";
  FormattedText after_hidden = onestore::rich_text_with_format("hh" + shown, {});
  onestore::Format hidden;
  hidden.hidden = true;
  after_hidden.spans = {{2, hidden}, {2 + shown.size(), {}}};
  const struct {
    const char* name;
    std::optional<FormattedText> text;  // none: `shown` alone
    std::uint32_t offset;
    std::uint64_t character;  // the focus's index in its run
  } cases[] = {
      {"before the cluster", std::nullopt, 1, 1},
      {"inside the cluster", std::nullopt, 2, 1},
      {"after the cluster", std::nullopt, 3, 2},
      {"the end", std::nullopt, 4, 3},
      {"inside the cluster after hidden text", after_hidden, 4, 1},
      {"after the cluster after hidden text", after_hidden, 5, 2},
  };
  for (const auto& c : cases) {
    Ids ids;
    const PageParagraph paragraph = c.text ? text_paragraph(ids, *c.text) : text_paragraph(ids, shown);
    auto canvas = canvas_of(page_of({body_outline(ids, {paragraph})}));
    ASSERT_TRUE(canvas) << c.name;
    OutlineSelection caret;
    caret.anchor_offset = caret.focus_offset = c.offset;
    ASSERT_TRUE(set_selection(canvas->editor, caret)) << c.name;
    PageAccessibility state;
    Published bridge;
    publish(bridge, state, *canvas);
    const auto& runs = state.outlines.at(0).paragraphs.at(0).runs;
    ASSERT_EQ(runs.size(), 1u) << c.name;
    const ui::AccessNode& outline = bridge.at(state.outlines[0].id);
    ASSERT_TRUE(outline.text_selection) << c.name;
    EXPECT_EQ(outline.text_selection->focus_node, runs[0].id) << c.name;
    EXPECT_EQ(outline.text_selection->focus_character, c.character) << c.name;
  }
}

TEST(SelectionFromAccess, IndicesTurnIntoTextPositions) {
  Ids ids;
  auto canvas = canvas_of(page_of({text_outline(ids, {"ab", "cd"})}));
  ASSERT_TRUE(canvas);
  PageAccessibility state;
  Published bridge;
  publish(bridge, state, *canvas);
  const OutlineAccessEntry& outline = state.outlines[0];
  const AccessNodeId ab = outline.paragraphs[0].runs[0].id, cd = outline.paragraphs[1].runs[0].id;
  struct Case {
    const char* name;
    AccessNodeId run;
    std::uint64_t index;
    std::optional<std::pair<std::uint64_t, std::uint32_t>> position;
    bool upstream;
  };
  const Case cases[] = {
      {"the start", ab, 0, std::pair{0u, 0u}, false},
      {"before the line feed", ab, 2, std::pair{0u, 2u}, false},
      {"after the line feed", ab, 3, std::pair{1u, 0u}, true},
      {"past the line feed", ab, 4, std::nullopt, false},
      {"the last paragraph's end", cd, 2, std::pair{1u, 2u}, true},
      {"past the last paragraph", cd, 3, std::nullopt, false},
      {"no such run", outline.paragraphs[0].id, 0, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const auto target = selection_from_access(state, outline.identity, ab, 0, c.run, c.index);
    ASSERT_EQ(target.has_value(), c.position.has_value()) << c.name;
    if (!target) continue;
    EXPECT_EQ((std::pair{target->focus_element, target->focus_offset}), *c.position) << c.name;
    EXPECT_EQ(target->focus_upstream, c.upstream) << c.name;
    EXPECT_FALSE(target->anchor_upstream) << c.name;
  }
  EXPECT_FALSE(selection_from_access(state, ExGuid{}, ab, 0, ab, 0));
  EXPECT_EQ(access_outline_identity(state, outline.id), outline.identity);
  EXPECT_FALSE(access_outline_identity(state, outline.paragraphs[0].id));
  EXPECT_FALSE(access_outline_identity(state, ab));
}

// ---- placeholders, dates and the focus -----------------------------------------------------------------

TEST(AccessibilityTree, PlaceholdersAndDateFieldsFollowTheOutlines) {
  Ids ids;
  auto canvas = canvas_of(page_of({title_object(ids, "Notes", "Monday, 1 June 2026", "10:30"), text_outline(ids, {"x"})}));
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(canvas->pictures);
  canvas->pictures->origin = {5, 7};
  onestore::Format format;
  const auto caption = [&](std::string text, onestore::Layout placement) {
    auto box = build_text_layout(canvas->layout.fonts, onestore::Image{}, placement, 0, 0, std::move(text));
    EXPECT_TRUE(box);
    return canvas_object::Placeholder{std::move(*box), std::nullopt};
  };
  onestore::Layout placed;
  placed.x = 100;
  placed.y = 200;
  placed.max_width = 300;
  placed.max_height = 50;
  std::vector<CanvasObject>& objects =
      canvas->pictures->set.objects ? *canvas->pictures->set.objects : canvas->editor.objects;
  objects.push_back(caption("Unsupported content\nRead-only", {}));
  objects.push_back(caption("Image unavailable\nRead-only", placed));
  PageAccessibility state;
  Published bridge;
  publish(bridge, state, *canvas);
  ASSERT_EQ(state.objects.size(), 2u);
  const ui::AccessNode& unplaced = bridge.at(state.objects[0].id);
  EXPECT_EQ(unplaced.role, ui::access_role::Label);
  EXPECT_EQ(unplaced.value, "Unsupported content\nRead-only");
  EXPECT_TRUE(unplaced.read_only);
  EXPECT_EQ(unplaced.actions, ui::kAccessFocus);
  ASSERT_TRUE(unplaced.bounds);
  EXPECT_EQ((*unplaced.bounds)[0], 5);
  EXPECT_EQ((*unplaced.bounds)[2] - (*unplaced.bounds)[0], 160);
  EXPECT_GE((*unplaced.bounds)[3] - (*unplaced.bounds)[1], 42);
  EXPECT_EQ(bridge.at(state.objects[1].id).bounds, (std::array<double, 4>{105, 207, 405, 257}));
  EXPECT_EQ(access_object_index(state, state.objects[1].id), 1u);
  EXPECT_FALSE(access_object_index(state, state.outlines[0].id));

  ASSERT_EQ(state.dates.size(), 2u);
  EXPECT_EQ(bridge.at(state.dates[0].id).label, "Page date");
  EXPECT_EQ(bridge.at(state.dates[0].id).value, "Monday, 1 June 2026");
  EXPECT_EQ(bridge.at(state.dates[1].id).label, "Page time");
  EXPECT_EQ(bridge.at(state.dates[1].id).value, "10:30");
  EXPECT_EQ(bridge.at(state.dates[1].id).actions, ui::kAccessClick);
  EXPECT_EQ(access_date_field(state, state.dates[0].id), onestore::DateField::Date);
  EXPECT_EQ(access_date_field(state, state.dates[1].id), onestore::DateField::Time);
  EXPECT_FALSE(access_date_field(state, state.objects[0].id));

  std::vector<ui::Id> children;
  for (const auto& e : state.outlines) children.push_back(e.id);
  for (const auto& e : state.objects) children.push_back(e.id);
  for (const auto& e : state.dates) children.push_back(e.id);
  EXPECT_EQ(bridge.at(kAccessPageNode).children, children);

  // A focused placeholder holds the focus; matched by position, an unchanged one is not sent again.
  canvas->focus = object_focus::Placeholder{1};
  publish(bridge, state, *canvas);
  EXPECT_EQ(bridge.focus, state.objects[1].id);
  EXPECT_EQ(bridge.sent, (std::set<ui::Id>{kAccessPageRoot, kAccessPageNode}));
}

// ---- failures ------------------------------------------------------------------------------------------

TEST(AccessibilityTree, ASelectionInNoRunFailsAndAResetStartsAfresh) {
  Ids ids;
  auto canvas = canvas_of(page_of({text_outline(ids, {"abc"})}));
  ASSERT_TRUE(canvas);
  PageAccessibility state;
  Published bridge;
  publish(bridge, state, *canvas);
  const AccessNodeId first_outline = state.outlines[0].id;
  active_outline(canvas->editor).selection.focus_element = 5;
  auto failed = build_accessibility_tree(state, *canvas, kView, "Page");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), EditError::InvalidRange);
  reset_accessibility_nodes(state);
  const ui::AccessUpdate lone = lone_access_root("Page");
  ASSERT_EQ(lone.nodes.size(), 1u);
  EXPECT_EQ(lone.nodes[0].first, kAccessPageRoot);
  EXPECT_TRUE(lone.nodes[0].second.children.empty());
  EXPECT_EQ(lone.nodes[0].second.label, "Page");
  EXPECT_EQ(lone.focus, kAccessPageRoot);

  active_outline(canvas->editor).selection.focus_element = 0;
  publish(bridge, state, *canvas);
  EXPECT_GT(state.outlines[0].id, first_outline);  // identities are never handed out twice
}

TEST(AccessibilityTreeDeathTest, ExhaustedIdentitiesEndTheProgram) {
  Ids ids;
  auto canvas = canvas_of(page_of({text_outline(ids, {"abc"})}));
  ASSERT_TRUE(canvas);
  PageAccessibility state;
  state.next_id = std::numeric_limits<AccessNodeId>::max();
  EXPECT_DEATH((void)build_accessibility_tree(state, *canvas, kView, "Page"), "Accessibility node IDs exhausted");
}

}  // namespace accessibility_test
}  // namespace
