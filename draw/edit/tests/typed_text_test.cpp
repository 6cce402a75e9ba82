#include "draw/edit/typed_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace draw {
namespace {
namespace typed_text_test {

TEST(HasControlCharacter, CZeroDeleteAndCOne) {
  const std::pair<std::string, bool> cases[] = {
      {"", false},          {"a", false},         {"\xC3\xA9t\xC3\xA9", false}, {"\xC2\xA0", false},
      {"a\tb", true},       {"\n", true},         {"\x1F", true},               {"\x7F", true},
      {"x\xC2\x80", true},  {"\xC2\x85", true},   {"\xC2\x9F", true},           {"\xC2", false},
  };
  for (const auto& [text, control] : cases) EXPECT_EQ(has_control_character(text), control) << text;
}

}  // namespace typed_text_test
}  // namespace
}  // namespace draw
