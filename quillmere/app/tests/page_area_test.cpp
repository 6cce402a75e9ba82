// The page area: which input reaches the canvas on an editable and on a read-only page, what the first
// frame of a page leaves out, the wheel and the scroll bars in the canvas's pixels, the template offer's
// modes, and the area drawn with its scroll bars.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/templates/templates.hpp"
#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/app/tests/posted_work.hpp"

namespace {
namespace page_area_test {

using namespace quillmere;
using namespace quillmere::testing;

ui::Id under_page(std::string_view key) { return ui::ui_id_with(page_node_id(), key); }

// A section of the notebook's recycle bin.
std::string bin_section() { return std::string(notebook::kRecycleBinFolder) + "/" + std::string(notebook::kDeletedPagesFile); }

// --- Routing ---

enum class ReadOnlyBy { Nothing, RecycleBin, EarlierVersion };

struct Routed {
  bool edited = false;  // the page's text changed
  bool moved = false;   // the selection moved
};

// The page's text and selection, to tell what an input did.
struct PageMark {
  std::vector<std::vector<onestore::PageParagraph>> texts;
  onestore::ExGuid active;
  canvas::OutlineSelection selection;
};
PageMark mark(const canvas::PageCanvas& canvas) {
  PageMark out;
  for (const canvas::EditableOutline* outline : canvas::editor_outlines(canvas.editor))
    out.texts.push_back(outline->document.paragraphs);
  out.active = canvas::active_outline(canvas).identity;
  out.selection = canvas::active_outline(canvas).selection;
  return out;
}

// One input on a focused page of text, the frame after it, and what it did.
Routed route(const std::vector<ui::UiEvent>& input, ReadOnlyBy read_only) {
  PageWindow window(page_of_lines({"First line of the page", "Second line"}));
  window.in_section(read_only == ReadOnlyBy::RecycleBin ? bin_section() : "Notes.one");
  if (read_only == ReadOnlyBy::EarlierVersion)
    window.state.page_area.earlier_pages.push_back(*window.state.section_view->current_page);
  window.frame();
  window.frame();
  window.focus_text();
  EXPECT_EQ(window.state.ui.focused, page_node_id());
  const PageMark before = mark(*window.state.canvas);
  for (const ui::UiEvent& event : input) window.push(event);
  window.frame();
  const PageMark after = mark(*window.state.canvas);
  return {after.texts != before.texts, after.active != before.active || !(after.selection == before.selection)};
}

ui::UiEvent key(draw::NamedKey named) { return ui::event::Key{std::nullopt, named, false}; }
ui::UiEvent typed(std::string text) { return ui::event::Key{text, text, false}; }

TEST(PageRouting, EditablePagesTakeEverythingReadOnlyPagesOnlyMoveAbout) {
  const ui::UiEvent commit = ui::event::InputMethod{ui::event::InputMethodKind::Commit, "y", std::nullopt};
  const ui::UiEvent preedit = ui::event::InputMethod{ui::event::InputMethodKind::Preedit, "ka", std::nullopt};
  struct Case {
    const char* name;
    std::vector<ui::UiEvent> input;
    Routed editable;
    Routed read_only;  // the same input on a page of the recycle bin and on an earlier version
  };
  const Case cases[] = {
      {"typed letter", {typed("x")}, {true, true}, {false, false}},
      {"Enter", {key(draw::NamedKey::Enter)}, {true, true}, {false, false}},
      {"Backspace", {key(draw::NamedKey::End), key(draw::NamedKey::Backspace)}, {true, true}, {false, true}},
      {"input method commit", {commit}, {true, true}, {false, false}},
      {"pre-edit", {preedit}, {true, true}, {false, false}},
      {"arrow", {key(draw::NamedKey::ArrowRight)}, {false, true}, {false, true}},
      {"End", {key(draw::NamedKey::End)}, {false, true}, {false, true}},
      {"Page Down", {key(draw::NamedKey::PageDown)}, {false, true}, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Routed editable = route(c.input, ReadOnlyBy::Nothing);
    EXPECT_EQ(editable.edited, c.editable.edited);
    EXPECT_EQ(editable.moved, c.editable.moved);
    for (ReadOnlyBy by : {ReadOnlyBy::RecycleBin, ReadOnlyBy::EarlierVersion}) {
      const Routed read_only = route(c.input, by);
      EXPECT_EQ(read_only.edited, c.read_only.edited);
      EXPECT_EQ(read_only.moved, c.read_only.moved);
    }
  }
}

TEST(PageRouting, SecondaryClickOpensTheTextMenuOnlyOnEditablePages) {
  const std::vector<ui::UiEvent> click = {ui::event::PointerButton{std::chrono::steady_clock::now(), ui::event::kSecondaryButton, true},
                                          ui::event::PointerButton{std::chrono::steady_clock::now(), ui::event::kSecondaryButton, false}};
  // The menu itself is declared by the frame's dialog stack; opened, the popup is on the stack this frame.
  PageWindow window(page_of_lines({"Some text"}));
  window.frame();
  window.frame();
  window.focus_page();
  for (const ui::UiEvent& event : click) window.push(event);
  bool opened = false;
  window.state.ui.popups.clear();
  auto built = [&] {
    ui::ui_begin_frame(window.state.ui, window.size, window.state.ui.now + std::chrono::milliseconds(16), 1);
    EXPECT_TRUE(build_page_area(window.state, FramePalette{}).has_value());
    opened = ui::ui_popup_is_open(window.state.ui, ui::ui_id_with(ui::kRootId, kTextMenuKey));
    ui::ui_end_frame(window.state.ui);
  };
  built();
  EXPECT_TRUE(opened);

  PageWindow bin(page_of_lines({"Some text"}));
  bin.in_section(bin_section());
  bin.frame();
  bin.frame();
  bin.focus_page();
  for (const ui::UiEvent& event : click) bin.push(event);
  ui::ui_begin_frame(bin.state.ui, bin.size, bin.state.ui.now + std::chrono::milliseconds(16), 1);
  EXPECT_TRUE(build_page_area(bin.state, FramePalette{}).has_value());
  EXPECT_FALSE(ui::ui_popup_is_open(bin.state.ui, ui::ui_id_with(ui::kRootId, kTextMenuKey)));
  ui::ui_end_frame(bin.state.ui);
}

TEST(PageRouting, OnlyTheMovingKeysPassOnAReadOnlyPage) {
  using K = draw::NamedKey;
  for (K k : {K::ArrowLeft, K::ArrowRight, K::ArrowUp, K::ArrowDown, K::Home, K::End, K::PageUp, K::PageDown})
    EXPECT_TRUE(moves_about(k)) << static_cast<int>(k);
  for (K k : {K::Enter, K::Backspace, K::Delete, K::Tab, K::Space, K::Escape, K::F7})
    EXPECT_FALSE(moves_about(k)) << static_cast<int>(k);
  EXPECT_FALSE(moves_about(std::string("a")));
}

TEST(PageRouting, WheelScrollsByTheDeltaTimesTheInputScale) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    PageWindow window(page_of_lines(numbered_lines(120)), scale);
    window.frame();
    window.frame();
    const float before = window.state.canvas->scroll.y;
    window.move({window.page_rect().x0 + 100, window.page_rect().y0 + 100});
    window.push(ui::event::Wheel{0, -30});
    window.frame();
    EXPECT_FLOAT_EQ(window.state.canvas->scroll.y - before, -30 * scale);
  }
}

// A double click at the caret's place selects its word: a selection made with the mouse.
void select_word(PageWindow& window) {
  window.button(true);
  window.button(false);
  window.button(true);
  window.button(false);
  window.frame();
}

// The caret in the page's first line and the painter holding a bold format.
void arm_with_bold(PageWindow& window) {
  window.frame();
  window.frame();
  window.focus_text();
  onestore::Format bold;
  bold.bold = true;
  window.state.page_area.painter.copied = bold;
}

TEST(FormatPainter, PaintsTheNextSelectionOnceAndOneUndoTakesItBack) {
  PageWindow window(page_of_lines({"First line of the page", "Second line"}));
  arm_with_bold(window);
  const PageMark before = mark(*window.state.canvas);
  select_word(window);
  const PageMark painted = mark(*window.state.canvas);
  EXPECT_FALSE(window.state.page_area.painter.copied.has_value());
  EXPECT_NE(painted.texts, before.texts);
  // Disarmed, the next selection keeps its format.
  window.focus_text();
  select_word(window);
  EXPECT_EQ(mark(*window.state.canvas).texts, painted.texts);
  ASSERT_TRUE(execute_command(window.state, Command::Undo));
  EXPECT_EQ(mark(*window.state.canvas).texts, before.texts) << "the painting is one undo step";
}

TEST(FormatPainter, EscapePutsItDownAndTheNextSelectionKeepsItsFormat) {
  PageWindow window(page_of_lines({"First line of the page", "Second line"}));
  arm_with_bold(window);
  const PageMark before = mark(*window.state.canvas);
  window.push(key(draw::NamedKey::Escape));
  window.frame();
  EXPECT_FALSE(window.state.page_area.painter.copied.has_value());
  EXPECT_EQ(mark(*window.state.canvas).selection, before.selection) << "Escape went no further";
  select_word(window);
  EXPECT_EQ(mark(*window.state.canvas).texts, before.texts);
}

TEST(TemplateOffer, AChosenTemplateGoesOntoThePage) {
  struct Case {
    const char* name;
    TemplateChoice choice;
    bool changes;
    bool fails;
  };
  const Case cases[] = {
      {"design", template_choice::Design{"Ivy"}, true, false},
      {"page colour", template_choice::PageColor{2}, true, false},
      {"unknown design", template_choice::Design{"No Such Design"}, false, true},
      {"page colour past the table", template_choice::PageColor{16}, false, true},
      {"more templates", template_choice::More{}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageWindow window(page_of_lines({}));
    window.in_section();
    window.state.proxy = EventProxy::unwoken();
    window.state.page_changed = false;
    const auto applied = apply_template_choice(window.state, c.choice);
    EXPECT_EQ(applied.has_value(), !c.fails);
    // A design's art comes from a job, applied when it is done.
    if (std::holds_alternative<template_choice::Design>(c.choice) && !c.fails) {
      EXPECT_TRUE(posted_testing::run_completions(window.state, 1).empty());
    }
    EXPECT_EQ(window.state.page_changed, c.changes);
  }
}

TEST(TemplateOffer, ADesignWhoseArtComesAfterThePageWasLeftChangesNothing) {
  PageWindow window(page_of_lines({}));
  window.in_section();
  window.state.proxy = EventProxy::unwoken();
  const std::size_t before = window.state.canvas->editor.objects.size();
  const std::size_t undo = window.state.canvas->editor.undo.size();
  ASSERT_TRUE(apply_template_choice(window.state, template_choice::Design{"Ivy"}).has_value());
  // The user moved to another page of the section before the job was done.
  window.state.section_view->current_page = onestore::ExGuid{onestore::Guid{}, 8};
  window.state.page_changed = false;
  EXPECT_TRUE(posted_testing::run_completions(window.state, 1).empty());
  EXPECT_FALSE(window.state.page_changed);
  EXPECT_EQ(window.state.canvas->editor.objects.size(), before);
  EXPECT_EQ(window.state.canvas->editor.undo.size(), undo);
  // Without a section no job starts.
  window.state.section_view.reset();
  EXPECT_EQ(apply_template_choice(window.state, template_choice::Design{"Ivy"}),
            std::unexpected(std::string("No section is open")));
  EXPECT_TRUE(window.state.proxy.take().empty());
}

// --- The first frame, the scroll bars ---

TEST(PageArea, FirstFrameOfAPageHasNoOfferAndNoScrollBars) {
  PageWindow window(page_of_lines({}));
  window.in_section();
  window.frame();
  for (std::string_view key : {"templates", "horizontal", "vertical"})
    EXPECT_EQ(node_of(window.state.ui, under_page(key)), nullptr) << key;
  window.frame();
  EXPECT_NE(node_of(window.state.ui, under_page("templates")), nullptr);

  PageWindow tall(page_of_lines(numbered_lines(120)));
  tall.frame();
  EXPECT_EQ(node_of(tall.state.ui, under_page("vertical")), nullptr);
  tall.frame();
  EXPECT_NE(node_of(tall.state.ui, under_page("vertical")), nullptr);
}

TEST(PageArea, DraggingTheVerticalBarScrollsOnlyVertically) {
  // Tall and wider than the window, so that both bars show.
  std::vector<std::string> lines = numbered_lines(120);
  lines.front() = std::string(40, ' ');
  for (int i = 0; i < 30; ++i) lines.front() += "wide line ";
  PageWindow window(page_of_lines(lines, 1400));
  window.frame();
  window.frame();
  const ui::UiNode* thumb = node_of(window.state.ui, under_page("vertical"));
  ASSERT_NE(thumb, nullptr);
  ASSERT_NE(node_of(window.state.ui, under_page("horizontal")), nullptr);
  const draw::Point before = window.state.canvas->scroll;
  const ui::Point grab{(thumb->rect.x0 + thumb->rect.x1) / 2, (thumb->rect.y0 + thumb->rect.y1) / 2};
  window.move(grab);
  window.button(true);
  window.frame();
  window.move({grab.x + 30, grab.y + 60});
  window.frame();
  window.button(false);
  window.frame();
  EXPECT_LT(window.state.canvas->scroll.y, before.y - 1);
  EXPECT_FLOAT_EQ(window.state.canvas->scroll.x, before.x);
}

TEST(PageArea, TheMailTaskNoteStandsAtTheTaskIconInWindowPoints) {
  onestore::Tag task;
  task.status = 4;
  task.shape = 106;  // a mail task
  PageWindow window(page_of_lines({"Send the report", "Plain"}, 300, task), 2);
  window.frame();
  window.frame();
  const ui::Id note = ui::ui_id_with(ui::kRootId, "note");
  EXPECT_EQ(node_of(window.state.ui, note), nullptr);

  // The pointer resting on the task's icon.
  canvas::PageCanvas& canvas = *window.state.canvas;
  const canvas::EditableOutline& outline = *canvas::editor_outlines(canvas.editor).front();
  ASSERT_FALSE(outline.layout.paragraphs.at(0).tags.empty());
  const canvas::TagIcon& icon = outline.layout.paragraphs[0].tags[0];
  const draw::Point centre{outline.x.value_or(0) - canvas::tag_column_width(outline.layout) + icon.x + icon.size / 2,
                           outline.y.value_or(0) + outline.layout.paragraphs[0].y + icon.y + icon.size / 2};
  canvas.pointer = {centre.x * canvas.zoom + canvas.scroll.x, centre.y * canvas.zoom + canvas.scroll.y};
  canvas.hovering = true;
  const std::optional<draw::Rectangle> rect = canvas::mail_task_rect(canvas);
  ASSERT_TRUE(rect.has_value());
  window.frame();
  window.frame();
  const ui::UiNode* shown = node_of(window.state.ui, note);
  ASSERT_NE(shown, nullptr);
  const ui::Rect page = window.page_rect();
  // Below the icon's rectangle, in points: pixels over the scale from the page's corner.
  EXPECT_NEAR(shown->rect.x0, page.x0 + rect->x0 / 2, 1);
  EXPECT_NEAR(shown->rect.y0, page.y0 + rect->y1 / 2 + 4, 1);
  EXPECT_EQ(shown->children.size(), 2u);  // the title and the text
  canvas.hovering = false;
  window.frame();
  EXPECT_EQ(node_of(window.state.ui, note), nullptr);
}

// --- The template offer ---

TEST(TemplateOffer, ModeSteps) {
  using M = TemplateMode;
  const TemplateChoice design = template_choice::Design{"Ivy"};
  const TemplateChoice colour = template_choice::PageColor{3};
  const TemplateChoice toggle = template_choice::SolidColor{};
  const TemplateChoice more = template_choice::More{};
  const TemplateChoice dismiss = template_choice::Dismiss{};
  struct Case {
    M mode;
    TemplateChoice choice;
    TemplateOfferStep step;
  };
  const Case cases[] = {
      {M::Band, design, {M::Band, false, true}},
      {M::Gallery, colour, {M::Band, false, true}},
      {M::GalleryAlone, design, {M::Band, false, true}},
      {M::Band, toggle, {M::BandWithColours, false, false}},
      {M::BandWithColours, toggle, {M::Band, false, false}},
      {M::Band, more, {M::Gallery, false, false}},
      {M::BandWithColours, more, {M::Gallery, false, false}},
      {M::Gallery, dismiss, {M::Band, false, false}},
      {M::Band, dismiss, {M::Band, true, false}},
      {M::BandWithColours, dismiss, {M::BandWithColours, true, false}},
      {M::GalleryAlone, dismiss, {M::Band, false, false}},
      {M::GalleryAlone, more, {M::GalleryAlone, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SCOPED_TRACE(c.choice.index());
    EXPECT_EQ(template_offer_step(c.mode, c.choice), c.step);
  }
}

TEST(TemplateOffer, MoreTemplatesOpensTheGalleryAndAPageWithTextHasNoOffer) {
  PageWindow window(page_of_lines({}));
  window.size = {900, 400};  // the band's tiles in one row
  window.in_section();
  window.frame();
  window.frame();
  window.frame();
  const ui::Id band = under_page("templates");
  const ui::UiNode* more = nullptr;
  for (const ui::UiNode& node : window.state.ui.nodes)
    if (node.access && node.access->label == "More templates") more = &node;
  ASSERT_NE(node_of(window.state.ui, band), nullptr);
  ASSERT_NE(more, nullptr);
  window.move({(more->rect.x0 + more->rect.x1) / 2, (more->rect.y0 + more->rect.y1) / 2});
  window.button(true);
  window.button(false);
  window.frame();
  EXPECT_EQ(window.state.page_area.template_mode, TemplateMode::Gallery);
  window.frame();
  EXPECT_NE(node_of(window.state.ui, under_page("gallery")), nullptr);
  EXPECT_EQ(node_of(window.state.ui, band), nullptr);

  // Text on the page: the offer goes, and its mode with it.
  PageWindow written(page_of_lines({"Not blank"}));
  written.in_section();
  written.state.page_area.template_mode = TemplateMode::Gallery;
  written.frame();
  written.frame();
  EXPECT_EQ(node_of(written.state.ui, under_page("gallery")), nullptr);
  EXPECT_EQ(written.state.page_area.template_mode, TemplateMode::Band);
}

TEST(TemplateOffer, NoOfferOnADismissedOrReadOnlyPage) {
  PageWindow dismissed(page_of_lines({}));
  dismissed.in_section();
  dismissed.state.page_area.dismissed_templates.insert(*dismissed.state.section_view->current_page);
  PageWindow bin(page_of_lines({}));
  bin.in_section(bin_section());
  PageWindow loose(page_of_lines({}));  // a temporary page, in no section
  for (PageWindow* window : {&dismissed, &bin, &loose}) {
    window->frame();
    window->frame();
    EXPECT_EQ(node_of(window->state.ui, under_page("templates")), nullptr);
  }
}

// --- Drawn ---

TEST(PageArea, DrawnWithScrollBars) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    std::vector<std::string> lines = numbered_lines(60);
    for (int i = 0; i < 12; ++i) lines.front() += " and further to the right";
    PageWindow window(page_of_lines(lines, 1200));
    apply_theme(window.state, dark);
    window.frame();
    window.frame();
    const draw::testing::Image image = window.drawn();
    EXPECT_TRUE(draw::testing::matches_reference(std::string("page-area-") + (dark ? "dark" : "light"), image, 300, "../app"));
  }
}

TEST(PageArea, DrawnWithTheTemplateBandAndGallery) {
  struct Case {
    const char* name;
    TemplateMode mode;
    ui::WindowSize size;
  };
  const Case cases[] = {
      {"page-template-band-", TemplateMode::BandWithColours, {900, 460}},
      {"page-template-gallery-", TemplateMode::Gallery, {900, 600}},
  };
  for (const Case& c : cases) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dark ? "dark" : "light"));
      PageWindow window(page_of_lines({}));
      window.size = c.size;
      window.in_section();
      apply_theme(window.state, dark);
      window.state.page_area.template_mode = c.mode;
      // The offer waits for the page's place, and the gallery's art for the rows' places.
      for (int i = 0; i < 4; ++i) window.frame();
      EXPECT_TRUE(draw::testing::matches_reference(std::string(c.name) + (dark ? "dark" : "light"), window.drawn(),
                                                   300, "../app"));
    }
  }
}

}  // namespace page_area_test
}  // namespace
