#include "draw/edit/motion.hpp"

#include <gtest/gtest.h>

#include <string>

namespace draw {
namespace {
namespace motion_test {

using namespace edit_action;

std::string describe(const std::optional<EditAction>& action) {
  if (!action) return "nothing";
  return "variant " + std::to_string(action->index());
}

TEST(KeyToMotion, TheEditingKeys) {
  const EditModifiers none = edit_modifiers(false, false, false), shift = edit_modifiers(true, false, false),
                      control = edit_modifiers(false, true, false), shift_control = edit_modifiers(true, true, false),
                      alt = edit_modifiers(false, false, true), alt_shift = edit_modifiers(true, false, true),
                      alt_control = edit_modifiers(false, true, true), all = edit_modifiers(true, true, true);
  struct Case {
    UiKey key;
    EditModifiers modifiers;
    std::optional<EditAction> action;
  };
  const Case cases[] = {
      {NamedKey::Backspace, none, DeleteCharacter{DeleteDirection::Backward}},
      {NamedKey::Backspace, control, DeleteTo{Motion::WordLeft}},
      {NamedKey::Delete, none, DeleteCharacter{DeleteDirection::Forward}},
      {NamedKey::Delete, control, DeleteTo{Motion::WordRight}},
      {NamedKey::ArrowLeft, none, Move{Motion::Left}},
      {NamedKey::ArrowLeft, control, Move{Motion::WordLeft}},
      {NamedKey::ArrowRight, none, Move{Motion::Right}},
      {NamedKey::ArrowRight, control, Move{Motion::WordRight}},
      {NamedKey::ArrowUp, none, Move{Motion::Up}},
      {NamedKey::ArrowUp, control, Move{Motion::ParagraphUp}},
      {NamedKey::ArrowDown, none, Move{Motion::Down}},
      {NamedKey::ArrowDown, control, Move{Motion::ParagraphDown}},
      {NamedKey::Home, none, Move{Motion::LineStart}},
      {NamedKey::Home, control, Move{Motion::DocumentStart}},
      {NamedKey::End, none, Move{Motion::LineEnd}},
      {NamedKey::End, control, Move{Motion::DocumentEnd}},
      {NamedKey::PageUp, none, MovePage{VerticalDirection::Up}},
      {NamedKey::PageUp, control, std::nullopt},
      {NamedKey::PageDown, none, MovePage{VerticalDirection::Down}},
      {NamedKey::PageDown, control, std::nullopt},
      // Shift changes nothing: the callers extend their selection.
      {NamedKey::Home, shift, Move{Motion::LineStart}},
      {NamedKey::ArrowLeft, shift_control, Move{Motion::WordLeft}},
      {NamedKey::PageDown, shift, MovePage{VerticalDirection::Down}},
      // With Alt only Alt+Shift without Control, and only vertically.
      {NamedKey::ArrowUp, alt_shift, MoveParagraphs{VerticalDirection::Up}},
      {NamedKey::ArrowDown, alt_shift, MoveParagraphs{VerticalDirection::Down}},
      {NamedKey::ArrowUp, alt, std::nullopt},
      {NamedKey::ArrowUp, all, std::nullopt},
      {NamedKey::ArrowDown, alt_control, std::nullopt},
      {NamedKey::ArrowLeft, alt_shift, std::nullopt},
      {NamedKey::Backspace, alt, std::nullopt},
      {NamedKey::Home, alt_shift, std::nullopt},
      // Keys that are not editing keys, and character keys.
      {NamedKey::Escape, none, std::nullopt},
      {NamedKey::Tab, none, std::nullopt},
      {NamedKey::Space, control, std::nullopt},
      {NamedKey::Enter, none, std::nullopt},
      {NamedKey::F7, none, std::nullopt},
      {NamedKey::Modifier, shift, std::nullopt},
      {NamedKey::Other, none, std::nullopt},
      {std::string("a"), none, std::nullopt},
      {std::string("a"), control, std::nullopt},
      {std::string(), none, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto action = key_to_motion(c.key, c.modifiers);
    const std::string key =
        c.key.index() == 0 ? "text " + std::get<0>(c.key) : "key " + std::to_string(int(std::get<1>(c.key)));
    EXPECT_EQ(action, c.action) << key << " with " << std::hex << c.modifiers.bits << ": got " << describe(action);
  }
}

TEST(KeyToMotion, ReadsOnlyTheLowBitOfTheFirstThreeBytes) {
  struct Case {
    std::uint32_t bits;
    std::optional<EditAction> action;
  };
  for (Case c : {Case{0x0000'0000, Move{Motion::Left}}, Case{0x0100'0000, Move{Motion::Left}},  // primary alone
                 Case{0xFEFE'FEFE, Move{Motion::Left}}, Case{0x0000'0100, Move{Motion::WordLeft}},
                 Case{0x0001'0000, std::nullopt}, Case{0xFEFF'FEFE, std::nullopt}}) {
    EXPECT_EQ(key_to_motion(NamedKey::ArrowLeft, EditModifiers{c.bits}), c.action) << std::hex << c.bits;
  }
  EXPECT_EQ(edit_modifiers(true, true, true).bits, 0x0101'0101u);
}

}  // namespace motion_test
}  // namespace
}  // namespace draw
