#include "onestore/write/create.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "onestore/read/header.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace author_initials_test {

// --- Author initials ---

TEST(IdentityInitials, FirstCharacterOfEachWordInFullUpperCase) {
  struct Case {
    const char* name;
    const char* initials;
  };
  const Case cases[] = {
      {"ada lovelace", "AL"},
      {"\xC3\x9F" "eta", "SS"},  // ß: one character becomes two
      {"  ", ""},
      {"", ""},
      {"  grace   brewster\t\n murray  hopper ", "GBMH"},
      {"\xC3\xA9mile zola", "\xC3\x89Z"},                                // é gives É
      {"\xC5\x89", "\xCA\xBCN"},                                         // ŉ gives ʼN
      {"\xEF\xAC\x83x", "FFI"},                                          // ﬃ: one becomes three
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                          // Deseret, above U+FFFF
      // Separated by U+00A0, U+3000, U+2028, U+0085 and U+202F.
      {"a\xC2\xA0" "b\xE3\x80\x80" "c\xE2\x80\xA8" "d\xC2\x85" "e\xE2\x80\xAF" "f", "ABCDEF"},
      {"a\xE2\x80\x8B" "b", "A"},  // U+200B is not White_Space
      {"1st 2nd", "12"},
      {"\xFF" "ab cd", "\xEF\xBF\xBD" "C"},  // an ill-formed byte counts as U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(author_initials(c.name), c.initials) << c.name;
}

}  // namespace author_initials_test
}  // namespace
}  // namespace onestore
