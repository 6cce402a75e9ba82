#include "quillmere/app/state/secret_text.hpp"

#include <utility>

#include "ui/ui.hpp"

namespace quillmere {

SecretText::SecretText(std::string_view text) : text_(text) {}

// A short text lives inside the string itself and is copied rather than handed over by a move, so the
// source is wiped either way.
SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe();
    text_ = std::move(other.text_);
    other.wipe();
  }
  return *this;
}

SecretText::~SecretText() { wipe(); }

void SecretText::wipe() { ui::ui_wipe_secret(text_); }

}  // namespace quillmere
