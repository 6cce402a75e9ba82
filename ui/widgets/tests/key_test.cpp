// The window system's logical keys as the toolkit's key values.
#include "ui/widgets/key.hpp"

#include <gtest/gtest.h>

namespace {
namespace key_test {

using namespace ui;
using Kind = WindowKey::Kind;

TEST(TranslateKey, CharactersNamedKeysAndTheRest) {
  struct Case {
    WindowKey key;
    UiKey expected;
  };
  const Case cases[] = {
      {{Kind::Character, "a"}, std::string("a")},
      {{Kind::Character, "\u00e9"}, std::string("\u00e9")},
      {{Kind::Character, " "}, std::string(" ")},
      {{Kind::Named, "Escape"}, NamedKey::Escape},
      {{Kind::Named, "Space"}, NamedKey::Space},
      {{Kind::Named, "ArrowDown"}, NamedKey::ArrowDown},
      {{Kind::Named, "PageDown"}, NamedKey::PageDown},
      {{Kind::Named, "F7"}, NamedKey::F7},
      {{Kind::Named, "F11"}, NamedKey::F11},
      {{Kind::Named, "AltGraph"}, NamedKey::Modifier},
      {{Kind::Named, "Super"}, NamedKey::Modifier},
      {{Kind::Named, "F6"}, NamedKey::F6},
      {{Kind::Named, "F3"}, NamedKey::F3},
      {{Kind::Named, "F5"}, NamedKey::Other},
      {{Kind::Named, "Insert"}, NamedKey::Other},
      {{Kind::Dead, "\u0301"}, NamedKey::Other},
      {{Kind::Unidentified, ""}, NamedKey::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_translate_key(c.key), c.expected) << c.key.value;
}

}  // namespace key_test
}  // namespace
