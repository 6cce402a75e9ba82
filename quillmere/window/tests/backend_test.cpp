// The back end the environment asks for.
#include <gtest/gtest.h>

#include <map>

#include "quillmere/window/event_loop.hpp"
#include "quillmere/window/x11_scale.hpp"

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

TEST(DesktopScale, XftDpiOverNinetySixOrOne) {
  const std::vector<std::pair<std::string, float>> cases = {
      {"Xft.dpi:\t144\n", 1.5f},
      {"Xcursor.size:\t24\nXft.dpi: 192\nXft.hinting:\t1\n", 2},
      {"Xft.dpi:\t96", 1},
      {"Xft.dpi:\t120.0\n", 1.25f},
      {"", 1},
      {"Xft.hinting:\t1\n", 1},
      {"Xft.dpi:\t0\n", 1},
      {"Xft.dpi:\t-96\n", 1},
      {"Xft.dpi:\tmany\n", 1},
      {"Xft.dpi:\t100000\n", 1},
      {"Xft.dpis:\t144\n", 1},
  };
  for (const auto& [resources, scale] : cases)
    EXPECT_EQ(quillmere::event_loop_detail::xft_scale(resources), scale) << resources;
}

}  // namespace backend_test
}  // namespace
