// The builders the menus, lists and dialogs are filled from: what each leaves out, what it marks as
// current and which default applies; the rounded corners' pieces in the display list; the chords a
// shortcut edit leaves; the template's text objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/dialogs/options.hpp"
#include "quillmere/app/views/links/link_dialog.hpp"
#include "quillmere/app/views/menus/dropdown.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/views/shell/corners.hpp"
#include "quillmere/app/views/menus/panels.hpp"
#include "quillmere/app/views/sync/sync_panel.hpp"
#include "quillmere/app/services/templates/template_text.hpp"

namespace {
namespace menu_rows_test {

using namespace quillmere;

std::vector<Command> commands_of(const std::vector<MenuEntry>& entries) {
  std::vector<Command> out;
  for (const MenuEntry& entry : entries) out.push_back(*entry_command(entry));
  return out;
}

TEST(CommandMenuItems, LeaveOutAbsentCommandsAndScreenClipping) {
  struct Case {
    const char* name;
    std::vector<std::optional<Command>> group;
    std::vector<Command> items;
  };
  const Case cases[] = {
      {"the files group", {Command::ScreenClipping, Command::Attachment}, {Command::Attachment}},
      {"gaps", {std::nullopt, Command::RecordAudio, std::nullopt, Command::RecordVideo},
       {Command::RecordAudio, Command::RecordVideo}},
      {"nothing left", {Command::ScreenClipping, std::nullopt}, {}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<MenuEntry> items = command_menu_items(c.group);
    for (const MenuEntry& item : items) EXPECT_TRUE(std::holds_alternative<menu_entry::CommandEntry>(item)) << c.name;
    EXPECT_EQ(commands_of(items), c.items) << c.name;
  }
}

TEST(MenuItemShortcuts, CommandsAndTagsHaveTheirChordsTheRestNone) {
  canvas::NoteTag tag = canvas::default_note_tags().front();
  const MenuEntry entries[] = {menu_entry::CommandEntry{Command::toggle(ToggleKind::Bold)}, menu_entry::Separator{},
                               menu_entry::TagEntry{tag, 0}, menu_entry::PopupEntry{Command::Paste, "paste"},
                               menu_entry::CommandEntry{Command::ScreenClipping}};
  EXPECT_EQ(menu_item_shortcuts(entries),
            (std::vector<std::string>{"Ctrl+B", "", "Ctrl+1", "", shortcut_label(Command::ScreenClipping)}));
  // The menu's rows take them, one per row (the separator has none).
  const DropdownRows rows =
      dropdown_rows(entries, [](const Command&) { return CommandState{true, Tick::None}; });
  EXPECT_EQ(rows.shortcuts, (std::vector<std::string>{"Ctrl+B", "Ctrl+1", "", shortcut_label(Command::ScreenClipping)}));
}

TEST(ComboEntries, MarkOnlyTheNameEqualToTheCurrentOne) {
  const std::string_view names[] = {"System", "Light", "Dark"};
  struct Case {
    std::string_view current;
    std::optional<std::size_t> marked;
  };
  const Case cases[] = {{"Light", 1}, {"System", 0}, {"light", std::nullopt}, {"Light ", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) {
    const std::vector<ui::MenuItem> rows = combo_entries(names, c.current);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const bool marked = c.marked == i;
      EXPECT_EQ(rows[i].label, names[i]);
      EXPECT_EQ(rows[i].checked, marked ? ui::CheckState::Checked : ui::CheckState::Unchecked) << c.current << i;
      EXPECT_EQ(rows[i].current, marked) << c.current << i;
    }
  }
}

TEST(FontSizeTexts, TheShortestTextThatReadsBackAsTheSize) {
  const float sizes[] = {8, 10.5f, 11.0f, 9.5f, 72, 0.1f};
  EXPECT_EQ(font_size_texts(sizes), (std::vector<std::string>{"8", "10.5", "11", "9.5", "72", "0.1"}));
  EXPECT_EQ(font_size_texts(), (std::vector<std::string>{"8", "9", "9.5", "10", "10.5", "11", "11.5", "12", "14", "16",
                                                         "18", "20", "22", "24", "26", "28", "36", "48", "72"}));
}

TEST(FontMenuRows, PreviewEachFaceAndMarkTheCurrentWithoutACheckBox) {
  const FontMenuRecord records[] = {{"Calibri", "Calibri (Carlito)", false},
                                    {std::nullopt, "Recent", true},
                                    {"Verdana", "Verdana", false}};
  const std::vector<ui::MenuItem> rows = font_menu_rows(records, "Verdana");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].label, "Calibri (Carlito)");
  EXPECT_EQ(rows[0].font_family, std::optional<std::string_view>("Calibri"));
  EXPECT_FALSE(rows[0].current);
  EXPECT_FALSE(rows[0].heading);
  EXPECT_TRUE(rows[1].heading);
  EXPECT_FALSE(ui::row_enabled(rows[1]));
  EXPECT_TRUE(rows[1].separator_before);
  EXPECT_EQ(rows[1].font_family, std::nullopt);
  EXPECT_TRUE(rows[2].current);
  for (const ui::MenuItem& row : rows) EXPECT_EQ(row.checked, ui::CheckState::NotCheckable) << row.label;
  // A label is not a face: the current face is matched by name.
  EXPECT_FALSE(font_menu_rows(records, "Calibri (Carlito)")[0].current);
}

TEST(FontMenuLabels, NameTheSubstituteOnlyWhereOneStandsIn) {
  const canvas::CanvasFonts fonts =
      canvas::register_font_substitutes([](std::string_view family) { return family != "Calibri"; });
  EXPECT_EQ(font_menu_labels(&fonts), (std::vector<FontLabel>{{"Calibri", "Calibri (Carlito)"},
                                                              {"Arial", "Arial"},
                                                              {"Times New Roman", "Times New Roman"},
                                                              {"Courier New", "Courier New"}}));
  EXPECT_EQ(font_menu_labels(nullptr)[0], (FontLabel{"Calibri", "Calibri"}));
}

TEST(LinkPageMatches, TheFirstEightTitlesHoldingTheSearchInUnicodeLowerCase) {
  std::vector<onestore::PageListEntry> pages;
  for (std::uint32_t n = 1; n <= 10; ++n) pages.push_back({"Page " + std::to_string(n), onestore::ExGuid{{}, n}});
  pages.push_back({"\xC3\x9C" "ber den \xC3\x89t\xC3\xA9", onestore::ExGuid{{}, 11}});  // "Über den Été"
  struct Case {
    const char* search;
    std::vector<std::uint32_t> shown;
  };
  const Case cases[] = {
      {"", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"PAGE 1", {1, 10}},
      {"\xC3\xBC" "ber", {11}},            // "über"
      {"\xC3\xA9T\xC3\x89", {11}},         // "éTÉ"
      {"page", {1, 2, 3, 4, 5, 6, 7, 8}},  // ten hold it; eight are shown
      {"zz", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> shown;
    for (const onestore::PageListEntry* page : link_page_matches(pages, c.search)) shown.push_back(page->page.n);
    EXPECT_EQ(shown, c.shown) << c.search;
  }
}

TEST(SyncPageTitles, TheMarkedListedPagesInTheStatusOrderWhileListing) {
  const onestore::ExGuid a{onestore::guid_constant("{11111111-2222-3333-4444-555555555555}"), 1};
  const onestore::ExGuid b{{}, 2}, c{{}, 3}, gone{{}, 9};
  const onestore::PageListEntry pages[] = {{"Cee", c}, {"Ay", a}, {"Bee", b}};
  const SyncPageMark status[] = {{a, true}, {gone, true}, {b, false}, {c, true}};
  const std::vector<ConflictPage> named = sync_page_titles(status, pages, true);
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0].title, "Ay");
  EXPECT_EQ(named[0].guid, (std::array<std::uint64_t, 2>{a.guid.half(0), a.guid.half(1)}));
  EXPECT_EQ(named[0].number, 1u);
  EXPECT_EQ(named[1].title, "Cee");
  EXPECT_TRUE(sync_page_titles(status, pages, false).empty());
}

TEST(PasswordFieldIds, OnePerIndexFromTheFirstToBeforeTheEnd) {
  EXPECT_EQ(password_field_ids(0, 3), (std::vector<ui::Id>{password_field_id(0), password_field_id(1), password_field_id(2)}));
  EXPECT_EQ(password_field_ids(0, 3)[2], ui::ui_id_indexed(ui::ui_id_with(ui::kRootId, "password"), "field", 2));
  EXPECT_EQ(password_field_ids(1, 2), std::vector<ui::Id>{password_field_id(1)});
  EXPECT_TRUE(password_field_ids(2, 2).empty());
  EXPECT_TRUE(password_field_ids(3, 1).empty());
}

TEST(SvgCacheNames, TheTextsDigestInLowercaseHex) {
  const std::string_view svgs[] = {"<svg/>", ""};
  EXPECT_EQ(svg_cache_names(svgs),
            (std::vector<std::string>{"d4dc56669143034f31aa309635d4113d9ad76a02b1739da22c965ed2049be9e6.svg",
                                      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.svg"}));
}

// --- Rounded corners ---

const ui::Rgba kRed{1, 0, 0, 1};
const ui::Rgba kBlue{0, 0, 1, 1};
const ui::Rgba kBlack{0, 0, 0, 1};
const ui::Rgba kGreen{0, 1, 0, 1};

// A 10 × 20 rectangle at (0, 10), listed clockwise on screen (every corner turns) or the other way.
std::vector<ui::PathPoint> rectangle(float radius, bool clockwise) {
  std::vector<ui::PathPoint> points{{0, 10, radius}, {10, 10, radius}, {10, 30, radius}, {0, 30, radius}};
  if (!clockwise) std::reverse(points.begin(), points.end());
  return points;
}

struct Piece {
  ui::Point origin;
  ui::Rgba colour;
  ui::PathMode mode;
};
std::vector<Piece> pieces(const ui::UiContext& ctx) {
  std::vector<Piece> out;
  for (const ui::DrawCommand& command : ctx.display_list)
    if (const auto* path = std::get_if<ui::command::Path>(&command)) {
      EXPECT_EQ(path->colour_a, path->colour_b);
      out.push_back({path->origin, path->colour_a, path->mode});
    }
  return out;
}

TEST(FillCorners, EachRoundedCornerIsOnePieceFromItsCurveBackToThePoint) {
  ui::UiContext ctx = ui::ui_new(ui::theme_light(), std::chrono::milliseconds(0));
  // What the application inserts goes before the floating layers already listed.
  ctx.display_list.push_back(ui::command::Scissor{});
  const std::vector<ui::PathPoint> points = rectangle(2, true);
  fill_corners(ctx, points, kRed, kBlue);
  ASSERT_EQ(ctx.display_list.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<ui::command::Scissor>(ctx.display_list.back()));
  EXPECT_EQ(ctx.base_command_count, 4u);
  const auto& first = std::get<ui::command::Path>(ctx.display_list[0]);
  EXPECT_EQ(first.origin, (ui::Point{0, 10}));
  EXPECT_EQ(first.text, "M0 2" + ui::ui_cubic_path_text(ui::ui_round_corner(points, 0), {0, 10}) + "L0 0Z");
  EXPECT_EQ(first.mode, ui::PathMode::Filled);
  for (const Piece& piece : pieces(ctx)) EXPECT_EQ(piece.colour, kRed);

  ui::UiContext other = ui::ui_new(ui::theme_light(), std::chrono::milliseconds(0));
  fill_corners(other, rectangle(2, false), kRed, kBlue);
  for (const Piece& piece : pieces(other)) EXPECT_EQ(piece.colour, kBlue);
}

TEST(FillCorners, TheColourOfEachFormAndTheErasingPieces) {
  struct Case {
    const char* name;
    std::vector<ui::PathPoint> points;
    std::function<void(ui::UiContext&, std::span<const ui::PathPoint>)> fill;
    std::vector<Piece> expected;
  };
  const ui::Rgba clear{0.3f, 0.3f, 0.3f, 0};
  const Case cases[] = {
      {"no radius adds nothing", rectangle(0, true),
       [](ui::UiContext& c, std::span<const ui::PathPoint> p) { fill_corners(c, p, kRed, kBlue); }, {}},
      {"only the rounded points", {{0, 0, 0}, {10, 0, 3}, {10, 10, 0}},
       [](ui::UiContext& c, std::span<const ui::PathPoint> p) { fill_corners(c, p, kRed, kBlue); },
       {{{10, 0}, kRed, ui::PathMode::Filled}}},
      {"one colour: turning corners erased", rectangle(2, true),
       [](ui::UiContext& c, std::span<const ui::PathPoint> p) { fill_corners_colour(c, p, kRed); },
       {{{0, 10}, kBlack, ui::PathMode::Erased},
        {{10, 10}, kBlack, ui::PathMode::Erased},
        {{10, 30}, kBlack, ui::PathMode::Erased},
        {{0, 30}, kBlack, ui::PathMode::Erased}}},
      {"one colour: the others filled", {{10, 0, 3}, {0, 0, 0}, {10, 10, 0}},
       [](ui::UiContext& c, std::span<const ui::PathPoint> p) { fill_corners_colour(c, p, kRed); },
       {{{10, 0}, kRed, ui::PathMode::Filled}}},
      {"a clear colour erases", {{10, 0, 3}, {0, 0, 0}, {10, 10, 0}},
       [&](ui::UiContext& c, std::span<const ui::PathPoint> p) { fill_corners(c, p, kRed, clear); },
       {{{10, 0}, kBlack, ui::PathMode::Erased}}},
      {"no colour erases", {{10, 0, 3}, {0, 0, 0}, {10, 10, 0}},
       [](ui::UiContext& c, std::span<const ui::PathPoint> p) { fill_corners(c, p, kRed, std::nullopt); },
       {{{10, 0}, kBlack, ui::PathMode::Erased}}},
      {"the blend by height", rectangle(2, true),
       [](ui::UiContext& c, std::span<const ui::PathPoint> p) {
         fill_corners_gradient(c, p, kRed, kBlue, 10, 20, kBlack);
       },
       {{{0, 10}, ui::color_mix(kRed, kBlue, 0), ui::PathMode::Filled},
        {{10, 10}, ui::color_mix(kRed, kBlue, 0), ui::PathMode::Filled},
        {{10, 30}, ui::color_mix(kRed, kBlue, 1), ui::PathMode::Filled},
        {{0, 30}, ui::color_mix(kRed, kBlue, 1), ui::PathMode::Filled}}},
      {"the blend's plain colour where a corner does not turn", {{10, 0, 3}, {0, 0, 0}, {10, 10, 0}},
       [](ui::UiContext& c, std::span<const ui::PathPoint> p) {
         fill_corners_gradient(c, p, kRed, kBlue, 0, 10, kGreen);
       },
       {{{10, 0}, kGreen, ui::PathMode::Filled}}},
  };
  for (const Case& c : cases) {
    ui::UiContext ctx = ui::ui_new(ui::theme_light(), std::chrono::milliseconds(0));
    c.fill(ctx, c.points);
    const std::vector<Piece> got = pieces(ctx);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    EXPECT_EQ(ctx.display_list.size(), got.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].origin, c.expected[i].origin) << c.name << " " << i;
      EXPECT_EQ(got[i].colour, c.expected[i].colour) << c.name << " " << i;
      EXPECT_EQ(got[i].mode, c.expected[i].mode) << c.name << " " << i;
    }
  }
}

// --- Shortcut edits ---

Chord key(char32_t c, bool ctrl = true) {
  Chord chord;
  chord.key = c;
  chord.command = ctrl;
  return chord;
}

TEST(ReplaceChord, EveryEqualChordReplacedOrRemovedAndEmptyOnesDropped) {
  const Chord b = key(U'b'), i = key(U'i'), k = key(U'k'), none = key(U'\0', false);
  const std::vector<Chord> list{b, i, none, b};
  struct Case {
    const char* name;
    Chord from;
    std::optional<Chord> to;
    bool allowed;
    std::vector<Chord> result;
  };
  const Case cases[] = {
      {"replaced", b, k, true, {k, i, k}},
      {"replacing not allowed", b, k, false, {i}},
      {"no replacement", b, std::nullopt, true, {i}},
      {"an empty replacement", b, none, true, {i}},
      {"a chord not listed", k, i, true, {b, i, b}},
      {"the modifiers count", key(U'b', false), k, true, {b, i, b}},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_chord(list, c.from, c.to, c.allowed), c.result) << c.name;
}

// --- Template text ---

TEST(TemplateTextObject, TheTextInTheTemplateFontUnderAFreshIdentity) {
  onestore::Format format;
  format.font = "Arial";
  format.font_size = 20;
  format.bold = true;
  const onestore::Guid drawn = onestore::guid_constant("{0A0B0C0D-0E0F-1011-1213-141516171819}");
  auto made = template_text_object("Agenda", format, [&]() -> onestore::Result<onestore::Guid> { return drawn; });
  ASSERT_TRUE(made) << onestore::to_string(made.error());
  EXPECT_EQ(made->id, (onestore::ExGuid{drawn, 1}));
  onestore::Format expected = format;
  expected.font = "Calibri";
  expected.font_size = 11;
  EXPECT_EQ(made->text, onestore::rich_text_with_format("Agenda", expected));

  const auto failed = template_text_object("Agenda", format, []() -> onestore::Result<onestore::Guid> {
    return std::unexpected(onestore::Error{0, "System random source failed"});
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(onestore::to_string(failed.error()), onestore::to_string(onestore::Error{0, "System random source failed"}));
  // Two objects made with the system's source never share an identity.
  EXPECT_NE(template_text_object("a", {})->id, template_text_object("a", {})->id);
}

TEST(AddObjectOps, OneAddPerObjectAtTheEndInOrder) {
  onestore::Outline first, second;
  first.id = onestore::ExGuid{{}, 4};
  second.id = onestore::ExGuid{{}, 5};
  std::vector<onestore::PageOp> ops{onestore::page_op::Delete{onestore::ExGuid{{}, 2}}};
  add_object_ops(ops, {first, second});
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[1], onestore::PageOp(onestore::page_op::Add{first, std::nullopt}));
  EXPECT_EQ(ops[2], onestore::PageOp(onestore::page_op::Add{second, std::nullopt}));
  add_object_ops(ops, {});
  EXPECT_EQ(ops.size(), 3u);
  // A shared target goes on every add, so the objects land before it in their own order.
  const onestore::ExGuid target{{}, 9};
  add_object_ops(ops, {first, second}, target);
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[3], onestore::PageOp(onestore::page_op::Add{first, target}));
  EXPECT_EQ(ops[4], onestore::PageOp(onestore::page_op::Add{second, target}));
}

}  // namespace menu_rows_test
}  // namespace

