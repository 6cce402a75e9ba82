// The tests' stand-in for the desktop's dialog program and opener (testdata/desktop/dialog-standin;
// its contract is in quillmere/desktop/native_dialogs.hpp): a fixture that gives each test a fresh
// folder, names the stand-in as the dialog program, can put it on PATH under another name ("xdg-open",
// "kdialog"), and puts the environment back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere::desktop_testing {

using StandInCalls = std::vector<std::vector<std::string>>;

// A variable of this process's environment put back as it was when this goes; given a value, it is set
// (or removed, for none) meanwhile. TZ is read again after each change.
class SavedVariable {
 public:
  explicit SavedVariable(std::string name) : name_(std::move(name)) {
    if (const char* was = std::getenv(name_.c_str())) was_ = was;
  }
  SavedVariable(std::string name, std::optional<std::string> value) : SavedVariable(std::move(name)) {
    set(name_, value);
  }
  ~SavedVariable() { set(name_, was_); }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
    ::tzset();
  }
  std::string name_;
  std::optional<std::string> was_;
};

// The file's bytes; empty when it cannot be read.
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::filesystem::path standin_program() {
  return std::filesystem::path(QUILLMERE_TESTDATA) / "desktop" / "dialog-standin";
}

// The zenity messages among the calls, each as "title|text".
inline std::vector<std::string> standin_messages(const StandInCalls& calls) {
  std::vector<std::string> shown;
  for (const std::vector<std::string>& call : calls) {
    std::string title, text;
    for (const std::string& arg : call) {
      if (arg.starts_with("--title=")) title = arg.substr(8);
      if (arg.starts_with("--text=")) text = arg.substr(7);
    }
    shown.push_back(title + "|" + text);
  }
  return shown;
}

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    folder = std::filesystem::temp_directory_path() /
             ("quillmere-standin-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "bin");
    // Private, as a runtime folder must be.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    log = folder / "log";
    for (const char* name : {"QUILLMERE_DIALOG_PROGRAM", "QUILLMERE_STANDIN_LOG", "QUILLMERE_STANDIN_STATUS",
                             "QUILLMERE_STANDIN_ANSWER", "PATH", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
      saved.emplace_back(name);
    ::setenv("QUILLMERE_STANDIN_LOG", log.c_str(), 1);
    ::setenv("QUILLMERE_DIALOG_PROGRAM", standin_program().c_str(), 1);
    ::unsetenv("QUILLMERE_STANDIN_STATUS");
    ::unsetenv("QUILLMERE_STANDIN_ANSWER");
  }
  void TearDown() override {
    saved.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // The stand-in linked under `name` into a folder put first on PATH.
  void on_path(const std::string& name) {
    std::filesystem::create_symlink(standin_program(), folder / "bin" / name);
    const char* path = std::getenv("PATH");
    const std::string value = (folder / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
    ::setenv("PATH", value.c_str(), 1);
  }
  StandInCalls calls() const { return read_standin_log(log); }
  // Waits (the opener is not waited for) until the log holds `count` calls, at most 10 s.
  StandInCalls calls_when(std::size_t count) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    StandInCalls found = calls();
    while (found.size() < count && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      found = calls();
    }
    return found;
  }

  // The messages in the first `count` calls (waited for as `calls_when`), each as "title|text".
  std::vector<std::string> messages_when(std::size_t count) const { return standin_messages(calls_when(count)); }

  std::filesystem::path folder;
  std::filesystem::path log;
  std::deque<SavedVariable> saved;
};

}  // namespace quillmere::desktop_testing
