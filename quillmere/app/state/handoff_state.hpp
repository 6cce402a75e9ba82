// What the window keeps of its clipboard hand-off and attachment copies: the text waiting for a
// clipboard, and the copies of attached files written for opening. Handing texts off and opening and
// saving attachments are in handoff.hpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillmere {

// What became of a text handed to the clipboard.
enum class HandoffResult : std::uint8_t {
  Delivered,  // the system clipboard holds it
  Pending,    // no clipboard is connected: it waits as the pending text (replacing an older one)
};

// A copy written for opening: its numbered folder and the section it came from.
struct AttachmentCopy {
  std::filesystem::path folder;
  std::string section;
};

// The hand-off's state, one field of AppState.
struct HandoffState {
  std::optional<std::string> pending;  // the latest text no clipboard has taken yet
  std::vector<AttachmentCopy> copies;
  std::set<std::string> protected_sections;  // sections whose copies must not outlive their unlocking
};

}  // namespace quillmere
