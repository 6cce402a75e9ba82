// The toolkit's key value from the window system's logical key: a character key's text, or one of the
// named keys by its UI Events key value ("Escape", "ArrowLeft", "F6", …; "Space" where the window system
// names the space bar), the keys the window's own table names. Modifier keys pressed alone are
// `Modifier`; every other named key, dead keys and keys the window system cannot identify are `Other`.
// Applications use it for their shortcuts too.
#pragma once

#include <string_view>

#include "ui/lib/event.hpp"

namespace ui {

struct WindowKey {
  enum class Kind : std::uint8_t { Character, Named, Dead, Unidentified };
  Kind kind = Kind::Unidentified;
  std::string_view value;  // the character's text, or the named key's value
};

UiKey ui_translate_key(const WindowKey& key);

}  // namespace ui
