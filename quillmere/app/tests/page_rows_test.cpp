// The page list's rows: titles and indents, the version label, the height a page entry uses with its
// sub-rows, the events a row reports and the rename field's end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ctime>

#include "quillmere/app/views/page/page_rows.hpp"
#include "ui/ui.hpp"

namespace {
namespace page_rows_test {

using namespace quillmere;

onestore::ExGuid page_id(std::uint32_t n) { return onestore::ExGuid{onestore::Guid{}, n}; }

onestore::PageListEntry entry(std::string title, std::uint32_t level, std::uint32_t n = 1) {
  return onestore::PageListEntry{std::move(title), page_id(n), level};
}

// 2026-06-01 12:00 UTC as FILETIME.
constexpr std::uint64_t kJuneFirst = (1780315200ull + 11'644'473'600ull) * 10'000'000ull;

std::string local_date_of(std::uint64_t filetime) {
  const std::time_t seconds = static_cast<std::time_t>(filetime / 10'000'000 - 11'644'473'600ull);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, "%x", &local));
}

TEST(PageRows, RowModels) {
  struct Case {
    onestore::PageListEntry page;
    std::string title;
    bool placeholder;
    std::uint32_t indent;
  };
  const Case cases[] = {
      {entry("", 1), "Untitled page", true, 0},
      {entry("Plans", 0), "Plans", false, 0},
      {entry("Plans", 1), "Plans", false, 0},
      {entry("Details", 2), "Details", false, 1},
      {entry("Deeper", 3), "Deeper", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page.title + std::to_string(c.page.level));
    const PageRowModel model = page_row_model(c.page);
    EXPECT_EQ(model.title, c.title);
    EXPECT_EQ(model.placeholder, c.placeholder);
    EXPECT_EQ(model.indent, c.indent);
  }
}

TEST(PageRows, VersionLabels) {
  const std::string date = local_date_of(kJuneFirst);
  ASSERT_FALSE(date.empty());
  EXPECT_EQ(version_entry_label({page_id(2), "", kJuneFirst}), date);
  EXPECT_EQ(version_entry_label({page_id(2), "Alex", kJuneFirst}), date + " Alex");
  EXPECT_EQ(version_entry_label({page_id(2), "Alex", std::nullopt}), "Alex");
  // A date only: no time of day in the label.
  EXPECT_EQ(version_entry_label({page_id(2), "", kJuneFirst}).find("12:00"), std::string::npos);
}

// A context of its own, its frames declared by `declare`, 16 ms apart.
struct Frames {
  ui::UiContext ctx = ui::ui_new(ui::theme_light(), std::chrono::milliseconds(400));
  ui::Instant now = ui::Clock::now();
  std::function<void(Frames&)> declare;

  void frame() {
    now += std::chrono::milliseconds(16);
    ui::ui_begin_frame(ctx, {400, 300}, now, 1);
    declare(*this);
    ui::ui_end_frame(ctx);
  }
  void click(ui::Point p) {
    ui::ui_push_event(ctx, ui::event::PointerMoved{p});
    ui::ui_push_event(ctx, ui::event::PointerButton{now, ui::event::kPrimaryButton, true});
    ui::ui_push_event(ctx, ui::event::PointerButton{now, ui::event::kPrimaryButton, false});
    frame();
  }
  void type(std::string text) {
    ui::ui_push_event(ctx, ui::event::Key{text, text, false});
    frame();
  }
  void key_with(draw::NamedKey key) {
    ui::ui_push_event(ctx, ui::event::Key{std::nullopt, key, false});
    frame();
  }
};

struct List {
  Frames window;
  PageListView view;
  std::optional<RenameTarget> rename;
  PageListEvents events;
  onestore::PageListEntry page = entry("Plans", 1, 1);
  bool dragged = false;
  float height = 0;

  List() {
    window.declare = [this](Frames& w) {
      ui::NodeStyle column;
      column.width = ui::SizeSpec::fixed(240);
      column.height = ui::SizeSpec::fill(1);
      column.direction = ui::kDirectionColumn;
      ui::ui_add_node(w.ctx, ui::ui_id(w.ctx, "pages"), column);
      events = {};
      height = page_list_entry(w.ctx, FramePalette{}, PageRowColours{}, view, {}, {}, PanelSide::Left,
                               rename ? &*rename : nullptr, 240, page, dragged, events);
      ui::ui_pop(w.ctx);
    };
  }
  ui::Id row() const { return page_row_id(ui::ui_id_with(ui::kRootId, "pages"), page.page); }
};

TEST(PageRows, EntryHeights) {
  List list;
  list.view.versions_of = page_id(1);
  list.view.versions = {{page_id(5), "", kJuneFirst}, {page_id(6), "", kJuneFirst + 1}};
  list.view.conflict_owner = page_id(1);
  list.view.show_conflicts = true;
  list.view.conflicts = {{page_id(7), "Sam", std::nullopt}};
  list.window.frame();
  EXPECT_FLOAT_EQ(list.height, 4 * kPageRowHeight);
  list.dragged = true;
  list.window.frame();
  EXPECT_FLOAT_EQ(list.height, kPageRowHeight);
  list.dragged = false;
  list.view.show_conflicts = false;
  list.window.frame();
  EXPECT_FLOAT_EQ(list.height, 3 * kPageRowHeight);
  const ui::NodeState* state = ui::ui_find_state(list.window.ctx, list.row());
  ASSERT_NE(state, nullptr);
  EXPECT_FLOAT_EQ(state->rect.y1 - state->rect.y0, kPageRowHeight);
}

TEST(PageRows, EventsOfSelectedAndOtherRows) {
  List list;
  list.window.frame();
  list.window.click({100, 14});
  EXPECT_EQ(list.events.clicked, page_id(1));
  EXPECT_FALSE(list.events.reveal.has_value());
  list.view.current = page_id(1);
  list.window.click({100, 14});
  EXPECT_FALSE(list.events.clicked.has_value());  // the selected row is not clicked to again
  EXPECT_EQ(list.events.reveal, page_id(1));
}

TEST(PageRows, RenameFieldEnds) {
  struct Case {
    draw::NamedKey key;
    bool committed;
  };
  for (const Case& c : {Case{draw::NamedKey::Enter, true}, Case{draw::NamedKey::Escape, false}}) {
    List list;
    list.rename = RenameTarget{page_id(1), "Plans"};
    list.window.frame();
    const ui::Id field = rename_field_id();
    ui::ui_focus(list.window.ctx, field);
    list.window.frame();
    list.window.type("!");
    EXPECT_FALSE(list.events.rename.has_value());
    list.window.key_with(c.key);
    EXPECT_EQ(list.events.rename, c.committed);
    EXPECT_EQ(list.rename->text, "!");  // focused, the field selects the old name, which typing replaces
  }
  // Both keys in one frame: the earlier decides.
  for (const Case& c : {Case{draw::NamedKey::Enter, true}, Case{draw::NamedKey::Escape, false}}) {
    List list;
    list.rename = RenameTarget{page_id(1), "Plans"};
    list.window.frame();
    ui::ui_focus(list.window.ctx, rename_field_id());
    list.window.frame();
    const draw::NamedKey other = c.key == draw::NamedKey::Enter ? draw::NamedKey::Escape : draw::NamedKey::Enter;
    for (const draw::NamedKey key : {c.key, other})
      ui::ui_push_event(list.window.ctx, ui::event::Key{std::nullopt, ui::UiKey{key}, false});
    list.window.frame();
    EXPECT_EQ(list.events.rename, c.committed);
  }
}

}  // namespace page_rows_test
}  // namespace
