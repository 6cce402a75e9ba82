// A virtual X screen (Xvfb) that a test or benchmark program starts for itself on first use, on a
// display number the server picks (-displayfd), and stops at exit (or, should the program die first,
// the server is killed with it). A missing Xvfb is a failure that says so.
#pragma once

#include <expected>
#include <string>

namespace draw::testing {

// The screen's display name (":N"), started on first use; or why it could not start.
std::expected<std::string, std::string> virtual_screen();

}  // namespace draw::testing
