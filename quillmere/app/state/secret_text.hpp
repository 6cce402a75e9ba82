// A password held in memory: its whole buffer is overwritten with zero bytes whenever the text is let go
// (emptied, replaced, moved from or destroyed), so no copy of it lingers in freed memory.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text);
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText();

  // Zeroes the buffer and empties the text.
  void wipe();
  // The buffer a text field edits in place (the field wipes what it replaces).
  std::string& buffer() { return text_; }
  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }
  // Byte for byte; nothing is trimmed.
  friend bool operator==(const SecretText& a, const SecretText& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
};

}  // namespace quillmere
