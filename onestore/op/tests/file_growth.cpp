// What a published keystroke costs the file: each one is a transaction of the changed objects only, so
// its size follows the edited paragraph's length and nothing else; the file's history (how many
// transactions came before) must not enter it. The edits go through apply_ops and commit_section on one
// long-lived section, as the owner seals them, and the file is read back whole at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/read/tests/text_pages.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/rewrite.hpp"

namespace onestore {
namespace {

constexpr std::size_t kKeystrokes = 2000;
constexpr std::uint64_t kStart = 132670944000000000ull;

struct Keystroke {
  Utf16Range range;
  const char* with;
};

// Typing the letter, or removing the first character again (a backspace), by keystroke number.
using KeystrokeAt = Keystroke (*)(std::size_t);

struct Case {
  const char* name;
  KeystrokeAt keystroke;
  std::int64_t paragraph_growth;  // UTF-16 units the paragraph gains over the run
};

const Case kCases[] = {
    {"typed and removed", [](std::size_t i) { return i % 2 ? Keystroke{{0, 1}, ""} : Keystroke{{0, 0}, "x"}; }, 0},
    {"typed over", [](std::size_t i) { return Keystroke{{0, 1}, i % 2 ? "x" : "y"}; }, 0},
    {"typed", [](std::size_t) { return Keystroke{{0, 0}, "x"}; }, kKeystrokes},
};

TEST(FileGrowth, TransactionSizeFollowsTheChangeNotTheHistory) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto built = testing::text_pages_section(3, {"Page"}, {"Short one.", "Short two."});
    const auto& page = built.pages[0];
    const ExGuid text = *page.elements[0][0].text;
    auto opened = open_section_image(std::make_shared<ClearArena>(), built.image);
    ASSERT_TRUE(opened) << to_string(opened.error());
    OpenSection section = std::move(*opened);

    std::vector<std::uint64_t> sizes;
    std::vector<bool> full;
    for (std::size_t i = 0; i < kKeystrokes; ++i) {
      const Keystroke key = c.keystroke(i);
      const Edit edit{kStart + i * 15000000ull, {op::Page{page.space, page_op::Text{text, key.range, key.with}}}};
      auto applied = apply_ops(section, "Ann", edit);
      ASSERT_TRUE(applied) << i;
      auto committed = commit_section_recorded(section);
      ASSERT_TRUE(committed) << i << ": " << to_string(committed.error());
      ASSERT_TRUE(committed->transaction) << i;
      std::uint64_t size = committed->transaction->append.size();
      for (const Patch& patch : committed->transaction->patches) size += patch.bytes.size();
      sizes.push_back(size);
      full.push_back(std::ranges::any_of(committed->spaces, [](const SpaceCommit& s) { return s.full; }));
    }

    // The first commit stamps the page's objects; the full revisions written every so often declare the
    // whole page. Every other transaction declares the text and the objects above it.
    const std::uint64_t first = sizes[1];
    ASSERT_FALSE(full[1]);
    ASSERT_FALSE(full.back());
    const std::int64_t allowed = static_cast<std::int64_t>(first) / 10 + 2 * c.paragraph_growth + 8;
    EXPECT_LE(static_cast<std::int64_t>(sizes.back()) - static_cast<std::int64_t>(first), allowed)
        << "first " << first << ", last " << sizes.back();
    EXPECT_GE(static_cast<std::int64_t>(sizes.back()), static_cast<std::int64_t>(first) * 9 / 10);

    // The file reads back whole: the store and every revision, and the page as it was typed.
    const std::vector<std::uint8_t> image = current_image(section);
    EXPECT_TRUE(check_store_image(image));
    auto reopened = open_section_image(std::make_shared<ClearArena>(), image);
    ASSERT_TRUE(reopened) << to_string(reopened.error());
    auto working = working_revision(*reopened, page.space);
    ASSERT_TRUE(working) << to_string(working.error());
    const auto* rich = kind_of<kind::RichText>((*working)->view.decoded.objects.at(text));
    ASSERT_TRUE(rich);
    EXPECT_EQ(static_cast<std::int64_t>(rich->text.size()), static_cast<std::int64_t>(10) + c.paragraph_growth);
  }
}

}  // namespace
}  // namespace onestore
