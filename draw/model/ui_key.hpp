// The toolkit's key value, made from the window system's key event: the text of a character key, or
// one of the 20 named keys. The named keys' order is their code (0 Escape ... 17 Other, 18 F6, 19 F3),
// which callers may store and compare.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace draw {

enum class NamedKey : std::uint8_t {
  Escape,
  Tab,
  Space,
  Enter,
  Backspace,
  Delete,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  ArrowDown,
  Home,
  End,
  PageUp,
  PageDown,
  F7,
  F11,
  Modifier,  // Alt, AltGraph, Control, Shift, Meta or Super pressed on its own
  Other,     // any other named key, and keys the window system cannot name or reports as dead
  // Keyboard navigation jumps between regions with F6; it comes after the codes callers already store.
  F6,
  // Find on the page steps to the next match with F3; after F6 for the same reason.
  F3,
};

// A character key's text, or a named key.
using UiKey = std::variant<std::string, NamedKey>;

}  // namespace draw
