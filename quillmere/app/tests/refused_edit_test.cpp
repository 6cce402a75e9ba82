// An edit the canvas refuses is said in the window, where the keystroke vanished: a "Change not saved"
// warning with the refusal's text, once for each kind of refusal however often it comes again.
#include <gtest/gtest.h>

#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace refused_edit_test {

using namespace quillmere;
using RefusedEdit = desktop_testing::StandInTest;

// The input method's text typed into the page with its cursor inside the two bytes of "ä": refused.
TEST_F(RefusedEdit, IsToldInTheWindowOnceForEachKind) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"Shopping"}));
  window.focus_text();
  for (int typed = 0; typed < 3; ++typed) {
    window.push(ui::event::InputMethod{ui::event::InputMethodKind::Preedit, "\xC3\xA4x",
                                       std::pair<std::size_t, std::size_t>{1, 1}});
    window.frame();
  }
  EXPECT_EQ(messages_when(1), std::vector<std::string>{"Change not saved|" + std::string(canvas::kPreeditSplitsUtf8)});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(calls().size(), 1u) << "one warning for the kind, not one a keystroke";
}

}  // namespace refused_edit_test
}  // namespace
