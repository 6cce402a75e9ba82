// Notebook folders made by our own writer for the notebook commands' tests, opened through the hooked
// storage so that a test can see or fail each file operation.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/commands/notebook.hpp"
#include "notebook/commands/tests/lib_support.hpp"
#include "notebook/discover/tests/discover_support.hpp"

namespace notebook::testing {

class NotebookTest : public ::testing::Test {
 protected:
  // A file of the notebook, its folders made first.
  void put(std::string_view relative, const Bytes& bytes) const {
    const std::filesystem::path path = folder_.path() / std::string(relative);
    std::filesystem::create_directories(path.parent_path());
    write_file(path.string(), bytes);
  }
  Bytes get(std::string_view relative) const { return read_file((folder_.path() / std::string(relative)).string()); }
  bool has(std::string_view relative) const { return std::filesystem::exists(folder_.path() / std::string(relative)); }

  // A new empty section at `relative`, named by its file name; its file identity.
  onestore::Guid put_section(std::string_view relative, std::optional<std::uint32_t> color = std::nullopt) const {
    const std::string name(std::filesystem::path(std::string(relative)).filename().string());
    Bytes image = section_file(color, name);
    put(relative, image);
    return file_identity(image);
  }
  // A table of contents "Open Notebook.onetoc2" in `group` ("" for the root) listing `refs`; its identity.
  onestore::Guid put_toc(std::string_view group, const std::vector<Ref>& refs,
                         std::optional<std::uint32_t> color = std::nullopt) const {
    Bytes image = toc_file(refs, color);
    put(group.empty() ? std::string(kTocFileName) : std::string(group) + "/" + std::string(kTocFileName), image);
    return file_identity(image);
  }

  // The folder opened through a hooked storage, which `hooks_` reaches while the notebook lives.
  Notebook open() {
    auto storage = std::make_unique<HookedStorage>(folder_.path().string());
    hooks_ = storage.get();
    auto notebook = open_notebook(std::move(storage), cache_.path().string(), folder_.path().string());
    if (!notebook) {
      ADD_FAILURE() << notebook.error();
      return Notebook{};
    }
    return std::move(*notebook);
  }

  TempFolder folder_;
  TempFolder cache_;
  HookedStorage* hooks_ = nullptr;
};

}  // namespace notebook::testing
