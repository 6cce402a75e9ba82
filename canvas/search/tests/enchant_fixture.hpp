// The system's enchant library for tests, where it and a US English dictionary are installed: the
// personal word lists of the test go to a folder of its own (enchant's under the configuration folder,
// a provider's under the home folder), and the environment is put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/search/spell_checker.hpp"

namespace canvas::testing {

class Enchant : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    home_ = std::filesystem::temp_directory_path() /
            ("quillmere-enchant-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(home_);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      else saved_.emplace_back(name, std::nullopt);
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    backend_ = load_enchant();
    if (!backend_) GTEST_SKIP() << "the enchant library is not installed (scripts/install-deps installs it)";
    const std::vector<std::string> tags = backend_->dictionary_tags();
    if (std::find(tags.begin(), tags.end(), "en_US") == tags.end())
      GTEST_SKIP() << "no en_US dictionary (scripts/install-deps installs hunspell-en-us)";
  }
  void TearDown() override {
    backend_.reset();
    for (const auto& [name, value] : saved_)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  std::filesystem::path home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::unique_ptr<SpellingBackend> backend_;
};

}  // namespace canvas::testing
