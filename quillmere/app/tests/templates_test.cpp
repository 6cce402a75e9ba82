// The templates band and gallery: how many tiles fit, the tiles' widths and fills, what a click on
// each reports, and pages made from a template or given a background, read back from the store.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/templates/page_template.hpp"
#include "quillmere/app/views/templates/templates.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/app/tests/work_notebook.hpp"

namespace {
namespace templates_test {

using namespace quillmere;
using quillmere::testing::page_of_lines;
using quillmere::testing::PageWindow;
using quillmere::testing::node_of;

ui::Id under_page(std::string_view key) { return ui::ui_id_with(page_node_id(), key); }

// The nodes of the last frame whose accessible label is `label`.
std::vector<const ui::UiNode*> labelled(const ui::UiContext& ui, std::string_view label) {
  std::vector<const ui::UiNode*> found;
  for (const ui::UiNode& node : ui.nodes)
    if (node.access && node.access->label == label) found.push_back(&node);
  return found;
}

void click(PageWindow& window, const ui::UiNode& node) {
  window.move({(node.rect.x0 + node.rect.x1) / 2, (node.rect.y0 + node.rect.y1) / 2});
  window.button(true);
  window.button(false);
  window.frame();
}

TEST(TemplateTiles, WidthsAndCounts) {
  EXPECT_FLOAT_EQ(template_tile_width(20), 112);
  EXPECT_FLOAT_EQ(template_tile_width(108), 112);
  EXPECT_FLOAT_EQ(template_tile_width(130), 134) << "a long label widens its tile";

  struct Case {
    float available;
    std::size_t shown;
  };
  // "More templates" 120 wide, the quick tiles 112, 112, 112, 112, 112: each next needs 124 more.
  const float quick[] = {112, 112, 112, 112, 112};
  const Case cases[] = {
      {0, 0}, {263, 0}, {264, 1}, {387, 1}, {388, 2}, {512, 3}, {636, 4}, {759, 4}, {760, 5}, {2000, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(quick_tiles_shown(120, quick, c.available), c.shown) << c.available;
  // The first tile that does not fit ends the row, even when a later one would.
  const float uneven[] = {112, 400, 112};
  EXPECT_EQ(quick_tiles_shown(120, uneven, 500), 1u);

  struct Row {
    float width;
    std::size_t count;
  };
  for (const Row& r : {Row{100, 2}, Row{20, 1}, Row{0, 1}, Row{74, 2}, Row{73, 1}, Row{500, 16}})
    EXPECT_EQ(swatches_per_row(r.width), r.count) << r.width;
  for (const Row& r : {Row{0, 1}, Row{220, 1}, Row{384, 2}, Row{383, 1}, Row{900, 5}})
    EXPECT_EQ(gallery_columns(r.width), r.count) << r.width;
}

TEST(TemplateTiles, PageColoursOnADarkPageKeepTheirHueAtThePagesLightness) {
  const TemplateLook light{ui::Rgba{1, 1, 1, 1}, ui::Rgba{0, 0, 0, 1}, false};
  const ui::Rgba blue = page_colour_fill(light, 0);  // 0xFEF5ED: red ED, green F5, blue FE
  EXPECT_EQ(blue, draw::srgb8_to_linear(0xED, 0xF5, 0xFE));

  const ui::Rgba page = draw::srgb8_to_linear(0x20, 0x20, 0x24);
  const TemplateLook dark{page, ui::Rgba{1, 1, 1, 1}, true};
  // Colours that stay inside the screen's gamut; a stronger one is clipped at its edge.
  for (std::size_t i : {0u, 1u, 3u}) {
    SCOPED_TRACE(i);
    const ui::Rgba own = page_colour_fill(light, i);
    const ui::Rgba fill = page_colour_fill(dark, i);
    const draw::OkLab got = draw::linear_srgb_to_oklab(fill.r, fill.g, fill.b);
    const draw::OkLab paper = draw::linear_srgb_to_oklab(page.r, page.g, page.b);
    const draw::OkLab hue = draw::linear_srgb_to_oklab(own.r, own.g, own.b);
    EXPECT_NEAR(got.l, paper.l + 0.04f, 0.01f);
    EXPECT_NEAR(got.a, 2 * hue.a, 0.01f);
    EXPECT_NEAR(got.b, 2 * hue.b, 0.01f);
  }
}

TEST(TemplateBand, ItsTilesByWidthAndWhatEachReports) {
  struct Case {
    ui::WindowSize size;
    std::vector<const char*> tiles;  // shown, in order
  };
  const Case cases[] = {
      {{1100, 460}, {"Ivy", "Purple Clouds", "Notebook", "Solid Color", "Meeting", "More templates"}},
      {{300, 460}, {"More templates"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width);
    PageWindow window(page_of_lines({}));
    window.size = c.size;
    window.in_section();
    for (int i = 0; i < 3; ++i) window.frame();
    ASSERT_NE(node_of(window.state.ui, under_page("templates")), nullptr);
    std::vector<std::string> shown;
    for (const char* label : {"Ivy", "Purple Clouds", "Notebook", "Solid Color", "Meeting", "More templates"})
      if (!labelled(window.state.ui, label).empty()) shown.push_back(label);
    EXPECT_EQ(shown, std::vector<std::string>(c.tiles.begin(), c.tiles.end()));
    // Each thumbnail is 112 by 84, whatever its tile's width.
    for (const char* label : c.tiles) {
      const ui::UiNode& thumbnail = *labelled(window.state.ui, label).front();
      EXPECT_NEAR(thumbnail.rect.x1 - thumbnail.rect.x0, 112, 0.5f) << label;
      EXPECT_NEAR(thumbnail.rect.y1 - thumbnail.rect.y0, 84, 0.5f) << label;
    }
  }

  // Solid Color shows the colours, a swatch queues its colour, and the close button hides the band.
  PageWindow window(page_of_lines({}));
  window.size = {1100, 460};
  window.in_section();
  for (int i = 0; i < 3; ++i) window.frame();
  EXPECT_FALSE(labelled(window.state.ui, "Ivy").front()->children.empty()) << "the design's art is drawn";
  click(window, *labelled(window.state.ui, "Solid Color").front());
  EXPECT_EQ(window.state.page_area.template_mode, TemplateMode::BandWithColours);
  window.frame();
  ASSERT_EQ(labelled(window.state.ui, "Lemon").size(), 1u);
  window.state.outcomes.clear();
  click(window, *labelled(window.state.ui, "Lemon").front());
  ASSERT_EQ(window.state.outcomes.size(), 1u);
  const auto* queued = std::get_if<action::Template>(&window.state.outcomes.front());
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->choice, TemplateChoice(template_choice::PageColor{2}));
  EXPECT_EQ(window.state.page_area.template_mode, TemplateMode::Band);

  window.frame();
  const std::vector<const ui::UiNode*> closes = labelled(window.state.ui, "Close");
  ASSERT_EQ(closes.size(), 1u);
  click(window, *closes.front());
  window.frame();
  EXPECT_EQ(node_of(window.state.ui, under_page("templates")), nullptr);
  EXPECT_TRUE(window.state.page_area.dismissed_templates.contains(*window.state.section_view->current_page));
}

TEST(TemplateGallery, EveryDesignThenTheColoursOrTheBackgroundsAlone) {
  for (const TemplateMode mode : {TemplateMode::Gallery, TemplateMode::GalleryAlone}) {
    SCOPED_TRACE(static_cast<int>(mode));
    PageWindow window(page_of_lines({}));
    window.size = {900, 600};
    window.in_section();
    window.state.page_area.template_mode = mode;
    for (int i = 0; i < 3; ++i) window.frame();
    const ui::UiNode* gallery = node_of(window.state.ui, under_page("gallery"));
    ASSERT_NE(gallery, nullptr);
    const ui::Rect page = window.page_rect();
    EXPECT_NEAR(gallery->rect.x1 - gallery->rect.x0, (page.x1 - page.x0) - 48, 0.5f);
    EXPECT_NEAR(gallery->rect.y1 - gallery->rect.y0, (page.y1 - page.y0) - 48, 0.5f);
    std::size_t designs = 0;
    for (const canvas::TemplateDesign& design : canvas::template_designs())
      designs += labelled(window.state.ui, design.name).size();
    EXPECT_EQ(designs, 68u);
    const bool colours = mode == TemplateMode::Gallery;
    EXPECT_EQ(labelled(window.state.ui, "Teal").size(), colours ? 1u : 0u);

    // A design from the page templates builds the page from it; from the backgrounds it goes behind
    // the page as it is.
    window.state.outcomes.clear();
    click(window, *labelled(window.state.ui, "Bamboo").front());
    ASSERT_EQ(window.state.outcomes.size(), 1u);
    if (colours) {
      const auto* queued = std::get_if<action::Template>(&window.state.outcomes.front());
      ASSERT_NE(queued, nullptr);
      EXPECT_EQ(queued->choice, TemplateChoice(template_choice::Design{"Bamboo"}));
    } else {
      const auto* run = std::get_if<action::Run>(&window.state.outcomes.front());
      ASSERT_NE(run, nullptr);
      EXPECT_EQ(run->item, CommandItem(command_item::TemplateChoice{"Bamboo"}));
    }
    EXPECT_EQ(window.state.page_area.template_mode, TemplateMode::Band);
  }
}

// --- Pages made from templates, read back from the store ---

using body_testing::WorkNotebook;

std::optional<onestore::Page> stored_page(const WorkNotebook& book) {
  auto stored = notebook::load_page(book.section(), *book.state->section_view->current_page);
  EXPECT_TRUE(stored.has_value());
  if (!stored) return std::nullopt;
  return std::move(*stored);
}

std::size_t background_pictures(const onestore::Page& page) {
  std::size_t count = 0;
  for (const onestore::PageObject& object : page.objects)
    if (const auto* image = std::get_if<onestore::Image>(&object); image && image->background) ++count;
  return count;
}

TEST(TemplatePages, AColourADesignAndABackgroundAreSavedWithThePage) {
  WorkNotebook book;
  AppState& state = *book.state;
  state.proxy = EventProxy::unwoken();
  const std::optional<canvas::TemplateDesign> bamboo = canvas::find_template_design("Bamboo");
  ASSERT_TRUE(bamboo.has_value());
  ASSERT_FALSE(bamboo->art.empty());

  // A page colour.
  ASSERT_TRUE(apply_template_choice(state, template_choice::PageColor{3}));
  ASSERT_TRUE(commit_page_edit(state));
  std::optional<onestore::Page> page = stored_page(book);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->color, kPageColors[3].colorref);
  EXPECT_EQ(background_pictures(*page), 0u);

  // A design: its art in place of the colour.
  ASSERT_TRUE(apply_template_choice(state, template_choice::Design{"Bamboo"}));
  EXPECT_TRUE(posted_testing::run_completions(state, 1).empty());
  ASSERT_TRUE(commit_page_edit(state));
  page = stored_page(book);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(background_pictures(*page), bamboo->art.size());
  EXPECT_FALSE(page->color.has_value());

  // A background on a coloured page: the colour stays, the art is the new design's.
  ASSERT_TRUE(apply_template_choice(state, template_choice::PageColor{5}));
  const std::optional<canvas::TemplateDesign> ivy = canvas::find_template_design("Ivy");
  ASSERT_TRUE(ivy.has_value());
  ASSERT_TRUE(execute_command(state, CommandItem(command_item::TemplateChoice{"Ivy"})));
  EXPECT_TRUE(posted_testing::run_completions(state, 1).empty());
  ASSERT_TRUE(commit_page_edit(state));
  book.wait_published();
  page = stored_page(book);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->color, kPageColors[5].colorref);
  EXPECT_EQ(background_pictures(*page), ivy->art.size());
}

// --- The operations of a template choice ---

const onestore::ExGuid kPicture{onestore::Guid{{7, 7}}, 1};

onestore::Image a_picture() {
  onestore::Image image;
  image.id = kPicture;
  image.background = true;
  return image;
}

TEST(PageTemplate, EachChoiceGivesItsOperations) {
  WorkNotebook book;
  std::optional<onestore::Page> plain = stored_page(book);
  ASSERT_TRUE(plain.has_value());
  // The same page holding an outline after its title, and coloured.
  onestore::Page outlined = *plain;
  onestore::Outline body;
  body.id = onestore::ExGuid{onestore::Guid{{9}}, 4};
  outlined.objects.emplace_back(std::move(body));
  outlined.color = kPageColors[2].colorref;
  const std::optional<onestore::ExGuid> after_title = onestore::ExGuid{onestore::Guid{{9}}, 4};

  using Ops = std::vector<onestore::PageOp>;
  struct Case {
    const char* name;
    const onestore::Page* page;
    TemplateChoice choice;
    bool with_picture;
    Ops ops;
  };
  const Case cases[] = {
      {"another template on a page without colour", &*plain, template_choice::Design{"Bamboo"}, false, {}},
      {"the meeting notes in other letters", &*plain, template_choice::Design{"informal meeting notes"}, false, {}},
      {"page colour 7", &*plain, template_choice::PageColor{7}, false, {onestore::page_op::Color{0xE5F0EC}}},
      {"nothing to do drops the objects", &*plain, template_choice::More{}, true, {}},
      {"a template on a coloured page takes its colour away, its picture before the outline",
       &outlined,
       template_choice::Design{"Bamboo"},
       true,
       {onestore::page_op::Add{a_picture(), after_title}, onestore::page_op::Color{std::nullopt}}},
      {"a colour with its picture", &outlined, template_choice::PageColor{15}, true,
       {onestore::page_op::Add{a_picture(), after_title}, onestore::page_op::Color{0xF2F9D4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<onestore::PageObject> objects;
    if (c.with_picture) objects.emplace_back(a_picture());
    auto ops = apply_page_template(*c.page, c.choice, std::move(objects));
    ASSERT_TRUE(ops.has_value()) << onestore::to_string(ops.error());
    EXPECT_EQ(*ops, c.ops);
  }
  EXPECT_FALSE(apply_page_template(*plain, template_choice::PageColor{16}, {}).has_value());
}

TEST(PageTemplate, TheMeetingNotesFailOnAClockPastTime32) {
  WorkNotebook book;
  std::optional<onestore::Page> page = stored_page(book);
  ASSERT_TRUE(page.has_value());
  // 2116-02-08, a day past what a Time32 holds, as a FILETIME.
  const onestore::ScopedEditTimeOverride late{(std::uint64_t{315532800} + 4294967295u + 86400) * 10'000'000 +
                                              116444736000000000u};
  EXPECT_FALSE(apply_page_template(*page, template_choice::Design{std::string(kMeetingNotesTemplate)}, {}).has_value());
}

// The text of a paragraph of the page model.
std::string text_of(const onestore::PageParagraph& paragraph) {
  const auto* text = std::get_if<onestore::TextObject>(&paragraph.content);
  return text ? text->text.text : std::string("<not text>");
}

constexpr ui::WindowSize kMeetingSize{1100, 760};

// Page colour 3, then the meeting notes over it, each saved.
void apply_meeting_notes_on_colour(AppState& state) {
  state.proxy = EventProxy::unwoken();
  ASSERT_TRUE(apply_template_choice(state, template_choice::PageColor{3}));
  ASSERT_TRUE(commit_page_edit(state));
  ASSERT_TRUE(apply_template_choice(state, template_choice::Design{std::string(kMeetingNotesTemplate)}));
  EXPECT_TRUE(posted_testing::run_completions(state, 1).empty());
  ASSERT_TRUE(commit_page_edit(state));
}

TEST(TemplatePages, TheMeetingNotesPutTheirOutlinesIntoTheSectionFile) {
  WorkNotebook book;
  AppState& state = *book.state;
  // A coloured page first: the template takes the colour away.
  ASSERT_NO_FATAL_FAILURE(apply_meeting_notes_on_colour(state));
  book.wait_published();

  // Read from the file as another reader would.
  auto pages = notebook::open_section_snapshot(body_testing::file_bytes(book.folder / "Work" / "Plans.one"));
  ASSERT_TRUE(pages.has_value()) << notebook::to_string(pages.error());
  const onestore::ExGuid shown = *state.section_view->current_page;
  const auto found = std::ranges::find(*pages, shown, &notebook::PageSummary::space);
  ASSERT_NE(found, pages->end());
  const onestore::Page& page = found->page;
  EXPECT_FALSE(page.color.has_value());
  EXPECT_EQ(background_pictures(page), canvas::find_template_design(kMeetingNotesTemplate).value().art.size());

  struct Expected {
    float x, y, width;
    std::vector<float> indents;
    std::vector<std::string> texts;
  };
  const std::vector<Expected> expected{
      {36, 77.4f, 141.75f, {18, 0, 21.6f, 36}, {"Agenda", ""}},
      {234, 77.4f, 137.25f, {18, 0, 18, 36}, {"Action Items", ""}},
      {423, 77.4f, 136.5f, {18, 0, 21.6f, 36}, {"Important Dates", ""}},
      {36, 221.4f, 529.5f, {18, 0, 36, 36},
       {"Meeting Details", "Date and Time:", "Location:", "Attendees:", "Announcements", "", "Discussion", "",
        "Summary", "", "", "Next Meeting", "Date and Time:", "Location:", "Agenda:", "Notes:"}},
  };
  std::vector<const onestore::Outline*> outlines;
  for (const onestore::PageObject& object : page.objects)
    if (const auto* outline = std::get_if<onestore::Outline>(&object); outline && outline->layout.x) outlines.push_back(outline);
  ASSERT_EQ(outlines.size(), expected.size());
  const auto definition = [&](const onestore::ExGuid& id) -> const onestore::Kind* {
    const auto held = page.definitions.find(id);
    return held == page.definitions.end() ? nullptr : &held->second.kind;
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].texts.front());
    const onestore::Outline& outline = *outlines[i];
    EXPECT_NEAR(*outline.layout.x, expected[i].x, 0.01f);
    EXPECT_NEAR(*outline.layout.y, expected[i].y, 0.01f);
    ASSERT_TRUE(outline.layout.max_width.has_value());
    EXPECT_NEAR(*outline.layout.max_width, expected[i].width, 0.01f);
    ASSERT_EQ(outline.indents.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(outline.indents[k], expected[i].indents[k], 0.01f);
    std::vector<std::string> texts;
    for (const onestore::PageParagraph& paragraph : outline.paragraphs) texts.push_back(text_of(paragraph));
    EXPECT_EQ(texts, expected[i].texts);
    for (const onestore::PageParagraph& paragraph : outline.paragraphs) {
      const auto* text = std::get_if<onestore::TextObject>(&paragraph.content);
      ASSERT_NE(text, nullptr);
      const onestore::Format& format = text->text.spans.front().format;
      EXPECT_EQ(format.font, std::optional<std::string>("Calibri"));
      EXPECT_EQ(format.font_size, std::optional<float>(11.0f));
      EXPECT_EQ(format.language, std::optional<std::uint32_t>(1033));
      const bool heading = paragraph.lists.empty() && paragraph.tags.empty() && !text->text.text.empty() &&
                           !text->text.text.ends_with(':');
      EXPECT_EQ(format.bold, std::optional<bool>(heading)) << text->text.text;
      ASSERT_TRUE(paragraph.style.has_value());
      const auto* style = definition(*paragraph.style) ? std::get_if<onestore::kind::Style>(definition(*paragraph.style)) : nullptr;
      ASSERT_NE(style, nullptr);
      EXPECT_EQ(style->name, std::optional<std::string>("p"));
    }
  }
  // The line kinds: the agenda numbered "1.", the action item a to-do, the dates and details bulleted by
  // "}" of Wingdings 3, the summary's last line plain.
  const auto list_of = [&](const onestore::PageParagraph& paragraph) -> const onestore::kind::List* {
    if (paragraph.lists.size() != 1 || !definition(paragraph.lists.front())) return nullptr;
    return std::get_if<onestore::kind::List>(definition(paragraph.lists.front()));
  };
  const onestore::kind::List* numbered = list_of(outlines[0]->paragraphs[1]);
  ASSERT_NE(numbered, nullptr);
  EXPECT_EQ(numbered->format, std::optional<std::string>(std::string("\xEF\xBF\xBD\0.", 5)));
  EXPECT_FALSE(numbered->bullet.has_value());
  const onestore::PageParagraph& action = outlines[1]->paragraphs[1];
  EXPECT_TRUE(action.lists.empty());
  ASSERT_EQ(action.tags.size(), 1u);
  ASSERT_TRUE(action.tags.front().definition.has_value());
  const auto* to_do = std::get_if<onestore::kind::TagDefinition>(definition(*action.tags.front().definition));
  ASSERT_NE(to_do, nullptr);
  EXPECT_EQ(to_do->label, std::optional<std::string>("To Do"));
  EXPECT_TRUE(action.tags.front().created.has_value());
  for (const onestore::PageParagraph* bulleted : {&outlines[2]->paragraphs[1], &outlines[3]->paragraphs[1]}) {
    const onestore::kind::List* bullet = list_of(*bulleted);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->font, std::optional<std::string>("Wingdings 3"));
    EXPECT_EQ(bullet->format, std::optional<std::string>("}"));
  }
  const onestore::PageParagraph& last_summary_line = outlines[3]->paragraphs[10];
  EXPECT_TRUE(last_summary_line.lists.empty());
  EXPECT_TRUE(last_summary_line.tags.empty());
  EXPECT_NE(list_of(outlines[3]->paragraphs[9]), nullptr);

  // What the user sees: the push pins and the four outlines under the title.
  // The push pins are decoded on the page-picture thread; frames go on until they are drawn.
  const canvas::PageColors colours = page_colors(state);
  const auto settled = [&] {
    if (!state.canvas->pictures) return true;
    for (const auto& [id, picture] : state.canvas->pictures->set.pictures)
      if (picture.pending) return false;
    return true;
  };
  for (int i = 0; i < 200 && (i < 2 || !settled()); ++i) {
    canvas::request_visible_pictures(*state.canvas, colours.background, colours.text, canvas::WakeHandle{});
    body_testing::frame(state, kMeetingSize, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  body_testing::settle(state, kMeetingSize, 1);
  EXPECT_TRUE(body_testing::matches_app_reference("meeting-notes-light", body_testing::drawn(state, kMeetingSize, 1)));
}

// The page as the section file holds it, read as another reader would.
std::optional<onestore::Page> page_in_file(const WorkNotebook& book) {
  book.wait_published();
  auto pages = notebook::open_section_snapshot(body_testing::file_bytes(book.folder / "Work" / "Plans.one"));
  EXPECT_TRUE(pages.has_value());
  if (!pages) return std::nullopt;
  const auto found = std::ranges::find(*pages, *book.state->section_view->current_page, &notebook::PageSummary::space);
  if (found == pages->end()) return std::nullopt;
  return found->page;
}

std::size_t placed_outlines(const onestore::Page& page) {
  std::size_t count = 0;
  for (const onestore::PageObject& object : page.objects)
    if (const auto* outline = std::get_if<onestore::Outline>(&object); outline && outline->layout.x) ++count;
  return count;
}

// The whole template is one step of the page's undo history: its art, the colour it took away and its
// outlines go and come back together.
TEST(TemplatePages, OneUndoTakesTheMeetingNotesBackWhole) {
  WorkNotebook book;
  AppState& state = *book.state;
  ASSERT_NO_FATAL_FAILURE(apply_meeting_notes_on_colour(state));
  const std::size_t art = canvas::find_template_design(kMeetingNotesTemplate).value().art.size();
  struct Expected {
    std::optional<std::uint32_t> color;
    std::size_t pictures;
    std::size_t outlines;
  };
  const Expected with_template{std::nullopt, art, 4}, coloured{kPageColors[3].colorref, 0, 0};
  const auto expect = [&](const Expected& e) {
    const std::optional<onestore::Page> page = page_in_file(book);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->color, e.color);
    EXPECT_EQ(background_pictures(*page), e.pictures);
    EXPECT_EQ(placed_outlines(*page), e.outlines);
  };
  {
    SCOPED_TRACE("applied");
    expect(with_template);
  }
  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo));
  ASSERT_TRUE(commit_page_edit(state));
  {
    SCOPED_TRACE("one undo");
    expect(coloured);
  }
  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Redo));
  ASSERT_TRUE(commit_page_edit(state));
  {
    SCOPED_TRACE("one redo");
    expect(with_template);
  }
  // The colour before it is a step of its own.
  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo));
  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo));
  ASSERT_TRUE(commit_page_edit(state));
  {
    SCOPED_TRACE("two undos");
    expect(Expected{std::nullopt, 0, 0});
  }
}

}  // namespace templates_test
}  // namespace
