// The debug forms of the traced window events.
#include "quillmere/window/input_trace.hpp"

#include <array>
#include <cstdio>

namespace quillmere {

namespace input_trace_detail {

// Quoted as the store's debug dumps quote (onestore/support/json_value), which lies beside this layer,
// not below it.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string optional_text(const std::optional<std::string>& text) {
  return text ? "Some(" + debug_quoted(*text) + ")" : "None";
}

const char* flag(bool value) { return value ? "true" : "false"; }

std::string key_form(const ui::UiKey& key) {
  // In the order of draw::NamedKey's codes.
  static constexpr std::array<const char*, 20> kNames = {
      "Escape", "Tab", "Space",  "Enter",    "Backspace", "Delete", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown",
      "Home",   "End", "PageUp", "PageDown", "F7",        "F11",    "Modifier",  "Other",      "F6",
      "F3"};
  if (const auto* text = std::get_if<std::string>(&key)) return "Character(" + debug_quoted(*text) + ")";
  const auto code = static_cast<std::size_t>(std::get<draw::NamedKey>(key));
  return std::string("Named(") + (code < kNames.size() ? kNames[code] : "Other") + ")";
}

std::string ime_form(const ui::event::InputMethod& ime) {
  using enum ui::event::InputMethodKind;
  switch (ime.kind) {
    case Enabled: return "Ime(Enabled)";
    case Disabled: return "Ime(Disabled)";
    case Commit: return "Ime(Commit(" + debug_quoted(ime.text) + "))";
    case Preedit: {
      std::string cursor = "None";
      if (ime.cursor)
        cursor = "Some((" + std::to_string(ime.cursor->first) + ", " + std::to_string(ime.cursor->second) + "))";
      return "Ime(Preedit(" + debug_quoted(ime.text) + ", " + cursor + "))";
    }
  }
  return "Ime(?)";
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::optional<std::string> event_form(const WindowEvent& event) {
  using namespace window_event;
  if (const auto* e = std::get_if<FocusChanged>(&event)) return std::string("Focused(") + flag(e->focused) + ")";
  if (const auto* e = std::get_if<KeyInput>(&event)) {
    return "KeyboardInput { key: " + key_form(e->key.key) + ", text: " + optional_text(e->key.text) +
           ", pressed: " + flag(e->pressed) + ", repeat: " + flag(e->key.repeat) +
           ", synthetic: " + flag(e->synthetic) + ", scancode: " + std::to_string(e->scancode) + " }";
  }
  if (const auto* e = std::get_if<ModifiersChanged>(&event)) {
    return std::string("ModifiersChanged { shift: ") + flag((e->bits & ui::kModifierShift) != 0) +
           ", control: " + flag((e->bits & ui::kModifierControl) != 0) +
           ", alt: " + flag((e->bits & ui::kModifierAlt) != 0) +
           ", super: " + flag((e->bits & ui::kModifierSuper) != 0) + " }";
  }
  if (const auto* e = std::get_if<InputMethod>(&event)) return ime_form(e->event);
  if (const auto* e = std::get_if<PointerMoved>(&event))
    return "CursorMoved { position: (" + number(e->x) + ", " + number(e->y) + ") }";
  if (const auto* e = std::get_if<PointerButton>(&event))
    return "MouseInput { button: " + std::to_string(e->button) + ", pressed: " + flag(e->pressed) + " }";
  if (const auto* e = std::get_if<Occluded>(&event))
    return std::string("(\"Window occluded\", ") + flag(e->occluded) + ")";
  return std::nullopt;
}

}  // namespace input_trace_detail

std::optional<std::string> traced_event(const WindowEvent& event) { return input_trace_detail::event_form(event); }

}  // namespace quillmere
