// The page colour gallery and its custom colour picker: the named colours and presets, which cells a
// page marks, the cells' pictures, what each cell answers, the picker driven by the pointer and the
// keyboard, and the choices carried out on a notebook's page and read back from its file. Also the
// palette's rows of pages the search index holds.
#include "quillmere/app/views/menus/page_colour.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/palette/palette.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/app/tests/ui_window.hpp"
#include "quillmere/app/tests/work_notebook.hpp"
#include "quillmere/app/services/window_title.hpp"

namespace {
namespace page_colour_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

constexpr std::uint32_t rgb(std::uint32_t hex) {
  return ((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16);
}

// The cells of the gallery in order: colours 0-17, backgrounds 18-26, rule lines 27-35.
constexpr std::size_t kCustomCell = 17;
constexpr std::size_t kFirstDesignCell = 19;
constexpr std::size_t kShowAllCell = 26;
constexpr std::size_t kFirstRulesCell = 28;

TEST(PageColours, TheSixteenNamedColoursInGalleryOrder) {
  struct Case {
    std::string_view name;
    const char* hex;
  };
  const Case cases[] = {
      {"Blue", "#EDF5FE"},    {"Red", "#FFEEEF"},         {"Lemon", "#FDFDDD"},     {"Apple", "#ECF9E5"},
      {"Blue Mist", "#E5EDF3"}, {"Magenta", "#FBEDF6"},   {"Yellow", "#FFFADF"},    {"Green", "#ECF0E5"},
      {"Silver", "#E9E9ED"},  {"Purple", "#F3E9FF"},      {"Tan", "#F9F4E7"},       {"Cyan", "#E5EFEB"},
      {"Purple Mist", "#E8E3EB"}, {"Red Chalk", "#EFDEDE"}, {"Orange", "#FBF2E1"},  {"Teal", "#D4F9F2"},
  };
  ASSERT_EQ(page_colours().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(page_colours()[i].name, cases[i].name) << i;
    EXPECT_EQ(colour_hex_text(page_colours()[i].colour), cases[i].hex) << cases[i].name;
  }
  // Red in the lowest byte.
  EXPECT_EQ(colour_hex_text(0x000000FF), "#FF0000");
  EXPECT_EQ(colour_hex_text(0x00808080), "#808080");
}

TEST(PageColours, RuleLinePresetsAsThePageKeepsThem) {
  struct Case {
    std::string_view name;
    float spacing;
    bool grid;
  };
  const Case cases[] = {
      {"Narrow Ruled", 0.3729921f, false}, {"College Ruled", 0.66f, false}, {"Standard Ruled", 0.92f, false},
      {"Wide Ruled", 1.3f, false},         {"Small Grid", 0.33333334f, true}, {"Medium Grid", 0.7874f, true},
      {"Large Grid", 1.1811f, true},       {"Very Large Grid", 1.5748f, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const RuleLinePreset& preset = rule_line_preset_table()[i];
    EXPECT_EQ(preset.name, cases[i].name);
    EXPECT_EQ(rule_line_presets()[i], cases[i].name);
    EXPECT_EQ(preset.lines.spacing, cases[i].spacing) << cases[i].name;
    EXPECT_EQ(preset.lines.color, 0xCAEBFDu) << cases[i].name << ": as the page keeps it, 0xRRGGBB";
    if (cases[i].grid) {
      const auto* grid = std::get_if<onestore::vertical_rule::Grid>(&preset.lines.vertical);
      ASSERT_NE(grid, nullptr) << cases[i].name;
      EXPECT_EQ(grid->spacing, cases[i].spacing);
      EXPECT_EQ(grid->color, 0xCAEBFDu);
    } else {
      const auto* margin = std::get_if<onestore::vertical_rule::Margin>(&preset.lines.vertical);
      ASSERT_NE(margin, nullptr) << cases[i].name;
      EXPECT_EQ(margin->color, 0xFF5050u);
    }
    EXPECT_EQ(rule_lines_preset(static_cast<std::uint8_t>(i)), preset.lines) << "the executor's preset";
  }
}

TEST(PageColours, TheCurrentCellsOfAPage) {
  const auto ruled = [](float spacing) {
    return onestore::RuleLines{spacing, 0xCAEBFD, onestore::vertical_rule::Margin{0xFF5050}};
  };
  const auto grid = [](float spacing) {
    return onestore::RuleLines{spacing, 0xCAEBFD, onestore::vertical_rule::Grid{spacing, 0xCAEBFD}};
  };
  struct Case {
    const char* name;
    std::optional<std::uint32_t> colour;
    std::optional<onestore::RuleLines> lines;
    std::vector<std::size_t> current;
  };
  const Case cases[] = {
      {"nothing of its own", std::nullopt, std::nullopt, {}},
      {"Cyan", rgb(0xE5EFEB), std::nullopt, {12}},
      {"a colour of its own", rgb(0x010203), std::nullopt, {kCustomCell}},
      {"College Ruled", std::nullopt, ruled(0.66f), {kFirstRulesCell + 1}},
      {"a grid of the college spacing", std::nullopt, grid(0.66f), {}},
      {"Small Grid in another line colour", std::nullopt,
       onestore::RuleLines{0.33333334f, 0, onestore::vertical_rule::Grid{1, 0}}, {kFirstRulesCell + 4}},
      {"a spacing near a preset's", std::nullopt, ruled(0.373f), {}},
      {"Teal on Wide Ruled", rgb(0xD4F9F2), ruled(1.3f), {16, kFirstRulesCell + 3}},
  };
  const std::vector<BackgroundItem> items = background_items();
  for (const Case& c : cases) EXPECT_EQ(current_background_cells(items, c.colour, c.lines), c.current) << c.name;
}

// The ribbon's panel alone in a window, with the answers of each frame.
struct Panel {
  ui_testing::UiWindow w;
  ui::Id popup = ui::ui_id_with(ui::kRootId, "page colour");
  std::optional<std::uint32_t> colour;
  std::optional<onestore::RuleLines> lines;
  std::vector<CommandItem> answers;

  explicit Panel(bool dark = false) {
    w.size = {700, 700};
    if (dark) w.ctx.theme = ui::theme_dark();
    w.declare = [this](ui_testing::UiWindow& win) {
      const ui::Placement at{ui::placement_kind::Below, {20, 10, 60, 30}};
      if (auto answer = page_color_panel(win.ctx, popup, at, colour, lines)) answers.push_back(*answer);
    };
    w.frame();
    ui::ui_open_popup(w.ctx, popup);
    w.settle();
  }
  ui::Id cell(std::size_t i) const { return ui::ui_id_indexed(popup, "cell", i); }
  ui::Id custom() const { return custom_colour_popup_id(popup); }
  ui::Id part(std::string_view key) const { return ui::ui_id_with(custom(), key); }
  ui::Id footer(std::string_view key) const { return ui::ui_id_with(part("footer"), key); }
  std::string hex() const {
    const ui::AccessNode* access = w.access(footer("hex"));
    return access ? access->value.value_or("") : "";
  }
  void open_picker() {
    if (!ui::ui_popup_is_open(w.ctx, popup)) {
      ui::ui_open_popup(w.ctx, popup);
      w.settle(3);
    }
    w.click(w.centre(cell(kCustomCell)));
    w.settle(3);
  }
  void button(bool down) {
    ui::ui_push_event(w.ctx, ui::event::PointerButton{w.now, ui::event::kPrimaryButton, down});
  }
  // A press at `from` held while the pointer moves to `to`, then released.
  void drag(ui::Point from, ui::Point to) {
    w.move(from);
    button(true);
    w.frame();
    w.move(to);
    w.frame();
    button(false);
    w.frame();
  }
  ui::Rect rect(ui::Id id) const { return ui::ui_last_rect(w.ctx, id).value_or(ui::Rect{}); }
};

TEST(PageColourGallery, ItsGroupsCellsAndNames) {
  Panel p;
  const std::optional<ui::Rect> panel = ui::ui_last_rect(p.w.ctx, p.popup);
  ASSERT_TRUE(panel);
  EXPECT_FLOAT_EQ(panel->x1 - panel->x0, 368);
  struct Case {
    std::size_t cell;
    const char* name;  // accessible name; empty: none of its own
    const char* child;
    const char* text;  // of the child; empty: none
  };
  const Case cases[] = {
      {0, "", "none", "None"},
      {1, "Blue", "swatch", ""},
      {12, "Cyan", "swatch", ""},
      {16, "Teal", "swatch", ""},
      {kCustomCell, "Custom Color", "rainbow", ""},
      {18, "", "none", "None"},
      {kFirstDesignCell, "", "label", "Ivy"},
      {kFirstDesignCell + 6, "", "label", "Sparks"},
      {kShowAllCell, "", "label", "Show All\u2026"},
      {27, "", "none", "None"},
      {kFirstRulesCell, "Narrow Ruled", "lines", ""},
      {kFirstRulesCell + 7, "Very Large Grid", "lines", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const ui::Id cell = p.cell(c.cell);
    ASSERT_TRUE(p.w.shown(cell));
    const ui::AccessNode* access = p.w.access(cell);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->label.value_or(""), c.name);
    const ui::Id child = ui::ui_id_with(cell, c.child);
    ASSERT_TRUE(p.w.shown(child));
    if (*c.text) {
      ASSERT_TRUE(p.w.node(child)->text);
      EXPECT_EQ(p.w.node(child)->text->text(), c.text);
    }
  }
  EXPECT_FALSE(p.w.shown(p.cell(36))) << "36 cells in all";
  // The designs show their art.
  EXPECT_TRUE(p.w.shown(ui::ui_id_indexed(ui::ui_id_with(p.cell(kFirstDesignCell), "thumbnail"), "art", 0)));
}

TEST(PageColourGallery, RuleLinePictures) {
  // College Ruled: a line every 5.94 units from 3.6 (five), and the margin. Small Grid: a line every 3 units
  // from 3.6 (ten) and upright ones every 3 from 0 (eleven).
  struct Case {
    std::size_t preset;
    std::size_t shapes;
  };
  const Case cases[] = {{1, 6}, {3, 4}, {4, 21}, {7, 5}};
  Panel p;
  for (const Case& c : cases) {
    const ui::UiNode* lines = p.w.node(ui::ui_id_with(p.cell(kFirstRulesCell + c.preset), "lines"));
    ASSERT_NE(lines, nullptr) << c.preset;
    EXPECT_EQ(lines->decorations.size(), c.shapes) << c.preset;
  }
  // The grid's upright lines start at the remainder of 9 by the step: 9 mod 14.17 for Very Large Grid;
  // its third horizontal line, at 31.95, still fits.
  const ui::UiNode* large = p.w.node(ui::ui_id_with(p.cell(kFirstRulesCell + 7), "lines"));
  ASSERT_NE(large, nullptr);
  std::vector<float> uprights;
  for (const ui::Decoration& d : large->decorations)
    if (d.rect.y1 - d.rect.y0 > 2) uprights.push_back(d.rect.x0);
  ASSERT_EQ(uprights.size(), 2u);
  EXPECT_NEAR(uprights[0], 9, 1e-4);
  EXPECT_NEAR(uprights[1], 9 + 1.5748f * 9, 1e-4);
}

TEST(PageColourGallery, EachCellAnswersItsChoice) {
  struct Case {
    std::size_t cell;
    std::optional<CommandItem> answer;
  };
  const Case cases[] = {
      {0, command_item::PageColorChoice{}},
      {12, command_item::PageColorChoice{rgb(0xE5EFEB)}},
      {18, command_item::TemplateChoice{""}},
      {kFirstDesignCell + 1, command_item::TemplateChoice{"Purple Clouds"}},
      {kShowAllCell, command_item::ShowTemplates{}},
      {27, command_item::RuleLinesChoice{}},
      {kFirstRulesCell + 5, command_item::RuleLinesChoice{5}},
      {kCustomCell, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Panel p;
    p.w.click(p.w.centre(p.cell(c.cell)));
    EXPECT_FALSE(ui::ui_popup_is_open(p.w.ctx, p.popup));
    if (c.answer) {
      ASSERT_EQ(p.answers.size(), 1u);
      EXPECT_EQ(p.answers[0], *c.answer);
    } else {
      EXPECT_TRUE(p.answers.empty());
      EXPECT_TRUE(ui::ui_popup_is_open(p.w.ctx, p.custom())) << "Custom Color opens the picker";
    }
  }
}

TEST(PageColourGallery, TheSevenBuiltInBackgroundsAnswerInOrder) {
  const std::string_view designs[] = {"Ivy", "Purple Clouds", "Notebook", "Blue Clouds", "Tulips", "Bamboo", "Sparks"};
  for (std::size_t i = 0; i < std::size(designs); ++i) {
    SCOPED_TRACE(designs[i]);
    Panel p;
    p.w.click(p.w.centre(p.cell(kFirstDesignCell + i)));
    ASSERT_EQ(p.answers.size(), 1u);
    EXPECT_EQ(p.answers[0], CommandItem(command_item::TemplateChoice{std::string(designs[i])}));
  }
}

TEST(CustomColourPicker, StartsFromThePageColourOrTheDefault) {
  struct Case {
    std::optional<std::uint32_t> page;
    const char* hex;
  };
  const Case cases[] = {{std::nullopt, "#DDEEF8"}, {rgb(0xE5EFEB), "#E5EFEB"}, {rgb(0x010203), "#010203"}};
  for (const Case& c : cases) {
    Panel p;
    p.colour = c.page;
    p.open_picker();
    ASSERT_TRUE(p.w.shown(p.part("field")));
    EXPECT_EQ(p.hex(), c.hex);
    const ui::Rect panel = p.rect(p.custom());
    EXPECT_FLOAT_EQ(panel.x1 - panel.x0, 256 + 8);
  }
}

TEST(CustomColourPicker, TheFieldAndTheBarFollowThePointer) {
  Panel p;
  p.open_picker();
  const ui::Rect field = p.rect(p.part("field"));
  const ui::Rect bar = p.rect(p.part("saturation"));
  const float across = field.x0 + (field.x1 - field.x0) / 3;  // hue 120: green
  const float middle = (field.y0 + field.y1) / 2;
  struct Step {
    const char* name;
    ui::Point from, to;
    const char* hex;
  };
  const ui::Point bar_middle{bar.x0 + 40, (bar.y0 + bar.y1) / 2};
  const Step steps[] = {
      {"past the bar's right end: full saturation", bar_middle, {bar.x1 + 30, bar_middle.y}, nullptr},
      {"past the top edge: white whatever the hue", {across, middle}, {across, field.y0 - 30}, "#FFFFFF"},
      {"past the bottom edge: black", {across, middle}, {across, field.y1 + 30}, "#000000"},
      {"the middle: the pure hue", {across, middle - 10}, {across, middle}, "#00FF00"},
      {"past the bar's left end: a grey of the lightness", bar_middle, {bar.x0 - 30, bar_middle.y}, "#808080"},
  };
  for (const Step& s : steps) {
    p.drag(s.from, s.to);
    if (s.hex) {
      EXPECT_EQ(p.hex(), s.hex) << s.name;
    }
    EXPECT_TRUE(p.answers.empty()) << s.name;
  }
  // The markers sit on the point: the field's at hue / 360 across, (1 − lightness) down.
  const ui::Rect ring = p.rect(ui::ui_id_indexed(p.part("field"), "ring", 0));
  EXPECT_NEAR((ring.x0 + ring.x1) / 2, across, 0.6);
  EXPECT_NEAR((ring.y0 + ring.y1) / 2, middle, 0.6);
  const ui::Rect bar_ring = p.rect(ui::ui_id_indexed(p.part("saturation"), "ring", 1));
  EXPECT_NEAR((bar_ring.x0 + bar_ring.x1) / 2, bar.x0, 0.6);
  EXPECT_NEAR(bar_ring.x1 - bar_ring.x0, 10, 0.01);
}

TEST(CustomColourPicker, ApplyOrEnterAnswersTheColourAndReopeningStartsAgain) {
  for (const bool enter : {false, true}) {
    SCOPED_TRACE(enter ? "Enter" : "Apply");
    Panel p;
    p.colour = rgb(0xE5EFEB);
    p.open_picker();
    const ui::Rect field = p.rect(p.part("field"));
    p.drag({field.x0 + 1, field.y0 + 1}, {field.x0 + 1, field.y0 - 5});
    ASSERT_EQ(p.hex(), "#FFFFFF");
    if (enter) {
      ui::ui_push_event(p.w.ctx, ui::event::Key{std::nullopt, ui::NamedKey::Enter, false});
      p.w.frame();
    } else {
      p.w.click(p.w.centre(p.footer("apply")));
    }
    ASSERT_EQ(p.answers.size(), 1u);
    EXPECT_EQ(p.answers[0], CommandItem(command_item::PageColorChoice{rgb(0xFFFFFF)}));
    EXPECT_FALSE(ui::ui_popup_is_open(p.w.ctx, p.custom()));
    p.open_picker();
    EXPECT_EQ(p.hex(), "#E5EFEB") << "the page's colour again";
  }
}

TEST(CustomColourPicker, ClosingItOtherwiseAnswersNothing) {
  Panel p;
  p.open_picker();
  ui::ui_push_event(p.w.ctx, ui::event::Key{std::nullopt, ui::NamedKey::Escape, false});
  p.w.settle(3);
  EXPECT_FALSE(ui::ui_popup_is_open(p.w.ctx, p.custom()));
  EXPECT_TRUE(p.answers.empty());
}

// --- On a notebook's page, read back from its file ---

struct ColouredNotebook : bt::WorkNotebook {
  // Once the section's worker has written the page's edit into the file: the page as the store reads it
  // from the file opened afresh.
  std::optional<onestore::Page> stored() {
    EXPECT_TRUE(commit_page_edit(*state).has_value());
    wait_published();
    auto file = onestore::open_section_image(std::make_shared<onestore::ClearArena>(),
                                             bt::file_bytes(folder / "Work" / "Plans.one"));
    EXPECT_TRUE(file.has_value());
    if (!file) return std::nullopt;
    auto page = onestore::open_page_model(*file, *state->section_view->current_page);
    EXPECT_TRUE(page.has_value()) << (page ? "" : onestore::to_string(page.error()));
    if (!page) return std::nullopt;
    return std::move(*page);
  }
};

std::size_t background_pictures(const onestore::Page& page) {
  std::size_t count = 0;
  for (const onestore::PageObject& object : page.objects)
    if (const auto* image = std::get_if<onestore::Image>(&object); image && image->background) ++count;
  return count;
}

TEST(PageColourOnANotebook, EachChoiceReachesTheFile) {
  ColouredNotebook book;
  AppState& state = *book.state;
  state.proxy = EventProxy::unwoken();
  const std::size_t ivy = canvas::find_template_design("Ivy").value().art.size();
  ASSERT_GT(ivy, 0u);
  struct Step {
    const char* name;
    CommandItem choice;
    bool job;  // a design's pictures are made on a job
    std::optional<std::uint32_t> colour;
    std::optional<onestore::RuleLines> lines;
    std::size_t pictures;
  };
  const Step steps[] = {
      {"Cyan", command_item::PageColorChoice{rgb(0xE5EFEB)}, false, rgb(0xE5EFEB), std::nullopt, 0},
      {"College Ruled", command_item::RuleLinesChoice{1}, false, rgb(0xE5EFEB), rule_lines_preset(1), 0},
      {"Medium Grid", command_item::RuleLinesChoice{5}, false, rgb(0xE5EFEB), rule_lines_preset(5), 0},
      {"Ivy", command_item::TemplateChoice{"Ivy"}, true, rgb(0xE5EFEB), rule_lines_preset(5), ivy},
      {"a colour of the picker's", command_item::PageColorChoice{rgb(0x123456)}, false, rgb(0x123456),
       rule_lines_preset(5), ivy},
      {"no design", command_item::TemplateChoice{""}, false, rgb(0x123456), rule_lines_preset(5), 0},
      {"no rule lines", command_item::RuleLinesChoice{}, false, rgb(0x123456), std::nullopt, 0},
      {"no colour", command_item::PageColorChoice{}, false, std::nullopt, std::nullopt, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(execute_command(state, s.choice).has_value());
    if (s.job) {
      EXPECT_TRUE(posted_testing::run_completions(state, 1).empty());
    }
    const std::optional<onestore::Page> page = book.stored();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->color, s.colour);
    EXPECT_EQ(page->rule_lines, s.lines);
    EXPECT_EQ(background_pictures(*page), s.pictures);
  }
}

TEST(PageColourOnANotebook, ShowAllOpensTheBackgroundsGallery) {
  ColouredNotebook book;
  ASSERT_TRUE(execute_command(*book.state, command_item::ShowTemplates{}).has_value());
  EXPECT_EQ(book.state->page_area.template_mode, TemplateMode::GalleryAlone);
}

// --- The palette's page rows ---

TEST(PalettePageRows, TitlePlaceAndTarget) {
  const auto work = std::make_shared<const Library>(new_library("/home/ann/Work", "Work", "/tmp/cache"));
  const auto loose = std::make_shared<const Library>(new_library("/home/ann/Loose.one", "Loose", "/tmp/cache"));
  const std::shared_ptr<const Library> open[] = {work, loose};
  const onestore::ExGuid page{onestore::Guid{}, 9};
  struct Case {
    const char* name;
    std::string key;
    std::string title;
    std::optional<std::string> label, place, section;
  };
  const Case cases[] = {
      {"a section's page", "/home/ann/Work\nTrips/Rome.one", "Hotels", "Hotels", "Rome", "Trips/Rome.one"},
      {"an empty title", "/home/ann/Work\nPlans.one", "", "Untitled page", "Plans", "Plans.one"},
      {"a notebook of one section", "/home/ann/Loose.one\n", "Notes", "Notes", "Loose", ""},
      {"a notebook not open", "/home/ann/Other\nPlans.one", "Away", std::nullopt, std::nullopt, std::nullopt},
      {"a key without a line feed", "/home/ann/Work", "Odd", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notebook::SearchEntry entry;
    entry.key = c.key;
    entry.title = c.title;
    entry.page = page;
    const std::optional<PaletteItem> row = palette_page_row(entry, open);
    ASSERT_EQ(row.has_value(), c.label.has_value());
    if (!row) continue;
    EXPECT_EQ(row->label, *c.label);
    EXPECT_EQ(row->detail, *c.place);
    ASSERT_TRUE(row->payload);
    const auto* target = std::get_if<NavigationTarget>(&*row->payload);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->kind, TargetKind::Page);
    EXPECT_EQ(target->path, *c.section);
    EXPECT_EQ(target->page, page);
  }
  EXPECT_EQ(title_or_untitled(""), "Untitled page");
  EXPECT_EQ(title_or_untitled(" "), " ");
}

}  // namespace page_colour_test
}  // namespace
