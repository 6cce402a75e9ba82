// The input trace's lines for each traced kind, and none for the others.
#include "quillmere/window/input_trace.hpp"

#include <gtest/gtest.h>

namespace {
namespace input_trace_test {

using namespace quillmere;
using namespace quillmere::window_event;
using draw::NamedKey;
using enum ui::event::InputMethodKind;

TEST(InputTrace, EachTracedKindHasItsLineAndTheOthersNone) {
  const std::vector<std::pair<WindowEvent, std::optional<std::string>>> cases = {
      {FocusChanged{1, true}, "Focused(true)"},
      {KeyInput{1, {"\r", NamedKey::Enter, false}, true, false, 40},
       "KeyboardInput { key: Named(Enter), text: Some(\"\\r\"), pressed: true, repeat: false, synthetic: false, "
       "scancode: 40 }"},
      {KeyInput{1, {std::nullopt, std::string("\"a\\"), true}, false, true, 4},
       "KeyboardInput { key: Character(\"\\\"a\\\\\"), text: None, pressed: false, repeat: true, synthetic: true, "
       "scancode: 4 }"},
      {KeyInput{1, {std::nullopt, NamedKey::F6, false}, true, false, 63},
       "KeyboardInput { key: Named(F6), text: None, pressed: true, repeat: false, synthetic: false, scancode: 63 }"},
      {KeyInput{1, {std::nullopt, NamedKey::F3, false}, true, false, 60},
       "KeyboardInput { key: Named(F3), text: None, pressed: true, repeat: false, synthetic: false, scancode: 60 }"},
      {ModifiersChanged{1, ui::kModifierControl | ui::kModifierSuper},
       "ModifiersChanged { shift: false, control: true, alt: false, super: true }"},
      {InputMethod{1, {Preedit, "にほ", std::pair<std::size_t, std::size_t>{3, 6}}},
       "Ime(Preedit(\"にほ\", Some((3, 6))))"},
      {InputMethod{1, {Preedit, "", std::nullopt}}, "Ime(Preedit(\"\", None))"},
      {InputMethod{1, {Commit, "日本\x01", std::nullopt}}, "Ime(Commit(\"日本\\u{1}\"))"},
      {InputMethod{1, {Commit, std::string("a\0b\n", 4), std::nullopt}}, "Ime(Commit(\"a\\0b\\n\"))"},
      {InputMethod{1, {Enabled, "", std::nullopt}}, "Ime(Enabled)"},
      {PointerMoved{1, 20.5, 40}, "CursorMoved { position: (20.5, 40) }"},
      {PointerButton{1, ui::event::kSecondaryButton, false}, "MouseInput { button: 1, pressed: false }"},
      {Occluded{1, true}, "(\"Window occluded\", true)"},
      {Resized{1, 10, 10}, std::nullopt},
      {WheelLines{1, 0, -1}, std::nullopt},
      {RedrawRequested{1}, std::nullopt},
      {Woken{}, std::nullopt},
  };
  for (const auto& [event, form] : cases) {
    const std::optional<std::string> line = traced_event(event);
    if (!form) {
      EXPECT_FALSE(line.has_value()) << *line;
    } else {
      EXPECT_EQ(line, *form);
    }
  }
}

}  // namespace input_trace_test
}  // namespace
