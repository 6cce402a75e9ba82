// What the notebook interface's tests share: a notebook folder of its own per test, and a storage over it
// that records every operation it is asked for and lets a test fail one or act after it, as another
// writer or a failing file system would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/local/notebook_storage.hpp"

namespace notebook::testing {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// "ok", or the I/O failure as "<kind text>|<display>" (io_of).
template <class T>
std::string outcome(const NotebookResult<T>& result) {
  return result ? std::string("ok") : io_of(result.error());
}

class HookedStorage final : public NotebookStorage {
 public:
  explicit HookedStorage(std::string root) : inner_(std::move(root)) {}

  // "<operation> <path>[ <path>]" of every call, in order.
  std::vector<std::string> calls;
  // Asked before each operation; a failure it gives is the operation's answer, nothing done.
  std::function<std::optional<NotebookError>(std::string_view operation, std::string_view path)> fail;
  // Runs after each rename that succeeded, with the operation ("rename" or "rename_replacing") and target.
  std::function<void(std::string_view operation, std::string_view to)> after_rename;
  // Takes the waits between tries for a held lock when set; they are spent otherwise.
  std::function<void(std::chrono::milliseconds)> pause;

  LocalFolder& inner() { return inner_; }

  void pause_between_tries(std::chrono::milliseconds wait) override {
    if (pause) {
      pause(wait);
    } else {
      inner_.pause_between_tries(wait);
    }
  }

  NotebookResult<void> discover(NotebookDiscovery& discovery) override { return inner_.discover(discovery); }
  std::string location() const override { return inner_.location(); }
  NotebookResult<bool> exists(std::string_view path) override {
    if (auto failure = enter("exists", path)) return std::unexpected(*failure);
    return inner_.exists(path);
  }
  NotebookResult<std::vector<std::uint8_t>> read(std::string_view path) override {
    if (auto failure = enter("read", path)) return std::unexpected(*failure);
    return inner_.read(path);
  }
  NotebookResult<std::vector<std::uint8_t>> read_section(std::string_view path) override {
    if (auto failure = enter("read_section", path)) return std::unexpected(*failure);
    return inner_.read_section(path);
  }
  NotebookResult<std::vector<std::uint8_t>> read_limited(std::string_view path, std::uint64_t maximum) override {
    if (auto failure = enter("read_limited", path)) return std::unexpected(*failure);
    return inner_.read_limited(path, maximum);
  }
  NotebookResult<void> create_new(std::string_view path, std::span<const std::uint8_t> bytes) override {
    if (auto failure = enter("create_new", path)) return std::unexpected(*failure);
    return inner_.create_new(path, bytes);
  }
  NotebookResult<void> create_folder(std::string_view path) override {
    if (auto failure = enter("create_folder", path)) return std::unexpected(*failure);
    return inner_.create_folder(path);
  }
  NotebookResult<void> hide(std::string_view path) override {
    if (auto failure = enter("hide", path)) return std::unexpected(*failure);
    return inner_.hide(path);
  }
  NotebookResult<void> rename(std::string_view from, std::string_view to) override {
    if (auto failure = enter("rename", from, to)) return std::unexpected(*failure);
    auto done = inner_.rename(from, to);
    if (done && after_rename) after_rename("rename", to);
    return done;
  }
  NotebookResult<void> rename_replacing(std::string_view from, std::string_view to) override {
    if (auto failure = enter("rename_replacing", from, to)) return std::unexpected(*failure);
    auto done = inner_.rename_replacing(from, to);
    if (done && after_rename) after_rename("rename_replacing", to);
    return done;
  }
  NotebookResult<void> remove(std::string_view path) override {
    if (auto failure = enter("remove", path)) return std::unexpected(*failure);
    return inner_.remove(path);
  }
  NotebookResult<void> set_ancestor(std::string_view path, const onestore::Guid& ancestor,
                                    std::string_view file_name) override {
    if (auto failure = enter("set_ancestor", path)) return std::unexpected(*failure);
    return inner_.set_ancestor(path, ancestor, file_name);
  }
  NotebookResult<void> commit(std::string_view path, const onestore::Transaction& transaction) override {
    if (auto failure = enter("commit", path)) return std::unexpected(*failure);
    return inner_.commit(path, transaction);
  }
  NotebookResult<void> replace(std::string_view path, const EditSnapshot& snapshot,
                               std::string_view replacement) override {
    if (auto failure = enter("replace", path)) return std::unexpected(*failure);
    return inner_.replace(path, snapshot, replacement);
  }

 private:
  std::optional<NotebookError> enter(std::string_view operation, std::string_view path, std::string_view to = {}) {
    std::string call = std::string(operation) + " " + std::string(path);
    if (!to.empty()) call += " " + std::string(to);
    calls.push_back(std::move(call));
    return fail ? fail(operation, path) : std::nullopt;
  }

  LocalFolder inner_;
};

// A fresh notebook folder and the hooked storage over it.
class NotebookFolder : public ::testing::Test {
 protected:
  std::string at(std::string_view relative) const { return folder_.file(std::string(relative)); }
  void write(std::string_view relative, std::string_view text) const {
    std::filesystem::create_directories(std::filesystem::path(at(relative)).parent_path());
    write_file(at(relative), Bytes(text.begin(), text.end()));
  }
  std::string read(std::string_view relative) const { return text_of(read_file(at(relative))); }
  // The names in a folder of the notebook, sorted.
  std::vector<std::string> names(std::string_view relative) const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(at(relative))) {
      out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  TempFolder folder_;
  HookedStorage storage_{folder_.path().string()};
};

}  // namespace notebook::testing
