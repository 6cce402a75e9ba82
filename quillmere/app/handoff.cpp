// Clipboard hand-off and attachments; see the header. (First form: nothing connected yet.)
#include "quillmere/app/handoff.hpp"

#include "quillmere/app/app_state.hpp"

namespace quillmere {

std::expected<HandoffResult, std::string> send_clipboard_text(AppState& state, std::string text) {
  if (auto set = set_clipboard_text(*state.loop, text); !set) return std::unexpected(set.error());
  return HandoffResult::Delivered;
}

std::expected<void, std::string> activate_attachment(AppState&, const canvas::canvas_object::File&) {
  return std::unexpected(std::string("Opening attached files is not available yet"));
}

std::expected<void, std::string> save_attachment_as(AppState&, const canvas::canvas_object::File&) {
  return std::unexpected(std::string("Saving attached files is not available yet"));
}

}  // namespace quillmere
