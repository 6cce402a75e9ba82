// A virtual X screen (Xvfb) that a test or benchmark program starts for itself on first use, on a
// display number the server picks (-displayfd), and stops at exit (or, should the program die first,
// the server is killed with it). A missing Xvfb is a failure that says so.
#pragma once

#include <sys/types.h>

#include <expected>
#include <memory>
#include <string>

namespace draw::testing {

// The screen's display name (":N"), started on first use; or why it could not start.
std::expected<std::string, std::string> virtual_screen();

// A server of the caller's own beside that one, for a test that takes the screen away from its clients
// (`kill` ends it at once); stopped when it goes.
class OwnScreen {
 public:
  OwnScreen() = default;
  OwnScreen(const OwnScreen&) = delete;
  OwnScreen& operator=(const OwnScreen&) = delete;
  ~OwnScreen() { stop(); }

  const std::string& display() const { return display_; }
  void kill();
  void stop();

  // Set by the start.
  pid_t pid_ = -1;
  std::string display_;
  std::string failure_;
};
[[nodiscard]] std::expected<std::unique_ptr<OwnScreen>, std::string> own_virtual_screen();

}  // namespace draw::testing
