// Opening the guide notebook: found in the Documents folder or written there first, then shown; what the
// user has at its place is never written over.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quillmere/app/commands/queued_actions.hpp"
#include "quillmere/app/commands/guide_action.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/library/guide.hpp"

namespace quillmere {
namespace {
namespace guide_action_test {

namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;

EnvLookup env_with(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> section_files() {
  std::vector<std::string> names;
  for (const GuideSection& section : guide_sections()) names.emplace_back(section.file);
  return names;
}

TEST(GuideAction, TheGuideFolderFoundOrWritten) {
  enum class There { Nothing, UsersFolder, File };
  struct Case {
    const char* what;
    bool documents;  // a Documents folder is named
    There there;
    bool prepared;
    bool guide_written;
  };
  const Case cases[] = {
      {"no Documents folder", false, There::Nothing, false, false},
      {"nothing there yet: written, its Documents folder made", true, There::Nothing, true, true},
      {"the user's copy is opened as it is", true, There::UsersFolder, true, false},
      {"a file in its place is kept and the guide refused", true, There::File, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bt::TempFolder temp;
    const fs::path documents = temp / "Papers";
    const fs::path guide = documents / std::string(kGuideFolderName);
    if (c.there != There::Nothing) fs::create_directories(documents);
    if (c.there == There::UsersFolder) {
      fs::create_directories(guide);
      std::ofstream(guide / "mine.txt") << "mine";
    }
    if (c.there == There::File) std::ofstream(guide) << "a file of the user's";
    const EnvLookup env = c.documents ? env_with({{"XDG_DOCUMENTS_DIR", documents.string()}}) : env_with({});
    const auto prepared = prepared_guide_folder(env, "Ann");
    ASSERT_EQ(prepared.has_value(), c.prepared) << (prepared ? prepared->string() : prepared.error());
    if (prepared) {
      EXPECT_EQ(*prepared, guide);
    } else if (!c.documents) {
      EXPECT_EQ(prepared.error(), kNoDocumentsFolder);
    }
    EXPECT_EQ(fs::exists(guide / std::string(kGuideTocName)), c.guide_written);
    if (c.there == There::UsersFolder) {
      EXPECT_EQ(text_of(guide / "mine.txt"), "mine");
    }
    if (c.there == There::File) {
      EXPECT_EQ(text_of(guide), "a file of the user's");
    }
    EXPECT_FALSE(fs::exists(documents / (std::string(kGuideFolderName) + ".partial")));
  }
}

// The action as the frame runs it: the guide written into the Documents folder the environment names and
// shown with its five section tabs, its first page open; asked again, the same copy is shown.
TEST(GuideAction, TheActionShowsTheGuide) {
  bt::TempFolder temp;
  const fs::path documents = temp / "Documents";
  const std::optional<std::string> saved = [] -> std::optional<std::string> {
    const char* set = ::getenv("XDG_DOCUMENTS_DIR");
    return set != nullptr ? std::optional<std::string>(set) : std::nullopt;
  }();
  ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
  auto state = bt::headless_state(false);
  state->cache_dir = temp / "cache";
  state->user_name = "Ann";
  state->proxy = EventProxy::unwoken();  // what the worker posts is kept for the test to take up
  const fs::path guide = documents / std::string(kGuideFolderName);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "written" : "found");
    ActionRecord open = action::OpenGuideNotebook{};
    const auto ran = run_queued_action(*state, open);
    ASSERT_TRUE(ran.has_value()) << ran.error();
    // The guide is written and opened on its location job, which hands what it opened to the window.
    bt::finish_jobs(*state);
    bt::frame(*state, {1180, 760});
    ASSERT_TRUE(state->section_view.has_value());
    EXPECT_EQ(fs::path(state->section_view->notebook), guide);
    std::vector<std::string> expected;
    for (const std::string& file : section_files()) expected.push_back(fs::path(file).stem().string());
    EXPECT_EQ(bt::tab_names(*state), expected);
    EXPECT_EQ(bt::shown_page_title(*state), guide_sections()[0].pages[0]);
    if (round == 0) std::ofstream(guide / "mine.txt") << "mine";
  }
  EXPECT_EQ(text_of(guide / "mine.txt"), "mine") << "the second time the copy there is opened, not rewritten";
  if (saved) {
    ::setenv("XDG_DOCUMENTS_DIR", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_DOCUMENTS_DIR");
  }
}

}  // namespace guide_action_test
}  // namespace
}  // namespace quillmere
