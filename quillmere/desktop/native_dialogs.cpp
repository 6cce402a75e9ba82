// The dialogs and the opener; see the header. (First form: every dialog answers as without a program.)
#include "quillmere/desktop/native_dialogs.hpp"

#include <cstdio>

namespace quillmere {

void show_message_dialog(MessageLevel, std::string_view title, std::string_view text) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
               text.data());
}

QuestionAnswer ask_question(std::string_view, std::string_view, std::string_view, std::string_view) {
  return QuestionAnswer::Cancel;
}

std::optional<std::filesystem::path> choose_save_path(std::string_view, std::string_view, std::string_view,
                                                      const std::vector<FileFilter>&) {
  return std::nullopt;
}

std::expected<void, std::string> desktop_open(std::string_view) {
  return std::unexpected(std::string("No program opens files on this desktop"));
}

AddressPolicy address_policy(std::string_view) { return AddressPolicy::Ask; }

std::expected<void, std::string> open_page_address(std::string_view address) { return desktop_open(address); }

}  // namespace quillmere
