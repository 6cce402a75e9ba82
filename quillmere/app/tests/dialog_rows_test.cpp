// The dialog rows and the dialog pattern, over a small dialog of the test's own: a text field, Cancel
// and OK, and a confirming action that may refuse.
#include <gtest/gtest.h>

#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace {
namespace dialog_rows_test {

using namespace quillmere;
using quillmere::body_testing::click;
using quillmere::body_testing::key;

const ui::WindowSize kWindow{800, 600};

struct Record {
  std::string name;
};

// The small dialog: "name" field, Cancel and OK; OK refuses an empty name.
class TestDialog : public ::testing::Test {
 protected:
  ui::UiContext ui{ui::theme_light(), std::chrono::milliseconds(400)};
  std::optional<Record> record;
  int confirmed = 0;
  const ui::Id popup = ui::ui_id_with(ui::kRootId, "test dialog");
  const ui::Id field = ui::ui_id_with(ui::kRootId, "test field");
  ui::Id cancel = 0;
  ui::Id ok = 0;

  bool frame() {
    ui::ui_begin_frame(ui, kWindow, std::chrono::steady_clock::now(), 1);
    const ui::Id fields[] = {field};
    const DialogFrame shape{popup, "Test", 360, fields};
    const bool open = run_dialog(
        ui, record, shape,
        [&](Record& r, float u) {
          text_field_row(ui, FieldStyle{ui.theme.field_background, ui.theme.border, std::nullopt}, field, r.name, "Name:", u);
          dialog_button_row(ui);
          cancel = ui::ui_id(ui, "cancel");
          ok = ui::ui_id(ui, "ok");
          const bool dismissed = dialog_button(ui, "cancel", "Cancel", false);
          const bool confirming = dialog_button(ui, "ok", "OK", true);
          ui::ui_pop(ui);
          return dismissed ? DialogClick::Dismiss : confirming ? DialogClick::Confirm : DialogClick::None;
        },
        [&](Record& r) {
          ++confirmed;
          return r.name.empty() ? DialogStep::Stay : DialogStep::Close;
        });
    ui::ui_end_frame(ui);
    return open;
  }

  void open_with(std::string name) {
    frame();
    record = Record{std::move(name)};
    ui::ui_open_popup(ui, popup);
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());  // laid out
  }
};

TEST_F(TestDialog, AbsentRecordDeclaresNothing) {
  EXPECT_FALSE(frame());
  EXPECT_FALSE(ui::ui_last_rect(ui, popup).has_value());
}

TEST_F(TestDialog, DismissedThroughTheToolkitDropsTheRecordWithoutActing) {
  open_with("Plans");
  key(ui, draw::NamedKey::Escape);  // the toolkit closes the popup
  frame();
  frame();
  EXPECT_FALSE(record.has_value());
  EXPECT_EQ(confirmed, 0);
}

TEST_F(TestDialog, CancelNeverRunsTheAction) {
  open_with("Plans");
  click(ui, cancel);
  EXPECT_FALSE(frame());
  EXPECT_FALSE(record.has_value());
  EXPECT_EQ(confirmed, 0);
  EXPECT_EQ(ui.focused, ui::ui_id_with(ui::kRootId, "page"));
}

TEST_F(TestDialog, EnterInTheFieldConfirms) {
  open_with("Plans");
  ui::ui_focus(ui, field);
  frame();
  key(ui, draw::NamedKey::Enter);
  EXPECT_FALSE(frame());
  EXPECT_EQ(confirmed, 1);
  EXPECT_FALSE(record.has_value());
  EXPECT_FALSE(ui::ui_popup_is_open(ui, popup));
}

TEST_F(TestDialog, EnterElsewhereDoesNotConfirm) {
  open_with("Plans");
  ui::ui_focus(ui, ok);
  frame();
  ui::ui_focus(ui, ui::ui_id_with(ui::kRootId, "elsewhere"));
  key(ui, draw::NamedKey::Enter);
  EXPECT_TRUE(frame());
  EXPECT_EQ(confirmed, 0);
}

TEST_F(TestDialog, ARefusedConfirmationStaysOpen) {
  open_with("");
  click(ui, ok);
  EXPECT_TRUE(frame());
  EXPECT_EQ(confirmed, 1);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(ui, popup));
}

TEST(DialogRows, FieldAccessLabels) {
  struct Case {
    const char* label;
    const char* access;
  };
  const Case cases[] = {
      {"Old Password:", "Old Password"}, {":::", ""}, {"Name", "Name"}, {"A:b::", "A:b"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(field_access_label(c.label), c.access) << c.label;
}

TEST(DialogRows, TwoPasswordRowsKeepTheirFieldsApart) {
  ui::UiContext ui{ui::theme_light(), std::chrono::milliseconds(400)};
  std::string first = "secret";
  std::string second;
  const FieldStyle style{ui.theme.field_background, ui.theme.border, std::nullopt};
  for (int frame = 0; frame < 2; ++frame) {
    ui::ui_begin_frame(ui, kWindow, std::chrono::steady_clock::now(), 1);
    password_row(ui, style, first, 0, "Old Password:", 13);
    password_row(ui, style, second, 1, "New Password:", 13);
    if (frame == 1) {
      const ui::Id zero = password_field_id(0);
      const ui::Id one = password_field_id(1);
      EXPECT_NE(zero, one);
      EXPECT_EQ(zero, ui::ui_id_indexed(ui::ui_id_with(ui::kRootId, "password"), "field", 0));
      ASSERT_NE(ui::ui_node_access(ui, zero), nullptr);
      EXPECT_EQ(ui::ui_node_access(ui, zero)->label, "Old Password");
      EXPECT_EQ(ui::ui_node_access(ui, one)->label, "New Password");
    }
    ui::ui_end_frame(ui);
  }
  EXPECT_TRUE(ui::ui_last_rect(ui, ui::ui_id_with(ui::kRootId, "label 0")).has_value());
  EXPECT_TRUE(ui::ui_last_rect(ui, ui::ui_id_with(ui::kRootId, "label 1")).has_value());
  EXPECT_EQ(first, "secret");
  EXPECT_TRUE(second.empty());
}

}  // namespace dialog_rows_test
}  // namespace
