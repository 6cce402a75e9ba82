// The open-section table of a notebook: which protected sections are locked, locking them again one by
// one, all at once or when idle, and withdrawing the work filed under a section.
#include <gtest/gtest.h>

#include "notebook/notebook.hpp"
#include "quillmere/app/services/library/open_sections.hpp"

namespace {
namespace open_sections_test {

using namespace quillmere;
using std::chrono::minutes;

// "Plans" in the clear, "Private" and "Group/Diary" protected.
ShownLibrary notebook_library() {
  ShownLibrary library{"/notes/Work", ShownLibraryKind::NotebookFolder, {}, 0, std::nullopt};
  library.sections = {{"Plans.one", "Plans", std::nullopt, false},
                      {"Private.one", "Private", std::nullopt, true},
                      {"Group/Diary.one", "Diary", std::nullopt, true}};
  return library;
}

// The table never looks into a handle; an entry without one stands for an open section here.
std::shared_ptr<notebook::Section> handle() { return nullptr; }

const SteadyInstant kNow = SteadyInstant{} + std::chrono::hours(5);

TEST(OpenSections, LockedMeansProtectedWithoutAHandle) {
  ShownLibrary library = notebook_library();
  spawn_unlock_section(library, "Group/Diary.one", handle(), kNow);
  struct Case {
    const char* path;
    bool is_protected;
    bool locked;
  };
  const Case cases[] = {
      {"Plans.one", false, false},        // clear: never locked
      {"Private.one", true, true},        // protected, never unlocked
      {"Group/Diary.one", true, false},   // unlocked: its handle is in the table
      {"Missing.one", false, false},      // not listed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(section_is_protected(library, c.path), c.is_protected) << c.path;
    EXPECT_EQ(section_is_locked(library, c.path), c.locked) << c.path;
  }
  forget_open_section(library, "Group/Diary.one");
  EXPECT_TRUE(section_is_locked(library, "Group/Diary.one"));
}

TEST(OpenSections, ACopyOfTheLibrarySharesItsTable) {
  ShownLibrary library = notebook_library();
  const ShownLibrary copy = library;
  spawn_unlock_section(library, "Private.one", handle(), kNow);
  EXPECT_FALSE(section_is_locked(copy, "Private.one"));
  EXPECT_EQ(copy, library);
}

TEST(OpenSections, IdleLockAtTheTimeExactly) {
  struct Case {
    minutes age;
    bool locked;
    bool still_unlocked;
  };
  const Case cases[] = {{minutes(9), false, true}, {minutes(10), true, false}, {minutes(60), true, false},
                        {minutes(0), false, true}};
  for (const Case& c : cases) {
    ShownLibrary library = notebook_library();
    spawn_unlock_section(library, "Private.one", handle(), kNow - c.age);
    bool still_unlocked = false;
    const std::vector<std::string> locked = lock_idle_sections(library, minutes(10), still_unlocked, kNow);
    EXPECT_EQ(!locked.empty(), c.locked) << c.age.count();
    EXPECT_EQ(still_unlocked, c.still_unlocked) << c.age.count();
    EXPECT_EQ(section_is_locked(library, "Private.one"), c.locked) << c.age.count();
  }
}

TEST(OpenSections, WorkInASectionPutsItsIdleLockOff) {
  ShownLibrary library = notebook_library();
  spawn_unlock_section(library, "Private.one", handle(), kNow - minutes(30));
  spawn_unlock_section(library, "Group/Diary.one", handle(), kNow - minutes(30));
  touch_library_section(library, "Group/Diary.one", kNow - minutes(1));
  bool still_unlocked = false;
  EXPECT_EQ(lock_idle_sections(library, minutes(10), still_unlocked, kNow), std::vector<std::string>{"Private.one"});
  EXPECT_TRUE(still_unlocked);
  EXPECT_FALSE(section_is_locked(library, "Group/Diary.one"));
}

TEST(OpenSections, ASectionOnItsOwnIsNeverIdleLocked) {
  ShownLibrary library = loose_section_library("/notes/Alone.one");
  library.sections[0].password_protected = true;
  spawn_unlock_section(library, "/notes/Alone.one", handle(), kNow - std::chrono::hours(3));
  bool still_unlocked = false;
  EXPECT_TRUE(lock_idle_sections(library, minutes(1), still_unlocked, kNow).empty());
  EXPECT_FALSE(still_unlocked);
  EXPECT_FALSE(section_is_locked(library, "/notes/Alone.one"));
}

TEST(OpenSections, ClosingHandlesOneOrAll) {
  ShownLibrary library = notebook_library();
  spawn_unlock_section(library, "Private.one", handle(), kNow);
  spawn_unlock_section(library, "Group/Diary.one", handle(), kNow);
  spawn_unlock_section(library, "Private.one", handle(), kNow);  // again: replaces, never doubles
  std::vector<OpenSectionEntry> one = close_section_handles(library, "Private.one");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].path, "Private.one");
  EXPECT_TRUE(section_is_locked(library, "Private.one"));
  EXPECT_FALSE(section_is_locked(library, "Group/Diary.one"));
  spawn_unlock_section(library, "Private.one", handle(), kNow);
  EXPECT_EQ(close_section_handles(library, std::nullopt).size(), 2u);
  EXPECT_TRUE(section_is_locked(library, "Group/Diary.one"));
}

TEST(OpenSections, SectionKeys) {
  EXPECT_EQ(compose_key("/notes/Work", "Group/Diary.one"), "/notes/Work\nGroup/Diary.one");
  EXPECT_EQ(compose_key("", ""), "\n");
}

TEST(OpenSections, AJobQueueWithdrawsOnlyTheSectionsWork) {
  JobQueue queue;
  int ran = 0;
  const std::string mine = compose_key("/notes/Work", "Private.one");
  const std::string other = compose_key("/notes/Work", "Plans.one");
  queue.shared = {{mine, [&] { ++ran; }}, {other, [&] { ++ran; }}, {mine, [&] { ++ran; }}};
  queue.local = {{other, [&] { ++ran; }}, {mine, [&] { ++ran; }}};
  post_to_job_queue(queue, mine);
  ASSERT_EQ(queue.shared.size(), 1u);
  ASSERT_EQ(queue.local.size(), 1u);
  EXPECT_EQ(queue.shared[0].key, other);
  EXPECT_EQ(queue.local[0].key, other);
  EXPECT_EQ(ran, 0);  // withdrawn, never run
}

}  // namespace open_sections_test
}  // namespace
