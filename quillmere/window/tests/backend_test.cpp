// The back end the environment asks for.
#include <gtest/gtest.h>

#include <map>

#include "quillmere/window/event_loop.hpp"

namespace {
namespace backend_test {

using quillmere::Backend;

TEST(ChooseBackend, WaylandFirstThenX11AndNoFallBackToNothing) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<Backend> backend;  // none: the failure
  };
  const std::vector<Case> cases = {
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, Backend::Wayland},
      {{{"WAYLAND_SOCKET", "5"}}, Backend::Wayland},
      {{{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":1"}}, Backend::X11},
      {{{"WAYLAND_DISPLAY", ""}, {"WAYLAND_SOCKET", ""}, {"DISPLAY", ":0"}}, Backend::X11},
      {{{"DISPLAY", ""}}, std::nullopt},
      {{{"WAYLAND_DISPLAY", ""}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const quillmere::EnvLookup env = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    const auto chosen = quillmere::choose_backend(env);
    if (c.backend) {
      ASSERT_TRUE(chosen.has_value()) << chosen.error();
      EXPECT_EQ(*chosen, *c.backend);
    } else {
      ASSERT_FALSE(chosen.has_value());
      EXPECT_EQ(chosen.error(), "neither WAYLAND_DISPLAY nor WAYLAND_SOCKET nor DISPLAY is set.");
    }
  }
}

}  // namespace backend_test
}  // namespace
